#include "qbx/tables/FBL_SecondaryIndex.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_DataFile.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_Thread.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/FBL_AdressedPage.h"
#include "qbx/tables/FBL_CountedPage.h"
#include "qbx/tables/FBL_SM.h"
#include "qbx/tables/FBL_IndexerTask.h"
#include "qbx/tables/FBL_UniquePage.h"
#include "qbx/tables/TablesTestSupport.h"

namespace {

uint32_t Rd32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
uint16_t Rd16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

class IndexTest : public TableFixture {
 protected:
  void SetUp() override {
    FBL_InstallIndexFactory();
    TableFixture::SetUp();
  }

  template <class F>
  F* Indexed(F* field) {
    Attach(field);
    return field;
  }

  static FBL_SecondaryIndex* IndexOf(FBL_BaseField* f) {
    return dynamic_cast<FBL_SecondaryIndex*>(f->Descriptor()->Index());
  }

  // Adds a record with the value; the index is fed by hand (a plain table
  // does not maintain indexes).
  template <class F, class T>
  uint32_t AddRecord(F* f, T v) {
    f->PutValue(v);
    table_->AddRecord(false);
    return table_->CurrentRecord();
  }

  template <class F, class T>
  void Insert(F* f, T v, uint32_t id) {
    f->PutValue(v);
    IndexOf(f)->InsertKey(id);
  }

  // The bytes of logical page n, read from the file.
  static std::vector<uint8_t> PageBytes(FBL_SecondaryIndex* x, uint32_t n) {
    x->Open();
    const uint32_t p = x->Inventory().PhysicalPageOf(n);
    x->FBL_PageFile::Flush();
    std::vector<uint8_t> bytes(1024);
    x->SetPosition(2048 + (p - 1) * 1024);
    x->FBL_File::Read(bytes.data(), 1024);
    x->Close();
    return bytes;
  }

  // A new index object for the field, as after reopening the database.
  static FBL_SecondaryIndex* Reload(FBL_BaseField* f) {
    // The descriptor as the field classes change it.
    struct Access : FBL_BaseField {
      using FBL_BaseField::DescriptorOf;
    };
    Access::DescriptorOf(f)->SetIndex(nullptr);
    f->CreateIndexObject();
    return IndexOf(f);
  }

  // Two indexed Longs, created and open: one of the plain Long class,
  // whose pages are searched through the level of key prefixes, and one
  // of a class of its own (which might order its numbers its own way),
  // searched plainly.
  std::pair<BF_LONG*, BF_LONG*> LongPair() {
    struct PlainLong : BF_LONG {
      using BF_LONG::BF_LONG;
    };
    auto* fast = Indexed(new BF_LONG("fast", kFieldIndexed));
    BF_LONG* plain = Indexed(new PlainLong("plain", kFieldIndexed));
    table_->Init();
    for (BF_LONG* f : {fast, plain}) {
      IndexOf(f)->Create();
      IndexOf(f)->Open();
    }
    return {fast, plain};
  }

  // Whether f's index holds key, with the count of its ids.
  static bool FindIn(BF_LONG* f, int32_t key, uint32_t* count) {
    f->PutValue(key);
    return IndexOf(f)->FindKey(count);
  }

