/*
 * Keeps the records of an inheritance chain in step across its tables, one per level. A table made
 * with a base object joins that object's chain, and PrepareOpen adds the system fields it still
 * lacks. AddRecord climbs to the first table and fills each TablePtr on the way back down, while
 * successful moves end in SyncParents, which positions the ancestors. The rest copies a level into
 * a child's chain and converts a column to another type in its place.
 */
#include "qbx/objects/OBL_ObjectTable.h"

#include <memory>

#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_Types.h"
#include "qbx/objects/OBL_BaseObject.h"
#include "qbx/objects/OBL_DataBase.h"
#include "qbx/tables/BF_BLOB.h"
#include "qbx/tables/BF_STRING.h"
#include "qbx/tables/BF_TablePTR.h"
#include "qbx/tables/FBL_FieldFactory.h"
#include "qbx/tables/FBL_FieldFiles.h"
#include "qbx/tables/FBL_FieldIndex.h"
#include "qbx/tables/FBL_TableFile.h"
#include "qbx/tables/F_ID.h"

using namespace fbl_files;

namespace {

constexpr uint16_t kDefaultStringLength = 20;
constexpr uint32_t kDefaultSegment = 10240;

// A nonzero id is returned as it is, and so is 0 when there is no object. Object 7 gives number 7
// with kind 3; object -2 gives kind -5 and, through the cast, number 4294967294.
uint64_t DefaultFileId(OBL_BaseObject* object, uint64_t id) {
  if (id || !object) return id;
  const int16_t kind = object->Id() < 0 ? -5 : 3;
  return FBL_MakeFileId(static_cast<uint32_t>(object->Id()),
                        FBL_FileIdHighHalf(kind, 0));
}

}  // namespace

OBL_ObjectTable::OBL_ObjectTable(OBL_BaseObject* object, uint64_t tableFileId)
    : FBL_IndexedTable(object ? object->GetDataBase() : nullptr,
                       DefaultFileId(object, tableFileId)),
      object_(object) {
  if (object_) {
    // The table must be in the chain first: the count and ParentTable below both look at the chain
    // with this table in it.
    object_->AppendTable(this);
    first_ = object_->TableCount() == 1 ? 1 : 0;
    parent_ = ParentTable();
  }
}

OBL_ObjectTable::OBL_ObjectTable(FBL_DataBase* database, uint64_t tableFileId)
    : FBL_IndexedTable(database, tableFileId) {}

OBL_ObjectTable::~OBL_ObjectTable() {
  if (object_) object_->DetachTable(this);
}

OBL_ObjectTable* OBL_ObjectTable::ParentTable() const {
  if (!object_) return nullptr;
  // Tables count from 1 and the first has no parent, so the search starts at 2. In a chain A, B,
  // C, table B is found at 2 and gives A; A is not found and gives null.
  for (uint32_t i = 2; i <= object_->TableCount(); ++i)
    if (object_->TableAt(i) == this) return object_->TableAt(i - 1);
  return nullptr;
}

bool OBL_ObjectTable::IsOwnTable() const {
  return object_ && object_->OwnTable() == this;
}

bool OBL_ObjectTable::IsReadOnly() const {
  return bitmap_ && bitmap_->IsReadOnly();
}

bool OBL_ObjectTable::HasField(FBL_BaseField* field) const {
  return field && FieldPosition(field) != 0;
}

// ---------------------------------------------------------------------------
// System fields

void OBL_ObjectTable::PrepareOpen() {
  // RecID is made before TablePtr to keep the field order, and the null tests make a second call
  // add nothing.
  if (!recId_ && object_ && IsOwnTable()) CreateRecIDField();
  if (!tablePtr_ && !first_) CreateTablePtrField();
}

void OBL_ObjectTable::CreateRecIDField() {
  // Raised before the field is attached, because AddField tells system fields by this count.
  ++systemFields_;
  recId_ = new F_ID("RecID");
  recId_->SetOwnerObject(object_);
  recId_->AttachToTable(this, true);
}

void OBL_ObjectTable::CreateTablePtrField() {
  ++systemFields_;
  // Unique: a parent record is extended by at most one record of a level.
  tablePtr_ =
      new BF_TablePTR("TablePtr", parent_, kFieldIndexed | kFieldUnique);
  tablePtr_->SetOwnerObject(object_);
  tablePtr_->AttachToTable(this, true);
}

