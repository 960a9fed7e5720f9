/*
 * Builds the query that a search reads: a doubly linked list of nodes, each with its own array of
 * conditions. AddNode takes over a node made with new, and RemoveNode or the destructor deletes
 * it. Adding and removing update first_, last_ and count_ together, so positions run from 1 to the
 * count.
 */
#include "qbx/api/QBX_SearchTree.h"

#include "qbx/foundation/FBL_Exception.h"

QBX_SearchNode::QBX_SearchNode(const QBX_SearchNode& other)
    : conditions_(true, 10) {
  // Each condition is copied because both nodes own theirs; shared pointers would be deleted
  // twice.
  for (QBX_FieldCondition* c : other.conditions_)
    conditions_.Add(new QBX_FieldCondition(*c));
}

void QBX_SearchNode::SetCondition(QBX_Field* field, const char* text) {
  for (QBX_FieldCondition* c : conditions_)
    if (c->field == field) {
      c->value = text ? text : "";
      return;
    }
  conditions_.Add(new QBX_FieldCondition(field, text ? text : ""));
}

void QBX_SearchNode::RemoveCondition(QBX_Field* field, QBX_Field* replacement) {
  // A move can leave two conditions on one field: replacing a by b where b already has one gives
  // two on b, and SetCondition then changes only the first.
  if (replacement) {
    for (QBX_FieldCondition* c : conditions_)
      if (c->field == field) c->field = replacement;
    return;
  }
  for (uint32_t i = 1; i <= conditions_.Count(); ++i)
    if (conditions_[i]->field == field) {
      conditions_.RemoveAt(i);
      return;
    }
}

QBX_FieldCondition* QBX_SearchNode::GetCondition(uint32_t position) const {
  if (position == 0 || position > conditions_.Count()) return nullptr;
  return conditions_[position];
}

QBX_SearchTree::~QBX_SearchTree() {
  while (first_) {
    // Read before the delete, which takes the pointer with it.
    QBX_SearchNode* next = first_->next;
    delete first_;
    first_ = next;
  }
}

void QBX_SearchTree::AddNode(QBX_SearchNode* node) {
  if (!node) return;
  // Overwrites the node's neighbours, so a node passed in must not be in a tree already.
  node->next = nullptr;
  node->previous = last_;
  if (last_)
    last_->next = node;
  else
    first_ = node;
  last_ = node;
  ++count_;
}

void QBX_SearchTree::RemoveNode(QBX_SearchNode* node) {
  // Looked up before any pointer changes, so a node of another tree cannot disturb either list.
  if (!node || GetNodeIndex(node) == 0)
    throw xFBL_Exception(kFBL_ErrBadArgument, "node not in the tree");
  if (node->previous)
    node->previous->next = node->next;
  else
    first_ = node->next;
  if (node->next)
    node->next->previous = node->previous;
  else
    last_ = node->previous;
  --count_;
  delete node;
}

QBX_SearchNode* QBX_SearchTree::GetNode(uint16_t position) const {
  if (position == 0 || position > count_) return nullptr;
  QBX_SearchNode* n = first_;
  for (uint16_t i = 1; i < position && n; ++i) n = n->next;
  return n;
}

uint16_t QBX_SearchTree::GetNodeIndex(const QBX_SearchNode* node) const {
  uint16_t i = 1;
  for (QBX_SearchNode* n = first_; n && i <= count_; n = n->next, ++i)
    if (n == node) return i;
  return 0;
}
