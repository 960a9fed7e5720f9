/*
 * Keeps a list of interface fields in step with one kernel object and forwards record, schema,
 * search and sort work to it. Fields enter the list through QBX_CurrentBaseObject, so the methods
 * that make fields set that global first. Declared fields get kernel fields in CreateKernelFields;
 * stored kernel fields get interface fields in BindFields, both through Bind. Most public methods
 * hold a QBX_Lock and call one another while holding it, so the lock has to allow re-entry by its
 * own thread. Schema changes go to the kernel first and touch the interface fields only after it
 * succeeds.
 */
#include "qbx/api/QBX_BaseObject.h"

#include <cstring>
#include <memory>

#include "qbx/api/QBX_DataBase.h"
#include "qbx/api/QBX_Helpers.h"
#include "qbx/api/QBX_Lock.h"
#include "qbx/api/QBX_ObjectPtr.h"
#include "qbx/api/QBX_SearchTree.h"
#include "qbx/api/QBX_TypedFields.h"
#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_Set.h"
#include "qbx/objects/F_ObjectPTR.h"
#include "qbx/objects/OBL_BaseObject.h"
#include "qbx/objects/OBL_DataBase.h"
#include "qbx/objects/OBL_ObjectTable.h"
#include "qbx/objects/OBL_SearchSet.h"
#include "qbx/tables/BF_BLOB.h"
#include "qbx/tables/BF_STRING.h"
#include "qbx/tables/FBL_FieldFactory.h"
#include "qbx/tables/F_ID.h"

// Registers with the current database and becomes the current base object before "RecID" is made,
// because a new field joins whichever base object is current. That order is what puts "RecID" at
// position 1. The name is cut to 255 characters and null becomes an empty name.
QBX_BaseObject::QBX_BaseObject(const char* name)
    : name_(name ? name : "", 255) {
  QBX_Lock lock;
  if (!QBX_CurrentDataBase)
    throw xFBL_Exception(kFBL_ErrMissingObject, "no current database");
  database_ = QBX_CurrentDataBase;
  database_->AddBaseObject(this);
  QBX_CurrentBaseObject = this;
  try {
    // NewField is virtual, but during construction this class's own version runs.
    recId_ = dynamic_cast<QBX_ULong*>(NewField("RecID", 7));
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the registration and
    // the global are undone here; otherwise both would keep a pointer to freed memory.
    database_->RemoveBaseObject(this);
    QBX_CurrentBaseObject = nullptr;
    throw;
  }
}

QBX_BaseObject::~QBX_BaseObject() {
  QBX_Lock lock;
  // Pointers of other base objects that aim here must not reach this
  // object again.
  while (links_.Count()) {
    QBX_Link* link = links_[1];
    // Links are handled before the fields, while pointer fields of this object that aim back at it
    // still exist. Each is taken out before ForgetTarget runs, so the loop ends whether or not
    // that call also removes the link.
    links_.RemoveAt(1, true);
    QBX_ObjectPtr* p = dynamic_cast<QBX_ObjectPtr*>(link);
    if (p && p->GetTarget() == this) p->ForgetTarget(this);
  }
  while (fields_.Count()) {
    QBX_Field* field = fields_[1];
    // Out of the array before the delete, so a RemoveField call from the field's destructor finds
    // nothing left to remove.
    fields_.RemoveAt(1, true);
    delete field;
  }
  recId_ = nullptr;
  if (database_) database_->RemoveBaseObject(this);
  if (QBX_CurrentBaseObject == this) QBX_CurrentBaseObject = nullptr;
}

void QBX_BaseObject::ForgetKernelObject() {
  QBX_Lock lock;
  kernel_ = nullptr;
  // The fields are unbound as well, since they hold their own pointers to kernel fields that are
  // going away. The declared fields themselves stay in the array.
  for (QBX_Field* f : fields_) f->Bind(nullptr);
}