void OBL_ObjectTable::AddField(FBL_BaseField* field) {
  // Decided before the base call, after which HasField would be true. A system field arrives while
  // the count is still short (RecID: 0 >= 1 is false) and is not passed to the base object; with
  // two system fields present, the next field gives 2 >= 2 and is.
  const bool enter = object_ && FieldCount() >= systemFields_ && field &&
                     field->GetTable() == this && !HasField(field);
  FBL_Table::AddField(field);
  if (!enter) return;
  // The files and the index object are made under this table's field
  // number before the base object copies the field into its children,
  // whose tables number their fields differently.
  field->CreateFileObjects(field->FieldNumber());
  field->CreateIndexObject();
  object_->AddField(this, field);
}

void OBL_ObjectTable::CheckUniqueFields() {
  // System fields are skipped here; AddRecord checks TablePtr itself once it points to the new
  // parent record.
  for (uint32_t k = systemFields_ + 1u; k <= FieldCount(); ++k)
    CheckUniqueOnAdd(FieldAt(k));
}

// ---------------------------------------------------------------------------
// Records

void OBL_ObjectTable::AddRecord(bool checkUnique) {
  if (parent_) {
    // The parent record must exist and be current before TablePtr can take its id. Each parent
    // does the same, so the first table's record is added first.
    parent_->AddRecord(checkUnique);
    if (tablePtr_) {
      tablePtr_->PointToCurrentRecord(parent_);
      if (checkUnique) CheckUniqueOnAdd(tablePtr_);
    }
  }
  FBL_IndexedTable::AddRecord(checkUnique);
}

bool OBL_ObjectTable::FirstRecord() {
  const bool ok = FBL_Table::FirstRecord();
  // A failed move leaves the ancestors where they were; the other moves below do the same.
  if (ok) SyncParents();
  return ok;
}

bool OBL_ObjectTable::LastRecord() {
  const bool ok = FBL_Table::LastRecord();
  if (ok) SyncParents();
  return ok;
}

bool OBL_ObjectTable::NextRecord() {
  const bool ok = FBL_Table::NextRecord();
  if (ok) SyncParents();
  return ok;
}

bool OBL_ObjectTable::PrevRecord() {
  const bool ok = FBL_Table::PrevRecord();
  if (ok) SyncParents();
  return ok;
}

bool OBL_ObjectTable::GoToRecord(uint32_t recordId) {
  const bool ok = FBL_Table::GoToRecord(recordId);
  if (ok) SyncParents();
  return ok;
}

void OBL_ObjectTable::Reposition() {
  const uint32_t r = CurrentRecord();
  if (r == 0 || GoToRecord(r)) return;
  // With records 2 and 5 left, a lost record 3 moves on to 5, and a lost record 7 finds nothing
  // after it and goes back to 5.
  uint32_t next = NextSetAfter(bitmap_, r);
  if (next == 0) next = PrevSetBefore(bitmap_, r);
  if (next == 0 || !GoToRecord(next)) {
    SetCurrent(0);
    // GoToRecord syncs only when it succeeds, so the ancestors are cleared here.
    SyncParents();
  }
}

void OBL_ObjectTable::SyncParents() {
  // Works upwards, since each TablePtr is read from the record its table was just moved to. A
  // level left without a record gives target 0 for the next one.
  for (OBL_ObjectTable* t = this; t->parent_; t = t->parent_) {
    const uint32_t target =
        t->CurrentRecord() && t->tablePtr_ ? t->tablePtr_->GetValue() : 0;
    OBL_ObjectTable* p = t->parent_;
    // The base version is named because the override would start another SyncParents from each
    // ancestor.
    if (!p->FBL_Table::GoToRecord(target)) p->SetCurrent(0);
  }
}

// ---------------------------------------------------------------------------
// Copies and type changes

