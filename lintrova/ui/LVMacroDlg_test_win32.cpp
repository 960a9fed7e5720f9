// The macro dialog and its editor in real windows, over macro files in a
// folder of their own: the folder's macros listed and loaded, macros made,
// saved, deleted and run from the editor's buttons, the modal boxes they
// ask answered by messages, and the pick list driven by key messages.
#include "lintrova/ui/LVMacroDlg.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "lintrova/control/Lvscript.h"
#include "lintrova/macro/ECompilerError.h"
#include "lintrova/macro/Lvcomp.h"
#include "lintrova/drawing/TLayer.h"
#include "lintrova/ui/Lvcompinit.h"
#include "lintrova/ui/PasEdit.h"
#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/FileDialogTestSupport.h"
#include "platform/vcl/ui/TComCtrls.h"
#include "platform/vcl/ui/TComboBox.h"
#include "platform/vcl/ui/TDialogs.h"
#include "platform/vcl/ui/TFileListBox.h"
#include "platform/vcl/ui/TOpenDialog.h"
#include "platform/vcl/ui/TStdCtrls.h"
#include "platform/vcl/ui/UiTestSupport.h"

namespace {

// Binary mode keeps each CR LF pair as two bytes, which the tests count on when they compare
// prefixes. A file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// True for a folder as well as a file, since only a failed attribute lookup counts as absence.
bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Answers the next top-level window (a modal box): notes every text it
// shows, types Text into its edit when one is given, and presses the button
// captioned Button. Boxes answered in the order the answers were made.
class BoxAnswer {
 public:
  // The handler captures this object and the Text pointer, so both must stay in place until the
  // box is answered. A null Text leaves the edit alone, while "" is still passed to it as an
  // answer.
  explicit BoxAnswer(std::string Button, const char* Text = nullptr)
      : answer_([this, Button, Text](HWND box) {
          // The texts are read before the button is pressed, because the press may close the box.
          Seen = ui_test::AllText(box);
          if (Text) {
            HWND edit = ui_test::FindChild(box, "TEdit");
            if (!edit) edit = ui_test::FindChild(box, "Edit");
            if (edit) ui_test::TypeText(edit, Text);
          }
          ui_test::PressButton(box, Button);
        }) {}
  bool Answered() const { return answer_.Answered(); }
  bool Showed(const std::string& text) const {
    return Seen.find(text) != std::string::npos;
  }
  // Declared before answer_, so it exists before the handler can write to it and is destroyed
  // after the handler is gone.
  std::string Seen;

