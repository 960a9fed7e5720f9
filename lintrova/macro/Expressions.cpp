// Recursive-descent parser of TLVCompiler: expressions, factors, open
// arrays and calls of bound and script routines.
#include <charconv>

#include "lintrova/macro/ByteCodeStream.h"
#include "lintrova/macro/MacroMessages.h"
#include "lintrova/macro/NestingGuard.h"
#include "lintrova/macro/Opcodes.h"
#include "lintrova/macro/TLVCompiler.h"

using namespace macro_ops;
namespace msg = macro_msg;

// --- expressions ------------------------------------------------------------

int TLVCompiler::iexpression() {
  // There is no loop, so at most one comparison is parsed: in a < b < c the second "<" stays
  // unread for the caller. The result comes back in the left operand's slot, so that slot must be
  // one the expression may overwrite.
  const int left = isimpleexpression();
  int op;
  switch (PeekCode()) {
    case '=':
      ReadToken(token_);
      op = Equal;
      break;
    case '<':
      ReadToken(token_);
      // "<>" and "<=" arrive as two tokens. When neither follows, the peeked token stays unread
      // because it already begins the right operand.
      if (PeekCode() == '>') {
        ReadToken(token_);
        op = NotEqual;
      } else if (PeekCode() == '=') {
        ReadToken(token_);
        op = LessOrEqual;
      } else {
        op = Less;
      }
      break;
    case '>':
      ReadToken(token_);
      if (PeekCode() == '=') {
        ReadToken(token_);
        op = GreaterOrEqual;
      } else {
        op = Greater;
      }
      break;
    default:
      return left;
  }
  const int right = isimpleexpression();
  putcode(op, left, right);
  return left;
}

int TLVCompiler::isimpleexpression() {
  const int left = iterm();
  // Operators of this level group to the left, with the running result kept in left: 10 - 3 - 2
  // subtracts 3 and then 2 from the same slot, giving 5.
  for (;;) {
    int op;
    switch (PeekCode()) {
      case '+':
        op = Add;
        break;
      case '-':
        op = Subtract;
        break;
      case kwOr:
        op = LogicalOr;
        break;
      case kwXor:
        op = LogicalXor;
        break;
      default:
        return left;
    }
    ReadToken(token_);
    const int right = iterm();
    putcode(op, left, right);
  }
}

int TLVCompiler::iterm() {
  const int left = ifactor();
  // These operators bind tighter than those of isimpleexpression, which asks iterm for whole
  // operands, so 2 + 3 * 4 multiplies first. As in Pascal, "and" belongs to this level, so
  // comparisons joined by it need brackets: a = 1 and b = 2 starts as a = (1 and b).
  for (;;) {
    int op;
    switch (PeekCode()) {
      case '*':
        op = Multiply;
        break;
      case '/':
        op = Divide;
        break;
      case kwDiv:
        op = IntDivide;
        break;
      case kwMod:
        op = Modulo;
        break;
      case kwAnd:
        op = LogicalAnd;
        break;
      case kwShl:
        op = ShiftLeft;
        break;
      case kwShr:
        op = ShiftRight;
        break;
      default:
        return left;
    }
    ReadToken(token_);
    const int right = ifactor();
    putcode(op, left, right);
  }
}

