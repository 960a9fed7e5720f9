// QBX_ObjectPtr: the object-pointer field (type code 15): a ULong field
// holding the record id of a record of the target base object, and at the
// same time the link of kind 0 between its owner (branch 1) and its target
// (branch 2).
//
// It stands in its owner's link array and, when the target is another base
// object, in the target's too (once when both are the same). A target that
// is destroyed first is forgotten (the pointer's target becomes null).
//
// Deletion modes: 0 deleting a target record clears the pointers to it, 1
// deletes the pointing records too, 2 refuses while pointers to it exist.
//
// Ownership: as every field, its owner base object deletes it (or the
// database, through its link array, before the base objects).
#pragma once

#include <cstdint>

#include "qbx/api/QBX_Link.h"
#include "qbx/api/QBX_TypedFields.h"

class QBX_ObjectPtr : public QBX_Link,
                      public QBX_ULong,
                      public virtual QBX_Field {
 public:
  QBX_ObjectPtr(const char* name, QBX_BaseObject* target, uint32_t mode);
  ~QBX_ObjectPtr() override;

  int32_t Reserved() override { return 0; }
  uint32_t GetValue();
  // Bound: the kernel field changes target too (a change of target clears
  // the stored pointers).
  void SetTarget(QBX_BaseObject* target, uint8_t save);
  QBX_BaseObject* GetTarget() const { return target_; }
  // Only the own copy, for fields a cursor makes.
  void StoreTarget(QBX_BaseObject* target) { target_ = target; }
  void SetDeletionMode(uint32_t mode, uint8_t save);
  uint32_t GetDeletionMode() const { return mode_; }
  void ApplySettings() override;
  // The target is being destroyed.
  void ForgetTarget(QBX_BaseObject* object);

  uint16_t GetKind() const override { return 0; }
  const char* GetName() const override { return QBX_Field::GetName(); }
  bool CanDeleteRecord(QBX_BaseObject* object) override;
  // Branch 1: a to-one flag of 1 makes the field unique, anything else
  // clears that flag.
  void SetBranchInfo(uint16_t branch, uint16_t toOne, uint32_t value) override;
  uint16_t GetBranchCount() const override { return 2; }
  // Branch 1: to-one = unique, value 0, result 0. Others: to-one 1, value =
  // deletion mode, result 1.
  uint32_t GetBranchInfo(uint16_t branch, uint16_t& toOne,
                         uint32_t& value) const override;
  const char* GetLinkName(QBX_BaseObject* a, QBX_BaseObject* b) override;
  QBX_BaseObject* GetBranch(uint16_t branch) const override;
  bool LinkRecords(uint32_t first, uint32_t second) override;
  void UnlinkRecords(uint32_t first, uint32_t second) override;

 private:
  QBX_BaseObject* target_ = nullptr;
  uint32_t mode_ = 0;
};
