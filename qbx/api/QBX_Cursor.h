// QBX_Cursor: the programming interface's cursor over the result of an SQL
// SELECT statement. It owns a kernel OBL_Cursor, exposes the result's
// columns as interface fields and the statement's base objects as the
// database's QBX_BaseObject objects. Moving the cursor loads the current
// row into the kernel fields, so the cursor's fields read the current row.
//
// Every execution appends: the base objects of its FROM list and one field
// per result column go after those of earlier executions, and the earlier
// fields keep their positions. The kernel cursor drops its columns when it
// prepares the next statement: the earlier fields are then unbound (their
// values raise 308) instead of reading freed columns.
//
// Ownership: the cursor joins its database's cursor array at construction
// and leaves it in its destructor. It owns its kernel cursor and the
// interface fields it made (their owner is the base object of the column,
// but no base object's array holds them); the base objects belong to the
// database. The database deletes its cursors when its open count reaches 0,
// and in its destructor, before its links and base objects; a cursor made
// while the database is closed loses its kernel cursor when the database is
// created or opened. The database must outlive the cursor.
//
// Errors: statement errors are not raised; they come back as the error
// code of ExecuteSQL, PrepareSQL and Execute (0 for success, 600 to 619
// for the statement, 605 left in the kernel cursor by a refused edit).
// Rebuilding the columns after an execution raises xFBL_Exception 308 when
// a FROM object, a column's base object or a column's interface field has
// no counterpart in the interface (an aggregate column, for one); kernel
// errors of navigation and edits pass unchanged.
//
// Every operation gives false, 0 or null, or does nothing, without a
// kernel cursor.
#pragma once

#include <cstdint>
#include <memory>

#include "qbx/foundation/FBL_Array.h"
#include "qbx/foundation/FBL_String.h"

class OBL_Cursor;
class QBX_DataBase;
class QBX_BaseObject;
class QBX_Field;

class QBX_Cursor {
 public:
  explicit QBX_Cursor(QBX_DataBase* database);
  QBX_Cursor(const QBX_Cursor&) = delete;
  QBX_Cursor& operator=(const QBX_Cursor&) = delete;

  // Virtual operations, in slot order.
  virtual ~QBX_Cursor();
  virtual int32_t Reserved() { return 0; }

  // Prepare, execute, rebuild the columns.
  int32_t ExecuteSQL(const char* text);
  // Resets the kernel cursor and parses the text (kept with one blank
  // appended).
  int32_t PrepareSQL(const char* text);
  // The prepared statement; the parser's code when it did not parse.
  int32_t Execute();

  bool FirstRecord();
  bool LastRecord();
  bool NextRecord();
  bool PrevRecord();
  // 1-based; a row beyond the count leaves no current row and gives false.
  bool GoToRecord(uint32_t row);
  void Truncate(uint32_t rows);

  void SetBlank();
  // The kernel cursor's text import and export over the file at path (a
  // comma as field delimiter gives quoted CSV fields); a null name gives
  // the default task names. Nothing happens without a kernel cursor.
  void ImportText(const char* path, uint8_t fieldDelimiter,
                  uint8_t recordDelimiter, const char* name = nullptr);
  void ExportText(const char* path, uint8_t fieldDelimiter,
                  uint8_t recordDelimiter, const char* name = nullptr);
  bool Add();
  bool Delete();
  bool DeleteAll();
  bool Update();

  bool IsReadOnly() const;
  // Whether the kernel cursor forgot its statement because a base object
  // it read was dropped or a field it read deleted or given another type;
  // until the next PrepareSQL or ExecuteSQL it has no rows, and its
  // columns are unbound.
  bool Forgotten() const;
  uint32_t GetRecordCount() const;
  // 0 when there is no current row.
  uint32_t GetCurrentPosition() const;
  // A new string the caller deletes.
  FBL_String* GetSQL() const;

  uint16_t GetFieldCount() const;
  // 1-based; null for 0 or above the count.
  QBX_Field* FieldByIndex(uint16_t position) const;
  // The first field of that name, without case; null when none.
  QBX_Field* FieldByName(const char* name) const;
  QBX_BaseObject* BaseObjectByName(const char* name) const;
  uint32_t GetBaseObjectCount() const { return objects_.Count(); }

  QBX_DataBase* GetDataBase() const { return database_; }
  OBL_Cursor* GetKernelCursor() const { return kernel_.get(); }
  // The database is about to drop its kernel cursors: delete ours first,
  // and unbind the fields from its columns.
  void ForgetKernelCursor();
  // object is about to be deleted: a statement over it is forgotten by the
  // kernel cursor, so the fields unbind from its columns (308 from then
  // on, as after a new statement), and the object leaves this cursor's
  // list.
  void BaseObjectDropping(QBX_BaseObject* object);

 private:
  void RebuildFields();
  void ReleaseColumns();

  QBX_DataBase* database_;
  std::unique_ptr<OBL_Cursor> kernel_;
  FBL_Array<QBX_Field*> fields_;
  FBL_Array<QBX_BaseObject*> objects_;
};
