// The formula language of calculated fields: the lexer, the
// recursive-descent parser and the factories of function and comparison
// items.
//
// ParseFormula(owner, text) compiles one expression and returns the root of
// its item tree (the caller owns it), or null for a null or empty text or a
// text that holds no expression. Names that are not followed by "(" are
// looked up as fields of the owner (an unknown name compiles to nothing);
// the owner and its fields must outlive the tree. Text after the expression
// is not examined.
//
// Precedence, lowest first: OR, AND, NOT (a prefix of one comparison),
// comparisons (= < > <= >= <> !=), shifts (<< >>), + and - (a leading "-"
// is the unary minus of one term), * / %, primaries. The levels from
// comparison down take at most one operator, so that a second one of the
// same level ends the expression; OR and AND take any number of operands.
//
// Errors: xOBL_ParserError with a code and the byte offset of the lexer's
// position when the error is found (just after the current token):
//   608  a function call not closed by ")" (an unknown function name
//        among them), a character that starts no token (the offset is
//        that of the character), or parentheses and calls nested deeper
//        than kMaxFormulaNesting;
//   618  a token other than "," or ")" after an argument;
//   619  too few arguments before ")".
// Everything built so far is freed before the error leaves.
#pragma once

#include <cstdint>
#include <vector>

class OBL_Object;
class OBL_Item;
class OBL_Item_Str;

OBL_Item* ParseFormula(OBL_Object* owner, const char* text);

// Deepest nesting of parentheses and function calls a formula may have.
constexpr uint32_t kMaxFormulaNesting = 200;

class FormulaParser {
 public:
  enum Token : int32_t {
    kAnd = 2,
    kOr = 3,
    kNot = 4,
    kEqual = 5,
    kLess = 6,
    kGreater = 7,
    kLessEqual = 8,
    kGreaterEqual = 9,
    kNotEqual = 10,
    kEnd = 15,
    kComma = 16,
    kShiftLeft = 19,
    kShiftRight = 20,
    kPlus = 21,
    kMinus = 22,
    kTimes = 23,
    kDivide = 24,
    kModulo = 25,
    kOpen = 26,
    kClose = 27,
    kName = 49,
    kNumber = 50,
    kString = 52
  };

  FormulaParser(OBL_Object* owner, const char* text);
  ~FormulaParser();
  FormulaParser(const FormulaParser&) = delete;
  FormulaParser& operator=(const FormulaParser&) = delete;

  // Reads the next token; names, numbers and text literals leave their
  // item in the token slot.
  int32_t NextFormulaToken();
  int32_t Token() const { return token_; }
  // One expression; readFirst: read the next token before starting.
  OBL_Item* ParseExpression(bool readFirst);
  // A fixed argument list into args[0..max), after the "(" of a call; the
  // ")" stays current. Returns the number of arguments read.
  uint32_t ParseFormulaArguments(OBL_Item** args, uint32_t minimum,
                                 uint32_t maximum);
  // The open argument list of CONCAT (null entries for missing ones).
  void ParseFormulaList(std::vector<OBL_Item*>& list);
  // Byte offset of the lexer's position.
  uint32_t Position() const;
  [[noreturn]] void Fail(uint32_t code) const;

 private:
  OBL_Item* ParseOrLevel(bool readFirst);
  OBL_Item* ParseAndLevel(bool readFirst);
  OBL_Item* ParseNotLevel(bool readFirst);
  OBL_Item* ParseComparisonLevel(bool readFirst);
  OBL_Item* ParseShiftLevel(bool readFirst);
  OBL_Item* ParseAdditiveLevel(bool readFirst);
  OBL_Item* ParseMultiplicativeLevel(bool readFirst);
  OBL_Item* ParsePrimary(bool readFirst);
  OBL_Item* TakeTokenItem();

  OBL_Object* owner_;
  int32_t token_ = kEnd;
  OBL_Item* tokenItem_ = nullptr;
  const char* start_;
  const char* end_;
  const char* position_;
  uint32_t depth_ = 0;
};

// The function factory: called with "(" current, takes the name item over,
// parses the arguments and builds the item; null (nothing read) for a name
// that is no function.
OBL_Item* CreateFormulaFunction(FormulaParser& parser, OBL_Item_Str* name);
// Takes both operands over (null: a placeholder) and builds the integer,
// double or text comparison for the operator's token code.
OBL_Item* CreateComparison(OBL_Item* left, OBL_Item* right, int32_t op);
// 3 when both are text, 1 when both are integer, else 2 (double).
uint32_t ComparisonOperandType(uint32_t left, uint32_t right);

// For each byte taken as signed: hash = (hash + c) * 2, in 32 bits.
constexpr uint32_t FormulaNameHash(const char* text) {
  uint32_t h = 0;
  for (; *text; ++text)
    h = (h + static_cast<uint32_t>(
                 static_cast<int32_t>(static_cast<signed char>(*text)))) *
        2u;
  return h;
}
