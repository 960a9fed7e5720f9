/*
 * Prepares a statement from text, runs it and lets a caller walk and edit the rows it yields.
 * PrepareSQL leaves the parsed statement in statement_, and ExecuteSQL joins its tables into
 * result_, one flat list of record ids with Width() ids per row. current_ is the row number
 * counted from 1, with 0 for no row, and a move reloads the columns from the ids of that row.
 * Edits travel the other way: changed columns are copied into the table fields, then the base
 * objects add or update their records.
 */
#include "qbx/objects/OBL_Cursor.h"

#include <cstring>

#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/objects/FBL_TextExporter.h"
#include "qbx/objects/FBL_TextImporter.h"
#include "qbx/objects/OBL_BaseObject.h"
#include "qbx/objects/OBL_JoinSet.h"
#include "qbx/objects/OBL_Link.h"
#include "qbx/objects/OBL_ObjectTable.h"
#include "qbx/objects/OBL_Parser.h"
#include "qbx/tables/BF_BLOB.h"
#include "qbx/tables/FBL_BaseField.h"
#include "qbx/tables/FBL_Table.h"

namespace {

// What a cursor without a statement reads.
const SQL_ObjectsArray& NoTables() {
  // Callers get a reference, so the empty array must outlive the call; one instance serves every
  // cursor without a statement.
  static const SQL_ObjectsArray none(false);
  return none;
}

const FBL_Array<FBL_BaseField*>& NoColumns() {
  static const FBL_Array<FBL_BaseField*> none(false, 0);
  return none;
}

}  // namespace

// The database may be null; then neither the constructor nor the destructor touches a
// registration.
OBL_Cursor::OBL_Cursor(OBL_DataBase* database) : database_(database) {
  if (database_) database_->RegisterCursor(this);
  Reset();
}

OBL_Cursor::~OBL_Cursor() {
  if (database_) database_->UnregisterCursor(this);
  Reset();
}

// Leaves text_ and forgotten_ alone: Forget sets its mark after calling this, and only PrepareSQL
// clears it.
void OBL_Cursor::Reset() {
  error_ = 0;
  parseError_ = 0;
  rows_ = 0;
  current_ = 0;
  readOnly_ = 0;
  // The rows go before the statement whose tables they number.
  result_ = OBL_RowSet();
  statement_.reset();
}

const SQL_ObjectsArray& OBL_Cursor::ResultTables() const {
  return statement_ ? statement_->tables : NoTables();
}

const FBL_Array<FBL_BaseField*>& OBL_Cursor::Columns() const {
  return statement_ ? statement_->columns : NoColumns();
}

bool OBL_Cursor::Refers(const OBL_BaseObject* object) const {
  return statement_ && statement_->Refers(object);
}

// The hook runs first, while the statement and rows still exist. Afterwards the cursor is empty,
// but forgotten_ stays true until the next PrepareSQL.
void OBL_Cursor::Forget() {
  if (forgetHook_) forgetHook_();
  Reset();
  forgotten_ = true;
}

void OBL_Cursor::ObjectDropped(OBL_BaseObject* object) {
  if (Refers(object)) Forget();
}

void OBL_Cursor::FieldDropping(FBL_BaseField* field) {
  if (statement_ && statement_->RefersField(field)) Forget();
}

// A null text is parsed as a single space. The text is copied to text_ because the parser gets a
// view into that buffer rather than a string of its own.
uint32_t OBL_Cursor::PrepareSQL(const char* text) {
  Reset();
  forgotten_ = false;
  text_ = "";
  const size_t length = text ? std::strlen(text) : 0;
  if (length > kMaxStatement) {
    // No statement exists on this path, so parseError_ is what makes a later ExecuteSQL return the
    // error again instead of 0.
    error_ = parseError_ = kTooLong;
    return error_;
  }
  text_ = text ? text : "";
  text_ += " ";
  char* begin = const_cast<char*>(text_.c_str());
  // Each line break byte becomes one space, so the length and all positions stay the same:
  // "a\r\nb" turns into "a", two spaces, "b" and the space added at the end.
  for (char* p = begin; p < begin + text_.Length(); ++p)
    if (*p == '\r' || *p == '\n') *p = ' ';
  statement_ =
      OBL_Parser::Parse(database_, std::string_view(begin, text_.Length()));
  error_ = parseError_ = statement_->error;
  return error_;
}

// May be called again for the same statement: the error of an earlier run is cleared, while a
// parse error persists and is returned each time.
uint32_t OBL_Cursor::ExecuteSQL() {
  result_ = OBL_RowSet();
  rows_ = 0;
  current_ = 0;
  readOnly_ = 0;
  if (parseError_) return error_ = parseError_;
  if (!statement_) return 0;
  error_ = 0;
  // A run that throws leaves an empty result, which edits may still grow.
  result_.ids.reset(new FBL_ArraySet(0));
  result_.width = Width();
  result_ = OBL_JoinSet(*statement_).JoinQuery();
  rows_ = result_.RowCount();
  // In a join, a single branch whose `one` is not 1 makes the whole result read-only. A result
  // over one table skips this test.
  if (Width() > 1) {
    for (SQL_LInfo* l : statement_->links) {
      for (uint16_t b = 1; b <= l->link->BranchCount(); ++b) {
        uint16_t one = 0;
        uint32_t value = 0;
        l->link->BranchInfo(b, one, value);
        if (one != 1) readOnly_ = 1;
      }
    }
  }
  // An empty result has no current row, and LoadRow then blanks the columns.
  current_ = rows_ ? 1 : 0;
  LoadRow();
  return error_;
}

