#include "qbx/foundation/FBL_Cache.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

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
  explicit OpenGuard(FBL_File* f) : mFile(f) {
    if (mFile->OpenCount() > 0)
      Bump(+1);
    else
      mFile->Open();
  }
  ~OpenGuard() noexcept(false) {
    uint32_t c = mFile->OpenCount();
    if (c == 0) return;
    if (c == 1) {
      if (std::uncaught_exceptions() > 0) {
        try { mFile->Close(); } catch (...) {}
      } else {
        mFile->Close();
      }
    } else {
      Bump(-1);
    }
  }

 private:
  void Bump(int d);
  FBL_File* mFile;
};

}  // namespace

// FBL_File's open count is private to the file classes and the cache.
class FBL_CacheFileAccess {
 public:
  static void Bump(FBL_File* f, int d);
};

void FBL_CacheFileAccess::Bump(FBL_File* f, int d) {
  f->mOpenCount = static_cast<uint32_t>(static_cast<int>(f->mOpenCount) + d);
}

void OpenGuard::Bump(int d) { FBL_CacheFileAccess::Bump(mFile, d); }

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
  bool pinned = mHolder == nullptr;
  if (pinned) mHolder = &temp;
  ++cache->mIoDepth;
  struct Unpin {
    FBL_CacheBlock* b; FBL_Cache* c; bool pinned;
    ~Unpin() { if (pinned) b->mHolder = nullptr; --c->mIoDepth; }
  } unpin{this, cache, pinned};
  if (mCapacity != 0) {
    uint32_t len = mFile->Length();
    uint32_t want = len > mOffset ? std::min(mCapacity, len - mOffset) : 0;
    mValid = want ? mFile->RawRead(mData, mOffset, want) : 0;
  }
}

void FBL_CacheBlock::WriteBack() {
  if (!mDirty) return;
  uint32_t from = mDirtyFrom, to = mDirtyTo;
  // Clean before the write: changes made to this block while the raw write
  // runs (a files table writing its own entry) stay dirty.
  mDirty = 0;
  mDirtyFrom = mCapacity;
  mDirtyTo = 0;
  if (from >= to) return;
  FBL_Cache* cache = gFBL_Cache;
  TempHolder temp;
  // A holder may keep the block's bytes in another form than the file's
  // (a paged file of the other byte order keeps its current page in machine
  // order): it converts them around the write.
  FBL_BlockLocker* holder = mHolder;
  bool pinned = mHolder == nullptr;
  if (pinned) mHolder = &temp;
  ++cache->mIoDepth;
  try {
    if (holder) holder->Notify(FBL_BlockLocker::kBlockWriting, this);
    struct Done {
      FBL_BlockLocker* h; FBL_CacheBlock* b;
      ~Done() { if (h) h->Notify(FBL_BlockLocker::kBlockWritten, b); }
    } done{holder, this};
    OpenGuard guard(mFile);
    mFile->RawWrite(mData + from, mOffset + from, to - from);
  } catch (...) {
    --cache->mIoDepth;
    if (pinned) mHolder = nullptr;
    mDirty = 1;
    mDirtyFrom = std::min(mDirtyFrom, from);
    mDirtyTo = std::max(mDirtyTo, to);
    throw;
  }
  --cache->mIoDepth;
  if (pinned) mHolder = nullptr;
}

// ---------------------------------------------------------------------------
// Creation and destruction

FBL_Cache::FBL_Cache(uint32_t size) {
  if (size < kReserve + kGranule + 2112)
    throw xFBL_Exception(kFBL_ErrBadArgument, "cache too small");
  mTotal = size;
  mUsable = size - kReserve;
  mMemory = new uint8_t[size]();
  mHandleCapacity = mUsable / kSlotSize;
  // The reserve may hold a few blocks beyond the accounted capacity while
  // the usable size is raised; give them slots too.
  mSlotCount = mTotal / kSlotSize + 1;
  mHandles = new FBL_CacheBlock*[mSlotCount]();
  mHandleEnd = mHandles;
  // Blocks in use never exceed the slots, free blocks never exceed the
  // blocks in use + 1 (no two free neighbours).
  uint32_t headers = 2 * mSlotCount + 2;
  mPool = new FBL_CacheBlock[headers];
  for (uint32_t i = 0; i < headers; ++i) {
    mPool[i].mPoolNext = mSpare;
    mSpare = &mPool[i];
  }
}

