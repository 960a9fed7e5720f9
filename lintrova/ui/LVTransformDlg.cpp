/*
 * Carries numeric commands from a transform form to the drawing of the bound editor. The form
 * calls the shared TransFormu::OnCommand, which the constructor binds to GetCommand; that picks
 * the document operation by comId and repaints the editor. The form may be freed before the
 * component, so FForm is tested before use and Notification clears it.
 */
#include "lintrova/ui/LVTransformDlg.h"

#include "lintrova/ui/TransFormu.h"
#include "platform/vcl/core/TypInfo.h"
#include "platform/vcl/ui/TApplication.h"

VCL_DEFINE_CLASS_PROPS(TLVTransformDlg, TDlgBase,
                       &TLVTransformDlg::DescribeProps)

void TLVTransformDlg::DescribeProps(TMetaClass& C) {
  using D = TLVTransformDlg;
  C.AddProp(MakeProp<D>("CadControl", tkClass, "TLintrova", &D::CadControl,
                        &D::SetControl));
}

TLVTransformDlg::TLVTransformDlg(TComponent* AOwner)
    : TDlgBase(AOwner), FForm(new TTransForm(this)) {
  // There is one receiver for all forms, so the component made last gets the commands of earlier
  // forms too.
  TransFormu::OnCommand =
      TTransCommandEvent::Bind<&TLVTransformDlg::GetCommand>(this);
  FDialogWindow = FForm->Handle();
  Application->DialogHandle = FDialogWindow;
}

TLVTransformDlg::~TLVTransformDlg() {
  ReleaseCommand(TransFormu::OnCommand, this);
  ReleaseDialogHandle();
}

void TLVTransformDlg::ReleaseDialogHandle() {
  // Compares the saved handle, not FForm->Handle(), so it needs no live form; a second call finds
  // FDialogWindow null and does nothing.
  if (Application && FDialogWindow &&
      Application->DialogHandle == FDialogWindow)
    Application->DialogHandle = nullptr;
  FDialogWindow = nullptr;
}

void TLVTransformDlg::Notification(TComponent* AComponent,
                                   TOperation Operation) {
  TDlgBase::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FForm) {
    ReleaseDialogHandle();
    FForm = nullptr;
  }
}

void TLVTransformDlg::Syncronize() {
  if (FForm && FForm->Visible()) SyncronizeContext();
}

void TLVTransformDlg::Show() {
  SyncronizeContext();
  if (FForm) FForm->Show();
}

void TLVTransformDlg::GetCommand(int comId, int Value1, int Value2, int Value3,
                                 int Value4) {
  TLintrova* cad = CadControl();
  if (!cad) return;
  TLVDrawingDoc& doc = cad->Document();
  const int active = doc.ActiveLayer();
  switch (comId) {
    case 0:
      doc.MoveSelection(Value1, Value2);
      break;
    case 1:
      doc.DuplicateSelection(Value1, Value2);
      break;
    // For example (2, 200, 100, 2, 3) passes 3 columns, then 2 rows: copies at x 0, 200, 400 and y
    // 0, 100.
    case 2:
      // The form sends rows before columns; the control takes columns
      // (copies along x) first.
      doc.ArrayRectSelection(active, Value1, Value2, Value4, Value3);
      break;
    // Value3 is the angle: 900 is a quarter turn.
    case 3:
      doc.RotateSelection(active, Value3, TPoint(Value1, Value2));
      break;
    case 4:
      doc.ArrayPolarSelection(active, TPoint(Value1, Value2), Value3);
      break;
    case 5:
      doc.ScaleSelection(active, Value3, Value4, TPoint(Value1, Value2));
      break;
    default:
      break;
  }
  cad->Refresh();
}
