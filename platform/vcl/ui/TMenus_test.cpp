// Pop-up menus shown for real and answered by messages: picking an item
// runs its click, dismissing runs none; the item tree and the controls that
// show a menu survive being freed in any order.
#include "platform/vcl/ui/TMenus.h"

#include <gtest/gtest.h>

#include "platform/vcl/core/TypInfo.h"
#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TComCtrls.h"
#include "platform/vcl/ui/TForm.h"
#include "platform/vcl/ui/TStdCtrls.h"
#include "platform/vcl/ui/UiTestSupport.h"

namespace {

using ui_test::AnswerNextWindow;

class MenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeVclUi();
    form = new TForm(Application);
    form->SetBounds(50, 50, 300, 200);
    form->Show();
    menu = new TPopupMenu(form);
    for (const char* caption : {"New Layer", "Delete Layer", "-", "Merge All"})
      NewMenuItem(menu->Items(), caption,
                  TNotifyEvent::FromFunction([this](TObject* s) {
                    clicked.push_back(static_cast<TMenuItem*>(s)->Caption());
                  }));
  }
  void TearDown() override {
    delete form;
    FinalizeVclUi();
  }
  TForm* form = nullptr;
  TPopupMenu* menu = nullptr;
  std::vector<String> clicked;
};

TEST_F(MenusTest, PopupPicksOrDismisses) {
  TMenuItem* merge = menu->Items()->Items(3);
  int popups = 0;
  menu->OnPopup = TNotifyEvent::FromFunction([&](TObject*) { ++popups; });
  std::string windowClass;
  {
    AnswerNextWindow answer([&](HWND w) {
      char name[32] = {};
      GetClassNameA(w, name, sizeof name);
      windowClass = name;
      ui_test::PickMenuItem(merge);
    });
    menu->Popup(100, 100);
    Application->ProcessMessages();
    EXPECT_TRUE(answer.Answered());
  }
  EXPECT_EQ(windowClass, "#32768");
  EXPECT_EQ(popups, 1);
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_EQ(clicked[0], "Merge All");
  {
    AnswerNextWindow answer([](HWND) { ui_test::CloseMenu(); });
    menu->Popup(100, 100);
    Application->ProcessMessages();
  }
  EXPECT_EQ(clicked.size(), 1u);
  // A disabled item does not click, even when its command arrives.
  merge->SetEnabled(false);
  merge->SetAutoCheck(true);
  SendMessageA(TPopupMenu::PopupListWindow(), WM_COMMAND, merge->Command(), 0);
  EXPECT_EQ(clicked.size(), 1u);
  merge->SetEnabled(true);
  SendMessageA(TPopupMenu::PopupListWindow(), WM_COMMAND, merge->Command(), 0);
  EXPECT_TRUE(merge->Checked());
  EXPECT_EQ(clicked.size(), 2u);
}

// A right click shows the control's menu with the control as
// PopupComponent, for windowed and graphic controls; AutoPopup off shows
// nothing.
TEST_F(MenusTest, RightClickShowsTheControlsMenu) {
  auto* list = new TListBox(form);
  list->SetParent(form);
  list->SetPopupMenu(menu);
  auto* bar = new TToolBar(form);
  bar->SetParent(form);
  auto* button = new TToolButton(form);
  button->SetParent(bar);
  button->SetPopupMenu(menu);
  TMenuItem* first = menu->Items()->Items(0);
  for (TControl* c :
       {static_cast<TControl*>(list), static_cast<TControl*>(button)}) {
    AnswerNextWindow answer([&](HWND) { ui_test::PickMenuItem(first); });
    ui_test::ClickControl(c, mbRight);
    Application->ProcessMessages();
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(menu->PopupComponent(), c);
  }
  EXPECT_EQ(clicked.size(), 2u);
  // The control that showed the menu freed: the menu forgets it.
  auto* spare = new TToolButton(form);
  spare->SetParent(bar);
  spare->SetPopupMenu(menu);
  {
    AnswerNextWindow answer([](HWND) { ui_test::CloseMenu(); });
    ui_test::ClickControl(spare, mbRight);
  }
  EXPECT_EQ(menu->PopupComponent(), spare);
  delete spare;
  EXPECT_EQ(menu->PopupComponent(), nullptr);
  menu->SetAutoPopup(false);
  int popups = 0;
  menu->OnPopup = TNotifyEvent::FromFunction([&](TObject*) { ++popups; });
  ui_test::ClickControl(list, mbRight);
  EXPECT_EQ(popups, 0);
  // The menu freed first: the controls forget it.
  delete menu;
  EXPECT_EQ(list->PopupMenu(), nullptr);
  EXPECT_EQ(button->PopupMenu(), nullptr);
  ui_test::ClickControl(list, mbRight);
}

TEST_F(MenusTest, ItemTreeOwnership) {
  TMenuItem* root = menu->Items();
  auto* sub = NewMenuItem(root, "More");
  auto* deep = NewMenuItem(sub, "Deep");
  UINT deepCommand = deep->Command();
  EXPECT_EQ(TMenuItem::FindCommand(deepCommand), deep);
  EXPECT_EQ(deep->Parent(), sub);
  EXPECT_THROW(root->Add(deep), EMenuError);
  EXPECT_THROW(root->Items(99), EListError);
  EXPECT_TRUE(root->Items(2)->IsLine());
  SetPropValue(root->Items(3), "Caption", Variant(String("Merge")));
  EXPECT_EQ(GetPropValue(root->Items(3), "Caption").AsString(), "Merge");
  // A child freed first leaves its parent; a parent frees its children.
  delete root->Items(0);
  EXPECT_EQ(root->Count(), 4);
  EXPECT_EQ(root->Items(0)->Caption(), "Delete Layer");
  delete sub;
  EXPECT_EQ(TMenuItem::FindCommand(deepCommand), nullptr);
  EXPECT_EQ(root->Count(), 3);
  root->Delete(0);  // out of the list, still the form's
  EXPECT_EQ(root->Count(), 2);
  // Every item a sub-menu can reach is shown as one.
  auto* more = NewMenuItem(root, "Sub");
  int innerClicks = 0;
  auto* inner =
      NewMenuItem(more, "Inner",
                  TNotifyEvent::FromFunction([&](TObject*) { ++innerClicks; }));
  AnswerNextWindow answer([&](HWND) { ui_test::PickMenuItem(inner); });
  menu->Popup(100, 100);
  Application->ProcessMessages();
  EXPECT_TRUE(answer.Answered());
  EXPECT_EQ(innerClicks, 1);
}

}  // namespace
