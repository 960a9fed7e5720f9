// TLVMacroDialog: the dialog component of the macro editor. It holds the
// macro directory, owns no form of its own but one macro editor
// (TMacroForm) that the application owns, and makes the editor control it
// is bound to the target of the drawing's script routines.
//
// MacroDirectory is empty (no folder) or ends in a backslash: a value
// without one gets one appended; an empty value stays empty, so that no
// macro is ever read from or written to the drive's root. Setting it lists
// the folder's macros in the editor and loads the first; an error while
// doing so (an unreadable file) is swallowed, as the editor's own handlers
// report them when the user acts.
//
// Lifetime: the editor form belongs to the application and lives until it
// ends; the component lets go of it when the form is freed first. Windows
// only.
#pragma once

#include <windows.h>

#include "lintrova/ui/DlgBase.h"

class TMacroForm;

class TLVMacroDialog : public TDlgBase {
  VCL_DECLARE_CLASS(TLVMacroDialog)
 public:
  explicit TLVMacroDialog(TComponent* AOwner);
  ~TLVMacroDialog() override;

  const String& MacroDirectory() const { return FMacroDirectory; }
  void setdirectory(const String& Value);

  // Binds as TDlgBase does; a control (not nil) then becomes the script
  // target.
  void SetControl(TLintrova* Control) override;
  void Syncronize() override {}
  // Without a macro directory only shows "Macro directory is not
  // specified"; otherwise refreshes the editor's list and shows it.
  void Show() override;
  // Whether the editor is visible; Handle is set to its window (made when
  // needed). False and a null handle once the editor is gone.
  bool getVisible(HWND& Handle);

  TMacroForm* Editor() const { return FEditor; }

  void Notification(TComponent* AComponent, TOperation Operation) override;
  static void DescribeProps(TMetaClass& Class);

 private:
  String FMacroDirectory;
  TMacroForm* FEditor = nullptr;
};
