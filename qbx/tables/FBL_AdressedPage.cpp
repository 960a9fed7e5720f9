/*
 * Holds the record ids of an index value in pages, where a segment is the run of consecutive pages
 * belonging to one value. Before most operations the caller sets the cursor (segment, first and
 * last page) and recordId_; the methods then select a page into buffer_ and work on it. Inserting
 * locates a page and puts the id in order, and splitting or appending pages makes room. Range
 * searches turn the cursor into page positions and collect the ids between them. Two rules hold it
 * together: ids ascend within a segment, and the segment's total is kept on its first page.
 */
#include "qbx/tables/FBL_AdressedPage.h"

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

// Addressed page (page size P; numbers in the container's byte order on
// disk):
//
//   0        u32 id count n of this page
//   4        u32 segment total: on the first page of a segment the number of
//            record ids of the whole segment (the value's record count); 0 on
//            the segment's other pages
//   8        n record ids (u32), ascending
//   8 + 4n   unused
//
// With P = 1024 a page holds (1024 - 8) / 4 = 254 ids. Positions name whole
// pages (offset 0).

using namespace fbl_bytes;

FBL_AdressedPage::FBL_AdressedPage(FBL_SecondaryIndex* index)
    : FBL_LogicalPage(index, 8) {}

uint32_t FBL_AdressedPage::IdCount() const {
  return Get32(buffer_);
}
uint32_t FBL_AdressedPage::SegmentTotal() const {
  return Get32(buffer_ + 4);
}
uint32_t FBL_AdressedPage::IdAt(uint32_t i) const {
  return Get32(buffer_ + 8 + 4 * i);
}

// The count is swapped first because the loop needs it in native order. It is capped at what the
// page can hold (254 ids for 1024 bytes), so a damaged count cannot lead past the end.
void FBL_AdressedPage::SwapAfterLoad() {
  Put32(buffer_, Swap32(Get32(buffer_)));
  Put32(buffer_ + 4, Swap32(Get32(buffer_ + 4)));
  const uint32_t n = std::min<uint32_t>(IdCount(), (Size() - 8) / 4);
  for (uint32_t i = 0; i < n; ++i) Put32(buffer_ + 8 + 4 * i, Swap32(IdAt(i)));
}

void FBL_AdressedPage::SwapBeforeStore() {
  // The reverse order of SwapAfterLoad: once the count itself is swapped, it can no longer limit
  // the loop.
  const uint32_t n = std::min<uint32_t>(IdCount(), (Size() - 8) / 4);
  for (uint32_t i = 0; i < n; ++i) Put32(buffer_ + 8 + 4 * i, Swap32(IdAt(i)));
  Put32(buffer_, Swap32(Get32(buffer_)));
  Put32(buffer_ + 4, Swap32(Get32(buffer_ + 4)));
}

// Tells where recordId_ lies relative to this page. With ids 10 to 50, 5 gives -1, 60 gives 1 and
// 30 gives 0, whether or not 30 is present. An empty page counts as a match.
int16_t FBL_AdressedPage::Compare() {
  const uint32_t n = IdCount();
  if (n == 0 || recordId_ == IdAt(0)) return 0;
  if (recordId_ < IdAt(0)) return -1;
  return recordId_ > IdAt(n - 1) ? 1 : 0;
}

// A segment ends where the next one with pages begins. Starting at page 4 with the next start at 7
// it is 4 to 6; with no later segment and 9 pages it is 4 to 9. Entry 0 means no pages and gives
// 0, 0. Segment 255 has no successor to ask for.
void FBL_AdressedPage::SegmentRange(uint8_t s, uint32_t* first,
                                    uint32_t* last) const {
  const SegmentTable& t = index_->Segments();
  *first = t.Entry(s);
  if (*first == 0) {
    *last = 0;
    return;
  }
  const uint32_t next = s == 255 ? 0 : t.NextStart(s);
  *last = next ? next - 1 : LogicalPageCount();
}

void FBL_AdressedPage::LocateForInsert() {
  // The last page is tried first, so ids arriving in ascending order need no search. Only an id
  // below that page's first one sends the search over the whole segment.
  SelectAndNotify(cursor_->last);
  if (Compare() < 0) SearchPages(cursor_->first, cursor_->last);
}

// The cursor must already name a segment that has pages: nothing is looked up here, and the count
// comes straight from its first page.
bool FBL_AdressedPage::FindKey(uint32_t* count) {
  SelectAndNotify(cursor_->first);
  if (count) *count = SegmentTotal();
  return true;
}

// 100 ids in a page of 1024 bytes leave 1024 - 400 - 8 = 616; a full page of 254 leaves 0.
uint16_t FBL_AdressedPage::FreeBytes() {
  return uint16_t(Size() - 4 * IdCount() - 8);
}

