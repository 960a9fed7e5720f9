/*
 * Links records of two base objects, either through stored pairs or by equal field values. A
 * stored pair is entered twice, once in each branch's index, so a lookup from either side is one
 * key search and a lost index can be refilled from the other. Branches come first, then AfterRead
 * makes the index objects and their files; until the indexes exist Link refuses every pair. Index
 * calls for a record id go through KeyScope, which borrows the branch field's value buffer. The
 * key relation stores no pairs and searches the other field at query time.
 */
#include "qbx/objects/OBL_Relation.h"

#include <cstring>
#include <memory>
#include <vector>

#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_EmbededFile.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_FileStream.h"
#include "qbx/objects/OBL_BaseObject.h"
#include "qbx/objects/OBL_DataBase.h"
#include "qbx/objects/OBL_ObjectTable.h"
#include "qbx/tables/BF_STRING.h"
#include "qbx/tables/FBL_FieldIndex.h"
#include "qbx/tables/FBL_SecondaryIndex.h"
#include "qbx/tables/F_ID.h"
#include "qbx/tables/FBL_FieldFactory.h"

namespace {

// The two halves must differ: when a table is related to itself, both index files carry the same
// table number and only this part tells them apart.
constexpr uint16_t kFieldHalfA = 12;
constexpr uint16_t kFieldHalfB = 21;

OBL_Link* MakeBinRelation(OBL_DataBase* db, const char* name) {
  return new OBL_BinRelation(db, name);
}

bool DropRelation(OBL_Link* link, OBL_BaseObject*) {
  // A link of another class is left alone and reported as not handled. After true the link is
  // gone, because Drop deletes it.
  OBL_Relation* r = dynamic_cast<OBL_Relation*>(link);
  if (!r) return false;
  r->Drop();
  return true;
}

// An index can be open more than once, so one Close may not be enough before it is deleted or its
// file is removed.
void CloseFully(FBL_SecondaryIndex* index) {
  while (index->IsOpen()) index->Close();
}

// The branch field holds the key while an index reads it; its own value is
// put back afterwards.
class KeyScope {
 public:
  // The branch must have both field and index. An index implies a field, since MakeBranchIndex
  // needs one and ForgetObject clears both.
  KeyScope(OBL_RelationBranch* b, uint32_t key) : field_(b->field) {
    std::memcpy(&saved_, field_->Value(), 4);
    field_->SetRawValue(&key);
    b->index->AimAt(field_);
  }
  // Runs on an exception too, so a failed index call does not leave the key in the field.
  ~KeyScope() { std::memcpy(field_->Value(), &saved_, 4); }

 private:
  FBL_BaseField* field_;
  uint32_t saved_ = 0;
};

uint32_t KeyCount(OBL_RelationBranch* b, uint32_t key) {
  // A branch that cannot be searched counts as having no links.
  if (!b || !b->index || !b->field) return 0;
  KeyScope scope(b, key);
  uint32_t count = 0;
  return b->index->FindKey(&count) ? count : 0;
}

void InsertPair(OBL_RelationBranch* b, uint32_t key, uint32_t record) {
  KeyScope scope(b, key);
  b->index->InsertKey(record);
}

void DeletePair(OBL_RelationBranch* b, uint32_t key, uint32_t record) {
  KeyScope scope(b, key);
  b->index->DeleteKey(record);
}

}  // namespace

void OBL_InstallRelations() {
  OBL_DataBase::SetRelationMaker(MakeBinRelation);
  OBL_AddLinkDropper(DropRelation);
}

// ---------------------------------------------------------------------------
// OBL_Relation

OBL_Relation::OBL_Relation(OBL_DataBase* database, const char* name,
                           bool temporary)
    : OBL_Link(database, temporary), branches_(false, 10) {
  if (name) name_ = name;
}

OBL_Relation::~OBL_Relation() {
  for (OBL_RelationBranch* b : branches_) {
    if (b->index) {
      // A failing close must not leave the destructor, and the remaining branches still have to be
      // freed.
      try {
        CloseFully(b->index);
      } catch (...) {
      }
      delete b->index;
    }
    if (b->object) b->object->RemoveLink(this);
    delete b;
  }
  branches_.SetCapacity(0);
}

