#include "qbx/foundation/FBL_Cache.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <iterator>
#include <cstring>
#include <exception>
#include <new>
#include <utility>
#include <vector>

#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_File.h"

FBL_Cache* gFBL_Cache = nullptr;

void FBL_BlockLocker::Notify(int, FBL_CacheBlock*) {}

namespace {

// A holder that only pins a block while it is being loaded.
class TempHolder final : public FBL_BlockLocker {};

// Opens a file for the duration of a write-back unless it is open already;
// restores the open count on the way out, also when an error passes.
class OpenGuard {
 public:
  explicit OpenGuard(FBL_File* f) : file_(f) {
    if (file_->OpenCount() > 0)
      Bump(+1);
    else
      file_->Open();
  }
  ~OpenGuard() noexcept(false) {
    uint32_t c = file_->OpenCount();
    if (c == 0) return;
    if (c == 1) {
      if (std::uncaught_exceptions() > 0) {
        try {
          file_->Close();
        } catch (...) {
        }
      } else {
        file_->Close();
      }
    } else {
      Bump(-1);
    }
  }

 private:
  void Bump(int d);
  FBL_File* file_;
};

}  // namespace

// FBL_File's open count is private to the file classes and the cache.
class FBL_CacheFileAccess {
 public:
  static void Bump(FBL_File* f, int d);
};

void FBL_CacheFileAccess::Bump(FBL_File* f, int d) {
  f->openCount_ = static_cast<uint32_t>(static_cast<int>(f->openCount_) + d);
}

void OpenGuard::Bump(int d) {
  FBL_CacheFileAccess::Bump(file_, d);
}

// ---------------------------------------------------------------------------
// Block operations

// Load and WriteBack hand the file the block's own data. The file's raw
// operation may itself need cache blocks (an embedded file's container reads
// and writes its segment map), so while one runs the block is pinned (never
// a victim of a nested eviction) and the memory is not compacted (the data
// must not move under the raw call); a nested allocation that finds no room
// at the end frees unheld blocks from the end instead.
void FBL_CacheBlock::Load() {
  FBL_Cache* cache = gFBL_Cache;
  TempHolder temp;
  bool pinned = holder_ == nullptr;
  if (pinned) holder_ = &temp;
  ++cache->ioDepth_;
  struct Unpin {
    FBL_CacheBlock* b;
    FBL_Cache* c;
    bool pinned;
    ~Unpin() {
      if (pinned) b->holder_ = nullptr;
      --c->ioDepth_;
    }
  } unpin{this, cache, pinned};
  if (capacity_ == 0) return;
  // The raw read may come back to this very block (a files table's load
  // looks up its container's map, which may evict and write back another
  // embedded file, which writes its entry into the table). Until the read
  // is done such accesses go to the file itself, and when one wrote there
  // the block is read again. Each round writes back one more dirty block
  // at least, so the rounds end.
  struct Loading {
    FBL_CacheBlock* b;
    ~Loading() { b->loading_ = 0; }
  } loading{this};
  do {
    loading_ = 1;
    changedWhileLoading_ = 0;
    uint32_t len = file_->Length();
    uint32_t want = len > offset_ ? std::min(capacity_, len - offset_) : 0;
    valid_ = want ? file_->RawRead(data_, offset_, want) : 0;
  } while (changedWhileLoading_);
}

void FBL_CacheBlock::SetDirty() {
  if (dirty_) return;
  dirty_ = 1;
  dirtyPrev_ = nullptr;
  dirtyNext_ = file_->dirtyFirst_;
  if (dirtyNext_) dirtyNext_->dirtyPrev_ = this;
  file_->dirtyFirst_ = this;
  ++file_->dirtyEpoch_;
}

void FBL_CacheBlock::SetClean() {
  if (!dirty_) return;
  dirty_ = 0;
  if (dirtyPrev_)
    dirtyPrev_->dirtyNext_ = dirtyNext_;
  else
    file_->dirtyFirst_ = dirtyNext_;
  if (dirtyNext_) dirtyNext_->dirtyPrev_ = dirtyPrev_;
  dirtyNext_ = dirtyPrev_ = nullptr;
}

void FBL_CacheBlock::WriteBack() {
  if (!dirty_) return;
  uint32_t from = dirtyFrom_, to = dirtyTo_;
  // Clean before the write: changes made to this block while the raw write
  // runs (a files table writing its own entry) stay dirty.
  SetClean();
  dirtyFrom_ = capacity_;
  dirtyTo_ = 0;
  if (from >= to) return;
  FBL_Cache* cache = gFBL_Cache;
  TempHolder temp;
  // A holder may keep the block's bytes in another form than the file's
  // (a paged file of the other byte order keeps its current page in machine
  // order): it converts them around the write.
  FBL_BlockLocker* holder = holder_;
  bool pinned = holder_ == nullptr;
  if (pinned) holder_ = &temp;
  ++cache->ioDepth_;
  try {
    if (holder) holder->Notify(FBL_BlockLocker::kBlockWriting, this);
    struct Done {
      FBL_BlockLocker* h;
      FBL_CacheBlock* b;
      ~Done() {
        if (h) h->Notify(FBL_BlockLocker::kBlockWritten, b);
      }
    } done{holder, this};
    OpenGuard guard(file_);
    file_->RawWrite(data_ + from, offset_ + from, to - from);
  } catch (...) {
    --cache->ioDepth_;
    if (pinned) holder_ = nullptr;
    SetDirty();
    dirtyFrom_ = std::min(dirtyFrom_, from);
    dirtyTo_ = std::max(dirtyTo_, to);
    throw;
  }
  --cache->ioDepth_;
  if (pinned) holder_ = nullptr;
}

// What a NewBlock has looked up stays true until a block of its file is
// linked (it may cover the offset or come before the successor) or the
// successor found goes; the frames nest with the write-backs that run
// inside a NewBlock.
struct FBL_Cache::Watch {
  FBL_Cache* cache;
  const FBL_File* file;
  FBL_CacheHandle after = nullptr;
  bool linked = false;
  bool afterGone = false;
  Watch* outer;
  Watch(FBL_Cache* c, const FBL_File* f)
      : cache(c), file(f), outer(c->watches_) {
    c->watches_ = this;
  }
  ~Watch() { cache->watches_ = outer; }
};

// A node of a file's order tree. In a leaf, key[i] is the offset of the
// block of handle block(i), ascending. In an inner node key[i] (i > 0) is
// the least key of child i's subtree at the time it was set: every key under
// child i lies in [key[i], key[i + 1]); key[0] is 0. A node never rests
// full: one that reaches kNodeCap entries is split at once.
struct alignas(64) FBL_CacheNode {
  static constexpr uint32_t kNodeCap = 32;
  static constexpr uint32_t kNodeMin = 8;
  uint32_t key[kNodeCap];
  void* ptr[kNodeCap];
  FBL_CacheNode* parent;  // null at the root; spare chain in the pool
  uint32_t count;
  uint8_t leaf;
  FBL_CacheHandle Block(uint32_t i) const {
    return static_cast<FBL_CacheHandle>(ptr[i]);
  }
  FBL_CacheNode* Kid(uint32_t i) const {
    return static_cast<FBL_CacheNode*>(ptr[i]);
  }
  // The number of keys at or below k (the keys are ascending).
  uint32_t UpTo(uint32_t k) const {
    uint32_t n = 0;
    for (uint32_t i = 0; i < count; ++i) n += key[i] <= k ? 1u : 0u;
    return n;
  }
  uint32_t IndexOf(const FBL_CacheNode* kid) const {
    uint32_t i = 0;
    while (i < count && ptr[i] != kid) ++i;
    return i;
  }
  void InsertAt(uint32_t i, uint32_t k, void* p) {
    std::memmove(key + i + 1, key + i, (count - i) * sizeof key[0]);
    std::memmove(ptr + i + 1, ptr + i, (count - i) * sizeof ptr[0]);
    key[i] = k;
    ptr[i] = p;
    ++count;
  }
  void RemoveAt(uint32_t i) {
    std::memmove(key + i, key + i + 1, (count - i - 1) * sizeof key[0]);
    std::memmove(ptr + i, ptr + i + 1, (count - i - 1) * sizeof ptr[0]);
    --count;
  }
  // Asks the processor for every line of the node at once: the keys' scan
  // and the pointer it picks would otherwise wait for one line after the
  // other.
  void Prefetch() const {
    const char* p = reinterpret_cast<const char*>(this);
    for (uint32_t at = 0; at < sizeof(FBL_CacheNode); at += 64)
      __builtin_prefetch(p + at);
  }
  // The leaf under n whose range holds k.
  static FBL_CacheNode* LeafOf(FBL_CacheNode* n, uint32_t k) {
    while (!n->leaf) {
      n = n->Kid(n->UpTo(k) - 1);
      n->Prefetch();
    }
    return n;
  }
};

