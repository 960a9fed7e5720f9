#include "qbx/foundation/FBL_PageFile.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_ByteOrder.h"
#include "qbx/foundation/FBL_DataFile.h"
#include "qbx/foundation/FBL_Exception.h"

// Paged-file layout (every number in the container's byte order):
//
//   [0, first page offset)               header area, the subclass's
//   first page offset + (p - 1) * S      physical page p (p >= 1), S bytes
//   physical pages 1 .. I                the inventory
//   physical pages I + 1 .. page count   data pages
//
// First page offset and S are 1024 unless the subclass sets others; the
// page count is (file length - first page offset) / S.
//
// The inventory is one u32 entry per logical page, entry i at
// first page offset + (i - 1) * 4, running on across the I inventory pages
// (S / 4 entries a page), so the number of logical pages is page count - I:
//   bits 0..29  physical page holding the logical page (1 .. page count)
//   bit 30      the page starts a run of pages sharing one key (with bit 31)
//   bit 31      the page belongs to such a run

using namespace fbl_bytes;

// ---------------------------------------------------------------------------
// FBL_InventarPage

FBL_InventarPage::FBL_InventarPage(FBL_PageFile* file)
    : FBL_PhysicalPage(file, 0) {
  loadOnSelect_ = 0;
}

FBL_InventarPage::~FBL_InventarPage() {
  delete entries_;
}

uint32_t FBL_InventarPage::Capacity() const {
  return entries_ == nullptr ? 0 : entries_->Capacity();
}

void FBL_InventarPage::BadPosition() {
  throw xFBL_SXCorrupted();
}

const uint32_t* FBL_InventarPage::Entries() const {
  return entries_ == nullptr ? nullptr : entries_->Begin();
}

void FBL_InventarPage::ReplaceEntries(const uint32_t* entries, uint32_t n,
                                      bool write) {
  if (entries_ == nullptr || n > Capacity()) throw xFBL_SXCorrupted();
  std::copy(entries, entries + n, entries_->Begin());
  entries_->Truncate(n);
  if (write) WriteEntries(1, 0);
}

void FBL_InventarPage::Load() {
  delete entries_;
  entries_ = nullptr;
  // Inventory pages lie inside the file; this also bounds the entry array
  // by the file's size whatever the header claims.
  if (file_->InventoryPages() > file_->PageCount()) throw xFBL_SXCorrupted();
  const uint32_t capacity = (file_->PageSize() / 4) * file_->InventoryPages();
  entries_ = new FBL_ArraySet(capacity);
  ReadEntries();
}

void FBL_InventarPage::ReadEntries() {
  const uint32_t pages = file_->PageCount();
  const uint32_t inv = file_->InventoryPages();
  if (entries_ == nullptr) throw xFBL_Exception(kFBL_ErrBadArgument);
  if (inv > pages) throw xFBL_SXCorrupted();
  uint32_t n = pages == 0 ? 0 : pages - inv;
  if (n > Capacity()) {
    if (!file_->RepairsUnnamedPages()) throw xFBL_SXCorrupted();
    n = Capacity();
  }
  entries_->Truncate(0);
  if (n == 0) return;
  file_->SetPosition(file_->FirstPageOffset());
  file_->Read(entries_->Begin(), n * 4);
  if (Foreign())
    for (uint32_t k = 0; k < n; ++k)
      entries_->Begin()[k] = Swap32(entries_->Begin()[k]);
  entries_->Truncate(n);
}

void FBL_InventarPage::WriteEntries(uint32_t position, uint32_t count) {
  const uint32_t total = Count();
  if (position == 0 || position > total) return;
  if (count == 0 || position - 1 + count > total) count = total - position + 1;
  const uint32_t* first = entries_->Begin() + (position - 1);
  file_->SetPosition(file_->FirstPageOffset() + (position - 1) * 4);
  if (Foreign()) {
    std::vector<uint32_t> copy(first, first + count);
    for (uint32_t& v : copy) v = Swap32(v);
    file_->Write(copy.data(), count * 4);
  } else {
    file_->Write(first, count * 4);
  }
}