// Used by the operations that cannot give a neutral answer; the others test kernel_ themselves.
OBL_BaseObject* QBX_BaseObject::Kernel() const {
  if (!kernel_)
    throw xFBL_Exception(kFBL_ErrMissingObject, "base object not bound");
  return kernel_;
}

const char* QBX_BaseObject::GetName() const {
  return name_.c_str();
}

void QBX_BaseObject::SetName(const char* name) {
  QBX_Lock lock;
  // The kernel goes first: if it throws, name_ keeps the old name.
  if (kernel_) kernel_->SetName(name);
  name_ = FBL_String(name ? name : "", 255);
}

// Counts kernel fields, so "RecID" is not included and a declared but unbound object gives 0
// whatever fields it holds.
uint16_t QBX_BaseObject::GetFieldCount(uint32_t kind) const {
  QBX_Lock lock;
  return kernel_ ? kernel_->FieldCount(static_cast<uint16_t>(kind)) : 0;
}

QBX_Field* QBX_BaseObject::FieldByIndex(uint16_t index) const {
  QBX_Lock lock;
  // Index 0 and indexes past the end give null. With "RecID", "n" and "label" the array count is
  // 3: index 2 reads slot 3, "label", and index 3 is refused.
  if (index == 0 || index >= fields_.Count()) return nullptr;
  return fields_[index + 1u];
}

QBX_Field* QBX_BaseObject::FieldByName(const char* name) const {
  QBX_Lock lock;
  if (!name) return nullptr;
  // The search starts at slot 1, so "RecID" can be found by name although FieldByIndex does not
  // reach it.
  for (QBX_Field* f : fields_)
    if (CompareNoCase(f->GetName(), name, 65535) == 0) return f;
  return nullptr;
}

FBL_Array<QBX_Field*>* QBX_BaseObject::GetFieldList(uint32_t kind) const {
  QBX_Lock lock;
  // Kind 0 copies the interface array as it stands, "RecID" included, and works without a kernel
  // object. Other kinds leave "RecID" out and give an empty list when unbound, because their loop
  // is bounded by the kernel's field count.
  if (kind == 0) {
    auto* list = new FBL_Array<QBX_Field*>(false, fields_.Count());
    for (QBX_Field* f : fields_) list->Add(f);
    return list;
  }
  const uint16_t all = GetFieldCount(0);
  auto* list = new FBL_Array<QBX_Field*>(false, GetFieldCount(kind));
  for (uint16_t i = 1; i <= all; ++i) {
    QBX_Field* f = FieldByIndex(i);
    if (!f) break;
    const bool method = f->TestFlag(kFieldMethod);
    // Kind 2 selects the method fields; every other nonzero kind selects the fields that are not
    // methods.
    if ((kind == 2) == method) list->Add(f);
  }
  return list;
}

uint32_t QBX_BaseObject::GetRecordCount() const {
  QBX_Lock lock;
  return kernel_ ? kernel_->RecordCount() : 0;
}

uint32_t QBX_BaseObject::GetMaxRecID() const {
  QBX_Lock lock;
  return kernel_ && kernel_->OwnTable() ? kernel_->OwnTable()->LastRecordId()
                                        : 0;
}

void QBX_BaseObject::SetBlank() {
  QBX_Lock lock;
  if (kernel_) kernel_->SetBlank();
}

void QBX_BaseObject::AddRecord() {
  QBX_Lock lock;
  if (kernel_) kernel_->AddRecord();
}

void QBX_BaseObject::UpdateRecord() {
  QBX_Lock lock;
  if (kernel_) kernel_->UpdateRecord();
}

bool QBX_BaseObject::DeleteRecord() {
  QBX_Lock lock;
  return kernel_ && kernel_->DeleteRecord();
}

void QBX_BaseObject::DeleteAllRecords() {
  QBX_Lock lock;
  if (kernel_) kernel_->DeleteAllRecords();
}

