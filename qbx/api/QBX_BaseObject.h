// QBX_BaseObject: the programming interface's table, the face of one kernel
// base object (OBL_BaseObject). It keeps its interface fields, "RecID"
// first, and forwards record and schema work to its kernel object.
//
// A base object is declared (constructed while its database is current,
// before Create or Open) or a wrapper the database makes for a stored base
// object. Constructing one makes it QBX_CurrentBaseObject: the fields
// constructed next join it.
//
// Ownership: the database owns the base object (it deletes it in its own
// destructor); the base object deletes its interface fields. The kernel
// object belongs to the kernel database and is never touched by the
// destructor. Object-pointer fields of other base objects that point here
// forget this base object when it is destroyed.
//
// Positions are 1-based; position 1 of the fields is "RecID", and
// FieldByIndex(1) is the first field after it. Names compare without case.
//
// Without a kernel object the plain operations give false, 0 or null; the
// schema operations and Sort need one (xFBL_Exception 308 otherwise).
//
// Errors: 308 when constructed without a current database, and when no
// interface field can be made for a kernel field; every kernel error passes
// unchanged (307 from UnlockRecord, 300 from ChangeType, 523 from
// DeleteRecord, file errors).
#pragma once

#include <cstdint>

#include "qbx/foundation/FBL_Array.h"
#include "qbx/foundation/FBL_String.h"

class OBL_BaseObject;
class FBL_BaseField;
class FBL_Set;
class FBL_BitSet;
class FBL_ArraySet;
class QBX_DataBase;
class QBX_Field;
class QBX_ULong;
class QBX_Link;
class QBX_SearchTree;

struct QBX_SortItem {
  QBX_Field* field = nullptr;
  uint8_t ascending = 1;
};

class QBX_BaseObject {
 public:
  explicit QBX_BaseObject(const char* name);
  QBX_BaseObject(const QBX_BaseObject&) = delete;
  QBX_BaseObject& operator=(const QBX_BaseObject&) = delete;

  // Virtual operations, in slot order.
  virtual ~QBX_BaseObject();
  virtual int32_t Reserved() { return 0; }
  virtual const char* GetName() const;
  virtual void SetName(const char* name);
  virtual void SetBlank();
  virtual void AddRecord();
  virtual void UpdateRecord();
  virtual bool DeleteRecord();
  virtual void DeleteAllRecords();
  // The set stays the caller's.
  virtual void DeleteRecords(FBL_Set* records);
  virtual bool FirstRecord();
  virtual bool LastRecord();
  virtual bool NextRecord();
  virtual bool PrevRecord();
  virtual uint32_t GetRecID();
  virtual bool GoToRecID(uint32_t recordId);
  virtual bool LockRecord(uint32_t recordId);
  virtual void UnlockRecord(uint32_t recordId);
  virtual uint16_t GetRecordLock(uint32_t recordId);
  // New sets the caller owns.
  virtual FBL_BitSet* GetAllRecords();
  virtual FBL_BitSet* NewEmptySet();
  // Every node of the tree is one AND-group; the groups are united. A new
  // set the caller owns, or null.
  virtual FBL_BitSet* Search(QBX_SearchTree* tree);
  // A new sorted set the caller owns; the kernel then has deleted the given
  // set. Null, with the set still the caller's, for an empty set, no keys
  // or a word-indexed first key. The caller keeps the key list.
  virtual FBL_ArraySet* Sort(FBL_Set* records,
                             const FBL_Array<QBX_SortItem*>& keys);
  virtual FBL_ArraySet* Sort(FBL_Set* records, QBX_Field* field,
                             uint32_t ascending);
  virtual void Flush();
  // param1/param2 as the kernel's CreateField takes them; for type 15
  // param1 is the target QBX_BaseObject. Null when the name is taken.
  virtual QBX_Field* CreateField(const char* name, uint8_t type,
                                 uintptr_t param1, uint32_t param2,
                                 const char* methodText);
  // The interface field factory; the new field joins QBX_CurrentBaseObject.
  virtual QBX_Field* NewField(const char* name, uint8_t type);

  uint16_t GetFieldCount(uint32_t kind) const;
  QBX_Field* FieldByIndex(uint16_t index) const;
  QBX_Field* FieldByName(const char* name) const;
  // A new array (not owning) the caller deletes.
  FBL_Array<QBX_Field*>* GetFieldList(uint32_t kind) const;
  uint32_t GetRecordCount() const;
  uint32_t GetMaxRecID() const;
  bool HasAbstractChild() const;
  QBX_Link* FindLink(const char* name) const;
  uint16_t CountLinksTo(QBX_BaseObject* object) const;
  QBX_Link* GetLinkTo(QBX_BaseObject* object, uint16_t n) const;

  void DeleteField(QBX_Field* field);
  // The field is deleted; the new one takes its position.
  QBX_Field* ChangeType(QBX_Field* field, uint8_t type, uint32_t param);

  // Steps of the database's Create and Open, and of cursors.
  void CreateKernelFields();
  void BindFields();
  QBX_Field* MakeField(FBL_BaseField* field, bool fromCursor);
  QBX_Field* WrapField(FBL_BaseField* field);
  // A field of the same kind bound to the same kernel field that belongs to
  // no array; the caller owns it.
  QBX_Field* MakeDetachedField(QBX_Field* field);

  OBL_BaseObject* GetKernelObject() const { return kernel_; }
  void SetKernelObject(OBL_BaseObject* object) { kernel_ = object; }
  // The kernel database has gone: the object and its fields forget their
  // kernel objects.
  void ForgetKernelObject();
  QBX_DataBase* GetDataBase() const { return database_; }
  QBX_ULong* GetRecIDField() const { return recId_; }
  uint32_t FieldArrayCount() const { return fields_.Count(); }

  // Registries; fields and object pointers call these themselves.
  void AddField(QBX_Field* field);
  void RemoveField(QBX_Field* field);
  bool HoldsField(QBX_Field* field) const { return fields_.Find(field) != 0; }
  void AddLink(QBX_Link* link);
  void RemoveLink(QBX_Link* link);
  uint32_t GetLinkCount() const { return links_.Count(); }

 protected:
  // Binds "RecID" to the own object table's record-id field.
  void BindRecID();

 private:
  friend class QBX_DataBase;
  OBL_BaseObject* Kernel() const;

  FBL_String name_;
  FBL_Array<QBX_Field*> fields_;
  QBX_DataBase* database_ = nullptr;
  QBX_ULong* recId_ = nullptr;
  OBL_BaseObject* kernel_ = nullptr;
  FBL_Array<QBX_Link*> links_;
};
