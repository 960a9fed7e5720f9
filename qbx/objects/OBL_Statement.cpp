/*
 * Tells whether a parsed statement depends on a given base object or field, by scanning its lists
 * and its WHERE tree until the first match. Null arguments give false.
 */
#include "qbx/objects/OBL_Statement.h"

#include <vector>

#include "qbx/objects/OBL_Relation.h"
#include "qbx/tables/FBL_BaseField.h"

bool OBL_Statement::Refers(const OBL_BaseObject* object) const {
  if (!object) return false;
  // Entries may be aliases, so each is resolved to its base object before comparing.
  for (OBL_Object* t : tables)
    if (OBL_ResolveBaseObject(t) == object) return true;
  for (OBL_Object* t : from)
    if (OBL_ResolveBaseObject(t) == object) return true;
  for (FBL_BaseField* c : columns)
    if (c->GetOwnerObject() == object) return true;
  return false;
}

bool OBL_Statement::RefersField(const FBL_BaseField* field) const {
  if (!field) return false;
  // Copies of a field in cursors and derived objects share its descriptor.
  auto same = [field](const FBL_BaseField* f) {
    return f && (f == field || f->Descriptor() == field->Descriptor());
  };
  for (const FBL_BaseField* c : columns)
    if (same(c)) return true;
  for (const FBL_BaseField* g : group)
    if (same(g)) return true;
  for (const OBL_SortItem* s : sort)
    if (same(s->field)) return true;
  // A field can itself be a link, as object pointers are; then a join over it counts as reading
  // it. For other fields the cast gives null.
  const auto* asLink = dynamic_cast<const OBL_Link*>(field);
  for (const SQL_LInfo* l : links) {
    if (asLink && l->link.get() == asLink) return true;
    if (const auto* r = dynamic_cast<const OBL_Relation*>(l->link.get())) {
      for (uint16_t b = 1; b <= r->BranchCount(); ++b)
        if (same(r->Branch(b)->field)) return true;
    }
  }
  // A chain of AND or OR is as deep as it is long: walked without recursion.
  std::vector<const SQL_CondNode*> pending;
  // The visiting order does not matter, since any match decides. Nodes without a field, such as
  // AND and OR, fail same() and only add their children.
  if (where) pending.push_back(where.get());
  while (!pending.empty()) {
    const SQL_CondNode* n = pending.back();
    pending.pop_back();
    if (same(n->field)) return true;
    if (n->left) pending.push_back(n->left);
    if (n->right) pending.push_back(n->right);
  }
  return false;
}
