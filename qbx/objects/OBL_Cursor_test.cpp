#include "qbx/objects/OBL_Cursor.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "qbx/foundation/FBL_FileWin.h"
#include "qbx/objects/SqlTestSupport.h"
#include "qbx/tables/BF_BLOB.h"
#include "qbx/tables/FBL_FieldFiles.h"
#include "qbx/foundation/FBL_BLOBFile.h"

namespace {

class CursorTest : public SqlTest {
 protected:
  void SetUp() override {
    SqlTest::SetUp();
    Fill();
  }
  const char* Name(OBL_Cursor* c, uint32_t column = 1) {
    return static_cast<BF_STRING*>(c->Column(column))->GetString();
  }
};

TEST_F(CursorTest, NavigationAndTruncate) {
  AddPerson("Eve", 40);
  OBL_Cursor* c = Run("SELECT name FROM People");
  ASSERT_EQ(c->RowCount(), 5u);
  EXPECT_EQ(c->CurrentRow(), 1u);
  EXPECT_STREQ(Name(c), "Ann");
  EXPECT_FALSE(c->PrevRecord());
  EXPECT_TRUE(c->LastRecord());
  EXPECT_STREQ(Name(c), "Eve");
  EXPECT_FALSE(c->NextRecord());
  EXPECT_TRUE(c->PrevRecord());
  EXPECT_STREQ(Name(c), "Dee");
  // Beyond the last row: no row, blank columns.
  EXPECT_FALSE(c->GoToRecord(6));
  EXPECT_EQ(c->CurrentRow(), 0u);
  EXPECT_STREQ(Name(c), "");
  EXPECT_TRUE(c->Column(1)->NullFlag());
  EXPECT_TRUE(c->GoToRecord(4));
  c->Truncate(7);
  EXPECT_EQ(c->RowCount(), 5u);
  c->Truncate(2);
  EXPECT_EQ(c->RowCount(), 2u);
  EXPECT_EQ(c->CurrentRow(), 2u);
  EXPECT_STREQ(Name(c), "Bob");
  delete c;
}

// A BLOB value written into a cursor's column and left behind (the cursor
// moves on or blanks its columns without Update) is given back at once;
// one that Update stored stays.
TEST_F(CursorTest, AbandonedBlobValuesAreGivenBack) {
  people_->CreateField("photo", kTypeBLOB, 0, 0, nullptr);
  OBL_Cursor* c = Run("SELECT name, photo FROM People");
  ASSERT_GE(c->RowCount(), 2u);
  BF_BLOB* photo = static_cast<BF_BLOB*>(c->Column(2));
  auto blobLength = [&] {
    fbl_files::OpenGuard guard(photo->BlobFile());
    return photo->BlobFile()->Length();
  };
  const std::string stored(3000, 's');
  ASSERT_TRUE(c->GoToRecord(2));
  photo->WriteData(stored.data(), uint32_t(stored.size()), 0);
  ASSERT_TRUE(c->Update());
  uint64_t first = 0;
  for (int round = 0; round < 200; ++round) {
    const std::string value(100 * 1024, char('a' + round % 26));
    ASSERT_TRUE(c->GoToRecord(1));
    photo->WriteData(value.data(), uint32_t(value.size()), 0);
    if (round % 2) {
      ASSERT_TRUE(c->GoToRecord(2));
    } else {
      c->SetBlank();
    }
    if (round == 0) first = blobLength();
  }
  EXPECT_LE(blobLength(), 2 * first);
  ASSERT_TRUE(c->GoToRecord(2));
  std::string back(photo->GetDataLength(), 0);
  photo->ReadData(back.data(), uint32_t(back.size()), 0);
  EXPECT_EQ(back, stored);
  ASSERT_TRUE(c->GoToRecord(1));
  EXPECT_EQ(photo->GetDataLength(), 0u);
  delete c;
}

std::string Bytes(FBL_BaseField* f) {
  BF_BLOB* b = static_cast<BF_BLOB*>(f);
  std::string s(b->GetDataLength(), '\0');
  b->ReadData(s.data(), uint32_t(s.size()), 0);
  return s;
}
void Put(FBL_BaseField* f, const std::string& bytes, uint32_t offset = 0) {
  static_cast<BF_BLOB*>(f)->WriteData(bytes.data(), uint32_t(bytes.size()),
                                      offset);
}

// Two cursors, the table's own buffer and two columns of one cursor over one
// BLOB field: a value one of them replaces is freed and its segments taken
// by the next value written, so a buffer that held it must read what its
// record holds now, and never store another record's bytes.
TEST_F(CursorTest, BlobBuffersNeverReadAnotherRecordsValue) {
  people_->CreateField("photo", kTypeBLOB, 0, 0, nullptr);
  BF_BLOB* own = static_cast<BF_BLOB*>(people_->FindField("photo"));
  auto value = [](char c) { return std::string(2000, c); };
  // What record id holds, read through a cursor of its own.
  auto stored = [&](uint32_t id) {
    std::unique_ptr<OBL_Cursor> r(Run("SELECT photo FROM People"));
    for (bool ok = r->FirstRecord(); ok; ok = r->NextRecord())
      if (r->RecordIdAt(1) == id) return Bytes(r->Column(1));
    return std::string("no record");
  };
  OBL_Cursor* a = Run("SELECT photo FROM People");
  for (uint32_t row = 1; row <= 2; ++row) {
    ASSERT_TRUE(a->GoToRecord(row));
    Put(a->Column(1), value(char('0' + row)));
    ASSERT_TRUE(a->Update());
  }
  OBL_Cursor* b = Run("SELECT photo FROM People");
  ASSERT_TRUE(b->GoToRecord(1));
  EXPECT_EQ(Bytes(b->Column(1)), value('1'));

  // A replaces row 1, then row 2 (whose new value takes the freed
  // segments): B reads row 1's new value, and its append goes to row 1.
  ASSERT_TRUE(a->GoToRecord(1));
  Put(a->Column(1), value('A'));
  ASSERT_TRUE(a->Update());
  ASSERT_TRUE(a->GoToRecord(2));
  Put(a->Column(1), value('B'));
  ASSERT_TRUE(a->Update());
  EXPECT_EQ(Bytes(b->Column(1)), value('A'));
  Put(b->Column(1), "+", 2000);
  ASSERT_TRUE(b->Update());
  EXPECT_EQ(stored(1), value('A') + "+");
  EXPECT_EQ(stored(2), value('B'));

  // The table's own buffer replaces row 2 and adds a record: B on row 2
  // follows.
  ASSERT_TRUE(b->GoToRecord(2));
  ASSERT_TRUE(people_->GoToRecord(2));
  Put(own, value('T'));
  people_->UpdateRecord();
  people_->SetBlank();
  Put(own, value('N'));
  people_->AddRecord();
  EXPECT_EQ(Bytes(b->Column(1)), value('T'));

  // A delete leaves B's row with no value to read.
  ASSERT_TRUE(a->GoToRecord(1));
  ASSERT_TRUE(b->GoToRecord(1));
  ASSERT_TRUE(a->Delete());
  people_->SetBlank();
  Put(own, value('M'));
  people_->AddRecord();
  EXPECT_EQ(Bytes(b->Column(1)), "");

  // Two columns of one cursor: after Update and Add, both read the value
  // their record holds, also after the statement runs again.
  OBL_Cursor* c = Run("SELECT photo, photo FROM People");
  ASSERT_EQ(c->ColumnCount(), 2u);
  ASSERT_TRUE(c->GoToRecord(2));
  const uint32_t id = c->RecordIdAt(1);
  Put(c->Column(1), value('U'));
  ASSERT_TRUE(c->Update());
  Put(c->Column(2), value('V'));
  ASSERT_TRUE(c->Update());
  EXPECT_EQ(stored(id), value('V'));
  EXPECT_EQ(Bytes(c->Column(1)), value('V'));
  EXPECT_EQ(Bytes(c->Column(2)), value('V'));
  for (char v : {'X', 'Y'}) {
    c->SetBlank();
    Put(c->Column(1), value(v));
    ASSERT_TRUE(c->Add());
    const std::string now = stored(c->RecordIdAt(1));
    EXPECT_EQ(Bytes(c->Column(1)), now) << v;
    EXPECT_EQ(Bytes(c->Column(2)), now) << v;
  }
  ASSERT_EQ(c->ExecuteSQL(), 0u);
  for (bool ok = c->FirstRecord(); ok; ok = c->NextRecord()) {
    const std::string now = stored(c->RecordIdAt(1));
    EXPECT_EQ(Bytes(c->Column(1)), now);
    EXPECT_EQ(Bytes(c->Column(2)), now);
  }
  delete c;
  delete b;
  delete a;
}

TEST_F(CursorTest, EditsOfAOneTableResult) {
  OBL_Cursor* c = Prepare("SELECT RecID, name FROM People");
  EXPECT_FALSE(c->Add());  // never executed
  ASSERT_EQ(c->ExecuteSQL(), 0u);
  c->SetBlank();
  static_cast<BF_STRING*>(c->Column(2))->PutString("Eve");
  ASSERT_TRUE(c->Add());
  EXPECT_EQ(c->RowCount(), 5u);
  EXPECT_EQ(c->CurrentRow(), 5u);
  EXPECT_EQ(c->RecordIdAt(1), 5u);
  char id[16] = {};
  c->Column(1)->GetText(id, sizeof id - 1);
  EXPECT_STREQ(id, "5");
  ASSERT_TRUE(people_->GoToRecord(5));
  EXPECT_STREQ(String(people_, "name")->GetString(), "Eve");

  // Update writes the changed column.
  ASSERT_TRUE(c->GoToRecord(2));
  static_cast<BF_STRING*>(c->Column(2))->PutString("Rob");
  ASSERT_TRUE(c->Update());
  ASSERT_TRUE(people_->GoToRecord(2));
  EXPECT_STREQ(String(people_, "name")->GetString(), "Rob");

  // Deleting a middle row makes the next one current; the last, the new
  // last; the only one leaves no row.
  ASSERT_TRUE(c->GoToRecord(2));
  ASSERT_TRUE(c->Delete());
  EXPECT_EQ(c->RowCount(), 4u);
  EXPECT_EQ(c->CurrentRow(), 2u);
  EXPECT_STREQ(Name(c, 2), "Cy");
  EXPECT_EQ(people_->RecordCount(), 4u);
  ASSERT_TRUE(c->LastRecord());
  ASSERT_TRUE(c->Delete());
  EXPECT_EQ(c->CurrentRow(), 3u);
  EXPECT_STREQ(Name(c, 2), "Dee");
  c->Truncate(1);
  ASSERT_TRUE(c->Delete());
  EXPECT_EQ(c->RowCount(), 0u);
  EXPECT_EQ(c->CurrentRow(), 0u);
  EXPECT_STREQ(Name(c, 2), "");
  EXPECT_FALSE(c->Delete());
  delete c;
}

TEST_F(CursorTest, DeleteAllDeletesTheResultOfOneTableOnly) {
  ASSERT_TRUE(cars_->GoToRecord(2));
  cars_->DeleteRecord();
  driver_->SetFlags(kFieldUnique, true);
  OBL_Cursor* c = Run("SELECT model, name FROM Cars, People");
  ASSERT_FALSE(c->IsReadOnly());
  EXPECT_EQ(c->RowCount(), 3u);
  ASSERT_TRUE(c->DeleteAll());
  EXPECT_EQ(c->RowCount(), 0u);
  EXPECT_EQ(people_->RecordCount(), 4u);
  EXPECT_EQ(cars_->RecordCount(), 4u);

  c->PrepareSQL("SELECT model FROM Cars WHERE model <> 'Fiat'");
  ASSERT_EQ(c->ExecuteSQL(), 0u);
  ASSERT_TRUE(c->DeleteAll());
  EXPECT_EQ(c->RowCount(), 0u);
  EXPECT_EQ(cars_->RecordCount(), 1u);
  ASSERT_EQ(c->ExecuteSQL(), 0u);
  EXPECT_EQ(c->RowCount(), 0u);
  delete c;
}

TEST_F(CursorTest, AJoinOverAPointerThatIsNotUniqueIsReadOnly) {
  OBL_Cursor* c = Run("SELECT model, name FROM Cars, People");
  ASSERT_TRUE(c->IsReadOnly());
  EXPECT_EQ(c->RowCount(), 4u);
  EXPECT_FALSE(c->Add());
  EXPECT_EQ(c->ErrorCode(), OBL_Cursor::kReadOnly);
  EXPECT_FALSE(c->Delete());
  EXPECT_FALSE(c->Update());
  EXPECT_FALSE(c->DeleteAll());
  EXPECT_EQ(cars_->RecordCount(), 5u);
  // Navigation still works; leaving the rows is no edit.
  EXPECT_TRUE(c->NextRecord());
  EXPECT_FALSE(c->GoToRecord(5));
  // The refused edit does not keep the statement from running again.
  AddCar("Seat", 2);
  EXPECT_EQ(c->ExecuteSQL(), 0u);
  EXPECT_EQ(c->ErrorCode(), 0u);
  EXPECT_EQ(c->RowCount(), 5u);
  EXPECT_EQ(c->CurrentRow(), 1u);
  delete c;
}

TEST_F(CursorTest, ARefusedDeletionLeavesTheWholeRow) {
  ASSERT_TRUE(cars_->GoToRecord(2));
  cars_->DeleteRecord();
  driver_->SetFlags(kFieldUnique, true);  // Ann keeps one car
  // Tickets refuse the deletion of a person they point at.
  OBL_BaseObject* tickets = MakeObject(db_, "Tickets");
  F_ObjectPTR* who = Pointer(tickets, "who", people_, F_ObjectPTR::kRefuse);
  tickets->SetBlank();
  who->PutValue(1);
  tickets->AddRecord();

  OBL_Cursor* c = Run("SELECT model, name FROM Cars, People ORDER BY name");
  ASSERT_FALSE(c->IsReadOnly());
  ASSERT_EQ(Texts(c), (Lines{"Audi Ann", "Fiat Bob", "Kia Dee"}));
  ASSERT_TRUE(c->FirstRecord());
  EXPECT_FALSE(c->Delete());
  EXPECT_EQ(c->RowCount(), 3u);
  EXPECT_EQ(cars_->RecordCount(), 4u);
  EXPECT_EQ(people_->RecordCount(), 4u);
  // A row nothing refuses goes with both records.
  ASSERT_TRUE(c->NextRecord());
  ASSERT_TRUE(c->Delete());
  EXPECT_EQ(c->RowCount(), 2u);
  EXPECT_EQ(Ids(c), (Rows{{1, 1}, {5, 4}}));
  EXPECT_EQ(cars_->RecordCount(), 3u);
  EXPECT_EQ(people_->RecordCount(), 3u);
  delete c;
}

TEST_F(CursorTest, TheDatabaseDeletesItsCursors) {
  Run("SELECT name FROM People");
  Prepare("SELECT count(*), name FROM People");
  EXPECT_EQ(db_.CursorCount(), 2u);
  db_.Close();
  EXPECT_EQ(db_.CursorCount(), 0u);
  db_.Open(Path("s.qdb").c_str());
  OBL_Cursor* c = Run("SELECT name FROM People WHERE name = 'Dee'");
  EXPECT_EQ(c->RowCount(), 1u);
}

}  // namespace

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST_F(CursorTest, ExportAndImportTextThroughTheColumns) {
  const std::string out = Path("people.csv");
  OBL_Cursor* c = Run("SELECT name, age FROM People WHERE age = 30");
  c->ExportText(new FBL_FileWin(out.c_str()), true, ',', '\n', nullptr);
  // A comma selects quoted CSV fields.
  EXPECT_EQ(ReadAll(out), "\"Ann\",\"30\"\n\"Dee\",\"30\"\n");

  const std::string tabs = Path("people.txt");
  c->ExportText(new FBL_FileWin(tabs.c_str()), true, '\t', '\n', nullptr);
  EXPECT_EQ(ReadAll(tabs), "Ann\t30\nDee\t30\n");

  // Imported records go to the first column's table, values by column.
  WriteAll(tabs, "Fay\t41\nGus\t52\n");
  c->ImportText(new FBL_FileWin(tabs.c_str()), true, '\t', '\n', nullptr);
  EXPECT_EQ(people_->RecordCount(), 6u);
  ASSERT_TRUE(people_->GoToRecord(6));
  EXPECT_STREQ(String(people_, "name")->GetString(), "Gus");
  delete c;
}