  static std::vector<uint32_t> Ids(FBL_ArraySet* s) {
    std::unique_ptr<FBL_ArraySet> owned(s);
    return std::vector<uint32_t>(s->Begin(), s->End());
  }
};

TEST_F(IndexTest, NewIndexFileIs3072BytesAndSearchesGiveEmptySets) {
  auto* v = Indexed(new BF_ULONG("v", kFieldIndexed));
  table_->Init();
  FBL_SecondaryIndex* x = IndexOf(v);
  ASSERT_NE(x, nullptr);
  x->Create();
  x->Open();
  EXPECT_EQ(x->Length(), 3072u);
  uint8_t header[12];
  x->SetPosition(0);
  x->FBL_File::Read(header, 12);
  EXPECT_EQ(Rd16(header), 1);      // one inventory page
  EXPECT_EQ(Rd16(header + 2), 0);  // reserved
  EXPECT_EQ(Rd32(header + 4), 0u);
  EXPECT_EQ(Rd32(header + 8), 1024u);
  x->Close();
  EXPECT_EQ(Ids(x->FindRangeToArraySet(true, nullptr, nullptr, true)).size(),
            0u);
  std::unique_ptr<FBL_BitSet> bits(
      x->FindRangeToBitSet(true, nullptr, nullptr, true, 0));
  EXPECT_EQ(bits->Count(), 0u);
  uint32_t count = 9;
  v->PutValue(5);
  EXPECT_FALSE(x->FindKey(&count));
  EXPECT_EQ(count, 0u);
}

TEST_F(IndexTest, UniquePageHolds127AndThe128thSplits63And64) {
  auto* v = Indexed(
      new BF_ULONG("v", kFieldIndexed | kFieldUnique | kFieldUniqueAux));
  table_->Init();
  FBL_SecondaryIndex* x = IndexOf(v);
  ASSERT_NE(dynamic_cast<FBL_SXUnique*>(x), nullptr);
  x->Create();
  for (uint32_t k = 1; k <= 127; ++k) Insert(v, k * 2, k);
  EXPECT_EQ(x->LogicalPageCount(), 1u);
  std::vector<uint8_t> page = PageBytes(x, 1);
  EXPECT_EQ(Rd32(page.data()), 127u);
  EXPECT_EQ(Rd32(page.data() + 4), 2u);  // key
  EXPECT_EQ(Rd32(page.data() + 8), 1u);  // record id
  // A key inside the page's range splits it by halves.
  Insert(v, 3u, 200);
  EXPECT_EQ(x->LogicalPageCount(), 2u);
  EXPECT_EQ(Rd32(PageBytes(x, 1).data()), 64u);  // 63 kept + the new key
  EXPECT_EQ(Rd32(PageBytes(x, 2).data()), 64u);
  // A present key is refused whatever its record id, and nothing changes.
  v->PutValue(3);
  try {
    x->InsertKey(999);
    FAIL() << "no 344";
  } catch (const xFBL_Exception& e) {
    EXPECT_EQ(e.GetCode(), 344);
  }
  EXPECT_EQ(x->EntryCount(), 128u);
  EXPECT_EQ(Ids(x->FindRangeToArraySet(true, nullptr, nullptr, true)).size(),
            128u);
  // A key after all keys of the full last page appends a page instead.
  auto* w = v;  // same index
  for (uint32_t k = 0; k < 63; ++k) Insert(w, 1000u + k, 300 + k);
  EXPECT_EQ(Rd32(PageBytes(x, 2).data()), 127u);
  Insert(w, 5000u, 400);
  EXPECT_EQ(x->LogicalPageCount(), 3u);
  EXPECT_EQ(Rd32(PageBytes(x, 2).data()), 127u);
  EXPECT_EQ(Rd32(PageBytes(x, 3).data()), 1u);
}

TEST_F(IndexTest, CountedPageHolds253IdsOfOneKeyThenStartsARun) {
  auto* v = Indexed(new BF_ULONG("v", kFieldIndexed));
  table_->Init();
  FBL_SecondaryIndex* x = IndexOf(v);
  x->Create();
  for (uint32_t id = 1; id <= 253; ++id) Insert(v, 7u, id);
  Insert(v, 7u, 5);  // a present pair changes nothing but the entry count
  EXPECT_EQ(x->LogicalPageCount(), 1u);
  std::vector<uint8_t> page = PageBytes(x, 1);
  EXPECT_EQ(Rd16(page.data()), 1);
  EXPECT_EQ(Rd16(page.data() + 2), 253);
  EXPECT_EQ(Rd32(page.data() + 4), 7u);     // key
  EXPECT_EQ(Rd32(page.data() + 8), 253u);   // count
  EXPECT_EQ(Rd32(page.data() + 1020), 1u);  // smallest id at the page end
  EXPECT_EQ(Rd32(page.data() + 12), 253u);
  Insert(v, 7u, 254);
  EXPECT_EQ(x->LogicalPageCount(), 2u);
  x->Open();
  EXPECT_TRUE(x->Inventory().IsRunStart(1));
  EXPECT_TRUE(x->Inventory().IsInRun(2));
  EXPECT_FALSE(x->Inventory().IsRunStart(2));
  x->Close();
  std::vector<uint8_t> second = PageBytes(x, 2);
  EXPECT_EQ(Rd16(second.data()), 1);
  EXPECT_EQ(Rd16(second.data() + 2), 1);
  EXPECT_EQ(Rd32(second.data() + 1020), 254u);
  // More ids grow the run; a range over the key gives them all in order.
  for (uint32_t id = 255; id <= 600; ++id) Insert(v, 7u, id);
  Insert(v, 3u, 1000);
  Insert(v, 9u, 1001);
  EXPECT_GE(x->LogicalPageCount(), 5u);
  uint32_t count = 0;
  v->PutValue(7);
  EXPECT_TRUE(x->FindKey(&count));
  EXPECT_EQ(count, 600u);
  const uint32_t seven = 7;
  std::vector<uint32_t> ids =
      Ids(x->FindRangeToArraySet(true, &seven, &seven, true));
  ASSERT_EQ(ids.size(), 600u);
  for (uint32_t k = 0; k < 600; ++k) ASSERT_EQ(ids[k], k + 1);
  std::vector<uint32_t> all =
      Ids(x->FindRangeToArraySet(true, nullptr, nullptr, true));
  ASSERT_EQ(all.size(), 602u);
  EXPECT_EQ(all.front(), 1000u);
  EXPECT_EQ(all.back(), 1001u);
  const uint32_t lo = 7;
  EXPECT_EQ(Ids(x->FindRangeToArraySet(false, &lo, nullptr, true)),
            std::vector<uint32_t>{1001});
  // Deleting every id removes the pages again.
  for (uint32_t id = 1; id <= 600; ++id) {
    v->PutValue(7);
    x->DeleteKey(id);
  }
  v->PutValue(7);
  EXPECT_FALSE(x->FindKey(&count));
  EXPECT_EQ(Ids(x->FindRangeToArraySet(true, nullptr, nullptr, true)),
            (std::vector<uint32_t>{1000, 1001}));
  EXPECT_LE(x->LogicalPageCount(), 2u);
}

TEST_F(IndexTest, CountedSplitsAndMergesKeepEveryPairInOrder) {
  auto* v = Indexed(new BF_LONG("v", kFieldIndexed));
  table_->Init();
  FBL_SecondaryIndex* x = IndexOf(v);
  x->Create();
  std::vector<std::pair<int32_t, uint32_t>> pairs;
  uint32_t seed = 12345;
  for (uint32_t id = 1; id <= 3000; ++id) {
    seed = seed * 1103515245u + 12345u;
    const int32_t key =
        int32_t(seed >> 8) % 500 - 250;  // both signs: two segments
    Insert(v, key, id);
    pairs.push_back({key, id});
  }
  std::sort(pairs.begin(), pairs.end());
  std::vector<uint32_t> expect;
  for (auto& p : pairs) expect.push_back(p.second);
  EXPECT_EQ(Ids(x->FindRangeToArraySet(true, nullptr, nullptr, true)), expect);
  const int32_t a = -10, b = 10;
  std::vector<uint32_t> mid;
  for (auto& p : pairs)
    if (p.first > a && p.first <= b) mid.push_back(p.second);
  EXPECT_EQ(Ids(x->FindRangeToArraySet(false, &a, &b, true)), mid);
  // Delete two thirds; the rest stays found, pages are merged or removed.
  const uint32_t pagesBefore = x->LogicalPageCount();
  std::vector<uint32_t> kept;
  for (auto& p : pairs) {
    if (p.second % 3 != 0) {
      v->PutValue(p.first);
      x->DeleteKey(p.second);
    } else {
      kept.push_back(p.second);
    }
  }
  EXPECT_LT(x->LogicalPageCount(), pagesBefore);
  EXPECT_EQ(Ids(x->FindRangeToArraySet(true, nullptr, nullptr, true)), kept);
  EXPECT_EQ(x->EntryCount(), 1000u);
}

// Point searches (equal inclusive bounds) against the pairs kept aside,
// while keys come and go: present keys, absent keys between and around the
// pages, keys of runs over several pages, both segments of a signed key.
TEST_F(IndexTest, PointSearchesAgreeWithThePairsWhileKeysComeAndGo) {
  auto* v = Indexed(new BF_LONG("v", kFieldIndexed));
  table_->Init();
  FBL_SecondaryIndex* x = IndexOf(v);
  x->Create();
  // Kept open, as a session keeps it: what the index remembers of its
  // pages then lives from one operation to the next.
  x->Open();
  std::map<int32_t, std::set<uint32_t>> pairs;
  uint32_t seed = 777;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  auto check = [&](const char* when) {
    for (int32_t k = -420; k <= 420; k += 1) {
      std::vector<uint32_t> expect;
      auto at = pairs.find(k);
      if (at != pairs.end())
        expect.assign(at->second.begin(), at->second.end());
      ASSERT_EQ(Ids(x->FindRangeToArraySet(true, &k, &k, true)), expect)
          << when << " key " << k;
      std::unique_ptr<FBL_BitSet> bits(
          x->FindRangeToBitSet(true, &k, &k, true, 5000));
      ASSERT_EQ(bits->Count(), expect.size()) << when << " key " << k;
      uint32_t count = 0;
      v->PutValue(k);
      EXPECT_EQ(x->FindKey(&count), !expect.empty()) << when << " key " << k;
    }
  };
  uint32_t id = 0;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 1500; ++i) {
      // Every fourth key is one of three heavy keys (runs of pages); the
      // others are spread with gaps (odd keys only) on both sides of 0.
      const int32_t heavy[] = {-7, 1, 301};
      const int32_t key =
          next() % 4 == 0 ? heavy[next() % 3] : int32_t(next() % 400) * 2 - 399;
      Insert(v, key, ++id);
      pairs[key].insert(id);
    }
    check("after inserts");
    // Take away about half, in scrambled order.
    for (auto& [key, ids] : pairs) {
      std::vector<uint32_t> gone;
      for (uint32_t r : ids)
        if (next() % 2) gone.push_back(r);
      for (uint32_t r : gone) {
        v->PutValue(key);
        x->DeleteKey(r);
        ids.erase(r);
      }
    }
    for (auto it = pairs.begin(); it != pairs.end();)
      it = it->second.empty() ? pairs.erase(it) : std::next(it);
    check("after deletes");
  }
  // Single keys that come and go between searches, mostly without a page
  // coming or going: each may be a new first or last key of its page.
  for (int i = 0; i < 400; ++i) {
    const int32_t key = int32_t(next() % 420) * 2 - 420;  // even: absent
    uint32_t count = 0;
    Insert(v, key, ++id);
    v->PutValue(key);
    ASSERT_TRUE(x->FindKey(&count)) << key;
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(Ids(x->FindRangeToArraySet(true, &key, &key, true)),
              std::vector<uint32_t>{id});
    v->PutValue(key);
    x->DeleteKey(id);
    v->PutValue(key);
    ASSERT_FALSE(x->FindKey(&count)) << key;
    EXPECT_TRUE(Ids(x->FindRangeToArraySet(true, &key, &key, true)).empty());
  }
  check("at the end");
  x->Close();
}

