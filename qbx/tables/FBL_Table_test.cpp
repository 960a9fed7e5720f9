#include "qbx/tables/FBL_Table.h"

#include <memory>

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_EmbededFile.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/os/OS_File.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/FBL_TableFile.h"
#include "qbx/tables/TablesTestSupport.h"

namespace {

constexpr uint64_t kTableId = FBL_MakeFileId(1, FBL_FileIdHighHalf(3, 0));

class TableTest : public TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    db_.Create(Path("t.qdb").c_str(), 4096, 2);
    MakeTable();
  }

  void TearDown() override {
    table_.reset();
    db_.Close();
    TablesTest::TearDown();
  }

  void MakeTable() {
    table_ = std::make_unique<FBL_Table>(&db_, kTableId);
    value_ = new BF_LONG("value");
    value_->AttachToTable(table_.get(), true);
    table_->Init();
  }

  void Add(int32_t v) {
    value_->PutValue(v);
    table_->AddRecord(false);
  }

  uint32_t ColumnLength() { return value_->Descriptor()->Column()->Length(); }

  FBL_DataBase db_;
  std::unique_ptr<FBL_Table> table_;
  BF_LONG* value_ = nullptr;
};

}  // namespace

TEST_F(TableTest, NewRecordFillsTheLowestHole) {
  Add(10);
  Add(20);
  Add(30);
  ASSERT_TRUE(table_->GoToRecord(2));
  table_->DeleteRecord(false);
  EXPECT_EQ(table_->CurrentRecord(), 3u);  // the next existing record
  EXPECT_EQ(value_->GetValue(), 30);
  // Not before a flush has written the hole's cleared bit: the new values
  // would reach the disk before it.
  Add(40);
  EXPECT_EQ(table_->CurrentRecord(), 4u);
  db_.Flush();
  Add(21);
  EXPECT_EQ(table_->CurrentRecord(), 2u);
  EXPECT_EQ(table_->RecordCount(), 4u);
  EXPECT_EQ(table_->LastRecordId(), 4u);
  ASSERT_TRUE(table_->GoToRecord(2));
  EXPECT_EQ(value_->GetValue(), 21);
}

TEST_F(TableTest, DeletingTheLastRecordTrimsTheFiles) {
  Add(1);
  Add(2);
  Add(3);
  ASSERT_TRUE(table_->GoToRecord(3));
  table_->DeleteRecord(false);
  EXPECT_EQ(table_->RecordCount(), 2u);
  EXPECT_EQ(table_->LastRecordId(), 2u);
  EXPECT_EQ(ColumnLength(), 8u);
  EXPECT_EQ(table_->CurrentRecord(), 2u);
  EXPECT_EQ(value_->GetValue(), 2);

  // With a hole below: the new last id is the record before the hole.
  ASSERT_TRUE(table_->GoToRecord(1));
  table_->DeleteRecord(false);
  ASSERT_TRUE(table_->GoToRecord(2));
  table_->DeleteRecord(false);
  EXPECT_EQ(table_->RecordCount(), 0u);
  EXPECT_EQ(table_->LastRecordId(), 0u);
  EXPECT_EQ(ColumnLength(), 0u);
  EXPECT_EQ(table_->CurrentRecord(), 0u);
  EXPECT_FALSE(table_->FirstRecord());
}

TEST_F(TableTest, Navigation) {
  for (int32_t v : {1, 2, 3, 4}) Add(v);
  ASSERT_TRUE(table_->GoToRecord(2));
  table_->DeleteRecord(false);

  ASSERT_TRUE(table_->FirstRecord());
  EXPECT_EQ(value_->GetValue(), 1);
  ASSERT_TRUE(table_->NextRecord());
  EXPECT_EQ(table_->CurrentRecord(), 3u);
  ASSERT_TRUE(table_->NextRecord());
  EXPECT_FALSE(table_->NextRecord());  // on the last: stays
  EXPECT_EQ(table_->CurrentRecord(), 4u);
  ASSERT_TRUE(table_->PrevRecord());
  EXPECT_EQ(table_->CurrentRecord(), 3u);
  ASSERT_TRUE(table_->PrevRecord());
  EXPECT_EQ(table_->CurrentRecord(), 1u);
  EXPECT_FALSE(table_->PrevRecord());
  ASSERT_TRUE(table_->LastRecord());
  EXPECT_EQ(value_->GetValue(), 4);

  EXPECT_FALSE(table_->GoToRecord(2));  // deleted
  EXPECT_FALSE(table_->GoToRecord(99));
  EXPECT_EQ(table_->CurrentRecord(), 4u);
  EXPECT_FALSE(table_->GoToRecord(0));
  EXPECT_EQ(table_->CurrentRecord(), 0u);

  // The first record already current is not read again.
  ASSERT_TRUE(table_->FirstRecord());
  value_->PutValue(77);
  ASSERT_TRUE(table_->FirstRecord());
  EXPECT_EQ(value_->GetValue(), 77);
}

TEST_F(TableTest, UpdateWritesChangedFieldsAndSurvivesReopen) {
  Add(5);
  Add(6);
  ASSERT_TRUE(table_->GoToRecord(1));
  value_->PutValue(55);
  table_->UpdateRecord(true);
  table_->Flush();
  table_.reset();
  db_.Close();

  db_.Open(Path("t.qdb").c_str());
  MakeTable();
  EXPECT_EQ(table_->RecordCount(), 2u);
  ASSERT_TRUE(table_->FirstRecord());
  EXPECT_EQ(value_->GetValue(), 55);
  ASSERT_TRUE(table_->NextRecord());
  EXPECT_EQ(value_->GetValue(), 6);
}

