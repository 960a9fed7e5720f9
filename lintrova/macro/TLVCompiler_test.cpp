/*
 * Compiles short Pascal-like scripts and compares what comes out with exact expectations: the
 * disassembled instructions, label places, constants, slot numbers or the framed error text. The
 * fixture registers a few host routines before each test, and a test adds the types, properties,
 * units or named objects it needs before it compiles. Listings name slots, labels and constants by
 * number, so a change in how the compiler hands out slots or orders its code shows up here. Tests
 * that need the compiler's own tables or its owner run a TLVCompiler on a memory stream and look
 * at it after compile().
 */
#include "lintrova/macro/ByteCodeListing.h"
#include "lintrova/macro/Opcodes.h"
#include "lintrova/macro/MacroTestSupport.h"

namespace {

using namespace macro_msg;

class CompilerTest : public MacroTest {
 protected:
  void SetUp() override {
    MacroTest::SetUp();
    // An open-array parameter accepts a bracketed list. Print has nothing else, so its brackets
    // may be dropped, while Format has a value in front and needs them.
    AddProc("Print", NoOp, {pkOpenArray});
    AddFun("Format", NoOp, {pkValue, pkOpenArray});
    // 7 is a parameter kind the compiler refuses. Registering it succeeds; the error comes when a
    // script calls Bad(1).
    AddProc("Bad", NoOp, {7});
    AddProc("Proc1", NoOp, {pkValue});
    AddFun("Fun0", NoOp, {pkNone});
    AddProc("SetVar1", NoOp, {pkVar});
  }

