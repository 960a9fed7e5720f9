/*
 * Implements combo boxes that paint their own rows: pen styles, arrow lines, brush fills, pen
 * widths, colours, fonts and text with pictures. The attribute boxes share TStyleComboBase, which
 * fills the list through SetStyleList whenever the window is created; in the pen style, arrow and
 * brush boxes the item index is itself the enum value, while the colour box goes through the
 * item's text. The font box also fills its list on window creation, and the picture box reads a
 * picture number out of each item's text. Rows are painted one after another on the same canvas,
 * so several drawing methods put pen or brush settings back before they return.
 */
#include "lintrova/ui/StyleCombos.h"

#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TypInfo.h"
#include "platform/vcl/ui/ColorIdents.h"
#include "platform/vcl/ui/ScreenFonts.h"
#include "platform/vcl/ui/TApplication.h"

VCL_DEFINE_CLASS(TStyleComboBase, TCustomComboBox)
VCL_DEFINE_CLASS(TPenStyleCombo, TStyleComboBase)
VCL_DEFINE_CLASS(TRowCombo, TStyleComboBase)
VCL_DEFINE_CLASS(TBrushStyleCombo, TStyleComboBase)
VCL_DEFINE_CLASS(TPenWidthCombo, TStyleComboBase)
namespace {
// Declared ahead because the class definitions below take their addresses; the bodies stand at the
// end, in the same unnamed namespace.
void DescribeColorCombo(TMetaClass& C);
void DescribeFontCombo(TMetaClass& C);
void DescribePictureCombo(TMetaClass& C);
}  // namespace
VCL_DEFINE_CLASS_PROPS(TColorCombo, TStyleComboBase, &DescribeColorCombo)
VCL_DEFINE_CLASS_PROPS(TFontComboBox, TCustomComboBox, &DescribeFontCombo)
VCL_DEFINE_CLASS_PROPS(TPictureComboBox, TCustomComboBox, &DescribePictureCombo)

// ---- The attribute boxes ----

TStyleComboBase::TStyleComboBase(TComponent* AOwner) : TCustomComboBox(AOwner) {
  TCustomComboBox::SetStyle(csOwnerDrawFixed);
}

// The requested style is ignored: these rows make sense only when DrawItem paints them, so the box
// stays owner-drawn whatever a caller asks for.
void TStyleComboBase::SetStyle(TComboBoxStyle) {
  TCustomComboBox::SetStyle(csOwnerDrawFixed);
}

void TStyleComboBase::CreateWnd() {
  TCustomComboBox::CreateWnd();
  // Runs on each window creation, and each of the lists below ends by choosing item 0. A selection
  // made earlier is therefore lost when the window is created again.
  SetStyleList();
}

namespace {

// The strings are empty because the rows are painted from their index alone; only the number of
// items matters.
void FillEmpty(TCustomComboBox* Box, int Count) {
  Box->ClearItems();
  for (int i = 0; i < Count; ++i) Box->AddItem("");
  Box->SetItemIndex(0);
}

}  // namespace

void TPenStyleCombo::SetStyleList() {
  // Six rows for the indexes 0 to 5, which DrawItem casts to TPenStyle.
  FillEmpty(this, 6);
}

void TPenStyleCombo::SetSelection(TPenStyle Value) {
  if (Value <= 6) SetItemIndex(Value);
}

void TPenStyleCombo::DrawItem(int Index, const TRect& Rect, TOwnerDrawState) {
  TCanvas* c = Canvas();
  c->FillRect(Rect);
  TRect inset(Rect.Left, Rect.Top + 3, Rect.Right, Rect.Bottom - 3);
  c->Pen()->SetStyle(static_cast<TPenStyle>(Index));
  c->Pen()->SetColor(clBlack);
  // The inset takes 3 pixels from top and bottom, so its middle is also the row's: for a row from
  // 0 to 16 it spans 3 to 13 and y is 8.
  int y = (inset.Top + inset.Bottom) / 2;
  c->MoveTo(Rect.Left, y);
  c->LineTo(Rect.Right, y);
  // Back to solid, so that a dashed or clear pen does not carry over to later drawing on this
  // canvas.
  c->Pen()->SetStyle(psSolid);
  c->FrameRect(inset);
}

void TRowCombo::SetStyleList() {
  FillEmpty(this, 7);
}

