/*
 * Keeps the two sides of an object pointer in step: the field that stores a record id and the link
 * listed at owner and target. A declared pointer only remembers its target and deletion mode;
 * ApplySettings later copies both to the kernel field and hands that field to the link part, which
 * the linking calls need.
 */
#include "qbx/api/QBX_ObjectPtr.h"

#include <cstring>

#include "qbx/api/QBX_BaseObject.h"
#include "qbx/api/QBX_Lock.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/objects/F_ObjectPTR.h"
#include "qbx/tables/FBL_BaseField.h"

namespace {
OBL_BaseObject* K(QBX_BaseObject* object) {
  return object ? object->GetKernelObject() : nullptr;
}
}  // namespace

// QBX_Field is a virtual base, so it is initialised from here, with the object-pointer type and
// the index flag, and not by QBX_ULong.
QBX_ObjectPtr::QBX_ObjectPtr(const char* name, QBX_BaseObject* target,
                             uint32_t mode)
    : QBX_Field(name, kTypeObjectPtr, kFieldIndexed),
      QBX_ULong(name, 0),
      target_(target),
      mode_(mode) {
  QBX_Lock lock;
  if (owner_) owner_->AddLink(this);
  if (target_ && target_ != owner_) target_->AddLink(this);
}

QBX_ObjectPtr::~QBX_ObjectPtr() {
  QBX_Lock lock;
  if (owner_) owner_->RemoveLink(this);
  // A target destroyed earlier must have gone through ForgetTarget, or this would call into a
  // deleted object.
  if (target_ && target_ != owner_) target_->RemoveLink(this);
}

void QBX_ObjectPtr::ForgetTarget(QBX_BaseObject* object) {
  if (target_ == object) target_ = nullptr;
}

uint32_t QBX_ObjectPtr::GetValue() {
  QBX_Lock lock;
  uint32_t v;
  std::memcpy(&v, Bound()->Value(), sizeof v);
  return v;
}

void QBX_ObjectPtr::SetTarget(QBX_BaseObject* target, uint8_t save) {
  QBX_Lock lock;
  // An unbound field_ casts to null, so only the own copy changes and ApplySettings passes it on
  // later. The kernel goes first: if it throws, the lists and target_ still agree on the old
  // target.
  if (F_ObjectPTR* k = dynamic_cast<F_ObjectPTR*>(field_))
    k->SetTarget(K(target), save != 0);
  if (target_ && target_ != owner_) target_->RemoveLink(this);
  target_ = target;
  if (target_ && target_ != owner_) target_->AddLink(this);
}

void QBX_ObjectPtr::SetDeletionMode(uint32_t mode, uint8_t save) {
  QBX_Lock lock;
  if (F_ObjectPTR* k = dynamic_cast<F_ObjectPTR*>(field_))
    k->SetDeletionMode(mode, save != 0);
  mode_ = mode;
}

void QBX_ObjectPtr::ApplySettings() {
  QBX_Lock lock;
  F_ObjectPTR* k = dynamic_cast<F_ObjectPTR*>(Bound());
  if (!k) throw xFBL_Exception(kFBL_ErrMissingObject, "object pointer");
  // A target whose kernel object does not exist yet is skipped, not written as null.
  if (target_ && K(target_)) k->SetTarget(K(target_), true);
  k->SetDeletionMode(mode_, true);
  // Comes last, so a setting that fails above does not hand over the kernel field.
  SetKernelLink(k);
}

bool QBX_ObjectPtr::CanDeleteRecord(QBX_BaseObject* object) {
  QBX_Lock lock;
  return Kernel()->CanDeleteRecord(K(object));
}

void QBX_ObjectPtr::SetBranchInfo(uint16_t branch, uint16_t toOne,
                                  uint32_t value) {
  QBX_Lock lock;
  // Branch 2 is to-one by nature, since a pointer holds one id; only branch 1 can change.
  if (branch != 1) return;
  if (toOne == 1)
    SetFlag(kFieldUnique);
  else
    ClearFlag(kFieldUnique);
}

uint32_t QBX_ObjectPtr::GetBranchInfo(uint16_t branch, uint16_t& toOne,
                                      uint32_t& value) const {
  QBX_Lock lock;
  if (branch == 1) {
    toOne = TestFlag(kFieldUnique) ? 1 : 0;
    value = 0;
    return 0;
  }
  toOne = 1;
  value = mode_;
  return 1;
}

const char* QBX_ObjectPtr::GetLinkName(QBX_BaseObject* a, QBX_BaseObject* b) {
  QBX_Lock lock;
  return Kernel()->NameOf(0, 0);
}

QBX_BaseObject* QBX_ObjectPtr::GetBranch(uint16_t branch) const {
  // Any number other than 1 gives the target, so 0 or 3 does not give null.
  return branch == 1 ? owner_ : target_;
}

bool QBX_ObjectPtr::LinkRecords(uint32_t first, uint32_t second) {
  QBX_Lock lock;
  // first is the pointing record, second the record pointed at.
  return Kernel()->Link(OBL_Link::Pair{first, second});
}

void QBX_ObjectPtr::UnlinkRecords(uint32_t first, uint32_t second) {
  QBX_Lock lock;
  Kernel()->Unlink(OBL_Link::Pair{first, second});
}