  // Joins the instructions with "; " so that a whole program compares as one string. Operand items
  // that follow an instruction appear as bracketed triples such as "(0 1 0)". Each call compiles
  // afresh, which is why tests that also need the image compile the same source twice.
  static std::string Listing(const std::string& source,
                             const tobjcollect* named = nullptr) {
    const CompiledProgram p = CompileText(source, named);
    std::string out;
    for (const std::string& line : DisassembleCode(p.image)) {
      if (!out.empty()) out += "; ";
      out += line;
    }
    return out;
  }
  // The index holds for the moment of the call: a routine registered later may sort in front and
  // shift it. Ask after the registrations, and after the compilation when that loads units.
  static int Pos(const char* name) { return FunList->IndexOf(name); }
};

TEST_F(CompilerTest, EmptyMainBlock) {
  const CompiledProgram p = CompileText("begin end.");
  EXPECT_EQ(Listing("begin end."), "Jump 0 0; Halt 0 0");
  ASSERT_EQ(p.image.LabelPlaces.size(), 1u);
  // Instruction 0 is the jump to label 0, the main block, which therefore starts at 1 with the
  // Halt.
  EXPECT_EQ(p.image.LabelPlaces[0], 1);
  // A script of declarations only ends with "end.".
  EXPECT_EQ(Listing("procedure P; begin end; end."),
            "Jump 0 0; Return 0 0; Halt 0 0");
}

TEST_F(CompilerTest, ErrorMessagesWithLineNumbers) {
  // With no setter the property can be read but not assigned, so o.Ro := 1 reports TFOO.RO as not
  // defined.
  AddProp("TFOO.RO", NoOp, nullptr);
  AddObjectType("TFOO", "");
  struct Case {
    const char* source;
    std::string message;
  } cases[] = {
      {"var A, B: integer;\nbegin if A then B := 1 end.",
       Framed(2, Text(ElseExpected))},
      {"begin Format('%d', 5); end.",
       Framed(1, Format(OpenSquareExpected, "5"))},
      {"begin Format('a', [1, 2); end.",
       Framed(1, Format(CloseSquareExpected, "0"))},
      {"var x: integer; begin x := [1, 2); end.",
       Framed(1, Format(CloseSquareExpected, "0"))},
      {"begin Bad(1); end.", Framed(1, Text(UnsupportedParameterType))},
      {"var x: integer; begin x := Proc1(1); end.",
       Framed(1, Text(InvalidProcedureUsage))},
      {"procedure P; begin end;\nvar x: integer;\nbegin x := P; end.",
       Framed(3, Text(InvalidProcedureUsage))},
      {"var x: integer; begin x; end.", Framed(1, Format(ResultNotFound, "X"))},
      {"begin x := 1; end.", Framed(1, Format(VariableNotDefined, "X"))},
      {"var o: TFoo; begin o.Ro := 1; end.",
       Framed(1, Format(VariableNotDefined, "TFOO.RO"))},
      {"begin\n  ;\nend.", Framed(2, Format(UnknownIdentifier, "0"))},
      {"begin Unknown(1); end.",
       Framed(1, Format(UnknownIdentifier, "UNKNOWN"))},
      {"var x: integer;\nbegin\n  x := ;\nend.",
       Framed(3, Format(UnknownIdentifier, ";"))},
      {"label L1; begin L1: end.", Framed(1, Text(LinkError))},
      {"label L1; begin goto L1; end.", Framed(1, Text(LinkError))},
      {"label A, A; begin end.", Framed(1, Format(LabelAlreadyDefined, "A"))},
      {"label A B; begin end.", Framed(1, Text(CommaOrDelimiterExpected))},
      {"label ; begin end.", Framed(1, Text(LabelNameExpected))},
      {"begin goto Nowhere; end.",
       Framed(1, Format(LabelNotDefined, "NOWHERE"))},
      {"program;", Framed(1, Text(ProgramNameExpected))},
      {"program P begin end.", Framed(1, Text(DelimiterExpected))},
      {"var a: integer;\n a: integer; begin end.",
       Framed(2, Format(VariableAlreadyDefined, "A"))},
      {"var a integer; begin end.", Framed(1, Text(VariableBlockError))},
      {"var integer: integer; begin end.",
       Framed(1, Text(VariableNameExpected))},
      {"type T = integer; begin end.", Framed(1, Text(OnlyClassDeclarations))},
      {"type T class end; begin end.",
       Framed(1, Format(TypeDeclarationError, "T"))},
      {"type T = class property X; end; begin end.",
       Framed(1, Text(PropertiesNotImplemented))},
      {"type T = class(; end;", Framed(1, Text(ParentNameExpected))},
      {"type T = class(X; end;", Framed(1, Text(ParentCloseExpected))},
      {"type T = class x: integer;", Framed(1, Text(DeclarationBlockError))},
      {"const X = 1; begin end.", Framed(1, Text(DeclarationBlockError))},
      {"x := 1", Framed(1, Text(DeclarationBlockError))},
      {"", Framed(1, Text(DeclarationBlockError))},
      {"uses 1;", Framed(1, Text(IdentifierExpected))},
      {"procedure P(x); begin end; begin end.",
       Framed(1, Text(MethodDeclarationError))},
      {"procedure P(1: integer); begin end; begin end.",
       Framed(1, Text(MethodParametersError))},
      {"procedure P begin end;", Framed(1, Text(DelimiterExpected))},
      {"procedure P; begin end; begin P(1); end.",
       Framed(1, Text(DelimiterExpected))},
      {"var x: integer; begin if x x := 1; end.",
       Framed(1, Text(ThenExpected))},
      {"var x: integer; begin while 1 x := 1 end.",
       Framed(1, Text(DoExpected))},
      {"var i: integer; begin for i := 1 upto 3 do ; end.",
       Framed(1, Text(ToOrDowntoExpected))},
      {"var i: integer; begin for i = 1 to 3 do i := 1; end.",
       Framed(1, Text(ColonExpected))},
      {"var i: integer; begin for i :+ 1 to 3 do i := 1; end.",
       Framed(1, Text(EqualExpected))},
      {"begin for j := 1 to 3 do ; end.",
       Framed(1, Format(VariableNotDefined, "J"))},
      {"var i: integer; begin\nrepeat i := 1;\n",
       Framed(3, Text(UntilExpected))},
      {"var x: integer; begin x := $FF; end.",
       Framed(1, Text(HexConstantError))},
      {"var x: integer; begin x := 1.; end.",
       Framed(1, Text(RealConstantError))},
      {"var x: integer; begin x := #; end.",
       Framed(1, Text(StringConstantError))},
      {"var x: integer; begin x := #65 'b'; end.",
       Framed(1, Text(DelimiterExpected))},
      {"var x: integer; begin x := (1; end.",
       Framed(1, Text(CloseBracketExpected))},
      {"begin Print 1; end.", Framed(1, Text(OpenBracketExpected))},
      {"begin Format('a' 1); end.", Framed(1, Text(CommaExpected))},
      {"begin SetVar1(3); end.", Framed(1, Text(VariableNameExpected))},
      {"begin SetVar1(y); end.", Framed(1, Format(VariableNotDefined, "Y"))},
      {"begin", Framed(1, Text(EndExpected))},
      {"x", Framed(1, Text(DeclarationBlockError))},
      {"var x: integer; begin x := 99999999999; end.",
       Framed(1, Format(BadInteger, "99999999999"))},
      // A routine may not take over a variable's name (its slot is no label).
      {"var x: integer; procedure x; begin end; begin end.",
       Framed(1, Format(VariableAlreadyDefined, "X"))},
      // Class records that name each other as parents end the member lookup.
      {"type A = class(B) end; B = class(A) end; var o: A; begin o.X := 1; "
       "end.",
       Framed(1, Format(VariableNotDefined, "A.X"))},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompileError(c.source), c.message) << c.source;
  // The table builds its expectations with the same helpers throughout, so an altered frame could
  // go unnoticed there. This one is spelled out in full to pin the wording, the line number and
  // the line break.
  EXPECT_EQ(CompileError("var A, B: integer;\nbegin if A then B := 1 end."),
            "Syntax error in  (2): \r\nELSE expected.");
}

// Checks acceptance alone, not the code produced. Several sources are the legal neighbours of
// error cases above: "if A then B := 1; end" passes with its semicolon and fails without it.
// Others show what is tolerated, such as unknown units in a uses clause or a program without the
// closing dot.
TEST_F(CompilerTest, AcceptedForms) {
  const char* sources[] = {
      "var A, B: integer; begin if A then B := 1; end.",
      "var A, B: integer; begin if A then B := 1 else B := 2 end.",
      "label L1; begin L1: goto L1; end.",
      "program P; begin end",
      "unit U; interface implementation begin end.",
      "uses NotDeclared, Other; begin end.",
      "type TFoo = class; TBar = record x: integer; end; begin end.",
      "procedure P; forward; procedure P; begin end; begin P; end.",
      "procedure P; virtual; abstract; begin end; begin end.",
      "var i: integer; begin for i := 3 downto 1 do begin end; end.",
      "var i: integer; begin repeat i := i + 1 until i >= 3; end.",
      "var i: integer; begin while i < 3 do i := i + 1; end.",
      "var x: integer; begin x := not (1 <> 2) or (3 <= 4) and (5 > 6) xor "
      "False; end.",
      "var x: integer; begin x := -1 * 2 div 3 mod 4 shl 1 shr 1 / 2 - +3; "
      "end.",
      "var x: integer; begin x := Fun0 + Nil; Fun0; end.",
      // A class among a routine's locals leaves the routine's names visible.
      "procedure P(a: integer); type T = class end; begin a := 1; end; begin "
      "end.",
  };
  for (const char* s : sources) EXPECT_EQ(CompileError(s), "<compiled>") << s;
}

// x is slot 0, the new array slot 1 and the three values slots 2 to 4. The values are computed
// before NewArray runs. Then the count goes from slot 5 into element 0, and the values into
// elements 1 to 3, so script elements start at 1. The last Move hands the array to x.
TEST_F(CompilerTest, OpenArrayListing) {
  EXPECT_EQ(
      Listing("var x: integer; begin x := [1, 2, 3]; end."),
      "Jump 0 0; LoadConst 2 0; LoadConst 3 1; LoadConst 4 2; NewArray 1 3; "
      "LoadConst 5 3; PutElement 0 5; (0 1 0); PutElement 1 2; (0 1 0); "
      "PutElement 2 3; (0 1 0); PutElement 3 4; (0 1 0); Move 0 1; Halt 0 0");
  // The listing shows constant indexes but not their values, so the image is needed to see what
  // constant 3 holds.
  const CompiledProgram p =
      CompileText("var x: integer; begin x := [1, 2, 3]; end.");
  EXPECT_EQ(p.image.Constants[3].AsInteger(), 3);  // element 0: the count
  // A lone open-array parameter may go without its own brackets.
  EXPECT_EQ(CompileText("begin Print(1, 2); end.").bytes,
            CompileText("begin Print([1, 2]); end.").bytes);
}

// i is slot 0. Label 1 stands at instruction 3, in front of the LoadConst of the upper bound, so
// the bound is evaluated again on each pass. The test runs before the body, which means a loop
// whose start exceeds its bound does not run at all.
TEST_F(CompilerTest, ForLoopListing) {
  const CompiledProgram p =
      CompileText("var i: integer; begin for i := 1 to 3 do i := i; end.");
  EXPECT_EQ(
      Listing("var i: integer; begin for i := 1 to 3 do i := i; end."),
      "Jump 0 0; LoadConst 1 0; Move 0 1; LoadConst 1 1; Move 2 0; LessOrEqual "
      "2 1; "
      "JumpIfFalse 2 2; Move 1 0; Move 0 1; Increment 0 0; Jump 1 0; Halt 0 0");
  // Main starts at 1, the loop test at 3, and the exit is the Halt at 11. Jumps carry label
  // numbers, and this table turns them into instruction indexes.
  EXPECT_EQ(p.image.LabelPlaces, (std::vector<int32_t>{1, 3, 11}));
}

TEST_F(CompilerTest, ControlStatementsJumpToTheirLabels) {
  // a, b take slots 0 and 1; every statement's temporaries start at 2.
  const std::string src =
      "var a, b: integer; begin if a then b := 1 else b := 2; while a do a := "
      "b;\n"
      "repeat b := a until b; end.";
  // Jump and JumpIfFalse name labels, not instructions. Labels may share a place: the end of the
  // if and the start of the while are both 8, and the exit of the while and the start of the
  // repeat are both 13. The repeat tests after its body and jumps back while the condition is
  // false.
  EXPECT_EQ(
      Listing(src),
      "Jump 0 0; Move 2 0; JumpIfFalse 2 1; LoadConst 2 0; Move 1 2; Jump 2 0; "
      "LoadConst 2 1; Move 1 2; Move 2 0; JumpIfFalse 2 4; Move 2 1; Move 0 2; "
      "Jump 3 0; "
      "Move 2 0; Move 1 2; Move 2 1; JumpIfFalse 2 5; Halt 0 0");
  // main, if L1 and L2, while L1 and L2, repeat L1.
  EXPECT_EQ(CompileText(src).image.LabelPlaces,
            (std::vector<int32_t>{1, 6, 8, 8, 13, 13}));
}

TEST_F(CompilerTest, DeclarationsTakeSlotsAboveEveryTemporary) {
  // P.RESULT is slot 0, P.T slot 1, the body's temporaries 2 and 3: a
  // variable declared after the body must not share them, or it would be
  // overwritten by every call of P.
  const std::string src =
      "procedure P; var t: integer; begin t := 1 + 2; end;\n"
      "var g: integer; begin g := 5; P; end.";
  // The slot table belongs to the compiler, so the test runs one directly and reads Variables once
  // compile() has filled it.
  TMemoryStream out;
  TLVCompiler c(src.data(), src.size(), &out);
  c.compile();
  EXPECT_EQ(c.Variables.IDByName("P.RESULT"), 0);
  EXPECT_EQ(c.Variables.IDByName("P.T"), 1);
  // Slots 2 and 3 were used to compute 1 + 2, so G gets 4 and the main block's temporaries start
  // at 5. The Move 5 0 after the Gosub copies P.RESULT out, even though P is called as a
  // statement.
  EXPECT_EQ(c.Variables.IDByName("G"), 4);
  EXPECT_EQ(
      Listing(src),
      "Jump 0 0; LoadConst 2 0; LoadConst 3 1; Add 2 3; Move 1 2; Return 0 0; "
      "LoadConst 5 2; Move 4 5; Gosub 1 0; Move 5 0; Halt 0 0");
}

// Kept outside the test because the loader lambda captures nothing. The test sets it to zero
// first, so repeated runs count correctly.
int gUsesLoads = 0;
// Unit names match in any letter case. The loader runs while the uses clause is compiled, so
// FromUnit is known by the time the main block calls it, and the undeclared unit is passed over
// without an error.
TEST_F(CompilerTest, UsesLoadsDeclaredUnits) {
  gUsesLoads = 0;
  DeclareUnit("MyUnit", [] {
    ++gUsesLoads;
    AddProc("FROMUNIT", NoOp, {pkValue});
  });
  EXPECT_EQ(CompileError("uses myunit, Missing; begin FromUnit(1); end."),
            "<compiled>");
  EXPECT_EQ(gUsesLoads, 1);
}

// Parameters and results have fixed slots, not a stack frame: A is 0, F.RESULT 1 and x 3. For
// F(F(2)) the inner result must be copied to slot 5 before it is stored in A for the outer call. A
// call made inside F's own body would write the same A. In Inc2, V is slot 0 and x slot 4, so Move
// 0 4 passes the value in and Move 4 0 brings it back.
TEST_F(CompilerTest, ScriptRoutinesHaveStaticParameters) {
  // The inner call assigns F.A before the outer call's A gets its value.
  EXPECT_EQ(Listing("function F(A: integer): integer; begin Result := A; end;\n"
                    "var x: integer; begin x := F(F(2)); end."),
            "Jump 0 0; Move 2 0; Move 1 2; Return 0 0; LoadConst 4 0; Move 0 "
            "4; Gosub 1 0; "
            "Move 5 1; Move 0 5; Gosub 1 0; Move 6 1; Move 3 6; Halt 0 0");
  // Var parameters are copied back after the call.
  EXPECT_EQ(Listing("procedure Inc2(var V: integer); begin V := V + 2; end;\n"
                    "var x: integer; begin Inc2(x); end."),
            "Jump 0 0; Move 2 0; LoadConst 3 0; Add 2 3; Move 0 2; Return 0 0; "
            "Move 0 4; Gosub 1 0; Move 4 0; Move 5 1; Halt 0 0");
}

TEST_F(CompilerTest, ReadingResultReadsTheScriptResult) {
  const std::string src =
      "function F: integer; var y: integer; begin Result := 1; y := Result; "
      "end; begin end.";
  // The provider's index depends on what has been registered, so it is looked up rather than
  // written into the expected text.
  const int internal = DynaVars->IndexOf("__INTERNALVAR");
  // Result := 1 writes F.RESULT (slot 0); reading Result asks the provider.
  EXPECT_EQ(Listing(src), "Jump 0 0; LoadConst 2 0; Move 0 2; GetDyna 0 " +
                              std::to_string(internal) +
                              "; (34 2 0); Move 1 2; Return 0 0; "
                              "Halt 0 0");
}

// Adjacent string pieces and character codes join into one constant. After "$" the first digit
// must be decimal: $0FF gives 255 here, while $FF is an error in the table above. The 0x form does
// not have that rule, and 0XZZ yields 0.
TEST_F(CompilerTest, Constants) {
  struct Case {
    const char* expr;
    Variant value;
  } cases[] = {
      {"'a' #13#10 'b'", Variant("a\r\nb")},
      {"#321", Variant("A")},  // 321 mod 256 = 65
      {"$1F", Variant(31)},
      {"$0FF", Variant(255)},
      {"0x1f", Variant(31)},
      {"0XZZ", Variant(0)},
      {"1.5", Variant(1.5)},
      {"True", Variant(true)},
      {"Nil", Variant(0)},
  };
  for (const Case& c : cases) {
    const CompiledProgram p = CompileText(
        std::string("var x: integer; begin x := ") + c.expr + "; end.");
    // One literal must give one constant. The assertion ends the test otherwise, since the next
    // lines index the list.
    ASSERT_EQ(p.image.Constants.size(), 1u) << c.expr;
    // The type is checked apart from the value because Variants of different types can still
    // compare equal, as an Integer 1 and a Double 1.0 do.
    EXPECT_EQ(VarType(p.image.Constants[0]), VarType(c.value)) << c.expr;
    EXPECT_TRUE(p.image.Constants[0] == c.value) << c.expr;
  }
  // 1 = 1.0 compares an Integer with a Double: two constants, two types.
  const CompiledProgram p =
      CompileText("var x: integer; begin x := 1 = 1.0; end.");
  EXPECT_EQ(VarType(p.image.Constants[0]), varInteger);
  EXPECT_EQ(VarType(p.image.Constants[1]), varDouble);
  // A named constant is copied at compile time.
  AddConst("K", Variant(5));
  const CompiledProgram k1 = CompileText("var x: integer; begin x := K; end.");
  // If the image referred back to K instead of holding its value, this second registration would
  // show through in k1.
  AddConst("K", Variant(6));
  EXPECT_EQ(k1.image.Constants[0].AsInteger(), 5);
}

// TForm1 registers no members of its own, so Caption, Width and SetSize are found by going up to
// TFORM. A named object is known at compile time, and its handle is written straight into a
// SetObject instruction. Handles differ from run to run, so the expected listings are put together
// from the real ones.
TEST_F(CompilerTest, NamedObjectsAndMemberLookupThroughParents) {
  TObject form1, form2;
  tobjcollect named;
  named.Add("Form1", "TForm1", &form1);
  named.Add("Form2", "TForm1", &form2);
  // Self and Form1 name the same object, so both yield the same handle.
  named.Add("Self", "TForm1", &form1);
  AddObjectType("TForm1", "TForm");
  AddProp("TFORM.CAPTION", NoOp, NoOp);
  AddProp("TFORM.WIDTH", NoOp, nullptr);
  AddProc("TFORM.SETSIZE", NoOp, {pkValue});
  const std::string h1 = std::to_string(ObjectToHandle(&form1));
  const std::string h2 = std::to_string(ObjectToHandle(&form2));

  // y occupies slot 0, so the value is loaded into slot 1. The object is set after the value is
  // ready and right before the call. An assignment is a call of the routine registered under the
  // name with "_SET".
  EXPECT_EQ(Listing("var y: integer; begin Form1.Caption := 'x'; end.", &named),
            "Jump 0 0; LoadConst 1 0; SetObject " + h1 + " 0; CallBound 2 " +
                std::to_string(Pos("TFORM.CAPTION_SET")) +
                "; (1 0 0); Halt 0 0");
  // The outer call acts on the object its own name designated, not on the
  // one its argument named last.
  EXPECT_EQ(Listing("begin Form1.SetSize(Form2.Width); end.", &named),
            "Jump 0 0; SetObject " + h2 + " 0; CallBound 0 " +
                std::to_string(Pos("TFORM.WIDTH")) + "; SetObject " + h1 +
                " 0; CallBound 0 " + std::to_string(Pos("TFORM.SETSIZE")) +
                "; (0 0 0); Halt 0 0");
  // A named object declared as a variable takes no slot; its bare name is
  // its handle.
  const CompiledProgram p = CompileText(
      "var Self: TObject; x: integer; begin x := Self; end.", &named);
  EXPECT_EQ(p.image.Constants[0].AsInteger(),
            static_cast<int>(ObjectToHandle(&form1)));
  // x gets slot 0 although Self is declared before it, which shows that Self took none.
  EXPECT_EQ(
      Listing("var Self: TObject; x: integer; begin x := Self; end.", &named),
      "Jump 0 0; LoadConst 1 0; Move 0 1; Halt 0 0");
}

// What o holds is known at run time, so SetObjectFromVar reads the object from slot 0 where a
// named object would have a fixed handle. It comes after the index and value are loaded. For
// Items[2] := 3 the index is in slot 1 and the value in slot 2, giving the operand item (1 2 0),
// and the write goes to the "_VET" routine.
TEST_F(CompilerTest, ClassVariablesDesignateFromTheirSlot) {
  AddObjectType("TFoo", "");
  AddProp("TFOO.VALUE", NoOp, NoOp);
  AddArrayProp("TFOO.ITEMS", 1, NoOp, NoOp);
  // Taken once the members are registered, because later names could move the indexes.
  const std::string set = std::to_string(Pos("TFOO.VALUE_SET"));
  const std::string vet = std::to_string(Pos("TFOO.ITEMS_VET"));
  EXPECT_EQ(Listing("var o: TFoo; begin o.Value := 1; o.Items[2] := 3; end."),
            "Jump 0 0; LoadConst 1 0; SetObjectFromVar 0 0; CallBound 2 " +
                set +
                "; (1 0 0); LoadConst 1 1; LoadConst 2 2; SetObjectFromVar 0 "
                "0; CallBound 1 " +
                vet + "; (1 2 0); Halt 0 0");
}

// Members are stored under their class name, so the n inside TChild.M resolves to TCHILD.N. The
// body given after the class completes the method declared within it.
TEST_F(CompilerTest, ClassDeclarationsRecordParentsAndFields) {
  const std::string src =
      "type TBase = class end; TChild = class(TBase) public n: integer;\n"
      "procedure M(k: integer); end;\n"
      "procedure TChild.M(k: integer); begin n := k; end;\n"
      "begin TChild.M(4); end.";
  const CompiledProgram p = CompileText(src);
  // The parent link is asked of a global function, so it outlives the compilation that recorded
  // it.
  EXPECT_EQ(GetPearent("TCHILD"), "TBASE");
  TMemoryStream out;
  TLVCompiler c(src.data(), src.size(), &out);
  c.compile();
  EXPECT_EQ(c.LastClassParent, "TBASE");
  // A null item ends the test here instead of being used further down.
  ASSERT_NE(c.Variables.ItemByName("TCHILD.N"), nullptr);
  const TIdentListItem* m = c.Variables.ItemByName("TCHILD.M");
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->IsProc);
  EXPECT_EQ(m->ParamCount, 1);
  // Parameter names are kept short, without the routine's prefix. Whoever needs the slot joins
  // them, as in TCHILD.M.K.
  EXPECT_EQ(m->ParamNames, std::vector<std::string>{"K"});
  ASSERT_NE(c.Variables.ItemByName("TCHILD.M.RESULT"), nullptr);
}

