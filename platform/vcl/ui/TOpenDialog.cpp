/*
 * Runs the system's open and save dialogs and turns their notifications into events. Each Execute
 * passes its system function to DoExecute, which fills an OPENFILENAMEA from the properties, waits
 * for the dialog to close and lets TakeResult split the answer into file names. Meanwhile HookProc
 * receives the dialog's messages and calls the event steps through Guarded, which keeps a
 * handler's exception in FFailure until the system call has returned. FHandle is set only while a
 * hooked dialog is open.
 */
#include "platform/vcl/ui/TOpenDialog.h"

#include <commdlg.h>

#include <vector>

#include "platform/vcl/core/Exception.h"
#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TypInfo.h"
#include "platform/vcl/ui/TApplication.h"

namespace {

void DescribeOpenDialog(TMetaClass& C) {
  using T = TOpenDialog;
  C.AddProp(MakeProp<T>("DefaultExt", tkLString, "String", &T::DefaultExt,
                        &T::SetDefaultExt));
  C.AddProp(MakeProp<T>("FileName", tkLString, "TFileName", &T::FileName,
                        &T::SetFileName));
  C.AddProp(
      MakeProp<T>("Filter", tkLString, "String", &T::Filter, &T::SetFilter));
  C.AddProp(MakeProp<T>("FilterIndex", tkInteger, "Integer", &T::FilterIndex,
                        &T::SetFilterIndex));
  C.AddProp(MakeProp<T>("InitialDir", tkLString, "String", &T::InitialDir,
                        &T::SetInitialDir));
  C.AddProp(MakeEnumProp<T>("Options", tkSet, "TOpenOptions",
                            {"ofReadOnly",
                             "ofOverwritePrompt",
                             "ofHideReadOnly",
                             "ofNoChangeDir",
                             "ofShowHelp",
                             "ofNoValidate",
                             "ofAllowMultiSelect",
                             "ofExtensionDifferent",
                             "ofPathMustExist",
                             "ofFileMustExist",
                             "ofCreatePrompt",
                             "ofShareAware",
                             "ofNoReadOnlyReturn",
                             "ofNoTestFileCreate",
                             "ofNoNetworkButton",
                             "ofNoLongNames",
                             "ofOldStyleDialog",
                             "ofNoDereferenceLinks",
                             "ofEnableIncludeNotify",
                             "ofEnableSizing"},
                            &T::Options, &T::SetOptions));
  C.AddProp(MakeProp<T>("Title", tkLString, "String", &T::Title, &T::SetTitle));
  C.AddProp(MakeEventProp<T>("OnClose", "TNotifyEvent", &T::OnClose));
  C.AddProp(MakeEventProp<T>("OnShow", "TNotifyEvent", &T::OnShow));
  C.AddProp(
      MakeEventProp<T>("OnFolderChange", "TNotifyEvent", &T::OnFolderChange));
  C.AddProp(MakeEventProp<T>("OnSelectionChange", "TNotifyEvent",
                             &T::OnSelectionChange));
}

}  // namespace

VCL_DEFINE_CLASS_PROPS(TOpenDialog, TComponent, &DescribeOpenDialog)
VCL_DEFINE_CLASS(TSaveDialog, TOpenDialog)
VCL_DEFINE_CLASS(TOpenPictureDialog, TOpenDialog)

bool NewStyleControls = true;

namespace {

// Room for many names chosen at once: the folder, then each name, each
// ended by a NUL, the list ended by a second NUL.
constexpr DWORD kBufferSize = 64 * 1024;

// Names the window property that leads from the dialog window back to its object. HookProc needs
// it because only WM_INITDIALOG brings the OPENFILENAMEA directly as its parameter.
const char kDialogProp[] = "TOpenDialog.Self";

// Finds the module by an address inside it, so code linked into a DLL gets that DLL and not the
// program. The reference count is left alone, so there is nothing to release.
HINSTANCE ThisModule() {
  HMODULE m = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&ThisModule), &m);
  return m;
}