 private:
  ui_test::AnswerNextWindow answer_;
};

// Gives each test a new temporary folder, a host form and a dialog owned by that host. The folder
// starts empty and is not yet set on the dialog, so a test can write its macro files before the
// first listing.
class MacroDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializePackageUnits();
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    char dir[MAX_PATH];
    // With 0 as its number the call creates an empty file to reserve a unique name. That file has
    // to go before a folder can take the same name.
    GetTempFileNameA(tmp, "cmf", 0, dir);
    DeleteFileA(dir);
    CreateDirectoryA(dir, nullptr);
    folder = dir;  // without the trailing backslash
    Application->CreateForm(host);
    dialog = new TLVMacroDialog(host);
    editor = dialog->Editor();
    // A fatal failure here skips the test body, so no test runs with a null editor; TearDown still
    // runs.
    ASSERT_NE(editor, nullptr);
  }
  void TearDown() override {
    // Frees the dialog through its owner. The editor belongs to the application and is not freed
    // by this.
    delete host;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      // DeleteFileA fails for the "." and ".." entries, which is ignored. It would fail for a
      // subfolder too, and RemoveDirectoryA needs an empty folder, so tests should put only plain
      // files here.
      do DeleteFileA((folder + "\\" + fd.cFileName).c_str());
      while (FindNextFileA(h, &fd));
      FindClose(h);
    }
    RemoveDirectoryA(folder.c_str());
    FinalizePackageUnits();
  }
  std::string File(const std::string& name) {
    return folder + "\\" + name + ".cmf";
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(File(name), std::ios::binary) << text;
  }
  // Joins the combo's items in their order, as in "Alpha,Beta"; an empty combo gives "".
  std::string Listed() {
    std::string s;
    for (int i = 0; i < editor->ComboBox1->ItemCount(); ++i)
      s += (i ? "," : "") + editor->ComboBox1->Item(i);
    return s;
  }
  // Calls Click directly, so an exception that leaves it lands in the test and not in the message
  // loop. ClickByMouse is the way to exercise the loop's handling.
  void Click(TControl* button) {
    button->Click();
    Application->ProcessMessages();
  }
  // A press and release of the left button on the control's middle, posted
  // to the window under it and handled by the message loop.
  void ClickByMouse(TControl* c) {
    editor->Show();
    Application->ProcessMessages();
    auto* w = dynamic_cast<TWinControl*>(c);
    // A control without a window of its own gets its mouse input through its parent's window.
    HWND target = w ? w->Handle() : c->Parent()->Handle();
    TPoint p(c->Width() / 2, c->Height() / 2);
    // Positions must then be in the parent's coordinates: a button at Left 40 and 23 wide is hit
    // at x = 40 + 11 = 51.
    if (!w) p = TPoint(c->Left() + p.X, c->Top() + p.Y);
    const LPARAM at = MAKELPARAM(p.X, p.Y);
    PostMessageA(target, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(target, WM_LBUTTONUP, 0, at);
    Application->ProcessMessages();
  }
  // The editor's memo text.
  std::string MemoText() { return editor->Memo->Text(); }

  std::string folder;
  TForm* host = nullptr;
  TLVMacroDialog* dialog = nullptr;
  TMacroForm* editor = nullptr;
};

