/*
 * Runs the deletion task over all records of one object and checks what an observer sees and which
 * records remain. The fixture owns the database and the object in it; the recorder notes each
 * percentage and can ask the task to stop at a chosen one. Locked records are tried with and
 * without an active kernel thread.
 */
#include "qbx/objects/OBL_DeleteRecords.h"

#include <memory>
#include <vector>

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_Thread.h"
#include "qbx/objects/ObjectsTestSupport.h"

namespace {

class Recorder : public FBL_TaskObserver {
 public:
  void Progress(uint16_t percent) override {
    seen.push_back(percent);
    // Progress starts at 1, so the default stopAt of 0 never stops a run.
    if (task && percent == stopAt) task->SetState(FBL_Task::kStopRequested);
  }
  std::vector<uint16_t> seen;
  FBL_Task* task = nullptr;
  uint16_t stopAt = 0;
};

class DeleteRecordsTest : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    db_.Create(Path("d.qdb").c_str(), 4096, 2);
    object_ = MakeObject(db_, "A");
  }
  void TearDown() override {
    db_.Close();
    ObjectsTest::TearDown();
  }
  void Add(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) object_->AddRecord();
  }
  // Runs the task over all records; the recorder sees its progress.
  void Run(Recorder& r, std::vector<uint32_t>* states = nullptr) {
    // The task owns the record set and deletes it at the end of this call.
    OBL_DeleteRecords task(object_, object_->GetAllRecords(), true, nullptr);
    EXPECT_STREQ(task.GetName().c_str(), "DeleteRecords");
    task.SetObserver(&r, false);
    r.task = &task;
    task.Execute();
    if (states) states->push_back(task.GetState());
  }

  OBL_DataBase db_;
  OBL_BaseObject* object_ = nullptr;
};

std::vector<uint16_t> OneTo(uint16_t n, bool ends) {
  std::vector<uint16_t> v;
  for (uint16_t i = 1; i <= n; ++i) v.push_back(i);
  if (ends) {
    v.push_back(100);
    v.push_back(200);
  }
  return v;
}

TEST_F(DeleteRecordsTest, ProgressSequences) {
  struct Case {
    uint32_t records;
    std::vector<uint16_t> expected;
  };
  const Case cases[] = {
      {0, {}},                 // nothing to delete, nothing reported
      {10, OneTo(10, true)},   // one percent a record below 100
      {100, OneTo(99, true)},  // the hundredth threshold is not exceeded
      {250, OneTo(99, true)},
  };
  // The cases share one object, so each must leave it empty for the next count to be right.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    Add(c.records);
    Recorder r;
    std::vector<uint32_t> states;
    Run(r, &states);
    EXPECT_EQ(r.seen, c.expected);
    EXPECT_EQ(states, std::vector<uint32_t>{FBL_Task::kFinished});
    EXPECT_EQ(object_->RecordCount(), 0u);
  }
}

TEST_F(DeleteRecordsTest, AStopRequestEndsAfterTheCurrentRecord) {
  Add(10);
  Recorder r;
  r.stopAt = 3;
  Run(r);
  // Ten records give a step of 0.1, so the third record reports 3. The stop is seen right after
  // it: 3 deleted, 7 left, and no closing 100 and 200.
  EXPECT_EQ(r.seen, OneTo(3, false));
  EXPECT_EQ(object_->RecordCount(), 7u);
}

TEST_F(DeleteRecordsTest, LockedRecordsAreSkippedAndMarkedInTheKernelThread) {
  Add(4);
  ASSERT_TRUE(object_->OwnTable()->LockRecord(2));
  FBL_Thread thread(0, FBL_Thread::kModeNoThread);
  thread.SetActive(true);
  Recorder r;
  Run(r);
  thread.SetActive(false);
  EXPECT_EQ(object_->RecordCount(), 1u);
  ASSERT_TRUE(object_->FirstRecord());
  EXPECT_EQ(object_->CurrentRecord(), 2u);
  // The marks are still there after the task is gone, because the thread holds the set.
  ASSERT_NE(thread.GetSkippedRecords(), nullptr);
  EXPECT_EQ(thread.GetSkippedRecords()->Count(), 1u);
  EXPECT_TRUE(thread.GetSkippedRecords()->GetBit(2));
  // Without a kernel thread the locked record is skipped all the same.
  Recorder again;
  // The lock on record 2 still stands, so this run finds that one record and leaves it.
  Run(again);
  EXPECT_EQ(object_->RecordCount(), 1u);
}

}  // namespace
