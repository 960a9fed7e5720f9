/*
 * Gives a plain container window its default size, colour and window styles, and publishes
 * inherited properties and events for it; layout and message handling stay with TWinControl.
 */
#include "platform/vcl/ui/TScrollBox.h"

#include "platform/vcl/core/TypInfo.h"

namespace {

void DescribeScrollBox(TMetaClass& C) {
  C.Publish({"Align",       "Color",          "Ctl3D",       "DragCursor",
             "DragMode",    "Font",           "ParentColor", "ParentCtl3D",
             "ParentFont",  "ParentShowHint", "PopupMenu",   "ShowHint",
             "TabOrder",    "TabStop",        "OnDblClick",  "OnDragDrop",
             "OnDragOver",  "OnEndDrag",      "OnEnter",     "OnExit",
             "OnMouseDown", "OnMouseMove",    "OnMouseUp",   "OnResize",
             "OnStartDrag"});
}

}  // namespace

VCL_DEFINE_CLASS_PROPS(TScrollBox, TWinControl, &DescribeScrollBox)

TScrollBox::TScrollBox(TComponent* AOwner) : TWinControl(AOwner) {
  FWidth = 185;
  FHeight = 41;
  FColor = clBtnFace;
}

void TScrollBox::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  // WS_CLIPCHILDREN keeps the box's own painting off its children, and WS_TABSTOP lets the Tab key
  // reach it.
  Params.Style |= WS_CLIPCHILDREN | WS_TABSTOP;
  Params.ExStyle |= WS_EX_CLIENTEDGE;
}