// A Long field of the plain kind searches its pages through a level of
// key prefixes kept in page order; a field class of its own (which might
// order its numbers its own way) searches them plainly. Given the same keys
// and ids, both land on the same pages with the same counts after every
// change: splits, runs of three heavy keys, pages going, the inventory
// growing past one page and shrinking, keys at both ends of the range.
TEST_F(IndexTest, PrefixLevelLandsWhereThePlainSearchLands) {
  const std::pair<BF_LONG*, BF_LONG*> longs = LongPair();
  BF_LONG* fast = longs.first;
  BF_LONG* plain = longs.second;
  FBL_SecondaryIndex* fx = IndexOf(fast);
  FBL_SecondaryIndex* px = IndexOf(plain);
  uint32_t seed = 4711;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  std::map<int32_t, std::set<uint32_t>> model;
  auto same = [&](int32_t key, const char* when) {
    uint32_t fn = 0, pn = 0;
    const bool ff = FindIn(fast, key, &fn), pf = FindIn(plain, key, &pn);
    const auto it = model.find(key);
    ASSERT_EQ(pf, it != model.end()) << when << " " << key;
    ASSERT_EQ(ff, pf) << when << " " << key;
    ASSERT_EQ(fn, pn) << when << " " << key;
    if (pf) {
      ASSERT_EQ(pn, it->second.size()) << when << " " << key;
    }
    ASSERT_EQ(static_cast<FBL_LogicalPage*>(fx->PageObject())->CurrentLogical(),
              static_cast<FBL_LogicalPage*>(px->PageObject())->CurrentLogical())
        << when << " " << key;
  };
  auto sample = [&](const char* when) {
    ASSERT_EQ(fx->LogicalPageCount(), px->LogicalPageCount()) << when;
    for (int i = 0; i < 40 && !model.empty(); ++i) {
      const int32_t k = std::next(model.begin(), next() % model.size())->first;
      for (int32_t probe :
           {k, k == INT32_MAX ? k : k + 1, k == INT32_MIN ? k : k - 1})
        same(probe, when);
    }
  };
  std::vector<std::pair<int32_t, uint32_t>> pairs;
  const int32_t heavy[] = {INT32_MIN, -1, 0};
  uint32_t id = 0;
  for (int i = 0; i < 30000; ++i) {
    const uint32_t r = next();
    const int32_t key = r % 5 == 0   ? heavy[r % 3]
                        : r % 5 == 1 ? INT32_MAX - int32_t(r % 50)
                                     : int32_t(r * 2654435761u);
    ++id;
    fast->PutValue(key);
    fx->InsertKey(id);
    plain->PutValue(key);
    px->InsertKey(id);
    model[key].insert(id);
    pairs.emplace_back(key, id);
    same(key, "insert");
    if (i % 500 == 0) sample("inserts");
  }
  const uint32_t most = px->LogicalPageCount();
  ASSERT_GT(most, 300u);  // more than one inventory page holds (256)
  sample("after inserts");
  // The level's keys narrowed the searches of the plain Long in both
  // phases, never those of the other.
  auto narrowed = [](FBL_SecondaryIndex* x) {
    return static_cast<FBL_CountedPage*>(x->PageObject())->LevelSearches();
  };
  const uint64_t afterInserts = narrowed(fx);
  EXPECT_GT(afterInserts, 10000u);
  for (size_t i = pairs.size(); i > 1; --i)
    std::swap(pairs[i - 1], pairs[next() % i]);
  for (size_t i = 0; i < pairs.size() * 99 / 100; ++i) {
    const auto& [key, r] = pairs[i];
    fast->PutValue(key);
    fx->DeleteKey(r);
    plain->PutValue(key);
    px->DeleteKey(r);
    auto it = model.find(key);
    it->second.erase(r);
    if (it->second.empty()) model.erase(it);
    same(key, "delete");
    if (i % 500 == 0) sample("deletes");
  }
  EXPECT_LT(px->LogicalPageCount(), 256u);  // the inventory shrank
  sample("after deletes");
  for (const auto& [key, ids] : model) same(key, "end");
  EXPECT_GT(narrowed(fx), afterInserts + 10000u);
  EXPECT_EQ(narrowed(px), 0u);
  fx->Close();
  px->Close();
}

