/*
 * Keeps in each record the 4-byte id of a record in a target object's table, 0 for none, and
 * serves both as a table column and as a link between its owner and that target. From owner to
 * target the stored value is read; from target to owner the field's index is searched, which
 * PointerIndex makes on demand. Before target records are deleted, the CanDelete methods may
 * refuse; the BeforeDelete methods then delete the pointing records or clear their pointers, as
 * mode_ says. Some searches borrow ptr_ for their key and must put it back.
 */
#include "qbx/objects/F_ObjectPTR.h"

#include <cstring>
#include <memory>

#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_EmbededFile.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_FileStream.h"
#include "qbx/foundation/FBL_Thread.h"
#include "qbx/objects/OBL_BaseObject.h"
#include "qbx/objects/OBL_DataBase.h"
#include "qbx/objects/OBL_ObjectTable.h"
#include "qbx/tables/FBL_FieldFactory.h"
#include "qbx/tables/FBL_FieldIndex.h"
#include "qbx/tables/FBL_IndexedTable.h"
#include "qbx/tables/FBL_UseFormula.h"

namespace {

FBL_BaseField* MakePointerField(const char* name) {
  return new F_ObjectPTR(name, nullptr, 0);
}

void SetUpPointerField(FBL_BaseField* field, OBL_BaseObject* target,
                       uint32_t mode) {
  if (F_ObjectPTR* p = dynamic_cast<F_ObjectPTR*>(field)) {
    p->SetTarget(target, true);
    p->SetDeletionMode(mode, true);
  }
}

// A dropped base object takes its pointer fields' targets off them; a
// relation is left to its own class.
bool DropPointerLink(OBL_Link* link, OBL_BaseObject* object) {
  F_ObjectPTR* p = dynamic_cast<F_ObjectPTR*>(link);
  if (!p) return false;
  if (p->Target() == object) p->SetTarget(nullptr, true);
  return true;
}

}  // namespace

void OBL_InstallObjectPointers() {
  FBL_RegisterFieldMaker(kTypeObjectPtr, MakePointerField);
  OBL_SetPointerFieldSetup(SetUpPointerField);
  OBL_AddLinkDropper(DropPointerLink);
}

// Collects the ids pointed at: the values 5, 0, 5, 9 leave bits 5 and 9 set, since 0 means no
// target and a repeated id sets the same bit.
bool FBL_GetPointedFormula::Visit(uint32_t, const void* value, bool) {
  uint32_t v;
  std::memcpy(&v, value, 4);
  if (v != 0 && result_) result_->SetBit(v);
  return true;
}

F_ObjectPTR::F_ObjectPTR(const char* name, OBL_BaseObject* target,
                         uint32_t mode)
    : BF_TablePTR(name, kTypeObjectPtr, target ? target->OwnTable() : nullptr,
                  0),
      OBL_Link(nullptr, name == nullptr) {
  Init(target, mode);
}

// An object pointing at itself is both owner and target; the comparisons keep its link from being
// removed twice and the owner from being deleted here. object_ is cleared before the delete so
// that the target's destructor cannot be reached again through this field.
F_ObjectPTR::~F_ObjectPTR() {
  OBL_BaseObject* owner = GetOwnerObject();
  if (owner) owner->RemoveLink(this);
  if (object_ && object_ != owner) object_->RemoveLink(this);
  if (ownsTarget_ && object_ && object_ != owner) {
    OBL_BaseObject* target = object_;
    object_ = nullptr;
    delete target;
  }
}

// ---------------------------------------------------------------------------
// Field slots

void F_ObjectPTR::AttachToTable(FBL_Table* table, bool add) {
  BF_TablePTR::AttachToTable(table, add);
  if (table && !dynamic_cast<OBL_ObjectTable*>(table))
    throw xFBL_Exception(kFBL_ErrMissingObject, "object table");
}

void F_ObjectPTR::ShareDescriptor(FBL_BaseField* source, FBL_Table* table) {
  if (F_ObjectPTR* p = dynamic_cast<F_ObjectPTR*>(source)) {
    object_ = p->object_;
    firstField_ = p->firstField_;
  }
  BF_TablePTR::ShareDescriptor(source, table);
}

void F_ObjectPTR::SetOwnerObject(OBL_BaseObject* object) {
  BF_TablePTR::SetOwnerObject(object);
  if (!object) return;
  BindDataBase(object->GetDataBase());
  if (object != object_) object->AddLink(this);
}

// ---------------------------------------------------------------------------
// Target and mode

