/*
 * Keeps the pointer to the bound editor in step with the two places where that editor records the
 * dialog, its dialog list and its free notifications. Both are entered together on binding and
 * withdrawn together on rebinding or destruction. When the editor goes first, Notification drops
 * the pointer, which leaves the destructor nothing to undo.
 */
#include "lintrova/ui/DlgBase.h"

#include <algorithm>

#include "platform/vcl/core/TypInfo.h"

namespace {

void DescribeDlgBase(TMetaClass& C) {
  C.DeclareProp(MakeProp<TDlgBase>("CadControl", tkClass, "TLintrova",
                                   &TDlgBase::CadControl,
                                   &TDlgBase::SetControl));
}

}  // namespace

VCL_DEFINE_CLASS_PROPS(TDlgBase, TComponent, &DescribeDlgBase)

void PublishCadControl(TMetaClass& C) {
  C.Publish({"CadControl"});
}

TDlgBase::~TDlgBase() {
  if (FCadControl) {
    FCadControl->UnRegisterDlg(this);
    FCadControl->RemoveFreeNotification(this);
  }
}

void TDlgBase::SetControl(TLintrova* Control) {
  if (FCadControl && FCadControl != Control) {
    FCadControl->UnRegisterDlg(this);
    FCadControl->RemoveFreeNotification(this);
  }
  if (Control) {
    const auto& list = Control->DialogList();
    if (std::find(list.begin(), list.end(), this) == list.end()) {
      Control->RegisterDlg(this);
      Control->FreeNotification(this);
    }
  }
  FCadControl = Control;
  // FCadControl is already set here, so an override reads the new editor, or null after unbinding.
  Syncronize();
}

void TDlgBase::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FCadControl) FCadControl = nullptr;
}
