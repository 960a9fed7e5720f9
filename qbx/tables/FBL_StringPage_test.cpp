#include "qbx/tables/FBL_StringPage.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_DataFile.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/BF_STRING.h"
#include "qbx/tables/FBL_SecondaryIndex.h"
#include "qbx/tables/TablesTestSupport.h"

namespace {

// A minimal text field for the page: the value buffer holds NUL-terminated
// text, comparisons take the key form (length byte, characters) of a page.
class TextKeyField : public FBL_BaseField {
 public:
  TextKeyField(const char* name, FBL_FieldFlags flags)
      : FBL_BaseField(name, kTypeString, flags) {
    BindValue(text_);
  }
  void Put(const std::string& s) {
    std::memset(text_, 0, sizeof text_);
    std::memcpy(text_, s.data(), std::min<size_t>(s.size(), 255));
    SetNull(false);
  }

  void AssignFrom(FBL_BaseField*) override {}
  uint32_t ValueWidth() const override { return sizeof text_; }
  uint32_t TextLength() const override { return 255; }
  ::KeyTraits KeyTraits() const override { return ::KeyTraits(); }
  int32_t MinValue() const override { return 0; }
  uint32_t MaxValue() const override { return 0; }
  FBL_BitSet* FindRangeText(const FBL_String*, bool, const FBL_String*,
                            bool) override {
    return nullptr;
  }
  FBL_String* ScanValue(const char**) override { return nullptr; }
  int16_t CompareToValue(const void* key) const override {
    const uint8_t* k = static_cast<const uint8_t*>(key);
    const size_t n = std::strlen(text_);
    const int c = std::memcmp(text_, k + 1, std::min<size_t>(n, k[0]));
    if (c != 0) return c < 0 ? -1 : 1;
    return n < k[0] ? -1 : (n > k[0] ? 1 : 0);
  }
  int16_t CompareValues(const void* a, const void* b) const override {
    const int c =
        std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  uint32_t ReadRecord(uint32_t, void*) override { return 0; }
  void WriteRecord(uint32_t) override {}

 private:
  char text_[256] = {};
};

uint16_t Rd16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
uint32_t Rd32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

std::vector<uint8_t> RawPage(FBL_SecondaryIndex* x, uint32_t n) {
  x->ReleaseHold();
  x->Open();
  const uint32_t p = x->Inventory().PhysicalPageOf(n);
  x->Close();
  // Closed, the cache holds the page in file order: read it through a
  // plain open of the embedded file.
  x->FBL_EmbededFile::Open();
  std::vector<uint8_t> bytes(1024);
  x->SetPosition(2048 + (p - 1) * 1024);
  x->FBL_File::Read(bytes.data(), 1024);
  x->FBL_EmbededFile::Close();
  return bytes;
}

class StringPageTest : public TableFixture {
 protected:
  void SetUp() override {
    FBL_InstallIndexFactory();
    TableFixture::SetUp();
  }
  static FBL_SecondaryIndex* IndexOf(FBL_BaseField* f) {
    return static_cast<FBL_SecondaryIndex*>(f->Descriptor()->Index());
  }
};

TEST_F(StringPageTest, KeysOfDifferentLengthsStayInOrderWithTheirSlotBytes) {
  auto* s = Attach(new TextKeyField("s", kFieldIndexed));
  table_->Init();
  FBL_SecondaryIndex* x = IndexOf(s);
  ASSERT_NE(dynamic_cast<FBL_SXString*>(s->Descriptor()->Index()), nullptr);
  x->Create();
  const char* keys[] = {"pear", "apple", "fig", "apple", "banana"};
  for (uint32_t k = 0; k < 5; ++k) {
    s->Put(keys[k]);
    x->InsertKey(k + 1);
  }
  std::vector<uint8_t> p = RawPage(x, 1);
  EXPECT_EQ(Rd16(p.data()), 4);      // keys
  EXPECT_EQ(Rd16(p.data() + 2), 5);  // ids
  // apple(5+5) banana(6+5) fig(3+5) pear(4+5): total 38, last slot at 29
  EXPECT_EQ(Rd16(p.data() + 6), 38);
  EXPECT_EQ(Rd16(p.data() + 4), 29);
  EXPECT_EQ(p[8], 5);
  EXPECT_EQ(std::memcmp(p.data() + 9, "apple", 5), 0);
  EXPECT_EQ(Rd32(p.data() + 14), 2u);  // two ids of apple
  EXPECT_EQ(p[18], 6);
  EXPECT_EQ(std::memcmp(p.data() + 19, "banana", 6), 0);
  EXPECT_EQ(p[37], 4);
  EXPECT_EQ(std::memcmp(p.data() + 38, "pear", 4), 0);
  // ids from the page end: apple 2, 4; banana 5; fig 3; pear 1
  EXPECT_EQ(Rd32(p.data() + 1020), 2u);
  EXPECT_EQ(Rd32(p.data() + 1016), 4u);
  EXPECT_EQ(Rd32(p.data() + 1012), 5u);
  EXPECT_EQ(Rd32(p.data() + 1008), 3u);
  EXPECT_EQ(Rd32(p.data() + 1004), 1u);

  s->Put("banana");
  x->DeleteKey(5);
  p = RawPage(x, 1);
  EXPECT_EQ(Rd16(p.data()), 3);
  EXPECT_EQ(Rd16(p.data() + 6), 27);
  EXPECT_EQ(Rd16(p.data() + 4), 18);
  EXPECT_EQ(p[18], 3);  // fig moved down
  std::unique_ptr<FBL_ArraySet> all(
      x->FindRangeToArraySet(true, nullptr, nullptr, true));
  EXPECT_EQ(std::vector<uint32_t>(all->Begin(), all->End()),
            (std::vector<uint32_t>{2, 4, 3, 1}));
}

TEST_F(StringPageTest, ManyKeysSplitAndAUniqueStringIndexRefusesAPresentKey) {
  auto* s = Attach(
      new TextKeyField("s", kFieldIndexed | kFieldUnique | kFieldUniqueAux));
  table_->Init();
  FBL_SecondaryIndex* x = IndexOf(s);
  x->Create();
  for (uint32_t k = 0; k < 400; ++k) {
    s->Put("key-" + std::to_string(1000 + (k * 37) % 400));
    x->InsertKey(k + 1);
  }
  EXPECT_GT(x->LogicalPageCount(), 1u);
  std::unique_ptr<FBL_ArraySet> all(
      x->FindRangeToArraySet(true, nullptr, nullptr, true));
  ASSERT_EQ(all->Count(), 400u);
  // Point searches, the first and last keys of pages among them, find
  // their one record; absent keys between them find none.
  for (uint32_t k = 0; k < 400; ++k) {
    char key[256] = {}, absent[257] = {};
    std::snprintf(key, sizeof key, "key-%u", 1000 + (k * 37) % 400);
    std::snprintf(absent, sizeof absent, "%s+", key);
    std::unique_ptr<FBL_ArraySet> one(
        x->FindRangeToArraySet(true, key, key, true));
    ASSERT_EQ(std::vector<uint32_t>(one->Begin(), one->End()),
              std::vector<uint32_t>{k + 1})
        << key;
    std::unique_ptr<FBL_ArraySet> none(
        x->FindRangeToArraySet(true, absent, absent, true));
    EXPECT_EQ(none->Count(), 0u) << absent;
  }
  s->Put("key-1007");
  try {
    x->InsertKey(999);
    FAIL() << "no 344";
  } catch (const xFBL_Exception& e) {
    EXPECT_EQ(e.GetCode(), 344);
  }
  uint32_t n = 0;
  EXPECT_TRUE(x->FindKey(&n));
  EXPECT_EQ(n, 1u);
}

// A unique string index kept open, as a session keeps it, with keys whose
// lengths lie on both sides of what the page searches keep of a page's first
// and last keys beside the page (and far past it): single keys come and go
// between point searches, so pages gain and lose their first and last keys
// while their neighbours' remembered keys stay.
TEST_F(StringPageTest, PointSearchesFindEveryKeyWhateverItsLength) {
  auto* s = Attach(
      new TextKeyField("s", kFieldIndexed | kFieldUnique | kFieldUniqueAux));
  table_->Init();
  FBL_SecondaryIndex* x = IndexOf(s);
  x->Create();
  x->Open();
  const size_t lengths[] = {1, 20, 58, 59, 60, 61, 63, 64, 65, 120, 255};
  uint32_t seed = 99;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  std::map<std::string, uint32_t> model;
  auto keyOf = [&](uint32_t k) {
    // Keys differ early (the number) and share a long tail, so a compare
    // must read far into the key to order keys that differ late.
    std::string t = std::to_string(k % 997 + 1000) + "|";
    t.resize(lengths[k % std::size(lengths)], 'x');
    if (t.size() > 6) t.back() = char('a' + k % 26);
    return t;
  };
  auto find = [&](const std::string& key) {
    char b[256] = {};
    std::memcpy(b, key.data(), key.size());
    std::unique_ptr<FBL_ArraySet> r(x->FindRangeToArraySet(true, b, b, true));
    return std::vector<uint32_t>(r->Begin(), r->End());
  };
  auto check = [&](const char* when) {
    for (const auto& [key, id] : model) {
      ASSERT_EQ(find(key), std::vector<uint32_t>{id}) << when << " " << key;
      // Just above the key: absent unless the model holds it.
      const std::string above = key.size() < 255 ? key + "!" : key;
      if (!model.count(above)) {
        EXPECT_TRUE(find(above).empty()) << above;
      }
    }
  };
  uint32_t id = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string key = keyOf(next());
    if (model.count(key)) continue;
    s->Put(key);
    x->InsertKey(++id);
    model[key] = id;
  }
  ASSERT_GT(x->LogicalPageCount(), 50u);
  check("after inserts");
  for (int i = 0; i < 1500; ++i) {
    auto it = std::next(model.begin(), next() % model.size());
    ASSERT_EQ(find(it->first), std::vector<uint32_t>{it->second});
    s->Put(it->first);
    x->DeleteKey(it->second);
    EXPECT_TRUE(find(it->first).empty()) << it->first;
    model.erase(it);
    const std::string key = keyOf(next());
    if (model.count(key)) continue;
    s->Put(key);
    x->InsertKey(++id);
    model[key] = id;
    ASSERT_EQ(find(key), std::vector<uint32_t>{id}) << key;
  }
  check("after keys came and went");
  x->Close();
}

// Keys of every length from 1 to 60 with one to many ids each, coming and
// going in scrambled order: every walk over a page's slots (search, ids
// before a slot, split, merge, range) agrees with a plain model.
TEST_F(StringPageTest, VaryingKeysAgreeWithAModelWhileTheyComeAndGo) {
  auto* s = Attach(new TextKeyField("s", kFieldIndexed));
  table_->Init();
  FBL_SecondaryIndex* x = IndexOf(s);
  x->Create();
  std::map<std::string, std::set<uint32_t>> pairs;
  uint32_t seed = 4242;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  auto keyOf = [](uint32_t k) {
    std::string t = std::to_string(k * 7919u % 1000u);
    t.resize(1 + k % 60, char('a' + k % 26));
    return t;
  };
  const uint32_t kMaxId = 3 * 700;
  auto check = [&](const char* when) {
    std::vector<uint32_t> all;
    for (const auto& [key, ids] : pairs) {
      all.insert(all.end(), ids.begin(), ids.end());
      s->Put(key);
      uint32_t n = 0;
      ASSERT_TRUE(x->FindKey(&n)) << when << " " << key;
      ASSERT_EQ(n, ids.size()) << when << " " << key;
      // The point search's ids, read from the slot its ends were found on.
      char k[256] = {};
      std::memcpy(k, key.data(), key.size());
      std::unique_ptr<FBL_BitSet> bits(
          x->FindRangeToBitSet(true, k, k, true, kMaxId + 1));
      std::vector<uint32_t> got;
      for (uint32_t i = 1; i <= kMaxId; ++i)
        if (bits->GetBit(i)) got.push_back(i);
      ASSERT_EQ(got, std::vector<uint32_t>(ids.begin(), ids.end()))
          << when << " " << key;
    }
    std::unique_ptr<FBL_ArraySet> got(
        x->FindRangeToArraySet(true, nullptr, nullptr, true));
    ASSERT_EQ(std::vector<uint32_t>(got->Begin(), got->End()), all) << when;
    // A range between two present keys, both ends inclusive.
    if (pairs.size() > 10) {
      auto lo = std::next(pairs.begin(), 3), hi = std::next(lo, 5);
      std::vector<uint32_t> expect;
      for (auto it = lo;; ++it) {
        expect.insert(expect.end(), it->second.begin(), it->second.end());
        if (it == hi) break;
      }
      char a[256] = {}, b[256] = {};
      std::memcpy(a, lo->first.data(), lo->first.size());
      std::memcpy(b, hi->first.data(), hi->first.size());
      std::unique_ptr<FBL_ArraySet> r(x->FindRangeToArraySet(true, a, b, true));
      EXPECT_EQ(std::vector<uint32_t>(r->Begin(), r->End()), expect) << when;
    }
  };
  uint32_t id = 0;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 700; ++i) {
      const std::string key = keyOf(next() % 150);
      s->Put(key);
      x->InsertKey(++id);
      pairs[key].insert(id);
    }
    check("after inserts");
    for (auto& [key, ids] : pairs) {
      std::vector<uint32_t> gone;
      for (uint32_t r : ids)
        if (next() % 3 != 0) gone.push_back(r);
      for (uint32_t r : gone) {
        s->Put(key);
        x->DeleteKey(r);
        ids.erase(r);
      }
    }
    for (auto it = pairs.begin(); it != pairs.end();)
      it = it->second.empty() ? pairs.erase(it) : std::next(it);
    check("after deletes");
  }
}

