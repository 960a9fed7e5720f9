#include "qbx/tables/FBL_IndexedTable.h"

#include <memory>

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/os/OS_File.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/BF_STRING.h"
#include "qbx/tables/FBL_SM.h"
#include "qbx/tables/FBL_SecondaryIndex.h"
#include "qbx/tables/TablesTestSupport.h"

namespace {

class IndexedTableTest : public TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    db_.Create(Path("t.qdb").c_str(), 4096, 3);
    Reopen(false);
  }
  void TearDown() override {
    table_.reset();
    db_.Close();
    TablesTest::TearDown();
  }

  // A new table object over the same files, with an indexed ULong "v"
  // (unique when asked) and a plain Double "d".
  void Reopen(bool unique) {
    table_.reset();
    table_ = std::make_unique<FBL_IndexedTable>(
        &db_, FBL_MakeFileId(1, FBL_FileIdHighHalf(3, 0)));
    FBL_FieldFlags flags = kFieldIndexed;
    if (unique) flags |= kFieldUnique | kFieldUniqueAux;
    v_ = new BF_ULONG("v", flags);
    v_->AttachToTable(table_.get(), true);
    d_ = new BF_DOUBLE("d");
    d_->AttachToTable(table_.get(), true);
    table_->Init();
  }

  FBL_SecondaryIndex* Index() const {
    return dynamic_cast<FBL_SecondaryIndex*>(v_->Descriptor()->Index());
  }

  uint32_t Add(uint32_t v) {
    v_->PutValue(v);
    d_->PutValue(v * 0.5);
    table_->AddRecord(true);
    return table_->CurrentRecord();
  }

  uint32_t Count(uint32_t v) {
    uint32_t n = 0;
    v_->PutValue(v);
    Index()->FindKey(&n);
    return n;
  }

  FBL_DataBase db_;
  std::unique_ptr<FBL_IndexedTable> table_;
  BF_ULONG* v_ = nullptr;
  BF_DOUBLE* d_ = nullptr;
};

TEST_F(IndexedTableTest, RecordChangesKeepTheIndexInStep) {
  ASSERT_NE(Index(), nullptr);
  for (uint32_t k = 0; k < 30; ++k) Add(k % 5);
  EXPECT_EQ(Index()->EntryCount(), 30u);
  EXPECT_EQ(Count(3), 6u);
  // Update to another value: the old key goes, the new one comes.
  table_->GoToRecord(4);  // value 3
  v_->PutValue(9);
  table_->UpdateRecord(false);
  EXPECT_EQ(Count(3), 5u);
  EXPECT_EQ(Count(9), 1u);
  // An update that leaves the value alone touches nothing.
  table_->GoToRecord(5);
  d_->PutValue(100.0);
  v_->PutValue(4);
  table_->UpdateRecord(false);
  EXPECT_EQ(Count(4), 6u);
  EXPECT_EQ(Index()->EntryCount(), 30u);
  table_->GoToRecord(4);
  table_->DeleteRecord(true);
  EXPECT_EQ(Count(9), 0u);
  EXPECT_EQ(Index()->EntryCount(), 29u);
}

// The open table keeps one open of its index, so that each operation's
// open and close only count; a flush stores what the index holds, and the
// table's close, or the database's first, lets it go.
TEST_F(IndexedTableTest, TheOpenTableHoldsItsIndexUntilEitherCloses) {
  for (uint32_t k = 0; k < 600; ++k) Add(k % 50);
  FBL_SecondaryIndex* x = Index();
  EXPECT_TRUE(x->IsHeld());
  EXPECT_EQ(x->OpenCount(), 1u);
  EXPECT_GT(x->LogicalPageCount(), 1u);
  table_->Flush();
  EXPECT_EQ(x->Entry().length, x->Length());  // the new pages' length stored
  table_->Close();
  EXPECT_FALSE(x->IsOpen());
  EXPECT_FALSE(x->IsHeld());
  Reopen(false);
  EXPECT_EQ(Index()->EntryCount(), 600u);
  EXPECT_EQ(Count(7), 12u);
  // An index dropped while held is closed whole, and the next operation
  // builds and holds it again.
  Index()->DropFile();
  EXPECT_FALSE(Index()->IsHeld());
  EXPECT_EQ(Count(7), 12u);
  EXPECT_TRUE(Index()->IsHeld());
  // The database closes first, the table goes later.
  for (uint32_t k = 0; k < 300; ++k) Add(7);
  db_.Close();
  table_.reset();
  db_.Open(Path("t.qdb").c_str());
  Reopen(false);
  EXPECT_EQ(Index()->EntryCount(), 900u);
  EXPECT_EQ(Count(7), 312u);
}

