/*
 * Holds record ids in one heap block tracked by three pointers: begin_, end_ past the last entry
 * and capEnd_ past the last slot, all null at capacity 0. Appends and inserts get room through
 * GrowFor, which calls SetCapacity; that replaces the block, so pointers taken from Begin() and
 * live iterators are stale after growth. SortRecords runs the heap sort over the block and sets
 * sorted_, which Contains reads to choose its search.
 */
#include "qbx/foundation/FBL_ArraySet.h"

#include <algorithm>
#include <cstring>

#include "qbx/foundation/FBL_BitSet.h"

FBL_ArraySet::FBL_ArraySet(uint32_t capacity)
    : begin_(nullptr), end_(nullptr), capEnd_(nullptr), sorted_(false) {
  if (capacity > 0) SetCapacity(capacity);
}

FBL_ArraySet::FBL_ArraySet(const FBL_ArraySet& other)
    : FBL_Set(other),
      begin_(nullptr),
      end_(nullptr),
      capEnd_(nullptr),
      sorted_(false) {
  // The copy takes over the source's capacity, not just its count. end_ is set by hand because
  // SetCapacity sees an empty set here and leaves end_ at begin_.
  if (other.Capacity() > 0) {
    SetCapacity(other.Capacity());
    uint32_t n = other.Count();
    if (n) std::memcpy(begin_, other.begin_, size_t(n) * sizeof(uint32_t));
    end_ = begin_ + n;
  }
  sorted_ = other.sorted_;
}

FBL_ArraySet::FBL_ArraySet(const FBL_BitSet& bits)
    : begin_(nullptr), end_(nullptr), capEnd_(nullptr), sorted_(false) {
  uint32_t n = bits.Count();
  if (n > 0) {
    SetCapacity(n);
    FBL_BitSetIterator it(bits);
    // Writes without a bounds check, relying on the iterator to yield no more than the Count()
    // members allowed for.
    for (bool more = it.FirstSet(); more; more = it.NextSet())
      *end_++ = it.Current();
  }
  sorted_ = true;
}

FBL_ArraySet::~FBL_ArraySet() {
  delete[] begin_;
}

FBL_SetIterator* FBL_ArraySet::CreateIterator() const {
  return new FBL_ArraySetIterator(*this);
}

void FBL_ArraySet::GrowFor(uint64_t needed) {
  uint64_t capacity = Capacity();
  // Worked out in 64 bits so that doubling cannot wrap. With capacity 100 and 451 needed, 200 is
  // too small and 451 is taken.
  uint64_t grown = capacity == 0 ? 100 : capacity * 2;
  if (grown < needed) grown = needed;
  if (grown > UINT32_MAX) grown = UINT32_MAX;
  SetCapacity(static_cast<uint32_t>(grown));
}

void FBL_ArraySet::AppendRecord(uint32_t id) {
  if (end_ == capEnd_) GrowFor(uint64_t(Count()) + 1);
  *end_++ = id;
  sorted_ = false;
}

void FBL_ArraySet::AppendArray(const uint32_t* ids, uint32_t n) {
  if (n == 0 || !ids) return;
  // Grows (once, by doubling) when the ids reach the end of the capacity,
  // and further when doubling is not enough.
  if (uint64_t(Count()) + n >= Capacity()) GrowFor(uint64_t(Count()) + n);
  std::memmove(end_, ids, size_t(n) * sizeof(uint32_t));
  end_ += n;
  sorted_ = false;
}

void FBL_ArraySet::AppendArrayReversed(const uint32_t* last, uint32_t n) {
  if (n == 0 || !last) return;
  if (uint64_t(Count()) + n >= Capacity()) GrowFor(uint64_t(Count()) + n);
  for (uint32_t i = 0; i < n; ++i) *end_++ = *(last - i);
  sorted_ = false;
}

void FBL_ArraySet::InsertAt(uint32_t index, uint32_t id) {
  uint32_t count = Count();
  if (index > count) index = count;
  if (end_ == capEnd_) GrowFor(uint64_t(count) + 1);
  std::memmove(begin_ + index + 1, begin_ + index,
               size_t(count - index) * sizeof(uint32_t));
  begin_[index] = id;
  ++end_;
  sorted_ = false;
}

void FBL_ArraySet::RemoveAt(uint32_t pos, uint32_t n) {
  uint32_t count = Count();
  if (pos == 0 || pos > count || n == 0) return;
  // With 4 entries, pos 3 and n 100, only 4 - 2 = 2 lie inside, so n becomes 2.
  if (n > count - (pos - 1)) n = count - (pos - 1);
  uint32_t* from = begin_ + (pos - 1);
  std::memmove(from, from + n, size_t(end_ - (from + n)) * sizeof(uint32_t));
  end_ -= n;
}

void FBL_ArraySet::SetCapacity(uint32_t n) {
  if (n == 0) {
    delete[] begin_;
    begin_ = end_ = capEnd_ = nullptr;
    return;
  }
  uint32_t keep = std::min(Count(), n);
  // Allocated before the old block is freed, so a throwing new leaves the set as it was.
  uint32_t* fresh = new uint32_t[n];
  if (keep) std::memcpy(fresh, begin_, size_t(keep) * sizeof(uint32_t));
  delete[] begin_;
  begin_ = fresh;
  end_ = fresh + keep;
  capEnd_ = fresh + n;
}

void FBL_ArraySet::Truncate(uint32_t n) {
  end_ = begin_ + std::min(n, Capacity());
}

void FBL_ArraySet::SortRecords() {
  if (sorted_ || begin_ == end_) return;
  FBL_HeapSortIds(begin_, end_ - 1);
  sorted_ = true;
}

bool FBL_ArraySet::Contains(uint32_t id) const {
  if (begin_ == end_) return false;
  if (sorted_) return std::binary_search(begin_, end_, id);
  return std::find(begin_, end_, id) != end_;
}

FBL_ArraySetIterator::FBL_ArraySetIterator(const FBL_ArraySet& set)
    : set_(set), current_(set.Begin()) {}

bool FBL_ArraySetIterator::First() {
  if (set_.Count() == 0) return false;
  current_ = set_.Begin();
  return true;
}

bool FBL_ArraySetIterator::Next() {
  // At the last entry current_ stays put, so Current() remains readable. The null test covers a
  // set of capacity 0.
  if (!current_ || current_ + 1 >= set_.End()) return false;
  ++current_;
  return true;
}

namespace {

// Restores the max-heap in a[0..n) when only root may be out of place: the larger child moves up
// until neither child exceeds the sinking value.
void SiftDown(uint32_t* a, size_t root, size_t n) {
  for (;;) {
    size_t child = 2 * root + 1;
    if (child >= n) return;
    if (child + 1 < n && a[child] < a[child + 1]) ++child;
    if (!(a[root] < a[child])) return;
    std::swap(a[root], a[child]);
    root = child;
  }
}

}  // namespace

void FBL_HeapSortIds(uint32_t* first, uint32_t* last) {
  if (!first || !last || last <= first) return;
  size_t n = size_t(last - first) + 1;
  for (size_t i = n / 2; i-- > 0;) SiftDown(first, i, n);
  // The largest id leaves the heap for the slot behind it: 9 8 7 becomes 7 8 9, sifting the first
  // two gives 8 7 9, and the next swap ends with 7 8 9.
  for (size_t end = n - 1; end > 0; --end) {
    std::swap(first[0], first[end]);
    SiftDown(first, 0, end);
  }
}