// Every insertion changes a page in place, often its first or last key,
// and the next searches go by what the index remembers of the pages it
// left: right after each insertion, in ascending, descending and scrambled
// order, the new key, an earlier one and an absent one are looked up, and a
// present key is refused. Keys of 1 to 70 characters, so that both short
// and long page bounds occur.
TEST_F(StringPageTest, SearchesBetweenInsertionsFindWhatThePagesHold) {
  const char* const kOrders[] = {"ascending", "descending", "scrambled"};
  std::vector<BF_STRING*> fields;
  for (const char* order : kOrders)
    fields.push_back(
        Attach(new BF_STRING(order, 80, kFieldIndexed | kFieldUnique)));
  table_->Init();
  const uint32_t n = 600;
  auto keyOf = [](uint32_t k) {
    char head[16];
    std::snprintf(head, sizeof head, "%04u", k);
    std::string t(head);
    t.resize(1 + (k * 13) % 70 < 4 ? 4 : 1 + (k * 13) % 70, char('a' + k % 26));
    return t;
  };
  auto ids = [](FBL_BitSet* set) {
    std::unique_ptr<FBL_BitSet> owned(set);
    std::vector<uint32_t> v;
    for (uint32_t i = 1; set && i <= set->GetBitCount(); ++i)
      if (set->GetBit(i)) v.push_back(i);
    return v;
  };
  // Per order: key number -> record id.
  std::vector<std::vector<uint32_t>> keyIds(fields.size(),
                                            std::vector<uint32_t>(n + 1, 0));
  for (uint32_t id = 1; id <= n; ++id) {
    for (size_t o = 0; o < fields.size(); ++o) {
      const uint32_t k = o == 0 ? id : o == 1 ? n + 1 - id : (id * 271) % n + 1;
      fields[o]->PutString(keyOf(k).c_str());
      fields[o]->IndexInsert(id, nullptr, nullptr, false);
      keyIds[o][k] = id;
    }
    table_->AddRecord(false);
    for (size_t o = 0; o < fields.size(); ++o) {
      BF_STRING* f = fields[o];
      const uint32_t k = o == 0 ? id : o == 1 ? n + 1 - id : (id * 271) % n + 1;
      const uint32_t earlier = (id * 7919) % n + 1;
      for (uint32_t probe : {k, earlier}) {
        const std::string text = keyOf(probe);
        const std::vector<uint32_t> want =
            keyIds[o][probe] ? std::vector<uint32_t>{keyIds[o][probe]}
                             : std::vector<uint32_t>{};
        ASSERT_EQ(ids(f->FindValue(text.c_str())), want)
            << kOrders[o] << " after id " << id << ": " << text;
      }
      const std::string absent = keyOf(k) + "~";
      ASSERT_TRUE(ids(f->FindValue(absent.c_str())).empty())
          << kOrders[o] << " " << absent;
      if (id % 50 == 0 && keyIds[o][earlier]) {
        f->PutString(keyOf(earlier).c_str());
        EXPECT_THROW(f->IndexInsert(n + 1, nullptr, nullptr, false),
                     xFBL_FieldIsUnique)
            << kOrders[o];
      }
    }
  }
  for (size_t o = 0; o < fields.size(); ++o) {
    FBL_SecondaryIndex* x = IndexOf(fields[o]);
    EXPECT_GT(x->LogicalPageCount(), 10u) << kOrders[o];
    std::unique_ptr<FBL_ArraySet> all(
        x->FindRangeToArraySet(true, nullptr, nullptr, true));
    EXPECT_EQ(all->Count(), n) << kOrders[o];
  }
}

