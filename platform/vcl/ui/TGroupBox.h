#pragma once

#include "platform/vcl/ui/TCustomControl.h"

// A frame with the caption in its top edge; holds other controls (aligned
// children share the inside of the frame).
class TGroupBox : public TCustomControl {
  VCL_DECLARE_CLASS(TGroupBox)
 public:
  explicit TGroupBox(TComponent* AOwner);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void AdjustClientRect(TRect& Rect) override;
  void TextChanged() override;
};
