/*
 * Declares a windowed control whose descendants draw by overriding Paint, on a canvas the control
 * owns and Canvas hands out as a borrowed pointer.
 */
#pragma once

#include "platform/vcl/ui/TControlCanvas.h"
#include "platform/vcl/ui/TWinControl.h"

#include <memory>

class TCustomControl : public TWinControl {
  VCL_DECLARE_CLASS(TCustomControl)
 public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;
  TCanvas* Canvas() { return FCanvas.get(); }

 protected:
  virtual void Paint() {}
  void PaintWindow(HDC DC) override;

 private:
  std::unique_ptr<TControlCanvas> FCanvas;
};
