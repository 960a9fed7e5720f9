// TMacroForm: the macro editor window. Macros are text files <name>.cmf in
// one folder, the macro directory; the editor picks one in its combo box,
// edits it in its memo, and creates, loads, saves, deletes and runs macros
// from its tool bar. A run compiles the memo's lines with the macro
// component, which sees the form's components by name and itself as
// "Self".
//
// Directory: empty (no folder: nothing is listed and nothing is written)
// or a folder path ending in a backslash, as the macro dialog sets it;
// files are <directory><name>.cmf.
//
// New macro names are refused, with a message and nothing written, when
// they are empty, name a macro that exists (compared without case, as the
// file system compares), or could leave the folder or are no file name:
// path separators, "..", characters that file names cannot hold, or a
// device name of the system (CON, NUL, COM1...).
//
// Errors: a missing or unreadable macro file raises EFOpenError from the
// load (combo change, InitCombo) and EFCreateError from a save; a compile
// or run error of a macro propagates from the run as the macro component
// raises it. Button handlers run from the message loop, which hands such
// errors to the application's exception handler.
//
// Ownership: the form owns its controls, dialogs and macro component. The
// objects a macro reaches by name must live while it runs. Windows only.
#pragma once

#include "platform/vcl/ui/TForm.h"

class TComboBox;
class TFileListBox;
class TFontDialog;
class TLVComp;
class TListBox;
class TMemo;
class TOpenDialog;
class TPanel;
class TStatusBar;
class TToolBar;
class TToolButton;

class TMacroForm : public TForm {
  VCL_DECLARE_CLASS(TMacroForm)
 public:
  explicit TMacroForm(TComponent* AOwner);
  ~TMacroForm() override;

  // The controls, in the order the form holds them.
  TStatusBar* StatusBar1 = nullptr;
  TToolBar* ToolBar1 = nullptr;
  TComboBox* ComboBox1 = nullptr;
  TToolButton* NewMacroBtn = nullptr;
  TToolButton* LoadFromFileBtn = nullptr;
  TToolButton* SaveMacroBtn = nullptr;
  TToolButton* DeleteMacroBtn = nullptr;
  TToolButton* RunBtn = nullptr;
  TToolButton* FontBtn = nullptr;
  TPanel* LeftStrip = nullptr;
  TMemo* Memo = nullptr;
  TListBox* proclist = nullptr;
  TFileListBox* FileListBox1 = nullptr;
  TOpenDialog* OpenDialog1 = nullptr;
  TFontDialog* FontDialog1 = nullptr;

  const String& Directory() const { return FDirectory; }
  void SetDirectory(const String& Value) { FDirectory = Value; }
  // The current macro; empty while none is chosen.
  const String& MacroName() const { return FMacroName; }
  TLVComp* Macro() const { return FMacro; }

  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  // Lists the directory's macros in the combo box, in listing order.
  void UpdateCombo();
  // Chooses the first macro (when there is one) and loads it.
  void InitCombo();
  void ComboBox1Change(TObject* Sender);
  void NewMacroClick(TObject* Sender);
  void LoadFromFileClick(TObject* Sender);
  void SaveMacroClick(TObject* Sender);
  void DeleteMacroClick(TObject* Sender);
  void RunClick(TObject* Sender);
  void FontClick(TObject* Sender);
  void memoKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void proclistKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void proclistExit(TObject* Sender);

  // Why Name cannot name a new macro now, or "" when it can.
  String NewNameError(const String& Name);

  void WndProc(TMessage& Message) override;

 private:
  String MacroFile(const String& Name) const;
  void LoadMacro(const String& Name);
  String FDirectory;
  String FMacroName;
  TLVComp* FMacro = nullptr;  // owned as a component of the form
};

// Why Name cannot be the name part of a file in a folder ("" when it can):
// empty, a path separator, "..", a character that file names cannot hold,
// or a device name of the system.
String FileNameError(const String& Name);
