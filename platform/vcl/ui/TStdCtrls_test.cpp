// The standard controls driven by posted messages: typed keys and their
// filters, dialog keys reaching default and cancel buttons, memo lines,
// check and radio states, list box items and selection. State set before a
// window exists, or kept across a re-created window, must not be lost.
#include "platform/vcl/ui/TStdCtrls.h"

#include <gtest/gtest.h>

#include "platform/vcl/core/TypInfo.h"
#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TButton.h"
#include "platform/vcl/ui/TForm.h"
#include "platform/vcl/ui/TPaintBox.h"
#include "platform/vcl/ui/TPanel.h"
#include "platform/vcl/ui/UiTestSupport.h"

namespace {

using ui_test::WindowText;

std::string ItemText(TListBox* l, int i) {
  char text[256] = {};
  SendMessageA(l->Handle(), LB_GETTEXT, static_cast<WPARAM>(i),
               reinterpret_cast<LPARAM>(text));
  return text;
}

class StdCtrlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeVclUi();
    form = new TForm(Application);
    form->SetBounds(50, 50, 400, 300);
    form->Show();
  }
  void TearDown() override {
    delete form;
    FinalizeVclUi();
  }
  template <class T>
  T* Make(TWinControl* parent = nullptr) {
    auto* c = new T(form);
    c->SetParent(parent ? parent : form);
    return c;
  }
  static void Type(TWinControl* c, const char* text) {
    for (const char* p = text; *p; ++p)
      PostMessageA(c->Handle(), WM_CHAR, static_cast<unsigned char>(*p), 1);
    Application->ProcessMessages();
  }
  static void Key(TWinControl* c, WORD key) {
    PostMessageA(c->Handle(), WM_KEYDOWN, key, 1);
    Application->ProcessMessages();
  }
  static void Click(TWinControl* c) {
    PostMessageA(c->Handle(), BM_CLICK, 0, 0);
    Application->ProcessMessages();
  }
  TForm* form = nullptr;
};

TEST_F(StdCtrlsTest, EditTextKeyFiltersAndChange) {
  auto* e = new TEdit(form);
  int changes = 0;
  e->OnChange = TNotifyEvent::FromFunction([&](TObject*) { ++changes; });
  e->SetText("12");  // before the window: kept, reported
  EXPECT_EQ(changes, 1);
  e->SetParent(form);
  EXPECT_EQ(WindowText(e->Handle()), "12");
  // Digits pass, "x" is dropped, "a" becomes "b".
  e->OnKeyPress = TKeyPressEvent::FromFunction([](TObject*, char& k) {
    if (k == 'x') k = 0;
    if (k == 'a') k = 'b';
  });
  SendMessageA(e->Handle(), EM_SETSEL, 2, 2);
  changes = 0;
  Type(e, "3xa");
  EXPECT_EQ(e->Text(), "123b");
  EXPECT_EQ(e->Caption(), "123b");
  EXPECT_EQ(changes, 2);
  e->SetText("123b");  // unchanged: no event
  EXPECT_EQ(changes, 2);
  e->SelectAll();
  EXPECT_EQ(e->SelText(), "123b");
  e->SetSelStart(1);
  e->SetSelLength(2);
  e->SetSelText("-");
  EXPECT_EQ(e->Text(), "1-b");
  EXPECT_EQ(changes, 3);
  // The text survives a new window; the limit cuts what is set.
  e->SetCtl3D(false);
  EXPECT_EQ(WindowText(e->Handle()), "1-b");
  e->SetText("ab");
  e->SetMaxLength(2);
  SendMessageA(e->Handle(), EM_SETSEL, 2, 2);
  Type(e, "c");
  EXPECT_EQ(e->Text(), "ab");
  // A key handler can swallow a key down.
  WORD seen = 0;
  e->OnKeyDown = TKeyEvent::FromFunction([&](TObject*, WORD& k, TShiftState) {
    seen = k;
    k = 0;
  });
  Key(e, VK_DELETE);
  EXPECT_EQ(seen, VK_DELETE);
  EXPECT_EQ(e->Text(), "ab");
}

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

