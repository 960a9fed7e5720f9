// QBX_SearchTree: the programming interface's query by example. A list of
// nodes, each a set of conditions on fields of one base object, each
// condition a field and a query text of the per-field query language (an
// operator and a value, or a bare value for equality).
// QBX_BaseObject::Search reads a tree as (all conditions of node 1) or (all
// of node 2) or ...
//
// Ownership: the tree owns its nodes, a node its conditions; the fields are
// borrowed and must outlive the tree's use. Positions are 1-based.
//
// Errors: RemoveNode of a node that is not in the tree raises
// xFBL_Exception 307 and changes nothing.
#pragma once

#include <cstdint>

#include "qbx/foundation/FBL_Array.h"
#include "qbx/foundation/FBL_String.h"

class QBX_Field;

struct QBX_FieldCondition {
  QBX_FieldCondition(QBX_Field* f, const char* text) : field(f), value(text) {}
  QBX_Field* field;
  FBL_String value;
};

class QBX_SearchNode {
 public:
  QBX_SearchNode() : conditions_(true, 10) {}
  // Copies the conditions, not the neighbours.
  QBX_SearchNode(const QBX_SearchNode& other);
  QBX_SearchNode& operator=(const QBX_SearchNode&) = delete;

  // Replaces the text of the condition on that field, or appends one.
  void SetCondition(QBX_Field* field, const char* text);
  // Null replacement: removes the first condition on the field. Otherwise
  // every condition on the field moves to the replacement.
  void RemoveCondition(QBX_Field* field, QBX_Field* replacement);
  uint32_t GetConditionCount() const { return conditions_.Count(); }
  QBX_FieldCondition* GetCondition(uint32_t position) const;

  QBX_SearchNode* next = nullptr;
  QBX_SearchNode* previous = nullptr;

 private:
  FBL_Array<QBX_FieldCondition*> conditions_;
};

class QBX_SearchTree {
 public:
  QBX_SearchTree() = default;
  QBX_SearchTree(const QBX_SearchTree&) = delete;
  QBX_SearchTree& operator=(const QBX_SearchTree&) = delete;
  virtual ~QBX_SearchTree();
  virtual int32_t Reserved() { return 0; }

  // Takes the node and appends it.
  void AddNode(QBX_SearchNode* node);
  // Unlinks and deletes the node.
  void RemoveNode(QBX_SearchNode* node);
  // Null for 0 or above the count.
  QBX_SearchNode* GetNode(uint16_t position) const;
  // 0 when the node is not in the tree.
  uint16_t GetNodeIndex(const QBX_SearchNode* node) const;
  uint16_t GetNodeCount() const { return count_; }
  QBX_SearchNode* GetFirst() const { return first_; }
  QBX_SearchNode* GetLast() const { return last_; }

 private:
  QBX_SearchNode* first_ = nullptr;
  QBX_SearchNode* last_ = nullptr;
  uint16_t count_ = 0;
};
