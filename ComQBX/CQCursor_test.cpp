// Cursors early-bound, as a C++ client calls them: statements prepared and
// executed, rows walked with the fixed codes at the ends, values read and
// written by position and name, one wrapper per column, and wrappers held
// past their cursor or database.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ComQBX/ComQBXTestSupport.h"

namespace {

// Owns a VARIANT for one scope. VariantInit must come first, because VariantClear reads the type
// to decide what to free; the destructor also runs when an ASSERT leaves the test early.
struct Var {
  Var() { VariantInit(&v); }
  ~Var() { VariantClear(&v); }
  VARIANT v;
};

// The caller owns the string and must clear the VARIANT; passing it by value to a put_ member
// hands over no ownership.
VARIANT Text(const wchar_t* s) {
  VARIANT v;
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(s);
  return v;
}

VARIANT Long(LONG n) {
  VARIANT v;
  v.vt = VT_I4;
  v.lVal = n;
  return v;
}

// People(Name String 20, Age Long): Ann 30, Bob 40, Cy 50.
class CursorTest : public CoreFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(CoreFixture::SetUp());
    const std::wstring path = TempName(L"cqc", L".qdb");
    ASSERT_EQ(core_->CreateDataBase(Bstr(path.c_str()).b, 4096, 1, &db_), S_OK);
    ASSERT_EQ(db_->CreateBaseObject(Bstr(L"People").b, &people_), S_OK);
    IQField* nm = nullptr;
    IQField* age = nullptr;
    ASSERT_EQ(
        people_->CreateField(Bstr(L"Name").b, 10, 20, 0, Bstr(L"").b, &nm),
        S_OK);
    ASSERT_EQ(people_->CreateField(Bstr(L"Age").b, 6, 0, 0, Bstr(L"").b, &age),
              S_OK);
    const wchar_t* names[] = {L"Ann", L"Bob", L"Cy"};
    for (LONG i = 0; i < 3; ++i) {
      // Each record is put together in the base object's field values and stored by AddRecord;
      // blanking first keeps the former record's values out. The insertion order gives Bob record
      // id 2, which a later test relies on.
      people_->SetBlank();
      VARIANT n = Text(names[i]);
      EXPECT_EQ(nm->put_Value(n), S_OK);
      VariantClear(&n);
      EXPECT_EQ(age->put_Value(Long(30 + 10 * i)), S_OK);
      EXPECT_EQ(people_->AddRecord(), S_OK);
    }
    nm->Release();
    age->Release();
    ASSERT_EQ(db_->CreateCursor(&cur_), S_OK);
  }
  // SetUp may have stopped halfway, and tests that release cur_ or db_ themselves set it to null,
  // hence the checks. The database is closed through core_, so the base TearDown has to come last.
  void TearDown() override {
    if (cur_ != nullptr) cur_->Release();
    if (people_ != nullptr) people_->Release();
    if (db_ != nullptr) {
      EXPECT_EQ(core_->CloseDataBase(db_), S_OK);
      db_->Release();
    }
    CoreFixture::TearDown();
  }

  // Converts the value in place to text, so one comparison serves columns of different types.
  // Failures come back as marker strings and show up in the mismatch instead of stopping the test.
  std::wstring ValueText(int column) {
    Var v;
    if (cur_->get_Value(column, &v.v) != S_OK) return L"<failed>";
    if (VariantChangeType(&v.v, &v.v, 0, VT_BSTR) != S_OK) return L"<type>";
    return v.v.bstrVal;
  }
  std::wstring Row() { return ValueText(1) + L" " + ValueText(2); }

  IQDataBase* db_ = nullptr;
  IQBaseObject* people_ = nullptr;
  IQCursor* cur_ = nullptr;
};

