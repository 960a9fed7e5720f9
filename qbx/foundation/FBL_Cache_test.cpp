#include "qbx/foundation/FBL_Cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_File.h"

namespace {

// A file held in memory that records its raw writes.
class MemFile : public FBL_File {
 public:
  std::vector<uint8_t> bytes;
  struct RawWriteCall {
    uint32_t offset, count;
    std::vector<uint8_t> data;
  };
  std::vector<RawWriteCall> writes;

  void Open() override {
    ++openCount_;
    length_ = static_cast<uint32_t>(bytes.size());
  }
  void Close() override {
    if (openCount_) --openCount_;
  }
  uint32_t RawRead(void* buf, uint32_t off, uint32_t n) override {
    if (off >= bytes.size()) return 0;
    n = std::min<uint32_t>(n, static_cast<uint32_t>(bytes.size()) - off);
    std::memcpy(buf, bytes.data() + off, n);
    return n;
  }
  uint32_t RawWrite(const void* buf, uint32_t off, uint32_t n) override {
    const uint8_t* p = static_cast<const uint8_t*>(buf);
    writes.push_back({off, n, std::vector<uint8_t>(p, p + n)});
    if (bytes.size() < off + n) bytes.resize(off + n);
    std::memcpy(bytes.data() + off, buf, n);
    if (length_ < off + n) length_ = off + n;
    return n;
  }
  void SetLength(uint32_t n) override {
    bytes.resize(n);
    length_ = n;
  }
  uint32_t Length() override { return length_; }
  ~MemFile() override { DropBlocks(); }
};

class Recorder : public FBL_BlockLocker {
 public:
  explicit Recorder(bool acceptsDrop) { SetAcceptsDrop(acceptsDrop); }
  void Notify(int event, FBL_CacheBlock* b) override {
    events.push_back(event);
    if (event == kBlockDropped) dropped = b;
  }
  std::vector<int> events;
  FBL_CacheBlock* dropped = nullptr;
};

class CacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FBL_DestroyCache();  // a cache another test left behind
    FBL_CreateCache(1048576);
  }
  void TearDown() override { FBL_DestroyCache(); }
  FBL_Cache& C() { return *gFBL_Cache; }
};

TEST_F(CacheTest, GeometryOfOneMebibyte) {
  EXPECT_EQ(C().UsableSize(), 1048576u - 38912u);
  EXPECT_EQ(C().HandleCapacity(), 928u);
  EXPECT_EQ(C().LargestBlockSize(), 51200u);
  // A second create keeps the cache that exists.
  FBL_Cache* before = gFBL_Cache;
  FBL_CreateCache(4 * 1048576);
  EXPECT_EQ(gFBL_Cache, before);
}

// A map growth reached from a write-back inside another growth must not take
// the reserve twice: blocks would then lie past the end of the allocation.
TEST_F(CacheTest, NestedReserveRaisesTakeTheReserveOnce) {
  const uint32_t base = C().UsableSize();
  C().RaiseUsable(FBL_Cache::kMapGrowRaise);
  C().RaiseUsable(FBL_Cache::kMapGrowRaise);
  EXPECT_EQ(C().UsableSize(), base + FBL_Cache::kMapGrowRaise);
  EXPECT_LE(C().UsableSize() + FBL_Cache::kEvictRaise, C().TotalSize());
  C().LowerUsable(FBL_Cache::kMapGrowRaise);
  EXPECT_EQ(C().UsableSize(), base + FBL_Cache::kMapGrowRaise);
  C().LowerUsable(FBL_Cache::kMapGrowRaise);
  EXPECT_EQ(C().UsableSize(), base);
}

TEST_F(CacheTest, MissMakesWholeGranulesAndStopsAtTheNextBlock) {
  MemFile f;
  f.bytes.assign(100000, 7);
  f.Open();
  FBL_CacheHandle h = C().GetPage(&f, 5000, 100, false);
  EXPECT_EQ((*h)->Offset(), 4096u);
  EXPECT_EQ((*h)->Capacity(), 1024u);

  MemFile g;
  g.bytes.assign(100000, 7);
  g.Open();
  FBL_CacheHandle at2048 = C().GetPage(&g, 2048, 10, false);
  EXPECT_EQ((*at2048)->Capacity(), 1024u);
  FBL_CacheHandle at0 = C().GetPage(&g, 0, 3000, false);
  EXPECT_EQ((*at0)->Offset(), 0u);
  EXPECT_EQ((*at0)->Capacity(), 2048u);
  // Write misses past the first kilobyte take the largest block size.
  FBL_CacheHandle w = C().GetPage(&g, 20480, 10, true);
  EXPECT_EQ((*w)->Capacity(), 51200u);
}

TEST_F(CacheTest, ReadsNeverPassTheEndOfTheFile) {
  MemFile f;
  f.bytes = {1, 2, 3, 4, 5};
  f.Open();
  uint8_t buf[16] = {};
  EXPECT_EQ(C().ReadCached(&f, 2, 10, buf), 3u);
  EXPECT_EQ(buf[0], 3);
  EXPECT_EQ(C().ReadCached(&f, 5, 10, buf), 0u);
  EXPECT_EQ(C().ReadCached(&f, 4000, 10, buf), 0u);
}

TEST_F(CacheTest, PrefetchLoadsNothingAndKeepsTheLruOrder) {
  MemFile f;
  f.bytes.assign(100000, 7);
  f.Open();
  // Nothing cached: no block comes of it.
  C().Prefetch(&f, 5000);
  EXPECT_EQ(C().LruHead(), nullptr);
  FBL_CacheHandle a = C().GetPage(&f, 0, 10, false);
  FBL_CacheHandle b = C().GetPage(&f, 8192, 10, false);
  ASSERT_EQ(C().LruHead(), b);
  // A byte of the older block, one past the blocks and one past the file.
  for (uint32_t at : {5u, 4000u, 200000u}) {
    C().Prefetch(&f, at);
    EXPECT_EQ(C().LruHead(), b) << at;
    EXPECT_EQ(C().LruTail(), a) << at;
  }
}

