// The roll-up button and the shared dialog look, on real windows: the
// button is pressed and released by the mouse messages a click delivers,
// and the rolled-up state is read back from the window region.
#include "lintrova/ui/LVFormRoll.h"

#include <gtest/gtest.h>

#include <vector>

#include "lintrova/ui/DlgForm.h"
#include "platform/vcl/ui/TApplication.h"

namespace {

class SampleDialog : public TLVDialogForm {
 public:
  explicit SampleDialog(TComponent* Owner)
      : TLVDialogForm(Owner, "Sample", 200) {
    CreateRoller();
  }
};

class RollerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeVclUi();
    form = new TForm(Application);
    form->SetBounds(60, 60, 300, 200);
    form->Show();
    roller = new TLVRoller(form);
    roller->SetEnabled(true);
    roller->OnRoller = TRollerNotifyEvent::FromFunction(
        [this](TObject*, TRollerMode m) { modes.push_back(m); });
    Pump();
  }
  void TearDown() override { FinalizeVclUi(); }
  void Pump() { Application->ProcessMessages(); }

  HWND H() { return form->Handle(); }
  POINT ScreenAt(int X, int Y) {
    RECT wr;
    GetWindowRect(H(), &wr);
    return POINT{wr.left + X, wr.top + Y};
  }
  POINT ButtonCentre() {
    TRect b = roller->ButtonRect();
    return ScreenAt((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2);
  }
  // The messages of a press on the caption at P (screen) and of the
  // release, which comes to the window that captured the mouse.
  void Press(POINT P, UINT Msg = WM_NCLBUTTONDOWN) {
    SendMessageA(H(), Msg, HTCAPTION, MAKELPARAM(P.x, P.y));
  }
  void Release(POINT P) {
    ScreenToClient(H(), &P);
    SendMessageA(H(), WM_LBUTTONUP, 0, MAKELPARAM(P.x, P.y));
  }
  void Click(POINT P) {
    Press(P);
    Release(P);
    Pump();
  }
  // The window region's height, or -1 when the window has none.
  int RegionHeight(int* Width = nullptr) {
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    int kind = GetWindowRgn(H(), r);
    RECT box{};
    GetRgnBox(r, &box);
    DeleteObject(r);
    if (kind == ERROR || kind == NULLREGION) return -1;
    if (Width) *Width = box.right - box.left;
    return box.bottom - box.top;
  }

  TForm* form = nullptr;
  TLVRoller* roller = nullptr;
  std::vector<TRollerMode> modes;
};

TEST(RollerOwner, MustBeAForm) {
  InitializeVclUi();
  TComponent* owner = new TComponent(Application);
  try {
    new TLVRoller(owner);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Class of the owner is not a TForm!");
  }
  EXPECT_EQ(owner->ComponentCount(), 0);
  FinalizeVclUi();
}

TEST_F(RollerTest, ButtonSitsInTheCaptionBesideTheCaptionButtons) {
  // bsSizeable with all three caption buttons: the button is left of them
  // (its right edge may touch the first), inside the caption band,
  // wherever the system puts its frame.
  TRect b = roller->ButtonRect();
  RECT wr;
  GetWindowRect(H(), &wr);
  const int frame = GetSystemMetrics(SM_CYSIZEFRAME);
  EXPECT_EQ(b.Top, frame + 2);
  EXPECT_LE(b.Bottom, frame + GetSystemMetrics(SM_CYCAPTION));
  EXPECT_EQ(b.Width(), GetSystemMetrics(SM_CXSIZE) - 2);
  for (int x : {b.Left, (b.Left + b.Right) / 2}) {
    POINT p = ScreenAt(x, (b.Top + b.Bottom) / 2);
    EXPECT_EQ(SendMessageA(H(), WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)),
              HTCAPTION)
        << x;
  }
  // The button follows the right edge.
  form->SetWidth(form->Width() + 40);
  EXPECT_EQ(roller->ButtonRect().Left, b.Left + 40);
}

