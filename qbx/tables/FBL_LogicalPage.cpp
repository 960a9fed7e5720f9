/*
 * Presents an index's pages by logical number, translated to physical pages through the inventory,
 * and locates, splits, merges and removes them within the segment bounded by the cursor. The
 * locate methods need a cursor and leave the page they found selected; the page kinds then work on
 * its bytes through Compare, SplitInto and MergeFrom. InsertPage and DeletePage change the
 * inventory, segment table, cursor and the index's record of checked pages together, so a page
 * number held across either call may afterwards mean another page. A separate function reverses
 * raw keys by field type.
 */
#include "qbx/tables/FBL_LogicalPage.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/tables/FBL_BaseField.h"
#include "qbx/tables/FBL_IndexSegmentTable.h"
#include "qbx/tables/FBL_SecondaryIndex.h"
#include "qbx/tables/FBL_Table.h"

FBL_LogicalPage::FBL_LogicalPage(FBL_SecondaryIndex* index, uint16_t headerSize)
    : FBL_PhysicalPage(index, headerSize),
      index_(index),
      keyLength_(uint16_t(index->Field() ? index->Field()->ValueWidth() : 0)) {}

FBL_LogicalPage::~FBL_LogicalPage() = default;

FBL_BaseField* FBL_LogicalPage::Field() const {
  return index_->Field();
}

uint32_t FBL_LogicalPage::Size() const {
  return index_->PageSize();
}

uint32_t FBL_LogicalPage::LogicalPageCount() const {
  const uint32_t pages = index_->PageCount(), inv = index_->InventoryPages();
  // PageCount includes the inventory's own pages: 10 pages with 1 of inventory give 9. The test
  // keeps the unsigned difference from wrapping.
  return pages > inv ? pages - inv : 0;
}

uint32_t FBL_LogicalPage::TableRecordCount() const {
  FBL_Table* t = Field() ? Field()->GetTable() : nullptr;
  return t ? t->RecordCount() : 0;
}

void FBL_LogicalPage::Release() {
  FBL_PhysicalPage::Release();
  // Without this, IsCurrent would still answer true for the page just let go.
  logical_ = 0;
}

bool FBL_LogicalPage::IsCurrent(uint32_t n) {
  return n == logical_;
}

bool FBL_LogicalPage::SelectPage(uint32_t n) {
  if (n == logical_ && buffer_ != nullptr) return false;
  const uint32_t p = index_->Inventory().PhysicalPageOf(n);
  logical_ = n;
  // The wanted physical page is already in the buffer, so only the logical number had to change.
  if (p == page_ && buffer_ != nullptr) return true;
  page_ = 0;  // force the physical select to load
  FBL_PhysicalPage::SelectPage(p);
  // A page is checked until the index remembers that it passed. One that fails is released before
  // the throw, so that it does not stay current.
  if (!index_->PageKnownSane(p)) {
    if (!IsPageSane()) {
      Release();
      throw xFBL_SXCorrupted();
    }
    index_->SetPageSane(p, true);
  }
  return true;
}

// The probes of FBL_PhysicalPage::BinarySearch, in the same order.
void FBL_LogicalPage::SearchPages(uint32_t lo, uint32_t hi) {
  if (lo < hi) NarrowSearch(&lo, &hi);
  if (hi <= lo) {
    SelectAndNotify(hi);
    return;
  }
  // The probe m lies in lo+1..hi, so both outcomes shrink the range. Page lo is never compared:
  // for pages 1..4 the probes are 3, then 2 if the key is lower, and if it is lower again page 1
  // is taken as it stands.
  while (lo < hi) {
    const uint32_t m = (lo + hi) / 2 + 1;
    // Either half may come next: let both of its probes start early.
    if (lo < m - 1) ProbeHint((lo + m - 1) / 2 + 1);
    if (m < hi) ProbeHint((m + hi) / 2 + 1);
    const int16_t c = ProbeCompare(m);
    if (c == 0) {
      SelectAndNotify(m);
      return;
    }
    if (c < 0)
      hi = m - 1;
    else
      lo = m;
  }
  // ProbeCompare may answer without selecting, so the page found must be selected here.
  SelectAndNotify(hi);
}

