// The options dialog on an editor: check boxes, the trace list and the
// numeric edits driven by messages and their effect on the editor; the
// form following the editor while visible; bad numbers and keys.
#include "lintrova/ui/LVOptionsDlg.h"

#include "lintrova/ui/DialogTestSupport.h"
#include "lintrova/ui/NumEdit.h"
#include "platform/vcl/ui/TDialogs.h"
#include "platform/vcl/ui/TStdCtrls.h"
#include "platform/vcl/ui/UiTestSupport.h"

namespace {

using dlg_test::CommandSpy;
using dlg_test::PickItem;
using dlg_test::TypeChars;

// Binds the dialog before showing it, so each test starts with a visible form already filled from
// the editor. The visibility matters: the editor's broadcasts refill the form only while it is
// shown.
class OptionsTest : public dlg_test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    dlg = new TLVOptionsDlg(host);
    dlg->SetControl(ed);
    dlg->Show();
    f = dlg->Form();
  }
  TLVOptionsDlg* dlg = nullptr;
  TOptionsDlg* f = nullptr;
};

TEST_F(OptionsTest, FormLayoutAndFirstFill) {
  EXPECT_EQ(f->Caption(), "Options");
  EXPECT_EQ(f->ClientHeight(), 375);
  // The tag is the command id that GetCommand switches on, so a control with the wrong tag would
  // change another setting.
  const std::pair<TComponent*, int> tags[] = {
      {f->Edit1, 1},         {f->GridsBox, 0},        {f->GridColorPanel, 2},
      {f->GuidesBox, 3},     {f->GuideColorPanel, 4}, {f->ComboBox1, 5},
      {f->RulerBox, 6},      {f->SnapGuidesBox, 7},   {f->SnapGridsBox, 8},
      {f->SnapObjectBox, 9}, {f->Edit2, 10},          {f->Edit3, 11}};
  for (auto [c, tag] : tags) EXPECT_EQ(c->Tag(), tag);
  EXPECT_EQ(f->GridsBox->Alignment(), taLeftJustify);
  EXPECT_EQ(f->SnapObjectBox->Caption(), "Snap To Object");
  // The byte BA is the º sign in the Windows Latin code page; the item is single-byte text, not
  // UTF-8.
  EXPECT_EQ(f->ComboBox1->Item(1), "60\xBA");
  EXPECT_EQ(f->GridColorPanel->BevelOuter(), bvLowered);
  // Filled from the editor by Show.
  EXPECT_EQ(f->GridsBox->Checked(), ed->Grids());
  EXPECT_EQ(f->RulerBox->Checked(), ed->RulerVisible());
  EXPECT_EQ(f->Edit1->Text(), IntToStr(ed->GridStep()));
  EXPECT_EQ(f->Edit2->Text(), IntToStr(ed->Scale()));
  EXPECT_EQ(f->Edit3->Text(), IntToStr(ed->MapScale()));
  EXPECT_EQ(f->GridColorPanel->Color(), ed->GridColor());
  EXPECT_EQ(f->GuideColorPanel->Color(), ed->GuideColor());
  EXPECT_EQ(f->ComboBox1->ItemIndex(), 4);  // gtNone
}

