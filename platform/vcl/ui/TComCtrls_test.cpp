// Status bar panels as the system bar shows them, and the tool bar's
// layout and button behaviour driven by posted mouse messages.
#include "platform/vcl/ui/TComCtrls.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TBitmap.h"
#include "platform/vcl/ui/TComboBox.h"
#include "platform/vcl/ui/TForm.h"
#include "platform/vcl/ui/TImageList.h"
#include "platform/vcl/ui/UiTestSupport.h"

namespace {

class ComCtrlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeVclUi();
    form = new TForm(Application);
    form->SetBounds(50, 50, 400, 330);
    form->Show();
  }
  void TearDown() override {
    delete form;
    FinalizeVclUi();
  }
  TForm* form = nullptr;
};

std::string PartText(HWND bar, int i) {
  char text[256] = {};
  SendMessageA(bar, SB_GETTEXTA, static_cast<WPARAM>(i),
               reinterpret_cast<LPARAM>(text));
  return text;
}

TEST_F(ComCtrlsTest, StatusBarPanels) {
  auto* bar = new TStatusBar(form);
  // Panels set up before the bar has a window.
  for (const char* text : {"Col", "", "Line", ""}) {
    TStatusPanel* p = bar->Panels()->Add();
    p->SetText(text);
    if (*text) p->SetAlignment(taRightJustify);
  }
  bar->Panels()->Add()->SetWidth(60);
  bar->SetParent(form);
  HWND h = bar->Handle();
  EXPECT_EQ(bar->Top() + bar->Height(), form->ClientHeight());
  EXPECT_EQ(bar->Width(), form->ClientWidth());
  int edges[8] = {};
  ASSERT_EQ(SendMessageA(h, SB_GETPARTS, 8, reinterpret_cast<LPARAM>(edges)),
            5);
  EXPECT_EQ(edges[0], 50);
  EXPECT_EQ(edges[3], 200);
  EXPECT_EQ(edges[4], -1);  // the last takes the rest
  EXPECT_NE(PartText(h, 0).find("Col"), std::string::npos);
  bar->Panels()->Items(1)->SetText("12");
  EXPECT_EQ(PartText(h, 1), "12");
  EXPECT_EQ(bar->Panels()->Items(1)->Index(), 1);
  bar->Panels()->Delete(0);
  EXPECT_EQ(SendMessageA(h, SB_GETPARTS, 8, reinterpret_cast<LPARAM>(edges)),
            4);
  EXPECT_EQ(PartText(h, 0), "12");
  EXPECT_THROW(bar->Panels()->Items(4), EListError);
  bar->SetSimplePanel(true);
  bar->SetSimpleText("Ready");
  EXPECT_TRUE(SendMessageA(h, SB_ISSIMPLE, 0, 0));
  // A simple bar reads out its simple text as part 0.
  EXPECT_EQ(PartText(h, 0), "Ready");
  bar->SetSimplePanel(false);
  bar->Panels()->Clear();
  EXPECT_EQ(bar->Panels()->Count(), 0);
  // A new window shows the same panels.
  bar->Panels()->Add()->SetText("again");
  bar->SetSizeGrip(false);
  EXPECT_EQ(PartText(bar->Handle(), 0), "again");
}

