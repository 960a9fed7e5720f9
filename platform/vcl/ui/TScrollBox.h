// A box that holds controls, with a sunken client edge. Its children are
// laid out by alignment; it does not scroll them itself.
#pragma once

#include "platform/vcl/ui/TWinControl.h"

class TScrollBox : public TWinControl {
  VCL_DECLARE_CLASS(TScrollBox)
 public:
  explicit TScrollBox(TComponent* AOwner);

 protected:
  void CreateParams(TCreateParams& Params) override;
};
