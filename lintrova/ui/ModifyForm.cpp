/*
 * Builds a tabbed strip of pen, brush and text settings and turns choices in it into numbered
 * commands. The constructor makes the tabs and sheets, then FormCreate fills them and binds the
 * handlers. A handler updates the display where needed and calls Send, which passes the command
 * number and value to the shared ModifyForm::OnCommand unless Updating is set. Text settings live
 * in SamplePanel's font, so handlers change that font before they send. Picked colours enter
 * FHistory and HistoryList together, and that one list box moves between the pen and brush sheets.
 */
#include "lintrova/ui/ModifyForm.h"

#include "lintrova/ui/StyleCombos.h"
#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/ui/TDialogs.h"
#include "platform/vcl/ui/TImageList.h"
#include "platform/vcl/ui/TPanel.h"
#include "platform/vcl/ui/TStdCtrls.h"
#include "platform/vcl/ui/TTabControl.h"

VCL_DEFINE_CLASS(TModifyForm, TLVDialogForm)

TModifyCommandEvent ModifyForm::OnCommand;
// Belongs to the form created last, and goes back to null when that form is destroyed.
TLVRoller* ModifyForm::Roller = nullptr;

// Names and values are matched by position, and CharsetCombo lists the names in this order, so an
// entry must be added or moved in both arrays alike.
const char* const ModifyForm::CharsetNames[CharsetCount] = {
    "ANSI_CHARSET",        "DEFAULT_CHARSET", "SYMBOL_CHARSET",
    "SHIFTJIS_CHARSET",    "GB2312_CHARSET",  "HANGEUL_CHARSET",
    "CHINESEBIG5_CHARSET", "OEM_CHARSET",     "JOHAB_CHARSET",
    "HEBREW_CHARSET",      "ARABIC_CHARSET",  "GREEK_CHARSET",
    "TURKISH_CHARSET",     "THAI_CHARSET",    "EASTEUROPE_CHARSET",
    "RUSSIAN_CHARSET",     "MAC_CHARSET",     "BALTIC_CHARSET"};
const int ModifyForm::CharsetValues[CharsetCount] = {
    0,   1,   2,   128, 134, 129, 136, 255, 130,
    177, 178, 161, 162, 222, 238, 204, 77,  186};

// Turns a character set value into its position in the combo, or -1 when it is not listed: 178
// gives 10, the place of ARABIC_CHARSET.
int ModifyForm::CharsetIndex(int Value) {
  for (int i = 0; i < CharsetCount; ++i)
    if (CharsetValues[i] == Value) return i;
  return -1;
}

TColor TColorHistory::Color(int I) const {
  if (I < 0 || I >= Count())
    throw EListError("List index out of bounds (" + IntToStr(I) + ")");
  return FColors[static_cast<size_t>(I)];
}

// Appends a colour, even one already present. When the history is full, the oldest entry after the
// first Fixed ones makes room, and its index is returned so that the caller can delete the same
// row from its list; -1 means nothing was dropped.
int TColorHistory::Add(TColor C) {
  int dropped = -1;
  if (Count() >= Capacity) {
    dropped = Fixed;
    FColors.erase(FColors.begin() + Fixed);
  }
  FColors.push_back(C);
  return dropped;
}

VCL_DEFINE_CLASS(TSizeCombo, TCustomComboBox)

void TSizeCombo::SetText(const String& S) {
  // Does nothing before the window exists; the text is not kept for later.
  if (HandleAllocated()) SetWindowTextA(Handle(), S.c_str());
}

// Reports typing as a change at once, and copies a picked item into the edit field before the
// inherited handler sees the message. Windows sends CBN_SELCHANGE while the edit field still holds
// the old text, so a handler reading Text would otherwise get the previous size.
void TSizeCombo::WndProc(TMessage& Message) {
  if (Message.Msg == CN_COMMAND) {
    const int code = HIWORD(Message.WParam);
    if (code == CBN_EDITCHANGE) {
      Change();
      return;
    }
    if (code == CBN_SELCHANGE) {
      const int i =
          static_cast<int>(SendMessageA(Handle(), CB_GETCURSEL, 0, 0));
      if (i >= 0 && i < ItemCount()) SetText(Item(i));
    }
  }
  TCustomComboBox::WndProc(Message);
}

