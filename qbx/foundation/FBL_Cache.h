// The kernel's one process-wide page cache.
//
// FBL_Cache owns one allocation of the size given to FBL_CreateCache and
// carves its first usable-size bytes into movable blocks, each holding a run
// of whole 1024-byte granules of one FBL_File. It keeps them on an LRU chain,
// writes changed bytes back lazily and makes room by evicting, by shrinking
// the size of new blocks and by compacting its memory.
//
// Accounting: a block occupies its data size + 64 bytes of cache memory and
// the handle table has usable-size / 1088 slots, whatever the size of the
// C++ header objects is on the build's machine; the headers themselves live
// in a side pool of the cache, so they never move and stay valid across a
// compaction (only the data moves).
//
// Callers keep handles (FBL_CacheHandle, the address of a handle-table slot)
// across cache calls, never data addresses: a compaction moves data and
// tells a block's holder (FBL_BlockLocker::Notify, event 1).
//
// Errors: xFBL_Exception 308 when no room can be made for a block; errors of
// a file's Open, RawRead, RawWrite and Close pass through unchanged (a block
// whose write-back failed stays dirty). The destructor swallows every error
// of its final flush. Not thread-safe: the kernel's rules allow one thread in
// the cache at a time.
#pragma once

#include <algorithm>
#include <cstdint>

class FBL_File;
class FBL_CacheBlock;
class FBL_Cache;
struct FBL_CacheNode;

using FBL_CacheHandle = FBL_CacheBlock**;

// Holder interface of cache blocks. Every file class derives from it.
// A held block is not chosen for eviction; when every block is held and room
// is still needed, only a block whose holder accepts drops (AcceptsDrop) is
// taken away, after Notify(2, block); otherwise the cache throws 308.
class FBL_BlockLocker {
 public:
  enum {
    kBlockMoved = 1,
    kBlockDropped = 2,
    kBlockWriting = 3,
    kBlockWritten = 4
  };

  // event 1: the block's data moved (block->Data() is the new address);
  // event 2: the block is being dropped;
  // event 3: the block's dirty bytes are about to be written to its file
  // (whoever flushes: the file, FlushAll, an eviction, the cache's
  // destructor); the bytes must then be in the file's form;
  // event 4: that write ended (also when it failed).
  // Events 3 and 4 come in pairs, only to the holder the block had when the
  // write began. Does nothing here.
  virtual void Notify(int event, FBL_CacheBlock* block);

  // True for holders whose Notify(2) really lets go of the block (page
  // files that forward it to their page object).
  bool AcceptsDrop() const { return acceptsDrop_; }

 protected:
  FBL_BlockLocker() = default;
  ~FBL_BlockLocker() = default;
  void SetAcceptsDrop(bool on) { acceptsDrop_ = on; }

 private:
  bool acceptsDrop_ = false;
};

// Header of one cache block (free or in use). Owned by the cache; the
// headers lie in a pool, each on lines of its own.
class alignas(64) FBL_CacheBlock {
 public:
  uint8_t* Data() const { return data_; }
  uint32_t Offset() const { return offset_; }
  uint32_t Valid() const { return valid_; }
  uint32_t Capacity() const { return capacity_; }
  bool Dirty() const { return dirty_ != 0; }
  uint32_t DirtyFrom() const { return dirtyFrom_; }
  uint32_t DirtyTo() const { return dirtyTo_; }
  FBL_File* File() const { return file_; }
  FBL_BlockLocker* Holder() const { return holder_; }
  // Pins the block (null unpins). The holder's Notify hears of moves/drops.
  void SetHolder(FBL_BlockLocker* h) { holder_ = h; }
  FBL_CacheHandle Handle() const { return handle_; }
  // Next block of the same file, by offset.
  FBL_CacheHandle FileNext() const { return fileNext_; }
  FBL_CacheHandle FilePrev() const { return filePrev_; }

 private:
  friend class FBL_Cache;
  friend class FBL_File;

  void Load();
  void WriteBack();
  // dirty_ set and the block on its file's dirty list, or neither.
  void SetDirty();
  void SetClean();

