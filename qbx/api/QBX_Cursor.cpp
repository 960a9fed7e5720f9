/*
 * Runs an SQL statement through a kernel cursor and mirrors the outcome in two arrays: fields_,
 * which owns an interface field for each result column, and objects_, which only points to the
 * database's base objects. A statement passes through prepare, execute and RebuildFields, in that
 * order. ReleaseColumns unbinds the fields before a prepare and when the kernel forgets a
 * statement. Navigation and edits go straight to the kernel cursor and exchange values with the
 * caller through the bound fields.
 */
#include "qbx/api/QBX_Cursor.h"

#include "qbx/api/QBX_BaseObject.h"
#include "qbx/api/QBX_DataBase.h"
#include "qbx/api/QBX_Field.h"
#include "qbx/api/QBX_Lock.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_FileWin.h"
#include "qbx/objects/OBL_BaseObject.h"
#include "qbx/objects/OBL_Cursor.h"
#include "qbx/objects/OBL_Statement.h"
#include "qbx/tables/FBL_BaseField.h"

QBX_Cursor::QBX_Cursor(QBX_DataBase* database)
    : database_(database), fields_(true, 10), objects_(false, 10) {
  QBX_Lock lock;
  if (!database_) return;
  database_->AddCursor(this);
  if (database_->GetKernelDataBase()) {
    kernel_.reset(new OBL_Cursor(database_->GetKernelDataBase()));
    // A statement the kernel forgets (what it read was dropped, deleted or
    // retyped) takes its columns with it.
    kernel_->SetForgetHook([this] { ReleaseColumns(); });
  }
}

QBX_Cursor::~QBX_Cursor() {
  QBX_Lock lock;
  if (database_) database_->RemoveCursor(this);
  // Members are destroyed in reverse order of declaration, which would delete the fields before
  // the kernel cursor. Resetting it here keeps fields_ alive should the forget hook fire on the
  // way out.
  kernel_.reset();
  // The owning array deletes the fields; they must not reach back into a
  // base object that may be gone already, and none of them is in one.
  for (QBX_Field* f : fields_) f->SetOwner(nullptr);
}

void QBX_Cursor::ReleaseColumns() {
  // The kernel cursor deletes its columns when it prepares: the fields of
  // earlier statements keep their positions but no longer read a value
  // (308) rather than reach freed columns.
  for (QBX_Field* f : fields_) f->Bind(nullptr);
}

// Only the constructor makes a kernel cursor, so after this call the object stays neutral for the
// rest of its life, even once the database is open.
void QBX_Cursor::ForgetKernelCursor() {
  QBX_Lock lock;
  ReleaseColumns();
  kernel_.reset();
}

void QBX_Cursor::BaseObjectDropping(QBX_BaseObject* object) {
  QBX_Lock lock;
  if (!object) return;
  // The test needs the object's kernel object, so the database calls this before it drops that
  // object. The loop below removes repeats too: two executions over People list it twice.
  if (kernel_ && kernel_->Refers(object->GetKernelObject())) ReleaseColumns();
  while (objects_.Find(object)) objects_.Remove(object, true);
}

int32_t QBX_Cursor::ExecuteSQL(const char* text) {
  QBX_Lock lock;
  if (!kernel_) return 0;
  ReleaseColumns();
  // The code of a failed prepare is not kept, because the execution below returns it again.
  // RebuildFields runs whatever the code is and adds nothing without a parsed statement.
  kernel_->PrepareSQL(text ? text : "");
  const int32_t code = static_cast<int32_t>(kernel_->ExecuteSQL());
  RebuildFields();
  return code;
}

int32_t QBX_Cursor::PrepareSQL(const char* text) {
  QBX_Lock lock;
  if (!kernel_) return 0;
  ReleaseColumns();
  return static_cast<int32_t>(kernel_->PrepareSQL(text ? text : ""));
}

// No unbinding here, since executing does not prepare. A repeated call appends again: two runs of
// a two-column statement leave four fields.
int32_t QBX_Cursor::Execute() {
  QBX_Lock lock;
  if (!kernel_) return 0;
  const int32_t code = static_cast<int32_t>(kernel_->ExecuteSQL());
  RebuildFields();
  return code;
}

