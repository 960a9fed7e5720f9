/*
 * Adds a published OnPaint event to the panel. Paint draws the panel first, so what the handler
 * draws lies on top of it.
 */
#include "platform/vcl/ui/TCanvasPanel.h"

#include "platform/vcl/core/TypInfo.h"

namespace {

void DescribeCanvasPanel(TMetaClass& C) {
  C.Publish({"BevelInner", "BevelOuter", "Color", "DragMode", "DragCursor"});
  C.AddProp(MakeEventProp<TCanvasPanel>("OnPaint", "TNotifyEvent",
                                        &TCanvasPanel::OnPaint));
  C.Publish({"OnStartDrag", "OnEndDrag", "OnDragOver"});
}

}  // namespace

VCL_DEFINE_CLASS_PROPS(TCanvasPanel, TCustomPanel, &DescribeCanvasPanel)

void TCanvasPanel::Paint() {
  TCustomPanel::Paint();
  if (OnPaint.Assigned()) OnPaint(this);
}
