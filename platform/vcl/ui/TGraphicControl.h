#pragma once

#include "platform/vcl/ui/TControl.h"
#include "platform/vcl/ui/TControlCanvas.h"

#include <memory>

class TGraphicControl : public TControl {
  VCL_DECLARE_CLASS(TGraphicControl)
 public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;
  TCanvas* Canvas() { return FCanvas.get(); }
  // Paints into the canvas, whose origin is the control's top-left corner.
  virtual void Paint() {}
  void PaintTo(HDC DC);

  TPoint ClientOrigin() override;

 private:
  std::unique_ptr<TControlCanvas> FCanvas;
};