TEST_F(CursorTest, ColumnsRowsAndTheFixedCodesAtTheEnds) {
  ASSERT_EQ(cur_->ExecuteSQL(Bstr(L"SELECT Name, Age FROM People").b), S_OK);
  LONG n = 0;
  EXPECT_EQ(cur_->get_FieldCount(&n), S_OK);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(cur_->get_RecordCount(&n), S_OK);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(cur_->get_ReadOnly(&n), S_OK);
  EXPECT_EQ(n, 0);
  BSTR name = nullptr;
  ASSERT_EQ(cur_->get_FieldName(1, &name), S_OK);
  EXPECT_STREQ(name, L"Name");
  SysFreeString(name);
  // Positions outside the columns have no field to convert.
  Var v;
  // There are two columns, numbered from 1. Only the low 16 bits of the number count, so 0x10000
  // becomes 0 and fails like it.
  for (int bad : {0, 3, 0x10000})
    EXPECT_EQ(cur_->get_Value(bad, &v.v), kFailure) << bad;
  EXPECT_EQ(cur_->get_FieldName(3, &name), kFailure);
  EXPECT_EQ(cur_->get_ValueN(Bstr(L"Model").b, &v.v), kFailure);
  EXPECT_EQ(cur_->get_ValueN(nullptr, &v.v), kFailure);

  ASSERT_EQ(cur_->FirstRecord(), S_OK);
  EXPECT_EQ(Row(), L"Ann 30");
  EXPECT_EQ(cur_->get_ValueN(Bstr(L"AGE").b, &v.v), S_OK);
  EXPECT_EQ(v.v.vt, VT_I4);
  EXPECT_EQ(v.v.lVal, 30);
  ASSERT_EQ(cur_->LastRecord(), S_OK);
  EXPECT_EQ(Row(), L"Cy 50");
  EXPECT_EQ(cur_->NextRecord(), static_cast<HRESULT>(0x8017C00D));
  // The failed NextRecord left the cursor on row 3, so one step back arrives at row 2.
  ASSERT_EQ(cur_->PrevRecord(), S_OK);
  EXPECT_EQ(cur_->get_CurrentPosition(&n), S_OK);
  EXPECT_EQ(n, 2);
  ASSERT_EQ(cur_->put_CurrentPosition(1), S_OK);
  EXPECT_EQ(cur_->PrevRecord(), static_cast<HRESULT>(0x8017C00C));
  // Past the count: the property leaves no current row, the method fails.
  EXPECT_EQ(cur_->put_CurrentPosition(9), S_OK);
  EXPECT_EQ(cur_->get_CurrentPosition(&n), S_OK);
  EXPECT_EQ(n, 0);
  // The property drops the answer of the kernel's GoToRecord; this method turns the same refusal
  // into its own code.
  EXPECT_EQ(cur_->GoToRecord(9), static_cast<HRESULT>(0x8017C00E));
  ASSERT_EQ(cur_->GoToRecord(3), S_OK);
  EXPECT_EQ(Row(), L"Cy 50");

  ASSERT_EQ(cur_->ExecuteSQL(Bstr(L"SELECT Name FROM People WHERE Age > 99").b),
            S_OK);
  EXPECT_EQ(cur_->FirstRecord(), static_cast<HRESULT>(0x8017C00A));
  EXPECT_EQ(cur_->LastRecord(), static_cast<HRESULT>(0x8017C00B));
}