// Units loaded in the middle of a compilation may bind routines that sort
// before ones already called: calls keep naming the routine they meant.
int gLateLoads = 0;
// The AAA names sort before FOO and push its index up, while the TLATE names land behind it.
void LateRegistration() {
  ++gLateLoads;
  AddObjectType("TLate", "");
  AddProc("AAA1", NoOp, {pkValue});
  AddProc("AAA2", NoOp, {pkValue});
  AddProp("TLATE.BAR", NoOp, NoOp);
}

// No uses clause names the unit; mentioning the type TLate is enough to load it. Both Foo calls
// must end up with the index FOO has after the load, even where code was produced before it.
TEST_F(CompilerTest, RoutinesBoundDuringCompilationKeepCallsRight) {
  gLateLoads = 0;
  DeclareUnit("TLate", LateRegistration);
  AddProc("Foo", NoOp, {pkValue});
  const int before = Pos("FOO");
  const CompiledProgram p = CompileText(
      "var o: TLate; begin Foo(1); o.Bar := 2; Foo(3); AAA1(4); end.");
  EXPECT_EQ(gLateLoads, 1);
  EXPECT_NE(Pos("FOO"), before);  // the unit's names sorted in front of it
  std::vector<int> targets;
  // A call's operand items sit in the same code list as the instructions, so the loop steps over
  // them. Otherwise an operand could be mistaken for an instruction.
  for (size_t i = 0; i < p.image.Code.size(); ++i)
    if (p.image.Code[i].Op == macro_ops::CallBound) {
      targets.push_back(p.image.Code[i].B);
      ++i;  // one operand item each
    }
  EXPECT_EQ(targets, (std::vector<int>{Pos("FOO"), Pos("TLATE.BAR_SET"),
                                       Pos("FOO"), Pos("AAA1")}));
}

