/*
 * Takes object pointers through declaration, reopening and creation in an open database, and
 * checks both their link lists and their stored record ids. The Shop tests share one data set:
 * customers Ann (1) and Bob (2), orders 1 and 2 pointing at Ann and order 3 at Bob. The expected
 * counts follow from that, and the deletion mode given to Shop decides what deleting a customer
 * does.
 */
#include "qbx/api/QBX_ObjectPtr.h"

#include <memory>
#include <string>

#include "qbx/api/ApiTestSupport.h"
#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_BitSet.h"

namespace {

using ObjectPtrTest = ApiTest;

// Order.customer points at Customer; Customer is declared after Order, so
// the pointer's kernel field gets its target only at the end of Create.
struct Shop {
  explicit Shop(const std::string& path, uint32_t mode = 0) {
    db = std::make_unique<QBX_DataBase>();
    // A new base object becomes the current one, and fields join whichever is current: amount goes
    // to Order, name to Customer.
    order = new QBX_BaseObject("Order");
    amount = new QBX_Long("amount");
    customer = new QBX_BaseObject("Customer");
    cname = new QBX_String("name", 20, 0xFFFF);
    // With a null target the constructor lists the link only at Customer, its owner for the
    // moment; the two removals below undo exactly that.
    ptr = new QBX_ObjectPtr("customer", nullptr, mode);
    // ptr joined Customer (the current base object); move it to Order.
    customer->RemoveField(ptr);
    customer->RemoveLink(ptr);
    // Must come before SetTarget: with Customer still the owner, target and owner would be the
    // same and Customer would not get the link.
    ptr->SetOwner(order);
    order->AddField(ptr);
    order->AddLink(ptr);
    // There is no kernel field before Create, so this stores the target and lists the link at
    // Customer.
    ptr->SetTarget(customer, 0);
    db->Create(path.c_str(), 4096, 1);
    for (const char* n : {"Ann", "Bob"}) {
      cname->SetValue(n);
      customer->AddRecord();
    }
    for (uint32_t i = 1; i <= 3; ++i) {
      amount->SetValue(int32_t(i * 10));
      ptr->SetValue(i == 3 ? 2 : 1);
      order->AddRecord();
    }
  }
  std::unique_ptr<QBX_DataBase> db;
  QBX_BaseObject* order;
  QBX_Long* amount;
  QBX_BaseObject* customer;
  QBX_String* cname;
  QBX_ObjectPtr* ptr;
};

TEST_F(ObjectPtrTest, DeclaredPointerLinksBothObjectsAndCountsLinkedRecords) {
  Shop s(Path("a.qdb"));
  EXPECT_EQ(1u, s.db->GetLinkCount());
  EXPECT_EQ(s.ptr, s.db->GetLink(1));
  EXPECT_EQ(0, s.ptr->GetKind());
  EXPECT_STREQ("customer", s.ptr->GetName());
  EXPECT_EQ(s.ptr, s.order->FindLink("customer"));
  // Link names are matched with their case.
  EXPECT_EQ(nullptr, s.order->FindLink("Customer"));
  EXPECT_EQ(1, s.customer->CountLinksTo(s.order));
  EXPECT_EQ(s.ptr, s.customer->GetLinkTo(s.order, 1));
  EXPECT_EQ(s.order, s.ptr->GetBranch(1));
  EXPECT_EQ(s.customer, s.ptr->GetBranch(2));
  EXPECT_TRUE(s.ptr->Connects(s.order, s.customer));
  EXPECT_EQ(1, s.ptr->FindBranch(s.order, 1));
  // Order stands on branch 1 alone, so a search starting at 2 finds nothing.
  EXPECT_EQ(0, s.ptr->FindBranch(s.order, 2));
  EXPECT_EQ(2u, s.ptr->CountLinked(s.customer, 1, s.order));
  std::unique_ptr<FBL_ArraySet> ids(
      s.ptr->GetLinkedIDs(s.customer, 2, s.order));
  ASSERT_EQ(1u, ids->Count());
  // The id set is indexed from 0, unlike the 1-based links and branches; its single entry is order
  // 3, Bob's.
  EXPECT_EQ(3u, (*ids)[0]);
  EXPECT_EQ(nullptr, s.ptr->GetLinkedIDsEx(s.customer, 2, s.order));
}

TEST_F(ObjectPtrTest, BranchInfoAndDeletionModes) {
  Shop s(Path("a.qdb"), 1);
  // Neither variable is expected to end up as 9, so an output left unwritten would show.
  uint16_t one = 9;
  uint32_t value = 9;
  EXPECT_EQ(1u, s.ptr->GetBranchInfo(2, one, value));
  EXPECT_EQ(1, one);
  EXPECT_EQ(1u, value);
  EXPECT_EQ(0u, s.ptr->GetBranchInfo(1, one, value));
  EXPECT_EQ(0, one);
  // To-one on branch 1 makes the field unique: refused, two orders point
  // at Ann.
  EXPECT_EQ(344, CodeOf([&] { s.ptr->SetBranchInfo(1, 1, 0); }));
  // The refused change must leave the flag as it was.
  EXPECT_FALSE(s.ptr->TestFlag(0x0002));
  // Mode 1: deleting Ann deletes her two orders.
  ASSERT_TRUE(s.customer->GoToRecID(1));
  EXPECT_TRUE(s.customer->DeleteRecord());
  // Order 3, which points at Bob, is the one left.
  EXPECT_EQ(1u, s.order->GetRecordCount());
}

TEST_F(ObjectPtrTest, ReopenedPointerIsWrappedWithItsTargetAndMode) {
  // Kept so that the file written by a Shop in its own block, and released at the end of that
  // block, can be opened again.
  const std::string path = Path("a.qdb");
  { Shop s(path, 2); }
  QBX_DataBase db;
  db.Open(path.c_str());
  QBX_BaseObject* order = db.BaseObjectByName("Order");
  QBX_BaseObject* customer = db.BaseObjectByName("Customer");
  // The field objects of the Shop are gone; the cast checks that Open made a new one of the right
  // class.
  auto* p = dynamic_cast<QBX_ObjectPtr*>(order->FieldByName("customer"));
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(customer, p->GetTarget());
  EXPECT_EQ(2u, p->GetDeletionMode());
  EXPECT_EQ(1u, db.GetLinkCount());
  EXPECT_EQ(1, customer->CountLinksTo(order));
  // Order 3 points at Bob, so the 2 read next is a record id, while the 2 above is the deletion
  // mode.
  ASSERT_TRUE(order->GoToRecID(3));
  EXPECT_EQ(2u, p->GetValue());
  // Mode 2 refuses while an order points at the customer.
  ASSERT_TRUE(customer->GoToRecID(2));
  EXPECT_FALSE(customer->DeleteRecord());
}

TEST_F(ObjectPtrTest, SelfPointerIsListedOnceAndTargetsMayGoFirst) {
  QBX_DataBase db;
  auto* node = new QBX_BaseObject("Node");
  // Node is current here, so owner and target are the same object and the link is listed there
  // once.
  auto* parent = new QBX_ObjectPtr("parent", node, 0);
  auto* other = new QBX_BaseObject("Other");
  // Owned by Other but pointing at Node, which brings Node's list to two links.
  auto* back = new QBX_ObjectPtr("back", node, 0);
  EXPECT_EQ(2u, db.GetLinkCount());
  EXPECT_EQ(parent, db.GetLink(1));
  EXPECT_EQ(back, db.GetLink(2));
  EXPECT_EQ(2u, node->GetLinkCount());
  // No records exist yet that could share a target, so the field can become unique here, unlike in
  // the Shop with Ann's two orders.
  parent->SetBranchInfo(1, 1, 0);
  EXPECT_TRUE(parent->TestFlag(0x0002));
  parent->SetBranchInfo(1, 0, 0);
  EXPECT_FALSE(parent->TestFlag(0x0002));
  db.Create(Path("a.qdb").c_str(), 4096, 1);
  // Destroying the target first leaves the pointer without a target.
  db.DeleteBaseObject(node);
  EXPECT_EQ(nullptr, back->GetTarget());
  // The pointer remains in the list of its owner, which was not deleted.
  EXPECT_EQ(1u, other->GetLinkCount());
}

TEST_F(ObjectPtrTest, CreatedPointerFieldOfAnOpenDatabase) {
  QBX_DataBase db;
  db.Create(Path("a.qdb").c_str(), 4096, 1);
  QBX_BaseObject* a = db.CreateBaseObject("A");
  QBX_BaseObject* b = db.CreateBaseObject("B");
  // For type 15 the third argument carries the target object, passed as an integer.
  QBX_Field* f =
      a->CreateField("toB", 15, reinterpret_cast<uintptr_t>(b), 0, nullptr);
  auto* p = dynamic_cast<QBX_ObjectPtr*>(f);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(b, p->GetTarget());
  EXPECT_EQ(1, b->CountLinksTo(a));
  b->AddRecord();
  p->SetValue(1);
  a->AddRecord();
  // Asked from the target b towards the owner a, so the bits are records of A; its first record
  // points at record 1 of B.
  std::unique_ptr<FBL_BitSet> linked(p->GetLinkedSet(b, a));
  ASSERT_NE(nullptr, linked);
  EXPECT_TRUE(linked->GetBit(1));
}

}  // namespace
