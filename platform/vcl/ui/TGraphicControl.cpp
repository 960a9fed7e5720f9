/*
 * Lets a control paint on a device context lent by its caller: the canvas holds it just for the
 * length of one Paint call.
 */
#include "platform/vcl/ui/TGraphicControl.h"

VCL_DEFINE_CLASS(TGraphicControl, TControl)

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner), FCanvas(std::make_unique<TControlCanvas>(this)) {}

TGraphicControl::~TGraphicControl() {
  FCanvas.reset();
}

TPoint TGraphicControl::ClientOrigin() {
  return TPoint(FLeft, FTop);
}

void TGraphicControl::PaintTo(HDC DC) {
  FCanvas->FreeHandle();
  FCanvas->SetHandle(DC);
  Paint();
  FCanvas->SetHandle(nullptr);
}
