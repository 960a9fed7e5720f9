#include "qbx/objects/OBL_Statement.h"

#include "qbx/tables/FBL_BaseField.h"

bool OBL_Statement::Refers(const OBL_BaseObject* object) const {
  if (!object) return false;
  for (OBL_Object* t : tables)
    if (OBL_ResolveBaseObject(t) == object) return true;
  for (OBL_Object* t : from)
    if (OBL_ResolveBaseObject(t) == object) return true;
  for (FBL_BaseField* c : columns)
    if (c->GetOwnerObject() == object) return true;
  return false;
}