void F_ObjectPTR::Init(OBL_BaseObject* target, uint32_t mode) {
  object_ = target;
  mode_ = mode;
  firstField_ = target ? target->Field(1) : nullptr;
  ownsTarget_ = 0;
  SetTargetTable(target ? target->OwnTable() : nullptr);
  if (target && target != GetOwnerObject()) target->AddLink(this);
}

// Setting the same target again does nothing, not even a schema save. A change from an earlier
// target sets the stored pointers to 0, while the first target of a field that had none leaves
// them alone.
void F_ObjectPTR::SetTarget(OBL_BaseObject* target, bool saveSchema) {
  if (target == object_) return;
  OBL_BaseObject* owner = GetOwnerObject();
  if (object_ && object_ != owner) object_->RemoveLink(this);
  const bool hadTarget = object_ != nullptr;
  object_ = target;
  SetTargetTable(target ? target->OwnTable() : nullptr);
  // The stored ids named records of the old target.
  if (hadTarget && table_) {
    std::unique_ptr<FBL_BitSet> all(table_->GetAllRecords());
    if (!all->IsEmpty()) {
      if (!dynamic_cast<FBL_IndexedTable*>(table_))
        throw xFBL_Exception(kFBL_ErrMissingObject, "indexed table");
      ClearPointers(all.get());
    }
  }
  FBL_DataBase* db = FBL_BaseField::GetDataBase();
  if (target && target != owner) {
    target->AddLink(this);
    firstField_ = target->Field(1);
  }
  if (saveSchema && db) db->SaveSchema();
}

void F_ObjectPTR::SetDeletionMode(uint32_t mode, bool saveSchema) {
  mode_ = mode;
  FBL_DataBase* db = FBL_BaseField::GetDataBase();
  if (saveSchema && db) db->SaveSchema();
}

void F_ObjectPTR::PointToTargetRecord() {
  PutValue(object_ ? object_->CurrentRecord() : 0);
}

// Null without a descriptor. AimIndex runs each time before the index is handed out, so callers
// ask here at each use instead of keeping the pointer.
FBL_FieldIndex* F_ObjectPTR::PointerIndex() {
  if (!desc_) return nullptr;
  if (!desc_->Index()) CreateIndexObject();
  if (desc_->Index()) AimIndex();
  return desc_->Index();
}

void F_ObjectPTR::ClearPointers(FBL_Set* records) {
  const uint32_t zero = 0;
  RunTaskInPlace(new FBL_ApplyFormula(this, new FBL_ReplaceFormula(&zero, 4),
                                      records, false));
}

// The range leaves out 0 and has no upper bound: for pointers 0, 5, 0, 9 in records 1 to 4 the set
// holds 2 and 4. Without an index or a table the result is an empty set, not null. The caller owns
// it.
FBL_BitSet* F_ObjectPTR::PointingRecords() {
  FBL_FieldIndex* index = PointerIndex();
  if (!index || !table_) return new FBL_BitSet(0);
  const uint32_t zero = 0;
  return index->FindRangeToBitSet(false, &zero, nullptr, true,
                                  table_->LastRecordId());
}

// ---------------------------------------------------------------------------
// Link slots

const char* F_ObjectPTR::Name() const {
  return FBL_BaseField::Name();
}

OBL_BaseObject* F_ObjectPTR::BranchObject(uint16_t branch) const {
  return branch == 1 ? GetOwnerObject() : object_;
}

// Branch 1 is the owner's side, where several records may hold the same id, so one is 0 unless the
// field is unique. The target's side gives 1, as a field holds a single id, and carries the
// deletion mode.
void F_ObjectPTR::BranchInfo(uint16_t branch, uint16_t& one,
                             uint32_t& value) const {
  one = branch == 1 && !(GetFlags() & kFieldUnique) ? 0 : 1;
  value = branch == 1 ? 0 : mode_;
}

void F_ObjectPTR::SetBranch(uint16_t branch, uint16_t one, uint32_t) {
  if (branch != 1) return;
  if (one == 1)
    SetFlags(kFieldUnique, true);
  else
    ClearFlags(kFieldUnique, true);
}

// FindKey(nullptr) looks for the value in ptr_, so the record id is put there for the search, and
// the field's own value comes back on both the normal and the throwing path. Modes other than
// kRefuse allow the delete without a search.
bool F_ObjectPTR::CanDeleteRecord(OBL_BaseObject* object) {
  if (object == GetOwnerObject() || mode_ != kRefuse) return true;
  FBL_FieldIndex* index = PointerIndex();
  if (!index) throw xFBL_Exception(kFBL_ErrMissingObject, "pointer index");
  const uint32_t saved = ptr_;
  ptr_ = object ? object->CurrentRecord() : 0;
  bool pointed = false;
  try {
    pointed = index->FindKey(nullptr);
  } catch (...) {
    ptr_ = saved;
    throw;
  }
  ptr_ = saved;
  return !pointed;
}