// A read after a prefetch takes the block the prefetch found, touching the
// LRU order as any hit; a block freed in between is never handed back, even
// when its slot now holds another file's block over the same offsets.
TEST_F(CacheTest, AReadAfterAPrefetchTakesTheBlockFoundOrSearchesAgain) {
  MemFile f, g;
  f.bytes.assign(20000, 7);
  g.bytes.assign(20000, 9);
  f.Open();
  g.Open();
  FBL_CacheHandle a = C().GetPage(&f, 0, 10, false);
  FBL_CacheHandle b = C().GetPage(&f, 8192, 10, false);
  C().Prefetch(&f, 5);
  EXPECT_EQ(C().LruHead(), b);
  uint8_t byte = 0;
  ASSERT_EQ(C().ReadCached(&f, 5, 1, &byte), 1u);
  EXPECT_EQ(byte, 7);
  EXPECT_EQ(C().LruHead(), a);
  EXPECT_EQ(C().LruTail(), b);

  C().Prefetch(&f, 8197);
  C().FreeBlock(b);
  FBL_CacheHandle gb = C().GetPage(&g, 8192, 10, false);
  ASSERT_EQ(gb, b) << "the freed slot is taken again";
  ASSERT_EQ(C().ReadCached(&f, 8197, 1, &byte), 1u);
  EXPECT_EQ(byte, 7);
  FBL_CacheHandle fb = C().FindBlock(&f, 8197);
  ASSERT_NE(fb, nullptr);
  EXPECT_NE(fb, gb);
  EXPECT_EQ(C().LruHead(), fb);
}