// A string field ordered by its bytes searches its pages through a level
// of key prefixes kept in page order; a field compared through its own
// function searches them plainly. The same keys and ids given to both must
// land on the same pages with the same counts after every change, while
// pages split, runs of one key grow and shrink, pages go and the inventory
// grows past one page and shrinks again. Keys: a long shared prefix (the
// prefixes tie), fewer than 8 characters (short prefixes), spread letters,
// and three keys with enough ids for runs.
TEST_F(StringPageTest, PrefixLevelLandsWhereThePlainSearchLands) {
  auto* plain = Attach(new TextKeyField("plain", kFieldIndexed));
  auto* bytes = Attach(new BF_STRING("bytes", 80, kFieldIndexed));
  table_->Init();
  FBL_SecondaryIndex* px = IndexOf(plain);
  FBL_SecondaryIndex* bx = IndexOf(bytes);
  px->Create();
  bx->Create();
  px->Open();
  bx->Open();
  uint32_t seed = 777;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  auto keyOf = [](uint32_t k) {
    switch (k % 4) {
      case 0:
        return "sharedprefix-" + std::to_string(k);
      case 1:
        return std::to_string(k % 99991);
      case 2: {
        std::string t;
        for (uint32_t v = k * 2654435761u, i = 0; i < 12 + k % 14; ++i)
          t += char('a' + (v >> (i % 27)) % 26);
        return t;
      }
      default:
        return "hot" + std::to_string(k % 3);
    }
  };
  std::map<std::string, std::set<uint32_t>> model;
  auto same = [&](const std::string& key, const char* when) {
    plain->Put(key);
    bytes->PutString(key.c_str());
    uint32_t pn = 0, bn = 0;
    const bool pf = px->FindKey(&pn), bf = bx->FindKey(&bn);
    const auto it = model.find(key);
    const size_t want = it == model.end() ? 0 : it->second.size();
    ASSERT_EQ(pf, want != 0) << when << " " << key;
    ASSERT_EQ(bf, pf) << when << " " << key;
    ASSERT_EQ(bn, pn) << when << " " << key;
    if (pf) {
      ASSERT_EQ(pn, want) << when << " " << key;
    }
    ASSERT_EQ(static_cast<FBL_LogicalPage*>(bx->PageObject())->CurrentLogical(),
              static_cast<FBL_LogicalPage*>(px->PageObject())->CurrentLogical())
        << when << " " << key;
  };
  auto sample = [&](const char* when) {
    ASSERT_EQ(bx->LogicalPageCount(), px->LogicalPageCount()) << when;
    for (int i = 0; i < 40 && !model.empty(); ++i) {
      const auto it = std::next(model.begin(), next() % model.size());
      same(it->first, when);
      same(it->first + "!", when);
      same(it->first.substr(0, it->first.size() - 1), when);
    }
  };
  std::vector<std::pair<std::string, uint32_t>> pairs;
  uint32_t id = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string key = keyOf(next() % 15000);
    ++id;
    plain->Put(key);
    px->InsertKey(id);
    bytes->PutString(key.c_str());
    bx->InsertKey(id);
    model[key].insert(id);
    pairs.emplace_back(key, id);
    same(key, "insert");
    if (i % 500 == 0) sample("inserts");
  }
  const uint32_t most = px->LogicalPageCount();
  ASSERT_GT(most, 300u);  // more than one inventory page holds (256)
  sample("after inserts");
  // The level's keys narrowed the searches of the byte-ordered field in
  // both phases, never those of the other.
  auto narrowed = [](FBL_SecondaryIndex* x) {
    return static_cast<FBL_CountedPage*>(x->PageObject())->LevelSearches();
  };
  const uint64_t afterInserts = narrowed(bx);
  EXPECT_GT(afterInserts, 10000u);
  for (size_t i = pairs.size(); i > 1; --i)
    std::swap(pairs[i - 1], pairs[next() % i]);
  for (size_t i = 0; i < pairs.size() * 9 / 10; ++i) {
    const auto& [key, r] = pairs[i];
    plain->Put(key);
    px->DeleteKey(r);
    bytes->PutString(key.c_str());
    bx->DeleteKey(r);
    auto it = model.find(key);
    it->second.erase(r);
    if (it->second.empty()) model.erase(it);
    same(key, "delete");
    if (i % 500 == 0) sample("deletes");
  }
  EXPECT_LT(px->LogicalPageCount(), most / 2);  // the inventory shrank
  sample("after deletes");
  for (const auto& [key, ids] : model) same(key, "end");
  EXPECT_GT(narrowed(bx), afterInserts + 10000u);
  EXPECT_EQ(narrowed(px), 0u);
  px->Close();
  bx->Close();
}

