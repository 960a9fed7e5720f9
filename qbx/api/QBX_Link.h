// QBX_Link: the programming interface's abstract link between base
// objects, the face of a kernel link (OBL_Link). Its concrete class here is
// the object-pointer field QBX_ObjectPtr, which is a field and a link.
//
// A link joins QBX_CurrentDataBase at construction (xFBL_Exception 308 when
// there is none) and leaves it when destroyed; the database deletes the
// links still in its array when it is destroyed.
//
// Branches are 1-based. The operations past construction need the kernel
// link, which an object-pointer field gets when it is bound: without it
// they raise 308. Sets returned are new and the caller's.
#pragma once

#include <cstdint>

class OBL_Link;
class FBL_ArraySet;
class FBL_BitSet;
class QBX_BaseObject;
class QBX_DataBase;

class QBX_Link {
 public:
  QBX_Link();
  QBX_Link(const QBX_Link&) = delete;
  QBX_Link& operator=(const QBX_Link&) = delete;

  // Virtual operations, in slot order.
  virtual ~QBX_Link();
  virtual int32_t Reserved() { return 0; }
  virtual uint16_t GetKind() const = 0;
  virtual const char* GetName() const = 0;
  virtual bool CanDeleteRecord(QBX_BaseObject* object) = 0;
  virtual void SetBranchInfo(uint16_t branch, uint16_t toOne,
                             uint32_t value) = 0;
  virtual uint16_t GetBranchCount() const = 0;
  virtual uint32_t GetBranchInfo(uint16_t branch, uint16_t& toOne,
                                 uint32_t& value) const = 0;
  virtual const char* GetLinkName(QBX_BaseObject* a, QBX_BaseObject* b) = 0;
  virtual QBX_BaseObject* GetBranch(uint16_t branch) const = 0;
  // The two record ids, of branch 1's and branch 2's object.
  virtual bool LinkRecords(uint32_t first, uint32_t second) = 0;
  virtual void UnlinkRecords(uint32_t first, uint32_t second) = 0;
  virtual uint32_t CountLinked(QBX_BaseObject* from, uint32_t recordId,
                               QBX_BaseObject* to);
  virtual FBL_ArraySet* GetLinkedIDs(QBX_BaseObject* from, uint32_t recordId,
                                     QBX_BaseObject* to);
  virtual FBL_ArraySet* GetLinkedIDsEx(QBX_BaseObject* from, uint32_t recordId,
                                       QBX_BaseObject* to);
  virtual FBL_BitSet* GetLinkedSet(QBX_BaseObject* from, QBX_BaseObject* to);

  void OnDeleteAllRecords(QBX_BaseObject* object);
  // The first branch at or after start on the object; 0 when none.
  uint16_t FindBranch(QBX_BaseObject* object, uint16_t start) const;
  bool Connects(QBX_BaseObject* a, QBX_BaseObject* b) const;

  OBL_Link* GetKernelLink() const { return link_; }
  void SetKernelLink(OBL_Link* link) { link_ = link; }
  QBX_DataBase* GetLinkDataBase() const { return database_; }

 protected:
  // The kernel link; 308 without one.
  OBL_Link* Kernel() const;

 private:
  OBL_Link* link_ = nullptr;
  QBX_DataBase* database_ = nullptr;
};
