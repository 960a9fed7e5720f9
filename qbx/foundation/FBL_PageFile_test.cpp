#include "qbx/foundation/FBL_PageFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "qbx/foundation/PagedFilesFixture.h"

using namespace pagedfiles_test;

namespace {

constexpr uint32_t kNumber = 9;
const uint32_t kHigh = FBL_FileIdHighHalf(5, 1);

// A page kind whose only content is a u32 marker at byte 0, converted
// between file and machine order like every page kind's numbers.
class MarkerPage : public FBL_PhysicalPage {
 public:
  explicit MarkerPage(FBL_PageFile* f) : FBL_PhysicalPage(f, 0) {}
  uint32_t Marker() const { return GetNative32(buffer_); }
  void SetMarker(uint32_t m) {
    PutNative32(buffer_, m);
    MarkDirty();
  }
  void SwapAfterLoad() override { Swap(); }
  void SwapBeforeStore() override { Swap(); }

 private:
  void Swap() { PutNative32(buffer_, GetForeign32(buffer_)); }
};

// A paged file with the 8-byte header {u16 inventory pages, u16 0, u32 page
// size} and helpers that add and remove logical pages the way the VarChar
// file and the index do.
class TestPageFile : public FBL_PageFile {
 public:
  explicit TestPageFile(FBL_DataFile* c, uint32_t pageSize = 1024)
      : FBL_PageFile(c, kNumber, kHigh), page_(this) {
    pageSize_ = pageSize;
  }
  ~TestPageFile() override { page_.Release(); }

  void ReadHeader() override { RawRead8(); }
  void WriteHeader() override {
    uint8_t b[8] = {};
    const bool f = Foreign();
    uint16_t inv = inventoryPages_;
    if (f) inv = uint16_t((inv >> 8) | (inv << 8));
    std::memcpy(b, &inv, 2);
    if (f)
      PutForeign32(b + 4, pageSize_);
    else
      PutNative32(b + 4, pageSize_);
    SetPosition(0);
    FBL_File::Write(b, 8);
  }
  FBL_PhysicalPage* PageObject() override { return &page_; }

  void MakeNew() {
    FBL_EmbededFile::Create();
    FBL_EmbededFile::Open();
    std::vector<uint8_t> zeros(1024 + pageSize_, 0);
    SetPosition(0);
    FBL_File::Write(zeros.data(), uint32_t(zeros.size()));
    inventoryPages_ = 1;
    pageCount_ = 1;
    WriteHeader();
    inventory_.Load();
  }
  void AddPage(uint32_t logical, uint32_t marker) {
    const uint32_t phys = page_.NewPage();
    page_.SetMarker(marker);
    inventory_.InsertEntry(logical, phys);
  }
  void RemovePage(uint32_t logical) {
    const uint32_t p = inventory_.PhysicalPageOf(logical);
    const uint32_t z = pageCount_;
    page_.Release();
    if (p != z) {
      CopyPhysicalPage(z, p);
      inventory_.SetPhysicalPage(inventory_.FindPhysicalPage(z), p);
    }
    page_.DropLastPage();
    inventory_.RemoveEntry(logical);
  }
  uint32_t MarkerOf(uint32_t logical) {
    page_.SelectPage(inventory_.PhysicalPageOf(logical));
    return page_.Marker();
  }
  MarkerPage& page() { return page_; }

 private:
  void RawRead8() {
    uint8_t b[8];
    SetPosition(0);
    FBL_File::Read(b, 8);
    uint16_t inv;
    std::memcpy(&inv, b, 2);
    if (Foreign()) inv = uint16_t((inv >> 8) | (inv << 8));
    inventoryPages_ = inv;
    pageSize_ = Foreign() ? GetForeign32(b + 4) : GetNative32(b + 4);
  }

