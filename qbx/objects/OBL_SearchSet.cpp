/*
 * Holds a query by example as a doubly linked list of groups, each with an array of conditions, at
 * most one a field. A search can take the conditions object by object: ClearUsed starts a round,
 * MarkConditions claims those of one object, and ApplyConditions hands their texts to the fields.
 * Positions of groups and conditions count from 1.
 */
#include "qbx/objects/OBL_SearchSet.h"

#include <memory>

#include "qbx/foundation/FBL_Exception.h"
#include "qbx/tables/FBL_BaseField.h"

void OBL_SearchGroup::SetCondition(FBL_BaseField* field, const char* text) {
  for (OBL_FieldCondition* c : conditions_) {
    if (c->field == field) {
      c->text = text ? text : "";
      return;
    }
  }
  OBL_FieldCondition* c = new OBL_FieldCondition;
  c->field = field;
  c->text = text ? text : "";
  // The array owns the condition only once Add has succeeded; until then a throw would leak it.
  try {
    conditions_.Add(c);
  } catch (...) {
    delete c;
    throw;
  }
}

void OBL_SearchGroup::RemoveCondition(FBL_BaseField* field) {
  for (uint32_t i = 1; i <= conditions_.Count(); ++i) {
    if (conditions_[i]->field == field) {
      // The array owns its entries, so this deletes the condition too. SetCondition keeps one a
      // field, so the search can stop here.
      conditions_.RemoveAt(i);
      return;
    }
  }
}

void OBL_SearchGroup::ClearUsed() {
  for (OBL_FieldCondition* c : conditions_) c->used = 0;
}

// One call marks all of the object's conditions, so a second call for the same object gives false
// until ClearUsed runs.
bool OBL_SearchGroup::MarkConditions(const OBL_BaseObject* object) {
  bool marked = false;
  for (OBL_FieldCondition* c : conditions_) {
    if (!c->field || c->field->GetOwnerObject() != object) continue;
    if (c->used) return false;
    c->used = 1;
    marked = true;
  }
  return marked;
}

// Each field gets its own copy of the text, so the set can be searched again.
void OBL_SearchGroup::ApplyConditions(const OBL_BaseObject* object) {
  for (OBL_FieldCondition* c : conditions_)
    if (c->field && c->field->GetOwnerObject() == object)
      c->field->SetQuery(std::make_unique<FBL_String>(c->text));
}

OBL_SearchSet::OBL_SearchSet(OBL_BaseObject* object) : object_(object) {
  AddGroup(new OBL_SearchGroup);
}

// Groups and conditions are copied; the base object and the fields are shared with the other set.
OBL_SearchSet::OBL_SearchSet(const OBL_SearchSet& other)
    : option(other.option), object_(other.object_) {
  for (OBL_SearchGroup* g = other.first_; g; g = g->next) {
    OBL_SearchGroup* copy = new OBL_SearchGroup;
    AddGroup(copy);
    for (OBL_FieldCondition* c : g->conditions_) {
      copy->SetCondition(c->field, c->text.c_str());
      // SetCondition appended the condition, as fields do not repeat within a group, so it is the
      // last entry. The mark is copied separately because SetCondition does not carry it.
      copy->conditions_[copy->conditions_.Count()]->used = c->used;
    }
  }
}

OBL_SearchSet::~OBL_SearchSet() {
  while (first_) {
    OBL_SearchGroup* g = first_;
    first_ = g->next;
    delete g;
  }
}

// Overwrites both neighbour pointers, so the group must not be in a list already. Null is ignored.
void OBL_SearchSet::AddGroup(OBL_SearchGroup* group) {
  if (!group) return;
  group->next = nullptr;
  group->previous = last_;
  if (last_)
    last_->next = group;
  else
    first_ = group;
  last_ = group;
  ++count_;
}

void OBL_SearchSet::RemoveGroup(OBL_SearchGroup* group) {
  // Membership is tested by comparing addresses, before the group is read or deleted.
  if (!group || GroupIndex(group) == 0)
    throw xFBL_Exception(kFBL_ErrBadArgument, "group");
  if (group->previous)
    group->previous->next = group->next;
  else
    first_ = group->next;
  if (group->next)
    group->next->previous = group->previous;
  else
    last_ = group->previous;
  --count_;
  delete group;
}

OBL_SearchGroup* OBL_SearchSet::Group(uint16_t i) const {
  if (i == 0 || i > count_) return nullptr;
  OBL_SearchGroup* g = first_;
  for (uint16_t k = 1; k < i && g; ++k) g = g->next;
  return g;
}

uint16_t OBL_SearchSet::GroupIndex(const OBL_SearchGroup* group) const {
  uint16_t i = 1;
  for (OBL_SearchGroup* g = first_; g && i <= count_; g = g->next, ++i)
    if (g == group) return i;
  return 0;
}
