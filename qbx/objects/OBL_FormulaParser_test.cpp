#include "qbx/objects/OBL_FormulaParser.h"

#include <string>

#include "qbx/objects/FormulaTestSupport.h"
#include "qbx/objects/OBL_Item_Func_Cmp.h"

namespace {

using FormulaParserTest = FormulaTest;

struct IntCase {
  const char* formula;
  int64_t value;
};

TEST_F(FormulaParserTest, PrecedenceAndOneOperatorPerLevel) {
  const IntCase cases[] = {
      {"1 + 2 * 3", 7},
      {"( 1 + 2 ) * 3", 9},
      {"2 * 3 * 4", 6},  // the second * ends the expression
      {"1 + 2 + 3", 3},
      {"3 < 2 < 1", 0},  // 3 < 2, the rest ignored
      {"-5", -5},
      {"- 2 * 3", -6},  // the negation of 2 * 3
      {"2 * (-3)", -6},
      {"1 + 2 << 2", 12},
      {"1 << 2 = 4", 1},
      {"1 = 1 AND 2 = 3 OR 1", 1},
      {"NOT n = 5", 0},
      {"n NOT n = 4", 1},  // what stood before NOT is dropped
      {"n % 2", 1},
      {"1 and 0", 0},
      {"1 And 1", 1},
      {"1 oR 0", 1},
      {"left + 1", 41},     // a field named like a function, no "("
      {"( 1 + 2", 3},       // the token after the inner expression is taken
      {"1e5 + 1", 100001},  // the exponent belongs to the number
      {"1.2.3 * 10", 10},   // 1.2, whose integer is 1
  };
  for (const IntCase& c : cases) {
    bool null = true;
    EXPECT_EQ(Int(c.formula, &null), c.value) << c.formula;
    EXPECT_FALSE(null) << c.formula;
  }
}

TEST_F(FormulaParserTest,
       MissingOperandsAndUnknownNamesCompileToNullOrNothing) {
  for (const char* f :
       {"+5", "5-", "2 * -3", "NOT NOT n", "n =", "x!=1", "n = nosuch"})
    EXPECT_TRUE(IsNull(f) || !Compile(f)) << f;
  EXPECT_TRUE(IsNull("+5"));
  EXPECT_TRUE(IsNull("x!=1"));  // x! is a name, and no field
  EXPECT_EQ(Int("n != 1"), 1);
  EXPECT_EQ(Compile("n%2"), nullptr);  // one name
  EXPECT_EQ(Compile("nosuch"), nullptr);
  EXPECT_EQ(Compile(""), nullptr);
  EXPECT_EQ(ParseFormula(&owner_, nullptr), nullptr);
  EXPECT_EQ(Compile(")"), nullptr);
  EXPECT_EQ(Text("'it\\'s'"), "it's");
  EXPECT_EQ(Text("'open"), "open");  // an unclosed literal runs to the end
}

struct ErrorCase {
  const char* formula;
  uint32_t code;
  uint32_t position;
};

TEST_F(FormulaParserTest, ErrorsCarryCodeAndPosition) {
  const ErrorCase cases[] = {
      {"FOO(1)", 608, 4},
      {"ROUND(2.5)", 608, 6},
      {"NEG(1)", 608, 4},
      {"DEGREES(90)", 608, 8},
      {"LEFT('abc')", 619, 11},
      {"LEFT('abc', 1, 2)", 608, 14},
      {"LEFT('abc' 1)", 618, 12},
      {"ABS(1, 2)", 608, 6},
      {"IF(1, 2)", 619, 8},
      {"CONCAT('a' 'b')", 618, 14},
      {"CONCAT('a',", 608, 11},
      {"1 + ABS(1", 608, 9},
      // Characters that start no token fail at their own offset.
      {"1 + _x", 608, 4},
      {"n $ 1", 608, 2},
      {"1 ! 2", 608, 2},
      {"#", 608, 0},
      {"'a' = \xC3\xA9", 608, 6},
  };
  for (const ErrorCase& c : cases) {
    try {
      Compile(c.formula);
      ADD_FAILURE() << c.formula << " compiled";
    } catch (const xOBL_ParserError& e) {
      EXPECT_EQ(e.GetCode(), c.code) << c.formula;
      EXPECT_EQ(e.GetPosition(), c.position) << c.formula;
    }
  }
}

TEST_F(FormulaParserTest, NestingIsBounded) {
  std::string deep(kMaxFormulaNesting, '(');
  deep += "1";
  EXPECT_EQ(Int(deep), 1);
  EXPECT_THROW(Compile("(" + deep), xOBL_ParserError);
  std::string calls;
  for (uint32_t i = 0; i <= kMaxFormulaNesting; ++i) calls += "ABS(";
  EXPECT_THROW(Compile(calls + "1"), xOBL_ParserError);
}

TEST_F(FormulaParserTest, WideListsAreOneItem) {
  std::string f = "0";
  for (int i = 1; i < 300; ++i) f += " OR 0";
  auto item = Compile(f + " OR n");
  auto* orItem = dynamic_cast<OBL_Item_Func_Cmp_Or*>(item.get());
  ASSERT_NE(orItem, nullptr);
  EXPECT_EQ(orItem->ArgumentCount(), 301u);
  EXPECT_EQ(item->ValueAsInt(1), 1);
  // An error after many items were built frees them (the sanitizer build
  // reports a leak otherwise).
  EXPECT_THROW(Compile("CONCAT(" + f + ", 1 2)"), xOBL_ParserError);
}

TEST(FormulaNameHashTest, SharedHashesBuildTheSameFunction) {
  EXPECT_EQ(FormulaNameHash("HH"), FormulaNameHash("IF"));
  FormulaOwner owner;
  std::unique_ptr<OBL_Item> item(ParseFormula(&owner, "hh(1, 2, 3)"));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->ValueAsInt(0), 2);
}

}  // namespace