namespace {

// The character a "#" number stands for, the number taken modulo 256.
char CharOfDigits(const std::string& digits) {
  unsigned v = 0;
  // Taking the remainder at every digit keeps v below 256, so a long number cannot overflow. "321"
  // goes 3, 32, 321 % 256 = 65, the letter A. The text must have passed AllDecimal.
  for (char c : digits) v = (v * 10 + static_cast<unsigned>(c - '0')) % 256;
  return static_cast<char>(v);
}

bool AllDecimal(const std::string& s) {
  // A tcDigits token may hold hexadecimal letters, as the "$" factor shows, so its code alone does
  // not prove a decimal number. Empty text is refused too.
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

int TLVCompiler::ifactor() {
  // Brackets, signs, "not" and list elements all recurse through ifactor, so one guard on depth_
  // covers them.
  const NestingGuard guard(*this, depth_);
  ReadToken(token_);
  switch (token_.Code) {
    case '(': {
      const int slot = iexpression();
      ReadToken(token_);
      if (token_.Code != ')' && token_.Code != ']')
        error(msg::Text(msg::CloseBracketExpected));
      return slot;
    }
    case '+':
      return ifactor();
    case '-': {
      // The sign takes the next factor alone and changes its slot in place: in -2 * 3 the 2 is
      // negated before iterm sees "*".
      const int slot = ifactor();
      putcode(Negate, slot, 0);
      return slot;
    }
    case kwNot: {
      const int slot = ifactor();
      putcode(LogicalNot, slot, 0);
      return slot;
    }
    case '[':
      return GetOpenArray(false, true);
    case tcString: {
      std::string text = TokenText(token_);
      // Adjacent quoted and "#" pieces are joined at compile time, so 'A'#66'C' becomes the single
      // constant ABC.
      for (;;) {
        const int c = PeekCode();
        if (c == tcString) {
          ReadToken(token_);
          text += TokenText(token_);
        } else if (c == '#') {
          ReadToken(token_);
          ReadToken(token_);
          if (token_.Code != tcDigits || !AllDecimal(TokenText(token_)))
            error(msg::Text(msg::StringConstantError));
          text += CharOfDigits(TokenText(token_));
        } else {
          break;
        }
        if (text.size() > MaxStringItem) error(msg::StringTooLong);
      }
      return LoadConstant(Variant(text));
    }
    case '#': {
      ReadToken(token_);
      if (token_.Code != tcDigits || !AllDecimal(TokenText(token_)))
        error(msg::Text(msg::StringConstantError));
      return LoadConstant(
          Variant(std::string(1, CharOfDigits(TokenText(token_)))));
    }
    case tcDigits: {
      const std::string digits = TokenText(token_);
      if (PeekCode() == '.') {
        ReadToken(token_);
        ReadToken(token_);
        if (token_.Code != tcDigits || !AllDecimal(TokenText(token_)))
          error(msg::Text(msg::RealConstantError));
        const std::string text = digits + "." + TokenText(token_);
        double value = 0;
        const auto r =
            std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars stops silently at a character it cannot use. Checking digits here turns
        // letters in the whole part into an error instead of a shortened number.
        if (r.ec != std::errc() || !AllDecimal(digits))
          error(msg::Text(msg::RealConstantError));
        return LoadConstant(Variant(value));
      }
      int value = 0;
      const auto r =
          std::from_chars(digits.data(), digits.data() + digits.size(), value);
      // The pointer test refuses 12AB, which would otherwise read as 12. The largest plain literal
      // is 2147483647; since a minus is a factor of its own, the lowest integer has to be written
      // as $80000000.
      if (r.ec != std::errc() || r.ptr != digits.data() + digits.size())
        error(msg::Format(msg::BadInteger, digits));
      return LoadConstant(Variant(value));
    }
    case '$':
      ReadToken(token_);
      if (token_.Code != tcDigits) error(msg::Text(msg::HexConstantError));
      return LoadConstant(Variant(Hex2Dec(TokenText(token_))));
    case tcHex0X:
      return LoadConstant(Variant(Hex2Dec(TokenText(token_))));
    case tcConst: {
      // The token carries a position in the sorted ResConsts, which a later AddConst may shift, so
      // it is resolved at once.
      const int index = token_.Value.AsInteger();
      return LoadConstant(ResConsts->Items(index)->Value);
    }
    case kwTrue:
      return LoadConstant(Variant(true));
    case kwFalse:
      return LoadConstant(Variant(false));
    case kwNil:
      // VarToObj reads a payload of 0 as no object, so the integer 0 serves as nil.
      return LoadConstant(Variant(0));
    case tcIdent:
      break;
    default: {
      // A token that starts no factor (";" right after ":=", for one).
      const std::string text =
          token_.Code > 0 && token_.Code < 256
              ? std::string(1, static_cast<char>(token_.Code))
              : TokenText(token_);
      error(msg::Format(msg::UnknownIdentifier, text));
    }
  }

  // Names in expressions.
  const std::string name = getqualifiedname(TokenText(token_));
  // The order of the lookups decides which meaning wins: a bracket makes the name a call, then
  // come named objects, dynamic variables, script variables and last a bound routine without
  // arguments. A dynamic variable therefore hides a script variable of the same name.
  const int c = PeekCode();
  if (c == '(' || c == '[') return getuserfunction(name, false);
  if (NamedObjects) {
    if (const tobjitem* named = NamedObjects->ObjbyName(name)) {
      // Constants.Count() is taken before LoadConstant runs, so these two statements must keep
      // their order.
      NamedObjectRefs.push_back({false, Constants.Count(), name});
      return LoadConstant(
          Variant(static_cast<int>(ObjectToHandle(named->Obj))));
    }
  }
  int position, id;
  if (FindProvider(name, position, id)) {
    const int slot = NewTemp();
    // An instruction has two operands, so the read takes a pair: GetDyna names the variable and
    // OperandDyna, directly after it, the destination slot.
    putcode(GetDyna, id, position);
    putcode(OperandDyna, slot, 0);
    return slot;
  }
  if (const TIdentListItem* v = VarByName(name)) {
    if (v->IsProc) error(msg::Text(msg::InvalidProcedureUsage));
    // Operators write their result into the left slot. Without this copy, evaluating a + 1 would
    // change a itself.
    const int slot = NewTemp();
    putcode(Move, slot, v->ID);
    return slot;
  }
  return getuserfunction(name, false);
}

// factor: the "[" of a list factor has been read and its "]" is required.
int TLVCompiler::GetOpenArray(bool required, bool factor) {
  if (!factor) {
    if (required) {
      ReadToken(token_);
      if (token_.Code != '[')
        error(msg::Format(msg::OpenSquareExpected, TokenText(token_)));
    } else if (PeekCode() == '[') {
      ReadToken(token_);
    }
  }
  const int array = NewTemp();
  std::vector<int> elements;
  for (;;) {
    const int c = PeekCode();
    if (c == ']' || c == ')') break;
    if (!elements.empty()) getcoma();
    if (static_cast<int>(elements.size()) >= MaxListElements)
      error(msg::TooManyElements);
    elements.push_back(iexpression());
  }
  const int n = static_cast<int>(elements.size());
  // Element 0 holds the count and the values follow from 1, the layout VarToStringS and
  // VarToConsts read: [7, 8] is stored as 2, 7, 8. Each PutElement is followed by an item with
  // operation 0 that carries the array's slot.
  putcode(NewArray, array, n);
  const int count = LoadConstant(Variant(n));
  putcode(PutElement, 0, count);
  putcode(0, array, 0);
  for (int k = 1; k <= n; ++k) {
    putcode(PutElement, k, elements[k - 1]);
    putcode(0, array, 0);
  }
  if (required || factor) {
    ReadToken(token_);
    if (token_.Code != ']')
      error(msg::Format(msg::CloseSquareExpected, TokenText(token_)));
  } else if (PeekCode() == ']') {
    ReadToken(token_);  // a ")" is left for the caller
  }
  return array;
}

// Calls of bound routines and of script routines, in statement context
// (the result is dropped; array-property setters are tried first) or in
// expression context (the result slot is returned).
int TLVCompiler::getuserfunction(const std::string& name, bool statement) {
  std::string key;
  if (VarByName(name, &key)) {
    const int result = getinternalfun(key);
    // The routine's RESULT variable is shared by its calls. Without the copy, the second call in
    // f(1) + f(2) would overwrite the first operand.
    const int slot = NewTemp();
    putcode(Move, slot, result);
    return slot;
  }
  // AddArrayProp binds its setter under the "_VET" suffix, so Cells[1] := 5 finds CELLS_VET before
  // the getter CELLS.
  TFunListItem* f = statement ? FindBound(name + "_VET") : nullptr;
  if (!f) f = FindBound(name);
  // error must not return, because f is dereferenced below.
  if (!f) error(msg::Format(msg::UnknownIdentifier, name));

  // The object this call acts on is the one its own name designated:
  // arguments with qualified names of their own must not change it.
  const bool isVar = designationIsVar_;
  const int32_t designation = designation_;
  const std::string designationName = designationName_;
  const bool cleared = designationCleared_;

  const int n = f->ParamCount;
  if (n > 0) getopenbracket();
  if (!statement && f->IsProc) error(msg::Text(msg::InvalidProcedureUsage));
  for (int i = 0; i < n; ++i) {
    const uint8_t k = f->Kinds[i];
    if (k != pkValue && k != pkVar && k != pkOpenArray && k != pkAssigned)
      error(msg::Text(msg::UnsupportedParameterType));
  }
  const int save = nextSlot_;
  std::vector<int> args;
  for (int i = 0; i < n; ++i) {
    const uint8_t kind = f->Kinds[i];
    if (i > 0 && kind != pkAssigned) getcoma();
    switch (kind) {
      case pkValue:
        args.push_back(iexpression());
        break;
      case pkVar:
        args.push_back(getvar());
        break;
      case pkOpenArray:
        // A sole open-array parameter may be written without square brackets, as in Print(a, b).
        // With further parameters the brackets are required, or the end of the list could not be
        // told.
        args.push_back(GetOpenArray(n != 1, false));
        break;
      case pkAssigned:
        // The assigned value stands after the index bracket, so the bracket is closed here, ":"
        // and "=" are read as two tokens, and the final getclosebracket is skipped.
        getclosebracket();
        ReadToken(token_);
        if (token_.Code != ':') error(msg::Text(msg::ColonExpected));
        ReadToken(token_);
        if (token_.Code != '=') error(msg::Text(msg::EqualExpected));
        args.push_back(iexpression());
        break;
    }
  }
  // Rewinding gives the argument temporaries back, and the result may take the first of them. A
  // new temporary written before EmitCallBound could therefore overwrite an argument.
  nextSlot_ = save;
  const int result = NewTemp();
  EmitDesignation(isVar, designation, designationName, cleared);
  EmitCallBound(result, f, args);
  if (n > 0 && f->Kinds[n - 1] != pkAssigned) getclosebracket();
  return result;
}

int TLVCompiler::getinternalfun(const std::string& fullName) {
  const TIdentListItem* r = Variables.ItemByName(fullName);
  std::vector<std::pair<int, int>> varArgs;  // argument variable, parameter
  if (r->ParamCount > 0) {
    getopenbracket();
    for (int i = 0; i < r->ParamCount; ++i) {
      if (i > 0) getcoma();
      const int arg = r->VarFlags[i] ? getvar() : iexpression();
      const std::string pkey = fullName + "." + r->ParamNames[i];
      // Parameters are ordinary variables named after the routine, such as F.X, and an argument is
      // passed by moving it into that variable.
      const TIdentListItem* p = VarByName(pkey);
      if (!p) error(msg::Format(msg::ProcedureNotFound, pkey));
      putcode(Move, p->ID, arg);
      if (r->VarFlags[i]) varArgs.emplace_back(arg, p->ID);
    }
    getclosebracket();
  }
  const TIdentListItem* res = VarByName(fullName + ".RESULT");
  if (!res) error(msg::Format(msg::ResultNotFound, fullName));
  if (!VarByName(fullName))
    error(msg::Format(msg::ProcedureNotFound, fullName));
  putcode(Gosub, r->ID, 0);
  gosubTargets_.emplace_back(r->ID, fullName);
  // Var parameters are copied back after the Gosub, so the caller's variable changes only when the
  // routine has returned. If one variable is passed twice, the later parameter wins.
  for (const auto& [arg, param] : varArgs) putcode(Move, arg, param);
  return res->ID;
}