const char* OBL_Relation::Name() const {
  // Key relations are built with a null name; callers get an empty string instead of a null
  // pointer.
  return name_.c_str() ? name_.c_str() : "";
}

void OBL_Relation::SetName(const char* name) {
  FBL_CheckName(name);
  name_ = name;
}

uint16_t OBL_Relation::BranchCount() const {
  return static_cast<uint16_t>(branches_.Count());
}

OBL_RelationBranch* OBL_Relation::Branch(uint16_t i) const {
  // Branches are numbered from 1: with two branches, 1 and 2 are valid, while 0 and 3 give null.
  return i >= 1 && i <= branches_.Count() ? branches_[i] : nullptr;
}

OBL_BaseObject* OBL_Relation::BranchObject(uint16_t branch) const {
  OBL_RelationBranch* b = Branch(branch);
  return b ? b->object : nullptr;
}

void OBL_Relation::BranchInfo(uint16_t branch, uint16_t& one,
                              uint32_t& value) const {
  OBL_RelationBranch* b = Branch(branch);
  one = b ? b->one : 0;
  value = b ? b->value : 0;
}

void OBL_Relation::SetBranch(uint16_t branch, uint16_t one, uint32_t value) {
  OBL_RelationBranch* b = Branch(branch);
  if (!b) return;
  // BranchKindChanged compares the new setting with the one still held in the branch, so it must
  // be called before anything overwrites that. The value touches no index and is simply stored.
  if (b->one != one) BranchKindChanged(b, one);
  b->value = value;
}

OBL_RelationBranch* OBL_Relation::AddBranch(OBL_BaseObject* object,
                                            uint16_t one, uint32_t value,
                                            bool noRegister) {
  auto* b = new OBL_RelationBranch;
  b->object = object;
  // By default a branch is keyed by the record id of its object's table; the key relation puts its
  // own field here afterwards.
  b->field =
      object && object->OwnTable() ? object->OwnTable()->RecIDField() : nullptr;
  b->one = one;
  b->value = value;
  try {
    branches_.Add(b);
  } catch (...) {
    delete b;
    throw;
  }
  // Registration comes last, so a failed Add leaves no object pointing to this relation.
  if (!noRegister && object) object->AddLink(this);
  return b;
}

void OBL_Relation::Drop() {
  if (!IsEmpty()) throw xOBL_RelationIsNotEmpty();
  // The files have to go before the object does: the destructor closes and frees the indexes but
  // leaves their files in place.
  DropStorage();
  delete this;
}

void OBL_Relation::DropStorage() {
  AfterDropStorage();
}

void OBL_Relation::AfterDropStorage() {}

// Link record tail: u16 branch count, per branch: string object name, u16
// one, u16 value (its low half).
void OBL_Relation::WriteSchema(FBL_FileStream* stream) {
  if (IsTemporary()) return;
  OBL_Link::WriteSchema(stream);
  stream->WriteU16(BranchCount());
  for (OBL_RelationBranch* b : branches_) {
    stream->WriteString(b->object ? b->object->Name() : "");
    stream->WriteU16(b->one);
    stream->WriteU16(static_cast<uint16_t>(b->value & 0xFFFF));
  }
}

void OBL_Relation::ReadSchema(FBL_FileStream* stream) {
  // AfterRead looks for index files of the older kind only when this is set.
  readFromSchema_ = 1;
  const uint16_t count = stream->ReadU16();
  if (count > 2) throw xFBL_CantReadDomain();
  for (uint16_t i = 0; i < count; ++i) {
    char name[FBL_FileStream::kNameBuffer];
    OBL_ReadName(stream, name);
    const uint16_t one = stream->ReadU16();
    const uint16_t value = stream->ReadU16();
    OBL_DataBase* db = GetDataBase();
    OBL_BaseObject* o = db ? db->FindBaseObject(name) : nullptr;
    // Both base objects must already be known to the database when a relation is read.
    if (!o) throw xFBL_Exception(kFBL_ErrMissingObject, "relation branch");
    // This call is virtual: a stored relation takes the first branch read as A and the second as
    // B, and that order decides which index file belongs to which side.
    AddBranch(o, one, value, false);
  }
}

