/*
 * Tests the object database through its files: they make a small database, compare its stored
 * schema with a stream built field by field, or put another stream in its place and open the file
 * again. One pair of helpers makes two related objects and spells out their bytes; another stores
 * records with the current kernel and then swaps in a schema of an older version. Inner blocks end
 * a database's life before its schema is rewritten, so the next open starts from the file alone.
 * The last tests turn to the registries, links and the order of destruction.
 */
#include "qbx/objects/OBL_DataBase.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include "qbx/foundation/FBL_BLOBFile.h"
#include "qbx/foundation/FBL_oldBLOBFile.h"
#include "qbx/foundation/os/OS_File.h"
#include "qbx/objects/OBL_Link.h"
#include "qbx/objects/ObjectsTestSupport.h"
#include "qbx/tables/BF_BLOB.h"

namespace {

class DataBaseTest : public ObjectsTest {};

// Person(Age ULONG) with a kind-1 child Employee(Salary DOUBLE).
void MakePeople(OBL_DataBase& db) {
  OBL_BaseObject* person = MakeObject(db, "Person");
  person->CreateField("Age", kTypeULong, 0, 0, nullptr);
  // Made second, so its id is 2 (one object registered, plus 1). PeopleSchema counts on this
  // order.
  OBL_BaseObject* employee = MakeObject(db, "Employee", person, 1);
  employee->CreateField("Salary", kTypeDouble, 0, 0, nullptr);
  db.SaveSchema();
}

// The version-384 stream of MakePeople, field by field.
Bytes PeopleSchema() {
  Bytes b;
  // The count takes in nested children as well as roots: Person and the child inside it make 2,
  // though only one record stands at the top level.
  b.U32(2);                                              // objects
  b.Str("Person").U32(1).Str("").U16(0).U16(0);          // root head
  b.U32(1).Str("Age").U8(kTypeULong).U16(kFieldStored);  // one field
  b.U32(1);                                              // one child
  // A child names its parent and gives its kind, here 1. Its field list holds only Salary, since
  // the inherited Age is stored with Person.
  b.Str("Employee").U32(2).Str("Person").U16(1).U16(0);  // child head
  b.U32(1).Str("Salary").U8(kTypeDouble).U16(kFieldStored);
  b.U32(0);  // no grandchildren
  b.U32(0);  // links
  return b;
}

TEST_F(DataBaseTest, EmptyDatabaseWritesEightZeroBytes) {
  {
    OBL_DataBase db;
    db.Create(Path("e.qdb").c_str(), 4096, 1);
    // Two 32-bit counts, objects and links, both zero.
    EXPECT_EQ(SchemaBytes(db), std::vector<uint8_t>(8, 0));
  }
  OBL_DataBase db;
  db.Open(Path("e.qdb").c_str());
  EXPECT_EQ(db.BaseObjectCount(), 0u);
  EXPECT_EQ(db.LinkCount(), 0u);
}

TEST_F(DataBaseTest, SchemaBytesOfAHierarchyAndTheirRoundTrip) {
  {
    OBL_DataBase db;
    db.Create(Path("p.qdb").c_str(), 4096, 2);
    MakePeople(db);
    // A cursor's temporary object is neither counted nor written.
    OBL_BaseObject::Create(&db, nullptr, nullptr, 0, true);
    // Saved once more so that the temporary object would show up in the stream if it were written.
    db.SaveSchema();
    EXPECT_EQ(SchemaBytes(db), PeopleSchema().Get());
  }
  OBL_DataBase db;
  db.Open(Path("p.qdb").c_str());
  ASSERT_EQ(db.BaseObjectCount(), 2u);
  OBL_BaseObject* person = db.FindBaseObject("PERSON");
  OBL_BaseObject* employee = db.FindBaseObject("employee");
  ASSERT_TRUE(person && employee);
  EXPECT_EQ(employee->Parent(), person);
  EXPECT_EQ(employee->Kind(), 1u);
  EXPECT_EQ(person->ChildKind(), 1u);
  EXPECT_EQ(employee->FieldCount(0), 2);  // Age inherited, then Salary
  // Field numbers start at 1, not 0.
  EXPECT_STREQ(employee->Field(1)->Name(), "Age");
  EXPECT_STREQ(employee->Field(2)->Name(), "Salary");
  EXPECT_EQ(SchemaBytes(db), PeopleSchema().Get());
}

TEST_F(DataBaseTest,
       DerivedObjectOfKindZeroIsWrittenOnceAndStrayCopiesAreSkipped) {
  {
    OBL_DataBase db;
    db.Create(Path("k.qdb").c_str(), 4096, 1);
    OBL_BaseObject* a = MakeObject(db, "A");
    MakeObject(db, "B", a, 0);
    MakeObject(db, "C");
    db.SaveSchema();
    // Records go depth first: A, then B inside it as its one child, then C.
    Bytes once;
    once.U32(3);
    once.Str("A").U32(1).Str("").U16(0).U16(0).U32(0).U32(1);
    once.Str("B").U32(2).Str("A").U16(0).U16(0).U32(0).U32(0);
    once.Str("C").U32(3).Str("").U16(0).U16(0).U32(0).U32(0);
    once.U32(0);
    EXPECT_EQ(SchemaBytes(db), once.Get());
  }
  // As older kernels wrote it: B also at the top level, once between the
  // roots and once more at the end, before the links.
  Bytes twice;
  // The count stays 3 although four records stand at the top level. A reader going by the count
  // alone would take A, the nested B and the first stray B as the three, and then read C's record
  // as the link count.
  twice.U32(3);
  twice.Str("A").U32(1).Str("").U16(0).U16(0).U32(0).U32(1);
  twice.Str("B").U32(2).Str("A").U16(0).U16(0).U32(0).U32(0);
  twice.Str("B").U32(2).Str("A").U16(0).U16(0).U32(0).U32(0);
  twice.Str("C").U32(3).Str("").U16(0).U16(0).U32(0).U32(0);
  twice.Str("B").U32(2).Str("A").U16(0).U16(0).U32(0).U32(0);
  twice.U32(0);
  RewriteSchema(Path("k.qdb"), twice.Get(), 384);
  OBL_DataBase db;
  db.Open(Path("k.qdb").c_str());
  ASSERT_EQ(db.BaseObjectCount(), 3u);
  EXPECT_EQ(db.FindBaseObject("B")->Parent(), db.FindBaseObject("A"));
  EXPECT_NE(db.FindBaseObject("C"), nullptr);
}

// Field records of Person(Name STRING(30), Age ULONG, Photo BLOB) as a
// kernel of the given version wrote them.
Bytes OldPersonSchema(uint16_t version) {
  // The versions differ in three places: the string length has 8 bits before 292 and 16 from then
  // on, version 1 has no collation, and the segment size is stored only from 292. After Name's
  // flags there follow 1 byte for version 1, 3 for 18 and 289, and 4 for 292.
  Bytes b;
  b.U32(1).Str("Person").U32(1).Str("").U16(0).U16(0).U32(3);
  b.Str("Name").U8(kTypeString).U16(kFieldStored);
  if (version >= 292)
    b.U16(30);
  else
    b.U8(30);
  if (version > 1) b.U16(0);  // collation
  b.Str("Age").U8(kTypeULong).U16(kFieldStored);
  b.Str("Photo").U8(kTypeBLOB).U16(kFieldStored);
  if (version >= 292) b.U32(512);  // segment size
  b.U32(0).U32(0);
  return b;
}

// A four-file database with two Person records made by this kernel, whose
// schema is then rewritten as the given version wrote it.
void MakeOldPeople(const std::string& path, uint16_t version) {
  {
    OBL_DataBase db;
    db.Create(path.c_str(), 4096, 4);
    OBL_BaseObject* p = MakeObject(db, "Person");
    p->CreateField("Name", kTypeString, 30, 0, nullptr);
    p->CreateField("Age", kTypeULong, 0, 0, nullptr);
    p->CreateField("Photo", kTypeBLOB, 512, 0, nullptr);
    db.SaveSchema();
    const char* names[2] = {"Ann", "Bob"};
    for (uint32_t i = 0; i < 2; ++i) {
      // Photo is left without a value. The ages come out as 30 for Ann and 31 for Bob.
      p->SetBlank();
      String(p, "Name")->PutString(names[i]);
      ULong(p, "Age")->PutValue(30 + i);
      p->AddRecord();
    }
  }
  // Only the schema and its version are replaced; the records stay as stored above, so the tests
  // can look for Bob and 31 after a conversion.
  RewriteSchema(path, OldPersonSchema(version).Get(), version);
}

TEST_F(DataBaseTest, OlderVersionsAreReadAndRewrittenAs384) {
  for (uint16_t version : {1, 18, 289, 292}) {
    SCOPED_TRACE(version);
    const std::string path = Path("v" + std::to_string(version) + ".qdb");
    MakeOldPeople(path, version);
    {
      OBL_DataBase db;
      db.Open(path.c_str());
      OBL_BaseObject* p = db.FindBaseObject("Person");
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(String(p, "Name")->MaxLength(), 30);
      // What an old stream lacks gets a fixed value: collation 65535 for version 1, and segment
      // size 1024 before 292. Where the stream has them, the stored 0 and 512 must come through.
      EXPECT_EQ(String(p, "Name")->Collation(), version == 1 ? 65535 : 0);
      EXPECT_EQ(dynamic_cast<BF_BLOB*>(p->FindField("Photo"))->SegmentSize(),
                version >= 292 ? 512u : 1024u);
      ASSERT_TRUE(p->LastRecord());
      EXPECT_STREQ(String(p, "Name")->GetString(), "Bob");
      EXPECT_EQ(ULong(p, "Age")->GetValue(), 31u);
    }
    // The block above has closed the database, so this looks at the finished file. The second open
    // then proves that the schema itself was rewritten and not just the version number: an 8-bit
    // string length read as version 384 would put the rest of the stream out of step.
    EXPECT_EQ(HeaderVersion(path), 384);
    OBL_DataBase again;  // now read as 384
    again.Open(path.c_str());
    ASSERT_NE(again.FindBaseObject("Person"), nullptr);
    EXPECT_EQ(String(again.FindBaseObject("Person"), "Name")->MaxLength(), 30);
  }
}

// Reads the whole file unchanged, in binary mode; a file that cannot be opened gives an empty
// vector.
std::vector<char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(DataBaseTest, ReadOnlyOlderVersions) {
  // Version 292 can be converted in memory alone and so opens read-only, while 1 and 18 are
  // refused with 321. In both cases the files must keep their bytes.
  for (uint16_t version : {1, 18, 292}) {
    SCOPED_TRACE(version);
    const std::string base = Path("r" + std::to_string(version));
    MakeOldPeople(base + ".qdb", version);
    const std::vector<char> before = FileBytes(base + ".qdb");
    const std::vector<char> index = FileBytes(base + ".ind");
    OBL_DataBase db;
    if (version == 292) {
      // Writing is refused only around Open; it must be possible again before the next round makes
      // its files.
      os::SetWriteRefusedForTest(true);
      db.Open((base + ".qdb").c_str());
      os::SetWriteRefusedForTest(false);
      EXPECT_TRUE(db.IsReadOnly());
      OBL_BaseObject* p = db.FindBaseObject("Person");
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(String(p, "Name")->MaxLength(), 30);
      // Closed before the comparison below, so that anything written on closing would be noticed.
      db.Close();
    } else {
      os::SetWriteRefusedForTest(true);
      try {
        db.Open((base + ".qdb").c_str());
        ADD_FAILURE() << "opened";
      } catch (const xFBL_Exception& e) {
        EXPECT_EQ(e.GetCode(), 321);
      }
      os::SetWriteRefusedForTest(false);
    }
    // Neither saved nor stamped, no index dropped.
    EXPECT_EQ(FileBytes(base + ".qdb"), before);
    EXPECT_EQ(FileBytes(base + ".ind"), index);
  }
}

TEST_F(DataBaseTest, Version18BlobValuesMoveIntoTheCurrentFormat) {
  const std::string path = Path("b18.qdb");
  MakeOldPeople(path, 18);
  // Photo is field 4 of Person's table (after RecID, Name, Age): put two
  // old-format BLOBs into its kind-3 file of the BLOB container and point
  // record 1 at the second of them; record 2 keeps no value.
  {
    // The plain physical database is used here, because opening the file as an OBL_DataBase would
    // convert it before the old BLOBs are in place.
    FBL_DataBase raw;
    raw.Open(path.c_str());
    FBL_DataFile* blobs = raw.BlobContainer();
    FBL_EmbededFile(blobs, 1, FBL_FileIdHighHalf(7, 4)).Delete();
    {
      FBL_oldBLOBFile old(blobs, 1, FBL_FileIdHighHalf(3, 4), 10240);
      old.Create();
      old.Open();
      const char first[] = "first blob", second[] = "the second blob";
      uint32_t head[2] = {sizeof first, 0};  // length, further segments
      old.SetPosition(1024);                 // segment 1
      old.Write(head, 8);
      old.Write(first, sizeof first);
      head[0] = sizeof second;
      // Segment n starts at 1024 + (n - 1) * 10240, so segment 2 lies at 11264 and two whole
      // segments end at 21504.
      old.SetPosition(1024 + 10240);  // segment 2
      old.Write(head, 8);
      old.Write(second, sizeof second);
      old.SetLength(1024 + 2 * 10240);  // whole segments
      old.Close();
      // The same kind and field number is used in two containers: the segments lie in the BLOB
      // container, the column of references in the main file. The column has 32 bits a record: 2
      // for the first record, 0 for no value in the second.
      FBL_EmbededFile column(raw.MainFile(), 1, FBL_FileIdHighHalf(3, 4));
      column.Open();
      const uint32_t refs[2] = {2, 0};
      column.SetPosition(0);
      column.Write(refs, 8);
      column.Close();
    }  // the files go before their containers
    raw.Close();
  }
  {
    OBL_DataBase db;
    db.Open(path.c_str());
    OBL_BaseObject* p = db.FindBaseObject("Person");
    BF_BLOB* photo = dynamic_cast<BF_BLOB*>(p->FindField("Photo"));
    ASSERT_TRUE(p->FirstRecord());
    ASSERT_NE(photo->Reference(), 0u);
    char got[32] = {};
    // Fifteen characters and the closing zero make 16 bytes. Finding the second text and not the
    // first shows that the reference was followed as a segment number.
    ASSERT_EQ(photo->GetDataLength(), 16u);
    photo->ReadData(got, 16, 0);
    EXPECT_STREQ(got, "the second blob");
    ASSERT_TRUE(p->NextRecord());
    EXPECT_EQ(photo->Reference(), 0u);
  }
  // A fresh open reads what the conversion stored, not what it left in memory.
  OBL_DataBase again;
  again.Open(path.c_str());
  OBL_BaseObject* p = again.FindBaseObject("Person");
  ASSERT_TRUE(p->FirstRecord());
  EXPECT_EQ(dynamic_cast<BF_BLOB*>(p->FindField("Photo"))->GetDataLength(),
            16u);
}

TEST_F(DataBaseTest, DamagedSchemasAreRefused) {
  struct Case {
    const char* what;
    Bytes schema;
    uint16_t version;
    int code;
  };
  const std::string longName(256, 'n');
  std::vector<Case> cases;
  // The stream is a valid empty schema, so only the version number can be the cause.
  cases.push_back({"unknown version", Bytes().U32(0).U32(0), 383, 321});
  cases.push_back({"object name over 255 bytes",
                   Bytes()
                       .U32(1)
                       .Str(longName)
                       .U32(1)
                       .Str("")
                       .U16(0)
                       .U16(0)
                       .U32(0)
                       .U32(0)
                       .U32(0),
                   384, 321});
  cases.push_back({"link of an unknown kind",
                   Bytes().U32(0).U32(1).U8(7).Str("L"), 384, 321});
  cases.push_back(
      {"relation branch naming no object",
       Bytes().U32(0).U32(1).U8(1).Str("R").U16(1).Str("X").U16(0).U16(0), 384,
       308});
  // The stream stops right after the branch count, so the count must be refused before a branch is
  // read; otherwise the error would be that of a stream ending early.
  cases.push_back({"relation of three branches",
                   Bytes().U32(0).U32(1).U8(1).Str("R").U16(3), 384, 321});
  cases.push_back({"pointer link without its owner",
                   Bytes().U32(0).U32(1).U8(0).Str("Ptr").Str("Nobody"), 384,
                   308});
  cases.push_back({"two objects of one id",
                   Bytes()
                       .U32(2)
                       .Str("A")
                       .U32(1)
                       .Str("")
                       .U16(0)
                       .U16(0)
                       .U32(0)
                       .U32(0)
                       .Str("B")
                       .U32(1)
                       .Str("")
                       .U16(0)
                       .U16(0)
                       .U32(0)
                       .U32(0)
                       .U32(0),
                   384, 321});
  // A length of 200 is within the 255 bytes allowed for names, but only one byte follows, hence
  // 307 and not 321.
  cases.push_back({"name longer than the stream",
                   Bytes().U32(1).U32(200).U8('x'), 384, 307});
  // The cases share one path; both databases of a round are gone before the next round creates the
  // file again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Path("d.qdb");
    {
      OBL_DataBase db;
      db.Create(path.c_str(), 4096, 1);
    }
    RewriteSchema(path, c.schema.Get(), c.version);
    OBL_DataBase db;
    try {
      db.Open(path.c_str());
      ADD_FAILURE() << "opened";
    } catch (const xFBL_Exception& e) {
      EXPECT_EQ(e.GetCode(), c.code);
    }
  }
  // A stream that ends early.
  {
    OBL_DataBase db;
    db.Create(Path("s.qdb").c_str(), 4096, 1);
  }
  // The stream ends after the name, where the id should follow. The error is a plain integer,
  // which a handler for xFBL_Exception does not catch.
  RewriteSchema(Path("s.qdb"), Bytes().U32(1).Str("A").Get(), 384);
  OBL_DataBase db;
  EXPECT_THROW(db.Open(Path("s.qdb").c_str()), int);
}