TEST_F(CacheTest, StopByteTakesLfAfterCr) {
  MemFile f;
  const char text[] = "ab\r\ncd";
  f.bytes.assign(text, text + 6);
  f.Open();
  char buf[8] = {};
  EXPECT_EQ(C().ReadCached(&f, 0, 8, buf, 13), 4u);
  EXPECT_EQ(std::string(buf, 4), "ab\r\n");
  EXPECT_EQ(C().ReadCached(&f, 0, 3, buf, 13), 3u);  // no room for the LF
  // Nothing past the stop byte reaches the caller's buffer.
  char fill[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
  EXPECT_EQ(C().ReadCached(&f, 0, 8, fill, 'b'), 2u);
  EXPECT_EQ(std::string(fill, 8), "abxxxxxx");
}

// Small reads at the edges of a block: inside it, up to its end, across
// into the next block, inside the valid bytes of a block that owes its tail
// zeros (the file grew past them), and past its valid end. Each gives the
// bytes, the LRU head and the block's valid size of the block-by-block rule.
TEST_F(CacheTest, SmallReadsAtBlockEdges) {
  MemFile f;
  for (uint32_t i = 0; i < 1100; ++i) f.bytes.push_back(uint8_t(i % 251 + 1));
  f.Open();
  FBL_CacheHandle first = C().GetPage(&f, 0, 10, false);
  FBL_CacheHandle second = C().GetPage(&f, 1024, 10, false);
  ASSERT_EQ((*first)->Capacity(), 1024u);
  ASSERT_EQ((*second)->Valid(), 76u);
  // The file grows past the second block's valid bytes; the bytes there were
  // never in the file when the block was filled and read as zeros.
  f.SetLength(1500);
  std::fill(f.bytes.begin() + 1100, f.bytes.end(), uint8_t(0xEE));
  struct Case {
    uint32_t at, count;
    FBL_CacheHandle head;
    uint32_t secondValid;
  } cases[] = {
      {1016, 8, first, 76},    // ends at the block's end
      {1020, 8, second, 476},  // across two blocks; the tail is zeroed
      {1030, 4, second, 476},  // inside the valid bytes now
      {1096, 8, second, 476},  // past the old valid end
      {1496, 8, second, 476},  // past the file's end
      {100, 1, first, 476},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    uint8_t got[8] = {};
    const uint32_t want = std::min(c.count, 1500 - c.at);
    ASSERT_EQ(C().ReadCached(&f, c.at, c.count, got), want);
    for (uint32_t i = 0; i < want; ++i) {
      const uint32_t at = c.at + i;
      EXPECT_EQ(got[i], at < 1100 ? uint8_t(at % 251 + 1) : 0) << at;
    }
    EXPECT_EQ(C().LruHead(), c.head);
    EXPECT_EQ((*second)->Valid(), c.secondValid);
  }
  // A block owing its zeros takes them at the first read, even one inside
  // its valid bytes.
  C().DropFilePages(&f);
  f.SetLength(1100);
  FBL_CacheHandle b = C().GetPage(&f, 1024, 10, false);
  f.SetLength(1500);
  uint8_t got[4];
  ASSERT_EQ(C().ReadCached(&f, 1030, 4, got), 4u);
  EXPECT_EQ((*b)->Valid(), 476u);
  // A stop byte inside one block; CR LF as one when there is room.
  const uint8_t line[] = {'a', 13, 10, 'b'};
  C().WriteCached(&f, 200, 4, line);
  char text[4] = {};
  EXPECT_EQ(C().ReadCached(&f, 200, 4, text, 13), 3u);
  EXPECT_EQ(C().ReadCached(&f, 200, 2, text, 13), 2u);
  EXPECT_EQ(C().ReadCached(&f, 200, 4, text, 'b'), 4u);
}

TEST_F(CacheTest, WriteBackAndDropDiscard) {
  MemFile f;
  f.bytes.assign(4096, 0);
  f.Open();
  uint8_t v[3] = {9, 9, 9};
  C().WriteCached(&f, 100, 3, v);
  EXPECT_TRUE(f.writes.empty());  // lazily
  f.Flush();
  ASSERT_EQ(f.writes.size(), 1u);
  EXPECT_EQ(f.writes[0].offset, 100u);
  EXPECT_EQ(f.writes[0].count, 3u);

  C().WriteCached(&f, 200, 3, v);
  C().DropFilePages(&f);
  f.Flush();
  EXPECT_EQ(f.writes.size(), 1u);
  EXPECT_EQ(f.bytes[200], 0);
  EXPECT_EQ(f.BlockCount(), 0u);
}

namespace {
// A file whose raw write of one offset writes through the cache again, as an
// embedded file's write-back writes its entry into the files table.
class WritesWhileWritten : public MemFile {
 public:
  uint32_t trigger = UINT32_MAX;
  std::vector<uint32_t> also;  // offsets written (1 byte) during it
  uint32_t RawWrite(const void* buf, uint32_t off, uint32_t n) override {
    const uint32_t r = MemFile::RawWrite(buf, off, n);
    if (off == trigger) {
      trigger = UINT32_MAX;
      for (uint32_t at : also) gFBL_Cache->WriteCached(this, at, 1, "x");
    }
    return r;
  }
};

std::vector<uint32_t> Offsets(const MemFile& f) {
  std::vector<uint32_t> o;
  for (const auto& w : f.writes) o.push_back(w.offset);
  return o;
}
}  // namespace

// A flush writes the blocks changed since the last one in the order of
// their offsets, whatever order they changed in, and looks at no clean
// block: a file of many cached blocks costs what it writes.
TEST_F(CacheTest, AFileFlushVisitsOnlyItsDirtyBlocksInOffsetOrder) {
  MemFile f;
  f.bytes.assign(400 * 1024, 1);
  f.Open();
  for (uint32_t at = 0; at < f.bytes.size(); at += 1024)
    C().GetPage(&f, at, 1, false);  // one 1 KiB block each
  ASSERT_GE(f.BlockCount(), 400u);
  MemFile other;
  other.Open();
  C().WriteCached(&other, 0, 1, "o");  // another file's dirty block
  for (uint32_t at : {300u * 1024 + 5, 7u, 150u * 1024 + 9})
    C().WriteCached(&f, at, 1, "d");
  const uint64_t visits = C().FlushVisits();
  f.Flush();
  EXPECT_EQ(Offsets(f),
            (std::vector<uint32_t>{7, 150 * 1024 + 9, 300 * 1024 + 5}));
  EXPECT_LE(C().FlushVisits() - visits, 3u);
  EXPECT_TRUE(other.writes.empty());
  // Nothing left to write: no block is looked at.
  f.Flush();
  EXPECT_EQ(f.writes.size(), 3u);
  EXPECT_LE(C().FlushVisits() - visits, 3u);
  // Changes given up, blocks cut off or dropped leave the list with them.
  C().WriteCached(&f, 10 * 1024, 1, "d");
  C().WriteCached(&f, 399 * 1024, 1, "d");
  C().TrimFile(&f, 399 * 1024, true);
  f.Flush();
  EXPECT_EQ(Offsets(f).back(), 10u * 1024);
  C().WriteCached(&f, 20 * 1024, 1, "d");
  C().FreeBlock(C().FindBlock(&f, 20 * 1024));
  EXPECT_EQ(Offsets(f).back(), 20u * 1024);  // written back as it went
  other.Flush();
  EXPECT_EQ(other.writes.size(), 1u);
  C().DropFilePages(&f);
}

// A write-back that changes other blocks of its file: those after it are
// written by the same flush, those before it wait for the next one, as
// a walk of the file's blocks in order finds them.
TEST_F(CacheTest, BlocksChangedDuringAFlushAfterItsPlaceAreWrittenByIt) {
  WritesWhileWritten f;
  f.bytes.assign(64 * 1024, 1);
  f.Open();
  for (uint32_t at = 0; at < f.bytes.size(); at += 1024)
    C().GetPage(&f, at, 1, false);
  C().WriteCached(&f, 30 * 1024, 1, "d");
  C().WriteCached(&f, 40 * 1024, 1, "d");
  f.trigger = 30 * 1024;
  f.also = {50 * 1024, 10 * 1024, 30 * 1024 + 1};
  f.Flush();
  EXPECT_EQ(Offsets(f),
            (std::vector<uint32_t>{30 * 1024, 40 * 1024, 50 * 1024}));
  f.Flush();
  EXPECT_EQ(Offsets(f), (std::vector<uint32_t>{30 * 1024, 40 * 1024, 50 * 1024,
                                               10 * 1024, 30 * 1024 + 1}));
  C().DropFilePages(&f);
}

TEST_F(CacheTest, WriteThroughWritesAtOnceAndSwitchingOnFlushes) {
  MemFile f;
  f.Open();
  uint8_t v[4] = {1, 2, 3, 4};
  C().WriteCached(&f, 0, 4, v);
  EXPECT_TRUE(f.writes.empty());
  f.SetWriteThrough(true);
  ASSERT_EQ(f.writes.size(), 1u);  // the dirty block went first
  C().WriteCached(&f, 10, 4, v);
  ASSERT_EQ(f.writes.size(), 2u);  // straight to the file
  EXPECT_EQ(f.writes[1].offset, 10u);
  f.SetWriteThrough(false);
  EXPECT_EQ(f.writes.size(), 2u);
}

TEST_F(CacheTest, GapBeforeAWriteIsZeroedAndWrittenBack) {
  // Leave non-zero bytes in the cache memory, then free them.
  MemFile a;
  a.Open();
  std::vector<uint8_t> junk(60000, 0xAA);
  C().WriteCached(&a, 0, 51200, junk.data());
  C().DropFilePages(&a);

  MemFile b;
  b.Open();
  uint8_t v[4] = {1, 2, 3, 4};
  C().WriteCached(&b, 1100, 4, v);  // block [1024, ...), never loaded
  b.Flush();
  ASSERT_EQ(b.writes.size(), 1u);
  EXPECT_EQ(b.writes[0].offset, 1024u);
  ASSERT_EQ(b.writes[0].count, 80u);
  for (int i = 0; i < 76; ++i) EXPECT_EQ(b.writes[0].data[i], 0) << i;
  EXPECT_EQ(b.writes[0].data[76], 1);
}

TEST_F(CacheTest, FreedLastBlockPullsTheEndBackOverAFreePredecessor) {
  MemFile f;
  f.bytes.assign(10 * 1024, 1);
  f.Open();
  FBL_CacheHandle h0 = C().GetPage(&f, 0, 1024, false);
  FBL_CacheHandle h1 = C().GetPage(&f, 1024, 1024, false);
  FBL_CacheHandle h2 = C().GetPage(&f, 2048, 1024, false);
  (void)h0;
  C().FreeBlock(h1);
  ASSERT_NE(C().FreeHead(), nullptr);  // the middle block is free
  uint32_t used = C().Used();
  C().FreeBlock(h2);
  EXPECT_EQ(C().FreeHead(), nullptr);
  EXPECT_EQ(C().Used(), used - 1088);
  EXPECT_EQ(C().LastBlock(), *h0);
}

// Five 1 KiB blocks side by side; freeing the middle one between two free
// blocks leaves one hole of all three, which a 2 KiB block takes in place
// (a hole of two would not fit it: it needs its size or a slot more). The
// LRU chain meanwhile keeps its order through hits at its head, middle and
// tail.
TEST_F(CacheTest, AFreedBlockJoinsTheFreeBlocksOnBothSidesAndTheLruKeepsOrder) {
  MemFile f;
  f.bytes.assign(16 * 1024, 3);
  f.Open();
  FBL_CacheHandle h[5];
  for (uint32_t i = 0; i < 5; ++i)
    h[i] = C().GetPage(&f, i * 1024, 1024, false);
  const uint8_t* hole = (*h[1])->Data();
  EXPECT_EQ(C().LruTail(), h[0]);
  EXPECT_EQ(C().LruHead(), h[4]);
  C().GetPage(&f, 2048, 1, false);  // middle to head
  C().GetPage(&f, 0, 1, false);     // tail to head
  C().GetPage(&f, 0, 1, false);     // head stays
  EXPECT_EQ(C().LruTail(), h[1]);
  EXPECT_EQ(C().LruHead(), h[0]);
  C().FreeBlock(h[1]);
  C().FreeBlock(h[3]);
  EXPECT_EQ(C().LruTail(), h[4]);
  C().FreeBlock(h[2]);
  EXPECT_EQ(C().LruTail(), h[4]);
  const uint64_t compactions = C().Compactions();
  FBL_CacheHandle big = C().GetPage(&f, 8192, 2048, false);
  EXPECT_EQ((*big)->Capacity(), 2048u);
  EXPECT_EQ((*big)->Data(), hole);
  EXPECT_EQ(C().Compactions(), compactions);
  EXPECT_EQ(C().LruHead(), big);
  C().GetPage(&f, 4096, 1, false);
  EXPECT_EQ(C().LruTail(), h[0]);
  EXPECT_EQ(C().LruHead(), h[4]);
}

TEST_F(CacheTest, HeldBlocksShrinkNewBlocksThenOnlyDropAwareHoldersLose) {
  MemFile f;
  f.bytes.assign(4 << 20, 1);
  f.Open();
  std::vector<uint8_t> data(1024, 5);
  C().WriteCached(&f, 0, 1024, data.data());  // the oldest block is dirty
  Recorder pin(false);
  std::vector<FBL_CacheHandle> held{C().GetPage(&f, 0, 1024, false)};
  (*held[0])->SetHolder(&pin);
  // Fill the cache with 1 KiB blocks, all held by a holder that cannot let go.
  uint32_t off = 2048;
  while (C().UsableSize() - C().Used() >= 3136) {
    FBL_CacheHandle h = C().GetPage(&f, off, 1024, false);
    (*h)->SetHolder(&pin);
    held.push_back(h);
    off += 2048;
  }
  // Each refused request halves the largest block size once more.
  for (uint32_t expected :
       {25600u, 13312u, 7168u, 4096u, 2048u, 1024u, 1024u}) {
    try {
      C().GetPage(&f, off, 1024, false);
      FAIL() << "no room was expected";
    } catch (const xFBL_Exception& e) {
      EXPECT_EQ(e.GetCode(), 308);
    }
    EXPECT_EQ(C().LargestBlockSize(), expected);
  }

  // A holder that handles the drop loses its block, least recently used first.
  Recorder aware(true);
  FBL_CacheBlock* oldest = *held.front();
  oldest->SetHolder(&aware);
  FBL_CacheHandle h = C().GetPage(&f, off, 1024, false);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(aware.events.size(), 1u);
  EXPECT_EQ(aware.events[0], FBL_BlockLocker::kBlockDropped);
  EXPECT_EQ(aware.dropped, oldest);
  EXPECT_EQ(f.bytes[0], 5);  // written back before it went
  C().DropFilePages(&f);     // before the holders go out of scope
}

TEST_F(CacheTest, CompactionMovesDataAndTellsTheHolder) {
  MemFile f;
  f.bytes.resize(4 << 20);
  for (size_t i = 0; i < f.bytes.size(); ++i)
    f.bytes[i] = uint8_t(i * 7 + i / 1024);
  f.Open();
  std::vector<FBL_CacheHandle> hs;
  uint32_t off = 0;
  while (C().UsableSize() - C().Used() >= 3136) {  // no eviction yet
    hs.push_back(C().GetPage(&f, off, 1024, false));
    off += 2048;
  }
  // Every other block goes: 1088-byte holes, none big enough for 4 KiB.
  for (size_t i = 0; i + 1 < hs.size(); i += 2) C().FreeBlock(hs[i]);
  Recorder holder(false);
  FBL_CacheBlock* moved = *hs[(hs.size() / 2) | 1];  // one that stays
  uint32_t movedOffset = moved->Offset();
  moved->SetHolder(&holder);
  uint8_t* oldData = moved->Data();

  MemFile g;
  g.bytes.assign(8192, 3);
  g.Open();
  FBL_CacheHandle nb =
      C().GetPage(&g, 0, 4096, false);  // > the room at the end
  ASSERT_NE(nb, nullptr);
  EXPECT_EQ(C().FreeHead(), nullptr);
  ASSERT_EQ(holder.events.size(), 1u);
  EXPECT_EQ(holder.events[0], FBL_BlockLocker::kBlockMoved);
  EXPECT_NE(moved->Data(), oldData);
  for (uint32_t i = 0; i < 1024; ++i)
    ASSERT_EQ(moved->Data()[i], f.bytes[movedOffset + i]) << i;
  moved->SetHolder(nullptr);
}

TEST_F(CacheTest, MarkDirtyWidensTheRange) {
  MemFile f;
  f.bytes.assign(2048, 0);
  f.Open();
  FBL_CacheHandle h = C().GetPage(&f, 0, 2048, false);
  std::memset((*h)->Data() + 10, 3, 5);
  C().MarkDirty(h, 10, 5);
  EXPECT_TRUE((*h)->Dirty());
  EXPECT_EQ((*h)->DirtyFrom(), 10u);
  EXPECT_EQ((*h)->DirtyTo(), 15u);
  f.Flush();
  EXPECT_EQ(f.bytes[12], 3);
}

}  // namespace

