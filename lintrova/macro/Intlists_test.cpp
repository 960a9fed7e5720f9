/*
 * Exercises the tables that bind names to native code for the macro language, along with the
 * helpers that carry values between the two. Most tests register entries through calls such as
 * AddProp, AddConst, DeclareUnit or AddDynaVar and then inspect the global lists, where names are
 * stored in upper case. Others go through the bound routines or run a small script, so that
 * registration and lookup are checked together. The lists are global state, so a test sees
 * whatever was registered before within the same setup, and the last test drives their creation
 * and release itself.
 */
#include "lintrova/macro/MacroTestSupport.h"
#include "platform/vcl/core/TypInfo.h"

namespace {

class IntlistsTest : public MacroTest {};

// Shared by the whole program, so a test that counts must set it back to zero first.
int gRegistrations = 0;
void CountingRegistration() {
  ++gRegistrations;
}
// Stands for a unit whose registration fails halfway, to show what state the unit is left in.
void ThrowingRegistration() {
  throw Exception("unit failed");
}

TEST_F(IntlistsTest, PropertiesAndArrayPropertiesMakeTheirEntries) {
  AddProp("TLVCOMP.RESULT", NoOp, nullptr);
  const TFunListItem* get = FunList->ByName("TLVCOMP.RESULT");
  ASSERT_NE(get, nullptr);
  EXPECT_EQ(get->ParamCount, 0);
  EXPECT_TRUE(get->IsProp);
  // A null setter makes no entry at all, so a write to a read-only property finds nothing under
  // the _SET name.
  EXPECT_EQ(FunList->ByName("TLVCOMP.RESULT_SET"), nullptr);

  AddProp("Foo.Bar", NoOp, NoOp);
  const TFunListItem* set = FunList->ByName("FOO.BAR_SET");
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->ParamCount, 1);
  EXPECT_TRUE(set->IsProp && set->IsSetter);

  // Array properties use the suffix _VET for their setter, not _SET. One index gives the getter 1
  // parameter and the setter 1 + 1 = 2, with kinds pkValue and then pkAssigned.
  AddArrayProp("Foo.Items", 1, NoOp, NoOp);
  const TFunListItem* aget = FunList->ByName("FOO.ITEMS");
  const TFunListItem* aset = FunList->ByName("FOO.ITEMS_VET");
  ASSERT_NE(aget, nullptr);
  ASSERT_NE(aset, nullptr);
  EXPECT_EQ(aget->ParamCount, 1);
  EXPECT_EQ(aset->ParamCount, 2);
  EXPECT_EQ(aset->Kinds[0], pkValue);
  EXPECT_EQ(aset->Kinds[1], pkAssigned);
  EXPECT_TRUE(aset->IsSetter);
}

TEST_F(IntlistsTest, BindingTwiceFailsWithTheCallersSpelling) {
  AddProc("Print", NoOp, {pkOpenArray});
  // Names collide regardless of case, but the message repeats the spelling of the second call, not
  // the stored upper-case name.
  try {
    AddProc("pRINT", NoOp, {pkValue});
    ADD_FAILURE() << "second binding accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Function pRINT already defined");
  }
  EXPECT_EQ(FunList->ByName("PRINT")->Kinds[0],
            pkOpenArray);  // first entry kept
}

TEST_F(IntlistsTest, KindsDecideTheParameterCount) {
  // A list holding only pkNone means no parameters: it has one element, yet ParamCount is 0.
  AddFun("NoArgs", NoOp, {pkNone});
  AddFun("Two", NoOp, {pkValue, pkVar});
  EXPECT_EQ(FunList->ByName("NOARGS")->ParamCount, 0);
  EXPECT_EQ(FunList->ByName("TWO")->ParamCount, 2);
  EXPECT_FALSE(FunList->ByName("TWO")->IsProc);
}