bool FBL_LogicalPage::IsSegmentLast() const {
  return cursor_ && logical_ == cursor_->last;
}

bool FBL_LogicalPage::IsSegmentFirst() const {
  return cursor_ && logical_ == cursor_->first;
}

uint32_t FBL_LogicalPage::NextSegmentStart() const {
  const SegmentTable& t = index_->Segments();
  if (t.Count() == 0 || !cursor_) return LogicalPageCount() + 1;
  const uint32_t next = t.NextStart(cursor_->segment);
  return next ? next : LogicalPageCount() + 1;
}

FBL_BitSet* FBL_LogicalPage::RangeToBitSet(const IndexPosition* low,
                                           const IndexPosition* high,
                                           uint32_t size) {
  // The array is only a step on the way and is freed here; the bit set passes to the caller. Its
  // size must cover the highest record id in the range.
  std::unique_ptr<FBL_ArraySet> ids(RangeToArraySet(low, high));
  auto* bits = new FBL_BitSet(size);
  for (uint32_t k = 0; k < ids->Count(); ++k) bits->SetBit((*ids)[k]);
  return bits;
}

int16_t FBL_LogicalPage::CompareForInsert() {
  return Compare();
}

bool FBL_LogicalPage::AppendsAfterPage() {
  return IsSegmentLast() && CompareForInsert() > 0;
}

void FBL_LogicalPage::LocateForInsert() {
  const uint32_t first = cursor_->first, last = cursor_->last;
  // With several pages in the segment, one compare with the page already loaded can end the search
  // or drop the pages on its far side.
  if (first < last && logical_ >= first && logical_ <= last &&
      buffer_ != nullptr) {
    const int16_t c = CompareForInsert();
    if (c == 0) return;
    if (c < 0) {
      // On the segment's first page the upper bound would fall below first; the max keeps the
      // search on that page.
      SearchPages(first, std::max(first, logical_ - 1));
      return;
    }
    if (logical_ == last) return;
    SearchPages(logical_, last);
    return;
  }
  SearchPages(first, last);
}

void FBL_LogicalPage::Locate() {
  LocateForInsert();
}

void FBL_LogicalPage::LocateForDelete() {
  LocateForInsert();
}

bool FBL_LogicalPage::ShouldMerge() {
  // The first page of a segment has its predecessor in another segment, whose keys must stay
  // apart.
  return !IsSegmentFirst() && FreeBytes() > 0.8 * Size();
}

bool FBL_LogicalPage::FindInPage() {
  return false;
}

void FBL_LogicalPage::InsertPage(uint32_t L) {
  NewPage();
  index_->NotePagesChanged();
  const uint32_t physical = page_;
  const uint16_t inventoryPages = index_->InventoryPages();
  index_->Segments().SetStartAndShift(cursor_->segment, L, true);
  index_->Inventory().InsertEntry(L, physical);
  // Kinds that remember things by logical page number adjust here, which requires the inventory to
  // hold the new entry already.
  LogicalPagesShifted(L, true);
  if (index_->InventoryPages() != inventoryPages) {
    // The data page after the inventory moved to the file's end to make
    // room for it; only that page's check goes with it.
    const uint32_t from = uint32_t(inventoryPages) + 1;
    const uint32_t to = index_->PageCount();
    index_->SetPageSane(to, index_->PageKnownSane(from));
    index_->SetPageSane(from, false);
  }
  index_->SetPageSane(physical, true);
  // The inventory may have moved a data page to make room for itself; the
  // new page stays where NewPage put it unless it was that page.
  const uint32_t now = index_->Inventory().PhysicalPageOf(L);
  logical_ = L;
  if (now != page_) {
    page_ = 0;
    FBL_PhysicalPage::SelectPage(now);
  }
  if (!cursor_->newSegment) ++cursor_->last;
}

