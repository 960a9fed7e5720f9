/*
 * Checks a database's life through the public interface: a schema is declared, created, filled,
 * closed and opened again, and the counts, error codes and stored values are compared. Many tests
 * use two blocks or scopes over one path, so that the first database is destroyed before another
 * opens the same file. Base objects are made with plain new and not deleted by the tests, because
 * the database they join deletes them.
 */
#include "qbx/api/QBX_DataBase.h"

#include <memory>

#include "qbx/api/ApiTestSupport.h"
#include "qbx/foundation/os/OS_File.h"
#include "qbx/foundation/QBX_DescriptionFile.h"
#include "qbx/objects/OBL_DataBase.h"

namespace {

using DataBaseTest = ApiTest;

// A declared schema: Person(name String 30, age Short), City(zip ULong).
struct Declared {
  // The order carries the schema: a field joins the base object constructed last, so name and age
  // go to Person, and zip goes to City only because City is constructed just before it.
  Declared() {
    db = std::make_unique<QBX_DataBase>();
    person = new QBX_BaseObject("Person");
    name = new QBX_String("name", 30, 0xFFFF);
    age = new QBX_Short("age");
    city = new QBX_BaseObject("City");
    zip = new QBX_ULong("zip");
  }
  // The only owning member. The base objects are deleted with the database, so person and city
  // must not be used once it is gone.
  std::unique_ptr<QBX_DataBase> db;
  QBX_BaseObject* person;
  QBX_String* name;
  QBX_Short* age;
  QBX_BaseObject* city;
  QBX_ULong* zip;
};

// The second declaration changes the case of the names and puts AGE before Name. Binding by
// position would pair the Short with the stored string, so reading back "Ann" and 41 shows that
// the name alone decides.
TEST_F(DataBaseTest, CreateThenOpenBindsDeclaredFieldsByNameWithoutCase) {
  const std::string path = Path("a.qdb");
  {
    Declared d;
    d.db->Create(path.c_str(), 4096, 1);
    EXPECT_EQ(1, d.db->GetOpenCount());
    EXPECT_EQ(2u, d.db->GetBaseObjectCount());
    d.name->SetValue("Ann");
    d.age->SetValue(41);
    d.person->AddRecord();
    d.db->Close();
    EXPECT_EQ(0, d.db->GetOpenCount());
  }
  {
    QBX_DataBase db;
    auto* person = new QBX_BaseObject("PERSON");
    auto* age = new QBX_Short("AGE");
    auto* name = new QBX_String("Name", 30, 0xFFFF);
    new QBX_BaseObject("city");
    new QBX_ULong("ZIP");
    db.Open(path.c_str());
    EXPECT_EQ(1, db.GetOpenCount());
    EXPECT_EQ(2u, db.GetBaseObjectCount());
    ASSERT_TRUE(person->FirstRecord());
    EXPECT_STREQ("Ann", name->GetValue());
    EXPECT_EQ(41, age->GetValue());
    EXPECT_EQ(1u, person->GetRecID());
    EXPECT_EQ(1u, person->GetRecIDField()->GetValue());
  }
}

TEST_F(DataBaseTest, OpenRefusesMissingDeclaredObjectsAndFields) {
  const std::string path = Path("a.qdb");
  {
    Declared d;
    d.db->Create(path.c_str(), 4096, 1);
  }
  {
    QBX_DataBase db;
    new QBX_BaseObject("Nowhere");
    EXPECT_EQ(524, CodeOf([&] { db.Open(path.c_str()); }));
    EXPECT_EQ(0, db.GetOpenCount());
  }
  {
    QBX_DataBase db;
    new QBX_BaseObject("Person");
    new QBX_String("name", 30, 0xFFFF);
    // Person and name are both stored, so the search gets past them and fails on height: the code
    // is 525 for a field, not 524 for a base object.
    new QBX_Short("height");
    EXPECT_EQ(525, CodeOf([&] { db.Open(path.c_str()); }));
  }
  {
    // More declared than stored fields: the surplus one is not stored.
    QBX_DataBase db;
    new QBX_BaseObject("City");
    new QBX_ULong("zip");
    new QBX_ULong("extra");
    EXPECT_EQ(525, CodeOf([&] { db.Open(path.c_str()); }));
  }
}

TEST_F(DataBaseTest, CreateRefusesTwoObjectsOfOneNameAtTheSecond) {
  QBX_DataBase db;
  new QBX_BaseObject("Thing");
  new QBX_BaseObject("THING");
  EXPECT_EQ(501, CodeOf([&] { db.Create(Path("a.qdb").c_str(), 4096, 1); }));
  // Objects reach the kernel in declared order. Thing is made before THING is refused, so the
  // kernel database is left holding one object, not none.
  EXPECT_EQ(1u, db.GetKernelDataBase()->BaseObjectCount());
}

TEST_F(DataBaseTest, StoredObjectsNotDeclaredAreWrappedAfterTheDeclaredOnes) {
  const std::string path = Path("a.qdb");
  {
    Declared d;
    d.db->Create(path.c_str(), 4096, 1);
  }
  QBX_DataBase db;
  auto* city = new QBX_BaseObject("City");
  new QBX_ULong("zip");
  db.Open(path.c_str());
  ASSERT_EQ(2u, db.GetBaseObjectCount());
  // Person was stored first, yet City takes position 1 because it is declared here; the wrapper
  // for Person follows at 2.
  EXPECT_EQ(city, db.BaseObjectByNum(1));
  QBX_BaseObject* person = db.BaseObjectByNum(2);
  ASSERT_NE(nullptr, person);
  EXPECT_STREQ("Person", person->GetName());
  EXPECT_EQ(nullptr, db.BaseObjectByNum(0));
  EXPECT_EQ(nullptr, db.BaseObjectByNum(3));
  EXPECT_EQ(person, db.BaseObjectByName("pErSoN"));
  // The wrapper got an interface field for each stored field.
  ASSERT_NE(nullptr, person->FieldByName("NAME"));
  EXPECT_EQ(10, person->FieldByName("name")->GetType());
  // Nothing in this database declares Person, so the length 30 can only have come from the stored
  // schema.
  EXPECT_EQ(30,
            dynamic_cast<QBX_String*>(person->FieldByIndex(1))->GetMaxLength());
  EXPECT_EQ(4, person->FieldByIndex(2)->GetType());
}

TEST_F(DataBaseTest, ObjectDeclaredWithSomeFieldsGetsTheOthersOnce) {
  const std::string path = Path("a.qdb");
  {
    Declared d;
    d.db->Create(path.c_str(), 4096, 1);
  }
  QBX_DataBase db;
  auto* person = new QBX_BaseObject("Person");
  auto* name = new QBX_String("name", 30, 0xFFFF);
  db.Open(path.c_str());
  // Only name is declared and age is added from the stored schema. If the stored name had been
  // wrapped a second time, the count would be 4 instead of 3.
  ASSERT_EQ(3u, person->FieldArrayCount());
  EXPECT_EQ(name, person->FieldByName("name"));
  EXPECT_EQ(name, person->FieldByIndex(1));
  EXPECT_STREQ("age", person->FieldByIndex(2)->GetName());
}

TEST_F(DataBaseTest, OpenCountIsSixteenBitsAndClosesOnlyAtZero) {
  const std::string path = Path("a.qdb");
  {
    Declared d;
    d.db->Create(path.c_str(), 4096, 1);
    d.db->Close();
  }
  QBX_DataBase db;
  // The count runs 1, 2 through the two calls of Open and 1, 0 through the first two calls of
  // Close; the kernel database closes at the 0.
  db.Open(path.c_str());
  db.Open(path.c_str());
  EXPECT_EQ(2, db.GetOpenCount());
  db.Close();
  EXPECT_EQ(1, db.GetOpenCount());
  // Still open: the records can be reached.
  QBX_BaseObject* person = db.BaseObjectByName("Person");
  dynamic_cast<QBX_Short*>(person->FieldByName("age"))->SetValue(3);
  person->AddRecord();
  EXPECT_EQ(1u, person->GetRecordCount());
  db.Close();
  EXPECT_EQ(0, db.GetOpenCount());
  db.Close();
  // One Close too many: 0 minus 1 wraps in 16 bits to 65535, and since that is not 0 nothing is
  // closed again.
  EXPECT_EQ(65535, db.GetOpenCount());
}

TEST_F(DataBaseTest, ClosedDatabaseLetsGoOfKernelObjectsAndReopens) {
  const std::string path = Path("a.qdb");
  Declared d;
  d.db->Create(path.c_str(), 4096, 1);
  d.age->SetValue(7);
  d.person->AddRecord();
  // The refused Create leaves the count at 1, so the single Close below is enough to reach 0.
  EXPECT_EQ(307, CodeOf([&] { d.db->Create(path.c_str(), 4096, 1); }));
  d.db->Close();
  // The kernel objects are gone with the closed database.
  EXPECT_EQ(nullptr, d.person->GetKernelObject());
  EXPECT_FALSE(d.person->FirstRecord());
  // The two calls differ on purpose: moving to a record can answer false without a kernel object,
  // but a typed value has no neutral answer and raises 308.
  EXPECT_EQ(308, CodeOf([&] { d.age->GetValue(); }));
  // The same interface objects are bound again, so the pointers in d stay usable and age reads the
  // 7 stored before the Close.
  d.db->Open(path.c_str());
  EXPECT_EQ(2u, d.db->GetBaseObjectCount());
  ASSERT_TRUE(d.person->FirstRecord());
  EXPECT_EQ(7, d.age->GetValue());
}

// A disk that fills while the last changes are written back: Close still
// closes, then raises the failure; the database opens again.
TEST_F(DataBaseTest, CloseRaisesAFailedWriteBackAfterClosing) {
  const std::string path = Path("a.qdb");
  Declared d;
  d.db->Create(path.c_str(), 4096, 1);
  d.age->SetValue(7);
  d.person->AddRecord();
  // The fault is armed only after AddRecord, so that it strikes during the Close and not while the
  // record is being added.
  os::SetWriteFaultForTest(1, true);
  const int32_t code = CodeOf([&] { d.db->Close(); });
  // Noted so that a Close failing for some other reason cannot pass as the failure wanted here.
  // The fault is then switched off before the Open below, which must work on a healthy disk.
  const bool struck = os::WriteFaultStruckForTest();
  os::SetWriteFaultForTest(0, false);
  EXPECT_TRUE(struck);
  EXPECT_NE(0, code);
  EXPECT_EQ(0, d.db->GetOpenCount());
  EXPECT_EQ(nullptr, d.person->GetKernelObject());
  d.db->Open(path.c_str());
  EXPECT_EQ(1, d.db->GetOpenCount());
  // Both base objects must be back, but the record with age 7 is not looked for, since its write
  // may be the one that failed.
  EXPECT_EQ(2u, d.db->GetBaseObjectCount());
  d.db->Close();
}

TEST_F(DataBaseTest, FindOpenComparesPathsExactly) {
  QBX_DataBase db;
  db.Create(Path("Case.qdb").c_str(), 4096, 1);
  // The search key is taken from GetName, not from the path passed in, because after Create the
  // name is the description file's path and FindOpen compares with exactly that.
  const std::string name = db.GetName();
  EXPECT_EQ(&db, QBX_DataBase::FindOpen(name.c_str()));
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(c));
  EXPECT_EQ(nullptr, QBX_DataBase::FindOpen(upper.c_str()));
  EXPECT_EQ(nullptr, QBX_DataBase::FindOpen(Path("other.qdb").c_str()));
}

