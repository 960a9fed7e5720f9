/*
 * Connects a modify form with the document of the bound editor. SyncronizeContext copies the
 * selection's font, pen, row and brush attributes into the form's controls, holding the form's
 * Updating flag so that the filling isn't taken for user input. The form's commands come back
 * through ModifyForm::OnCommand to GetCommand, which turns each number into a document call. The
 * form can be freed before the component, so code that uses FForm checks it for null first.
 */
#include "lintrova/ui/LVModifyDlg.h"

#include "lintrova/ui/ModifyForm.h"
#include "lintrova/ui/StyleCombos.h"
#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TypInfo.h"
#include "platform/vcl/ui/TPanel.h"
#include "platform/vcl/ui/TStdCtrls.h"

VCL_DEFINE_CLASS_PROPS(TLVModifyDlg, TDlgBase, &TLVModifyDlg::DescribeProps)

void TLVModifyDlg::DescribeProps(TMetaClass& C) {
  using D = TLVModifyDlg;
  C.AddProp(MakeProp<D>("CadControl", tkClass, "TLintrova", &D::CadControl,
                        &D::SetControl));
  // No setter is given, so Visible can be read but not assigned.
  C.AddProp(MakeProp<D>("Visible", tkEnumeration, "Boolean", &D::Visible));
}

namespace {
TModifyCommandEvent Receiver(TLVModifyDlg* Dlg) {
  return TModifyCommandEvent::Bind<&TLVModifyDlg::GetCommand>(Dlg);
}
}  // namespace

TLVModifyDlg::TLVModifyDlg(TComponent* AOwner)
    : TDlgBase(AOwner), FForm(new TModifyForm(this)) {
  // OnCommand is a single shared variable: when a second dialog is constructed, it takes over the
  // commands from the first.
  ModifyForm::OnCommand = Receiver(this);
}

TLVModifyDlg::~TLVModifyDlg() {
  ReleaseCommand(ModifyForm::OnCommand, this);
}

void TLVModifyDlg::Notification(TComponent* AComponent, TOperation Operation) {
  TDlgBase::Notification(AComponent, Operation);
  // The form may be freed on its own; clearing the pointer here is what makes the null checks
  // elsewhere work.
  if (Operation == opRemove && AComponent == FForm) FForm = nullptr;
}

bool TLVModifyDlg::Visible() const {
  return FForm && FForm->Visible();
}

void TLVModifyDlg::Syncronize() {
  if (Visible()) SyncronizeContext();
}

void TLVModifyDlg::Show() {
  // Filled before it is shown, because Syncronize skips a hidden form and its values may be out of
  // date.
  SyncronizeContext();
  if (FForm) FForm->Show();
}

void TLVModifyDlg::SyncronizeContext() {
  TLintrova* cad = CadControl();
  if (!cad || !FForm) return;
  TModifyForm* f = FForm;
  // Setting the controls must not send their commands back.
  const bool updating = f->Updating;
  f->Updating = true;
  try {
    TFont* font = cad->Document().GetSlcFont();
    TFont* sample = f->SamplePanel->Font();
    sample->Assign(font ? *font : *cad->Font());
    f->FontCombo->SetItemIndex(f->FontCombo->IndexOfItem(sample->Name()));
    const TFontStyles s = sample->Style();
    // Item 0 is plain, 1 bold, 2 italic and 3 both.
    int style = 0;
    if (s.Contains(fsBold)) style = 1;
    if (s.Contains(fsItalic)) style = s.Contains(fsBold) ? 3 : 2;
    f->StyleCombo->SetItemIndex(style);
    f->SetSizeText(IntToStr(sample->Size()));
    f->FColorCombo->SetSelection(sample->Color());
    f->UnderlineCheck->SetChecked(s.Contains(fsUnderline));
    f->StrikeoutCheck->SetChecked(s.Contains(fsStrikeOut));
    const int cs = ModifyForm::CharsetIndex(sample->Charset());
    // A character set missing from the list leaves the box as it was.
    if (cs >= 0) f->CharsetCombo->SetItemIndex(cs);

    const int penStyle = cad->Document().GetSlcPenStyle();
    f->PenStyleCombo->SetItemIndex(penStyle);
    const int penWidth = cad->Document().GetSlcPenWidth();
    // Items start at width 1, so width 5 is item 4; a negative, mixed width empties the box.
    f->PenWidthCombo->SetItemIndex(penWidth < 0 ? -1 : penWidth - 1);
    f->RowCombo->SetItemIndex(cad->Document().GetSlcRowStyle());
    f->BrushStyleCombo->SetItemIndex(cad->Document().GetSlcBrushStyle());

    TModifyForm::ShowSwatch(f->PenColorPanel, f->PenSwatch,
                            cad->Document().GetSlcPenColor());
    TModifyForm::ShowSwatch(f->BrushColorPanel, f->BrushSwatch,
                            cad->Document().GetSlcBrushColor());
  } catch (...) {
    f->Updating = updating;
    throw;
  }
  f->Updating = updating;
}

void TLVModifyDlg::GetCommand(int comId, const String& Values, int ValueI,
                              TFontStyles) {
  TLintrova* cad = CadControl();
  if (!cad) return;
  TLVDrawingDoc& doc = cad->Document();
  switch (comId) {
    case 1:
      doc.setPenStyle(ValueI);
      break;
    case 2:
      doc.setPenWidth(ValueI);
      break;
    case 3:
      doc.setPenColor(ValueI);
      break;
    case 4:
      doc.setBrushColor(ValueI);
      break;
    case 5:
      doc.setBrushStyle(ValueI);
      break;
    case 6:
      doc.setRowStyle(ValueI);
      break;
    case 7:
      doc.ModifyTextandFont(mmFontName, 0, Values, TFontStyles());
      break;
    case 8:
      doc.ModifyTextandFont(mmFontColor, ValueI, "", TFontStyles());
      break;
    case 9:
      // The whole style comes from the sample panel's font, so this command needs the form to
      // exist still.
      if (FForm)
        doc.ModifyTextandFont(mmFontStyle, 0, "",
                              FForm->SamplePanel->Font()->Style());
      break;
    case 10:
      doc.ModifyTextandFont(mmFontSize, ValueI, "", TFontStyles());
      break;
    case 11:
      doc.ModifyTextandFont(mmFontCs, ValueI, "", TFontStyles());
      break;
    default:
      break;
  }
}