void FBL_LogicalPage::DeletePage(uint32_t n) {
  FBL_InventarPage& inv = index_->Inventory();
  const uint32_t p = inv.PhysicalPageOf(n);
  const uint32_t lastPhysical = index_->PageCount();
  index_->NotePagesChanged();
  Release();
  const uint16_t inventoryPages = index_->InventoryPages();
  // The file stays without holes: to remove physical page 4 of 9, page 9 is copied over page 4,
  // the entry that held 9 is set to 4, and the file ends at page 8.
  if (p != lastPhysical) {
    index_->SetPageSane(p, index_->PageKnownSane(lastPhysical));
    index_->CopyPhysicalPage(lastPhysical, p);
    const uint32_t user = inv.FindPhysicalPage(lastPhysical);
    if (user != 0) inv.SetPhysicalPage(user, p);
  }
  DropLastPage();
  index_->SetPageSane(lastPhysical, false);
  inv.RemoveEntry(n);
  LogicalPagesShifted(n, false);
  // A shrinking inventory can renumber physical pages, so the remembered checks are dropped and
  // pages are checked again when selected.
  if (index_->InventoryPages() != inventoryPages) index_->ForgetSanePages();
  // A start of 0 is passed when the segment loses its only page. This reads the cursor, so it must
  // come before the cursor is adjusted below.
  index_->Segments().SetStartAndShift(
      cursor_->segment, cursor_->first == cursor_->last ? 0 : n, false);
  if (cursor_->last > cursor_->first)
    --cursor_->last;
  else
    cursor_->first = cursor_->last = 0;
  Release();
}

void FBL_LogicalPage::Split() {
  // A key beyond the segment's last page goes to an appended page, which leaves the full page
  // whole instead of dividing it.
  if (AppendsAfterPage()) {
    AppendPage();
    return;
  }
  const uint32_t ps = Size();
  // InsertPage makes the new page current, so the full page's bytes must be copied first.
  // SplitInto fills the new page from this copy and trims the copy, which is then written back to
  // the old page.
  std::vector<uint8_t> image(buffer_, buffer_ + ps);
  const uint32_t old = logical_;
  InsertPage(old + 1);
  const uint16_t r = SplitInto(image.data());
  FBL_PhysicalPage::MarkDirty();
  SelectAndNotify(old);
  std::memcpy(buffer_, image.data(), ps);
  AttachBuffer(buffer_);
  FBL_PhysicalPage::MarkDirty();
  // The caller's insertion continues on the current page, so the half that takes the key must be
  // the one selected.
  if (r == 2) SelectAndNotify(old + 1);
}

void FBL_LogicalPage::MergeWithPrevious() {
  if (logical_ == 0 || buffer_ == nullptr) return;
  const uint32_t ps = Size();
  // Only the header is in use, so the page has no entries and goes without a merge.
  if (ps - FreeBytes() == pageHeaderSize_) {
    DeletePage(logical_);
    return;
  }
  if (!ShouldMerge() || logical_ < 2) return;
  const uint32_t current = logical_;
  SelectAndNotify(current - 1);
  // The page is over 80 percent free, so its entries fit: with 1000-byte pages, fewer than 200
  // bytes move into at least 400 free ones.
  const bool roomy = FreeBytes() >= 0.4 * ps;
  SelectAndNotify(current);
  if (!roomy) return;
  std::vector<uint8_t> image(buffer_, buffer_ + ps);
  MergeFrom(image.data(), current - 1);
  DeletePage(current);
}

// ---------------------------------------------------------------------------
// Key byte order and character set of foreign databases

void FBL_SwapKeyByType(uint8_t type, uint8_t* key) {
  int width = 0;
  switch (type) {
    case kTypeShort:
    case kTypeUShort:
      width = 2;
      break;
    case kTypeLong:
    case kTypeULong:
    case kTypeFloat:
    case kTypeDate:
    case kTypeTime:
    case kTypeObjectPtr:
      width = 4;
      break;
    case kTypeDouble:
    case kTypeDateTime:
    case kTypeLLong:
    case kTypeULLong:
      width = 8;
      break;
    case kTypeString:
    case kTypeText:
    case kTypeVarChar:
      return;  // characters only; see the string page
    default:
      return;
  }
  std::reverse(key, key + width);
}
