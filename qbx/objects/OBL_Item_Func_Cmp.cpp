/*
 * Evaluates logic and comparison items to 1 or 0. The pair and text classes fetch both operands,
 * settle NULL, and leave the verdict to the Holds of a subclass; the inherited integer family
 * turns that result into double or text.
 */
#include "qbx/objects/OBL_Item_Func_Cmp.h"

#include <cmath>

// Stops at the first true operand. Operands are read as integers, so 0.5 counts as false; an empty
// list gives 0, whereas AND gives 1.
int64_t OBL_Item_Func_Cmp_Or::ValueAsInt(uint32_t recordId) {
  SetNull(false);
  for (OBL_Item* a : args_)
    if (a->ValueAsInt(recordId) != 0 && !a->IsNull()) return 1;
  return 0;
}

int64_t OBL_Item_Func_Cmp_And::ValueAsInt(uint32_t recordId) {
  SetNull(false);
  for (OBL_Item* a : args_)
    if (a->ValueAsInt(recordId) == 0 || a->IsNull()) return 0;
  return 1;
}

// Reads a double, so 0.5 is true here and gives 0; NaN gives 1.
int64_t OBL_Item_Func_Cmp_Not::ValueAsInt(uint32_t recordId) {
  const double v = args_[0]->ValueAsDouble(recordId);
  SetNull(args_[0]->IsNull());
  if (IsNull()) return 0;
  return v == 0.0 || std::isnan(v) ? 1 : 0;
}

int64_t OBL_Item_Func_Cmp_IntPair::ValueAsInt(uint32_t recordId) {
  const int64_t a = args_[0]->ValueAsInt(recordId);
  // The qualified call sets NULL and returns 0; unqualified, it would recurse into this method.
  if (args_[0]->IsNull()) return OBL_Item::ValueAsInt(recordId);
  const int64_t b = args_[1]->ValueAsInt(recordId);
  if (args_[1]->IsNull()) return OBL_Item::ValueAsInt(recordId);
  SetNull(false);
  return Holds(a, b) ? 1 : 0;
}

int64_t OBL_Item_Func_Cmp_DoublePair::ValueAsInt(uint32_t recordId) {
  const double a = args_[0]->ValueAsDouble(recordId);
  if (args_[0]->IsNull()) return OBL_Item::ValueAsInt(recordId);
  const double b = args_[1]->ValueAsDouble(recordId);
  if (args_[1]->IsNull()) return OBL_Item::ValueAsInt(recordId);
  SetNull(false);
  int c;
  if (std::isnan(a) || std::isnan(b))
    c = -2;
  else
    c = a < b ? -1 : (a > b ? 1 : 0);
  return Holds(c) ? 1 : 0;
}

OBL_Item_Func_Cmp_Str::OBL_Item_Func_Cmp_Str(OBL_Item* a, OBL_Item* b)
    : OBL_Item_Func_Cmp(a, b) {
  // The base constructor has already filled args_, so the lengths can be asked here.
  leftRoom_ = static_cast<uint32_t>(ArgLength(0)) + 1;
  rightRoom_ = static_cast<uint32_t>(ArgLength(1)) + 1;
  left_.reset(new char[leftRoom_]);
  right_.reset(new char[rightRoom_]);
}

int64_t OBL_Item_Func_Cmp_Str::ValueAsInt(uint32_t recordId) {
  const char* aEnd = args_[0]->ValueAsText(recordId, left_.get(), leftRoom_);
  if (args_[0]->IsNull()) return OBL_Item::ValueAsInt(recordId);
  const char* bEnd = args_[1]->ValueAsText(recordId, right_.get(), rightRoom_);
  if (args_[1]->IsNull()) return OBL_Item::ValueAsInt(recordId);
  SetNull(false);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(left_.get());
  const unsigned char* q = reinterpret_cast<const unsigned char*>(right_.get());
  const size_t n = static_cast<size_t>(aEnd - left_.get());
  const size_t m = static_cast<size_t>(bEnd - right_.get());
  // "ab" against "abc" finds no difference in two bytes, so the lengths 2 and 3 give -1.
  int c = 0;
  size_t i = 0;
  for (; i < n && i < m; ++i)
    if (p[i] != q[i]) {
      c = p[i] < q[i] ? -1 : 1;
      break;
    }
  if (c == 0 && (i == n || i == m)) c = n < m ? -1 : (n > m ? 1 : 0);
  return Holds(c) ? 1 : 0;
}