uint32_t FBL_InventarPage::PhysicalPageOf(uint32_t i) {
  const uint32_t p = At(i) & kPageBits;
  // Logical pages live on data pages only: an entry naming an inventory
  // page would let page writes overwrite the inventory.
  if (p <= file_->InventoryPages() || p > file_->PageCount())
    throw xFBL_SXCorrupted();
  return p;
}

uint32_t FBL_InventarPage::FindPhysicalPage(uint32_t p) const {
  const uint32_t n = Count();
  for (uint32_t k = 0; k < n; ++k)
    if (((*entries_)[k] & kPageBits) == p) return k + 1;
  return 0;
}

void FBL_InventarPage::SetPhysicalPage(uint32_t i, uint32_t p) {
  RepointInMemory(i, p);
  WriteEntries(i, 1);
}

void FBL_InventarPage::RepointInMemory(uint32_t i, uint32_t p) {
  uint32_t& e = At(i);
  e = (e & ~kPageBits) | (p & kPageBits);
}

bool FBL_InventarPage::IsInRun(uint32_t i) {
  return (At(i) & kInRun) != 0;
}

bool FBL_InventarPage::IsRunStart(uint32_t i) {
  return (At(i) & kRunStart) != 0;
}

void FBL_InventarPage::MarkInRun(uint32_t i) {
  At(i) |= kInRun;
  WriteEntries(i, 1);
}

void FBL_InventarPage::MarkRunStart(uint32_t i) {
  At(i) |= kInRun | kRunStart;
  WriteEntries(i, 1);
}

uint32_t FBL_InventarPage::RunStart(uint32_t i) {
  for (uint32_t k = i; k >= 1; --k) {
    const uint32_t e = At(k);
    if ((e & kInRun) == 0) return 0;
    if ((e & kRunStart) != 0) return k;
  }
  return 0;
}

uint32_t FBL_InventarPage::NextRunBoundary(uint32_t i) {
  const uint32_t n = Count();
  for (uint32_t k = i; k < n; ++k) {
    const uint32_t e = (*entries_)[k];
    if ((e & kInRun) == 0 || (e & kRunStart) != 0) return k;
  }
  return n;
}

void FBL_InventarPage::InsertEntry(uint32_t i, uint32_t entry) {
  if (entries_ == nullptr)
    throw xFBL_Exception(kFBL_ErrBadArgument);  // not loaded
  if (i == 0 || i > Count() + 1) throw xFBL_SXCorrupted();
  if (Count() >= Capacity()) {
    const uint32_t position = file_->AddInventoryPage();
    if (position == 0) throw xFBL_SXCorrupted();
    file_->SetInventoryPages(uint16_t(file_->InventoryPages() + 1));
    file_->WriteHeader();
    entries_->SetCapacity((file_->PageSize() / 4) * file_->InventoryPages());
    SetPhysicalPage(position, file_->PageCount());
  }
  entries_->InsertAt(i - 1, entry);
  WriteEntries(i, 0);
}

void FBL_InventarPage::RemoveEntry(uint32_t i) {
  const uint32_t e = At(i);
  entries_->RemoveAt(i, 1);
  const uint32_t n = Count();
  if ((e & kRunStart) != 0 && i <= n) {
    if (NextRunBoundary(i) != i)
      At(i) |= kInRun | kRunStart;
    else
      At(i) &= kPageBits;
  } else if ((e & kRunStart) == 0 && (e & kInRun) != 0 && i >= 2 &&
             (At(i - 1) & kRunStart) != 0 &&
             (i > n || (At(i) & kInRun) == 0 || (At(i) & kRunStart) != 0)) {
    At(i - 1) &= kPageBits;
    WriteEntries(i - 1, 1);
  }
  WriteEntries(i, 0);
  if (n <= uint32_t(file_->InventoryPages() - 1) * (file_->PageSize() / 4))
    ShrinkInventory();
}