TEST_F(OptionsTest, CheckBoxesSetTheirOptions) {
  struct Case {
    TCheckBox* box;
    int id;
    // The getters belong to base classes of the editor; a pointer to a base member converts
    // implicitly to one of TLintrova.
    bool (TLintrova::*get)() const;
  };
  const Case cases[] = {
      {f->GridsBox, 0, &TLVDrawBox::Grids},
      {f->GuidesBox, 3, &TLVDrawBox::GuidesVisible},
      {f->RulerBox, 6, &TLVPanel::RulerVisible},
      {f->SnapGuidesBox, 7, &TLVDrawBox::SnapToGuides},
      {f->SnapGridsBox, 8, &TLVDrawBox::SnapToGrids},
      {f->SnapObjectBox, 9, &TLVDrawBox::SnapToNearPoint},
  };
  for (const Case& c : cases) {
    // A new spy for each box, so that its list holds the commands of this click alone.
    CommandSpy spy(OptionsFrm::OnCommand);
    // The starting state is read, not assumed: an option that is on must send 0 and end off, one
    // that is off must send 1 and end on.
    const bool before = (ed->*c.get)();
    SendMessageA(c.box->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ((ed->*c.get)(), !before) << c.id;
    EXPECT_EQ(c.box->Checked(), !before) << c.id;
    // Exactly one command also shows that the refill caused by the editor's broadcast sends
    // nothing back. It is an ASSERT because the next line reads element 0.
    ASSERT_EQ(spy.sent.size(), 1u) << c.id;
    EXPECT_EQ(spy.sent[0], CommandSpy::Sent(c.id, "", before ? 0 : 1));
  }
}

TEST_F(OptionsTest, TraceListSetsTheTraceAndShowsItAgain) {
  PickItem(f->ComboBox1, 1);  // "60º"
  EXPECT_EQ(ed->GuideTrace(), gtSixty);
  // Moving the list from code leaves the editor at gtSixty, so the refill has something to undo:
  // row 3 goes back to row 1.
  f->ComboBox1->SetItemIndex(3);
  dlg->SyncronizeContext();
  EXPECT_EQ(f->ComboBox1->Text(), "60\xBA");
  const std::pair<int, TGuideTraces> table[] = {
      {0, gtNinty}, {2, gtFortyFive}, {3, gtThirty}, {4, gtNone}};
  for (auto [index, trace] : table) {
    dlg->GetCommand(5, "", index);
    EXPECT_EQ(ed->GuideTrace(), trace);
    EXPECT_EQ(f->ComboBox1->ItemIndex(), index);  // the broadcast refilled it
  }
}

TEST_F(OptionsTest, NumericEditsSendOnEnterOrWhenLeft) {
  CommandSpy spy(OptionsFrm::OnCommand);
  HWND grid = f->Edit1->Handle();
  dlg_test::TypeText(grid, "");
  TypeChars(grid, "\r");  // empty: nothing
  EXPECT_TRUE(spy.sent.empty());
  // The edit is still empty here, so the keys make up its whole text: 2, then 5, and Return sends
  // 25.
  TypeChars(grid, "2x5\r");  // the letter is discarded
  EXPECT_EQ(f->Edit1->Text(), "25");
  EXPECT_EQ(ed->GridStep(), 25);
  ASSERT_EQ(spy.sent.size(), 1u);
  EXPECT_EQ(spy.sent[0], CommandSpy::Sent(1, "25", 0));

  // The view scale goes over when the focus leaves its edit.
  f->Show();
  // The focus has to be in this edit first, since leaving it is what sends the number.
  f->Edit2->SetFocus();
  dlg_test::TypeText(f->Edit2->Handle(), "150");
  f->Edit3->SetFocus();
  EXPECT_EQ(ed->Scale(), 150);
  dlg->GetCommand(11, "30", 0);
  EXPECT_EQ(ed->MapScale(), 30);
  EXPECT_EQ(f->Edit3->Text(), "30");
}

// The filter discards a key by setting it to 0. The minus sign is dropped, so a negative number
// cannot be typed, but the point is kept, so "2.5" can be and fails only in StrToInt. The kept
// characters %&'( have the codes 37 to 40, which are also the virtual-key codes of the arrow keys;
// the closing bracket, 41, is dropped.
TEST(NumericEdit, KeyFilter) {
  for (char kept : std::string("0123456789.\r\b%&'(")) {
    char key = kept;
    FilterNumericKey(key);
    EXPECT_EQ(key, kept);
  }
  for (char dropped : std::string("-+ ,aZ)\t\x1b")) {
    char key = dropped;
    FilterNumericKey(key);
    EXPECT_EQ(key, 0) << static_cast<int>(dropped);
  }
}

TEST_F(OptionsTest, ColourPanelsAskTheColourDialog) {
  ed->setGColor(0x123456);
  ASSERT_EQ(f->GridColorPanel->Color(), static_cast<TColor>(0x123456));
  CommandSpy spy(OptionsFrm::OnCommand);
  {
    // The answer has to be set up before the double click, because the colour dialog is modal and
    // the click does not return until it is closed.
    ui_test::AnswerNextWindow cancel(
        [](HWND w) { ui_test::PressDialogButton(w, IDCANCEL); });
    dlg_test::DoubleClickControl(f->GridColorPanel);
    EXPECT_TRUE(cancel.Answered());
  }
  EXPECT_TRUE(spy.sent.empty());
  {
    // OK keeps the colour the dialog opened with.
    ui_test::AnswerNextWindow ok(
        [](HWND w) { ui_test::PressDialogButton(w, IDOK); });
    dlg_test::DoubleClickControl(f->GuideColorPanel);
    EXPECT_TRUE(ok.Answered());
  }
  ASSERT_EQ(spy.sent.size(), 1u);
  // OK sends the command even though the colour is unchanged: the panel's tag 4, no text, and the
  // colour as the number.
  EXPECT_EQ(spy.sent[0], CommandSpy::Sent(4, "", ed->GuideColor()));
  EXPECT_EQ(f->ColorDialog1->Color(), ed->GuideColor());
}

TEST_F(OptionsTest, NotAnIntegerRaisesAndChangesNothing) {
  const int step = ed->GridStep();
  EXPECT_THROW(dlg->GetCommand(1, "2.5", 0), EConvertError);
  EXPECT_THROW(dlg->GetCommand(10, "(", 0), EConvertError);
  EXPECT_EQ(ed->GridStep(), step);
  // From the form, the error goes to the application's handler.
  std::string reported;
  // An exception raised while the form handles a message goes to this handler instead of the
  // test's own code, so EXPECT_THROW would not see it.
  Application->OnException = TExceptionEvent::FromFunction(
      [&](TObject*, const Exception& e) { reported = e.Message(); });
  dlg_test::TypeText(f->Edit1->Handle(), "2.5");
  TypeChars(f->Edit1->Handle(), "\r");
  EXPECT_EQ(reported, "'2.5' is not a valid integer value");
  EXPECT_EQ(ed->GridStep(), step);
}

TEST_F(OptionsTest, ColoursAndTheEditorsBroadcast) {
  dlg->GetCommand(2, "", 0x0000FF);
  EXPECT_EQ(ed->GridColor(), static_cast<TColor>(0x0000FF));
  dlg->GetCommand(4, "", 0x00FF00);
  EXPECT_EQ(ed->GuideColor(), static_cast<TColor>(0x00FF00));
  // A change made elsewhere shows while the form is visible ...
  ed->setGStep(40);
  EXPECT_EQ(f->Edit1->Text(), "40");
  EXPECT_EQ(f->GuideColorPanel->Color(), static_cast<TColor>(0x00FF00));
  // ... and not once it is hidden or unbound.
  f->Hide();
  // Syncronize skips the hidden form, so the edit keeps 40 while the editor has 45; Show then
  // refills it before it appears.
  ed->setGStep(45);
  EXPECT_EQ(f->Edit1->Text(), "40");
  dlg->Show();
  EXPECT_EQ(f->Edit1->Text(), "45");
  dlg->SetControl(nullptr);
  // No Return follows, so the 7 stays unsent. The form is visible, so only the missing editor
  // keeps Syncronize from overwriting it.
  dlg_test::TypeText(f->Edit1->Handle(), "7");
  dlg->Syncronize();
  EXPECT_EQ(f->Edit1->Text(), "7");
  // The editor keeps the 45 set above, because an unbound dialog drops the command.
  dlg->GetCommand(1, "60", 0);
  EXPECT_EQ(ed->GridStep(), 45);
}

}  // namespace