// Unlike CanDeleteRecord, this throws when records point at the target instead of returning false.
// An empty pointing table is answered before an index is made.
bool F_ObjectPTR::CanDeleteAllRecords(OBL_BaseObject* object) {
  if (object == GetOwnerObject() || mode_ != kRefuse || !table_ ||
      table_->RecordCount() == 0)
    return true;
  std::unique_ptr<FBL_BitSet> pointing(PointingRecords());
  if (!pointing->IsEmpty())
    throw xOBL_BaseObjectError(kOBL_ErrBaseObject, "records point at it");
  return true;
}

bool F_ObjectPTR::Link(const Pair& pair) {
  if (!table_ || !table_->GoToRecord(pair.first)) return false;
  SetRawValue(&pair.second);
  // In a unique field the new id is looked up before the record is written, and a hit refuses the
  // link. Linking a pair that is already stored gives false too.
  if (GetFlags() & kFieldUnique) {
    FBL_FieldIndex* index = PointerIndex();
    if (index && index->FindKey(nullptr)) {
      table_->GoToRecord(pair.first);  // back to the stored value
      return false;
    }
  }
  table_->UpdateRecord(true);
  return true;
}

void F_ObjectPTR::Unlink(const Pair& pair) {
  if (!table_ || !table_->GoToRecord(pair.first)) return;
  PutValue(0);
  table_->UpdateRecord(true);
}

// The owner's side reads ahead over the whole column; the target's side opens the index, and
// indexOpen_ lets Close undo only an open done here.
void F_ObjectPTR::Open(OBL_BaseObject* object) {
  if (object == GetOwnerObject()) {
    if (desc_ && desc_->Column() && desc_->Column()->IsOpen())
      desc_->Column()->SetReadAhead(0, desc_->Column()->Length());
    return;
  }
  if (FBL_FieldIndex* index = PointerIndex()) {
    index->Open();
    indexOpen_ = 1;
  }
}

void F_ObjectPTR::Close() {
  if (desc_ && desc_->Column() && desc_->Column()->IsOpen())
    desc_->Column()->SetReadAhead(0, 0);
  FBL_FieldIndex* index = PointerIndex();
  if (index && indexOpen_) {
    indexOpen_ = 0;
    index->Close();
  }
}

uint32_t F_ObjectPTR::CountLinked(OBL_BaseObject* object, uint32_t recordId,
                                  OBL_BaseObject*) {
  if (object == GetOwnerObject()) {
    if (!table_ || !table_->GoToRecord(recordId)) return 0;
    return ptr_ != 0 ? 1 : 0;
  }
  FBL_FieldIndex* index = PointerIndex();
  if (!index) return 0;
  const uint32_t saved = ptr_;
  ptr_ = recordId;
  uint32_t count = 0;
  try {
    if (!index->FindKey(&count)) count = 0;
  } catch (...) {
    ptr_ = saved;
    throw;
  }
  ptr_ = saved;
  return count;
}

FBL_ArraySet* F_ObjectPTR::LinkedRecords(OBL_BaseObject* object,
                                         uint32_t recordId, OBL_BaseObject*) {
  // Towards the target the answer is null when recordId is out of range or the pointer is 0,
  // otherwise a set holding one id, owned by the caller.
  if (object != object_) {
    uint32_t v = 0;
    if (!table_ || recordId == 0 || recordId > table_->LastRecordId())
      return nullptr;
    ReadRecord(recordId, &v);
    if (v == 0) return nullptr;
    FBL_ArraySet* one = new FBL_ArraySet(1);
    one->AppendRecord(v);
    return one;
  }
  if (!(GetFlags() & kFieldIndexed)) SetFlags(kFieldIndexed, true);
  FBL_FieldIndex* index = PointerIndex();
  if (!index) return new FBL_ArraySet(0);
  std::unique_ptr<FBL_ArraySet> found(
      index->FindRangeToArraySet(true, &recordId, &recordId, true));
  OBL_BaseObject* owner = GetOwnerObject();
  OBL_ObjectTable* table = dynamic_cast<OBL_ObjectTable*>(table_);
  if (!owner || !table || !found) return found.release();
  // The same set may come back, or another one. The same set is released to the caller; another
  // replaces found, which is then freed, and one that is not an FBL_ArraySet is deleted and null
  // returned.
  FBL_Set* own = owner->RecordsOfOwnTable(found.get(), table);
  if (own == found.get()) return found.release();
  FBL_ArraySet* result = dynamic_cast<FBL_ArraySet*>(own);
  if (!result) delete own;
  return result;
}