// ---------------------------------------------------------------------------
// Creation and destruction

FBL_Cache::FBL_Cache(uint32_t size) {
  if (size < kReserve + kGranule + 2112)
    throw xFBL_Exception(kFBL_ErrBadArgument, "cache too small");
  total_ = size;
  usable_ = size - kReserve;
  memory_ = new uint8_t[size]();
  handleCapacity_ = usable_ / kSlotSize;
  // The reserve may hold a few blocks beyond the accounted capacity while
  // the usable size is raised; give them slots too.
  slotCount_ = total_ / kSlotSize + 1;
  handles_ = new FBL_CacheBlock*[slotCount_]();
  lru_ = new LruLinks[slotCount_]();
  const uint32_t freeWords = total_ / kClassStep / 64 + 1;
  freeStarts_ = new uint64_t[freeWords]();
  freeEnds_ = new uint64_t[freeWords]();
  handleEnd_ = handles_;
  lowFree_ = handles_;
  const uint32_t words = (slotCount_ + 63) / 64;
  emptySlots_ = new uint64_t[words];
  std::fill(emptySlots_, emptySlots_ + words, ~uint64_t(0));
  // Blocks in use never exceed the slots, free blocks never exceed the
  // blocks in use + 1 (no two free neighbours).
  uint32_t headers = 2 * slotCount_ + 2;
  pool_ = new FBL_CacheBlock[headers];
  for (uint32_t i = 0; i < headers; ++i) {
    pool_[i].poolNext_ = spare_;
    spare_ = &pool_[i];
  }
  // At least one bucket per slot, a power of two.
  uint32_t buckets = 1;
  while (buckets < slotCount_) buckets <<= 1;
  windows_ = new FBL_CacheBlock*[buckets]();
  windowMask_ = buckets - 1;
  // A file keeps a tree only while it has kTreeTill blocks or more, and a
  // tree of n >= kTreeTill entries has n / 4 nodes at most (its leaves but
  // the root hold kNodeMin entries or more, its inner nodes as many
  // children): a quarter of the slots bounds all trees.
  static_assert(FBL_Cache::kTreeTill >= FBL_CacheNode::kNodeMin &&
                    FBL_CacheNode::kNodeCap == 4 * FBL_CacheNode::kNodeMin,
                "the node pool's bound");
  const uint32_t nodes = slotCount_ / 4 + 8;
  nodes_ = new FBL_CacheNode[nodes];
  for (uint32_t i = 0; i < nodes; ++i) FreeNode(&nodes_[i]);
}

FBL_Cache::~FBL_Cache() {
  try {
    FlushAll();
  } catch (...) {
  }
  last_ = nullptr;
  freeHead_ = freeTail_ = nullptr;
  lruHead_ = lruTail_ = nullptr;
  handleEnd_ = lowFree_ = handles_;
  delete[] windows_;
  delete[] nodes_;
  delete[] emptySlots_;
  delete[] pool_;
  delete[] lru_;
  delete[] freeStarts_;
  delete[] freeEnds_;
  delete[] handles_;
  delete[] memory_;
}

void FBL_CreateCache(uint32_t sizeInBytes) {
  if (gFBL_Cache) return;
  try {
    gFBL_Cache = new FBL_Cache(sizeInBytes);
  } catch (...) {
    gFBL_Cache = nullptr;
  }
}

void FBL_DestroyCache() {
  delete gFBL_Cache;
  gFBL_Cache = nullptr;
}

// ---------------------------------------------------------------------------
// Header pool, handle slots, lists

FBL_CacheBlock* FBL_Cache::NewHeader() {
  FBL_CacheBlock* b = spare_;
  if (!b)
    throw xFBL_Exception(kFBL_ErrMissingObject, "cache headers exhausted");
  spare_ = b->poolNext_;
  *b = FBL_CacheBlock();
  return b;
}

void FBL_Cache::DropHeader(FBL_CacheBlock* b) {
  *b = FBL_CacheBlock();
  b->poolNext_ = spare_;
  spare_ = b;
}

// The lowest empty slot below the handle end, else the one at the end:
// every slot from the end on is empty, so that is the lowest empty slot.
FBL_CacheHandle FBL_Cache::TakeSlot() {
  const uint32_t words = (slotCount_ + 63) / 64;
  uint32_t w = static_cast<uint32_t>(lowFree_ - handles_) / 64;
  while (w < words && emptySlots_[w] == 0) ++w;
  if (w == words) return nullptr;
  const uint32_t i = w * 64 + uint32_t(std::countr_zero(emptySlots_[w]));
  if (i >= slotCount_) return nullptr;
  emptySlots_[w] &= ~(uint64_t(1) << (i % 64));
  FBL_CacheBlock** s = handles_ + i;
  lowFree_ = s + 1;
  if (s >= handleEnd_) handleEnd_ = s + 1;
  return s;
}

void FBL_Cache::FreeSlot(FBL_CacheHandle h) {
  *h = nullptr;
  const uint32_t i = static_cast<uint32_t>(h - handles_);
  emptySlots_[i / 64] |= uint64_t(1) << (i % 64);
  --handlesInUse_;
  if (h < lowFree_) lowFree_ = h;
  while (handleEnd_ > handles_ && handleEnd_[-1] == nullptr) --handleEnd_;
  if (lowFree_ > handleEnd_) lowFree_ = handleEnd_;
}

// The size classes partition the sorted free list: every block before the
// head of class k is smaller than k x kClassStep bytes, so a walk for a size
// may start at the head of its class.
uint32_t FBL_Cache::SizeClass(uint32_t size) {
  return std::min(size / kClassStep, kSizeClasses - 1);
}

void FBL_Cache::MarkClass(uint32_t k, bool inUse) {
  const uint64_t bit = uint64_t(1) << (k % 64);
  if (inUse)
    classesInUse_[k / 64] |= bit;
  else
    classesInUse_[k / 64] &= ~bit;
}

FBL_CacheBlock* FBL_Cache::FirstOfClassFrom(uint32_t k) const {
  if (k >= kSizeClasses) return nullptr;
  uint32_t w = k / 64;
  uint64_t above = classesInUse_[w] & (~uint64_t(0) << (k % 64));
  while (!above && ++w < kClassWords) above = classesInUse_[w];
  return above ? classHead_[w * 64 + uint32_t(std::countr_zero(above))]
               : nullptr;
}

void FBL_Cache::MarkFree(const FBL_CacheBlock* b, bool on) {
  const uint32_t from = b->base_ / kClassStep;
  const uint32_t to =
      (b->base_ + static_cast<uint32_t>(-b->size_)) / kClassStep;
  assert(b->base_ % kClassStep == 0 && b->size_ % int32_t(kClassStep) == 0);
  const uint64_t f = uint64_t(1) << (from % 64), t = uint64_t(1) << (to % 64);
  if (on) {
    freeStarts_[from / 64] |= f;
    freeEnds_[to / 64] |= t;
  } else {
    freeStarts_[from / 64] &= ~f;
    freeEnds_[to / 64] &= ~t;
  }
}

