// The hint component's rules and the hint window's size, place and paint.
#include "tiplume/THTMLHint.h"

#include "tiplume/DrawMarkup.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

class HintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeVclUi();
    form = new TForm(Application);
    Application->SetMainForm(form);
  }
  void TearDown() override { FinalizeVclUi(); }

  // The size DrawMarkup measures for Text with the component's font.
  std::pair<int, int> Expected(const String& text, TCustomImageList* images) {
    TBitmap bmp;
    bmp.SetSize(10, 10);
    bmp.Canvas()->Font()->Assign(*hint->Font());
    String anchor;
    int w, h;
    DrawMarkup(bmp.Canvas(), text, TRect(0, 0, ShownHintMaxWidth - 6, 0),
               images, 0, 0, true, true, false, 1.0, 0xFF0000, anchor, w, h);
    return {w, h};
  }
  int ShapeBottom() {
    TCursorMask mask;
    if (!Mouse->CurrentCursorMask(mask)) return 32;
    return CursorShapeBottom(mask);
  }
  THTMLHintWindow* Window() {
    return dynamic_cast<THTMLHintWindow*>(Application->HintWindow());
  }
  TRect WindowRect(THintWindow* w) {
    RECT r;
    GetWindowRect(w->Handle(), &r);
    return TRect(r);
  }

  TForm* form = nullptr;
  THTMLHint* hint = nullptr;
};

TEST_F(HintTest, OneComponentPerFormAndOnlyOnForms) {
  hint = new THTMLHint(form);
  try {
    new THTMLHint(form);
    FAIL() << "a second component was accepted";
  } catch (const EHTMLHintError& e) {
    EXPECT_STREQ(e.what(), "Only one instance of THTMLHint allowed on form");
  }
  EXPECT_EQ(form->ComponentCount(), 1);  // the refused one is gone again

  auto* other = new TForm(Application);
  EXPECT_NO_THROW(new THTMLHint(other));

  auto* module = new TComponent(Application);
  try {
    new THTMLHint(module);
    FAIL() << "a component on a non-form was accepted";
  } catch (const EHTMLHintError& e) {
    EXPECT_STREQ(e.what(), "Control parent must be a form!");
  }
  EXPECT_EQ(module->ComponentCount(), 0);
}

TEST_F(HintTest, InstallsTheWindowClassAndTheHintHook) {
  EXPECT_EQ(Application->HintWindow()->ClassType(), THintWindow::StaticClass());
  hint = new THTMLHint(form);
  EXPECT_EQ(HintWindowClass, THTMLHintWindow::StaticClass());
  ASSERT_NE(Window(), nullptr);
  EXPECT_TRUE(Application->OnShowHint.Assigned());
  EXPECT_EQ(hint->Font()->Name(), "Tahoma");
  EXPECT_EQ(hint->Font()->Color(), clInfoText);

  // The hook passes the hint on and remembers its control and width.
  bool called = false;
  hint->OnShowHint =
      TShowHintEvent::FromFunction([&](String& s, bool& show, THintInfo&) {
        called = true;
        s = "changed";
      });
  String text = "x";
  bool canShow = true;
  THintInfo info;
  info.HintControl = form;
  info.HintMaxWidth = 321;
  Application->OnShowHint(text, canShow, info);
  EXPECT_TRUE(called);
  EXPECT_EQ(text, "changed");
  EXPECT_EQ(ShownHintControl, form);
  EXPECT_EQ(ShownHintMaxWidth, 321);

  delete hint;
  EXPECT_FALSE(Application->OnShowHint.Assigned());
  // A handler someone else set is left alone.
  hint = new THTMLHint(form);
  Application->OnShowHint =
      TShowHintEvent::FromFunction([](String&, bool&, THintInfo&) {});
  delete hint;
  EXPECT_TRUE(Application->OnShowHint.Assigned());
}

TEST_F(HintTest, RemovedImageListIsForgotten) {
  hint = new THTMLHint(form);
  auto* list = new TImageList(form);
  hint->SetImages(list);
  delete list;
  EXPECT_EQ(hint->Images(), nullptr);
}