class ForeignIndexTest : public TablesTest {
 protected:
  void TearDown() override {
    db_.Close();
    TablesTest::TearDown();
  }
  FBL_DataBase db_;
};

TEST_F(ForeignIndexTest, PagesAreStoredInTheFileOrderAndReadBack) {
  FBL_InstallIndexFactory();
  {
    FBL_DataBase made;
    made.Create(Path("far.qdb").c_str(), 4096, 1);
  }
  ConvertToForeignByteOrder(Path("far.qdb"));
  db_.Open(Path("far.qdb").c_str());
  FBL_Table table(&db_, FBL_MakeFileId(1, FBL_FileIdHighHalf(3, 0)));
  auto* v = new BF_LONG("v", kFieldIndexed);
  auto* s = new TextKeyField("s", kFieldIndexed);
  v->AttachToTable(&table, true);
  s->AttachToTable(&table, true);
  table.Init();
  auto* xv = dynamic_cast<FBL_SecondaryIndex*>(v->Descriptor()->Index());
  auto* xs = dynamic_cast<FBL_SecondaryIndex*>(s->Descriptor()->Index());
  ASSERT_TRUE(xv->Container()->Swapped());
  xv->Create();
  xs->Create();
  for (int32_t k = 1; k <= 3; ++k) {
    v->PutValue(k * 0x01000000 + 2);
    xv->InsertKey(uint32_t(k));
  }
  s->Put("caf\xE9");  // e acute: 0xE9 in Windows-1252, 0x8E in Mac OS Roman
  xs->InsertKey(7);
  std::vector<uint8_t> p = RawPage(xv, 1);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[1], 1);     // u16 key count 1 ... keys sit in separate segments
  EXPECT_EQ(p[4], 0x01);  // key 0x01000002, big-endian
  EXPECT_EQ(p[7], 0x02);
  EXPECT_EQ(p[1023], 1);  // record id 1 at the page end, big-endian
  std::vector<uint8_t> q = RawPage(xs, 1);
  EXPECT_EQ(q[1], 1);
  EXPECT_EQ(q[6], 0);
  EXPECT_EQ(q[7], 9);  // total 4 + 5
  EXPECT_EQ(q[8], 4);
  EXPECT_EQ(q[12], 0x8E);
  xv->Open();
  EXPECT_EQ(xv->Segments().Entry(129), 1u);  // entries read back reversed
  xv->Close();
  v->PutValue(2 * 0x01000000 + 2);
  uint32_t n = 0;
  EXPECT_TRUE(xv->FindKey(&n));
  EXPECT_EQ(n, 1u);
  s->Put("caf\xE9");
  EXPECT_TRUE(xs->FindKey(&n));
  std::unique_ptr<FBL_ArraySet> all(
      xv->FindRangeToArraySet(true, nullptr, nullptr, true));
  EXPECT_EQ(std::vector<uint32_t>(all->Begin(), all->End()),
            (std::vector<uint32_t>{1, 2, 3}));
}

}  // namespace

