/*
 * Draws a panel as two nested bevels with a caption inside them and keeps aligned children clear
 * of the bevels. Paint and AdjustClientRect each derive the space the bevels take from the same
 * fields, so a change to one needs the same change in the other. Bevel setters go through
 * BevelChanged, which lays out the children and repaints; a new alignment or caption only
 * repaints.
 */
#include "platform/vcl/ui/TPanel.h"

#include "platform/vcl/core/TypInfo.h"

namespace {

void DescribeCustomPanel(TMetaClass& C) {
  using T = TCustomPanel;
  C.DeclareProp(MakeEnumProp<T>("Alignment", tkEnumeration, "TAlignment",
                                {"taLeftJustify", "taRightJustify", "taCenter"},
                                &T::Alignment, &T::SetAlignment));
  // Both bevel properties have the same type and value names, so one loop declares them.
  for (bool inner : {true, false})
    C.DeclareProp(
        MakeEnumProp<T>(inner ? "BevelInner" : "BevelOuter", tkEnumeration,
                        "TBevelCut", {"bvNone", "bvLowered", "bvRaised"},
                        inner ? &T::BevelInner : &T::BevelOuter,
                        inner ? &T::SetBevelInner : &T::SetBevelOuter));
  C.DeclareProp(MakeProp<T>("BevelWidth", tkInteger, "TBevelWidth",
                            &T::BevelWidth, &T::SetBevelWidth));
}

void DescribePanel(TMetaClass& C) {
  C.Publish({"Align",       "Alignment",      "BevelInner",  "BevelOuter",
             "BevelWidth",  "Color",          "Ctl3D",       "DragCursor",
             "DragMode",    "Font",           "ParentColor", "ParentCtl3D",
             "ParentFont",  "ParentShowHint", "PopupMenu",   "ShowHint",
             "TabOrder",    "TabStop",        "OnDblClick",  "OnDragDrop",
             "OnDragOver",  "OnEndDrag",      "OnEnter",     "OnExit",
             "OnMouseDown", "OnMouseMove",    "OnMouseUp",   "OnResize",
             "OnStartDrag"});
}

}  // namespace

VCL_DEFINE_CLASS_PROPS(TCustomPanel, TCustomControl, &DescribeCustomPanel)
VCL_DEFINE_CLASS_PROPS(TPanel, TCustomPanel, &DescribePanel)

namespace {

// Draws a frame of Width pixels just inside R and shrinks R by it.
void Frame3D(TCanvas* Canvas, TRect& R, TColor TopLeft, TColor BottomRight,
             int Width) {
  // Sets every pen attribute the frame relies on, since earlier drawing may have left others; a
  // wider pen would cover more than the one pixel ring of each pass.
  Canvas->Pen()->SetWidth(1);
  Canvas->Pen()->SetStyle(psSolid);
  Canvas->Pen()->SetMode(pmCopy);
  for (int i = 0; i < Width; ++i) {
    // Right and Bottom lie just outside the rectangle. For 0, 0, 185, 41 the ring runs along x 0
    // and 184 and y 0 and 40, and the next pass starts from 1, 1, 184, 40.
    int r = R.Right - 1, b = R.Bottom - 1;
    Canvas->Pen()->SetColor(TopLeft);
    Canvas->MoveTo(R.Left, b);
    Canvas->LineTo(R.Left, R.Top);
    Canvas->LineTo(r, R.Top);
    Canvas->Pen()->SetColor(BottomRight);
    Canvas->LineTo(r, b);
    // A GDI line leaves out its end point, so it ends one pixel further left to paint the bottom
    // left corner too.
    Canvas->LineTo(R.Left - 1, b);
    R = TRect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
  }
}

void DrawBevel(TCanvas* Canvas, TRect& R, TBevelCut Cut, int Width) {
  if (Cut == bvNone) return;
  if (Cut == bvLowered)
    Frame3D(Canvas, R, clBtnShadow, clBtnHighlight, Width);
  else
    Frame3D(Canvas, R, clBtnHighlight, clBtnShadow, Width);
}

}  // namespace

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  FWidth = 185;
  FHeight = 41;
  FColor = clBtnFace;
}

void TCustomPanel::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // Keeps the panel's own painting off its child windows.
  Params.Style |= WS_CLIPCHILDREN;
}

void TCustomPanel::BevelChanged() {
  // The bevels set the area left to aligned children, so a repaint alone would leave those where
  // they were.
  Realign();
  Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut Value) {
  if (Value == FBevelInner) return;
  FBevelInner = Value;
  BevelChanged();
}

void TCustomPanel::SetBevelOuter(TBevelCut Value) {
  if (Value == FBevelOuter) return;
  FBevelOuter = Value;
  BevelChanged();
}

void TCustomPanel::SetBevelWidth(int Value) {
  // A width below 1 is ignored and the old one stays; bvNone is the way to hide a bevel.
  if (Value < 1 || Value == FBevelWidth) return;
  FBevelWidth = Value;
  BevelChanged();
}

void TCustomPanel::AdjustClientRect(TRect& Rect) {
  // Each visible bevel takes its width from all four sides: both at width 2 give an inset of 4,
  // the default single raised bevel gives 1.
  int inset = 0;
  if (FBevelOuter != bvNone) inset += FBevelWidth;
  if (FBevelInner != bvNone) inset += FBevelWidth;
  Rect = TRect(Rect.Left + inset, Rect.Top + inset, Rect.Right - inset,
               Rect.Bottom - inset);
}

void TCustomPanel::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  // The first call shrinks r, so the inner bevel lands inside the outer one and the caption is
  // placed in what remains.
  DrawBevel(c, r, FBevelOuter, FBevelWidth);
  DrawBevel(c, r, FBevelInner, FBevelWidth);
  if (FCaption.empty()) return;
  c->Font()->Assign(*Font());
  c->Brush()->SetStyle(bsClear);
  SIZE size = c->TextExtent(FCaption);
  // Centred unless one of the next two lines replaces x: with r starting at 1 and 183 wide, a
  // caption 61 wide begins at 62.
  int x = r.Left + (r.Width() - size.cx) / 2;
  if (FAlignment == taLeftJustify) x = r.Left;
  if (FAlignment == taRightJustify) x = r.Right - size.cx;
  c->TextOut(x, r.Top + (r.Height() - size.cy) / 2, FCaption);
}

void TCustomPanel::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Invalidate();
}

void TCustomPanel::TextChanged() {
  // The system repaints no caption of a window without a title bar.
  TCustomControl::TextChanged();
  Invalidate();
}
