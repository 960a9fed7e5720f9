/*
 * An alias answers with its own name and passes field questions to the base object in table_, or
 * gives an empty answer when that is null; the resolver installed here leads from an alias back to
 * that object.
 */
#include "qbx/objects/OBL_Psevdonim.h"

#include "qbx/objects/OBL_BaseObject.h"
#include "qbx/objects/OBL_Link.h"

OBL_Psevdonim::OBL_Psevdonim(OBL_BaseObject* table, const char* name)
    : table_(table), name_(new FBL_String(name)) {}

OBL_Psevdonim::~OBL_Psevdonim() {
  delete name_;
}

const char* OBL_Psevdonim::Name() const {
  return name_->c_str();
}

uint16_t OBL_Psevdonim::FieldCount(uint16_t kind) const {
  return table_ ? table_->FieldCount(kind) : 0;
}

FBL_Array<FBL_BaseField*>* OBL_Psevdonim::NewFieldList(uint16_t kind) {
  // Without a table the caller still gets a list, an empty one.
  return table_ ? table_->NewFieldList(kind)
                : new FBL_Array<FBL_BaseField*>(false, 10);
}

FBL_BaseField* OBL_Psevdonim::FindField(const char* name) {
  return table_ ? table_->FindField(name) : nullptr;
}

FBL_BaseField* OBL_Psevdonim::Field(uint16_t index) {
  return table_ ? table_->Field(index) : nullptr;
}

SQL_ObjectsArray::~SQL_ObjectsArray() {
  if (!ownsAliases_) return;
  for (OBL_Object*& o : *this) {
    // A list may mix aliases and base objects, so the cast picks what may be deleted; each slot is
    // then cleared.
    if (dynamic_cast<OBL_Psevdonim*>(o)) delete o;
    o = nullptr;
  }
}

SQL_LInfo::SQL_LInfo(OBL_Link* l, bool owns, OBL_Object* a, OBL_Object* b)
    : link(l, owns), tableA(a), tableB(b) {}

SQL_LInfo::~SQL_LInfo() = default;

namespace {
OBL_BaseObject* ResolveAlias(OBL_Object* object) {
  auto* alias = dynamic_cast<OBL_Psevdonim*>(object);
  return alias ? alias->Table() : nullptr;
}
}  // namespace

void OBL_InstallAliases() {
  OBL_SetAliasResolver(&ResolveAlias);
}