namespace {

constexpr int kGap = 2;

// A control of a sheet, in the dialogs' font, 3 pixels from its left edge.
template <class T>
T* PlaceOn(TModifyForm* F, TWinControl* Parent, int Top, int Width) {
  auto* c = new T(F);
  c->Font()->Assign(*F->Box()->Font());
  c->SetParent(Parent);
  // The height is read after the font and parent are set, so the control keeps the height it has
  // by then.
  c->SetBounds(3, Top, Width, c->Height());
  return c;
}

// The top for the next control down: one at 2 with height 21 gives 2 + 21 + 2 = 25.
int Below(TControl* C) {
  return C->Top() + C->Height() + kGap;
}

// The sheets all fill the same area of the tab control and start hidden; ShowSheet decides which
// one is seen.
TPanel* MakeSheet(TModifyForm* F) {
  auto* p = new TPanel(F);
  p->SetParent(F->tabc);
  p->SetBevelOuter(bvNone);
  p->SetAlign(alClient);
  p->SetVisible(false);
  return p;
}

// A colour panel with its swatch and, right of it, the colour button.
void MakeColorRow(TModifyForm* F, TPanel* Sheet, int Top, int Width, TColor C,
                  TPanel*& Panel, TPanel*& Swatch, TSpeedButton*& Button) {
  Panel = new TPanel(F);
  Panel->Font()->Assign(*F->Box()->Font());
  Panel->SetParent(Sheet);
  // With a Width of 200 the panel runs from 3 to 173 and the button, after the gap, from 175 to
  // 198.
  Panel->SetBounds(3, Top, Width - 30, 23);
  Panel->SetBevelOuter(bvRaised);
  Panel->SetBevelInner(bvLowered);
  Panel->SetAlignment(taRightJustify);
  Panel->SetCaption(IntToStr(C));
  Swatch = new TPanel(F);
  Swatch->SetParent(Panel);
  Swatch->SetBounds(3, 3, 17, 17);
  Swatch->SetBevelOuter(bvNone);
  Swatch->SetColor(C);
  Button = new TSpeedButton(F);
  Button->SetParent(Sheet);
  Button->SetBounds(3 + Width - 30 + kGap, Top, 23, 23);
  Button->SetFlat(true);
  Button->Glyph()->LoadFromResourceName("MODCOLOR");
}

}  // namespace

TModifyForm::TModifyForm(TComponent* AOwner)
    : TLVDialogForm(AOwner, "Modify", 248) {
  tabc = Place(new TTabControl(this), 0, 0, 100, 100);
  tabc->SetAlign(alClient);
  tabc->AddTab("Pen");
  tabc->AddTab("Brush");
  tabc->AddTab("Text");
  tabc->OnChange = TNotifyEvent::Bind<&TModifyForm::tabcChange>(this);
  pensheet = MakeSheet(this);
  brushsheet = MakeSheet(this);
  textsheet = MakeSheet(this);
  infosheet = MakeSheet(this);
  ColorD = new TColorDialog(this);
  Images = new TImageList(this);
  // Called last because it needs the tab control, the sheets and the image list made above.
  FormCreate(this);
}

TModifyForm::~TModifyForm() {
  // A form created later may have put its own roller here, and that one must stay.
  if (ModifyForm::Roller == Roller()) ModifyForm::Roller = nullptr;
}