// The prefix level over more pages than two of its blocks hold: blocks
// split as pages come, shrink and go as they leave, and a close and open
// forgets every entry. Searches land where the plain ones do throughout.
TEST_F(IndexTest, PrefixLevelLandsWhereThePlainSearchLandsAcrossItsBlocks) {
  const std::pair<BF_LONG*, BF_LONG*> longs = LongPair();
  BF_LONG* fast = longs.first;
  BF_LONG* plain = longs.second;
  FBL_SecondaryIndex* fx = IndexOf(fast);
  FBL_SecondaryIndex* px = IndexOf(plain);
  uint32_t seed = 99;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  std::map<int32_t, uint32_t> model;  // key: its ids
  auto same = [&](int32_t key) {
    uint32_t fn = 0, pn = 0;
    const bool ff = FindIn(fast, key, &fn), pf = FindIn(plain, key, &pn);
    const auto it = model.find(key);
    ASSERT_EQ(pf, it != model.end()) << key;
    ASSERT_EQ(ff, pf) << key;
    ASSERT_EQ(fn, pn) << key;
    ASSERT_EQ(static_cast<FBL_LogicalPage*>(fx->PageObject())->CurrentLogical(),
              static_cast<FBL_LogicalPage*>(px->PageObject())->CurrentLogical())
        << key;
  };
  auto sample = [&] {
    for (int i = 0; i < 30 && !model.empty(); ++i) {
      const int32_t k = std::next(model.begin(), next() % model.size())->first;
      same(k);
      same(k + 1);
      same(k - 1);
    }
  };
  std::vector<std::pair<int32_t, uint32_t>> pairs;
  // The same key goes into (and out of) both indexes and the model.
  auto insert = [&](int32_t key, uint32_t id) {
    fast->PutValue(key);
    fx->InsertKey(id);
    plain->PutValue(key);
    px->InsertKey(id);
    ++model[key];
    pairs.emplace_back(key, id);
  };
  auto erase = [&](int32_t key, uint32_t id) {
    fast->PutValue(key);
    fx->DeleteKey(id);
    plain->PutValue(key);
    px->DeleteKey(id);
    if (--model[key] == 0) model.erase(key);
  };
  for (uint32_t id = 1; id <= 75000; ++id) {
    // Keys in one segment, a few of them with runs.
    const uint32_t r = next();
    const int32_t key = r % 20 == 0 ? int32_t(r % 3) : int32_t(r % 4000000);
    insert(key, id);
    if (id % 1000 == 0) sample();
  }
  ASSERT_GT(px->LogicalPageCount(), 1100u);  // two block splits at least
  auto narrowed = [](FBL_SecondaryIndex* x) {
    return static_cast<FBL_CountedPage*>(x->PageObject())->LevelSearches();
  };
  const uint64_t afterInserts = narrowed(fx);
  EXPECT_GT(afterInserts, 50000u);
  for (size_t i = pairs.size(); i > 1; --i)
    std::swap(pairs[i - 1], pairs[next() % i]);
  for (size_t i = 0; i < pairs.size() * 19 / 20; ++i) {
    const auto& [key, r] = pairs[i];
    erase(key, r);
    if (i % 1000 == 0) sample();
  }
  EXPECT_GT(narrowed(fx), afterInserts + 50000u);
  fx->Close();
  fx->Open();
  for (const auto& [key, ids] : model) same(key);
  sample();
  // Open again: the blocks store no entries until searches fill them, while
  // pages come into them, split them and go.
  fx->Close();
  fx->Open();
  const uint64_t afterOpen = narrowed(fx);
  pairs.clear();
  for (uint32_t id = 80001; id <= 120000; ++id) {
    const int32_t key = int32_t(next() % 4000000);
    insert(key, id);
    if (id % 1000 == 0) sample();
  }
  ASSERT_GT(px->LogicalPageCount(), 600u);
  for (size_t i = 0; i < pairs.size() / 2; ++i) {
    const auto& [key, r] = pairs[i];
    erase(key, r);
    if (i % 1000 == 0) sample();
  }
  for (const auto& [key, ids] : model) same(key);
  EXPECT_GT(narrowed(fx), afterOpen);
  fx->Close();
  px->Close();
}

