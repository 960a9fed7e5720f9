#include "lintrova/macro/Lvcomp.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "lintrova/macro/LvcompHost.h"
#include "lintrova/macro/MacroTestSupport.h"
#include "lintrova/macro/TFormulaList.h"
#include "platform/vcl/core/TypInfo.h"

namespace {

// A form as the components see one: its class is named TForm.
class TForm : public TComponent {
  VCL_DECLARE_CLASS(TForm)
 public:
  explicit TForm(TComponent* AOwner) : TComponent(AOwner) {}
};
VCL_DEFINE_CLASS(TForm, TComponent)

class TDataModule : public TComponent {
  VCL_DECLARE_CLASS(TDataModule)
 public:
  explicit TDataModule(TComponent* AOwner) : TComponent(AOwner) {}
};
VCL_DEFINE_CLASS(TDataModule, TComponent)

class TButtonish : public TComponent {
  VCL_DECLARE_CLASS(TButtonish)
 public:
  explicit TButtonish(TComponent* AOwner) : TComponent(AOwner) {}
  TNotifyEvent OnClick;
  // Publishes OnClick under its name, which is how SetEventLink("OnClick") can find the event on a
  // control it knows just as a component.
  static void DescribeProps(TMetaClass& C) {
    C.AddProp(MakeEventProp<TButtonish>("OnClick", "TNotifyEvent",
                                        &TButtonish::OnClick));
  }
};
VCL_DEFINE_CLASS_PROPS(TButtonish, TComponent, &TButtonish::DescribeProps)

TObject* gSender = nullptr;
Variant Touch(TObject* sender, std::span<Variant>) {
  gSender = sender;
  return Variant();
}

class ComponentTest : public MacroTest {
 protected:
  // The message hook captures this fixture, so TearDown has to clear it before the fixture is
  // destroyed.
  void SetUp() override {
    MacroTest::SetUp();
    MacroMessageHook = [this](const std::string& m) { messages.push_back(m); };
    AddObjectType("TCOMPONENT", "");
    // With TCOMPONENT as parent, a button or form reaches TOUCH, which is registered for
    // TCOMPONENT alone.
    AddObjectType("TBUTTONISH", "TCOMPONENT");
    AddObjectType("TFORM", "TCOMPONENT");
    AddProc("TCOMPONENT.TOUCH", Touch, {pkNone});
    // The pointer outlives a test, so an old value could otherwise satisfy the next test's check.
    gSender = nullptr;
  }
  // ProcessMessagesHook is cleared here too, for a test that leaves by an exception before it
  // resets the hook itself.
  void TearDown() override {
    MacroMessageHook = nullptr;
    ProcessMessagesHook = nullptr;
    MacroTest::TearDown();
  }
  static std::string Lines(TStrings* s) { return s->Text(); }
  std::vector<std::string> messages;
};

TEST_F(ComponentTest, NewComponentAndExpressions) {
  TLVComp c(nullptr);
  EXPECT_EQ(Lines(c.Script()), "begin\r\nend.\r\n");
  EXPECT_EQ(c.ParamChar(), '@');
  // The empty script assigns no Result, so the value already there comes back unchanged.
  InternalVariables->Result = Variant("left by the last script");
  EXPECT_EQ(VarToStr(c.getresult()), "left by the last script");

  c.SetExpression("1+2");
  EXPECT_EQ(Lines(c.Script()), "begin\r\nResult:=1+2;\r\nend.\r\n");
  EXPECT_EQ(c.getresult().AsInteger(), 3);
  // A semicolon at the end of the expression does no harm to the statement built around it.
  c.SetExpression("'a' + 'b';");
  EXPECT_EQ(VarToStr(c.getresult()), "ab");
  c.SetExpression("");  // leaves the script
  EXPECT_EQ(VarToStr(c.getresult()), "ab");

  TLVComp idle(nullptr);
  try {
    idle.Run();
    // Reached just when no exception came, so a missing error fails the test instead of passing
    // unnoticed.
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Compile before run");
  }
}

TEST_F(ComponentTest, ProgramIsKeptUntilTheScriptChanges) {
  TLVComp c(nullptr);
  c.Script()->SetText("var n: integer; begin n := n + 1; Result := n; end.");
  // The variable n starts at 0 and survives between runs: 0 + 1 gives 1, then 1 + 1 gives 2.
  EXPECT_EQ(c.getresult().AsInteger(), 1);
  EXPECT_EQ(c.getresult().AsInteger(), 2);  // same program, same variables
  c.Script()->SetText("var n: integer; begin n := n + 10; Result := n; end.");
  // A new text means a new program with a fresh n: 0 + 10 gives 10, where a kept n would give 12.
  EXPECT_EQ(c.getresult().AsInteger(), 10);
  // A compile error leaves the component prepared; the next run compiles.
  c.Script()->SetText("begin Result := ; end.");
  EXPECT_THROW(c.getresult(), ECompilerError);
  c.Script()->SetText("begin Result := 5; end.");
  EXPECT_EQ(c.getresult().AsInteger(), 5);
}

TEST_F(ComponentTest, MarkersAndParameters) {
  // Two spellings of Count make one parameter, while a marker inside a comment or a quoted text,
  // and an @ followed by a space, are left alone.
  TLVComp c(nullptr);
  c.Script()->SetText(
      "begin Result := @Count * 2 + @count; { @Hidden } x := '@Quoted';\n"
      "  y := @ Spaced; end.");
  TParams* p = c.Params();
  ASSERT_EQ(p->Count(), 1);  // written twice, one parameter
  EXPECT_EQ(p->Items(0)->Name(), "COUNT");
  p->Items(0)->SetValue(Variant(21));
  // Text() ends each line with CR LF, the last one included, so the single \n of the source
  // appears as \r\n.
  EXPECT_EQ(Lines(c.ChangedScript()),
            "begin Result := 21 * 2 + 21; { @Hidden } x := '@Quoted';\r\n"
            "  y := @ Spaced; end.\r\n");

  c.Script()->SetText("begin Result := @Count * 2; end.");
  c.Params()->Items(0)->SetValue(Variant(21));
  // With this option the run takes the text with the values filled in: 21 * 2 is 42.
  c.SetOptions({pouseparams});
  EXPECT_EQ(c.getresult().AsInteger(), 42);
  // A longer value shifts the markers after it.
  c.Script()->SetText("begin Result := @A + @B; end.");
  // "@A" has two characters and "1000" four, so "@B" moves two places to the right before it is
  // replaced.
  c.Params()->ParamByName("A")->SetValue(Variant(1000));
  c.Params()->ParamByName("B")->SetValue(Variant(2));
  EXPECT_EQ(Lines(c.ChangedScript()), "begin Result := 1000 + 2; end.\r\n");
  EXPECT_EQ(c.getresult().AsInteger(), 1002);

  // ParamChar: checked, and ':' does not take ":=" for a marker.
  try {
    c.SetParamChar('A');
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "A - invalid ParamChar value");
  }
  EXPECT_EQ(c.ParamChar(), '@');
  c.Script()->SetText("var x: integer; begin x := 1; end.");
  c.SetParamChar(':');
  // Neither the colon before " integer" nor the one in ":=" counts as a marker.
  EXPECT_EQ(c.Params()->Count(), 0);
  // The lexer's errors reach the caller.
  c.Script()->SetText("begin x := 'open; end.");
  EXPECT_THROW(c.Params(), ECompilerError);
}