void TModifyForm::FormCreate(TObject*) {
  ModifyForm::Roller = CreateRoller();
  TBitmap glyph;
  glyph.LoadFromResourceName("MODCOLOR");
  Images->AddMasked(&glyph, clSilver);
  const int w = tabc->Width() - 14;

  // Pen sheet.
  PenStyleCombo = PlaceOn<TPenStyleCombo>(this, pensheet, kGap, w);
  // The first selection is made before the handler is bound, so filling the strip sends no
  // command; the other combos below follow the same order.
  PenStyleCombo->SetItemIndex(0);
  PenStyleCombo->OnChange =
      TNotifyEvent::Bind<&TModifyForm::PenStyleChange>(this);
  PenWidthCombo =
      PlaceOn<TPenWidthCombo>(this, pensheet, Below(PenStyleCombo), w);
  PenWidthCombo->SetItemIndex(0);
  PenWidthCombo->OnChange =
      TNotifyEvent::Bind<&TModifyForm::PenWidthChange>(this);
  RowCombo = PlaceOn<TRowCombo>(this, pensheet, Below(PenWidthCombo), w);
  RowCombo->SetItemIndex(0);
  RowCombo->OnChange = TNotifyEvent::Bind<&TModifyForm::RowStyleChange>(this);
  MakeColorRow(this, pensheet, Below(RowCombo), w, clBlack, PenColorPanel,
               PenSwatch, PenColorButton);
  PenColorButton->OnClick =
      TNotifyEvent::Bind<&TModifyForm::PenColorClick>(this);
  HistoryList = new TListBox(this);
  HistoryList->Font()->Assign(*Box()->Font());
  HistoryList->SetParent(pensheet);
  // HistoryDrawItem paints the rows from FHistory, so the strings added here only make the rows
  // exist. Their number and order must match the colours FHistory starts with.
  HistoryList->SetStyle(lbOwnerDrawFixed);
  HistoryList->SetBounds(3, Below(PenColorPanel), w, 90);
  HistoryList->Items()->Add("White");
  HistoryList->Items()->Add("Black");
  HistoryList->OnDrawItem =
      TDrawItemEvent::Bind<&TModifyForm::HistoryDrawItem>(this);
  HistoryList->OnClick = TNotifyEvent::Bind<&TModifyForm::HistoryClick>(this);

  // Brush sheet.
  BrushStyleCombo = PlaceOn<TBrushStyleCombo>(this, brushsheet, kGap, w);
  BrushStyleCombo->SetItemIndex(1);
  BrushStyleCombo->OnChange =
      TNotifyEvent::Bind<&TModifyForm::BrushStyleChange>(this);
  MakeColorRow(this, brushsheet, Below(BrushStyleCombo), w, clWhite,
               BrushColorPanel, BrushSwatch, BrushColorButton);
  BrushColorButton->OnClick =
      TNotifyEvent::Bind<&TModifyForm::BrushColorClick>(this);

  // Text sheet.
  SamplePanel = new TPanel(this);
  SamplePanel->SetParent(textsheet);
  SamplePanel->SetAlign(alTop);
  SamplePanel->SetHeight(40);
  SamplePanel->SetBevelOuter(bvNone);
  SamplePanel->SetCaption("SampleText");
  FontCombo = PlaceOn<TFontComboBox>(this, textsheet, 40 + kGap, w);
  FontCombo->SetName("FontCombo");
  FontCombo->SetTTOnly(true);
  FontCombo->OnChange = TNotifyEvent::Bind<&TModifyForm::FontNameChange>(this);
  // Style and size share a row: with w at 234 the style combo is 156 wide, and the size combo
  // starts at 161 and is 76 wide, so both end at 237 like the full-width controls.
  const int styleWidth = FontCombo->Width() * 2 / 3;
  StyleCombo =
      PlaceOn<TCustomComboBox>(this, textsheet, Below(FontCombo), styleWidth);
  StyleCombo->SetStyle(csDropDownList);
  for (const char* s : {"Regular", "Bold", "Italic", "BoldItalic"})
    StyleCombo->AddItem(s);
  StyleCombo->SetItemIndex(0);
  StyleCombo->OnChange = TNotifyEvent::Bind<&TModifyForm::StyleChange>(this);
  SizeCombo = new TSizeCombo(this);
  SizeCombo->Font()->Assign(*Box()->Font());
  SizeCombo->SetParent(textsheet);
  SizeCombo->SetBounds(3 + styleWidth + kGap, StyleCombo->Top(),
                       w - styleWidth - kGap, StyleCombo->Height());
  for (const char* s : {"8", "9", "10", "11", "12", "14", "16", "18", "20",
                        "22", "24", "28", "36", "48", "72"})
    SizeCombo->AddItem(s);
  SizeCombo->SetItemIndex(0);
  SizeCombo->OnChange = TNotifyEvent::Bind<&TModifyForm::SizeChange>(this);
  CharsetCombo =
      PlaceOn<TCustomComboBox>(this, textsheet, Below(StyleCombo), w);
  CharsetCombo->SetStyle(csDropDownList);
  for (const char* s : ModifyForm::CharsetNames) CharsetCombo->AddItem(s);
  // Entry 1 is DEFAULT_CHARSET.
  CharsetCombo->SetItemIndex(1);
  CharsetCombo->OnChange =
      TNotifyEvent::Bind<&TModifyForm::CharsetChange>(this);
  FColorCombo = PlaceOn<TColorCombo>(this, textsheet, Below(CharsetCombo), w);
  FColorCombo->SetName("FColorCombo");
  FColorCombo->SetSelection(clBlack);
  FColorCombo->OnChange =
      TNotifyEvent::Bind<&TModifyForm::FontColorChange>(this);
  UnderlineCheck = PlaceOn<TCheckBox>(this, textsheet, Below(FColorCombo), w);
  UnderlineCheck->SetCaption("Underline");
  UnderlineCheck->OnClick =
      TNotifyEvent::Bind<&TModifyForm::UnderlineClick>(this);
  StrikeoutCheck =
      PlaceOn<TCheckBox>(this, textsheet, Below(UnderlineCheck), w);
  StrikeoutCheck->SetCaption("Strikeout");
  StrikeoutCheck->OnClick =
      TNotifyEvent::Bind<&TModifyForm::StrikeoutClick>(this);

  // Every sheet starts hidden; the Pen tab's is shown so that the form
  // opens on its selected tab rather than on an empty page.
  tabc->SetTabIndex(0);
  ShowSheet(0);
}