  // The header's three 64-byte lines each serve one kind of work. First
  // what a lookup reads (the window index's chains, the range, the handle)
  // and a hit reads next.
  FBL_File* file_ = nullptr;
  FBL_CacheHandle handle_ = nullptr;
  // Chains of the cache's window index (FBL_Cache::Covering): link k
  // belongs to the chain of the k-th 64 KiB window the block's range
  // touches (a block spans at most two).
  FBL_CacheBlock* windowNext_[2] = {nullptr, nullptr};
  uint32_t offset_ = 0, capacity_ = 0, valid_ = 0;
  uint32_t windowBucket0_ = 0;  // the bucket that link 0 belongs to
  uint8_t* data_ = nullptr;
  uint8_t dirty_ = 0;
  // Set while Load's raw read fills the block; a write that reached the
  // file meanwhile (bypassing the block) makes Load read again.
  uint8_t loading_ = 0;
  uint8_t changedWhileLoading_ = 0;
  // Then the memory's bookkeeping: address order, the free lists, the
  // holder that eviction looks at.
  int32_t size_ = 0;   // accounted bytes, header included; < 0 free
  uint32_t base_ = 0;  // accounted address: offset into cache memory
  FBL_CacheBlock* next_ = nullptr;  // neighbours in address order
  FBL_CacheBlock* prev_ = nullptr;
  FBL_CacheBlock* freeLarger_ = nullptr;  // free list links
  FBL_CacheBlock* freeSmaller_ = nullptr;
  FBL_CacheBlock* poolNext_ = nullptr;  // spare-header chain
  FBL_BlockLocker* holder_ = nullptr;
  uint32_t dirtyFrom_ = 0, dirtyTo_ = 0;
  // Last its file's chain and, while dirty, its file's dirty list (in no
  // order: a flush sorts what it finds there). (The LRU links live beside
  // the handle slots, in FBL_Cache::lru_.)
  FBL_CacheHandle fileNext_ = nullptr;
  FBL_CacheHandle filePrev_ = nullptr;
  FBL_CacheBlock* dirtyNext_ = nullptr;
  FBL_CacheBlock* dirtyPrev_ = nullptr;
};

class FBL_Cache {
 public:
  static constexpr uint32_t kHeaderSize = 64;
  static constexpr uint32_t kSlotSize = 1088;
  static constexpr uint32_t kGranule = 1024;
  static constexpr uint32_t kReserve = 38912;
  static constexpr uint32_t kEvictRaise = 5120;
  static constexpr uint32_t kMapGrowRaise = 33792;
  static constexpr uint32_t kInitialLargest = 51200;
  // Width of the windows of the block index: 64 KiB for blocks larger than
  // kSmallBlock, 4 KiB for the others, so that no window holds more than a
  // few blocks of one file.
  static constexpr uint32_t kWindowShift = 16;
  static constexpr uint32_t kSmallWindowShift = 12;
  static constexpr uint32_t kSmallBlock = 1u << kSmallWindowShift;
  // Longer than the largest block the cache makes: staging such a transfer
  // in blocks only adds a copy.
  static constexpr uint32_t kDirectMin = kInitialLargest;
  // A full cache evicts until a block fits or this share (1/8) of the usable
  // size is free besides before it compacts.
  static constexpr uint32_t kCompactReserve = 8;

  // size in bytes; must exceed the reserve by at least 3136 (one 1 KiB block
  // plus the eviction margin), else xFBL_Exception 307.
  explicit FBL_Cache(uint32_t size);
  virtual ~FBL_Cache();
  FBL_Cache(const FBL_Cache&) = delete;
  FBL_Cache& operator=(const FBL_Cache&) = delete;

