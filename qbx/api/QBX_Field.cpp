/*
 * Implements a field that works in two states, told apart by whether field_ is null. Declared, it
 * reads and changes its own name_, flags_ and method_; bound, it asks the kernel field and keeps
 * these copies in step. Each operation takes the interface lock first, while the helpers Bound and
 * RefreshFlags rely on their caller holding it.
 */
#include "qbx/api/QBX_Field.h"

#include <cstring>

#include "qbx/api/QBX_BaseObject.h"
#include "qbx/api/QBX_DataBase.h"
#include "qbx/api/QBX_Lock.h"
#include "qbx/api/QBX_ObjectPtr.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/objects/F_ObjectPTR.h"
#include "qbx/objects/OBL_BaseObject.h"
#include "qbx/tables/BF_BLOB.h"
#include "qbx/tables/FBL_BaseField.h"
#include "qbx/tables/FBL_UseFormula.h"

// AddField runs while only this base part is constructed. The typed class is not there yet, so a
// virtual call or dynamic_cast made on the field from AddField would see a plain QBX_Field.
QBX_Field::QBX_Field(const char* name, uint8_t type, uint16_t flags)
    : name_(name ? name : "", 32), flags_(flags), type_(type) {
  QBX_Lock lock;
  owner_ = QBX_CurrentBaseObject;
  if (owner_) owner_->AddField(this);
}

QBX_Field::~QBX_Field() {
  QBX_Lock lock;
  // The owner is asked first, so a field it has already let go of is not removed twice. owner_
  // must still point to a living base object, or be null.
  if (owner_ && owner_->HoldsField(this)) owner_->RemoveField(this);
  delete method_;
  method_ = nullptr;
}

FBL_BaseField* QBX_Field::Bound() const {
  if (!field_) throw xFBL_Exception(kFBL_ErrMissingObject, "field not bound");
  return field_;
}

// Null is accepted: flags_ then keeps the values copied last, and an object pointer's link becomes
// null because dynamic_cast of null gives null. The cast to QBX_ObjectPtr must be dynamic, since
// the typed classes inherit this one virtually.
void QBX_Field::Bind(FBL_BaseField* field) {
  QBX_Lock lock;
  field_ = field;
  if (field_) flags_ = field_->GetFlags();
  // An object pointer's link is the one its kernel field carries.
  if (QBX_ObjectPtr* p = dynamic_cast<QBX_ObjectPtr*>(this))
    p->SetKernelLink(dynamic_cast<F_ObjectPTR*>(field));
}

// Call it only while bound, as field_ is not tested. It reads the flags back instead of repeating
// the change, so flags_ holds whatever the kernel field settled on.
void QBX_Field::RefreshFlags() {
  flags_ = field_->GetFlags();
}

const char* QBX_Field::GetName() const {
  QBX_Lock lock;
  return field_ ? field_->Name() : name_.c_str();
}

void QBX_Field::SetName(const char* name) {
  QBX_Lock lock;
  if (field_) {
    // A field of a base object is renamed by it: it knows the names taken.
    if (OBL_BaseObject* owner = field_->GetOwnerObject())
      owner->RenameField(field_, name);
    else
      field_->SetName(name, true);
  }
  // Comes last: when the kernel refuses the name by raising, name_ keeps the old one.
  name_ = name ? name : "";
}

bool QBX_Field::TestFlag(uint16_t mask) const {
  QBX_Lock lock;
  const uint16_t flags = field_ ? field_->GetFlags() : flags_;
  // All bits of the mask must be set: flags 5 with mask 4 gives true, with mask 3 false, because
  // only bit 1 is there. A mask of 0 gives true.
  return (flags & mask) == mask;
}

void QBX_Field::SetFlag(uint16_t mask) {
  QBX_Lock lock;
  if (field_) {
    field_->SetFlags(mask, true);
    RefreshFlags();
  } else {
    flags_ |= mask;
  }
}

void QBX_Field::ClearFlag(uint16_t mask) {
  QBX_Lock lock;
  if (field_) {
    field_->ClearFlags(mask, true);
    RefreshFlags();
  } else {
    // The complement is computed as int and cut back to 16 bits: mask 2 becomes 0xFFFD, which
    // turns flags 7 into 5.
    flags_ &= static_cast<uint16_t>(~mask);
  }
}

