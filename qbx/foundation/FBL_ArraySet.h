// FBL_ArraySet: a record set held as an array of u32 record ids.
//
// Entries may repeat and may be in any order unless the set is marked sorted
// (by SortRecords or when built from a bit set); every append or insert
// clears the mark. Code that fills the entries directly writes through
// Begin() up to Capacity() and then sets the count with Truncate().
//
// Growth: a full set grows to twice its capacity, or to 100 entries from 0;
// AppendArray and InsertAt grow as far as needed, so callers need not size
// the set beforehand. Positions outside the set are refused quietly:
// InsertAt past the end appends, RemoveAt removes only what lies inside.
// No operation reports an error.
//
// The copy constructor copies the entries; assignment is not offered.
#pragma once

#include <cstdint>

#include "qbx/foundation/FBL_Set.h"

class FBL_BitSet;

class FBL_ArraySet : public FBL_Set {
 public:
  explicit FBL_ArraySet(uint32_t capacity = 0);
  FBL_ArraySet(const FBL_ArraySet& other);
  // Every member of the bit set in ascending order; marked sorted.
  explicit FBL_ArraySet(const FBL_BitSet& bits);
  ~FBL_ArraySet() override;

  uint32_t Count() const override {
    return static_cast<uint32_t>(end_ - begin_);
  }
  FBL_SetIterator* CreateIterator() const override;

  uint32_t Capacity() const { return static_cast<uint32_t>(capEnd_ - begin_); }
  bool IsSorted() const { return sorted_; }
  // The entries (null while the capacity is 0).
  uint32_t* Begin() { return begin_; }
  uint32_t* End() { return end_; }
  const uint32_t* Begin() const { return begin_; }
  const uint32_t* End() const { return end_; }
  // 0-based entry; index must be below Count().
  uint32_t operator[](uint32_t index) const { return begin_[index]; }

  void AppendRecord(uint32_t id);
  // Appends the n ids at ids in order.
  void AppendArray(const uint32_t* ids, uint32_t n);
  // Appends n ids read backwards starting at last (last, last - 1, ...).
  void AppendArrayReversed(const uint32_t* last, uint32_t n);
  // Entries from the 0-based index on move up one place; id goes to index.
  void InsertAt(uint32_t index, uint32_t id);
  // Removes n entries from the 1-based position pos, keeping the order.
  void RemoveAt(uint32_t pos, uint32_t n = 1);
  // 0 frees the entries; otherwise exactly n entries, keeping the first
  // min(Count(), n).
  void SetCapacity(uint32_t n);
  // Count = min(n, Capacity()); the entries are not touched.
  void Truncate(uint32_t n);
  // Ascending (unsigned) sort in place; marks the set sorted. Nothing for an
  // empty or already sorted set.
  void SortRecords();
  // Binary search when sorted, linear scan otherwise.
  bool Contains(uint32_t id) const;

 private:
  // Doubles the capacity (100 from 0), or more when `needed` entries would
  // not fit then.
  void GrowFor(uint64_t needed);

  uint32_t* begin_;
  uint32_t* end_;
  uint32_t* capEnd_;
  bool sorted_;
};

class FBL_ArraySetIterator : public FBL_SetIterator {
 public:
  // set must outlive the iterator and must not change while it is used.
  explicit FBL_ArraySetIterator(const FBL_ArraySet& set);

  uint32_t Current() const override { return *current_; }
  bool First() override;
  bool Next() override;

 private:
  const FBL_ArraySet& set_;
  const uint32_t* current_;
};

// In-place ascending heap sort of first..last inclusive, unsigned, no extra
// memory. Null pointers or last before first sort nothing.
void FBL_HeapSortIds(uint32_t* first, uint32_t* last);
