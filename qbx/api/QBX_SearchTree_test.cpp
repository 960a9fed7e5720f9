/*
 * Checks the linked list of search nodes and the conditions a node holds. Nodes and conditions are
 * both addressed from 1, and a position or node that is not in the list gives null or 0. No
 * database is opened, so the field pointers are made-up addresses that must not be dereferenced.
 */
#include "qbx/api/QBX_SearchTree.h"

#include "qbx/api/ApiTestSupport.h"

namespace {

// The fields are only compared by address here.
QBX_Field* const kA = reinterpret_cast<QBX_Field*>(0x10);
QBX_Field* const kB = reinterpret_cast<QBX_Field*>(0x20);

TEST(SearchTreeTest, NodesByPositionAndRemoval) {
  QBX_SearchTree tree;
  auto* one = new QBX_SearchNode;
  tree.AddNode(one);
  EXPECT_EQ(one, tree.GetNode(1));
  EXPECT_EQ(nullptr, tree.GetNode(2));
  EXPECT_EQ(nullptr, tree.GetNode(0));
  auto* two = new QBX_SearchNode;
  auto* three = new QBX_SearchNode;
  tree.AddNode(two);
  tree.AddNode(three);
  EXPECT_EQ(2, tree.GetNodeIndex(two));
  tree.RemoveNode(two);
  EXPECT_EQ(2, tree.GetNodeCount());
  // Taking out the middle node must join its neighbours in both directions.
  EXPECT_EQ(three, one->next);
  EXPECT_EQ(one, three->previous);
  QBX_SearchNode stranger;
  // A node that was not added has index 0, and removing it raises 307 with the count still 2.
  EXPECT_EQ(0, tree.GetNodeIndex(&stranger));
  EXPECT_EQ(307, CodeOf([&] { tree.RemoveNode(&stranger); }));
  EXPECT_EQ(2, tree.GetNodeCount());
  tree.RemoveNode(one);
  tree.RemoveNode(three);
  EXPECT_EQ(nullptr, tree.GetFirst());
  EXPECT_EQ(nullptr, tree.GetLast());
  EXPECT_EQ(0, tree.GetNodeCount());
}

TEST(SearchTreeTest, ConditionsOnePerFieldAndCopies) {
  QBX_SearchNode node;
  node.SetCondition(kA, "1");
  node.SetCondition(kA, ">5");
  ASSERT_EQ(1u, node.GetConditionCount());
  EXPECT_STREQ(">5", node.GetCondition(1)->value.c_str());
  node.SetCondition(kB, "x");
  // The copy is taken while both conditions stand, so the removals below must not reach it.
  QBX_SearchNode copy(node);
  ASSERT_EQ(2u, copy.GetConditionCount());
  EXPECT_EQ(kB, copy.GetCondition(2)->field);
  // A replacement for a field without condition changes nothing.
  QBX_Field* const kC = reinterpret_cast<QBX_Field*>(0x30);
  node.RemoveCondition(kC, kA);
  EXPECT_EQ(kA, node.GetCondition(1)->field);
  node.RemoveCondition(kA, kC);
  EXPECT_EQ(kC, node.GetCondition(1)->field);
  node.RemoveCondition(kC, nullptr);
  ASSERT_EQ(1u, node.GetConditionCount());
  EXPECT_EQ(kB, node.GetCondition(1)->field);
  EXPECT_EQ(2u, copy.GetConditionCount());
}

}  // namespace