// Each limit is crossed by one: 255 characters pass and 256 fail, 200 elements pass and 201 fail.
// Joined pieces count together, so 255 characters followed by #65 are too long.
TEST_F(CompilerTest, CapacitiesEndInOrderlyErrors) {
  const std::string s255(255, 'a'), s256(256, 'a');
  EXPECT_EQ(CompileError("var x: integer; begin x := '" + s255 + "'; end."),
            "<compiled>");
  EXPECT_EQ(CompileError("var x: integer; begin x := '" + s256 + "'; end."),
            Framed(1, StringTooLong));
  EXPECT_EQ(CompileError("var x: integer; begin x := '" + s255 + "' #65; end."),
            Framed(1, StringTooLong));
  // Registering the long constant is accepted; the limit applies when a script uses it.
  AddConst("LONGTEXT", Variant(s256));
  EXPECT_EQ(CompileError("var x: integer; begin x := LongText; end."),
            Framed(1, StringTooLong));

  // Builds a list of n ones, so list(2) gives "[1,1]".
  auto list = [](int n) {
    std::string s = "var x: integer; begin x := [";
    for (int i = 0; i < n; ++i) s += (i ? ",1" : "1");
    return s + "]; end.";
  };
  EXPECT_EQ(CompileError(list(200)), "<compiled>");
  EXPECT_EQ(CompileError(list(201)), Framed(1, TooManyElements));

  // v0 to v1000 make 1001 variables.
  std::string vars = "var v0";
  for (int i = 1; i < 1001; ++i) vars += ", v" + std::to_string(i);
  EXPECT_EQ(CompileError(vars + ": integer; begin end."),
            Framed(1, TooManyVariables));
  // Temporaries count against the same space.
  std::string deep = "var v0";
  // v0 to v998 take 999 slots, and 1 + 2 needs two temporaries, which brings the total to 1001.
  // The declarations alone are not what fails.
  for (int i = 1; i < 999; ++i) deep += ", v" + std::to_string(i);
  EXPECT_EQ(CompileError(deep + ": integer; begin v0 := 1 + 2; end."),
            Framed(1, TooManyVariables));

  // p0 to p101 are 102 parameters.
  std::string params = "procedure P(p0";
  for (int i = 1; i < 102; ++i) params += ", p" + std::to_string(i);
  EXPECT_EQ(CompileError(params + ": integer); begin end; begin end."),
            Framed(1, TooManyParameters));
}