// "A|*.a|B|*.b" becomes "A\0*.a\0B\0*.b\0\0".
std::vector<char> FilterBuffer(const String& Filter) {
  std::vector<char> out(Filter.begin(), Filter.end());
  for (char& c : out)
    if (c == '|') c = '\0';
  // The first NUL ends the last pattern and the second ends the list.
  out.push_back('\0');
  out.push_back('\0');
  return out;
}

// ofOldStyleDialog has no entry, as no flag stands for it: DoExecute honours it by leaving out
// OFN_EXPLORER.
DWORD FlagsOf(TOpenOptions o) {
  static const struct {
    TOpenOption Option;
    DWORD Flag;
  } kFlags[] = {
      {ofReadOnly, OFN_READONLY},
      {ofOverwritePrompt, OFN_OVERWRITEPROMPT},
      {ofHideReadOnly, OFN_HIDEREADONLY},
      {ofNoChangeDir, OFN_NOCHANGEDIR},
      {ofShowHelp, OFN_SHOWHELP},
      {ofNoValidate, OFN_NOVALIDATE},
      {ofAllowMultiSelect, OFN_ALLOWMULTISELECT},
      {ofExtensionDifferent, OFN_EXTENSIONDIFFERENT},
      {ofPathMustExist, OFN_PATHMUSTEXIST},
      {ofFileMustExist, OFN_FILEMUSTEXIST},
      {ofCreatePrompt, OFN_CREATEPROMPT},
      {ofShareAware, OFN_SHAREAWARE},
      {ofNoReadOnlyReturn, OFN_NOREADONLYRETURN},
      {ofNoTestFileCreate, OFN_NOTESTFILECREATE},
      {ofNoNetworkButton, OFN_NONETWORKBUTTON},
      {ofNoLongNames, OFN_NOLONGNAMES},
      {ofNoDereferenceLinks, OFN_NODEREFERENCELINKS},
      {ofEnableIncludeNotify, OFN_ENABLEINCLUDENOTIFY},
      {ofEnableSizing, OFN_ENABLESIZING},
  };
  DWORD flags = 0;
  for (const auto& f : kFlags)
    if (o.Contains(f.Option)) flags |= f.Flag;
  return flags;
}

}  // namespace

TOpenDialog::TOpenDialog(TComponent* AOwner)
    : TComponent(AOwner), FTemplateInstance(ThisModule()) {}

TOpenDialog::~TOpenDialog() = default;

// While the dialog is open this is the path shown in it at the moment; otherwise it is the stored
// name.
String TOpenDialog::FileName() const {
  HWND dlg = DialogHandle();
  if (!dlg) return FFileName;
  char path[MAX_PATH * 4];
  LRESULT n = SendMessageA(dlg, CDM_GETFILEPATH, sizeof path,
                           reinterpret_cast<LPARAM>(path));
  // The message returns the size needed, NUL included, or a negative value on failure. A path
  // needing more than the 1040 bytes here gives an empty string, not a cut one.
  if (n <= 0 || n > static_cast<LRESULT>(sizeof path)) return String();
  return String(path);
}

bool TOpenDialog::Execute() {
  return DoExecute(GetOpenFileNameA);
}