void FBL_InventarPage::ShrinkInventory() {
  const uint32_t inv = file_->InventoryPages();
  if (inv < 2) return;
  const uint32_t last = file_->PageCount();
  file_->CopyPhysicalPage(last, inv);
  file_->SetInventoryPages(uint16_t(inv - 1));
  file_->WriteHeader();
  entries_->SetCapacity((file_->PageSize() / 4) * (inv - 1));
  const uint32_t position = FindPhysicalPage(last);
  if (position != 0) SetPhysicalPage(position, inv);
  file_->PageMoved(last, inv);
  DropLastPage();
}

bool FBL_InventarPage::CheckOrder(double percent) const {
  // n * (100 - percent) / 100 rather than n * (1 - percent / 100): the
  // latter makes 10 entries at 80 % allow 1.999... descents instead of 2.
  const double limit = double(Count()) * (100.0 - percent) / 100.0;
  // The count only grows along the entries: more than the limit in all of
  // them is more than the limit at some entry.
  return !(double(Descents()) > limit);
}

// The loops over all entries run in strides of a fixed length, which the
// compiler turns into vector code; the rest is done one entry at a time.
namespace {
constexpr uint32_t kStride = 64;
}

uint32_t FBL_InventarPage::Descents() const {
  const uint32_t n = Count();
  if (n < 2) return 0;
  const uint32_t* e = entries_->Begin();
  uint32_t descents = 0;
  uint32_t k = 1;
  for (; k + kStride <= n; k += kStride) {
    const uint32_t* s = e + k;
    const uint32_t* before = s - 1;
    uint32_t d = 0;
    // Page numbers have 30 bits: compared as signed numbers (the vector
    // code has no unsigned compare).
    for (uint32_t j = 0; j < kStride; ++j)
      d += int32_t(s[j] & kPageBits) < int32_t(before[j] & kPageBits) ? 1u : 0u;
    descents += d;
  }
  for (; k < n; ++k)
    descents += (e[k] & kPageBits) < (e[k - 1] & kPageBits) ? 1u : 0u;
  return descents;
}

bool FBL_InventarPage::CoversDataPages() const {
  const uint32_t n = Count();
  const uint32_t inv = file_->InventoryPages();
  const uint32_t pages = file_->PageCount();
  if (pages < inv || n != pages - inv) return false;
  if (n == 0) return true;
  const uint32_t* e = entries_->Begin();
  const uint32_t first = inv + 1;
  // One pass marks the entries by physical page; an entry past the last
  // page marks the slot after it (pages + 1), one below the first marks a
  // slot below it. n entries inside, each naming its own page, are every
  // data page once: a page named twice leaves another unnamed.
  std::vector<uint8_t> named(pages + 2u, 0);
  uint8_t* byPage = named.data();
  const uint32_t past = pages + 1;
  auto mark = [byPage, past](uint32_t entry) {
    byPage[std::min(entry & kPageBits, past)] = 1;
  };
  const uint32_t* const end = e + n;
  for (; end - e >= 8; e += 8) {
    mark(e[0]);
    mark(e[1]);
    mark(e[2]);
    mark(e[3]);
    mark(e[4]);
    mark(e[5]);
    mark(e[6]);
    mark(e[7]);
  }
  for (; e < end; ++e) mark(*e);
  if (byPage[past] != 0 || std::memchr(byPage, 1, first) != nullptr)
    return false;
  return std::memchr(byPage + first, 0, n) == nullptr;
}

// ---------------------------------------------------------------------------
// FBL_PageFile

FBL_PageFile::FBL_PageFile(FBL_DataFile* container, uint32_t idNumber,
                           uint32_t highHalf)
    : FBL_EmbededFile(container, idNumber, highHalf), inventory_(this) {
  // The page object lets go of its block when the cache must drop it.
  SetAcceptsDrop(true);
}

FBL_PageFile::~FBL_PageFile() = default;

bool FBL_PageFile::Foreign() const {
  return container_ && container_->Swapped();
}