void FBL_Cache::FreeListInsert(FBL_CacheBlock* b) {
  uint32_t size = static_cast<uint32_t>(-b->size_);
  MarkFree(b, true);
  const uint32_t k = SizeClass(size);
  FBL_CacheBlock* at = FirstOfClassFrom(k);
  while (at && static_cast<uint32_t>(-at->size_) < size) at = at->freeLarger_;
  if (!classHead_[k] || at == classHead_[k]) {
    classHead_[k] = b;
    MarkClass(k, true);
  }
  b->freeLarger_ = at;
  if (at) {
    b->freeSmaller_ = at->freeSmaller_;
    at->freeSmaller_ = b;
  } else {
    b->freeSmaller_ = freeTail_;
    freeTail_ = b;
  }
  if (b->freeSmaller_)
    b->freeSmaller_->freeLarger_ = b;
  else
    freeHead_ = b;
}

void FBL_Cache::FreeListRemove(FBL_CacheBlock* b) {
  const uint32_t k = SizeClass(static_cast<uint32_t>(-b->size_));
  MarkFree(b, false);
  if (classHead_[k] == b) {
    FBL_CacheBlock* n = b->freeLarger_;
    if (n && SizeClass(static_cast<uint32_t>(-n->size_)) == k) {
      classHead_[k] = n;
    } else {
      classHead_[k] = nullptr;
      MarkClass(k, false);
    }
  }
  if (b->freeSmaller_)
    b->freeSmaller_->freeLarger_ = b->freeLarger_;
  else
    freeHead_ = b->freeLarger_;
  if (b->freeLarger_)
    b->freeLarger_->freeSmaller_ = b->freeSmaller_;
  else
    freeTail_ = b->freeSmaller_;
  b->freeLarger_ = b->freeSmaller_ = nullptr;
}

void FBL_Cache::PrefetchHeader(const FBL_CacheBlock* b) {
  const char* p = reinterpret_cast<const char*>(b);
  for (uint32_t at = 0; at < sizeof(FBL_CacheBlock); at += 64)
    __builtin_prefetch(p + at);
}

FBL_CacheHandle FBL_Cache::Older(FBL_CacheHandle h) const {
  const uint32_t o = lru_[h - handles_].older;
  return o ? handles_ + (o - 1) : nullptr;
}

FBL_CacheHandle FBL_Cache::Newer(FBL_CacheHandle h) const {
  const uint32_t n = lru_[h - handles_].newer;
  return n ? handles_ + (n - 1) : nullptr;
}

void FBL_Cache::LruPushHead(FBL_CacheHandle h) {
  const uint32_t i = static_cast<uint32_t>(h - handles_);
  LruLinks& l = lru_[i];
  l.newer = 0;
  l.older = lruHead_ ? static_cast<uint32_t>(lruHead_ - handles_) + 1 : 0;
  if (lruHead_) lru_[lruHead_ - handles_].newer = i + 1;
  lruHead_ = h;
  if (!lruTail_) lruTail_ = h;
}

void FBL_Cache::LruUnlink(FBL_CacheHandle h) {
  LruLinks& l = lru_[h - handles_];
  if (l.newer)
    lru_[l.newer - 1].older = l.older;
  else
    lruHead_ = l.older ? handles_ + (l.older - 1) : nullptr;
  if (l.older)
    lru_[l.older - 1].newer = l.newer;
  else
    lruTail_ = l.newer ? handles_ + (l.newer - 1) : nullptr;
  l.older = l.newer = 0;
}

uint32_t FBL_Cache::EndOfLast() const {
  return last_ ? last_->base_ + static_cast<uint32_t>(std::abs(last_->size_))
               : 0;
}

bool FBL_Cache::Fits(const FBL_CacheBlock* f, uint32_t need) {
  const uint32_t fs = static_cast<uint32_t>(-f->size_);
  return fs == need || fs >= need + kSlotSize;
}

// The first block of the sorted free list that fits: one of exactly need
// bytes lies in need's class; failing that, the first of at least
// need + kSlotSize bytes lies in that size's class or later, and the classes
// in between hold only sizes that do not fit.
FBL_CacheBlock* FBL_Cache::BestFit(uint32_t need) const {
  if (!freeTail_ || static_cast<uint32_t>(-freeTail_->size_) < need)
    return nullptr;
  const uint32_t k = SizeClass(need);
  for (FBL_CacheBlock* f = classHead_[k];
       f && SizeClass(static_cast<uint32_t>(-f->size_)) == k;
       f = f->freeLarger_)
    if (Fits(f, need)) return f;
  for (FBL_CacheBlock* f = FirstOfClassFrom(SizeClass(need + kSlotSize)); f;
       f = f->freeLarger_)
    if (Fits(f, need)) return f;
  return nullptr;
}

bool FBL_Cache::RoomAtEnd(uint32_t need) const {
  const uint32_t end = EndOfLast();
  return usable_ >= end && usable_ - end >= need;
}

// ---------------------------------------------------------------------------
// Allocation

FBL_CacheHandle FBL_Cache::AllocBlock(uint32_t dataSize) {
  uint32_t need = dataSize + kHeaderSize;
  if (usable_ < used_ || usable_ - used_ < need) return nullptr;
  FBL_CacheHandle slot = TakeSlot();
  if (!slot) return nullptr;

  FBL_CacheBlock* b = BestFit(need);
  if (b) {
    FreeListRemove(b);
    uint32_t fs = static_cast<uint32_t>(-b->size_);
    if (fs > need) {
      FBL_CacheBlock* rest = NewHeader();
      rest->base_ = b->base_ + need;
      rest->size_ = -static_cast<int32_t>(fs - need);
      rest->prev_ = b;
      rest->next_ = b->next_;
      if (b->next_) b->next_->prev_ = rest;
      b->next_ = rest;
      if (last_ == b) last_ = rest;  // cannot happen: the last is never free
      FreeListInsert(rest);
    }
  } else {
    if (!RoomAtEnd(need)) {
      Compact();
      if (!RoomAtEnd(need)) {  // no compaction during I/O
        FreeSlot(slot);
        ++handlesInUse_;  // FreeSlot counted a slot that was never in use
        return nullptr;
      }
    }
    b = NewHeader();
    b->base_ = EndOfLast();
    b->prev_ = last_;
    b->next_ = nullptr;
    if (last_) last_->next_ = b;
    last_ = b;
  }
  b->size_ = static_cast<int32_t>(need);
  b->handle_ = slot;
  b->data_ = memory_ + b->base_ + kHeaderSize;
  *slot = b;
  used_ += need;
  ++handlesInUse_;
  return slot;
}

void FBL_Cache::Compact() {
  if (!freeHead_ || ioDepth_ > 0) return;
  FBL_CacheBlock* first = nullptr;
  for (FBL_CacheBlock* b = last_; b; b = b->prev_)
    if (b->size_ < 0) first = b;
  if (!first) return;
  ++compactions_;
  uint32_t to = first->base_;
  FBL_CacheBlock* prevKept = first->prev_;
  FBL_CacheBlock* b = first;
  while (b) {
    FBL_CacheBlock* next = b->next_;
    if (b->size_ < 0) {
      MarkFree(b, false);
      DropHeader(b);
    } else {
      uint32_t size = static_cast<uint32_t>(b->size_);
      if (b->base_ != to) {
        std::memmove(memory_ + to, memory_ + b->base_, size);
        movedBytes_ += size;
        b->base_ = to;
        b->data_ = memory_ + to + kHeaderSize;
      }
      b->prev_ = prevKept;
      if (prevKept) prevKept->next_ = b;
      prevKept = b;
      to += size;
      if (b->holder_) b->holder_->Notify(FBL_BlockLocker::kBlockMoved, b);
    }
    b = next;
  }
  if (prevKept) prevKept->next_ = nullptr;
  last_ = prevKept;
  freeHead_ = freeTail_ = nullptr;
  std::fill(std::begin(classHead_), std::end(classHead_), nullptr);
  std::fill(std::begin(classesInUse_), std::end(classesInUse_), 0);
}

