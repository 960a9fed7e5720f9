// OBL_Statement: a SELECT statement as the parser returns it: the FROM
// list, the links that join its entries, the WHERE tree, the result
// columns and the result tables they read, the aggregates, the group list,
// the sort order, DISTINCT, and the parse error with its position.
//
// A statement that failed to parse keeps what was parsed before the error;
// nothing of it may be run.
//
// Ownership: the statement owns the aliases of its FROM list, the key
// relations the parser made for it, the WHERE tree, the sort items, the
// result columns (copies of the fields they read) and the temporary base
// object of its aggregates. Base objects, database links and fields stay
// theirs and must outlive the statement. Members are destroyed in the
// reverse order of their declaration: the columns first, the temporary
// object last.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qbx/foundation/FBL_Array.h"
#include "qbx/foundation/FBL_String.h"
#include "qbx/objects/OBL_BaseObject.h"
#include "qbx/objects/OBL_Psevdonim.h"
#include "qbx/objects/SQL_CondNode.h"

class FBL_BaseField;

struct OBL_Statement {
  OBL_Statement() = default;
  OBL_Statement(const OBL_Statement&) = delete;
  OBL_Statement& operator=(const OBL_Statement&) = delete;

  // Whether the statement names object (in its FROM list or its result).
  bool Refers(const OBL_BaseObject* object) const;
  // Whether it reads field's column anywhere: a result column, a condition,
  // a sort or group key, or a link over it.
  bool RefersField(const FBL_BaseField* field) const;

  // 0, or the code of the first error (600 to 618).
  uint32_t error = 0;
  // Byte offset in the statement's text of the token at which parsing
  // stopped; -1 without an error.
  int32_t errorPosition = -1;
  // Clause positions in the text (-1 when absent).
  int16_t wherePosition = -1;
  int16_t orderByPosition = -1;

  std::unique_ptr<OBL_BaseObject> tempObject;
  SQL_ObjectsArray from{true};
  bool distinct = false;
  SQL_LinkArray links;
  FBL_Array<FBL_BaseField*> group{false, 10};
  OBL_SortOrder sort;
  // "Count(*)", "Sum(<field>)", ...: one name an aggregate of the select
  // list, in its order.
  std::vector<FBL_String> aggregates;
  std::unique_ptr<SQL_CondNode> where;
  // The FROM entries that result columns read, in the order of the first
  // column of each; column c reads entry ResultTableSlot() + 1.
  SQL_ObjectsArray tables{false};
  FBL_Array<FBL_BaseField*> columns{true, 10};
};