TEST_F(IntlistsTest, ConstantsReplaceAndUnitsLoadOnce) {
  // Constants differ from routines here: a second AddConst under the same name overwrites the
  // value and keeps one entry, where a second AddProc throws.
  AddConst("K", Variant(1));
  AddConst("k", Variant(2));
  EXPECT_EQ(ResConsts->Count(), 1);
  EXPECT_EQ(ResConsts->ByName("K")->Value.AsInteger(), 2);

  gRegistrations = 0;
  DeclareUnit("First", CountingRegistration);
  DeclareUnit("Second", CountingRegistration);
  UseUnit("second");
  UseUnit("FIRST");
  UseUnits();
  EXPECT_EQ(gRegistrations, 1);
  EXPECT_TRUE(UnitList->ByName("FIRST")->Loaded);
  UseUnit("not declared");  // ignored

  // The exception reaches the caller and Loaded stays false, so a failed unit is not taken for a
  // loaded one.
  DeclareUnit("Broken", ThrowingRegistration);
  EXPECT_THROW(UseUnit("Broken"), Exception);
  EXPECT_FALSE(UnitList->ByName("BROKEN")->Loaded);

  try {
    DeclareUnit("first", CountingRegistration);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unit first already defined");
  }
  // A null registration routine is refused before anything is stored, which the IndexOf check
  // below confirms with -1.
  try {
    DeclareUnit("Other", nullptr);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unit declaration error");
  }
  EXPECT_EQ(UnitList->IndexOf("OTHER"), -1);
}

TEST_F(IntlistsTest, ClassTable) {
  AddObjectType("TForm1", "TForm");
  // Both the key and the parent name ignore the case they were given in: the entry is found as
  // TFORM1 and its parent comes back as TCUSTOMFORM.
  AddObjectType("tform1", "TCustomForm");  // replaces the parent
  EXPECT_EQ(GetPearent("TFORM1"), "TCUSTOMFORM");
  EXPECT_EQ(GetPearent("TUnknown"), "");
  EXPECT_TRUE(RegisteredClassName("TForm1"));
  // Being named as a parent does not register a class; only the first argument of AddObjectType
  // does.
  EXPECT_FALSE(RegisteredClassName("TForm"));
}

TEST_F(IntlistsTest, ZelParameters) {
  // B is added before A on purpose: the ids checked below follow the order of addition (B is 1, A
  // is 2), not the alphabet.
  SetZelParam("B", Variant(1));
  SetZelParam("A", Variant(2));
  EXPECT_EQ(GetZelParam("a").AsInteger(), 2);
  EXPECT_EQ(GetZelParam("B").AsInteger(), 1);
  // A missing parameter reads as the integer 0, not as an empty value, so scripts can calculate
  // with it.
  const Variant absent = GetZelParam("never");
  EXPECT_EQ(VarType(absent), varInteger);
  EXPECT_EQ(absent.AsInteger(), 0);

  // FindDynaVar gives two results: position picks the provider in DynaVars, and id picks the
  // variable inside that provider. Id 0 belongs to "result", so the parameters start at 1.
  int position = -1, id = -1;
  ASSERT_TRUE(FindDynaVar("b", nullptr, position, id));
  EXPECT_EQ(id, 1);
  ASSERT_TRUE(FindDynaVar("A", nullptr, position, id));
  EXPECT_EQ(id, 2);
  ASSERT_TRUE(FindDynaVar("result", nullptr, position, id));
  EXPECT_EQ(id, 0);
  EXPECT_EQ(DynaVars->Names(position), "__INTERNALVAR");
  EXPECT_FALSE(FindDynaVar("C", nullptr, position, id));

  // Relies on the failed lookup of "C" leaving position at the internal provider found just
  // before.
  const TDynaVarItem* p = DynaVars->Items(position);
  p->SetVar(0, Variant(42));
  EXPECT_EQ(InternalVariables->Result.AsInteger(), 42);
  p->SetVar(9, Variant(1));  // no such position: ignored
  EXPECT_EQ(p->GetVar(9).AsInteger(), 0);

  // Through the bound script routines.
  Variant args[2] = {Variant("Z"), Variant(5)};
  CallZelProc("SetZelParam", nullptr, args);
  // The span covers only the first element, so the getter receives the name "Z" without the value
  // 5 that the setter needed.
  EXPECT_EQ(CallZelProc("getzelparam", nullptr, std::span<Variant>(args, 1))
                .AsInteger(),
            5);
  CallZelProc("ClearZelParams", nullptr, {});
  EXPECT_EQ(InternalVariables->Count(), 0);
  EXPECT_EQ(InternalVariables->Result.AsInteger(), 42);  // Result stays
  try {
    CallZelProc("Missing", nullptr, {});
    ADD_FAILURE();
  } catch (const Exception& e) {
    // Here the message shows the name in upper case, unlike the duplicate-binding error, which
    // keeps the caller's spelling.
    EXPECT_EQ(e.Message(), "Function MISSING not found");
  }
}