void FBL_Cache::Release(FBL_CacheBlock* b) {
  // A holder told of the drop holds the block no longer: it hears nothing of
  // the final write-back.
  if (b->holder_) b->holder_->Notify(FBL_BlockLocker::kBlockDropped, b);
  b->holder_ = nullptr;
  FBL_File* f = b->file_;
  FBL_CacheHandle h = b->handle_;
  if (f && f->currentBlock_ == h) f->currentBlock_ = nullptr;
  if (f && f->prefetchedBlock_ == h) f->prefetchedBlock_ = nullptr;
  if (b->dirty_) b->WriteBack();
  for (Watch* w = watches_; w; w = w->outer)
    if (w->after == h) w->afterGone = true;
  LruUnlink(h);
  b->SetClean();  // what a raw write above changed in it is given up
  if (f) {
    // A flush walking the file's dirty blocks may hold this one's handle.
    ++f->dirtyEpoch_;
    // The chain neighbours' links are rewritten below, after the window
    // chain and the tree have been walked: their misses run alongside.
    if (b->filePrev_) __builtin_prefetch(&(*b->filePrev_)->fileNext_, 1);
    if (b->fileNext_) __builtin_prefetch(&(*b->fileNext_)->filePrev_, 1);
    UnindexBlock(b);
    TreeDrop(b);
    if (b->filePrev_)
      (*b->filePrev_)->fileNext_ = b->fileNext_;
    else
      f->firstBlock_ = b->fileNext_;
    if (b->fileNext_)
      (*b->fileNext_)->filePrev_ = b->filePrev_;
    else
      f->lastBlock_ = b->filePrev_;
    --f->blockCount_;
  }
  b->fileNext_ = b->filePrev_ = nullptr;
  b->file_ = nullptr;
  b->dirtyFrom_ = b->dirtyTo_ = 0;
  b->valid_ = b->offset_ = b->capacity_ = 0;
  b->holder_ = nullptr;
}

void FBL_Cache::FreeBlock(FBL_CacheHandle h) {
  Free(h);
}

FBL_CacheBlock* FBL_Cache::Free(FBL_CacheHandle h) {
  FBL_CacheBlock* b = *h;
  Release(b);
  FreeSlot(h);
  b->handle_ = nullptr;
  used_ -= static_cast<uint32_t>(b->size_);

  // Blocks tile the memory in address order: a free neighbour ends where b
  // begins or begins where b ends.
  if (b == last_) {
    FBL_CacheBlock* p = b->prev_;
    assert(Bit(freeEnds_, b->base_) == (p && p->size_ < 0));
    if (p && Bit(freeEnds_, b->base_)) {
      FreeListRemove(p);
      FBL_CacheBlock* pp = p->prev_;
      DropHeader(p);
      p = pp;
    }
    last_ = p;
    if (p) p->next_ = nullptr;
    DropHeader(b);
    return nullptr;
  }
  if (freeHead_) {
    FBL_CacheBlock* n = b->next_;
    assert(Bit(freeStarts_, b->base_ + uint32_t(b->size_)) ==
           (n && n->size_ < 0));
    if (n && Bit(freeStarts_, b->base_ + uint32_t(b->size_))) {
      FreeListRemove(n);
      b->size_ += -n->size_;
      b->next_ = n->next_;
      if (n->next_) n->next_->prev_ = b;
      DropHeader(n);
    }
    FBL_CacheBlock* p = b->prev_;
    assert(Bit(freeEnds_, b->base_) == (p && p->size_ < 0));
    if (p && Bit(freeEnds_, b->base_)) {
      FreeListRemove(p);
      p->size_ = -p->size_ + b->size_;
      p->next_ = b->next_;
      if (b->next_) b->next_->prev_ = p;
      DropHeader(b);
      b = p;
    }
  }
  b->size_ = -std::abs(b->size_);
  FreeListInsert(b);
  return b;
}

FBL_CacheHandle FBL_Cache::Evict() {
  // The write-back of a victim may need blocks of its own (opening a file,
  // a segment map entry); it may use a little of the reserve. Nested
  // evictions do not raise again, so the reserve is never overrun.
  bool raise = evictDepth_ == 0;
  if (raise) usable_ += kEvictRaise;
  ++evictDepth_;
  struct Restore {
    FBL_Cache* c;
    bool raise;
    ~Restore() {
      --c->evictDepth_;
      if (raise) c->usable_ -= kEvictRaise;
    }
  } restore{this, raise};

  FBL_CacheHandle h = lruTail_;
  while (h && (*h)->holder_) h = Newer(h);
  if (!h) return nullptr;
  // The next victim, most likely: its header is read when the next miss
  // makes room, and its lines come in meanwhile.
  if (FBL_CacheHandle n = Newer(h)) PrefetchHeader(*n);
  if ((*h)->dirty_) (*h)->WriteBack();
  return h;
}

// Once the cache is full, the victims that made room for a block lie
// anywhere in its memory and seldom leave a free block that fits; each such
// allocation would compact, moving every block above the first gap. Going on
// down the LRU chain until a victim leaves a fit, or until the cache has
// room for this block and a reserve besides, keeps the eviction order and
// makes a compaction rare: after one, the reserve lies at the end for the
// blocks that follow. Returns whether it evicted anything.
bool FBL_Cache::MakeRoomInOnePiece(uint32_t need) {
  if (BestFit(need) || RoomAtEnd(need)) return false;
  const uint64_t enough = uint64_t(need) + usable_ / kCompactReserve;
  bool evicted = false;
  while (usable_ < used_ || usable_ - used_ < enough) {
    FBL_CacheHandle victim = Evict();
    if (!victim) break;
    evicted = true;
    const FBL_CacheBlock* hole = Free(victim);
    if ((hole && Fits(hole, need)) || RoomAtEnd(need)) break;
  }
  return evicted;
}

