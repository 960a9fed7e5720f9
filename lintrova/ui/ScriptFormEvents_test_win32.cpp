// A form with a script made of the class library's own controls, in a real
// window: the form file names paint, key-press, double-click, mouse and
// drag handlers, and messages sent to the windows run the script's
// procedures.
#include "lintrova/macro/TLVEvent.h"

#include <windows.h>

#include <filesystem>
#include <fstream>

#include "lintrova/macro/MacroTestSupport.h"
#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TForm.h"
#include "platform/vcl/ui/TPanel.h"
#include "platform/vcl/ui/TStdCtrls.h"

namespace {

const char* const kForm =
    "object Form1: TForm\n"
    "  Left = 100\n  Top = 100\n  Width = 420\n  Height = 220\n"
    "  OnCreate = FormCreate\n"
    "  OnPaint = FormPaint\n"
    "  object Edit1: TEdit\n"
    "    Left = 10\n    Top = 10\n    Width = 120\n    Height = 24\n"
    "    OnKeyPress = EditKey\n"
    "  end\n"
    "  object Target1: TPanel\n"
    "    Left = 10\n    Top = 50\n    Width = 150\n    Height = 100\n"
    "    OnDblClick = TargetDouble\n"
    "    OnMouseDown = TargetDown\n"
    "    OnDragOver = TargetOver\n"
    "    OnDragDrop = TargetDrop\n"
    "  end\n"
    "  object Source1: TPanel\n"
    "    Left = 250\n    Top = 50\n    Width = 100\n    Height = 100\n"
    "    DragMode = dmAutomatic\n"
    "    OnEndDrag = SourceEnded\n"
    "  end\n"
    "end\n";

const char* const kScript =
    "type TForm1 = class(TForm)\n"
    "end;\n"
    "var keys: string; doubles, downs, drops, dropx, ends, paints: integer;\n"
    "procedure TForm1.FormCreate(Sender: TObject);\n"
    "begin keys := ''; doubles := 0; downs := 0; drops := 0; ends := 0;\n"
    "  paints := 0; end;\n"
    "procedure TForm1.FormPaint(Sender: TObject);\n"
    "begin paints := paints + 1; end;\n"
    "procedure TForm1.EditKey(Sender: TObject; var Key: string);\n"
    "begin keys := keys + Key; if Key = 'a' then Key := 'b'; end;\n"
    "procedure TForm1.TargetDouble(Sender: TObject);\n"
    "begin doubles := doubles + 1; end;\n"
    "procedure TForm1.TargetDown(Sender: TObject);\n"
    "begin downs := downs + 1; end;\n"
    "procedure TForm1.TargetOver(S, Src: TObject; X, Y, St: integer;\n"
    "  var Accept: boolean);\n"
    "begin Accept := true; end;\n"
    "procedure TForm1.TargetDrop(Sender, Source: TObject; X, Y: integer);\n"
    "begin drops := drops + 1; dropx := X; end;\n"
    "procedure TForm1.SourceEnded(Sender, Target: TObject; X, Y: integer);\n"
    "begin ends := ends + 1; end;\n"
    "begin end.\n";

class ScriptFormWindowTest : public MacroTest {
 protected:
  void SetUp() override {
    MacroTest::SetUp();
    InitializeVclUi();
    LvcompInitialize();
    RegisterClasses(
        {TForm::StaticClass(), TPanel::StaticClass(), TEdit::StaticClass()});
    dir = std::filesystem::temp_directory_path() /
          ("lvevent_window_" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "Form1.dfm", std::ios::binary) << kForm;
    std::ofstream(dir / "Form1.pas", std::ios::binary) << kScript;
  }
  void TearDown() override {
    Free(form);
    std::filesystem::remove_all(dir);
    // The other form tests of this program register a TForm of their own.
    for (TClass c :
         {TForm::StaticClass(), TPanel::StaticClass(), TEdit::StaticClass()})
      UnRegisterClass(c);
    LvcompFinalize();
    FinalizeVclUi();
    MacroTest::TearDown();
  }
  Variant ScriptVar(const std::string& name) {
    for (int i = 0; i < form->ComponentCount(); ++i)
      if (auto* c = dynamic_cast<TLVComp*>(form->Components(i));
          c && c->Runner())
        return c->Runner()->Program()->Slot(
            c->Runner()->Variables.IDByName(name));
    throw std::logic_error("no script component");
  }
  template <class T>
  T* Control(const char* name) {
    return dynamic_cast<T*>(form->FindComponent(name));
  }

  std::filesystem::path dir;
  TForm* form = nullptr;
};

TEST_F(ScriptFormWindowTest, MessagesRunTheHandlersTheFormFileNames) {
  const std::string dfm = (dir / "Form1.dfm").string();
  form = dynamic_cast<TForm*>(InitReadComponent(dfm));
  ASSERT_NE(form, nullptr);
  MyReadComponentResFile(dfm, form);
  form->Show();
  Application->ProcessMessages();
  auto* edit = Control<TEdit>("Edit1");
  auto* target = Control<TPanel>("Target1");
  auto* source = Control<TPanel>("Source1");
  ASSERT_TRUE(edit && target && source);

  // The form's paint event runs the script whenever the form paints.
  const int painted = ScriptVar("PAINTS").AsInteger();
  InvalidateRect(form->Handle(), nullptr, TRUE);
  UpdateWindow(form->Handle());
  EXPECT_EQ(ScriptVar("PAINTS").AsInteger(), painted + 1);

  // A typed key reaches the script, and the key it gives back is typed.
  edit->SetFocus();
  PostMessageA(edit->Handle(), WM_CHAR, 'a', 1);
  PostMessageA(edit->Handle(), WM_CHAR, 'c', 1);
  Application->ProcessMessages();
  EXPECT_EQ(ScriptVar("KEYS").AsString(), "ac");
  EXPECT_EQ(edit->Text(), "bc");

  // A double click runs its handler; the mouse-down event has no adapter,
  // so it is read but left unassigned.
  EXPECT_FALSE(target->OnMouseDown.Assigned());
  HWND panel = target->Handle();
  SendMessageA(panel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
  SendMessageA(panel, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
  SendMessageA(panel, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(20, 20));
  SendMessageA(panel, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
  Application->ProcessMessages();
  EXPECT_EQ(ScriptVar("DOUBLES").AsInteger(), 1);
  EXPECT_EQ(ScriptVar("DOWNS").AsInteger(), 0);

  // Dragged from the source onto the target: the script accepts over it,
  // takes the drop and hears that the drag ended.
  HWND from = source->Handle();
  TPoint q = source->ScreenToClient(target->ClientToScreen(TPoint(40, 30)));
  SendMessageA(from, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 50));
  for (int i = 0; i < 2; ++i)
    SendMessageA(from, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(q.X, q.Y));
  EXPECT_TRUE(source->Dragging());
  SendMessageA(from, WM_LBUTTONUP, 0, MAKELPARAM(q.X, q.Y));
  Application->ProcessMessages();
  EXPECT_FALSE(source->Dragging());
  EXPECT_EQ(ScriptVar("DROPS").AsInteger(), 1);
  EXPECT_EQ(ScriptVar("DROPX").AsInteger(), 40);
  EXPECT_EQ(ScriptVar("ENDS").AsInteger(), 1);
}

}  // namespace