TEST_F(DataBaseTest, NamesOver255BytesAreRefusedWhenMade) {
  OBL_DataBase db;
  db.Create(Path("n.qdb").c_str(), 4096, 1);
  const std::string ok(255, 'a'), tooLong(256, 'a');
  OBL_BaseObject* o = MakeObject(db, ok.c_str());
  // Each refused call must leave the state as it was: still one object, the old name, no field.
  EXPECT_THROW(OBL_BaseObject::Create(&db, tooLong.c_str(), nullptr, 0, false),
               xFBL_Exception);
  EXPECT_EQ(db.BaseObjectCount(), 1u);
  EXPECT_THROW(o->SetName(tooLong.c_str()), xFBL_Exception);
  EXPECT_STREQ(o->Name(), ok.c_str());
  EXPECT_THROW(o->CreateField(tooLong.c_str(), kTypeULong, 0, 0, nullptr),
               xFBL_Exception);
  EXPECT_EQ(o->FieldCount(0), 0);
  db.SaveSchema();
  db.Close();
  // Close has deleted the object behind o, so it is looked up by name and the old pointer is not
  // used again.
  db.Open(Path("n.qdb").c_str());
  EXPECT_NE(db.FindBaseObject(ok.c_str()), nullptr);
}

// A link of its own kind for the registry tests.
class TestLink : public OBL_Link {
 public:
  // Keeps the pointer and makes no copy, so the name must outlive the link.
  TestLink(OBL_DataBase* db, const char* name, bool temporary = false)
      : OBL_Link(db, temporary), name_(name) {}
  uint16_t Kind() const override { return 1; }
  const char* Name() const override { return name_; }
  bool CanDeleteRecord(OBL_BaseObject*) override { return true; }
  uint16_t BranchCount() const override { return 0; }
  OBL_BaseObject* BranchObject(uint16_t) const override { return nullptr; }
  void SetBranch(uint16_t, uint16_t, uint32_t) override {}
  void BranchInfo(uint16_t, uint16_t& one, uint32_t& value) const override {
    one = 1;
    value = 0;
  }
  const char* NameOf(uint32_t, uint32_t) const override { return name_; }
  bool Link(const Pair&) override { return true; }
  void Unlink(const Pair&) override {}
  // The base class writes the kind and the name; the 16-bit zero added here is the tail that
  // ReadSchema takes back.
  void WriteSchema(FBL_FileStream* s) override {
    OBL_Link::WriteSchema(s);
    if (!IsTemporary()) s->WriteU16(0);
  }
  // The kind and name were read before the link was made, so just the tail is left. It must read
  // exactly what WriteSchema appended, or the records after it are read from the wrong place.
  void ReadSchema(FBL_FileStream* s) override { s->ReadU16(); }