// Columns count from 1, while the position in the list counts from 0. With three tables, row 2 and
// column 3 give (2 - 1) * 3 + 3 - 1 = 5, the sixth id. The product is taken in 64 bits so that it
// cannot wrap before the range check. 0 means no record.
uint32_t OBL_Cursor::RecordIdAt(uint16_t column) const {
  FBL_ArraySet* result = Result();
  if (!column || column > Width() || !current_ || !result) return 0;
  const uint64_t at =
      static_cast<uint64_t>(current_ - 1) * Width() + column - 1;
  return at < result->Count() ? (*result)[static_cast<uint32_t>(at)] : 0;
}

// ---------------------------------------------------------------------------
// Rows and columns

// A BLOB value a column wrote and no record stores is let go with the row
// (moving on or blanking without Update), as the table's own fields do.
void OBL_Cursor::BlankColumns() {
  for (FBL_BaseField* c : Columns()) {
    if (c->Value()) std::memset(c->Value(), 0, c->ValueWidth());
    c->SetNull(true);
    // Counting as changed makes CopyChangedColumns carry the blank over too, so an Add after
    // SetBlank also writes columns nobody filled in.
    c->SetChanged(true);
    if (auto* b = dynamic_cast<BF_BLOB*>(c)) b->DropUnstored();
  }
}

void OBL_Cursor::LoadRow() {
  if (!current_ || !rows_) {
    BlankColumns();
    return;
  }
  for (FBL_BaseField* c : Columns()) {
    const uint32_t id =
        RecordIdAt(static_cast<uint16_t>(c->ResultTableSlot() + 1));
    if (c->IsMethod())
      c->SetCurrentRecord(id);
    else
      c->ReadRecord(id, nullptr);
    if (auto* b = dynamic_cast<BF_BLOB*>(c)) b->DropUnstored();
  }
}

bool OBL_Cursor::FirstRecord() {
  if (!rows_) {
    current_ = 0;
    return false;
  }
  current_ = 1;
  LoadRow();
  return true;
}

bool OBL_Cursor::LastRecord() {
  current_ = rows_;
  if (!rows_) return false;
  LoadRow();
  return true;
}

// At the last row the position and columns stay as they are. From position 0 in a non-empty result
// this goes to row 1.
bool OBL_Cursor::NextRecord() {
  if (current_ >= rows_) return false;
  ++current_;
  LoadRow();
  return true;
}

bool OBL_Cursor::PrevRecord() {
  if (current_ < 2) return false;
  --current_;
  LoadRow();
  return true;
}

// Unlike NextRecord and PrevRecord, a failed move gives up the current row and blanks the columns.
bool OBL_Cursor::GoToRecord(uint32_t row) {
  if (row > rows_) {
    current_ = 0;
    BlankColumns();
    return false;
  }
  current_ = row;
  LoadRow();
  return true;
}

// Shortens the list only; no record is deleted. With two tables, keeping 3 rows keeps 6 ids. A
// current row beyond the new end falls back to the last one left, or to none.
void OBL_Cursor::Truncate(uint32_t rows) {
  FBL_ArraySet* result = Result();
  if (!result || rows > rows_) return;
  result->Truncate(rows * Width());
  rows_ = rows;
  if (current_ > rows_) {
    current_ = rows_;
    LoadRow();
  }
}

// ---------------------------------------------------------------------------
// Edits

bool OBL_Cursor::Refuse() {
  // The code stays in error_ until the next prepare or execute, which tells this refusal from the
  // edits' other false returns.
  error_ = kReadOnly;
  return false;
}

void OBL_Cursor::SetBlank() {
  if (readOnly_) {
    Refuse();
    return;
  }
  BlankColumns();
}

// A column holds its own value, apart from the table's field for the same data, so edits have to
// be carried across.
FBL_BaseField* OBL_Cursor::TableField(FBL_BaseField* c) {
  FBL_Table* table = c->GetTable();
  return table ? table->FindSameField(c) : nullptr;
}

// The tables must already be blank or on the row's records. If two changed columns share one
// field, the later one wins.
void OBL_Cursor::CopyChangedColumns() {
  for (FBL_BaseField* c : Columns()) {
    if (!c->ChangedFlag() || c->IsMethod()) continue;
    if (FBL_BaseField* target = TableField(c)) target->AssignFrom(c);
  }
}

void OBL_Cursor::ImportText(FBL_File* file, bool ownsFile,
                            uint8_t fieldDelimiter, uint8_t recordDelimiter,
                            const char* name) {
  FBL_TextImporter importer(file, ownsFile, fieldDelimiter, recordDelimiter,
                            name);
  importer.Prepare();
  if (!importer.IsReady()) return;
  // Values go straight to the table fields; result_ and rows_ do not grow by the imported records.
  for (FBL_BaseField* c : Columns()) importer.AddField(TableField(c));
  importer.Execute();
}

