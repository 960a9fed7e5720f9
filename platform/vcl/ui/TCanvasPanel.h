// A panel that raises OnPaint after painting itself as a panel. Publishes
// BevelInner, BevelOuter, Color, DragMode, DragCursor, OnPaint,
// OnStartDrag, OnEndDrag and OnDragOver.
#pragma once

#include "platform/vcl/ui/TPanel.h"

class TCanvasPanel : public TCustomPanel {
  VCL_DECLARE_CLASS(TCanvasPanel)
 public:
  explicit TCanvasPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}
  TNotifyEvent OnPaint;
  using TCustomControl::Canvas;

 protected:
  void Paint() override;
};
