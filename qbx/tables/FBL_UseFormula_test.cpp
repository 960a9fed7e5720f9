/*
 * Runs the record tasks over small tables and checks what the visitors, the fields, the index and
 * the observer saw. A test attaches a field, initialises the table, adds records, then executes a
 * task whose visitor logs ids or values into storage the test can still read. Stored results are
 * checked by moving the table to a record or by searching the index. The later tests compare the
 * piecewise column walk with plain record reads, so their record counts and NULL patterns are
 * chosen to hit its boundaries.
 */
#include "qbx/tables/FBL_UseFormula.h"

#include <cstring>
#include <memory>
#include <vector>

#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_Formula.h"
#include "qbx/tables/BF_BOOL.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/BF_Text.h"
#include "qbx/tables/FBL_SecondaryIndex.h"
#include "qbx/tables/TablesTestSupport.h"

namespace {

// Takes over the set and deletes it; a null set gives an empty list. Record ids start at 1, so bit
// 0 is not asked for.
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
  // Writes four bytes, so it fits only fields whose value is an int32_t, such as BF_LONG.
  bool Visit(uint32_t record, void* value, bool* isNull) override {
    seen_->push_back(record);
    *static_cast<int32_t*>(value) = int32_t(1000 + record);
    *isNull = false;
    return true;
  }

 private:
  // Points to the test's own vector, because the task deletes its visitor and the log must outlive
  // it.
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
  // The index factory goes in first, so it is there before a test attaches an indexed field.
  void SetUp() override {
    FBL_InstallIndexFactory();
    TableFixture::SetUp();
  }
  // Gives a table where record i holds the value i, so a test can tell an untouched record by its
  // number.
  BF_LONG* Numbers(uint32_t n, FBL_FieldFlags flags) {
    BF_LONG* f = Attach(new BF_LONG("n", flags));
    table_->Init();
    for (uint32_t i = 1; i <= n; ++i) {
      f->PutValue(int32_t(i));
      // Keys first: the index keeps in step with the table's record count.
      if (f->Descriptor()->Index()) f->IndexInsert(i, nullptr, nullptr, false);
      table_->AddRecord(false);
    }
    return f;
  }
  // The caller owns the new set; the tests hand it to a task with ownsRecords true.
  static FBL_BitSet* FirstN(uint32_t n, uint32_t size) {
    FBL_BitSet* s = new FBL_BitSet(size);
    for (uint32_t i = 1; i <= n; ++i) s->SetBit(i);
    return s;
  }
};

}  // namespace

TEST_F(FormulaTaskTest, IndexedApplyReplacesTheKeysOfEveryRecord) {
  // The two counts take the two ways through Execute. With 100 records the limit is 0.3 * 100 =
  // 30: 20 records update the index key by key, while 40 switch the indexed flag off and set it
  // again after the loop.
  for (uint32_t count : {20u, 40u}) {
    SCOPED_TRACE(count);
    // Gives each count a fresh table. The calls still pair up, since the framework has already run
    // SetUp once and runs TearDown after the last pass.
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
  // Record 3 is missing because the lock is tested before the writer is called, not merely before
  // the value is stored.
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 5}));
  EXPECT_EQ(ids[0], 5u);  // the caller's set is left as it was
  ASSERT_TRUE(table_->GoToRecord(3));
  EXPECT_EQ(f->GetValue(), 3);
  ASSERT_TRUE(table_->GoToRecord(5));
  EXPECT_EQ(f->GetValue(), 1005);
  // The closing calls come after the loop: 100, then 200 only while the state is still running.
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
    // With two records the second insert into the set of new values fails. With one record that
    // set holds just 4, and the scan of the records that keep their values finds it in record 4.
    FBL_ApplyFormula task(f, new FBL_ReplaceFormula(&value, 4), FirstN(n, 5),
                          true);
    try {
      task.Execute();
      ADD_FAILURE() << "no 344 for " << n;
    } catch (const xFBL_Exception& e) {
      EXPECT_EQ(e.GetCode(), 344);
    }
    // The state is set by a destructor in Execute, so it also holds when an exception leaves the
    // method.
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
  // Each id appears once although the field is unique: the writer runs only while the values are
  // precomputed, and the write loop copies them.
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3}));
  ASSERT_TRUE(table_->GoToRecord(2));
  EXPECT_EQ(f->GetValue(), 1002);

  BF_LONG constant("c", kFieldConstant);
  // The throw sits in the argument for the base class, so neither the null writer nor the null set
  // is ever used.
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
  // A full run would end by telling 100 and 200. The maximum is reached at record 2 of 5, and a
  // stopped task skips those closing calls.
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
  // The last argument asks for whole texts; in that mode a record whose data length is 0 is not
  // passed to the visitor.
  FBL_UseFormula task(t, new Seen(&seen), table_->GetAllRecords(), true,
                      "UseFormula", true);
  task.Execute();
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 3}));
}