  FBL_CacheHandle GetPage(FBL_File* file, uint32_t offset, uint32_t sizeWanted,
                          bool forWriting);
  // A transfer of more than kDirectMin bytes that no block of the file
  // overlaps goes straight between the file's RawRead/RawWrite and the
  // caller's buffer (no block is made for it), unless the file is
  // write-through, the range touches the file's read-ahead range or, for
  // reads, a stop byte is given. The bytes and results are the same as
  // through blocks; only no copy stays in the cache.
  uint32_t ReadCached(FBL_File* file, uint32_t position, uint32_t count,
                      void* buffer, int stopByte = -1);
  uint32_t WriteCached(FBL_File* file, uint32_t position, uint32_t count,
                       const void* source);
  // Asks the processor for the line of the byte at position of file when a
  // block holds it (nothing is loaded, the LRU order stays): a caller about
  // to read several files at scattered places lets their misses overlap.
  // The file remembers the block, so that the next GetPage of a byte in it
  // does not search the index again.
  void Prefetch(const FBL_File* file, uint32_t position) const;
  // Writes back the file's dirty blocks (those before stop's offset when a
  // stop block is given) in the order of their offsets, each one that is
  // dirty when the walk reaches its place; the cost is the dirty blocks',
  // not the file's.
  void FlushFile(FBL_File* file, FBL_CacheHandle stop = nullptr);
  void FlushAll();
  void DropFilePages(FBL_File* file, FBL_CacheHandle stop = nullptr);
  void MarkDirty(FBL_CacheHandle h, uint32_t fileOffset, uint32_t length);
  // After a file got shorter than n: walking from its last block backwards
  // to the first whose valid bytes end at or before n, drops blocks starting
  // at or after n without write-back (telling the holder event 2 only when
  // tellHolder) and cuts a straddling block's valid and dirty range to n.
  // REQUIRES (asserted in debug builds): tellHolder, unless no block past n
  // is held.
  void TrimFile(FBL_File* file, uint32_t n, bool tellHolder);
  // The block of file that covers offset, or null; the LRU order is left
  // alone.
  FBL_CacheHandle FindBlock(FBL_File* file, uint32_t offset) const;
  // Frees one block (writes it back when dirty, tells its holder event 2).
  void FreeBlock(FBL_CacheHandle h);

  // Raises the usable size temporarily (the container's segment-map growth
  // uses 33792 bytes of the reserve); Lower undoes it. Raises nest: only the
  // outermost takes the reserve. A write-back inside one map growth may grow
  // another map, and a second raise on top of the first and of an eviction's
  // would place blocks past the end of the allocation.
  void RaiseUsable(uint32_t bytes) {
    if (raiseDepth_++ == 0) usable_ += bytes;
  }
  void LowerUsable(uint32_t bytes) {
    if (--raiseDepth_ == 0) usable_ -= bytes;
  }

  uint32_t TotalSize() const { return total_; }
  uint32_t UsableSize() const { return usable_; }
  uint32_t Used() const { return used_; }
  uint32_t LargestBlockSize() const { return largest_; }
  // The most data bytes a block made now can hold: a page that is longer
  // cannot be pinned whole.
  uint32_t LargestPageSize() const { return std::min(usable_ / 10, largest_); }
  uint32_t HandleCapacity() const { return handleCapacity_; }
  uint32_t HandlesInUse() const { return handlesInUse_; }
  FBL_CacheBlock* LastBlock() const { return last_; }
  FBL_CacheBlock* FreeHead() const { return freeHead_; }
  FBL_CacheHandle LruHead() const { return lruHead_; }
  FBL_CacheHandle LruTail() const { return lruTail_; }
  // Work counters since creation: compactions that moved data, and the
  // bytes they moved.
  uint64_t Compactions() const { return compactions_; }
  uint64_t MovedBytes() const { return movedBytes_; }
  // Block headers that file flushes looked at.
  uint64_t FlushVisits() const { return flushVisits_; }

