// The standard controls together on a form: dialog keys reaching default
// and cancel buttons, Tab between controls, and what each control
// publishes to form files and scripts.
#include "platform/vcl/ui/TStdCtrls.h"

#include <gtest/gtest.h>

#include "platform/vcl/core/TypInfo.h"
#include "platform/vcl/ui/StdCtrlsTestSupport.h"
#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TButton.h"
#include "platform/vcl/ui/TForm.h"
#include "platform/vcl/ui/TPaintBox.h"
#include "platform/vcl/ui/TPanel.h"
#include "platform/vcl/ui/UiTestSupport.h"

namespace {

using ui_test::StdCtrlsTest;
using ui_test::WindowText;

// Enter and Escape in an edit click the form's default and cancel buttons,
// whose ModalResult ends ShowModal; the edit does not see the character.
TEST_F(StdCtrlsTest, DialogKeysAndModalResult) {
  auto* e = Make<TEdit>();
  auto* ok = Make<TButton>();
  ok->SetModalResult(mrOk);
  ok->SetDefault(true);
  auto* cancel = Make<TButton>();
  cancel->SetModalResult(mrCancel);
  cancel->SetCancel(true);
  std::string pressed;
  e->OnKeyPress =
      TKeyPressEvent::FromFunction([&](TObject*, char& k) { pressed += k; });
  EXPECT_TRUE(GetWindowLongA(ok->Handle(), GWL_STYLE) & BS_DEFPUSHBUTTON);

  PostMessageA(e->Handle(), WM_KEYDOWN, VK_RETURN, 1);
  EXPECT_EQ(form->ShowModal(), mrOk);
  PostMessageA(e->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_EQ(form->ShowModal(), mrCancel);
  Application->ProcessMessages();
  EXPECT_EQ(pressed, "");

  // A click sets the result before OnClick, which may change it.
  ok->OnClick = TNotifyEvent::FromFunction(
      [&](TObject*) { form->SetModalResult(mrRetry); });
  form->Show();
  PostMessageA(ok->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(form->ShowModal(), mrRetry);
  // Without default or cancel buttons the keys reach the control.
  ok->SetDefault(false);
  cancel->SetCancel(false);
  form->Show();
  Key(e, VK_RETURN);
  Type(e, "\r");
  EXPECT_FALSE(pressed.empty());
  EXPECT_EQ(pressed.find_first_not_of('\r'), std::string::npos);
}

// Tab moves the focus along the controls with a tab stop (Shift: back);
// Enter on a focused button clicks it, not the default one.
TEST_F(StdCtrlsTest, TabAndEnterOnButtons) {
  auto* first = Make<TEdit>();
  auto* second = Make<TEdit>();
  auto* button = Make<TButton>();
  auto* other = Make<TButton>();
  other->SetDefault(true);
  int clicks = 0, otherClicks = 0;
  button->OnClick = TNotifyEvent::FromFunction([&](TObject*) { ++clicks; });
  other->OnClick = TNotifyEvent::FromFunction([&](TObject*) { ++otherClicks; });
  std::string typed;
  second->OnKeyPress =
      TKeyPressEvent::FromFunction([&](TObject*, char& k) { typed += k; });
  first->SetFocus();
  Key(first, VK_TAB);
  EXPECT_TRUE(second->Focused());
  Key(second, VK_TAB);
  EXPECT_TRUE(button->Focused());
  EXPECT_EQ(typed, "");  // the Tab typed nothing
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  Key(button, VK_TAB);
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  EXPECT_TRUE(second->Focused());
  button->SetFocus();
  Key(button, VK_RETURN);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(otherClicks, 0);
  Key(first, VK_RETURN);
  EXPECT_EQ(otherClicks, 1);
}

// What form files and scripts reach by name.
TEST_F(StdCtrlsTest, PublishedProperties) {
  auto* e = Make<TEdit>();
  SetPropValue(e, "Text", Variant(String("abc")));
  EXPECT_EQ(WindowText(e->Handle()), "abc");
  EXPECT_EQ(GetPropValue(e, "Text").AsString(), "abc");
  SetPropValue(e, "ReadOnly", Variant(true));
  EXPECT_TRUE(GetWindowLongA(e->Handle(), GWL_STYLE) & ES_READONLY);
  auto* m = Make<TMemo>();
  SetPropValue(m, "Text", Variant(String("a\r\nb")));
  EXPECT_EQ(m->Lines()->Count(), 2);
  auto* c = Make<TCheckBox>();
  SetPropValue(c, "Checked", Variant(true));
  EXPECT_TRUE(c->Checked());
  auto* r = Make<TRadioButton>();
  EXPECT_FALSE(GetPropValue(r, "Checked").AsBoolean());
  auto* b = Make<TButton>();
  SetPropValue(b, "ModalResult", Variant(mrCancel));
  SetPropValue(b, "Cancel", Variant(true));
  EXPECT_EQ(b->ModalResult(), mrCancel);
  EXPECT_TRUE(b->Cancel());
  EXPECT_FALSE(GetPropValue(b, "Default").AsBoolean());
}

// The standard events each control publishes, as the class library's
// controls do: a form file may name these, and no others.
TEST(PublishedEvents, EachControlPublishesItsOwnSet) {
  const std::vector<String> key = {"OnKeyDown", "OnKeyPress", "OnKeyUp"};
  const std::vector<String> mouse = {"OnMouseDown", "OnMouseMove", "OnMouseUp"};
  const std::vector<String> drag = {"OnDragDrop", "OnDragOver", "OnEndDrag",
                                    "OnStartDrag"};
  struct Row {
    TClass Class;
    std::vector<std::vector<String>> Has;
    std::vector<String> Lacks;
  };
  const std::vector<Row> rows = {
      {TForm::StaticClass(),
       {key, mouse, {"OnDblClick", "OnDragDrop", "OnDragOver", "OnClose"}},
       {"OnEndDrag", "OnStartDrag", "OnEnter"}},
      {TButton::StaticClass(),
       {key, mouse, drag, {"OnEnter", "OnExit"}},
       {"OnDblClick", "Color"}},
      {TEdit::StaticClass(),
       {key, mouse, drag, {"OnDblClick", "OnChange"}},
       {}},
      {TPanel::StaticClass(),
       {mouse, drag, {"OnDblClick", "OnResize", "OnEnter"}},
       key},
      {TLabel::StaticClass(), {mouse, drag, {"OnDblClick"}}, key},
      {TPaintBox::StaticClass(),
       {mouse, drag, {"OnDblClick", "OnPaint"}},
       {"OnKeyPress", "TabStop"}},
      {TListBox::StaticClass(), {key, mouse, drag, {"OnDblClick"}}, {}},
      {TComboBox::StaticClass(),
       {key, drag, {"OnChange", "OnDblClick", "OnDropDown"}},
       {"OnMouseDown"}},
  };
  for (const Row& r : rows) {
    for (const auto& list : r.Has)
      for (const String& e : list)
        EXPECT_NE(r.Class->FindProp(e), nullptr)
            << r.Class->ClassName() << "." << e;
    for (const String& e : r.Lacks)
      EXPECT_EQ(r.Class->FindProp(e), nullptr)
          << r.Class->ClassName() << "." << e;
  }
  // Declared by the base classes, published by none of them.
  for (TClass base : {TControl::StaticClass(), TWinControl::StaticClass(),
                      TCustomControl::StaticClass()})
    for (const char* e : {"OnDblClick", "OnKeyPress", "OnDragDrop", "Color"})
      EXPECT_EQ(base->FindProp(e), nullptr) << base->ClassName() << "." << e;
}

}  // namespace
