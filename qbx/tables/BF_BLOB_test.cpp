#include "qbx/tables/BF_BLOB.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "qbx/foundation/FBL_BLOBFile.h"
#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/tables/FBL_DisplayLength.h"
#include "qbx/tables/FBL_FieldFiles.h"
#include "qbx/tables/F_ID.h"
#include "qbx/tables/BF_STRING.h"
#include "qbx/tables/FBL_FieldFactory.h"
#include "qbx/tables/TablesTestSupport.h"

namespace {

class BlobTest : public TableFixture {
 protected:
  std::string Read(BF_BLOB* b) {
    std::string s(b->GetDataLength(), '\0');
    b->ReadData(s.data(), uint32_t(s.size()), 0);
    return s;
  }
};

}  // namespace

TEST(BlobField, FlagsAndSegmentSize) {
  BF_BLOB b("b", kFieldIndexed | kFieldUnique | kFieldNullable);
  EXPECT_EQ(b.GetFlags(), kFieldStored);
  b.SetFlags(kFieldIndexed | kFieldUnique | kFieldNullable, false);
  EXPECT_EQ(b.GetFlags(), kFieldStored);
  b.SetSegmentSize(100, false);
  EXPECT_EQ(b.SegmentSize(), 128u);
  EXPECT_EQ(b.TextLength(), 2147483647u);
  // Buffers for the text form are sized by the display length instead.
  F_ID id("id");
  BF_DOUBLE d("d");
  EXPECT_EQ(FBL_DisplayLength(&b), 65535u);
  EXPECT_EQ(FBL_DisplayLength(&id), 65535u);
  EXPECT_EQ(FBL_DisplayLength(&d), d.TextLength());
  FBL_RegisterTextFieldMakers();
  std::unique_ptr<FBL_BaseField> made(CreateFieldOfType("m", kTypeBLOB));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Type(), kTypeBLOB);
}

TEST_F(BlobTest, DataIsWrittenReadAndFreed) {
  BF_BLOB* b = Attach(new BF_BLOB("b"));
  table_->Init();
  std::string bytes(3000, 'x');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char('a' + i % 26);
  EXPECT_TRUE(b->IsNull());
  b->WriteData(bytes.data(), 3000, 0);
  EXPECT_NE(b->Reference(), 0u);
  EXPECT_FALSE(b->IsNull());
  EXPECT_EQ(b->GetDataLength(), 3000u);
  table_->AddRecord(false);
  ASSERT_TRUE(table_->GoToRecord(1));
  EXPECT_EQ(Read(b), bytes);
  FBL_BLOBFile* file = b->BlobFile();
  file->Open();
  b->DeleteData();
  EXPECT_TRUE(b->IsNull());
  // The record still holds the value until it is written.
  EXPECT_GT(file->SegmentCount(), 0u);
  ASSERT_TRUE(table_->GoToRecord(1));
  EXPECT_EQ(Read(b), bytes);
  b->DeleteData();
  table_->UpdateRecord(false);
  EXPECT_EQ(file->SegmentCount(), 0u);

  // An empty write frees the old segments instead of leaving them behind.
  b->WriteData(bytes.data(), 3000, 0);
  const uint32_t used = file->SegmentCount();
  EXPECT_GT(used, 0u);
  b->WriteData(nullptr, 0, 0);
  EXPECT_EQ(b->Reference(), 0u);
  EXPECT_EQ(file->SegmentCount(), 0u);

  b->WriteData("abc", 3, 0);
  b->SetDataLength(0);
  EXPECT_TRUE(b->IsNull());
  file->Close();
}

