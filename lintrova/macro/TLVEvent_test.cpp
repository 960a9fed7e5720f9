/*
 * Writes form files and scripts into a temporary directory, reads them through the form reader and
 * fires the resulting events by hand. Two small component classes are registered for the reader,
 * and hooks replace the message box and the showing of forms, so nothing waits for a user. What a
 * script did is seen through its variables, through the objects it passes to Hit, and through var
 * parameters copied back. The first test follows one form through its adapted events; the second
 * varies names, file formats, malformed input and file extensions.
 */
#include "lintrova/macro/TLVEvent.h"

#include <filesystem>
#include <cstring>
#include <fstream>

#include <unistd.h>

#include "lintrova/macro/LvcompHost.h"
#include "lintrova/macro/MacroTestSupport.h"
#include "platform/vcl/core/ObjectText.h"
#include "platform/vcl/core/TypInfo.h"

namespace {

// A form and a control with events of every adapted type and one that is
// not adapted (TMouseEvent).
class TForm : public TComponent {
  VCL_DECLARE_CLASS(TForm)
 public:
  explicit TForm(TComponent* AOwner) : TComponent(AOwner) {}
  TNotifyEvent OnCreate;
  TCloseEvent OnClose;
  static void DescribeProps(TMetaClass& C) {
    C.AddProp(
        MakeEventProp<TForm>("OnCreate", "TNotifyEvent", &TForm::OnCreate));
    C.AddProp(MakeEventProp<TForm>("OnClose", "TCloseEvent", &TForm::OnClose));
  }
};
VCL_DEFINE_CLASS_PROPS(TForm, TComponent, &TForm::DescribeProps)

using TMouseEvent = TEvent<void(TObject*, int)>;

class TClicker : public TComponent {
  VCL_DECLARE_CLASS(TClicker)
 public:
  explicit TClicker(TComponent* AOwner) : TComponent(AOwner) {}
  TNotifyEvent OnClick, OnDblClick;
  TKeyPressEvent OnKeyPress;
  TDragDropEvent OnDragDrop;
  TDragOverEvent OnDragOver;
  TEndDragEvent OnEndDrag;
  TStartDragEvent OnStartDrag;
  TMouseEvent OnMouseDown;
  static void DescribeProps(TMetaClass& C) {
    using T = TClicker;
    C.AddProp(MakeEventProp<T>("OnClick", "TNotifyEvent", &T::OnClick));
    C.AddProp(MakeEventProp<T>("OnDblClick", "TNotifyEvent", &T::OnDblClick));
    C.AddProp(MakeEventProp<T>("OnKeyPress", "TKeyPressEvent", &T::OnKeyPress));
    C.AddProp(MakeEventProp<T>("OnDragDrop", "TDragDropEvent", &T::OnDragDrop));
    C.AddProp(MakeEventProp<T>("OnDragOver", "TDragOverEvent", &T::OnDragOver));
    C.AddProp(MakeEventProp<T>("OnEndDrag", "TEndDragEvent", &T::OnEndDrag));
    C.AddProp(
        MakeEventProp<T>("OnStartDrag", "TStartDragEvent", &T::OnStartDrag));
    // Adapters are found by the event type name, and TMouseEvent has no entry, so this event stays
    // unbound although the form file names an existing procedure for it.
    C.AddProp(MakeEventProp<T>("OnMouseDown", "TMouseEvent", &T::OnMouseDown));
  }
};
VCL_DEFINE_CLASS_PROPS(TClicker, TComponent, &TClicker::DescribeProps)

std::vector<TObject*> gHits;
// Scripts call this to report an object. The pointers are kept in call order and compared by
// identity only, so they do not keep a freed form alive.
Variant Hit(TObject*, std::span<Variant> p) {
  gHits.push_back(VarToObj(p[0]));
  return Variant();
}

// Button1Click serves two click events, and NoSuchHandler is deliberately absent from kScript. The
// second test edits this text by searching for "Form1:" and for the OnClose line, so both must
// stay findable.
const char* const kForm =
    "object Form1: TForm\n"
    "  OnCreate = FormCreate\n"
    "  OnClose = FormClose\n"
    "  object Button1: TClicker\n"
    "    OnClick = Button1Click\n"
    "    OnDblClick = Button1Click\n"
    "    OnKeyPress = Button1Key\n"
    "    OnDragDrop = Dropped\n"
    "    OnDragOver = Over\n"
    "    OnEndDrag = Ended\n"
    "    OnStartDrag = Started\n"
    "    OnMouseDown = Button1Click\n"
    "  end\n"
    "  object Button2: TClicker\n"
    "    OnClick = NoSuchHandler\n"
    "  end\n"
    "end\n";

// The class declaration supplies the parent class name that InitReadComponent looks up. The main
// block sets created to 100, so a value of 1 after loading shows that only FormCreate ran. Over
// names its parameters S, Src and St, which works because they are matched by position.
const char* const kScript =
    "type TForm1 = class(TForm)\n"
    "  procedure FormCreate(Sender: TObject);\n"
    "end;\n"
    "var created, clicks, got: integer;\n"
    "procedure TForm1.FormCreate(Sender: TObject);\n"
    "begin created := created + 1; end;\n"
    "procedure TForm1.Button1Click(Sender: TObject);\n"
    "begin clicks := clicks + 1; Hit(Sender); end;\n"
    "procedure TForm1.Button1Key(Sender: TObject; var Key: string);\n"
    "begin if Key = 'x' then Key := '' else Key := 'Q'; end;\n"
    "procedure TForm1.FormClose(Sender: TObject; var Action: integer);\n"
    "begin got := Action; Action := 2; end;\n"
    "procedure TForm1.Dropped(Sender, Source: TObject; X, Y: integer);\n"
    "begin Hit(Source); got := X * 100 + Y; end;\n"
    "procedure TForm1.Over(S, Src: TObject; X, Y, St: integer;\n"
    "  var Accept: boolean);\n"
    "begin Accept := X > 10; end;\n"
    "procedure TForm1.Ended(Sender, Target: TObject; X, Y: integer);\n"
    "begin Hit(Target); end;\n"
    "procedure TForm1.Started(Sender: TObject; var DragObject: TObject);\n"
    "begin DragObject := Sender; end;\n"
    "begin created := 100; end.\n";

class FormScriptTest : public MacroTest {
 protected:
  void SetUp() override {
    MacroTest::SetUp();
    LvcompInitialize();
    RegisterClasses({TForm::StaticClass(), TClicker::StaticClass()});
    AddProc("Hit", Hit, {pkValue});
    MacroMessageHook = [this](const std::string& m) { shown.push_back(m); };
    // The 6 is an arbitrary modal result that a test can recognise when it comes back through
    // RunFormMacro. The form is only recorded, never closed or freed here.
    ShowFormHook = [this](TComponent* f, bool modal) {
      showed.emplace_back(f, modal);
      return modal ? 6 : 0;
    };
    gHits.clear();
    // The process id keeps test processes that run at the same time out of each other's files.
    dir = std::filesystem::temp_directory_path() /
          ("lvevent_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    // Both hooks capture this fixture, so they must be gone before it is destroyed.
    MacroMessageHook = nullptr;
    ShowFormHook = nullptr;
    UnRegisterClass(TClicker::StaticClass());
    UnRegisterClass(TForm::StaticClass());
    LvcompFinalize();
    MacroTest::TearDown();
  }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = (dir / name).string();
    // Binary mode keeps zero bytes and line ends exactly as given. The temporary stream closes at
    // the end of the statement, so the file is complete before its path is returned, and a second
    // write under the same name replaces the first.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Finds the script component among the form's components and uses the variable's ID as its slot
  // in the program. This needs a runner with KeepVariables set, since otherwise its Variables
  // table is not filled by compiling.
  static Variant& ScriptVar(TComponent* form, const std::string& name) {
    for (int i = 0; i < form->ComponentCount(); ++i)
      if (auto* c = dynamic_cast<TLVComp*>(form->Components(i));
          c && c->Runner())
        return c->Runner()->Program()->Slot(
            c->Runner()->Variables.IDByName(name));
    throw std::logic_error("no script component");
  }
  std::filesystem::path dir;
  // Texts of the message boxes, in order.
  std::vector<std::string> shown;
  std::vector<std::pair<TComponent*, bool>> showed;
};

TEST_F(FormScriptTest, EventsRunTheirScriptProcedures) {
  const std::string dfm = Write("Form1.dfm", kForm);
  Write("Form1.pas", kScript);
  std::unique_ptr<TComponent> owned(InitReadComponent(dfm));
  auto* form = dynamic_cast<TForm*>(owned.get());
  ASSERT_NE(form, nullptr);  // the script's TForm1 = class(TForm)
  MyReadComponentResFile(dfm, form);
  auto* b1 = dynamic_cast<TClicker*>(form->FindComponent("Button1"));
  auto* b2 = dynamic_cast<TClicker*>(form->FindComponent("Button2"));
  ASSERT_TRUE(b1 && b2);
  // OnCreate ran once; the main block never runs.
  EXPECT_EQ(ScriptVar(form, "CREATED").AsInteger(), 1);

  b1->OnClick(b1);
  b1->OnDblClick(b1);
  EXPECT_EQ(ScriptVar(form, "CLICKS").AsInteger(), 2);  // variables persist
  EXPECT_EQ(gHits, (std::vector<TObject*>{b1, b1}));
  EXPECT_FALSE(b1->OnMouseDown.Assigned());  // type without an adapter

  char key = 'x';
  // The script sees the character as a string; the empty string it assigns comes back as a zero
  // character. Next, 'a' takes the else branch and returns as 'Q'.
  b1->OnKeyPress(b1, key);
  EXPECT_EQ(key, '\0');  // the key is suppressed
  key = 'a';
  b1->OnKeyPress(b1, key);
  EXPECT_EQ(key, 'Q');

  // The script stores the incoming action in got before assigning 2, so one call checks both
  // directions of the var parameter; 2 arrives as caFree.
  TCloseAction action = caHide;
  form->OnClose(form, action);
  EXPECT_EQ(ScriptVar(form, "GOT").AsInteger(), caHide);  // as proposed
  EXPECT_EQ(action, caFree);

  gHits.clear();
  // With X = 3 and Y = 4 the script computes 3 * 100 + 4 = 304; swapped coordinates would give
  // 403.
  b1->OnDragDrop(b1, b2, 3, 4);
  EXPECT_EQ(ScriptVar(form, "GOT").AsInteger(), 304);
  // Starting from true makes the first result meaningful: 5 > 10 is false and must be copied back.
  // The second call turns it true again with 50 > 10.
  bool accept = true;
  b1->OnDragOver(b1, b2, 5, 0, dsDragMove, accept);
  EXPECT_FALSE(accept);
  b1->OnDragOver(b1, b2, 50, 0, dsDragMove, accept);
  EXPECT_TRUE(accept);
  b1->OnEndDrag(b1, form, 0, 0);
  TObject* drag = nullptr;
  b1->OnStartDrag(b1, drag);
  EXPECT_EQ(drag, b1);
  // Dropped reported its source b2 and Ended its target, the form; Over and Started do not call
  // Hit.
  EXPECT_EQ(gHits, (std::vector<TObject*>{b2, form}));

  b2->OnClick(b2);  // its handler is missing from the script
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Procedure TFORM1.NOSUCHHANDLER not found");
}

TEST_F(FormScriptTest, NamesFilesAndErrors) {
  // A form named Form1_3 uses the procedures of TFORM1; without its own
  // OnClose, closing frees it.
  std::string text = kForm;
  text.replace(text.find("Form1:"), 6, "Form1_3:");
  // 22 is the length of the erased line including its two leading spaces and line end; it must
  // change together with that line in kForm.
  text.erase(text.find("  OnClose = FormClose\n"), 22);
  const std::string dfm = Write("Other.dfm", text);
  Write("Other.pas", kScript);
  // With no instance passed, the call creates the form itself. The script is found by the file
  // name Other, while its procedures are found by the form name.
  std::unique_ptr<TComponent> form(MyReadComponentResFile(dfm, nullptr));
  auto* b1 = dynamic_cast<TClicker*>(form->FindComponent("Button1"));
  b1->OnClick(b1);
  EXPECT_EQ(gHits, (std::vector<TObject*>{b1}));
  TCloseAction action = caHide;
  dynamic_cast<TForm*>(form.get())->OnClose(form.get(), action);
  EXPECT_EQ(action, caFree);

  // Without a script the form is read and its events stay unassigned.
  const std::string bare = Write("Bare.dfm", kForm);
  std::unique_ptr<TComponent> plain(MyReadComponentResFile(bare, nullptr));
  auto* c = dynamic_cast<TClicker*>(plain->FindComponent("Button1"));
  EXPECT_FALSE(c->OnClick.Assigned());
  EXPECT_FALSE(dynamic_cast<TForm*>(plain.get())->OnCreate.Assigned());

  // The binary form, with and without the resource header, reads alike.
  TMemoryStream in, binary;
  in.WriteBuffer(kForm, static_cast<int>(strlen(kForm)));
  // Writing left the position at the end, so the conversion would otherwise find nothing to read.
  in.SetPosition(0);
  ObjectTextToBinary(&in, &binary);
  // The length is passed because binary form data can contain zero bytes.
  const std::string body(static_cast<const char*>(binary.Memory()),
                         binary.Size());
  std::string res("\xFF\x0A\x00", 3);        // resource header: RCDATA,
  // The explicit length keeps the zero after the name: five letters, the zero and two flag bytes
  // make 8. With the 3 bytes before and the 4 size bytes after, the header takes 15 bytes.
  res += std::string("FORM1\0\x30\x10", 8);  // name, flags
  const uint32_t size = static_cast<uint32_t>(body.size());
  res.append(reinterpret_cast<const char*>(&size), 4);  // little-endian
  for (const std::string& bytes : {body, res + body}) {
    const std::string file = Write("Bin.dfm", bytes);
    Write("Bin.pas", kScript);
    std::unique_ptr<TComponent> f(MyReadComponentResFile(file, nullptr));
    auto* b = dynamic_cast<TClicker*>(f->FindComponent("Button1"));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->OnClick.Assigned());
  }

  // Malformed files are errors, not crashes.
  for (const char* bad :
       {"object Form1: TForm\n  OnCreate = \n", "object X: TUnknown\nend\n",
        "TPF0\x05", "\xFF\x0A"}) {
    // The inputs are a property without a value, an unregistered class, a binary form that ends
    // inside a name, and a resource header cut after two bytes.
    const std::string file = Write("Bad.dfm", bad);
    EXPECT_THROW(MyReadComponentResFile(file, nullptr), Exception) << bad;
  }

  // Running by extension.
  const std::string lv = Write("m.lv", "begin Result := 'done'; end.");
  EXPECT_EQ(VarToStr(RunFormMacro(lv, false)), "done");
  // No F.pas exists, so the form runs without a script, and the hook's 6 comes back as the result.
  EXPECT_EQ(RunFormMacro(Write("F.dfm", kForm), true).AsInteger(), 6);
  ASSERT_EQ(showed.size(), 1u);
  EXPECT_TRUE(showed[0].second);
  // The hook left the form alive, so the test frees it.
  delete showed[0].first;
  try {
    // The file is never written: the extension alone decides, and the message carries the
    // upper-cased name.
    RunFormMacro("x.txt", false);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unknown macro type X.TXT");
  }
}

}  // namespace
