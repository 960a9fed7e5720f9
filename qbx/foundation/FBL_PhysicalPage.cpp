#include "qbx/foundation/FBL_PhysicalPage.h"

#include <cstring>
#include <vector>

#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_PageFile.h"

FBL_PhysicalPage::FBL_PhysicalPage(FBL_PageFile* file, uint16_t pageHeaderSize)
    : mFile(file), mPageHeaderSize(pageHeaderSize) {}

FBL_PhysicalPage::~FBL_PhysicalPage() { Unpin(); }

bool FBL_PhysicalPage::Foreign() const { return mFile->Foreign(); }

void FBL_PhysicalPage::Unpin() {
  if (mBlock != nullptr) {
    FBL_CacheBlock* b = *mBlock;
    if (b != nullptr && b->Holder() == mFile) b->SetHolder(nullptr);
  }
  mBlock = nullptr;
  mBuffer = nullptr;
}

void FBL_PhysicalPage::Release() {
  if (mBlock != nullptr) {
    if (Foreign() && mBuffer != nullptr) SwapBeforeStore();
    Unpin();
  }
  mPage = 0;
  mOffset = 0;
}

bool FBL_PhysicalPage::SelectAndNotify(uint32_t n) {
  const bool changed = SelectPage(n);
  if (changed) Changed();
  return changed;
}

bool FBL_PhysicalPage::IsCurrent(uint32_t n) { return n == mPage; }

int16_t FBL_PhysicalPage::Compare() { return 0; }

bool FBL_PhysicalPage::SelectPage(uint32_t n) {
  if (n == mPage) return false;
  mPage = n;
  mOffset = mFile->PageSize() * (n - 1) + mFile->FirstPageOffset();
  if (mLoadOnSelect) LoadPage(false);
  return true;
}

void FBL_PhysicalPage::AttachBuffer(uint8_t* bytes) { mBuffer = bytes; }

void FBL_PhysicalPage::ReattachBuffer(uint8_t* bytes) { mBuffer = bytes; }

void FBL_PhysicalPage::Changed() {}

void FBL_PhysicalPage::MarkDirty() { MarkDirty(mBuffer, mFile->PageSize(), 0); }

void FBL_PhysicalPage::SwapAfterLoad() {}

void FBL_PhysicalPage::SwapBeforeStore() {}

// A page must lie wholly inside its block, since page kinds address every
// byte of it through the buffer. Blocks are made of whole kilobytes, so this
// only fails for pages larger than 1024 bytes whose block was sized for some
// other access (or cut short by a neighbouring block): the file's blocks are
// then written back and dropped, and the page is asked for again.
FBL_CacheHandle FBL_PhysicalPage::PinCoveringBlock() {
  const uint32_t ps = mFile->PageSize();
  auto covers = [&](FBL_CacheHandle h) {
    const FBL_CacheBlock* b = *h;
    return b->Offset() <= mOffset &&
           uint64_t(mOffset) + ps <= uint64_t(b->Offset()) + b->Capacity();
  };
  if (gFBL_Cache == nullptr) throw xFBL_Exception(kFBL_ErrMissingObject);
  FBL_CacheHandle h = gFBL_Cache->GetPage(mFile, mOffset, ps, true);
  if (!covers(h)) {
    gFBL_Cache->FlushFile(mFile);
    gFBL_Cache->DropFilePages(mFile);
    h = gFBL_Cache->GetPage(mFile, mOffset, ps, true);
    if (!covers(h)) throw xFBL_Exception(kFBL_ErrMissingObject);
  }
  if ((*h)->Holder() == nullptr) (*h)->SetHolder(mFile);
  return h;
}

void FBL_PhysicalPage::LoadPage(bool zero) {
  const uint32_t ps = mFile->PageSize();
  if (mPage == 0 || mPage > mFile->PageCount()) {
    Release();
    throw xFBL_SXCorrupted();
  }
  if (mBlock != nullptr) {
    if (Foreign() && mBuffer != nullptr) SwapBeforeStore();
    const FBL_CacheBlock* b = *mBlock;
    if (!(b->Offset() <= mOffset &&
          uint64_t(mOffset) + ps <= uint64_t(b->Offset()) + b->Capacity()))
      Unpin();
    else
      mBuffer = nullptr;  // the old page is in file order now
  }
  FBL_CacheHandle h;
  try {
    // On a hit this also moves the pinned block to the head of the LRU chain.
    h = PinCoveringBlock();
  } catch (...) {
    Unpin();
    mPage = 0;
    mOffset = 0;
    throw;
  }
  if (mBlock != nullptr && mBlock != h) Unpin();
  mBlock = h;
  FBL_CacheBlock* b = *h;
  uint8_t* bytes = b->Data() + (mOffset - b->Offset());
  if (zero) std::memset(bytes, 0, ps);
  AttachBuffer(bytes);
  mBuffer = bytes;
  if (Foreign()) SwapAfterLoad();
}

void FBL_PhysicalPage::MarkDirty(const void* address, uint32_t length,
                                 uint32_t delta) {
  if (mBlock == nullptr || length == 0) return;
  const uint32_t fileOffset =
      mOffset + uint32_t(static_cast<const uint8_t*>(address) - mBuffer) + delta;
  gFBL_Cache->MarkDirty(mBlock, fileOffset, length);
  mFile->CoverLength(fileOffset + length);
}

uint32_t FBL_PhysicalPage::NewPage() {
  const uint32_t n = mFile->PageCount() + 1;
  mFile->SetPageCount(n);
  mPage = n;
  mOffset = mFile->PageSize() * (n - 1) + mFile->FirstPageOffset();
  LoadPage(true);
  // The zeros count as written, so the page is in the file from now on.
  MarkDirty(mBuffer, mFile->PageSize(), 0);
  return n;
}

uint32_t FBL_PhysicalPage::DropLastPage() {
  const uint32_t count = mFile->PageCount();
  if (count == 0) return 0;
  const uint32_t newLength =
      mFile->FirstPageOffset() + (count - 1) * mFile->PageSize();
  if (newLength <= mFile->Entry().length)
    mFile->SetLength(newLength);
  else
    mFile->CutLength(newLength);
  mFile->SetPageCount(count - 1);
  return count - 1;
}

void FBL_PhysicalPage::CopyPage(uint32_t from, uint32_t to) {
  const uint32_t ps = mFile->PageSize();
  std::vector<uint8_t> bytes(ps);
  SelectPage(from);
  mFile->SetPosition(mOffset);
  mFile->Read(bytes.data(), ps);
  SelectPage(to);
  mFile->SetPosition(mOffset);
  mFile->Write(bytes.data(), ps);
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
  return mBlock != nullptr && *mBlock == block;
}

void FBL_PhysicalPage::BlockMoved(FBL_CacheBlock* block) {
  uint8_t* bytes = block->Data() + (mOffset - block->Offset());
  mBuffer = bytes;
  ReattachBuffer(bytes);
}
