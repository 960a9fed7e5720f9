#include "lintrova/ui/BarBase.h"

#include <algorithm>

#include "platform/vcl/core/TypInfo.h"

VCL_DEFINE_CLASS_PROPS(TBarBase, TLVOfficeBar, &TBarBase::DescribeProps)

void TBarBase::DescribeProps(TMetaClass& C) {
  C.AddProp(MakeProp<TBarBase>("CadControl", tkClass, "TLintrova",
                               &TBarBase::CadControl, &TBarBase::SetControl));
}

TBarBase::~TBarBase() {
  Unbind();
}

void TBarBase::Unbind() {
  if (!FCadControl) return;
  FCadControl->UnRegisterBar(this);
  FCadControl->RemoveFreeNotification(this);
  FCadControl = nullptr;
}

void TBarBase::SetControl(TLintrova* Value) {
  if (!Value) {
    Unbind();
    return;
  }
  if (FCadControl != Value) Unbind();
  FCadControl = Value;
  const auto& bars = Value->BarList();
  if (std::find(bars.begin(), bars.end(), this) == bars.end())
    Value->RegisterBar(this);
  // Also for an editor on this form: a form frees its components without
  // telling their siblings unless one of them asked.
  Value->FreeNotification(this);
  Syncronize();
}

void TBarBase::Notification(TComponent* AComponent, TOperation Operation) {
  TLVOfficeBar::Notification(AComponent, Operation);
  if (Operation != opRemove || !FCadControl || AComponent != FCadControl)
    return;
  // An editor that only leaves its owner stays alive and would keep this
  // bar listed; one being destroyed has no list any more.
  if (!FCadControl->ComponentState().Contains(csDestroying))
    FCadControl->UnRegisterBar(this);
  FCadControl = nullptr;
}

TSpeedButton* TBarBase::MakeButton(const char* Prefix, int Number,
                                   const String& Hint, int Tag, bool Placed,
                                   const TNotifyEvent& OnClick,
                                   bool GlyphOptional) {
  String glyph = Prefix;
  glyph += std::to_string(Number);
  auto* b = new TSpeedButton(this);
  b->SetShowHint(true);
  b->SetHint(Hint);
  b->SetTag(Tag);
  b->OnClick = OnClick;
  try {
    b->Glyph()->LoadFromResourceName(glyph);
  } catch (const EResNotFound&) {
    if (!GlyphOptional) throw;
  }
  if (Placed) b->SetParent(this);
  return b;
}
