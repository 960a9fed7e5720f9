/*
 * Carries sequential reads and writes of a file through the process-wide page cache, and keeps the
 * position and length that go with them. Derived classes supply the raw transfers and the real
 * length. Reading, writing and zeroing throw 308 when there is no cache, while flushing, dropping
 * blocks and the settings do without one, so a file can still be destroyed after the cache is
 * gone.
 */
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

FBL_File::~FBL_File() {
  DropBlocks();
}

void FBL_File::DropBlocks() {
  if (gFBL_Cache && firstBlock_) gFBL_Cache->DropFilePages(this);
  currentBlock_ = prefetchedBlock_ = nullptr;
}

void FBL_File::DiscardChanges() {
  // The list head is read afresh on each pass, so the loop ends only because SetClean takes the
  // block off the dirty list.
  while (FBL_CacheBlock* b = dirtyFirst_) {
    b->SetClean();
    // From at the capacity and to at 0 describe an empty dirty range.
    b->dirtyFrom_ = b->capacity_;
    b->dirtyTo_ = 0;
  }
}

void FBL_File::Delete() {
  DropBlocks();
}

bool FBL_File::IsOpen() {
  return openCount_ > 0;
}

bool FBL_File::IsEmpty() {
  return Length() == 0;
}

void FBL_File::Flush() {
  if (gFBL_Cache) gFBL_Cache->FlushFile(this);
}

void FBL_File::ResetFields() {
  // Only the links to cache blocks are cleared here; no block is written or dropped.
  length_ = 0;
  position_ = 0;
  openCount_ = 0;
  firstBlock_ = lastBlock_ = currentBlock_ = prefetchedBlock_ = nullptr;
  dirtyFirst_ = nullptr;
  treeRoot_ = nullptr;
  blockCount_ = 0;
  smallBlocks_ = 0;
  largeFirst_ = 0;
  writeMissSize_ = 0xFFFFFFFFu;
  writeThrough_ = 0;
  scanBegin_ = scanEnd_ = 0;
  cacheLimit_ = 0;
}

// The new position is taken from the one the call started at: making room
// in the cache may write other files back, and a files table written back
// meanwhile moves its own position.
uint32_t FBL_File::Read(void* buffer, uint32_t count) {
  uint32_t at = position_;
  uint32_t got = Cache().ReadCached(this, at, count, buffer);
  if (got < count) {
    position_ = at;
    throw kShortRead;
  }
  position_ = at + count;
  return count;
}

uint32_t FBL_File::ReadUntil(void* buffer, uint32_t count, uint8_t stopByte) {
  uint32_t at = position_;
  uint32_t got = Cache().ReadCached(this, at, count, buffer, stopByte);
  position_ = at + got;
  return got;
}

uint32_t FBL_File::Write(const void* source, uint32_t count) {
  uint32_t at = position_;
  uint32_t put = Cache().WriteCached(this, at, count, source);
  position_ = at + count;
  // Writing 20 bytes at 90 in a file of 100 makes the length 110; at 10 it stays 100.
  if (position_ > Length()) length_ = position_;
  return put;
}

void FBL_File::ZeroFill(uint32_t offset, uint32_t count) {
  if (length_ == 0 || offset > length_) return;
  FBL_Cache& cache = Cache();
  // Comparing count with what is left avoids overflow in offset + count: with length 100 and
  // offset 40, a huge count ends at 100.
  uint32_t end =
      (count == 0 || count > length_ - offset) ? length_ : offset + count;
  while (offset < end) {
    FBL_CacheBlock* b = *cache.GetPage(this, offset, end - offset, true);
    uint32_t start = offset - b->Offset();
    uint32_t n = std::min(b->Capacity() - start, end - offset);
    if (start > b->Valid()) {  // never let unread cache memory count as data
      // With 100 valid bytes and a start of 300, bytes 100 to 299 are cleared and marked dirty
      // first.
      std::memset(b->Data() + b->Valid(), 0, start - b->Valid());
      cache.MarkDirty(b->Handle(), b->Offset() + b->Valid(),
                      start - b->Valid());
    }
    std::memset(b->Data() + start, 0, n);
    cache.MarkDirty(b->Handle(), offset, n);
    offset += n;
  }
  Flush();
}

void FBL_File::SetReadAhead(uint32_t begin, uint32_t end) {
  scanBegin_ = begin;
  scanEnd_ = end;
}

void FBL_File::SetCacheLimit(uint32_t size) {
  cacheLimit_ = gFBL_Cache ? std::min(size, gFBL_Cache->UsableSize()) : size;
}

void FBL_File::SetWriteThrough(bool on) {
  // Changes cached before the switch are written out now.
  if (!writeThrough_ && on && gFBL_Cache) gFBL_Cache->FlushFile(this);
  writeThrough_ = on ? 1 : 0;
}
