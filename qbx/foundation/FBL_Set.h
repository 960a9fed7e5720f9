// Record sets: sets of record ids (1-based) of one table.
//
// FBL_Set is the abstract interface that searches, sorts, bulk operations
// and link lookups take and return; FBL_ArraySet (an array of ids, possibly
// sorted; FBL_ArraySet.h) and FBL_BitSet (one bit per possible record;
// FBL_BitSet.h) are its two kinds, each with its own iterator. Including this
// header makes all of them available.
//
// Sets returned by kernel operations are new objects owned by the caller.
#pragma once

#include <cstdint>

class FBL_SetIterator;

class FBL_Set {
 public:
  FBL_Set() = default;
  FBL_Set(const FBL_Set&) = default;
  FBL_Set& operator=(const FBL_Set&) = delete;
  virtual ~FBL_Set() = default;

  virtual bool IsEmpty() const { return Count() == 0; }
  virtual uint32_t Count() const = 0;
  // A new iterator on the heap, owned by the caller. It refers to this set,
  // which must outlive it and must not change while it is used.
  virtual FBL_SetIterator* CreateIterator() const = 0;
};

class FBL_SetIterator {
 public:
  FBL_SetIterator() = default;
  FBL_SetIterator(const FBL_SetIterator&) = delete;
  FBL_SetIterator& operator=(const FBL_SetIterator&) = delete;
  virtual ~FBL_SetIterator() = default;

  // The record id at the iterator's position (meaningful after First or
  // Next returned true).
  virtual uint32_t Current() const = 0;
  // Move to the first / following member; false when there is none.
  virtual bool First() = 0;
  virtual bool Next() = 0;
};

#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_BitSet.h"
