#include "qbx/tables/FBL_DataBase.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/os/OS_File.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/FBL_IndexedTable.h"
#include "qbx/tables/FBL_SM.h"
#include "qbx/tables/FBL_SecondaryIndex.h"
#include "qbx/tables/FBL_TableFile.h"
#include "qbx/tables/TestChild.h"
#include "qbx/tables/TablesTestSupport.h"

namespace {

class DataBaseTest : public TablesTest {};

uint32_t SegmentSizeOnDisk(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char h[12] = {};
  in.read(reinterpret_cast<char*>(h), sizeof h);
  return h[8] | h[9] << 8 | h[10] << 16 | static_cast<uint32_t>(h[11]) << 24;
}

uint32_t VersionWordOnDisk(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char h[8] = {};
  in.read(reinterpret_cast<char*>(h), sizeof h);
  return h[4] | h[5] << 8 | h[6] << 16 | static_cast<uint32_t>(h[7]) << 24;
}

// Counts SaveSchema calls through the schema-writing slot.
class CountingDataBase : public FBL_DataBase {
 public:
  void WriteSchema(FBL_FileStream*) override { ++writes; }
  int writes = 0;
};

}  // namespace

TEST_F(DataBaseTest, OneFileHoldsEverything) {
  CountingDataBase db;
  db.Create(Path("x.qdb").c_str(), 8192, 1);
  EXPECT_EQ(db.writes, 1);  // the first schema
  EXPECT_EQ(db.MainFile(), db.DescriptionFile());
  EXPECT_EQ(db.IndexContainer(false), db.DescriptionFile());
  EXPECT_EQ(db.BlobContainer(), db.DescriptionFile());
  EXPECT_EQ(db.FileCount(), 1u);
  db.Close();
  EXPECT_TRUE(FileExists("x.qdb"));
  EXPECT_FALSE(FileExists("x.dat"));
  EXPECT_FALSE(FileExists("x.ind"));
  EXPECT_EQ(SegmentSizeOnDisk(Path("x.qdb")), 8192u);
}

TEST_F(DataBaseTest, FourFilesMakeTheBlobContainerOnFirstUse) {
  FBL_DataBase db;
  db.Create(Path("x").c_str(), 8192, 4);
  EXPECT_TRUE(FileExists("x.qdb"));
  EXPECT_TRUE(FileExists("x.dat"));
  EXPECT_TRUE(FileExists("x.ind"));
  EXPECT_FALSE(FileExists("x.blb"));
  FBL_DataFile* blob = db.BlobContainer();
  ASSERT_NE(blob, nullptr);
  EXPECT_NE(blob, db.MainFile());
  EXPECT_TRUE(FileExists("x.blb"));
  db.Close();
  EXPECT_EQ(SegmentSizeOnDisk(Path("x.qdb")), 4096u);
  EXPECT_EQ(SegmentSizeOnDisk(Path("x.dat")), 8192u);
  EXPECT_EQ(SegmentSizeOnDisk(Path("x.ind")), 8192u);
  EXPECT_EQ(SegmentSizeOnDisk(Path("x.blb")), 32768u);

  FBL_DataBase again;
  again.Open(Path("x.qdb").c_str());
  EXPECT_EQ(again.FileCount(), 4u);
  EXPECT_NE(again.IndexContainer(false), again.MainFile());
}