namespace {
class CacheScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FBL_DestroyCache();  // a cache another test left behind
    FBL_CreateCache(1048576);
  }
  void TearDown() override { FBL_DestroyCache(); }
};

TEST_F(CacheScanTest, AMissInsideTheScanWindowLoadsUpToItsEnd) {
  MemFile f;
  f.bytes.assign(100000, 2);
  f.Open();
  f.SetReadAhead(0, 30000);
  f.SetPosition(77);
  FBL_CacheHandle h = gFBL_Cache->GetPage(&f, 0, 10, false);
  EXPECT_EQ((*h)->Capacity(), 30720u);
  EXPECT_EQ((*h)->Valid(), 30720u);
  EXPECT_EQ(f.GetPosition(), 77u);
  f.SetCacheLimit(4096);
  FBL_CacheHandle h2 =
      gFBL_Cache->GetPage(&f, 30720 - 1, 10, false);  // inside h
  EXPECT_EQ(h2, h);
  gFBL_Cache->DropFilePages(&f);
  FBL_CacheHandle h3 = gFBL_Cache->GetPage(&f, 8192, 10, false);
  EXPECT_EQ((*h3)->Capacity(), 4096u);
}
}  // namespace

namespace {

std::vector<uint8_t> Pattern(uint32_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (uint32_t i = 0; i < n; ++i)
    v[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 9));
  return v;
}

}  // namespace

