/*
 * Runs small scripts through the whole path of compiler, runner and bound routines, and compares
 * the type and text of each result with a fixed string. The fixture first fills the process-wide
 * tables, then declares the two units, and it puts hooks in place of the dialogs so that a script
 * can call them without a user. Outcome turns a statement list into a complete script and folds
 * both success and failure into one string, which lets most cases be written as table rows. Output
 * that does not come back as a result is checked through the recorded messages and two text
 * controls.
 */
#include "lintrova/macro/Lvsystemsc.h"

#include "lintrova/macro/Lvcomp.h"
#include "lintrova/macro/LvcompHost.h"
#include "lintrova/macro/MacroTestSupport.h"
#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TypInfo.h"

namespace {

// A control with a caption and lines, as OutLabel and OutMemo see one.
class TTextBox : public TComponent {
  VCL_DECLARE_CLASS(TTextBox)
 public:
  explicit TTextBox(TComponent* AOwner) : TComponent(AOwner) {}
  String Caption() const { return caption_; }
  void SetCaption(const String& v) { caption_ = v; }
  TStrings* Lines() const { return lines_.get(); }
  static void DescribeProps(TMetaClass& C) {
    C.AddProp(MakeProp<TTextBox>("Caption", tkLString, "String",
                                 &TTextBox::Caption, &TTextBox::SetCaption));
    // Lines is registered without a setter, so a script can change the list's content but cannot
    // put another list in its place.
    C.AddProp(
        MakeProp<TTextBox>("Lines", tkClass, "TStrings", &TTextBox::Lines));
  }

