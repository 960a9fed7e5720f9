// The modify dialog component: its commands on the editor's defaults and
// selection, the refill of its form from the selection, and its binding.
#include "lintrova/ui/LVModifyDlg.h"

#include <gtest/gtest.h>

#include "lintrova/drawing/Figures.h"
#include "lintrova/ui/FormDriving.h"
#include "lintrova/ui/ModifyForm.h"
#include "lintrova/ui/StyleCombos.h"
#include "platform/vcl/ui/TPanel.h"
#include "platform/vcl/ui/TStdCtrls.h"

namespace {

using form_driving::EditorFixture;

class ModifyDlgTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    dlg = new TLVModifyDlg(host);
    dlg->SetControl(cad);
  }
  // The figure of block I of the base layer.
  TFigure* Figure(int I) { return Blocks().at(I)->Figures.at(0); }
  TText* AddText() {
    // A font of the font box, so that the box can show it.
    TFont font;
    font.SetName(dlg->Form()->FontCombo->Item(0));
    font.SetSize(10);
    cad->TextOut(0, 10, 10, 0, "abc", font);
    return dynamic_cast<TText*>(Blocks().back()->Figures.at(0));
  }
  TLVModifyDlg* dlg = nullptr;
};

TEST_F(ModifyDlgTest, PenAndBrushCommandsSetTheDefaultsAndTheSelection) {
  // Without a selection only the defaults change; text commands do nothing.
  dlg->GetCommand(3, "", 0x00FFFF, TFontStyles());
  EXPECT_EQ(cad->DefaultPenColor(), 0x00FFFF);
  dlg->GetCommand(10, "", 30, TFontStyles());
  cad->Rectangle(0, 0, 0, 100, 50, 1, psSolid, clBlack, bsClear, clWhite);
  cad->SelectAll(0);
  struct Case {
    int comId, value;
    int TLVDrawingDoc::*def;
    int TFigure::*fig;
  } cases[] = {
      {1, psDash, &TLVDrawingDoc::DefaultPenStyle, &TFigure::Style},
      {2, 4, &TLVDrawingDoc::DefaultPenWidth, &TFigure::Width},
      {3, 0x0000FF, &TLVDrawingDoc::DefaultPenColor, &TFigure::Color},
      {4, 0x00FF00, &TLVDrawingDoc::DefaultBrushColor, &TFigure::BrushColor},
      {5, bsSolid, &TLVDrawingDoc::DefaultBrushStyle, &TFigure::BrushStyle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comId);
    dlg->GetCommand(c.comId, "", c.value, TFontStyles());
    EXPECT_EQ(cad->Document().*c.def, c.value);
    EXPECT_EQ(Figure(0)->*c.fig, c.value);
  }
  // The line-end style goes to the default (a rectangle has none).
  dlg->GetCommand(6, "", rsBothSolid, TFontStyles());
  EXPECT_EQ(cad->DefaultRowStyle(), rsBothSolid);
}

TEST_F(ModifyDlgTest, TextCommandsChangeTheSelectedTexts) {
  TText* t = AddText();
  cad->SelectAll(0);
  dlg->GetCommand(7, "Courier New", 0, TFontStyles());
  EXPECT_EQ(t->Font->Name(), "Courier New");
  dlg->GetCommand(8, "", 0x0000FF, TFontStyles());
  EXPECT_EQ(t->FontColor, 0x0000FF);
  dlg->GetCommand(10, "", 20, TFontStyles());
  EXPECT_EQ(t->Font->Size(), 20);
  dlg->GetCommand(11, "", RUSSIAN_CHARSET, TFontStyles());
  EXPECT_EQ(t->Font->Charset(), RUSSIAN_CHARSET);
  // The style comes from the form's sample font, not from the argument.
  dlg->Form()->SamplePanel->Font()->SetStyle(TFontStyles{fsBold});
  dlg->GetCommand(9, "", 0, TFontStyles{fsItalic});
  EXPECT_EQ(t->Font->Style(), TFontStyles{fsBold});
}

TEST_F(ModifyDlgTest, WithoutAControlCommandsAndRefillsDoNothing) {
  dlg->SetControl(nullptr);
  EXPECT_TRUE(cad->DialogList().empty());
  dlg->GetCommand(2, "", 7, TFontStyles());
  EXPECT_EQ(cad->DefaultPenWidth(), 1);
  dlg->Form()->PenWidthCombo->SetItemIndex(5);
  dlg->Show();
  EXPECT_TRUE(dlg->Visible());
  EXPECT_EQ(dlg->Form()->PenWidthCombo->ItemIndex(), 5);
}

