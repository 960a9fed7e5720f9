// A graphic control whose painting is its OnPaint handler, drawing on its
// Canvas.
#pragma once

#include "platform/vcl/ui/TGraphicControl.h"

class TPaintBox : public TGraphicControl {
  VCL_DECLARE_CLASS(TPaintBox)
 public:
  explicit TPaintBox(TComponent* AOwner);
  TNotifyEvent OnPaint;

  void Paint() override;
};