TEST_F(IntlistsTest, ProvidersSearchFromTheLastAndHonourOwners) {
  TObject mine, other;
  // A provider's find function returns the id of a name it knows and -1 for one it does not.
  // Different ids, 10 and 20, reveal which provider answered for "V".
  AddDynaVar(
      "G", [](const std::string& n) { return n == "V" ? 10 : -1; }, nullptr,
      nullptr);
  AddLocalVar(
      "L", [](const std::string& n) { return n == "V" ? 20 : -1; }, nullptr,
      nullptr, &mine);
  int position, id;
  // L was added last and belongs to mine, so it is asked first and hides G. For another owner L is
  // skipped and G answers.
  ASSERT_TRUE(FindDynaVar("V", &mine, position, id));
  EXPECT_EQ(id, 20);
  ASSERT_TRUE(FindDynaVar("V", &other, position, id));
  EXPECT_EQ(id, 10);
  deldynavar("l");
  ASSERT_TRUE(FindDynaVar("V", &mine, position, id));
  EXPECT_EQ(id, 10);
  deldynavar("nobody");  // ignored
}

TEST_F(IntlistsTest, ObjectReferencesInValues) {
  TObject obj;
  Variant v;
  ObjToVar(&obj, v);
  // The value reports itself as empty although it carries an object, so a test for varEmpty alone
  // cannot tell an object reference from no value.
  EXPECT_EQ(VarType(v), varEmpty);
  EXPECT_EQ(VarToObj(v), &obj);
  Variant copy = v;
  EXPECT_EQ(VO(copy), &obj);
  EXPECT_EQ(VarToObj(Variant(static_cast<int>(ObjectToHandle(&obj)))), &obj);
  // Zero stands for no object and gives null without raising, unlike other numbers that match no
  // live handle.
  EXPECT_EQ(VarToObj(Variant(0)), nullptr);
  // Only live handles are objects: a number, or the handle of a freed one,
  // raises instead of becoming an address.
  EXPECT_THROW(VarToObj(Variant(0x7FFFFFF0)), ECompilerError);
  // Declared outside the block so that it outlives the object: the handle is still in the value
  // after the object is destroyed at the closing brace.
  Variant stale;
  {
    TObject gone;
    ObjToVar(&gone, stale);
  }
  EXPECT_THROW(VarToObj(stale), ECompilerError);
}

// Compiled programs name providers by position: removing one must not move
// the others, and a program whose provider is gone fails in order.
TEST_F(IntlistsTest, RemovedProvidersKeepTheOthersInPlace) {
  // The provider closures hold these by reference, so they must outlive every script run that
  // reads them.
  Variant a = Variant(1), b = Variant(2);
  // The providers have empty names, so they can't be told apart by name and are removed through
  // the pointer AddDynaVar returns.
  auto serve = [](const char* name, Variant& store) {
    return AddDynaVar(
        "", [name](const std::string& n) { return n == name ? 0 : -1; },
        [&store](int, const Variant& v) { store = v; },
        [&store](int) { return store; });
  };
  TDynaVarItem* pa = serve("PA", a);
  TDynaVarItem* pb = serve("PB", b);
  Script s("var x: integer; begin x := PB; end.");
  s.Run();
  RemoveDynaVar(pa);  // the first of two unnamed providers
  // The program is not built again between the runs, so it reaches PB by the position it already
  // had. Had removing pa shifted pb down, this run would read the wrong slot.
  s.Run();
  EXPECT_EQ(s.Var("X").AsInteger(), 2);
  RemoveDynaVar(pb);
  EXPECT_EQ(RunError([&] { s.Run(); }), macro_msg::ProviderRemoved);
  // A provider registered later at the freed position is not the old one.
  Variant c = Variant(3);
  serve("PB", c);
  EXPECT_EQ(RunError([&] { s.Run(); }), macro_msg::ProviderRemoved);
}

TEST_F(IntlistsTest, TextHelpers) {
  // The suffix goes only if a number, possibly signed, follows the last underscore: "A_B_-3" loses
  // "_-3", while "My_Form" and "X_" stay whole.
  struct {
    const char* in;
    const char* out;
  } names[] = {{"Form1_2", "Form1"},
               {"My_Form", "My_Form"},
               {"Form1", "Form1"},
               {"A_B_-3", "A_B"},
               {"X_", "X_"}};
  for (const auto& c : names) EXPECT_EQ(UnUniqName(c.in), c.out) << c.in;
  // Bad or empty text gives 0 instead of an error. Eight digits fill 32 bits, so FFFFFFFF wraps to
  // -1, and a ninth digit makes the result 0.
  struct {
    const char* in;
    int out;
  } hex[] = {{"FF", 255}, {"$10", 16},      {"XY", 0},       {"", 0},
             {"ff", 255}, {"FFFFFFFF", -1}, {"1FFFFFFFF", 0}};
  for (const auto& c : hex) EXPECT_EQ(Hex2Dec(c.in), c.out) << c.in;
  EXPECT_EQ(UpperName("abc\xe9"), "ABC\xc9");
}

