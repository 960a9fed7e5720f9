// The modify bar: its controls as made and as VisibleControls picks them,
// the selection's shared attributes shown in Syncronize, and changes of
// the boxes and buttons, made by messages, reaching the editor.
#include "lintrova/ui/LVModifyBar.h"

#include "lintrova/drawing/Figures.h"
#include "lintrova/ui/BarsTestSupport.h"
#include "platform/vcl/ui/TComboBox.h"
#include "platform/vcl/core/ObjectText.h"
#include "platform/vcl/core/TReader.h"
#include "platform/vcl/ui/TDialogs.h"
#include "platform/vcl/ui/UiTestSupport.h"

namespace {

using bars_test::BarsTest;

// The user picks item Index of a box: the selection changes and the box
// tells its parent, as the system does.
void Pick(TCustomComboBox* Box, int Index) {
  // CB_SETCURSEL moves the selection without notifying the parent, so the CBN_SELCHANGE that a
  // real pick causes is sent by hand. It goes to the parent's window, so the box must be on the
  // bar when this is called.
  SendMessageA(Box->Handle(), CB_SETCURSEL, Index, 0);
  SendMessageA(Box->Parent()->Handle(), WM_COMMAND,
               MAKEWPARAM(GetDlgCtrlID(Box->Handle()), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(Box->Handle()));
}

// Listed in bar order, the six boxes first and then buttons 1, 2, 6, 3, 4, 5. The first test
// compares each position here with GetOrderIndex, so a change of order in the constructor must be
// made here too.
std::vector<TControl*> Controls(TLVModifyBar* bar) {
  return {bar->PenStyleBox(),   bar->PenWidthBox(), bar->RowBox(),
          bar->BrushStyleBox(), bar->FontNameBox(), bar->FontSizeBox(),
          bar->Buttons(1),      bar->Buttons(2),    bar->Buttons(6),
          bar->Buttons(3),      bar->Buttons(4),    bar->Buttons(5)};
}

TEST_F(BarsTest, ModifyBarMadeInCodeShowsEveryControlInOrder) {
  // With no editor bound, Syncronize returns early, so the values checked below are those the
  // constructor set.
  auto* bar = MakeBar<TLVModifyBar>(nullptr);
  std::vector<TControl*> all = Controls(bar);
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE("control " + std::to_string(i + 1));
    EXPECT_EQ(all[i]->Parent(), bar);
    EXPECT_EQ(all[i]->Owner(), bar);
    EXPECT_EQ(bar->GetOrderIndex(all[i]), static_cast<int>(i));
  }
  EXPECT_EQ(bar->PenStyleBox()->Width(), 90);
  EXPECT_EQ(bar->FontNameBox()->Width(), 130);
  EXPECT_EQ(bar->FontSizeBox()->Width(), 45);
  EXPECT_TRUE(bar->FontNameBox()->TTonly());
  EXPECT_EQ(bar->PenStyleBox()->ItemIndex(), 0);
  EXPECT_EQ(bar->PenWidthBox()->ItemIndex(), 0);
  EXPECT_EQ(bar->RowBox()->ItemIndex(), -1);
  EXPECT_EQ(bar->BrushStyleBox()->ItemIndex(), 1);
  ASSERT_EQ(bar->FontSizeBox()->ItemCount(), 15);
  EXPECT_EQ(bar->FontSizeBox()->Item(14), "72");
  EXPECT_EQ(bar->FontSizeBox()->Text(), "8");
  const char* const glyphs[] = {"M1", "M2", "M3", "M4", "M5", "M6"};
  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE(glyphs[n - 1]);
    EXPECT_TRUE(bars_test::HasGlyph(bar->Buttons(n), glyphs[n - 1]));
    EXPECT_TRUE(bar->Buttons(n)->Flat());
    EXPECT_EQ(bar->Buttons(n)->Hint(), "");
    // Buttons 3, 4 and 5 are in groups 1, 2 and 3; the others have group 0.
    EXPECT_EQ(bar->Buttons(n)->GroupIndex(), n >= 3 && n <= 5 ? n - 2 : 0);
  }
  // The set lacks FontSize although the size box was just found on the bar: the constructor stores
  // the set without applying it.
  EXPECT_EQ(bar->VisibleControls(),
            (TControlSet{LineStyle, LineWidth, LineColor, RowStyle, BrushColor,
                         BrushStyle, FontName, FontStyle, FontColor}));
}

