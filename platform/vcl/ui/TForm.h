// Forms: top-level windows that hold controls.
//
// A form is hidden until Show (the application shows its main form in
// Run). Closing the main form ends the application's message loop; closing
// another form hides it. Forms are owned like any component (the
// application owns those made by CreateForm).
#pragma once

#include "platform/vcl/ui/TControl.h"

class TCustomForm : public TWinControl {
  VCL_DECLARE_CLASS(TCustomForm)
 public:
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;

  void Show();
  void Hide();
  void Close();

  void WndProc(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
};

class TForm : public TCustomForm {
  VCL_DECLARE_CLASS(TForm)
 public:
  explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};