FBL_Cache::~FBL_Cache() {
  try {
    FlushAll();
  } catch (...) {
  }
  mLast = nullptr;
  mFreeHead = mFreeTail = nullptr;
  mLruHead = mLruTail = nullptr;
  mHandleEnd = mHandles;
  delete[] mPool;
  delete[] mHandles;
  delete[] mMemory;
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
  FBL_CacheBlock* b = mSpare;
  if (!b) throw xFBL_Exception(kFBL_ErrMissingObject, "cache headers exhausted");
  mSpare = b->mPoolNext;
  *b = FBL_CacheBlock();
  return b;
}

void FBL_Cache::DropHeader(FBL_CacheBlock* b) {
  *b = FBL_CacheBlock();
  b->mPoolNext = mSpare;
  mSpare = b;
}

FBL_CacheHandle FBL_Cache::TakeSlot() {
  if (mHandlesInUse < static_cast<uint32_t>(mHandleEnd - mHandles)) {
    for (FBL_CacheBlock** s = mHandles; s < mHandleEnd; ++s)
      if (*s == nullptr) return s;
  }
  if (mHandleEnd >= mHandles + mSlotCount) return nullptr;
  return mHandleEnd++;
}

void FBL_Cache::FreeSlot(FBL_CacheHandle h) {
  *h = nullptr;
  --mHandlesInUse;
  while (mHandleEnd > mHandles && mHandleEnd[-1] == nullptr) --mHandleEnd;
}

void FBL_Cache::FreeListInsert(FBL_CacheBlock* b) {
  uint32_t size = static_cast<uint32_t>(-b->mSize);
  FBL_CacheBlock* at = mFreeHead;
  while (at && static_cast<uint32_t>(-at->mSize) < size) at = at->mFreeLarger;
  b->mFreeLarger = at;
  if (at) {
    b->mFreeSmaller = at->mFreeSmaller;
    at->mFreeSmaller = b;
  } else {
    b->mFreeSmaller = mFreeTail;
    mFreeTail = b;
  }
  if (b->mFreeSmaller)
    b->mFreeSmaller->mFreeLarger = b;
  else
    mFreeHead = b;
}

void FBL_Cache::FreeListRemove(FBL_CacheBlock* b) {
  if (b->mFreeSmaller) b->mFreeSmaller->mFreeLarger = b->mFreeLarger;
  else mFreeHead = b->mFreeLarger;
  if (b->mFreeLarger) b->mFreeLarger->mFreeSmaller = b->mFreeSmaller;
  else mFreeTail = b->mFreeSmaller;
  b->mFreeLarger = b->mFreeSmaller = nullptr;
}

void FBL_Cache::LruPushHead(FBL_CacheHandle h) {
  FBL_CacheBlock* b = *h;
  b->mNewer = nullptr;
  b->mOlder = mLruHead;
  if (mLruHead) (*mLruHead)->mNewer = h;
  mLruHead = h;
  if (!mLruTail) mLruTail = h;
}

void FBL_Cache::LruUnlink(FBL_CacheHandle h) {
  FBL_CacheBlock* b = *h;
  if (b->mNewer) (*b->mNewer)->mOlder = b->mOlder;
  else mLruHead = b->mOlder;
  if (b->mOlder) (*b->mOlder)->mNewer = b->mNewer;
  else mLruTail = b->mNewer;
  b->mOlder = b->mNewer = nullptr;
}

uint32_t FBL_Cache::EndOfLast() const {
  return mLast ? mLast->mBase + static_cast<uint32_t>(std::abs(mLast->mSize)) : 0;
}

// ---------------------------------------------------------------------------
// Allocation