// A memo wants Enter: it types a line break even with a default button.
TEST_F(StdCtrlsTest, MemoLines) {
  auto* m = new TMemo(form);
  TStrings* lines = m->Lines();
  lines->Add("one");
  lines->Add("two");
  EXPECT_EQ(m->Text(), "one\r\ntwo\r\n");
  m->SetParent(form);
  auto* ok = Make<TButton>();
  ok->SetDefault(true);
  int clicks = 0;
  ok->OnClick = TNotifyEvent::FromFunction([&](TObject*) { ++clicks; });
  int changes = 0;
  m->OnChange = TNotifyEvent::FromFunction([&](TObject*) { ++changes; });

  lines->Insert(1, "between");
  lines->SetStrings(0, "first");
  lines->Delete(2);
  ASSERT_EQ(lines->Count(), 2);
  EXPECT_EQ(lines->Strings(0), "first");
  EXPECT_EQ(lines->Strings(1), "between");
  EXPECT_EQ(changes, 3);
  EXPECT_THROW(lines->Strings(2), EStringListError);
  EXPECT_THROW(lines->Delete(-1), EStringListError);

  // Typing at the end: the new line is a line.
  SendMessageA(m->Handle(), EM_SETSEL, 100, 100);
  Type(m, "x\ry");
  EXPECT_EQ(lines->Count(), 4);
  EXPECT_EQ(lines->Strings(2), "x");
  EXPECT_EQ(lines->Strings(3), "y");
  EXPECT_EQ(m->CaretPos(), TPoint(1, 3));

  // Gathered changes set the text once.
  changes = 0;
  lines->BeginUpdate();
  lines->Clear();
  for (const char* s : {"a", "b", "c"}) lines->Add(s);
  EXPECT_EQ(lines->Count(), 3);
  lines->EndUpdate();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(m->Text(), "a\r\nb\r\nc\r\n");
  m->SetWordWrap(false);  // a new window with the same text
  EXPECT_EQ(lines->Strings(2), "c");
  Key(m, VK_RETURN);
  EXPECT_EQ(clicks, 0);
  m->SetWantReturns(false);
  Key(m, VK_RETURN);
  EXPECT_EQ(clicks, 1);
  lines->SetText("");
  EXPECT_EQ(lines->Count(), 0);
}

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