uint16_t FBL_AdressedPage::NeededBytes() {
  return 4;
}

void FBL_AdressedPage::AddToSegmentTotal(int32_t delta) {
  if (logical_ == cursor_->first) {
    Put32(buffer_ + 4, uint32_t(int64_t(SegmentTotal()) + delta));
    return;
  }
  // The total is on another page, so that page is selected, adjusted and left again; callers find
  // their own page selected on return.
  const uint32_t current = logical_;
  SelectAndNotify(cursor_->first);
  Put32(buffer_ + 4, uint32_t(int64_t(SegmentTotal()) + delta));
  FBL_PhysicalPage::MarkDirty();
  SelectAndNotify(current);
}

// Expects room for one more id on the page, as it does not check. An id above the last one is
// simply appended. Otherwise, inserting 25 into 10, 20, 30 finds slot 2 and moves 30 up to slot 3.
void FBL_AdressedPage::InsertHere() {
  const uint32_t n = IdCount();
  uint32_t at = n;
  if (n > 0 && recordId_ <= IdAt(n - 1)) {
    at = uint32_t(
        std::lower_bound(reinterpret_cast<const uint32_t*>(buffer_ + 8),
                         reinterpret_cast<const uint32_t*>(buffer_ + 8) + n,
                         recordId_) -
        reinterpret_cast<const uint32_t*>(buffer_ + 8));
    // The id is already there: page and segment total stay as they are, so no record is counted
    // twice.
    if (IdAt(at) == recordId_) return;
    std::memmove(buffer_ + 8 + 4 * (at + 1), buffer_ + 8 + 4 * at,
                 4 * (n - at));
  }
  Put32(buffer_ + 8 + 4 * at, recordId_);
  Put32(buffer_, n + 1);
  AddToSegmentTotal(1);
  FBL_PhysicalPage::MarkDirty();
}

// Searches the selected page alone, so the right page must have been located before.
bool FBL_AdressedPage::PairPresent() {
  const uint32_t n = IdCount();
  const uint32_t* ids = reinterpret_cast<const uint32_t*>(buffer_ + 8);
  return std::binary_search(ids, ids + n, recordId_);
}

void FBL_AdressedPage::InsertIntoNewSegment() {
  // The page may hold old contents. It becomes the first and sole page of its segment, hence count
  // and total are both 1.
  std::memset(buffer_, 0, Size());
  Put32(buffer_, 1);
  Put32(buffer_ + 4, 1);
  Put32(buffer_ + 8, recordId_);
  FBL_PhysicalPage::MarkDirty();
}

void FBL_AdressedPage::DeleteHere() {
  const uint32_t n = IdCount();
  const uint32_t* ids = reinterpret_cast<const uint32_t*>(buffer_ + 8);
  const uint32_t at = uint32_t(std::lower_bound(ids, ids + n, recordId_) - ids);
  // A record that should be under this value but is not means the index no longer agrees with the
  // table.
  if (at >= n || IdAt(at) != recordId_) throw xFBL_SXCorrupted();
  // Closes the gap and clears the slot that falls free: 10, 20, 30 without 20 becomes 10, 30, 0
  // with count 2. The page may end up with no ids.
  std::memmove(buffer_ + 8 + 4 * at, buffer_ + 8 + 4 * (at + 1),
               4 * (n - at - 1));
  Put32(buffer_ + 8 + 4 * (n - 1), 0);
  Put32(buffer_, n - 1);
  AddToSegmentTotal(-1);
  FBL_PhysicalPage::MarkDirty();
}

void FBL_AdressedPage::DeletePage(uint32_t n) {
  // The first page of a longer segment takes the total with it, so the total is copied to the
  // following page, the segment's new first one, while the old page can still be read.
  if (n == cursor_->first && cursor_->last > cursor_->first) {
    SelectAndNotify(n);
    const uint32_t total = SegmentTotal();
    SelectAndNotify(n + 1);
    Put32(buffer_ + 4, total);
    FBL_PhysicalPage::MarkDirty();
  }
  FBL_LogicalPage::DeletePage(n);
}

// Appends the image's ids behind those of page n. They must all be larger and must fit, since
// neither is checked. The image's segment total is not taken over.
void FBL_AdressedPage::MergeFrom(const uint8_t* image, uint32_t n) {
  SelectAndNotify(n);
  const uint32_t mine = IdCount(), theirs = Get32(image);
  std::memcpy(buffer_ + 8 + 4 * mine, image + 8, 4 * theirs);
  Put32(buffer_, mine + theirs);
  FBL_PhysicalPage::MarkDirty();
}