TEST(CursorShape, BottomOfTheVisibleShape) {
  struct Case {
    const char* what;
    int andRow;  // row of the AND mask with a black pixel, -1 none
    int xorRow;  // row (32..63) of the XOR mask with a white pixel, -1 none
    int hotY;
    int expected;
  } cases[] = {
      {"AND mask shape", 20, -1, 3, 17},
      {"AND mask wins over XOR", 20, 40, 0, 20},
      {"XOR-only shape", -1, 40, 2, 6},
      {"XOR top row", -1, 32, 0, 0},
      // An empty cursor: rows 31 (AND, all white) must not count as XOR.
      {"nothing visible", -1, -1, 5, 32},
  };
  for (const Case& c : cases) {
    TCursorMask m;
    for (int r = 0; r < 32; ++r) m.Rows[r] = 0xFFFFFFFFu;
    for (int r = 32; r < 64; ++r) m.Rows[r] = 0;
    if (c.andRow >= 0) m.Rows[c.andRow] = 0xFFFF7FFFu;
    if (c.xorRow >= 0) m.Rows[c.xorRow] = 0x00010000u;
    m.HotSpotY = c.hotY;
    EXPECT_EQ(CursorShapeBottom(m), c.expected) << c.what;
  }
}

TEST_F(HintTest, WindowSizesAndPlacesItselfBelowTheCursor) {
  hint = new THTMLHint(form);
  auto* list = new TImageList(form);
  TBitmap pic;
  pic.SetSize(16, 16);
  list->AddMasked(&pic, clFuchsia);
  hint->SetImages(list);
  ShownHintMaxWidth = Screen->Width();
  ShownHintControl = nullptr;
  const String text = "<IMG src=\"idx:0\">Some <B>bold</B> text<BR>second line";
  auto size = Expected(text, list);

  Mouse->SetCursorPos(TPoint(300, 200));
  THTMLHintWindow* w = Window();
  w->ActivateHint(TRect(300, 220, 400, 240), text);
  EXPECT_EQ(w->TextWidth(), size.first);
  EXPECT_EQ(w->TextHeight(), size.second);
  TRect r = WindowRect(w);
  EXPECT_EQ(r.Width(), size.first + 6);
  EXPECT_EQ(r.Height(), size.second + 4);
  EXPECT_EQ(r.Left, 300);
  EXPECT_EQ(r.Top, 200 + ShapeBottom());
  EXPECT_TRUE(IsWindowVisible(w->Handle()));
  EXPECT_FALSE(GetWindowLongA(w->Handle(), GWL_STYLE) & WS_BORDER);

  // Near the right edge: moved left to end at the screen's edge.
  Mouse->SetCursorPos(TPoint(Screen->Width() - 10, 200));
  w->ActivateHint(TRect(0, 0, 10, 10), text);
  r = WindowRect(w);
  EXPECT_EQ(r.Right, Screen->Width());

  // Near the bottom: above the cursor only when the hint's control is a form.
  int y = Screen->Height() - 5;
  Mouse->SetCursorPos(TPoint(300, y));
  w->ActivateHint(TRect(0, 0, 10, 10), text);
  EXPECT_EQ(WindowRect(w).Top, y + ShapeBottom());
  ShownHintControl = form;
  w->ActivateHint(TRect(0, 0, 10, 10), text);
  r = WindowRect(w);
  EXPECT_EQ(r.Top, y - size.second - 4 - 2);
  EXPECT_EQ(r.Height(), size.second + 4);
}