void TRowCombo::SetSelection(TRowStyle Value) {
  if (Value <= 6) SetItemIndex(Value);
}

void TRowCombo::DrawItem(int Index, const TRect& Rect, TOwnerDrawState) {
  TCanvas* c = Canvas();
  c->FillRect(Rect);
  c->Pen()->SetColor(clBlack);
  c->Pen()->SetWidth(1);
  c->Pen()->SetStyle(psSolid);
  // The brush fills the closed arrowheads and also draws the frame at the end, as FrameRect paints
  // with the brush, not the pen.
  c->Brush()->SetColor(clBlack);
  c->Brush()->SetStyle(bsSolid);
  int y = (Rect.Top + Rect.Bottom) / 2;
  c->MoveTo(Rect.Left, y);
  c->LineTo(Rect.Right, y);
  int l = Rect.Left, r = Rect.Right;
  // The tip lies on the row's edge at mid-height, the base 10 pixels inward and 5 up and down.
  // With r = 100 and y = 8 the corners are (100,8), (90,3) and (90,13).
  TPoint right[] = {{r, y}, {r - 10, y - 5}, {r - 10, y + 5}};
  TPoint left[] = {{l, y}, {l + 10, y - 5}, {l + 10, y + 5}};
  // The open heads have the tip as their middle point, so that Polyline, which does not close the
  // shape, draws just the two slanted strokes.
  TPoint openRight[] = {{r - 10, y - 5}, {r, y}, {r - 10, y + 5}};
  TPoint openLeft[] = {{l + 10, y - 5}, {l, y}, {l + 10, y + 5}};
  switch (static_cast<TRowStyle>(Index)) {
    case rsRightSolid:
      c->Polygon(right, 3);
      break;
    case rsLeftSolid:
      c->Polygon(left, 3);
      break;
    case rsBothSolid:
      c->Polygon(right, 3);
      c->Polygon(left, 3);
      break;
    case rsRightLight:
      c->Polyline(openRight, 3);
      break;
    case rsLeftLight:
      c->Polyline(openLeft, 3);
      break;
    case rsBothLight:
      c->Polyline(openRight, 3);
      c->Polyline(openLeft, 3);
      break;
    // An index without an arrow case keeps the plain line.
    default:
      break;
  }
  c->FrameRect(Rect);
}

void TBrushStyleCombo::SetStyleList() {
  FillEmpty(this, 8);
}

void TBrushStyleCombo::SetSelection(TBrushStyle Value) {
  // The limit matches the eight rows of SetStyleList, indexes 0 to 7; a larger value leaves the
  // selection as it was.
  if (Value <= 7) SetItemIndex(Value);
}

void TBrushStyleCombo::DrawItem(int Index, const TRect& Rect, TOwnerDrawState) {
  TCanvas* c = Canvas();
  c->FillRect(Rect);
  c->Pen()->SetColor(clBlack);
  c->Brush()->SetColor(clBlack);
  c->Brush()->SetStyle(static_cast<TBrushStyle>(Index));
  // The right edge is left plus right, as the bars have always drawn it.
  c->Rectangle(Rect.Left, Rect.Top, Rect.Left + Rect.Right, Rect.Bottom);
  // A hatched or clear brush must not stay behind, or the next fill on this canvas would use it.
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clSilver);
}

void TPenWidthCombo::SetStyleList() {
  ClearItems();
  for (int i = 1; i <= 10; ++i) AddItem(IntToStr(i));
  SetItemIndex(0);
}

void TPenWidthCombo::DrawItem(int Index, const TRect& Rect,
                              TOwnerDrawState State) {
  TCanvas* c = Canvas();
  c->FillRect(Rect);
  TRect s(Rect.Left + 3, Rect.Top + 3, Rect.Left + Rect.Right - 17,
          Rect.Bottom - 3);
  c->Pen()->SetWidth(Index + 1);
  c->Pen()->SetColor(clBlack);
  int y = (s.Top + s.Bottom) / 2;
  // The line stops 5 pixels short at each side. Thick pens end in round caps of half their width,
  // so even the widest, 10, stays within the sample frame.
  c->MoveTo(s.Left + 5, y);
  c->LineTo(s.Right - 5, y);
  // The width is reset so that later lines on this canvas are thin again.
  c->Pen()->SetWidth(1);
  c->FrameRect(s);
  TRect text = Rect;
  text.Left = Rect.Left + Rect.Right - 20;
  // The inherited drawing writes the number, and is given only the right-hand strip so that it
  // does not fill over the sample.
  TCustomComboBox::DrawItem(Index, text, State);
}

