#include "qbx/foundation/FBL_ArraySet.h"

#include <algorithm>
#include <cstring>

#include "qbx/foundation/FBL_BitSet.h"

FBL_ArraySet::FBL_ArraySet(uint32_t capacity)
    : mBegin(nullptr), mEnd(nullptr), mCapEnd(nullptr), mSorted(false) {
  if (capacity > 0) SetCapacity(capacity);
}

FBL_ArraySet::FBL_ArraySet(const FBL_ArraySet& other)
    : FBL_Set(other), mBegin(nullptr), mEnd(nullptr), mCapEnd(nullptr),
      mSorted(false) {
  if (other.Capacity() > 0) {
    SetCapacity(other.Capacity());
    uint32_t n = other.Count();
    if (n) std::memcpy(mBegin, other.mBegin, size_t(n) * sizeof(uint32_t));
    mEnd = mBegin + n;
  }
  mSorted = other.mSorted;
}

FBL_ArraySet::FBL_ArraySet(const FBL_BitSet& bits)
    : mBegin(nullptr), mEnd(nullptr), mCapEnd(nullptr), mSorted(false) {
  uint32_t n = bits.Count();
  if (n > 0) {
    SetCapacity(n);
    FBL_BitSetIterator it(bits);
    for (bool more = it.FirstSet(); more; more = it.NextSet())
      *mEnd++ = it.Current();
  }
  mSorted = true;
}

FBL_ArraySet::~FBL_ArraySet() { delete[] mBegin; }

FBL_SetIterator* FBL_ArraySet::CreateIterator() const {
  return new FBL_ArraySetIterator(*this);
}

void FBL_ArraySet::GrowFor(uint64_t needed) {
  uint64_t capacity = Capacity();
  uint64_t grown = capacity == 0 ? 100 : capacity * 2;
  if (grown < needed) grown = needed;
  if (grown > UINT32_MAX) grown = UINT32_MAX;
  SetCapacity(static_cast<uint32_t>(grown));
}

void FBL_ArraySet::AppendRecord(uint32_t id) {
  if (mEnd == mCapEnd) GrowFor(uint64_t(Count()) + 1);
  *mEnd++ = id;
  mSorted = false;
}

void FBL_ArraySet::AppendArray(const uint32_t* ids, uint32_t n) {
  if (n == 0 || !ids) return;
  // Grows (once, by doubling) when the ids reach the end of the capacity,
  // and further when doubling is not enough.
  if (uint64_t(Count()) + n >= Capacity()) GrowFor(uint64_t(Count()) + n);
  std::memmove(mEnd, ids, size_t(n) * sizeof(uint32_t));
  mEnd += n;
  mSorted = false;
}

void FBL_ArraySet::AppendArrayReversed(const uint32_t* last, uint32_t n) {
  if (n == 0 || !last) return;
  if (uint64_t(Count()) + n >= Capacity()) GrowFor(uint64_t(Count()) + n);
  for (uint32_t i = 0; i < n; ++i) *mEnd++ = *(last - i);
  mSorted = false;
}

void FBL_ArraySet::InsertAt(uint32_t index, uint32_t id) {
  uint32_t count = Count();
  if (index > count) index = count;
  if (mEnd == mCapEnd) GrowFor(uint64_t(count) + 1);
  std::memmove(mBegin + index + 1, mBegin + index,
               size_t(count - index) * sizeof(uint32_t));
  mBegin[index] = id;
  ++mEnd;
  mSorted = false;
}

void FBL_ArraySet::RemoveAt(uint32_t pos, uint32_t n) {
  uint32_t count = Count();
  if (pos == 0 || pos > count || n == 0) return;
  if (n > count - (pos - 1)) n = count - (pos - 1);
  uint32_t* from = mBegin + (pos - 1);
  std::memmove(from, from + n, size_t(mEnd - (from + n)) * sizeof(uint32_t));
  mEnd -= n;
}

void FBL_ArraySet::SetCapacity(uint32_t n) {
  if (n == 0) {
    delete[] mBegin;
    mBegin = mEnd = mCapEnd = nullptr;
    return;
  }
  uint32_t keep = std::min(Count(), n);
  uint32_t* fresh = new uint32_t[n];
  if (keep) std::memcpy(fresh, mBegin, size_t(keep) * sizeof(uint32_t));
  delete[] mBegin;
  mBegin = fresh;
  mEnd = fresh + keep;
  mCapEnd = fresh + n;
}

void FBL_ArraySet::Truncate(uint32_t n) {
  mEnd = mBegin + std::min(n, Capacity());
}

void FBL_ArraySet::SortRecords() {
  if (mSorted || mBegin == mEnd) return;
  FBL_HeapSortIds(mBegin, mEnd - 1);
  mSorted = true;
}

bool FBL_ArraySet::Contains(uint32_t id) const {
  if (mBegin == mEnd) return false;
  if (mSorted) return std::binary_search(mBegin, mEnd, id);
  return std::find(mBegin, mEnd, id) != mEnd;
}

FBL_ArraySetIterator::FBL_ArraySetIterator(const FBL_ArraySet& set)
    : mSet(set), mCurrent(set.Begin()) {}

bool FBL_ArraySetIterator::First() {
  if (mSet.Count() == 0) return false;
  mCurrent = mSet.Begin();
  return true;
}

bool FBL_ArraySetIterator::Next() {
  if (!mCurrent || mCurrent + 1 >= mSet.End()) return false;
  ++mCurrent;
  return true;
}

namespace {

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
  for (size_t end = n - 1; end > 0; --end) {
    std::swap(first[0], first[end]);
    SiftDown(first, 0, end);
  }
}
