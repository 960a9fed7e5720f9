#include "platform/vcl/ui/TForm.h"

#include "platform/vcl/core/TypInfo.h"
#include "platform/vcl/ui/TApplication.h"

VCL_DEFINE_CLASS_PROPS(TCustomForm, TWinControl, &TCustomForm::DescribeProps)

void TCustomForm::DescribeProps(TMetaClass& C) {
  C.AddProp(MakeEventProp<TCustomForm>("OnCreate", "TNotifyEvent",
                                       &TCustomForm::OnCreate));
  C.AddProp(MakeEventProp<TCustomForm>("OnClose", "TCloseEvent",
                                       &TCustomForm::OnClose));
}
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
  TCloseAction action = caHide;
  if (OnClose.Assigned()) OnClose(this, action);
  if (action == caNone) return;
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
  }
  if (FModal && FModalResult == 0) FModalResult = 2;  // mrCancel
  Hide();
  if (action == caFree) {
    // Inside ShowModal the loop still uses the form: free it afterwards.
    if (FModal)
      FReleaseAfterModal = true;
    else
      Release();
  }
}

int TCustomForm::ShowModal() {
  FModalResult = 0;
  FModal = true;
  FReleaseAfterModal = false;
  Show();
  while (FModalResult == 0 && Visible() && Application &&
         !Application->Terminated()) {
    Application->ProcessMessages();
    if (FModalResult != 0 || !Visible()) break;
    WaitMessage();
  }
  FModal = false;
  const int result = FModalResult != 0 ? FModalResult : 2;
  Hide();
  if (FReleaseAfterModal) Release();
  return result;
}

void TCustomForm::Release() {
  PostMessageA(Handle(), CM_RELEASE, 0, 0);
}

void TCustomForm::WndProc(TMessage& Message) {
  if (Message.Msg == WM_CLOSE) {
    Close();
    Message.Result = 0;
    return;
  }
  if (Message.Msg == CM_RELEASE) {
    Free(this);  // nothing of the form is touched after this
    return;
  }
  TWinControl::WndProc(Message);
}
