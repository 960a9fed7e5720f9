/*
 * Publishes the paint box's properties and turns each Paint call into a call of the OnPaint
 * handler; without a handler Paint draws nothing.
 */
#include "platform/vcl/ui/TPaintBox.h"

#include "platform/vcl/core/TypInfo.h"

namespace {

void DescribePaintBox(TMetaClass& C) {
  C.Publish({"Align", "Color", "DragCursor", "DragMode", "Font", "ParentColor",
             "ParentFont", "ParentShowHint", "PopupMenu", "ShowHint",
             "OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDrag",
             "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnStartDrag"});
  // OnPaint is a member of this class, so it is added together with its accessor.
  C.AddProp(
      MakeEventProp<TPaintBox>("OnPaint", "TNotifyEvent", &TPaintBox::OnPaint));
}

}  // namespace

VCL_DEFINE_CLASS_PROPS(TPaintBox, TGraphicControl, &DescribePaintBox)

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
  FWidth = 105;
  FHeight = 105;
}

void TPaintBox::Paint() {
  if (OnPaint.Assigned()) OnPaint(this);
}