const char* QBX_Field::GetMethod() const {
  QBX_Lock lock;
  if (field_) {
    const FieldDescriptor* d = field_->Descriptor();
    return d && d->MethodText() ? d->MethodText()->c_str() : nullptr;
  }
  return method_ ? method_->c_str() : nullptr;
}

void QBX_Field::SetMethod(const char* text) {
  QBX_Lock lock;
  delete method_;
  method_ = text ? new FBL_String(text) : nullptr;
  if (field_ && text) {
    field_->SetMethodText(text, true);
    RefreshFlags();
  }
}

uint32_t QBX_Field::GetValueSize() const {
  QBX_Lock lock;
  return field_ ? field_->ValueWidth() : 0;
}

void* QBX_Field::GetValuePtr() {
  QBX_Lock lock;
  // Gives the address of the live value buffer. Writing through it marks nothing, so the null and
  // changed marks that SetNull sets remain the caller's business.
  return field_ ? field_->Value() : nullptr;
}

bool QBX_Field::IsNull() const {
  QBX_Lock lock;
  return field_ && field_->IsNull();
}

void QBX_Field::SetNull() {
  QBX_Lock lock;
  if (!field_) return;
  // A BLOB-family value lets go of its segments (kept while a record still
  // refers to them), and an indexed text notes its old keys.
  if (BF_BLOB* blob = dynamic_cast<BF_BLOB*>(field_))
    blob->WriteData(nullptr, 0, 0);
  // Follows the BLOB step, which needs the value as it was before it is zeroed. The changed mark
  // is set last, for the record's later update.
  std::memset(field_->Value(), 0, field_->ValueWidth());
  field_->SetNull(true);
  field_->SetChanged(true);
}

void QBX_Field::SetNullFlag(uint8_t isNull) {
  QBX_Lock lock;
  if (!field_) return;
  // Unlike SetNull it leaves the value bytes alone, so passing 0 afterwards makes the old bytes
  // count as the value again.
  field_->SetNull(isNull != 0);
  field_->SetChanged(true);
}

char* QBX_Field::GetValueString(char* buffer, uint32_t maximum) {
  QBX_Lock lock;
  // Comes before the buffer test, so a declared field raises 308 even when the buffer is null.
  FBL_BaseField* f = Bound();
  if (!buffer || maximum == 0) return buffer;
  buffer[0] = 0;
  f->GetText(buffer, maximum);
  // The end position lets calls be chained: "Ann" at the buffer's start returns buffer + 3, where
  // the next text can begin.
  return buffer + std::strlen(buffer);
}

void QBX_Field::SetValueString(const char* text) {
  QBX_Lock lock;
  Bound()->SetText(text ? text : "");
}

void QBX_Field::ComputeValue(uint32_t recordId, void* buffer) {
  QBX_Lock lock;
  if (field_ && buffer) field_->ComputeMethodValue(recordId, buffer);
}

bool QBX_Field::ValueExists(uint32_t* count) {
  QBX_Lock lock;
  return Bound()->ValueExists(count);
}

FBL_ArraySet* QBX_Field::FindRange(const void* left, bool leftInclusive,
                                   const void* right, bool rightInclusive) {
  QBX_Lock lock;
  return Bound()->FindRangeToArraySet(left, leftInclusive, right,
                                      rightInclusive);
}

FBL_BitSet* QBX_Field::FindNulls() {
  QBX_Lock lock;
  // Null here means a declared field, so callers must test the result; FindRange raises 308 in the
  // same state.
  return field_ ? field_->FindNulls() : nullptr;
}

FBL_BitSet* QBX_Field::FindNotNull() {
  QBX_Lock lock;
  return field_ ? field_->FindNotNull() : nullptr;
}

FBL_ApplyFormula* QBX_Field::ApplyFormula(FBL_Formula* formula,
                                          FBL_Set* records, uint8_t ownsSet,
                                          const char* name) {
  QBX_Lock lock;
  // When Bound raises, no task exists yet and nothing has been taken over: the formula and the set
  // still belong to the caller.
  return new FBL_ApplyFormula(Bound(), formula, records, ownsSet != 0,
                              name ? name : "ApplyFormula");
}

FBL_UseFormula* QBX_Field::UseFormula(FBL_ConstFormula* formula,
                                      FBL_Set* records, uint8_t ownsSet,
                                      const char* name) {
  QBX_Lock lock;
  return new FBL_UseFormula(Bound(), formula, records, ownsSet != 0,
                            name ? name : "UseFormula", true);
}
