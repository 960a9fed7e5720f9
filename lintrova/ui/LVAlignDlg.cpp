/*
 * Connects the align form to the bound editor: the constructor makes the form and takes over the
 * unit's command event, GetCommand performs what arrives on the active layer, and the destructor
 * gives the event up.
 */
#include "lintrova/ui/LVAlignDlg.h"

VCL_DEFINE_CLASS_PROPS(TLVAlignDlg, TDlgBase, &PublishCadControl)

TLVAlignDlg::TLVAlignDlg(TComponent* AOwner)
    : TDlgBase(AOwner), FForm(new TAlignDlgForm(this)) {
  AlignFrm::OnCommand = TCommandEvent::Bind<&TLVAlignDlg::GetCommand>(this);
}

TLVAlignDlg::~TLVAlignDlg() {
  ReleaseCommand(AlignFrm::OnCommand, this);
}

void TLVAlignDlg::Show() {
  SyncronizeContext();
  FForm->Show();
}

void TLVAlignDlg::GetCommand(int comId, const String&, int valueI) {
  TLintrova* c = CadControl();
  if (!c || comId != 0) return;
  // One integer carries both choices, horizontal in the tens and vertical in the units: 23 gives h
  // = 2 and v = 3.
  const int h = valueI / 10, v = valueI % 10;
  if (h < haNoChange || h > haDistHorz || v < vaNoChange || v > vaDistVert)
    return;
  c->Document().AlignSelection(c->Document().ActiveLayer(),
                               static_cast<THorzAligns>(h),
                               static_cast<TVertAligns>(v));
}
