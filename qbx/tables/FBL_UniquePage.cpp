/*
 * Keeps one page of a unique index as a sorted array and searches it by comparing the field's
 * current value with the entries. FindInPage leaves its result in current_ and found_, and
 * InsertHere relies on both without searching again, so a search must come before an insert;
 * DeleteHere does its own. Range and rank methods walk the logical pages through SelectAndNotify,
 * after which the entry accessors read the newly selected page.
 */
#include "qbx/tables/FBL_UniquePage.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_ByteOrder.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/tables/FBL_BaseField.h"
#include "qbx/tables/FBL_IndexSegmentTable.h"
#include "qbx/tables/FBL_SM.h"
#include "qbx/tables/FBL_SecondaryIndex.h"

// Unique page (page size P, key length K, entry size S = K + 4; numbers in
// the container's byte order on disk):
//
//   0        u32 entry count n
//   4        n entries in ascending key order: K bytes raw key, u32 record id
//   4 + nS   unused
//
// With 4-byte keys and P = 1024 a page holds (1024 - 4) / 8 = 127 entries.
// An IndexPosition on a unique page carries the entry's index on its page.

using namespace fbl_bytes;

FBL_UniquePage::FBL_UniquePage(FBL_SecondaryIndex* index)
    : FBL_LogicalPage(index, 4), entrySize_(uint16_t(keyLength_ + 4)) {}

uint32_t FBL_UniquePage::EntryCount() const {
  return Get32(buffer_);
}

uint32_t FBL_UniquePage::EntryId(uint32_t i) const {
  return Get32(EntryAt(i) + keyLength_);
}

// The sign is that of the field's value against the entry: with value 50 and entry 40 the answer
// is 1, so the search goes right.
int16_t FBL_UniquePage::CompareAt(uint32_t i) const {
  const int16_t c = Field()->CompareToValue(EntryAt(i));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void FBL_UniquePage::AttachBuffer(uint8_t* bytes) {
  buffer_ = bytes;
  // The new page may hold fewer entries than the last one, so the cursor is pulled back to at most
  // its end. ReattachBuffer leaves the cursor as it is.
  if (current_ > EntryCount()) current_ = EntryCount();
}

void FBL_UniquePage::ReattachBuffer(uint8_t* bytes) {
  buffer_ = bytes;
}

void FBL_UniquePage::SwapAfterLoad() {
  // The count is swapped first because the loop needs it readable; SwapBeforeStore swaps it last
  // for the same reason. Both limit the loop to the entries that fit, so a damaged count cannot
  // lead past the page.
  Put32(buffer_, Swap32(Get32(buffer_)));
  const uint32_t n =
      std::min<uint32_t>(EntryCount(), (Size() - 4) / entrySize_);
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t* e = buffer_ + 4 + i * entrySize_;
    FBL_SwapKeyByType(Field()->Type(), e);
    Put32(e + keyLength_, Swap32(Get32(e + keyLength_)));
  }
}

void FBL_UniquePage::SwapBeforeStore() {
  const uint32_t n =
      std::min<uint32_t>(EntryCount(), (Size() - 4) / entrySize_);
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t* e = buffer_ + 4 + i * entrySize_;
    FBL_SwapKeyByType(Field()->Type(), e);
    Put32(e + keyLength_, Swap32(Get32(e + keyLength_)));
  }
  Put32(buffer_, Swap32(Get32(buffer_)));
}

// -1 means the value lies below the first entry, 1 that it is at or above the last, and 0 that it
// falls between them or the page is empty.
int16_t FBL_UniquePage::Compare() {
  const uint32_t n = EntryCount();
  if (n == 0) return 0;
  if (CompareAt(0) < 0) return -1;
  return CompareAt(n - 1) >= 0 ? 1 : 0;
}

