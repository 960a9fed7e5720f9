/*
 * Builds a macro editing window in code and moves text between its memo and the .cmf files of one
 * folder. The constructor creates the controls and ends in FormCreate, which finishes the memo and
 * creates the macro component. FDirectory and FMacroName are the state the handlers share:
 * MacroFile joins them into a path, and while FMacroName is empty, saving and deleting do nothing.
 * The caller sets the directory, then calls UpdateCombo before InitCombo, since InitCombo looks
 * only at the items already in the combo box. A second path runs from a key in the memo to
 * proclist, whose chosen line comes back through the clipboard.
 */
#include "lintrova/ui/PasEdit.h"

#include <windows.h>

#include <cctype>
#include <cstring>

#include "lintrova/macro/Lvcomp.h"
#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/ui/TComCtrls.h"
#include "platform/vcl/ui/TComboBox.h"
#include "platform/vcl/ui/TDialogs.h"
#include "platform/vcl/ui/TFileListBox.h"
#include "platform/vcl/ui/TOpenDialog.h"
#include "platform/vcl/ui/TPanel.h"
#include "platform/vcl/ui/TStdCtrls.h"

VCL_DEFINE_CLASS(TMacroForm, TForm)

namespace {

// These lines fill proclist and are pasted into the memo exactly as written here.
const char* const kPickLines[] = {
    "procedure FormCreate(Sender: TObject);",
    "procedure ComboBox2Change(Sender: TObject);",
    "procedure memoKeyDown(Sender: TObject; var Key: Word;",
    "procedure proclistExit(Sender: TObject);",
    "procedure proclistKeyDown(Sender: TObject; var Key: Word;",
};

// The clipboard's text becomes Text (CF_TEXT); false when the clipboard
// cannot be had.
bool PutOnClipboard(HWND Owner, const String& Text) {
  if (!OpenClipboard(Owner)) return false;
  // Emptying also makes Owner the clipboard's owner, which SetClipboardData relies on.
  EmptyClipboard();
  // CF_TEXT data must end in a zero byte, hence the extra one, and the clipboard takes only
  // movable memory.
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, Text.size() + 1);
  bool done = false;
  if (mem) {
    if (void* p = GlobalLock(mem)) {
      std::memcpy(p, Text.c_str(), Text.size() + 1);
      GlobalUnlock(mem);
      done = SetClipboardData(CF_TEXT, mem) != nullptr;
    }
    // Once SetClipboardData succeeds the system owns the block, so it is freed here only when the
    // hand-over failed.
    if (!done) GlobalFree(mem);
  }
  CloseClipboard();
  return done;
}

// Tool buttons and separators are named ToolButton1, 2... in bar order.
TToolButton* NewToolButton(TToolBar* Bar, TMacroForm* Form) {
  auto* b = new TToolButton(Form);
  // The search runs before the new button has a name, so it finds the first free number: with
  // ToolButton1 to ToolButton3 present, n ends at 4.
  int n = 1;
  while (Form->FindComponent("ToolButton" + IntToStr(n))) ++n;
  b->SetName("ToolButton" + IntToStr(n));
  return b;
}

// The caption is the hint's first word, so that the bar holds every button.
TToolButton* AddButton(TToolBar* Bar, const String& Hint, TNotifyEvent Click,
                       TMacroForm* Form) {
  TToolButton* b = NewToolButton(Bar, Form);
  b->SetHint(Hint);
  // "Load From File" has its first space at 4 and gives "Load"; "Run" has none, so find returns
  // npos and the whole hint is used.
  b->SetCaption(Hint.substr(0, Hint.find(' ')));
  b->OnClick = Click;
  b->SetParent(Bar);
  return b;
}

void AddSeparator(TToolBar* Bar, TMacroForm* Form) {
  TToolButton* s = NewToolButton(Bar, Form);
  s->SetStyle(tbsSeparator);
  s->SetParent(Bar);
}

}  // namespace