// The parser recurses into brackets, blocks and routines, so the depth has to be counted while
// descending. 150 levels must still compile, and 20000 must end in an ordinary error, not a stack
// overflow.
TEST_F(CompilerTest, DeepNestingIsRefusedBeforeTheStackRunsOut) {
  // parens(2) gives "((1))". Both builders close what they open, so depth is the sole reason for
  // refusal.
  auto parens = [](int n) {
    return "var x: integer; begin x := " + std::string(n, '(') + "1" +
           std::string(n, ')') + "; end.";
  };
  auto blocks = [](int n) {
    std::string s = "begin ";
    for (int i = 0; i < n; ++i) s += "begin ";
    for (int i = 0; i < n; ++i) s += "end; ";
    return s + "end.";
  };
  EXPECT_EQ(CompileError(parens(150)), "<compiled>");
  EXPECT_EQ(CompileError(parens(20000)), Framed(1, NestingTooDeep));
  EXPECT_EQ(CompileError(blocks(150)), "<compiled>");
  EXPECT_EQ(CompileError(blocks(20000)), Framed(1, NestingTooDeep));
  // No routine here gets a body, so each declaration is read as a local routine of the one before
  // it and the nesting grows by one every time.
  std::string routines;
  for (int i = 0; i < 20000; ++i)
    routines += "procedure P" + std::to_string(i) + "; ";
  EXPECT_EQ(CompileError(routines), Framed(1, NestingTooDeep));
}

