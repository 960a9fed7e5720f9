/*
 * Evaluates two-operand arithmetic, negation and shifts for one record. The binary base class
 * fetches both operands, settles NULL and then calls the subclass's Int or Double, so those two
 * hooks see plain numbers and need no NULL handling. The integer and double forms are computed
 * separately, each from operands read in that form, and can differ for the same item. Shifts share
 * the integer operand reader but do their own NULL handling.
 */
#include "qbx/objects/OBL_Item_Func_Oper.h"

#include <cmath>
#include <limits>

namespace {

// Arithmetic goes through unsigned values because signed overflow is undefined in C++, while
// unsigned overflow wraps.
uint64_t U(int64_t v) {
  return static_cast<uint64_t>(v);
}
int64_t S(uint64_t v) {
  return static_cast<int64_t>(v);
}

// Both operands' integer values, left first; false (and nothing more
// evaluated) at the first NULL.
bool IntPair(OBL_Item* l, OBL_Item* r, uint32_t id, int64_t& a, int64_t& b) {
  a = l->ValueAsInt(id);
  if (l->IsNull()) return false;
  b = r->ValueAsInt(id);
  return !r->IsNull();
}

}  // namespace

int64_t OBL_Item_Func_Binary::ValueAsInt(uint32_t recordId) {
  int64_t a, b;
  if (!IntPair(args_[0], args_[1], recordId, a, b))
    return OBL_Item::ValueAsInt(recordId);
  // The flag lives in the item across records, so a success has to reset it.
  SetNull(false);
  return Int(a, b);
}

double OBL_Item_Func_Binary::ValueAsDouble(uint32_t recordId) {
  const double a = args_[0]->ValueAsDouble(recordId);
  if (args_[0]->IsNull()) return OBL_Item::ValueAsDouble(recordId);
  const double b = args_[1]->ValueAsDouble(recordId);
  if (args_[1]->IsNull()) return OBL_Item::ValueAsDouble(recordId);
  SetNull(false);
  return Double(a, b);
}

int64_t OBL_Item_Func_Plus::Int(int64_t a, int64_t b) const {
  // INT64_MAX + 1 comes out as INT64_MIN.
  return S(U(a) + U(b));
}
double OBL_Item_Func_Plus::Double(double a, double b) const {
  return a + b;
}
int64_t OBL_Item_Func_Minus::Int(int64_t a, int64_t b) const {
  return S(U(a) - U(b));
}
double OBL_Item_Func_Minus::Double(double a, double b) const {
  return a - b;
}
int64_t OBL_Item_Func_Mult::Int(int64_t a, int64_t b) const {
  return S(U(a) * U(b));
}
double OBL_Item_Func_Mult::Double(double a, double b) const {
  return a * b;
}

// The one quotient that does not fit, INT64_MIN / -1, wraps to INT64_MIN.
int64_t OBL_Item_Func_Div::Int(int64_t a, int64_t b) const {
  if (b == 0) return 0;
  if (b == -1) return S(0 - U(a));
  // Truncates toward zero: -7 / 2 is -3.
  return a / b;
}
double OBL_Item_Func_Div::Double(double a, double b) const {
  // Just the divisor is tested; a NaN dividend passes through to the result.
  if (b == 0.0 || std::isnan(b)) return 0.0;
  return a / b;
}
int64_t OBL_Item_Func_Mod::Int(int64_t a, int64_t b) const {
  // Any remainder by -1 is 0, and INT64_MIN % -1 would be undefined, so it is answered without
  // dividing.
  if (b == 0 || b == -1) return 0;
  return a % b;
}
double OBL_Item_Func_Mod::Double(double a, double b) const {
  if (b == 0.0 || std::isnan(b)) return 0.0;
  // The result takes the sign of the dividend: -5.5 and 2 give -1.5.
  return std::fmod(a, b);
}

OBL_Item_Func_Neg::OBL_Item_Func_Neg(OBL_Item* operand)
    : OBL_Item_Func_Double(operand) {
  Init();
}

double OBL_Item_Func_Neg::ValueAsDouble(uint32_t recordId) {
  const double v = args_[0]->ValueAsDouble(recordId);
  SetNull(args_[0]->IsNull());
  // The comparison also holds for -0.0, so no negative zero comes out.
  if (IsNull() || v == 0.0 || std::isnan(v)) return 0.0;
  return -v;
}

OBL_Item_Func_ShiftLeft::OBL_Item_Func_ShiftLeft(OBL_Item* a, OBL_Item* b)
    : OBL_Item_Func_Int(a, b) {
  Init();
}

int64_t OBL_Item_Func_ShiftLeft::ValueAsInt(uint32_t recordId) {
  int64_t a, b;
  if (!IntPair(args_[0], args_[1], recordId, a, b))
    return OBL_Item::ValueAsInt(recordId);
  SetNull(false);
  // Masking makes the count nonnegative: 257 shifts by 1, and -1 becomes 255, which shifts
  // everything out.
  const unsigned n = static_cast<unsigned>(U(b) & 0xFF);
  return n >= 64 ? 0 : S(U(a) << n);
}

OBL_Item_Func_ShiftRight::OBL_Item_Func_ShiftRight(OBL_Item* a, OBL_Item* b)
    : OBL_Item_Func_Int(a, b) {
  Init();
}

int64_t OBL_Item_Func_ShiftRight::ValueAsInt(uint32_t recordId) {
  int64_t a, b;
  if (!IntPair(args_[0], args_[1], recordId, a, b))
    return OBL_Item::ValueAsInt(recordId);
  SetNull(false);
  const unsigned n = static_cast<unsigned>(U(b) & 0xFF);
  // Shifting a 64-bit value by 64 or more is undefined, so the fully shifted result is written
  // out.
  if (n >= 64) return a < 0 ? -1 : 0;
  return a >> n;
}
