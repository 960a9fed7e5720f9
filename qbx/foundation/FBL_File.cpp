#include "qbx/foundation/FBL_File.h"

#include <algorithm>
#include <cstring>

#include "qbx/foundation/FBL_Exception.h"


namespace {
FBL_Cache& Cache() {
  if (!gFBL_Cache) throw xFBL_Exception(kFBL_ErrMissingObject, "no page cache");
  return *gFBL_Cache;
}
}  // namespace

FBL_File::FBL_File() = default;

FBL_File::~FBL_File() { DropBlocks(); }

void FBL_File::DropBlocks() {
  if (gFBL_Cache && mFirstBlock) gFBL_Cache->DropFilePages(this);
  mCurrentBlock = nullptr;
}

void FBL_File::Delete() { DropBlocks(); }

bool FBL_File::IsOpen() { return mOpenCount > 0; }

bool FBL_File::IsEmpty() { return Length() == 0; }

void FBL_File::Flush() {
  if (gFBL_Cache) gFBL_Cache->FlushFile(this);
}

void FBL_File::ResetFields() {
  mLength = 0;
  mPosition = 0;
  mOpenCount = 0;
  mFirstBlock = mLastBlock = mCurrentBlock = nullptr;
  mBlockCount = 0;
  mWriteMissSize = 0xFFFFFFFFu;
  mWriteThrough = 0;
  mScanBegin = mScanEnd = 0;
  mCacheLimit = 0;
}

// The new position is taken from the one the call started at: making room
// in the cache may write other files back, and a files table written back
// meanwhile moves its own position.
uint32_t FBL_File::Read(void* buffer, uint32_t count) {
  uint32_t at = mPosition;
  uint32_t got = Cache().ReadCached(this, at, count, buffer);
  if (got < count) {
    mPosition = at;
    throw kShortRead;
  }
  mPosition = at + count;
  return count;
}

uint32_t FBL_File::ReadUntil(void* buffer, uint32_t count, uint8_t stopByte) {
  uint32_t at = mPosition;
  uint32_t got = Cache().ReadCached(this, at, count, buffer, stopByte);
  mPosition = at + got;
  return got;
}

uint32_t FBL_File::Write(const void* source, uint32_t count) {
  uint32_t at = mPosition;
  uint32_t put = Cache().WriteCached(this, at, count, source);
  mPosition = at + count;
  if (mPosition > Length()) mLength = mPosition;
  return put;
}

void FBL_File::ZeroFill(uint32_t offset, uint32_t count) {
  if (mLength == 0 || offset > mLength) return;
  FBL_Cache& cache = Cache();
  uint32_t end = (count == 0 || count > mLength - offset) ? mLength : offset + count;
  while (offset < end) {
    FBL_CacheBlock* b = *cache.GetPage(this, offset, end - offset, true);
    uint32_t start = offset - b->Offset();
    uint32_t n = std::min(b->Capacity() - start, end - offset);
    if (start > b->Valid()) {  // never let unread cache memory count as data
      std::memset(b->Data() + b->Valid(), 0, start - b->Valid());
      cache.MarkDirty(b->Handle(), b->Offset() + b->Valid(), start - b->Valid());
    }
    std::memset(b->Data() + start, 0, n);
    cache.MarkDirty(b->Handle(), offset, n);
    offset += n;
  }
  Flush();
}

void FBL_File::SetReadAhead(uint32_t begin, uint32_t end) {
  mScanBegin = begin;
  mScanEnd = end;
}

void FBL_File::SetCacheLimit(uint32_t size) {
  mCacheLimit = gFBL_Cache ? std::min(size, gFBL_Cache->UsableSize()) : size;
}

void FBL_File::SetWriteThrough(bool on) {
  if (!mWriteThrough && on && gFBL_Cache) gFBL_Cache->FlushFile(this);
  mWriteThrough = on ? 1 : 0;
}