TEST_F(TableTest, AllRecordsAndTruncate) {
  for (int32_t v : {1, 2, 3}) Add(v);
  ASSERT_TRUE(table_->GoToRecord(2));
  table_->DeleteRecord(true);
  std::unique_ptr<FBL_BitSet> all(table_->GetAllRecords());
  EXPECT_EQ(all->Count(), 2u);
  EXPECT_TRUE(all->GetBit(1));
  EXPECT_FALSE(all->GetBit(2));
  EXPECT_TRUE(all->GetBit(3));

  table_->Truncate();
  EXPECT_EQ(table_->RecordCount(), 0u);
  EXPECT_EQ(ColumnLength(), 0u);
  Add(9);
  EXPECT_EQ(table_->CurrentRecord(), 1u);
}

TEST_F(TableTest, Locks) {
  Add(1);
  Add(2);
  // The client's own thread locks with a real, non-zero id.
  EXPECT_TRUE(table_->LockRecord(1));
  EXPECT_TRUE(table_->LockRecord(1));
  EXPECT_NE(table_->GetRecordLock(1), 0);
  EXPECT_TRUE(table_->CanModifyRecord(1));
  EXPECT_EQ(table_->GetRecordLock(2), 0);
  try {
    table_->UnlockRecord(2);
    ADD_FAILURE() << "unlocked a record nobody holds";
  } catch (const xFBL_Exception& e) {
    EXPECT_EQ(e.GetCode(), static_cast<int32_t>(kFBL_ErrBadArgument));
  }
  table_->UnlockRecord(1);
  EXPECT_EQ(table_->GetRecordLock(1), 0);

  // A record added after the locks file exists starts unlocked.
  Add(3);
  EXPECT_EQ(table_->GetRecordLock(3), 0);
}

TEST_F(TableTest, ARecordLockedByAnotherThreadIsLeftAlone) {
  Add(1);
  Add(2);
  ASSERT_TRUE(table_->LockRecord(1));
  // Another kernel thread (id 5) holds record 2.
  FBL_UShortFile* locks = table_->BitmapFile()->LocksFile();
  ASSERT_NE(locks, nullptr);
  uint16_t other = 5;
  locks->SetPosition(2);
  locks->Write(&other, 2);

  EXPECT_FALSE(table_->CanModifyRecord(2));
  EXPECT_FALSE(table_->LockRecord(2));
  ASSERT_TRUE(table_->GoToRecord(2));
  value_->PutValue(99);
  table_->UpdateRecord(true);
  table_->DeleteRecord(false);
  EXPECT_EQ(table_->RecordCount(), 2u);
  ASSERT_TRUE(table_->GoToRecord(2));
  EXPECT_EQ(value_->GetValue(), 2);
  EXPECT_THROW(table_->UnlockRecord(2), xFBL_Exception);

  // Forced deletion ignores the lock.
  table_->DeleteRecord(true);
  EXPECT_EQ(table_->RecordCount(), 1u);
}

// A record-bitmap header that counts more records than its last id, or a
// last id past the bitmap's bits (damage, or a flush the disk cut short
// after the header), never sizes a search past the bits: the table opens
// with the count and last id the bits on disk give.
TEST_F(TableTest, DamagedBitmapHeaderIsBoundByTheBits) {
  for (int i = 0; i < 3; ++i) Add(i);  // header {3, 3}, one bit byte
  table_->Close();
  struct {
    uint32_t count, last, expectLast;
  } cases[] = {
      {3, 8, 8},  // the last bit of the one byte: a valid header
      {3, 9, 3}, {4, 3, 3}, {0xFFFFFFFFu, 0xFFFFFFFFu, 3}, {3, 3, 3},
  };
  FBL_DataBaseFile* bitmap = table_->BitmapFile();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last);
    bitmap->Open();
    uint32_t words[2] = {c.count, c.last};
    bitmap->SetPosition(0);
    bitmap->Write(words, 8);
    bitmap->Close();
    ASSERT_NO_THROW(table_->Open());
    EXPECT_EQ(table_->RecordCount(), 3u);
    EXPECT_EQ(table_->LastRecordId(), c.expectLast);
    std::unique_ptr<FBL_BitSet> all(table_->GetAllRecords());
    EXPECT_LE(all->GetBitCount(), 8u);
    table_->Close();
    EXPECT_FALSE(bitmap->IsOpen());
  }
}

// Close on a full disk: the records added since the last flush cannot be
// written; Close says so, and still closes the bitmap and every field.
// Flushing a closed table is an error, not a crash.
TEST_F(TableTest, CloseOnAFullDiskReportsItAndClosesEveryFile) {
  auto* second = new BF_LONG("second");
  table_.reset();
  table_ = std::make_unique<FBL_Table>(&db_, kTableId + 1);
  value_ = new BF_LONG("value");
  value_->AttachToTable(table_.get(), true);
  second->AttachToTable(table_.get(), true);
  table_->Init();
  for (int32_t v = 0; v < 300; ++v) {
    second->PutValue(v);
    Add(v);
  }
  os::SetWriteFaultForTest(1, true);
  EXPECT_THROW(table_->Close(), xFBL_Exception);
  os::SetWriteFaultForTest(0, false);
  EXPECT_FALSE(table_->IsOpened());
  EXPECT_FALSE(table_->BitmapFile()->IsOpen());
  EXPECT_FALSE(value_->Descriptor()->Column()->IsOpen());
  EXPECT_FALSE(second->Descriptor()->Column()->IsOpen());
  EXPECT_THROW(table_->Flush(), xFBL_Exception);
  FBL_Table unbound;
  EXPECT_THROW(unbound.Flush(), xFBL_Exception);
  // What the full disk refused is reported by the database's next flush
  // too, once.
  EXPECT_THROW(db_.Flush(), xFBL_Exception);
  EXPECT_NO_THROW(db_.Flush());
}
