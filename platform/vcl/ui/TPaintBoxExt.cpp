#include "platform/vcl/ui/TPaintBoxExt.h"

VCL_DEFINE_CLASS(TPaintBoxExt, TPaintBox)

void TPaintBoxExt::WndProc(TMessage& Message) {
  if (Message.Msg == CM_MOUSELEAVE && OnMouseLeave.Assigned())
    OnMouseLeave(this);
  TPaintBox::WndProc(Message);
}
