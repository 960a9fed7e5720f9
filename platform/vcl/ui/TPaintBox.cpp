#include "platform/vcl/ui/TPaintBox.h"

VCL_DEFINE_CLASS(TPaintBox, TGraphicControl)

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
  FWidth = 105;
  FHeight = 105;
}

void TPaintBox::Paint() {
  if (OnPaint.Assigned()) OnPaint(this);
}
