/*
 * Supplies what links have in common: registration with a database, empty answers for queries a
 * link class does not override, and searches over the branches. The searches use only the virtual
 * branch functions, so they work for every kind of link. OnDeleteRecord and OnDeleteAllRecords
 * find the object's branch value and pass it to the BeforeDelete hooks, which do nothing here.
 */
#include "qbx/objects/OBL_Link.h"

#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_FileStream.h"
#include "qbx/objects/OBL_DataBase.h"

OBL_Link::OBL_Link(OBL_DataBase* database, bool temporary)
    : temporary_(temporary ? 1 : 0) {
  // BindDataBase reads temporary_ to decide on registration, so the flag is set before this call.
  BindDataBase(database);
}

OBL_Link::~OBL_Link() {
  if (database_ && !temporary_) database_->UnregisterLink(this);
}

void OBL_Link::BindDataBase(OBL_DataBase* database) {
  if (database_ || !database) return;
  database_ = database;
  if (!temporary_) database_->RegisterLink(this);
}

void OBL_Link::AfterRead() {}
void OBL_Link::Open(OBL_BaseObject*) {}
void OBL_Link::Close() {}

uint32_t OBL_Link::CountLinked(OBL_BaseObject*, uint32_t, OBL_BaseObject*) {
  return 0;
}

FBL_ArraySet* OBL_Link::LinkedRecords(OBL_BaseObject*, uint32_t,
                                      OBL_BaseObject*) {
  return new FBL_ArraySet(0);
}

FBL_ArraySet* OBL_Link::LinkedRecordsAlt(OBL_BaseObject*, uint32_t,
                                         OBL_BaseObject*) {
  return new FBL_ArraySet(0);
}

FBL_BitSet* OBL_Link::AllLinkedRecords(OBL_BaseObject*, OBL_BaseObject*) {
  return new FBL_BitSet(0);
}

// Common head of a link record: u8 kind, u32 name length, name bytes; the
// class writes its tail after it.
void OBL_Link::WriteSchema(FBL_FileStream* stream) {
  if (temporary_) return;
  stream->WriteU8(static_cast<uint8_t>(Kind()));
  const char* name = Name();
  stream->WriteString(name ? name : "");
}

void OBL_Link::ReadSchema(FBL_FileStream*) {}
void OBL_Link::BeforeDeleteRecord(OBL_BaseObject*, uint32_t, uint32_t) {}
void OBL_Link::BeforeDeleteAll(OBL_BaseObject*, uint32_t) {}
bool OBL_Link::CanDeleteAllRecords(OBL_BaseObject*) {
  return true;
}
void OBL_Link::ForgetObject(OBL_BaseObject*) {}

uint16_t OBL_Link::FindBranch(const OBL_BaseObject* object,
                              uint16_t start) const {
  const uint16_t n = BranchCount();
  // A start of 0 counts as 1. The test i != 0 ends the loop when 65535 branches make ++i wrap to
  // 0, which would still be <= n.
  for (uint16_t i = start < 1 ? 1 : start; i <= n && i != 0; ++i)
    if (BranchObject(i) == object) return i;
  return 0;
}

bool OBL_Link::Connects(const OBL_BaseObject* a,
                        const OBL_BaseObject* b) const {
  const uint16_t i = FindBranch(a, 1);
  if (i == 0) return false;
  // For an object linked to itself the second search starts past the first hit: branches A, A give
  // 1 and then 2, but A, B asked for A twice gives 0 and so false.
  return FindBranch(b, b == a ? static_cast<uint16_t>(i + 1) : 1) != 0;
}

bool OBL_Link::HasManyBranch() const {
  const uint16_t n = BranchCount();
  for (uint16_t i = 1; i <= n; ++i) {
    uint16_t one = 0;
    uint32_t value = 0;
    BranchInfo(i, one, value);
    if (one != 1) return true;
  }
  return false;
}

void OBL_Link::OnDeleteRecord(OBL_BaseObject* object, uint32_t recordId) {
  if (recordId == 0) return;
  const uint16_t i = FindBranch(object, 1);
  uint16_t one = 0;
  uint32_t value = 0;
  // An object with no branch still reaches the hook, with value 0; one on two branches passes the
  // value of the first.
  if (i) BranchInfo(i, one, value);
  BeforeDeleteRecord(object, recordId, value);
}

void OBL_Link::OnDeleteAllRecords(OBL_BaseObject* object) {
  const uint16_t i = FindBranch(object, 1);
  uint16_t one = 0;
  uint32_t value = 0;
  if (i) BranchInfo(i, one, value);
  BeforeDeleteAll(object, value);
}