FBL_CacheHandle FBL_Cache::NewBlock(FBL_File* file, uint32_t offset,
                                    uint32_t sizeWanted, bool* existing) {
  *existing = false;
  // The caller has just found no block of the file over the offset.
  Watch watch(this, file);
  uint32_t size = std::min({sizeWanted, usable_ / 10, largest_});
  if (size == 0) size = 1;
  while (usable_ < used_ || usable_ - used_ < size + 2112) {
    FBL_CacheHandle victim = Evict();
    if (!victim) {
      if (largest_ > kGranule) largest_ = ((largest_ / 1024 + 1) / 2) * 1024;
      if (size <= kGranule) {
        // Every block is held. Only a holder that really lets go of its
        // block on the drop notification may lose it.
        FBL_CacheHandle h = lruTail_;
        while (h && !(*h)->holder_->AcceptsDrop()) h = Newer(h);
        if (!h)
          throw xFBL_Exception(kFBL_ErrMissingObject, "cache blocks all held");
        victim = h;
      } else {
        size = kGranule;
        continue;
      }
    }
    FreeBlock(victim);
  }
  // A victim's write-back may have made blocks of this file (an embedded
  // file writing back reads its container's map): one over the offset is
  // taken as it is, since a second one would overlap it and load stale
  // bytes; one after it bounds the new block. The same holds after each
  // block the fallback below frees, so both are looked at again then.
  uint32_t start = offset - offset % kGranule;
  uint32_t dataSize = 0;
  FBL_CacheHandle after = nullptr;
  FBL_CacheHandle h = nullptr;
  bool madeRoom = false;
  bool afterKnown = false;
  uint32_t afterOffset = 0;
  for (;;) {
    if (watch.linked) {
      if (FBL_CacheHandle e = FindBlock(file, offset)) {
        *existing = true;
        if (lruHead_ != e) LruToHead(e);
        return e;
      }
    }
    dataSize = size + (offset - start);
    dataSize = (dataSize + kGranule - 1) / kGranule * kGranule;

    if (!afterKnown || watch.linked || watch.afterGone) {
      after = FileSuccessor(file, start, &afterOffset);
      // Its chain link is read when the block goes in, after the room is
      // made: let that miss run meanwhile.
      if (after) __builtin_prefetch(&(*after)->filePrev_, 1);
    }
    afterKnown = true;
    watch.after = after;
    watch.linked = watch.afterGone = false;
    if (after && afterOffset - start <= dataSize)
      dataSize = afterOffset - start;

    if (!madeRoom && ioDepth_ == 0) {
      madeRoom = true;
      if (MakeRoomInOnePiece(dataSize + kHeaderSize))
        continue;  // a victim's write-back may have made blocks of the file
    }
    h = AllocBlock(dataSize);
    if (h) break;
    if (ioDepth_ == 0) {
      // The write-backs of the victims may have taken the room made for
      // this block (blocks of their own, loaded on the way).
      FBL_CacheHandle victim = Evict();
      if (!victim) break;
      FreeBlock(victim);
      continue;
    }
    if (last_ && last_->size_ > 0 && !last_->holder_) {
      FreeBlock(last_->handle_);
      continue;
    }
    // The block at the end is held (most often the one whose load runs
    // this): victims in their order, until one leaves a piece that fits.
    FBL_CacheHandle victim = Evict();
    if (!victim) break;
    FreeBlock(victim);
  }
  if (!h) throw xFBL_Exception(kFBL_ErrMissingObject, "no room in the cache");
  FBL_CacheBlock* b = *h;
  b->file_ = file;
  b->offset_ = start;
  b->capacity_ = dataSize;
  b->valid_ = 0;
  b->dirty_ = 0;
  b->dirtyFrom_ = dataSize;
  b->dirtyTo_ = 0;
  b->holder_ = nullptr;
  IndexBlock(b);
  for (Watch* w = watches_; w; w = w->outer)
    if (w->file == file) w->linked = true;
  LruPushHead(h);
  b->fileNext_ = after;
  if (after) {
    b->filePrev_ = (*after)->filePrev_;
    (*after)->filePrev_ = h;
  } else {
    b->filePrev_ = file->lastBlock_;
    file->lastBlock_ = h;
  }
  if (b->filePrev_)
    (*b->filePrev_)->fileNext_ = h;
  else
    file->firstBlock_ = h;
  ++file->blockCount_;
  TreeAdd(b);
  return h;
}

// ---------------------------------------------------------------------------
// Lookup, read, write

[[noreturn]] static void ThrowDetached() {
  throw xFBL_Exception(kFBL_ErrBadArgument, "container closed");
}

// A hit moves to the head: it is on the chain and has a newer block there.
inline void FBL_Cache::LruToHead(FBL_CacheHandle h) {
  const uint32_t i = static_cast<uint32_t>(h - handles_);
  LruLinks& l = lru_[i];
  assert(l.newer != 0 && "a block below the head has a newer one");
  lru_[l.newer - 1].older = l.older;
  if (l.older)
    lru_[l.older - 1].newer = l.newer;
  else
    lruTail_ = handles_ + (l.newer - 1);
  l.newer = 0;
  l.older = static_cast<uint32_t>(lruHead_ - handles_) + 1;
  lru_[l.older - 1].newer = i + 1;
  lruHead_ = h;
}

// A block that covers the offset is the only one of the file that does:
// the current block or the one a prefetch found, when it covers the offset,
// is the one the index would find.
inline FBL_CacheHandle FBL_Cache::Remembered(const FBL_File* file,
                                             uint32_t offset) {
  auto covers = [offset](FBL_CacheHandle h) {
    return h && offset - (*h)->offset_ < (*h)->capacity_;
  };
  if (covers(file->currentBlock_)) return file->currentBlock_;
  if (covers(file->prefetchedBlock_)) return file->prefetchedBlock_;
  return nullptr;
}

inline FBL_CacheHandle FBL_Cache::Hit(FBL_File* file, uint32_t offset,
                                      bool wantLine) {
  if (file->detached_) ThrowDetached();
  FBL_CacheHandle hit = Remembered(file, offset);
  if (!hit) hit = Covering(file, offset);
  // A page's first line is read as soon as the caller has the block: its
  // miss runs while the LRU move and the caller's pin work go on.
  if (wantLine && hit)
    __builtin_prefetch((*hit)->data_ + (offset - (*hit)->offset_));
  file->currentBlock_ = hit;
  if (hit && lruHead_ != hit) LruToHead(hit);
  return hit;
}

FBL_CacheHandle FBL_Cache::GetPage(FBL_File* file, uint32_t offset,
                                   uint32_t sizeWanted, bool forWriting) {
  if (FBL_CacheHandle h = Hit(file, offset, true)) return h;
  return Miss(file, offset, sizeWanted, forWriting);
}

FBL_CacheHandle FBL_Cache::Miss(FBL_File* file, uint32_t offset,
                                uint32_t sizeWanted, bool forWriting) {
  if (offset >= file->scanBegin_ && offset < file->scanEnd_) {
    uint32_t limit = file->cacheLimit_ ? file->cacheLimit_ : usable_ / 10;
    uint32_t size = std::min(file->scanEnd_ - offset, limit);
    uint32_t pos = file->position_;
    bool existing;
    FBL_CacheHandle h = NewBlock(file, offset, size, &existing);
    if (!existing) (*h)->Load();
    file->position_ = pos;
    return h;
  }
  uint32_t size = sizeWanted;
  if (forWriting && offset >= 1025 && !file->writeThrough_)
    size = std::min(largest_, file->writeMissSize_);
  bool existing;
  FBL_CacheHandle h = NewBlock(file, offset, size, &existing);
  if (!existing && (*h)->offset_ < file->Length()) (*h)->Load();
  return h;
}

bool FBL_Cache::Resident(FBL_File* file, uint32_t position,
                         uint32_t count) const {
  if (!file->firstBlock_ || count == 0) return false;
  if (Covering(file, position)) return true;
  FBL_CacheHandle next = FileSuccessor(file, position);
  return next && uint64_t((*next)->offset_) < uint64_t(position) + count;
}

inline bool FBL_Cache::Direct(FBL_File* file, uint32_t position,
                              uint32_t count) const {
  if (count <= kDirectMin || file->writeThrough_) return false;
  if (uint64_t(position) + count > file->scanBegin_ &&
      position < file->scanEnd_)
    return false;  // the caller asked for this range to be kept in the cache
  return !Resident(file, position, count);
}

// The few bytes of a column value or a bit byte are copied inline; longer
// runs go to memcpy.
static inline void CopyIn(uint8_t* to, const uint8_t* from, uint32_t n) {
  switch (n) {
    case 1:
      *to = *from;
      return;
    case 4:
      std::memcpy(to, from, 4);
      return;
    case 8:
      std::memcpy(to, from, 8);
      return;
    default:
      std::memcpy(to, from, n);
  }
}

// With a stop byte among the n bytes at from: copies them to out through
// the first stop byte and returns how many it copied; CR LF ends a line as
// one, the LF taken only when it lies among the `valid` bytes held from
// `from` on and out has `room` for it. 0 (nothing copied) when none is met.
static inline uint32_t CopyThroughStop(uint8_t* out, const uint8_t* from,
                                       uint32_t n, uint32_t valid,
                                       uint32_t room, int stopByte) {
  const void* hit = n ? std::memchr(from, stopByte, n) : nullptr;
  if (!hit) return 0;
  uint32_t got =
      static_cast<uint32_t>(static_cast<const uint8_t*>(hit) - from) + 1;
  std::memcpy(out, from, got);
  if (stopByte == 13 && got < valid && from[got] == 10 && got < room) {
    out[got] = 10;
    ++got;
  }
  return got;
}