bool FBL_UniquePage::FindInPage() {
  uint32_t lo = 0, hi = EntryCount();
  while (lo < hi) {
    const uint32_t mid = (lo + hi) / 2;
    if (CompareAt(mid) > 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  // The lowest entry not below the value, or the count if there is none. For keys 10, 20, 30 and
  // value 25 it is 2, which is also where 25 would be inserted.
  current_ = lo;
  found_ = lo < EntryCount() && CompareAt(lo) == 0;
  return found_ != 0;
}

bool FBL_UniquePage::FindKey(uint32_t* count) {
  LocateForInsert();
  const bool found = FindInPage();
  if (count) *count = found ? 1 : 0;
  return found;
}

uint16_t FBL_UniquePage::FreeBytes() {
  // With 1024-byte pages, 8-byte entries and 100 of them, 1024 - 800 - 4 = 220 bytes are free.
  return uint16_t(Size() - EntryCount() * entrySize_ - 4);
}

uint16_t FBL_UniquePage::NeededBytes() {
  return entrySize_;
}

void FBL_UniquePage::InsertHere() {
  // Both found_ and current_ come from the preceding search; a stale current_ would break the key
  // order. The caller must also have made room for one entry, as the shift below does not check.
  if (found_) throw xFBL_FieldIsUnique();
  const uint32_t n = EntryCount();
  uint8_t* at = buffer_ + 4 + current_ * entrySize_;
  std::memmove(at + entrySize_, at, (n - current_) * entrySize_);
  std::memcpy(at, Field()->Value(), keyLength_);
  Put32(at + keyLength_, recordId_);
  Put32(buffer_, n + 1);
  found_ = 1;
  FBL_PhysicalPage::MarkDirty();
}

void FBL_UniquePage::InsertIntoNewSegment() {
  // Zeroing also sets the count to 0, so InsertHere finds an empty page and shifts nothing.
  std::memset(buffer_, 0, Size());
  current_ = 0;
  found_ = 0;
  InsertHere();
}

void FBL_UniquePage::DeleteHere() {
  if (!FindInPage()) throw xFBL_SXCorrupted();
  const uint32_t n = EntryCount();
  uint8_t* at = buffer_ + 4 + current_ * entrySize_;
  std::memmove(at, at + entrySize_, (n - current_ - 1) * entrySize_);
  // After the shift the last slot holds a leftover copy, which is cleared.
  std::memset(buffer_ + 4 + (n - 1) * entrySize_, 0, entrySize_);
  Put32(buffer_, n - 1);
  found_ = 0;
  FBL_PhysicalPage::MarkDirty();
}

// Appends the image's entries behind those of page n. The order holds only if all the image's keys
// are above this page's, and both sets must fit on one page.
void FBL_UniquePage::MergeFrom(const uint8_t* image, uint32_t n) {
  SelectAndNotify(n);
  const uint32_t mine = EntryCount(), theirs = Get32(image);
  std::memcpy(buffer_ + 4 + mine * entrySize_, image + 4, theirs * entrySize_);
  Put32(buffer_, mine + theirs);
  FBL_PhysicalPage::MarkDirty();
}

uint16_t FBL_UniquePage::SplitInto(uint8_t* image) {
  // The image keeps the lower half and this page takes the rest: 5 entries split into 2 and 3. The
  // result is 2 when the field's value belongs at or after the first moved entry, otherwise 1.
  const uint32_t n = Get32(image), kept = n / 2, moved = n - kept;
  std::memset(buffer_, 0, Size());
  std::memcpy(buffer_ + 4, image + 4 + kept * entrySize_, moved * entrySize_);
  Put32(buffer_, moved);
  std::memset(image + 4 + kept * entrySize_, 0, moved * entrySize_);
  Put32(image, kept);
  return CompareAt(0) >= 0 ? 2 : 1;
}

void FBL_UniquePage::AppendPage() {
  InsertPage(logical_ + 1);
  found_ = 0;
  current_ = 0;
}

IndexPosition FBL_UniquePage::PositionLow(bool inclusive) {
  const uint32_t count = LogicalPageCount();
  auto qualifies = [&](uint32_t i) {
    const int16_t c = CompareAt(i);
    return inclusive ? c <= 0 : c < 0;
  };
  if (cursor_->first == 0) {
    const uint32_t p = NextSegmentStart();
    return p > count ? IndexPosition(2) : IndexPosition(1, p, 0);
  }
  LocateForInsert();
  // If every entry on a page falls short of the bound, the answer is on a later page: for bound
  // 50, a page ending at 40 and the next starting at 60, it is offset 0 of the next page.
  for (uint32_t p = logical_; p <= count; ++p) {
    SelectAndNotify(p);
    uint32_t lo = 0, hi = EntryCount();
    while (lo < hi) {
      const uint32_t mid = (lo + hi) / 2;
      if (qualifies(mid))
        hi = mid;
      else
        lo = mid + 1;
    }
    if (lo < EntryCount()) return IndexPosition(1, p, uint16_t(lo));
  }
  return IndexPosition(2);
}

IndexPosition FBL_UniquePage::PositionHigh(bool inclusive) {
  auto qualifies = [&](uint32_t i) {
    const int16_t c = CompareAt(i);
    return inclusive ? c >= 0 : c > 0;
  };
  if (cursor_->first == 0) {
    const uint32_t p = NextSegmentStart() - 1;
    if (p == 0) return IndexPosition(0);
    SelectAndNotify(p);
    // An empty page gives offset 0, since its count minus 1 would wrap around.
    return IndexPosition(1, p, uint16_t(EntryCount() ? EntryCount() - 1 : 0));
  }
  LocateForInsert();
  for (uint32_t p = logical_; p >= 1; --p) {
    SelectAndNotify(p);
    // The last entry that is not above the bound.
    uint32_t lo = 0, hi = EntryCount();
    while (lo < hi) {
      const uint32_t mid = (lo + hi) / 2;
      if (qualifies(mid))
        lo = mid + 1;
      else
        hi = mid;
    }
    if (lo > 0) return IndexPosition(1, p, uint16_t(lo - 1));
  }
  return IndexPosition(0);
}

FBL_ArraySet* FBL_UniquePage::RangeToArraySet(const IndexPosition* low,
                                              const IndexPosition* high) {
  // Kind 0 stands before the first entry, kind 2 after the last, and kind 1 on an entry given by
  // page and offset. A low end after everything or a high end before everything therefore selects
  // nothing.
  if (low->kind == 2 || high->kind == 0) return new FBL_ArraySet(0);
  const uint32_t firstPage = low->kind == 0 ? 1 : low->page;
  const uint32_t lastPage = high->kind == 2 ? LogicalPageCount() : high->page;
  if (firstPage > lastPage) return new FBL_ArraySet(0);
  const uint64_t perPage = (Size() - 4) / entrySize_;
  // The capacity is an upper limit: 3 pages of 127 entries give 381, but a table of 200 records
  // caps it at 200. The 64-bit product cannot overflow.
  const uint64_t cap = std::min<uint64_t>(perPage * (lastPage - firstPage + 1),
                                          TableRecordCount());
  std::unique_ptr<FBL_ArraySet> out(new FBL_ArraySet(uint32_t(cap)));
  for (uint32_t p = firstPage; p <= lastPage; ++p) {
    SelectAndNotify(p);
    const uint32_t n = EntryCount();
    uint32_t from = (p == firstPage && low->kind == 1) ? low->offset : 0;
    // The high position is itself included, hence the + 1; equal low and high positions yield one
    // entry.
    uint32_t to = (p == lastPage && high->kind == 1)
                      ? std::min<uint32_t>(n, high->offset + 1u)
                      : n;
    for (uint32_t i = from; i < to; ++i) out->AppendRecord(EntryId(i));
  }
  return out.release();
}

FBL_ArraySet* FBL_UniquePage::SelectByKeySet(FBL_ArraySet* ids,
                                             const IndexPosition* low,
                                             const IndexPosition* high) {
  std::unique_ptr<FBL_ArraySet> out(new FBL_ArraySet(0));
  if (low->kind == 2 || high->kind == 0) return out.release();
  const uint32_t firstPage = low->kind == 0 ? 1 : low->page;
  const uint32_t lastPage = high->kind == 2 ? LogicalPageCount() : high->page;
  uint32_t k = 0;
  const uint32_t nIds = ids->Count();
  for (uint32_t p = firstPage; p <= lastPage && k < nIds; ++p) {
    SelectAndNotify(p);
    for (uint32_t i = 0; i < EntryCount() && k < nIds; ++i) {
      // Merges two ascending lists in one pass, so ids must be sorted and the keys must be 4-byte
      // numbers. For ids 2, 5, 9 and keys 1, 5, 9, id 2 is skipped and the record ids of keys 5
      // and 9 are returned, in key order.
      const uint32_t key = Get32(EntryAt(i));
      while (k < nIds && (*ids)[k] < key) ++k;
      if (k < nIds && (*ids)[k] == key) {
        out->AppendRecord(EntryId(i));
        ++k;
      }
    }
  }
  return out.release();
}

uint32_t FBL_UniquePage::BuildSortMap(FBL_SM* map, uint32_t firstRank) {
  uint32_t rank = firstRank;
  const uint32_t count = LogicalPageCount();
  for (uint32_t p = 1; p <= count; ++p) {
    SelectAndNotify(p);
    for (uint32_t i = 0; i < EntryCount(); ++i)
      map->SetRank(EntryId(i), rank++);
  }
  // The last rank given out, or firstRank - 1 when there were no entries.
  return rank - 1;
}

void FBL_UniquePage::TransferRanks(FBL_SM* source, FBL_SM* target) {
  const uint32_t count = LogicalPageCount();
  for (uint32_t p = 1; p <= count; ++p) {
    SelectAndNotify(p);
    for (uint32_t i = 0; i < EntryCount(); ++i)
      target->SetRank(EntryId(i), source->GetRank(Get32(EntryAt(i))));
  }
}
