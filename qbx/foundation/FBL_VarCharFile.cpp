#include "qbx/foundation/FBL_VarCharFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "qbx/foundation/FBL_ByteOrder.h"
#include "qbx/foundation/FBL_DataFile.h"
#include "qbx/foundation/FBL_Exception.h"

using namespace fbl_bytes;

// VarChar file layout (every number in the container's byte order, reversed
// on the way in and out when the container has the other byte order):
//
//   offset 0   u16 inventory page count I
//   offset 2   u16 reserved, 0
//   offset 4   u32 page size S (read as at least 1024)
//   offset 8   unused up to 1024
//   1024 + (p - 1) * S   physical page p: pages 1 .. I the inventory (see
//                        FBL_PageFile.cpp), the others data pages
//
// Data page holding n values (all zero in a page just added):
//   [0, dataEnd)                   the values, in record-id order
//   u32 at S - 4                   n
//   u32 at S - 8 - 4k, k = 0 .. n  offset k, where value k starts;
//                                  offset 0 = 0, offset n = dataEnd
//   [dataEnd, S - 8 - 4n)          free space
// Value k is record (first record id of the page + k) and spans offsets k to
// k + 1. A value never straddles two pages.
//
// Page index (embedded file of kind 12): u32 at (p - 1) * 4 = the first
// record id of physical page p, 0 for inventory pages. In logical order the
// data pages cover record ids 1 .. last without gaps: each page's first id is
// the previous page's first id plus its count.
//
// A page's count and offsets come from the file: they are checked on every
// selection (4n <= S - 8, offsets ascending and ending at or below
// S - 8 - 4n) before anything is read or moved by them, and the foreign-order
// conversion reverses offsets only for a count that fits the page.