TEST_F(IndexedTableTest, UniqueFieldRefusesDuplicatesWithoutWriting) {
  Reopen(true);
  ASSERT_NE(dynamic_cast<FBL_SXUnique*>(Index()), nullptr);
  Add(10);
  const uint32_t second = Add(20);
  v_->PutValue(10);
  try {
    table_->AddRecord(true);
    FAIL() << "no 344";
  } catch (const xFBL_Exception& e) {
    EXPECT_EQ(e.GetCode(), 344);
  }
  EXPECT_EQ(table_->RecordCount(), 2u);
  table_->GoToRecord(second);
  v_->PutValue(10);
  EXPECT_THROW(table_->UpdateRecord(false), xFBL_FieldIsUnique);
  table_->GoToRecord(second);
  EXPECT_EQ(v_->GetValue(), 20u);
  EXPECT_EQ(Count(20), 1u);
}

// The checked insert keys the unique fields first: a refusal by the second
// unique index takes the first one's key out again, so the table and every
// index hold what they held before; NULLs of a unique field are not keys.
TEST_F(IndexedTableTest, CheckedInsertRefusedByALaterUniqueFieldLeavesNoKey) {
  FBL_IndexedTable t(&db_, FBL_MakeFileId(2, FBL_FileIdHighHalf(3, 0)));
  const FBL_FieldFlags unique = kFieldIndexed | kFieldUnique | kFieldUniqueAux;
  auto* a = new BF_ULONG("a", unique);
  auto* b = new BF_STRING("b", 20, unique | kFieldNullable);
  auto* c = new BF_ULONG("c", kFieldIndexed);
  for (FBL_BaseField* f :
       {static_cast<FBL_BaseField*>(a), static_cast<FBL_BaseField*>(b),
        static_cast<FBL_BaseField*>(c)})
    f->AttachToTable(&t, true);
  t.Init();
  auto add = [&](uint32_t av, const char* bv) {
    a->PutValue(av);
    if (bv)
      b->PutString(bv);
    else
      b->SetNull(true);
    c->PutValue(av * 2);
    t.AddRecordChecked(1);
  };
  auto keys = [](FBL_BaseField* f, uint32_t v) {
    static_cast<BF_ULONG*>(f)->PutValue(v);
    uint32_t n = 0;
    f->ValueExists(&n);
    return n;
  };
  add(1, "one");
  add(2, "two");
  add(3, nullptr);
  add(4, nullptr);  // a second NULL is no duplicate
  EXPECT_THROW(add(5, "two"), xFBL_FieldIsUnique);
  EXPECT_THROW(add(2, "five"), xFBL_FieldIsUnique);
  EXPECT_EQ(t.RecordCount(), 4u);
  EXPECT_EQ(t.LastRecordId(), 4u);
  EXPECT_EQ(keys(a, 5), 0u);
  EXPECT_EQ(keys(c, 10), 0u);
  b->PutString("five");
  EXPECT_FALSE(b->ValueExists(nullptr));
  for (FBL_BaseField* f :
       {static_cast<FBL_BaseField*>(a), static_cast<FBL_BaseField*>(b),
        static_cast<FBL_BaseField*>(c)})
    EXPECT_EQ(dynamic_cast<FBL_SecondaryIndex*>(f->Descriptor()->Index())
                  ->EntryCount(),
              4u)
        << f->Name();
  // The refused values go in once nothing holds them.
  add(5, "five");
  EXPECT_EQ(t.RecordCount(), 5u);
  EXPECT_EQ(keys(a, 5), 1u);
  EXPECT_EQ(keys(c, 10), 1u);
  t.GoToRecord(5);
  EXPECT_STREQ(b->GetString(), "five");
  t.Close();
}

TEST_F(IndexedTableTest, MissingIndexFileIsBuiltWhenTheTableOpens) {
  for (uint32_t k = 0; k < 100; ++k) Add(k % 7);
  Index()->DropFile();
  EXPECT_FALSE(Index()->Exists());
  Reopen(false);
  EXPECT_TRUE(Index()->Exists());
  EXPECT_EQ(Index()->EntryCount(), 100u);
  EXPECT_EQ(Count(6), 14u);
}

