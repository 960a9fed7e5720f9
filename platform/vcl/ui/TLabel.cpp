/*
 * Shows its caption in a system STATIC window and keeps its own size fitted to the text. Alignment
 * and wrapping are window styles chosen in CreateParams, so changing either recreates an existing
 * window. Changes of caption, font, wrapping or AutoSize lead to AdjustSize, which measures the
 * text without needing the control's window.
 */
#include "platform/vcl/ui/TLabel.h"

#include <algorithm>

#include "platform/vcl/core/SysConst.h"
#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TypInfo.h"

namespace {

// What the control publishes of the properties and events its ancestors
// declare.
void DescribeLabel(TMetaClass& C) {
  C.Publish({"Align", "Color", "DragCursor", "DragMode", "Font", "ParentColor",
             "ParentFont", "ParentShowHint", "PopupMenu", "ShowHint",
             "OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDrag",
             "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnStartDrag"});
}

}  // namespace

VCL_DEFINE_CLASS_PROPS(TLabel, TBrushedControl, &DescribeLabel)

TLabel::TLabel(TComponent* AOwner) : TBrushedControl(AOwner) {
  FWidth = 65;
  FHeight = 17;
}

// Done here, while the object is still a TLabel, so messages sent during destruction reach its own
// WndProc.
TLabel::~TLabel() {
  DestroyHandle();
}

void TLabel::CreateParams(TCreateParams& Params) {
  TBrushedControl::CreateParams(Params);
  CreateSubClass(Params, "STATIC");
  // Without SS_NOTIFY a static control sends no STN_CLICKED, and OnClick would not run.
  Params.Style |= SS_NOTIFY;
  switch (FAlignment) {
    case taLeftJustify:
      Params.Style |= FWordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP;
      break;
    case taRightJustify:
      Params.Style |= SS_RIGHT;
      break;
    case taCenter:
      Params.Style |= SS_CENTER;
      break;
  }
}

void TLabel::Recreate() {
  // With no window there is nothing to redo: CreateParams reads the fields when one is made.
  if (!HandleAllocated()) return;
  DestroyHandle();
  HandleNeeded();
}

void TLabel::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Recreate();
}

void TLabel::SetAutoSize(bool Value) {
  FAutoSize = Value;
  AdjustSize();
}

void TLabel::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  Recreate();
  AdjustSize();
}

void TLabel::AdjustSize() {
  if (!FAutoSize) return;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, FFont.Handle());
  // An empty caption is one empty line high.
  String text = FCaption.empty() ? String(" ") : FCaption;
  // When wrapping, the present width is the limit to break at; on one line DT_CALCRECT widens the
  // rectangle itself.
  RECT r{0, 0, FWordWrap ? std::max(FWidth, 1) : 0, 0};
  DrawTextA(dc, text.c_str(), -1, &r,
            DT_CALCRECT | (FWordWrap ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  int width = FCaption.empty() ? 0 : r.right - r.left;
  // Wrapping changes just the height: at width 65, three lines of 13 pixels give 65 by 39. On one
  // line both sides follow the text, and an empty caption has width 0.
  SetBounds(FLeft, FTop, FWordWrap ? FWidth : width, r.bottom - r.top);
}

void TLabel::TextChanged() {
  TBrushedControl::TextChanged();
  AdjustSize();
}

void TLabel::FontChanged() {
  TBrushedControl::FontChanged();
  AdjustSize();
}

void TLabel::WndProc(TMessage& Message) {
  if (Message.Msg == CN_COMMAND) {
    if (HIWORD(Message.WParam) == STN_CLICKED) Click();
    return;
  }
  TBrushedControl::WndProc(Message);
}
