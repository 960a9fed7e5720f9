// The tab control driven by posted messages: tabs chosen with the mouse and
// the keyboard report a change, code does not; what was set before the
// window existed is there once it does; aligned children share the display
// area below the tabs.
#include "platform/vcl/ui/TTabControl.h"

#include <windows.h>
// windows.h first: commctrl.h needs its types.
#include <commctrl.h>
#include <gtest/gtest.h>

#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TForm.h"
#include "platform/vcl/ui/TPanel.h"

namespace {

class TabControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeVclUi();
    form = new TForm(Application);
    form->SetBounds(50, 50, 300, 200);
    tabs = new TTabControl(form);
    for (const char* t : {"One", "Two", "Three"}) tabs->AddTab(t);
    tabs->SetTabIndex(1);  // before the window exists
    tabs->SetBounds(0, 0, 250, 150);
    tabs->OnChange = TNotifyEvent::FromFunction(
        [this](TObject*) { changes.push_back(tabs->TabIndex()); });
    tabs->SetParent(form);
    form->Show();
    Application->ProcessMessages();
  }
  void TearDown() override {
    delete form;
    FinalizeVclUi();
  }
  void ClickTab(int I) {
    TRect r = tabs->TabRect(I);
    LPARAM at = MAKELPARAM((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    PostMessageA(tabs->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(tabs->Handle(), WM_LBUTTONUP, 0, at);
    Application->ProcessMessages();
  }
  TForm* form = nullptr;
  TTabControl* tabs = nullptr;
  std::vector<int> changes;
};

TEST_F(TabControlTest, UserChoicesReportAChangeAndCodeDoesNot) {
  EXPECT_EQ(SendMessageA(tabs->Handle(), TCM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(tabs->TabIndex(), 1);
  // Every tab is on view: the tabs are as wide as their captions.
  EXPECT_LE(tabs->TabRect(2).Right, tabs->ClientWidth());
  ClickTab(2);
  ClickTab(2);  // already chosen: no change
  tabs->SetFocus();
  PostMessageA(tabs->Handle(), WM_KEYDOWN, VK_LEFT, 1);
  Application->ProcessMessages();
  tabs->SetTabIndex(2);
  EXPECT_EQ(changes, (std::vector<int>{2, 1}));
  EXPECT_EQ(tabs->TabIndex(), 2);
  tabs->SetTabIndex(7);
  EXPECT_EQ(tabs->TabIndex(), -1);
  EXPECT_THROW(tabs->Tab(3), EListError);
  EXPECT_EQ(tabs->Tab(0), "One");
}

TEST_F(TabControlTest, AlignedChildrenFillTheAreaBelowTheTabs) {
  auto* sheet = new TPanel(form);
  sheet->SetParent(tabs);
  sheet->SetAlign(alClient);
  Application->ProcessMessages();
  const TRect tab = tabs->TabRect(0);
  EXPECT_GE(sheet->Top(), tab.Bottom);
  EXPECT_GT(sheet->Width(), 200);
  EXPECT_LT(sheet->Width(), tabs->ClientWidth());
  EXPECT_LT(sheet->Top() + sheet->Height(), tabs->ClientHeight());
}

}  // namespace