TEST_F(BlobTest, AssignmentCopiesSharesOrClears) {
  BF_BLOB* a = Attach(new BF_BLOB("a"));
  BF_BLOB* b = Attach(new BF_BLOB("b"));
  BF_DOUBLE* d = Attach(new BF_DOUBLE("d"));
  table_->Init();
  d->PutValue(2.5);
  a->AssignFrom(d);
  EXPECT_EQ(Read(a), "2.5");  // text form, no terminating zero

  b->AssignFrom(a);
  EXPECT_NE(b->BlobFile(), a->BlobFile());  // its own copy in its own file
  EXPECT_EQ(Read(b), "2.5");

  FBL_RegisterTextFieldMakers();
  std::unique_ptr<FBL_BaseField> clone(FBL_CloneField(a, nullptr, 0));
  auto* c = static_cast<BF_BLOB*>(clone.get());
  c->AssignFrom(a);
  EXPECT_EQ(c->Reference(), a->Reference());

  // A NULL source leaves no reference to the old value behind.
  BF_BLOB empty("e");
  b->AssignFrom(&empty);
  EXPECT_EQ(b->Reference(), 0u);
  EXPECT_TRUE(b->IsNull());
}

TEST_F(BlobTest, FindNullsGivesExistingRecordsWithoutValue) {
  BF_BLOB* b = Attach(new BF_BLOB("b"));
  table_->Init();
  for (int i = 0; i < 4; ++i) {
    if (i % 2)
      b->WriteData("v", 1, 0);
    else
      b->SetReference(0);
    table_->AddRecord(false);
  }
  ASSERT_TRUE(table_->GoToRecord(3));
  table_->DeleteRecord(true);
  std::unique_ptr<FBL_BitSet> nulls(b->FindNulls());
  std::vector<uint32_t> ids;
  for (uint32_t i = 1; i <= nulls->GetBitCount(); ++i)
    if (nulls->GetBit(i)) ids.push_back(i);
  EXPECT_EQ(ids, (std::vector<uint32_t>{1}));
}

// A value lets go of its segments when it is replaced or set to NULL, but
// never while a record still refers to them: a record added from a loaded
// one shares its value, and a record keeps its value until it is written.
TEST_F(BlobTest, SpaceIsGivenBackOnceNoRecordRefersToIt) {
  BF_BLOB* b = Attach(new BF_BLOB("b"));
  table_->Init();
  const std::string one(3000, '1'), two(2500, '2'), three(5000, '3');
  b->WriteData(one.data(), uint32_t(one.size()), 0);
  table_->AddRecord(false);  // 1
  table_->AddRecord(false);  // 2: loaded and added, shares 1's value
  table_->ClearFieldValues();
  b->WriteData(two.data(), uint32_t(two.size()), 0);
  table_->AddRecord(false);  // 3
  FBL_BLOBFile* file = b->BlobFile();
  fbl_files::OpenGuard guard(file);
  auto segments = [&] { return file->SegmentCount(); };
  const uint32_t both = segments();

  // Record 2 lets go of the shared value: 1 keeps it.
  ASSERT_TRUE(table_->GoToRecord(2));
  b->WriteData(nullptr, 0, 0);
  table_->UpdateRecord(false);
  EXPECT_EQ(segments(), both);
  // Set to NULL and not written: the record keeps its value.
  ASSERT_TRUE(table_->GoToRecord(1));
  b->DeleteData();
  ASSERT_TRUE(table_->GoToRecord(3));
  ASSERT_TRUE(table_->GoToRecord(1));
  EXPECT_EQ(Read(b), one);
  // Replaced and written: the old value's segments go back.
  b->WriteData(nullptr, 0, 0);
  b->WriteData(three.data(), uint32_t(three.size()), 0);
  table_->UpdateRecord(false);
  // At most the value written and the one it replaces, besides record 3's.
  const uint32_t bound = 2 * file->SegmentsFor(5000) + file->SegmentsFor(2500);
  for (int i = 0; i < 50; ++i) {
    b->WriteData(nullptr, 0, 0);
    b->WriteData(three.data(), uint32_t(three.size()), 0);
    table_->UpdateRecord(false);
    ASSERT_LE(segments(), bound) << i;
  }
  EXPECT_EQ(Read(b), three);
  // A record deleted gives its value back with the flush that writes it
  // gone; 3 still reads the same.
  table_->DeleteRecord(true);
  table_->Flush();
  ASSERT_TRUE(table_->GoToRecord(3));
  EXPECT_EQ(Read(b), two);
  // Every free segment is taken again: the file holds the two live values.
  table_->ClearFieldValues();
  b->WriteData(three.data(), uint32_t(three.size()), 0);
  table_->AddRecord(false);
  EXPECT_EQ(segments(), file->SegmentsFor(2500) + file->SegmentsFor(5000));
  ASSERT_TRUE(table_->GoToRecord(2));
  EXPECT_TRUE(b->IsNull());
}

