// The application's hint machinery over real windows: the mouse rests on a
// button and the hint window must follow the rules of THintInfo and
// OnShowHint.
#include "platform/vcl/ui/TApplication.h"

#include "platform/vcl/ui/TButton.h"

#include <gtest/gtest.h>

namespace {

class HintMachineryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeVclUi();
    Application->HintPause = 50;
    Application->CreateForm(form);
    form->SetBounds(100, 100, 300, 200);
    form->SetShowHint(true);
    button = new TButton(form);
    button->SetBounds(10, 10, 100, 30);
    button->SetParent(form);
    plain = new TButton(form);  // no ShowHint of its own: follows the form
    plain->SetBounds(10, 60, 100, 30);
    plain->SetParent(form);
    form->Show();
    Application->ProcessMessages();
  }
  void TearDown() override { FinalizeVclUi(); }

  // Rests the mouse on c for up to ms milliseconds; the shown hint window,
  // or null.
  THintWindow* RestOn(TControl* c, int ms = 1500) {
    Mouse->SetCursorPos(
        c->ClientToScreen(TPoint(c->Width() / 2, c->Height() / 2)));
    DWORD start = GetTickCount();
    while (static_cast<int>(GetTickCount() - start) < ms) {
      Application->ProcessMessages();
      THintWindow* w = Application->HintWindow();
      if (w && w->HandleAllocated() && IsWindowVisible(w->Handle())) return w;
      Sleep(10);
    }
    return nullptr;
  }
  void Away() {
    Mouse->SetCursorPos(TPoint(900, 700));
    for (int i = 0; i < 30; ++i) {
      Application->ProcessMessages();
      Sleep(10);
    }
  }

  TForm* form = nullptr;
  TButton* button = nullptr;
  TButton* plain = nullptr;
};

TEST_F(HintMachineryTest, ShowsTheShortHintAndHidesWhenTheMouseLeaves) {
  button->SetHint("Short part|long part for a status bar");
  THintWindow* w = RestOn(button);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Caption(), "Short part");
  EXPECT_EQ(Application->HintControl(), button);
  Away();
  EXPECT_FALSE(w->HandleAllocated() && IsWindowVisible(w->Handle()));
}

TEST_F(HintMachineryTest, ParentHintAndShowHintAreInherited) {
  form->SetHint("from the form");
  THintWindow* w = RestOn(plain);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Caption(), "from the form");
  Away();
  // With ShowHint off up to the form, nobody shows a hint.
  form->SetShowHint(false);
  EXPECT_FALSE(plain->ShowHint());
  EXPECT_EQ(RestOn(plain, 400), nullptr);
}

TEST_F(HintMachineryTest, OnShowHintSeesTheInfoAndMayChangeOrRefuse) {
  button->SetHint("original");
  THintInfo seen;
  bool refuse = false;
  Application->OnShowHint = TShowHintEvent::FromFunction(
      [&](String& text, bool& canShow, THintInfo& info) {
        seen = info;
        text = "changed";
        canShow = !refuse;
      });
  THintWindow* w = RestOn(button);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Caption(), "changed");
  EXPECT_EQ(seen.HintControl, button);
  EXPECT_EQ(seen.HintStr, "original");
  EXPECT_EQ(seen.HintMaxWidth, Screen->Width());
  EXPECT_EQ(seen.HintWindowClass, THintWindow::StaticClass());
  EXPECT_EQ(seen.CursorPos, TPoint(50, 15));
  Away();
  refuse = true;
  EXPECT_EQ(RestOn(button, 400), nullptr);
}

TEST_F(HintMachineryTest, TogglingShowHintMakesAWindowOfTheCurrentClass) {
  THintWindow* before = Application->HintWindow();
  ASSERT_NE(before, nullptr);
  Application->SetShowHint(false);
  EXPECT_EQ(Application->HintWindow(), nullptr);
  button->SetHint("x");
  EXPECT_EQ(RestOn(button, 300), nullptr);
  Application->SetShowHint(true);
  EXPECT_NE(Application->HintWindow(), nullptr);
  EXPECT_EQ(Application->HintWindow()->ClassType(), THintWindow::StaticClass());
}

TEST_F(HintMachineryTest, DestroyedHintControlIsForgotten) {
  button->SetHint("going");
  ASSERT_NE(RestOn(button), nullptr);
  delete button;
  EXPECT_EQ(Application->HintControl(), nullptr);
  for (int i = 0; i < 20; ++i) {
    Application->ProcessMessages();
    Sleep(10);
  }
}

}  // namespace