// The raw pointers made with new belong to the form, which frees them when it leaves the scope.
TEST_F(ComponentTest, OwnerFormsComponentsAreNamedObjects) {
  TForm form(nullptr);
  form.SetName("Form1");
  auto* button = new TButtonish(&form);
  button->SetName("Button1");
  auto* c = new TLVComp(&form);
  c->Script()->SetText("begin Button1.Touch; end.");
  c->getresult();
  EXPECT_EQ(gSender, button);
  // Self in a script is the form that owns the component, not the component itself.
  c->Script()->SetText("begin Self.Touch; end.");
  c->getresult();
  EXPECT_EQ(gSender, &form);

  // The objects are looked up again on every run: a button freed and made
  // anew under the same name is the one the kept program acts on.
  c->Script()->SetText("begin Button1.Touch; end.");
  c->getresult();
  // Deleting the button also takes it off the form's list, which frees the name Button1 for its
  // successor.
  delete button;
  auto* again = new TButtonish(&form);
  again->SetName("Button1");
  c->getresult();
  EXPECT_EQ(gSender, again);

  // A data module as owner is refused with EInvalidCast, while a component without an owner runs,
  // as the other tests show.
  TDataModule module(nullptr);
  TLVComp* other = new TLVComp(&module);
  EXPECT_THROW(other->getresult(), EInvalidCast);
}