void OBL_Cursor::ExportText(FBL_File* file, bool ownsFile,
                            uint8_t fieldDelimiter, uint8_t recordDelimiter,
                            const char* name) {
  FBL_ArraySet* result = Result();
  if (!result) {
    // No exporter is made here to take over the file, so an owned one is deleted directly.
    if (ownsFile) delete file;
    return;
  }
  // Only with one table is the list a plain set of that table's records; in a join, ids of
  // different tables alternate.
  FBL_TextExporter exporter(Width() == 1 ? result : nullptr, false, file,
                            ownsFile, fieldDelimiter, recordDelimiter, name);
  // A column without a table field (an aggregate) has nothing to export.
  for (FBL_BaseField* c : Columns())
    if (FBL_BaseField* f = TableField(c)) exporter.AddField(f);
  exporter.Execute();
}

// Fails at the first table without a record in this row; tables before it have already moved.
bool OBL_Cursor::SetCurrentRecords() {
  for (uint32_t i = 1; i <= Width(); ++i) {
    OBL_BaseObject* o = OBL_ResolveBaseObject(ResultTables()[i]);
    const uint32_t id = RecordIdAt(static_cast<uint16_t>(i));
    if (!o || !o->OwnTable() || !id) return false;
    if (o->OwnTable()->CurrentRecord() != id && !o->GoToRecord(id))
      return false;
  }
  return true;
}

bool OBL_Cursor::Add() {
  if (readOnly_) return Refuse();
  FBL_ArraySet* result = Result();
  if (!result) return false;
  // Blanking has to precede the copy, or it would wipe the values just copied.
  for (OBL_Object* t : ResultTables())
    if (OBL_BaseObject* o = OBL_ResolveBaseObject(t)) o->SetBlank();
  CopyChangedColumns();
  for (OBL_Object* t : ResultTables()) {
    OBL_BaseObject* o = OBL_ResolveBaseObject(t);
    o->AddRecord();
    // Ids are appended in table order, which is the layout RecordIdAt relies on for a row.
    result->AppendRecord(o->OwnTable()->CurrentRecord());
  }
  ++rows_;
  current_ = rows_;
  // The RecID columns show the new ids; the BLOB columns read the record
  // they now show, as the value one of them gave the record may have been
  // replaced by another column of the same field.
  for (FBL_BaseField* c : Columns()) {
    auto* blob = dynamic_cast<BF_BLOB*>(c);
    if (c->Type() != kTypeRecID && !blob) continue;
    OBL_BaseObject* owner = c->GetOwnerObject();
    if (owner && owner->OwnTable())
      c->ReadRecord(owner->OwnTable()->CurrentRecord(), nullptr);
    if (blob) blob->DropUnstored();
  }
  return true;
}

bool OBL_Cursor::Update() {
  if (readOnly_) return Refuse();
  if (!current_ || !Result()) return false;
  // Moving comes before copying, since loading a record would overwrite the copied values.
  if (!SetCurrentRecords()) return false;
  CopyChangedColumns();
  for (OBL_Object* t : ResultTables()) OBL_ResolveBaseObject(t)->UpdateRecord();
  return true;
}

bool OBL_Cursor::Delete() {
  if (readOnly_) return Refuse();
  FBL_ArraySet* result = Result();
  if (!current_ || !result) return false;
  if (!SetCurrentRecords()) return false;
  // Every table is asked before any record goes, so that a refusal leaves
  // the whole row in place.
  for (OBL_Object* t : ResultTables()) {
    OBL_BaseObject* o = OBL_ResolveBaseObject(t);
    OBL_ObjectTable* own = o->OwnTable();
    if (o->IsReadOnly() || !own->CanModifyRecord(own->CurrentRecord()))
      return false;
    for (uint32_t i = 1; i <= o->LinkCount(); ++i)
      if (!o->LinkAt(i)->CanDeleteRecord(o)) return false;
  }
  for (OBL_Object* t : ResultTables())
    if (!OBL_ResolveBaseObject(t)->DeleteRecord()) return false;
  // RemoveAt counts from 1: with three tables, deleting row 2 removes three ids from position 4.
  result->RemoveAt((current_ - 1) * Width() + 1, Width());
  --rows_;
  // The following row slides into the same number and becomes current; after the last row the one
  // before it does.
  if (current_ > rows_) current_ = rows_;
  LoadRow();
  return true;
}

bool OBL_Cursor::DeleteAll() {
  if (readOnly_) return Refuse();
  FBL_ArraySet* result = Result();
  if (!result) return false;
  if (Width() == 1) {
    OBL_BaseObject* o = OBL_ResolveBaseObject(ResultTables()[1]);
    // The list must still be full here, as it names the records to delete; it is emptied only
    // afterwards.
    if (o && result->Count()) o->DeleteRecords(result);
  }
  result->Truncate(0);
  rows_ = 0;
  current_ = 0;
  BlankColumns();
  return true;
}
