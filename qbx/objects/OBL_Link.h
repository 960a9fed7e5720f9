// OBL_Link: a connection between records of base objects, of kind 0 (an
// object-pointer field), 1 (a relation of stored record-id pairs) or 2 (a
// key relation the SQL parser makes for one statement). A link has branches
// numbered from 1, each one base object; one base object may stand on two.
//
// Registration: a link that is not temporary is in its database's link
// registry from construction (or from BindDataBase, for a link that learns
// its database later) until destruction. Base objects list the links that
// have a branch on them but never own them; the database deletes its
// registered links when it is cleared. A temporary link belongs to whoever
// made it and is never registered or stored.
//
// The database passed in must outlive the link or clear it (which deletes
// it). Not copyable.
#pragma once

#include <cstdint>

class OBL_DataBase;
class OBL_BaseObject;
class FBL_FileStream;
class FBL_ArraySet;
class FBL_BitSet;

class OBL_Link {
 public:
  enum : uint16_t { kPointerLink = 0, kStoredRelation = 1, kKeyRelation = 2 };

  // Two record ids: of branch 1's object and of branch 2's object.
  struct Pair {
    uint32_t first = 0;
    uint32_t second = 0;
  };

  OBL_Link(OBL_DataBase* database, bool temporary);
  OBL_Link(const OBL_Link&) = delete;
  OBL_Link& operator=(const OBL_Link&) = delete;

  // Virtual operations, in slot order.
  virtual ~OBL_Link();                                              // 0
  virtual void AfterRead();                                         // 1
  virtual uint16_t Kind() const = 0;                                // 2
  virtual const char* Name() const = 0;                             // 3
  virtual bool CanDeleteRecord(OBL_BaseObject* object) = 0;         // 4
  virtual uint16_t BranchCount() const = 0;                         // 5
  virtual OBL_BaseObject* BranchObject(uint16_t branch) const = 0;  // 6
  virtual void SetBranch(uint16_t branch, uint16_t one,
                         uint32_t value) = 0;  // 7
  virtual void BranchInfo(uint16_t branch, uint16_t& one,
                          uint32_t& value) const = 0;        // 8
  virtual const char* NameOf(uint32_t, uint32_t) const = 0;  // 9
  virtual bool Link(const Pair& pair) = 0;                   // 10
  virtual void Unlink(const Pair& pair) = 0;                 // 11
  virtual void Open(OBL_BaseObject* object);                 // 12
  virtual void Close();                                      // 13
  virtual uint32_t CountLinked(OBL_BaseObject* object, uint32_t recordId,
                               OBL_BaseObject* other);  // 14
  virtual FBL_ArraySet* LinkedRecords(OBL_BaseObject* object, uint32_t recordId,
                                      OBL_BaseObject* other);  // 15
  virtual FBL_ArraySet* LinkedRecordsAlt(OBL_BaseObject* object,
                                         uint32_t recordId,
                                         OBL_BaseObject* other);  // 16
  virtual FBL_BitSet* AllLinkedRecords(OBL_BaseObject* object,
                                       OBL_BaseObject* other);  // 17
  virtual void WriteSchema(FBL_FileStream* stream);             // 18
  virtual void ReadSchema(FBL_FileStream* stream);              // 19
  virtual void BeforeDeleteRecord(OBL_BaseObject* object, uint32_t recordId,
                                  uint32_t branchValue);  // 20
  virtual void BeforeDeleteAll(OBL_BaseObject* object,
                               uint32_t branchValue);  // 21
  // Asked before all records of the object are deleted at once; a link
  // that forbids it throws (nothing in the base).
  virtual bool CanDeleteAllRecords(OBL_BaseObject* object);  // 22
  // The object is being destroyed: the link must not reach it again.
  virtual void ForgetObject(OBL_BaseObject* object);  // 23

  // Registers a link made without a database with this one (nothing when it
  // has one already or is temporary).
  void BindDataBase(OBL_DataBase* database);
  OBL_DataBase* GetDataBase() const { return database_; }
  bool IsTemporary() const { return temporary_ != 0; }

  // First branch at or after start whose object is `object`; 0 when none.
  uint16_t FindBranch(const OBL_BaseObject* object, uint16_t start) const;
  bool Connects(const OBL_BaseObject* a, const OBL_BaseObject* b) const;
  bool HasManyBranch() const;
  void OnDeleteRecord(OBL_BaseObject* object, uint32_t recordId);
  void OnDeleteAllRecords(OBL_BaseObject* object);

 private:
  OBL_DataBase* database_ = nullptr;
  uint8_t temporary_ = 0;
};
