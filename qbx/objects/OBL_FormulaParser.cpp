/*
 * Turns formula text into a tree of items. The lexer keeps one current token in token_ and, for
 * names and literals, its item in tokenItem_. The grammar levels call down to ParsePrimary, which
 * leaves the token after its operand current; on the way back up each level tests that token for
 * its own operators. An operand that is not there travels as a null pointer, which most builders
 * replace with a plain OBL_Item. Partly built trees are held by owning pointers, so that an
 * exception from Fail frees them.
 */
#include "qbx/objects/OBL_FormulaParser.h"

#include <cstring>
#include <memory>

#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_String.h"
#include "qbx/objects/OBL_Item.h"
#include "qbx/objects/OBL_Item_Func_Cmp.h"
#include "qbx/objects/OBL_Item_Func_Double.h"
#include "qbx/objects/OBL_Item_Func_Oper.h"
#include "qbx/objects/OBL_Item_Func_String.h"
#include "qbx/objects/OBL_Object.h"
#include "qbx/tables/BF_Numeric.h"

namespace {

using Item = std::unique_ptr<OBL_Item>;

bool IsWhite(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Keeps the nesting depth for one parenthesis or call.
class Nesting {
 public:
  // Counts one level deeper in the parser's own counter. When the limit is passed the count is
  // taken back by hand, because the destructor does not run for an object whose constructor
  // throws. The 200th level is still accepted, the 201st fails.
  explicit Nesting(FormulaParser& parser, uint32_t& depth) : depth_(depth) {
    if (++depth_ > kMaxFormulaNesting) {
      --depth_;
      parser.Fail(608);
    }
  }
  ~Nesting() { --depth_; }

 private:
  uint32_t& depth_;
};

}  // namespace

// A text of blanks alone also gives null: its first token is kEnd, for which ParsePrimary returns
// nothing.
OBL_Item* ParseFormula(OBL_Object* owner, const char* text) {
  if (!text || !*text) return nullptr;
  FormulaParser parser(owner, text);
  return parser.ParseExpression(true);
}

FormulaParser::FormulaParser(OBL_Object* owner, const char* text)
    : owner_(owner),
      start_(text),
      end_(text + std::strlen(text)),
      position_(text) {}

FormulaParser::~FormulaParser() {
  // The last token read may have left an item that nobody took: in "1 2" the item of the 2 is
  // still in the slot when the expression ends.
  delete tokenItem_;
}

uint32_t FormulaParser::Position() const {
  return static_cast<uint32_t>(position_ - start_);
}

void FormulaParser::Fail(uint32_t code) const {
  throw xOBL_ParserError(code, Position());
}

// Moves ownership to the caller. The slot is cleared because the next NextFormulaToken, or the
// destructor, deletes whatever it finds there.
OBL_Item* FormulaParser::TakeTokenItem() {
  OBL_Item* item = tokenItem_;
  tokenItem_ = nullptr;
  return item;
}

// ---------------------------------------------------------------------------
// Lexer

int32_t FormulaParser::NextFormulaToken() {
  // An item still in the slot dies here, so a name or literal has to be taken with TakeTokenItem
  // before the lexer moves on.
  delete tokenItem_;
  tokenItem_ = nullptr;
  while (position_ < end_ && IsWhite(*position_)) ++position_;
  // The position stays at the end, so further calls keep returning kEnd.
  if (position_ >= end_) return token_ = kEnd;
  const char c = *position_;
  const char next = position_ + 1 < end_ ? position_[1] : 0;
  if (c == '\'') {
    std::unique_ptr<FBL_String> text(ReadQuotedLiteral(&position_, end_));
    tokenItem_ = new OBL_Item_Str(text ? *text : FBL_String(""));
    return token_ = kString;
  }
  if (IsDigit(c) || c == '.') {
    // The value is the leading decimal number, exponent included; the
    // token also takes any further run of digits and points.
    const char* p = position_;
    const double value = FBL_ReadDouble(&p);
    const char* run = position_;
    while (run < end_ && (IsDigit(*run) || *run == '.')) ++run;
    // The further of the two ends wins. In "1.2.3" the value is 1.2 but the run covers the whole
    // text; in "1e5" the run stops at the "e" and the end of the number counts.
    position_ = run > p ? run : p;
    tokenItem_ = new OBL_Item_Double(value);
    return token_ = kNumber;
  }
  if (IsLetter(c)) {
    // ReadIdentifier decides how far a name runs, and it takes in characters such as "%" and "!":
    // "n%2" is one name, while "n % 2" is a modulo.
    FBL_String name = ReadIdentifier(&position_, end_);
    // The three word operators are matched in any letter case before a name item is made, so a
    // field with such a name cannot be reached from a formula.
    if (name.CompareNoCase("AND") == 0) return token_ = kAnd;
    if (name.CompareNoCase("OR") == 0) return token_ = kOr;
    if (name.CompareNoCase("NOT") == 0) return token_ = kNot;
    tokenItem_ = new OBL_Item_Str(name);
    return token_ = kName;
  }
  int32_t t;
  size_t width = 1;
  switch (c) {
    case '%':
      t = kModulo;
      break;
    case '(':
      t = kOpen;
      break;
    case ')':
      t = kClose;
      break;
    case '*':
      t = kTimes;
      break;
    case '+':
      t = kPlus;
      break;
    case ',':
      t = kComma;
      break;
    case '-':
      t = kMinus;
      break;
    case '/':
      t = kDivide;
      break;
    case '=':
      t = kEqual;
      break;
    case '!':
      // Only as part of "!=": a lone "!" starts no token.
      if (next != '=') Fail(608);
      t = kNotEqual;
      width = 2;
      break;
    case '<':
      // The two-character operators are tried before the single "<". "<>" yields the same token as
      // "!=", so the parser knows just one form of inequality.
      if (next == '<') {
        t = kShiftLeft, width = 2;
      } else if (next == '=') {
        t = kLessEqual, width = 2;
      } else if (next == '>') {
        t = kNotEqual, width = 2;
      } else {
        t = kLess;
      }
      break;
    case '>':
      if (next == '=') {
        t = kGreaterEqual, width = 2;
      } else if (next == '>') {
        t = kShiftRight, width = 2;
      } else {
        t = kGreater;
      }
      break;
    default:
      // A character that starts no token: the error names its offset.
      Fail(608);
  }
  // The position moves only after the character was recognized. A Fail inside the switch therefore
  // reports the offending character itself: offset 2 for "n $ 1".
  position_ += width;
  return token_ = t;
}

// ---------------------------------------------------------------------------
// Grammar

OBL_Item* FormulaParser::ParseExpression(bool readFirst) {
  return ParseOrLevel(readFirst);
}

// A single operand is passed through unchanged. Otherwise all operands go into one flat item, so
// "a OR b OR c" makes one item with three arguments and a long chain does not deepen the tree. An
// absent operand goes in as null, without a placeholder.
OBL_Item* FormulaParser::ParseOrLevel(bool readFirst) {
  Item first(ParseAndLevel(readFirst));
  if (token_ != kOr) return first.release();
  std::vector<Item> operands;
  operands.push_back(std::move(first));
  while (token_ == kOr) operands.emplace_back(ParseAndLevel(true));
  std::vector<OBL_Item*> raw;
  raw.reserve(operands.size());
  // The raw pointers are only borrowed at this point; operands gives them up after the constructor
  // has returned, so a throw in between still frees them.
  for (Item& o : operands) raw.push_back(o.get());
  OBL_Item* item = new OBL_Item_Func_Cmp_Or(std::move(raw));
  for (Item& o : operands) o.release();
  return item;
}

// Works like ParseOrLevel, one level tighter: in "1 = 1 AND 2 = 3 OR 1" the AND item gives 0
// first, and OR then combines it with 1 to give 1.
OBL_Item* FormulaParser::ParseAndLevel(bool readFirst) {
  Item first(ParseNotLevel(readFirst));
  if (token_ != kAnd) return first.release();
  std::vector<Item> operands;
  operands.push_back(std::move(first));
  while (token_ == kAnd) operands.emplace_back(ParseNotLevel(true));
  std::vector<OBL_Item*> raw;
  raw.reserve(operands.size());
  for (Item& o : operands) raw.push_back(o.get());
  OBL_Item* item = new OBL_Item_Func_Cmp_And(std::move(raw));
  for (Item& o : operands) o.release();
  return item;
}

// A leading NOT starts no primary, so the levels below return null with kNot still current, and
// the operator is found here. Its operand is a whole comparison: "NOT n = 5" negates n = 5. In
// "NOT NOT n" the second NOT is not accepted as an operand, so the first one gets null.
OBL_Item* FormulaParser::ParseNotLevel(bool readFirst) {
  Item before(ParseComparisonLevel(readFirst));
  if (token_ != kNot) return before.release();
  before.reset();  // a comparison before NOT is dropped
  Item operand(ParseComparisonLevel(true));
  OBL_Item* item = new OBL_Item_Func_Cmp_Not(operand.get());
  operand.release();
  return item;
}

OBL_Item* FormulaParser::ParseComparisonLevel(bool readFirst) {
  Item left(ParseShiftLevel(readFirst));
  const int32_t op = token_;
  // Relies on the comparison tokens being numbered without gaps from kEqual (5) to kNotEqual (10);
  // a token of another kind placed in that range would be taken for a comparison.
  if (op < kEqual || op > kNotEqual) return left.release();
  Item right(ParseShiftLevel(true));
  // Both operands are given up here, and CreateComparison owns them from then on. A second
  // comparison operator stays current and is taken by no level above, so "3 < 2 < 1" ends after 3
  // < 2.
  return CreateComparison(left.release(), right.release(), op);
}

namespace {

// Builds a two-operand item, placeholders for missing operands; the
// operands are freed when building fails.
template <class T>
OBL_Item* Build(Item& a, Item& b) {
  // Each operand, real or placeholder, passes to a guard before the next allocation, so there is
  // one owner at any moment. The guards let go only when the new item exists and has its operands.
  OBL_Item* x = a ? a.get() : new OBL_Item;
  if (a) a.release();
  Item guard(x);
  OBL_Item* y = b ? b.get() : new OBL_Item;
  if (b) b.release();
  Item guard2(y);
  OBL_Item* item = new T(x, y);
  guard.release();
  guard2.release();
  return item;
}

}  // namespace

// The operands are complete sums, so "1 + 2 << 2" shifts 3 by 2 and gives 12.
OBL_Item* FormulaParser::ParseShiftLevel(bool readFirst) {
  Item left(ParseAdditiveLevel(readFirst));
  const int32_t op = token_;
  if (op != kShiftLeft && op != kShiftRight) return left.release();
  Item right(ParseAdditiveLevel(true));
  return op == kShiftLeft ? Build<OBL_Item_Func_ShiftLeft>(left, right)
                          : Build<OBL_Item_Func_ShiftRight>(left, right);
}

OBL_Item* FormulaParser::ParseAdditiveLevel(bool readFirst) {
  Item left(ParseMultiplicativeLevel(readFirst));
  const int32_t op = token_;
  if (op != kPlus && op != kMinus) return left.release();
  Item right(ParseMultiplicativeLevel(true));
  // A "-" with nothing before it is the sign. The right side was read as a whole term, so "- 2 *
  // 3" is the negation of 6. In "2 * -3" the product has already become the left side with an
  // empty second factor, so this is a subtraction and the result is null. A leading "+" gets no
  // such treatment and ends up with a placeholder on its left.
  if (op == kMinus && !left) {
    OBL_Item* operand = right ? right.get() : new OBL_Item;
    right.release();
    Item guard(operand);
    OBL_Item* item = new OBL_Item_Func_Neg(operand);
    guard.release();
    return item;
  }
  return op == kPlus ? Build<OBL_Item_Func_Plus>(left, right)
                     : Build<OBL_Item_Func_Minus>(left, right);
}

// Reads one operator at most: for "2 * 3 * 4" it returns the item of 2 * 3 with the second "*"
// still current, and the result is 6.
OBL_Item* FormulaParser::ParseMultiplicativeLevel(bool readFirst) {
  Item left(ParsePrimary(readFirst));
  const int32_t op = token_;
  if (op != kTimes && op != kDivide && op != kModulo) return left.release();
  Item right(ParsePrimary(true));
  if (op == kTimes) return Build<OBL_Item_Func_Mult>(left, right);
  if (op == kDivide) return Build<OBL_Item_Func_Div>(left, right);
  return Build<OBL_Item_Func_Mod>(left, right);
}

// Returns with the token after the operand current, which the levels above rely on. A token that
// starts no operand is left current and null is returned, so that an operator such as "-" or NOT
// can be handled further up.
OBL_Item* FormulaParser::ParsePrimary(bool readFirst) {
  if (readFirst) NextFormulaToken();
  switch (token_) {
    case kOpen: {
      Nesting nesting(*this, depth_);
      // Parentheses start again at the lowest precedence. After the inner expression its ")" is
      // the current token and one more read steps past it; for "( 1 + 2" that read just finds the
      // end again, and the value is 3.
      Item inner(ParseOrLevel(true));
      // Whatever token follows is taken for the ")".
      NextFormulaToken();
      return inner.release();
    }
    case kName: {
      // The name is taken before the next token is read, which would delete it. The cast holds
      // because the lexer stores an OBL_Item_Str with each kName.
      std::unique_ptr<OBL_Item_Str> name(
          static_cast<OBL_Item_Str*>(TakeTokenItem()));
      NextFormulaToken();
      // Only a "(" after the name makes it a call, so a field called "left" can be used in "left +
      // 1".
      if (token_ == kOpen) {
        Nesting nesting(*this, depth_);
        Item call(CreateFormulaFunction(*this, name.release()));
        // Covers both an unknown function, which gives null with "(" still current, and a list
        // that did not stop at ")". "ABS(1, 2)" stops at the comma and fails with offset 6.
        if (!call || token_ != kClose) Fail(608);
        NextFormulaToken();
        return call.release();
      }
      // An unknown name is no error: it yields null like an absent operand, and in "n = nosuch" a
      // placeholder takes its place.
      FBL_BaseField* field =
          owner_ ? owner_->FindField(name->Text().c_str()) : nullptr;
      return field ? new OBL_Item_Field(field) : nullptr;
    }
    case kNumber:
    case kString: {
      Item literal(TakeTokenItem());
      NextFormulaToken();
      return literal.release();
    }
    default:
      return nullptr;
  }
}

// ---------------------------------------------------------------------------
// Argument lists

uint32_t FormulaParser::ParseFormulaArguments(OBL_Item** args, uint32_t minimum,
                                              uint32_t maximum) {
  // args[] is the caller's; on an error the caller frees what is there.
  for (uint32_t i = 0; i < maximum; ++i) {
    // The first read steps past the "(", later ones past the ",". An empty argument is stored as
    // null but still counts towards the minimum.
    args[i] = ParseOrLevel(true);
    if (token_ == kClose) {
      // For "LEFT('abc')" i is 0 at the ")", so one argument stands against a minimum of two.
      if (i + 1 < minimum) Fail(619);
      return i + 1;
    }
    if (token_ != kComma) Fail(618);
  }
  // Reached when a comma follows the last permitted argument: "LEFT('abc', 1, 2)" fails here with
  // offset 14.
  Fail(608);
}

void FormulaParser::ParseFormulaList(std::vector<OBL_Item*>& list) {
  // With no text after the "(" nothing is read and "(" stays current, so ParsePrimary reports the
  // unclosed call.
  if (position_ >= end_) return;
  for (;;) {
    Item e(ParseOrLevel(true));
    // The list gets the pointer before e gives it up, so the item is freed if the list cannot
    // grow.
    list.push_back(e.get());
    e.release();
    // Reaching the end of the text is not reported here. For "CONCAT('a'," the comma is still
    // current on return, and ParsePrimary fails because it is not ")".
    if (position_ >= end_ || token_ == kClose) return;
    if (token_ != kComma) Fail(618);
  }
}

// ---------------------------------------------------------------------------
// Factories

uint32_t ComparisonOperandType(uint32_t left, uint32_t right) {
  if (left == OBL_Item::kResultText && right == OBL_Item::kResultText)
    return OBL_Item::kResultText;
  if (left == OBL_Item::kResultInt && right == OBL_Item::kResultInt)
    return OBL_Item::kResultInt;
  // Text compared with a number lands here as well, so both sides are then compared as doubles.
  return OBL_Item::kResultDouble;
}

OBL_Item* CreateComparison(OBL_Item* left, OBL_Item* right, int32_t op) {
  // Placeholders go in first, because the result types of both operands choose the comparison
  // class.
  Item a(left ? left : new OBL_Item);
  Item b(right ? right : new OBL_Item);
  const uint32_t kind = ComparisonOperandType(a->ResultType(), b->ResultType());
  OBL_Item* item = nullptr;
// Chooses among the three classes of one operator by kind. It works on the local names kind, item,
// a and b, so it is of use only in this function.
#define OBL_PICK(I, D, S)                   \
  if (kind == OBL_Item::kResultInt)         \
    item = new I(a.get(), b.get());         \
  else if (kind == OBL_Item::kResultDouble) \
    item = new D(a.get(), b.get());         \
  else                                      \
    item = new S(a.get(), b.get());
  switch (op) {
    case FormulaParser::kEqual:
      OBL_PICK(OBL_Item_Func_Equal_Int, OBL_Item_Func_Equal_Double,
               OBL_Item_Func_Equal_Str)
      break;
    case FormulaParser::kLess:
      OBL_PICK(OBL_Item_Func_Less_Int, OBL_Item_Func_Less_Double,
               OBL_Item_Func_Less_Str)
      break;
    case FormulaParser::kGreater:
      OBL_PICK(OBL_Item_Func_Greater_Int, OBL_Item_Func_Greater_Double,
               OBL_Item_Func_Greater_Str)
      break;
    case FormulaParser::kLessEqual:
      OBL_PICK(OBL_Item_Func_LessEqual_Int, OBL_Item_Func_LessEqual_Double,
               OBL_Item_Func_LessEqual_Str)
      break;
    case FormulaParser::kGreaterEqual:
      OBL_PICK(OBL_Item_Func_GreaterEqual_Int,
               OBL_Item_Func_GreaterEqual_Double,
               OBL_Item_Func_GreaterEqual_Str)
      break;
    // Takes kNotEqual, the one comparison token without a case of its own.
    default:
      OBL_PICK(OBL_Item_Func_NotEqual_Int, OBL_Item_Func_NotEqual_Double,
               OBL_Item_Func_NotEqual_Str)
      break;
  }
#undef OBL_PICK
  a.release();
  b.release();
  return item;
}

// The name is chosen by its hash alone and never compared as text, so names with equal hashes
// build the same function. "HH" gives (72 * 2 + 72) * 2 = 432 and "IF" gives (73 * 2 + 70) * 2 =
// 432, so both build the IF item.
OBL_Item* CreateFormulaFunction(FormulaParser& parser, OBL_Item_Str* nameItem) {
  std::unique_ptr<OBL_Item_Str> name(nameItem);
  // The case labels hash upper-case names, so this step makes function names independent of letter
  // case.
  name->Text().MakeUpper();
  const uint32_t hash = FormulaNameHash(name->Text().c_str());
  name.reset();

  // One operand: a single expression, no list.
  auto one = [&parser](auto make) -> OBL_Item* {
    // Reads no comma or ")" of its own; ParsePrimary checks what follows. With empty parentheses
    // the function gets a placeholder as its operand.
    Item a(parser.ParseExpression(true));
    OBL_Item* x = a ? a.release() : new OBL_Item;
    Item guard(x);
    OBL_Item* item = make(x);
    guard.release();
    return item;
  };
  // A fixed list; the arguments are freed when parsing or building fails.
  struct Args {
    OBL_Item* raw[4] = {nullptr, nullptr, nullptr, nullptr};
    uint32_t count = 0;
    // Deletes whatever is still in raw, so each builder has to clear the entries it has handed to
    // its item, or they would be freed twice.
    ~Args() {
      for (OBL_Item* a : raw) delete a;
    }
  };
  auto list = [&parser](uint32_t min, uint32_t max, auto make) -> OBL_Item* {
    Args args;
    // The arguments land directly in args.raw, so those read before an error are freed when args
    // goes out of scope.
    args.count = parser.ParseFormulaArguments(args.raw, min, max);
    OBL_Item* item = make(args);
    return item;
  };
#define ONE(T) one([](OBL_Item* x) -> OBL_Item* { return new T(x); })
#define TWO(T)                                  \
  list(2, 2, [](Args& a) -> OBL_Item* {         \
    OBL_Item* item = new T(a.raw[0], a.raw[1]); \
    a.raw[0] = a.raw[1] = nullptr;              \
    return item;                                \
  })
#define THREE(T)                                          \
  list(3, 3, [](Args& a) -> OBL_Item* {                   \
    OBL_Item* item = new T(a.raw[0], a.raw[1], a.raw[2]); \
    a.raw[0] = a.raw[1] = a.raw[2] = nullptr;             \
    return item;                                          \
  })
// A third argument that is written but empty counts as three yet is null, and then the form with
// two operands is built.
#define TWO_OR_THREE(T)                                        \
  list(2, 3, [](Args& a) -> OBL_Item* {                        \
    OBL_Item* item = a.count == 3 && a.raw[2]                  \
                         ? new T(a.raw[0], a.raw[1], a.raw[2]) \
                         : new T(a.raw[0], a.raw[1]);          \
    a.raw[0] = a.raw[1] = a.raw[2] = nullptr;                  \
    return item;                                               \
  })

  // The labels are computed at compile time, and two functions with the same hash would be
  // duplicate labels, so such a clash stops the build.
  switch (hash) {
    case FormulaNameHash("ABS"):
      return ONE(OBL_Item_Func_Abs);
    case FormulaNameHash("SIGN"):
      return ONE(OBL_Item_Func_Sign);
    case FormulaNameHash("POW"):
      return TWO(OBL_Item_Func_Pow);
    case FormulaNameHash("SQUARE"):
      return ONE(OBL_Item_Func_Square);
    case FormulaNameHash("SQRT"):
      return ONE(OBL_Item_Func_Sqrt);
    case FormulaNameHash("CEILING"):
      return ONE(OBL_Item_Func_Ceil);
    case FormulaNameHash("FLOOR"):
      return ONE(OBL_Item_Func_Floor);
    case FormulaNameHash("EXP"):
      return ONE(OBL_Item_Func_Exp);
    // Mind the class names here: LOG builds OBL_Item_Func_Ln, while OBL_Item_Func_Log belongs to
    // LOG10.
    case FormulaNameHash("LOG"):
      return ONE(OBL_Item_Func_Ln);
    case FormulaNameHash("LOG10"):
      return ONE(OBL_Item_Func_Log);
    case FormulaNameHash("RADIANS"):
      return ONE(OBL_Item_Func_Radians);
    case FormulaNameHash("SIN"):
      return ONE(OBL_Item_Func_Sin);
    case FormulaNameHash("COS"):
      return ONE(OBL_Item_Func_Cos);
    case FormulaNameHash("TAN"):
      return ONE(OBL_Item_Func_Tan);
    case FormulaNameHash("ASIN"):
      return ONE(OBL_Item_Func_ASin);
    case FormulaNameHash("ACOS"):
      return ONE(OBL_Item_Func_ACos);
    case FormulaNameHash("ATAN"):
      return ONE(OBL_Item_Func_ATan);
    case FormulaNameHash("SINH"):
      return ONE(OBL_Item_Func_Sinh);
    case FormulaNameHash("COSH"):
      return ONE(OBL_Item_Func_Cosh);
    case FormulaNameHash("TANH"):
      return ONE(OBL_Item_Func_Tanh);
    case FormulaNameHash("IF"):
      return THREE(OBL_Item_Func_If);
    case FormulaNameHash("LENGTH"):
      return ONE(OBL_Item_Func_Length);
    case FormulaNameHash("LOCATE"):
      return TWO_OR_THREE(OBL_Item_Func_Locate);
    case FormulaNameHash("CONCAT"): {
      std::vector<OBL_Item*> args;
      // The list holds plain pointers that nothing else frees, so the arguments read before an
      // error are deleted here before it goes on to the caller.
      try {
        parser.ParseFormulaList(args);
      } catch (...) {
        for (OBL_Item* a : args) delete a;
        throw;
      }
      return new OBL_Item_Func_Concat(std::move(args));
    }
    case FormulaNameHash("INSERT"):
      // The only function with four arguments, which is what Args::raw has to have room for.
      return list(4, 4, [](Args& a) -> OBL_Item* {
        OBL_Item* item =
            new OBL_Item_Func_Insert(a.raw[0], a.raw[1], a.raw[2], a.raw[3]);
        a.raw[0] = a.raw[1] = a.raw[2] = a.raw[3] = nullptr;
        return item;
      });
    case FormulaNameHash("LEFT"):
      return TWO(OBL_Item_Func_Left);
    case FormulaNameHash("RIGHT"):
      return TWO(OBL_Item_Func_Right);
    case FormulaNameHash("SUBSTR"):
      return TWO_OR_THREE(OBL_Item_Func_SubStr);
    case FormulaNameHash("REPEAT"):
      return TWO(OBL_Item_Func_Repeat);
    case FormulaNameHash("REPLACE"):
      return THREE(OBL_Item_Func_Replace);
    case FormulaNameHash("LPAD"):
      return THREE(OBL_Item_Func_LPad);
    case FormulaNameHash("RPAD"):
      return THREE(OBL_Item_Func_RPad);
    case FormulaNameHash("UPPER"):
      return ONE(OBL_Item_Func_Upper);
    case FormulaNameHash("LOWER"):
      return ONE(OBL_Item_Func_Lower);
    case FormulaNameHash("LTRIM"):
      return ONE(OBL_Item_Func_LTrim);
    case FormulaNameHash("RTRIM"):
      return ONE(OBL_Item_Func_RTrim);
    case FormulaNameHash("TRIM"):
      return ONE(OBL_Item_Func_Trim);
    case FormulaNameHash("REVERSE"):
      return ONE(OBL_Item_Func_Reverse);
    case FormulaNameHash("SPACE"):
      return ONE(OBL_Item_Func_Space);
    // Nothing after the "(" has been read, so the caller's error offset is the one just behind it:
    // 4 for "FOO(1)".
    default:
      return nullptr;
  }
#undef ONE
#undef TWO
#undef THREE
#undef TWO_OR_THREE
}
