// QBX_DataBase: the programming interface's database, and the interface's
// process-wide start-up.
//
// Declaring a schema: construct the database (it becomes
// QBX_CurrentDataBase), then each QBX_BaseObject (it joins the current
// database and becomes QBX_CurrentBaseObject) followed by its fields, then
// the object-pointer fields and links; then Create or Open. Create makes
// the declared objects in the kernel; Open binds them by name (base-object
// and field names without case) to what is stored and wraps every stored
// base object that was not declared, after the declared ones.
//
// Ownership: the database owns its kernel OBL_DataBase and deletes, in its
// destructor, every cursor, link and base object still in its arrays (in
// that order), then the kernel database. Its cursors are deleted too when
// the open count reaches 0; a cursor made while the database is closed
// loses its kernel cursor when the database is created or opened (the
// kernel database drops its kernel cursors then). Cursors,
// base objects and links may also be destroyed before it; they leave its
// arrays. Destroying the database
// clears QBX_CurrentDataBase when it points to it.
//
// Open count (16 bits): Create sets it to 1, Open adds 1, Close subtracts 1
// and closes the kernel database only when the result is 0; a Close at 0
// turns the count to 65535 and closes nothing, so the destructor's own
// Close never closes a closed database twice. The closing Close leaves the
// base objects, fields and links without kernel objects (they answer
// neutrally, or raise 308 where a kernel object is needed); Open on the
// same object binds them again by name. Create on an open database raises
// 307.
//
// Errors: xOBL_BaseObjectError 501 from Create when two declared base
// objects have the same name; xOBL_ExpectedBONotFound 524 and
// xOBL_ExpectedFieldNotFound 525 from Open for a declared base object or
// field that is not stored (the kernel database stays open, the count
// unchanged); every kernel error passes unchanged. Close raises the
// kernel's close error (a write-back that failed) after closing all the
// same; the destructor's Close swallows it. A declared base object may name only some of its
// stored fields: the others get interface fields after the declared ones.
//
// Threads: every operation holds the interface lock (QBX_Lock.h). The
// current pointers are process-wide: declare from one thread at a time.
#pragma once

#include <cstdint>

#include "qbx/foundation/FBL_Array.h"
#include "qbx/foundation/FBL_DateFormatSettings.h"
#include "qbx/foundation/FBL_String.h"

class OBL_DataBase;
class OBL_BaseObject;
class QBX_BaseObject;
class QBX_Link;
class QBX_Cursor;
class QBX_DataBase;
class QBX_DescriptionFile;

// Process-wide state: the list of constructed databases (between
// QBX_InitStaticMembers and QBX_DestroyStaticMembers; does not own them),
// and the objects that new base objects, links and fields join.
extern FBL_Array<QBX_DataBase*>* QBX_OpenDataBases;
extern QBX_DataBase* QBX_CurrentDataBase;
extern QBX_BaseObject* QBX_CurrentBaseObject;

// Creates the list when absent, then starts the kernel.
void QBX_InitStaticMembers();
// Deletes the list (not the databases in it), then stops the kernel.
void QBX_DestroyStaticMembers();

class QBX_DataBase {
 public:
  QBX_DataBase();
  QBX_DataBase(const QBX_DataBase&) = delete;
  QBX_DataBase& operator=(const QBX_DataBase&) = delete;

  // Virtual operations, in slot order.
  virtual ~QBX_DataBase();
  virtual void Create(const char* path, uint32_t segmentSize,
                      uint32_t fileCount);
  // On a database that is open already only adds 1 to the count (307 for
  // another path).
  virtual void Open(const char* path);
  virtual void Close();
  virtual uint32_t GetBaseObjectCount();
  virtual void Flush();
  // Null, and nothing done, when the database is read-only. A name the
  // database already has (compared without case): xOBL_BaseObjectError 501,
  // nothing created.
  virtual QBX_BaseObject* CreateBaseObject(const char* name);
  // Drops the base object and deletes it; nothing when read-only. The
  // kernel's 307 (the object has children) leaves it as it was.
  virtual void DeleteBaseObject(QBX_BaseObject* object);
  // The factory of wrappers for stored base objects; the new object joins
  // QBX_CurrentDataBase.
  virtual QBX_BaseObject* NewBaseObject(const char* name);

  // The path of the description file after Create, the path given to Open.
  const char* GetName() const { return name_.c_str(); }
  // The first constructed database whose name is path, exactly (case
  // counts); null when none or before QBX_InitStaticMembers.
  static QBX_DataBase* FindOpen(const char* path);
  // Without case; null when none.
  QBX_BaseObject* BaseObjectByName(const char* name) const;
  // 1-based; null for 0 or above the count.
  QBX_BaseObject* BaseObjectByNum(uint32_t number) const;
  QBX_BaseObject* FindBaseObject(const OBL_BaseObject* object) const;

  bool IsReadOnly() const;
  void SetTransformFlag(uint8_t flag);
  uint8_t GetTransformFlag() const { return transform_; }
  // The user schema version: 0, and writing does nothing, while the
  // description file is not open.
  uint16_t GetSchemaVersion() const;
  void SetSchemaVersion(uint16_t version);
  // The database's own copy of the date settings (null without a kernel
  // database); order 0 month-day-year, 1 day-month-year, 2 year-month-day.
  DateFormatSettings* GetDateFormat() const;
  uint8_t GetDateOrder() const;
  char GetDateSeparator() const;
  char GetTimeSeparator() const;
  void SetDateOrder(uint8_t order);
  void SetDateSeparator(uint8_t separator);
  void SetTimeSeparator(uint8_t separator);
  // A typed stream over the embedded file {number, kind 9} of the
  // description file; made when absent and create is set, else null. The
  // caller owns the result and deletes it before closing the database.
  QBX_DescriptionFile* OpenDescriptionFile(uint16_t number, bool create);

  uint16_t GetOpenCount() const { return openCount_; }
  OBL_DataBase* GetKernelDataBase() const { return kernel_; }
  uint32_t GetLinkCount() const { return links_.Count(); }
  QBX_Link* GetLink(uint32_t position) const;

  // Registries; base objects and links call these themselves.
  void AddBaseObject(QBX_BaseObject* object);
  void RemoveBaseObject(QBX_BaseObject* object);
  void AddLink(QBX_Link* link);
  void RemoveLink(QBX_Link* link);
  void AddCursor(QBX_Cursor* cursor);
  void RemoveCursor(QBX_Cursor* cursor);
  uint32_t GetCursorCount() const { return cursors_.Count(); }
  // 1-based; null for 0 or above the count.
  QBX_Cursor* GetCursor(uint32_t position) const;

 protected:
  // The steps of Create and Open.
  void RegisterBaseObject(QBX_BaseObject* object);
  QBX_BaseObject* WrapBaseObject(OBL_BaseObject* object);
  void BindStoredBaseObjects();
  void DeleteCursors();
  void ForgetKernelCursors();

 private:
  FBL_String name_;
  OBL_DataBase* kernel_ = nullptr;
  FBL_Array<QBX_BaseObject*> objects_;
  FBL_Array<QBX_Link*> links_;
  FBL_Array<QBX_Cursor*> cursors_;
  uint8_t transform_ = 0;
  uint16_t openCount_ = 0;
};