namespace {

// Black .. aqua, light gray, dark gray, white, none, default.
constexpr TColor kComboColors[] = {
    clBlack, clMaroon, clGreen, clOlive, clNavy,   clPurple,  clTeal,
    clGray,  clSilver, clRed,   clLime,  clYellow, clBlue,    clFuchsia,
    clAqua,  clSilver, clGray,  clWhite, clNone,   clDefault,
};

}  // namespace

void TColorCombo::SetStyleList() {
  ClearItems();
  for (TColor c : kComboColors) {
    String ident;
    // A colour without an identifier is left out, so an item's index need not match its place in
    // the table. The other methods therefore turn the item's text back into a colour.
    if (ColorToIdent(c, ident)) AddItem(ident);
  }
  SetItemIndex(0);
}

TColor TColorCombo::Selection() {
  TColor c = clBlack;
  // Black is the answer both when nothing is chosen and when the text names no colour.
  if (ItemIndex() < 0 || !IdentToColor(Text(), c)) return clBlack;
  return c;
}

void TColorCombo::SetSelection(TColor Value) {
  // A colour that is not in the list leaves nothing selected, and Selection then reports black.
  SetItemIndex(-1);
  for (int i = 0; i < ItemCount(); ++i) {
    TColor c;
    // The loop does not stop at a match, so the last one wins. Silver and gray stand twice in the
    // table: with the whole table listed in order, gray ends at index 16, not 7.
    if (IdentToColor(Item(i), c) && c == Value) SetItemIndex(i);
  }
}

void TColorCombo::DrawItem(int Index, const TRect& Rect,
                           TOwnerDrawState State) {
  TCanvas* c = Canvas();
  c->FillRect(Rect);
  // The brush holds the row's background at this point; it is put back below so that the inherited
  // drawing fills the text part with the same colour.
  TColor saved = c->Brush()->Color();
  TRect s(Rect.Left + 3, Rect.Top + 3, Rect.Left + 17, Rect.Bottom - 3);
  TColor colour;
  // When the text names no colour, the swatch shows the background inside its frame.
  if (Index >= 0 && Index < ItemCount() && IdentToColor(Item(Index), colour)) {
    c->Brush()->SetColor(colour);
    c->FillRect(s);
  }
  c->Brush()->SetColor(clBlack);
  c->FrameRect(s);
  c->Brush()->SetColor(saved);
  TRect text = Rect;
  // The swatch ends at Left + 17, which leaves a gap of 3 pixels before the text part.
  text.Left += 20;
  // The inherited drawing fills its rectangle again: only the text part.
  TCustomComboBox::DrawItem(Index, text, State);
}

// ---- Fonts ----

TFontComboBox::TFontComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {
  Font()->SetName("Tahoma");
  Font()->SetSize(8);
  SetSorted(true);
  SetStyle(csOwnerDrawFixed);
  // Two pixels of height for each point of font size: size 8 gives rows of 16. FontChanged applies
  // the same rule.
  SetItemHeight(Font()->Size() * 2);
  DropDownCount = 16;
  // FMark holds the small picture that DrawTT paints; FMeasure is needed only for its device
  // context, so one pixel is enough.
  FMark.SetSize(12, 12);
  FMeasure.SetSize(1, 1);
}

TFontComboBox::~TFontComboBox() = default;

void TFontComboBox::BuildList() {
  ClearItems();
  for (const String& name : ScreenFonts()) {
    if (name != "Default") AddItem(name);
  }
  SetItemIndex(0);
}

void TFontComboBox::CreateWnd() {
  TCustomComboBox::CreateWnd();
  BuildList();
  // BuildList has just listed all fonts again, so the filter has to be applied anew to each new
  // window.
  if (FTTonly) SetTTOnly(true);
}

