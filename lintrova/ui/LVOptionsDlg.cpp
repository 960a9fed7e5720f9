/*
 * Ties the options form to the bound editor in both directions. Edits in the form arrive through
 * the global OptionsFrm::OnCommand as an id with a text or a number, and GetCommand turns them
 * into calls of editor setters. SyncronizeContext goes the other way and copies the editor's
 * settings into the controls. Without a bound editor both do nothing.
 */
#include "lintrova/ui/LVOptionsDlg.h"

#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/ui/TStdCtrls.h"

VCL_DEFINE_CLASS_PROPS(TLVOptionsDlg, TDlgBase, &PublishCadControl)

namespace {

// List index <-> guide trace: "90º", "60º", "45º", "30º", "None".
constexpr TGuideTraces kTraces[] = {gtNinty, gtSixty, gtFortyFive, gtThirty,
                                    gtNone};

// A trace that is not in the table falls back to 4, the "None" row; gtFortyFive gives 2.
int TraceIndex(TGuideTraces T) {
  for (int i = 0; i < 5; ++i)
    if (kTraces[i] == T) return i;
  return 4;
}

}  // namespace

TLVOptionsDlg::TLVOptionsDlg(TComponent* AOwner)
    : TDlgBase(AOwner), FForm(new TOptionsDlg(this)) {
  // The event holds one receiver, so the component made last takes the commands.
  OptionsFrm::OnCommand = TCommandEvent::Bind<&TLVOptionsDlg::GetCommand>(this);
}

TLVOptionsDlg::~TLVOptionsDlg() {
  ReleaseCommand(OptionsFrm::OnCommand, this);
}

void TLVOptionsDlg::Syncronize() {
  if (FForm->Visible()) SyncronizeContext();
}

void TLVOptionsDlg::Show() {
  SyncronizeContext();
  FForm->Show();
}

void TLVOptionsDlg::SyncronizeContext() {
  TLintrova* c = CadControl();
  if (!c) return;
  TOptionsDlg* f = FForm;
  // The old flag is put back at the end, so a refill inside another fill does not clear it too
  // early.
  const bool filling = f->Filling;
  f->Filling = true;
  f->GridsBox->SetChecked(c->Grids());
  f->GuidesBox->SetChecked(c->GuidesVisible());
  f->RulerBox->SetChecked(c->RulerVisible());
  f->SnapGuidesBox->SetChecked(c->SnapToGuides());
  f->SnapGridsBox->SetChecked(c->SnapToGrids());
  f->SnapObjectBox->SetChecked(c->SnapToNearPoint());
  f->Edit1->SetText(IntToStr(c->GridStep()));
  f->Edit2->SetText(IntToStr(c->Scale()));
  f->Edit3->SetText(IntToStr(c->Document().MapScale));
  f->GridColorPanel->SetColor(c->GridColor());
  f->GuideColorPanel->SetColor(c->GuideColor());
  f->ComboBox1->SetItemIndex(TraceIndex(c->GuideTrace()));
  f->Filling = filling;
}

void TLVOptionsDlg::GetCommand(int comId, const String& values, int valueI) {
  TLintrova* c = CadControl();
  if (!c) return;
  const bool on = valueI == 1;
  switch (comId) {
    case 0:
      c->setGrids(on);
      break;
    case 1:
      // StrToInt runs before the setter, so a bad text raises while the step is still the old one.
      c->setGStep(StrToInt(values));
      break;
    case 2:
      c->setGColor(static_cast<TColor>(valueI));
      break;
    case 3:
      c->setGuides(on);
      break;
    case 4:
      c->setGuideColor(static_cast<TColor>(valueI));
      break;
    case 5:
      // The index is checked because it subscripts kTraces; -1, a list without a selection, is
      // ignored.
      if (valueI >= 0 && valueI < 5) c->setGTrace(kTraces[valueI]);
      break;
    case 6:
      c->setRulerVisible(on);
      break;
    case 7:
      c->setSnapToGuides(on);
      break;
    case 8:
      c->setSnapToGrids(on);
      break;
    case 9:
      c->setSnapToNPoint(on);
      break;
    case 10:
      c->SetScale(StrToInt(values));
      break;
    case 11:
      c->Document().SetMapScale(StrToInt(values));
      break;
    default:
      break;
  }
}
