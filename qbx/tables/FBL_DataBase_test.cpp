#include "qbx/tables/FBL_DataBase.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "qbx/foundation/FBL_BLOBFile.h"
#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/os/OS_File.h"
#include "qbx/tables/BF_BLOB.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/BF_Text.h"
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

// ---------------------------------------------------------------------------
// BLOB space that crashes leak, given back at the next open

namespace {

constexpr uint32_t kLeakTableId = 2;

// Key 1's BLOB turns through 3 KiB, 250 KiB, NULL and 100 KiB, one turn a
// crash cycle; keys 2 and 3 hold 50 and 350 KiB and never change.
uint32_t LeakLength(uint32_t key, uint32_t v) {
  static const uint32_t kTurn[] = {3 * 1024, 250 * 1024, 0, 100 * 1024};
  return key == 2 ? 50 * 1024 : key == 3 ? 350 * 1024 : kTurn[v % 4];
}
std::string LeakValue(uint32_t key, uint32_t v) {
  std::string s(LeakLength(key, v), '\0');
  for (uint32_t i = 0; i < s.size(); ++i)
    s[i] = char(key * 31 + v * 7 + i + (i >> 10));
  return s;
}

struct LeakSchema {
  explicit LeakSchema(FBL_DataBase* db)
      : table(new FBL_Table(
            db, FBL_MakeFileId(kLeakTableId, FBL_FileIdHighHalf(3, 0)))) {
    k = new BF_ULONG("k");
    k->AttachToTable(table.get(), true);
    values[0] = new BF_BLOB("b");
    values[1] = new BF_TEXT("t");
    for (BF_BLOB* f : values) f->AttachToTable(table.get(), true);
    table->Init();
  }
  ~LeakSchema() {
    try {
      table->Close();
    } catch (...) {
    }
  }
  bool GoToKey(uint32_t key) {
    for (bool more = table->FirstRecord(); more; more = table->NextRecord())
      if (k->GetValue() == key) return true;
    return false;
  }
  void Save(uint32_t key, uint32_t v, bool add) {
    if (add) {
      table->ClearFieldValues();
      k->PutValue(key);
    } else if (!GoToKey(key)) {
      throw xFBL_Exception(kFBL_ErrMissingObject);
    }
    for (int i = 0; i < 2; ++i) {
      const std::string bytes = Of(i, LeakValue(key, v));
      if (bytes.empty())
        values[i]->DeleteData();
      else
        values[i]->WriteData(bytes.data(), uint32_t(bytes.size()), 0);
    }
    if (add)
      table->AddRecord(false);
    else
      table->UpdateRecord(false);
  }
  // The BLOB holds a version's bytes, the text its first quarter.
  static std::string Of(int field, const std::string& bytes) {
    return field == 0 ? bytes : bytes.substr(0, bytes.size() / 4);
  }
  // Key -> both values, and the bytes the values hold together.
  std::map<uint32_t, std::string> Values(uint64_t* live = nullptr) {
    std::map<uint32_t, std::string> out;
    for (bool more = table->FirstRecord(); more; more = table->NextRecord()) {
      std::string both;
      for (BF_BLOB* f : values) {
        std::string s(f->GetDataLength(), '\0');
        f->ReadData(s.data(), uint32_t(s.size()), 0);
        if (live) *live += s.size();
        both += s + '|';
      }
      out[k->GetValue()] = both;
    }
    return out;
  }
  // Of the two BLOB files together.
  uint32_t BlobFileLength() {
    return values[0]->BlobFile()->Length() + values[1]->BlobFile()->Length();
  }
  static std::string Both(uint32_t key, uint32_t v) {
    const std::string bytes = LeakValue(key, v);
    return Of(0, bytes) + '|' + Of(1, bytes) + '|';
  }

  std::unique_ptr<FBL_Table> table;
  BF_ULONG* k;
  BF_BLOB* values[2] = {};  // a BLOB and a text field
};

// The second process of the tests below: "cycle|path|c" re-saves key 1
// through turn c and is killed at the first write of the flush after it;
// "open|path|n" opens the database with a kill at its n-th write and says
// "opened" when the open returns. Exit status 3 for an error.
TEST(DataBaseBlobChild, Run) {
  const std::string line = TestChild::Argument();
  if (line.empty()) return;
  std::vector<std::string> f;
  std::stringstream in(line);
  for (std::string part; std::getline(in, part, '|');) f.push_back(part);
  TestChild::LimitTime(60);
  FBL_InitKernel();
  FBL_DestroyCache();
  FBL_CreateCache(16u << 20);  // holds a cycle's changes, as a user's would
  int code = 0;
  try {
    FBL_DataBase db;
    const uint64_t n =
        f.size() == 3 ? std::strtoull(f[2].c_str(), nullptr, 10) : 0;
    if (f.size() == 3 && f[0] == "cycle") {
      db.Open(f[1].c_str());
      LeakSchema s(&db);
      for (uint32_t v = uint32_t(4 * n); v < 4 * n + 4; ++v)
        s.Save(1, v, false);
      os::SetKillAtWriteForTest(1);
      db.Flush();
      code = 4;  // not killed
    } else if (f.size() == 3 && f[0] == "open") {
      os::SetKillAtWriteForTest(n);
      db.Open(f[1].c_str());
      os::SetKillAtWriteForTest(0);
      TestChild::Signal("opened");
    } else {
      code = 2;
    }
  } catch (...) {
    code = 3;
  }
  std::fflush(nullptr);
  std::_Exit(code);
}

class BlobLeakTest : public TablesTest,
                     public ::testing::WithParamInterface<uint32_t> {
 protected:
  std::string Db(const char* name) const { return Path(name) + ".qdb"; }
  // A database of the layout with keys 2, 3 and 1 (100 KiB), flushed and
  // closed; then crash cycles up to turn `cycles`.
  void MakeCrashed(const std::string& path, uint32_t cycles) {
    {
      FBL_DataBase db;
      db.Create(path.c_str(), 1024, GetParam());
      LeakSchema s(&db);
      s.Save(2, 0, true);
      s.Save(3, 0, true);
      s.Save(1, 3, true);
      db.Flush();
    }
    for (uint32_t c = 1; c <= cycles; ++c) {
      std::fflush(nullptr);
      TestChild child("DataBaseBlobChild.Run",
                      "cycle|" + path + "|" + std::to_string(c));
      ASSERT_EQ(child.Finish(), 128 + 9) << "cycle " << c;
    }
  }
  void CopySet(const char* from, const char* to) {
    std::error_code ec;
    for (const char* ext : {".qdb", ".dat", ".ind", ".blb"}) {
      std::filesystem::remove(Path(to) + ext, ec);
      if (std::filesystem::exists(Path(from) + ext))
        std::filesystem::copy_file(Path(from) + ext, Path(to) + ext, ec);
    }
  }
};

INSTANTIATE_TEST_SUITE_P(Layouts, BlobLeakTest, ::testing::Values(1u, 4u),
                         [](const auto& info) {
                           return info.param == 1 ? "OneFile" : "FourFiles";
                         });

}  // namespace