void TFontComboBox::SetTTOnly(bool Value) {
  FTTonly = Value;
  // Starting from the full list lets fonts that were filtered out come back when the flag is
  // turned off.
  BuildList();
  if (!Value) return;
  // Goes from the end, because a deletion moves the later items down. With three items, deleting 1
  // puts item 2 in its place, and that one has already been checked.
  for (int i = ItemCount() - 1; i >= 0; --i) {
    if (!IsTrueType(i)) DeleteItem(i);
  }
  SetItemIndex(ItemCount() > 0 ? 0 : -1);
}

void TFontComboBox::SetUseItemFont(bool Value) {
  FUseItemFont = Value;
  // The flag passed is unchanged; the call serves to rebuild the list, which also moves the choice
  // back to the first font.
  SetTTOnly(FTTonly);
}

// Selects the font into a device context and asks GDI for its metrics, so the answer is about the
// font that GDI really picks for the name.
bool TFontComboBox::IsTrueType(int Index) {
  LOGFONTA lf{};
  lf.lfHeight = 10;
  lf.lfWidth = 10;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  // Copies at most LF_FACESIZE - 1 characters and a closing zero; a longer name is cut.
  lstrcpynA(lf.lfFaceName, Item(Index).c_str(), LF_FACESIZE);
  HFONT font = CreateFontIndirectA(&lf);
  HDC dc = FMeasure.Canvas()->Handle();
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  // A font must not be selected in a device context when it is deleted, so the old one goes back
  // first.
  SelectObject(dc, old);
  DeleteObject(font);
  return (tm.tmPitchAndFamily & TMPF_TRUETYPE) != 0;
}

void TFontComboBox::DrawTT(TColor Color) {
  TCanvas* c = FMark.Canvas();
  // The mark is filled with the row's own background, so that it blends in when copied onto the
  // row.
  c->Brush()->SetColor(Color);
  c->FillRect(TRect(0, 0, 12, 12));
  auto glyph = [c](int a, int b, TColor colour) {
    c->Pen()->SetColor(colour);
    auto line = [c](int x1, int y1, int x2, int y2) {
      c->MoveTo(x1, y1);
      c->LineTo(x2, y2);
    };
    line(a, b, a + 7, b);
    line(a, b, a, b + 3);
    line(a + 7, b, a + 7, b + 3);
    line(a + 1, b, a + 1, b + 1);
    line(a + 6, b, a + 6, b + 1);
    line(a + 3, b, a + 3, b + 8);
    line(a + 4, b, a + 4, b + 8);
    line(a + 1, b + 8, a + 6, b + 8);
  };
  glyph(0, 0, clGray);
  // Each T reaches 7 pixels right and 8 down from its origin. From (4,3) that is (11,11), the last
  // pixel of the 12 by 12 bitmap, and the black T overlaps the gray one.
  glyph(4, 3, clBlack);
}

void TFontComboBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState) {
  TCanvas* c = Canvas();
  c->FillRect(Rect);
  if (Index < 0 || Index >= ItemCount()) return;
  const String& name = Item(Index);
  HDC dc = c->Handle();
  HFONT font = nullptr;
  HGDIOBJ old = nullptr;
  if (FUseItemFont) {
    // The font takes height and styles from the box and only the face name from the item. It is
    // made for this one row and deleted at the end.
    font = CreateFontA(Font()->Height(), 0, 0, 0,
                       Font()->Style().Contains(fsBold) ? FW_BOLD : FW_NORMAL,
                       Font()->Style().Contains(fsItalic),
                       Font()->Style().Contains(fsUnderline),
                       Font()->Style().Contains(fsStrikeOut), DEFAULT_CHARSET,
                       0, 0, 0, 0, name.c_str());
    old = SelectObject(dc, font);
  }
  SetBkMode(dc, TRANSPARENT);
  String text = "  " + name;
  // A rectangle that starts at x 3 gets the name alone. In the others the name starts 16 pixels
  // in, whether or not a mark is drawn, so the names line up.
  if (Rect.Left == 3) {
    TextOutA(dc, Rect.Left, Rect.Top, text.c_str(),
             static_cast<int>(text.size()));
  } else {
    if (IsTrueType(Index)) {
      DrawTT(c->Brush()->Color());
      // The mark covers Left + 2 to Left + 14 and so ends before the text.
      BitBlt(dc, Rect.Left + 2, Rect.Top + 2, 12, 12, FMark.Canvas()->Handle(),
             0, 0, SRCCOPY);
    }
    TextOutA(dc, Rect.Left + 16, Rect.Top, text.c_str(),
             static_cast<int>(text.size()));
  }
  if (font) {
    SelectObject(dc, old);
    DeleteObject(font);
  }
}

