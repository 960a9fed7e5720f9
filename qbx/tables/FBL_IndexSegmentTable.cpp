/*
 * Maps keys to segments and segments to runs of logical pages. SegmentTable holds the start pages
 * in native byte order, swapping them only on the way from or to the file, and SetStartAndShift is
 * what keeps them in step with inserted and removed pages. SegmentCursor combines the field's
 * current key with those starts to get a page range, and binds itself to the index's single page
 * object for its lifetime.
 */
#include "qbx/tables/FBL_IndexSegmentTable.h"

#include <cstring>
#include <vector>

#include "qbx/foundation/FBL_ByteOrder.h"
#include "qbx/foundation/FBL_DataFile.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/tables/FBL_BaseField.h"
#include "qbx/tables/FBL_LogicalPage.h"
#include "qbx/tables/FBL_SecondaryIndex.h"

using namespace fbl_bytes;

uint8_t KeySegmentByte(const void* key) {
  return *static_cast<const uint8_t*>(key);
}
// Flipping the sign bit puts negative keys before positive ones: -1 (0xFFFF) gives 0x7F, 0 gives
// 0x80.
uint8_t KeySegmentShort(const void* key) {
  return uint8_t((Get16(key) >> 8) ^ 0x80u);
}
uint8_t KeySegmentUShort(const void* key) {
  return uint8_t(Get16(key) >> 8);
}
uint8_t KeySegmentLong(const void* key) {
  return uint8_t((Get32(key) >> 24) ^ 0x80u);
}
uint8_t KeySegmentULong(const void* key) {
  return uint8_t(Get32(key) >> 24);
}

SegmentTable::SegmentTable(FBL_SecondaryIndex* index) : index_(index) {
  FBL_BaseField* f = index->Field();
  const ::KeyTraits traits = f ? f->KeyTraits() : ::KeyTraits();
  // A segment number is one byte, so more than 256 entries could not be addressed.
  count_ = traits.segmentCount > 256 ? 256 : traits.segmentCount;
  byteSize_ = uint16_t(count_ * 4);
  if (count_ > 0) entries_ = new uint32_t[count_]();
}

SegmentTable::~SegmentTable() {
  delete[] entries_;
}

void SegmentTable::Clear() {
  nextStale_ = true;
  if (entries_) std::memset(entries_, 0, byteSize_);
}

void SegmentTable::Read() {
  nextStale_ = true;
  if (!entries_) return;
  index_->SetPosition(FBL_SecondaryIndex::kSegmentTableOffset);
  index_->FBL_File::Read(entries_, byteSize_);
  if (index_->Container()->Swapped())
    for (uint16_t s = 0; s < count_; ++s) entries_[s] = Swap32(entries_[s]);
}

void SegmentTable::Write(uint8_t from) {
  if (!entries_ || from >= count_) return;
  const uint32_t n = count_ - from;
  index_->SetPosition(FBL_SecondaryIndex::kSegmentTableOffset + 4u * from);
  if (index_->Container()->Swapped()) {
    // Swaps a copy, since the entries in memory stay in use.
    std::vector<uint32_t> copy(entries_ + from, entries_ + count_);
    for (uint32_t& v : copy) v = Swap32(v);
    index_->FBL_File::Write(copy.data(), n * 4);
  } else {
    index_->FBL_File::Write(entries_ + from, n * 4);
  }
}

bool SegmentTable::IsSegmentEmpty(uint8_t s) const {
  if (entries_) return s >= count_ || entries_[s] == 0;
  return index_->LogicalPageCount() == 0;
}

bool SegmentTable::IsSegmentStart(uint32_t page) const {
  if (!entries_) return page == 1;
  for (uint16_t s = 0; s < count_; ++s)
    if (entries_[s] == page) return true;
  return false;
}

uint32_t SegmentTable::NextStart(uint8_t s) const {
  if (!entries_ || s >= count_) return 0;
  // One backward pass fills the cache: starts {1, 0, 4, 0} give {4, 4, 0, 0}. Whatever changes
  // entries_ must set nextStale_.
  if (nextStale_) {
    if (!next_) next_.reset(new uint32_t[count_]);
    uint32_t next = 0;
    for (uint32_t k = count_; k-- > 0;) {
      next_[k] = next;
      if (entries_[k] != 0) next = entries_[k];
    }
    nextStale_ = false;
  }
  return next_[s];
}

uint8_t SegmentTable::SegmentOfPage(uint32_t page) const {
  uint8_t best = 0;
  // The last non-empty start at or below the page wins: with starts {1, 0, 4}, page 3 is in
  // segment 0 and page 5 in segment 2.
  for (uint16_t s = 0; s < count_; ++s)
    if (entries_[s] != 0 && entries_[s] <= page) best = uint8_t(s);
  return best;
}

// With starts {1, 0, 4}, a call with (1, 4, true) gives {1, 4, 5}. Empty segments stay 0, and only
// entries from s on are written, as earlier ones cannot change.
void SegmentTable::SetStartAndShift(uint8_t s, uint32_t page, bool inserted) {
  if (count_ == 0 || s >= count_) return;
  nextStale_ = true;
  if (entries_[s] == 0 || page == 0) entries_[s] = page;
  if (s != 255)
    for (uint32_t k = uint32_t(s) + 1; k < count_; ++k)
      if (entries_[k] != 0)
        entries_[k] = inserted ? entries_[k] + 1 : entries_[k] - 1;
  Write(s);
}

SegmentCursor::SegmentCursor(FBL_SecondaryIndex* idx, bool create)
    : index(idx) {
  FBL_LogicalPage* page = idx->Page();
  page->SetCursor(this);
  try {
    SegmentTable& t = idx->Segments();
    segment = idx->Field()->KeySegment(nullptr);
    const uint32_t pages = idx->LogicalPageCount();
    const uint16_t count = t.Count();
    if (!t.IsSegmentEmpty(segment)) {
      newSegment = 0;
      first = count == 0 ? 1 : t.Entry(segment);
      if (count == 0 || segment == 255 || uint32_t(segment) + 1 >= count) {
        last = pages;
      } else {
        const uint32_t next = t.NextStart(segment);
        // A segment ends just before the next non-empty one starts, or at the last page.
        last = next ? next - 1 : pages;
      }
    } else {
      newSegment = 1;
      if (create) {
        uint32_t L = 1;
        if (count != 0) {
          const uint32_t next = t.NextStart(segment);
          // The new page takes the place of the next segment's first page, or goes at the end, so
          // that pages stay in key order.
          L = next ? next : pages + 1;
        }
        page->InsertPage(L);
        first = last = L;
      }
    }
    // An empty segment without create passes here with first and last both 0.
    if (last < first || last > idx->LogicalPageCount())
      throw xFBL_SXCorrupted();
  } catch (...) {
    // The destructor does not run when the constructor throws, so the binding has to be cleared
    // here.
    page->SetCursor(nullptr);
    throw;
  }
}

SegmentCursor::~SegmentCursor() {
  index->Page()->SetCursor(nullptr);
}