 private:
  const char* name_;
};

TEST_F(DataBaseTest, SeveralDatabasesKeepTheirObjectsAndLinksApart) {
  auto one = std::make_unique<OBL_DataBase>();
  auto two = std::make_unique<OBL_DataBase>();
  one->Create(Path("one.qdb").c_str(), 4096, 1);
  two->Create(Path("two.qdb").c_str(), 4096, 1);
  EXPECT_EQ(OBL_CurrentDataBase(), two.get());
  MakeObject(*one, "Thing");
  // The pointer may be dropped, since the link registers itself and its database deletes it. The
  // next one can live on the stack only because it stays out of the registry.
  new TestLink(one.get(), "Rel");
  TestLink temporary(one.get(), "Temp", true);  // never registered
  EXPECT_EQ(one->LinkCount(), 1u);
  EXPECT_EQ(two->LinkCount(), 0u);
  // Registry positions start at 1, and the search ignores case.
  EXPECT_EQ(one->FindLink("rel"), one->LinkAt(1));
  EXPECT_EQ(two->FindBaseObject("Thing"), nullptr);

  // The link record as stored, and a relation class that reads it back
  // into the database that reads.
  one->SaveSchema();
  Bytes expected;
  expected.U32(1).Str("Thing").U32(1).Str("").U16(0).U16(0).U32(0).U32(0);
  expected.U32(1).U8(1).Str("Rel").U16(0);
  EXPECT_EQ(SchemaBytes(*one), expected.Get());
  one->Close();
  // The maker is one plain function pointer for all databases, so the lambda captures nothing.
  // TestLink keeps only a pointer to its name, which is why the name is copied into a static
  // string; that string holds one name, enough for the single link stored here.
  OBL_DataBase::SetRelationMaker(
      [](OBL_DataBase* db, const char* name) -> OBL_Link* {
        static std::string kept;
        kept = name;
        return new TestLink(db, kept.c_str());
      });
  one->Open(Path("one.qdb").c_str());
  OBL_DataBase::SetRelationMaker(nullptr);
  EXPECT_EQ(one->LinkCount(), 1u);
  EXPECT_EQ(two->LinkCount(), 0u);
  EXPECT_NE(one->FindBaseObject("Thing"), nullptr);
  EXPECT_EQ(two->BaseObjectCount(), 0u);

  // Destroying a database that is not current leaves the current one.
  OBL_SetCurrentDataBase(two.get());
  one.reset();
  EXPECT_EQ(OBL_CurrentDataBase(), two.get());
  two.reset();
  EXPECT_EQ(OBL_CurrentDataBase(), nullptr);
}