TEST_F(HintTest, PaintsBorderAndMarkup) {
  hint = new THTMLHint(form);
  ShownHintMaxWidth = Screen->Width();
  Mouse->SetCursorPos(TPoint(100, 100));
  THTMLHintWindow* w = Window();
  w->ActivateHint(TRect(0, 0, 10, 10), "<FONT color=\"clred\">MMMM</FONT>");
  UpdateWindow(w->Handle());
  TRect r = WindowRect(w);
  HDC dc = GetDC(w->Handle());
  EXPECT_EQ(GetPixel(dc, 0, 0), ColorToRGB(cl3DLight));
  EXPECT_EQ(GetPixel(dc, r.Width() - 1, r.Height() - 1),
            ColorToRGB(cl3DDkShadow));
  EXPECT_EQ(GetPixel(dc, 2, 1), ColorToRGB(clInfoBk));
  // The text starts at x = 3: nothing red left of it, some right of it.
  int reds = 0, redsLeft = 0;
  for (int y = 0; y < r.Height(); ++y) {
    for (int x = 0; x < r.Width(); ++x) {
      COLORREF c = GetPixel(dc, x, y);
      bool red = GetRValue(c) > 150 && GetGValue(c) < 100 && GetBValue(c) < 100;
      if (red && x < 3) ++redsLeft;
      if (red) ++reds;
    }
  }
  ReleaseDC(w->Handle(), dc);
  EXPECT_GT(reds, 10);
  EXPECT_EQ(redsLeft, 0);
}

TEST_F(HintTest, PaintsEveryLineOfAHintWithATallFirstLine) {
  // A large first line that ends in a blank, then a line of the plain
  // font: the window is just big enough, and both lines must show whole.
  hint = new THTMLHint(form);
  ShownHintMaxWidth = Screen->Width();
  Mouse->SetCursorPos(TPoint(100, 100));
  THTMLHintWindow* w = Window();
  w->ActivateHint(TRect(0, 0, 10, 10),
                  "<FONT size=\"20\">Big title </FONT><BR>and the body");
  UpdateWindow(w->Handle());
  TBitmap bmp;
  bmp.SetSize(10, 10);
  bmp.Canvas()->Font()->Assign(*hint->Font());
  int bodyHeight = bmp.Canvas()->TextHeight("gh");
  bmp.Canvas()->Font()->SetSize(20);
  int bigHeight = bmp.Canvas()->TextHeight("gh");
  int titleStart = bmp.Canvas()->TextWidth("Big ");
  ASSERT_EQ(w->TextHeight(), bigHeight + bodyHeight);

  TRect r = WindowRect(w);
  HDC dc = GetDC(w->Handle());
  COLORREF back = ColorToRGB(clInfoBk);
  auto inked = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (GetPixel(dc, x, y) != back) return true;
    return false;
  };
  int top = (r.Height() - w->TextHeight()) / 2;
  bool titleOnFirstLine =
      inked(3 + titleStart + 2, top, r.Width() - 2, top + bigHeight);
  bool bodyOnSecondLine =
      inked(3, top + bigHeight, r.Width() - 2, r.Height() - 1);
  ReleaseDC(w->Handle(), dc);
  EXPECT_TRUE(titleOnFirstLine);
  EXPECT_TRUE(bodyOnSecondLine);
}

// "&" is a character of the hint: measured and drawn as a plain text
// output of the same string shows it.
TEST_F(HintTest, AmpersandIsMeasuredAndDrawn) {
  hint = new THTMLHint(form);
  ShownHintMaxWidth = Screen->Width();
  Mouse->SetCursorPos(TPoint(100, 100));
  THTMLHintWindow* w = Window();
  const String text = "Save & Exit";
  w->ActivateHint(TRect(0, 0, 10, 10), text);
  UpdateWindow(w->Handle());
  TBitmap ref;
  ref.SetSize(10, 10);
  ref.Canvas()->Font()->Assign(*hint->Font());
  const int textWidth = ref.Canvas()->TextWidth(text);
  EXPECT_EQ(w->TextWidth(), textWidth);
  const TRect r = WindowRect(w);
  ASSERT_EQ(r.Width(), textWidth + 6);
  // The same text put out plainly where the window puts it.
  ref.SetSize(r.Width(), r.Height());
  ref.Canvas()->Brush()->SetColor(clInfoBk);
  ref.Canvas()->FillRect(TRect(0, 0, r.Width(), r.Height()));
  ref.Canvas()->Font()->Assign(*hint->Font());
  ref.Canvas()->TextOut(3, (r.Height() - w->TextHeight()) / 2, text);
  GdiFlush();
  HDC dc = GetDC(w->Handle());
  int differ = 0;
  for (int y = 1; y < r.Height() - 1; ++y) {
    for (int x = 1; x < r.Width() - 1; ++x) {
      std::uint32_t p = ref.Bits()[y * r.Width() + x];
      COLORREF want = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
      differ += GetPixel(dc, x, y) != want;
    }
  }
  ReleaseDC(w->Handle(), dc);
  EXPECT_EQ(differ, 0);
}

