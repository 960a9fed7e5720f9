/*
 * Puts twelve controls on a bar and ties them to the drawing document of the bound editor. Changes
 * flow out through TrapEvent, the one handler shared by the boxes and buttons, which tells them
 * apart by class and, for buttons, by their slot in FButtons. State flows back through Syncronize,
 * which reads what the selection shares and skips controls that have no parent. SetVisControls
 * takes a control off the bar by clearing its parent, so the parent pointer is the visibility flag
 * that Syncronize relies on. Both directions do nothing while no editor is bound.
 */
#include "lintrova/ui/LVModifyBar.h"

#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TypInfo.h"
#include "platform/vcl/ui/TComboBox.h"
#include "platform/vcl/ui/TDialogs.h"

VCL_DEFINE_CLASS_PROPS(TLVModifyBar, TBarBase, &TLVModifyBar::DescribeProps)

namespace {

// FontSize is absent, so assigning this same set back through the property hides the size box that
// the constructor has put on the bar.
const TControlSet kInitialControls =
    TControlSet{LineStyle,  LineWidth, LineColor, RowStyle, BrushColor,
                BrushStyle, FontName,  FontStyle, FontColor};

const char* const kFontSizes[] = {"8",  "9",  "10", "11", "12",
                                  "14", "16", "18", "20", "22",
                                  "24", "28", "36", "48", "72"};

// The combo box's text: its item when it has one, else the edit's text.
void SetComboText(TCustomComboBox* Box, const String& Text) {
  // A size outside the list, such as 13, gives a negative index: the selection is cleared and "13"
  // is then written straight into the window. Without a window handle that text is dropped.
  int i = Box->IndexOfItem(Text);
  Box->SetItemIndex(i);
  if (i < 0 && Box->HandleAllocated())
    SetWindowTextA(Box->Handle(), Text.c_str());
}

}  // namespace

void TLVModifyBar::DescribeProps(TMetaClass& C) {
  TPropInfo p = MakeProp<TLVModifyBar>("VisibleControls", tkSet, "TControlSet",
                                       &TLVModifyBar::VisibleControlsBits,
                                       &TLVModifyBar::SetVisibleControlsBits);
  // The names must follow the order of TControlTypes, because a set member is known by its
  // position. A new member needs a name here and a wider mask in SetVisibleControlsBits.
  p.EnumNames = {"LineStyle",  "LineWidth",  "LineColor", "RowStyle",
                 "BrushColor", "BrushStyle", "FontName",  "FontStyle",
                 "FontSize",   "FontColor"};
  C.AddProp(p);
}

TLVModifyBar::TLVModifyBar(TComponent* AOwner) : TBarBase(AOwner) {
  auto change = TNotifyEvent::Bind<&TLVModifyBar::TrapEvent>(this);
  // Parents are set in call order, and that order becomes the order on the bar; the buttons made
  // further down follow the boxes.
  auto place = [this, &change](TCustomComboBox* Box, int Width) {
    Box->SetWidth(Width);
    Box->OnChange = change;
    Box->SetParent(this);
  };
  FPenStyle = new TPenStyleCombo(this);
  place(FPenStyle, 90);
  FPenWidth = new TPenWidthCombo(this);
  FPenWidth->Font()->SetName("Tahoma");
  FPenWidth->Font()->SetSize(8);
  place(FPenWidth, 90);
  FRow = new TRowCombo(this);
  place(FRow, 90);
  FBrushStyle = new TBrushStyleCombo(this);
  place(FBrushStyle, 90);
  FFontName = new TFontComboBox(this);
  FFontName->SetTTOnly(true);
  place(FFontName, 130);
  FFontSize = new TComboBox(this);
  FFontSize->Font()->SetName("Tahoma");
  FFontSize->Font()->SetSize(8);
  for (const char* s : kFontSizes) FFontSize->AddItem(s);
  place(FFontSize, 45);

  // In this order: pen colour, brush colour, font colour, then the three
  // style toggles, each alone in its group.
  const int order[] = {1, 2, 6, 3, 4, 5};
  // n is both the glyph number and the slot in FButtons; slot 0 stays null.
  for (int n : order) {
    TSpeedButton* b = MakeButton("M", n, "", 0, true, change);
    b->SetShowHint(false);
    b->SetFlat(true);
    if (n >= 3 && n <= 5) {
      // Buttons 3, 4 and 5 get groups 1, 2 and 3, so bold, italic and underline don't release each
      // other. AllowAllUp lets a button that is alone in its group be switched off again.
      b->SetGroupIndex(n - 2);
      b->SetAllowAllUp(true);
    }
    FButtons[n] = b;
  }
  FColorDialog = new TColorDialog(this);
  // Stored, not applied: a bar made in code shows every control.
  FVisibleControls = kInitialControls;
  OnRecreated = TNotifyEvent::Bind<&TLVModifyBar::ReCreate>(this);

  // The picture boxes fill their items when their windows are made.
  for (TCustomComboBox* b : std::initializer_list<TCustomComboBox*>{
           FPenStyle, FPenWidth, FRow, FBrushStyle, FFontName, FFontSize})
    b->HandleNeeded();
  // These indexes need filled lists, so they come after HandleNeeded.
  FPenStyle->SetItemIndex(0);
  FPenWidth->SetItemIndex(0);
  FRow->SetItemIndex(-1);
  FBrushStyle->SetItemIndex(1);
  FFontSize->SetItemIndex(0);
  AutoArrangeControls();
}

int TLVModifyBar::VisibleControlsBits() const {
  return static_cast<int>(FVisibleControls.Bits());
}

void TLVModifyBar::SetVisibleControlsBits(int Bits) {
  // The mask keeps ten bits, one for each member of TControlTypes; higher bits are dropped.
  SetVisControls(TControlSet::FromBits(static_cast<unsigned>(Bits) & 0x3FF));
}