TEST_F(IndexTest, AddressedPageHolds254IdsAndKeepsTheSegmentTotal) {
  auto* v = Indexed(new BF_BYTE("v", kFieldIndexed));
  table_->Init();
  FBL_SecondaryIndex* x = IndexOf(v);
  ASSERT_NE(dynamic_cast<FBL_SXOnBYTE*>(x), nullptr);
  x->Create();
  for (uint32_t id = 1; id <= 254; ++id) Insert(v, uint8_t(7), id);
  Insert(v, uint8_t(7), 10);  // present: nothing changes
  EXPECT_EQ(x->LogicalPageCount(), 1u);
  Insert(v, uint8_t(7), 255);
  EXPECT_EQ(x->LogicalPageCount(), 2u);
  std::vector<uint8_t> first = PageBytes(x, 1);
  EXPECT_EQ(Rd32(first.data()), 254u);
  EXPECT_EQ(Rd32(first.data() + 4), 255u);
  EXPECT_EQ(Rd32(PageBytes(x, 2).data() + 4), 0u);
  uint32_t count = 0;
  v->PutValue(7);
  EXPECT_TRUE(x->FindKey(&count));
  EXPECT_EQ(count, 255u);
  v->PutValue(8);
  EXPECT_FALSE(x->FindKey(&count));
  EXPECT_EQ(count, 0u);
  Insert(v, uint8_t(3), 300);
  const uint8_t lo = 4, hi = 7;
  EXPECT_EQ(Ids(x->FindRangeToArraySet(true, &lo, &hi, true)).size(), 255u);
  EXPECT_EQ(Ids(x->FindRangeToArraySet(true, nullptr, &lo, false)),
            std::vector<uint32_t>{300});
  for (uint32_t id = 1; id <= 255; ++id) {
    v->PutValue(7);
    x->DeleteKey(id);
  }
  x->Open();
  EXPECT_EQ(x->Segments().Entry(7), 0u);
  EXPECT_EQ(x->Segments().Entry(3), 1u);
  x->Close();
}