// The text keeps the window's margin on the right as on the left: no
// pixel of it in the two columns inside either border, also for an italic
// last letter and a right-aligned line; upright left-aligned text keeps
// the width of the measured markup and 6.
TEST_F(HintTest, TextKeepsTheSameMarginOnTheRightAsOnTheLeft) {
  hint = new THTMLHint(form);
  ShownHintMaxWidth = Screen->Width();
  Mouse->SetCursorPos(TPoint(100, 100));
  THTMLHintWindow* w = Window();
  const COLORREF back = ColorToRGB(clInfoBk);
  struct Case {
    const char* text;
    bool measuredWidth;  // the window is the measured width and 6
  } cases[] = {
      {"Wolf", true},
      {"<I>Wolf</I>", false},
      {"<FONT size=\"14\"><B><I>Wolf</I></B></FONT>", false},
      {"a long first line<BR><P align=\"right\">right</P>", false},
      {"a long first line<BR><P align=\"right\"><I>right</I></P>", false},
      {"<P align=\"center\">bell<BR>a longer line</P>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    w->ActivateHint(TRect(0, 0, 10, 10), c.text);
    UpdateWindow(w->Handle());
    const TRect r = WindowRect(w);
    if (c.measuredWidth) {
      EXPECT_EQ(r.Width(), w->TextWidth() + 6);
    }
    HDC dc = GetDC(w->Handle());
    int left = 0, right = 0, inside = 0;
    for (int y = 1; y < r.Height() - 1; ++y) {
      for (int x = 1; x < r.Width() - 1; ++x) {
        if (GetPixel(dc, x, y) == back) continue;
        ++inside;
        if (x < 3) ++left;
        if (x >= r.Width() - 3) ++right;
      }
    }
    ReleaseDC(w->Handle(), dc);
    EXPECT_GT(inside, 10);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 0);
  }
}

TEST_F(HintTest, WindowWorksWithoutTheComponent) {
  // No THTMLHint on the main form (before one exists, or after it went):
  // the window's own font and no images.
  HintWindowClass = THTMLHintWindow::StaticClass();
  Application->SetShowHint(false);
  Application->SetShowHint(true);
  ShownHintMaxWidth = Screen->Width();
  THTMLHintWindow* w = Window();
  ASSERT_NE(w, nullptr);
  w->ActivateHint(TRect(0, 0, 10, 10), "<IMG src=\"idx:0\">plain");
  UpdateWindow(w->Handle());
  EXPECT_EQ(w->Canvas()->Font()->Name(), w->Font()->Name());
  TBitmap bmp;
  bmp.SetSize(10, 10);
  bmp.Canvas()->Font()->Assign(*w->Font());
  EXPECT_EQ(w->TextWidth(), bmp.Canvas()->TextWidth("plain"));

  hint = new THTMLHint(form);
  auto* list = new TImageList(form);
  hint->SetImages(list);
  w = Window();
  w->ActivateHint(TRect(0, 0, 10, 10), "<IMG src=\"idx:0\">plain");
  delete hint;  // gone between showing and painting
  InvalidateRect(w->Handle(), nullptr, TRUE);
  UpdateWindow(w->Handle());
  w->ActivateHint(TRect(0, 0, 10, 10), "<IMG src=\"idx:0\">plain");
  UpdateWindow(w->Handle());
  EXPECT_EQ(w->TextWidth(), bmp.Canvas()->TextWidth("plain"));
}

}  // namespace
