// A push button over the system "BUTTON" class; a click runs OnClick.
#pragma once

#include "platform/vcl/ui/TControl.h"

class TButton : public TWinControl {
  VCL_DECLARE_CLASS(TButton)
 public:
  explicit TButton(TComponent* AOwner);
  void WndProc(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
};
