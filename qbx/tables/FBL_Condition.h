// FBL_Condition: one leaf of a search condition as the field's
// FindByCondition reads it. The programming interface's search trees and the
// SQL condition nodes fill it; only these members are read.
#pragma once

#include <cstdint>

#include "qbx/foundation/FBL_String.h"

// Operator codes of a condition leaf.
enum FBL_ConditionOp : uint32_t {
  kCondEqual = 5,
  kCondLess = 6,
  kCondGreater = 7,
  kCondLessOrEqual = 8,
  kCondGreaterOrEqual = 9,
  kCondNotEqual = 10,
  kCondPattern = 11,
  kCondIsNull = 12,
  kCondIsNotNull = 13,
  kCondStartsWith = 14,
};

struct FBL_Condition {
  uint32_t op = 0;
  FBL_String value;
  FBL_String pattern;
  bool patternFlag = false;
};
