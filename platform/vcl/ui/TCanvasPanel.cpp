#include "platform/vcl/ui/TCanvasPanel.h"

VCL_DEFINE_CLASS(TCanvasPanel, TCustomPanel)

void TCanvasPanel::Paint() {
  TCustomPanel::Paint();
  if (OnPaint.Assigned()) OnPaint(this);
}
