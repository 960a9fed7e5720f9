// Closing a form asks OnClose; caFree frees the form once its queued
// messages are handled. Controls read from form files take their nesting
// as their parent.
#include "platform/vcl/ui/TForm.h"

#include <gtest/gtest.h>

#include "platform/vcl/core/TypInfo.h"
#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TButton.h"
#include "platform/vcl/ui/TPaintBox.h"

#include <string>
#include <vector>

namespace {

// Hears when the form it watches is destroyed.
class TWatcher : public TComponent {
 public:
  TWatcher() : TComponent(nullptr) {}
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == opRemove) gone = true;
  }
  bool gone = false;
};

class FormCloseTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeVclUi(); }
  void TearDown() override { FinalizeVclUi(); }
};

TEST_F(FormCloseTest, CloseActions) {
  TWatcher watcher;
  auto* form = new TForm(Application);
  form->FreeNotification(&watcher);
  TCloseAction answer = caNone;
  TCloseAction proposed = caFree;
  form->OnClose = TCloseEvent::FromFunction([&](TObject*, TCloseAction& a) {
    proposed = a;
    a = answer;
  });
  form->Show();
  form->Close();
  EXPECT_EQ(proposed, caHide);
  EXPECT_TRUE(form->Visible());  // caNone keeps it open
  answer = caHide;
  form->Close();
  EXPECT_FALSE(form->Visible());
  answer = caFree;
  form->Show();
  form->Close();
  EXPECT_FALSE(watcher.gone);  // freed from the message queue, not here
  Application->ProcessMessages();
  EXPECT_TRUE(watcher.gone);
}

// The modal loop ends when the form is closed (mrCancel) or gets a modal
// result; a caFree close frees the form only after the loop.
TEST_F(FormCloseTest, ShowModal) {
  TWatcher watcher;
  auto* form = new TForm(Application);
  form->FreeNotification(&watcher);
  PostMessageA(form->Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(form->ShowModal(), 2);
  EXPECT_FALSE(form->Visible());
  auto* b = new TButton(form);
  b->SetParent(form);
  b->OnClick =
      TNotifyEvent::FromFunction([form](TObject*) { form->SetModalResult(6); });
  PostMessageA(b->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(form->ShowModal(), 6);
  form->OnClose =
      TCloseEvent::FromFunction([](TObject*, TCloseAction& a) { a = caFree; });
  PostMessageA(form->Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(form->ShowModal(), 2);
  EXPECT_FALSE(watcher.gone);
  Application->ProcessMessages();
  EXPECT_TRUE(watcher.gone);
}

TEST_F(FormCloseTest, PublishedPropertiesAndParents) {
  std::unique_ptr<TForm> form(new TForm(nullptr));
  auto* b = new TButton(form.get());
  SetPropValue(b, "Caption", Variant("Go"));
  SetPropValue(b, "Left", Variant(7));
  b->SetParentComponent(form.get());
  EXPECT_EQ(b->Caption(), "Go");
  EXPECT_EQ(b->Left(), 7);
  EXPECT_EQ(b->Parent(), form.get());
  EXPECT_EQ(b->GetParentComponent(), form.get());
  EXPECT_NE(GetPropInfo(form.get(), "OnClose"), nullptr);
  EXPECT_EQ(GetPropInfo(form.get(), "OnClose")->TypeName, "TCloseEvent");
}

// WM_PAINT raises OnPaint on the form's canvas after the background is
// erased and before the graphic controls paint, so they stay on top.
TEST_F(FormCloseTest, PaintEventDrawsUnderTheGraphicControls) {
  auto* form = new TForm(Application);
  form->SetBounds(50, 50, 200, 150);
  auto* box = new TPaintBox(form);
  box->SetBounds(20, 20, 30, 30);
  box->SetParent(form);
  std::vector<std::string> order;
  form->OnPaint = TNotifyEvent::FromFunction([&](TObject* sender) {
    EXPECT_EQ(sender, form);
    order.push_back("form");
    form->Canvas()->Brush()->SetColor(clRed);
    form->Canvas()->FillRect(TRect(0, 0, 200, 150));
  });
  box->OnPaint = TNotifyEvent::FromFunction([&](TObject*) {
    order.push_back("box");
    box->Canvas()->Brush()->SetColor(clBlue);
    box->Canvas()->FillRect(TRect(0, 0, 30, 30));
  });
  form->Show();
  order.clear();
  InvalidateRect(form->Handle(), nullptr, TRUE);
  UpdateWindow(form->Handle());
  EXPECT_EQ(order, (std::vector<std::string>{"form", "box"}));
  HDC dc = GetDC(form->Handle());
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 35, 35), RGB(0, 0, 255));
  ReleaseDC(form->Handle(), dc);
  EXPECT_EQ(GetPropInfo(form, "OnPaint")->TypeName, "TNotifyEvent");
}

}  // namespace

namespace {

TEST(FormFrame, BorderStylesIconsAndStayOnTop) {
  InitializeVclUi();
  struct Case {
    TFormBorderStyle border;
    TBorderIcons icons;
    DWORD style, notStyle, ex;
  };
  const Case cases[] = {
      {bsSizeable,
       {biSystemMenu, biMinimize, biMaximize},
       WS_THICKFRAME | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX |
           WS_MAXIMIZEBOX,
       0,
       0},
      {bsSingle,
       {biSystemMenu, biMinimize},
       WS_CAPTION | WS_MINIMIZEBOX,
       WS_THICKFRAME | WS_MAXIMIZEBOX,
       0},
      // A dialog frame shows no minimise box, whatever the icons say.
      {bsDialog,
       {biSystemMenu, biMinimize, biHelp},
       WS_CAPTION | WS_SYSMENU,
       WS_MINIMIZEBOX | WS_THICKFRAME,
       WS_EX_DLGMODALFRAME | WS_EX_CONTEXTHELP},
      {bsToolWindow,
       {biSystemMenu},
       WS_CAPTION | WS_SYSMENU,
       WS_THICKFRAME,
       WS_EX_TOOLWINDOW},
      {bsSizeToolWin,
       {},
       WS_CAPTION | WS_THICKFRAME,
       WS_SYSMENU,
       WS_EX_TOOLWINDOW},
      {bsNone, {biSystemMenu}, WS_POPUP, WS_CAPTION | WS_SYSMENU, 0},
  };
  for (const Case& c : cases) {
    // Set before the window exists and changed on a live window alike.
    for (bool live : {false, true}) {
      auto* f = new TForm(Application);
      if (live) f->HandleNeeded();
      f->SetBorderStyle(c.border);
      f->SetBorderIcons(c.icons);
      f->SetFormStyle(fsStayOnTop);
      const DWORD style = GetWindowLongA(f->Handle(), GWL_STYLE);
      const DWORD ex = GetWindowLongA(f->Handle(), GWL_EXSTYLE);
      EXPECT_EQ(style & c.style, c.style) << c.border << live;
      EXPECT_EQ(style & c.notStyle, 0u) << c.border << live;
      EXPECT_EQ(ex & c.ex, c.ex) << c.border << live;
      EXPECT_TRUE(ex & WS_EX_TOPMOST) << c.border << live;
      f->SetFormStyle(fsNormal);
      EXPECT_FALSE(GetWindowLongA(f->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
      delete f;
    }
  }
  FinalizeVclUi();
}

}  // namespace