// Shows a colour and its number on a colour row. For -1 and clNone, and for a colour equal to the
// panel's own, the swatch blends into the panel and the caption is empty.
void TModifyForm::ShowSwatch(TPanel* Panel, TPanel* Swatch, TColor C) {
  if (C == -1 || C == clNone) C = Panel->Color();
  Swatch->SetColor(C);
  Panel->SetCaption(C == Panel->Color() ? String() : IntToStr(C));
}

// Shows one sheet and hides the others; an index outside 0 to 2 hides them all.
void TModifyForm::ShowSheet(int I) {
  TPanel* sheets[] = {pensheet, brushsheet, textsheet};
  for (int s = 0; s < 3; ++s) sheets[s]->SetVisible(s == I);
  infosheet->SetVisible(false);
  // The pen and brush sheets share one history list, which moves under the colour row of the sheet
  // being shown. The text sheet has no history, so the list stays where it was.
  if (I == 0 || I == 1) {
    TPanel* sheet = sheets[I];
    TPanel* above = I == 0 ? PenColorPanel : BrushColorPanel;
    HistoryList->SetParent(sheet);
    HistoryList->SetTop(Below(above));
  }
}

String TModifyForm::SizeText() {
  return SizeCombo->Text();
}

void TModifyForm::SetSizeText(const String& S) {
  SizeCombo->SetText(S);
}

// The one way out for commands. Nothing is sent while Updating is set, so values put into the
// controls by code do not come back as commands, nor while no handler is assigned.
void TModifyForm::Send(int comId, const String& Values, int ValueI) {
  if (Updating || !ModifyForm::OnCommand.Assigned()) return;
  // Only the style command carries a style set: the sample font's.
  ModifyForm::OnCommand(
      comId, Values, ValueI,
      comId == 9 ? SamplePanel->Font()->Style() : TFontStyles());
}

