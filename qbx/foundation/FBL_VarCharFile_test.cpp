#include "qbx/foundation/FBL_VarCharFile.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "qbx/foundation/FBL_StorageTestKit.h"
#include "qbx/foundation/PagedFilesFixture.h"

using namespace pagedfiles_test;

namespace {

constexpr uint32_t kTable = 3;
const uint32_t kColumnHigh = FBL_FileIdHighHalf(3, 2);  // column of field 2
const uint32_t kIndexHigh = FBL_FileIdHighHalf(12, 2);  // its page index

// A VarChar file with its page index, as the VarChar field keeps them.
class VarChar {
 public:
  explicit VarChar(FBL_DataFile* c, uint32_t maxLength = 0)
      : file_(c, kTable, kColumnHigh), index_(c, kTable, kIndexHigh) {
    if (maxLength != 0) file_.SetMaxLength(maxLength);
    file_.SetPageIndex(&index_);
  }
  void Create() {
    file_.Create();
    index_.Create();
    Open();
  }
  void Open() {
    file_.Open();
    index_.Open();
  }
  // As the field opens them: the page index first, so that opening the
  // file repairs an inventory that a flush cut short.
  void OpenAsTheField() {
    index_.Open();
    file_.Open();
  }
  void Close() {
    file_.Flush();
    index_.Flush();
    file_.Close();
    index_.Close();
  }
  std::string Get(uint32_t id) {
    std::vector<char> buf(70000);
    const uint32_t n = file_.Read(id, buf.data(), uint32_t(buf.size()));
    EXPECT_EQ(buf[n], 0);
    return std::string(buf.data(), n);
  }
  void Put(uint32_t id, const std::string& v) {
    EXPECT_EQ(file_.Write(id, v.data(), uint32_t(v.size())), v.size());
  }
  // Page first ids follow one another without gaps: each page starts where
  // the one before it ends.
  void CheckChain() {
    uint32_t expect = 1;
    for (uint32_t l = 1; l <= file_.DataPages(); ++l) {
      file_.Page()->SelectAndNotify(l);
      ASSERT_EQ(file_.Page()->FirstRecordId(), expect) << "page " << l;
      ASSERT_GT(file_.Page()->Count(), 0u) << "page " << l;
      expect += file_.Page()->Count();
    }
  }
  FBL_VarCharFile& file() { return file_; }