// Replacing every record's value and deleting every record read the column
// once to count the shared values, not once a record.
TEST_F(BlobTest, UpdatesAndDeletesReadTheColumnOnce) {
  BF_BLOB* b = Attach(new BF_BLOB("b"));
  table_->Init();
  constexpr uint32_t kRecords = 3000;
  const std::string one(100, '1'), two(150, '2');
  for (uint32_t i = 0; i < kRecords; ++i) {
    table_->ClearFieldValues();
    b->WriteData(one.data(), uint32_t(one.size()), 0);
    table_->AddRecord(false);
  }
  FBL_BLOBFile* file = b->BlobFile();
  fbl_files::OpenGuard guard(file);
  const uint64_t before = BF_BLOB::HolderReads();
  for (uint32_t id = 1; id <= kRecords; ++id) {
    ASSERT_TRUE(table_->GoToRecord(id));
    b->WriteData(nullptr, 0, 0);
    b->WriteData(two.data(), uint32_t(two.size()), 0);
    table_->UpdateRecord(false);
  }
  // The records' values and the one freed last, taken again next.
  EXPECT_LE(file->SegmentCount(), (kRecords + 1) * file->SegmentsFor(150));
  ASSERT_TRUE(table_->GoToRecord(kRecords / 2));
  EXPECT_EQ(Read(b), two);
  ASSERT_TRUE(table_->GoToRecord(1));
  while (table_->RecordCount() > 0) table_->DeleteRecord(true);
  EXPECT_LE(BF_BLOB::HolderReads() - before, kRecords);
  table_->Flush();
  EXPECT_EQ(file->SegmentCount(), 0u);
}

// Records that share a value (a loaded record added again) free it with
// the last of them, and read it until then, whether the count was kept
// since before they were added or counted again after a reopen.
TEST_F(BlobTest, SharedValueIsFreedWithItsLastRecord) {
  BF_BLOB* b = Attach(new BF_BLOB("b"));
  table_->Init();
  const std::string shared(3000, 's'), own(700, 'o');
  b->WriteData(own.data(), uint32_t(own.size()), 0);
  table_->AddRecord(false);  // 1
  // Its value replaced: the count is made here and kept from now on.
  b->WriteData(nullptr, 0, 0);
  b->WriteData(own.data(), uint32_t(own.size()), 0);
  table_->UpdateRecord(false);
  table_->ClearFieldValues();
  b->WriteData(shared.data(), uint32_t(shared.size()), 0);
  table_->AddRecord(false);  // 2
  table_->AddRecord(false);  // 3, 4: the loaded record added again
  table_->AddRecord(false);
  FBL_BLOBFile* file = b->BlobFile();
  fbl_files::OpenGuard guard(file);
  const uint32_t segments = file->SegmentCount();
  const uint32_t freeHead = file->FirstFreeSegment();
  const uint32_t order[] = {3, 2, 4};
  for (uint32_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(table_->GoToRecord(order[i]));
    table_->DeleteRecord(true);
    if (i == 0) {
      table_->Close();
      table_->Open();
    }
    // A value that a flush covered is freed by the next flush.
    db_.Flush();
    for (uint32_t k = i + 1; k < 3; ++k) {
      ASSERT_TRUE(table_->GoToRecord(order[k]));
      EXPECT_EQ(Read(b), shared) << i;
    }
    // Freed, the value's segments go on the free list.
    EXPECT_EQ(file->FirstFreeSegment() != freeHead, i == 2) << i;
  }
  ASSERT_TRUE(table_->GoToRecord(1));
  EXPECT_EQ(Read(b), own);
  // The freed segments are taken again.
  table_->ClearFieldValues();
  b->WriteData(shared.data(), uint32_t(shared.size()), 0);
  table_->AddRecord(false);
  EXPECT_EQ(file->SegmentCount(), segments);
}