FBL_CacheHandle FBL_Cache::AllocBlock(uint32_t dataSize) {
  uint32_t need = dataSize + kHeaderSize;
  if (mUsable < mUsed || mUsable - mUsed < need) return nullptr;
  FBL_CacheHandle slot = TakeSlot();
  if (!slot) return nullptr;

  FBL_CacheBlock* b = nullptr;
  if (mFreeTail && static_cast<uint32_t>(-mFreeTail->mSize) >= need) {
    for (FBL_CacheBlock* f = mFreeHead; f; f = f->mFreeLarger) {
      uint32_t fs = static_cast<uint32_t>(-f->mSize);
      if (fs == need || fs >= need + kSlotSize) { b = f; break; }
    }
    if (b) {
      FreeListRemove(b);
      uint32_t fs = static_cast<uint32_t>(-b->mSize);
      if (fs > need) {
        FBL_CacheBlock* rest = NewHeader();
        rest->mBase = b->mBase + need;
        rest->mSize = -static_cast<int32_t>(fs - need);
        rest->mPrev = b;
        rest->mNext = b->mNext;
        if (b->mNext) b->mNext->mPrev = rest;
        b->mNext = rest;
        if (mLast == b) mLast = rest;  // cannot happen: the last is never free
        FreeListInsert(rest);
      }
    }
  }
  if (!b) {
    uint32_t end = EndOfLast();
    if (mUsable < end || mUsable - end < need) {
      Compact();
      end = EndOfLast();
      if (mUsable < end || mUsable - end < need) {  // no compaction during I/O
        FreeSlot(slot);
        ++mHandlesInUse;  // FreeSlot counted a slot that was never in use
        return nullptr;
      }
    }
    b = NewHeader();
    b->mBase = end;
    b->mPrev = mLast;
    b->mNext = nullptr;
    if (mLast) mLast->mNext = b;
    mLast = b;
  }
  b->mSize = static_cast<int32_t>(need);
  b->mHandle = slot;
  b->mData = mMemory + b->mBase + kHeaderSize;
  *slot = b;
  mUsed += need;
  ++mHandlesInUse;
  return slot;
}

void FBL_Cache::Compact() {
  if (!mFreeHead || mIoDepth > 0) return;
  FBL_CacheBlock* first = nullptr;
  for (FBL_CacheBlock* b = mLast; b; b = b->mPrev)
    if (b->mSize < 0) first = b;
  if (!first) return;
  uint32_t to = first->mBase;
  FBL_CacheBlock* prevKept = first->mPrev;
  FBL_CacheBlock* b = first;
  while (b) {
    FBL_CacheBlock* next = b->mNext;
    if (b->mSize < 0) {
      DropHeader(b);
    } else {
      uint32_t size = static_cast<uint32_t>(b->mSize);
      if (b->mBase != to) {
        std::memmove(mMemory + to, mMemory + b->mBase, size);
        b->mBase = to;
        b->mData = mMemory + to + kHeaderSize;
      }
      b->mPrev = prevKept;
      if (prevKept) prevKept->mNext = b;
      prevKept = b;
      to += size;
      if (b->mHolder) b->mHolder->Notify(FBL_BlockLocker::kBlockMoved, b);
    }
    b = next;
  }
  if (prevKept) prevKept->mNext = nullptr;
  mLast = prevKept;
  mFreeHead = mFreeTail = nullptr;
}

void FBL_Cache::Release(FBL_CacheBlock* b) {
  // A holder told of the drop holds the block no longer: it hears nothing of
  // the final write-back.
  if (b->mHolder) b->mHolder->Notify(FBL_BlockLocker::kBlockDropped, b);
  b->mHolder = nullptr;
  FBL_File* f = b->mFile;
  FBL_CacheHandle h = b->mHandle;
  if (f && f->mCurrentBlock == h) f->mCurrentBlock = nullptr;
  if (b->mDirty) b->WriteBack();
  LruUnlink(h);
  if (f) {
    auto at = mByStart.find({f, b->mOffset});
    if (at != mByStart.end() && at->second == h) mByStart.erase(at);
    if (b->mFilePrev) (*b->mFilePrev)->mFileNext = b->mFileNext;
    else f->mFirstBlock = b->mFileNext;
    if (b->mFileNext) (*b->mFileNext)->mFilePrev = b->mFilePrev;
    else f->mLastBlock = b->mFilePrev;
    --f->mBlockCount;
  }
  b->mFileNext = b->mFilePrev = nullptr;
  b->mFile = nullptr;
  b->mDirty = 0;
  b->mDirtyFrom = b->mDirtyTo = 0;
  b->mValid = b->mOffset = b->mCapacity = 0;
  b->mHolder = nullptr;
}

