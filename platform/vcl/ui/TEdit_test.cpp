// Edits driven by posted messages: typed keys and their filters, the text
// and its change events, memo lines.
#include "platform/vcl/ui/TEdit.h"

#include <gtest/gtest.h>

#include "platform/vcl/ui/StdCtrlsTestSupport.h"
#include "platform/vcl/ui/TButton.h"
#include "platform/vcl/ui/UiTestSupport.h"
#include "platform/vcl/core/TypInfo.h"

namespace {

using ui_test::StdCtrlsTest;
using ui_test::WindowText;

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

// The lines are published: a script's output memo adds its lines through
// the property, as a form file sets them.
TEST_F(StdCtrlsTest, MemoPublishesItsLines) {
  auto* m = new TMemo(form);
  ASSERT_TRUE(IsPublishedProp(m, "Lines"));
  auto* lines = dynamic_cast<TStrings*>(GetPropValue(m, "Lines").AsObject());
  ASSERT_EQ(lines, m->Lines());
  lines->Add("printed");
  EXPECT_EQ(m->Text(), "printed\r\n");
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

}  // namespace
