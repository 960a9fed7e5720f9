// Check and radio states, by clicks and by code.
#include "platform/vcl/ui/TButtonControl.h"

#include <gtest/gtest.h>

#include "platform/vcl/ui/StdCtrlsTestSupport.h"
#include "platform/vcl/ui/TGroupBox.h"

namespace {

using ui_test::StdCtrlsTest;

TEST_F(StdCtrlsTest, CheckBoxStates) {
  auto* c = new TCheckBox(form);
  int clicks = 0;
  c->OnClick = TNotifyEvent::FromFunction([&](TObject*) { ++clicks; });
  c->SetChecked(true);  // by code, before the window
  EXPECT_EQ(clicks, 1);
  c->SetChecked(true);
  EXPECT_EQ(clicks, 1);
  c->SetParent(form);
  EXPECT_EQ(SendMessageA(c->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
  Click(c);
  EXPECT_FALSE(c->Checked());
  EXPECT_EQ(clicks, 2);
  c->SetAllowGrayed(true);
  Click(c);
  Click(c);
  EXPECT_EQ(c->State(), cbGrayed);
  EXPECT_EQ(SendMessageA(c->Handle(), BM_GETCHECK, 0, 0), BST_INDETERMINATE);
  Click(c);
  EXPECT_EQ(c->State(), cbUnchecked);
  EXPECT_EQ(clicks, 5);
  // Caption on the left: a new window keeps the state.
  c->SetChecked(true);
  c->SetAlignment(taLeftJustify);
  EXPECT_TRUE(GetWindowLongA(c->Handle(), GWL_STYLE) & BS_LEFTTEXT);
  EXPECT_EQ(SendMessageA(c->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
}

// Checking a radio button unchecks those of the same parent only.
TEST_F(StdCtrlsTest, RadioButtonsInGroups) {
  auto* a = Make<TRadioButton>();
  auto* b = Make<TRadioButton>();
  auto* box = Make<TGroupBox>();
  box->SetCaption("Group");
  auto* other = Make<TRadioButton>(box);
  other->SetChecked(true);
  int clicksA = 0, clicksB = 0;
  a->OnClick = TNotifyEvent::FromFunction([&](TObject*) { ++clicksA; });
  b->OnClick = TNotifyEvent::FromFunction([&](TObject*) { ++clicksB; });
  a->SetChecked(true);
  EXPECT_EQ(clicksA, 1);
  Click(b);
  EXPECT_TRUE(b->Checked());
  EXPECT_FALSE(a->Checked());
  EXPECT_EQ(SendMessageA(a->Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_TRUE(other->Checked());
  EXPECT_EQ(clicksA, 1);  // unchecking is no click
  EXPECT_EQ(clicksB, 1);
  Click(b);  // already checked
  EXPECT_EQ(clicksB, 1);
  EXPECT_EQ(GetParent(other->Handle()), box->Handle());
}

}  // namespace
