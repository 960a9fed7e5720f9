/*
 * Runs TLVCompiler as a plain tokenizer over short source texts and compares codes, values and
 * error messages with fixed expectations. Tokens turns a text into one line of code and value
 * pairs, and LexError runs the same path but returns the message of the error it meets. The
 * remaining tests use the reader directly to check peeking, the message hook and moves at the end
 * of the text. Keywords and constants come from global tables, which the lexer consults while it
 * scans.
 */
#include <vector>

#include "lintrova/macro/MacroTestSupport.h"

namespace {

class LexerTest : public MacroTest {
 protected:
  // "code:value" of every token up to and including the end of the text.
  static std::string Tokens(const std::string& source) {
    // The source is scanned in place, so it must stay alive as long as the compiler does.
    TLVCompiler c(source.data(), source.size(), nullptr);
    std::string out;
    // Bounds the loop, so that a reader which fails to report the end makes the comparison fail
    // instead of hanging the run.
    for (int guard = 0; guard < 100; ++guard) {
      TToken t;
      c.ReadToken(t);
      if (!out.empty()) out += ' ';
      out += std::to_string(t.Code) + ":" + VarToStr(t.Value);
      if (t.Code == tcEOF) break;
    }
    return out;
  }
  static std::string LexError(const std::string& source) {
    try {
      Tokens(source);
    } catch (const ECompilerError& e) {
      return e.Message();
    }
    return "<no error>";
  }
};

TEST_F(LexerTest, TokenTable) {
  struct Case {
    // A std::string with an explicit length is needed for the case with a zero byte, which a C
    // string would cut short.
    std::string source;
    const char* tokens;
  } cases[] = {
      {"x := 5--3;", "256:X 58:0 61:0 258:5 0:0"},
      {"a - b", "256:A 45:0 256:B 0:0"},
      {"(* a *) b (*) c", "256:B 256:C 0:0"},
      {"(* a *** ) *) b /* x *) */ c", "256:B 256:C 0:0"},
      {"{ x } y // rest\nz", "256:Y 256:Z 0:0"},
      {"My_Var1 Index integer VARIANT",
       "256:MY_VAR1 1054:INDEX 2003:INTEGER 2018:VARIANT"
       " 0:0"},
      {"Program abstract Nil", "1000:PROGRAM 1059:ABSTRACT 1027:NIL 0:0"},
      {"$1A 0x1f 0XZZ", "36:0 258:1A 262:1F 262:ZZ 0:0"},
      {"'it\"s' \"a'b\" 'two\nlines'", "257:it\"s 257:a'b 257:two\nlines 0:0"},
      {"1.5", "258:1 46:0 258:5 0:0"},
      {std::string("a\0b", 3), "256:A 0:0"},
      {"\xe9t\xe9", "256:\xc9T\xc9 0:0"},
      {"# @ ^ | ~ [ ]", "35:0 64:0 94:0 124:0 126:0 91:0 93:0 0:0"},
      {"", "0:0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.source), c.tokens) << c.source;
}

TEST_F(LexerTest, KeywordTableMatchesTheIds) {
  // 56 keywords plus 20 type names; a word added to either list must be counted here too.
  EXPECT_EQ(ResWords->Count(), 56 + 20);
  struct {
    const char* word;
    int id;
  } ids[] = {{"program", kwProgram},
             {"DO", kwDo},
             {"nil", kwNil},
             {"Initialization", kwInitialization},
             {"procedure", kwProcedure},
             {"ABSTRACT", kwAbstract},
             {"byte", tnFirstType},
             {"Pointer", tnLastType}};
  for (const auto& c : ids)
    EXPECT_EQ(ResWords->IDByName(c.word), c.id) << c.word;
  EXPECT_EQ(ResWords->IDByName("LABELS"), -1);
}

TEST_F(LexerTest, NamedConstantsAreTokens) {
  AddConst("Pi2", Variant(6.28));
  AddConst("Alpha", Variant(1));
  // Sorted table: ALPHA at 0, PI2 at 1.
  EXPECT_EQ(Tokens("pi2 ALPHA"), "261:1 261:0 0:0");
}

TEST_F(LexerTest, Errors) {
  using namespace macro_msg;
  struct Case {
    const char* source;
    std::string message;
  } cases[] = {
      {"1A", Framed(1, Format(BadIdentifier, "1A"))},
      {"x\nab!c", Framed(2, Format(BadIdentifierName, "AB!C"))},
      {"\n\n{ never closed", Framed(3, Text(EofInComment))},
      {"(* open", Framed(1, Text(EofInComment))},
      {"/* open *", Framed(1, Text(EofInComment))},
      {"'abc", Framed(1, Text(EofInString))},
      {"\"abc\n", Framed(2, Text(EofInString))},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LexError(c.source), c.message) << c.source;
  // The cases above build their expectation with the helpers Framed and Format, so one message is
  // spelled out here to check the wording itself.
  EXPECT_EQ(LexError("1A"), "Syntax error in  (1): \r\nBad identifier <1A>.");
}

TEST_F(LexerTest, PeekRestoresPositionAndHookRunsPerToken) {
  // Static, because the hook is a lambda without captures.
  static int calls = 0;
  calls = 0;
  ProcessMessagesHook = [] { ++calls; };
  const std::string src = "alpha beta";
  TLVCompiler c(src.data(), src.size(), nullptr);
  TToken t;
  c.NextToken(t);
  EXPECT_EQ(VarToStr(t.Value), "ALPHA");
  c.ReadToken(t);
  EXPECT_EQ(VarToStr(t.Value), "ALPHA");
  c.ReadToken(t);
  EXPECT_EQ(VarToStr(t.Value), "BETA");
  // The hook is global, so it is removed before the test ends, or later tests would call it too.
  ProcessMessagesHook = nullptr;
  // One peek and two reads make three calls, although only two different tokens were seen.
  EXPECT_EQ(calls, 3);
}

TEST_F(LexerTest, ByteReader) {
  const std::string src = "ab";
  TLVCompiler c(src.data(), src.size(), nullptr);
  EXPECT_EQ(c.NextByte(), 'a');
  EXPECT_EQ(c.ReadByte(), 'a');
  EXPECT_EQ(c.ReadByte(), 'b');
  EXPECT_EQ(c.ReadByte(), 0);  // past the end, still advancing
  // Two bytes and one read past the end give position 3, which is why going back 3 below returns
  // to the start.
  EXPECT_EQ(c.Position(), 3);
  c.BackBytes(5);  // would go negative: ignored
  EXPECT_EQ(c.Position(), 3);
  c.BackBytes(3);
  EXPECT_EQ(c.ReadByte(), 'a');
}

}  // namespace