// The glyph as the window shows it at the system's caption-button size:
// two triangles with blank rows between them, the solid one pointing up
// while rolled down, the hollow one (black ends, something else between)
// pointing down; rolled up the other way round.
TEST_F(RollerTest, GlyphsAreTwoTrianglesDrawnToTheButtonsSize) {
  const TRect b = roller->ButtonRect();
  struct Shape {
    int rows = 0;         // rows with black pixels
    bool hollow = false;  // a row with a non-black pixel between black ones
    int widest = 0, widestRow = 0;
  };
  auto read = [&](Shape& upper, Shape& lower) {
    RedrawWindow(H(), nullptr, nullptr,
                 RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    Pump();
    HDC wdc = GetWindowDC(H());
    HDC mem = CreateCompatibleDC(wdc);
    HBITMAP bmp = CreateCompatibleBitmap(wdc, b.Width(), b.Height());
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, b.Width(), b.Height(), wdc, b.Left, b.Top, SRCCOPY);
    Shape* shape = &upper;
    bool seen = false, gap = false;
    for (int y = 2; y < b.Height() - 2; ++y) {
      int first = -1, last = -1, black = 0;
      for (int x = 2; x < b.Width() - 2; ++x)
        if (GetPixel(mem, x, y) == RGB(0, 0, 0)) {
          if (first < 0) first = x;
          last = x;
          ++black;
        }
      if (black == 0) {
        gap = seen;
        continue;
      }
      if (gap && shape == &upper) shape = &lower;
      seen = true;
      gap = false;
      ++shape->rows;
      if (black < last - first + 1) shape->hollow = true;
      if (last - first + 1 > shape->widest) {
        shape->widest = last - first + 1;
        shape->widestRow = y;
      }
    }
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(H(), wdc);
  };
  for (bool rolled : {false, true}) {
    if (rolled) Click(ButtonCentre());
    ASSERT_EQ(roller->Roller(), rolled);
    Shape upper, lower;
    read(upper, lower);
    ASSERT_GE(upper.rows, 2) << rolled;
    ASSERT_GE(lower.rows, 2) << rolled;
    EXPECT_EQ(upper.hollow, rolled);
    EXPECT_EQ(lower.hollow, !rolled);
    EXPECT_EQ(upper.widest, lower.widest);
    // The bases face each other: the upper glyph points up, the lower down.
    EXPECT_LT(upper.widestRow, lower.widestRow);
    EXPECT_EQ(lower.widestRow - upper.widestRow, 2);
  }
}

TEST_F(RollerTest, ClickRollsUpToTheCaptionAndBackDown) {
  roller->SetRemainHeight(10);
  ASSERT_EQ(RegionHeight(), -1);
  Click(ButtonCentre());
  EXPECT_TRUE(roller->Roller());
  const int rolled = GetSystemMetrics(SM_CYCAPTION) +
                     GetSystemMetrics(SM_CYSIZEFRAME) + 10 + 3;
  EXPECT_EQ(roller->ShortHeight(), rolled);
  int width = 0;
  EXPECT_EQ(RegionHeight(&width), rolled);
  EXPECT_EQ(width, form->Width());
  EXPECT_FALSE(roller->Pressed());
  EXPECT_NE(GetCapture(), H());

  // A resize keeps it rolled up, over the new width.
  form->SetBounds(60, 60, 360, 260);
  Pump();
  EXPECT_EQ(RegionHeight(&width), rolled);
  EXPECT_EQ(width, 360);

  Click(ButtonCentre());
  EXPECT_FALSE(roller->Roller());
  EXPECT_EQ(RegionHeight(), -1);
  EXPECT_EQ(modes, (std::vector<TRollerMode>{mdRollUp, mdRollDown}));
}