TEST_F(IndexTest, SegmentStartsMoveWithInsertedAndRemovedPages) {
  auto* v = Indexed(new BF_LONG("v", kFieldIndexed));
  table_->Init();
  FBL_SecondaryIndex* x = IndexOf(v);
  x->Create();
  Insert(v, -1, 1);          // segment 127
  Insert(v, 1, 2);           // segment 128
  Insert(v, 0x7F000000, 3);  // segment 255
  x->Open();
  EXPECT_EQ(x->Segments().Entry(127), 1u);
  EXPECT_EQ(x->Segments().Entry(128), 2u);
  EXPECT_EQ(x->Segments().Entry(255), 3u);
  x->Close();
  Insert(v, 0x10000000, 4);  // segment 144 goes before 255's page
  x->Open();
  EXPECT_EQ(x->Segments().Entry(144), 3u);
  EXPECT_EQ(x->Segments().Entry(255), 4u);
  x->Close();
  v->PutValue(1);
  x->DeleteKey(2);
  x->Open();
  EXPECT_EQ(x->Segments().Entry(128), 0u);
  EXPECT_EQ(x->Segments().Entry(127), 1u);
  EXPECT_EQ(x->Segments().Entry(144), 2u);
  EXPECT_EQ(x->Segments().Entry(255), 3u);
  x->Close();
}

TEST_F(IndexTest, DamagedOrStaleIndexIsRebuiltFromTheTable) {
  auto* v = Indexed(new BF_ULONG("v", kFieldIndexed));
  table_->Init();
  for (uint32_t k = 0; k < 50; ++k) AddRecord(v, (k * 7) % 13);
  FBL_SecondaryIndex* x = IndexOf(v);
  if (x->Exists()) x->DropFile();
  // A missing file is built on the first search.
  const uint32_t five = 5;
  std::vector<uint32_t> fives =
      Ids(x->FindRangeToArraySet(true, &five, &five, true));
  std::vector<uint32_t> expect;
  for (uint32_t k = 0; k < 50; ++k)
    if ((k * 7) % 13 == 5) expect.push_back(k + 1);
  EXPECT_EQ(fives, expect);
  EXPECT_EQ(x->EntryCount(), 50u);
  // A stored entry count out of step with the table: deleted and rebuilt
  // when an index object loads the file.
  x->Open();
  x->SetEntryCount(7);
  x->Close();
  x = Reload(v);
  EXPECT_EQ(Ids(x->FindRangeToArraySet(true, &five, &five, true)), expect);
  EXPECT_EQ(x->EntryCount(), 50u);
  // An inventory whose entry names the inventory page instead of a data
  // page: rebuilt as well when the file is loaded, not read.
  x->FBL_EmbededFile::Open();
  const uint32_t inventoryPage = 1;
  x->SetPosition(2048);
  x->FBL_File::Write(&inventoryPage, 4);
  x->FBL_EmbededFile::Close();
  x = Reload(v);
  EXPECT_EQ(Ids(x->FindRangeToArraySet(true, &five, &five, true)), expect);
  x->Open();
  EXPECT_GT(x->Inventory().PhysicalPageOf(1), 1u);
  x->Close();
  // A file cut to an impossible length is corrupt.
  x->FBL_EmbededFile::Open();
  x->FBL_EmbededFile::SetLength(2500);
  x->FBL_EmbededFile::Close();
  x = Reload(v);
  EXPECT_THROW(x->FindRangeToArraySet(true, &five, &five, true),
               xFBL_SXCorrupted);
  // Cut to length 0: rebuilt, full result.
  x->FBL_EmbededFile::Open();
  x->FBL_EmbededFile::SetLength(0);
  x->FBL_EmbededFile::Close();
  x = Reload(v);
  EXPECT_EQ(Ids(x->FindRangeToArraySet(true, &five, &five, true)), expect);
  std::unique_ptr<FBL_BitSet> bits(
      x->FindRangeToBitSet(true, &five, &five, true, 0));
  EXPECT_EQ(bits->GetBitCount(), 50u);  // size 0: the table's last record id
  EXPECT_EQ(bits->Count(), expect.size());
  // A pair that is not in the index still counts down (a NULL was an
  // entry without a key).
  v->PutValue(777);
  x->DeleteKey(1);
  EXPECT_EQ(x->EntryCount(), 49u);
  // A page whose id count does not fit the page is refused, not read,
  // once the open table has let go of its index.
  x->ReleaseHold();
  x->Open();
  const uint32_t physical = x->Inventory().PhysicalPageOf(1);
  x->Close();
  x->FBL_EmbededFile::Open();
  const uint16_t bad = 0xFFFF;
  x->SetPosition(2048 + (physical - 1) * 1024 + 2);
  x->FBL_File::Write(&bad, 2);
  x->FBL_EmbededFile::Close();
  EXPECT_THROW(x->FindRangeToArraySet(true, nullptr, nullptr, true),
               xFBL_SXCorrupted);
  // A stored page size that page offsets cannot address is refused too.
  x->FBL_EmbededFile::Open();
  const uint32_t huge = 0x20000u;
  x->SetPosition(8);
  x->FBL_File::Write(&huge, 4);
  x->FBL_EmbededFile::SetLength(2048 + 3 * huge);
  x->FBL_EmbededFile::Close();
  x = Reload(v);
  EXPECT_THROW(x->FindRangeToArraySet(true, nullptr, nullptr, true),
               xFBL_SXCorrupted);
}

