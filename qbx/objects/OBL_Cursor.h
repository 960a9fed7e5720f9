// OBL_Cursor: one SQL SELECT statement over an object database and its
// result: numbered rows of record ids, one result column per selected
// field, the current row loaded into the columns, and edits of the rows
// written back to the tables unless the result is read-only.
//
// Errors of the statement (600 to 619) and the refusal of an edit on a
// read-only result (605) are kept in ErrorCode() rather than thrown. A
// statement longer than 65534 bytes is refused with 619 (the statement is
// kept as a kernel string, which holds at most 65535 characters). A refused
// edit does not stop a later ExecuteSQL of the same statement, which runs
// and clears the 605. Exceptions of the join, of the record operations and
// of the tables pass to the caller.
//
// Ownership: the cursor registers with its database, which deletes it when
// it is cleared; it may also be deleted first. It owns its parsed statement
// (with the result columns and the temporary base object) and the row set
// of its last run, which it edits in place. The database and the base
// objects of the statement must outlive the result (a prepare or the
// cursor's deletion ends it).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "qbx/foundation/FBL_Array.h"
#include "qbx/foundation/FBL_String.h"
#include "qbx/objects/OBL_DataBase.h"
#include "qbx/objects/OBL_RowSet.h"
#include "qbx/objects/OBL_Psevdonim.h"
#include "qbx/objects/OBL_Statement.h"

class OBL_BaseObject;
class FBL_BaseField;
class FBL_ArraySet;
class FBL_File;

class OBL_Cursor : public OBL_CursorEntry {
 public:
  enum : uint32_t { kReadOnly = 605, kTooLong = 619 };
  static constexpr uint32_t kMaxStatement = 65534;

  explicit OBL_Cursor(OBL_DataBase* database);
  OBL_Cursor(const OBL_Cursor&) = delete;
  OBL_Cursor& operator=(const OBL_Cursor&) = delete;
  ~OBL_Cursor() override;

  uint32_t PrepareSQL(const char* text);
  uint32_t ExecuteSQL();

  bool FirstRecord();
  bool LastRecord();
  bool NextRecord();
  bool PrevRecord();
  bool GoToRecord(uint32_t row);
  void Truncate(uint32_t rows);
  void SetBlank();
  bool Add();
  bool Update();
  bool Delete();
  bool DeleteAll();
  // Text import and export through the result columns (each column's table
  // field): Import adds one record a text record to the first column's
  // table; Export writes the result's records when it has one table, and an
  // empty file otherwise. A null name is the task's default ("Import",
  // "Export"). An owned file is deleted in every case; errors of the file
  // and of the tables pass to the caller.
  void ImportText(FBL_File* file, bool ownsFile, uint8_t fieldDelimiter,
                  uint8_t recordDelimiter, const char* name);
  void ExportText(FBL_File* file, bool ownsFile, uint8_t fieldDelimiter,
                  uint8_t recordDelimiter, const char* name);
  // Whether the statement names object (in its FROM list or its result).
  bool Refers(const OBL_BaseObject* object) const;
  // A statement over a dropped object, or one that reads a field about to
  // be deleted or given another type, is forgotten, as if none had been
  // prepared (the text stays; its columns and result go): Forgotten() then
  // says so until the next PrepareSQL, and the forget hook runs first.
  void ObjectDropped(OBL_BaseObject* object) override;
  void FieldDropping(FBL_BaseField* field) override;
  bool Forgotten() const { return forgotten_; }
  // Run just before a statement is forgotten, while its columns still
  // exist: whoever holds them lets go.
  void SetForgetHook(std::function<void()> hook) {
    forgetHook_ = std::move(hook);
  }

  // 1-based result table; 0 without a current row or such a table.
  uint32_t RecordIdAt(uint16_t column) const;

  OBL_DataBase* GetDataBase() const { return database_; }
  uint32_t ErrorCode() const { return error_; }
  bool IsReadOnly() const { return readOnly_ != 0; }
  uint32_t RowCount() const { return rows_; }
  uint32_t CurrentRow() const { return current_; }
  // The text of the statement, line breaks turned into blanks.
  const char* Statement() const { return text_.c_str(); }
  // The parsed statement; null before a prepare and after a refused one.
  const OBL_Statement* ParsedStatement() const { return statement_.get(); }
  uint32_t ColumnCount() const { return Columns().Count(); }
  // 1-based.
  FBL_BaseField* Column(uint32_t i) const { return Columns()[i]; }
  const SQL_ObjectsArray& ResultTables() const;

 private:
  const FBL_Array<FBL_BaseField*>& Columns() const;
  void Reset();
  void LoadRow();
  void BlankColumns();
  bool SetCurrentRecords();
  void CopyChangedColumns();
  FBL_ArraySet* Result() const { return result_.ids.get(); }
  uint32_t Width() const { return ResultTables().Count(); }
  bool Refuse();
  void Forget();
  // The table field behind result column c, or null.
  static FBL_BaseField* TableField(FBL_BaseField* c);

  OBL_DataBase* database_;
  FBL_String text_;
  uint32_t error_ = 0;
  // The parser's code, which a refused edit must not hide.
  uint32_t parseError_ = 0;
  std::unique_ptr<OBL_Statement> statement_;
  OBL_RowSet result_;
  uint8_t readOnly_ = 0;
  uint32_t rows_ = 0;
  uint32_t current_ = 0;
  bool forgotten_ = false;
  std::function<void()> forgetHook_;
};