TEST_F(ComponentTest, EventLinkRunsTheScriptWithItsSender) {
  // The button lives on the heap so that it can be destroyed while the component still refers to
  // it.
  auto button = std::make_unique<TButtonish>(nullptr);
  TLVComp c(nullptr);
  c.Script()->SetText("begin Sender.Touch; end.");
  c.SetControlLink(button.get());
  c.SetEventLink("OnClick");
  // Called by hand because no form is loaded from a stream here; the handler is in place
  // afterwards.
  c.Loaded();
  ASSERT_TRUE(button->OnClick.Assigned());
  button->OnClick(button.get());
  EXPECT_EQ(gSender, button.get());
  // Freeing the control must clear both links, or the component would keep a pointer to a dead
  // object.
  button.reset();
  EXPECT_EQ(c.ControlLink(), nullptr);
  EXPECT_EQ(c.EventLink(), "");
}

// Host variables: the provider serves only this component's scripts, and
// goes with the component, whatever the names of the others.
TEST_F(ComponentTest, HostVariablesAndTheirRemoval) {
  Variant store;
  auto provide = [&](TLVComp& c) {
    // The script writes HostV but the name arrives in upper case. The answer -1 means that the
    // name is not served by this provider.
    c.VarNameTOID = [](const std::string& n) { return n == "HOSTV" ? 1 : -1; };
    c.GetVar = [&](int) { return store; };
    c.SetVar = [&](int, const Variant& v) { store = v; };
    c.Loaded();
  };
  auto first = std::make_unique<TLVComp>(nullptr);
  TLVComp second(nullptr);  // also without a name
  provide(*first);
  provide(second);
  second.Script()->SetText("begin HostV := 41; Result := HostV + 1; end.");
  EXPECT_EQ(second.getresult().AsInteger(), 42);
  EXPECT_EQ(store.AsInteger(), 41);
  first.reset();  // removes its own provider, not the second's
  store = Variant(1);
  // The script stores 41 again before it reads, so 41 + 1 gives 42 whatever store held.
  EXPECT_EQ(second.getresult().AsInteger(), 42);

  TLVComp stranger(nullptr);
  stranger.Script()->SetText("begin Result := HostV; end.");
  EXPECT_THROW(stranger.getresult(), ECompilerError);  // not served here
}

// A message handler that runs or changes the script being compiled.
TEST_F(ComponentTest, ReentryDuringCompilationIsDeferredOrRefused) {
  TLVComp c(nullptr);
  c.Script()->SetText("begin Result := 1 + 2 + 3; end.");
  std::string inner;
  int calls = 0;
  ProcessMessagesHook = [] {};
  // The hook's lambda captures nothing, so it reaches the test's locals through these static
  // pointers.
  static TLVComp* target;
  static std::string* seen;
  static int* count;
  target = &c;
  seen = &inner;
  count = &calls;
  ProcessMessagesHook = [] {
    // Acts on the fourth call alone, when the count was 3, which puts it in the middle of the
    // compilation and keeps the calls made below from setting it off again.
    if ((*count)++ != 3) return;
    *seen = RunError([] { target->getresult(); });
    target->Script()->SetText("begin Result := 99; end.");
    target->Compile("", nullptr);  // waits for the compilation to end
  };
  // The outer run finishes with the text it began with, 1 + 2 + 3, although the hook has replaced
  // the script meanwhile.
  EXPECT_EQ(c.getresult().AsInteger(), 6);
  EXPECT_EQ(inner, macro_msg::CompileInProgress);
  // The static pointers refer to locals of this test, so the hook must not outlive them.
  ProcessMessagesHook = nullptr;
  EXPECT_EQ(c.getresult().AsInteger(), 99);
}

// --- formula lists and macro files -------------------------------------------