// A use task over a number field sees, record by record, what ReadRecord
// gives: values across more than one piece of the column, NULLs, deleted
// records left out, and the field left on the last record visited.
TEST_F(FormulaTaskTest, UseOverANumberFieldSeesWhatReadRecordGives) {
  BF_SHORT* f = Attach(new BF_SHORT("s", kFieldNullable));
  table_->Init();
  const uint32_t n = 70000;  // two-byte values: more than two 64 KiB pieces
  for (uint32_t i = 1; i <= n; ++i) {
    f->PutValue(int16_t(int(i % 9) - 4));
    f->SetNull(i % 5 == 0);
    table_->AddRecord(false);
  }
  // Record 32768 ends the first 64 KiB of two-byte values and 65536 ends the second, so the gaps
  // lie at the piece limits. Record 2 cuts the first run short, and losing n makes n - 1 the last
  // visit.
  for (uint32_t gone : {2u, 32768u, 32769u, 65536u, n}) {
    table_->GoToRecord(gone);
    table_->DeleteRecord(true);
  }
  struct Sight {
    uint32_t record;
    int16_t value;
    bool isNull;
  };
  class Recording : public FBL_ConstFormula {
   public:
    bool Visit(uint32_t record, const void* value, bool isNull) override {
      visits.push_back({record, *static_cast<const int16_t*>(value), isNull});
      // The visiting loops do not look at this result, so returning false for a NULL must not end
      // the walk.
      return !isNull;
    }
    std::vector<Sight> visits;
  };
  auto* seen = new Recording;
  auto* sum = new FBL_SumFormula(kTypeShort);
  {
    FBL_UseFormula use(f, seen, table_->GetAllRecords(), true);
    use.Execute();
    FBL_UseFormula add(f, sum, table_->GetAllRecords(), true);
    add.Execute();
    // Must be checked before the comparison loop below, whose ReadRecord calls move the same
    // field.
    EXPECT_EQ(f->CurrentRecord(), n - 1);
    EXPECT_EQ(f->GetValue(), int16_t(int((n - 1) % 9) - 4));
    std::vector<Sight> expect;
    double total = 0;
    std::unique_ptr<FBL_BitSet> all(table_->GetAllRecords());
    for (uint32_t r = 1; r <= n; ++r) {
      if (!all->GetBit(r)) continue;
      f->ReadRecord(r, nullptr);
      expect.push_back({r, f->GetValue(), f->IsNull()});
      if (!f->IsNull()) total += f->GetValue();
    }
    ASSERT_EQ(seen->visits.size(), expect.size());
    for (size_t k = 0; k < expect.size(); ++k) {
      ASSERT_EQ(seen->visits[k].record, expect[k].record) << k;
      ASSERT_EQ(seen->visits[k].isNull, expect[k].isNull) << k;
      ASSERT_EQ(seen->visits[k].value, expect[k].value) << k;
    }
    // The values are whole numbers from -4 to 4, so the double sum is exact in whatever order they
    // are added.
    EXPECT_EQ(sum->GetSum(), total);
  }
  // An owned array set in any order is visited in ascending order.
  auto* some = new Recording;
  auto* ids = new FBL_ArraySet(3);
  for (uint32_t r : {69999u, 5u, 40000u}) ids->AppendRecord(r);
  FBL_UseFormula use(f, some, ids, true);
  use.Execute();
  ASSERT_EQ(some->visits.size(), 3u);
  EXPECT_EQ(some->visits[0].record, 5u);
  EXPECT_TRUE(some->visits[0].isNull);
  EXPECT_EQ(some->visits[2].record, 69999u);
  // Record 40000 is NULL, as 40000 % 5 is 0, so its value is zeroed on loading. The expression
  // agrees: 40000 % 9 is 4, and 4 - 4 = 0.
  EXPECT_EQ(some->visits[1].value, int16_t(int(40000 % 9) - 4));
  // Bits past a set's count are not records, even when set.
  auto* head = new Recording;
  auto* thirteen = new FBL_BitSet(13);
  thirteen->Fill(0xFFFFFFFFu);
  FBL_UseFormula first(f, head, thirteen, true);
  first.Execute();
  // Thirteen bits need two bytes, so bits 14 to 16 exist in the buffer and the walk has to stop at
  // the count. Record 2 is visited although deleted, because the set alone decides.
  ASSERT_EQ(head->visits.size(), 13u);
  EXPECT_EQ(head->visits.back().record, 13u);
}