String FileNameError(const String& Name) {
  const String invalid = "\"" + Name + "\" is not a valid name";
  if (Name.empty()) return "A name is needed";
  // Two dots are refused anywhere, so "a..b" fails as well as "..\a".
  if (Name.find("..") != String::npos) return invalid;
  // The bytes are read unsigned so that characters above 127 do not count as below 32. The test
  // for control characters must come first: strchr would also match a zero byte, as the end of its
  // list.
  for (unsigned char c : Name)
    if (c < 32 || std::strchr("\\/:*?\"<>|", c)) return invalid;
  // The system's device names stay devices whatever extension follows.
  String stem = AnsiUpperCase(Name.substr(0, Name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  // The stem is the upper-cased part before the first dot, without trailing spaces, so "con.txt"
  // is compared as "CON".
  for (const char* device : {"CON", "PRN", "AUX", "NUL"})
    if (stem == device) return invalid;
  // Only the digits 1 to 9 make a device: "lpt1" is refused, while "COM0" and "COM10" pass.
  if (stem.size() == 4 &&
      (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) &&
      stem[3] >= '1' && stem[3] <= '9')
    return invalid;
  return String();
}

TMacroForm::TMacroForm(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Lintrova Macro Editor");
  SetBounds(Left(), Top(), 400, 330);
  SetShowHint(true);
  SetFormStyle(fsStayOnTop);

  StatusBar1 = new TStatusBar(this);
  StatusBar1->SetName("StatusBar1");
  StatusBar1->SetParent(this);
  // The two labels are right-aligned so that each ends next to the empty panel that follows it.
  for (const char* text : {"Col", "", "Line", "", ""}) {
    TStatusPanel* p = StatusBar1->Panels()->Add();
    p->SetWidth(50);
    p->SetText(text);
    if (*text) p->SetAlignment(taRightJustify);
  }

  ToolBar1 = new TToolBar(this);
  ToolBar1->SetName("ToolBar1");
  ToolBar1->SetFlat(true);
  ToolBar1->SetShowCaptions(true);
  ToolBar1->SetParent(this);
  ComboBox1 = new TComboBox(this);
  ComboBox1->SetName("ComboBox1");
  ComboBox1->SetStyle(csDropDownList);
  ComboBox1->SetHint("Macro");
  ComboBox1->SetWidth(100);
  ComboBox1->OnChange = TNotifyEvent::Bind<&TMacroForm::ComboBox1Change>(this);
  ComboBox1->SetParent(ToolBar1);
  AddSeparator(ToolBar1, this);
  NewMacroBtn =
      AddButton(ToolBar1, "New Macro",
                TNotifyEvent::Bind<&TMacroForm::NewMacroClick>(this), this);
  LoadFromFileBtn =
      AddButton(ToolBar1, "Load From File",
                TNotifyEvent::Bind<&TMacroForm::LoadFromFileClick>(this), this);
  SaveMacroBtn =
      AddButton(ToolBar1, "Save Macro",
                TNotifyEvent::Bind<&TMacroForm::SaveMacroClick>(this), this);
  AddSeparator(ToolBar1, this);
  DeleteMacroBtn =
      AddButton(ToolBar1, "Delete Macro",
                TNotifyEvent::Bind<&TMacroForm::DeleteMacroClick>(this), this);
  AddSeparator(ToolBar1, this);
  RunBtn = AddButton(ToolBar1, "Run",
                     TNotifyEvent::Bind<&TMacroForm::RunClick>(this), this);
  AddSeparator(ToolBar1, this);
  FontBtn = AddButton(ToolBar1, "Font",
                      TNotifyEvent::Bind<&TMacroForm::FontClick>(this), this);
  AddSeparator(ToolBar1, this);
  AddButton(ToolBar1, "", TNotifyEvent(), this);

  LeftStrip = new TPanel(this);
  LeftStrip->SetName("LeftStrip");
  LeftStrip->SetAlign(alLeft);
  LeftStrip->SetWidth(16);
  LeftStrip->SetParent(this);

  proclist = new TListBox(this);
  proclist->SetName("proclist");
  // The list stays hidden until memoKeyDown shows it.
  proclist->SetVisible(false);
  proclist->SetAlign(alBottom);
  proclist->Font()->SetName("Tahoma");
  proclist->Font()->SetStyle(TFontStyles{fsBold});
  proclist->SetItemHeight(14);
  for (const char* line : kPickLines) proclist->Items()->Add(line);
  proclist->OnKeyDown = TKeyEvent::Bind<&TMacroForm::proclistKeyDown>(this);
  proclist->OnExit = TNotifyEvent::Bind<&TMacroForm::proclistExit>(this);
  proclist->SetParent(this);

  Memo = new TMemo(this);
  Memo->SetName("Memo");
  Memo->SetParent(this);

  FileListBox1 = new TFileListBox(this);
  FileListBox1->SetName("FileListBox1");
  // This box is never shown; UpdateCombo uses it to list the folder, and the mask limits it to
  // macro files.
  FileListBox1->SetVisible(false);
  FileListBox1->SetMask("*.cmf");
  FileListBox1->SetParent(this);

  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->SetName("OpenDialog1");
  FontDialog1 = new TFontDialog(this);
  FontDialog1->SetName("FontDialog1");

  // Called directly, and last, because it works on the Memo created above.
  FormCreate(this);
}

TMacroForm::~TMacroForm() = default;

void TMacroForm::WndProc(TMessage& Message) {
  TForm::WndProc(Message);
  // The inherited handling comes first, so FormShow runs after it. WParam is zero when the window
  // is being hidden.
  if (Message.Msg == WM_SHOWWINDOW && Message.WParam) FormShow(this);
}

void TMacroForm::FormCreate(TObject* Sender) {
  Memo->SetCtl3D(false);
  Memo->SetBorderStyle(bsNone);
  Memo->SetAlign(alClient);
  Memo->Font()->SetName("Tahoma");
  Memo->Font()->SetSize(8);
  Memo->OnKeyDown = TKeyEvent::Bind<&TMacroForm::memoKeyDown>(this);
  FMacro = new TLVComp(this);
  // With both strings empty, a new macro is refused until SetDirectory has been called.
  FMacroName.clear();
  FDirectory.clear();
  SetBounds(Left(), Top(), 400, 330);
}

void TMacroForm::FormShow(TObject* Sender) {
  SetForegroundWindow(Handle());
}

String TMacroForm::MacroFile(const String& Name) const {
  // No separator is added: "C:\m\" and "Macro1" give "C:\m\Macro1.cmf", but "C:\m" would give
  // "C:\mMacro1.cmf".
  return FDirectory + Name + ".cmf";
}

void TMacroForm::LoadMacro(const String& Name) {
  // FMacroName is left to the callers, which set it only after this returns; if the load raises,
  // the former macro stays current.
  Memo->Lines()->LoadFromFile(MacroFile(Name));
}

void TMacroForm::UpdateCombo() {
  ComboBox1->ClearItems();
  // Without a folder there is nothing to list (an empty directory would
  // list the process's current folder).
  if (FDirectory.empty()) return;
  FileListBox1->SetDirectory(FDirectory);
  // Reads the folder again, so that files made or deleted since the last listing are seen even
  // when the path is the same.
  FileListBox1->Update();
  TStrings* files = FileListBox1->Items();
  for (int i = 0; i < files->Count(); ++i) {
    const String& f = files->Strings(i);
    // Cuts off ".cmf": "Macro1.cmf" has 10 characters and keeps 6.
    ComboBox1->AddItem(f.substr(0, f.size() >= 4 ? f.size() - 4 : 0));
  }
}

void TMacroForm::InitCombo() {
  if (ComboBox1->ItemCount() == 0) {
    // No macro is left to be current: a later save must not bring back a
    // deleted one or write into another folder.
    FMacroName.clear();
    return;
  }
  ComboBox1->SetItemIndex(0);
  const String name = ComboBox1->Item(0);
  LoadMacro(name);
  FMacroName = name;
}

void TMacroForm::ComboBox1Change(TObject* Sender) {
  const int i = ComboBox1->ItemIndex();
  if (i < 0) return;
  const String name = ComboBox1->Item(i);
  LoadMacro(name);
  FMacroName = name;
}

String TMacroForm::NewNameError(const String& Name) {
  if (FDirectory.empty()) return "Macro directory is not specified";
  String error = FileNameError(Name);
  if (!error.empty()) return error;
  // The check works on a fresh listing, so calling this rebuilds the combo box even when the name
  // is then refused.
  UpdateCombo();
  for (int i = 0; i < ComboBox1->ItemCount(); ++i)
    if (SameText(ComboBox1->Item(i), Name))
      return "The macro " + ComboBox1->Item(i) + " already exists";
  // Catches a file that exists but that the list box did not report.
  if (FileExists(MacroFile(Name)))
    return "The macro " + Name + " already exists";
  return String();
}

void TMacroForm::NewMacroClick(TObject* Sender) {
  String name = "Macro1";
  // A cancelled box makes no macro, as an empty answer.
  if (!InputQuery("New Macro", "Enter a name for the new Macro", name)) return;
  if (name.empty()) return;
  const String error = NewNameError(name);
  if (!error.empty()) {
    MessageDlg(error, mtError, TMsgDlgButtons{mbOK}, 0);
    return;
  }
  Memo->Lines()->Clear();
  // The empty file must exist before UpdateCombo runs, or the new name would not be in the list to
  // be selected below.
  Memo->Lines()->SaveToFile(MacroFile(name));
  FMacroName = name;
  UpdateCombo();
  ComboBox1->SetItemIndex(ComboBox1->IndexOfItem(name));
}

void TMacroForm::LoadFromFileClick(TObject* Sender) {
  // Only the memo's text is replaced. FMacroName stays, so a later save writes this text into the
  // current macro's file.
  if (OpenDialog1->Execute())
    Memo->Lines()->LoadFromFile(OpenDialog1->FileName());
}

void TMacroForm::SaveMacroClick(TObject* Sender) {
  if (FMacroName.empty()) return;
  Memo->Lines()->SaveToFile(MacroFile(FMacroName));
}

void TMacroForm::DeleteMacroClick(TObject* Sender) {
  if (FMacroName.empty()) return;
  if (MessageDlg("The macro " + FMacroName + " will be deleted", mtConfirmation,
                 TMsgDlgButtons{mbOK, mbCancel}, 0) != mrOk)
    return;
  // Cleared here because InitCombo loads nothing when no macro is left.
  Memo->Lines()->Clear();
  const String file = MacroFile(FMacroName);
  // A file that is already gone counts as deleted; the error is raised only when it is still
  // there.
  if (!DeleteFileA(file.c_str()) && FileExists(file))
    throw EInOutError("The macro file " + file + " cannot be deleted");
  UpdateCombo();
  InitCombo();
}

void TMacroForm::RunClick(TObject* Sender) {
  // The script comes from the memo, so edits not yet saved run too. It must be set before Compile,
  // and compiled before Run.
  FMacro->SetScript(Memo->Lines());
  FMacro->Compile("Self", FMacro);
  FMacro->Run();
}

void TMacroForm::FontClick(TObject* Sender) {
  if (FontDialog1->Execute()) Memo->Font()->Assign(*FontDialog1->Font());
}

void TMacroForm::memoKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
  // Letter keys have the code of their capital, so this is Ctrl+Shift+A. Key is zeroed to mark the
  // keystroke as handled.
  if (Key == 'A' && Shift.Contains(ssCtrl) && Shift.Contains(ssShift)) {
    Key = 0;
    proclist->SetVisible(true);
    // The list is made visible first, since a hidden control cannot take the focus.
    proclist->SetFocus();
  }
}

void TMacroForm::proclistKeyDown(TObject* Sender, WORD& Key,
                                 TShiftState Shift) {
  if (Key == VK_RETURN) {
    const int i = proclist->ItemIndex();
    // Without a chosen line the key is passed on and the list stays open.
    if (i < 0) return;
    Key = 0;
    const String line = proclist->Items()->Strings(i);
    proclist->SetVisible(false);
    // WM_PASTE inserts at the caret or replaces the selection. The line also stays on the
    // clipboard in place of what was there.
    if (PutOnClipboard(Handle(), line))
      SendMessageA(Memo->Handle(), WM_PASTE, 0, 0);
    Memo->SetFocus();
  } else if (Key == VK_ESCAPE) {
    Key = 0;
    proclist->SetVisible(false);
    Memo->SetFocus();
  }
}

void TMacroForm::proclistExit(TObject* Sender) {
  // Covers leaving the list by other ways than Enter or Escape, such as a click in the memo.
  proclist->SetVisible(false);
}
