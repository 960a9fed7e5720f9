// FBL_DisplayLength: the length of the text form of a field's value for
// buffers that hold it (formula text operands, display copies).
//
// Record-id, text and BLOB fields report a text length of 2147483647 (no
// limit); a buffer of that size per operand would take 2 GiB. The display
// length is the text length cut to what a kernel string can hold (65535
// characters), which is also the most any text conversion produces.
#pragma once

#include <cstdint>

#include "qbx/tables/FBL_BaseField.h"

constexpr uint32_t kFBL_MaxDisplayLength = 65535;

inline uint32_t FBL_DisplayLength(const FBL_BaseField* field) {
  if (!field) return 0;
  const uint32_t n = field->TextLength();
  return n > kFBL_MaxDisplayLength ? kFBL_MaxDisplayLength : n;
}
