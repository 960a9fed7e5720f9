// Relations: named links whose branches are base objects.
//
// OBL_BinRelation (kind 1) keeps pairs of record ids in two secondary
// indexes, one per branch, each mapping a record id of its branch's object
// to the records linked to it on the other side. Its index files are
// embedded files of kind 4 (link) in the index container: branch A's under
// A's table number with field half 12, branch B's under B's with 21, so
// that they never meet a field's index (kind 5). Files made by older
// kernels under kind 5 with the same numbers are still opened when a
// relation read from the schema has no kind-4 files and no indexed field
// of those positions claims them. Two stored-pair relations between the same two
// objects would share their files: the schema gives them no number of
// their own.
//
// OBL_RdbRelation (kind 2) stores nothing: records are linked when the key
// field of one branch equals the foreign-key field of the other. The SQL
// parser makes it, temporary.
//
// Ownership: a relation owns its branches and their index objects; the
// base objects and fields are borrowed (a destroyed base object is
// forgotten). A stored relation is deleted by Drop or with its database.
//
// Errors: a third branch, xFBL_Exception 307; a branch name in the schema
// that names no base object, 308; Drop of a relation holding pairs,
// xOBL_RelationIsNotEmpty 551; index errors pass on.
#pragma once

#include <cstdint>

#include "qbx/foundation/FBL_Array.h"
#include "qbx/foundation/FBL_String.h"
#include "qbx/objects/OBL_Link.h"

class FBL_BaseField;
class FBL_SecondaryIndex;

struct OBL_RelationBranch {
  OBL_BaseObject* object = nullptr;
  FBL_BaseField* field = nullptr;
  uint16_t one = 0;
  uint32_t value = 0;
  FBL_SecondaryIndex* index = nullptr;
};

class OBL_Relation : public OBL_Link {
 public:
  OBL_Relation(OBL_DataBase* database, const char* name, bool temporary);
  ~OBL_Relation() override;

  const char* Name() const override;
  uint16_t BranchCount() const override;
  OBL_BaseObject* BranchObject(uint16_t branch) const override;
  void SetBranch(uint16_t branch, uint16_t one, uint32_t value) override;
  void BranchInfo(uint16_t branch, uint16_t& one,
                  uint32_t& value) const override;
  const char* NameOf(uint32_t, uint32_t) const override { return Name(); }
  void WriteSchema(FBL_FileStream* stream) override;
  void ReadSchema(FBL_FileStream* stream) override;
  void ForgetObject(OBL_BaseObject* object) override;

  virtual OBL_RelationBranch* AddBranch(OBL_BaseObject* object, uint16_t one,
                                        uint32_t value,
                                        bool noRegister);  // 22
  virtual bool IsEmpty() = 0;                              // 23
  // Deletes the relation (do not use it afterwards); 551 when not empty.
  virtual void Drop();                           // 24
  virtual void DropStorage();                    // 25
  virtual void AfterDropStorage();               // 26
  OBL_RelationBranch* Branch(uint16_t i) const;  // 27
  virtual void BranchKindChanged(OBL_RelationBranch* branch,
                                 uint16_t one) = 0;  // 28

  void SetName(const char* name);

 protected:
  FBL_String name_;
  FBL_Array<OBL_RelationBranch*> branches_;
  uint8_t readFromSchema_ = 0;
};

class OBL_BinRelation : public OBL_Relation {
 public:
  OBL_BinRelation(OBL_DataBase* database, const char* name,
                  bool temporary = false);

  uint16_t Kind() const override { return kStoredRelation; }
  void AfterRead() override;
  bool CanDeleteRecord(OBL_BaseObject*) override { return true; }
  bool Link(const Pair& pair) override;
  void Unlink(const Pair& pair) override;
  uint32_t CountLinked(OBL_BaseObject* object, uint32_t recordId,
                       OBL_BaseObject* other) override;
  FBL_ArraySet* LinkedRecords(OBL_BaseObject* object, uint32_t recordId,
                              OBL_BaseObject* other) override;
  FBL_BitSet* AllLinkedRecords(OBL_BaseObject* object,
                               OBL_BaseObject* other) override;
  void BeforeDeleteRecord(OBL_BaseObject* object, uint32_t recordId,
                          uint32_t value) override;
  void BeforeDeleteAll(OBL_BaseObject* object, uint32_t value) override;
  OBL_RelationBranch* AddBranch(OBL_BaseObject* object, uint16_t one,
                                uint32_t value, bool noRegister) override;
  bool IsEmpty() override;
  void DropStorage() override;
  void BranchKindChanged(OBL_RelationBranch* branch, uint16_t one) override;

  // Makes the branch's index object (unique when the other side is "one").
  void MakeBranchIndex(OBL_RelationBranch* branch);
  bool CanLink(uint32_t a, uint32_t b);
  OBL_RelationBranch* BranchA() const { return a_; }
  OBL_RelationBranch* BranchB() const { return b_; }
  int16_t IndexKind() const { return indexKind_; }

 private:
  // The branch whose object is `object` (A when it is A's), and the other.
  OBL_RelationBranch* SideOf(const OBL_BaseObject* object) const;
  static FBL_ArraySet* KeyRecords(OBL_RelationBranch* branch, uint32_t key);

  OBL_RelationBranch* a_ = nullptr;
  OBL_RelationBranch* b_ = nullptr;
  int16_t indexKind_ = 4;
};

class OBL_RdbRelation : public OBL_Relation {
 public:
  OBL_RdbRelation(FBL_BaseField* key, FBL_BaseField* foreignKey,
                  bool temporary);

  uint16_t Kind() const override { return kKeyRelation; }
  bool CanDeleteRecord(OBL_BaseObject*) override { return true; }
  bool Link(const Pair&) override { return true; }
  void Unlink(const Pair&) override {}
  void Open(OBL_BaseObject* object) override;
  void Close() override;
  FBL_ArraySet* LinkedRecords(OBL_BaseObject* object, uint32_t recordId,
                              OBL_BaseObject* other) override;
  FBL_BitSet* AllLinkedRecords(OBL_BaseObject*, OBL_BaseObject*) override {
    return nullptr;
  }
  OBL_RelationBranch* AddBranch(OBL_BaseObject* object, uint16_t one,
                                uint32_t value, bool noRegister) override;
  bool IsEmpty() override { return true; }
  void BranchKindChanged(OBL_RelationBranch*, uint16_t) override {}

 private:
  OBL_RelationBranch* a_ = nullptr;
  OBL_RelationBranch* b_ = nullptr;
};

// Lets the schema reader make stored-pair relations and base objects drop
// theirs (OBL_WireObjects).
void OBL_InstallRelations();