 private:
  FBL_VarCharFile file_;
  FBL_EmbededFile index_;
};

std::string Value(uint32_t n, uint32_t seed) {
  std::string s(n, ' ');
  for (uint32_t i = 0; i < n; ++i) s[i] = char('a' + (seed + i) % 26);
  return s;
}

class VarCharFileTest : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(ByteOrders, VarCharFileTest,
                         ::testing::Values(false, true), [](const auto& info) {
                           return info.param ? "Foreign" : "Native";
                         });

TEST_P(VarCharFileTest, NewFilesAndEmptyRecords) {
  Container c(GetParam());
  {
    VarChar v(c.get());
    v.Create();
    EXPECT_EQ(v.file().Length(), 1024u + 1024);
    v.file().SetRecordCount(3);
    EXPECT_EQ(v.file().DataPages(), 1u);
    FBL_VarCharPage* p = v.file().Page();
    p->SelectAndNotify(1);
    EXPECT_EQ(p->FirstRecordId(), 1u);
    EXPECT_EQ(p->Count(), 3u);
    for (uint32_t k = 0; k <= 3; ++k) EXPECT_EQ(p->OffsetAt(k), 0u);
    for (uint32_t id = 1; id <= 3; ++id) EXPECT_EQ(v.Get(id), "");
  }
  Container c2(GetParam());
  VarChar v(c2.get());
  v.Create();
  v.file().SetRecordCount(300);  // 254 empty values fill a 1 KiB page
  ASSERT_EQ(v.file().DataPages(), 2u);
  FBL_InventarPage& inv = v.file().Inventory();
  EXPECT_EQ(v.file().GetFirstId(inv.PhysicalPageOf(1)), 1u);
  EXPECT_EQ(v.file().GetFirstId(inv.PhysicalPageOf(2)), 255u);
  EXPECT_EQ(v.file().RecordCount(), 300u);
  v.file().SetRecordCount(10);
  EXPECT_EQ(v.file().DataPages(), 1u);
  EXPECT_EQ(v.file().RecordCount(), 10u);
  EXPECT_EQ(v.file().Length(), 1024u + 2 * 1024);
}

TEST(VarCharFileSizeTest, PageSizeRules) {
  struct Case {
    uint32_t maxLength;
    uint32_t pageSize;
  } cases[] = {{600, 2048}, {40, 1024},  {0, 1024},
               {504, 1024}, {505, 2048}, {5000, 10240}};
  Container c(false);
  for (const Case& k : cases) {
    FBL_VarCharFile f(c.get(), 1, kColumnHigh);
    f.SetMaxLength(k.maxLength);
    EXPECT_EQ(f.PageSize(), k.pageSize) << k.maxLength;
  }
  // A header that says 512 is read as 1024.
  {
    VarChar v(c.get());
    v.Create();
    v.Close();
  }
  {
    RawFile raw(c.get(), kTable, kColumnHigh);
    raw.Open();
    raw.Put32(4, 512, false);
    raw.Flush();
  }
  VarChar v(c.get(), 5000);
  v.Open();
  EXPECT_EQ(v.file().PageSize(), 1024u);
}

// Random writes against a model: values grow (splits), shrink (merges),
// empty out and the record count moves both ways; after every round the
// file must hold the model's values and a gapless chain of first ids, also
// after closing and reopening.
TEST_P(VarCharFileTest, MatchesAModelUnderRandomWrites) {
  Container c(GetParam());
  std::vector<std::string> model;  // model[id - 1]
  std::mt19937 rng(12345);
  {
    VarChar v(c.get(), 200);  // page size 1024
    v.Create();
    for (int round = 0; round < 30; ++round) {
      for (int op = 0; op < 60; ++op) {
        const uint32_t r = rng() % 10;
        if (r < 2 || model.empty()) {
          model.push_back(Value(rng() % 200, rng()));
          v.Put(uint32_t(model.size()), model.back());
        } else {
          const uint32_t id = 1 + rng() % model.size();
          const uint32_t len = r < 6 ? rng() % 200 : rng() % 8;
          model[id - 1] = Value(len, rng());
          v.Put(id, model[id - 1]);
        }
      }
      if (round % 7 == 6) {
        const uint32_t n = uint32_t(model.size()) * (round % 2 ? 3 : 1) / 2;
        v.file().SetRecordCount(n);
        model.resize(n);
      }
      ASSERT_NO_FATAL_FAILURE(v.CheckChain());
      ASSERT_EQ(v.file().RecordCount(), model.size());
      for (uint32_t id = 1; id <= model.size(); ++id)
        ASSERT_EQ(v.Get(id), model[id - 1])
            << "round " << round << " id " << id;
    }
    EXPECT_GT(v.file().DataPages(), 3u);
    v.Close();
  }
  VarChar v(c.get());
  v.Open();
  ASSERT_NO_FATAL_FAILURE(v.CheckChain());
  for (uint32_t id = 1; id <= model.size(); ++id)
    ASSERT_EQ(v.Get(id), model[id - 1]) << id;
}

TEST_P(VarCharFileTest, GrowingAValueSplitsThePageNearItsHalf) {
  Container c(GetParam());
  VarChar v(c.get(), 200);
  v.Create();
  for (uint32_t id = 1; id <= 4; ++id) v.Put(id, Value(200, id));
  ASSERT_EQ(v.file().DataPages(), 1u);
  v.Put(2, Value(401, 9));  // 1001 bytes of data and five offsets no longer fit
  ASSERT_EQ(v.file().DataPages(), 2u);
  EXPECT_EQ(v.Get(1), Value(200, 1));
  EXPECT_EQ(v.Get(2), Value(401, 9));
  EXPECT_EQ(v.Get(4), Value(200, 4));
  FBL_InventarPage& inv = v.file().Inventory();
  // Values 0-2 keep 620 bytes with their offsets (the first count past S / 2).
  EXPECT_EQ(v.file().GetFirstId(inv.PhysicalPageOf(2)), 4u);
}

TEST_P(VarCharFileTest, ShrinkingValuesMergesSparsePages) {
  Container c(GetParam());
  VarChar v(c.get(), 200);
  v.Create();
  for (uint32_t id = 1; id <= 8; ++id) v.Put(id, Value(200, id));
  ASSERT_GE(v.file().DataPages(), 2u);
  const uint32_t pages = v.file().DataPages();
  const uint32_t length = v.file().Length();
  // Page 1 never merges into a predecessor; page 2 merges into page 1 once
  // both are more than 80 % free.
  for (uint32_t id = 1; id <= 8; ++id) v.Put(id, "x");
  EXPECT_LT(v.file().DataPages(), pages);
  EXPECT_LT(v.file().Length(), length);
  ASSERT_NO_FATAL_FAILURE(v.CheckChain());
  for (uint32_t id = 1; id <= 8; ++id) EXPECT_EQ(v.Get(id), "x");
}

// More than 256 data pages need a second inventory page; removing them
// again gives it back, and every page's first id must follow the page
// that the inventory moves (also in the page index).
TEST_P(VarCharFileTest, InventoryGrowsAndShrinksWithThePages) {
  Container c(GetParam());
  VarChar v(c.get(), 200);
  v.Create();
  const uint32_t n = 3 * 260;  // three 300-byte values a page
  for (uint32_t id = 1; id <= n; ++id) v.Put(id, Value(300, id));
  EXPECT_EQ(v.file().InventoryPages(), 2);
  ASSERT_GT(v.file().DataPages(), 256u);
  ASSERT_NO_FATAL_FAILURE(v.CheckChain());
  for (uint32_t id = 1; id <= n; id += 7)
    ASSERT_EQ(v.Get(id), Value(300, id)) << id;
  v.file().SetRecordCount(600);
  EXPECT_EQ(v.file().InventoryPages(), 1);
  ASSERT_NO_FATAL_FAILURE(v.CheckChain());
  for (uint32_t id = 1; id <= 600; ++id)
    ASSERT_EQ(v.Get(id), Value(300, id)) << id;
  v.Close();
  v.Open();
  for (uint32_t id = 1; id <= 600; id += 5)
    ASSERT_EQ(v.Get(id), Value(300, id)) << id;
}

// A value that moves its neighbours (longer, shorter, emptied) leaves the
// page the inventory names alone: the page goes on to a new last page, the
// flush names that one and takes the old page's first id, the next move
// takes the old page, and the close gives it back, so that the file holds
// its pages as before.
TEST_P(VarCharFileTest, ValuesThatMoveNeighboursLeaveTheNamedPageAlone) {
  const bool foreign = GetParam();
  for (const uint32_t n : {350u, 200u, 0u}) {
    SCOPED_TRACE(n);
    Container c(foreign);
    VarChar v(c.get());
    v.Create();
    // Physical pages 2, 3, 4 hold records 1-3, 4-6, 7-9.
    for (uint32_t id = 1; id <= 9; ++id) v.Put(id, Value(300, id));
    v.Close();
    v.Open();
    // Through the cache, as the file's own object holds it: a raw object
    // opened again sees the length the file has now.
    auto physical = [&](uint32_t p) {
      RawFile raw(c.get(), kTable, kColumnHigh);
      raw.Open();
      return raw.Bytes(1024 + (p - 1) * 1024, 1024);
    };
    auto named = [&] {
      return v.file().Inventory().EntryAt(2) & FBL_InventarPage::kPageBits;
    };
    const std::vector<uint8_t> onDisk = physical(3);
    v.Put(5, Value(n, 50));
    EXPECT_EQ(v.file().PageCount(), 5u);
    EXPECT_EQ(named(), 5u);
    EXPECT_EQ(physical(3), onDisk);
    v.Put(4, Value(n / 2, 40));  // the same new page
    EXPECT_EQ(v.file().PageCount(), 5u);
    EXPECT_EQ(physical(3), onDisk);
    v.file().Flush();
    EXPECT_EQ(named(), 5u);
    EXPECT_EQ(v.file().GetFirstId(3), 0u);
    EXPECT_EQ(v.file().GetFirstId(5), 4u);
    const std::vector<uint8_t> flushed = physical(5);
    v.Put(4, Value(n / 3 + 1, 41));  // page 3 takes it now
    EXPECT_EQ(v.file().PageCount(), 5u);
    EXPECT_EQ(named(), 3u);
    EXPECT_EQ(physical(5), flushed);
    v.Close();
    {
      RawFile raw(c.get(), kTable, kColumnHigh);
      raw.Open();
      EXPECT_EQ(raw.Length(), 1024u + 4 * 1024);
    }
    v.Open();
    EXPECT_EQ(v.file().PageCount(), 4u);
    for (uint32_t id = 1; id <= 9; ++id)
      EXPECT_EQ(v.Get(id), id == 4   ? Value(n / 3 + 1, 41)
                           : id == 5 ? Value(n, 50)
                                     : Value(300, id))
          << id;
    ASSERT_NO_FATAL_FAILURE(v.CheckChain());
    v.Close();
  }
}

// A page added after a full inventory and named by no entry (a flush cut
// short before it named a moved page) does not make the file unreadable:
// the repair at open lets it go.
TEST_P(VarCharFileTest, APagePastAFullInventoryIsLetGo) {
  const bool foreign = GetParam();
  Container c(foreign);
  const uint32_t ids = 256 * 254;  // 256 pages of empty values: full
  {
    VarChar v(c.get());
    v.Create();
    v.file().SetRecordCount(ids);
    ASSERT_EQ(v.file().DataPages(), 256u);
    ASSERT_EQ(v.file().InventoryPages(), 1);
    v.Close();
  }
  {
    RawFile column(c.get(), kTable, kColumnHigh);
    column.Open();
    const std::vector<uint8_t> page2 = column.Bytes(1024 + 1024, 1024);
    column.Put(1024 + 257 * 1024, page2.data(), 1024);
    column.Flush();
    RawFile index(c.get(), kTable, kIndexHigh);
    index.Open();
    index.Put32(257 * 4, 1, foreign);
    index.Flush();
  }
  VarChar v(c.get());
  ASSERT_NO_THROW(v.OpenAsTheField());
  EXPECT_EQ(v.file().PageCount(), 257u);
  EXPECT_EQ(v.file().RecordCount(), ids);
  ASSERT_NO_FATAL_FAILURE(v.CheckChain());
  v.Close();
}

// In a cache of a few blocks the pinned page is moved and dropped under the
// page object's feet (compaction, and eviction of held blocks whose holder
// lets go); every operation must find its page again.
TEST(VarCharFileCacheTest, WorksInATinyCache) {
  const uint32_t before = gFBL_Cache != nullptr ? gFBL_Cache->TotalSize() : 0;
  FBL_DestroyCache();
  FBL_CreateCache(38912 + 12 * 1024);
  ASSERT_NE(gFBL_Cache, nullptr);
  {
    Container c(false, 4096, false);
    std::vector<std::string> model;
    std::mt19937 rng(7);
    VarChar v(c.get(), 200);
    v.Create();
    for (int op = 0; op < 1500; ++op) {
      if (model.empty() || rng() % 3 == 0) {
        model.push_back(Value(rng() % 200, op));
        v.Put(uint32_t(model.size()), model.back());
      } else {
        const uint32_t id = 1 + rng() % model.size();
        model[id - 1] = Value(rng() % 200, op);
        v.Put(id, model[id - 1]);
      }
    }
    for (uint32_t id = 1; id <= model.size(); ++id)
      ASSERT_EQ(v.Get(id), model[id - 1]) << id;
    v.Close();
  }
  FBL_DestroyCache();
  if (before != 0) FBL_CreateCache(before);
}

TEST(VarCharFileReadTest, ValuesLongerThanAPageAreRefusedWithoutChange) {
  Container c(false);
  VarChar v(c.get());
  v.Create();
  v.Put(1, "a");
  const std::string fits(1012, 'f'), tooLong(1013, 'x');
  EXPECT_EQ(CodeOf([&] { v.Put(2, tooLong); }), 307);
  EXPECT_EQ(CodeOf([&] { v.Put(1, tooLong); }), 307);
  EXPECT_EQ(v.file().DataPages(), 1u);
  EXPECT_EQ(v.file().RecordCount(), 1u);
  v.Put(2, fits);  // alone on a page of its own
  EXPECT_EQ(v.Get(1), "a");
  EXPECT_EQ(v.Get(2), fits);
}

TEST(VarCharFileReadTest, ReadKeepsTheTerminatorInsideTheBuffer) {
  Container c(false);
  VarChar v(c.get());
  v.Create();
  v.Put(1, "hello");
  v.Put(2, "");
  char buf[8];
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(v.file().Read(1, buf, 5), 4u);
  EXPECT_STREQ(buf, "hell");
  EXPECT_EQ(buf[5], '#');
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(v.file().Read(1, buf, 6), 5u);
  EXPECT_STREQ(buf, "hello");
  EXPECT_EQ(buf[6], '#');
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(v.file().Read(2, buf, 6), 0u);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(v.file().Read(1, buf, 0), 0u);
  EXPECT_EQ(buf[0], 0);
}

// A page of the other byte order made by hand: header, inventory entry,
// count and offsets big-endian on a little-endian machine (and the reverse).
TEST(VarCharFileForeignTest, ReadsAndKeepsAHandMadeForeignPage) {
  Container c(true);
  {
    RawFile col(c.get(), kTable, kColumnHigh);
    col.Create();
    std::vector<uint8_t> bytes(1024 + 2 * 1024, 0);
    PutForeign16(&bytes[0], 1);
    PutForeign32(&bytes[4], 1024);
    PutForeign32(&bytes[1024], 2);  // logical 1 -> physical 2
    uint8_t* page = &bytes[2048];
    std::memcpy(page, "abcde", 5);
    PutForeign32(page + 1020, 2);
    PutForeign32(page + 1016, 0);
    PutForeign32(page + 1012, 3);
    PutForeign32(page + 1008, 5);
    col.Put(0, bytes.data(), uint32_t(bytes.size()));
    col.Flush();
    RawFile idx(c.get(), kTable, kIndexHigh);
    idx.Create();
    idx.Put32(0, 0, true);
    idx.Put32(4, 1, true);
    idx.Flush();
  }
  {
    VarChar v(c.get());
    v.Open();
    EXPECT_EQ(v.Get(1), "abc");
    EXPECT_EQ(v.Get(2), "de");
    v.Put(2, "xyz!");
    v.Put(3, "q");
    v.Close();
  }
  RawFile col(c.get(), kTable, kColumnHigh);
  col.Open();
  EXPECT_EQ(col.Get32(2048 + 1020, true), 3u);
  EXPECT_EQ(col.Get32(2048 + 1012, true), 3u);
  EXPECT_EQ(col.Get32(2048 + 1008, true), 7u);
  EXPECT_EQ(col.Get32(2048 + 1004, true), 8u);
  auto data = col.Bytes(2048, 8);
  EXPECT_EQ(std::string(data.begin(), data.end()), "abcxyz!q");
}

// Damaged pages, inventories and page indexes: a kernel error each time,
// never a read or a write outside the page.
TEST_P(VarCharFileTest, DamagedPagesGiveKernelErrors) {
  const bool foreign = GetParam();
  struct Case {
    const char* what;
    int file;  // 0 column, 1 page index
    uint32_t offset;
    uint32_t value;
    uint32_t id;
    int32_t error;
  } cases[] = {
      {"huge count", 0, 2048 + 1020, 0x10000000u, 1, 370},
      {"count one past what fits", 0, 2048 + 1020, 255, 1, 370},
      {"offsets out of order", 0, 2048 + 1012, 900, 1, 370},
      {"last offset inside the offset table", 0, 2048 + 1004, 1010, 1, 370},
      {"inventory entry 0", 0, 1024, 0, 1, 370},
      {"inventory entry beyond the page count", 0, 1024, 9, 1, 370},
      {"inventory entry naming the inventory page", 0, 1024, 1, 1, 370},
      {"first id past the record", 1, 4, 5, 1, 370},
      {"record beyond the last", -1, 0, 0, 4, 307},
      {"record 0", -1, 0, 0, 0, 307},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Container c(foreign);
    {
      VarChar v(c.get());
      v.Create();
      v.Put(1, "abc");
      v.Put(2, "de");
      v.Put(3, "fgh");
      v.Close();
    }
    if (k.file >= 0) {
      RawFile raw(c.get(), kTable, k.file == 0 ? kColumnHigh : kIndexHigh);
      raw.Open();
      raw.Put32(k.offset, k.value, foreign);
      raw.Flush();
    }
    VarChar v(c.get());
    v.Open();
    EXPECT_EQ(CodeOf([&] { v.Get(k.id); }), k.error);
    EXPECT_EQ(CodeOf([&] { v.Put(k.id == 4 ? 9 : k.id, "zz"); }), k.error);
  }
}

}  // namespace

