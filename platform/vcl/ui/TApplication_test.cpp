// The application's hint machinery over real windows: the mouse rests on a
// button and the hint window must follow the rules of THintInfo and
// OnShowHint. Driven by messages (UiTestSupport.h), never by the clock.
#include "platform/vcl/ui/TApplication.h"

#include "platform/vcl/ui/TButton.h"
#include "platform/vcl/ui/UiTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace ui_test;

class HintMachineryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeVclUi();
    HintsOnMessagesOnly();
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

  // The mouse leaves the form for a place where no window of ours is.
  void Away() { MoveMouseTo(form->Handle(), TPoint(900, 700)); }

  TForm* form = nullptr;
  TButton* button = nullptr;
  TButton* plain = nullptr;
};

TEST_F(HintMachineryTest,
       ShowsTheShortHintAfterThePauseAndHidesWhenTheMouseLeaves) {
  button->SetHint("Short part|long part for a status bar");
  MoveMouseOnto(button);
  EXPECT_EQ(Application->HintControl(), button);
  EXPECT_EQ(ShownHint(), nullptr);  // not before the pause is over
  HintTimerFires();
  THintWindow* w = ShownHint();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Caption(), "Short part");
  TrackTimerFires();  // the mouse is still on the button: the hint stays
  EXPECT_EQ(ShownHint(), w);
  Away();
  EXPECT_EQ(ShownHint(), nullptr);
  EXPECT_EQ(Application->HintControl(), nullptr);

  // Back on the button, the hide timeout ends the shown hint.
  ASSERT_NE(RestOn(button), nullptr);
  HintTimerFires();
  EXPECT_EQ(ShownHint(), nullptr);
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
  EXPECT_EQ(RestOn(plain), nullptr);
}

TEST_F(HintMachineryTest, OnShowHintSeesTheInfoAndMayChangeOrRefuse) {
  button->SetHint("original");
  THintInfo seen;
  bool refuse = false;
  int calls = 0;
  Application->OnShowHint = TShowHintEvent::FromFunction(
      [&](String& text, bool& canShow, THintInfo& info) {
        ++calls;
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
  EXPECT_EQ(RestOn(button), nullptr);
  EXPECT_EQ(calls, 2);  // asked, and refused
}

TEST_F(HintMachineryTest, TogglingShowHintMakesAWindowOfTheCurrentClass) {
  THintWindow* before = Application->HintWindow();
  ASSERT_NE(before, nullptr);
  Application->SetShowHint(false);
  EXPECT_EQ(Application->HintWindow(), nullptr);
  button->SetHint("x");
  EXPECT_EQ(RestOn(button), nullptr);
  EXPECT_EQ(Application->HintControl(), nullptr);
  Application->SetShowHint(true);
  EXPECT_NE(Application->HintWindow(), nullptr);
  EXPECT_EQ(Application->HintWindow()->ClassType(), THintWindow::StaticClass());
}

TEST_F(HintMachineryTest, DestroyedHintControlIsForgotten) {
  button->SetHint("going");
  ASSERT_NE(RestOn(button), nullptr);
  delete button;
  EXPECT_EQ(Application->HintControl(), nullptr);
  // Both timers come due after the control went: neither touches it.
  HintTimerFires();
  TrackTimerFires();
  HintTimerFires();
  EXPECT_EQ(ShownHint(), nullptr);
}

}  // namespace