// A string field under the byte order searches a page in one pass that
// compares the keys' first 8 characters: keys shorter than 8, keys that
// share their first 8 or more, keys that are the start of others and
// characters above 127, and a key whose ids fill a run of pages, meet every
// kind of range (each end present, absent, inclusive or not, or open) and
// agree with a plain model.
TEST_F(StringPageTest, ByteOrderedRangesAgreeWithAModelWhateverTheKeysShare) {
  auto* s = Attach(new BF_STRING("s", 60, kFieldIndexed));
  table_->Init();
  FBL_SecondaryIndex* x = IndexOf(s);
  x->Create();
  x->Open();
  uint32_t seed = 2027;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  auto keyOf = [](uint32_t k) {
    const std::string n = std::to_string(k % 211);
    switch (k % 5) {
      case 0:
        return n.substr(0, 1 + k % 3);  // 1 to 3 characters
      case 1:
        return "abcdefg" + n;  // 7 shared, then digits
      case 2:
        return "abcdefgh" + n.substr(0, k % 3);  // 8 shared, or exactly 8
      case 3:
        return std::string("caf\xE9-") + n;  // a character above 127
      default:
        return "long-shared-prefix-" + n;
    }
  };
  std::map<std::string, std::set<uint32_t>> model;
  auto bound = [](const std::string& key, char* k) {
    std::memset(k, 0, 256);
    k[0] = char(key.size());
    std::memcpy(k + 1, key.data(), key.size());
  };
  auto range = [&](const std::string* lo, bool li, const std::string* hi,
                   bool hiIn) {
    char a[256], b[256];
    if (lo) bound(*lo, a);
    if (hi) bound(*hi, b);
    std::unique_ptr<FBL_ArraySet> r(
        x->FindRangeToArraySet(li, lo ? a : nullptr, hi ? b : nullptr, hiIn));
    return std::vector<uint32_t>(r->Begin(), r->End());
  };
  auto expected = [&](const std::string* lo, bool li, const std::string* hi,
                      bool hiIn) {
    std::vector<uint32_t> v;
    for (const auto& [key, ids] : model) {
      if (lo && (key < *lo || (!li && key == *lo))) continue;
      if (hi && (key > *hi || (!hiIn && key == *hi))) continue;
      v.insert(v.end(), ids.begin(), ids.end());
    }
    return v;
  };
  // Present keys, and absent ones just below, just above and between.
  auto boundNear = [&](uint32_t r) {
    const auto it = std::next(model.begin(), r % model.size());
    switch (r / 7 % 4) {
      case 0:
        return it->first;
      case 1:
        return it->first + "!";
      case 2:
        return it->first.substr(0, it->first.size() - 1);
      default:
        return keyOf(r) + "~";
    }
  };
  auto check = [&](const char* when) {
    for (int i = 0; i < 150; ++i) {
      std::string lo = boundNear(next()), hi = boundNear(next());
      if (hi < lo) std::swap(lo, hi);
      for (int e = 0; e < 4; ++e) {
        const bool li = (e & 1) != 0, hiIn = (e & 2) != 0;
        ASSERT_EQ(range(&lo, li, &hi, hiIn), expected(&lo, li, &hi, hiIn))
            << when << " [" << lo << ", " << hi << "] " << e;
      }
      ASSERT_EQ(range(&lo, true, &lo, true), expected(&lo, true, &lo, true))
          << when << " " << lo;
      ASSERT_EQ(range(&lo, i % 2 == 0, nullptr, true),
                expected(&lo, i % 2 == 0, nullptr, true))
          << when << " " << lo;
      ASSERT_EQ(range(nullptr, true, &hi, i % 2 == 0),
                expected(nullptr, true, &hi, i % 2 == 0))
          << when << " " << hi;
    }
  };
  uint32_t id = 0;
  for (int i = 0; i < 4000; ++i) {
    const std::string key = keyOf(next() % 1500);
    s->PutString(key.c_str());
    x->InsertKey(++id);
    model[key].insert(id);
    // One key with more ids than a page holds: a run of pages.
    if (i % 5 == 0) {
      s->PutString("abcdefgh5");
      x->InsertKey(++id);
      model["abcdefgh5"].insert(id);
    }
  }
  ASSERT_GT(x->LogicalPageCount(), 20u);
  check("after inserts");
  std::vector<std::pair<std::string, uint32_t>> all;
  for (const auto& [key, ids] : model)
    for (uint32_t r : ids) all.emplace_back(key, r);
  for (size_t i = 0; i < all.size(); i += 1 + next() % 3) {
    s->PutString(all[i].first.c_str());
    x->DeleteKey(all[i].second);
    auto it = model.find(all[i].first);
    it->second.erase(all[i].second);
    if (it->second.empty()) model.erase(it);
  }
  check("after deletes");
  x->Close();
}