namespace {

// A flush the disk cut short leaves the inventory, the length and the page
// index each as of another moment. Opened with its page index (as the
// field opens it), the file rebuilds its inventory from the pages and the
// page index and keeps every page that continues the record ids.
TEST_P(VarCharFileTest, InventoryCutShortIsRebuiltAtOpen) {
  const bool foreign = GetParam();
  struct Case {
    const char* what;
    int file;  // 0 column, 1 page index, 2 both (offsets fixed)
    uint32_t offset;
    uint32_t value;
    uint32_t keptIds;  // records still there after the repair
  } cases[] = {
      // Physical pages 2, 3, 4 hold records 1-3, 4-6, 7-9 (300 bytes each).
      {"entry of a page on disk lost", 0, 1024 + 4, 0, 9},
      {"entry naming a page past the end", 0, 1024 + 4, 9, 9},
      {"entries in the wrong order", 0, 1024, 3, 9},
      // A first id that never reached the page index continues the page
      // the inventory names before; without the inventory the page goes.
      {"last page never in the page index", 1, 12, 0, 9},
      {"middle page never in the page index", 1, 8, 0, 9},
      {"first page never in the page index", 1, 4, 0, 9},
      {"entry lost and its page not in the page index", 2, 0, 0, 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Container c(foreign);
    {
      VarChar v(c.get());
      v.Create();
      for (uint32_t id = 1; id <= 9; ++id) v.Put(id, Value(300, id));
      ASSERT_EQ(v.file().DataPages(), 3u);
      v.Close();
    }
    if (k.file == 2) {
      // Entry 2 lost and page 3 without a first id: records 4-9 go.
      RawFile column(c.get(), kTable, kColumnHigh);
      column.Open();
      column.Put32(1024 + 4, 0, foreign);
      column.Flush();
      RawFile index(c.get(), kTable, kIndexHigh);
      index.Open();
      index.Put32(8, 0, foreign);
      index.Flush();
    } else {
      RawFile raw(c.get(), kTable, k.file == 0 ? kColumnHigh : kIndexHigh);
      raw.Open();
      raw.Put32(k.offset, k.value, foreign);
      raw.Flush();
    }
    for (int pass = 0; pass < 2; ++pass) {
      // Pass 1 opens without the page index: the repair must be in the file.
      FBL_VarCharFile file(c.get(), kTable, kColumnHigh);
      FBL_EmbededFile index(c.get(), kTable, kIndexHigh);
      file.SetPageIndex(&index);
      if (pass == 0) index.Open();
      file.Open();
      if (pass == 1) index.Open();
      EXPECT_EQ(file.RecordCount(), k.keptIds);
      EXPECT_EQ(file.PageCount(), 1 + (k.keptIds + 2) / 3);
      std::vector<char> buf(400);
      for (uint32_t id = 1; id <= k.keptIds; ++id) {
        const uint32_t n = file.Read(id, buf.data(), uint32_t(buf.size()));
        EXPECT_EQ(std::string(buf.data(), n), Value(300, id)) << id;
      }
      // Still writable: the next record appends after the kept ones.
      const std::string more = Value(10, 99);
      file.Write(k.keptIds + 1, more.data(), uint32_t(more.size()));
      EXPECT_EQ(file.RecordCount(), k.keptIds + 1);
      if (pass == 0) {
        // Undo the append so that pass 1 sees the repaired file.
        file.SetRecordCount(k.keptIds);
        file.Flush();
        index.Flush();
      }
      file.Close();
      index.Close();
    }
  }
}

class VarCharFileDiskTest : public storage_test::StorageTest {};

// Splits, merges and page removals that the disk stops at any call, once or
// from then on, never lose a value that was on disk: reopened, the records
// the session did not write read as they were, the written ones as one of
// their values. Pages of 1 KiB in 1 KiB segments: 18 values of 165 bytes
// fill three pages, and growing record 15 split the last one before the
// session. The session grows record 3 (a split), then shrinks records 1 to
// 12 to one byte: the sparse pages merge, and the last physical page, with
// records the session never wrote, moves into the gaps.
TEST_F(VarCharFileDiskTest, SplitsAndMergesCutShortKeepEveryValue) {
  const std::string p = Path("v.qdb");
  const uint32_t kIds = 18;
  auto before = [](uint32_t id) {
    return id == 15 ? Value(190, 65) : Value(165, id);
  };
  const std::string grown = Value(190, 53), shrunk = "x";
  auto freshCache = [] {
    FBL_DestroyCache();
    FBL_CreateCache(1u << 20);
  };
  uint32_t runs = 0;
  for (bool fromThenOn : {false, true}) {
    for (uint64_t n = 1; n < 400; ++n) {
      SCOPED_TRACE(std::to_string(n) + (fromThenOn ? " from then on" : ""));
      std::filesystem::remove(p);
      {
        FBL_DataFile d(p.c_str(), nullptr);
        d.Create(1024, 0);
        d.Open();
        VarChar v(&d, 200);
        v.Create();
        for (uint32_t id = 1; id <= kIds; ++id) v.Put(id, Value(165, id));
        ASSERT_EQ(v.file().DataPages(), 3u);
        v.Put(15, before(15));
        ASSERT_EQ(v.file().DataPages(), 4u);
        v.Close();
        d.Close();
      }
      freshCache();
      bool struck = false;
      {
        FBL_DataFile d(p.c_str(), nullptr);
        d.Open();
        VarChar v(&d, 200);
        v.OpenAsTheField();
        os::SetWriteFaultForTest(n, fromThenOn);
        try {
          v.Put(3, grown);
          for (uint32_t id = 1; id <= 12; ++id) v.Put(id, shrunk);
          v.Close();
        } catch (...) {
        }
        try {
          v.Close();
        } catch (...) {
        }
        try {
          d.Close();
        } catch (...) {
        }
        struck = os::WriteFaultStruckForTest();
        os::SetWriteFaultForTest(0, false);
      }
      freshCache();
      ++runs;
      {
        FBL_DataFile d(p.c_str(), nullptr);
        d.Open();
        VarChar v(&d, 200);
        ASSERT_NO_THROW(v.OpenAsTheField());
        ASSERT_EQ(v.file().RecordCount(), kIds);
        for (uint32_t id = 1; id <= kIds; ++id) {
          std::string got;
          ASSERT_NO_THROW(got = v.Get(id)) << id;
          // A written value may also stand at its new length before its
          // new bytes came: a cut of its old value.
          if (id <= 12)
            EXPECT_TRUE(got == before(id) || got == shrunk ||
                        (id == 3 && got == grown) ||
                        before(id).compare(0, got.size(), got) == 0)
                << id << ": " << got;
          else
            EXPECT_EQ(got, before(id)) << id;
        }
        if (!struck) {
          EXPECT_LT(v.file().DataPages(), 4u);  // the session merged pages
          ASSERT_NO_FATAL_FAILURE(v.CheckChain());
        }
        v.Close();
        d.Close();
      }
      if (!struck) break;
    }
  }
  EXPECT_GT(runs, 40u);
}

}  // namespace