// Most reads are a few bytes inside one block, mostly the one the file used
// last or the one its prefetch found: they are served here, with the steps
// the loop of ReadBlocks takes for them (the same block found, the hit's LRU
// move, no zero-fill owed, no load running), and every other read goes
// there.
uint32_t FBL_Cache::ReadCached(FBL_File* file, uint32_t position,
                               uint32_t count, void* buffer, int stopByte) {
  if (count - 1u < kDirectMin && !file->detached_) {
    FBL_CacheHandle h = Remembered(file, position);
    if (!h) h = Covering(file, position);
    if (h) {
      FBL_CacheBlock* b = *h;
      const uint32_t start = position - b->offset_;
      // The block is valid over the whole read, and the loop's zero-fill of
      // a tail inside the file's length would not run.
      if (!b->loading_ && count <= b->valid_ && start <= b->valid_ - count &&
          (b->valid_ == b->capacity_ ||
           b->offset_ + b->valid_ >= file->Length())) {
        file->currentBlock_ = h;
        if (lruHead_ != h) LruToHead(h);
        uint8_t* out = static_cast<uint8_t*>(buffer);
        const uint8_t* from = b->data_ + start;
        if (stopByte >= 0)
          if (uint32_t got = CopyThroughStop(
                  out, from, count, b->valid_ - start, count, stopByte))
            return got;
        CopyIn(out, from, count);
        return count;
      }
    }
  }
  return ReadBlocks(file, position, count, buffer, stopByte);
}

uint32_t FBL_Cache::ReadBlocks(FBL_File* file, uint32_t position,
                               uint32_t count, void* buffer, int stopByte) {
  uint8_t* out = static_cast<uint8_t*>(buffer);
  if (stopByte < 0 && Direct(file, position, count)) {
    uint32_t len = file->Length();
    uint32_t n = len > position ? std::min(count, len - position) : 0;
    return n ? file->RawRead(out, position, n) : 0;
  }
  uint32_t remaining = count;
  uint32_t copied = 0;
  while (remaining > 0) {
    FBL_CacheHandle h = Hit(file, position);
    FBL_CacheBlock* b = *(h ? h : Miss(file, position, remaining, false));
    if (b->loading_) {
      // Its load is running further up the stack: the file has the bytes.
      uint32_t len = file->Length();
      uint32_t end = std::min(b->offset_ + b->capacity_, len);
      uint32_t n = end > position ? std::min(remaining, end - position) : 0;
      uint32_t got = n ? file->RawRead(out, position, n) : 0;
      if (stopByte >= 0) {
        for (uint32_t i = 0; i < got; ++i)
          if (out[i] == static_cast<uint8_t>(stopByte)) return copied + i + 1;
      }
      position += got;
      out += got;
      remaining -= got;
      copied += got;
      if (got < n || n == 0 || end < b->offset_ + b->capacity_) break;
      continue;
    }
    // Bytes of the block past its valid end but inside the file's length
    // were never in the file when the block was filled: they lie in a gap
    // that a later write or a growth of the file left, and read as zeros.
    uint32_t fileLength;
    if (b->valid_ < b->capacity_ &&
        b->offset_ + b->valid_ < (fileLength = file->Length())) {
      uint32_t upto = std::min(b->capacity_, fileLength - b->offset_);
      std::memset(b->data_ + b->valid_, 0, upto - b->valid_);
      b->valid_ = upto;
    }
    uint32_t start = position - b->offset_;
    uint32_t avail = b->valid_ > start ? b->valid_ - start : 0;
    uint32_t n = std::min(avail, remaining);
    const uint8_t* from = b->data_ + start;
    if (stopByte >= 0)
      if (uint32_t got =
              CopyThroughStop(out, from, n, avail, remaining, stopByte))
        return copied + got;
    std::memcpy(out, from, n);
    position += n;
    out += n;
    remaining -= n;
    copied += n;
    if (b->valid_ < b->capacity_ || n == 0) break;
  }
  return copied;
}

uint32_t FBL_Cache::WriteCached(FBL_File* file, uint32_t position,
                                uint32_t count, const void* source) {
  if (Direct(file, position, count))
    return file->RawWrite(source, position, count);
  const uint8_t* in = static_cast<const uint8_t*>(source);
  uint32_t remaining = count;
  uint32_t pos = position;
  while (remaining > 0) {
    FBL_CacheHandle h = Hit(file, pos);
    FBL_CacheBlock* b = *(h ? h : Miss(file, pos, remaining, true));
    uint32_t start = pos - b->offset_;
    uint32_t n = std::min(b->capacity_ - start, remaining);
    if (b->loading_) {
      // Its load is running further up the stack and would overwrite the
      // bytes: they go to the file, and the load reads them from there.
      file->RawWrite(in, pos, n);
      b->changedWhileLoading_ = 1;
      pos += n;
      in += n;
      remaining -= n;
      continue;
    }
    // Bytes between the valid end and the write were never read or written:
    // zero them rather than let whatever the cache memory held reach the
    // file.
    // They count as written, so the zeros reach the file too.
    uint32_t from = std::min(b->dirtyFrom_, start);
    if (start > b->valid_) {
      std::memset(b->data_ + b->valid_, 0, start - b->valid_);
      from = std::min(from, b->valid_);
    }
    CopyIn(b->data_ + start, in, n);
    if (start + n > b->valid_) b->valid_ = start + n;
    b->dirtyFrom_ = from;
    b->dirtyTo_ = std::max(b->dirtyTo_, start + n);
    b->SetDirty();
    pos += n;
    in += n;
    remaining -= n;
  }
  if (file->writeThrough_) return file->RawWrite(source, position, count);
  return count;
}

void FBL_Cache::MarkDirty(FBL_CacheHandle h, uint32_t fileOffset,
                          uint32_t length) {
  FBL_CacheBlock* b = *h;
  uint32_t start = fileOffset - b->offset_;
  uint32_t end = start + length;
  b->valid_ = std::max(b->valid_, end);
  b->dirtyFrom_ = std::min(b->dirtyFrom_, start);
  b->dirtyTo_ = std::max(b->dirtyTo_, end);
  b->SetDirty();
}

// ---------------------------------------------------------------------------
// Flush and drop

// The dirty list is in no order and a write-back may change it (a write
// that reaches a block of the file, an eviction that drops one): the walk
// takes the blocks from its place on, sorted, and looks again from there
// whenever the list changed under it.
void FBL_Cache::FlushFile(FBL_File* file, FBL_CacheHandle stop) {
  if (!file->dirtyFirst_) return;
  const uint32_t end = stop ? (*stop)->offset_ : UINT32_MAX;
  std::vector<std::pair<uint32_t, FBL_CacheHandle>> order;
  uint32_t epoch = 0;
  auto collect = [&](uint32_t from) {
    order.clear();
    epoch = file->dirtyEpoch_;
    for (FBL_CacheBlock* b = file->dirtyFirst_; b; b = b->dirtyNext_) {
      ++flushVisits_;
      if (b->offset_ >= from && b->offset_ < end)
        order.emplace_back(b->offset_, b->handle_);
    }
    std::sort(order.begin(), order.end());
    return !order.empty();
  };
  if (!collect(0)) return;
  OpenGuard guard(file);
  for (size_t i = 0; i < order.size();) {
    if (file->dirtyEpoch_ != epoch) {
      if (!collect(order[i].first)) return;
      i = 0;
    }
    (*order[i].second)->WriteBack();
    ++i;
    if (i < order.size() || file->dirtyEpoch_ == epoch) continue;
    // Blocks past the last one may have become dirty meanwhile.
    if (!collect(order[i - 1].first + 1)) return;
    i = 0;
  }
}

void FBL_Cache::FlushAll() {
  // A write-back may touch other blocks (a container's map) and move them
  // on the LRU chain behind the walk; walk again until a pass finds nothing.
  for (int pass = 0; pass < 8; ++pass) {
    bool wrote = false;
    for (FBL_CacheHandle h = lruHead_; h; h = Older(h)) {
      if ((*h)->dirty_) {
        (*h)->WriteBack();
        wrote = true;
      }
    }
    if (!wrote) break;
  }
}

