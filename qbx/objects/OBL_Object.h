// OBL_Object: what can stand in a FROM list: something with a name and
// fields. Base objects implement it, and so does the SQL alias that forwards
// to its base object.
//
// Field lists returned by NewFieldList are new arrays that do not own their
// fields; the caller deletes the array, the fields stay their tables'.
#pragma once

#include <cstdint>

#include "qbx/foundation/FBL_Array.h"

class FBL_BaseField;

class OBL_Object {
 public:
  // Which fields FieldCount and NewFieldList take.
  enum : uint16_t { kAllFields = 0, kStoredFields = 1, kMethodFields = 2 };

  OBL_Object() = default;
  OBL_Object(const OBL_Object&) = delete;
  OBL_Object& operator=(const OBL_Object&) = delete;

  // Virtual operations, in slot order.
  virtual ~OBL_Object() = default;                                     // 0
  virtual const char* Name() const = 0;                                // 1
  virtual uint16_t FieldCount(uint16_t kind) const = 0;                // 2
  virtual FBL_Array<FBL_BaseField*>* NewFieldList(uint16_t kind) = 0;  // 3
  virtual FBL_BaseField* FindField(const char* name) = 0;              // 4
  // 1-based; null for 0 or beyond the count.
  virtual FBL_BaseField* Field(uint16_t index) = 0;  // 5
};