TEST_F(IndexTest, BuildSortsInChunksInsertsEqualKeysByIdAndReportsProgress) {
  EXPECT_EQ(FBL_KeySorter::CapacityFor(8, 4ull << 30), 10000u);
  EXPECT_EQ(FBL_KeySorter::CapacityFor(8, 96000),
            1001u);  // 96000 / 4 * 0.5 / 12 + 1
  auto* v = Indexed(new BF_ULONG("v", kFieldIndexed));
  table_->Init();
  for (uint32_t k = 0; k < 25000; ++k) AddRecord(v, k % 1000);
  // Records 1 and 2 deleted: exactly the others are indexed.
  table_->GoToRecord(1);
  table_->DeleteRecord(true);
  table_->GoToRecord(2);
  table_->DeleteRecord(true);
  FBL_SecondaryIndex* x = IndexOf(v);
  if (x->Exists()) x->DropFile();
  x->BuildIndex();
  EXPECT_EQ(x->EntryCount(), 24998u);
  const uint32_t zero = 0, one = 1;
  std::vector<uint32_t> ids =
      Ids(x->FindRangeToArraySet(true, &zero, &one, true));
  ASSERT_EQ(ids.size(), 48u);  // 25 + 25 - records 1 and 2
  EXPECT_EQ(ids[0], 1001u);
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.begin() + 24));
}

class RecordingObserver : public FBL_TaskObserver {
 public:
  void Progress(uint16_t percent) override {
    seen.push_back(percent);
    if (stopAt != 0 && percent >= stopAt && task) task->SetState(3);
  }
  std::vector<uint16_t> seen;
  uint16_t stopAt = 0;
  FBL_Task* task = nullptr;
};

TEST_F(IndexTest, BuildReportsWholePercentsAndAStoppedBuildLeavesNoFile) {
  auto* v = Indexed(new BF_ULONG("v", kFieldIndexed));
  table_->Init();
  for (uint32_t k = 0; k < 3000; ++k) AddRecord(v, (k * 7919u) % 3001u);
  FBL_SecondaryIndex* x = IndexOf(v);
  if (x->Exists()) x->DropFile();

  RecordingObserver full;
  auto* task = new FBL_IndexerTask("Indexing: :v", x);
  task->SetObserver(&full, false);
  EXPECT_EQ(RunTaskInPlace(task), 0u);
  ASSERT_GE(full.seen.size(), 3u);
  EXPECT_TRUE(std::is_sorted(full.seen.begin(), full.seen.end()));
  EXPECT_EQ(full.seen[full.seen.size() - 2], 100);
  EXPECT_EQ(full.seen.back(), 200);
  EXPECT_EQ(x->OwnerThread(), nullptr);
  EXPECT_EQ(x->EntryCount(), 3000u);

  x->DropFile();
  RecordingObserver stopping;
  task = new FBL_IndexerTask("Indexing: :v", x);
  stopping.task = task;
  stopping.stopAt = 10;
  task->SetObserver(&stopping, false);
  RunTaskInPlace(task);
  EXPECT_FALSE(x->Exists());
  EXPECT_LT(stopping.seen.back(), 100);
  // The next search rebuilds the index.
  const uint32_t key = (5 * 7919u) % 3001u;
  std::vector<uint32_t> ids =
      Ids(x->FindRangeToArraySet(true, &key, &key, true));
  EXPECT_EQ(ids, std::vector<uint32_t>{6});
}

TEST_F(IndexTest, KeySorterFlushesFullChunksAndInsertsEqualKeysByRecordId) {
  auto* v = Indexed(new BF_ULONG("v", kFieldIndexed));
  table_->Init();
  FBL_SecondaryIndex* x = IndexOf(v);
  x->Create();
  FBL_KeySorter sorter(v, 25000, nullptr, x);
  ASSERT_EQ(sorter.Capacity(),
            10000u);  // test machines have far more than 4 MB
  for (uint32_t id = 25000; id >= 1; --id) {
    const uint32_t key = id % 3;
    sorter.AddKey(&key, 4, id);
  }
  EXPECT_EQ(sorter.Flushes(), 2u);
  sorter.Flush();
  EXPECT_EQ(sorter.Flushes(), 3u);
  EXPECT_EQ(sorter.Inserted(), 25000u);
  const uint32_t two = 2;
  std::vector<uint32_t> ids =
      Ids(x->FindRangeToArraySet(true, &two, &two, true));
  ASSERT_EQ(ids.size(), 8333u);
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  EXPECT_EQ(ids.front(), 2u);
}

TEST_F(IndexTest, BuildSkipsNullValuesButCountsThem) {
  auto* v = Indexed(new BF_ULONG("v", kFieldIndexed | kFieldNullable));
  table_->Init();
  for (uint32_t k = 1; k <= 40; ++k) {
    v->PutValue(k);
    if (k % 4 == 0) v->SetNull(true);
    table_->AddRecord(false);
  }
  FBL_SecondaryIndex* x = IndexOf(v);
  if (x->Exists()) x->DropFile();
  x->BuildIndex();
  EXPECT_EQ(x->EntryCount(), 40u);
  std::vector<uint32_t> ids =
      Ids(x->FindRangeToArraySet(true, nullptr, nullptr, true));
  ASSERT_EQ(ids.size(), 30u);
  for (uint32_t id : ids) EXPECT_NE(id % 4, 0u) << id;
  const uint32_t eight = 8, nine = 9;
  EXPECT_EQ(Ids(x->FindRangeToArraySet(true, &eight, &nine, true)),
            std::vector<uint32_t>{9});
}

}  // namespace

