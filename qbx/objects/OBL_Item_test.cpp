/*
 * Evaluates short formula strings and compares the results with fixed values, so the tables below
 * pin down the formula language's edge behaviour. The same formula is often asked for an integer,
 * a double and a text, because the forms can differ. The fields the formulas use come from the
 * fixture: by these expectations n holds 5, s holds "abc" and x is NULL. Text checks may pass a
 * room, which counts the closing NUL, and display lengths are read from the compiled item without
 * evaluating it.
 */
#include "qbx/objects/OBL_Item.h"

#include <cmath>
#include <string>

#include "qbx/objects/FormulaTestSupport.h"

namespace {

using ItemTest = FormulaTest;

// A bare item stands for no value: it hands back the caller's buffer pointer, and reading a number
// from it must not turn off its NULL state.
TEST_F(ItemTest, PlaceholderAndLiterals) {
  OBL_Item placeholder;
  char buffer[4] = "zzz";
  EXPECT_EQ(placeholder.ValueAsText(1, buffer, 4), buffer);
  EXPECT_TRUE(placeholder.IsNull());
  placeholder.ValueAsDouble(1);
  EXPECT_TRUE(placeholder.IsNull());
  EXPECT_EQ(placeholder.DisplayLength(), 0);

  // Integers come from a double by cutting towards zero, so -2.9 gives -2 and not -3.
  EXPECT_EQ(Int("2.9"), 2);
  EXPECT_EQ(Int("-2.9"), -2);
  EXPECT_EQ(Text("2.5"), "2.5");
  // The two number forms read a text by different rules. The integer form honours the base prefix,
  // so '0x1F' is 31 and '010' is 8, while the double form stops at the x and reads '010' as plain
  // 10. For ' 2.5e1' the integer form stops at the point and gives 2, the double form gives 25.
  struct {
    const char* literal;
    int64_t i;
    double d;
  } texts[] = {{"'-5'", -5, -5.0},  {"'12abc'", 12, 12.0},
               {"'0x1F'", 31, 0.0}, {"'010'", 8, 10.0},
               {"'abc'", 0, 0.0},   {"' 2.5e1'", 2, 25.0}};
  for (const auto& t : texts) {
    EXPECT_EQ(Int(t.literal), t.i) << t.literal;
    EXPECT_EQ(Double(t.literal), t.d) << t.literal;
  }
  // Room 1 holds only the NUL; room 0 nothing at all.
  EXPECT_EQ(Text("'abc'", 1), "");
  // A room of 3 leaves two characters plus the NUL, so "12345" is cut to "12".
  EXPECT_EQ(Text("12345", 3), "12");
  EXPECT_EQ(Text("UPPER('abc')", 1), "");
  EXPECT_EQ(Text("UPPER('abc')", 0), "");
  // A text literal reports its own length without the NUL; a number literal reports a fixed width
  // whatever its digits are.
  EXPECT_EQ(Compile("'abcd'")->DisplayLength(), 4);
  EXPECT_EQ(Compile("1")->DisplayLength(), 30);
}

TEST_F(ItemTest, FieldItemsReadTheirFieldByType) {
  EXPECT_EQ(Int("big"), 3000000000);  // unsigned, not negative
  EXPECT_EQ(Int("s"), 0);
  EXPECT_EQ(Text("s"), "abc");
  EXPECT_EQ(Text("n"), "5");
  EXPECT_TRUE(IsNull("x"));
  EXPECT_EQ(Compile("s")->ResultType(), uint32_t(OBL_Item::kResultText));
  // The length is the field's and not that of the current value, which has three characters here.
  EXPECT_EQ(Compile("s")->DisplayLength(), 20);
  EXPECT_EQ(Compile("n")->ResultType(), uint32_t(OBL_Item::kResultInt));
}

TEST_F(ItemTest, ArithmeticInEachDomain) {
  // Integer and double results are computed separately, not converted from each other. In "7.9 *
  // 2" the integer form cuts the operands first, 7 * 2 = 14, while the double form gives 15.8.
  // Dividing by zero, or by a NaN as in "n / SQRT(-1)", gives a plain 0 and not NULL.
  struct {
    const char* formula;
    int64_t i;
    double d;
  } cases[] = {
      {"7 / 0", 0, 0.0},
      {"7 % 0", 0, 0.0},
      {"7.5 / 0", 0, 0.0},
      {"7.5 % 0", 0, 0.0},
      {"7 / 2", 3, 3.5},
      {"-7 % 3", -1, -1.0},
      {"7.9 * 2", 14, 15.8},
      {"1 - 3", -2, -2.0},
      {"7.5 % 2", 1, 1.5},
      {"-0", 0, 0.0},
      {"n / SQRT(-1)", 0, 0.0},
      {"9223372036854775807 + 1", INT64_MIN, 9223372036854775808.0},
  };
  for (const auto& c : cases) {
    // Starts as true so that the check below proves the evaluation itself cleared it.
    bool null = true;
    EXPECT_EQ(Int(c.formula, &null), c.i) << c.formula;
    EXPECT_FALSE(null) << c.formula;
    EXPECT_DOUBLE_EQ(Double(c.formula), c.d) << c.formula;
  }
  // The text form follows the double result, not the integer 3.
  EXPECT_EQ(Text("7 / 2"), "3.5");
  // Wrapping integer arithmetic, no undefined overflow.
  EXPECT_EQ(Int("SQUARE(4294967296)"), 0);
  // The shift sets just the top bit, which is the smallest 64-bit integer. The next two lines need
  // it because its quotient by -1 does not fit in 64 bits: the expected result wraps back to the
  // same number, and the remainder is 0.
  EXPECT_EQ(Int("1 << 63"), INT64_MIN);
  EXPECT_EQ(Int("(1 << 63) / (-1)"), INT64_MIN);
  EXPECT_EQ(Int("(1 << 63) % (-1)"), 0);
}

TEST_F(ItemTest, ComparisonsChooseIntDoubleOrText) {
  // A NaN operand counts as equal and as less at once, so =, < and <= hold while >, >= and <>
  // fail. Shift counts are taken modulo 256: 256 acts as 0 and leaves 1, and -255 acts as 1 and
  // gives 2. Counts from 64 up to 255 push every bit out, leaving 0, or -1 when a negative number
  // is shifted right.
  const struct {
    const char* formula;
    int64_t value;
  } cases[] = {
      {"one = '1.0'", 1},  // integer and text: doubles
      {"one = 1.5", 0},     {"'abc' < 'abd'", 1},
      {"'B' < 'a'", 1},  // bytes, no case folding
      {"'ab' < 'abc'", 1},  {"'abc' = 'abc'", 1},
      {"'\xE9' > 'z'", 1},  // unsigned bytes
      {"s = 'abc'", 1},     {"big > 2147483647", 1},
      {"SQRT(-1) = 1", 1},  {"SQRT(-1) < 1", 1},
      {"SQRT(-1) <= 1", 1}, {"SQRT(-1) > 1", 0},
      {"SQRT(-1) >= 1", 0}, {"SQRT(-1) <> 1", 0},
      {"2 >= 2", 1},        {"2 <> 2", 0},
      {"1 << 64", 0},       {"-8 >> 1", -4},
      {"-8 >> 100", -1},    {"1 << 256", 1},
      {"1 << -255", 2},     {"8 >> 65", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Int(c.formula), c.value) << c.formula;
}

TEST_F(ItemTest, NullRules) {
  for (const char* f :
       {"x = 1", "1 = x", "x + 1", "1 * x", "x << 1", "NOT x", "-x", "SQRT(x)",
        "POW(2, x)", "IF(x, 1, 2)", "SIGN(x)", "ABS(x)", "SQUARE(x)"})
    EXPECT_TRUE(IsNull(f)) << f;
  bool null = true;
  // AND and OR take a NULL operand as false and give a plain result, unlike the operators in the
  // list above, which pass NULL on.
  EXPECT_EQ(Int("x = 1 AND 1 = 1", &null), 0);
  EXPECT_FALSE(null);
  EXPECT_EQ(Int("x = 1 OR 1 = 1", &null), 1);
  EXPECT_FALSE(null);
  EXPECT_EQ(Int("NOT 0"), 1);
  // Truth is judged on the double value. Cut to an integer, 0.5 would be 0 and NOT would give 1.
  EXPECT_EQ(Int("NOT 0.5"), 0);
  // NaN counts as false here.
  EXPECT_EQ(Int("NOT SQRT(-1)"), 1);
}

TEST_F(ItemTest, NumericFunctions) {
  const double pi = 3.141592653589793;
  // SIGN has no zero result: it looks at the operand cut to an integer and counts 0 as positive,
  // so -0.5 gives 1 and -3 gives -1. The integer form of SQUARE(1.5) also cuts first, 1 * 1 = 1,
  // where cutting the result 2.25 would give 2.
  const struct {
    const char* formula;
    double d;
    int64_t i;
  } cases[] = {
      {"ABS(-2.5)", 2.5, 2},    {"ABS(-3)", 3, 3},
      {"SIGN(0)", 1, 1},        {"SIGN(-0.5)", 1, 1},
      {"SIGN(-3)", -1, -1},     {"POW(2, 10)", 1024, 1024},
      {"SQUARE(1.5)", 2.25, 1}, {"SQRT(16)", 4, 4},
      {"CEILING(1.2)", 2, 2},   {"FLOOR(-1.2)", -2, -2},
      {"EXP(0)", 1, 1},         {"LOG(1)", 0, 0},
      {"LOG10(1000)", 3, 3},    {"RADIANS(180)", pi, 3},
      {"SIN(0)", 0, 0},         {"COS(0)", 1, 1},
      {"TAN(0)", 0, 0},         {"ASIN(1)", pi / 2, 1},
      {"ACOS(1)", 0, 0},        {"ATAN(1)", pi / 4, 0},
      {"SINH(0)", 0, 0},        {"COSH(0)", 1, 1},
      {"TANH(0)", 0, 0},        {"IF(1, 2.5, 3)", 2.5, 2},
      {"IF(0, 2.5, 3)", 3, 3},  {"hh(0, 1, 4)", 4, 4},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(Double(c.formula), c.d) << c.formula;
    EXPECT_EQ(Int(c.formula), c.i) << c.formula;
  }
  EXPECT_EQ(Text("RADIANS(180)"), "3.141592653589793");
  bool null = true;
  // Results outside a function's domain stay infinity or NaN and are not turned into NULL.
  EXPECT_TRUE(std::isinf(Double("LOG(0)", &null)));
  EXPECT_FALSE(null);
  EXPECT_TRUE(std::isnan(Double("SQRT(-1)", &null)));
  EXPECT_FALSE(null);
  // C++ leaves the conversion of NaN or an out-of-range double to an integer undefined, so the
  // results are fixed here: 0 for NaN and the smallest integer for a huge negative value.
  EXPECT_EQ(Int("SQRT(-1)"), 0);
  EXPECT_EQ(Int("-POW(10, 300)"), INT64_MIN);
}

TEST_F(ItemTest, IfChoosesOneBranchInTheAskedForm) {
  EXPECT_EQ(Text("IF(1, 'a', 'b')"), "a");
  EXPECT_EQ(Text("IF(0, 'a', 'b')"), "b");
  // A NULL condition makes the whole IF NULL; it does not fall through to the else branch.
  EXPECT_EQ(Text("IF(x, 'a', 'b')"), "<null>");
  EXPECT_EQ(Text("IF(1, x, 'b')"), "<null>");
  // Its display length bounds both branches, so callers that size a
  // buffer by it see the whole text; text branches compare as text.
  EXPECT_EQ(Int("LENGTH(IF(1, 'abc', 'd'))"), 3);
  // Compared as numbers, both letters would read as 0 and be equal, so the 0 expected here shows
  // that the texts were compared.
  EXPECT_EQ(Int("IF(1, 'a', 'b') = 'b'"), 0);
  EXPECT_EQ(Int("IF(1, 'a', 'b') = 'a'"), 1);
}

TEST_F(ItemTest, TextFunctions) {
  // Positions count from 1. INSERT overwrites: it puts in at most as many characters as it takes
  // out, so three characters at 2 become WXY, and at 5 only two remain, giving WX. REPLACE does
  // not search its own output, or 'aaa' with 'aa' for 'a' would not end. LPAD leaves a text longer
  // than the target whole, while RPAD cuts it. Case changes touch ASCII letters only, and trimming
  // removes spaces but not tabs.
  const struct {
    const char* formula;
    const char* text;
  } cases[] = {
      {"CONCAT('ab', 'c')", "abc"},
      {"CONCAT('ab', x, 'c')", "<null>"},
      {"CONCAT(s, '-', n)", "abc-5"},
      {"LEFT('abcdef', 3)", "abc"},
      {"LEFT('abc', 10)", "abc"},
      {"LEFT('abc', -1)", ""},
      {"RIGHT('abcdef', 2)", "ef"},
      {"RIGHT('abc', 10)", "abc"},
      {"RIGHT('abc', -1)", ""},
      {"SUBSTR('abcdef', 2, 3)", "bcd"},
      {"SUBSTR('abcdef', 5)", "ef"},
      {"SUBSTR('abc', 4)", ""},
      {"SUBSTR('abc', -1)", ""},
      {"SUBSTR('abc', 2, -1)", ""},
      {"CONCAT(SUBSTR('abc', 2, 10), 'x')", "bcx"},
      {"REPEAT('ab', 3)", "ababab"},
      {"REPEAT('ab', 0)", ""},
      {"REPLACE('aaa', 'a', 'aa')", "aaaaaa"},
      {"REPLACE('abc', '', 'x')", "abc"},
      {"REPLACE('abc', 'x', 'y')", "abc"},
      {"REPLACE('a-b-c', '-', '')", "abc"},
      {"REPLACE('abab', 'ab', 'b')", "bb"},
      {"LPAD('ab', 5, '*')", "***ab"},
      {"RPAD('ab', 5, 'xy')", "abxyx"},
      {"LPAD('abcdef', 3, '*')", "abcdef"},
      {"RPAD('abcdef', 3, '*')", "abc"},
      {"LPAD('ab', 5, '')", "ab"},
      {"LPAD('ab', 0, '*')", ""},
      {"TRIM('  a b  ')", "a b"},
      {"LTRIM('  a ')", "a "},
      {"RTRIM('  a ')", "  a"},
      {"TRIM('\ta\t')", "\ta\t"},
      {"UPPER('a\xE9z')", "A\xE9Z"},
      {"LOWER('A\xC9Z')", "a\xC9z"},
      {"SPACE(3)", "   "},
      {"SPACE(-1)", ""},
      {"REVERSE('abc')", "cba"},
      {"INSERT('abcdef', 2, 3, 'WXYZ')", "aWXYef"},
      {"INSERT('abcdef', 5, 9, 'WXYZ')", "abcdWX"},
      {"INSERT('abcdef', 7, 1, 'W')", "abcdef"},
      {"INSERT('abcdef', 2, -1, 'W')", "abcdef"},
      {"UPPER(1 + 1)", "2"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.formula), c.text) << c.formula;
}

TEST_F(ItemTest, IntegerTextFunctions) {
  // LENGTH depends on the inner item's display length being large enough, so several rows measure
  // texts whose bound is computed from arguments. LOCATE counts its result from the start of the
  // text even with a start position: searching 'abcb' from 3 finds b at 4. In the last row the
  // comparison gives the one-character text "0", repeated 30000 times.
  const struct {
    const char* formula;
    int64_t value;
  } cases[] = {
      {"LENGTH('abc')", 3},
      {"LENGTH(REPEAT('ab', 3))", 6},
      {"LENGTH(LEFT('abcdef', 10))", 6},
      {"LENGTH(SUBSTR('abc', 1))", 3},
      {"LENGTH(LPAD('ab', 5, '*'))", 5},
      {"LENGTH(SUBSTR('abcdef', 5))", 2},  // the position is within s
      {"LENGTH(SPACE(50))", 50},           // not cut to a number's 30
      {"LOCATE('c', 'abc')", 3},
      {"LOCATE('abc', 'abc')", 1},
      {"LOCATE('b', 'abcb', 3)", 4},
      {"LOCATE('x', 'abc')", 0},
      {"LOCATE('b', 'abc', -1)", 0},
      {"LOCATE('', 'abc', 2)", 2},
      {"LOCATE('abcd', 'abc')", 0},
      {"LOCATE('c', 'abc', 4)", 0},
      {"UPPER('12') + 1", 13},
      {"CONCAT('0x', '1F') + 0", 31},
      // The inner text is evaluated once per REPEAT, not once per copy.
      {"LENGTH(REPEAT(REPEAT('ab', 30000) = '', 30000))", 30000},
  };
  for (const auto& c : cases) EXPECT_EQ(Int(c.formula), c.value) << c.formula;
  for (const char* f :
       {"LENGTH(x)", "LOCATE(x, 'a')", "LOCATE('a', x)", "LOCATE('a', 'a', x)"})
    EXPECT_TRUE(IsNull(f)) << f;
}

// Position 0 is no position: nothing before the text is read or written
// (the sanitizer build checks the memory side).
TEST_F(ItemTest, PositionZeroIsOutOfRange) {
  // These are the same answers as for a position past the end: an empty part, nothing found, and
  // the text unchanged.
  EXPECT_EQ(Text("SUBSTR('abc', 0)"), "");
  EXPECT_EQ(Text("SUBSTR('abc', 0, 2)"), "");
  EXPECT_EQ(Int("LOCATE('a', 'abc', 0)"), 0);
  EXPECT_EQ(Text("INSERT('abc', 0, 2, 'xy')"), "abc");
}

TEST_F(ItemTest, TextFunctionsPassNullOn) {
  // Each formula puts the NULL field in one argument place, so a missing check shows up under the
  // formula that lacks it.
  for (const char* f : {"UPPER(x)",
                        "LOWER(x)",
                        "LTRIM(x)",
                        "RTRIM(x)",
                        "TRIM(x)",
                        "REVERSE(x)",
                        "SPACE(x)",
                        "LEFT(x, 1)",
                        "LEFT('a', x)",
                        "RIGHT(x, 1)",
                        "RIGHT('a', x)",
                        "SUBSTR(x, 1)",
                        "SUBSTR('a', x)",
                        "SUBSTR('a', 1, x)",
                        "REPEAT(x, 2)",
                        "REPEAT('a', x)",
                        "REPLACE(x, 'a', 'b')",
                        "REPLACE('a', x, 'b')",
                        "REPLACE('a', 'a', x)",
                        "INSERT(x, 1, 1, 'a')",
                        "INSERT('a', x, 1, 'a')",
                        "INSERT('a', 1, x, 'a')",
                        "INSERT('a', 1, 1, x)",
                        "LPAD(x, 2, 'a')",
                        "LPAD('a', x, 'a')",
                        "LPAD('a', 2, x)",
                        "RPAD(x, 2, 'a')",
                        "RPAD('a', x, 'a')",
                        "RPAD('a', 2, x)",
                        "CONCAT(x)"})
    EXPECT_EQ(Text(f), "<null>") << f;
  // Arguments after a bad count are not needed: no NULL.
  EXPECT_EQ(Text("LEFT(x, -1)"), "");
  // 'z' does not occur in the text, so the NULL replacement is not used; with a match, as in
  // REPLACE('a', 'a', x), the result is NULL.
  EXPECT_EQ(Text("REPLACE('abc', 'z', x)"), "abc");
}

TEST_F(ItemTest, ResultsStayWithinTheRoom) {
  // Most functions keep the front of the result when the room is short, but RIGHT keeps the end:
  // with room for two characters it gives "ef", not "bc". LPAD pads only to what fits, so the text
  // itself survives as "**ab". The huge REPEAT counts must end when the room is full, or at once
  // for an empty text, which would never fill it.
  const struct {
    const char* formula;
    uint32_t room;
    const char* text;
  } cases[] = {
      {"REVERSE('abcdefghij')", 4, "jih"},
      {"CONCAT('abc', 'def')", 5, "abcd"},
      {"REPEAT('ab', 1000000000000)", 8, "abababa"},
      {"REPEAT('', 1000000000000)", 8, ""},
      {"REPLACE('aaaa', 'a', 'xy')", 6, "xyxyx"},
      {"LPAD('ab', 100, '*')", 5, "**ab"},
      {"RPAD('ab', 100, '*')", 5, "ab**"},
      {"SPACE(100)", 3, "  "},
      {"LTRIM('   abcdef')", 4, "abc"},
      {"TRIM('  abc  ')", 3, "ab"},
      {"RIGHT('abcdef', 5)", 3, "ef"},
      {"SUBSTR('abcdef', 2)", 3, "bc"},
      {"LEFT(UPPER('abcdef'), 5)", 3, "AB"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Text(c.formula, c.room), c.text) << c.formula;
}

TEST_F(ItemTest, DisplayLengths) {
  // Literal arguments give a close bound, a field argument the worst case. REPLACE assumes that
  // each of the 4 characters matches and grows to 3, giving 12 although the real text has 6.
  // INSERT adds the smaller of the count and the new text, 3 + 2 = 5, or all of it when the count
  // is a field, 3 + 4 = 7. The largest count must end at the 65535 cap and not overflow the sum.
  const struct {
    const char* formula;
    int32_t length;
  } cases[] = {
      {"CONCAT('ab', 'cde')", 5},
      {"UPPER('abc')", 3},
      {"LEFT('abcdef', 2)", 2},
      {"LEFT('abc', 9)", 3},
      {"RIGHT('abcdef', n)", 6},
      {"SUBSTR('abcdef', 2)", 5},
      {"SUBSTR('abcdef', 2, 3)", 3},
      {"SUBSTR('abcdef', 9)", 0},
      {"REPEAT('ab', 3)", 6},
      {"REPEAT('ab', n)", 65535},
      {"REPLACE('abcd', 'a', 'xyz')", 12},
      {"INSERT('abc', 1, 2, 'xyzw')", 5},
      {"INSERT('abc', 1, n, 'xyzw')", 7},
      {"INSERT('abc', 1, 9223372036854775807, 'x')", 65535},
      {"LPAD('ab', 5, '*')", 5},
      {"RPAD('abcdef', 2, '*')", 6},
      {"RPAD('ab', n, '*')", 65535},
      {"SPACE(7)", 7},
      {"LENGTH('abc')", 21},
      {"n + 1", 30},
      {"n = 1", 21},
      {"SQRT(4)", 30},
      {"IF(1, 'abcd', 'ab')", 4},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Compile(c.formula)->DisplayLength(), c.length) << c.formula;
}

}  // namespace