TEST_F(CursorTest, StatementErrorsComeBackMapped) {
  // 607 and 616 of the parser.
  EXPECT_EQ(cur_->PrepareSQL(Bstr(L"SELECT count name FROM People").b),
            static_cast<HRESULT>(0x8017C007));
  // Both results fit one pattern, the tens of the kernel's number times 0x1000 plus the units,
  // added to 0x80140000: 607 is 60 (0x3C) and 7, giving 0x8017C007, and 616 is 61 (0x3D) and 6,
  // giving 0x8017D006.
  EXPECT_EQ(cur_->ExecuteSQL(Bstr(L"SELECT Name FROM People WHERE").b),
            static_cast<HRESULT>(0x8017D006));
  EXPECT_EQ(cur_->PrepareSQL(nullptr), kFailure);
  // A NULL string executes what PrepareSQL left.
  ASSERT_EQ(cur_->PrepareSQL(Bstr(L"SELECT Age FROM People").b), S_OK);
  ASSERT_EQ(cur_->ExecuteSQL(nullptr), S_OK);
  LONG n = 0;
  EXPECT_EQ(cur_->get_RecordCount(&n), S_OK);
  EXPECT_EQ(n, 3);
  ASSERT_EQ(cur_->PrepareSQL(Bstr(L"SELECT count name FROM People").b),
            static_cast<HRESULT>(0x8017C007));
  // The failed PrepareSQL replaced the good statement before it, so the parser's error comes back
  // again instead of the rows of SELECT Age.
  EXPECT_EQ(cur_->ExecuteSQL(nullptr), static_cast<HRESULT>(0x8017C007));
}

TEST_F(CursorTest, EditsThroughTheCursorReachTheBaseObject) {
  ASSERT_EQ(cur_->ExecuteSQL(Bstr(L"SELECT Name, Age FROM People").b), S_OK);
  ASSERT_EQ(cur_->GoToRecord(2), S_OK);
  // An edit sets the value first and ends with Update. The second one blanks the row, fills it and
  // ends with Add, which makes a new record instead of changing Bob's: 3 + 1 = 4 below.
  EXPECT_EQ(cur_->put_ValueN(Bstr(L"age").b, Long(41)), S_OK);
  EXPECT_EQ(cur_->Update(), S_OK);
  EXPECT_EQ(cur_->SetBlank(), S_OK);
  VARIANT dee = Text(L"Dee");
  EXPECT_EQ(cur_->put_Value(1, dee), S_OK);
  VariantClear(&dee);
  EXPECT_EQ(cur_->put_Value(2, Long(60)), S_OK);
  EXPECT_EQ(cur_->Add(), S_OK);
  // A value that does not convert changes nothing.
  VARIANT date;
  date.vt = VT_DISPATCH;
  date.pdispVal = nullptr;
  EXPECT_EQ(cur_->put_Value(2, date), static_cast<HRESULT>(0x8016200A));

  LONG n = 0;
  EXPECT_EQ(people_->get_RecordCount(&n), S_OK);
  EXPECT_EQ(n, 4);
  // Read back through the base object's own field wrapper, so the check does not depend on
  // anything the cursor keeps. Record id 2 is Bob.
  IQField* age = nullptr;
  ASSERT_EQ(people_->FieldByName(Bstr(L"Age").b, &age), S_OK);
  ASSERT_EQ(people_->GoToRecID(2), S_OK);
  Var v;
  EXPECT_EQ(age->get_Value(&v.v), S_OK);
  EXPECT_EQ(v.v.lVal, 41);
  age->Release();
}

// Appends by byte count, so zero bytes in the file survive. The share mode admits no writer: a
// file still open for writing gives the missing marker too, so the checks also show that the
// export closed it.
std::string FileText(const std::wstring& path) {
  std::string text;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  char buffer[256];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got)
    text.append(buffer, got);
  CloseHandle(h);
  return text;
}

// CREATE_ALWAYS empties the file first. The import test writes 13 bytes over an export of 21,
// whose tail would otherwise stay behind the new rows.
void PutFileText(const std::wstring& path, const std::string& text) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         0, nullptr);
  DWORD put = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
  CloseHandle(h);
}