TEST_F(IndexedTableTest, NegatedLeafReturnsOnlyExistingRecords) {
  for (uint32_t k = 0; k < 10; ++k) Add(k % 2);
  table_->GoToRecord(3);
  table_->DeleteRecord(true);
  FBL_SearchNode leaf;
  leaf.field = v_;
  leaf.condition.op = kCondEqual;
  leaf.condition.value = "1";
  leaf.negated = true;
  std::unique_ptr<FBL_BitSet> r(table_->EvaluateSearchTree(&leaf));
  ASSERT_NE(r, nullptr);
  for (uint32_t id = 1; id <= 10; ++id)
    EXPECT_EQ(r->GetBit(id), id % 2 == 1 && id != 3) << id;
  FBL_SearchNode bad;
  bad.kind = FBL_SearchNode::kSearchAnd;
  bad.left = &leaf;
  EXPECT_THROW(table_->EvaluateSearchTree(&bad), xFBL_Exception);
  FBL_SearchNode noField;
  EXPECT_THROW(table_->EvaluateSearchTree(&noField), xFBL_Exception);
  auto evaluate = [&](FBL_SearchNode* n) {
    return [this, n] {
      std::unique_ptr<FBL_BitSet> r(table_->EvaluateSearchTree(n));
    };
  };
  EXPECT_EQ(CodeOf(evaluate(&bad)), 308);
  EXPECT_EQ(CodeOf(evaluate(&noField)), 307);
  // AND and OR of a leaf and its negation: nothing, and every existing
  // record.
  FBL_SearchNode plain = leaf;
  plain.negated = false;
  FBL_SearchNode both;
  both.left = &plain;
  both.right = &leaf;
  both.kind = FBL_SearchNode::kSearchAnd;
  std::unique_ptr<FBL_BitSet> none(table_->EvaluateSearchTree(&both));
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->Count(), 0u);
  both.kind = FBL_SearchNode::kSearchOr;
  std::unique_ptr<FBL_BitSet> every(table_->EvaluateSearchTree(&both));
  ASSERT_NE(every, nullptr);
  for (uint32_t id = 1; id <= 10; ++id)
    EXPECT_EQ(every->GetBit(id), id != 3) << id;
}

TEST_F(IndexedTableTest, SortMapFromTheIndexSharesRanksOfEqualValues) {
  for (uint32_t v : {30u, 10u, 20u, 10u}) Add(v);
  std::unique_ptr<FBL_SM> map(table_->BuildFieldSortMap(v_));
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->GetRank(2), 1u);
  EXPECT_EQ(map->GetRank(4), 1u);
  EXPECT_EQ(map->GetRank(3), 2u);
  EXPECT_EQ(map->GetRank(1), 3u);
  EXPECT_EQ(map->GetRank(0), 1u);  // ties: last rank 3 differs from 4 records
  map->DropFile();
  // The field's own map goes with its index when the index is deleted.
  ASSERT_NE(v_->GetSortMap(true), nullptr);
  ASSERT_TRUE(v_->Descriptor()->SortMap()->Exists());
  Index()->Rebuild();
  EXPECT_EQ(v_->Descriptor()->SortMap(), nullptr);
  FBL_SM* again = v_->GetSortMap(true);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetRank(1), 3u);
  // A stored map of the table's size is the field's again when the table
  // opens anew; a record deleted since then ranks 0.
  Reopen(false);
  FBL_SM* kept = v_->Descriptor()->SortMap();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetRank(1), 3u);
  EXPECT_EQ(kept->GetRank(3), 2u);
  table_->GoToRecord(3);
  table_->DeleteRecord(false);
  EXPECT_EQ(kept->GetRank(3), 0u);
  EXPECT_EQ(v_->GetSortMap(false), kept);
}

}  // namespace

namespace {

TEST_F(IndexedTableTest, QueryByExampleIntersectsAndStopsOnAnEmptyField) {
  for (uint32_t k = 1; k <= 6; ++k) Add(k);          // d = k / 2
  EXPECT_EQ(table_->FindByFieldQueries(), nullptr);  // no pending query
  v_->SetQuery(std::make_unique<FBL_String>(">= 3"));
  d_->SetQuery(std::make_unique<FBL_String>("<= 2"));
  std::unique_ptr<FBL_BitSet> r(table_->FindByFieldQueries());
  ASSERT_NE(r, nullptr);
  for (uint32_t id = 1; id <= 6; ++id)
    EXPECT_EQ(r->GetBit(id), id == 3 || id == 4) << id;
  // One field matching nothing empties the whole result, whichever comes
  // first.
  v_->SetQuery(std::make_unique<FBL_String>(">= 3"));
  d_->SetQuery(std::make_unique<FBL_String>("> 100"));
  r.reset(table_->FindByFieldQueries());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Count(), 0u);
  v_->SetQuery(std::make_unique<FBL_String>("> 100"));
  d_->SetQuery(std::make_unique<FBL_String>(">= 0"));
  r.reset(table_->FindByFieldQueries());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Count(), 0u);
}

}  // namespace