void FBL_Cache::FreeBlock(FBL_CacheHandle h) {
  FBL_CacheBlock* b = *h;
  Release(b);
  FreeSlot(h);
  b->mHandle = nullptr;
  mUsed -= static_cast<uint32_t>(b->mSize);

  if (b == mLast) {
    FBL_CacheBlock* p = b->mPrev;
    if (p && p->mSize < 0) {
      FreeListRemove(p);
      FBL_CacheBlock* pp = p->mPrev;
      DropHeader(p);
      p = pp;
    }
    mLast = p;
    if (p) p->mNext = nullptr;
    DropHeader(b);
    return;
  }
  if (mFreeHead) {
    FBL_CacheBlock* n = b->mNext;
    if (n && n->mSize < 0) {
      FreeListRemove(n);
      b->mSize += -n->mSize;
      b->mNext = n->mNext;
      if (n->mNext) n->mNext->mPrev = b;
      DropHeader(n);
    }
    FBL_CacheBlock* p = b->mPrev;
    if (p && p->mSize < 0) {
      FreeListRemove(p);
      p->mSize = -p->mSize + b->mSize;
      p->mNext = b->mNext;
      if (b->mNext) b->mNext->mPrev = p;
      DropHeader(b);
      b = p;
    }
  }
  b->mSize = -std::abs(b->mSize);
  FreeListInsert(b);
}

FBL_CacheHandle FBL_Cache::Evict() {
  // The write-back of a victim may need blocks of its own (opening a file,
  // a segment map entry); it may use a little of the reserve. Nested
  // evictions do not raise again, so the reserve is never overrun.
  bool raise = mEvictDepth == 0;
  if (raise) mUsable += kEvictRaise;
  ++mEvictDepth;
  struct Restore {
    FBL_Cache* c; bool raise;
    ~Restore() { --c->mEvictDepth; if (raise) c->mUsable -= kEvictRaise; }
  } restore{this, raise};

  FBL_CacheHandle h = mLruTail;
  while (h && (*h)->mHolder) h = (*h)->mNewer;
  if (!h) return nullptr;
  if ((*h)->mDirty) (*h)->WriteBack();
  return h;
}

