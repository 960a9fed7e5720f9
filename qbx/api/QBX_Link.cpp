/*
 * Joins an interface link to the current database and passes its operations on to the kernel link.
 * The forwarding operations take the QBX_Lock, fetch the kernel link through Kernel(), which
 * raises while none is set, and turn interface base objects into kernel ones with K.
 */
#include "qbx/api/QBX_Link.h"

#include "qbx/api/QBX_BaseObject.h"
#include "qbx/api/QBX_DataBase.h"
#include "qbx/api/QBX_Lock.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/objects/OBL_Link.h"

namespace {
// A null object stays null and is passed on as such, instead of being dereferenced here.
OBL_BaseObject* K(QBX_BaseObject* object) {
  return object ? object->GetKernelObject() : nullptr;
}
}  // namespace

QBX_Link::QBX_Link() {
  QBX_Lock lock;
  if (!QBX_CurrentDataBase)
    throw xFBL_Exception(kFBL_ErrMissingObject, "no current database");
  // Remembered because QBX_CurrentDataBase may be a different database by the time the destructor
  // has to leave this one.
  database_ = QBX_CurrentDataBase;
  database_->AddLink(this);
}

QBX_Link::~QBX_Link() {
  QBX_Lock lock;
  if (database_) database_->RemoveLink(this);
}

// Takes no lock itself; the callers here already hold it while they use the result.
OBL_Link* QBX_Link::Kernel() const {
  if (!link_) throw xFBL_Exception(kFBL_ErrMissingObject, "link not bound");
  return link_;
}

uint32_t QBX_Link::CountLinked(QBX_BaseObject* from, uint32_t recordId,
                               QBX_BaseObject* to) {
  QBX_Lock lock;
  return Kernel()->CountLinked(K(from), recordId, K(to));
}

FBL_ArraySet* QBX_Link::GetLinkedIDs(QBX_BaseObject* from, uint32_t recordId,
                                     QBX_BaseObject* to) {
  QBX_Lock lock;
  return Kernel()->LinkedRecords(K(from), recordId, K(to));
}

// Can return null, as it does for an object pointer asked from its target's side.
FBL_ArraySet* QBX_Link::GetLinkedIDsEx(QBX_BaseObject* from, uint32_t recordId,
                                       QBX_BaseObject* to) {
  QBX_Lock lock;
  return Kernel()->LinkedRecordsAlt(K(from), recordId, K(to));
}

FBL_BitSet* QBX_Link::GetLinkedSet(QBX_BaseObject* from, QBX_BaseObject* to) {
  QBX_Lock lock;
  return Kernel()->AllLinkedRecords(K(from), K(to));
}

void QBX_Link::OnDeleteAllRecords(QBX_BaseObject* object) {
  QBX_Lock lock;
  Kernel()->OnDeleteAllRecords(K(object));
}

uint16_t QBX_Link::FindBranch(QBX_BaseObject* object, uint16_t start) const {
  QBX_Lock lock;
  return Kernel()->FindBranch(K(object), start);
}

bool QBX_Link::Connects(QBX_BaseObject* a, QBX_BaseObject* b) const {
  QBX_Lock lock;
  return Kernel()->Connects(K(a), K(b));
}