namespace {

// A database of one table with a BLOB field, in the one-file or the
// four-file layout; the copy's files are what a crash leaves: the bytes
// written to the files so far, nothing of the cache.
struct BlobDataBase {
  BlobDataBase(const std::string& path, uint32_t fileCount)
      : path_(path), fileCount_(fileCount) {
    db.Create(path.c_str(), 1024, fileCount);
    Attach();
  }
  explicit BlobDataBase(const std::string& path) : path_(path) {
    db.Open(path.c_str());
    Attach();
  }
  ~BlobDataBase() {
    table.reset();
    db.Close();
  }
  void Attach() {
    table = std::make_unique<FBL_Table>(
        &db, FBL_MakeFileId(1, FBL_FileIdHighHalf(3, 0)));
    blob = new BF_BLOB("b");
    blob->AttachToTable(table.get(), true);
    table->Init();
  }
  // path and to end in ".qdb"; the other files of the layout beside them.
  void CopyFilesTo(const std::string& to) const {
    const std::string from = path_.substr(0, path_.size() - 4);
    for (const char* ext : {".qdb", ".dat", ".ind", ".blb"}) {
      if (!std::filesystem::exists(from + ext)) continue;
      std::filesystem::copy_file(from + ext, to.substr(0, to.size() - 4) + ext);
    }
  }
  void Put(const std::string& bytes) {
    blob->WriteData(bytes.data(), uint32_t(bytes.size()), 0);
  }
  std::string Read() {
    std::string s(blob->GetDataLength(), '\0');
    blob->ReadData(s.data(), uint32_t(s.size()), 0);
    return s;
  }
  uint64_t BlobFileLength() {
    fbl_files::OpenGuard guard(blob->BlobFile());
    return blob->BlobFile()->Length();
  }

  std::string path_;
  uint32_t fileCount_ = 0;
  FBL_DataBase db;
  std::unique_ptr<FBL_Table> table;
  BF_BLOB* blob = nullptr;
};

std::string Bytes(uint32_t n, int seed) {
  std::string b(n, '\0');
  for (uint32_t i = 0; i < n; ++i) b[i] = char(seed + i * 13 + (i >> 9));
  return b;
}

}  // namespace

