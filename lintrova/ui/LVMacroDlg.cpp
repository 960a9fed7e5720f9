/*
 * Keeps one macro folder and one editor form in step. The folder is stored first, then passed to
 * the form, whose combo is refilled; showing the dialog refills it again, so files added since
 * then can appear. The form may be destroyed before the dialog, so the pointer to it is cleared by
 * a notification and tested before use.
 */
#include "lintrova/ui/LVMacroDlg.h"

#include "lintrova/control/Lvscript.h"
#include "lintrova/ui/PasEdit.h"
#include "platform/vcl/core/TypInfo.h"
#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TDialogs.h"

VCL_DEFINE_CLASS_PROPS(TLVMacroDialog, TDlgBase, TLVMacroDialog::DescribeProps)

void TLVMacroDialog::DescribeProps(TMetaClass& C) {
  C.AddProp(MakeProp<TLVMacroDialog>("MacroDirectory", tkLString, "String",
                                     &TLVMacroDialog::MacroDirectory,
                                     &TLVMacroDialog::setdirectory));
  C.AddProp(MakeProp<TLVMacroDialog>("CadControl", tkClass, "TLintrova",
                                     &TLVMacroDialog::CadControl,
                                     &TLVMacroDialog::SetControl));
}

TLVMacroDialog::TLVMacroDialog(TComponent* AOwner) : TDlgBase(AOwner) {
  FEditor = new TMacroForm(Application);
  // Has the form's destruction reported to Notification; otherwise FEditor would dangle.
  FEditor->FreeNotification(this);
}

TLVMacroDialog::~TLVMacroDialog() {
  // The form can outlive this object and must not notify it afterwards.
  if (FEditor) FEditor->RemoveFreeNotification(this);
}

void TLVMacroDialog::Notification(TComponent* AComponent,
                                  TOperation Operation) {
  TDlgBase::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FEditor) FEditor = nullptr;
}

void TLVMacroDialog::setdirectory(const String& Value) {
  FMacroDirectory = Value;
  // The empty test comes first because back() needs a character; "C:\m" becomes "C:\m\".
  if (!FMacroDirectory.empty() && FMacroDirectory.back() != '\\')
    FMacroDirectory += '\\';
  if (!FEditor) return;
  FEditor->SetDirectory(FMacroDirectory);
  try {
    FEditor->UpdateCombo();
    FEditor->InitCombo();
  } catch (const std::exception&) {
  }
}

void TLVMacroDialog::SetControl(TLintrova* Control) {
  TDlgBase::SetControl(Control);
  // Null leaves the previous script target in place.
  if (Control) SetControlForScripting(Control);
  Syncronize();
}

void TLVMacroDialog::Show() {
  if (FMacroDirectory.empty()) {
    ShowMessage("Macro directory is not specified");
    return;
  }
  if (!FEditor) return;
  FEditor->UpdateCombo();
  FEditor->InitCombo();
  FEditor->Show();
}

bool TLVMacroDialog::getVisible(HWND& Handle) {
  if (!FEditor) {
    Handle = nullptr;
    return false;
  }
  Handle = FEditor->Handle();
  return FEditor->Visible();
}
