#include "qbx/foundation/FBL_PhysicalPage.h"

#include <cassert>
#include <cstring>
#include <vector>

#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_PageFile.h"

FBL_PhysicalPage::FBL_PhysicalPage(FBL_PageFile* file, uint16_t pageHeaderSize)
    : file_(file), pageHeaderSize_(pageHeaderSize) {}

FBL_PhysicalPage::~FBL_PhysicalPage() {
  Unpin();
}

bool FBL_PhysicalPage::PinnedAtBuffer() const {
  if (block_ == nullptr || *block_ == nullptr || buffer_ == nullptr)
    return false;
  const FBL_CacheBlock* b = *block_;
  return b->Holder() == file_ && b->Offset() <= offset_ &&
         uint64_t(offset_) + file_->PageSize() <=
             uint64_t(b->Offset()) + b->Capacity() &&
         buffer_ == b->Data() + (offset_ - b->Offset());
}

bool FBL_PhysicalPage::Foreign() const {
  return file_->Foreign();
}

void FBL_PhysicalPage::Unpin() {
  if (block_ != nullptr) {
    FBL_CacheBlock* b = *block_;
    if (b != nullptr && b->Holder() == file_) b->SetHolder(nullptr);
  }
  block_ = nullptr;
  buffer_ = nullptr;
}

void FBL_PhysicalPage::Release() {
  if (block_ != nullptr) {
    assert((buffer_ == nullptr || PinnedAtBuffer()) &&
           "a page goes back to file order in its pinned block");
    if (Foreign() && buffer_ != nullptr) SwapBeforeStore();
    Unpin();
  }
  page_ = 0;
  offset_ = 0;
}

bool FBL_PhysicalPage::SelectAndNotify(uint32_t n) {
  const bool changed = SelectPage(n);
  if (changed) Changed();
  return changed;
}

bool FBL_PhysicalPage::IsCurrent(uint32_t n) {
  return n == page_;
}

int16_t FBL_PhysicalPage::Compare() {
  return 0;
}

bool FBL_PhysicalPage::SelectPage(uint32_t n) {
  if (n == page_) return false;
  page_ = n;
  offset_ = file_->PageSize() * (n - 1) + file_->FirstPageOffset();
  if (loadOnSelect_) LoadPage(false);
  return true;
}

void FBL_PhysicalPage::AttachBuffer(uint8_t* bytes) {
  buffer_ = bytes;
}

void FBL_PhysicalPage::ReattachBuffer(uint8_t* bytes) {
  buffer_ = bytes;
}

void FBL_PhysicalPage::Changed() {}

void FBL_PhysicalPage::MarkDirty() {
  MarkDirty(buffer_, file_->PageSize(), 0);
}

void FBL_PhysicalPage::SwapAfterLoad() {}

void FBL_PhysicalPage::SwapBeforeStore() {}

void FBL_PhysicalPage::PageRewritten(uint32_t) {}

// A page must lie wholly inside its block, since page kinds address every
// byte of it through the buffer. Blocks are made of whole kilobytes, so this
// only fails for pages larger than 1024 bytes whose block was sized for some
// other access (or cut short by a neighbouring block): the file's blocks are
// then written back and dropped, and the page is asked for again.
FBL_CacheHandle FBL_PhysicalPage::PinCoveringBlock() {
  const uint32_t ps = file_->PageSize();
  auto covers = [&](FBL_CacheHandle h) {
    const FBL_CacheBlock* b = *h;
    return b->Offset() <= offset_ &&
           uint64_t(offset_) + ps <= uint64_t(b->Offset()) + b->Capacity();
  };
  if (gFBL_Cache == nullptr) throw xFBL_Exception(kFBL_ErrMissingObject);
  FBL_CacheHandle h = gFBL_Cache->GetPage(file_, offset_, ps, true);
  if (!covers(h)) {
    gFBL_Cache->FlushFile(file_);
    gFBL_Cache->DropFilePages(file_);
    h = gFBL_Cache->GetPage(file_, offset_, ps, true);
    if (!covers(h)) throw xFBL_Exception(kFBL_ErrMissingObject);
  }
  if ((*h)->Holder() == nullptr) (*h)->SetHolder(file_);
  return h;
}