TEST_F(DataBaseTest, CreateAndDeleteBaseObjectsOfAnOpenDatabase) {
  const std::string path = Path("a.qdb");
  {
    QBX_DataBase db;
    db.Create(path.c_str(), 4096, 1);
    QBX_BaseObject* t = db.CreateBaseObject("Temp");
    ASSERT_NE(nullptr, t);
    QBX_Field* f = t->CreateField("n", 6, 0, 0, nullptr);
    ASSERT_NE(nullptr, f);
    // A field name already taken, in any case, gives null here, whereas a taken base object name
    // raises 501 below.
    EXPECT_EQ(nullptr, t->CreateField("N", 6, 0, 0, nullptr));
    QBX_BaseObject* keep = db.CreateBaseObject("Keep");
    // A name the database has, in any case: refused, nothing created.
    for (const char* taken : {"Keep", "KEEP", "temp"})
      EXPECT_EQ(501, CodeOf([&] { db.CreateBaseObject(taken); })) << taken;
    EXPECT_EQ(2u, db.GetBaseObjectCount());
    // This deletes the interface object too, so t must not be used afterwards. Keep moves up from
    // position 2 to 1.
    db.DeleteBaseObject(t);
    EXPECT_EQ(1u, db.GetBaseObjectCount());
    EXPECT_EQ(keep, db.BaseObjectByNum(1));
  }
  QBX_DataBase db;
  db.Open(path.c_str());
  // Opening with nothing declared reads the stored schema alone, which shows that the deletion of
  // Temp and the creation of Keep both reached the file.
  ASSERT_EQ(1u, db.GetBaseObjectCount());
  EXPECT_STREQ("Keep", db.BaseObjectByNum(1)->GetName());
}

