/*
 * Turns clicks on six tool buttons into the host's own events. The constructor gives the buttons
 * tags 1 to 6 and binds them all to one handler, which uses the clicked button's tag to pick the
 * event to raise. Hints, tags and the handler's event table therefore have to keep the same order.
 */
#include "lintrova/ui/LVFileBar.h"

#include "platform/vcl/core/TypInfo.h"

VCL_DEFINE_CLASS_PROPS(TLVFileBar, TBarBase, &TLVFileBar::DescribeProps)

const char* const TLVFileBar::Hints[ButtonCount] = {
    "New Drawing",   "Open Drawing",  "Save Drawing",
    "Print Drawing", "Printer Setup", "Print Preview"};

void TLVFileBar::DescribeProps(TMetaClass& C) {
  using B = TLVFileBar;
  C.AddProp(
      MakeProp<B>("Flat", tkEnumeration, "Boolean", &B::Flat, &B::setFlat));
  C.AddProp(MakeEventProp<B>("OnNewClick", "TNotifyEvent", &B::OnNewClick));
  C.AddProp(MakeEventProp<B>("OnOpenClick", "TNotifyEvent", &B::OnOpenClick));
  C.AddProp(MakeEventProp<B>("OnSaveClick", "TNotifyEvent", &B::OnSaveClick));
  C.AddProp(MakeEventProp<B>("OnPrintClick", "TNotifyEvent", &B::OnPrintClick));
  C.AddProp(MakeEventProp<B>("OnPrintSetupClick", "TNotifyEvent",
                             &B::OnPrintSetupClick));
  C.AddProp(
      MakeEventProp<B>("OnPrintPrvClick", "TNotifyEvent", &B::OnPrintPrvClick));
}

TLVFileBar::TLVFileBar(TComponent* AOwner) : TBarBase(AOwner) {
  auto click = TNotifyEvent::Bind<&TLVFileBar::whenclick>(this);
  // Slot 0 stays null so that index and tag agree: n = 3 takes Hints[2], Save Drawing, and is
  // stored in FButtons[3].
  for (int n = 1; n <= ButtonCount; ++n)
    FButtons[n] = MakeButton("FB", n, Hints[n - 1], n, true, click);
  AutoArrangeControls();
}

void TLVFileBar::setFlat(bool Value) {
  FFlat = Value;
  SetButtonsFlat(FButtons, Value);
}

void TLVFileBar::whenclick(TObject* Sender) {
  if (!CadControl()) return;
  TNotifyEvent* events[ButtonCount] = {&OnNewClick,        &OnOpenClick,
                                       &OnSaveClick,       &OnPrintClick,
                                       &OnPrintSetupClick, &OnPrintPrvClick};
  // Tag 4 picks events[3], OnPrintClick; a tag outside 1 to 6 is ignored rather than indexing past
  // the table.
  int n = static_cast<TComponent*>(Sender)->Tag();
  if (n < 1 || n > ButtonCount) return;
  if (events[n - 1]->Assigned()) (*events[n - 1])(this);
}