 private:
  // GetPage in two halves: the block of file over offset, moved to the head
  // of the LRU chain and made the file's current block, or null; and the
  // new block made when there is none.
  // wantLine: the line of the offset's byte is asked for once the block is
  // found (the caller reads it next).
  FBL_CacheHandle Hit(FBL_File* file, uint32_t offset, bool wantLine = false);
  FBL_CacheHandle Miss(FBL_File* file, uint32_t offset, uint32_t sizeWanted,
                       bool forWriting);
  // The file's current block or the block its last prefetch found, when it
  // covers offset; else null.
  static FBL_CacheHandle Remembered(const FBL_File* file, uint32_t offset);
  void LruToHead(FBL_CacheHandle h);
  // ReadCached's general loop, block by block.
  __attribute__((noinline)) uint32_t ReadBlocks(FBL_File* file,
                                                uint32_t position,
                                                uint32_t count, void* buffer,
                                                int stopByte);
  FBL_CacheHandle AllocBlock(uint32_t dataSize);
  // *existing is set when making room brought in a block that already covers
  // the offset (a victim's write-back read it); that block is returned as is.
  FBL_CacheHandle NewBlock(FBL_File* file, uint32_t offset, uint32_t sizeWanted,
                           bool* existing);
  FBL_CacheHandle Evict();
  struct Watch;
  friend struct Watch;
  bool MakeRoomInOnePiece(uint32_t need);
  void Compact();
  // FreeBlock; returns the free block left behind (merged with free
  // neighbours), or null when the end of the used memory moved back.
  FBL_CacheBlock* Free(FBL_CacheHandle h);
  // The free block that best fit takes for need bytes, or null.
  FBL_CacheBlock* BestFit(uint32_t need) const;
  static bool Fits(const FBL_CacheBlock* f, uint32_t need);
  bool RoomAtEnd(uint32_t need) const;
  void Release(FBL_CacheBlock* b);
  FBL_CacheHandle TakeSlot();
  void FreeSlot(FBL_CacheHandle h);
  FBL_CacheBlock* NewHeader();
  void DropHeader(FBL_CacheBlock* b);
  // Free blocks below kExactClassLimit bytes are classed by their size in
  // steps of kClassStep (every size the cache makes is a multiple of it),
  // larger ones in one open class.
  static constexpr uint32_t kClassStep = 64;
  static constexpr uint32_t kExactClassLimit = 128 * 1024;
  static constexpr uint32_t kSizeClasses = kExactClassLimit / kClassStep + 1;
  static constexpr uint32_t kClassWords = (kSizeClasses + 63) / 64;
  static uint32_t SizeClass(uint32_t size);
  void MarkClass(uint32_t k, bool inUse);
  // The head of the first non-empty size class from k on, or null.
  FBL_CacheBlock* FirstOfClassFrom(uint32_t k) const;
  void FreeListInsert(FBL_CacheBlock* b);
  void FreeListRemove(FBL_CacheBlock* b);
  // Where free blocks start and end, one bit per kClassStep bytes of the
  // accounted addresses (every base and size is a multiple of it), set
  // while the block is on the free list: freeing a block asks them whether
  // its neighbours are free instead of reading their headers.
  void MarkFree(const FBL_CacheBlock* b, bool on);
  static bool Bit(const uint64_t* bits, uint32_t address) {
    const uint32_t i = address / kClassStep;
    return (bits[i / 64] >> (i % 64)) & 1;
  }
  void LruPushHead(FBL_CacheHandle h);
  void LruUnlink(FBL_CacheHandle h);
  // The LRU neighbours of a block in use, or null.
  FBL_CacheHandle Older(FBL_CacheHandle h) const;
  FBL_CacheHandle Newer(FBL_CacheHandle h) const;
  // Asks the processor for every line of a header.
  static void PrefetchHeader(const FBL_CacheBlock* b);
  uint32_t EndOfLast() const;
  // True when a block of file overlaps [position, position + count).
  bool Resident(FBL_File* file, uint32_t position, uint32_t count) const;
  bool Direct(FBL_File* file, uint32_t position, uint32_t count) const;
  // The block of file whose range holds offset, or null, through the
  // window index.
  FBL_CacheHandle Covering(const FBL_File* file, uint32_t offset) const;
  // The window index: a hash of (file, window) over the headers' own
  // links, so that indexing a block allocates nothing. A block is linked
  // under each window of its size's width that its range touches.
  uint32_t WindowBucket(const FBL_File* file, uint32_t window,
                        uint32_t shift) const;
  static uint32_t ShiftOf(const FBL_CacheBlock* b) {
    return b->capacity_ <= kSmallBlock ? kSmallWindowShift : kWindowShift;
  }
  // The last window of the given width that a block's range touches (the
  // first is offset >> shift).
  static uint32_t LastWindowOf(const FBL_CacheBlock* b, uint32_t shift) {
    return (b->offset_ + (b->capacity_ ? b->capacity_ - 1 : 0)) >> shift;
  }
  // The buckets a block is linked under: 1 or 2 of them, distinct.
  uint32_t BucketsOf(const FBL_CacheBlock* b, uint32_t bucket[2]) const;
  FBL_CacheHandle CoveringIn(const FBL_File* file, uint32_t offset,
                             uint32_t shift) const;
  void IndexBlock(FBL_CacheBlock* b);
  // A block of file whose range touches the window of the given width, or
  // null.
  FBL_CacheBlock* InWindow(const FBL_File* file, uint32_t window,
                           uint32_t shift) const;
  // For a file without a tree: links walked from a block near start before
  // the chain is walked from the first.
  static constexpr int kNearSteps = 8;
  // Small windows looked at on each side of a new block's own.
  static constexpr uint32_t kNearWindows = 4;
  // The file's first block that starts after start, or null: through its
  // tree when it has one, else by a walk of fewer than kTreeFrom links.
  // *at (when given) receives the successor's offset: the tree holds it,
  // so the successor's header need not be read for it.
  FBL_CacheHandle FileSuccessor(const FBL_File* file, uint32_t start,
                                uint32_t* at = nullptr) const;
  FBL_CacheHandle SuccessorByChain(const FBL_File* file, uint32_t start) const;
  void UnindexBlock(FBL_CacheBlock* b);
  // The order tree over a file's blocks: a B+ tree keyed by offset whose
  // leaves hold the blocks' handles, so that a new block's place in its
  // file's chain costs a few wide nodes instead of a header per level. A
  // file has one from kTreeFrom blocks on and until it has fewer than
  // kTreeTill; its nodes come from a pool of the cache (every node but the
  // root holds kNodeMin entries at least, so a quarter of the slots bounds
  // them). The chain stays the order itself; a file whose tree could not
  // get a node goes without one, walking its chain.
  static constexpr uint32_t kTreeFrom = 16;
  static constexpr uint32_t kTreeTill = 8;
  // Called with b on its file's chain and counted.
  void TreeAdd(FBL_CacheBlock* b);
  // Called with b still on its file's chain and counted.
  void TreeDrop(FBL_CacheBlock* b);
  FBL_CacheNode* NewNode();
  void FreeNode(FBL_CacheNode* n);
  void FreeTree(FBL_CacheNode* n);
  void TreeSplit(FBL_File* file, FBL_CacheNode* n);
  void TreeRebalance(FBL_File* file, FBL_CacheNode* n);
  static FBL_CacheBlock** NextInChain(FBL_CacheBlock* x, uint32_t bucket) {
    return &x->windowNext_[x->windowBucket0_ == bucket ? 0 : 1];
  }

