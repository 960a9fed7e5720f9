// OBL_Psevdonim: an alias of a base object in a FROM list. It answers its
// own name and forwards every field question to the base object.
//
// SQL_ObjectsArray: a list of FROM entries. An owning list deletes the
// aliases it holds, never a base object.
//
// SQL_LInfo: one link of a statement between two FROM entries; a key
// relation the parser made for the statement is owned by its entry.
//
// Ownership: the alias keeps the base object it stands for borrowed; the
// base object must outlive it (the parser that made it dies with its
// statement, before any schema change the caller makes).
#pragma once

#include <cstdint>

#include "qbx/foundation/FBL_Array.h"
#include "qbx/foundation/FBL_MaybeOwned.h"
#include "qbx/foundation/FBL_String.h"
#include "qbx/objects/OBL_Object.h"

class OBL_BaseObject;
class OBL_Link;

class OBL_Psevdonim : public OBL_Object {
 public:
  OBL_Psevdonim(OBL_BaseObject* table, const char* name);
  ~OBL_Psevdonim() override;
  const char* Name() const override;
  uint16_t FieldCount(uint16_t kind) const override;
  FBL_Array<FBL_BaseField*>* NewFieldList(uint16_t kind) override;
  FBL_BaseField* FindField(const char* name) override;
  FBL_BaseField* Field(uint16_t index) override;

  OBL_BaseObject* Table() const { return table_; }

 private:
  OBL_BaseObject* table_;
  FBL_String* name_;
};

class SQL_ObjectsArray : public FBL_Array<OBL_Object*> {
 public:
  explicit SQL_ObjectsArray(bool ownsAliases)
      : FBL_Array<OBL_Object*>(false, 10), ownsAliases_(ownsAliases) {}
  ~SQL_ObjectsArray() override;

 private:
  bool ownsAliases_;
};

struct SQL_LInfo {
  SQL_LInfo(OBL_Link* l, bool owns, OBL_Object* a, OBL_Object* b);
  SQL_LInfo(const SQL_LInfo&) = delete;
  SQL_LInfo& operator=(const SQL_LInfo&) = delete;
  ~SQL_LInfo();

  // Owned for a key relation made for the statement.
  FBL_MaybeOwned<OBL_Link> link;
  OBL_Object* tableA;
  OBL_Object* tableB;
};

class SQL_LinkArray : public FBL_Array<SQL_LInfo*> {
 public:
  SQL_LinkArray() : FBL_Array<SQL_LInfo*>(true, 10) {}
};

// Makes OBL_ResolveBaseObject see through aliases (OBL_WireObjects).
void OBL_InstallAliases();
