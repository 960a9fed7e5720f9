#include "platform/vcl/ui/TButton.h"

VCL_DEFINE_CLASS(TButton, TWinControl)

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
  FWidth = 75;
  FHeight = 25;
  FColor = clBtnFace;
}

void TButton::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, "BUTTON");
  Params.Style |= WS_TABSTOP | BS_PUSHBUTTON;
}

void TButton::WndProc(TMessage& Message) {
  if (Message.Msg == CN_COMMAND) {
    if (HIWORD(Message.WParam) == BN_CLICKED) Click();
    return;
  }
  TWinControl::WndProc(Message);
}