// A forward declaration, or a method declared in a class, gives a name without code to jump to.
// The call is what makes it an error, so the message carries the call's line, 2.
TEST_F(CompilerTest, CallOfRoutineWithoutBodyIsRefused) {
  EXPECT_EQ(CompileError("procedure P; forward;\nbegin P; end."),
            Framed(2, macro_msg::Format(NoRoutineBody, "P")));
  EXPECT_EQ(CompileError("type T = class procedure M; end;\nbegin T.M; end."),
            Framed(2, macro_msg::Format(NoRoutineBody, "T.M")));
  // Declared and never called stays legal.
  EXPECT_EQ(CompileError("procedure P; forward; begin end."), "<compiled>");
}

TEST_F(CompilerTest, ProvidersServeNamesForTheirOwner) {
  TObject owner;
  // The provider answers a name with its own number, 7 for HV, or -1 for a name it does not know.
  // That number becomes the first operand of GetDyna and SetDyna.
  AddLocalVar(
      "Host", [](const std::string& n) { return n == "HV" ? 7 : -1; }, nullptr,
      nullptr, &owner);
  // The provider just added is the last in the list.
  const int pos = DynaVars->Count() - 1;
  TMemoryStream out;
  const std::string src = "begin HV := HV; end.";
  TLVCompiler c(src.data(), src.size(), &out);
  // The owner must be set before compile(), since names are resolved there.
  c.Owner = &owner;
  c.compile();
  // Writing left the position at the end, and the reader starts from wherever the stream stands.
  out.SetPosition(0);
  TByteCodeImage image = ReadByteCode(out);
  std::string got;
  for (const auto& l : DisassembleCode(image)) got += l + "; ";
  const std::string p = std::to_string(pos);
  EXPECT_EQ(got, "Jump 0 0; GetDyna 7 " + p + "; (34 0 0); SetDyna 7 " + p +
                     "; (34 0 0); Halt 0 0; ");
  // Another owner does not see the local provider.
  EXPECT_EQ(CompileError(src),
            Framed(1, macro_msg::Format(VariableNotDefined, "HV")));
}

// A label with no statement after it fails at linking, when the whole source has been parsed. An
// empty stream after such a late error shows that output waits until everything has succeeded.
TEST_F(CompilerTest, NothingIsWrittenWhenCompilationFails) {
  TMemoryStream out;
  const std::string src = "label L; begin L: end.";
  TLVCompiler c(src.data(), src.size(), &out);
  EXPECT_THROW(c.compile(), ECompilerError);
  EXPECT_EQ(out.Size(), 0);
}

}  // namespace