TEST_F(MacroDialogTest, TheEditorFormAsItIsBuilt) {
  EXPECT_EQ(editor->Caption(), "Lintrova Macro Editor");
  EXPECT_EQ(editor->Width(), 400);
  EXPECT_EQ(editor->Height(), 330);
  EXPECT_TRUE(GetWindowLongA(editor->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  TStatusPanels* panels = editor->StatusBar1->Panels();
  // Fatal on a mismatch, so that the loop below does not index panels that are not there.
  ASSERT_EQ(panels->Count(), 5);
  const char* texts[] = {"Col", "", "Line", "", ""};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(panels->Items(i)->Text(), texts[i]);
    EXPECT_EQ(panels->Items(i)->Width(), 50);
    // A captioned panel is expected right-aligned and a blank one left-aligned: "Col" right, the
    // panel after it left.
    EXPECT_EQ(panels->Items(i)->Alignment(),
              *texts[i] ? taRightJustify : taLeftJustify);
  }
  // The tool bar: the combo, then buttons and separators ("|").
  EXPECT_EQ(editor->ComboBox1->Parent(), editor->ToolBar1);
  EXPECT_EQ(editor->ComboBox1->Style(), csDropDownList);
  EXPECT_EQ(editor->ComboBox1->Hint(), "Macro");
  std::string bar;
  for (int i = 0; i < editor->ToolBar1->ButtonCount(); ++i) {
    TToolButton* b = editor->ToolBar1->Buttons(i);
    // Turns the bar into one string, so order, grouping and hints are checked in a single
    // comparison. A button without a hint shows up as "[]", as the last one does.
    bar += b->Style() == tbsSeparator ? "|" : "[" + b->Hint() + "]";
  }
  EXPECT_EQ(bar,
            "|[New Macro][Load From File][Save Macro]|[Delete Macro]|[Run]|"
            "[Font]|[]");
  EXPECT_FALSE(editor->proclist->Visible());
  EXPECT_EQ(editor->proclist->Items()->Strings(0),
            "procedure FormCreate(Sender: TObject);");
  EXPECT_FALSE(editor->FileListBox1->Visible());
  EXPECT_EQ(editor->FileListBox1->Mask(), "*.cmf");
  EXPECT_EQ(editor->Macro()->Owner(), editor);
  EXPECT_EQ(editor->Directory(), "");
  EXPECT_EQ(editor->MacroName(), "");
}

TEST_F(MacroDialogTest, DirectoryGainsItsBackslashAndListsTheMacros) {
  // Written in reverse order, so the expected "Alpha,Beta" does not simply mirror the order of
  // creation.
  Write("Beta", "begin end.\r\n");
  Write("Alpha", "begin\r\n  Print('a');\r\nend.\r\n");
  // Lies in the same folder but does not match *.cmf, so it must stay out of the combo.
  std::ofstream(folder + "\\notes.txt") << "no macro";
  dialog->setdirectory(folder);
  EXPECT_EQ(dialog->MacroDirectory(), folder + "\\");
  EXPECT_EQ(editor->Directory(), folder + "\\");
  EXPECT_EQ(Listed(), "Alpha,Beta");
  EXPECT_EQ(editor->MacroName(), "Alpha");
  EXPECT_EQ(editor->ComboBox1->ItemIndex(), 0);
  EXPECT_EQ(MemoText(), "begin\r\n  Print('a');\r\nend.\r\n");
  // Choosing the other macro in the combo loads it.
  editor->ComboBox1->SetItemIndex(1);
  // Selecting an item from code sends no CBN_SELCHANGE, so the test sends the notification that
  // Windows would send to the combo's parent after a user's choice.
  SendMessageA(
      GetParent(editor->ComboBox1->Handle()), WM_COMMAND,
      MAKEWPARAM(GetDlgCtrlID(editor->ComboBox1->Handle()), CBN_SELCHANGE),
      reinterpret_cast<LPARAM>(editor->ComboBox1->Handle()));
  EXPECT_EQ(editor->MacroName(), "Beta");
  EXPECT_EQ(MemoText(), "begin end.\r\n");
  // The published property takes the same path.
  SetPropValue(dialog, "MacroDirectory", Variant(String(folder + "\\")));
  // A value that already ends in a backslash gets no second one.
  EXPECT_EQ(dialog->MacroDirectory(), folder + "\\");
}

TEST_F(MacroDialogTest, AnEmptyDirectoryStaysEmptyAndShowOnlyComplains) {
  dialog->setdirectory("");
  EXPECT_EQ(dialog->MacroDirectory(), "");
  EXPECT_EQ(Listed(), "");
  // Has to be armed before Show, because the modal box holds up the call until somebody answers
  // it.
  BoxAnswer ok("OK");
  dialog->Show();
  EXPECT_TRUE(ok.Answered());
  EXPECT_TRUE(ok.Showed("Macro directory is not specified")) << ok.Seen;
  HWND h = nullptr;
  EXPECT_FALSE(dialog->getVisible(h));
  // The result is false because the form is hidden, yet the handle is filled in because the form
  // still exists.
  EXPECT_EQ(h, editor->Handle());
  // Nor can a macro be made without a folder.
  EXPECT_EQ(editor->NewNameError("Macro1"), "Macro directory is not specified");
}

TEST_F(MacroDialogTest, AFolderWithoutMacrosSavesNothingUntilOneIsNamed) {
  // Set before the folder, to show that listing a folder without macros leaves the memo's text
  // alone.
  editor->Memo->SetText("kept");
  dialog->setdirectory(folder);
  EXPECT_EQ(Listed(), "");
  EXPECT_EQ(MemoText(), "kept");
  EXPECT_EQ(editor->MacroName(), "");
  // No macro is current yet, so there is no name to save under.
  Click(editor->SaveMacroBtn);
  EXPECT_FALSE(Exists(File("kept")));

  {
    BoxAnswer name("OK", "First");
    Click(editor->NewMacroBtn);
    ASSERT_TRUE(name.Answered());
    EXPECT_TRUE(name.Showed("Enter a name for the new Macro")) << name.Seen;
  }
  EXPECT_EQ(editor->MacroName(), "First");
  EXPECT_EQ(MemoText(), "");
  // The file exists as soon as the macro is named, before the first save.
  EXPECT_TRUE(Exists(File("First")));
  EXPECT_EQ(Listed(), "First");
  EXPECT_EQ(editor->ComboBox1->ItemIndex(), 0);
  editor->Memo->SetText("begin end.");
  Click(editor->SaveMacroBtn);
  // "begin end." is 10 characters long; the cut ignores any line break that saving puts after it.
  EXPECT_EQ(ReadFile(File("First")).substr(0, 10), "begin end.");

  dialog->Show();
  Application->ProcessMessages();
  HWND h = nullptr;
  EXPECT_TRUE(dialog->getVisible(h));
  EXPECT_EQ(h, editor->Handle());
  EXPECT_TRUE(IsWindowVisible(h));
}

TEST_F(MacroDialogTest, NewMacroRefusesNamesThatExistOrLeaveTheFolder) {
  // The refused names "keep" and "KEEP" differ from this one only in case; the message is expected
  // to quote the existing spelling.
  Write("Keep", "precious");
  dialog->setdirectory(folder);
  // Each refusal explains itself, writes nothing and leaves the current
  // macro as it was.
  const struct {
    const char* name;
    const char* message;
  } refused[] = {
      {"keep", "The macro Keep already exists"},
      {"KEEP", "The macro Keep already exists"},
      {"..\\Escaped", "\"..\\Escaped\" is not a valid name"},
      {"sub/inner", "\"sub/inner\" is not a valid name"},
      {"a:b", "\"a:b\" is not a valid name"},
      {"what?", "\"what?\" is not a valid name"},
      {"NUL", "\"NUL\" is not a valid name"},
  };
  for (const auto& r : refused) {
    // The two answers are taken in order of declaration: this one serves the name box and the next
    // one the refusal. Swapping them would type nothing into the name box.
    BoxAnswer name("OK", r.name);
    BoxAnswer error("OK");  // the refusal follows the name box
    Click(editor->NewMacroBtn);
    EXPECT_TRUE(name.Answered()) << r.name;
    EXPECT_TRUE(error.Showed(r.message)) << r.name << ": " << error.Seen;
    // The same check called directly must return the very text that the box showed.
    EXPECT_EQ(editor->NewNameError(r.name), r.message);
    EXPECT_EQ(ReadFile(File("Keep")), "precious") << r.name;
    EXPECT_EQ(editor->MacroName(), "Keep") << r.name;
  }
  // The path that "..\Escaped" would have reached, one level above the test's folder.
  EXPECT_FALSE(Exists(folder + "\\..\\Escaped.cmf"));
  // A cancelled box and an empty answer make nothing.
  for (const char* button : {"Cancel", "OK"}) {
    // Only one answer is armed per round, so an empty name must be dropped without a further
    // message box.
    BoxAnswer a(button, "");
    Click(editor->NewMacroBtn);
    EXPECT_TRUE(a.Answered()) << button;
  }
  EXPECT_EQ(Listed(), "Keep");
}

TEST_F(MacroDialogTest, DeletingTheOnlyMacroEmptiesComboAndMemo) {
  Write("Only", "begin end.");
  dialog->setdirectory(folder);
  ASSERT_EQ(editor->MacroName(), "Only");
  {
    // Cancelling comes first, while the file still exists, so that the check after it can show
    // that nothing was deleted.
    BoxAnswer no("Cancel");
    Click(editor->DeleteMacroBtn);
    EXPECT_TRUE(no.Showed("The macro Only will be deleted")) << no.Seen;
  }
  EXPECT_TRUE(Exists(File("Only")));
  {
    BoxAnswer yes("OK");
    Click(editor->DeleteMacroBtn);
    EXPECT_TRUE(yes.Answered());
  }
  EXPECT_FALSE(Exists(File("Only")));
  EXPECT_EQ(Listed(), "");
  EXPECT_EQ(MemoText(), "");
  // The deleted macro is not current any more: saving brings nothing back.
  EXPECT_EQ(editor->MacroName(), "");
  Click(editor->SaveMacroBtn);
  EXPECT_FALSE(Exists(File("Only")));
}

TEST_F(MacroDialogTest, LoadFromFileKeepsTheCurrentMacro) {
  Write("Target", "old text");
  // The .pas extension keeps this file out of the combo, leaving Target as the only macro and
  // therefore the current one.
  std::ofstream(folder + "\\outside.pas", std::ios::binary) << "begin\r\nend.";
  dialog->setdirectory(folder);
  TOpenDialog* open = editor->OpenDialog1;
  // Lets the bare name "outside.pas" typed into the dialog resolve to the test's folder.
  open->SetInitialDir(folder);
  // The click below blocks while the dialog is open, so the dialog has to be answered from inside
  // its own OnShow event, which must be set beforehand.
  open->OnShow = TNotifyEvent::FromFunction([open](TObject*) {
    ui_test::ConfirmFileDialog(open->DialogHandle(), "outside.pas");
  });
  Click(editor->LoadFromFileBtn);
  // The file ends in "end." without a line break; the memo's text ends with one after loading.
  EXPECT_EQ(MemoText(), "begin\r\nend.\r\n");
  EXPECT_EQ(editor->MacroName(), "Target");
  // Saving writes the loaded text into the current macro's file.
  Click(editor->SaveMacroBtn);
  // The 12 characters are 5 for "begin", 2 for the line break, 4 for "end." and 1 for the CR that
  // follows.
  EXPECT_EQ(ReadFile(File("Target")).substr(0, 12), "begin\r\nend.\r");
  // A cancelled dialog changes nothing.
  open->OnShow = TNotifyEvent::FromFunction(
      [open](TObject*) { ui_test::CancelFileDialog(open->DialogHandle()); });
  editor->Memo->SetText("unchanged");
  Click(editor->LoadFromFileBtn);
  EXPECT_EQ(MemoText(), "unchanged");
}

TEST_F(MacroDialogTest, RunCompilesTheMemoWithSelfAsTheMacroComponent) {
  dialog->setdirectory(folder);
  // Path serves as a visible trace: it reads "ran" only if the script was compiled, executed and
  // given the macro component as Self.
  editor->Memo->SetText("begin\r\n  Self.Path := 'ran';\r\nend.");
  Click(editor->RunBtn);
  EXPECT_EQ(editor->Macro()->Path(), "ran");
  // The drawing's routines act on the control the dialog is bound to.
  auto* cad = new TLintrova(host);
  cad->SetParent(host);
  new TLVDrawing(host);  // another drawing becomes the target first
  // Must follow the creation of the other drawing, or that drawing would remain the target and
  // receive the line.
  dialog->SetControl(cad);
  editor->Memo->SetText("begin\r\n  Line(0, 0, 0, 100, 0);\r\nend.");
  Click(editor->RunBtn);
  // Fatal on a mismatch, because the next check reads the first layer.
  ASSERT_EQ(cad->Layers().size(), 1u);
  EXPECT_EQ(cad->Layers()[0]->Blocks.size(), 1u);
  // A compile error reaches the application's exception handler.
  std::string caught;
  // The handler refers to a local variable, so it is taken off again below before that variable
  // goes out of scope.
  Application->OnException = TExceptionEvent::FromFunction(
      [&](TObject*, const Exception& e) { caught = e.Message(); });
  editor->Memo->SetText("begin\r\n  x := ;\r\nend.");
  // The posted click is handled inside the message loop, where the exception goes to OnException.
  // The direct call further down lets the exception out, so its type can be checked.
  ClickByMouse(editor->RunBtn);
  Application->OnException = TExceptionEvent();
  EXPECT_NE(caught, "");
  EXPECT_THROW(editor->RunClick(editor), ECompilerError);
}

TEST_F(MacroDialogTest, FontButtonGivesTheMemoTheChosenFont) {
  EXPECT_EQ(editor->Memo->Font()->Name(), "Tahoma");
  EXPECT_EQ(editor->Memo->Font()->Size(), 8);
  // Differs from the memo's font, so a cancelled dialog that still applied its choice would be
  // noticed.
  editor->FontDialog1->Font()->SetName("Courier New");
  editor->FontDialog1->Font()->SetSize(12);
  {
    // The button is pressed by its ID, so the check does not depend on the caption the system
    // dialog uses.
    ui_test::AnswerNextWindow cancel(
        [](HWND box) { ui_test::PressDialogButton(box, IDCANCEL); });
    Click(editor->FontBtn);
    EXPECT_TRUE(cancel.Answered());
  }
  EXPECT_EQ(editor->Memo->Font()->Name(), "Tahoma");
  {
    ui_test::AnswerNextWindow ok(
        [](HWND box) { ui_test::PressDialogButton(box, IDOK); });
    Click(editor->FontBtn);
    EXPECT_TRUE(ok.Answered());
  }
  // Whatever font the system dialog settled on is the memo's now.
  EXPECT_EQ(editor->Memo->Font()->Name(), editor->FontDialog1->Font()->Name());
  EXPECT_EQ(editor->Memo->Font()->Size(), editor->FontDialog1->Font()->Size());
}

TEST_F(MacroDialogTest, PickListPastesItsLineThroughTheClipboard) {
  dialog->setdirectory(folder);
  editor->Show();
  editor->Memo->SetText("begin\r\n\r\nend.");
  editor->Memo->SetFocus();
  // "begin" and its line break take 7 characters, so offset 7 is the start of the second line.
  editor->Memo->SetSelStart(7);  // the empty line
  ASSERT_TRUE(OpenClipboard(editor->Handle()));
  EmptyClipboard();
  // Three letters and the closing zero make 4 bytes. The clipboard requires movable memory.
  HGLOBAL old = GlobalAlloc(GMEM_MOVEABLE, 4);
  lstrcpyA(static_cast<char*>(GlobalLock(old)), "old");
  GlobalUnlock(old);
  // From here on the system owns the memory block, so the test must not free it. The text "old"
  // lets the later check show that pasting replaced the clipboard's contents.
  SetClipboardData(CF_TEXT, old);
  CloseClipboard();

  BYTE keys[256];
  GetKeyboardState(keys);
  // A sent WM_KEYDOWN carries no state for Ctrl and Shift, so it is set in the thread's key table,
  // where the high bit 0x80 means pressed.
  keys[VK_CONTROL] = keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  SendMessageA(editor->Memo->Handle(), WM_KEYDOWN, 'A', 0);
  // Released again, or the Return and Escape sent later would count as Ctrl+Shift combinations.
  keys[VK_CONTROL] = keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  EXPECT_TRUE(editor->proclist->Visible());
  EXPECT_TRUE(editor->proclist->Focused());
  EXPECT_EQ(editor->proclist->Items()->Count(), 5);

  // Index 3 is the fourth line of the list, the proclistExit heading expected in the memo and on
  // the clipboard below.
  editor->proclist->SetItemIndex(3);
  SendMessageA(editor->proclist->Handle(), WM_KEYDOWN, VK_RETURN, 0);
  Application->ProcessMessages();
  EXPECT_FALSE(editor->proclist->Visible());
  EXPECT_TRUE(editor->Memo->Focused());
  EXPECT_EQ(MemoText(),
            "begin\r\nprocedure proclistExit(Sender: TObject);\r\nend.");
  ASSERT_TRUE(OpenClipboard(editor->Handle()));
  HANDLE text = GetClipboardData(CF_TEXT);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(text)),
               "procedure proclistExit(Sender: TObject);");
  // The handle still belongs to the clipboard, so it is unlocked but not freed.
  GlobalUnlock(text);
  CloseClipboard();

  // Escape, and leaving the list, only hide it.
  for (bool escape : {true, false}) {
    // Shown directly here, since only the ways of closing it matter: a key in the first round, a
    // change of focus in the second.
    editor->proclist->SetVisible(true);
    editor->proclist->SetFocus();
    if (escape)
      SendMessageA(editor->proclist->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    else
      editor->Memo->SetFocus();
    Application->ProcessMessages();
    EXPECT_FALSE(editor->proclist->Visible()) << escape;
    EXPECT_TRUE(editor->Memo->Focused()) << escape;
  }
}

