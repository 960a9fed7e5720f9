// The modify form driven as a user does (tabs, list picks, typing, check
// boxes, the colour history), checked on the bound drawing; and the colour
// history's limit.
#include "lintrova/ui/ModifyForm.h"

#include <gtest/gtest.h>

#include "lintrova/drawing/Figures.h"
#include "lintrova/ui/FormDriving.h"
#include "lintrova/ui/LVModifyDlg.h"
#include "lintrova/ui/StyleCombos.h"
#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/ui/TDialogs.h"
#include "platform/vcl/ui/TPanel.h"
#include "platform/vcl/ui/TStdCtrls.h"
#include "platform/vcl/ui/TTabControl.h"
#include "platform/vcl/ui/UiTestSupport.h"

namespace {

using form_driving::Click;
using form_driving::ClickTab;
using form_driving::EditorFixture;
using form_driving::Pick;
using form_driving::Type;

// An empty history already holds White and Black, so Capacity - 2 = 499 picks fill it to 501 with
// nothing dropped, and each Add answers -1. The pick of value i sits at index i + 2, which is why
// index 2 holds 1 once the pick of value 0 has gone.
TEST(ColorHistoryTest, KeepsWhiteAndBlackAndDropsTheOldestPick) {
  TColorHistory h;
  ASSERT_EQ(h.Count(), 2);
  EXPECT_EQ(h.Color(0), 0xFFFFFF);
  EXPECT_EQ(h.Color(1), 0);
  for (int i = 0; i < TColorHistory::Capacity - 2; ++i) EXPECT_EQ(h.Add(i), -1);
  EXPECT_EQ(h.Count(), TColorHistory::Capacity);
  // The 502nd entry: the first pick (0) goes, the two fixed ones stay.
  EXPECT_EQ(h.Add(1000), 2);
  EXPECT_EQ(h.Count(), TColorHistory::Capacity);
  EXPECT_EQ(h.Color(0), 0xFFFFFF);
  EXPECT_EQ(h.Color(1), 0);
  EXPECT_EQ(h.Color(2), 1);
  EXPECT_EQ(h.Color(TColorHistory::Capacity - 1), 1000);
  // The valid indexes end at Capacity - 1 = 500, so these two calls probe the first index past
  // each end.
  EXPECT_THROW(h.Color(TColorHistory::Capacity), EListError);
  EXPECT_THROW(h.Color(-1), EListError);
}

class ModifyFormTest : public EditorFixture {
 protected:
  // The base SetUp has to run first, because host and cad are used right after it. Messages queued
  // by Show are handled here, so each test starts with the form settled.
  void SetUp() override {
    EditorFixture::SetUp();
    dlg = new TLVModifyDlg(host);
    dlg->SetControl(cad);
    f = dlg->Form();
    dlg->Show();
    Application->ProcessMessages();
  }
  // Gives the text the font combo's first font at size 10, so a test can pick item 1 or another
  // size and be sure of a change. The result is found as the first figure of the last block on
  // layer 0, and is null if that figure is not a TText.
  TText* AddSelectedText() {
    TFont font;
    font.SetName(f->FontCombo->Item(0));
    font.SetSize(10);
    cad->TextOut(0, 10, 10, 0, "abc", font);
    cad->SelectAll(0);
    return dynamic_cast<TText*>(cad->Layers()[0]->Blocks.back()->Figures.at(0));
  }
  TLVModifyDlg* dlg = nullptr;
  TModifyForm* f = nullptr;
};

TEST_F(ModifyFormTest, TabsShowTheirSheetAndCarryTheHistory) {
  EXPECT_EQ(f->Caption(), "Modify");
  EXPECT_EQ(f->ClientHeight(), 248);
  ASSERT_TRUE(ModifyForm::Roller);
  EXPECT_EQ(ModifyForm::Roller, f->Roller());
  EXPECT_TRUE(ModifyForm::Roller->Enabled());
  EXPECT_TRUE(f->pensheet->Visible());
  // The order of the cases matters. The text tab is visited straight after the brush tab, and the
  // history list is expected to stay on the brush sheet, since the text sheet does not take it
  // over.
  struct Case {
    int tab;
    TPanel* shown;
    TPanel* history;
  } cases[] = {{1, f->brushsheet, f->brushsheet},
               {2, f->textsheet, f->brushsheet},
               {0, f->pensheet, f->pensheet}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    ClickTab(f->tabc, c.tab);
    EXPECT_EQ(f->tabc->TabIndex(), c.tab);
    // No case names infosheet as the shown sheet, so this loop also expects it hidden on every
    // tab.
    for (TPanel* s : {f->pensheet, f->brushsheet, f->textsheet, f->infosheet})
      EXPECT_EQ(s->Visible(), s == c.shown);
    EXPECT_EQ(f->HistoryList->Parent(), c.history);
  }
  // The last case went back to tab 0, so the position is measured against the pen colour panel,
  // with a gap of 2.
  EXPECT_EQ(f->HistoryList->Top(),
            f->PenColorPanel->Top() + f->PenColorPanel->Height() + 2);
}

TEST_F(ModifyFormTest, AttributeCombosSetTheSelection) {
  cad->Rectangle(0, 0, 0, 100, 50, 1, psSolid, clBlack, bsClear, clWhite);
  cad->SelectAll(0);
  TFigure* fig = cad->Layers()[0]->Blocks.at(0)->Figures.at(0);
  // The enum value doubles as the item index here and in the row and brush style picks, so these
  // lines depend on the combos listing their styles in enum order.
  Pick(f->PenStyleCombo, psDashDot);
  EXPECT_EQ(fig->Style, psDashDot);
  Pick(f->PenWidthCombo, 4);  // width 5
  EXPECT_EQ(fig->Width, 5);
  // A pick reaches both the selected figure and the editor's default pen width.
  EXPECT_EQ(cad->DefaultPenWidth(), 5);
  Pick(f->RowCombo, rsLeftLight);
  EXPECT_EQ(cad->DefaultRowStyle(), rsLeftLight);
  ClickTab(f->tabc, 1);
  Pick(f->BrushStyleCombo, bsCross);
  EXPECT_EQ(fig->BrushStyle, bsCross);
  // The form was refilled by the editor's broadcast after each change.
  EXPECT_EQ(f->PenWidthCombo->ItemIndex(), 4);
}

// The combo owns bold and italic, the check boxes own underline and strikeout, and neither side
// may disturb the other's styles. Traced through: Bold, then underline on, strikeout on, underline
// off leaves bold with strikeout; Regular then removes only bold.
TEST_F(ModifyFormTest, StyleComboReplacesBoldAndItalic) {
  TText* t = AddSelectedText();
  ClickTab(f->tabc, 2);
  Pick(f->StyleCombo, 3);  // BoldItalic
  EXPECT_EQ(t->Font->Style(), (TFontStyles{fsBold, fsItalic}));
  Pick(f->StyleCombo, 1);  // Bold
  EXPECT_EQ(f->SamplePanel->Font()->Style(), TFontStyles{fsBold});
  EXPECT_EQ(t->Font->Style(), TFontStyles{fsBold});
  Click(f->UnderlineCheck);
  EXPECT_EQ(t->Font->Style(), (TFontStyles{fsBold, fsUnderline}));
  Click(f->StrikeoutCheck);
  Click(f->UnderlineCheck);
  EXPECT_EQ(t->Font->Style(), (TFontStyles{fsBold, fsStrikeOut}));
  Pick(f->StyleCombo, 0);  // Regular
  EXPECT_EQ(t->Font->Style(), TFontStyles{fsStrikeOut});
}

TEST_F(ModifyFormTest, FontNameColourAndCharsetGoToTheText) {
  TText* t = AddSelectedText();
  ClickTab(f->tabc, 2);
  // Another TrueType font than the text's (the first).
  ASSERT_GE(f->FontCombo->ItemCount(), 2);
  const int other = 1;
  const String name = f->FontCombo->Item(other);
  Pick(f->FontCombo, other);
  EXPECT_EQ(t->Font->Name(), name);
  EXPECT_EQ(f->SamplePanel->Font()->Name(), name);
  Pick(f->CharsetCombo, 15);  // RUSSIAN_CHARSET
  EXPECT_EQ(t->Font->Charset(), RUSSIAN_CHARSET);
  // Selecting clBlue first and then picking whatever index it landed on keeps the test free of a
  // fixed item number for the colour.
  f->FColorCombo->SetSelection(clBlue);
  Pick(f->FColorCombo, f->FColorCombo->ItemIndex());
  EXPECT_EQ(t->FontColor, clBlue);
}

TEST_F(ModifyFormTest, SizeComboTakesNumbersAndRestoresOtherText) {
  TText* t = AddSelectedText();
  ClickTab(f->tabc, 2);
  ASSERT_EQ(f->SizeText(), "10");
  // Typed characters must go to the edit window inside the combo, not to the combo's own handle,
  // so the child is looked up by its class.
  HWND edit = FindWindowExA(f->SizeCombo->Handle(), nullptr, "Edit", nullptr);
  ASSERT_TRUE(edit);
  auto type = [&](const char* s) {
    for (const char* p = s; *p; ++p)
      PostMessageA(edit, WM_CHAR, static_cast<unsigned char>(*p), 1);
    Application->ProcessMessages();
  };
  type("abc");  // each letter is taken back at once
  EXPECT_EQ(f->SizeText(), "10");
  EXPECT_EQ(t->Font->Size(), 10);
  // Empties the box without reporting a change, so the next keys form "14" instead of joining the
  // "10" already there.
  f->SetSizeText("");
  type("14");
  EXPECT_EQ(f->SizeText(), "14");
  EXPECT_EQ(t->Font->Size(), 14);
  Pick(f->SizeCombo, 14);  // "72" from the list
  EXPECT_EQ(t->Font->Size(), 72);
}

TEST_F(ModifyFormTest, ColourDialogPicksJoinTheHistory) {
  cad->Rectangle(0, 0, 0, 100, 50, 1, psSolid, clBlack, bsSolid, clBlack);
  cad->SelectAll(0);
  TFigure* fig = cad->Layers()[0]->Blocks.at(0)->Figures.at(0);
  f->ColorD->SetColor(0x0000FF);
  {
    // The answerer has to exist before the click, because the colour dialog is modal and the click
    // does not return until it is closed.
    ui_test::AnswerNextWindow ok(
        [](HWND w) { ui_test::PressDialogButton(w, IDOK); });
    Click(f->PenColorButton);
    ASSERT_TRUE(ok.Answered());
  }
  // The expected colour is read back from the dialog component, so the checks below compare
  // against what it really returned.
  const TColor picked = f->ColorD->Color();
  ASSERT_EQ(f->History().Count(), 3);
  EXPECT_EQ(f->History().Color(2), picked);
  EXPECT_EQ(f->HistoryList->Count(), 3);
  EXPECT_EQ(fig->Color, picked);
  EXPECT_EQ(f->PenColorPanel->Caption(), IntToStr(picked));
  EXPECT_EQ(f->PenSwatch->Color(), picked);
  // Cancelled: nothing joins and nothing changes.
  ClickTab(f->tabc, 1);
  {
    ui_test::AnswerNextWindow cancel(
        [](HWND w) { ui_test::PressDialogButton(w, IDCANCEL); });
    Click(f->BrushColorButton);
    ASSERT_TRUE(cancel.Answered());
  }
  EXPECT_EQ(f->History().Count(), 3);
  EXPECT_EQ(fig->BrushColor, clBlack);
}

TEST_F(ModifyFormTest, HistoryClickColoursThePenOrTheBrush) {
  cad->Rectangle(0, 0, 0, 100, 50, 1, psSolid, clBlack, bsSolid, clBlack);
  cad->SelectAll(0);
  TFigure* fig = cad->Layers()[0]->Blocks.at(0)->Figures.at(0);
  f->AddToHistory(0x123456);
  ASSERT_EQ(f->HistoryList->Count(), 3);
  // Clicks 5 pixels in from the row's left edge and halfway down it. The coordinates are relative
  // to the list's client area, and both button messages are queued before they are processed.
  auto clickItem = [&](int i) {
    TRect r = f->HistoryList->ItemRect(i);
    LPARAM at = MAKELPARAM(r.Left + 5, (r.Top + r.Bottom) / 2);
    PostMessageA(f->HistoryList->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(f->HistoryList->Handle(), WM_LBUTTONUP, 0, at);
    Application->ProcessMessages();
  };
  clickItem(0);  // White, on the Pen tab
  EXPECT_EQ(fig->Color, 0xFFFFFF);
  EXPECT_EQ(f->PenColorPanel->Caption(), IntToStr(0xFFFFFF));
  // Handling the click leaves no row selected in the list.
  EXPECT_EQ(f->HistoryList->ItemIndex(), -1);
  ClickTab(f->tabc, 1);
  // Index 2 is the colour added above, after White and Black. With the Brush tab showing, the same
  // list colours the brush, and the pen must keep the white from the first click.
  clickItem(2);
  EXPECT_EQ(fig->BrushColor, 0x123456);
  EXPECT_EQ(fig->Color, 0xFFFFFF);
  EXPECT_EQ(f->BrushSwatch->Color(), 0x123456);
}

TEST_F(ModifyFormTest, AFullHistoryListDropsItsOldestPick) {
  // These 499 picks fill the list, with the value i shown at row i + 2. The next one pushes out
  // "0", so row 2 reads "1". List and history are both checked at their last index because they
  // must drop the same entry to stay aligned.
  for (int i = 0; i < TColorHistory::Capacity - 2; ++i) f->AddToHistory(i);
  ASSERT_EQ(f->HistoryList->Count(), TColorHistory::Capacity);
  f->AddToHistory(0xABCDEF);
  EXPECT_EQ(f->HistoryList->Count(), TColorHistory::Capacity);
  EXPECT_EQ(f->HistoryList->Items()->Strings(0), "White");
  EXPECT_EQ(f->HistoryList->Items()->Strings(2), "1");
  EXPECT_EQ(f->HistoryList->Items()->Strings(TColorHistory::Capacity - 1),
            IntToStr(0xABCDEF));
  EXPECT_EQ(f->History().Color(TColorHistory::Capacity - 1), 0xABCDEF);
}

}  // namespace
