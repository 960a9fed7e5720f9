/*
 * Raises OnMouseLeave when CM_MOUSELEAVE reaches the window procedure, then passes the message on
 * to TPaintBox.
 */
#include "platform/vcl/ui/TPaintBoxExt.h"

#include "platform/vcl/core/TypInfo.h"

namespace {

void DescribePaintBoxExt(TMetaClass& C) {
  C.AddProp(MakeEventProp<TPaintBoxExt>("OnMouseLeave", "TNotifyEvent",
                                        &TPaintBoxExt::OnMouseLeave));
}

}  // namespace

VCL_DEFINE_CLASS_PROPS(TPaintBoxExt, TPaintBox, &DescribePaintBoxExt)

void TPaintBoxExt::WndProc(TMessage& Message) {
  if (Message.Msg == CM_MOUSELEAVE && OnMouseLeave.Assigned())
    OnMouseLeave(this);
  // Runs for each message, handled above or not.
  TPaintBox::WndProc(Message);
}
