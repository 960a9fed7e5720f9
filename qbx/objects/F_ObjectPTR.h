// F_ObjectPTR: the object-pointer field (type code 15). Each record of the
// field's base object (the owner, branch 1) holds the record id of one
// record of the target base object (branch 2), 0 for none. It is a
// table-pointer field and, at the same time, the link of kind 0 between
// owner and target, which decides what deleting a target record does to
// the records pointing at it: mode 0 clears their pointers, mode 1 deletes
// them, mode 2 refuses the deletion while any record points at it (also
// when all target records are deleted at once).
//
// Registration: a named field's link is in its database's registry from the
// moment it gets its owner object (the owner's database); a field made
// without a name (the copies in derived objects' tables and in result
// columns) is a temporary link. The link is in the owner's link list and in
// the target's (once, when both are the same object).
//
// Ownership: the field belongs to its table. The owner and the target are
// borrowed; a base object that is destroyed first is forgotten
// (ForgetObject). With the owns-target flag the field deletes its target
// when it is destroyed.
//
// Errors: xFBL_Exception 308 when attached to a table that is not an object
// table, and from CanDeleteRecord without an index; xOBL_BaseObjectError
// 501 from CanDeleteAllRecords in mode 2 while records point at the target;
// xFBL_FieldIsUnique 344 when clearing the pointers of a unique field would
// give two records the same value; index, task and table errors pass on.
#pragma once

#include <cstdint>

#include "qbx/foundation/FBL_Formula.h"
#include "qbx/objects/OBL_Link.h"
#include "qbx/tables/BF_TablePTR.h"

class OBL_BaseObject;
class FBL_FieldIndex;
class FBL_Set;
class FBL_BitSet;

class F_ObjectPTR : public BF_TablePTR, public OBL_Link {
 public:
  enum : uint32_t { kClearPointers = 0, kDeletePointing = 1, kRefuse = 2 };

  // A null name makes a temporary link (a copy).
  F_ObjectPTR(const char* name, OBL_BaseObject* target, uint32_t mode);
  ~F_ObjectPTR() override;

  // Field slots.
  void AttachToTable(FBL_Table* table, bool add) override;
  void ShareDescriptor(FBL_BaseField* source, FBL_Table* table) override;
  void SetOwnerObject(OBL_BaseObject* object) override;

  // Link slots.
  uint16_t Kind() const override { return kPointerLink; }
  const char* Name() const override;
  bool CanDeleteRecord(OBL_BaseObject* object) override;
  uint16_t BranchCount() const override { return 2; }
  OBL_BaseObject* BranchObject(uint16_t branch) const override;
  void SetBranch(uint16_t branch, uint16_t one, uint32_t value) override;
  void BranchInfo(uint16_t branch, uint16_t& one,
                  uint32_t& value) const override;
  const char* NameOf(uint32_t, uint32_t) const override { return Name(); }
  bool Link(const Pair& pair) override;
  void Unlink(const Pair& pair) override;
  void Open(OBL_BaseObject* object) override;
  void Close() override;
  uint32_t CountLinked(OBL_BaseObject* object, uint32_t recordId,
                       OBL_BaseObject* other) override;
  FBL_ArraySet* LinkedRecords(OBL_BaseObject* object, uint32_t recordId,
                              OBL_BaseObject* other) override;
  FBL_ArraySet* LinkedRecordsAlt(OBL_BaseObject*, uint32_t,
                                 OBL_BaseObject*) override {
    return nullptr;
  }
  FBL_BitSet* AllLinkedRecords(OBL_BaseObject* object,
                               OBL_BaseObject* other) override;
  void WriteSchema(FBL_FileStream* stream) override;
  void ReadSchema(FBL_FileStream* stream) override;
  void BeforeDeleteRecord(OBL_BaseObject* object, uint32_t recordId,
                          uint32_t branchValue) override;
  void BeforeDeleteAll(OBL_BaseObject* object, uint32_t branchValue) override;
  bool CanDeleteAllRecords(OBL_BaseObject* object) override;
  void ForgetObject(OBL_BaseObject* object) override;

  void Init(OBL_BaseObject* target, uint32_t mode);
  // A change of target (not the first one) clears every stored pointer.
  void SetTarget(OBL_BaseObject* target, bool saveSchema);
  void SetDeletionMode(uint32_t mode, bool saveSchema);
  void PointToTargetRecord();

  OBL_BaseObject* Target() const { return object_; }
  uint32_t DeletionMode() const { return mode_; }
  bool OwnsTarget() const { return ownsTarget_ != 0; }
  void SetOwnsTarget(bool on) { ownsTarget_ = on ? 1 : 0; }
  FBL_BaseField* TargetFirstField() const { return firstField_; }

 private:
  // The index, made when missing and aimed at this field; null without.
  FBL_FieldIndex* PointerIndex();
  // The owner records that point at any target record.
  FBL_BitSet* PointingRecords();
  void ClearPointers(FBL_Set* records);

  OBL_BaseObject* object_ = nullptr;
  FBL_BaseField* firstField_ = nullptr;
  uint32_t mode_ = 0;
  uint8_t ownsTarget_ = 0;
  uint8_t indexOpen_ = 0;
};

// Sets bit value - 1 of its set for every non-zero pointer it visits.
class FBL_GetPointedFormula : public FBL_ConstFormula {
 public:
  explicit FBL_GetPointedFormula(FBL_BitSet* result) : result_(result) {}
  bool Visit(uint32_t record, const void* value, bool isNull) override;

 private:
  FBL_BitSet* result_;
};

// Makes the field factory create F_ObjectPTR for type code 15 and lets base
// objects set up and drop such fields (OBL_WireObjects).
void OBL_InstallObjectPointers();