TEST_F(IntlistsTest, OpenArrayConversionsStayInsideTheCallersArray) {
  Variant list = VarArrayCreate(0, 3);
  // Element 0 holds the number of items that follow. It says 50 while only 3 are present, so the
  // conversions must not take it at its word.
  list.PutElement(0, Variant(50));  // announces more than it holds
  list.PutElement(1, Variant("a"));
  list.PutElement(2, Variant(2));
  list.PutElement(3, Variant(true));
  std::string strings[2];
  int count = -1;
  VarToStringS(list, strings, count);
  // The smallest limit wins: 50 announced, 3 present and room for 2 gives 2. With 51 records
  // below, the 3 present items decide.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(strings[0], "a");
  EXPECT_EQ(strings[1], "2");

  TVarRec recs[51];
  VarToConsts(list, recs, count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(recs[1].VType, vtVariant);
  EXPECT_EQ(recs[1].VVariant->AsInteger(), 2);
  // The records refer to their variants by pointer, so they are read before this call.
  disposeconsts(recs, count);
}

TEST_F(IntlistsTest, PrintRoutesThroughTheBoundProcedure) {
  // Static, so the lambda below can use it without a capture; it keeps its text between runs,
  // hence the clear.
  static std::string printed;
  printed.clear();
  mystdout("nobody listens");  // nothing bound: nothing happens
  AddProc("Print",
          [](TObject* sender, std::span<Variant> p) {
            EXPECT_EQ(sender, nullptr);
            EXPECT_EQ(p.size(), 1u);
            // An open array arrives as one argument: element 0 is the item count, 1 here, and the
            // text follows in element 1.
            EXPECT_EQ(p[0].GetElement(0).AsInteger(), 1);
            printed = p[0].GetElement(1).AsString();
            return Variant();
          },
          {pkOpenArray});
  mystdout("hello");
  EXPECT_EQ(printed, "hello");
}

// Both events have the same C++ type and differ only in the type name they are published under, so
// the test shows that setnotifyevent goes by the published name.
class TEventHost : public TObject {
  VCL_DECLARE_CLASS(TEventHost)
 public:
  TNotifyEvent OnClick;
  TNotifyEvent OnOther;  // published under another event type name
  static void Describe(TMetaClass& c) {
    c.AddProp(MakeEventProp<TEventHost>("OnClick", "TNotifyEvent",
                                        &TEventHost::OnClick));
    c.AddProp(MakeEventProp<TEventHost>("OnOther", "TKeyEvent",
                                        &TEventHost::OnOther));
  }
};
VCL_DEFINE_CLASS_PROPS(TEventHost, TObject, &TEventHost::Describe)

TEST_F(IntlistsTest, SetNotifyEventAssignsOnlyNotifyEvents) {
  TEventHost host;
  int fired = 0;
  const TNotifyEvent handler =
      TNotifyEvent::FromFunction([&](TObject*) { ++fired; });
  setnotifyevent(&host, "onclick", handler);
  // From here on the calls have no effect: wrong event type, unknown name, empty name and null
  // object are each passed over without an exception.
  setnotifyevent(&host, "OnOther", handler);
  setnotifyevent(&host, "OnMissing", handler);
  setnotifyevent(&host, "", handler);
  setnotifyevent(nullptr, "OnClick", handler);
  host.OnClick(&host);
  // Calling an unassigned event does nothing, so only the OnClick call is counted.
  host.OnOther(&host);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(host.OnOther.Assigned());
}

// Uses TEST without the fixture, so that the calls to initialise and finalise are counted from
// this test alone. Two starts need two ends: the first IntlistsFinalize leaves the tables and KEEP
// in place, the second releases them and sets the pointers to null.
TEST(IntlistsLifetime, NestedInitialisationKeepsTheTables) {
  IntlistsInitialize();
  IntlistsInitialize();
  AddFun("KEEP", NoOp, {pkNone});
  IntlistsFinalize();
  ASSERT_NE(FunList, nullptr);
  EXPECT_NE(FunList->ByName("KEEP"), nullptr);
  IntlistsFinalize();
  EXPECT_EQ(FunList, nullptr);
  EXPECT_EQ(DynaVars, nullptr);
}

}  // namespace