FBL_BitSet* F_ObjectPTR::AllLinkedRecords(OBL_BaseObject* object,
                                          OBL_BaseObject* other) {
  if (object == object_) return FindRange(nullptr, true, nullptr, true);
  std::unique_ptr<FBL_BitSet> result(new FBL_BitSet(
      other && other->OwnTable() ? other->OwnTable()->LastRecordId() : 0));
  if (table_) {
    RunTaskInPlace(new FBL_UseFormula(this,
                                      new FBL_GetPointedFormula(result.get()),
                                      table_->GetAllRecords(), true));
  }
  return result.release();
}

// Link record tail: string owner, string target (empty for none), u16
// deletion mode, u16 owns target.
void F_ObjectPTR::WriteSchema(FBL_FileStream* stream) {
  if (IsTemporary()) return;
  OBL_Link::WriteSchema(stream);
  OBL_BaseObject* owner = GetOwnerObject();
  stream->WriteString(owner ? owner->Name() : "");
  stream->WriteString(object_ ? object_->Name() : "");
  stream->WriteU16(static_cast<uint16_t>(mode_));
  stream->WriteU16(ownsTarget_ ? 1 : 0);
}

// The stream must stand at the target's name, past the link part and the owner's name that
// WriteSchema puts first. Init clears ownsTarget_, so the flag is set after it.
void F_ObjectPTR::ReadSchema(FBL_FileStream* stream) {
  char name[FBL_FileStream::kNameBuffer];
  OBL_ReadName(stream, name);
  const uint16_t mode = stream->ReadU16();
  const uint16_t owns = stream->ReadU16();
  OBL_DataBase* db = OBL_Link::GetDataBase();
  OBL_BaseObject* target = name[0] && db ? db->FindBaseObject(name) : nullptr;
  Init(target, mode);
  ownsTarget_ = owns != 0 ? 1 : 0;
}

void F_ObjectPTR::BeforeDeleteRecord(OBL_BaseObject* object, uint32_t recordId,
                                     uint32_t) {
  OBL_BaseObject* owner = GetOwnerObject();
  if (object == owner || !owner || !table_) return;
  FBL_FieldIndex* index = PointerIndex();
  if (!index) return;
  // The range from recordId to recordId finds the records holding that id. When target record 7
  // goes and records 2 and 5 hold 7, kDeletePointing deletes 2 and 5, and kClearPointers sets
  // their pointers to 0.
  std::unique_ptr<FBL_BitSet> pointing(index->FindRangeToBitSet(
      true, &recordId, &recordId, true, table_->LastRecordId()));
  if (!pointing || pointing->IsEmpty()) return;
  if (mode_ == kDeletePointing)
    owner->DeleteRecords(pointing.get());
  else if (mode_ == kClearPointers)
    ClearPointers(pointing.get());
}

void F_ObjectPTR::BeforeDeleteAll(OBL_BaseObject* object, uint32_t) {
  OBL_BaseObject* owner = GetOwnerObject();
  if (object == owner || !owner || !table_ || table_->RecordCount() == 0)
    return;
  if (mode_ == kDeletePointing) {
    std::unique_ptr<FBL_BitSet> pointing(PointingRecords());
    // Records whose pointer is 0 stay: with 10 records of which 8 point, those 8 are deleted; when
    // all 10 point, the whole table is emptied in one call.
    if (pointing->Count() != table_->RecordCount())
      owner->DeleteRecords(pointing.get());
    else
      owner->DeleteAllRecords();
  } else if (mode_ == kClearPointers) {
    std::unique_ptr<FBL_BitSet> all(table_->GetAllRecords());
    ClearPointers(all.get());
  }
  // Mode 2 refused before anything was deleted (CanDeleteAllRecords).
}

// Unlike SetTarget, this does not call RemoveLink, ClearPointers or SaveSchema; it drops the
// references so that the destructor no longer reaches the object. Both tests run, since one object
// can be owner and target.
void F_ObjectPTR::ForgetObject(OBL_BaseObject* object) {
  if (object == object_) {
    object_ = nullptr;
    firstField_ = nullptr;
    SetTargetTable(nullptr);
  }
  if (object == owner_) owner_ = nullptr;
}