// The image is the full page and buffer_ the new one after it. Of 5 ids the image keeps 2 and
// buffer_ gets 3; its total stays 0, as it is not a first page. The result says where recordId_
// belongs: 1 for the image, 2 for the new page.
uint16_t FBL_AdressedPage::SplitInto(uint8_t* image) {
  const uint32_t n = Get32(image), kept = n / 2, moved = n - kept;
  std::memset(buffer_, 0, Size());
  std::memcpy(buffer_ + 8, image + 8 + 4 * kept, 4 * moved);
  Put32(buffer_, moved);
  std::memset(image + 8 + 4 * kept, 0, 4 * moved);
  Put32(image, kept);
  return recordId_ < IdAt(0) ? 1 : 2;
}

void FBL_AdressedPage::AppendPage() {
  // Directly behind the current page, which keeps the segment's pages consecutive.
  InsertPage(logical_ + 1);
}

// First page of a range. An excluded value, or one without pages, starts at the next segment that
// has pages. Kind 2 means that nothing follows.
IndexPosition FBL_AdressedPage::PositionLow(bool inclusive) {
  const uint8_t s = cursor_->segment;
  uint32_t p = 0;
  if (inclusive && cursor_->first != 0)
    p = cursor_->first;
  else
    p = s == 255 ? 0 : index_->Segments().NextStart(s);
  if (p == 0 || p > LogicalPageCount()) return IndexPosition(2);
  return IndexPosition(1, p, 0);
}

// Last page of a range. For a segment on pages 4 to 6, including it gives 6 and excluding it gives
// 3. A value without pages ends just before the next segment that has some, or on the last page.
// Kind 0 means that nothing precedes.
IndexPosition FBL_AdressedPage::PositionHigh(bool inclusive) {
  const uint8_t s = cursor_->segment;
  uint32_t p;
  if (inclusive && cursor_->first != 0) {
    p = cursor_->last;
  } else if (inclusive) {
    const uint32_t next = s == 255 ? 0 : index_->Segments().NextStart(s);
    p = next ? next - 1 : LogicalPageCount();
  } else {
    // The last page before the value's segment: before its start, or
    // before the next segment that has pages.
    uint32_t start = cursor_->first;
    if (start == 0) {
      const uint32_t next = s == 255 ? 0 : index_->Segments().NextStart(s);
      start = next ? next : LogicalPageCount() + 1;
    }
    p = start - 1;
  }
  if (p == 0) return IndexPosition(0);
  return IndexPosition(1, p, 0);
}

FBL_ArraySet* FBL_AdressedPage::RangeToArraySet(const IndexPosition* low,
                                                const IndexPosition* high) {
  if (low->kind == 2 || high->kind == 0) return new FBL_ArraySet(0);
  const uint32_t firstPage = low->kind == 0 ? 1 : low->page;
  const uint32_t lastPage = high->kind == 2 ? LogicalPageCount() : high->page;
  if (firstPage > lastPage) return new FBL_ArraySet(0);
  // Room for the smaller of two limits: 3 pages of 254 ids could hold 762, but a table of 500
  // records needs no more than 500.
  const uint64_t cap = std::min<uint64_t>(
      uint64_t((Size() - 8) / 4) * (lastPage - firstPage + 1),
      TableRecordCount());
  std::unique_ptr<FBL_ArraySet> out(new FBL_ArraySet(uint32_t(cap)));
  // Ids come out in page order, so they ascend within one value but not across the whole result.
  for (uint32_t p = firstPage; p <= lastPage; ++p) {
    SelectAndNotify(p);
    for (uint32_t i = 0; i < IdCount(); ++i) out->AppendRecord(IdAt(i));
  }
  return out.release();
}

FBL_ArraySet* FBL_AdressedPage::SelectByKeySet(FBL_ArraySet*,
                                               const IndexPosition*,
                                               const IndexPosition*) {
  return nullptr;
}

uint32_t FBL_AdressedPage::BuildSortMap(FBL_SM* map, uint32_t firstRank) {
  // Starts one below, because the first segment start raises it to firstRank. With starts at pages
  // 1 and 3 of 4 and firstRank 1, ids on pages 1 and 2 get rank 1, those on 3 and 4 rank 2, and 2
  // is returned as the last rank used.
  uint32_t rank = firstRank - 1;
  const uint32_t count = LogicalPageCount();
  const SegmentTable& t = index_->Segments();
  for (uint32_t p = 1; p <= count; ++p) {
    if (t.IsSegmentStart(p)) ++rank;
    SelectAndNotify(p);
    for (uint32_t i = 0; i < IdCount(); ++i) map->SetRank(IdAt(i), rank);
  }
  return count == 0 ? firstRank - 1 : rank;
}

void FBL_AdressedPage::TransferRanks(FBL_SM*, FBL_SM*) {}