void QBX_BaseObject::DeleteRecords(FBL_Set* records) {
  QBX_Lock lock;
  if (kernel_ && records) kernel_->DeleteRecords(records);
}

bool QBX_BaseObject::FirstRecord() {
  QBX_Lock lock;
  return kernel_ && kernel_->FirstRecord();
}

bool QBX_BaseObject::LastRecord() {
  QBX_Lock lock;
  return kernel_ && kernel_->LastRecord();
}

bool QBX_BaseObject::NextRecord() {
  QBX_Lock lock;
  return kernel_ && kernel_->NextRecord();
}

bool QBX_BaseObject::PrevRecord() {
  QBX_Lock lock;
  return kernel_ && kernel_->PrevRecord();
}

uint32_t QBX_BaseObject::GetRecID() {
  QBX_Lock lock;
  return kernel_ && kernel_->OwnTable() ? kernel_->OwnTable()->CurrentRecord()
                                        : 0;
}

bool QBX_BaseObject::GoToRecID(uint32_t recordId) {
  QBX_Lock lock;
  return kernel_ && kernel_->OwnTable() &&
         kernel_->OwnTable()->GoToRecord(recordId);
}

bool QBX_BaseObject::LockRecord(uint32_t recordId) {
  QBX_Lock lock;
  return kernel_ && kernel_->OwnTable() &&
         kernel_->OwnTable()->LockRecord(recordId);
}

void QBX_BaseObject::UnlockRecord(uint32_t recordId) {
  QBX_Lock lock;
  if (kernel_ && kernel_->OwnTable())
    kernel_->OwnTable()->UnlockRecord(recordId);
}

uint16_t QBX_BaseObject::GetRecordLock(uint32_t recordId) {
  QBX_Lock lock;
  return kernel_ && kernel_->OwnTable()
             ? kernel_->OwnTable()->GetRecordLock(recordId)
             : 0;
}

FBL_BitSet* QBX_BaseObject::GetAllRecords() {
  QBX_Lock lock;
  return kernel_ ? kernel_->GetAllRecords() : nullptr;
}

FBL_BitSet* QBX_BaseObject::NewEmptySet() {
  QBX_Lock lock;
  // Sized by the highest record id, not the record count, so that ids beyond a gap left by deleted
  // records still have a bit.
  return kernel_ ? new FBL_BitSet(GetMaxRecID()) : nullptr;
}

void QBX_BaseObject::Flush() {
  QBX_Lock lock;
  if (kernel_) kernel_->Flush();
}

bool QBX_BaseObject::HasAbstractChild() const {
  QBX_Lock lock;
  return kernel_ && kernel_->HasAbstractChild();
}

void QBX_BaseObject::AddLink(QBX_Link* link) {
  // A link is held once however often it is added, so CountLinksTo does not count it twice.
  if (links_.Find(link) == 0) links_.Add(link);
}

void QBX_BaseObject::RemoveLink(QBX_Link* link) {
  links_.Remove(link, true);
}

void QBX_BaseObject::AddField(QBX_Field* field) {
  fields_.Add(field);
}

void QBX_BaseObject::RemoveField(QBX_Field* field) {
  fields_.Remove(field, true);
}

QBX_Link* QBX_BaseObject::FindLink(const char* name) const {
  QBX_Lock lock;
  if (!name) return nullptr;
  // Link names are compared byte for byte, so case matters here, unlike in FieldByName. Links
  // without a name are passed over.
  for (QBX_Link* l : links_) {
    const char* n = l->GetName();
    if (n && std::strcmp(n, name) == 0) return l;
  }
  return nullptr;
}

uint16_t QBX_BaseObject::CountLinksTo(QBX_BaseObject* object) const {
  QBX_Lock lock;
  uint16_t n = 0;
  for (QBX_Link* l : links_)
    if (l->FindBranch(object, 1) != 0) ++n;
  return n;
}