// An unnamed object is named after its id, unless an object has that name
// in any case: then after the next id whose name is free.
TEST_F(DataBaseTest, UnnamedBaseObjectsTakeNoNameTheDatabaseHas) {
  QBX_DataBase db;
  db.Create(Path("a.qdb").c_str(), 4096, 1);
  ASSERT_NE(nullptr, db.CreateBaseObject("object 2"));  // id 1
  ASSERT_NE(nullptr, db.CreateBaseObject("OBJECT 3"));  // id 2
  // The third object would be "Object 3", but "OBJECT 3" holds that name in another case, so it
  // becomes "Object 4"; the following one then gets "Object 5". The earlier "object 2" is in
  // nobody's way.
  QBX_BaseObject* unnamed = db.CreateBaseObject(nullptr);
  ASSERT_NE(nullptr, unnamed);
  EXPECT_STREQ("Object 4", unnamed->GetName());
  EXPECT_STREQ("Object 5", db.CreateBaseObject(nullptr)->GetName());
  EXPECT_EQ(4u, db.GetBaseObjectCount());
}

TEST_F(DataBaseTest, DescriptionFilesAndSettings) {
  QBX_DataBase db;
  db.Create(Path("a.qdb").c_str(), 4096, 1);
  EXPECT_EQ(nullptr, db.OpenDescriptionFile(7, false));
  std::unique_ptr<QBX_DescriptionFile> f(db.OpenDescriptionFile(7, true));
  ASSERT_NE(nullptr, f);
  *f << uint32_t{0x01020304};
  // The first stream is deleted before the file is opened again, so the value is read back through
  // a new stream and not from the one that wrote it.
  f.reset();
  std::unique_ptr<QBX_DescriptionFile> g(db.OpenDescriptionFile(7, false));
  ASSERT_NE(nullptr, g);
  uint32_t v = 0;
  g->Stream()->SetPosition(0);
  *g >> v;
  EXPECT_EQ(0x01020304u, v);
  // The stream must be gone before its database closes, which happens when db leaves scope.
  g.reset();

  db.SetSchemaVersion(9);
  EXPECT_EQ(9, db.GetSchemaVersion());
  db.SetDateOrder(2);
  db.SetDateSeparator('-');
  EXPECT_EQ(2, db.GetDateOrder());
  EXPECT_EQ('-', db.GetDateSeparator());
  // The settings object and the single getters must agree: the 2 given to SetDateOrder shows
  // through both.
  EXPECT_EQ(2, db.GetDateFormat()->order);
}

