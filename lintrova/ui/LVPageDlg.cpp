/*
 * Carries page settings between the page form and the bound editor. A change in the form comes in
 * through PageFrm::OnCommand and GetCommand passes it to an editor setter; SyncronizeContext
 * writes the editor's values back, so a new layout also shows the size it brought.
 */
#include "lintrova/ui/LVPageDlg.h"

#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/ui/TStdCtrls.h"

VCL_DEFINE_CLASS_PROPS(TLVPageDlg, TDlgBase, &PublishCadControl)

TLVPageDlg::TLVPageDlg(TComponent* AOwner)
    : TDlgBase(AOwner), FForm(new TPageDlgForm(this)) {
  PageFrm::OnCommand = TCommandEvent::Bind<&TLVPageDlg::GetCommand>(this);
}

TLVPageDlg::~TLVPageDlg() {
  ReleaseCommand(PageFrm::OnCommand, this);
}

void TLVPageDlg::Syncronize() {
  if (FForm->Visible()) SyncronizeContext();
}

void TLVPageDlg::Show() {
  SyncronizeContext();
  FForm->Show();
}

void TLVPageDlg::SyncronizeContext() {
  TLintrova* c = CadControl();
  if (!c) return;
  TPageDlgForm* f = FForm;
  const bool filling = f->Filling;
  f->Filling = true;
  // The enum values serve directly as list rows, so both must keep the same order: plA4 is row 4.
  f->ComboBox1->SetItemIndex(c->PageLayout());
  f->ComboBox2->SetItemIndex(c->PageOrient());
  f->Edit1->SetText(IntToStr(c->WorkWidth()));
  f->Edit2->SetText(IntToStr(c->WorkHeight()));
  f->BackPanel->SetColor(c->BackGround());
  f->Filling = filling;
}

void TLVPageDlg::GetCommand(int comId, const String& values, int valueI) {
  TLintrova* c = CadControl();
  if (!c) return;
  switch (comId) {
    case 0:
      // Checked before the cast, so a value such as 12, past plCustom, leaves the layout alone.
      if (valueI >= plA0 && valueI <= plCustom)
        c->setlayout(static_cast<TPageLayout>(valueI));
      break;
    case 1:
      if (valueI == poLandscape || valueI == poPortrait)
        c->setorient(static_cast<TPageOrient>(valueI));
      break;
    case 2:
      c->setwWidth(StrToInt(values));
      break;
    case 3:
      c->setwHeight(StrToInt(values));
      break;
    case 4:
      c->setBg(static_cast<TColor>(valueI));
      break;
    default:
      break;
  }
}