TEST_F(RollerTest, ReleaseAwayFromTheButtonDoesNotRoll) {
  Press(ButtonCentre());
  EXPECT_TRUE(roller->Pressed());
  // Moving off the button raises it; the release there does nothing.
  POINT away = ScreenAt(roller->ButtonRect().Left - 30, 8);
  POINT client = away;
  ScreenToClient(H(), &client);
  SendMessageA(H(), WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
  EXPECT_FALSE(roller->Pressed());
  Release(away);
  EXPECT_FALSE(roller->Roller());
  EXPECT_TRUE(modes.empty());
}

TEST_F(RollerTest, DisabledRollerIgnoresClicks) {
  roller->SetEnabled(false);
  Click(ButtonCentre());
  EXPECT_FALSE(roller->Roller());
  roller->SetRoller(true);
  EXPECT_FALSE(roller->Roller());
  EXPECT_EQ(RegionHeight(), -1);
}

TEST_F(RollerTest, DoubleClickTogglesWithoutMaximising) {
  const TRect before = form->BoundsRect();
  POINT p = ButtonCentre();
  Press(p);
  Release(p);
  EXPECT_EQ(
      SendMessageA(H(), WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(p.x, p.y)),
      1);
  Release(p);
  Pump();
  EXPECT_FALSE(IsZoomed(H()));
  EXPECT_EQ(form->BoundsRect(), before);
  EXPECT_FALSE(roller->Roller());
  EXPECT_EQ(modes, (std::vector<TRollerMode>{mdRollUp, mdRollDown}));
}

TEST_F(RollerTest, StaysRolledUpWhenTheWindowIsMadeAgain) {
  Click(ButtonCentre());
  ASSERT_TRUE(roller->Roller());
  form->DestroyHandle();
  Pump();  // the roller hooks the new window
  ASSERT_TRUE(form->HandleAllocated());
  EXPECT_EQ(RegionHeight(), roller->ShortHeight());
  Click(ButtonCentre());
  EXPECT_FALSE(roller->Roller());
  EXPECT_EQ(RegionHeight(), -1);
}

TEST_F(RollerTest, FreedRollerLeavesTheFormWorking) {
  Click(ButtonCentre());
  delete roller;
  // The form's own procedure is back: its messages are handled as before.
  POINT p = ButtonCentre();
  EXPECT_EQ(SendMessageA(H(), WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)),
            HTCAPTION);
  form->SetWidth(320);
  Pump();
  EXPECT_EQ(form->Width(), 320);
}

TEST(DialogForm, SharedLook) {
  InitializeVclUi();
  auto* f = new SampleDialog(Application);
  HWND h = f->Handle();
  const LONG style = GetWindowLongA(h, GWL_STYLE);
  const LONG ex = GetWindowLongA(h, GWL_EXSTYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_MAXIMIZEBOX | WS_THICKFRAME));
  EXPECT_TRUE(ex & WS_EX_DLGMODALFRAME);
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
  EXPECT_EQ(f->BorderStyle(), bsDialog);
  EXPECT_EQ(f->BorderIcons(), (TBorderIcons{biSystemMenu, biMinimize}));
  EXPECT_EQ(f->ClientWidth(), 152);
  EXPECT_EQ(f->ClientHeight(), 200);
  EXPECT_EQ(f->Strip()->BoundsRect(), TRect(0, 0, 16, 200));
  EXPECT_EQ(f->Strip()->Shape(), bsRightLine);
  EXPECT_EQ(f->Strip()->Style(), bsRaised);
  EXPECT_EQ(f->Box()->BoundsRect(), TRect(16, 0, 152, 200));
  EXPECT_EQ(f->Box()->Font()->Name(), "Tahoma");
  EXPECT_EQ(f->Box()->Font()->Size(), 8);
  ASSERT_NE(f->Roller(), nullptr);
  EXPECT_TRUE(f->Roller()->Enabled());
  EXPECT_FALSE(IsWindowVisible(h));
  // The button of a bsDialog frame with a system menu only: right of it
  // the frame and the close button.
  RECT wr;
  GetWindowRect(h, &wr);
  const TRect b = f->Roller()->ButtonRect();
  EXPECT_EQ(wr.right - wr.left - b.Right, GetSystemMetrics(SM_CXSIZEFRAME) + 2 +
                                              GetSystemMetrics(SM_CXSIZE) + 2);
  EXPECT_EQ(b.Top, GetSystemMetrics(SM_CYFIXEDFRAME) + 2);
  auto* label = f->Place(new TBevel(f), 4, 4, 50, 20);
  EXPECT_EQ(label->Parent(), f->Box());
  EXPECT_EQ(label->Font()->Name(), "Tahoma");
  FinalizeVclUi();
}

}  // namespace