void FBL_Cache::DropFilePages(FBL_File* file, FBL_CacheHandle stop) {
  FBL_CacheHandle h = file->firstBlock_;
  while (h && h != stop) {
    FBL_CacheHandle next = (*h)->fileNext_;
    FBL_CacheBlock* b = *h;
    b->SetClean();
    b->dirtyFrom_ = b->capacity_;
    b->dirtyTo_ = 0;
    FreeBlock(h);
    h = next;
  }
}

void FBL_Cache::TrimFile(FBL_File* file, uint32_t n, bool tellHolder) {
  FBL_CacheHandle h = file->lastBlock_;
  while (h) {
    FBL_CacheBlock* b = *h;
    FBL_CacheHandle prev = b->filePrev_;
    if (b->offset_ + b->valid_ <= n) break;
    if (b->offset_ >= n) {
      // Its holder would go on reading memory the cache reuses.
      assert((tellHolder || b->holder_ == nullptr) &&
             "a held block is dropped only with word to its holder");
      if (tellHolder && b->holder_)
        b->holder_->Notify(FBL_BlockLocker::kBlockDropped, b);
      b->holder_ = nullptr;
      b->SetClean();
      b->dirtyFrom_ = b->capacity_;
      b->dirtyTo_ = 0;
      FreeBlock(h);
    } else {
      uint32_t keep = n - b->offset_;
      b->valid_ = keep;
      if (b->dirtyTo_ > keep) b->dirtyTo_ = keep;
      if (b->dirtyFrom_ >= b->dirtyTo_) {
        b->SetClean();
        b->dirtyFrom_ = b->capacity_;
        b->dirtyTo_ = 0;
      }
    }
    h = prev;
  }
}

FBL_CacheHandle FBL_Cache::FindBlock(FBL_File* file, uint32_t offset) const {
  return Covering(file, offset);
}

// A block's range lies within two consecutive windows: blocks are never
// made larger than the largest block size plus one granule.
static_assert(sizeof(FBL_CacheBlock) <= 3 * 64,
              "a block header spans three cache lines at most");
static_assert(FBL_Cache::kInitialLargest + FBL_Cache::kGranule <=
                  (1u << FBL_Cache::kWindowShift),
              "a block must not span more than two windows");
static_assert(FBL_Cache::kSmallBlock <= (1u << FBL_Cache::kSmallWindowShift),
              "a small block must not span more than two small windows");

uint32_t FBL_Cache::WindowBucket(const FBL_File* file, uint32_t window,
                                 uint32_t shift) const {
  uint64_t k = (uint64_t(reinterpret_cast<uintptr_t>(file)) >> 4) *
                   0x9E3779B97F4A7C15ull ^
               (uint64_t(window) << 5 | shift) * 0xC2B2AE3D27D4EB4Full;
  return uint32_t(k >> 32) & windowMask_;
}

// Link k of a block is used in the chain of its k-th window; when both
// windows fall into one bucket the block is linked once, through link 0.
uint32_t FBL_Cache::BucketsOf(const FBL_CacheBlock* b,
                              uint32_t bucket[2]) const {
  const uint32_t shift = ShiftOf(b);
  const uint32_t w0 = b->offset_ >> shift;
  const uint32_t w1 = LastWindowOf(b, shift);
  bucket[0] = WindowBucket(b->file_, w0, shift);
  if (w1 == w0) return 1;
  bucket[1] = WindowBucket(b->file_, w1, shift);
  return bucket[1] != bucket[0] ? 2 : 1;
}

void FBL_Cache::IndexBlock(FBL_CacheBlock* b) {
  uint32_t bucket[2];
  const uint32_t n = BucketsOf(b, bucket);
  b->windowBucket0_ = bucket[0];
  b->windowNext_[1] = nullptr;
  if (ShiftOf(b) == kSmallWindowShift) ++b->file_->smallBlocks_;
  for (uint32_t k = 0; k < n; ++k) {
    b->windowNext_[k] = windows_[bucket[k]];
    windows_[bucket[k]] = b;
  }
}

void FBL_Cache::UnindexBlock(FBL_CacheBlock* b) {
  uint32_t bucket[2];
  const uint32_t n = BucketsOf(b, bucket);
  if (ShiftOf(b) == kSmallWindowShift) --b->file_->smallBlocks_;
  for (uint32_t k = 0; k < n; ++k) {
    FBL_CacheBlock** at = &windows_[bucket[k]];
    while (*at && *at != b) at = NextInChain(*at, bucket[k]);
    if (*at) *at = *NextInChain(b, bucket[k]);
  }
  b->windowNext_[0] = b->windowNext_[1] = nullptr;
}

inline FBL_CacheHandle FBL_Cache::CoveringIn(const FBL_File* file,
                                             uint32_t offset,
                                             uint32_t shift) const {
  const uint32_t bucket = WindowBucket(file, offset >> shift, shift);
  for (FBL_CacheBlock* x = windows_[bucket]; x;) {
    if (x->file_ == file && offset - x->offset_ < x->capacity_)
      return x->handle_;
    x = *NextInChain(x, bucket);
  }
  return nullptr;
}

void FBL_Cache::Prefetch(const FBL_File* file, uint32_t position) const {
  FBL_CacheHandle h = Remembered(file, position);
  if (!h) {
    h = Covering(file, position);
    if (h == nullptr) return;
    file->prefetchedBlock_ = h;
  }
  const FBL_CacheBlock* b = *h;
  if (position - b->offset_ < b->valid_)
    __builtin_prefetch(b->data_ + (position - b->offset_));
}

FBL_CacheHandle FBL_Cache::Covering(const FBL_File* file,
                                    uint32_t offset) const {
  // Windows of a width the file has no block of are not looked at.
  if (!file->firstBlock_) return nullptr;
  if (file->smallBlocks_ == 0) return CoveringIn(file, offset, kWindowShift);
  if (file->blockCount_ == file->smallBlocks_)
    return CoveringIn(file, offset, kSmallWindowShift);
  // Blocks of both widths. The file's blocks never overlap, so at most one
  // width holds a block over the offset: the order of the searches changes
  // nothing but their cost.
  const uint32_t first = file->largeFirst_ ? kWindowShift : kSmallWindowShift;
  const uint32_t second = file->largeFirst_ ? kSmallWindowShift : kWindowShift;
  if (FBL_CacheHandle h = CoveringIn(file, offset, first)) {
    assert(!CoveringIn(file, offset, second) && "blocks of a file overlap");
    return h;
  }
  FBL_CacheHandle h = CoveringIn(file, offset, second);
  if (h) file->largeFirst_ ^= 1;
  return h;
}

FBL_CacheBlock* FBL_Cache::InWindow(const FBL_File* file, uint32_t window,
                                    uint32_t shift) const {
  const uint32_t bucket = WindowBucket(file, window, shift);
  for (FBL_CacheBlock* x = windows_[bucket]; x;) {
    if (x->file_ == file && ShiftOf(x) == shift) {
      if (x->offset_ >> shift <= window && window <= LastWindowOf(x, shift))
        return x;
    }
    x = *NextInChain(x, bucket);
  }
  return nullptr;
}

// The chain is ordered by offset, and so are the tree's leaves.
FBL_CacheHandle FBL_Cache::FileSuccessor(const FBL_File* file, uint32_t start,
                                         uint32_t* at) const {
  if (FBL_CacheNode* root = file->treeRoot_) {
    // A few nodes, the upper ones shared by every search of the file: no
    // dearer than the windows around start, which cost a header each.
    // Every key of the leaves after this one exceeds start: when none of
    // this one does, the successor is the chain's next of its last.
    const FBL_CacheNode* leaf = FBL_CacheNode::LeafOf(root, start);
    const uint32_t i = leaf->UpTo(start);
    if (i < leaf->count) {
      if (at) *at = leaf->key[i];
      return leaf->Block(i);
    }
    FBL_CacheHandle n = (*leaf->Block(leaf->count - 1))->fileNext_;
    if (at && n) *at = (*n)->offset_;
    return n;
  }
  FBL_CacheHandle h = SuccessorByChain(file, start);
  if (at && h) *at = (*h)->offset_;
  return h;
}

