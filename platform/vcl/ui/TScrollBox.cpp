#include "platform/vcl/ui/TScrollBox.h"

VCL_DEFINE_CLASS(TScrollBox, TWinControl)

TScrollBox::TScrollBox(TComponent* AOwner) : TWinControl(AOwner) {
  FWidth = 185;
  FHeight = 41;
  FColor = clBtnFace;
}

void TScrollBox::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  Params.Style |= WS_CLIPCHILDREN | WS_TABSTOP;
  Params.ExStyle |= WS_EX_CLIENTEDGE;
}