void FBL_PageFile::Open() {
  const bool wasOpen = IsOpen();
  FBL_EmbededFile::Open();
  if (!IsOpen() || wasOpen) return;
  try {
    ReadHeader();
    if (pageSize_ == 0) throw xFBL_SXCorrupted();
    const uint32_t len = Length();
    pageCount_ =
        len < firstPageOffset_ ? 0 : (len - firstPageOffset_) / pageSize_;
    inventory_.Load();
  } catch (...) {
    FBL_EmbededFile::Close();
    throw;
  }
}

void FBL_PageFile::Close() {
  if (!IsOpen()) return;
  if (headerChanged_) {
    WriteHeader();
    headerChanged_ = 0;
  }
  inventory_.Release();
  // A page left pinned after the last close would stay in machine order,
  // and its holder may be gone before the cache writes the block back.
  if (OpenCount() == 1) {
    if (FBL_PhysicalPage* page = PageObject()) page->Release();
  }
  FBL_EmbededFile::Close();
}

// The pinned page goes to file order around the write-back of its block
// (ForwardBlockEvent), whoever writes the block back.
void FBL_PageFile::Flush() {
  FBL_EmbededFile::Flush();
}

void FBL_PageFile::CopyPhysicalPage(uint32_t from, uint32_t to) {
  if (FBL_PhysicalPage* own = PageObject()) own->PageRewritten(to);
  FBL_PhysicalPage* page = Foreign() ? PageObject() : nullptr;
  const bool swap = page != nullptr && page->Buffer() != nullptr &&
                    (page->CurrentPage() == from || page->CurrentPage() == to);
  if (swap) page->SwapBeforeStore();
  // The page is in file order already: a write-back meanwhile takes it so.
  struct InFileOrder {
    uint8_t& flag;
    uint8_t old;
    ~InFileOrder() { flag = old; }
  } inFileOrder{pageInFileOrder_, pageInFileOrder_};
  if (swap) pageInFileOrder_ = 1;
  try {
    inventory_.CopyPage(from, to);
  } catch (...) {
    if (swap) page->SwapAfterLoad();
    throw;
  }
  if (swap) page->SwapAfterLoad();
}

uint32_t FBL_PageFile::AddInventoryPage() {
  const uint32_t target = pageCount_ + 1;
  const uint32_t p = uint32_t(inventoryPages_) + 1;
  const uint32_t position = inventory_.FindPhysicalPage(p);
  pageCount_ = target;
  CopyPhysicalPage(p, target);
  return position;
}

void FBL_PageFile::PageMoved(uint32_t, uint32_t) {}

bool FBL_PageFile::RepairsUnnamedPages() const {
  return false;
}

void FBL_PageFile::CoverLength(uint32_t end) {
  if (end > length_) length_ = end;
}

void FBL_PageFile::CutLength(uint32_t n) {
  if (n >= length_) return;
  length_ = n;
  TrimBlocks(n);
}

void FBL_PageFile::Notify(int event, FBL_CacheBlock* block) {
  ForwardBlockEvent(event, block);
}

void FBL_PageFile::ForwardBlockEvent(int event, FBL_CacheBlock* block) {
  FBL_PhysicalPage* page = PageObject();
  if (event == kBlockWritten) {
    if (storing_ != block) return;
    storing_ = nullptr;
    if (page != nullptr && page->HoldsBlock(block) && page->Buffer() != nullptr)
      page->SwapAfterLoad();
    return;
  }
  assert((block->Holder() != this ||
          (page != nullptr && page->HoldsBlock(block))) &&
         "the page file holds only its page object's pinned block");
  if (page == nullptr || !page->HoldsBlock(block)) return;
  if (event == kBlockMoved) {
    page->BlockMoved(block);
  } else if (event == kBlockDropped) {
    // Dropped in the middle of its own write-back: back to machine order
    // first, Release converts it once.
    if (storing_ == block) {
      storing_ = nullptr;
      if (page->Buffer() != nullptr) page->SwapAfterLoad();
    }
    page->Release();
    assert(block->Holder() == nullptr && "a dropped block is unpinned");
  } else if (event == kBlockWriting) {
    if (!Foreign() || page->Buffer() == nullptr || pageInFileOrder_ || storing_)
      return;
    page->SwapBeforeStore();
    storing_ = block;
  }
}