void TFontComboBox::Change() {
  TCustomComboBox::Change();
  if (!UpdateAllForms || !Application) return;
  String name = Text();
  // Only forms that are direct components of Application are reached, not those owned by another
  // component.
  for (int i = 0; i < Application->ComponentCount(); ++i) {
    if (auto* f = dynamic_cast<TCustomForm*>(Application->Components(i)))
      f->Font()->SetName(name);
  }
}

void TFontComboBox::FontChanged() {
  TCustomComboBox::FontChanged();
  SetItemHeight(Font()->Size() * 2);
  // Windows asks for the height of fixed owner-drawn rows when the control is created, so an
  // existing window is made anew. CreateWnd then fills the list again, and the first font becomes
  // the choice.
  if (HandleAllocated()) {
    DestroyHandle();
    HandleNeeded();
    Invalidate();
  }
}

// ---- Pictures ----

TPictureComboBox::TPictureComboBox(TComponent* AOwner)
    : TCustomComboBox(AOwner) {
  SetStyle(csOwnerDrawFixed);
  // Painting goes through the event, so assigning another OnDrawItem handler replaces Drawitem
  // altogether.
  OnDrawItem = TDrawItemEvent::Bind<&TPictureComboBox::Drawitem>(this);
}

void TPictureComboBox::Loaded() {
  TCustomComboBox::Loaded();
  // Reading the form may have set another style; at run time it is forced back, while in the
  // designer it is left alone.
  if (!ComponentState().Contains(csDesigning)) SetStyle(csOwnerDrawFixed);
}

int TPictureComboBox::GetImageIndex(int Index) {
  const String& s = Item(Index);
  size_t bar = s.find('|');
  // "Open|3" gives 3, and an item without a bar gives 0. Text after the first bar that is not a
  // number makes StrToInt raise.
  return bar == String::npos ? 0 : StrToInt(s.substr(bar + 1));
}

String TPictureComboBox::DisplayString(int Index) {
  const String& s = Item(Index);
  size_t bar = s.find('|');
  // The counterpart of GetImageIndex: "Open|3" is shown as "Open".
  return bar == String::npos ? s : s.substr(0, bar);
}

void TPictureComboBox::SetIconList(TCustomImageList* Value) {
  // A null list is ignored, so a list once set cannot be removed this way.
  if (!Value) return;
  FImages = Value;
  // The 4 extra pixels leave 2 above and 2 below the picture, which Drawitem places at Top + 2.
  // Pictures 16 high with a font of size 8 give rows of 20.
  if (Font()->Size() < Value->Height() + 4) SetItemHeight(Value->Height() + 4);
}

void TPictureComboBox::ComboBox1MeasureItem(TWinControl*, int, int& Height) {
  Height = Font()->Size();
  Canvas()->Font()->Assign(*Font());
  if (Canvas()->HandleAllocated()) SetItemHeight(Canvas()->TextHeight("X"));
}

void TPictureComboBox::Drawitem(TWinControl*, int Index, const TRect& Rect,
                                TOwnerDrawState) {
  TCanvas* c = Canvas();
  // The row's state is not looked at, so selected rows have the same background as the others.
  c->Brush()->SetColor(BackgroundColour);
  c->FillRect(Rect);
  if (Index < 0 || Index >= ItemCount()) return;
  int o = 0;
  if (FImages) {
    FImages->Draw(c, Rect.Left, Rect.Top + 2, GetImageIndex(Index), true);
    // The text moves right by the picture's width and a gap of 4; without an image list it starts
    // at the edge.
    o = FImages->Width() + 4;
  }
  String text = DisplayString(Index);
  // Centres the text in the row: Top 40, row height 20 and text height 13 give 40 + 10 - 6 = 44.
  int y = Rect.Top + ItemHeight() / 2 - c->TextHeight("X") / 2;
  HDC dc = c->Handle();
  SetBkMode(dc, TRANSPARENT);
  if (Shadow) {
    // The shadow goes one pixel up and left, and is drawn first so that the text lies over it.
    // ColorToRGB is needed because a TColor may name a system colour, which GDI does not
    // understand.
    SetTextColor(dc, ColorToRGB(ShadowColour));
    TextOutA(dc, Rect.Left + o - 1, y - 1, text.c_str(),
             static_cast<int>(text.size()));
  }
  SetTextColor(dc, ColorToRGB(Font()->Color()));
  TextOutA(dc, Rect.Left + o, y, text.c_str(), static_cast<int>(text.size()));
}