TEST_F(BarsTest, ModifyBarShowsWhatVisibleControlsHolds) {
  auto* bar = MakeBar<TLVModifyBar>(ed);
  // As a form file assigns it: through the published property.
  const TPropInfo* p = bar->ClassType()->FindProp("VisibleControls");
  ASSERT_NE(p, nullptr);
  // Writing the property's own value back is enough to hide the size box, because the setter
  // applies the set that until now was merely stored.
  p->SetValue(bar, p->GetValue(bar));
  EXPECT_EQ(bar->FontSizeBox()->Parent(), nullptr);
  EXPECT_EQ(bar->FontNameBox()->Parent(), bar);

  bar->SetVisControls({LineStyle, FontColor});
  std::vector<TControl*> all = Controls(bar);
  for (TControl* c : all) {
    bool want = c == bar->PenStyleBox() || c == bar->Buttons(6);
    EXPECT_EQ(c->Parent(), want ? bar : nullptr);
  }
  // Hidden style buttons are left alone by Syncronize.
  bar->Buttons(3)->SetDown(true);
  // The editor's font has no bold, so a visible bold button would be released by the refresh; this
  // one has no parent and must stay down.
  ed->Font()->SetStyle({});
  bar->Syncronize();
  EXPECT_TRUE(bar->Buttons(3)->Down());
  bar->SetVisControls(
      {LineStyle, LineWidth, FontName, FontSize, FontStyle, FontColor});
  EXPECT_EQ(bar->Buttons(3)->Parent(), bar);
  EXPECT_EQ(bar->Buttons(4)->Parent(), bar);
  EXPECT_EQ(bar->FontSizeBox()->Parent(), bar);
  // Showing the button again doesn't update it. This refresh does, and now that it has a parent it
  // takes the editor's plain style.
  bar->Syncronize();
  EXPECT_FALSE(bar->Buttons(3)->Down());
}

// A form file names the editor and always writes VisibleControls: the bar
// read from it is bound and hides the font size box.
TEST_F(BarsTest, ModifyBarReadFromAFormFile) {
  // The reader creates components from the class names in the stream, so both classes must be
  // registered before reading.
  RegisterClasses({TLVModifyBar::StaticClass(), TLintrova::StaticClass()});
  TStringStream text(
      "object Form1: TForm\n"
      "  object Editor1: TLintrova\n"
      "  end\n"
      "  object ModifyBar1: TLVModifyBar\n"
      "    CadControl = Editor1\n"
      "    VisibleControls = [LineStyle, LineWidth, LineColor, RowStyle, "
      "BrushColor, BrushStyle, FontName, FontStyle, FontColor]\n"
      "  end\n"
      "end\n");
  TMemoryStream binary;
  ObjectTextToBinary(&text, &binary);
  // The conversion leaves the stream at its end; reading has to start from the beginning.
  binary.SetPosition(0);
  TForm* loaded = new TForm(Application);
  TReader reader(&binary);
  reader.ReadRootComponent(loaded);
  auto* bar = dynamic_cast<TLVModifyBar*>(loaded->FindComponent("ModifyBar1"));
  auto* editor = dynamic_cast<TLintrova*>(loaded->FindComponent("Editor1"));
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(bar->CadControl(), editor);
  // Exactly one entry: reading CadControl bound the bar to the editor once.
  EXPECT_EQ(editor->BarList().size(), 1u);
  EXPECT_EQ(bar->FontSizeBox()->Parent(), nullptr);
  EXPECT_EQ(bar->FontNameBox()->Parent(), bar);
  // The form owns the editor and the bar, so both go with it, and the pointers above are dead from
  // here on.
  delete loaded;
  UnRegisterClass(TLVModifyBar::StaticClass());
  UnRegisterClass(TLintrova::StaticClass());
}

// The two lines differ in pen style but share width 3 and the row style, so one box must be empty
// while the other two show a value.
TEST_F(BarsTest, ModifyBarShowsTheSelectionsSharedAttributes) {
  auto* bar = MakeBar<TLVModifyBar>(ed);
  ed->Line(0, 0, 0, 100, 100, 3, psDash, clBlack, rsBothSolid);
  ed->Line(0, 200, 0, 300, 100, 3, psDot, clBlack, rsBothSolid);
  ed->SelectAll(0);                                // refreshes the bar
  EXPECT_EQ(bar->PenStyleBox()->ItemIndex(), -1);  // mixed
  EXPECT_EQ(bar->PenWidthBox()->Selection(), 3);
  EXPECT_EQ(bar->RowBox()->ItemIndex(), rsBothSolid);
  // The area spans -10 to 110 both ways, which encloses the first line (0,0 to 100,100) and misses
  // the second, which starts at x = 200. The bar follows the new selection without a direct call
  // to Syncronize.
  ed->SelectWithInArea(0, TRect(-10, 110, 110, -10), false);
  EXPECT_EQ(bar->PenStyleBox()->Selection(), psDash);
}