// Appends to both arrays and never clears them. A throw part of the way leaves in place what was
// added before it.
void QBX_Cursor::RebuildFields() {
  if (!kernel_ || !database_) return;
  const OBL_Statement* statement = kernel_->ParsedStatement();
  if (!statement) return;
  const SQL_ObjectsArray& from = statement->from;
  const uint16_t n = static_cast<uint16_t>(from.Count());
  for (uint16_t i = 1; i <= n; ++i) {
    QBX_BaseObject* o =
        database_->FindBaseObject(OBL_ResolveBaseObject(from[i]));
    if (!o)
      throw xFBL_Exception(kFBL_ErrMissingObject, "cursor: no base object");
    objects_.Add(o);
  }
  const SQL_ObjectsArray& tables = statement->tables;
  for (FBL_BaseField* k : statement->columns) {
    // A column is the kernel cursor's copy of a base object's field; the
    // result table it reads names that base object.
    const uint32_t slot = k->ResultTableSlot() + 1;
    // The column's own owner object comes first, the table slot is the fallback. Slots count from
    // 0 and the array from 1, so slot 0 reads tables[1]. A column with neither keeps a null owner,
    // for which FindBaseObject returns null, and so ends in the throw.
    OBL_BaseObject* owner = k->GetOwnerObject();
    if (!owner && slot <= tables.Count())
      owner = OBL_ResolveBaseObject(tables[slot]);
    QBX_BaseObject* o = database_->FindBaseObject(owner);
    if (!o) throw xFBL_Exception(kFBL_ErrMissingObject, k->Name());
    QBX_Field* field = o->FieldByName(k->Name());
    if (!field) throw xFBL_Exception(kFBL_ErrMissingObject, k->Name());
    // The base object's own field serves only as the pattern: binding that one to the column would
    // take it away from the base object's record.
    QBX_Field* made = o->MakeDetachedField(field);
    if (!made) throw xFBL_Exception(kFBL_ErrMissingObject, k->Name());
    made->Bind(k);
    fields_.Add(made);
  }
}

bool QBX_Cursor::FirstRecord() {
  QBX_Lock lock;
  return kernel_ && kernel_->FirstRecord();
}

bool QBX_Cursor::LastRecord() {
  QBX_Lock lock;
  return kernel_ && kernel_->LastRecord();
}

bool QBX_Cursor::NextRecord() {
  QBX_Lock lock;
  return kernel_ && kernel_->NextRecord();
}

bool QBX_Cursor::PrevRecord() {
  QBX_Lock lock;
  return kernel_ && kernel_->PrevRecord();
}

bool QBX_Cursor::GoToRecord(uint32_t row) {
  QBX_Lock lock;
  return kernel_ && kernel_->GoToRecord(row);
}

void QBX_Cursor::Truncate(uint32_t rows) {
  QBX_Lock lock;
  if (kernel_) kernel_->Truncate(rows);
}

void QBX_Cursor::SetBlank() {
  QBX_Lock lock;
  if (kernel_) kernel_->SetBlank();
}

void QBX_Cursor::ImportText(const char* path, uint8_t fieldDelimiter,
                            uint8_t recordDelimiter, const char* name) {
  QBX_Lock lock;
  if (!kernel_) return;
  kernel_->ImportText(new FBL_FileWin(path), true, fieldDelimiter,
                      recordDelimiter, name);
}

void QBX_Cursor::ExportText(const char* path, uint8_t fieldDelimiter,
                            uint8_t recordDelimiter, const char* name) {
  QBX_Lock lock;
  if (!kernel_) return;
  kernel_->ExportText(new FBL_FileWin(path), true, fieldDelimiter,
                      recordDelimiter, name);
}

bool QBX_Cursor::Add() {
  QBX_Lock lock;
  return kernel_ && kernel_->Add();
}

bool QBX_Cursor::Delete() {
  QBX_Lock lock;
  return kernel_ && kernel_->Delete();
}

bool QBX_Cursor::DeleteAll() {
  QBX_Lock lock;
  return kernel_ && kernel_->DeleteAll();
}

bool QBX_Cursor::Update() {
  QBX_Lock lock;
  return kernel_ && kernel_->Update();
}

bool QBX_Cursor::IsReadOnly() const {
  QBX_Lock lock;
  return kernel_ && kernel_->IsReadOnly();
}

bool QBX_Cursor::Forgotten() const {
  QBX_Lock lock;
  return kernel_ && kernel_->Forgotten();
}

uint32_t QBX_Cursor::GetRecordCount() const {
  QBX_Lock lock;
  return kernel_ ? kernel_->RowCount() : 0;
}

uint32_t QBX_Cursor::GetCurrentPosition() const {
  QBX_Lock lock;
  return kernel_ ? kernel_->CurrentRow() : 0;
}

FBL_String* QBX_Cursor::GetSQL() const {
  QBX_Lock lock;
  return new FBL_String(kernel_ ? kernel_->Statement() : "");
}

uint16_t QBX_Cursor::GetFieldCount() const {
  QBX_Lock lock;
  return static_cast<uint16_t>(fields_.Count());
}

QBX_Field* QBX_Cursor::FieldByIndex(uint16_t position) const {
  QBX_Lock lock;
  if (position == 0 || position > fields_.Count()) return nullptr;
  return fields_[position];
}

// Fields of earlier statements are searched first, unbound or not. After two statements that both
// read age, the name gives the older field, and FieldByIndex is the way to the newer one.
QBX_Field* QBX_Cursor::FieldByName(const char* name) const {
  QBX_Lock lock;
  if (!name) return nullptr;
  for (QBX_Field* f : fields_)
    if (CompareNoCase(f->GetName(), name, 65535) == 0) return f;
  return nullptr;
}

QBX_BaseObject* QBX_Cursor::BaseObjectByName(const char* name) const {
  QBX_Lock lock;
  if (!name) return nullptr;
  for (QBX_BaseObject* o : objects_)
    if (CompareNoCase(o->GetName(), name, 65535) == 0) return o;
  return nullptr;
}