TEST_F(CursorTest, TextExportAndImportTakeTheFirstCharacterOfEachDelimiter) {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  const std::wstring file = std::wstring(dir) + L"cqcursor_people.txt";
  ASSERT_EQ(
      cur_->ExecuteSQL(Bstr(L"SELECT Name, Age FROM People WHERE Age > 35").b),
      S_OK);
  // Two semicolons: one is the delimiter. An empty record delimiter is 0.
  EXPECT_EQ(cur_->ExportText(Bstr(file.c_str()).b, Bstr(L";;").b, Bstr(L"").b),
            S_OK);
  // The length is given because the text holds zero bytes, where a plain literal would end: Bob;40
  // and its zero are 7 bytes, Cy;50 and its zero are 6, together 13.
  EXPECT_EQ(FileText(file), std::string("Bob;40\0Cy;50\0", 13));
  EXPECT_EQ(cur_->ExportText(Bstr(file.c_str()).b, Bstr(L",").b, Bstr(L"\n").b),
            S_OK);
  EXPECT_EQ(FileText(file), "\"Bob\",\"40\"\n\"Cy\",\"50\"\n");

  PutFileText(file, "Dee;60\nEd;70\n");
  EXPECT_EQ(cur_->ImportText(Bstr(file.c_str()).b, Bstr(L";").b, Bstr(L"\n").b),
            S_OK);
  LONG n = 0;
  // Counted on the base object and not the cursor, whose statement takes in only ages over 35: the
  // 3 records of the fixture plus 2 imported.
  EXPECT_EQ(people_->get_RecordCount(&n), S_OK);
  EXPECT_EQ(n, 5);
  // A file that cannot be opened: the system's error 3, mapped.
  EXPECT_EQ(cur_->ImportText(Bstr(L"Z:\\no\\such\\dir\\x.txt").b, Bstr(L";").b,
                             Bstr(L"\n").b),
            static_cast<HRESULT>(0x80140003));
  DeleteFileW(file.c_str());
}

TEST_F(CursorTest, OneWrapperPerColumnAndNoneForAnUnknownColumn) {
  ASSERT_EQ(cur_->ExecuteSQL(Bstr(L"SELECT Name, Age FROM People").b), S_OK);
  IQField* a = nullptr;
  IQField* b = nullptr;
  IQField* c = nullptr;
  ASSERT_EQ(cur_->FieldByName(Bstr(L"age").b, &a), S_OK);
  ASSERT_EQ(cur_->FieldByName(Bstr(L"AGE").b, &b), S_OK);
  ASSERT_EQ(cur_->FieldByIndex(2, &c), S_OK);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, c);
  // The wrapper was obtained before this move and still reads 50, the age on the last row: it
  // follows the cursor's current row and keeps no value of its own.
  ASSERT_EQ(cur_->LastRecord(), S_OK);
  Var v;
  EXPECT_EQ(a->get_Value(&v.v), S_OK);
  EXPECT_EQ(v.v.lVal, 50);
  b->Release();
  c->Release();

  IQField* none = reinterpret_cast<IQField*>(1);
  EXPECT_EQ(cur_->FieldByName(Bstr(L"Model").b, &none), kFailure);
  EXPECT_EQ(none, nullptr);
  for (LONG bad : {0L, 3L, 0x10000L}) {
    none = reinterpret_cast<IQField*>(1);
    EXPECT_EQ(cur_->FieldByIndex(bad, &none), kFailure) << bad;
    EXPECT_EQ(none, nullptr);
  }

  // A wrapper held past its cursor fails; the cursor's too.
  ASSERT_EQ(db_->CloseCursor(cur_), S_OK);
  BSTR name = nullptr;
  EXPECT_EQ(a->get_Name(&name), kFailure);
  EXPECT_EQ(a->get_Value(&v.v), kFailure);
  LONG n = 0;
  EXPECT_EQ(cur_->get_RecordCount(&n), kFailure);
  EXPECT_EQ(cur_->FirstRecord(), kFailure);
  a->Release();
}