void OBL_Relation::ForgetObject(OBL_BaseObject* object) {
  for (OBL_RelationBranch* b : branches_) {
    // The loop goes on after a match, because both branches may stand for the same object. The
    // branch itself stays, so the numbering holds, and its null object keeps the destructor from
    // calling RemoveLink on a destroyed one.
    if (b->object != object) continue;
    b->object = nullptr;
    b->field = nullptr;
    if (b->index) {
      try {
        CloseFully(b->index);
      } catch (...) {
      }
      delete b->index;
      b->index = nullptr;
    }
  }
}

// ---------------------------------------------------------------------------
// OBL_BinRelation

OBL_BinRelation::OBL_BinRelation(OBL_DataBase* database, const char* name,
                                 bool temporary)
    : OBL_Relation(database, name, temporary) {}

OBL_RelationBranch* OBL_BinRelation::AddBranch(OBL_BaseObject* object,
                                               uint16_t one, uint32_t value,
                                               bool noRegister) {
  // Checked before the base call, so a refused branch is neither stored nor registered.
  if (a_ && b_) throw xFBL_Exception(kFBL_ErrBadArgument, "third branch");
  OBL_RelationBranch* b =
      OBL_Relation::AddBranch(object, one, value, noRegister);
  (a_ ? b_ : a_) = b;
  return b;
}

OBL_RelationBranch* OBL_BinRelation::SideOf(const OBL_BaseObject* o) const {
  // Any object that is not A's gets B. For a table related to itself the answer is A.
  return a_ && a_->object == o ? a_ : b_;
}

void OBL_BinRelation::MakeBranchIndex(OBL_RelationBranch* branch) {
  // An existing index is kept, so a caller that wants another type or kind must delete it and null
  // the pointer first.
  if (!branch || branch->index || !branch->field) return;
  OBL_RelationBranch* other = branch == a_ ? b_ : a_;
  const uint16_t half = branch == a_ ? kFieldHalfA : kFieldHalfB;
  // The keys are this branch's records, so what matters is the other side's setting. If A is
  // "one", each B record has at most one A: B record 7 linked to A record 3 gives key 7 once in
  // B's index, which can be unique, while key 3 may repeat in A's.
  if (other && other->one == 1)
    branch->index = new FBL_SXUnique(branch->field, half, indexKind_);
  else
    branch->index = new FBL_SXNotUnique(branch->field, half, indexKind_);
}

// Fills the index of `to` with the pairs the index of `from` holds.
static void FillFrom(OBL_RelationBranch* to, OBL_RelationBranch* from) {
  // Walks the records of the source object and turns each pair round: 3 to 7 and 3 to 9 in one
  // index become 7 to 3 and 9 to 3 in the other. The target index must be created and empty.
  std::unique_ptr<FBL_BitSet> keys(from->object->GetAllRecords());
  std::unique_ptr<FBL_SetIterator> it(keys->CreateIterator());
  for (bool ok = it->First(); ok; ok = it->Next()) {
    const uint32_t k = it->Current();
    FBL_ArraySet* raw = nullptr;
    {
      // The scope ends before InsertPair sets a key of its own; in a table related to itself both
      // branches use the same field.
      KeyScope scope(from, k);
      raw = from->index->FindRangeToArraySet(true, &k, &k, true);
    }
    std::unique_ptr<FBL_ArraySet> linked(raw);
    if (!linked) continue;
    for (const uint32_t* r = linked->Begin(); r != linked->End(); ++r)
      InsertPair(to, *r, k);
  }
}