TEST_F(BarsTest, ModifyBarChangesReachTheEditor) {
  auto* bar = MakeBar<TLVModifyBar>(ed);
  ed->Line(0, 0, 0, 100, 100, 1, psSolid, clBlack, rsNone);
  TFont font;
  // A face taken from the box's own list, item 0, so that picking item 1 later is a real change.
  font.SetName(bar->FontNameBox()->Item(0));
  font.SetSize(10);
  ed->TextOut(0, 500, 500, 0, "Hello", font);
  ed->SelectAll(0);
  // The line and the text land in separate blocks of layer 0, in the order they were drawn.
  auto* line = ed->Layers()[0]->Blocks[0]->Figures[0];
  auto* text = dynamic_cast<TText*>(ed->Layers()[0]->Blocks[1]->Figures[0]);
  ASSERT_NE(text, nullptr);

  Pick(bar->PenStyleBox(), psDashDot);
  EXPECT_EQ(ed->DefaultPenStyle(), psDashDot);
  EXPECT_EQ(line->Style, psDashDot);
  Pick(bar->PenWidthBox(), 4);  // width 5
  EXPECT_EQ(ed->DefaultPenWidth(), 5);
  EXPECT_EQ(line->Width, 5);
  Pick(bar->RowBox(), rsLeftLight);
  EXPECT_EQ(ed->DefaultRowStyle(), rsLeftLight);
  EXPECT_EQ(line->RowStyle, rsLeftLight);
  Pick(bar->BrushStyleBox(), bsCross);
  EXPECT_EQ(ed->DefaultBrushStyle(), bsCross);

  Pick(bar->FontSizeBox(), bar->FontSizeBox()->IndexOfItem("24"));
  EXPECT_EQ(text->Font->Size(), 24);
  // A machine may offer a single face, and then there is no second item to pick.
  if (bar->FontNameBox()->ItemCount() > 1) {
    Pick(bar->FontNameBox(), 1);
    EXPECT_EQ(text->Font->Name(), bar->FontNameBox()->Item(1));
  }

  ed->Font()->SetStyle({fsItalic});
  bars_test::Press(bar->Buttons(3));  // bold on, with the editor's italic
  EXPECT_TRUE(bar->Buttons(3)->Down());
  EXPECT_EQ(text->Font->Style(), (TFontStyles{fsBold, fsItalic}));
  // The editor's font now holds bold alone. Releasing the button removes bold from that set, and
  // the empty result replaces the text's whole style, so its italic goes as well.
  ed->Font()->SetStyle({fsBold});
  bars_test::Press(bar->Buttons(3));  // bold off
  EXPECT_FALSE(bar->Buttons(3)->Down());
  EXPECT_EQ(text->Font->Style(), TFontStyles{});
  // The editor's font still holds bold, since the earlier presses changed the text and not that
  // font; underline is added to it.
  bars_test::Press(bar->Buttons(5));
  EXPECT_EQ(text->Font->Style(), (TFontStyles{fsBold, fsUnderline}));
}

// The fixture's editor exists but isn't bound to this bar, so it must keep its default pen style.
TEST_F(BarsTest, ModifyBarWithoutEditorChangesNothing) {
  auto* bar = MakeBar<TLVModifyBar>(nullptr);
  Pick(bar->PenStyleBox(), psDot);
  bars_test::Press(bar->Buttons(3));
  EXPECT_EQ(ed->DefaultPenStyle(), psSolid);
  bar->Syncronize();
  // The picked item stays, because Syncronize leaves the boxes alone when there is no editor.
  EXPECT_EQ(bar->PenStyleBox()->ItemIndex(), psDot);
}

}  // namespace

// The colour buttons ask in the bar's colour dialog, which opens with the
// colour last chosen in it; only OK changes the editor.
TEST_F(BarsTest, ModifyBarColourButtonsUseTheColourDialog) {
  auto* bar = MakeBar<TLVModifyBar>(ed);
  ed->Line(0, 0, 0, 100, 100, 1, psSolid, clBlack, rsNone);
  TFont font;
  ed->TextOut(0, 500, 500, 0, "Hello", font);
  ed->SelectAll(0);
  TFigure* line = ed->Layers()[0]->Blocks[0]->Figures[0];
  auto* text = dynamic_cast<TText*>(ed->Layers()[0]->Blocks[1]->Figures[0]);
  ASSERT_NE(text, nullptr);
  const TColor chosen = RGB(10, 20, 30);
  bar->ColorDialog()->SetColor(chosen);  // as if chosen there before
  auto answer = [&](int Button, int Id) {
    // The answer must be prepared before the press: the dialog is modal, so Press doesn't return
    // until it is closed.
    ui_test::AnswerNextWindow a(
        [Id](HWND w) { ui_test::PressDialogButton(w, Id); });
    bars_test::Press(bar->Buttons(Button));
    EXPECT_TRUE(a.Answered());
  };
  answer(1, IDCANCEL);
  EXPECT_EQ(line->Color, clBlack);
  answer(1, IDOK);
  // The dialog still holds the colour set above, as Cancel didn't alter it, so OK alone delivers
  // it. The same goes for buttons 2 and 6 below.
  EXPECT_EQ(ed->DefaultPenColor(), chosen);
  EXPECT_EQ(line->Color, chosen);
  answer(2, IDOK);
  EXPECT_EQ(ed->DefaultBrushColor(), chosen);
  answer(6, IDOK);
  EXPECT_EQ(text->FontColor, chosen);
}