// Transfers longer than the largest block go straight to the file when no
// block of it lies in their range; a block in the range (dirty or not) keeps
// the whole call on the blocks, so nothing the cache holds is bypassed.
TEST_F(CacheTest, LongTransfersBypassBlocksOnlyWhereNoneIsResident) {
  const uint32_t kLong = FBL_Cache::kDirectMin + 1;
  MemFile f;
  f.Open();
  std::vector<uint8_t> a = Pattern(kLong, 1);
  EXPECT_EQ(C().WriteCached(&f, 3000, kLong, a.data()), kLong);
  ASSERT_EQ(f.writes.size(), 1u);  // at once, in one piece
  EXPECT_EQ(f.writes[0].offset, 3000u);
  EXPECT_EQ(f.BlockCount(), 0u);
  f.SetLength(3000 + kLong);

  // A dirty block inside the range: the read sees its bytes and the write
  // merges with it instead of passing under it.
  uint8_t v[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  C().WriteCached(&f, 20000, 4, v);
  std::vector<uint8_t> got(kLong);
  EXPECT_EQ(C().ReadCached(&f, 3000, kLong, got.data()), kLong);
  EXPECT_EQ(got[17000], 0xEE);
  EXPECT_EQ(got[16999], a[16999]);
  std::vector<uint8_t> b = Pattern(kLong, 2);
  C().WriteCached(&f, 3000, kLong, b.data());
  EXPECT_EQ(f.writes.size(), 1u);  // still only in blocks
  f.Flush();
  EXPECT_EQ(0, std::memcmp(f.bytes.data() + 3000, b.data(), kLong));
  C().DropFilePages(&f);

  // Straight reads: the same bytes and the same short count at the end.
  std::fill(got.begin(), got.end(), 0);
  EXPECT_EQ(C().ReadCached(&f, 3000, kLong, got.data()), kLong);
  EXPECT_EQ(got, b);
  EXPECT_EQ(f.BlockCount(), 0u);
  EXPECT_EQ(C().ReadCached(&f, 3100, kLong, got.data()), kLong - 100);
  EXPECT_EQ(C().ReadCached(&f, 3000 + kLong, kLong, got.data()), 0u);

  // Short transfers and read-ahead ranges stay cached.
  C().ReadCached(&f, 3000, FBL_Cache::kDirectMin, got.data());
  EXPECT_GT(f.BlockCount(), 0u);
  C().DropFilePages(&f);
  f.SetReadAhead(0, 4096);
  C().ReadCached(&f, 3000, kLong, got.data());
  EXPECT_GT(f.BlockCount(), 0u);
  C().DropFilePages(&f);
}

namespace {
// A file whose first write-back changes another file through the cache, as
// an embedded file's write-back changes its container's segment map.
class WritesOtherOnWriteBack : public MemFile {
 public:
  MemFile* other = nullptr;
  uint32_t at = 0;
  uint32_t RawWrite(const void* buf, uint32_t off, uint32_t n) override {
    if (other) {
      MemFile* o = other;
      other = nullptr;
      gFBL_Cache->WriteCached(o, at, 4, "ABCD");
    }
    return MemFile::RawWrite(buf, off, n);
  }
};
}  // namespace

// A miss that must evict may have the victim's write-back bring in a block
// for the very offset that missed; the miss then takes that block instead of
// making a second one over the same bytes and loading stale file contents
// into it.
TEST_F(CacheTest, AMissServedDuringItsEvictionUsesTheBlockTheEvictionMade) {
  MemFile f;
  f.bytes.assign(200000, 0);
  f.Open();
  WritesOtherOnWriteBack b;
  b.Open();
  // Fill the cache with dirty blocks of b until a 51200-byte block no longer
  // fits without evicting.
  uint8_t one = 1;
  for (uint32_t k = 1; C().UsableSize() - C().Used() >= 51200 + 2112; ++k)
    C().WriteCached(&b, k * 51200, 1, &one);
  b.other = &f;
  b.at = 51200;
  std::vector<uint8_t> buf(51200);
  EXPECT_EQ(C().ReadCached(&f, 51200, 51200, buf.data()), 51200u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()), 4), "ABCD");
  EXPECT_EQ(f.BlockCount(), 1u);
  C().FlushAll();
  EXPECT_EQ(std::string(reinterpret_cast<char*>(f.bytes.data()) + 51200, 4),
            "ABCD");
  C().DropFilePages(&b);
  C().DropFilePages(&f);
}