// The form keeps the focus itself, so that the next wheel turn or key
// does not change the control just used.
void TModifyForm::FocusStrip() {
  // A hidden form or one without a window cannot take the focus, so the call is skipped.
  if (Visible() && HandleAllocated()) ::SetFocus(Handle());
}

void TModifyForm::tabcChange(TObject*) {
  ShowSheet(tabc->TabIndex());
}

void TModifyForm::PenStyleChange(TObject*) {
  if (Updating) return;
  Send(1, "", PenStyleCombo->Selection());
  FocusStrip();
}

void TModifyForm::PenWidthChange(TObject*) {
  if (Updating) return;
  Send(2, "", PenWidthCombo->Selection());
  FocusStrip();
}

void TModifyForm::RowStyleChange(TObject*) {
  if (Updating) return;
  // Sends the position in the list, where the pen style and width commands send the combo's
  // Selection.
  Send(6, "", RowCombo->ItemIndex());
  FocusStrip();
}

void TModifyForm::BrushStyleChange(TObject*) {
  if (Updating) return;
  Send(5, "", BrushStyleCombo->Selection());
  FocusStrip();
}

// Keeps FHistory and the list box row for row alike. The dropped row is deleted before the new one
// is added, so the index from Add still fits.
void TModifyForm::AddToHistory(TColor C) {
  const int dropped = FHistory.Add(C);
  if (dropped >= 0) HistoryList->Items()->Delete(dropped);
  HistoryList->Items()->Add(IntToStr(C));
}

// Cancelling the dialog leaves the history, the colour row and the drawing command alone, but the
// focus returns to the form either way.
void TModifyForm::PickColor(TPanel* Panel, TPanel* Swatch, int comId) {
  if (ColorD->Execute()) {
    const TColor c = ColorD->Color();
    AddToHistory(c);
    // The caption is the colour as a decimal number, with red in the lowest byte: pure red reads
    // 255 and white 16777215.
    Panel->SetCaption(IntToStr(c));
    Swatch->SetColor(c);
    Send(comId, "", c);
  }
  FocusStrip();
}

void TModifyForm::PenColorClick(TObject*) {
  PickColor(PenColorPanel, PenSwatch, 3);
}

void TModifyForm::BrushColorClick(TObject*) {
  PickColor(BrushColorPanel, BrushSwatch, 4);
}

// Applies a colour from the history again without adding it a second time. The row of the current
// tab and its command are used: 3 for the pen, 4 for the brush.
void TModifyForm::HistoryClick(TObject*) {
  const int i = HistoryList->ItemIndex();
  if (i >= 0 && i < FHistory.Count()) {
    const TColor c = FHistory.Color(i);
    const bool pen = tabc->TabIndex() == 0;
    TPanel* panel = pen ? PenColorPanel : BrushColorPanel;
    panel->SetCaption(IntToStr(c));
    (pen ? PenSwatch : BrushSwatch)->SetColor(c);
    Send(pen ? 3 : 4, "", c);
  }
  // Clearing the selection makes the list act like a row of buttons, with no colour left marked as
  // current.
  HistoryList->SetItemIndex(-1);
  HistoryList->Invalidate();
  FocusStrip();
}

void TModifyForm::HistoryDrawItem(TWinControl*, int Index, const TRect& Rect,
                                  TOwnerDrawState) {
  // A row may have no colour behind it, and FHistory.Color would throw for that index.
  if (Index < 0 || Index >= FHistory.Count()) return;
  TCanvas* c = HistoryList->Canvas();
  c->FillRect(Rect);
  const TColor colour = FHistory.Color(Index);
  // The sample is a square as high as the row: with Left 0 and a height of 16 it spans 1 to 15 and
  // the number starts at 26.
  const int side = Rect.Height();
  c->Pen()->SetColor(clBlack);
  c->Brush()->SetColor(colour);
  c->Rectangle(Rect.Left + 1, Rect.Top + 1, Rect.Left + side - 1,
               Rect.Bottom - 1);
  // Without a clear brush the text would be drawn on a background of the sample's colour.
  c->Brush()->SetStyle(bsClear);
  c->TextOut(Rect.Left + side + 10, Rect.Top + 1, IntToStr(colour));
}