TEST_F(DataBaseTest, ObjectsMayBeDestroyedBeforeOrWithTheirDatabase) {
  // Every order: a child before its parent, a parent before its child,
  // the rest with the database; the sanitizers watch the memory.
  for (int order = 0; order < 3; ++order) {
    SCOPED_TRACE(order);
    auto db = std::make_unique<OBL_DataBase>();
    db->Create(Path(std::string("l") + char('0' + order) + ".qdb").c_str(),
               4096, 2);
    OBL_BaseObject* a = MakeObject(*db, "A");
    a->CreateField("X", kTypeULong, 0, 0, nullptr);
    OBL_BaseObject* b = MakeObject(*db, "B", a, 1);
    b->CreateField("Y", kTypeULong, 0, 0, nullptr);
    b->AddRecord();
    if (order == 0) {
      delete b;
      EXPECT_EQ(a->ChildCount(), 0u);
      delete a;
    } else if (order == 1) {
      delete a;
      // The child outlives its parent: it loses the link to it and the inherited X, but keeps its
      // record and its own Y. That is why one field is still counted below, even after its table
      // is deleted.
      EXPECT_EQ(b->Parent(), nullptr);
      EXPECT_TRUE(b->FirstRecord());  // its chain is its own
      delete b->OwnTable();           // a table on its own, too
      EXPECT_EQ(b->OwnTable(), nullptr);
      EXPECT_EQ(b->FieldCount(0), 1);
    }
    // Order 0 has deleted both objects, order 1 only the parent; order 2 leaves both for the
    // database to delete.
    EXPECT_EQ(db->BaseObjectCount(), order == 0 ? 0u : (order == 1 ? 1u : 2u));
    db.reset();
  }
}

}  // namespace