// A record flushed with a value, then set to NULL, replaced or deleted and
// saved, with the files copied before the next flush as a crash leaves
// them: the copy reads the record as its old value, its new one or NULL,
// the other record as flushed, and takes new values and deletes.
TEST_F(BlobTest, CrashBeforeTheNextFlushLeavesOldOrNewValues) {
#ifdef _WIN32
  // The database's files are open without sharing: no copy while it runs.
  // The crash copies of the disk-failure sweep end a child process instead.
  GTEST_SKIP();
#endif
  enum { kNull, kNullThenNew, kReplace, kShorter, kDelete };
  const std::string old = Bytes(250 * 1024, 1), other = Bytes(3000, 2);
  const std::string fresh = Bytes(100 * 1024, 3), small = Bytes(3 * 1024, 4);
  for (uint32_t files : {1u, 4u}) {
    for (int how : {kNull, kNullThenNew, kReplace, kShorter, kDelete}) {
      SCOPED_TRACE(std::to_string(files) + " file(s), workload " +
                   std::to_string(how));
      const std::string name = std::to_string(files * 10 + uint32_t(how)) + "w";
      const std::string copy = Path(name + "c.qdb");
      std::vector<std::string> allowed = {old, ""};
      {
        BlobDataBase w(Path(name + ".qdb"), files);
        // The changed value is the last in the file: freeing it cuts the
        // file.
        w.Put(other);
        w.table->AddRecord(false);  // 1
        w.table->ClearFieldValues();
        w.Put(old);
        w.table->AddRecord(false);  // 2
        // Record 3 has no value; the table does not shrink when 2 goes.
        w.table->ClearFieldValues();
        w.table->AddRecord(false);
        w.db.Flush();
        ASSERT_TRUE(w.table->GoToRecord(2));
        if (how == kDelete) {
          w.table->DeleteRecord(true);
        } else {
          if (how == kNull || how == kNullThenNew) w.blob->DeleteData();
          if (how == kNullThenNew || how == kReplace) {
            w.Put(fresh);
            allowed.push_back(fresh);
          }
          if (how == kShorter) {
            w.Put(small);
            allowed.push_back(small);
          }
          w.table->UpdateRecord(false);
        }
        w.CopyFilesTo(copy);
      }
      BlobDataBase c(copy);
      if (c.table->GoToRecord(2)) {
        std::string got;
        try {
          got = c.Read();
        } catch (const xFBL_Exception& e) {
          FAIL() << "record 2 unreadable: " << e.GetCode();
        }
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), got),
                  allowed.end());
      }
      ASSERT_TRUE(c.table->GoToRecord(1));
      EXPECT_EQ(c.Read(), other);
      // The copy takes new values and deletes.
      for (int i = 0; i < 5; ++i) {
        c.table->ClearFieldValues();
        c.Put(Bytes(100 * 1024, 10 + i));
        c.table->AddRecord(false);
      }
      EXPECT_EQ(c.Read(), Bytes(100 * 1024, 14));
      c.table->DeleteRecord(true);
      ASSERT_TRUE(c.table->GoToRecord(1));
      EXPECT_EQ(c.Read(), other);
      c.db.Flush();
    }
  }
}

// Values written into the buffer and let go before any record held them
// are given back at once: after SetBlank, after moving to another record,
// or when written again after SetBlank; 300 rounds of 100 KiB keep the
// BLOB file at its size after the first.
TEST_F(BlobTest, AbandonedValuesAreGivenBackAtOnce) {
  enum { kBlankWriteBlank, kWriteThenGoTo, kWriteBlankWrite };
  for (int how : {kBlankWriteBlank, kWriteThenGoTo, kWriteBlankWrite}) {
    SCOPED_TRACE(how);
    BlobDataBase w(Path(std::to_string(how) + "a.qdb"), 1);
    w.Put(Bytes(3000, 1));
    w.table->AddRecord(false);
    w.table->ClearFieldValues();
    w.Put(Bytes(5000, 2));
    w.table->AddRecord(false);
    w.db.Flush();
    uint64_t first = 0;
    for (int round = 0; round < 300; ++round) {
      const std::string value = Bytes(100 * 1024, round);
      if (how == kWriteThenGoTo) {
        ASSERT_TRUE(w.table->GoToRecord(1));
        w.blob->DeleteData();
        w.Put(value);
        ASSERT_TRUE(w.table->GoToRecord(2));
      } else {
        w.table->ClearFieldValues();
        w.Put(value);
        if (how == kBlankWriteBlank) w.table->ClearFieldValues();
      }
      if (round % 50 == 0) w.db.Flush();
      if (round == 0) first = w.BlobFileLength();
    }
    EXPECT_LE(w.BlobFileLength(), 2 * first);
    ASSERT_TRUE(w.table->GoToRecord(1));
    EXPECT_EQ(w.Read(), Bytes(3000, 1));
    ASSERT_TRUE(w.table->GoToRecord(2));
    EXPECT_EQ(w.Read(), Bytes(5000, 2));
  }
}