// Each crash kills the process before the flush that would free the values
// it replaced. One clean open gives that space back: the BLOB file ends
// within twice the live data, and the records read their values.
TEST_P(BlobLeakTest,
       ThirtyCrashCyclesThenOneOpenLeaveTheFileWithinTwiceTheData) {
  const std::string path = Db("c");
  MakeCrashed(path, 30);
  {
    FBL_DataBase db;
    db.Open(path.c_str());
    db.Close();
  }
  FBL_DataBase db;
  db.Open(path.c_str());
  LeakSchema s(&db);
  uint64_t live = 0;
  const auto values = s.Values(&live);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_TRUE(values.at(2) == LeakSchema::Both(2, 0));
  EXPECT_TRUE(values.at(3) == LeakSchema::Both(3, 0));
  // Each field's last column write died with the process, or reached the
  // disk before.
  bool one = false;
  for (uint32_t b : {4 * 30 + 2, 4 * 30 + 3})
    for (uint32_t t : {4 * 30 + 2, 4 * 30 + 3})
      one = one || values.at(1) == LeakSchema::Of(0, LeakValue(1, b)) + '|' +
                                       LeakSchema::Of(1, LeakValue(1, t)) + '|';
  EXPECT_TRUE(one);
  EXPECT_LE(s.BlobFileLength(), 2 * live);
}

// The open that gives the space back, killed at each of its writes: the
// files then open (giving it back again), every value reads as it did,
// the space comes back and new values go in. One failed write at each of
// them makes the open fail; the next open then does it all.
TEST_P(BlobLeakTest, ReclaimStoppedAtAnyWriteLosesNoValue) {
  MakeCrashed(Db("crashed"), 10);
  // What the records hold, and the length once the space is back.
  CopySet("crashed", "ref");
  std::map<uint32_t, std::string> expected;
  uint32_t length = 0;
  {
    FBL_DataBase db;
    db.Open(Db("ref").c_str());
    LeakSchema s(&db);
    uint64_t live = 0;
    expected = s.Values(&live);
    length = s.BlobFileLength();
    EXPECT_LE(length, 2 * live);
  }
  ASSERT_EQ(expected.size(), 3u);
  auto checkAndWrite = [&](const char* what, uint64_t n) {
    SCOPED_TRACE(std::string(what) + " at write " + std::to_string(n));
    FBL_DataBase db;
    db.Open(Db("c").c_str());
    LeakSchema s(&db);
    EXPECT_TRUE(s.Values() == expected);
    EXPECT_EQ(s.BlobFileLength(), length);
    s.Save(4, 0, true);
    db.Flush();
    EXPECT_TRUE(s.Values().at(4) == LeakSchema::Both(4, 0));
  };
  bool opened = false;
  for (uint64_t n = 1; !opened && n < 500; ++n) {
    CopySet("crashed", "c");
    std::fflush(nullptr);
    TestChild child("DataBaseBlobChild.Run",
                    "open|" + Db("c") + "|" + std::to_string(n));
    opened = child.WaitForLine("opened");
    const int status = child.Finish();
    ASSERT_EQ(status, opened ? 0 : 128 + 9) << "kill at " << n;
    checkAndWrite("kill", n);
  }
  EXPECT_TRUE(opened);
  bool struck = true;
  for (uint64_t n = 1; struck && n < 500; ++n) {
    CopySet("crashed", "c");
    std::optional<int32_t> code;
    {
      os::SetWriteFaultForTest(n, false);
      FBL_DataBase db;
      try {
        db.Open(Db("c").c_str());
      } catch (const xFBL_Exception& e) {
        code = e.GetCode();
      } catch (int e) {
        code = e;
      }
      struck = os::WriteFaultStruckForTest();
      os::SetWriteFaultForTest(0, false);
      EXPECT_EQ(code.has_value(), struck) << "failed write " << n;
    }
    checkAndWrite("failed write", n);
  }
}
