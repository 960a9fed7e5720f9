/*
 * Gives a windowed control a canvas that PaintWindow points at the paint context while Paint runs.
 */
#include "platform/vcl/ui/TCustomControl.h"

VCL_DEFINE_CLASS(TCustomControl, TWinControl)

TCustomControl::TCustomControl(TComponent* AOwner)
    : TWinControl(AOwner), FCanvas(std::make_unique<TControlCanvas>(this)) {}

TCustomControl::~TCustomControl() {
  // The window goes first, while the canvas its painting uses still exists.
  DestroyHandle();
  FCanvas.reset();
}

void TCustomControl::PaintWindow(HDC DC) {
  FCanvas->FreeHandle();
  FCanvas->SetHandle(DC);
  Paint();
  FCanvas->SetHandle(nullptr);
}