  uint8_t* memory_ = nullptr;
  FBL_CacheBlock* last_ = nullptr;
  uint32_t total_ = 0;
  uint32_t usable_ = 0;
  uint32_t used_ = 0;
  uint32_t largest_ = kInitialLargest;
  FBL_CacheBlock* freeHead_ = nullptr;  // smallest
  FBL_CacheBlock* freeTail_ = nullptr;  // largest
  // The first free block of each size class, and which classes hold one.
  FBL_CacheBlock* classHead_[kSizeClasses] = {};
  uint64_t classesInUse_[kClassWords] = {};
  uint64_t* freeStarts_ = nullptr;
  uint64_t* freeEnds_ = nullptr;
  uint32_t handleCapacity_ = 0;
  uint32_t handlesInUse_ = 0;
  FBL_CacheBlock** handles_ = nullptr;
  uint32_t slotCount_ = 0;  // physical slots: room for the reserve's blocks too
  FBL_CacheBlock** handleEnd_ = nullptr;
  FBL_CacheBlock** lowFree_ = nullptr;  // every slot below it is in use
  uint64_t* emptySlots_ = nullptr;      // bit i: slot i holds no block
  FBL_CacheHandle lruHead_ = nullptr;
  FBL_CacheHandle lruTail_ = nullptr;
  // The LRU chain's links, by handle slot: slot numbers + 1, 0 for none.
  // Eight bytes a slot in one array, so that moving a block to the head
  // touches three entries of it, not three block headers far apart.
  struct LruLinks {
    uint32_t older = 0, newer = 0;
  };
  LruLinks* lru_ = nullptr;
  friend class FBL_CacheBlock;
  uint32_t ioDepth_ = 0;  // raw reads/writes of blocks in progress
  FBL_CacheBlock* pool_ = nullptr;
  FBL_CacheBlock* spare_ = nullptr;
  int evictDepth_ = 0;
  int raiseDepth_ = 0;
  // Bucket heads of the window index, allocated with the cache. Every block
  // on a file's chain is in it; kept in step with the chains by NewBlock
  // and Release, the only places that link and unlink blocks.
  FBL_CacheBlock** windows_ = nullptr;
  uint32_t windowMask_ = 0;
  uint64_t compactions_ = 0;
  uint64_t movedBytes_ = 0;
  uint64_t flushVisits_ = 0;
  FBL_CacheNode* nodes_ = nullptr;  // the order trees' node pool
  FBL_CacheNode* spareNode_ = nullptr;
  Watch* watches_ = nullptr;  // the running NewBlocks, innermost first
};

// The process-wide cache; null when there is none.
extern FBL_Cache* gFBL_Cache;

// Creates the cache unless one exists; leaves the pointer null when it
// cannot be made.
void FBL_CreateCache(uint32_t sizeInBytes);
// Writes back every dirty block (errors swallowed), frees the cache and
// clears the pointer.
void FBL_DestroyCache();
