#include "qbx/tables/FBL_UseFormula.h"

#include <memory>
#include <vector>

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_Formula.h"
#include "qbx/tables/BF_BOOL.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/BF_Text.h"
#include "qbx/tables/FBL_SecondaryIndex.h"
#include "qbx/tables/TablesTestSupport.h"

namespace {

std::vector<uint32_t> Ids(FBL_BitSet* set) {
  std::unique_ptr<FBL_BitSet> owned(set);
  std::vector<uint32_t> ids;
  for (uint32_t i = 1; set && i <= set->GetBitCount(); ++i)
    if (set->GetBit(i)) ids.push_back(i);
  return ids;
}

// Writes 1000 + record id and remembers the visiting order.
class Numbering : public FBL_Formula {
 public:
  explicit Numbering(std::vector<uint32_t>* seen) : seen_(seen) {}
  bool Visit(uint32_t record, void* value, bool* isNull) override {
    seen_->push_back(record);
    *static_cast<int32_t*>(value) = int32_t(1000 + record);
    *isNull = false;
    return true;
  }

 private:
  std::vector<uint32_t>* seen_;
};

class Seen : public FBL_ConstFormula {
 public:
  explicit Seen(std::vector<uint32_t>* seen) : seen_(seen) {}
  bool Visit(uint32_t record, const void*, bool) override {
    seen_->push_back(record);
    return true;
  }

 private:
  std::vector<uint32_t>* seen_;
};

class Observer : public FBL_TaskObserver {
 public:
  void Progress(uint16_t percent) override { last.push_back(percent); }
  std::vector<uint16_t> last;
};

class FormulaTaskTest : public TableFixture {
 protected:
  void SetUp() override {
    FBL_InstallIndexFactory();
    TableFixture::SetUp();
  }
  BF_LONG* Numbers(uint32_t n, FBL_FieldFlags flags) {
    BF_LONG* f = Attach(new BF_LONG("n", flags));
    table_->Init();
    for (uint32_t i = 1; i <= n; ++i) {
      f->PutValue(int32_t(i));
      // Keys first: the index keeps in step with the table's record count.
      if (f->Descriptor()->index) f->IndexInsert(i, nullptr, nullptr, false);
      table_->AddRecord(false);
    }
    return f;
  }
  static FBL_BitSet* FirstN(uint32_t n, uint32_t size) {
    FBL_BitSet* s = new FBL_BitSet(size);
    for (uint32_t i = 1; i <= n; ++i) s->SetBit(i);
    return s;
  }
};

}  // namespace

TEST_F(FormulaTaskTest, IndexedApplyReplacesTheKeysOfEveryRecord) {
  for (uint32_t count : {20u, 40u}) {
    SCOPED_TRACE(count);
    TearDown();
    SetUp();
    BF_LONG* f = Numbers(100, kFieldIndexed);
    const int32_t seven = 7777;
    FBL_ApplyFormula task(f, new FBL_ReplaceFormula(&seven, 4),
                          FirstN(count, 100), true);
    task.Execute();
    EXPECT_EQ(task.GetState(), FBL_Task::kFinished);
    EXPECT_EQ(Ids(f->FindValue(&seven)).size(), count);
    // The old keys left the index: nothing is found under them.
    const int32_t one = 1, last = int32_t(count) + 1;
    EXPECT_TRUE(Ids(f->FindValue(&one)).empty());
    EXPECT_EQ(Ids(f->FindValue(&last)), std::vector<uint32_t>{count + 1});
    EXPECT_TRUE(f->GetFlags() & kFieldIndexed);
  }
}

TEST_F(FormulaTaskTest,
       ArraySetsAreVisitedInAscendingOrderAndLockedRecordsKept) {
  BF_LONG* f = Numbers(6, 0);
  FBL_ArraySet ids;
  for (uint32_t id : {5u, 3u, 1u}) ids.AppendRecord(id);
  ASSERT_TRUE(table_->LockRecord(3));
  std::vector<uint32_t> seen;
  Observer observer;
  {
    FBL_ApplyFormula task(f, new Numbering(&seen), &ids, false);
    task.SetObserver(&observer, false);
    task.Execute();
  }
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 5}));
  EXPECT_EQ(ids[0], 5u);  // the caller's set is left as it was
  ASSERT_TRUE(table_->GoToRecord(3));
  EXPECT_EQ(f->GetValue(), 3);
  ASSERT_TRUE(table_->GoToRecord(5));
  EXPECT_EQ(f->GetValue(), 1005);
  ASSERT_GE(observer.last.size(), 2u);
  EXPECT_EQ(observer.last[observer.last.size() - 2], 100);
  EXPECT_EQ(observer.last.back(), 200);
  table_->UnlockRecord(3);
}

TEST_F(FormulaTaskTest, UniqueFieldsRefuseDuplicatesBeforeWriting) {
  BF_LONG* f = Numbers(5, kFieldUnique);
  const int32_t value = 4;
  // Records 1 and 2 would both get 4, and record 4 keeps its 4.
  for (uint32_t n : {2u, 1u}) {
    FBL_ApplyFormula task(f, new FBL_ReplaceFormula(&value, 4), FirstN(n, 5),
                          true);
    try {
      task.Execute();
      ADD_FAILURE() << "no 344 for " << n;
    } catch (const xFBL_Exception& e) {
      EXPECT_EQ(e.GetCode(), 344);
    }
    EXPECT_EQ(task.GetState(), FBL_Task::kFinished);
  }
  ASSERT_TRUE(table_->GoToRecord(1));
  EXPECT_EQ(f->GetValue(), 1);
  ASSERT_TRUE(table_->GoToRecord(2));
  EXPECT_EQ(f->GetValue(), 2);

  // Distinct new values pass.
  std::vector<uint32_t> seen;
  FBL_ApplyFormula ok(f, new Numbering(&seen), FirstN(3, 5), true);
  ok.Execute();
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3}));
  ASSERT_TRUE(table_->GoToRecord(2));
  EXPECT_EQ(f->GetValue(), 1002);

  BF_LONG constant("c", kFieldConstant);
  EXPECT_THROW(FBL_ApplyFormula(&constant, nullptr, nullptr, false),
               xFBL_FieldIsConstant);
}

TEST_F(FormulaTaskTest, UseFormulaStopsWhenTheVisitorAsks) {
  BF_BOOL* b = Attach(new BF_BOOL("b"));
  table_->Init();
  for (int i = 0; i < 5; ++i) {
    b->PutValue(i >= 1);
    table_->AddRecord(false);
  }
  auto* max = new FBL_MaxFormula(kTypeBool);
  Observer observer;
  FBL_UseFormula task(b, max, table_->GetAllRecords(), true);
  task.SetObserver(&observer, false);
  task.Execute();
  EXPECT_EQ(max->GetMax(), 1.0);
  for (uint16_t p : observer.last) EXPECT_LT(p, 100);
}

TEST_F(FormulaTaskTest, WholeTextsSkipRecordsWithoutText) {
  BF_TEXT* t = Attach(new BF_TEXT("t"));
  table_->Init();
  for (const char* s : {"one", "", "three"}) {
    t->SetReference(0);
    t->PutText(s);
    table_->AddRecord(false);
  }
  std::vector<uint32_t> seen;
  FBL_UseFormula task(t, new Seen(&seen), table_->GetAllRecords(), true,
                      "UseFormula", true);
  task.Execute();
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 3}));
}
