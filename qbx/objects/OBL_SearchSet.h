// Query by example: an OBL_SearchSet holds groups of per-field query texts
// (the per-field query language) for one base object. A record is found
// when it satisfies every condition of at least one group: conditions of a
// group are combined with AND, groups with OR (OBL_BaseObject::Search).
// Conditions may name fields of base objects linked to the searched one;
// their records restrict the result through the connecting links.
//
// Ownership: the set owns its groups, a group its conditions. The base
// object and the fields are borrowed and must outlive the set.
//
// Errors: RemoveGroup of a group that is not in the set: xFBL_Exception 307.
#pragma once

#include <cstdint>

#include "qbx/foundation/FBL_Array.h"
#include "qbx/foundation/FBL_String.h"

class OBL_BaseObject;
class FBL_BaseField;

struct OBL_FieldCondition {
  uint8_t used = 0;
  FBL_BaseField* field = nullptr;
  FBL_String text;
};

class OBL_SearchGroup {
 public:
  OBL_SearchGroup() : conditions_(true, 10) {}
  OBL_SearchGroup(const OBL_SearchGroup&) = delete;
  OBL_SearchGroup& operator=(const OBL_SearchGroup&) = delete;

  // Replaces the text of the field's condition, or adds one.
  void SetCondition(FBL_BaseField* field, const char* text);
  void RemoveCondition(FBL_BaseField* field);
  void ClearUsed();
  // Marks the conditions on the object's fields as used: false at once when
  // one was used already, and false when there is none.
  bool MarkConditions(const OBL_BaseObject* object);
  // Hands the texts of the conditions on the object's fields to those
  // fields as their pending queries.
  void ApplyConditions(const OBL_BaseObject* object);

  uint32_t ConditionCount() const { return conditions_.Count(); }
  OBL_FieldCondition* ConditionAt(uint32_t i) const { return conditions_[i]; }

  OBL_SearchGroup* next = nullptr;
  OBL_SearchGroup* previous = nullptr;

 private:
  friend class OBL_SearchSet;
  FBL_Array<OBL_FieldCondition*> conditions_;
};

class OBL_SearchSet {
 public:
  // One empty group.
  explicit OBL_SearchSet(OBL_BaseObject* object);
  OBL_SearchSet(const OBL_SearchSet& other);
  OBL_SearchSet& operator=(const OBL_SearchSet&) = delete;
  virtual ~OBL_SearchSet();

  // Takes the group.
  void AddGroup(OBL_SearchGroup* group);
  // Deletes the group; 307 when it is not one of the set's.
  void RemoveGroup(OBL_SearchGroup* group);
  // 1-based; null for 0 or beyond the count.
  OBL_SearchGroup* Group(uint16_t i) const;
  uint16_t GroupIndex(const OBL_SearchGroup* group) const;
  uint16_t GroupCount() const { return count_; }

  OBL_BaseObject* BaseObject() const { return object_; }
  uint16_t option = 0;

 private:
  OBL_BaseObject* object_;
  OBL_SearchGroup* first_ = nullptr;
  OBL_SearchGroup* last_ = nullptr;
  uint16_t count_ = 0;
};