namespace {

// Blocks of two files interleaved in the cache, some freed: every offset
// finds its own file's block (or none), never a neighbour's or a freed one.
TEST_F(CacheTest, BlocksOfInterleavedFilesAreFoundByOffsetAfterFrees) {
  MemFile f, g;
  f.bytes.assign(64 * 1024, 1);
  g.bytes.assign(64 * 1024, 2);
  f.Open();
  g.Open();
  std::vector<FBL_CacheHandle> hf, hg;
  for (uint32_t k = 0; k < 64; k += 2) {  // every other kilobyte of each
    hf.push_back(C().GetPage(&f, k * 1024, 1024, false));
    hg.push_back(C().GetPage(&g, (63 - k) * 1024, 1024, false));
  }
  for (size_t i = 0; i < hf.size(); i += 3) C().FreeBlock(hf[i]);
  for (uint32_t off = 0; off < 64 * 1024; off += 512) {
    const uint32_t k = off / 1024;
    FBL_CacheHandle a = C().FindBlock(&f, off);
    const bool fHeld = k % 2 == 0 && (k / 2) % 3 != 0;
    ASSERT_EQ(a != nullptr, fHeld) << off;
    if (a) {
      EXPECT_EQ((*a)->File(), &f);
      EXPECT_EQ((*a)->Offset(), k * 1024);
    }
    FBL_CacheHandle b = C().FindBlock(&g, off);
    ASSERT_EQ(b != nullptr, k % 2 == 1) << off;
    if (b) {
      EXPECT_EQ((*b)->File(), &g);
      EXPECT_EQ((*b)->Offset(), k * 1024);
    }
  }
  // A miss where a block was freed makes a new one, found from then on;
  // dropping one file's pages leaves the other's findable.
  FBL_CacheHandle again = C().GetPage(&f, 100, 10, false);
  EXPECT_EQ((*again)->Offset(), 0u);
  EXPECT_EQ(C().FindBlock(&f, 1000), again);
  C().DropFilePages(&f);
  EXPECT_EQ(C().FindBlock(&f, 0), nullptr);
  EXPECT_EQ(C().FindBlock(&g, 1024), hg.back());
  EXPECT_EQ((*C().GetPage(&g, 63 * 1024 + 5, 1, false))->File(), &g);
}

// Blocks of many files at random offsets, many straddling a 64 KiB window
// boundary, made, evicted and freed at random: a lookup by offset always
// finds exactly the block that the file's own chain says covers it, and a
// new block goes into its file's chain at its place by offset.
TEST_F(CacheTest, LookupByOffsetAgreesWithTheFileChains) {
  FBL_DestroyCache();
  FBL_CreateCache(2 * 1048576);  // small enough that misses evict
  constexpr int kFiles = 7;
  constexpr uint32_t kLength = 3 * 1048576;
  std::vector<MemFile> files(kFiles);
  for (MemFile& f : files) {
    f.bytes.assign(kLength, 0);
    f.Open();
  }
  auto chainLookup = [](FBL_File& f, uint32_t off) -> FBL_CacheHandle {
    for (FBL_CacheHandle h = f.FirstBlock(); h; h = (*h)->FileNext())
      if (off >= (*h)->Offset() && off - (*h)->Offset() < (*h)->Capacity())
        return h;
    return nullptr;
  };
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (int round = 0; round < 3000; ++round) {
    MemFile& f = files[next() % kFiles];
    // Offsets near window boundaries half of the time.
    uint32_t off = next() % kLength;
    if (round % 2) off = (off & ~0xFFFFu) + 0x10000u - 1 - next() % 2048;
    off %= kLength;
    const bool write = next() % 4 == 0;
    FBL_CacheHandle h = C().GetPage(&f, off, 1 + next() % 60000, write);
    ASSERT_EQ(chainLookup(f, off), h) << round;
    // The chain stays in offset order and its blocks never overlap.
    for (FBL_CacheHandle c = f.FirstBlock(); c && (*c)->FileNext();
         c = (*c)->FileNext())
      ASSERT_LE((*c)->Offset() + (*c)->Capacity(),
                (*(*c)->FileNext())->Offset())
          << round;
    if (next() % 5 == 0) C().FreeBlock(h);
    for (int probe = 0; probe < 8; ++probe) {
      MemFile& g = files[next() % kFiles];
      const uint32_t at = next() % kLength;
      ASSERT_EQ(C().FindBlock(&g, at), chainLookup(g, at)) << round;
    }
  }
  for (MemFile& f : files) C().DropFilePages(&f);
  for (MemFile& f : files) EXPECT_EQ(C().FindBlock(&f, 0), nullptr);
}

// Small blocks of one file scattered over the whole 4 GiB range, far apart
// (nothing else of the file lies near a miss), made, evicted, freed and
// trimmed away at random: each new block goes in front of the first block
// that starts after it and is shrunk to the gap before that block, exactly
// as a walk of the chain finds it.
// Then the same within 512 KiB, where a miss finds blocks of the file a few
// kilobytes away on either side. In a larger cache with blocks of a few
// granules the file holds thousands of blocks: the order tree over them
// grows three levels, splits and merges inner nodes, and goes when the trim
// leaves the file a handful.
void BlocksTakeTheirPlaceByOffset(uint32_t span, uint32_t maxWant = 6000,
                                  int rounds = 20000) {
  FBL_Cache& cache = *gFBL_Cache;
  MemFile f;  // empty: misses load nothing, whatever the offset
  f.Open();
  uint32_t seed = 777;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  auto walkSuccessor = [&f](uint32_t start) -> FBL_CacheHandle {
    FBL_CacheHandle h = f.FirstBlock();
    while (h && (*h)->Offset() <= start) h = (*h)->FileNext();
    return h;
  };
  uint32_t most = 0;
  for (int round = 0; round < rounds; ++round) {
    // Offsets spread over 4 GiB, a quarter of them just before a block
    // already there, so that new blocks are shrunk to the gap.
    uint32_t off = (next() << 8 ^ next()) % span & ~1023u;
    FBL_CacheHandle last = f.LastBlock();
    if (round % 4 == 1 && last && (*last)->Offset() >= 4096)
      off = (*last)->Offset() - 1024 * (1 + next() % 3);
    const uint32_t want = 1 + next() % maxWant;
    if (cache.FindBlock(&f, off)) continue;
    FBL_CacheHandle h = cache.GetPage(&f, off, want, false);
    ASSERT_EQ((*h)->Offset(), off) << round;
    // The evictions made for it may have taken blocks after it; its
    // successor is the first of those left.
    FBL_CacheHandle succ = (*h)->FileNext();
    ASSERT_EQ(succ, walkSuccessor(off)) << round;
    uint32_t cap = (want + 1023) / 1024 * 1024;
    if (succ && (*succ)->Offset() - off <= cap) cap = (*succ)->Offset() - off;
    EXPECT_EQ((*h)->Capacity(), cap) << round;
    uint32_t n = 0;
    for (FBL_CacheHandle c = f.FirstBlock(); c; c = (*c)->FileNext()) {
      ++n;
      if ((*c)->FileNext()) {
        ASSERT_LE(uint64_t((*c)->Offset()) + (*c)->Capacity(),
                  (*(*c)->FileNext())->Offset())
            << round;
      }
    }
    ASSERT_EQ(n, f.BlockCount()) << round;
    most = std::max(most, n);
    if (next() % 4 == 0) cache.FreeBlock(h);
    if (round % 5000 == 4999) cache.TrimFile(&f, (next() << 8) % span, true);
  }
  // Enough blocks for more than one level of the tree.
  EXPECT_GT(most, 100u);
  cache.DropFilePages(&f);
  EXPECT_EQ(f.FirstBlock(), nullptr);
}

TEST_F(CacheTest, FarApartBlocksTakeTheirPlaceByOffset) {
  BlocksTakeTheirPlaceByOffset(0xFFFFFFFFu);
}

TEST_F(CacheTest, NearbyBlocksTakeTheirPlaceByOffset) {
  BlocksTakeTheirPlaceByOffset(512 * 1024);
}

TEST_F(CacheTest, ThousandsOfFarApartBlocksTakeTheirPlaceByOffset) {
  FBL_DestroyCache();
  FBL_CreateCache(8 * 1048576);
  BlocksTakeTheirPlaceByOffset(0xFFFFFFFFu, 3000, 30000);
}

}  // namespace