// A key held in a run of several pages, with its ids arriving and leaving in
// scrambled order among other keys: run pages are chosen by record id, a
// one-key page is halved by ids, and the range stays complete and ascending.
TEST_F(IndexTest, RunOfOneKeyTakesIdsInAnyOrder) {
  auto* v = Indexed(new BF_ULONG("v", kFieldIndexed));
  table_->Init();
  FBL_SecondaryIndex* x = IndexOf(v);
  x->Create();
  std::vector<uint32_t> ids;
  for (uint32_t id = 1; id <= 900; ++id) ids.push_back(id);
  uint32_t seed = 777;
  for (size_t i = ids.size() - 1; i > 0; --i) {
    seed = seed * 1103515245u + 12345u;
    std::swap(ids[i], ids[(seed >> 8) % (i + 1)]);
  }
  uint32_t other = 2000;
  for (uint32_t id : ids) {
    Insert(v, 7u, id);
    if (id % 100 == 0) {
      Insert(v, 3u, other++);
      Insert(v, 11u, other++);
    }
  }
  EXPECT_GE(x->LogicalPageCount(), 4u);
  uint32_t count = 0;
  v->PutValue(7);
  EXPECT_TRUE(x->FindKey(&count));
  EXPECT_EQ(count, 900u);
  const uint32_t seven = 7;
  std::vector<uint32_t> got =
      Ids(x->FindRangeToArraySet(true, &seven, &seven, true));
  ASSERT_EQ(got.size(), 900u);
  for (uint32_t k = 0; k < 900; ++k) ASSERT_EQ(got[k], k + 1);
  // Exclusive bounds around the run give only the neighbours.
  EXPECT_EQ(Ids(x->FindRangeToArraySet(false, &seven, nullptr, true)).size(),
            9u);
  EXPECT_EQ(Ids(x->FindRangeToArraySet(true, nullptr, &seven, false)).size(),
            9u);
  // Every odd id leaves, in the scrambled order.
  for (uint32_t id : ids)
    if (id % 2) {
      v->PutValue(7);
      x->DeleteKey(id);
    }
  got = Ids(x->FindRangeToArraySet(true, &seven, &seven, true));
  ASSERT_EQ(got.size(), 450u);
  for (uint32_t k = 0; k < 450; ++k) ASSERT_EQ(got[k], 2 * (k + 1));
  EXPECT_EQ(x->EntryCount(), 918u - 450u);
}

// Segment starts read from the file are checked: a segment whose start
// equals the next segment's start has no pages of its own.
TEST_F(IndexTest, SegmentStartEqualToTheNextIsCorrupt) {
  auto* v = Indexed(new BF_LONG("v", kFieldIndexed));
  table_->Init();
  const int32_t values[] = {-1, 1, 0x01000000};  // segments 127, 128, 129
  for (uint32_t k = 0; k < 3; ++k) AddRecord(v, values[k]);
  FBL_SecondaryIndex* x = IndexOf(v);
  if (x->Exists()) x->DropFile();
  x->Create();
  for (uint32_t k = 0; k < 3; ++k) Insert(v, values[k], k + 1);
  x->Open();
  ASSERT_EQ(x->Segments().Entry(128), 2u);
  ASSERT_EQ(x->Segments().Entry(129), 3u);
  x->Close();
  x->FBL_EmbededFile::Open();
  const uint32_t three = 3;
  x->SetPosition(1024 + 4 * 128);
  x->FBL_File::Write(&three, 4);
  x->FBL_EmbededFile::Close();
  x = Reload(v);
  uint32_t count = 0;
  v->PutValue(1);
  EXPECT_THROW(x->FindKey(&count), xFBL_SXCorrupted);
  v->PutValue(-1);  // an intact segment is still found
  EXPECT_TRUE(x->FindKey(&count));
  EXPECT_EQ(count, 1u);
}

namespace {

// A record id in a damaged index page past the table's last record makes the
// sort-map build fail with 370 instead of growing the map and the index
// container; no half-built map is left to pass for a valid one.
TEST_F(IndexTest, DamagedIdInAPageFailsTheSortMapWithoutGrowth) {
  auto* v = Indexed(new BF_ULONG("v", kFieldIndexed));
  table_->Init();
  FBL_SecondaryIndex* x = IndexOf(v);
  x->Create();
  for (uint32_t id = 1; id <= 20; ++id) {
    AddRecord(v, id % 3);
    Insert(v, id % 3, id);
  }
  x->Open();
  const uint32_t physical = x->Inventory().PhysicalPageOf(1);
  x->Close();
  // The smallest id of a counted page lies in the page's last 4 bytes.
  x->FBL_EmbededFile::Open();
  const uint32_t bad = 0x00100000u;
  x->SetPosition(2048 + (physical - 1) * 1024 + 1020);
  x->FBL_File::Write(&bad, 4);
  x->FBL_EmbededFile::Close();
  FBL_DataFile* container = x->Container();
  const uint32_t before = container->Length();
  EXPECT_THROW(v->GetSortMap(true), xFBL_SXCorrupted);
  db_.Flush();
  EXPECT_LE(container->Length(), before + 64 * 1024);
  EXPECT_EQ(v->Descriptor()->SortMap(), nullptr);
  FBL_SM probe(0, v);
  EXPECT_FALSE(probe.Exists());
}

}  // namespace