void TModifyForm::FontNameChange(TObject*) {
  if (Updating) return;
  FocusStrip();
  const String name = FontCombo->Text();
  SamplePanel->Font()->SetName(name);
  Send(7, name, 0);
}

void TModifyForm::FontColorChange(TObject*) {
  if (Updating) return;
  FocusStrip();
  const TColor c = FColorCombo->Selection();
  SamplePanel->Font()->SetColor(c);
  Send(8, "", c);
}

// Changes only bold and italic, so underline and strikeout survive: bold with underline becomes
// italic with underline when entry 2 is picked. No selection leaves the style as it is.
void TModifyForm::StyleChange(TObject*) {
  if (Updating) return;
  FocusStrip();
  TFontStyles s = SamplePanel->Font()->Style();
  switch (StyleCombo->ItemIndex()) {
    case 0:
      s.Exclude(fsBold);
      s.Exclude(fsItalic);
      break;
    case 1:
      s.Exclude(fsItalic);
      s.Include(fsBold);
      break;
    case 2:
      s.Exclude(fsBold);
      s.Include(fsItalic);
      break;
    case 3:
      s.Include(fsBold);
      s.Include(fsItalic);
      break;
    default:
      break;
  }
  // Must come before Send, which reads the style set for command 9 from this font and not from an
  // argument.
  SamplePanel->Font()->SetStyle(s);
  Send(9, "", 0);
}

// Starts from the current style set, so the command carries bold, italic and strikeout along with
// the new underline state.
void TModifyForm::UnderlineClick(TObject*) {
  if (Updating) return;
  FocusStrip();
  TFontStyles s = SamplePanel->Font()->Style();
  if (UnderlineCheck->Checked())
    s.Include(fsUnderline);
  else
    s.Exclude(fsUnderline);
  SamplePanel->Font()->SetStyle(s);
  Send(9, "", 0);
}

void TModifyForm::StrikeoutClick(TObject*) {
  if (Updating) return;
  FocusStrip();
  TFontStyles s = SamplePanel->Font()->Style();
  if (StrikeoutCheck->Checked())
    s.Include(fsStrikeOut);
  else
    s.Exclude(fsStrikeOut);
  SamplePanel->Font()->SetStyle(s);
  Send(9, "", 0);
}

// Runs for each edit while the user types, and so does not move the focus to the form as the other
// text handlers do. Typing "12" first applies 1, then 12.
void TModifyForm::SizeChange(TObject*) {
  if (Updating) return;
  const String text = SizeText();
  int size = 0;
  if (TryStrToInt(text, size)) {
    SamplePanel->Font()->SetSize(size);
  } else if (!text.empty()) {
    // Text that is no whole number is replaced by the size in force: after 12, typing "12x" brings
    // back "12". An empty field is left alone so that a new number can be typed.
    SetSizeText(IntToStr(SamplePanel->Font()->Size()));
  }
  // Sent in every case, so after an empty or rejected entry the command repeats the current size.
  Send(10, "", SamplePanel->Font()->Size());
}

void TModifyForm::CharsetChange(TObject*) {
  if (Updating) return;
  FocusStrip();
  const int i = CharsetCombo->ItemIndex();
  if (i < 0 || i >= ModifyForm::CharsetCount) return;
  const int cs = ModifyForm::CharsetValues[i];
  // Each value in the table lies between 0 and 255, so the cast to BYTE loses nothing.
  SamplePanel->Font()->SetCharset(static_cast<BYTE>(cs));
  Send(11, "", cs);
}
