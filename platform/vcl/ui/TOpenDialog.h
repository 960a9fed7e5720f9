// The system's open and save file dialogs (GetOpenFileNameA,
// GetSaveFileNameA) as components.
//
// Execute runs the dialog modally and returns whether the user confirmed
// (a dialog the system cannot make, e.g. for a missing template, raises
// Exception); FileName then holds the chosen path (the first one when
// several were chosen) and Files() every chosen path. The explorer-style dialog is run
// with a hook: while it is on the screen, Handle() is the hook's child
// dialog (the window of the dialog template when one is set, where a
// subclass places its own controls) and DialogHandle() the system dialog
// around it; both are null otherwise. The hook calls the virtual DoShow
// (the dialog is initialised), DoSelectionChange, DoFolderChange and
// DoClose (the dialog is being destroyed); each raises its event. While the
// dialog is shown, FileName() asks the dialog for the path of the current
// selection.
//
// An exception thrown by an override or an event handler while the dialog
// is shown cancels the dialog and is rethrown by Execute; DoClose still
// runs, the other Do* methods no longer do.
//
// With ofOldStyleDialog (or NewStyleControls off) the old dialog is run
// without hook or template: none of the Do* methods is called.
//
// Published (so form files set them): DefaultExt, FileName, Filter,
// FilterIndex, InitialDir, Options, Title, OnClose, OnShow, OnFolderChange
// and OnSelectionChange; the save and picture dialogs inherit them.
#pragma once

#include <windows.h>

#include <exception>

#include "platform/vcl/core/TComponent.h"
#include "platform/vcl/core/TEvent.h"
#include "platform/vcl/core/TSet.h"
#include "platform/vcl/core/TStrings.h"

enum TOpenOption {
  ofReadOnly,
  ofOverwritePrompt,
  ofHideReadOnly,
  ofNoChangeDir,
  ofShowHelp,
  ofNoValidate,
  ofAllowMultiSelect,
  ofExtensionDifferent,
  ofPathMustExist,
  ofFileMustExist,
  ofCreatePrompt,
  ofShareAware,
  ofNoReadOnlyReturn,
  ofNoTestFileCreate,
  ofNoNetworkButton,
  ofNoLongNames,
  ofOldStyleDialog,
  ofNoDereferenceLinks,
  ofEnableIncludeNotify,
  ofEnableSizing
};
using TOpenOptions = TSet<TOpenOption>;

// Whether dialogs use the explorer style (with hook and template); true
// unless an application turns it off.
extern bool NewStyleControls;

class TOpenDialog : public TComponent {
  VCL_DECLARE_CLASS(TOpenDialog)
 public:
  explicit TOpenDialog(TComponent* AOwner);
  ~TOpenDialog() override;

  // Runs the open dialog (GetOpenFileNameA).
  virtual bool Execute();

  const String& Title() const { return FTitle; }
  void SetTitle(const String& Value) { FTitle = Value; }
  // "Description|pattern|Description|pattern..."
  const String& Filter() const { return FFilter; }
  void SetFilter(const String& Value) { FFilter = Value; }
  // 1-based index into the filter's pairs; set to the user's choice.
  int FilterIndex() const { return FFilterIndex; }
  void SetFilterIndex(int Value) { FFilterIndex = Value; }
  const String& InitialDir() const { return FInitialDir; }
  void SetInitialDir(const String& Value) { FInitialDir = Value; }
  const String& DefaultExt() const { return FDefaultExt; }
  void SetDefaultExt(const String& Value) { FDefaultExt = Value; }
  String FileName() const;
  void SetFileName(const String& Value) { FFileName = Value; }
  // The paths chosen by the last confirmed Execute; the dialog owns it.
  TStrings* Files() { return &FFiles; }
  TOpenOptions Options() const { return FOptions; }
  void SetOptions(TOpenOptions Value) { FOptions = Value; }

  // The dialog template resource (a child dialog put into the explorer
  // dialog; its control 1119, stc32, stands for the standard controls);
  // empty for none. It is looked up in TemplateInstance, by default the
  // module this code is linked into.
  const String& Template() const { return FTemplate; }
  void SetTemplate(const String& Value) { FTemplate = Value; }
  HINSTANCE TemplateInstance() const { return FTemplateInstance; }
  void SetTemplateInstance(HINSTANCE Value) { FTemplateInstance = Value; }

  HWND Handle() const { return FHandle; }
  HWND DialogHandle() const { return FHandle ? GetParent(FHandle) : nullptr; }

  TNotifyEvent OnShow;
  TNotifyEvent OnClose;
  TNotifyEvent OnSelectionChange;
  TNotifyEvent OnFolderChange;

 protected:
  virtual void DoShow();
  virtual void DoClose();
  virtual void DoSelectionChange();
  virtual void DoFolderChange();

  // Runs the given system function over the dialog's settings and takes
  // over the result.
  bool DoExecute(BOOL(WINAPI* Func)(LPOPENFILENAMEA));

 private:
  static UINT_PTR CALLBACK HookProc(HWND Wnd, UINT Msg, WPARAM WParam,
                                    LPARAM LParam);
  void Guarded(void (TOpenDialog::*Step)());
  void TakeResult(const char* Buffer, const OPENFILENAMEA& Ofn);

  String FTitle;
  String FFilter;
  int FFilterIndex = 1;
  String FInitialDir;
  String FDefaultExt;
  String FFileName;
  TStringList FFiles;
  TOpenOptions FOptions{ofHideReadOnly, ofEnableSizing};
  String FTemplate;
  HINSTANCE FTemplateInstance = nullptr;
  HWND FHandle = nullptr;
  std::exception_ptr FFailure;
};

// The save dialog (GetSaveFileNameA) over the same settings.
class TSaveDialog : public TOpenDialog {
  VCL_DECLARE_CLASS(TSaveDialog)
 public:
  explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}
  bool Execute() override;
};

// An open dialog whose filter defaults to the picture files the library
// reads (bitmaps, icons, metafiles).
class TOpenPictureDialog : public TOpenDialog {
  VCL_DECLARE_CLASS(TOpenPictureDialog)
 public:
  explicit TOpenPictureDialog(TComponent* AOwner);
};