// ---- published properties ----

namespace {

void DescribeColorCombo(TMetaClass& C) {
  C.Publish(
      {"Color",         "Ctl3D",          "DragMode",      "DragCursor",
       "DropDownCount", "Enabled",        "Font",          "ItemHeight",
       "Items",         "MaxLength",      "ParentColor",   "ParentCtl3D",
       "ParentFont",    "ParentShowHint", "PopupMenu",     "ShowHint",
       "Sorted",        "TabOrder",       "TabStop",       "Text",
       "Visible",       "OnChange",       "OnClick",       "OnDblClick",
       "OnDragDrop",    "OnDragOver",     "OnDrawItem",    "OnDropDown",
       "OnEndDrag",     "OnEnter",        "OnExit",        "OnKeyDown",
       "OnKeyPress",    "OnKeyUp",        "OnMeasureItem", "OnStartDrag"});
}

void DescribeFontCombo(TMetaClass& C) {
  using T = TFontComboBox;
  // Sorted and ItemHeight are not listed here, as the class sets both itself.
  C.Publish({"Color",         "Ctl3D",       "DragMode",       "DragCursor",
             "DropDownCount", "Enabled",     "Font",           "Items",
             "ParentColor",   "ParentCtl3D", "ParentShowHint", "PopupMenu",
             "ShowHint",      "TabOrder",    "TabStop",        "Text",
             "Visible",       "OnChange",    "OnClick",        "OnDblClick",
             "OnDragDrop",    "OnDragOver",  "OnDropDown",     "OnEndDrag",
             "OnEnter",       "OnExit",      "OnKeyDown",      "OnKeyPress",
             "OnKeyUp"});
  // Written through its setter, so that a change rebuilds the list; UpdateAllForms is a plain
  // field that Change reads when a font is chosen.
  C.AddProp(MakeProp<T>("TTonly", tkEnumeration, "Boolean", &T::TTonly,
                        &T::SetTTOnly));
  C.AddProp(MakeProp<T>("UseItemFont", tkEnumeration, "Boolean",
                        &T::UseItemFont, &T::SetUseItemFont));
  C.AddProp(MakeProp<T>("UpdateAllForms", tkEnumeration, "Boolean",
                        &T::UpdateAllForms, &T::UpdateAllForms));
}

void DescribePictureCombo(TMetaClass& C) {
  using T = TPictureComboBox;
  // OnDrawItem is not among these names; the constructor binds it to the class's own drawing.
  C.Publish({"Color",         "Ctl3D",       "DragMode",   "DragCursor",
             "DropDownCount", "Enabled",     "Font",       "ImeMode",
             "ImeName",       "ItemHeight",  "Items",      "MaxLength",
             "ParentColor",   "ParentCtl3D", "ParentFont", "ParentShowHint",
             "PopupMenu",     "ShowHint",    "Sorted",     "TabOrder",
             "TabStop",       "Visible",     "OnChange",   "OnClick",
             "OnDblClick",    "OnDragDrop",  "OnDragOver", "OnDropDown",
             "OnEndDrag",     "OnEnter",     "OnExit",     "OnKeyDown",
             "OnKeyPress",    "OnKeyUp",     "OnStartDrag"});
  // Writing goes through SetIconList, so that the row height follows the pictures.
  C.AddProp(MakeProp<T>("ImageList", tkClass, "TImageList", &T::ImageList,
                        &T::SetIconList));
  C.AddProp(
      MakeProp<T>("Shadow", tkEnumeration, "Boolean", &T::Shadow, &T::Shadow));
  C.AddProp(MakeProp<T>("ShadowColour", tkInteger, "TColor", &T::ShadowColour,
                        &T::ShadowColour));
  C.AddProp(MakeProp<T>("BackgroundColour", tkInteger, "TColor",
                        &T::BackgroundColour, &T::BackgroundColour));
}

}  // namespace