OBL_ObjectTable* OBL_ObjectTable::CopyForChild(OBL_BaseObject* child) {
  std::unique_ptr<OBL_ObjectTable> copy(
      child ? new OBL_ObjectTable(child, TableFileId())
            : new OBL_ObjectTable(GetDataBase(), TableFileId()));
  OBL_ObjectTable* c = copy.get();
  // The constructor set first_ from the child's table count; the source's own flag replaces it
  // before the TablePtr decision below.
  if (child) c->first_ = first_;
  // PrepareOpen makes a RecID only for a table with a base object, so a copy without one gets it
  // here.
  if (!child && recId_) {
    ++c->systemFields_;
    c->recId_ = new F_ID("RecID");
    c->recId_->AttachToTable(c, true);
  }
  if (tablePtr_ && (!child || !c->first_)) {
    // The copy's TablePtr is this table's column seen from the child's
    // chain: the same descriptor, aimed at the copy's parent table.
    ++c->systemFields_;
    BF_TablePTR* p = new BF_TablePTR();
    c->tablePtr_ = p;
    p->FBL_BaseField::ShareDescriptor(tablePtr_, nullptr);
    p->SetTargetTable(c->parent_);
    p->SetOwnerObject(child);
    p->AttachToTable(c, true);
  } else if (child) {
    c->PrepareOpen();
  }
  // The system fields are dealt with above: with two of them and three fields, only field 3 is
  // cloned. If cloning throws, the unique_ptr deletes the copy.
  for (uint32_t k = systemFields_ + 1u; k <= FieldCount(); ++k) {
    FBL_BaseField* f = FBL_CloneField(FieldAt(k), c, 0);
    if (!f) throw xFBL_Exception(kFBL_ErrMissingObject, "field class");
    if (child) f->SetOwnerObject(child);
  }
  return copy.release();
}

void OBL_ObjectTable::ReplaceField(FBL_BaseField* old, FBL_BaseField* field) {
  const uint32_t pos = FieldPosition(old);
  if (pos == 0) return;
  // Taking over the slot keeps the numbers of the other fields. The slot is already filled, so the
  // field is attached without being entered again.
  fields_[pos] = field;
  field->AttachToTable(this, false);
}

FBL_BaseField* OBL_ObjectTable::ChangeType(FBL_BaseField* field,
                                           FBL_FieldType type,
                                           uint32_t parameter) {
  // The same type returns the field untouched, even when parameter differs; a null field gives
  // null.
  if (!field || field->Type() == type) return field;
  std::unique_ptr<FBL_BaseField> fresh(CreateFieldOfType(field->Name(), type));
  if (!fresh) throw xFBL_Exception(kFBL_ErrMissingObject, "field class");
  // The parameter is a maximum length for the string types and a segment size for BLOB classes;
  // other types ignore it.
  if (type == kTypeString || type == kTypeVarChar) {
    static_cast<BF_STRING*>(fresh.get())
        ->SetMaxLength(static_cast<uint16_t>(parameter ? parameter
                                                       : kDefaultStringLength));
  } else if (BF_BLOB* blob = dynamic_cast<BF_BLOB*>(fresh.get())) {
    blob->SetSegmentSize(parameter ? parameter : kDefaultSegment, true);
  }
  // The new field works on this table while it converts, without being one
  // of its fields yet.
  fresh->AttachToTable(this, false);
  // If the conversion throws, the unique_ptr deletes the new field and the old one is still in its
  // slot.
  fresh->ConvertFrom(field, true);

  // The new field goes on with the column's descriptor (name, flags, NULL
  // file, method) holding its own converted files.
  field->AdoptConvertedFiles(fresh.get(), type);
  fresh->FBL_BaseField::ShareDescriptor(field, nullptr);

  fresh->SetOwnerObject(field->GetOwnerObject());
  FBL_BaseField* result = fresh.release();
  ReplaceField(field, result);
  result->CreateIndexObject();
  // Deleted only now, when its slot holds the new field and its owner, values and descriptor have
  // been taken over. Pointers to the old field end here.
  delete field;
  // The new index is built now, from the converted values, as an open
  // builds one: built by the first update instead, it would read that
  // update's new value where the old one is to be taken out.
  if (IsOpened()) result->OpenIndex();
  return result;
}

void OBL_ObjectTable::DropMarkedIndexes(const uint8_t* marks) {
  if (!marks) return;
  for (uint32_t k = 1; k <= FieldCount(); ++k) {
    // Marks count from 0 and fields from 1, system fields included, so marks 0, 2 drop the index
    // of field 2. The array needs an entry for every field.
    if (marks[k - 1] != 2) continue;
    FBL_BaseField* f = FieldAt(k);
    f->DiscardIndex();
  }
}