TEST_F(ComCtrlsTest, ToolBarLayoutAndButtons) {
  auto* bar = new TToolBar(form);
  bar->SetParent(form);
  bar->SetFlat(true);
  auto* combo = new TCustomComboBox(form);
  combo->SetWidth(100);
  combo->SetParent(bar);
  auto* sep = new TToolButton(form);
  sep->SetStyle(tbsSeparator);
  sep->SetParent(bar);
  std::vector<TToolButton*> buttons;
  std::vector<int> clicks(3);
  for (int i = 0; i < 3; ++i) {
    auto* b = new TToolButton(form);
    b->SetParent(bar);
    b->SetHint("Button");
    b->OnClick =
        TNotifyEvent::FromFunction([&clicks, i](TObject*) { ++clicks[i]; });
    buttons.push_back(b);
  }
  EXPECT_EQ(bar->Top(), 0);
  EXPECT_EQ(bar->Width(), form->ClientWidth());
  EXPECT_EQ(combo->Left(), 0);
  EXPECT_EQ(sep->Left(), 100);
  EXPECT_EQ(sep->Width(), 8);
  EXPECT_EQ(buttons[0]->Left(), 108);
  EXPECT_EQ(buttons[1]->Left(), 131);
  EXPECT_EQ(buttons[1]->Height(), 22);
  EXPECT_EQ(bar->ButtonCount(), 4);
  EXPECT_EQ(bar->Buttons(1), buttons[0]);
  EXPECT_THROW(bar->Buttons(4), EListError);
  // A hidden child leaves its place.
  buttons[0]->SetVisible(false);
  bar->Realign();
  EXPECT_EQ(buttons[1]->Left(), 108);
  buttons[0]->SetVisible(true);
  bar->Realign();

  ui_test::ClickControl(buttons[1]);
  EXPECT_EQ(clicks, (std::vector<int>{0, 1, 0}));
  // A resting mouse shows a button's hint.
  ui_test::HintsOnMessagesOnly();
  form->SetShowHint(true);
  buttons[2]->SetHint("Run|Runs the macro");
  THintWindow* hint = ui_test::RestOn(buttons[2]);
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->Caption(), "Run");
  Application->CancelHint();
  ui_test::ClickControl(sep);  // nothing happens
  // Grouped check buttons: one down at a time.
  for (TToolButton* b : buttons) {
    b->SetStyle(tbsCheck);
    b->SetGrouped(true);
  }
  ui_test::ClickControl(buttons[0]);
  ui_test::ClickControl(buttons[2]);
  EXPECT_FALSE(buttons[0]->Down());
  EXPECT_TRUE(buttons[2]->Down());
  ui_test::ClickControl(buttons[2]);  // stays down without AllowAllUp
  EXPECT_TRUE(buttons[2]->Down());
  buttons[2]->SetAllowAllUp(true);
  ui_test::ClickControl(buttons[2]);
  EXPECT_FALSE(buttons[2]->Down());
  EXPECT_EQ(clicks, (std::vector<int>{1, 1, 3}));

  // Images and captions: painting them must work; the image list may go
  // first.
  auto* images = new TImageList(form);
  TBitmap glyph;
  glyph.SetSize(16, 16);
  images->AddMasked(&glyph, clWhite);
  bar->SetImages(images);
  bar->SetShowCaptions(true);
  buttons[0]->SetCaption("A long caption");
  buttons[0]->SetImageIndex(0);
  bar->Realign();
  EXPECT_GT(buttons[0]->Width(), 23);
  InvalidateRect(bar->Handle(), nullptr, TRUE);
  UpdateWindow(bar->Handle());
  delete images;
  EXPECT_EQ(bar->Images(), nullptr);
  InvalidateRect(bar->Handle(), nullptr, TRUE);
  UpdateWindow(bar->Handle());
}

// Bars and what they hold can go in any order.
TEST_F(ComCtrlsTest, FreedInAnyOrder) {
  auto* bar = new TToolBar(form);
  bar->SetParent(form);
  auto* first = new TToolButton(form);
  first->SetParent(bar);
  auto* second = new TToolButton(form);
  second->SetParent(bar);
  delete first;  // the bar closes the gap
  EXPECT_EQ(second->Left(), 0);
  delete bar;
  EXPECT_EQ(second->Parent(), nullptr);
  delete second;
  auto* status = new TStatusBar(form);
  status->SetParent(form);
  TStatusPanel* panel = status->Panels()->Add();
  panel->SetText("x");
  delete status;
  Application->ProcessMessages();
}

}  // namespace
