#pragma once

#include "platform/vcl/ui/TCanvas.h"

class TControl;

// A canvas on a control's window: takes the window's device context when
// first used and gives it back in FreeHandle (the application frees such
// contexts after each message).
class TControlCanvas : public TCanvas {
 public:
  explicit TControlCanvas(TControl* Control) : FControl(Control) {}
  ~TControlCanvas() override;
  void FreeHandle();
  static void FreeDeviceContexts();

 protected:
  void CreateHandle() override;

 private:
  TControl* FControl;
  HWND FWindow = nullptr;  // window whose context is held, null when none
};
