// A paint box that reports when the mouse leaves it (OnMouseLeave, from the
// library's mouse-leave message).
#pragma once

#include "platform/vcl/ui/TPaintBox.h"

class TPaintBoxExt : public TPaintBox {
  VCL_DECLARE_CLASS(TPaintBoxExt)
 public:
  explicit TPaintBoxExt(TComponent* AOwner) : TPaintBox(AOwner) {}
  TNotifyEvent OnMouseLeave;
  void WndProc(TMessage& Message) override;
};