// A client's file count outside 1 to 4 (a negative one arrives as a large
// number) makes the four-file set, also as read back at open.
TEST_F(DataBaseTest, FileCountsOutsideOneToFourMakeFourFiles) {
  for (uint32_t count : {0u, 5u, 9u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(count);
    FBL_DataBase db;
    db.Create(Path("y").c_str(), 4096, count);
    EXPECT_EQ(db.FileCount(), 4u);
    db.Close();
    EXPECT_TRUE(FileExists("y.dat"));
    EXPECT_TRUE(FileExists("y.ind"));
    FBL_DataBase again;
    again.Open(Path("y.qdb").c_str());
    EXPECT_EQ(again.FileCount(), 4u);
    again.Close();
  }
}

TEST_F(DataBaseTest, OpenRefusals) {
  {
    FBL_DataBase db;
    db.Create(Path("three.qdb").c_str(), 4096, 3);
  }
  struct Case {
    const char* name;
    const char* path;
    const char* removeFirst;
    int32_t code;
  } cases[] = {
      {"no description extension", "data.txt", nullptr, kFBL_ErrCantReadDomain},
      // A lost main file must not open as a database of empty tables.
      {"missing main file", "three.qdb", "three.dat", kFBL_ErrCantReadDomain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.removeFirst) std::filesystem::remove(dir_ / c.removeFirst);
    FBL_DataBase db;
    try {
      db.Open(Path(c.path).c_str());
      ADD_FAILURE() << "opened";
    } catch (const xFBL_Exception& e) {
      EXPECT_EQ(e.GetCode(), c.code);
    }
    EXPECT_FALSE(db.IsOpen());
  }
  EXPECT_FALSE(FileExists("three.dat"));
}

TEST_F(DataBaseTest, MissingIndexFileIsCreatedAgain) {
  {
    FBL_DataBase db;
    db.Create(Path("three.qdb").c_str(), 8192, 3);
  }
  std::filesystem::remove(dir_ / "three.ind");
  FBL_DataBase db;
  db.Open(Path("three.qdb").c_str());
  EXPECT_TRUE(FileExists("three.ind"));
  db.Close();
  EXPECT_EQ(SegmentSizeOnDisk(Path("three.ind")), 32768u);
}

// One damaged byte of the index container: the third byte of its files
// table's own entry (entry 0, at the start of segment 2, offset 1024 + one
// segment), so that the table's first segment reads 0x00040002, far past the
// end. Using it is an error, and the container does not grow to reach it.
TEST_F(DataBaseTest, DamagedFilesTableOfTheIndexContainerIsAnError) {
  for (uint32_t segment : {1024u, 4096u}) {
    const std::string name = std::string("d").append(std::to_string(segment));
    const std::string qdb = Path(name + ".qdb"), ind = Path(name + ".ind");
    {
      FBL_DataBase db;
      db.Create(qdb.c_str(), segment, 4);
      FBL_IndexedTable t(&db, FBL_MakeFileId(1, FBL_FileIdHighHalf(3, 0)));
      auto* v = new BF_ULONG("v", kFieldIndexed);
      v->AttachToTable(&t, true);
      t.Init();
      for (uint32_t i = 1; i <= 50; ++i) {
        v->PutValue(i);
        t.AddRecord(true);
      }
      t.Close();
      db.Close();
    }
    const uint64_t size = std::filesystem::file_size(ind);
    {
      std::fstream f(ind, std::ios::binary | std::ios::in | std::ios::out);
      f.seekp(1024 + segment + 2);
      f.put(char(0x04));  // entry 0, first segment: 2 -> 0x00040002
    }
    int code = -1;
    try {
      FBL_DataBase db;
      db.Open(qdb.c_str());
      FBL_IndexedTable t(&db, FBL_MakeFileId(1, FBL_FileIdHighHalf(3, 0)));
      auto* v = new BF_ULONG("v", kFieldIndexed);
      v->AttachToTable(&t, true);
      t.Init();
      const uint32_t key = 7;
      std::unique_ptr<FBL_BitSet> found(v->FindValue(&key));
      t.Close();
      db.Close();
    } catch (const xFBL_Exception& e) {
      code = e.GetCode();
    }
    EXPECT_EQ(code, 301) << segment;
    EXPECT_LE(std::filesystem::file_size(ind), size) << segment;
  }
}

TEST_F(DataBaseTest, UserVersionIsStampedIntoEveryHeader) {
  FBL_DataBase db;
  db.Create(Path("v.qdb").c_str(), 4096, 3);
  EXPECT_EQ(db.GetUserVersion(), 1);
  db.SetUserVersion(7);
  EXPECT_EQ(db.GetUserVersion(), 7);
  db.Close();
  for (const char* f : {"v.qdb", "v.dat", "v.ind"}) {
    SCOPED_TRACE(f);
    EXPECT_EQ(VersionWordOnDisk(Path(f)), (7u << 16) | 384u);
  }
  FBL_DataBase again;
  again.Open(Path("v.qdb").c_str());
  EXPECT_EQ(again.GetUserVersion(), 7);
  EXPECT_EQ(FBL_DataBase().GetUserVersion(), 0);
}

TEST_F(DataBaseTest, TableFilesAreSharedAndCounted) {
  FBL_DataBase db;
  db.Create(Path("r.qdb").c_str(), 4096, 2);
  const uint64_t id = FBL_MakeFileId(5, FBL_FileIdHighHalf(3, 0));
  FBL_TableFile* a = db.GetTableFile(id);
  FBL_TableFile* b = db.GetTableFile(id);
  EXPECT_EQ(a, b);
  db.ReleaseTableFile(a);
  FBL_TableFile* c = db.GetTableFile(id);
  EXPECT_EQ(c, a);  // still registered: one user left
  db.ReleaseTableFile(b);
  db.ReleaseTableFile(c);
  db.Close();
}

TEST_F(DataBaseTest, NothingWithoutAPageCache) {
  FBL_DestroyCache();
  for (int open = 0; open < 2; ++open) {
    FBL_DataBase db;
    try {
      if (open)
        db.Open(Path("none.qdb").c_str());
      else
        db.Create(Path("none.qdb").c_str(), 4096, 1);
      ADD_FAILURE() << "worked without a cache";
    } catch (const xFBL_Exception& e) {
      EXPECT_EQ(e.GetCode(), static_cast<int32_t>(kFBL_ErrCantCreateOrOpen));
    }
  }
  FBL_CreateCache(4u * 1024u * 1024u);
  EXPECT_FALSE(FileExists("none.qdb"));
}

TEST_F(DataBaseTest, TemporaryContainerLivesUntilClose) {
  FBL_DataBase db;
  db.Create(Path("tmp.qdb").c_str(), 4096, 3);
  EXPECT_EQ(db.IndexContainer(true),
            db.IndexContainer(false));  // the .ind is writable
  FBL_DataFile* tmp = db.TemporaryContainer();
  ASSERT_NE(tmp, nullptr);
  EXPECT_EQ(db.TemporaryContainer(), tmp);
  const std::string path = tmp->Name().c_str();
  EXPECT_NE(std::filesystem::path(path).filename().string().find("qbt"),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(tmp->SegmentSize(), 32768u);
  db.Close();
  EXPECT_FALSE(std::filesystem::exists(path));
}

namespace {

// A database with an indexed table, a field taken out of the table (its
// files stay on the containers), the index held open and a sort map made
// by the test: every object that keeps embedded files on the containers.
// The steps of an order close or destroy them one by one.
enum Step {
  kCloseIndex,
  kCloseTable,
  kDestroyTable,
  kDeleteField,
  kDestroyMap,
  kCloseDb,
  kDestroyDb,
  kUseTable,  // after the database closed: refused, no crash
};

class LifetimeTest : public TablesTest {
 protected:
  static constexpr uint32_t kRecords = 300;

  void Build() {
    db_ = std::make_unique<FBL_DataBase>();
    db_->Create(Path("life.qdb").c_str(), 4096, 3);
    table_ = MakeTable(db_.get());
    extra_.reset(new BF_ULONG("x"));
    extra_->AttachToTable(table_.get(), true);
    table_->Init();
    for (uint32_t i = 1; i <= kRecords; ++i) {
      Field(table_.get(), 1)->PutValue(i * 7 % kRecords);
      Field<BF_DOUBLE>(table_.get(), 2)->PutValue(i * 0.5);
      extra_->PutValue(i);
      table_->AddRecord(false);
    }
    ASSERT_TRUE(table_->LockRecord(3));  // makes the locks file
    table_->RemoveField(extra_.get());
    index_ = Index(table_.get());
    index_->Open();
    map_.reset(table_->BuildFieldSortMap(Field(table_.get(), 1)));
    ASSERT_NE(map_, nullptr);
  }

  static std::unique_ptr<FBL_IndexedTable> MakeTable(FBL_DataBase* db) {
    auto t = std::make_unique<FBL_IndexedTable>(
        db, FBL_MakeFileId(1, FBL_FileIdHighHalf(3, 0)));
    (new BF_ULONG("v", kFieldIndexed))->AttachToTable(t.get(), true);
    (new BF_DOUBLE("d"))->AttachToTable(t.get(), true);
    return t;
  }
  template <class T = BF_ULONG>
  static T* Field(FBL_Table* t, uint32_t n) {
    return static_cast<T*>(t->FieldAt(n));
  }
  static FBL_SecondaryIndex* Index(FBL_Table* t) {
    return dynamic_cast<FBL_SecondaryIndex*>(
        t->FieldAt(1)->Descriptor()->Index());
  }

  void Run(Step s) {
    switch (s) {
      case kCloseIndex:
        index_->Close();
        break;
      case kCloseTable:
        table_->Close();
        break;
      case kDestroyTable:
        table_.reset();
        break;
      case kDeleteField:
        extra_.reset();
        break;
      case kDestroyMap:
        map_.reset();
        break;
      case kCloseDb:
        db_->Close();
        break;
      case kDestroyDb:
        db_.reset();
        break;
      case kUseTable:
        Field(table_.get(), 1)->PutValue(1);
        EXPECT_ANY_THROW(table_->AddRecord(false));
        EXPECT_ANY_THROW(table_->Open());
        EXPECT_FALSE(table_->CanModifyRecord(1));
        EXPECT_EQ(table_->GetDataBase(), nullptr);
        break;
    }
  }

  std::unique_ptr<FBL_DataBase> db_;
  std::unique_ptr<FBL_IndexedTable> table_;
  std::unique_ptr<BF_ULONG> extra_;
  std::unique_ptr<FBL_SM> map_;
  FBL_SecondaryIndex* index_ = nullptr;
};

}  // namespace

// Every order of closing and destroying ends without touching freed memory
// (the sanitizer build checks), and what was cached reaches the files.
TEST_F(LifetimeTest, AnyOrderOfCloseAndDestructionIsSafe) {
  const std::vector<std::vector<Step>> orders = {
      {kCloseIndex, kCloseTable, kDestroyTable, kDeleteField, kDestroyMap,
       kCloseDb, kDestroyDb},
      {kCloseDb, kCloseIndex, kDestroyTable, kDeleteField, kDestroyMap,
       kDestroyDb},
      {kCloseDb, kUseTable, kDestroyDb, kDestroyMap, kDestroyTable,
       kDeleteField},
      {kDestroyDb, kDestroyMap, kDeleteField, kCloseTable, kDestroyTable},
      {kDestroyDb, kCloseIndex, kCloseTable, kUseTable, kDestroyTable,
       kDestroyMap, kDeleteField},
      {kDestroyTable, kCloseDb, kDeleteField, kDestroyMap, kDestroyDb},
      {kDeleteField, kDestroyMap, kCloseDb, kDestroyTable, kDestroyDb},
      {kCloseTable, kDestroyDb, kDeleteField, kDestroyTable, kDestroyMap},
  };
  for (size_t o = 0; o < orders.size(); ++o) {
    SCOPED_TRACE("order " + std::to_string(o));
    Build();
    for (Step s : orders[o]) Run(s);
    map_.reset();
    table_.reset();
    extra_.reset();
    db_.reset();

    FBL_DataBase db;
    db.Open(Path("life.qdb").c_str());
    std::unique_ptr<FBL_IndexedTable> t = MakeTable(&db);
    t->Init();
    EXPECT_EQ(t->RecordCount(), kRecords);
    ASSERT_TRUE(t->GoToRecord(kRecords));
    EXPECT_EQ(Field<BF_DOUBLE>(t.get(), 2)->GetValue(), kRecords * 0.5);
    uint32_t n = 0;
    Field(t.get(), 1)->PutValue(7);
    Index(t.get())->FindKey(&n);
    EXPECT_EQ(n, 1u);
    t.reset();
    db.Close();
  }
}

// Write-backs that fail while the database closes are thrown by Close, and
// the objects left over can still be destroyed.
TEST_F(LifetimeTest, FailedWriteBackOnCloseIsReported) {
  Build();
  index_->Close();
  map_.reset();
  Field(table_.get(), 1)->PutValue(99);
  table_->AddRecord(false);  // cached only
  os::SetWriteRefusedForTest(true);
  EXPECT_ANY_THROW(db_->Close());
  os::SetWriteRefusedForTest(false);
  table_.reset();
  extra_.reset();
  db_.reset();
}

namespace {

// Writes records 1..n into table 1 of a new three-file database.
void MakeDatabaseWithRecords(const std::string& path, uint32_t n) {
  FBL_DataBase db;
  db.Create(path.c_str(), 4096, 3);
  FBL_Table t(&db, FBL_MakeFileId(1, FBL_FileIdHighHalf(3, 0)));
  auto* v = new BF_ULONG("v");
  v->AttachToTable(&t, true);
  t.Init();
  for (uint32_t i = 1; i <= n; ++i) {
    v->PutValue(i);
    t.AddRecord(false);
  }
}

uint32_t RecordsIn(const std::string& path) {
  FBL_DataBase db;
  db.Open(path.c_str());
  FBL_Table t(&db, FBL_MakeFileId(1, FBL_FileIdHighHalf(3, 0)));
  (new BF_ULONG("v"))->AttachToTable(&t, true);
  t.Init();
  return t.RecordCount();
}

int32_t CreateCode(const std::string& path) {
  FBL_DataBase db;
  try {
    db.Create(path.c_str(), 4096, 3);
  } catch (const xFBL_Exception& e) {
    return e.GetCode();
  }
  return 0;
}

}  // namespace

// Create over a database that is open elsewhere refuses with the sharing
// error and leaves its files alone, whoever holds it open.
TEST_F(DataBaseTest, CreateOverAnOpenDatabaseIsRefused) {
  const std::string path = Path("busy.qdb");
  MakeDatabaseWithRecords(path, 20);
  {
    FBL_DataBase holder;
    holder.Open(path.c_str());
    EXPECT_EQ(CreateCode(path), 32);
    EXPECT_EQ(CreateCode(Path("busy")), 32);
    holder.Close();
  }
  EXPECT_EQ(RecordsIn(path), 20u);
  {
    // Only one file of the set in use: none is deleted.
    FBL_DataFile main(Path("busy.dat").c_str(), nullptr);
    main.Open();
    EXPECT_EQ(CreateCode(path), 32);
    main.Close();
  }
  EXPECT_EQ(RecordsIn(path), 20u);
  {
    TestChild child("DataBaseChild.HoldsADatabaseOpen", path);
    ASSERT_TRUE(child.WaitForLine("database open"));
    EXPECT_EQ(CreateCode(path), 32);
    EXPECT_EQ(child.Finish(), 0);
  }
  EXPECT_EQ(RecordsIn(path), 20u);
  EXPECT_EQ(CreateCode(path), 0);  // nobody holds it now
  EXPECT_EQ(RecordsIn(path), 0u);
}

// The second process of the test above; does nothing in a normal run.
TEST(DataBaseChild, HoldsADatabaseOpen) {
  const std::string path = TestChild::Argument();
  if (path.empty()) return;
  FBL_InitKernel();
  if (!gFBL_Cache) FBL_CreateCache(4u * 1024u * 1024u);
  FBL_DataBase db;
  db.Open(path.c_str());
  TestChild::Signal("database open");
  TestChild::WaitForParent();
  db.Close();
}