void FBL_PhysicalPage::LoadPage(bool zero) {
  const uint32_t ps = file_->PageSize();
  if (page_ == 0 || page_ > file_->PageCount()) {
    Release();
    throw xFBL_SXCorrupted();
  }
  if (block_ != nullptr) {
    if (Foreign() && buffer_ != nullptr) SwapBeforeStore();
    const FBL_CacheBlock* b = *block_;
    if (!(b->Offset() <= offset_ &&
          uint64_t(offset_) + ps <= uint64_t(b->Offset()) + b->Capacity()))
      Unpin();
    else
      buffer_ = nullptr;  // the old page is in file order now
  }
  FBL_CacheHandle h;
  try {
    // On a hit this also moves the pinned block to the head of the LRU chain.
    h = PinCoveringBlock();
  } catch (...) {
    Unpin();
    page_ = 0;
    offset_ = 0;
    throw;
  }
  if (block_ != nullptr && block_ != h) Unpin();
  block_ = h;
  FBL_CacheBlock* b = *h;
  uint8_t* bytes = b->Data() + (offset_ - b->Offset());
  if (zero) std::memset(bytes, 0, ps);
  AttachBuffer(bytes);
  buffer_ = bytes;
  // A block that a raw read or write holds for the moment (its temporary
  // holder) is not pinned for the page, and would be evicted under it.
  assert(PinnedAtBuffer() && "a loaded page is pinned in its block");
  if (Foreign()) SwapAfterLoad();
}

void FBL_PhysicalPage::MarkDirty(const void* address, uint32_t length,
                                 uint32_t delta) {
  PageRewritten(page_);
  if (block_ == nullptr || length == 0) return;
  assert(PinnedAtBuffer() && "a page is marked dirty in its pinned block");
  assert(static_cast<const uint8_t*>(address) + delta >= buffer_ &&
         static_cast<const uint8_t*>(address) + delta + length <=
             buffer_ + file_->PageSize() &&
         "the dirty range lies inside the page");
  const uint32_t fileOffset =
      offset_ + uint32_t(static_cast<const uint8_t*>(address) - buffer_) +
      delta;
  gFBL_Cache->MarkDirty(block_, fileOffset, length);
  file_->CoverLength(fileOffset + length);
}

uint32_t FBL_PhysicalPage::NewPage() {
  const uint32_t n = file_->PageCount() + 1;
  file_->SetPageCount(n);
  page_ = n;
  offset_ = file_->PageSize() * (n - 1) + file_->FirstPageOffset();
  LoadPage(true);
  // The zeros count as written, so the page is in the file from now on.
  MarkDirty(buffer_, file_->PageSize(), 0);
  return n;
}

uint32_t FBL_PhysicalPage::DropLastPage() {
  const uint32_t count = file_->PageCount();
  if (count == 0) return 0;
  const uint32_t newLength =
      file_->FirstPageOffset() + (count - 1) * file_->PageSize();
  if (newLength <= file_->Entry().length)
    file_->SetLength(newLength);
  else
    file_->CutLength(newLength);
  file_->SetPageCount(count - 1);
  return count - 1;
}

void FBL_PhysicalPage::CopyPage(uint32_t from, uint32_t to) {
  const uint32_t ps = file_->PageSize();
  std::vector<uint8_t> bytes(ps);
  SelectPage(from);
  file_->SetPosition(offset_);
  file_->Read(bytes.data(), ps);
  SelectPage(to);
  file_->SetPosition(offset_);
  file_->Write(bytes.data(), ps);
}

void FBL_PhysicalPage::BinarySearch(uint32_t lo, uint32_t hi) {
  if (hi <= lo) {
    SelectAndNotify(hi);
    return;
  }
  while (lo < hi) {
    const uint32_t m = (lo + hi) / 2 + 1;
    SelectAndNotify(m);
    const int16_t c = Compare();
    if (c == 0) return;
    if (c < 0)
      hi = m - 1;
    else
      lo = m;
  }
  SelectAndNotify(hi);
}

bool FBL_PhysicalPage::HoldsBlock(const FBL_CacheBlock* block) const {
  return block_ != nullptr && *block_ == block;
}

void FBL_PhysicalPage::BlockMoved(FBL_CacheBlock* block) {
  assert(HoldsBlock(block) && "only the pinned block's move is followed");
  uint8_t* bytes = block->Data() + (offset_ - block->Offset());
  buffer_ = bytes;
  ReattachBuffer(bytes);
  assert(PinnedAtBuffer() && "a moved page stays pinned in its block");
}
