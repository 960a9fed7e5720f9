#include "lintrova/macro/TBinProg.h"

#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

#include "lintrova/macro/MacroTestSupport.h"
#include "lintrova/macro/Opcodes.h"

namespace {

using namespace macro_ops;

class InterpreterTest : public MacroTest {};

TEST_F(InterpreterTest, SampleRuns) {
  {
    Script s("var x: integer; begin end.");
    s.Run();
    EXPECT_TRUE(VarIsEmpty(s.Var("X")));
    EXPECT_EQ(s.runner->Program()->CodeCount(), 2);
  }
  {
    Script s(
        "var x, y, i, n: integer; z: boolean;\n"
        "procedure Twice(var a: integer); begin a := a * 2; end;\n"
        "begin\n"
        "  if 0 then x := 1;\n"
        "  z := 1 = 1.0;\n"
        "  n := 0; for i := 1 to 4 do n := n + i;\n"
        "  y := 21; Twice(y);\n"
        "end.");
    s.Run();
    EXPECT_TRUE(VarIsEmpty(s.Var("X")));
    EXPECT_EQ(VarType(s.Var("Z")), varBoolean);
    EXPECT_FALSE(s.Var("Z").AsBoolean());
    EXPECT_EQ(s.Var("N").AsInteger(), 10);
    EXPECT_EQ(s.Var("I").AsInteger(), 5);  // the first value that failed
    EXPECT_EQ(s.Var("Y").AsInteger(), 42);
  }
}

TEST_F(InterpreterTest, RunFromAProcedureLabelStopsAtItsReturn) {
  Script s(
      "var x: integer;\n"
      "procedure Bump(by: integer); begin x := x + by; end;\n"
      "begin x := 100; end.");
  s.Run();
  TBinProg* p = s.runner->Program();
  const TIdentListItem* bump = s.runner->Variables.ItemByName("BUMP");
  ASSERT_TRUE(bump && bump->IsProc);
  s.Var("BUMP.BY") = Variant(5);
  p->RunFrom(p->LabelPlace(bump->ID));
  p->RunFrom(p->LabelPlace(bump->ID));
  EXPECT_EQ(s.Var("X").AsInteger(), 110);
  EXPECT_EQ(p->ReturnDepth(), 0);
  // Only instruction starts are places to run from.
  EXPECT_NE(RunError([&] { p->RunFrom(p->CodeCount()); }), "<none>");
}

// The interpreter's shortcuts for numbers and strings must give what the
// Variant operators give, errors included, for every pair of operands.
TEST_F(InterpreterTest, ArithmeticAgreesWithTheVariantOperators) {
  struct Op {
    const char* text;
    std::function<Variant(const Variant&, const Variant&)> direct;
  } ops[] = {
      {"+", [](auto& a, auto& b) { return VarBinaryOp(a, b, opAdd); }},
      {"-", [](auto& a, auto& b) { return VarBinaryOp(a, b, opSubtract); }},
      {"*", [](auto& a, auto& b) { return VarBinaryOp(a, b, opMultiply); }},
      {"/", [](auto& a, auto& b) { return VarBinaryOp(a, b, opDivide); }},
      {"div", [](auto& a, auto& b) { return VarBinaryOp(a, b, opIntDivide); }},
      {"mod", [](auto& a, auto& b) { return VarBinaryOp(a, b, opModulus); }},
      {"and", [](auto& a, auto& b) { return VarBinaryOp(a, b, opAnd); }},
      {"shl", [](auto& a, auto& b) { return VarBinaryOp(a, b, opShiftLeft); }},
      {"=",
       [](auto& a, auto& b) { return Variant(VarCompare(a, b, opCmpEq)); }},
      {"<>",
       [](auto& a, auto& b) { return Variant(VarCompare(a, b, opCmpNe)); }},
      {"<",
       [](auto& a, auto& b) { return Variant(VarCompare(a, b, opCmpLt)); }},
      {">=",
       [](auto& a, auto& b) { return Variant(VarCompare(a, b, opCmpGe)); }},
  };
  const Variant values[] = {Variant(),
                            Variant(0),
                            Variant(7),
                            Variant(-3),
                            Variant(2147483647),
                            Variant(-2147483647 - 1),
                            Variant(1.5),
                            Variant(0.0),
                            Variant(std::nan("")),
                            Variant(1e308),
                            Variant("x"),
                            Variant("12"),
                            Variant(true),
                            Null()};
  auto outcome = [](auto&& f) -> std::string {
    try {
      const Variant r = f();
      return IntToStr(VarType(r)) + ":" + VarToStr(r);
    } catch (const Exception& e) {
      return std::string(e.ClassName()) + ":" + e.Message();
    }
  };
  for (const Op& op : ops) {
    Script s(std::string("var a, b: variant; begin a := a ") + op.text +
             " b; end.");
    s.runner->CompileOnly = true;
    s.Run();
    TBinProg* p = s.runner->Program();
    const int a = s.runner->Variables.IDByName("A");
    const int b = s.runner->Variables.IDByName("B");
    for (const Variant& x : values)
      for (const Variant& y : values) {
        const std::string want = outcome([&] { return op.direct(x, y); });
        const std::string got = outcome([&] {
          p->Slot(a) = x;
          p->Slot(b) = y;
          p->Run();
          return p->Slot(a);
        });
        EXPECT_EQ(got, want)
            << VarToStr(x) << " " << op.text << " " << VarToStr(y);
      }
  }
}

TEST_F(InterpreterTest, IncrementAndStringsInPlace) {
  Script s(
      "var i, s, t: variant;\n"
      "begin i := 2147483647; i := i + 0; s := 'ab'; t := s;\n"
      "  s := s + s; t := t + 'c'; end.");
  s.Run();
  EXPECT_EQ(VarToStr(s.Var("S")), "abab");
  EXPECT_EQ(VarToStr(s.Var("T")), "abc");  // t was a copy, not a share
  Script f(
      "var i: integer; begin i := 2147483646;\n"
      "for i := i to 2147483647 do begin end; end.");
  f.Run();
  EXPECT_EQ(VarType(f.Var("I")), varDouble);  // beyond 32 bits: a Double
  EXPECT_EQ(f.Var("I").AsDouble(), 2147483648.0);
}

// --- bound routines ---------------------------------------------------------

Variant gSeen;
int gHigh = -1;
TObject* gSender = nullptr;
TBinProg* gProgram = nullptr;
int gSlot = -1;

Variant NoParams(TObject* sender, std::span<Variant> params) {
  gHigh = static_cast<int>(params.size()) - 1;
  bool allEmpty = true;
  for (const Variant& v : params) allEmpty = allEmpty && VarIsEmpty(v);
  gSeen = Variant(allEmpty);
  gSender = sender;
  return Variant(7);
}

Variant SetTo9(TObject*, std::span<Variant> params) {
  gHigh = static_cast<int>(params.size()) - 1;
  gSeen = gProgram->Slot(gSlot);  // the caller's variable, during the call
  params[0] = Variant(9);
  return Variant();
}

// The arguments as the digits of one number, in the order given.
Variant Digits(TObject*, std::span<Variant> params) {
  int n = 0;
  for (const Variant& v : params) n = n * 10 + v.AsInteger();
  return Variant(n);
}

TEST_F(InterpreterTest, BoundRoutinesGetTheirArguments) {
  AddFun("Seven", NoParams, {pkNone});
  AddProc("SetTo9", SetTo9, {pkVar});
  Script s("var x, r: integer; begin r := Seven; x := 1; SetTo9(x); end.");
  s.runner->CompileOnly = true;
  s.Run();
  gProgram = s.runner->Program();
  gSlot = s.runner->Variables.IDByName("X");
  s.runner->CompileOnly = false;
  s.Run();
  EXPECT_EQ(s.Var("R").AsInteger(), 7);
  EXPECT_EQ(s.Var("X").AsInteger(), 9);  // after the call
  EXPECT_EQ(gSeen.AsInteger(), 1);       // not during it
  EXPECT_EQ(gHigh, 0);
  s.Run();
  gSlot = -1;

  Script z("var r: integer; begin r := Seven; end.");
  z.Run();
  EXPECT_EQ(gHigh, 100);
  EXPECT_TRUE(gSeen.AsBoolean());

  // The longest list built on the stack, and one longer.
  AddFun(
      "Eight", Digits,
      {pkValue, pkValue, pkValue, pkValue, pkValue, pkValue, pkValue, pkValue});
  AddFun("Nine", Digits,
         {pkValue, pkValue, pkValue, pkValue, pkValue, pkValue, pkValue,
          pkValue, pkValue});
  Script d(
      "var e, n: integer;\n"
      "begin e := Eight(1, 2, 3, 4, 5, 6, 7, 8);\n"
      "  n := Nine(1, 2, 3, 4, 5, 6, 7, 8, 9); end.");
  d.Run();
  EXPECT_EQ(d.Var("E").AsInteger(), 12345678);
  EXPECT_EQ(d.Var("N").AsInteger(), 123456789);
}

// A bound routine that runs the same program again: the inner run's
// object and counter must not leak into the outer run.
bool gSamePc = false;
Variant Nested(TObject*, std::span<Variant>) {
  const int pc = gProgram->ProgramCounter();
  gProgram->RunFrom(gProgram->LabelPlace(gSlot));
  gSender = gProgram->CurrentObject();
  gSamePc = gProgram->ProgramCounter() == pc;
  return Variant();
}
Variant WhoAmI(TObject* sender, std::span<Variant>) {
  gSender = sender;
  return Variant();
}

TEST_F(InterpreterTest, NestedRunsKeepTheOuterRunsCounterAndObject) {
  AddObjectType("TTHING", "");
  AddProc("TTHING.NESTED", Nested, {pkNone});
  AddProc("TTHING.TOUCH", WhoAmI, {pkNone});
  TObject a, b;
  Script s(
      "var n: integer;\n"
      "procedure Inner; begin B.Touch; n := n + 1; end;\n"
      "begin n := 0; A.Nested; n := n + 10; end.");
  s.runner->AddObject("A", "TTHING", &a);
  s.runner->AddObject("B", "TTHING", &b);
  s.runner->CompileOnly = true;
  s.Run();
  gProgram = s.runner->Program();
  gSlot = s.runner->Variables.ItemByName("INNER")->ID;
  s.runner->CompileOnly = false;
  s.Run();
  EXPECT_EQ(gSender, &a);
  EXPECT_TRUE(gSamePc);
  EXPECT_EQ(s.Var("N").AsInteger(), 11);
  EXPECT_EQ(gProgram->CurrentObject(), &a);
  EXPECT_EQ(gProgram->ReturnDepth(), 0);
}

// A bound routine that runs the whole script again through its runner,
// once; in the nested run it returns 0 or fails.
TLVRuner* gRunner = nullptr;
int gRunDepth = 0;
bool gInnerFails = false;
Variant RunAgain(TObject*, std::span<Variant>) {
  if (gRunDepth > 0) {
    if (gInnerFails) throw Exception("inner call fails");
    return Variant(0);
  }
  ++gRunDepth;
  try {
    gRunner->Run();
  } catch (const Exception&) {
  }
  --gRunDepth;
  return Variant(0);
}

// The outer run holds k * 1 in a temporary while F runs the program again,
// whose same expression uses the same temporary: the outer sum must still
// be made of the outer k, however the nested run ends.
TEST_F(InterpreterTest, NestedRunsKeepTheOuterRunsTemporaries) {
  AddFun("F", RunAgain, {pkValue});
  for (bool innerFails : {false, true}) {
    SCOPED_TRACE(innerFails ? "nested run fails" : "nested run ends");
    Script s(
        "var k, r: integer;\nbegin k := k + 10; r := (k * 1) + F(1); end.");
    gRunner = s.runner.get();
    gInnerFails = innerFails;
    s.Run();
    EXPECT_EQ(s.Var("K").AsInteger(), 20);
    EXPECT_EQ(s.Var("R").AsInteger(), 10);
    // A run that is not nested starts from what the last run left.
    s.Run();
    EXPECT_EQ(s.Var("K").AsInteger(), 40);
    EXPECT_EQ(s.Var("R").AsInteger(), 30);
  }
}

// Arrays in var parameters are lent to the routine, which changes them in
// place: the caller's variable shows its old value to anyone who looks
// during the call, the new one after it, and the old one when the routine
// fails; no other variable ever sees the change.
std::vector<int> gDuring;
bool gFail = false;
Variant MakePair(TObject*, std::span<Variant>) {
  return VarArrayOf({1, 2});
}
Variant Poke(TObject*, std::span<Variant> p) {
  p[0].PutElement(0, p[1]);
  gDuring.push_back(gProgram->Slot(gSlot).GetElement(0).AsInteger());
  p[0].PutElement(1, 20);
  if (p.size() > 2) p[2].PutElement(1, 30);  // a value parameter
  if (gFail) throw EAbort("stop");
  return Variant();
}

TEST_F(InterpreterTest, VarArraysAreLentToRoutines) {
  AddFun("MakePair", MakePair, {pkNone});
  AddProc("Poke", Poke, {pkVar, pkValue});
  AddProc("Poke3", Poke, {pkVar, pkValue, pkValue});
  Script s(
      "var a, b, c: variant;\n"
      "begin a := MakePair; b := a; Poke(a, 5); c := a; Poke3(a, 6, a);"
      " end.");
  s.runner->CompileOnly = true;
  s.Run();
  gProgram = s.runner->Program();
  gSlot = s.runner->Variables.IDByName("A");
  s.runner->CompileOnly = false;
  gDuring.clear();
  s.Run();
  EXPECT_EQ(gDuring, (std::vector<int>{1, 5}));  // the old value, during
  EXPECT_EQ(s.Var("A").GetElement(0).AsInteger(), 6);
  EXPECT_EQ(s.Var("A").GetElement(1).AsInteger(), 20);
  EXPECT_EQ(s.Var("B").GetElement(0).AsInteger(), 1);  // shared before
  EXPECT_EQ(s.Var("B").GetElement(1).AsInteger(), 2);
  EXPECT_EQ(s.Var("C").GetElement(0).AsInteger(), 5);  // taken between
  gFail = true;
  EXPECT_THROW(s.Run(), EAbort);
  gFail = false;
  gSlot = -1;
  EXPECT_EQ(s.Var("A").GetElement(0).AsInteger(), 1);  // as before the call
  EXPECT_EQ(s.Var("A").GetElement(1).AsInteger(), 2);
}

// Each instruction start runs as the instructions from there run one by
// one, whatever steps the loaded form joins them into.
TEST_F(InterpreterTest, StepsRunAsTheirInstructions) {
  TByteCodeImage image;
  image.Constants = {Variant(5), Variant(7)};
  image.LabelPlaces = {0, 6};
  image.Code = {{LoadConst, 0, 0}, {LoadConst, 1, 1}, {Multiply, 0, 1},
                {Move, 2, 0},      {Less, 2, 1},      {JumpIfFalse, 2, 1},
                {Halt, 0, 0}};
  TMemoryStream stream;
  WriteByteCode(stream, image);
  stream.SetPosition(0);
  TBinProg p(stream);
  struct Case {
    int start;
    Variant s0, s1;
    int want0, want1;
    bool want2;
  } cases[] = {
      {0, Variant(), Variant(), 35, 7, false},
      {2, Variant(3), Variant(4), 12, 4, false},
      {3, Variant(3), Variant(4), 3, 4, true},
      {4, Variant(3), Variant(4), 3, 4, false},
  };
  for (const Case& c : cases) {
    p.Slot(0) = c.s0;
    p.Slot(1) = c.s1;
    p.Slot(2) = Variant(9);
    if (c.start == 4) p.Slot(2) = Variant(5);
    p.RunFrom(c.start);
    EXPECT_EQ(p.Slot(0).AsInteger(), c.want0) << c.start;
    EXPECT_EQ(p.Slot(1).AsInteger(), c.want1) << c.start;
    EXPECT_EQ(p.Slot(2).AsBoolean(), c.want2) << c.start;  // every slot
  }
  // A failing step leaves the variables as the failing instruction found
  // them.
  Script s(
      "var x, y, z: integer;\n"
      "begin x := 7; z := 1; y := (x + 1) div (z - 1); end.");
  EXPECT_THROW(s.Run(), EDivByZero);
  EXPECT_EQ(s.Var("X").AsInteger(), 7);
  EXPECT_TRUE(VarIsEmpty(s.Var("Y")));
}

// The code loaded with slots 3 and 4 as scratch slots and the constant 2.
std::unique_ptr<TBinProg> LoadWithScratch(const std::vector<TProgItem>& code,
                                          const std::vector<int32_t>& labels) {
  TByteCodeImage image;
  image.Constants = {Variant(2)};
  image.LabelPlaces = labels;
  image.Code = code;
  TMemoryStream stream;
  WriteByteCode(stream, image);
  stream.SetPosition(0);
  std::vector<uint8_t> scratch(ProgramSlots, 0);
  scratch[3] = scratch[4] = 1;
  return std::make_unique<TBinProg>(stream, scratch);
}

// Stores into scratch slots (here 3 and 4) are left out only where no way
// on reads them: not where the code after the step, after a loop, a routine
// it calls or the caller a routine returns to reads them, nor for a run
// that starts between the moves.
TEST_F(InterpreterTest, ScratchStoresLeftOutOnlyWhereNothingReadsThem) {
  struct Case {
    const char* what;
    std::vector<TProgItem> code;
    std::vector<int32_t> labels;
    int start;
    int want1, want2;  // slots 1 and 2 after the run
  } cases[] = {
      {"result into a variable, scratch read again",
       {{Add, 3, 0}, {Move, 1, 3}, {Move, 2, 3}, {Halt, 0, 0}},
       {},
       0,
       14,
       14},
      {"result into a variable, scratch read by a called routine",
       {{Add, 3, 0},
        {Move, 1, 3},
        {Gosub, 0, 0},
        {Halt, 0, 0},
        {Move, 2, 3},
        {Return, 0, 0}},
       {4},
       0,
       14,
       14},
      {"result into a variable, scratch dead after the routine",
       {{Add, 3, 0},
        {Move, 1, 3},
        {Gosub, 0, 0},
        {Halt, 0, 0},
        {LoadConst, 3, 0},
        {Move, 2, 3},
        {Return, 0, 0}},
       {4},
       0,
       14,
       2},
      {"move chain, scratch read by a called routine",
       {{Move, 3, 0},
        {Move, 1, 3},
        {Gosub, 0, 0},
        {Halt, 0, 0},
        {Move, 2, 3},
        {Return, 0, 0}},
       {4},
       0,
       5,
       5},
      {"move chain in a routine, scratch read by its caller",
       {{Gosub, 0, 0},
        {Move, 2, 3},
        {Halt, 0, 0},
        {Move, 3, 0},
        {Move, 1, 3},
        {Return, 0, 0}},
       {3},
       0,
       5,
       5},
      {"move chain, run started at its second move",
       {{Move, 3, 0},
        {Move, 1, 3},
        {LoadConst, 3, 0},
        {Move, 2, 3},
        {Halt, 0, 0}},
       {},
       1,
       9,
       2},
      {"result into a variable, scratch read on a loop's way back",
       {{Add, 3, 0},
        {Move, 1, 3},
        {Jump, 0, 0},
        {Move, 2, 3},
        {Move, 4, 2},
        {Greater, 4, 0},
        {JumpIfFalse, 4, 1},
        {Halt, 0, 0}},
       {4, 3},
       0,
       14,
       14},
      {"result into a variable, scratch read after a second call",
       {{Add, 3, 0},
        {Move, 1, 3},
        {Gosub, 0, 0},
        {Gosub, 0, 0},
        {Move, 2, 3},
        {Halt, 0, 0},
        {Jump, 1, 0},
        {Return, 0, 0}},
       {6, 7},
       0,
       14,
       14},
      {"comparison into a variable, scratch read on one way",
       {{Less, 3, 0},
        {Move, 1, 3},
        {JumpIfFalse, 1, 0},
        {Halt, 0, 0},
        {Move, 2, 3},
        {Halt, 0, 0}},
       {4},
       0,
       0,
       0},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TBinProg> loaded = LoadWithScratch(c.code, c.labels);
    TBinProg& p = *loaded;
    p.Slot(0) = Variant(5);
    p.Slot(1) = Variant(0);
    p.Slot(2) = Variant(0);
    p.Slot(3) = Variant(9);
    p.RunFrom(c.start);
    EXPECT_EQ(p.Slot(1).AsInteger(), c.want1) << c.what;
    EXPECT_EQ(p.Slot(2).AsInteger(), c.want2) << c.what;
  }
}

// A call reads its arguments where the moves before it read them, and takes
// them from scratch slots (3 and 4) that nothing reads after it: the
// routine sees the values the code put there, a change it makes to them
// reaches no variable, and a scratch slot read after the call, or passed
// twice, keeps its value. The result (100, into scratch slot 3) is there
// for whatever reads it after the call, on any way, and after a halt.
std::vector<std::string> gArgs;
Variant SeeTwo(TObject*, std::span<Variant> p) {
  gArgs = {VarToStr(p[0]), VarToStr(p[1])};
  p[0] = Variant("changed");
  p[1] = Variant(-1);
  return Variant(100);
}

TEST_F(InterpreterTest, CallsReadTheirArgumentsAsTheCodeWroteThem) {
  AddFun("SeeTwo", SeeTwo, {pkValue, pkValue});
  const int f = FunList->IndexOf("SEETWO");
  struct Case {
    const char* what;
    std::vector<TProgItem> code;
    int start;
    std::vector<std::string> want;  // the arguments the routine saw
    int want2;                      // slot 2 after the run
    std::vector<int32_t> labels = {};
  } cases[] = {
      {"moves into scratch slots",
       {{Move, 3, 0}, {Move, 4, 1}, {CallBound, 3, f}, {3, 4, 0}, {Halt}},
       0,
       {"5", "text"},
       0},
      {"the same step, run from the call",
       {{Move, 3, 0}, {Move, 4, 1}, {CallBound, 3, f}, {3, 4, 0}, {Halt}},
       2,
       {"9", "9"},
       0},
      {"scratch argument read after the call",
       {{Move, 4, 0}, {CallBound, 3, f}, {4, 1, 0}, {Move, 2, 4}, {Halt}},
       0,
       {"5", "text"},
       5},
      {"one scratch slot passed twice",
       {{Move, 4, 1}, {CallBound, 3, f}, {4, 4, 0}, {Halt}},
       0,
       {"text", "text"},
       0},
      {"the moved variable changed before the call",
       {{Move, 4, 0}, {LoadConst, 0, 0}, {CallBound, 3, f}, {4, 0, 0}, {Halt}},
       0,
       {"5", "2"},
       0},
      {"scratch argument written again after the call",
       {{LoadConst, 4, 0},
        {CallBound, 3, f},
        {1, 4, 0},
        {LoadConst, 4, 0},
        {Move, 2, 4},
        {Halt}},
       0,
       {"text", "2"},
       2},
      {"result read after the call",
       {{CallBound, 3, f}, {4, 1, 0}, {Move, 2, 3}, {Halt}},
       0,
       {"9", "text"},
       100},
      {"result read on the way a branch takes",
       {{CallBound, 3, f},
        {4, 1, 0},
        {JumpIfFalse, 2, 0},
        {LoadConst, 3, 0},
        {Halt},
        {Move, 2, 3},
        {Halt}},
       0,
       {"9", "text"},
       100,
       {5}},
      {"result read by a routine called after the call",
       {{CallBound, 3, f},
        {4, 1, 0},
        {Gosub, 0, 0},
        {Halt},
        {Move, 2, 3},
        {Return}},
       0,
       {"9", "text"},
       100,
       {4}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TBinProg> loaded = LoadWithScratch(c.code, c.labels);
    TBinProg& p = *loaded;
    p.Slot(0) = Variant(5);
    p.Slot(1) = Variant("text");
    p.Slot(2) = Variant(0);
    p.Slot(3) = p.Slot(4) = Variant(9);
    gArgs.clear();
    p.RunFrom(c.start);
    EXPECT_EQ(gArgs, c.want) << c.what;
    EXPECT_EQ(p.Slot(2).AsInteger(), c.want2) << c.what;
    EXPECT_EQ(p.Slot(3).AsInteger(), 100) << c.what;
    EXPECT_EQ(VarToStr(p.Slot(1)), "text") << c.what;
    if (c.start == 0 && c.code[1].Op != LoadConst) {
      EXPECT_EQ(p.Slot(0).AsInteger(), 5) << c.what;
    }
  }
}

// Memory that a run cannot get ends it with the library's EOutOfMemory,
// which a host catching Exception sees; the program can run again.
// (The sanitizer build stops the process instead of failing a request the
// allocator cannot meet, so the allocator's refusal is raised as it would
// raise it.)
Variant Huge(TObject*, std::span<Variant> p) {
  if (p[0].AsInteger() == 1) throw std::bad_alloc();
  String text;
  text.resize(text.max_size() + 1);  // longer than a string can be
  return Variant(text);
}

TEST_F(InterpreterTest, OutOfMemoryIsTheLibrarysException) {
  AddFun("Huge", Huge, {pkValue});
  Script s("var x, n: integer; begin x := 1; n := Huge(n); x := 2; end.");
  for (int kind : {1, 2}) {
    s.runner->CompileOnly = true;
    s.Run();
    s.runner->CompileOnly = false;
    s.Var("N") = Variant(kind);
    try {
      s.Run();
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.ClassName(), "EOutOfMemory");
      EXPECT_EQ(e.Message(), "Out of memory");
    }
    EXPECT_EQ(s.Var("X").AsInteger(), 1);
  }
}

// --- errors -------------------------------------------------------------------

TEST_F(InterpreterTest, ReturnStackOverflowIsAnOrderlyError) {
  Script s(
      "var n: integer;\n"
      "procedure Down; begin n := n + 1; if n < 5000 then Down; end;\n"
      "begin Down; end.");
  EXPECT_EQ(RunError([&] { s.Run(); }), macro_msg::ReturnStackOverflow);
  EXPECT_EQ(s.Var("N").AsInteger(), 1001);  // the 1002nd call overflows
  EXPECT_EQ(s.runner->Program()->ReturnDepth(), 0);
  s.Var("N") = Variant(4000);
  s.Run();  // runs again, and fits this time
  EXPECT_EQ(s.Var("N").AsInteger(), 5000);
}

// Programs that no compilation writes, refused when they are loaded.
TEST_F(InterpreterTest, DefectiveProgramsAreRefusedAtLoad) {
  AddProc("Two", NoOp, {pkValue, pkValue});
  const int two = FunList->IndexOf("TWO");
  struct Case {
    const char* what;
    std::vector<TProgItem> code;  // Op, A, B
    std::vector<int32_t> labels = {0};
    int constants = 0;
  } cases[] = {
      {"no code", {}},
      {"slot beyond 999", {{Move, 1000, 0}, {Halt, 0, 0}}},
      {"negative slot", {{Add, 0, -1}, {Halt, 0, 0}}},
      {"unknown label", {{Jump, 1, 0}, {Halt, 0, 0}}},
      {"unknown constant", {{LoadConst, 0, 0}, {Halt, 0, 0}}},
      {"unknown routine", {{CallBound, 0, 100000}, {Halt, 0, 0}}},
      {"missing operand items", {{Halt, 0, 0}, {CallBound, 0, two}}},
      {"argument slot", {{CallBound, 0, two}, {5, 5000, 0}, {Halt, 0, 0}}},
      {"unknown provider", {{GetDyna, 0, 999}, {OperandDyna, 0, 0}, {Halt}}},
      {"array bound", {{NewArray, 0, -5}, {Halt, 0, 0}}},
      {"falls off the end", {{Move, 0, 0}}},
      {"label at an operand item",
       {{PutElement, 0, 1}, {0, 2, 0}, {Halt, 0, 0}},
       {1}},
      {"label past the end", {{Halt, 0, 0}}, {7}},
  };
  for (const Case& c : cases) {
    TByteCodeImage image;
    image.Code = c.code;
    image.LabelPlaces = c.labels;
    for (int i = 0; i < c.constants; ++i) image.Constants.emplace_back(i);
    TMemoryStream stream;
    WriteByteCode(stream, image);
    stream.SetPosition(0);
    const std::string error = RunError([&] { TBinProg p(stream); });
    EXPECT_EQ(error.rfind("Invalid program: ", 0), 0u)
        << c.what << ": " << error;
  }
}

TEST_F(InterpreterTest, RunTimeErrors) {
  AddProc("Nothing", nullptr, {pkNone});
  auto load = [](std::vector<TProgItem> code) {
    TByteCodeImage image;
    image.Code = std::move(code);
    image.LabelPlaces = {0};
    TMemoryStream stream;
    WriteByteCode(stream, image);
    stream.SetPosition(0);
    return std::make_unique<TBinProg>(stream);
  };
  EXPECT_EQ(RunError([&] {
              load({{21, 0, 0}})->Run();
            }),
            macro_msg::InvalidOpcode);
  EXPECT_EQ(RunError([&] {
              load({{OperandDyna, 0, 0}})->Run();
            }),
            macro_msg::InvalidOpcode);
  const int nothing = FunList->IndexOf("NOTHING");
  EXPECT_EQ(RunError([&] {
              load({{CallBound, 0, nothing}, {Halt, 0, 0}})->Run();
            }),
            macro_msg::UnknownUserFunction);
  // An object handle that names nothing (a freed object, or just a number).
  EXPECT_EQ(RunError([&] {
              load({{SetObject, 99999, 0}, {Halt, 0, 0}})->Run();
            }),
            macro_msg::InvalidObject);
  // Variant errors end the run and leave the program runnable.
  Script s("var x: integer; begin x := 1 div x; end.");
  EXPECT_THROW(s.Run(), EDivByZero);
  s.Var("X") = Variant(1);
  s.Run();
  EXPECT_EQ(s.Var("X").AsInteger(), 1);
}

}  // namespace
