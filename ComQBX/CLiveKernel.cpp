#include "ComQBX/CLiveKernel.h"

#include "qbx/api/QBX_BaseObject.h"
#include "qbx/api/QBX_Cursor.h"
#include "qbx/api/QBX_DataBase.h"
#include "qbx/api/QBX_Lock.h"

namespace {

// Whether visit accepts some database, base object or cursor; under the
// lock of the programming interface, whose lists these are.
template <class Visit>
bool AnyDataBase(Visit visit) {
  QBX_Lock lock;
  if (QBX_OpenDataBases == nullptr) return false;
  for (QBX_DataBase* db : *QBX_OpenDataBases)
    if (visit(db)) return true;
  return false;
}

template <class Visit>
bool AnyBaseObject(Visit visit) {
  return AnyDataBase([&](QBX_DataBase* db) {
    for (uint32_t i = 1; i <= db->GetBaseObjectCount(); ++i)
      if (visit(db->BaseObjectByNum(i))) return true;
    return false;
  });
}

template <class Visit>
bool AnyCursor(Visit visit) {
  return AnyDataBase([&](QBX_DataBase* db) {
    for (uint32_t i = 1; i <= db->GetCursorCount(); ++i)
      if (visit(db->GetCursor(i))) return true;
    return false;
  });
}

}  // namespace

bool IsLiveDataBase(const void* p) {
  return AnyDataBase([p](QBX_DataBase* db) { return db == p; });
}

bool IsLiveBaseObject(const void* p) {
  return AnyBaseObject([p](QBX_BaseObject* bo) { return bo == p; });
}

bool IsLiveCursor(const void* p) {
  return AnyCursor([p](QBX_Cursor* c) { return c == p; });
}

bool IsLiveField(const void* p) {
  // Compared as a pointer only (HoldsField looks it up in the list).
  auto* field = static_cast<QBX_Field*>(const_cast<void*>(p));
  return AnyBaseObject(
             [field](QBX_BaseObject* bo) { return bo->HoldsField(field); }) ||
         AnyCursor([field](QBX_Cursor* c) {
           for (uint16_t k = 1; k <= c->GetFieldCount(); ++k)
             if (c->FieldByIndex(k) == field) return true;
           return false;
         });
}