// The strings and buffers that ofn points to must live until Func returns, so they are locals of
// this method or fields of the object. On cancel or failure the file list, FileName and
// FilterIndex keep their old values.
bool TOpenDialog::DoExecute(BOOL(WINAPI* Func)(LPOPENFILENAMEA)) {
  std::vector<char> filter = FilterBuffer(FFilter);
  std::vector<char> buffer(kBufferSize, '\0');
  // copy writes no NUL of its own. The buffer starts zeroed and at most 65534 of its 65536 bytes
  // are filled, so the name always ends properly.
  FFileName.copy(buffer.data(), buffer.size() - 2);

  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  // The owner is disabled while the dialog is up, so the active window is preferred; the
  // application's window stands in when this thread has none.
  HWND owner = GetActiveWindow();
  ofn.hwndOwner = owner ? owner : Application->Handle();
  ofn.lpstrFilter = FFilter.empty() ? nullptr : filter.data();
  ofn.nFilterIndex = FFilterIndex;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = kBufferSize;
  ofn.lpstrInitialDir = FInitialDir.empty() ? nullptr : FInitialDir.c_str();
  ofn.lpstrTitle = FTitle.empty() ? nullptr : FTitle.c_str();
  ofn.lpstrDefExt = FDefaultExt.empty() ? nullptr : FDefaultExt.c_str();
  ofn.Flags = FlagsOf(FOptions);
  // An old-style dialog gets no hook here, so it raises none of the events, and the template is
  // not used for it either.
  if (NewStyleControls && !FOptions.Contains(ofOldStyleDialog)) {
    ofn.Flags |= OFN_EXPLORER | OFN_ENABLEHOOK;
    ofn.lpfnHook = &TOpenDialog::HookProc;
    // Handed back to HookProc in WM_INITDIALOG, which is how it learns which object the dialog
    // belongs to.
    ofn.lCustData = reinterpret_cast<LPARAM>(this);
    if (!FTemplate.empty()) {
      // Checked here: some systems would show the dialog without it.
      if (!FindResourceA(FTemplateInstance, FTemplate.c_str(), RT_DIALOG))
        throw Exception("Dialog template " + FTemplate + " not found");
      ofn.Flags |= OFN_ENABLETEMPLATE;
      ofn.hInstance = FTemplateInstance;
      ofn.lpTemplateName = FTemplate.c_str();
    }
  }

  FFailure = nullptr;
  BOOL ok = Func(&ofn);
  FHandle = nullptr;
  // Comes before the test of ok: a failed handler cancels the dialog, which would otherwise look
  // like the user's own cancel.
  if (FFailure) {
    std::exception_ptr failure = FFailure;
    // Cleared before the throw, so the object keeps no old failure and can be executed again.
    FFailure = nullptr;
    std::rethrow_exception(failure);
  }
  if (!ok) {
    // Cancelled, or the dialog could not be made (a template that is not
    // there, too small a buffer): the latter is no answer of the user's.
    if (DWORD err = CommDlgExtendedError())
      throw Exception("The file dialog failed (error " + IntToStr(err) + ")");
    return false;
  }
  // The filter the user left selected, counted from 1, becomes the starting one next time.
  FFilterIndex = static_cast<int>(ofn.nFilterIndex);
  TakeResult(buffer.data(), ofn);
  return true;
}

// Buffer must end in two NULs when it holds a list, since the scan stops at the empty string
// between them. The folder "C:\pics" followed by "a.bmp" and "b.bmp" gives "C:\pics\a.bmp" and
// "C:\pics\b.bmp".
void TOpenDialog::TakeResult(const char* Buffer, const OPENFILENAMEA& Ofn) {
  FFiles.Clear();
  // Several names come as "folder\0name\0name\0\0" (explorer style; the
  // old style separates them by blanks); a single one as its full path.
  const bool multi = FOptions.Contains(ofAllowMultiSelect);
  // Taken from the flags actually used, because the style depends on NewStyleControls as well as
  // on the options.
  const bool explorer = (Ofn.Flags & OFN_EXPLORER) != 0;
  String first(Buffer);
  // Multi-select may still return one file. Then the byte after the first NUL is zero, and the
  // string is a full path, not a folder.
  if (multi && explorer && Buffer[first.size() + 1] != '\0') {
    String dir = first;
    // A root folder already ends in a backslash and must not get a second one.
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    for (const char* p = Buffer + first.size() + 1; *p;) {
      String name(p);
      FFiles.Add(dir + name);
      p += name.size() + 1;
    }
  } else if (multi && !explorer && first.find(' ') != String::npos) {
    String dir = first.substr(0, first.find(' '));
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    size_t pos = first.find(' ');
    // pos is the blank before the next name: "C:\PICS A.BMP B.BMP" gives the folder "C:\PICS" and
    // then two names. Blanks in a row yield empty names, which are dropped.
    while (pos != String::npos) {
      size_t next = first.find(' ', pos + 1);
      String name = first.substr(
          pos + 1, next == String::npos ? String::npos : next - pos - 1);
      if (!name.empty()) FFiles.Add(dir + name);
      pos = next;
    }
  } else {
    FFiles.Add(first);
  }
  FFileName = FFiles.Count() > 0 ? FFiles[0] : String();
}