namespace {

// Offsets and count of a page image of size s held in a separate buffer.
inline uint32_t ImgOffset(const uint8_t* page, uint32_t s, uint32_t k) {
  return Get32(page + s - 8 - 4 * k);
}
inline void ImgSetOffset(uint8_t* page, uint32_t s, uint32_t k, uint32_t v) {
  Put32(page + s - 8 - 4 * k, v);
}

constexpr uint32_t kHeaderArea = 1024;

// Whether a page image in file order (swap: the container's order is not the
// machine's) has a count and offsets that fit its size; *count gets n.
bool ImageFits(const uint8_t* page, uint32_t s, bool swap, uint32_t* count) {
  const uint32_t n = Get32(page + s - 4, swap);
  *count = n;
  if (n > (s - 8) / 4) return false;
  const uint32_t limit = s - 8 - 4 * n;
  uint32_t prev = 0;
  for (uint32_t k = 0; k <= n; ++k) {
    const uint32_t o = Get32(page + s - 8 - 4 * k, swap);
    if (o < prev || o > limit) return false;
    prev = o;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// FBL_VarCharPage

FBL_VarCharPage::FBL_VarCharPage(FBL_VarCharFile* file)
    : FBL_PhysicalPage(file, 0), vFile_(file) {}

FBL_VarCharPage::~FBL_VarCharPage() = default;

uint32_t FBL_VarCharPage::PageSize() const {
  return file_->PageSize();
}

uint32_t FBL_VarCharPage::Count() const {
  return Get32(countPtr_);
}

void FBL_VarCharPage::SetCount(uint32_t n) {
  Put32(countPtr_, n);
}

uint32_t FBL_VarCharPage::OffsetAt(uint32_t k) const {
  return Get32(offsetPtr_ - 4 * k);
}

void FBL_VarCharPage::SetOffsetAt(uint32_t k, uint32_t v) {
  Put32(offsetPtr_ - 4 * k, v);
}

uint32_t FBL_VarCharPage::FreeSpace() const {
  const uint32_t n = Count();
  return PageSize() - 8 - 4 * n - OffsetAt(n);
}

void FBL_VarCharPage::Release() {
  FBL_PhysicalPage::Release();
  logical_ = 0;
  firstId_ = 0;
  countPtr_ = nullptr;
  offsetPtr_ = nullptr;
}

void FBL_VarCharPage::AttachBuffer(uint8_t* bytes) {
  FBL_PhysicalPage::AttachBuffer(bytes);
  countPtr_ = bytes + PageSize() - 4;
  offsetPtr_ = bytes + PageSize() - 8;
}

void FBL_VarCharPage::ReattachBuffer(uint8_t* bytes) {
  AttachBuffer(bytes);
}

// The count decides how many offsets exist; a count that cannot fit the page
// converts alone, the same way in both directions, and Validate rejects it.
void FBL_VarCharPage::SwapTable() {
  const uint32_t n = Count();
  if (n > (PageSize() - 8) / 4) return;
  for (uint32_t k = 0; k <= n; ++k) SetOffsetAt(k, Swap32(OffsetAt(k)));
}

void FBL_VarCharPage::SwapAfterLoad() {
  SetCount(Swap32(Count()));
  SwapTable();
}

void FBL_VarCharPage::SwapBeforeStore() {
  SwapTable();
  SetCount(Swap32(Count()));
}

void FBL_VarCharPage::Validate() {
  const uint32_t s = PageSize();
  const uint32_t n = Count();
  bool ok = n <= (s - 8) / 4;
  if (ok) {
    const uint32_t limit = s - 8 - 4 * n;
    uint32_t prev = 0;
    for (uint32_t k = 0; k <= n && ok; ++k) {
      const uint32_t o = OffsetAt(k);
      ok = o >= prev && o <= limit;
      prev = o;
    }
  }
  if (!ok) {
    Release();
    throw xFBL_SXCorrupted();
  }
}

bool FBL_VarCharPage::SelectPage(uint32_t logical) {
  if (logical == logical_ && buffer_ != nullptr) return false;
  FBL_InventarPage& inv = file_->Inventory();
  const uint32_t phys = inv.PhysicalPageOf(logical);
  uint32_t nextFirst = 0;
  if (logical < inv.Count()) {
    const uint32_t np = inv.EntryAt(logical + 1) & FBL_InventarPage::kPageBits;
    if (np > file_->InventoryPages() && np <= file_->PageCount())
      nextFirst = vFile_->GetFirstId(np);
  }
  logical_ = logical;
  if (!FBL_PhysicalPage::SelectPage(phys) && buffer_ == nullptr)
    LoadPage(false);
  firstId_ = vFile_->GetFirstId(phys);
  if (buffer_ == nullptr) {
    // The cache let go of the block while the page index was read.
    const uint32_t firstId = firstId_;
    page_ = 0;
    FBL_PhysicalPage::SelectPage(phys);
    logical_ = logical;
    firstId_ = firstId;
  }
  Validate();
  // Values a split or merge moved may still stand on both pages after a
  // flush the disk cut short (see Split): the later page holds them, and
  // this page's count ends where that page begins.
  if (nextFirst > firstId_ && Count() > nextFirst - firstId_) {
    SetCount(nextFirst - firstId_);
    if (!file_->IsReadOnly()) MarkDirty();
  }
  return true;
}

void FBL_VarCharPage::FindPage(uint32_t id) {
  const uint32_t d = vFile_->DataPages();
  uint32_t lo = 1, hi = d;
  if (logical_ != 0 && buffer_ != nullptr && logical_ <= d) {
    const uint32_t f = firstId_, n = Count();
    if (f <= id && id - f < n) return;
    if (f <= id)
      lo = logical_;
    else
      hi = logical_ - 1;
  }
  FBL_InventarPage& inv = file_->Inventory();
  while (lo < hi) {
    const uint32_t mid = (lo + hi) / 2 + 1;
    const uint32_t m = vFile_->GetFirstId(inv.PhysicalPageOf(mid));
    if (id == m) {
      lo = mid;
      break;
    }
    if (id < m)
      hi = mid - 1;
    else
      lo = mid;
  }
  SelectAndNotify(lo == 0 ? 1 : lo);
}

FBL_VarCharPage::Place FBL_VarCharPage::Locate(uint32_t id) {
  const uint32_t n = Count();
  if (id < firstId_ || id - firstId_ >= n) {
    // Beyond the last record of the last page the record simply does not
    // exist; anywhere else the pages disagree with the page index.
    if (logical_ == vFile_->DataPages() && id >= firstId_)
      throw xFBL_Exception(kFBL_ErrBadArgument);
    throw xFBL_SXCorrupted();
  }
  Place p;
  p.k = id - firstId_;
  p.start = OffsetAt(p.k);
  p.length = OffsetAt(p.k + 1) - p.start;
  return p;
}

uint32_t FBL_VarCharPage::MakeRoom(uint32_t id, uint32_t n) {
  const uint32_t s = PageSize();
  // A page holds at least its count and two offsets beside one value; a
  // longer value fits no page and is refused before anything changes.
  if (n > s - 12) throw xFBL_Exception(kFBL_ErrBadArgument);
  for (;;) {
    const uint32_t c = Count();
    if (id < firstId_) throw xFBL_SXCorrupted();
    const uint32_t k = id - firstId_;
    if (c == 0) {
      if (k != 0) throw xFBL_Exception(kFBL_ErrBadArgument);
      SetCount(1);
      SetOffsetAt(0, 0);
      SetOffsetAt(1, n);
      return 0;
    }
    if (k > c) throw xFBL_Exception(kFBL_ErrBadArgument);
    const uint32_t free = FreeSpace();
    if (k == c) {
      if (logical_ != vFile_->DataPages()) throw xFBL_SXCorrupted();
      if (uint64_t(n) + 4 <= free) {
        const uint32_t place = OffsetAt(c);
        SetOffsetAt(c + 1, place + n);
        SetCount(c + 1);
        return place;
      }
      NewPageAt(logical_ + 1, id);
      continue;
    }
    const uint32_t start = OffsetAt(k);
    const uint32_t next = OffsetAt(k + 1);
    const uint32_t end = OffsetAt(c);
    const uint32_t old = next - start;
    if (n == old) return start;
    if (n > old) {
      const uint32_t d = n - old;
      if (d <= free) {
        if (k + 1 < c) MoveToNewPage();
        std::memmove(buffer_ + next + d, buffer_ + next, end - next);
        for (uint32_t j = k + 1; j <= c; ++j) SetOffsetAt(j, OffsetAt(j) + d);
        return start;
      }
      // A value that cannot fit a page of its own never will.
      if (c == 1) throw xFBL_Exception(kFBL_ErrBadArgument);
      Split(id);
      continue;
    }
    const uint32_t d = old - n;
    if (k + 1 < c) MoveToNewPage();
    std::memmove(buffer_ + next - d, buffer_ + next, end - next);
    for (uint32_t j = k + 1; j <= c; ++j) SetOffsetAt(j, OffsetAt(j) - d);
    MarkDirty();
    // A merge moves the value onto the previous page: find it again there.
    MergeIfSparse();
    FindPage(id);
    return Locate(id).start;
  }
}

void FBL_VarCharPage::Split(uint32_t id) {
  const uint32_t s = PageSize();
  const uint32_t c = Count();
  auto used = [&](uint32_t j) {
    return uint64_t(OffsetAt(j)) + 8 + 4 * uint64_t(j);
  };
  uint32_t j = c / 2;
  if (used(j) < s / 2) {
    while (j < c && used(j) < s / 2) ++j;
  } else {
    while (j > 0 && used(j) >= s / 2) --j;
    ++j;
  }
  // Both halves keep at least one value, so every split makes progress.
  j = std::clamp<uint32_t>(j, 1, c - 1);

  const uint32_t base = OffsetAt(j);
  const uint32_t end = OffsetAt(c);
  const uint32_t moved = c - j;
  std::vector<uint8_t> image(s, 0);
  std::memcpy(image.data(), buffer_ + base, end - base);
  Put32(image.data() + s - 4, moved);
  for (uint32_t m = 0; m <= moved; ++m)
    ImgSetOffset(image.data(), s, m, OffsetAt(j + m) - base);

  // The moved values reach the disk on the new page before this page gives
  // them up: the new page's first id first (a page the inventory names
  // without one is taken to continue the page before it), then the page
  // with its inventory entry and length. A flush the disk cuts short in
  // between leaves them on both pages, never on none.
  const uint32_t oldLogical = logical_;
  const uint32_t newFirst = firstId_ + j;
  NewPageAt(oldLogical + 1, newFirst);
  std::memcpy(buffer_, image.data(), s);
  MarkDirty();
  vFile_->WriteBack(true);
  vFile_->WriteBack(false);

  SelectAndNotify(oldLogical);
  std::memset(buffer_ + base, 0, end - base);
  for (uint32_t m = j + 1; m <= c; ++m) SetOffsetAt(m, 0);
  SetCount(j);
  MarkDirty();
  if (id >= newFirst) SelectAndNotify(oldLogical + 1);
}

void FBL_VarCharPage::MergeIfSparse() {
  const uint32_t s = PageSize();
  const uint32_t logical = logical_;
  if (Count() == 0) {
    DeletePage(logical);
    if (logical != 1) SelectAndNotify(logical - 1);
    return;
  }
  if (logical == 1 || FreeSpace() < 0.8 * s) return;
  std::vector<uint8_t> image(buffer_, buffer_ + s);
  SelectAndNotify(logical - 1);
  if (FreeSpace() < 0.8 * s) {
    SelectAndNotify(logical);
    return;
  }
  // The values reach the disk on the previous page before their page goes
  // (see Split); until it has gone, the previous page's count must not be
  // read again through a selection, which would cut it back.
  const uint32_t pc = Count();
  const uint32_t pend = OffsetAt(pc);
  const uint32_t tc = Get32(image.data() + s - 4);
  const uint32_t tend = ImgOffset(image.data(), s, tc);
  std::memcpy(buffer_ + pend, image.data(), tend);
  for (uint32_t m = 1; m <= tc; ++m)
    SetOffsetAt(pc + m, ImgOffset(image.data(), s, m) + pend);
  SetCount(pc + tc);
  MarkDirty();
  vFile_->WriteBack(false);
  DeletePage(logical);
  SelectAndNotify(logical - 1);
}

void FBL_VarCharPage::MoveToNewPage() {
  const uint32_t logical = logical_;
  std::vector<uint8_t>& moved = vFile_->moved_;
  if (logical < moved.size() && moved[logical]) return;
  vFile_->ClearInventoryTail();
  // A write-back may have let the page go.
  if (buffer_ == nullptr || logical_ != logical) {
    logical_ = 0;
    SelectPage(logical);
  }
  const uint32_t s = PageSize();
  const uint32_t from = page_, first = firstId_;
  std::vector<uint8_t> image(buffer_, buffer_ + s);
  // A page the inventory let go of at an earlier flush, or a new last page.
  uint32_t to = 0;
  std::vector<uint32_t>& spare = vFile_->spare_;
  if (!spare.empty()) {
    to = spare.back();
    spare.pop_back();
    try {
      FBL_PhysicalPage::SelectPage(to);
    } catch (...) {
      spare.push_back(to);
      throw;
    }
  } else {
    to = NewPage();
  }
  std::memcpy(buffer_, image.data(), s);
  MarkDirty();
  try {
    vFile_->SetFirstId(to, first);
  } catch (...) {
    // Named by no entry: it leaves the file with the next pages given back.
    vFile_->spare_.push_back(to);
    Release();
    throw;
  }
  file_->Inventory().RepointInMemory(logical, to);
  vFile_->moves_.push_back({logical, from});
  if (moved.size() <= logical) moved.resize(logical + 1, 0);
  moved[logical] = 1;
  logical_ = 0;
  SelectPage(logical);
}

void FBL_VarCharPage::NewPageAt(uint32_t logical, uint32_t firstId) {
  // Inventory entries move up from here: the moved pages are named first.
  // The pages let go of stay for the next moves, unless the inventory is
  // full: it then takes the first data page for one of its own, which must
  // be a page an entry names.
  FBL_InventarPage& inv = file_->Inventory();
  vFile_->WriteMoves(inv.Count() >= inv.Capacity());
  const uint32_t phys = NewPage();
  file_->Inventory().InsertEntry(logical, phys);
  vFile_->SetFirstId(phys, firstId);
  // Select through the inventory, which also brings the page back should the
  // cache have dropped it meanwhile.
  logical_ = 0;
  SelectPage(logical);
}

// The page may hold the only copy of values on disk until the page that
// took them there is written (see MergeIfSparse), and the last page that
// fills its place holds values that must never be on disk under another
// page's first id. So each step reaches the disk before the next: the
// entry leaves the inventory, the page its first id; then the copy of the
// last page, its first id, and the inventory entry that names it there;
// only then does the file let go of the last page. Every stopping point
// leaves each value on a page whose first id, if any, is its own.
void FBL_VarCharPage::DeletePage(uint32_t logical) {
  // Entries move down and pages move: the moved pages are named first.
  vFile_->WriteMoves(true);
  FBL_InventarPage& inv = file_->Inventory();
  const uint32_t p = inv.PhysicalPageOf(logical);
  // Removing an entry may give an inventory page back, which moves the last
  // page itself: then the entry goes last, as that move expects, and the
  // steps are not written one by one.
  const uint32_t perPage = file_->PageSize() / 4;
  const uint32_t invPages = file_->InventoryPages();
  const bool ordered =
      invPages < 2 || inv.Count() - 1 > (invPages - 1) * perPage;
  auto step = [this, ordered](bool pageIndex) {
    if (ordered) vFile_->WriteBack(pageIndex);
  };
  // Copies go through the cache in file order, so the page is let go first.
  Release();
  if (ordered) {
    inv.RemoveEntry(logical);
    vFile_->ClearSlotAfterEntries();
    step(false);
  }
  const uint32_t z = file_->PageCount();
  if (p != z) {
    if (ordered) {
      vFile_->SetFirstId(p, 0);
      step(true);
    }
    file_->CopyPhysicalPage(z, p);
    step(false);
    vFile_->SetFirstId(p, vFile_->GetFirstId(z));
    step(true);
    const uint32_t holder = inv.FindPhysicalPage(z);
    if (holder != 0) {
      inv.SetPhysicalPage(holder, p);
      step(false);
    }
    vFile_->SetFirstId(z, 0);
  }
  DropLastPage();
  if (!ordered) {
    inv.RemoveEntry(logical);
    vFile_->ClearSlotAfterEntries();
  }
  Release();
  vFile_->TrimPageIndex(file_->PageCount());
}

uint32_t FBL_VarCharPage::AppendEmptyRecords(uint32_t next, uint32_t a) {
  const uint32_t count = std::min(a, (PageSize() - 8) / 4);
  NewPageAt(vFile_->DataPages() + 1, next);
  SetCount(count);
  MarkDirty();
  return count;
}

uint32_t FBL_VarCharPage::ExtendLastPage(uint32_t a) {
  uint32_t c = Count();
  const uint32_t end = OffsetAt(c);
  uint32_t added = 0;
  while (a > 0 && PageSize() - 8 - 4 * c - end >= 4) {
    SetOffsetAt(c + 1, end);
    ++c;
    --a;
    ++added;
  }
  if (added > 0) {
    SetCount(c);
    MarkDirty();
  }
  return a;
}

uint32_t FBL_VarCharPage::RemoveFromEnd(uint32_t r) {
  const uint32_t c = Count();
  if (c <= r) {
    const uint32_t logical = logical_;
    DeletePage(logical);
    if (logical <= 1) return 0;
    SelectAndNotify(logical - 1);
    return r - c;
  }
  SetCount(c - r);
  MarkDirty();
  return 0;
}

// ---------------------------------------------------------------------------
// FBL_VarCharFile

FBL_VarCharFile::FBL_VarCharFile(FBL_DataFile* container, uint32_t idNumber,
                                 uint32_t highHalf)
    : FBL_PageFile(container, idNumber, highHalf),
      page_(new FBL_VarCharPage(this)) {}

FBL_VarCharFile::~FBL_VarCharFile() {
  page_->Release();
  delete page_;
  page_ = nullptr;
}

FBL_PhysicalPage* FBL_VarCharFile::PageObject() {
  return page_;
}

// The logical pages: one a data page, unless a repair on a read-only
// container left pages that no entry names.
uint32_t FBL_VarCharFile::DataPages() const {
  return inventory_.Count();
}

void FBL_VarCharFile::Open() {
  const bool wasOpen = IsOpen();
  FBL_PageFile::Open();
  if (wasOpen || !IsOpen()) return;
  moves_.clear();
  moved_.clear();
  spare_.clear();
  tailClear_ = false;
  try {
    if (pageIndex_ != nullptr && pageIndex_->IsOpen() && !InventoryIsWhole())
      RepairInventory();
  } catch (...) {
    FBL_PageFile::Close();
    throw;
  }
}

void FBL_VarCharFile::Close() {
  if (IsOpen() && OpenCount() == 1) {
    try {
      WriteMoves(true);
    } catch (...) {
      // What did not reach the disk is taken back by the repair at open.
      moves_.clear();
      moved_.clear();
      spare_.clear();
      FBL_PageFile::Close();
      throw;
    }
  }
  FBL_PageFile::Close();
}

void FBL_VarCharFile::Flush() {
  if (IsOpen()) WriteMoves(false);
  FBL_PageFile::Flush();
}

bool FBL_VarCharFile::RepairsUnnamedPages() const {
  return true;
}

void FBL_VarCharFile::WriteMoves(bool giveBack) {
  if (IsReadOnly() || (moves_.empty() && (!giveBack || spare_.empty()))) return;
  page_->Release();
  if (!moves_.empty()) {
    WriteBack(true);
    WriteBack(false);
    // Each entry is four bytes in one segment: on disk it names the old
    // page or the new one, and both are whole.
    for (const Move& m : moves_) inventory_.WriteEntries(m.logical, 1);
    WriteBack(false);
    // The old pages, named by no entry now, lose their first ids, so that
    // a repair at open never takes their old values back. That reaches the
    // disk with the next write-back of the page index; until then a repair
    // prefers the page an entry names to one of the same first id that
    // none names.
    for (const Move& m : moves_) SetFirstId(m.from, 0);
    for (const Move& m : moves_) spare_.push_back(m.from);
    moves_.clear();
    moved_.clear();
  }
  if (giveBack || spare_.size() > kKeptSpare + DataPages() / 4) GiveBackSpare();
}

void FBL_VarCharFile::GiveBackSpare() {
  std::vector<uint32_t> free;
  for (uint32_t p : spare_)
    if (p > inventoryPages_ && p <= pageCount_) free.push_back(p);
  std::sort(free.begin(), free.end());
  free.erase(std::unique(free.begin(), free.end()), free.end());
  // The last pages fill the lowest spare ones; spare pages at the end just
  // go.
  std::vector<std::pair<uint32_t, uint32_t>> fills;  // (from, to)
  uint32_t last = pageCount_;
  size_t next = 0;
  while (next < free.size()) {
    if (free.back() == last) {
      free.pop_back();
    } else {
      fills.push_back({last, free[next++]});
    }
    --last;
  }
  page_->Release();
  // The copies, whole on disk before an entry names them; then the
  // entries; only then is the file cut.
  for (const auto& [from, to] : fills) {
    CopyPhysicalPage(from, to);
    SetFirstId(to, GetFirstId(from));
  }
  WriteBack(false);
  WriteBack(true);
  for (const auto& [from, to] : fills)
    if (const uint32_t holder = inventory_.FindPhysicalPage(from))
      inventory_.SetPhysicalPage(holder, to);
  spare_.clear();
  for (uint32_t p = last + 1; p <= pageCount_; ++p) spare_.push_back(p);
  WriteBack(false);
  // The page index keeps its length (the next moved page takes the slot
  // again) and the file the bytes past its end: changing a segment's worth
  // of zeros on every flush would cost more than the pages.
  for (uint32_t p = last + 1; p <= pageCount_; ++p) SetFirstId(p, 0);
  const uint32_t length = firstPageOffset_ + last * pageSize_;
  if (length < Entry().length)
    ShortenKeepingBytes(length);
  else
    CutLength(length);
  pageCount_ = last;
  spare_.clear();
}

// The slot the last entry left keeps it on disk otherwise.
void FBL_VarCharFile::ClearSlotAfterEntries() {
  const uint32_t n = inventory_.Count();
  if (IsReadOnly() || n >= inventory_.Capacity()) return;
  const uint32_t zero = 0;
  SetPosition(firstPageOffset_ + n * 4);
  FBL_File::Write(&zero, 4);
}

void FBL_VarCharFile::ClearInventoryTail() {
  if (tailClear_ || IsReadOnly()) return;
  const uint32_t n = inventory_.Count(), capacity = inventory_.Capacity();
  if (capacity > n) {
    std::vector<uint8_t> zeros((capacity - n) * 4, 0);
    SetPosition(firstPageOffset_ + n * 4);
    FBL_File::Write(zeros.data(), uint32_t(zeros.size()));
    WriteBack(false);
  }
  tailClear_ = true;
}

bool FBL_VarCharFile::InventoryIsWhole() {
  const uint32_t inv = inventoryPages_;
  const uint32_t n = inventory_.Count();
  if (pageCount_ < inv || n != pageCount_ - inv) return false;
  std::vector<uint8_t> named(pageCount_ + 1, 0);
  for (uint32_t i = 1; i <= n; ++i) {
    const uint32_t p = inventory_.EntryAt(i) & FBL_InventarPage::kPageBits;
    if (p <= inv || p > pageCount_ || named[p]) return false;
    named[p] = 1;
  }
  // In logical order the first ids start at 1 and rise (one read of the
  // page index; the pages' counts are checked when they are selected).
  std::vector<uint32_t> ids(pageCount_, 0);
  const uint32_t have = std::min(pageIndex_->Length() / 4, pageCount_);
  if (have > 0) {
    pageIndex_->SetPosition(0);
    pageIndex_->Read(ids.data(), have * 4);
  }
  uint32_t prev = 0;
  for (uint32_t i = 1; i <= n; ++i) {
    uint32_t f = ids[(inventory_.EntryAt(i) & FBL_InventarPage::kPageBits) - 1];
    if (Foreign()) f = Swap32(f);
    if (f <= prev || (i == 1 && f != 1)) return false;
    prev = f;
  }
  return true;
}

// A flush the disk cut short can leave the length, the page index, the
// inventory and the pages each as of a different moment: the cache writes
// blocks back in its own order. The pages are what holds the values, and the
// page index says where each begins, so the logical order is rebuilt from
// them: pages by first record id, each taken when it continues the ids of
// the one before (1, then first + count) or begins inside it (a split or
// merge wrote its moved values on their new page first); of two with one
// first id, the one the inventory named first. A page without a first id
// that the inventory names right after a sound page gets the id that
// continues it. Pages that are empty, torn or not taken leave the file (the
// last page moves into their place), so that every data page is named by
// one entry again. On a read-only container only the entries in memory
// change.
void FBL_VarCharFile::RepairInventory() {
  struct Candidate {
    uint32_t phys, first, count, rank;
  };
  const uint32_t inv = inventoryPages_;
  const uint32_t none = 0xFFFFFFFFu;
  std::vector<uint32_t> rank(pageCount_ + 1, none);
  for (uint32_t i = 1; i <= inventory_.Count(); ++i) {
    const uint32_t p = inventory_.EntryAt(i) & FBL_InventarPage::kPageBits;
    if (p > inv && p <= pageCount_ && rank[p] == none) rank[p] = i;
  }
  // Every data page as the file holds it: first id, count, whether its
  // count and offsets fit.
  std::vector<uint32_t> first(pageCount_ + 1, 0), count(pageCount_ + 1, 0);
  std::vector<uint8_t> fits(pageCount_ + 1, 0);
  std::vector<uint8_t> bytes(pageSize_);
  for (uint32_t p = inv + 1; p <= pageCount_; ++p) {
    first[p] = GetFirstId(p);
    SetPosition(firstPageOffset_ + (p - 1) * pageSize_);
    FBL_File::Read(bytes.data(), pageSize_);
    fits[p] = ImageFits(bytes.data(), pageSize_, Foreign(), &count[p]);
  }
  // A page the inventory names whose first id never reached the page index
  // continues the page named before it.
  uint32_t expected = 1;
  for (uint32_t i = 1; i <= inventory_.Count(); ++i) {
    const uint32_t p = inventory_.EntryAt(i) & FBL_InventarPage::kPageBits;
    if (p <= inv || p > pageCount_ || rank[p] != i || !fits[p] ||
        count[p] == 0) {
      expected = 0;
      continue;
    }
    if (first[p] == 0 && expected != 0) {
      first[p] = expected;
      if (!IsReadOnly()) SetFirstId(p, expected);
    }
    expected = first[p] == 0 ? 0 : first[p] + count[p];
  }
  std::vector<Candidate> candidates;
  std::vector<uint32_t> dropped;
  for (uint32_t p = inv + 1; p <= pageCount_; ++p) {
    if (first[p] != 0 && fits[p] && count[p] > 0)
      candidates.push_back({p, first[p], count[p], rank[p]});
    else
      dropped.push_back(p);
  }
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) {
              return a.first != b.first ? a.first < b.first : a.rank < b.rank;
            });
  std::vector<uint32_t> entries;
  uint32_t next = 1, lastFirst = 0;
  for (const Candidate& c : candidates) {
    // A page that begins inside the one before holds values a split or
    // merge moved: it is taken, and the page before ends where it begins
    // (its count is cut when it is selected).
    if (c.first == next ||
        (lastFirst != 0 && c.first > lastFirst && c.first < next)) {
      entries.push_back(c.phys);
      lastFirst = c.first;
      next = c.first + c.count;
    } else {
      dropped.push_back(c.phys);
    }
  }
  inventory_.ReplaceEntries(entries.data(), uint32_t(entries.size()), false);
  if (IsReadOnly()) return;
  // The entries reach the disk first, naming only the pages taken and
  // nothing after them; then the other pages leave the file, as pages the
  // inventory let go of do.
  page_->Release();
  inventory_.WriteEntries(1, 0);
  tailClear_ = false;
  ClearInventoryTail();
  WriteBack(false);
  spare_ = dropped;
  GiveBackSpare();
}

void FBL_VarCharFile::SetMaxLength(uint32_t maxLength) {
  pageSize_ = PageSizeFor(maxLength);
}

uint32_t FBL_VarCharFile::PageSizeFor(uint32_t maxLength) {
  uint64_t size = 2 * uint64_t(maxLength) + 16;
  size = (size + 1023) / 1024 * 1024;
  return uint32_t(
      std::min<uint64_t>(std::max<uint64_t>(size, 1024), 0x7FFFFC00u));
}

void FBL_VarCharFile::ReadHeader() {
  uint8_t raw[8];
  SetPosition(0);
  FBL_File::Read(raw, sizeof raw);
  uint16_t inv;
  uint32_t size;
  std::memcpy(&inv, raw, 2);
  std::memcpy(&size, raw + 4, 4);
  if (Foreign()) {
    inv = Swap16(inv);
    size = Swap32(size);
  }
  inventoryPages_ = inv;
  pageSize_ = std::max<uint32_t>(size, 1024);
}

void FBL_VarCharFile::WriteHeader() {
  uint8_t raw[8] = {};
  uint16_t inv = inventoryPages_;
  uint32_t size = pageSize_;
  if (Foreign()) {
    inv = Swap16(inv);
    size = Swap32(size);
  }
  std::memcpy(raw, &inv, 2);
  std::memcpy(raw + 4, &size, 4);
  SetPosition(0);
  FBL_File::Write(raw, sizeof raw);
  headerChanged_ = 0;
}

void FBL_VarCharFile::Create() {
  FBL_EmbededFile::Create();
  FBL_EmbededFile::Open();
  try {
    inventoryPages_ = 1;
    pageCount_ = 1;
    // Header area and inventory page written out in full: a segment the
    // container reuses keeps its old bytes otherwise.
    std::vector<uint8_t> zeros(kHeaderArea + pageSize_, 0);
    SetPosition(0);
    FBL_File::Write(zeros.data(), uint32_t(zeros.size()));
    if (Length() != zeros.size())
      FBL_EmbededFile::SetLength(uint32_t(zeros.size()));
    WriteHeader();
    inventory_.Load();
    Flush();
  } catch (...) {
    FBL_EmbededFile::Close();
    throw;
  }
  FBL_EmbededFile::Close();
}

uint32_t FBL_VarCharFile::AddInventoryPage() {
  // The new inventory page keeps the bytes of the data page it was.
  tailClear_ = false;
  const uint32_t moved = uint32_t(inventoryPages_) + 1;
  const uint32_t position = FBL_PageFile::AddInventoryPage();
  SetFirstId(pageCount_, GetFirstId(moved));
  SetFirstId(moved, 0);
  return position;
}

void FBL_VarCharFile::PageMoved(uint32_t from, uint32_t to) {
  if (from != to) {
    SetFirstId(to, GetFirstId(from));
    SetFirstId(from, 0);
  }
  // from is the file's last page and is dropped next.
  TrimPageIndex(from - 1);
}

void FBL_VarCharFile::WriteBack(bool pageIndex) {
  if (IsReadOnly() || gFBL_Cache == nullptr) return;
  gFBL_Cache->FlushFile(pageIndex ? RequirePageIndex()
                                  : static_cast<FBL_File*>(this));
}

FBL_EmbededFile* FBL_VarCharFile::RequirePageIndex() {
  if (pageIndex_ == nullptr) throw xFBL_Exception(kFBL_ErrMissingObject);
  return pageIndex_;
}

uint32_t FBL_VarCharFile::GetFirstId(uint32_t physicalPage) {
  FBL_EmbededFile* index = RequirePageIndex();
  const uint32_t pos = (physicalPage - 1) * 4;
  if (physicalPage == 0 || uint64_t(pos) + 4 > index->Length()) return 0;
  uint32_t id;
  index->SetPosition(pos);
  index->Read(&id, 4);
  return Foreign() ? Swap32(id) : id;
}

void FBL_VarCharFile::SetFirstId(uint32_t physicalPage, uint32_t id) {
  FBL_EmbededFile* index = RequirePageIndex();
  if (physicalPage == 0) return;
  const uint32_t pos = (physicalPage - 1) * 4;
  const uint32_t len = index->Length();
  if (len < pos) {
    std::vector<uint8_t> zeros(pos - len, 0);
    index->SetPosition(len);
    index->Write(zeros.data(), uint32_t(zeros.size()));
  }
  const uint32_t v = Foreign() ? Swap32(id) : id;
  index->SetPosition(pos);
  index->Write(&v, 4);
}

void FBL_VarCharFile::TrimPageIndex(uint32_t pages) {
  FBL_EmbededFile* index = RequirePageIndex();
  if (index->Length() > pages * 4) index->SetLength(pages * 4);
}

uint32_t FBL_VarCharFile::RecordCount() {
  const uint32_t d = DataPages();
  if (d == 0) return 0;
  page_->SelectAndNotify(d);
  return page_->FirstRecordId() + page_->Count() - 1;
}

uint32_t FBL_VarCharFile::Read(uint32_t id, void* buffer, uint32_t bufferSize) {
  if (id == 0 || DataPages() == 0) throw xFBL_Exception(kFBL_ErrBadArgument);
  page_->FindPage(id);
  const FBL_VarCharPage::Place p = page_->Locate(id);
  if (bufferSize == 0) return 0;
  const uint32_t n = std::min(p.length, bufferSize - 1);
  auto* out = static_cast<uint8_t*>(buffer);
  std::memcpy(out, page_->Buffer() + p.start, n);
  out[n] = 0;
  return n;
}

uint32_t FBL_VarCharFile::Write(uint32_t id, const void* bytes, uint32_t n) {
  if (id == 0) throw xFBL_Exception(kFBL_ErrBadArgument);
  if (DataPages() == 0) {
    if (id != 1) throw xFBL_Exception(kFBL_ErrBadArgument);
    page_->NewPageAt(1, 1);
  } else {
    page_->FindPage(id);
  }
  const uint32_t place = page_->MakeRoom(id, n);
  if (n > 0) std::memcpy(page_->Buffer() + place, bytes, n);
  page_->MarkDirty();
  return n;
}

void FBL_VarCharFile::SetRecordCount(uint32_t n) {
  const uint32_t d = DataPages();
  if (n == 0 && d == 0) return;
  uint32_t last = 0;
  if (d > 0) {
    page_->SelectAndNotify(d);
    last = page_->FirstRecordId() + page_->Count() - 1;
  }
  if (n > last) {
    uint32_t a = n - last;
    uint32_t next = last + 1;
    if (d > 0) {
      a = page_->ExtendLastPage(a);
      next = page_->FirstRecordId() + page_->Count();
    }
    while (a > 0) {
      const uint32_t added = page_->AppendEmptyRecords(next, a);
      next += added;
      a -= added;
    }
  } else if (n < last) {
    uint32_t r = last - n;
    while ((r = page_->RemoveFromEnd(r)) != 0) {
    }
  }
}