TEST_F(StdCtrlsTest, GroupBoxAndLabel) {
  auto* box = Make<TGroupBox>();
  box->SetBounds(10, 10, 200, 100);
  box->SetCaption("Frame");
  auto* inside = Make<TPanel>(box);
  inside->SetAlign(alClient);
  EXPECT_GT(inside->Top(), 0);
  EXPECT_LT(inside->Top() + inside->Height(), 100);
  EXPECT_GT(inside->Left(), 0);

  auto* l = Make<TLabel>();
  l->SetCaption("A");
  int narrow = l->Width();
  l->SetCaption("A much longer caption");
  EXPECT_GT(l->Width(), narrow);
  EXPECT_GT(l->Height(), 0);
  l->SetAutoSize(false);
  l->SetWidth(30);
  l->SetCaption("Another long caption");
  EXPECT_EQ(l->Width(), 30);
  l->SetAlignment(taRightJustify);
  EXPECT_TRUE(GetWindowLongA(l->Handle(), GWL_STYLE) & SS_RIGHT);
  EXPECT_EQ(WindowText(l->Handle()), "Another long caption");
  int clicks = 0;
  l->OnClick = TNotifyEvent::FromFunction([&](TObject*) { ++clicks; });
  PostMessageA(l->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  PostMessageA(l->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  Application->ProcessMessages();
  EXPECT_EQ(clicks, 1);
  // The label paints on its parent's colour.
  form->SetColor(clRed);
  HDC dc = GetDC(l->Handle());
  LRESULT brush = SendMessageA(form->Handle(), WM_CTLCOLORSTATIC,
                               reinterpret_cast<WPARAM>(dc),
                               reinterpret_cast<LPARAM>(l->Handle()));
  EXPECT_EQ(GetBkColor(dc), RGB(255, 0, 0));
  ReleaseDC(l->Handle(), dc);
  LOGBRUSH lb{};
  ASSERT_TRUE(GetObjectA(reinterpret_cast<HBRUSH>(brush), sizeof lb, &lb));
  EXPECT_EQ(lb.lbColor, RGB(255, 0, 0));
}

TEST_F(StdCtrlsTest, ListBoxItemsAndSelection) {
  auto* l = new TListBox(form);
  TObject tag;
  l->SetSorted(true);
  TStrings* items = l->Items();
  items->Add("pear");
  items->AddObject("Apple", &tag);
  items->Add("fig");
  l->SetItemIndex(2);  // before the window
  l->SetParent(form);
  l->SetBounds(10, 10, 150, 120);
  ASSERT_EQ(items->Count(), 3);
  EXPECT_EQ(items->Strings(0), "Apple");
  EXPECT_EQ(items->Objects(0), &tag);
  EXPECT_EQ(l->ItemIndex(), 2);
  EXPECT_EQ(SendMessageA(l->Handle(), LB_GETCOUNT, 0, 0), 3);

  int clicks = 0, doubles = 0;
  l->OnClick = TNotifyEvent::FromFunction([&](TObject*) { ++clicks; });
  l->OnDblClick = TNotifyEvent::FromFunction([&](TObject*) { ++doubles; });
  l->SetItemIndex(0);
  EXPECT_EQ(clicks, 0);  // code selecting is no click
  TRect r = l->ItemRect(1);
  LPARAM at = MAKELPARAM(r.Left + 5, (r.Top + r.Bottom) / 2);
  PostMessageA(l->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(l->Handle(), WM_LBUTTONUP, 0, at);
  Application->ProcessMessages();
  EXPECT_EQ(l->ItemIndex(), 1);
  EXPECT_EQ(clicks, 1);
  PostMessageA(l->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  PostMessageA(l->Handle(), WM_LBUTTONUP, 0, at);
  Application->ProcessMessages();
  EXPECT_EQ(doubles, 1);
  EXPECT_EQ(l->ItemAtPos(TPoint(r.Left + 5, r.Top + 1), true), 1);
  EXPECT_EQ(l->ItemAtPos(TPoint(5, 115), true), -1);
  EXPECT_EQ(l->ItemAtPos(TPoint(5, 115), false), 3);

  // Deleting before the selection moves it; deleting it clears it.
  items->Delete(0);
  EXPECT_EQ(l->ItemIndex(), 0);
  EXPECT_EQ(items->Strings(0), "fig");
  items->Insert(0, "zebra");  // where asked, even when sorted
  EXPECT_EQ(l->ItemIndex(), 1);
  items->SetStrings(1, "date");
  EXPECT_EQ(l->ItemIndex(), 1);
  EXPECT_EQ(ItemText(l, 1), "date");
  items->Delete(1);
  EXPECT_EQ(l->ItemIndex(), -1);
  EXPECT_THROW(items->Strings(5), EStringListError);
  EXPECT_THROW(l->Selected(5), EListError);

  // Several selected, kept across a new window.
  items->SetText("a\nb\nc\nd");
  l->SetMultiSelect(true);
  l->SetSelected(1, true);
  l->SetSelected(3, true);
  EXPECT_EQ(l->SelCount(), 2);
  l->SetBorderStyle(bsNone);
  EXPECT_EQ(l->SelCount(), 2);
  EXPECT_TRUE(l->Selected(3));
  EXPECT_FALSE(l->Selected(2));
  l->Clear();
  EXPECT_EQ(l->Count(), 0);
  EXPECT_EQ(l->ItemIndex(), -1);
}

// Owner-drawn items are drawn by OnDrawItem with their state.
TEST_F(StdCtrlsTest, OwnerDrawListBox) {
  auto* l = Make<TListBox>();
  l->SetStyle(lbOwnerDrawFixed);
  l->SetItemHeight(20);
  l->Items()->SetText("red\ngreen");
  l->SetItemIndex(1);
  std::vector<std::pair<int, bool>> drawn;
  l->OnDrawItem = TDrawItemEvent::FromFunction(
      [&](TWinControl*, int i, const TRect& r, TOwnerDrawState s) {
        EXPECT_EQ(r.Height(), 20);
        drawn.emplace_back(i, s.Contains(odSelected));
      });
  EXPECT_EQ(l->ItemRect(1).Height(), 20);
  UpdateWindow(l->Handle());
  InvalidateRect(l->Handle(), nullptr, TRUE);
  UpdateWindow(l->Handle());
  ASSERT_FALSE(drawn.empty());
  bool saw1 = false;
  for (auto [i, selected] : drawn) {
    EXPECT_EQ(selected, i == 1);
    saw1 = saw1 || i == 1;
  }
  EXPECT_TRUE(saw1);
}

}  // namespace