 private:
  String caption_;
  // The control owns the list. Lines() lends out a plain pointer that is valid only as long as the
  // control lives.
  std::unique_ptr<TStringList> lines_ = std::make_unique<TStringList>();
};
VCL_DEFINE_CLASS_PROPS(TTextBox, TComponent, &TTextBox::DescribeProps)

class ScriptUnitsTest : public MacroTest {
 protected:
  // The order matters: the base fixture creates the tables of Intlists, and the two
  // initialisations need them to declare their units.
  void SetUp() override {
    MacroTest::SetUp();
    LvsystemscInitialize();
    LvsysutilsscInitialize();
    UseUnits();
    MacroMessageHook = [this](const std::string& m) { shown.push_back(m); };
    // Records "text/type/button count", so one string shows that all three arguments arrived:
    // 'Save?' with mtConfirmation and two buttons becomes "Save?/3/2".
    MessageDlgHook = [this](const std::string& text, int type,
                            const std::vector<int>& buttons) {
      shown.push_back(text + "/" + std::to_string(type) + "/" +
                      std::to_string(buttons.size()));
      // Answers as if the first button was pressed. The offset fits the two buttons used here:
      // mbYes 0 gives mrYes 6 and mbNo 1 gives mrNo 7. An empty list gives 0.
      return buttons.empty() ? 0 : buttons[0] + 6;  // mbYes -> mrYes
    };
    InputQueryHook = [](const std::string&, const std::string& prompt,
                        std::string& value) {
      // The prompt "cancel" plays the user who dismisses the dialog, and the value is left as it
      // was. Any other prompt accepts the value with "!" appended, which proves that the edited
      // text travels back.
      if (prompt == "cancel") return false;
      value += "!";
      return true;
    };
    // The date and number cases expect fixed formats, such as 2/29/2024, and must not depend on
    // settings left by another test.
    ResetFormatSettings();
  }
  void TearDown() override {
    // The message and dialog hooks hold this fixture's address and the output pointers refer to
    // controls local to a test body, so none of them may stay set for the next test.
    MacroMessageHook = nullptr;
    MessageDlgHook = nullptr;
    InputQueryHook = nullptr;
    OutLabel = OutMemo = ErrorMemo = nullptr;
    ErrorPrinted = false;
    // Finalised in the reverse order of SetUp, with the tables of Intlists going last because the
    // units are declared in them.
    LvsysutilsscFinalize();
    LvsystemscFinalize();
    MacroTest::TearDown();
  }
  // "<VarType>:<text>" of the script result.
  static std::string Outcome(const std::string& body) {
    TLVComp c(nullptr);
    c.Script()->SetText("var s, v, c, y, m, d: variant;\nbegin " + body +
                        " end.");
    try {
      const Variant r = c.getresult();
      // The type number keeps apart results that print alike: the integer 5 gives "3:5", the
      // string '5' would give "256:5".
      return IntToStr(VarType(r)) + ":" + VarToStr(r);
    } catch (const Exception& e) {
      return std::string("error:") + e.Message();
    }
  }
  std::vector<std::string> shown;
};

// varInteger 3, varDouble 5, varDate 7, varBoolean 11, varString 256.
TEST_F(ScriptUnitsTest, SystemRoutines) {
  // Some rows pack several checks into one number. VARARRAYOF(7) has high bound 0, low bound 0 and
  // one dimension, so 0 + 0 * 10 + 1 * 100 is 100. The colour row works out as 2 + 7 * 10 - 22 *
  // 100 + 16711680 = 16709552, so a wrong value in one constant shows up in the sum.
  struct {
    const char* body;
    std::string want;
  } cases[] = {
      {"s := 'abc'; SetLength(s, 5); Result := Length(s);", "3:5"},
      {"s := 'abc'; SetLength(s, 5); Result := Copy(s, 4, 1) = #0;",
       "11:True"},  // zero bytes, not garbage
      {"s := 'abcdef'; SetLength(s, 2); Result := s;", "256:ab"},
      {"s := 'abc'; SetLength(s, -1); Result := s;", "256:"},
      {"Result := Length(12345);", "3:5"},
      {"s := 'held'; Insert('XY', s, 2); Result := s;", "256:hXYeld"},
      {"Result := Pos('lo', 'hello');", "3:4"},
      {"Result := Pos('z', 'hello');", "3:0"},
      {"Result := Copy('hello', 2, 3);", "256:ell"},
      {"Result := Copy('hello', 4, 100);", "256:lo"},
      {"s := 'hello'; Delete(s, 2, 2); Result := s;", "256:hlo"},
      {"Str(1.5, s); Result := s;", "256: 1.50000000000000E+0000"},
      {"Result := IORESULT;", "3:0"},
      {"s := 'keep'; v := 'moved'; MOVE(v, s, 8); Result := s;", "256:moved"},
      {"s := 'keep'; MOVE(1, s, 0); Result := s;", "256:keep"},
      {"Result := PARAMCOUNT >= 0;", "11:True"},
      {"Result := PARAMSTR(99);", "256:"},
      {"RANDOMIZE; FPOWER10; TEXTSTART; Result := 1;", "3:1"},
      {"Result := UPCASE('xyz');", "256:X"},
      {"Result := UPCASE('');", "256:"},
      {"v := 5; VARCLEAR(v); Result := VARISEMPTY(v);", "11:True"},
      {"VARCOPY(v, 'c'); Result := v;", "256:c"},
      {"Result := VARTYPE(1.5);", "3:5"},
      {"Result := VARASTYPE('12', 3) + 1;", "3:13"},
      {"Result := VARISNULL(v);", "11:False"},
      {"Result := VARTOSTR(True);", "256:True"},
      {"Result := VARTYPE(VARFROMDATETIME(1.5));", "3:7"},
      {"Result := VARTYPE(VARTODATETIME(2));", "3:7"},
      {"v := VARARRAYOF(7); Result := VARARRAYHIGHBOUND(v, 1) + "
       "VARARRAYLOWBOUND(v, 1) * 10 + VARARRAYDIMCOUNT(v) * 100;",
       "3:100"},
      {"Result := VARISARRAY(VARARRAYOF(1)) and not VARISARRAY(1);", "11:True"},
      {"v := 12; UNIQUESTRING(v); Result := v;", "256:12"},
      {"Result := pi;", "5:3.14159265358979"},
      {"Result := caFree + mrNo * 10 + crSize * 100 + clBlue;", "3:16709552"},
      {"Result := mbHelp + mtCustom + sbVertical + fsStayOnTop + bsDialog;",
       "3:21"},
      {"Result := RunForm('x.dfm');",
       "error:Syntax error in  (2): \r\nInvalid procedure usage."},
  };
  // EXPECT_EQ lets the remaining rows run after a failure, and the script text is printed to
  // identify the row.
  for (const auto& c : cases) EXPECT_EQ(Outcome(c.body), c.want) << c.body;
}

TEST_F(ScriptUnitsTest, PrintAndDialogs) {
  TTextBox label(nullptr), memo(nullptr), errors(nullptr);
  OutLabel = &label;
  OutMemo = &memo;
  EXPECT_EQ(Outcome("Print('a', 'b'); Print(5); Result := 1;"), "3:1");
  // The values are joined by the Variant +: a text and a number add as
  // numbers, so 'x' + 2 fails.
  EXPECT_EQ(Outcome("Print(['x', 2]);"),
            "error:Invalid variant type conversion");
  // The two successful calls gave one line each, and the failed Print added none. The label holds
  // only the latest text, while the memo collects them all.
  EXPECT_EQ(memo.Lines()->Text(), "ab\r\n5\r\n");
  EXPECT_EQ(label.Caption(), "5");
  EXPECT_FALSE(ErrorPrinted);
  EXPECT_EQ(Outcome("PrintError('x'); Result := 1;"), "3:1");
  EXPECT_TRUE(ErrorPrinted);  // also without an ErrorMemo
  ErrorMemo = &errors;
  Outcome("PrintError('e', '1');");
  // Only "e1" is here: the earlier 'x' was printed before the memo was attached and is not
  // delivered later.
  EXPECT_EQ(errors.Lines()->Text(), "e1\r\n");

  EXPECT_EQ(Outcome("Result := MESSAGEDLG('Save?', mtConfirmation, "
                    "[mbYes, mbNo], 0);"),
            "3:6");
  EXPECT_EQ(Outcome("Result := MESSAGEDLGPOS('At', mtError, [mbNo], 0, 5, "
                    "6);"),
            "3:7");
  Outcome("SHOWMESSAGE('hi'); SHOWMESSAGEPOS('there', 1, 2);");
  // The hooks append in call order, so this also checks that each dialog was shown exactly once.
  EXPECT_EQ(shown,
            (std::vector<std::string>{"Save?/3/2", "At/1/1", "hi", "there"}));
  EXPECT_EQ(Outcome("Result := INPUTBOX('c', 'p', 'def');"), "256:def!");
  EXPECT_EQ(Outcome("Result := INPUTBOX('c', 'cancel', 'def');"), "256:def");
  // INPUTQUERY reports acceptance as its result and writes the text back through its variable
  // argument. On cancel, the variable keeps 'v' and the result is False.
  EXPECT_EQ(Outcome("s := 'v'; c := INPUTQUERY('c', 'p', s); Result := s + "
                    "VARTOSTR(c);"),
            "256:v!True");
  EXPECT_EQ(Outcome("s := 'v'; c := INPUTQUERY('c', 'cancel', s); Result := s "
                    "+ VARTOSTR(c);"),
            "256:vFalse");
}

TEST_F(ScriptUnitsTest, SysUtilsRoutines) {
  // The date rows use the same packing: three values of type 7 add up to 21, and 3/4/2025 becomes
  // 2025 * 10000 + 3 * 100 + 4 = 20250304. For Val, the code is 0 on success, otherwise the
  // position of the first bad character counted from 1, so '1x' gives 2.
  struct {
    const char* body;
    std::string want;
  } cases[] = {
      {"Result := IntToHex(255, 4);", "256:00FF"},
      {"Result := IntToHex(-1, 2);", "256:FFFFFFFF"},
      {"Result := IntToHex('x', 2);", "error:Invalid variant type conversion"},
      {"Result := IntToStr(42);", "256:42"},
      {"Result := Format('%d-%s', [3, 'a']);", "256:3-a"},
      {"Result := AnsiUpperCase('abc\xE9');", "256:ABC\xC9"},
      {"Result := AnsiLowerCase('ABC');", "256:abc"},
      {"Result := FloatToStr(2.5);", "256:2.5"},
      {"Result := AnsiCompareStr('a', 'B') > 0;", "11:True"},
      {"Result := AnsiCompareText('a', 'B') < 0;", "11:True"},
      {"Result := '[' + Trim('  x ') + TrimLeft(' y ') + TrimRight(' z ') + "
       "']';",
       "256:[xy  z]"},
      {"Val('12.5', v, c); Result := VARTOSTR(VARTYPE(v)) + ' ' + "
       "VARTOSTR(v) + ' ' + VARTOSTR(c);",
       "256:5 12.5 0"},
      {"Val('12', v, c); Result := VARTYPE(v);", "3:3"},
      {"Val('1x', v, c); Result := c;", "3:2"},
      {"Result := VARTYPE(Date) + VARTYPE(Time) + VARTYPE(Now);", "3:21"},
      {"Result := DateToStr(StrToDate('2/29/2024'));", "256:2/29/2024"},
      {"Result := DateToStr('12/19/2026');", "256:12/19/2026"},
      {"DecodeDate('3/4/2025', y, m, d); Result := y * 10000 + m * 100 + d;",
       "3:20250304"},
      {"Result := FormatDateTime('yyyy-mm-dd', EncodeDate(2026, 12, 19));",
       "256:2026-12-19"},
      {"Result := FormatDateTime('d', '1/7/2020');", "256:7"},
      {"Result := EncodeDate(2025, 2, 30);",
       "error:Invalid argument to date encode"},
      {"Result := StrToInt(' 17') + 1;", "3:18"},
      {"Result := StrToInt('x');", "error:'x' is not a valid integer value"},
      {"Result := StrToFloat('1.25') * 2;", "5:2.5"},
      {"Result := FormatFloat('0.00', 3.14159);", "256:3.14"},
      {"Result := StrToDate('no');", "error:'no' is not a valid date"},
  };
  for (const auto& c : cases) EXPECT_EQ(Outcome(c.body), c.want) << c.body;
  // The format list needs its brackets when the routine has another
  // parameter.
  EXPECT_NE(Outcome("Result := Format('%d', 3);").find("[ expected but 3"),
            std::string::npos);
}

}  // namespace