// Creating a table with a unique index while the disk fails at each write
// in turn (and from then on): the creation either fails, leaving nothing
// that stops a later creation, or succeeds with the unique index working.
TEST_F(IndexedTableTest,
       CreationOnAFailingDiskFailsWholeOrKeepsItsUniqueIndex) {
  auto make = [this](uint32_t number) {
    auto t = std::make_unique<FBL_IndexedTable>(
        &db_, FBL_MakeFileId(number, FBL_FileIdHighHalf(3, 0)));
    auto* u = new BF_ULONG("u", kFieldIndexed | kFieldUnique | kFieldUniqueAux);
    u->AttachToTable(t.get(), true);
    return std::make_pair(std::move(t), u);
  };
  bool succeeded = false;
  for (uint32_t n = 1; !succeeded; ++n) {
    ASSERT_LT(n, 200u);
    const uint32_t number = 10 + n;
    bool failed = false;
    {
      auto [t, u] = make(number);
      os::SetWriteFaultForTest(n, true);
      try {
        t->Init();
      } catch (const xFBL_Exception&) {
        failed = true;
      }
      os::SetWriteFaultForTest(0, false);
      if (!failed) {
        succeeded = true;
        u->PutValue(7);
        t->AddRecord(true);
        EXPECT_THROW(t->AddRecord(true), xFBL_FieldIsUnique) << "call " << n;
      }
      try {
        t->Close();
      } catch (const xFBL_Exception&) {
      }
    }
    // Whatever the failure left, the table can be made and used now.
    auto [t, u] = make(number);
    ASSERT_NO_THROW(t->Init()) << "call " << n;
    u->PutValue(7);
    if (t->RecordCount() == 0) t->AddRecord(true);
    EXPECT_THROW(t->AddRecord(true), xFBL_FieldIsUnique) << "call " << n;
    EXPECT_EQ(t->RecordCount(), 1u) << "call " << n;
  }
  // The refused writes are reported by the database's next flush, once.
  EXPECT_THROW(db_.Flush(), xFBL_Exception);
  EXPECT_NO_THROW(db_.Flush());
}

namespace {

// An indexed field whose key removal fails while armed, as one whose index
// blocks the disk cannot take.
class FailingKeyField : public BF_ULONG {
 public:
  explicit FailingKeyField(const char* name) : BF_ULONG(name, kFieldIndexed) {}
  void IndexDelete(bool updateSortMap, uint32_t recordId) override {
    if (armed) throw xFBL_Exception(kFBL_ErrDataFile, "index");
    BF_ULONG::IndexDelete(updateSortMap, recordId);
  }
  bool armed = false;
};

}  // namespace

// A delete that fails before the record's bit goes leaves the record
// whole: the keys the indexes before the failing one let go of are back.
TEST_F(IndexedTableTest, ADeleteThatFailsLeavesItsRecordWithItsKeys) {
  auto* w = new FailingKeyField("w");
  w->AttachToTable(table_.get(), true);
  table_->Close();
  table_->Init();
  for (uint32_t k = 1; k <= 5; ++k) {
    w->PutValue(100 + k);
    Add(k);
  }
  ASSERT_TRUE(table_->GoToRecord(3));
  w->armed = true;
  EXPECT_THROW(table_->DeleteRecord(true), xFBL_Exception);
  w->armed = false;
  EXPECT_TRUE(table_->GoToRecord(3));
  EXPECT_EQ(table_->RecordCount(), 5u);
  EXPECT_EQ(Count(3), 1u);
  // Then deleted whole, from every index.
  ASSERT_TRUE(table_->GoToRecord(3));
  table_->DeleteRecord(true);
  EXPECT_EQ(Count(3), 0u);
  const uint32_t gone = 103;
  std::unique_ptr<FBL_BitSet> byW(w->FindValue(&gone));
  EXPECT_TRUE(!byW || byW->Count() == 0);
  EXPECT_EQ(Index()->EntryCount(), 4u);
}
