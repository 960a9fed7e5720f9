/*
 * Exercises the SQL cursor end to end against real database files: results and navigation, joins,
 * edits, text import and export, and what becomes of the columns when a statement, a base object,
 * a field or the database changes under them. Each test builds its own Garage, a small database of
 * people and cars, and opens cursors on it. After edits and imports the records are read back
 * through the base objects, so that the stored data is checked and not the cursor's rows.
 */
#include "qbx/api/QBX_Cursor.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "qbx/api/ApiTestSupport.h"
#include "qbx/api/QBX_ObjectPtr.h"

namespace {

using CursorTest = ApiTest;

// People(name, age): Ann 30, Bob 40, Cy 50; Cars(model, driver -> People):
// Audi -> Ann, Fiat -> Bob, Kia -> Ann.
struct Garage {
  // The database comes first: its constructor makes it the current one, which the base objects
  // declared next join. Create then registers what has been declared, so objects and fields must
  // exist before it, and records can be added only after it.
  explicit Garage(const std::string& path) {
    db = std::make_unique<QBX_DataBase>();
    people = new QBX_BaseObject("People");
    name = new QBX_String("name", 20, 0xFFFF);
    age = new QBX_ULong("age");
    cars = new QBX_BaseObject("Cars");
    model = new QBX_String("model", 20, 0xFFFF);
    driver = new QBX_ObjectPtr("driver", people, 0);
    db->Create(path.c_str(), 4096, 1);
    const char* names[] = {"Ann", "Bob", "Cy"};
    for (uint32_t i = 0; i < 3; ++i) {
      people->SetBlank();
      name->SetValue(names[i]);
      age->SetValue(30 + 10 * i);
      people->AddRecord();
    }
    const char* models[] = {"Audi", "Fiat", "Kia"};
    // Values are record numbers in People, counted from 1 in the order added above: 1 is Ann, 2 is
    // Bob.
    const uint32_t drivers[] = {1, 2, 1};
    for (uint32_t i = 0; i < 3; ++i) {
      cars->SetBlank();
      model->SetValue(models[i]);
      driver->SetValue(drivers[i]);
      cars->AddRecord();
    }
  }
  // Owns the base objects below as well: its destructor deletes them, so the plain pointers are
  // valid only while db lives.
  std::unique_ptr<QBX_DataBase> db;
  QBX_BaseObject* people;
  QBX_String* name;
  QBX_ULong* age;
  QBX_BaseObject* cars;
  QBX_String* model;
  QBX_ObjectPtr* driver;
};

// A missing column and one of another type both give the placeholder text, since a dynamic_cast of
// null is null; a comparison then fails instead of reading a null pointer.
const char* Text(QBX_Cursor& c, uint16_t column) {
  auto* s = dynamic_cast<QBX_String*>(c.FieldByIndex(column));
  return s ? s->GetValue() : "(not a string)";
}

// Every row as "value value".
std::vector<std::string> Rows(QBX_Cursor& c) {
  // Moves the cursor off its row. It reads every field, so it suits a cursor that has run one
  // statement: fields left by an earlier one would raise 308.
  std::vector<std::string> rows;
  for (bool ok = c.FirstRecord(); ok; ok = c.NextRecord()) {
    std::string row;
    for (uint16_t i = 1; i <= c.GetFieldCount(); ++i) {
      char buffer[64];
      c.FieldByIndex(i)->GetValueString(buffer, sizeof buffer);
      if (i > 1) row += ' ';
      row += buffer;
    }
    rows.push_back(row);
  }
  return rows;
}

TEST_F(CursorTest, ColumnsBaseObjectsAndNavigation) {
  Garage g(Path("g.qdb"));
  QBX_Cursor c(g.db.get());
  EXPECT_EQ(1u, g.db->GetCursorCount());
  ASSERT_EQ(0, c.ExecuteSQL("SELECT name, age FROM People"));
  std::unique_ptr<FBL_String> sql(c.GetSQL());
  EXPECT_STREQ("SELECT name, age FROM People ", sql->c_str());
  ASSERT_EQ(2, c.GetFieldCount());
  EXPECT_STREQ("name", c.FieldByIndex(1)->GetName());
  EXPECT_EQ(c.FieldByIndex(2), c.FieldByName("AGE"));
  EXPECT_EQ(nullptr, c.FieldByName("model"));
  EXPECT_EQ(nullptr, c.FieldByIndex(0));
  EXPECT_EQ(nullptr, c.FieldByIndex(3));
  // The columns belong to no base object's array.
  EXPECT_EQ(3u, g.people->FieldArrayCount());
  EXPECT_EQ(g.people, c.BaseObjectByName("people"));
  EXPECT_EQ(nullptr, c.BaseObjectByName("Cars"));

  EXPECT_EQ(3u, c.GetRecordCount());
  EXPECT_EQ((std::vector<std::string>{"Ann 30", "Bob 40", "Cy 50"}), Rows(c));
  ASSERT_TRUE(c.LastRecord());
  // The failed step leaves the cursor on row 3, which is why one step back lands on row 2.
  EXPECT_FALSE(c.NextRecord());
  ASSERT_TRUE(c.PrevRecord());
  EXPECT_EQ(2u, c.GetCurrentPosition());
  EXPECT_STREQ("Bob", Text(c, 1));
  ASSERT_TRUE(c.GoToRecord(1));
  EXPECT_STREQ("Ann", Text(c, 1));
  // Row 4 of 3 clears the current row: the position becomes 0 and the text column reads as empty.
  EXPECT_FALSE(c.GoToRecord(4));
  EXPECT_EQ(0u, c.GetCurrentPosition());
  EXPECT_STREQ("", Text(c, 1));
  c.Truncate(1);
  EXPECT_EQ(1u, c.GetRecordCount());
}

TEST_F(CursorTest, AJoinOverAPointerReadsBothObjectsAndIsReadOnly) {
  Garage g(Path("g.qdb"));
  QBX_Cursor c(g.db.get());
  // The driver pointer supplies the join condition: each car meets its own driver, giving 3 rows
  // and not the 9 of a full product.
  ASSERT_EQ(
      0, c.ExecuteSQL("SELECT model, name FROM Cars, People ORDER BY model"));
  EXPECT_EQ((std::vector<std::string>{"Audi Ann", "Fiat Bob", "Kia Ann"}),
            Rows(c));
  EXPECT_EQ(g.cars, c.BaseObjectByName("cars"));
  EXPECT_EQ(g.people, c.BaseObjectByName("People"));
  // Ann drives two cars: the link is to-many and the result read-only.
  ASSERT_TRUE(c.IsReadOnly());
  ASSERT_TRUE(c.FirstRecord());
  EXPECT_FALSE(c.Update());
  EXPECT_FALSE(c.Add());
  EXPECT_EQ(3u, g.cars->GetRecordCount());
}

TEST_F(CursorTest, EditsReachTheStoredRecords) {
  Garage g(Path("g.qdb"));
  QBX_Cursor c(g.db.get());
  // The filter keeps Bob 40 and Cy 50, so row 1 below is Bob and row 2 is Cy.
  ASSERT_EQ(0, c.ExecuteSQL("SELECT name, age FROM People WHERE age > 35"));
  ASSERT_FALSE(c.IsReadOnly());
  ASSERT_TRUE(c.FirstRecord());
  dynamic_cast<QBX_ULong*>(c.FieldByName("age"))->SetValue(41);
  ASSERT_TRUE(c.Update());
  ASSERT_TRUE(c.GoToRecord(2));
  ASSERT_TRUE(c.Delete());
  c.SetBlank();
  dynamic_cast<QBX_String*>(c.FieldByIndex(1))->SetValue("Dee");
  dynamic_cast<QBX_ULong*>(c.FieldByIndex(2))->SetValue(60);
  ASSERT_TRUE(c.Add());

  std::vector<std::string> stored;
  for (bool ok = g.people->FirstRecord(); ok; ok = g.people->NextRecord())
    stored.push_back(std::string(g.name->GetValue()) + " " +
                     std::to_string(g.age->GetValue()));
  EXPECT_EQ((std::vector<std::string>{"Ann 30", "Bob 41", "Dee 60"}), stored);
}

TEST_F(CursorTest, TextExportAndImportThroughTheColumns) {
  Garage g(Path("g.qdb"));
  QBX_Cursor c(g.db.get());
  const std::string csv = Path("people.csv");
  c.ExportText(csv.c_str(), ',', '\n');  // no kernel statement yet: nothing
  EXPECT_FALSE(std::ifstream(csv).good());
  ASSERT_EQ(0, c.ExecuteSQL("SELECT name, age FROM People WHERE age > 35"));
  c.ExportText(csv.c_str(), ',', '\n');
  std::ifstream in(csv, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            "\"Bob\",\"40\"\n\"Cy\",\"50\"\n");
  in.close();
  // The temporary stream is destroyed at the end of this statement, so the text is written out and
  // the file closed before the import opens it.
  std::ofstream(csv, std::ios::binary) << "\"Dee\",\"60\"\n";
  c.ImportText(csv.c_str(), ',', '\n');
  std::vector<std::string> stored;
  for (bool ok = g.people->FirstRecord(); ok; ok = g.people->NextRecord())
    stored.push_back(std::string(g.name->GetValue()) + " " +
                     std::to_string(g.age->GetValue()));
  EXPECT_EQ((std::vector<std::string>{"Ann 30", "Bob 40", "Cy 50", "Dee 60"}),
            stored);
}

TEST_F(CursorTest, DeletingABaseObjectUnbindsTheColumnsOverIt) {
  Garage g(Path("g.qdb"));
  QBX_Cursor cars(g.db.get());
  QBX_Cursor people(g.db.get());
  ASSERT_EQ(0, cars.ExecuteSQL("SELECT model FROM Cars"));
  ASSERT_EQ(0, people.ExecuteSQL("SELECT name FROM People"));
  // Fetched before the delete: the cursor owns this field, so the pointer stays valid and the read
  // below can show that it raises.
  QBX_Field* model = cars.FieldByIndex(1);
  g.db->DeleteBaseObject(g.cars);
  EXPECT_EQ(cars.BaseObjectByName("Cars"), nullptr);
  EXPECT_EQ(cars.GetBaseObjectCount(), 0u);
  EXPECT_FALSE(cars.FirstRecord());
  char buffer[32];
  EXPECT_THROW(model->GetValueString(buffer, sizeof buffer), xFBL_Exception);
  ASSERT_TRUE(people.FirstRecord());
  EXPECT_STREQ(Text(people, 1), "Ann");
}

TEST_F(CursorTest, StatementErrorsAndEmptyResults) {
  Garage g(Path("g.qdb"));
  QBX_Cursor c(g.db.get());
  // There is no FROM clause, so the parser refuses the text; Execute then repeats the same code
  // and builds no fields.
  const int32_t bad = c.PrepareSQL("SELECT name");
  EXPECT_GE(bad, 600);
  EXPECT_LE(bad, 619);
  EXPECT_EQ(bad, c.Execute());
  EXPECT_EQ(0, c.GetFieldCount());
  EXPECT_NE(0, c.ExecuteSQL("SELECT nothing FROM People"));
  EXPECT_EQ(0, c.ExecuteSQL("SELECT name FROM People WHERE age > 99"));
  EXPECT_EQ(0u, c.GetRecordCount());
  EXPECT_FALSE(c.FirstRecord());
  EXPECT_FALSE(c.LastRecord());
  EXPECT_EQ(0u, c.GetCurrentPosition());
  // Prepared apart, the execution builds the columns.
  QBX_Cursor other(g.db.get());
  EXPECT_EQ(0, other.PrepareSQL("SELECT model FROM Cars"));
  EXPECT_EQ(0, other.Execute());
  EXPECT_EQ(1, other.GetFieldCount());
}

TEST_F(CursorTest, ALaterStatementAppendsAndUnbindsTheEarlierColumns) {
  Garage g(Path("g.qdb"));
  QBX_Cursor c(g.db.get());
  ASSERT_EQ(0, c.ExecuteSQL("SELECT name FROM People"));
  QBX_Field* first = c.FieldByIndex(1);
  ASSERT_EQ(0, c.ExecuteSQL("SELECT model FROM Cars"));
  ASSERT_EQ(2, c.GetFieldCount());
  EXPECT_EQ(first, c.FieldByIndex(1));
  EXPECT_STREQ("model", c.FieldByIndex(2)->GetName());
  EXPECT_EQ(first, c.FieldByName("name"));
  ASSERT_TRUE(c.FirstRecord());
  EXPECT_STREQ("Audi", Text(c, 2));
  // The first statement's columns are gone from the kernel cursor: the
  // field raises instead of reading them.
  char buffer[32];
  EXPECT_EQ(308, CodeOf([&] { first->GetValueString(buffer, sizeof buffer); }));
}

TEST_F(CursorTest, TheDataBaseDeletesItsCursorsInAnyOrder) {
  {
    // Deleted with the database, before its base objects.
    Garage g(Path("a.qdb"));
    auto* c = new QBX_Cursor(g.db.get());
    ASSERT_EQ(0, c->ExecuteSQL("SELECT model, name FROM Cars, People"));
  }
  {
    // Deleted when the open count reaches 0.
    Garage g(Path("b.qdb"));
    auto* c = new QBX_Cursor(g.db.get());
    ASSERT_EQ(0, c->ExecuteSQL("SELECT name FROM People"));
    // Create set the open count to 1, so a single Close brings it to 0. The cursor is deleted in
    // the call, and c must not be used after it.
    g.db->Close();
    EXPECT_EQ(0u, g.db->GetCursorCount());
  }
  {
    // Deleted before the database: it leaves the array.
    Garage g(Path("c.qdb"));
    auto* c = new QBX_Cursor(g.db.get());
    ASSERT_EQ(0, c->ExecuteSQL("SELECT name FROM People"));
    delete c;
    EXPECT_EQ(0u, g.db->GetCursorCount());
    g.db->Close();
  }
  {
    // Made while closed: opening drops the kernel cursor under it, and the
    // cursor answers neutrally.
    QBX_DataBase db;
    // Declared after db and so destroyed before it, as the database must outlive its cursors.
    QBX_Cursor c(&db);
    // The second block made b.qdb, so the blocks depend on their order. This database declares no
    // base objects, and Open wraps the stored ones.
    db.Open(Path("b.qdb").c_str());
    EXPECT_EQ(nullptr, c.GetKernelCursor());
    // The 0 comes from the missing kernel cursor, not from a statement that ran.
    EXPECT_EQ(0, c.ExecuteSQL("SELECT name FROM People"));
    EXPECT_FALSE(c.FirstRecord());
    std::unique_ptr<FBL_String> sql(c.GetSQL());
    EXPECT_STREQ("", sql->c_str());
  }
}

// A field retyped under a cursor that reads it: the kernel cursor forgets
// its statement, and the cursor's fields over its columns raise 308
// instead of reading columns that are gone; a new statement reads the
// field as it is now.
TEST_F(CursorTest, AFieldRetypedUnderTheCursorUnbindsItsColumns) {
  Garage g(Path("g.qdb"));
  QBX_Cursor c(g.db.get());
  ASSERT_EQ(0, c.ExecuteSQL("SELECT name, age FROM People"));
  QBX_Field* age = c.FieldByIndex(2);
  EXPECT_FALSE(c.Forgotten());
  ASSERT_NE(nullptr, g.people->ChangeType(g.age, kTypeString, 5));
  EXPECT_TRUE(c.Forgotten());
  EXPECT_EQ(0u, c.GetRecordCount());
  EXPECT_FALSE(c.NextRecord());
  char buffer[32];
  EXPECT_EQ(308, CodeOf([&] { age->GetValueString(buffer, sizeof buffer); }));
  ASSERT_EQ(0, c.ExecuteSQL("SELECT age FROM People"));
  EXPECT_FALSE(c.Forgotten());
  EXPECT_EQ(3u, c.GetRecordCount());
  ASSERT_TRUE(c.LastRecord());
  // Fields 1 and 2 come from the first statement, so the new age is field 3; a search by name
  // would stop at the unbound field 2. It reads as text because the type is now a string.
  EXPECT_STREQ("50", Text(c, 3));
}

}  // namespace