namespace {
// A file whose first raw read writes (and reads) bytes of the block being
// loaded through the cache, as a files table's load may: the map lookup of
// its read evicts a dirty block of another embedded file, whose write-back
// writes that file's entry into the table, and may flush the table.
class ChangesItselfWhileLoading : public MemFile {
 public:
  bool armed = false, flush = false;
  std::string seen;
  // What a read of the written bytes gave during the load's second round,
  // when the block holds the first round's bytes.
  bool again = false;
  std::string seenAgain;
  int rounds = 0;
  uint32_t RawRead(void* buf, uint32_t off, uint32_t n) override {
    if (armed) {
      armed = false;
      gFBL_Cache->WriteCached(this, 600, 4, "WXYZ");
      char b[4];
      gFBL_Cache->ReadCached(this, 300, 4, b);
      seen.assign(b, 4);
      if (flush) gFBL_Cache->FlushFile(this);
      rounds = 1;  // the first round's own read comes next
    } else if (rounds == 1 && again) {
      // The block holds the first round's bytes; the file has newer ones.
      rounds = 2;
      gFBL_Cache->WriteCached(this, 600, 4, "PQRS");
      char b[4];
      gFBL_Cache->ReadCached(this, 600, 4, b);
      seenAgain.assign(b, 4);
    }
    return MemFile::RawRead(buf, off, n);
  }
};
}  // namespace