void TOpenDialog::Guarded(void (TOpenDialog::*Step)()) {
  // After a failure only DoClose still runs, so that what DoShow set up is
  // undone.
  if (FFailure && Step != &TOpenDialog::DoClose) return;
  // Every event step runs inside this try, whichever notification led to it.
  try {
    (this->*Step)();
  } catch (...) {
    // The exception cannot cross the system dialog's own frames: it ends
    // the dialog and Execute rethrows it (the first one, when several).
    if (FFailure) return;
    // Posted, not sent, so the current notification can finish first. The cancel makes the system
    // function return, and DoExecute then finds the failure.
    FFailure = std::current_exception();
    if (HWND dlg = DialogHandle())
      PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }
}

// Returning 0 leaves a message to the system's own handling.
UINT_PTR CALLBACK TOpenDialog::HookProc(HWND Wnd, UINT Msg, WPARAM,
                                        LPARAM LParam) {
  if (Msg == WM_INITDIALOG) {
    auto* ofn = reinterpret_cast<OPENFILENAMEA*>(LParam);
    auto* self = reinterpret_cast<TOpenDialog*>(ofn->lCustData);
    SetPropA(Wnd, kDialogProp, self);
    self->FHandle = Wnd;
    // Lets the system give the focus to its default control.
    return 1;
  }
  auto* self = static_cast<TOpenDialog*>(GetPropA(Wnd, kDialogProp));
  // Some messages arrive before WM_INITDIALOG has set the property, and there is no object to call
  // for them yet.
  if (!self) return 0;
  switch (Msg) {
    case WM_NOTIFY: {
      auto* n = reinterpret_cast<OFNOTIFYA*>(LParam);
      switch (n->hdr.code) {
        // Sent once the system has finished arranging the controls, so OnShow comes after that and
        // not at WM_INITDIALOG.
        case CDN_INITDONE:
          self->Guarded(&TOpenDialog::DoShow);
          break;
        case CDN_SELCHANGE:
          self->Guarded(&TOpenDialog::DoSelectionChange);
          break;
        case CDN_FOLDERCHANGE:
          self->Guarded(&TOpenDialog::DoFolderChange);
          break;
      }
      break;
    }
    case WM_DESTROY:
      // OnClose runs while FHandle and the property are still in place; they are cleared only
      // afterwards.
      self->Guarded(&TOpenDialog::DoClose);
      RemovePropA(Wnd, kDialogProp);
      self->FHandle = nullptr;
      break;
  }
  return 0;
}

// Like the three steps below, reached through Guarded, so an exception from the handler comes out
// of Execute.
void TOpenDialog::DoShow() {
  OnShow(this);
}
void TOpenDialog::DoClose() {
  OnClose(this);
}
void TOpenDialog::DoSelectionChange() {
  OnSelectionChange(this);
}
void TOpenDialog::DoFolderChange() {
  OnFolderChange(this);
}

// Differs from opening only in the system function; options, events and results take the same
// path.
bool TSaveDialog::Execute() {
  return DoExecute(GetSaveFileNameA);
}

TOpenPictureDialog::TOpenPictureDialog(TComponent* AOwner)
    : TOpenDialog(AOwner) {
  // Five pairs of label and pattern. FilterIndex counts pairs from 1, so 1 is all pictures and 3
  // is icons; semicolons join several patterns in one pair.
  SetFilter(
      "All pictures (*.bmp;*.ico;*.emf;*.wmf)|*.bmp;*.ico;*.emf;*.wmf|"
      "Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico|"
      "Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf");
}
