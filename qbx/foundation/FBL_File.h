// FBL_File: the abstract kernel file, a byte sequence with a logical length
// and a current position whose contents travel through the page cache.
//
// Read, ReadUntil, Write and ZeroFill go through the process-wide cache
// (gFBL_Cache), which must exist while a file is used. A file must outlive
// its cache blocks: the destructor drops them (unwritten changes are lost,
// so derived classes flush first).
//
// Errors: a short Read throws the plain integer -39 (not an xFBL_Exception);
// everything else comes from the derived class's raw operations and passes
// through unchanged. Not copyable.
#pragma once

#include <cstdint>

#include "qbx/foundation/FBL_Cache.h"

class FBL_File : public FBL_BlockLocker {
 public:
  static constexpr int kShortRead = -39;

  FBL_File();
  FBL_File(const FBL_File&) = delete;
  FBL_File& operator=(const FBL_File&) = delete;

  // Virtual slots, in order (slot 0 is FBL_BlockLocker::Notify).
  virtual ~FBL_File();       // 1
  virtual void Delete();     // 2
  virtual void Open() = 0;   // 3
  virtual void Close() = 0;  // 4
  virtual bool IsOpen();     // 5
  virtual bool IsEmpty();    // 6
  virtual uint32_t RawRead(void* buffer, uint32_t offset,
                           uint32_t count) = 0;  // 7
  virtual uint32_t RawWrite(const void* buffer, uint32_t offset,
                            uint32_t count) = 0;   // 8
  virtual void SetLength(uint32_t newLength) = 0;  // 9
  virtual uint32_t Length() = 0;                   // 10
  virtual void Flush();                            // 11
  virtual void ResetFields();                      // 12

  // Reads count bytes at the position; a short read throws -39 and leaves
  // the position unchanged.
  uint32_t Read(void* buffer, uint32_t count);
  // Reads at most count bytes, stopping after stopByte (CR takes a following
  // LF too); no error on a short read.
  uint32_t ReadUntil(void* buffer, uint32_t count, uint8_t stopByte);
  uint32_t Write(const void* source, uint32_t count);
  // Zeroes [offset, offset + count) cut at the end (count 0: to the end),
  // then flushes. Nothing at all for an empty file or an offset past the end.
  void ZeroFill(uint32_t offset, uint32_t count);
  void SetReadAhead(uint32_t begin, uint32_t end);
  void SetCacheLimit(uint32_t size);
  void SetWriteThrough(bool on);

  uint32_t GetPosition() const { return position_; }
  void SetPosition(uint32_t p) { position_ = p; }
  uint32_t OpenCount() const { return openCount_; }
  uint32_t BlockCount() const { return blockCount_; }
  FBL_CacheHandle FirstBlock() const { return firstBlock_; }
  FBL_CacheHandle LastBlock() const { return lastBlock_; }
  bool IsWriteThrough() const { return writeThrough_ != 0; }
  uint32_t WriteMissSize() const { return writeMissSize_; }

 protected:
  // Drops the file's cache blocks (no write-back).
  void DropBlocks();
  // Marks the file's cache blocks clean (their changes are given up).
  void DiscardChanges();

  uint32_t length_ = 0;
  uint32_t position_ = 0;
  uint32_t openCount_ = 0;
  FBL_CacheHandle firstBlock_ = nullptr;
  FBL_CacheHandle lastBlock_ = nullptr;
  FBL_CacheHandle currentBlock_ = nullptr;
  // The block the cache's last Prefetch found for the file: the read that
  // follows a prefetch takes it without a second search.
  mutable FBL_CacheHandle prefetchedBlock_ = nullptr;
  // The file's dirty blocks (FBL_CacheBlock::dirtyNext_), and a count that
  // grows whenever a block joins them or a block of the file is dropped: a
  // flush that sees it change looks at the list again.
  FBL_CacheBlock* dirtyFirst_ = nullptr;
  uint32_t dirtyEpoch_ = 0;
  // The root of the cache's order tree over the file's blocks (null: none).
  FBL_CacheNode* treeRoot_ = nullptr;
  uint32_t blockCount_ = 0;
  // Of those, the blocks the cache indexes under its small windows.
  uint32_t smallBlocks_ = 0;
  // Set when the cache last found a block of the file under its large
  // windows: with blocks of both widths, that width is searched first.
  mutable uint8_t largeFirst_ = 0;
  uint32_t writeMissSize_ = 0xFFFFFFFFu;
  uint8_t writeThrough_ = 0;
  uint32_t scanBegin_ = 0;
  uint32_t scanEnd_ = 0;
  uint32_t cacheLimit_ = 0;
  // Set when the file lost what it is stored in (an embedded file whose
  // container was destroyed): the cache refuses it every block (307).
  uint8_t detached_ = 0;

 private:
  friend class FBL_Cache;
  friend class FBL_CacheBlock;
  friend class FBL_CacheFileAccess;
};