void OBL_BinRelation::AfterRead() {
  MakeBranchIndex(a_);
  MakeBranchIndex(b_);
  if (!a_ || !b_ || !a_->index || !b_->index) return;
  // Files of older kernels lie under the kind of field indexes, where a
  // field of that position keeps its own index once it is indexed.
  auto fieldHoldsIndex = [](OBL_RelationBranch* b, uint16_t position) {
    FBL_Table* t = b->field->GetTable();
    FBL_BaseField* f = t ? t->FieldAt(position) : nullptr;
    return f && (f->GetFlags() & kFieldIndexed);
  };
  if (readFromSchema_ && !a_->index->Exists() && !b_->index->Exists() &&
      !fieldHoldsIndex(a_, kFieldHalfA) && !fieldHoldsIndex(b_, kFieldHalfB)) {
    // These two are only asked whether their files exist, and are freed at the end of the block.
    std::unique_ptr<FBL_SecondaryIndex> oldA(
        new FBL_SXNotUnique(a_->field, kFieldHalfA, 5));
    std::unique_ptr<FBL_SecondaryIndex> oldB(
        new FBL_SXNotUnique(b_->field, kFieldHalfB, 5));
    // One old file is enough, since the missing one is refilled below.
    if (oldA->Exists() || oldB->Exists()) {
      delete a_->index;
      delete b_->index;
      // Both pointers must be null and the kind changed before MakeBranchIndex runs, as it skips a
      // branch that has an index and reads the kind from indexKind_.
      a_->index = b_->index = nullptr;
      indexKind_ = 5;
      MakeBranchIndex(a_);
      MakeBranchIndex(b_);
    }
  }
  // Noted before Create, after which both would exist. With A present and B missing, B is created
  // empty and filled from A; with both missing, as for a new relation, both start empty.
  const bool hasA = a_->index->Exists(), hasB = b_->index->Exists();
  if (hasA && hasB) return;
  if (!hasA) a_->index->Create();
  if (!hasB) b_->index->Create();
  // Every pair is in both indexes: a lost one is made again from the other.
  if (hasA != hasB) {
    if (hasA)
      FillFrom(b_, a_);
    else
      FillFrom(a_, b_);
  }
}

FBL_ArraySet* OBL_BinRelation::KeyRecords(OBL_RelationBranch* branch,
                                          uint32_t key) {
  // The result is never null and belongs to the caller; a branch without an index gives an empty
  // set.
  if (!branch || !branch->index || !branch->field) return new FBL_ArraySet(0);
  KeyScope scope(branch, key);
  FBL_ArraySet* r = branch->index->FindRangeToArraySet(true, &key, &key, true);
  return r ? r : new FBL_ArraySet(0);
}

bool OBL_BinRelation::CanLink(uint32_t a, uint32_t b) {
  // Both branches must be set, which Link checks first. If A is "one", a B record may have a
  // single A: with 3 and 7 linked, the pair 4 and 7 is refused because key 7 already counts 1 in
  // B's index.
  const bool oneA = a_->one == 1, oneB = b_->one == 1;
  if (oneA && KeyCount(b_, b) != 0) return false;
  if (oneB && KeyCount(a_, a) != 0) return false;
  // A repeated pair needs no further test here, since it would have given a count above zero in
  // the checks before.
  if (oneA || oneB) return true;
  const uint32_t countA = KeyCount(a_, a), countB = KeyCount(b_, b);
  if (countA == 0 && countB == 0) return true;
  // Between two "many" sides only an exact repeat is refused, and the shorter list is searched for
  // it: with 500 links on A's record and 2 on B's, just the 2 are read.
  if (countA > countB) {
    std::unique_ptr<FBL_ArraySet> s(KeyRecords(b_, b));
    return !s->Contains(a);
  }
  std::unique_ptr<FBL_ArraySet> s(KeyRecords(a_, a));
  return !s->Contains(b);
}

bool OBL_BinRelation::Link(const Pair& pair) {
  if (!a_ || !b_ || !a_->index || !b_->index) return false;
  if (!CanLink(pair.first, pair.second)) return false;
  // The first id of a pair is A's record and the second is B's; the pair 3 and 7 becomes 3 to 7 in
  // A's index and 7 to 3 in B's.
  InsertPair(a_, pair.first, pair.second);
  InsertPair(b_, pair.second, pair.first);
  return true;
}

void OBL_BinRelation::Unlink(const Pair& pair) {
  if (!a_ || !b_ || !a_->index || !b_->index) return;
  // Removes both entries that Link made, with the ids in the same order.
  DeletePair(a_, pair.first, pair.second);
  DeletePair(b_, pair.second, pair.first);
}

uint32_t OBL_BinRelation::CountLinked(OBL_BaseObject* object, uint32_t recordId,
                                      OBL_BaseObject*) {
  // With only two branches the object alone tells the side, so the other object is not needed.
  return KeyCount(SideOf(object), recordId);
}