// A hidden control loses its parent but keeps its owner, so the pointers held by the bar stay
// valid and the control can be shown again later.
void TLVModifyBar::SetVisControls(TControlSet Value) {
  FVisibleControls = Value;
  auto show = [this](TControl* C, TControlTypes Member) {
    TWinControl* want = FVisibleControls.Contains(Member) ? this : nullptr;
    if (C->Parent() != want) C->SetParent(want);
  };
  show(FPenStyle, LineStyle);
  show(FPenWidth, LineWidth);
  show(FButtons[1], LineColor);
  show(FRow, RowStyle);
  show(FButtons[2], BrushColor);
  show(FBrushStyle, BrushStyle);
  show(FFontName, FontName);
  show(FFontSize, FontSize);
  show(FButtons[3], FontStyle);
  show(FButtons[4], FontStyle);
  show(FButtons[5], FontStyle);
  show(FButtons[6], FontColor);
  AutoArrangeControls();
}

void TLVModifyBar::TrapEvent(TObject* Sender) {
  TLintrova* ed = CadControl();
  if (!ed) return;
  TLVDrawingDoc& doc = ed->Document();
  if (auto* b = dynamic_cast<TPenStyleCombo*>(Sender)) {
    doc.setPenStyle(b->Selection());
  } else if (auto* b = dynamic_cast<TPenWidthCombo*>(Sender)) {
    // Selection is the width itself, not the item's index: item 4 gives 5.
    doc.setPenWidth(b->Selection());
  } else if (auto* b = dynamic_cast<TRowCombo*>(Sender)) {
    doc.setRowStyle(b->Selection());
  } else if (auto* b = dynamic_cast<TBrushStyleCombo*>(Sender)) {
    doc.setBrushStyle(b->Selection());
  } else if (auto* b = dynamic_cast<TComboBox*>(Sender)) {
    // A pick is told before the box's edit shows the picked item.
    const int i = b->ItemIndex();
    // With no item picked the typed text counts, so a size outside the list can be entered.
    const String size = i >= 0 ? b->Item(i) : b->Text();
    doc.ModifyTextandFont(mmFontSize, StrToInt(size), "", {});
  } else if (auto* b = dynamic_cast<TFontComboBox*>(Sender)) {
    doc.ModifyTextandFont(mmFontName, 0, b->Text(), {});
  } else if (auto* b = dynamic_cast<TSpeedButton*>(Sender)) {
    if (b == FButtons[3] || b == FButtons[4] || b == FButtons[5]) {
      const TFontStyle style = b == FButtons[3]   ? fsBold
                               : b == FButtons[4] ? fsItalic
                                                  : fsUnderline;
      // The new set starts from the editor's own font, not the selected text's: with italic there,
      // pressing bold sends bold and italic.
      TFontStyles styles = ed->Font()->Style();
      if (b->Down())
        styles.Include(style);
      else
        styles.Exclude(style);
      doc.ModifyTextandFont(mmFontStyle, 0, "", styles);
    } else if (FColorDialog->Execute()) {
      // The dialog may have let the editor go.
      ed = CadControl();
      if (!ed) return;
      const TColor c = FColorDialog->Color();
      // The document is fetched again, since doc belongs to the editor that was bound before the
      // dialog ran.
      TLVDrawingDoc& picked = ed->Document();
      if (b == FButtons[1])
        picked.setPenColor(c);
      else if (b == FButtons[2])
        picked.setBrushColor(c);
      else
        picked.ModifyTextandFont(mmFontColor, static_cast<int>(c), "", {});
    }
  }
}

void TLVModifyBar::ReCreate(TObject*) {
  Syncronize();
}

void TLVModifyBar::Syncronize() {
  TLintrova* ed = CadControl();
  if (!ed) return;
  TLVDrawingDoc& doc = ed->Document();
  auto shown = [](TControl* C) { return C->Parent() != nullptr; };
  if (shown(FPenStyle)) {
    int s = doc.GetSlcPenStyle();
    // -1 stands for a mixed value and is no TPenStyle, so it must empty the box before the cast is
    // reached.
    if (s == -1)
      FPenStyle->SetItemIndex(-1);
    else
      FPenStyle->SetSelection(static_cast<TPenStyle>(s));
  }
  if (shown(FPenWidth)) {
    int w = doc.GetSlcPenWidth();
    if (w == -1)
      FPenWidth->SetItemIndex(-1);
    else
      FPenWidth->SetSelection(w);
  }
  // The row style serves directly as the item index, so -1 empties this box without a separate
  // branch.
  if (shown(FRow)) FRow->SetItemIndex(doc.GetSlcRowStyle());
  if (shown(FBrushStyle)) {
    int s = doc.GetSlcBrushStyle();
    if (s == -1)
      FBrushStyle->SetItemIndex(-1);
    else
      FBrushStyle->SetSelection(static_cast<TBrushStyle>(s));
  }
  TFont* font = doc.GetSlcFont();
  if (!font) font = ed->Font();
  // A face that the box doesn't list leaves it with no item selected.
  if (shown(FFontName))
    FFontName->SetItemIndex(FFontName->IndexOfItem(font->Name()));
  if (shown(FFontSize)) SetComboText(FFontSize, IntToStr(font->Size()));
  // In the order of buttons 3, 4 and 5: index 0 is bold and goes to FButtons[3].
  const TFontStyle styles[] = {fsBold, fsItalic, fsUnderline};
  for (int i = 0; i < 3; ++i)
    if (shown(FButtons[3 + i]))
      FButtons[3 + i]->SetDown(font->Style().Contains(styles[i]));
}