// A cursor the database does not list (closed before, or made by another
// database) is closed and neither released nor deleted: its own database
// still closes it, and the caller's reference is the last one.
TEST_F(CursorTest, ClosingACursorTheDatabaseDoesNotListSucceeds) {
  ASSERT_EQ(db_->CloseCursor(cur_), S_OK);
  EXPECT_EQ(db_->CloseCursor(cur_), S_OK);
  // Closing gave back the list's reference once; a second release by the repeated close would have
  // destroyed the wrapper before this line.
  EXPECT_EQ(cur_->Release(), 0u);
  cur_ = nullptr;

  IQDataBase* other = nullptr;
  const std::wstring path = TempName(L"cqc", L".qdb");
  ASSERT_EQ(core_->CreateDataBase(Bstr(path.c_str()).b, 4096, 1, &other), S_OK);
  IQCursor* foreign = nullptr;
  ASSERT_EQ(other->CreateCursor(&foreign), S_OK);
  EXPECT_EQ(db_->CloseCursor(foreign), S_OK);
  LONG n = -1;
  // The close through db_ left the wrapper open on its kernel cursor, so it still answers; only
  // the close through other unbinds it and deletes the cursor.
  EXPECT_EQ(foreign->get_RecordCount(&n), S_OK);
  EXPECT_EQ(other->CloseCursor(foreign), S_OK);
  EXPECT_EQ(foreign->get_RecordCount(&n), kFailure);
  EXPECT_EQ(foreign->Release(), 0u);
  EXPECT_EQ(core_->CloseDataBase(other), S_OK);
  other->Release();
}

TEST_F(CursorTest, WrappersHeldPastTheirDatabaseFail) {
  ASSERT_EQ(cur_->ExecuteSQL(Bstr(L"SELECT Name FROM People").b), S_OK);
  IQField* f = nullptr;
  ASSERT_EQ(cur_->FieldByIndex(1, &f), S_OK);
  IQCursor* other = nullptr;
  ASSERT_EQ(db_->CreateCursor(&other), S_OK);
  ASSERT_EQ(core_->CloseDataBase(db_), S_OK);
  db_->Release();
  db_ = nullptr;
  LONG n = 0;
  EXPECT_EQ(cur_->get_RecordCount(&n), kFailure);
  // Even a fresh statement cannot revive the wrapper: Kernel() gives null once the database's life
  // has ended, and ExecuteSQL fails before it looks at the text.
  EXPECT_EQ(cur_->ExecuteSQL(Bstr(L"SELECT Name FROM People").b), kFailure);
  EXPECT_EQ(other->NextRecord(), kFailure);
  BSTR name = nullptr;
  EXPECT_EQ(f->get_Name(&name), kFailure);
  f->Release();
  other->Release();
}

// A prepared statement over a field that is retyped before it runs is not
// run as if nothing had been prepared: ExecuteSQL of a NULL string fails
// until a statement is prepared again.
TEST_F(CursorTest, AForgottenStatementIsNotRunAgain) {
  ASSERT_EQ(cur_->PrepareSQL(Bstr(L"SELECT Age FROM People").b), S_OK);
  IQField* age = nullptr;
  ASSERT_EQ(people_->FieldByName(Bstr(L"Age").b, &age), S_OK);
  IQField* changed = nullptr;
  ASSERT_EQ(people_->ChangeType(age, 9, 0, &changed), S_OK);
  age->Release();
  changed->Release();
  EXPECT_EQ(cur_->ExecuteSQL(nullptr), kFailure);
  LONG n = -1;
  EXPECT_EQ(cur_->get_RecordCount(&n), kFailure);
  // PrepareSQL asks only for a cursor, not for a remembered statement, so it is accepted in this
  // state and leads out of it.
  ASSERT_EQ(cur_->PrepareSQL(Bstr(L"SELECT Age FROM People").b), S_OK);
  ASSERT_EQ(cur_->ExecuteSQL(nullptr), S_OK);
  EXPECT_EQ(cur_->get_RecordCount(&n), S_OK);
  EXPECT_EQ(n, 3);
  ASSERT_EQ(cur_->LastRecord(), S_OK);
  // Compared as text, since the column's type has changed; the value itself came through the
  // retyping.
  EXPECT_EQ(ValueText(1), L"50");
}

}  // namespace