TEST_F(ModifyDlgTest, RefillShowsWhatTheSelectionShares) {
  // Two rectangles: pen widths 1 and 3, both red, brushes of two colours.
  cad->Rectangle(0, 0, 0, 100, 50, 1, psDot, 0x0000FF, bsSolid, 0x00FF00);
  cad->Rectangle(0, 200, 0, 300, 50, 3, psDot, 0x0000FF, bsSolid, 0xFF0000);
  cad->SelectAll(0);
  dlg->Show();
  TModifyForm* f = dlg->Form();
  EXPECT_EQ(f->PenWidthCombo->ItemIndex(), -1);  // mixed
  EXPECT_EQ(f->PenStyleCombo->ItemIndex(), psDot);
  EXPECT_EQ(f->BrushStyleCombo->ItemIndex(), bsSolid);
  EXPECT_EQ(f->PenSwatch->Color(), 0x0000FF);
  EXPECT_EQ(f->PenColorPanel->Caption(), "255");
  EXPECT_EQ(f->BrushSwatch->Color(), f->BrushColorPanel->Color());
  EXPECT_EQ(f->BrushColorPanel->Caption(), "");
  // One rectangle shows its brush colour; with nothing selected the
  // default brush has no fill colour (clNone): the empty look, no number.
  cad->DeselectAll(0);
  ASSERT_TRUE(cad->SelectByPoint(0, 50, 25, false));
  EXPECT_EQ(f->BrushSwatch->Color(), 0x00FF00);
  EXPECT_EQ(f->BrushColorPanel->Caption(), "65280");
  cad->DeselectAll(0);
  ASSERT_EQ(cad->GetSlcBrushColor(), clNone);
  EXPECT_EQ(f->BrushSwatch->Color(), f->BrushColorPanel->Color());
  EXPECT_EQ(f->BrushColorPanel->Caption(), "");

  // One text selected: its font fills the text sheet.
  cad->Clear(0);
  TText* t = AddText();
  TFontStyles s{fsBold, fsItalic, fsUnderline};
  t->ModifyTextAndFont(mmFontStyle, 0, "", s);
  t->ModifyTextAndFont(mmFontCs, GREEK_CHARSET, "", TFontStyles());
  t->ModifyTextAndFont(mmFontColor, clRed, "", TFontStyles());
  cad->SelectAll(0);
  ASSERT_EQ(cad->GetSlcFont(), t->Font.get());
  // The selection's change reached the visible dialog through SyncEnv.
  EXPECT_EQ(f->FontCombo->ItemIndex(), 0);
  EXPECT_EQ(f->StyleCombo->ItemIndex(), 3);
  EXPECT_EQ(f->SizeText(), "10");
  EXPECT_TRUE(f->UnderlineCheck->Checked());
  EXPECT_FALSE(f->StrikeoutCheck->Checked());
  EXPECT_EQ(f->CharsetCombo->Text(), "GREEK_CHARSET");
  EXPECT_EQ(f->FColorCombo->Selection(), clRed);
  EXPECT_EQ(f->SamplePanel->Font()->Style(), s);
}

TEST_F(ModifyDlgTest, AHiddenFormIsNotRefilled) {
  TModifyForm* f = dlg->Form();
  EXPECT_FALSE(dlg->Visible());
  f->PenStyleCombo->SetItemIndex(3);
  cad->setPenStyle(psDash);  // broadcasts SyncEnv
  EXPECT_EQ(f->PenStyleCombo->ItemIndex(), 3);
  dlg->Show();
  EXPECT_EQ(f->PenStyleCombo->ItemIndex(), psDash);
}

TEST_F(ModifyDlgTest, FormsCommandTheLastComponentUntilItIsFreed) {
  auto* second = new TLVModifyDlg(host);
  ModifyForm::OnCommand(2, "", 5, TFontStyles());
  EXPECT_EQ(cad->DefaultPenWidth(), 1);  // the second has no control
  second->SetControl(cad);
  ModifyForm::OnCommand(2, "", 5, TFontStyles());
  EXPECT_EQ(cad->DefaultPenWidth(), 5);
  Free(dlg);  // not the receiver: it stays
  dlg = nullptr;
  EXPECT_TRUE(ModifyForm::OnCommand.Assigned());
  EXPECT_EQ(cad->DialogList().size(), 1u);
  Free(second);
  EXPECT_FALSE(ModifyForm::OnCommand.Assigned());
  EXPECT_TRUE(cad->DialogList().empty());
  cad->setPenWidth(2);  // nobody left to refill
}

TEST_F(ModifyDlgTest, AFormFreedFirstLeavesTheComponentWorking) {
  Free(dlg->Form());
  EXPECT_FALSE(dlg->Form());
  EXPECT_FALSE(dlg->Visible());
  dlg->Show();
  dlg->SyncronizeContext();
  dlg->GetCommand(2, "", 6, TFontStyles());
  EXPECT_EQ(cad->DefaultPenWidth(), 6);
  dlg->GetCommand(9, "", 0, TFontStyles());  // no sample font: nothing
  Free(dlg);
  EXPECT_TRUE(cad->DialogList().empty());
}

}  // namespace