FBL_ArraySet* OBL_BinRelation::LinkedRecords(OBL_BaseObject* object,
                                             uint32_t recordId,
                                             OBL_BaseObject*) {
  return KeyRecords(SideOf(object), recordId);
}

FBL_BitSet* OBL_BinRelation::AllLinkedRecords(OBL_BaseObject* object,
                                              OBL_BaseObject* other) {
  OBL_RelationBranch* side = SideOf(object);
  // The set holds record ids of the other object, so it is sized by that table's last id, not by
  // this side's.
  const uint32_t size =
      other && other->OwnTable() ? other->OwnTable()->LastRecordId() : 0;
  if (!side || !side->index) return new FBL_BitSet(size);
  // Null bounds take in the whole index, which yields each record that has a link from this side.
  FBL_BitSet* r =
      side->index->FindRangeToBitSet(true, nullptr, nullptr, true, size);
  return r ? r : new FBL_BitSet(size);
}

void OBL_BinRelation::BeforeDeleteRecord(OBL_BaseObject* object,
                                         uint32_t recordId, uint32_t value) {
  if (!a_ || !b_) return;
  const bool fromB = object != a_->object;
  OBL_RelationBranch* here = fromB ? b_ : a_;
  OBL_RelationBranch* there = fromB ? a_ : b_;
  std::unique_ptr<FBL_ArraySet> linked(KeyRecords(here, recordId));
  // The ids are kept aside and all pairs removed before any linked record is deleted. If such a
  // delete comes back to this relation, it finds these pairs already gone.
  std::vector<uint32_t> ids(linked->Begin(), linked->End());
  // A's id goes first whichever side the record is on: deleting B's record 7 linked to A's 3
  // unlinks 3 and 7.
  for (uint32_t id : ids)
    Unlink(fromB ? Pair{id, recordId} : Pair{recordId, id});
  // A value of zero only unlinks; any other value deletes the linked records as well.
  if (value == 0 || !there->object) return;
  for (uint32_t id : ids)
    if (there->object->GoToRecord(id)) there->object->DeleteRecord();
}

// All records of the object go: their pairs go with them (and, as for one
// record, the linked records when the branch says so), so that ids used
// again start without links and an emptied relation can be dropped.
void OBL_BinRelation::BeforeDeleteAll(OBL_BaseObject* object, uint32_t value) {
  if (!object) return;
  std::unique_ptr<FBL_BitSet> all(object->GetAllRecords());
  std::unique_ptr<FBL_SetIterator> it(all->CreateIterator());
  for (bool ok = it->First(); ok; ok = it->Next())
    BeforeDeleteRecord(object, it->Current(), value);
}

bool OBL_BinRelation::IsEmpty() {
  // A's index speaks for both, as each pair is in both. A relation whose index was never created
  // holds nothing, so it can be dropped.
  if (!a_ || !a_->index || !a_->index->Exists()) return true;
  a_->index->Open();
  bool empty = false;
  try {
    empty = a_->index->IsEmpty();
  } catch (...) {
    // The Open above is matched by one Close on the error path too, or the index would stay open.
    a_->index->Close();
    throw;
  }
  a_->index->Close();
  return empty;
}

void OBL_BinRelation::DropStorage() {
  for (OBL_RelationBranch* b : {a_, b_}) {
    // Only files are removed here; the index objects stay with their branches until the
    // destructor.
    if (!b || !b->index || !b->index->Exists()) continue;
    CloseFully(b->index);
    b->index->Delete();
  }
  OBL_Relation::DropStorage();
}

void OBL_BinRelation::BranchKindChanged(OBL_RelationBranch* branch,
                                        uint16_t one) {
  // Index types depend only on whether the setting is 1, so a change that neither leaves nor
  // reaches 1 needs no rebuild.
  if (branch->one != 1 && one != 1) return;
  OBL_RelationBranch* other = branch == a_ ? b_ : a_;
  // Must be set before MakeBranchIndex, which reads it to choose the type of the other side's
  // index.
  branch->one = one;
  if (!other) return;
  if (other->index) {
    if (other->index->Exists()) {
      CloseFully(other->index);
      other->index->Delete();
    }
    delete other->index;
    // MakeBranchIndex would return at once if the old pointer were still here.
    other->index = nullptr;
  }
  MakeBranchIndex(other);
  // The other side's pairs are made again from this side's index.
  if (other->index && branch->index && other->object && branch->object) {
    other->index->Create();
    FillFrom(other, branch);
  }
}