TEST_F(DataBaseTest, TransformedFilesReadBackTheSame) {
  const std::string path = Path("a.qdb");
  {
    Declared d;
    d.db->SetTransformFlag(1);
    d.db->Create(path.c_str(), 4096, 1);
    d.name->SetValue("Zoe");
    d.person->AddRecord();
  }
  QBX_DataBase db;
  // The flag is a member that starts at 0 in a new database object, so it is set here again,
  // before Open, to match the one used for Create.
  db.SetTransformFlag(1);
  db.Open(path.c_str());
  QBX_BaseObject* person = db.BaseObjectByName("Person");
  ASSERT_TRUE(person->FirstRecord());
  EXPECT_STREQ(
      "Zoe",
      dynamic_cast<QBX_String*>(person->FieldByName("name"))->GetValue());
}

TEST_F(DataBaseTest, DestroyingTheDatabaseClearsTheCurrentPointers) {
  {
    QBX_DataBase db;
    // The database is never created or opened, so this also covers destruction with a declared
    // object and an open count of 0.
    new QBX_BaseObject("T");
  }
  EXPECT_EQ(nullptr, QBX_CurrentDataBase);
  EXPECT_EQ(nullptr, QBX_CurrentBaseObject);
  // Without a current database a base object cannot be declared.
  EXPECT_EQ(308, CodeOf([] { QBX_BaseObject b("Loose"); }));
}

}  // namespace