// Bytes written into a block while it loads are neither overwritten by the
// load nor turned into zeros around them; reads meanwhile see the file.
TEST_F(CacheTest, ChangesMadeWhileABlockLoadsAreKept) {
  for (bool flush : {false, true}) {
    SCOPED_TRACE(flush ? "flushed meanwhile" : "left dirty");
    ChangesItselfWhileLoading f;
    f.bytes.assign(4096, 'a');
    f.Open();
    f.armed = true;
    f.flush = flush;
    char got[8];
    ASSERT_EQ(C().ReadCached(&f, 100, 4, got), 4u);
    EXPECT_EQ(std::string(got, 4), "aaaa");
    EXPECT_EQ(f.seen, "aaaa");
    ASSERT_EQ(C().ReadCached(&f, 598, 8, got), 8u);
    EXPECT_EQ(std::string(got, 8), "aaWXYZaa");
    C().FlushAll();
    EXPECT_EQ(std::string(f.bytes.begin() + 596, f.bytes.begin() + 608),
              "aaaaWXYZaaaa");
    EXPECT_EQ(std::string(f.bytes.begin(), f.bytes.begin() + 4), "aaaa");
    C().DropFilePages(&f);
  }
}

// A read during the load's second round sees the file, not the bytes the
// first round left in the block.
TEST_F(CacheTest, AReadDuringARepeatedLoadSeesTheFile) {
  ChangesItselfWhileLoading f;
  f.bytes.assign(4096, 'a');
  f.Open();
  f.armed = f.again = true;
  char got[8];
  ASSERT_EQ(C().ReadCached(&f, 100, 4, got), 4u);
  EXPECT_EQ(f.seenAgain, "PQRS");
  ASSERT_EQ(C().ReadCached(&f, 598, 8, got), 8u);
  EXPECT_EQ(std::string(got, 8), "aaPQRSaa");
}

namespace {

// A full cache under misses of mixed sizes (pages of 1 KiB and read-ahead
// runs of tens of kilobytes at random places): eviction frees blocks all
// over the memory, and a compaction moves everything above the first gap.
// It must stay rare, a small multiple of the bytes the misses bring in, not
// one move of the whole memory per miss; and the bytes read are the file's.
TEST_F(CacheTest, AFullCacheSeldomCompacts) {
  MemFile f;
  f.bytes.resize(16 << 20);
  for (size_t i = 0; i < f.bytes.size(); i += 4) f.bytes[i] = uint8_t(i >> 12);
  f.Open();
  uint32_t seed = 99;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  uint64_t loaded = 0;
  uint64_t compactionsWhenFull = 0;
  for (int round = 0; round < 4000; ++round) {
    const uint32_t off = next() % (16u << 20);
    const uint32_t want = round % 3 ? 1024 : 4096 + next() % 40000;
    const uint64_t before = C().Compactions();
    const uint32_t blocks = f.BlockCount();
    FBL_CacheHandle h = C().GetPage(&f, off, want, false);
    if (f.BlockCount() > blocks) loaded += (*h)->Capacity();
    ASSERT_EQ((*h)->Data()[(off - (*h)->Offset()) & ~3u], f.bytes[off & ~3u])
        << round;
    if (round >= 1000) compactionsWhenFull += C().Compactions() - before;
  }
  ASSERT_GT(C().Used(), C().UsableSize() / 2);
  EXPECT_LE(C().MovedBytes(), 8 * loaded);
  EXPECT_LT(compactionsWhenFull, 3000u / 20);
  C().DropFilePages(&f);
}

}  // namespace

namespace {
// A file whose every write-back first reads another file through the
// cache (as an embedded file's write-back reads its container's map), so
// that evicting its dirty blocks loads blocks of the other file.
class ReadsOtherOnWriteBack : public MemFile {
 public:
  MemFile* other = nullptr;
  uint32_t* seed = nullptr;  // where in other, shared by several files
  uint32_t nested = 0;       // bytes read
  uint32_t RawWrite(const void* buf, uint32_t off, uint32_t n) override {
    if (!other) return MemFile::RawWrite(buf, off, n);
    *seed = *seed * 1103515245u + 12345u;
    std::vector<uint8_t> got(nested);
    gFBL_Cache->ReadCached(other, (*seed >> 4) % (64u << 20), nested,
                           got.data());
    return MemFile::RawWrite(buf, off, n);
  }
};
}  // namespace

// Small dirty blocks whose write-backs load blocks of another file, among
// long reads of a third file: the victims evicted to make room for a block
// load blocks of their own on the way and may leave less room than the
// block needs. The miss then evicts further instead of failing with 308.
TEST(CacheWriteBackTest, RoomTakenByTheVictimsWriteBacksIsMadeAgain) {
  struct Case {
    uint32_t cacheKiB, nestedKiB, seed;
  };
  for (const Case& c :
       {Case{1152, 3, 2}, Case{1088, 1, 36}, Case{1088, 4, 99}}) {
    SCOPED_TRACE(c.seed);
    FBL_DestroyCache();
    FBL_CreateCache(c.cacheKiB * 1024);
    MemFile other, plain;
    other.Open();
    plain.Open();
    std::vector<ReadsOtherOnWriteBack> fs(3);
    uint32_t where = 1000 + c.seed;
    for (ReadsOtherOnWriteBack& f : fs) {
      f.other = &other;
      f.seed = &where;
      f.nested = c.nestedKiB * 1024;
      f.Open();
    }
    uint32_t s = 99 + c.seed;
    auto next = [&s] {
      s = s * 1103515245u + 12345u;
      return s >> 8;
    };
    std::vector<uint8_t> buf(50000);
    for (int round = 0; round < 3000; ++round) {
      ReadsOtherOnWriteBack& f = fs[next() % 3];
      const uint32_t at = next() % (32u << 20);
      if (next() % 8) {
        const uint32_t want = 1 + next() % 1024;
        FBL_CacheHandle h = nullptr;
        ASSERT_NO_THROW(h = gFBL_Cache->GetPage(&f, at, want, false)) << round;
        gFBL_Cache->MarkDirty(h, at, 1);
      } else {
        const uint32_t n = 1 + next() % 50000;
        ASSERT_NO_THROW(gFBL_Cache->ReadCached(&plain, at, n, buf.data()))
            << round;
      }
    }
    for (ReadsOtherOnWriteBack& f : fs) f.other = nullptr;
    FBL_DestroyCache();
  }
}
