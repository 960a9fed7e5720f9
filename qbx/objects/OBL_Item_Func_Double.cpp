/*
 * Computes one-operand functions through a shared ValueAsDouble, which reads the operand, copies
 * its NULL state and passes the number to the subclass's Apply. Apply therefore sees just non-NULL
 * input and keeps no state. Absolute value and square add an integer path that bypasses Apply, the
 * power function reads two operands itself, and the sign works on integers alone. In each path the
 * operand's value is read first and its IsNull asked afterwards.
 */
#include "qbx/objects/OBL_Item_Func_Double.h"

#include <cmath>

double OBL_Item_Func_Double1::ValueAsDouble(uint32_t recordId) {
  const double v = args_[0]->ValueAsDouble(recordId);
  SetNull(args_[0]->IsNull());
  return IsNull() ? 0.0 : Apply(v);
}

double OBL_Item_Func_Sqrt::Apply(double v) const {
  return std::sqrt(v);
}
double OBL_Item_Func_Ceil::Apply(double v) const {
  return std::ceil(v);
}
double OBL_Item_Func_Floor::Apply(double v) const {
  return std::floor(v);
}
double OBL_Item_Func_Exp::Apply(double v) const {
  return std::exp(v);
}
double OBL_Item_Func_Log::Apply(double v) const {
  return std::log10(v);
}
double OBL_Item_Func_Ln::Apply(double v) const {
  return std::log(v);
}
double OBL_Item_Func_Radians::Apply(double v) const {
  // The first factor is 1/180, so 180 becomes 1 and then pi.
  return v * 0.005555555555555556 * 3.141592653589793;
}
double OBL_Item_Func_Sin::Apply(double v) const {
  return std::sin(v);
}
double OBL_Item_Func_Cos::Apply(double v) const {
  return std::cos(v);
}
double OBL_Item_Func_Tan::Apply(double v) const {
  return std::tan(v);
}
double OBL_Item_Func_ASin::Apply(double v) const {
  return std::asin(v);
}
double OBL_Item_Func_ACos::Apply(double v) const {
  return std::acos(v);
}
double OBL_Item_Func_ATan::Apply(double v) const {
  return std::atan(v);
}
double OBL_Item_Func_Sinh::Apply(double v) const {
  return std::sinh(v);
}
double OBL_Item_Func_Cosh::Apply(double v) const {
  return std::cosh(v);
}
double OBL_Item_Func_Tanh::Apply(double v) const {
  return std::tanh(v);
}

double OBL_Item_Func_Abs::Apply(double v) const {
  return std::fabs(v);
}

// Staying in integers keeps digits that a double would round off above 2^53.
int64_t OBL_Item_Func_Abs::ValueAsInt(uint32_t recordId) {
  const int64_t v = args_[0]->ValueAsInt(recordId);
  SetNull(args_[0]->IsNull());
  if (IsNull()) return 0;
  // INT64_MIN has no positive counterpart and stays itself (wrapping).
  return v < 0 ? static_cast<int64_t>(0 - static_cast<uint64_t>(v)) : v;
}

double OBL_Item_Func_Square::Apply(double v) const {
  return v * v;
}

int64_t OBL_Item_Func_Square::ValueAsInt(uint32_t recordId) {
  const int64_t v = args_[0]->ValueAsInt(recordId);
  SetNull(args_[0]->IsNull());
  if (IsNull()) return 0;
  // Unsigned multiplication wraps, where signed overflow would be undefined: 4294967296 squared is
  // 2^64 and gives 0.
  const uint64_t u = static_cast<uint64_t>(v);
  return static_cast<int64_t>(u * u);
}

OBL_Item_Func_Pow::OBL_Item_Func_Pow(OBL_Item* base, OBL_Item* exponent)
    : OBL_Item_Func_Double(base, exponent) {
  Init();
}

double OBL_Item_Func_Pow::ValueAsDouble(uint32_t recordId) {
  const double a = args_[0]->ValueAsDouble(recordId);
  // A NULL base ends the work here, before the exponent is evaluated.
  if (args_[0]->IsNull()) return OBL_Item::ValueAsDouble(recordId);
  const double b = args_[1]->ValueAsDouble(recordId);
  if (args_[1]->IsNull()) return OBL_Item::ValueAsDouble(recordId);
  // Clears a NULL that an earlier record may have left on this item.
  SetNull(false);
  return std::pow(a, b);
}

OBL_Item_Func_Sign::OBL_Item_Func_Sign(OBL_Item* operand)
    : OBL_Item_Func_Int(operand) {
  Init();
}

int64_t OBL_Item_Func_Sign::ValueAsInt(uint32_t recordId) {
  const int64_t v = args_[0]->ValueAsInt(recordId);
  SetNull(args_[0]->IsNull());
  if (IsNull()) return 0;
  // Zero counts as positive: -5 gives -1, 0 gives 1.
  return v < 0 ? -1 : 1;
}
