/*
 * Paints an etched frame with the caption set into its top edge, and shrinks the area offered to
 * aligned children to match. Paint and AdjustClientRect both take the caption's height from
 * FontLineHeight, so frame and children follow the same font.
 */
#include "platform/vcl/ui/TGroupBox.h"

#include <algorithm>

#include "platform/vcl/core/SysConst.h"
#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TypInfo.h"

namespace {

// What the control publishes of the properties and events its ancestors
// declare.
void DescribeGroupBox(TMetaClass& C) {
  C.Publish({"Align",       "Color",          "Ctl3D",       "DragCursor",
             "DragMode",    "Font",           "ParentColor", "ParentCtl3D",
             "ParentFont",  "ParentShowHint", "PopupMenu",   "ShowHint",
             "TabOrder",    "TabStop",        "OnDblClick",  "OnDragDrop",
             "OnDragOver",  "OnEndDrag",      "OnEnter",     "OnExit",
             "OnMouseDown", "OnMouseMove",    "OnMouseUp",   "OnStartDrag"});
}

}  // namespace

VCL_DEFINE_CLASS_PROPS(TGroupBox, TCustomControl, &DescribeGroupBox)

TGroupBox::TGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  FWidth = 185;
  FHeight = 105;
  FColor = clBtnFace;
}

void TGroupBox::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // Keeps the background and frame drawing from painting over the child windows.
  Params.Style |= WS_CLIPCHILDREN;
}

namespace {

int FontLineHeight(TFont* Font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, Font->Handle());
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  // The font must leave the context before release, as its TFont still owns the handle and may
  // delete it.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return tm.tmHeight;
}

}  // namespace

void TGroupBox::AdjustClientRect(TRect& Rect) {
  Rect.Top += FontLineHeight(Font());
  Rect.Left += 2;
  Rect.Right -= 2;
  Rect.Bottom -= 2;
  // A box too small for its margins gives an empty area instead of an inverted one: height 10 with
  // a 13 pixel line ends at 13, not 8.
  if (Rect.Bottom < Rect.Top) Rect.Bottom = Rect.Top;
  if (Rect.Right < Rect.Left) Rect.Right = Rect.Left;
}

void TGroupBox::Paint() {
  TCanvas* c = Canvas();
  c->Font()->Assign(*Font());
  HDC dc = c->Handle();
  int line = FontLineHeight(Font());
  // The top edge runs through the middle of the caption: a 16 pixel line puts it at y 8.
  RECT frame{0, line / 2, ClientWidth(), ClientHeight()};
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  if (FCaption.empty()) return;
  HBRUSH back = CreateSolidBrush(ColorToRGB(FColor));
  RECT text{8, 0, ClientWidth() - 8, line};
  // This call only measures, fitting the rectangle to the text. Widened by 2 pixels on each side,
  // it then blanks the piece of frame behind the caption.
  DrawTextA(dc, FCaption.c_str(), -1, &text, DT_CALCRECT | DT_SINGLELINE);
  text.left -= 2;
  text.right += 2;
  FillRect(dc, &text, back);
  DeleteObject(back);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorToRGB(Font()->Color()));
  text.left += 2;
  DrawTextA(dc, FCaption.c_str(), -1, &text, DT_SINGLELINE);
}

void TGroupBox::TextChanged() {
  Invalidate();
}