TEST_F(CursorTest, ExportOfAJoinOrOfNoResultWritesNoRecord) {
  const std::string out = Path("join.txt");
  WriteAll(out, "old");
  OBL_Cursor* c = Run("SELECT model, name FROM Cars, People");
  ASSERT_GT(c->RowCount(), 0u);
  c->ExportText(new FBL_FileWin(out.c_str()), true, '\t', '\n', nullptr);
  EXPECT_EQ(ReadAll(out), "");  // made anew, no record: two result tables
  delete c;

  WriteAll(out, "old");
  OBL_Cursor* never = Prepare("SELECT name FROM People");
  never->ExportText(new FBL_FileWin(out.c_str()), true, '\t', '\n', nullptr);
  EXPECT_EQ(ReadAll(out), "old");  // no result: nothing happens
  delete never;
}

}  // namespace

namespace {

TEST_F(CursorTest, DroppingAnObjectForgetsTheStatementsOverIt) {
  OBL_BaseObject* extra = MakeObject(db_, "Extra");
  auto* label = static_cast<BF_STRING*>(
      extra->CreateField("label", kTypeString, 10, 0, nullptr));
  for (const char* l : {"x", "y"}) {
    extra->SetBlank();
    label->PutString(l);
    extra->AddRecord();
  }
  OBL_Cursor* over = Run("SELECT label FROM Extra");
  ASSERT_EQ(over->RowCount(), 2u);
  OBL_Cursor* prepared = Prepare("SELECT label FROM Extra");
  OBL_Cursor* other = Run("SELECT name FROM People");
  extra->Drop();

  for (OBL_Cursor* c : {over, prepared}) {
    EXPECT_EQ(c->RowCount(), 0u);
    EXPECT_EQ(c->ColumnCount(), 0u);
    EXPECT_FALSE(c->FirstRecord());
    EXPECT_EQ(c->ExecuteSQL(), 0u);  // nothing left to run
    EXPECT_EQ(c->RowCount(), 0u);
  }
  EXPECT_EQ(other->RowCount(), 4u);
  EXPECT_STREQ(Name(other), "Ann");
  // The same text again names an object that is gone.
  EXPECT_NE(over->PrepareSQL("SELECT label FROM Extra"), 0u);
  delete over;
  delete prepared;
  delete other;
}

// A field deleted or given another type takes with it every statement that
// reads it (a column, a condition, a sort key, a link over it); the
// cursor's result goes, as after a drop of its object, while statements
// over other fields keep theirs. The same text prepared again reads the
// field as it is now.
TEST_F(CursorTest, ChangingOrDeletingAFieldForgetsTheStatementsThatReadIt) {
  OBL_Cursor* names = Run("SELECT name FROM People");
  OBL_Cursor* ages = Run("SELECT age FROM People");
  OBL_Cursor* where = Run("SELECT name FROM People WHERE age = 30");
  OBL_Cursor* sorted = Run("SELECT name FROM People ORDER BY age");
  OBL_Cursor* prepared = Prepare("SELECT age FROM People");
  ASSERT_EQ(where->RowCount(), 2u);
  people_->ChangeType(people_->FindField("age"), kTypeString, 10);
  for (OBL_Cursor* c : {ages, where, sorted, prepared}) {
    EXPECT_TRUE(c->Forgotten());
    EXPECT_EQ(c->RowCount(), 0u);
    EXPECT_EQ(c->ColumnCount(), 0u);
    EXPECT_FALSE(c->FirstRecord());
    EXPECT_EQ(c->ExecuteSQL(), 0u);
    EXPECT_EQ(c->RowCount(), 0u);
  }
  EXPECT_FALSE(names->Forgotten());
  EXPECT_EQ(Texts(names), (Lines{"Ann", "Bob", "Cy", "Dee"}));
  ASSERT_EQ(ages->PrepareSQL("SELECT age FROM People WHERE age = '30'"), 0u);
  EXPECT_FALSE(ages->Forgotten());
  ASSERT_EQ(ages->ExecuteSQL(), 0u);
  EXPECT_EQ(Texts(ages), (Lines{"30", "30"}));

  OBL_Cursor* joined =
      Run("SELECT model FROM Cars, People WHERE Cars.model = People.name");
  OBL_Cursor* models = Run("SELECT model FROM Cars");
  people_->DeleteField(people_->FindField("name"));
  for (OBL_Cursor* c : {names, joined}) {
    EXPECT_TRUE(c->Forgotten());
    EXPECT_EQ(c->RowCount(), 0u);
    EXPECT_FALSE(c->FirstRecord());
  }
  EXPECT_EQ(Texts(models).size(), 5u);
  EXPECT_NE(names->PrepareSQL("SELECT name FROM People"), 0u);
  for (OBL_Cursor* c : {names, ages, where, sorted, prepared, joined, models})
    delete c;
}

}  // namespace