TEST_F(ComponentTest, FormulaList) {
  TFormulaList f;
  f.AddValue("a", Variant(2));
  f.AddFormula("b", "A*3");
  f.AddFormula("c", "b + a");
  // Names ignore case, and c pulls in b on the way: b is 2 * 3 = 6, and 6 + 2 gives 8. That is why
  // b is no longer pending.
  EXPECT_EQ(f.GetValue("C").AsInteger(), 8);
  EXPECT_FALSE(f.Item(f.IndexOf("B"))->Pending);
  f.Item(f.IndexOf("A"))->Value = Variant(100);
  // The stored 6 is returned; a new calculation from a = 100 would give 300.
  EXPECT_EQ(f.GetValue("b").AsInteger(), 6);  // calculated once
  EXPECT_THROW(f.AddValue("A", Variant(1)), EStringListError);

  f.AddFormula("x", "y+1");
  f.AddFormula("y", "x+1");
  try {
    f.GetValue("x");
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Circular variable X reference");
  }
  // A failed calculation leaves both formulas pending, so neither keeps a half-made value.
  EXPECT_TRUE(f.Item(f.IndexOf("X"))->Pending);
  EXPECT_TRUE(f.Item(f.IndexOf("Y"))->Pending);
  try {
    f.GetValue("nothing");
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Variable nothing not found");
  }
  // Formulas leave no providers behind.
  const int providers = DynaVars->Count();
  f.AddFormula("d", "a + 1");
  // Uses the value of a that was changed above: 100 + 1.
  EXPECT_EQ(f.GetValue("d").AsInteger(), 101);
  EXPECT_EQ(DynaVars->Count(), providers);
}

TEST_F(ComponentTest, RunMacroFiles) {
  const auto dir = std::filesystem::temp_directory_path();
  const std::string file =
      (dir /
       ("lvcomp_test_" +
        std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
        ".lv"))
          .string();
  {
    // The inner block closes the stream, so the text is written out before RunMacro opens the
    // file.
    std::ofstream out(file);
    out << "begin Result := 'done'; end.\n";
  }
  EXPECT_EQ(VarToStr(RunMacro(file)), "done");
  TForm form(nullptr);
  auto* b = new TButtonish(&form);
  b->SetName("B1");
  {
    std::ofstream out(file);
    out << "begin B1.Touch; Result := 7; end.\n";
  }
  EXPECT_EQ(RunMacroFriend(file, &form).AsInteger(), 7);
  EXPECT_EQ(gSender, b);
  EXPECT_EQ(form.ComponentCount(), 1);  // the component went with the run
  std::filesystem::remove(file);

  // A missing file is reported through the message hook and gives an empty result; no exception is
  // thrown.
  EXPECT_TRUE(VarIsEmpty(RunMacro(file)));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "File " + file + " not found");
}

TEST_F(ComponentTest, ScriptUnitOfTheComponents) {
  LvcompInitialize();
  // Undoes the initialization even when the test leaves by an exception. It is declared before the
  // form, so the form and its components are destroyed before their classes are unregistered.
  struct Done {
    ~Done() { LvcompFinalize(); }
  } done;
  EXPECT_EQ(GetClass("TLVComp"), TLVComp::StaticClass());
  TForm form(nullptr);
  auto* macro1 = new TLVComp(&form);
  macro1->SetName("Macro1");
  auto* host = new TLVComp(&form);
  // The host and Macro1 share an owner, which is how the host's script finds Macro1 by name.
  auto run = [&](const std::string& text) {
    host->Script()->SetText(text);
    return host->getresult();
  };
  EXPECT_EQ(run("begin Macro1.Expression := '6*7'; Result := Macro1.Result; "
                "end.")
                .AsInteger(),
            42);
  EXPECT_EQ(macro1->Expression(), "6*7");
  try {
    run("begin Macro1.ParamChar := 'A'; end.");
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "A - invalid ParamChar value");
  }
  EXPECT_EQ(RunError([&] { run("begin Macro1.Result := 1; end."); }),
            Framed(1, macro_msg::Format(macro_msg::VariableNotDefined,
                                        "TLVCOMP.RESULT")));
  // A script class derived from TLVComp reaches the members; a member
  // named through its class acts on no object and fails.
  EXPECT_EQ(run("type TMine = class(TLVComp) end;\n"
                "var m: TMine;\n"
                "begin m := TLVComp.Create(Self); m.Expression := '2+3';\n"
                "  Result := m.Result; end.")
                .AsInteger(),
            5);
  // Macro1 was compiled by the earlier read of its Result, so its Run succeeds and the error comes
  // from the second call.
  EXPECT_EQ(RunError([&] { run("begin Macro1.Run; TLVComp.Run; end."); }),
            "Not a TLVComp object: the member needs one");
  // The factor 10 keeps the two constants apart: 0 + 1 * 10 is 10.
  EXPECT_EQ(
      run("begin Result := pouseparams + poautoload * 10; end.").AsInteger(),
      10);
}

}  // namespace