// ---------------------------------------------------------------------------
// OBL_RdbRelation

OBL_RdbRelation::OBL_RdbRelation(FBL_BaseField* key, FBL_BaseField* foreignKey,
                                 bool temporary)
    : OBL_Relation(key && key->GetOwnerObject()
                       ? key->GetOwnerObject()->GetDataBase()
                       : nullptr,
                   nullptr, temporary) {
  // The base constructor has already run at this point, which is why its arguments test the key
  // for null themselves.
  if (!key || !foreignKey) throw xFBL_Exception(kFBL_ErrMissingObject);
  // A side is "one" when its field is unique. A temporary relation is not registered with its
  // objects.
  a_ = AddBranch(key->GetOwnerObject(),
                 (key->GetFlags() & kFieldUnique) ? 1 : 0, 0, temporary);
  // Replaces the record id field that AddBranch chose, so that records are matched by key value.
  a_->field = key;
  b_ = AddBranch(foreignKey->GetOwnerObject(),
                 (foreignKey->GetFlags() & kFieldUnique) ? 1 : 0, 0, temporary);
  b_->field = foreignKey;
}

OBL_RelationBranch* OBL_RdbRelation::AddBranch(OBL_BaseObject* object,
                                               uint16_t one, uint32_t value,
                                               bool noRegister) {
  // Counts the stored branches because a_ and b_ are assigned only after this call returns.
  if (BranchCount() >= 2)
    throw xFBL_Exception(kFBL_ErrBadArgument, "third branch");
  return OBL_Relation::AddBranch(object, one, value, noRegister);
}

void OBL_RdbRelation::Open(OBL_BaseObject* object) {
  OBL_RelationBranch* mine = b_ && object == b_->object ? b_ : a_;
  OBL_RelationBranch* other = mine == a_ ? b_ : a_;
  // Records are read on the side of the given object and looked up on the other, so it is the
  // other field that needs an index; one is requested if the field has none.
  if (other && other->field) {
    FBL_BaseField* f = other->field;
    if (!(f->GetFlags() & kFieldIndexed)) f->SetFlags(kFieldIndexed, true);
    f->OpenIndex();
  }
  const FieldDescriptor* d =
      mine && mine->field ? mine->field->Descriptor() : nullptr;
  if (d && d->Column() && d->Column()->IsOpen())
    d->Column()->SetReadAhead(0, 0);
}

void OBL_RdbRelation::Close() {
  for (OBL_RelationBranch* b : {a_, b_}) {
    const FieldDescriptor* d = b && b->field ? b->field->Descriptor() : nullptr;
    if (d && d->Column() && d->Column()->IsOpen())
      d->Column()->SetReadAhead(0, 0);
  }
}

FBL_ArraySet* OBL_RdbRelation::LinkedRecords(OBL_BaseObject* object,
                                             uint32_t recordId,
                                             OBL_BaseObject*) {
  OBL_RelationBranch* from = b_ && object == b_->object ? b_ : a_;
  OBL_RelationBranch* to = from == a_ ? b_ : a_;
  if (!from || !to || !from->field || !to->field) return new FBL_ArraySet(0);
  // The value of the source record is read straight into the target field's buffer, which then
  // serves as the search value. Whatever that buffer held before is overwritten.
  const uint8_t type = to->field->Type();
  if (type == kTypeString || type == kTypeVarChar) {
    auto* s = dynamic_cast<BF_STRING*>(from->field);
    if (!s) return new FBL_ArraySet(0);
    // The two string fields may differ in width, so the read is given the target's width. A source
    // that is not a string field matches nothing.
    s->ReadRecordSized(recordId, to->field->Value(), to->field->ValueWidth());
  } else {
    from->field->ReadRecord(recordId, to->field->Value());
  }
  return to->field->FindValueToArraySet(to->field->Value());
}