FBL_CacheHandle FBL_Cache::NewBlock(FBL_File* file, uint32_t offset,
                                    uint32_t sizeWanted, bool* existing) {
  *existing = false;
  uint32_t size = std::min({sizeWanted, mUsable / 10, mLargest});
  if (size == 0) size = 1;
  while (mUsable < mUsed || mUsable - mUsed < size + 2112) {
    FBL_CacheHandle victim = Evict();
    if (!victim) {
      if (mLargest > kGranule) mLargest = ((mLargest / 1024 + 1) / 2) * 1024;
      if (size <= kGranule) {
        // Every block is held. Only a holder that really lets go of its
        // block on the drop notification may lose it.
        FBL_CacheHandle h = mLruTail;
        while (h && !(*h)->mHolder->AcceptsDrop()) h = (*h)->mNewer;
        if (!h) throw xFBL_Exception(kFBL_ErrMissingObject, "cache blocks all held");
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
  for (;;) {
    if (FBL_CacheHandle e = FindBlock(file, offset)) {
      *existing = true;
      if (mLruHead != e) {
        LruUnlink(e);
        LruPushHead(e);
      }
      return e;
    }
    dataSize = size + (offset - start);
    dataSize = (dataSize + kGranule - 1) / kGranule * kGranule;

    // The first block of the file that starts after `start`, searched from
    // the nearer end of the chain (appending is the common case).
    after = nullptr;
    if (file->mLastBlock && (*file->mLastBlock)->mOffset > start &&
        file->mFirstBlock && start - std::min(start, (*file->mFirstBlock)->mOffset) <
                                 (*file->mLastBlock)->mOffset - start) {
      after = file->mFirstBlock;
      while (after && (*after)->mOffset <= start) after = (*after)->mFileNext;
    } else {
      for (FBL_CacheHandle p = file->mLastBlock; p && (*p)->mOffset > start;
           p = (*p)->mFilePrev)
        after = p;
    }
    if (after && (*after)->mOffset - start <= dataSize)
      dataSize = (*after)->mOffset - start;

    h = AllocBlock(dataSize);
    if (h || !(mIoDepth > 0 && mLast && mLast->mSize > 0 && !mLast->mHolder)) break;
    FreeBlock(mLast->mHandle);
  }
  if (!h) throw xFBL_Exception(kFBL_ErrMissingObject, "no room in the cache");
  FBL_CacheBlock* b = *h;
  b->mFile = file;
  b->mOffset = start;
  b->mCapacity = dataSize;
  b->mValid = 0;
  b->mDirty = 0;
  b->mDirtyFrom = dataSize;
  b->mDirtyTo = 0;
  b->mHolder = nullptr;
  mByStart[{file, start}] = h;
  LruPushHead(h);
  b->mFileNext = after;
  if (after) {
    b->mFilePrev = (*after)->mFilePrev;
    (*after)->mFilePrev = h;
  } else {
    b->mFilePrev = file->mLastBlock;
    file->mLastBlock = h;
  }
  if (b->mFilePrev) (*b->mFilePrev)->mFileNext = h;
  else file->mFirstBlock = h;
  ++file->mBlockCount;
  return h;
}

// ---------------------------------------------------------------------------
// Lookup, read, write

FBL_CacheHandle FBL_Cache::GetPage(FBL_File* file, uint32_t offset,
                                   uint32_t sizeWanted, bool forWriting) {
  auto covers = [offset](FBL_CacheHandle h) {
    FBL_CacheBlock* b = *h;
    return offset >= b->mOffset && offset - b->mOffset < b->mCapacity;
  };
  FBL_CacheHandle hit = nullptr;
  if (file->mCurrentBlock && covers(file->mCurrentBlock)) {
    hit = file->mCurrentBlock;
  } else {
    hit = Covering(file, offset);
    file->mCurrentBlock = hit;
  }
  if (hit) {
    if (mLruHead != hit) {
      LruUnlink(hit);
      LruPushHead(hit);
    }
    return hit;
  }

  if (offset >= file->mScanBegin && offset < file->mScanEnd) {
    uint32_t limit = file->mCacheLimit ? file->mCacheLimit : mUsable / 10;
    uint32_t size = std::min(file->mScanEnd - offset, limit);
    uint32_t pos = file->mPosition;
    bool existing;
    FBL_CacheHandle h = NewBlock(file, offset, size, &existing);
    if (!existing) (*h)->Load();
    file->mPosition = pos;
    return h;
  }
  uint32_t size = sizeWanted;
  if (forWriting && offset >= 1025 && !file->mWriteThrough)
    size = std::min(mLargest, file->mWriteMissSize);
  bool existing;
  FBL_CacheHandle h = NewBlock(file, offset, size, &existing);
  if (!existing && (*h)->mOffset < file->Length()) (*h)->Load();
  return h;
}

bool FBL_Cache::Resident(FBL_File* file, uint32_t position, uint32_t count) const {
  FBL_CacheHandle first = file->mFirstBlock, last = file->mLastBlock;
  if (!first || count == 0) return false;
  uint64_t end = uint64_t(position) + count;
  auto ends = [](FBL_CacheHandle h) { return uint64_t((*h)->mOffset) + (*h)->mCapacity; };
  // Blocks of a file never overlap and are chained by offset: the first
  // block that ends after the position decides.
  if (position - std::min(position, (*first)->mOffset) <
      std::max(position, (*last)->mOffset) - position) {
    for (FBL_CacheHandle h = first; h; h = (*h)->mFileNext)
      if (ends(h) > position) return (*h)->mOffset < end;
    return false;
  }
  FBL_CacheHandle found = nullptr;
  for (FBL_CacheHandle h = last; h && ends(h) > position; h = (*h)->mFilePrev) found = h;
  return found && (*found)->mOffset < end;
}

bool FBL_Cache::Direct(FBL_File* file, uint32_t position, uint32_t count) const {
  if (count <= kDirectMin || file->mWriteThrough) return false;
  if (uint64_t(position) + count > file->mScanBegin && position < file->mScanEnd)
    return false;  // the caller asked for this range to be kept in the cache
  return !Resident(file, position, count);
}

uint32_t FBL_Cache::ReadCached(FBL_File* file, uint32_t position, uint32_t count,
                               void* buffer, int stopByte) {
  uint8_t* out = static_cast<uint8_t*>(buffer);
  if (stopByte < 0 && Direct(file, position, count)) {
    uint32_t len = file->Length();
    uint32_t n = len > position ? std::min(count, len - position) : 0;
    return n ? file->RawRead(out, position, n) : 0;
  }
  uint32_t remaining = count;
  uint32_t copied = 0;
  while (remaining > 0) {
    FBL_CacheBlock* b = *GetPage(file, position, remaining, false);
    // Bytes of the block past its valid end but inside the file's length
    // were never in the file when the block was filled: they lie in a gap
    // that a later write or a growth of the file left, and read as zeros.
    uint32_t fileLength = file->Length();
    if (b->mValid < b->mCapacity && b->mOffset + b->mValid < fileLength) {
      uint32_t upto = std::min(b->mCapacity, fileLength - b->mOffset);
      std::memset(b->mData + b->mValid, 0, upto - b->mValid);
      b->mValid = upto;
    }
    uint32_t start = position - b->mOffset;
    uint32_t avail = b->mValid > start ? b->mValid - start : 0;
    uint32_t n = std::min(avail, remaining);
    if (stopByte < 0) {
      std::memcpy(out, b->mData + start, n);
    } else {
      for (uint32_t i = 0; i < n; ++i) {
        uint8_t c = b->mData[start + i];
        out[i] = c;
        if (c == static_cast<uint8_t>(stopByte)) {
          uint32_t got = i + 1;
          // CR LF ends a line as one; the LF is taken only when it is in
          // this block and the caller's buffer has room for it.
          if (c == 13 && start + i + 1 < b->mValid &&
              b->mData[start + i + 1] == 10 && got < remaining) {
            out[got] = 10;
            ++got;
          }
          return copied + got;
        }
      }
    }
    position += n;
    out += n;
    remaining -= n;
    copied += n;
    if (b->mValid < b->mCapacity || n == 0) break;
  }
  return copied;
}

uint32_t FBL_Cache::WriteCached(FBL_File* file, uint32_t position, uint32_t count,
                                const void* source) {
  if (Direct(file, position, count)) return file->RawWrite(source, position, count);
  const uint8_t* in = static_cast<const uint8_t*>(source);
  uint32_t remaining = count;
  uint32_t pos = position;
  while (remaining > 0) {
    FBL_CacheBlock* b = *GetPage(file, pos, remaining, true);
    uint32_t start = pos - b->mOffset;
    uint32_t n = std::min(b->mCapacity - start, remaining);
    // Bytes between the valid end and the write were never read or written:
    // zero them rather than let whatever the cache memory held reach the
    // file.
    // They count as written, so the zeros reach the file too.
    uint32_t from = std::min(b->mDirtyFrom, start);
    if (start > b->mValid) {
      std::memset(b->mData + b->mValid, 0, start - b->mValid);
      from = std::min(from, b->mValid);
    }
    std::memcpy(b->mData + start, in, n);
    if (start + n > b->mValid) b->mValid = start + n;
    b->mDirtyFrom = from;
    b->mDirtyTo = std::max(b->mDirtyTo, start + n);
    b->mDirty = 1;
    pos += n;
    in += n;
    remaining -= n;
  }
  if (file->mWriteThrough) return file->RawWrite(source, position, count);
  return count;
}

void FBL_Cache::MarkDirty(FBL_CacheHandle h, uint32_t fileOffset, uint32_t length) {
  FBL_CacheBlock* b = *h;
  uint32_t start = fileOffset - b->mOffset;
  uint32_t end = start + length;
  b->mValid = std::max(b->mValid, end);
  b->mDirtyFrom = std::min(b->mDirtyFrom, start);
  b->mDirtyTo = std::max(b->mDirtyTo, end);
  b->mDirty = 1;
}

// ---------------------------------------------------------------------------
// Flush and drop

void FBL_Cache::FlushFile(FBL_File* file, FBL_CacheHandle stop) {
  FBL_CacheHandle h = file->mFirstBlock;
  while (h && h != stop && !(*h)->mDirty) h = (*h)->mFileNext;
  if (!h || h == stop) return;
  OpenGuard guard(file);
  for (; h && h != stop; h = (*h)->mFileNext) (*h)->WriteBack();
}

void FBL_Cache::FlushAll() {
  // A write-back may touch other blocks (a container's map) and move them
  // on the LRU chain behind the walk; walk again until a pass finds nothing.
  for (int pass = 0; pass < 8; ++pass) {
    bool wrote = false;
    for (FBL_CacheHandle h = mLruHead; h; h = (*h)->mOlder) {
      if ((*h)->mDirty) {
        (*h)->WriteBack();
        wrote = true;
      }
    }
    if (!wrote) break;
  }
}

void FBL_Cache::DropFilePages(FBL_File* file, FBL_CacheHandle stop) {
  FBL_CacheHandle h = file->mFirstBlock;
  while (h && h != stop) {
    FBL_CacheHandle next = (*h)->mFileNext;
    FBL_CacheBlock* b = *h;
    b->mDirty = 0;
    b->mDirtyFrom = b->mCapacity;
    b->mDirtyTo = 0;
    FreeBlock(h);
    h = next;
  }
}

void FBL_Cache::TrimFile(FBL_File* file, uint32_t n, bool tellHolder) {
  FBL_CacheHandle h = file->mLastBlock;
  while (h) {
    FBL_CacheBlock* b = *h;
    FBL_CacheHandle prev = b->mFilePrev;
    if (b->mOffset + b->mValid <= n) break;
    if (b->mOffset >= n) {
      if (tellHolder && b->mHolder)
        b->mHolder->Notify(FBL_BlockLocker::kBlockDropped, b);
      b->mHolder = nullptr;
      b->mDirty = 0;
      b->mDirtyFrom = b->mCapacity;
      b->mDirtyTo = 0;
      FreeBlock(h);
    } else {
      uint32_t keep = n - b->mOffset;
      b->mValid = keep;
      if (b->mDirtyTo > keep) b->mDirtyTo = keep;
      if (b->mDirtyFrom >= b->mDirtyTo) {
        b->mDirty = 0;
        b->mDirtyFrom = b->mCapacity;
        b->mDirtyTo = 0;
      }
    }
    h = prev;
  }
}

FBL_CacheHandle FBL_Cache::FindBlock(FBL_File* file, uint32_t offset) const {
  return Covering(file, offset);
}

FBL_CacheHandle FBL_Cache::Covering(const FBL_File* file, uint32_t offset) const {
  if (!file->mFirstBlock) return nullptr;
  // Blocks of a file never overlap: only the last one starting at or before
  // offset can hold it.
  auto at = mByStart.upper_bound({file, offset});
  if (at == mByStart.begin()) return nullptr;
  --at;
  if (at->first.first != file) return nullptr;
  FBL_CacheBlock* b = *at->second;
  return offset - b->mOffset < b->mCapacity ? at->second : nullptr;
}