TEST_F(MacroDialogTest, BindingMakesTheControlTheScriptTargetAgain) {
  auto* cad = new TLintrova(host);
  cad->SetParent(host);
  auto* preview = new TLVDrawing(host);  // as an open dialog's preview
  // Confirms the starting point: the newest drawing has taken over as target. Without this the
  // check after binding could pass even if binding did nothing.
  ASSERT_EQ(CadControl(), preview);
  dialog->SetControl(cad);
  EXPECT_EQ(CadControl(), cad);
  EXPECT_EQ(dialog->CadControl(), cad);
  // Binding also enters the dialog in the control's own list; unbinding below must remove that
  // entry.
  EXPECT_EQ(cad->DialogList().size(), 1u);
  // Null passes through the published property to SetControl, which unbinds but does not set a new
  // script target.
  SetPropValue(dialog, "CadControl", Variant::FromObject(nullptr));
  EXPECT_EQ(dialog->CadControl(), nullptr);
  EXPECT_TRUE(cad->DialogList().empty());
  EXPECT_EQ(CadControl(), cad);  // unbinding leaves the target alone
  // Freeing a component removes it from its owner, so deleting the host later does not free it
  // twice.
  delete preview;
}

TEST_F(MacroDialogTest, TheEditorOutlivesItsDialogAndMayGoFirst) {
  TMacroForm* kept = editor;
  // The dialog leaves the host's list as well. The fixture's pointer is stale from here on, so
  // nothing may use it.
  delete dialog;  // the application still owns the editor
  EXPECT_EQ(kept->Owner(), Application);
  auto* second = new TLVMacroDialog(host);
  // Destroying the form triggers the dialog's Notification, which clears its pointer.
  delete second->Editor();
  EXPECT_EQ(second->Editor(), nullptr);
  // Starts as a non-null dummy, so the check below proves that getVisible wrote the null itself.
  HWND h = reinterpret_cast<HWND>(1);
  EXPECT_FALSE(second->getVisible(h));
  EXPECT_EQ(h, nullptr);
  // With the form gone, the folder is still stored and completed with its backslash, but nothing
  // is listed.
  second->setdirectory(folder);
  EXPECT_EQ(second->MacroDirectory(), folder + "\\");
}

TEST(MacroNames, FileNamesThatStayInTheirFolder) {
  // Near misses that must pass: COM0 and LPT10 lie outside the reserved numbers 1 to 9, CONSOLE
  // merely begins with CON, and single dots inside a name are allowed.
  for (const char* ok :
       {"Macro1", "two words", "v1.2", "COM0", "CONSOLE", "LPT10", "a.b.c"})
    EXPECT_EQ(FileNameError(ok), "") << ok;
  // Device names are refused whatever their case, with an extension as in "con.txt", and with a
  // trailing space as in "NUL ". Two dots in a row are refused even inside a name.
  for (const char* bad :
       {"..", "a..b", "a\\b", "a/b", "c:x", "x*", "x?", "x\"", "x<", "x>", "x|",
        "tab\there", "CON", "con.txt", "Com1", "lpt9", "NUL ", "aux"})
    EXPECT_NE(FileNameError(bad), "") << bad;
  EXPECT_EQ(FileNameError(""), "A name is needed");
}

}  // namespace