// Takes n from 1 up to the result of CountLinksTo for the same object, in the order of links_; 0
// or a larger n gives null.
QBX_Link* QBX_BaseObject::GetLinkTo(QBX_BaseObject* object, uint16_t n) const {
  QBX_Lock lock;
  uint16_t seen = 0;
  // The counter moves only on a matching link: if the first and third links reach the object, n =
  // 2 returns the third.
  for (QBX_Link* l : links_)
    if (l->FindBranch(object, 1) != 0 && ++seen == n) return l;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Schema

QBX_Field* QBX_BaseObject::NewField(const char* name, uint8_t type) {
  QBX_Lock lock;
  return CreateApiFieldOfType(name, type);
}

// "RecID" is bound here because CreateKernelFields skips it and BindFields only looks at the
// kernel's numbered fields. Without an own table it stays unbound.
void QBX_BaseObject::BindRecID() {
  if (recId_ && kernel_ && kernel_->OwnTable())
    recId_->Bind(kernel_->OwnTable()->RecIDField());
}

// Builds the interface field for an existing kernel field, binds it, then copies over the settings
// that binding alone does not carry. Which array the new field joins depends on
// QBX_CurrentBaseObject, which the callers WrapField and MakeDetachedField set beforehand.
QBX_Field* QBX_BaseObject::MakeField(FBL_BaseField* field, bool fromCursor) {
  QBX_Lock lock;
  if (!field) return nullptr;
  QBX_Field* f = NewField(field->Name(), field->Type());
  if (!f) throw xFBL_Exception(kFBL_ErrMissingObject, field->Name());
  f->Bind(field);
  switch (field->Type()) {
    case kTypeString:
    case kTypeVarChar:
      // The bound accessors read the kernel field; nothing to copy.
      break;
    case kTypeText:
    case kTypePicture:
    case kTypeBLOB:
      if (QBX_BLOB* b = dynamic_cast<QBX_BLOB*>(f))
        b->SetSegmentSize(static_cast<BF_BLOB*>(field)->SegmentSize(), 0);
      break;
    case kTypeObjectPtr: {
      QBX_ObjectPtr* p = dynamic_cast<QBX_ObjectPtr*>(f);
      F_ObjectPTR* k = dynamic_cast<F_ObjectPTR*>(field);
      if (!p || !k) break;
      // The kernel link names a kernel object; the database maps it to its interface object. The
      // target stays null when the link has none or the database finds no match.
      QBX_BaseObject* target =
          k->Target() ? database_->FindBaseObject(k->Target()) : nullptr;
      if (fromCursor)
        p->StoreTarget(target);
      else
        p->SetTarget(target, 1);
      p->SetDeletionMode(k->DeletionMode(), 0);
      p->SetKernelLink(k);
      break;
    }
    default:
      break;
  }
  return f;
}

QBX_Field* QBX_BaseObject::WrapField(FBL_BaseField* field) {
  QBX_Lock lock;
  if (!field) return nullptr;
  // Makes the new field join this object's array. The global keeps this value afterwards, so
  // fields constructed next join here too.
  QBX_CurrentBaseObject = this;
  return MakeField(field, false);
}

QBX_Field* QBX_BaseObject::MakeDetachedField(QBX_Field* field) {
  QBX_Lock lock;
  // With no current base object the new field joins no array. The global stays null on return, so
  // code that declares fields afterwards has to make a base object current again.
  QBX_CurrentBaseObject = nullptr;
  QBX_CurrentDataBase = database_;
  QBX_Field* f = MakeField(field ? field->GetKernelField() : nullptr, true);
  // The owner is set by hand, since the field had no current base object to take it from.
  if (f) f->SetOwner(this);
  return f;
}

// Gives each declared field a new kernel field and attaches it to the object's table, in
// declaration order. Throws when the object is unbound or has no own table.
void QBX_BaseObject::CreateKernelFields() {
  QBX_Lock lock;
  OBL_ObjectTable* table = Kernel()->OwnTable();
  if (!table) throw xFBL_Exception(kFBL_ErrMissingObject, "object table");
  // Slot 1 is "RecID", which BindRecID binds to the table's own record-id field.
  for (uint32_t i = 2; i <= fields_.Count(); ++i) {
    QBX_Field* f = fields_[i];
    // A declared name is checked as one given to CreateField.
    FBL_CheckName(f->GetName());
    std::unique_ptr<FBL_BaseField> k(
        CreateFieldOfType(f->GetName(), f->GetType()));
    if (!k) throw xFBL_Exception(kFBL_ErrMissingObject, f->GetName());
    // Read before Bind, which takes over the flags of the still blank kernel field.
    const uint16_t declared = f->GetDeclaredFlags();
    f->Bind(k.get());
    k->SetFlags(declared, true);
    if (const FBL_String* method = f->GetDeclaredMethod())
      k->SetMethodText(method->c_str(), true);
    f->ApplySettings();
    f->Bind(k.get());  // the flags as the kernel field has them now
    FBL_BaseField* raw = k.get();
    try {
      raw->AttachToTable(table, true);
    } catch (...) {
      if (!table->HasField(raw)) f->Bind(nullptr);
      // Ownership follows the table: if the field was attached before the failure, the table keeps
      // it and the binding stays. Otherwise the unique_ptr deletes it during the throw, so the
      // interface field must already have let go of it.
      if (table->HasField(raw)) k.release();
      throw;
    }
    k.release();
  }
}

void QBX_BaseObject::BindFields() {
  QBX_Lock lock;
  const uint16_t k = Kernel()->FieldCount(OBL_Object::kAllFields);
  // "RecID" is subtracted because the kernel count leaves it out. With "n" declared and "n" and
  // "label" stored, 1 is less than 2, so the loop runs and wraps only "label".
  if (k == 0 || fields_.Count() - 1 >= k) return;
  // Only the stored fields no declared field is bound to: a base object
  // declared with some of its fields gets the others, each once.
  for (uint16_t i = 1; i <= k; ++i) {
    FBL_BaseField* field = kernel_->Field(i);
    bool bound = false;
    for (QBX_Field* f : fields_) bound = bound || f->GetKernelField() == field;
    // Adds to fields_, which is allowed here because the inner loop over that array has finished.
    if (!bound) WrapField(field);
  }
}

QBX_Field* QBX_BaseObject::CreateField(const char* name, uint8_t type,
                                       uintptr_t param1, uint32_t param2,
                                       const char* methodText) {
  QBX_Lock lock;
  OBL_BaseObject* k = Kernel();
  uintptr_t p1 = param1;
  if (type == kTypeObjectPtr) {
    QBX_BaseObject* target = reinterpret_cast<QBX_BaseObject*>(param1);
    // For an object pointer, param1 arrives as an interface object and the kernel needs its kernel
    // object. The cast is unchecked, so the caller must pass a QBX_BaseObject or 0.
    p1 = reinterpret_cast<uintptr_t>(target ? target->GetKernelObject()
                                            : nullptr);
  }
  FBL_BaseField* field = k->CreateField(name, type, p1, param2, methodText);
  k->GetDataBase()->SaveSchema();
  // When the kernel returns no field, WrapField passes the null on to the caller.
  return WrapField(field);
}

void QBX_BaseObject::DeleteField(QBX_Field* field) {
  QBX_Lock lock;
  OBL_BaseObject* k = Kernel();
  if (!field) return;
  // The kernel field goes first; if that throws, the interface field is still listed and usable.
  // After success the caller's pointer is dangling.
  if (field->GetKernelField()) k->DeleteField(field->GetKernelField());
  fields_.Remove(field);
  delete field;
  k->GetDataBase()->SaveSchema();
}

// The kernel converts the field, the old interface field is deleted and a new one is wrapped and
// moved to the old position. If the kernel throws, the old field is untouched; after success its
// pointer must not be used.
QBX_Field* QBX_BaseObject::ChangeType(QBX_Field* field, uint8_t type,
                                      uint32_t param) {
  QBX_Lock lock;
  OBL_BaseObject* k = Kernel();
  if (!field) return nullptr;
  FBL_BaseField* changed = k->ChangeType(field->GetKernelField(), type, param);
  // Taken before the delete, while the field can still be found. It is 0 for a field outside the
  // array, such as a detached one, and the new field then stays at the end.
  const uint32_t position = fields_.Find(field);
  delete field;
  QBX_Field* f = WrapField(changed);
  if (f && position != 0) {
    // WrapField appended the new field. Changing "n" in RecID, n, label gives position 2 and
    // leaves RecID, label, new; taking the new one out, moving "label" aside and adding both back
    // gives RecID, new, label.
    fields_.Remove(f);
    // Put it back in the old field's slot.
    FBL_Array<QBX_Field*> rest(false, fields_.Count());
    while (fields_.Count() >= position) {
      rest.Add(fields_[position]);
      // Removing at the same position each time brings the next field into it, so the tail keeps
      // its order.
      fields_.RemoveAt(position, true);
    }
    fields_.Add(f);
    for (QBX_Field* r : rest) fields_.Add(r);
  }
  return f;
}

// ---------------------------------------------------------------------------
// Searching and sorting

namespace {

FBL_BaseField* KeyField(QBX_Field* field) {
  if (!field || !field->GetKernelField())
    throw xFBL_Exception(kFBL_ErrMissingObject, "sort key not bound");
  return field->GetKernelField();
}

}  // namespace

FBL_BitSet* QBX_BaseObject::Search(QBX_SearchTree* tree) {
  QBX_Lock lock;
  if (!kernel_) return nullptr;
  OBL_SearchSet set(kernel_);
  // The first node fills the group the set already has; each later node gets a new one. A null or
  // empty tree therefore searches with that one group and no conditions.
  OBL_SearchGroup* group = set.Group(1);
  const uint16_t n = tree ? tree->GetNodeCount() : 0;
  for (uint16_t i = 1; i <= n; ++i) {
    QBX_SearchNode* node = tree->GetNode(i);
    for (uint32_t c = 1; c <= node->GetConditionCount(); ++c) {
      QBX_FieldCondition* cond = node->GetCondition(c);
      // A condition whose field is missing or unbound is left out, so it does not narrow its
      // group.
      if (cond->field && cond->field->GetKernelField())
        group->SetCondition(cond->field->GetKernelField(), cond->value.c_str());
    }
    // No group is added after the last node, which would otherwise leave one without conditions in
    // the union.
    if (i < n) {
      group = new OBL_SearchGroup;
      set.AddGroup(group);
    }
  }
  return kernel_->Search(&set);
}

FBL_ArraySet* QBX_BaseObject::Sort(FBL_Set* records,
                                   const FBL_Array<QBX_SortItem*>& keys) {
  QBX_Lock lock;
  OBL_BaseObject* k = Kernel();
  // The kernel would delete an empty set; here it stays the caller's.
  if (!records || records->IsEmpty() || keys.Count() == 0) return nullptr;
  OBL_SortOrder order;
  // An unbound key throws here, before the kernel sees the set, so the caller still owns it.
  for (QBX_SortItem* item : keys)
    order.AddKey(KeyField(item->field), item->ascending != 0);
  return k->Sort(records, order);
}

FBL_ArraySet* QBX_BaseObject::Sort(FBL_Set* records, QBX_Field* field,
                                   uint32_t ascending) {
  QBX_Lock lock;
  // Checked before the set, so an unbound object throws even when the set is null or empty.
  OBL_BaseObject* k = Kernel();
  if (!records || records->IsEmpty()) return nullptr;
  OBL_SortOrder order;
  order.AddKey(KeyField(field), ascending != 0);
  return k->Sort(records, order);
}
