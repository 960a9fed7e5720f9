#include "platform/vcl/ui/TForm.h"

#include "platform/vcl/ui/TApplication.h"

VCL_DEFINE_CLASS(TCustomForm, TWinControl)
VCL_DEFINE_CLASS(TForm, TCustomForm)

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
  FVisible = false;
  FColor = clBtnFace;
  FLeft = 100;
  FTop = 100;
  FWidth = 320;
  FHeight = 240;
}

TCustomForm::~TCustomForm() {
  DestroyHandle();
}

void TCustomForm::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  Params.Style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  Params.WndParent = nullptr;
}

void TCustomForm::Show() {
  FVisible = true;
  ShowWindow(Handle(), SW_SHOWNORMAL);
  UpdateWindow(Handle());
}

void TCustomForm::Hide() {
  FVisible = false;
  if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
}

void TCustomForm::Close() {
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
  }
  Hide();
}

void TCustomForm::WndProc(TMessage& Message) {
  if (Message.Msg == WM_CLOSE) {
    Close();
    Message.Result = 0;
    return;
  }
  TWinControl::WndProc(Message);
}
