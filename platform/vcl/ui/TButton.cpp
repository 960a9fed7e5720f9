#include "platform/vcl/ui/TButton.h"

#include "platform/vcl/ui/TForm.h"

VCL_DEFINE_CLASS(TButton, TWinControl)

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
  FWidth = 75;
  FHeight = 25;
  FColor = clBtnFace;
}

void TButton::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, "BUTTON");
  Params.Style |= WS_TABSTOP | (FDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
}

void TButton::SetDefault(bool Value) {
  FDefault = Value;
  if (HandleAllocated())
    SendMessageA(Handle(), BM_SETSTYLE,
                 Value ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::Click() {
  if (FModalResult != mrNone) {
    TCustomForm* form = nullptr;
    for (TWinControl* p = Parent(); p; p = p->Parent())
      if (auto* f = dynamic_cast<TCustomForm*>(p)) form = f;
    if (form) form->SetModalResult(FModalResult);
  }
  TWinControl::Click();
}

void TButton::WndProc(TMessage& Message) {
  if (Message.Msg == CN_COMMAND) {
    if (HIWORD(Message.WParam) == BN_CLICKED) Click();
    return;
  }
  if (Message.Msg == CM_DIALOGKEY) {
    if ((FDefault && Message.WParam == VK_RETURN) ||
        (FCancel && Message.WParam == VK_ESCAPE)) {
      Message.Result = 1;
      Click();
    }
    return;
  }
  TWinControl::WndProc(Message);
}