// Visitors that take runs of values see the same thing as visiting record
// by record: the observer is told each percentage with the field on the
// record that reached it, a stop it asks for ends the loop at that record,
// and the sum is the same to the bit.
TEST_F(FormulaTaskTest, RunsOfValuesKeepProgressStopsAndSums) {
  BF_DOUBLE* f = Attach(new BF_DOUBLE("d", kFieldNullable));
  table_->Init();
  const uint32_t n = 3000;
  for (uint32_t i = 1; i <= n; ++i) {
    f->PutValue(i * 0.1 + 1e9 / i);  // sums that depend on their order
    // The stretch 1501 to 1509 crosses from one byte of the NULL file into the next.
    f->SetNull(i % 97 == 0 || (i > 1500 && i < 1510));
    table_->AddRecord(false);
  }
  // Leaves 2999 records, so a percent is 29.99 records and the first is told at the 30th. Percent
  // 50 falls on the 1500th visit, which is record 1501, a NULL one.
  table_->GoToRecord(700);
  table_->DeleteRecord(true);

  // The plain sum, hidden from the task's run path.
  class PerRecord : public FBL_ConstFormula {
   public:
    bool Visit(uint32_t record, const void* value, bool isNull) override {
      return sum.Visit(record, value, isNull);
    }
    FBL_SumFormula sum{kTypeDouble};
  };
  struct Seen {
    uint16_t percent;
    uint32_t record;
    bool isNull;
    double value;
    // Compares the value's bytes, since == on doubles would take 0.0 and -0.0 as equal.
    bool operator==(const Seen& o) const {
      return percent == o.percent && record == o.record && isNull == o.isNull &&
             std::memcmp(&value, &o.value, 8) == 0;
    }
  };
  class Watch : public FBL_TaskObserver {
   public:
    Watch(BF_DOUBLE* f, FBL_Task* t, uint16_t stopAt)
        : field(f), task(t), stopAt(stopAt) {}
    void Progress(uint16_t percent) override {
      seen.push_back({percent, field->CurrentRecord(), field->IsNull(),
                      field->GetValue()});
      // The request arrives inside the progress count, and the loop tests for a stop right after
      // it, before the next record is loaded.
      if (percent == stopAt) task->SetState(FBL_Task::kStopRequested);
    }
    BF_DOUBLE* field;
    FBL_Task* task;
    uint16_t stopAt;
    std::vector<Seen> seen;
  };
  // The first percentage told is 1, so 0 never matches and that pass runs to the end.
  for (uint16_t stopAt : {uint16_t(0), uint16_t(37), uint16_t(51)}) {
    SCOPED_TRACE(stopAt);
    auto* runs = new FBL_SumFormula(kTypeDouble);
    auto* plain = new PerRecord;
    FBL_UseFormula a(f, runs, table_->GetAllRecords(), true);
    FBL_UseFormula b(f, plain, table_->GetAllRecords(), true);
    Watch wa(f, &a, stopAt), wb(f, &b, stopAt);
    a.SetObserver(&wa, false);
    b.SetObserver(&wb, false);
    a.Execute();
    // Kept now because the second task moves the same field.
    const uint32_t endA = f->CurrentRecord();
    b.Execute();
    EXPECT_EQ(f->CurrentRecord(), endA);
    EXPECT_TRUE(wa.seen == wb.seen);
    // A stop at 37 leaves the entries 1 to 37 and no closing calls. The full pass has 100 entries
    // from the loop plus the closing 100 and 200.
    EXPECT_EQ(wa.seen.size(), stopAt ? size_t(stopAt) : size_t(102));
    const double x = runs->GetSum(), y = plain->sum.GetSum();
    EXPECT_EQ(std::memcmp(&x, &y, 8), 0) << x << " " << y;
  }
}