  MarkerPage page_;
};

class PageFileTest : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(ByteOrders, PageFileTest,
                         ::testing::Values(false, true), [](const auto& info) {
                           return info.param ? "Foreign" : "Native";
                         });

TEST_P(PageFileTest, InventoryGrowsByAPageAndShrinksBack) {
  Container c(GetParam());
  {
    TestPageFile f(c.get());
    f.MakeNew();
    for (uint32_t i = 1; i <= 256; ++i) f.AddPage(i, 1000 + i);
    EXPECT_EQ(f.InventoryPages(), 1);
    f.AddPage(257, 1257);
    // Physical page 2 went to a new last page and became inventory page 2.
    EXPECT_EQ(f.InventoryPages(), 2);
    EXPECT_EQ(f.PageCount(), 259u);
    EXPECT_EQ(f.Inventory().PhysicalPageOf(1), 259u);
    EXPECT_EQ(f.Length(), 1024u + 259 * 1024);
    f.Flush();
    f.Close();
  }
  TestPageFile f(c.get());
  f.Open();
  ASSERT_EQ(f.Inventory().Count(), 257u);
  for (uint32_t i = 1; i <= 257; ++i) ASSERT_EQ(f.MarkerOf(i), 1000 + i) << i;
  f.RemovePage(257);
  EXPECT_EQ(f.InventoryPages(), 1);
  EXPECT_EQ(f.PageCount(), 257u);
  EXPECT_EQ(f.Length(), 1024u + 257 * 1024);
  EXPECT_EQ(f.Inventory().PhysicalPageOf(1), 2u);
  for (uint32_t i = 1; i <= 256; ++i) ASSERT_EQ(f.MarkerOf(i), 1000 + i) << i;
}

TEST_P(PageFileTest, PinnedPageIsInMachineOrderAndFlushStoresFileOrder) {
  const bool foreign = GetParam();
  Container c(foreign);
  TestPageFile f(c.get());
  f.MakeNew();
  f.AddPage(1, 0x11223344);
  f.Flush();
  EXPECT_EQ(f.page().Marker(), 0x11223344u);  // still current, machine order
  f.Close();
  RawFile raw(c.get(), kNumber, kHigh);
  raw.Open();
  EXPECT_EQ(raw.Get32(1024 + 1024, foreign), 0x11223344u);  // page 2 on disk
  EXPECT_EQ(raw.Get32(1024, foreign), 2u);  // entry of logical 1
}

TEST_P(PageFileTest, DroppedPinnedBlockReleasesThePageInFileOrder) {
  const bool foreign = GetParam();
  Container c(foreign);
  TestPageFile f(c.get());
  f.MakeNew();
  f.AddPage(1, 0x01020304);
  ASSERT_NE(f.page().Block(), nullptr);
  gFBL_Cache->FreeBlock(f.page().Block());  // written back, holder told
  EXPECT_EQ(f.page().Buffer(), nullptr);
  EXPECT_EQ(f.page().CurrentPage(), 0u);
  {
    RawFile raw(c.get(), kNumber, kHigh);
    raw.Open();
    EXPECT_EQ(raw.Get32(2048, foreign), 0x01020304u);
  }
  EXPECT_EQ(f.MarkerOf(1), 0x01020304u);
}

// The cache's own flush (FlushAll, as the database and the cache's
// destructor do it) writes a pinned page in file order too, and leaves it in
// machine order for its page object; a second flush writes nothing new.
TEST_P(PageFileTest, FlushAllStoresPinnedPageInFileOrder) {
  const bool foreign = GetParam();
  Container c(foreign);
  {
    TestPageFile f(c.get());
    f.MakeNew();
    f.AddPage(1, 0x0A0B0C0D);
    gFBL_Cache->FlushAll();
    EXPECT_EQ(f.page().Marker(), 0x0A0B0C0Du);
    f.page().SetMarker(0x51525354);
    gFBL_Cache->FlushAll();
    gFBL_Cache->FlushAll();
    EXPECT_EQ(f.page().Marker(), 0x51525354u);
    // Lose the cached blocks without another write: what reached the
    // container is all there is.
    gFBL_Cache->DropFilePages(&f);
    EXPECT_EQ(f.page().Buffer(), nullptr);
    {
      RawFile raw(c.get(), kNumber, kHigh);
      raw.Open();
      EXPECT_EQ(raw.Get32(2048, foreign), 0x51525354u);
    }
    f.Close();
  }
  TestPageFile g(c.get());
  g.Open();
  EXPECT_EQ(g.MarkerOf(1), 0x51525354u);
}

TEST(PageFileRunTest, RemovingEntriesKeepsRunBitsRight) {
  using I = FBL_InventarPage;
  struct Case {
    const char* what;
    std::vector<uint32_t> bits;  // run bits of entries 1..n
    uint32_t remove;
    std::vector<uint32_t> after;
  } cases[] = {
      {"start of a three-page run",
       {I::kInRun | I::kRunStart, I::kInRun, I::kInRun},
       1,
       {I::kInRun | I::kRunStart, I::kInRun}},
      {"start of a two-page run",
       {I::kInRun | I::kRunStart, I::kInRun, 0},
       1,
       {0, 0}},
      {"end of a two-page run",
       {0, I::kInRun | I::kRunStart, I::kInRun, 0},
       3,
       {0, 0, 0}},
      {"middle of a three-page run",
       {I::kInRun | I::kRunStart, I::kInRun, I::kInRun},
       2,
       {I::kInRun | I::kRunStart, I::kInRun}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Container c(false);
    TestPageFile f(c.get());
    f.MakeNew();
    for (uint32_t i = 1; i <= k.bits.size(); ++i) {
      f.AddPage(i, i);
      if (k.bits[i - 1] & I::kRunStart)
        f.Inventory().MarkRunStart(i);
      else if (k.bits[i - 1] & I::kInRun)
        f.Inventory().MarkInRun(i);
    }
    f.Inventory().RemoveEntry(k.remove);
    ASSERT_EQ(f.Inventory().Count(), k.after.size());
    for (uint32_t i = 1; i <= k.after.size(); ++i)
      EXPECT_EQ(f.Inventory().EntryAt(i) & ~I::kPageBits, k.after[i - 1]) << i;
  }
}

TEST(PageFileRunTest, RunStartAndBoundary) {
  using I = FBL_InventarPage;
  Container c(false);
  TestPageFile f(c.get());
  f.MakeNew();
  for (uint32_t i = 1; i <= 5; ++i) f.AddPage(i, i);
  f.Inventory().MarkRunStart(2);
  f.Inventory().MarkInRun(3);
  f.Inventory().MarkInRun(4);
  EXPECT_EQ(f.Inventory().RunStart(4), 2u);
  EXPECT_EQ(f.Inventory().RunStart(1), 0u);
  EXPECT_EQ(f.Inventory().NextRunBoundary(2), 4u);  // entry 5 (index 4) ends it
  EXPECT_TRUE(f.Inventory().IsRunStart(2));
  EXPECT_TRUE(f.Inventory().IsInRun(3));
  EXPECT_FALSE(f.Inventory().IsInRun(5));
  EXPECT_EQ(f.Inventory().EntryAt(3) & I::kPageBits, 4u);
}

TEST(PageFileRunTest, CheckOrderCountsDescents) {
  Container c(false);
  TestPageFile f(c.get());
  f.MakeNew();
  for (uint32_t i = 1; i <= 10; ++i)
    f.AddPage(i, i);  // physical 2..11 ascending
  EXPECT_TRUE(f.Inventory().CheckOrder(80));
  // Two descents are allowed for 10 entries at 80 %, a third is not.
  f.Inventory().SetPhysicalPage(3, 11);
  f.Inventory().SetPhysicalPage(10, 4);  // 2 3 11 5 6 7 8 9 10 4: two descents
  EXPECT_TRUE(f.Inventory().CheckOrder(80));
  f.Inventory().SetPhysicalPage(6, 2);  // 2 3 11 5 6 2 8 9 10 4: three
  EXPECT_FALSE(f.Inventory().CheckOrder(80));
}

// The coverage check and the descent count go over the entries in strides;
// damage and descents at the first and last entry, at both sides of a
// stride's edge and in the entries after the last whole stride must all be
// seen. 200 data pages (physical 2..201): three strides of 64 and 8 more.
TEST(PageFileRunTest, CoverageAndDescentsAtEveryPlace) {
  using I = FBL_InventarPage;
  // Three strides of 64 and a tail; 25 rounds of eight and a tail.
  constexpr uint32_t kPages = 205;
  Container c(false);
  TestPageFile f(c.get());
  f.MakeNew();
  for (uint32_t i = 1; i <= kPages; ++i) f.AddPage(i, i);
  ASSERT_EQ(f.PageCount(), kPages + 1);
  std::vector<uint32_t> ascending(kPages);
  for (uint32_t k = 0; k < kPages; ++k) ascending[k] = k + 2;
  // A shuffle in which pages fall and rise many times.
  std::vector<uint32_t> mixed(kPages);
  for (uint32_t k = 0; k < kPages; ++k) mixed[k] = 2 + (k * 77) % kPages;
  const uint32_t places[] = {0,   7,   8,   62,  63,  64,  65,
                             127, 128, 191, 192, 199, 200, kPages - 1};
  auto plainDescents = [](const std::vector<uint32_t>& e) {
    uint32_t d = 0;
    for (size_t k = 1; k < e.size(); ++k)
      d += (e[k] & I::kPageBits) < (e[k - 1] & I::kPageBits);
    return d;
  };
  auto check = [&](std::vector<uint32_t> e, bool covers, const char* what,
                   uint32_t at) {
    f.Inventory().ReplaceEntries(e.data(), kPages, false);
    EXPECT_EQ(f.Inventory().CoversDataPages(), covers) << what << " at " << at;
    EXPECT_EQ(f.Inventory().Descents(), plainDescents(e)) << what << " " << at;
  };
  for (const auto& base : {ascending, mixed}) {
    check(base, true, "whole", 0);
    for (uint32_t at : places) {
      std::vector<uint32_t> e = base;
      e[at] |= I::kInRun | I::kRunStart;  // run bits are not page numbers
      check(e, true, "run bits", at);
      for (uint32_t bad : {0u, 1u, kPages + 2, I::kPageBits}) {
        e = base;
        e[at] = bad;
        check(e, false, "outside", at);
      }
      // The page of a neighbour named twice: one page left unnamed.
      e = base;
      e[at] = base[at == 0 ? 1 : at - 1];
      check(e, false, "twice", at);
      // A fall between two entries.
      e = ascending;
      if (at > 0) std::swap(e[at], e[at - 1]);
      check(e, true, "swap", at);
    }
  }
  // As many entries as data pages, or the pages are not covered.
  f.Inventory().ReplaceEntries(ascending.data(), kPages - 1, false);
  EXPECT_FALSE(f.Inventory().CoversDataPages());
}

// A page larger than a kilobyte whose first kilobyte is already cached in a
// block of its own must still be loaded whole.
TEST(PageFileCacheTest, LargePagesLieWhollyInTheirBlock) {
  Container c(false);
  TestPageFile f(c.get(), 2048);
  f.MakeNew();
  f.AddPage(1, 1);
  f.AddPage(2, 2);
  f.Flush();
  f.page().Release();
  gFBL_Cache->DropFilePages(&f);
  // A 4-byte read makes a one-kilobyte block at page 3's start.
  const uint32_t page3 = 1024 + 2 * 2048;
  uint8_t probe[4];
  f.SetPosition(page3);
  f.Read(probe, 4);
  ASSERT_EQ(f.MarkerOf(2), 2u);
  uint8_t* bytes = f.page().Buffer();
  bytes[2047] = 0xAB;
  f.page().MarkDirty();
  f.Flush();
  f.Close();
  RawFile raw(c.get(), kNumber, kHigh);
  raw.Open();
  EXPECT_EQ(raw.Bytes(page3 + 2047, 1)[0], 0xAB);
}

// Inventories that do not fit their file give 370, not reads elsewhere.
TEST(PageFileCorruptTest, BadInventoriesGive370) {
  struct Case {
    const char* what;
    uint32_t offset;
    uint32_t value;
    bool onOpen;
  } cases[] = {
      {"inventory page count beyond the page count", 0, 40, true},
      {"entry 0", 1024 + 4, 0, false},
      {"entry beyond the page count", 1024 + 4, 77, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Container c(false);
    {
      TestPageFile f(c.get());
      f.MakeNew();
      for (uint32_t i = 1; i <= 3; ++i) f.AddPage(i, i);
      f.Close();
    }
    {
      RawFile raw(c.get(), kNumber, kHigh);
      raw.Open();
      if (k.onOpen) {
        uint16_t v = uint16_t(k.value);
        raw.Put(0, &v, 2);
      } else {
        raw.Put32(k.offset, k.value, false);
      }
      raw.Flush();
    }
    TestPageFile f(c.get());
    if (k.onOpen) {
      EXPECT_EQ(CodeOf([&] { f.Open(); }), 370);
      EXPECT_FALSE(f.IsOpen());
    } else {
      f.Open();
      EXPECT_EQ(CodeOf([&] { f.Inventory().PhysicalPageOf(2); }), 370);
      EXPECT_EQ(f.MarkerOf(3), 3u);
    }
  }
  // A page size so large that the inventory would lie outside the file.
  {
    Container c(false);
    {
      TestPageFile f(c.get());
      f.MakeNew();
      f.AddPage(1, 1);
      f.Close();
    }
    {
      RawFile raw(c.get(), kNumber, kHigh);
      raw.Open();
      raw.Put32(4, 0x40000000u, false);
      raw.Flush();
    }
    TestPageFile f(c.get());
    EXPECT_EQ(CodeOf([&] { f.Open(); }), 370);
  }
  // More entries than one inventory page holds.
  Container c(false);
  {
    TestPageFile f(c.get());
    f.MakeNew();
    for (uint32_t i = 1; i <= 300; ++i) f.AddPage(i, i);
    f.Close();
  }
  {
    RawFile raw(c.get(), kNumber, kHigh);
    raw.Open();
    uint16_t one = 1;
    raw.Put(0, &one, 2);
    raw.Flush();
  }
  TestPageFile f(c.get());
  EXPECT_EQ(CodeOf([&] { f.Open(); }), 370);
}

}  // namespace