FBL_CacheHandle FBL_Cache::SuccessorByChain(const FBL_File* file,
                                            uint32_t start) const {
  FBL_CacheHandle first = file->firstBlock_, last = file->lastBlock_;
  if (!last || (*last)->offset_ <= start) return nullptr;
  if ((*first)->offset_ > start) return first;
  // A file of fewer blocks: the windows around start's, nearest first (a
  // file read at scattered places keeps blocks a few kilobytes apart), then
  // its chain.
  const FBL_CacheBlock* near = nullptr;
  if (file->smallBlocks_ != 0) {
    const uint32_t w0 = start >> kSmallWindowShift;
    near = InWindow(file, w0, kSmallWindowShift);
    for (uint32_t d = 1; !near && d <= kNearWindows; ++d) {
      near = InWindow(file, w0 + d, kSmallWindowShift);
      if (!near && w0 >= d) near = InWindow(file, w0 - d, kSmallWindowShift);
    }
  }
  if (!near && file->blockCount_ != file->smallBlocks_)
    near = InWindow(file, start >> kWindowShift, kWindowShift);
  if (near) {
    FBL_CacheHandle h = near->handle_;
    for (int steps = 0; steps < kNearSteps && h; ++steps) {
      if ((*h)->offset_ > start) {
        FBL_CacheHandle p = (*h)->filePrev_;
        if (!p || (*p)->offset_ <= start) return h;
        h = p;
      } else {
        FBL_CacheHandle n = (*h)->fileNext_;
        if (!n || (*n)->offset_ > start) return n;
        h = n;
      }
    }
  }
  FBL_CacheHandle h = first;
  while (h && (*h)->offset_ <= start) h = (*h)->fileNext_;
  return h;
}

FBL_CacheNode* FBL_Cache::NewNode() {
  FBL_CacheNode* n = spareNode_;
  if (!n) return nullptr;
  spareNode_ = n->parent;
  n->parent = nullptr;
  n->count = 0;
  n->leaf = 1;
  return n;
}

void FBL_Cache::FreeNode(FBL_CacheNode* n) {
  n->count = 0;
  n->parent = spareNode_;
  spareNode_ = n;
}

void FBL_Cache::FreeTree(FBL_CacheNode* n) {
  if (!n->leaf)
    for (uint32_t i = 0; i < n->count; ++i) FreeTree(n->Kid(i));
  FreeNode(n);
}

void FBL_Cache::TreeAdd(FBL_CacheBlock* b) {
  FBL_File* f = b->file_;
  if (FBL_CacheNode* root = f->treeRoot_) {
    FBL_CacheNode* leaf = FBL_CacheNode::LeafOf(root, b->offset_);
    leaf->InsertAt(leaf->UpTo(b->offset_), b->offset_, b->handle_);
    if (leaf->count == FBL_CacheNode::kNodeCap) TreeSplit(f, leaf);
    return;
  }
  // A file that reached kTreeFrom blocks gets its tree, one leaf.
  if (f->blockCount_ != kTreeFrom) return;
  FBL_CacheNode* leaf = NewNode();
  if (!leaf) return;
  for (FBL_CacheHandle h = f->firstBlock_; h; h = (*h)->fileNext_)
    leaf->InsertAt(leaf->count, (*h)->offset_, h);
  f->treeRoot_ = leaf;
}

// n is full: its upper half goes to a new node after it in its parent (a
// new root when n was the root), which may fill the parent in turn. When
// the pool has no node the file goes without its tree.
void FBL_Cache::TreeSplit(FBL_File* f, FBL_CacheNode* n) {
  constexpr uint32_t half = FBL_CacheNode::kNodeCap / 2;
  while (n->count == FBL_CacheNode::kNodeCap) {
    FBL_CacheNode* m = NewNode();
    FBL_CacheNode* p = n->parent;
    FBL_CacheNode* r = p ? nullptr : NewNode();
    if (!m || (!p && !r)) {
      if (m) FreeNode(m);
      if (r) FreeNode(r);
      FreeTree(f->treeRoot_);
      f->treeRoot_ = nullptr;
      return;
    }
    m->leaf = n->leaf;
    m->count = n->count - half;
    std::memcpy(m->key, n->key + half, m->count * sizeof m->key[0]);
    std::memcpy(m->ptr, n->ptr + half, m->count * sizeof m->ptr[0]);
    n->count = half;
    const uint32_t sep = m->key[0];
    if (!m->leaf) {
      m->key[0] = 0;
      for (uint32_t i = 0; i < m->count; ++i) m->Kid(i)->parent = m;
    }
    if (!p) {
      r->leaf = 0;
      r->InsertAt(0, 0, n);
      p = r;
      n->parent = r;
      f->treeRoot_ = r;
    }
    m->parent = p;
    p->InsertAt(p->IndexOf(n) + 1, sep, m);
    n = p;
  }
}

void FBL_Cache::TreeDrop(FBL_CacheBlock* b) {
  FBL_File* f = b->file_;
  FBL_CacheNode* root = f->treeRoot_;
  if (!root) return;
  if (f->blockCount_ <= kTreeTill) {
    FreeTree(root);
    f->treeRoot_ = nullptr;
    return;
  }
  FBL_CacheNode* leaf = FBL_CacheNode::LeafOf(root, b->offset_);
  const uint32_t i = leaf->UpTo(b->offset_);
  assert(i > 0 && leaf->Block(i - 1) == b->handle_ &&
         "a block of a file with a tree is in the tree");
  if (i == 0 || leaf->Block(i - 1) != b->handle_) return;
  leaf->RemoveAt(i - 1);
  TreeRebalance(f, leaf);
}

// n lost an entry: below kNodeMin it takes one from a sibling, or merges
// with it when both fit in one node, which takes an entry from the parent;
// a root with one child gives way to it.
void FBL_Cache::TreeRebalance(FBL_File* f, FBL_CacheNode* n) {
  for (;;) {
    FBL_CacheNode* p = n->parent;
    if (!p) {
      if (!n->leaf && n->count == 1) {
        f->treeRoot_ = n->Kid(0);
        f->treeRoot_->parent = nullptr;
        FreeNode(n);
      }
      return;
    }
    if (n->count >= FBL_CacheNode::kNodeMin) return;
    const uint32_t j = p->IndexOf(n);
    const uint32_t s = j > 0 ? j : 1;  // the separator between the two
    FBL_CacheNode* left = p->Kid(s - 1);
    FBL_CacheNode* right = p->Kid(s);
    if (left->count + right->count < FBL_CacheNode::kNodeCap) {
      const uint32_t at = left->count;
      std::memcpy(left->key + at, right->key,
                  right->count * sizeof left->key[0]);
      std::memcpy(left->ptr + at, right->ptr,
                  right->count * sizeof left->ptr[0]);
      left->count += right->count;
      if (!left->leaf) {
        left->key[at] = p->key[s];
        for (uint32_t i = at; i < left->count; ++i) left->Kid(i)->parent = left;
      }
      p->RemoveAt(s);
      FreeNode(right);
      n = p;
      continue;
    }
    if (n == left) {
      // The first entry of the right sibling moves over.
      const uint32_t k = left->leaf ? right->key[0] : p->key[s];
      left->InsertAt(left->count, k, right->ptr[0]);
      if (!left->leaf) left->Kid(left->count - 1)->parent = left;
      right->RemoveAt(0);
      p->key[s] = right->key[0];
      if (!right->leaf) right->key[0] = 0;
    } else {
      // The last entry of the left sibling moves over.
      const uint32_t last = left->count - 1;
      if (right->leaf) {
        right->InsertAt(0, left->key[last], left->ptr[last]);
      } else {
        right->key[0] = p->key[s];
        right->InsertAt(0, 0, left->ptr[last]);
        right->Kid(0)->parent = right;
      }
      p->key[s] = right->leaf ? right->key[0] : left->key[last];
      left->RemoveAt(last);
    }
    return;
  }
}
