// SQL_CondNode: a node of a statement's WHERE tree. AND and OR nodes own
// their two children; leaves carry one condition on one field of one FROM
// entry, answered by that field's condition search.
//
// Operators: 0 a field and a value with nothing between them (selects
// nothing), 1 a field = field condition that became a link, 2 AND, 3 OR,
// and the leaf operators of FBL_ConditionOp (5 to 14). For LIKE (11) extra
// is 1 for a comparison with case, 0 for NO_CASE; for LEFT (14) the length.
#pragma once

#include <cstdint>

#include "qbx/foundation/FBL_String.h"

class OBL_Object;
class FBL_BaseField;

struct SQL_CondNode {
  enum : uint32_t { kNoOperator = 0, kJoin = 1, kAnd = 2, kOr = 3 };

  SQL_CondNode() = default;
  SQL_CondNode(const SQL_CondNode&) = delete;
  SQL_CondNode& operator=(const SQL_CondNode&) = delete;
  ~SQL_CondNode() {
    delete left;
    delete right;
  }

  bool IsBranch() const { return op == kAnd || op == kOr; }

  SQL_CondNode* left = nullptr;
  SQL_CondNode* right = nullptr;
  SQL_CondNode* parent = nullptr;
  uint8_t negated = 0;
  uint32_t op = 0;
  // The FROM entry the subtree is about; null for a branch whose children
  // are about different entries and for join nodes.
  OBL_Object* table = nullptr;
  FBL_BaseField* field = nullptr;
  FBL_String value;
  uint32_t extra = 0;
};
