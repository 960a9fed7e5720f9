/*
 * Searches small databases with known contents and compares the record numbers found. The fixture
 * derives B from A and shifts their numbering against each other, so an answer in the wrong
 * object's numbers is noticed. The tests cover the combining of groups and conditions, inherited
 * fields, fields of a linked object in both directions, and the list of groups itself.
 */
#include "qbx/objects/OBL_SearchSet.h"

#include <memory>
#include <vector>

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/objects/F_ObjectPTR.h"
#include "qbx/objects/ObjectsTestSupport.h"

namespace {

// Record numbers start at 1, so {0} can stand for a null result and stays distinct from {}, a
// search that found nothing.
std::vector<uint32_t> Ids(const FBL_BitSet* s) {
  std::vector<uint32_t> v;
  if (!s) return {0};  // "no set"
  for (uint32_t i = 1; i <= s->GetBitCount(); ++i)
    if (s->GetBit(i)) v.push_back(i);
  return v;
}

// A(n) <- B(m) of kind 1; B record i has n = i, m = 10 * i (i = 1..4).
class SearchTest : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    db_.Create(Path("q.qdb").c_str(), 4096, 2);
    a_ = MakeObject(db_, "A");
    a_->CreateField("n", kTypeULong, 0, 0, nullptr);
    b_ = MakeObject(db_, "B", a_, 1);
    b_->CreateField("m", kTypeULong, 0, 0, nullptr);
    // Because of this record, B's record i extends A's record i + 1.
    a_->AddRecord();  // an A record no B record extends
    for (uint32_t i = 1; i <= 4; ++i) {
      b_->SetBlank();
      ULong(b_, "n")->PutValue(i);
      ULong(b_, "m")->PutValue(10 * i);
      b_->AddRecord();
    }
  }
  void TearDown() override {
    db_.Close();
    ObjectsTest::TearDown();
  }
  std::vector<uint32_t> Run(OBL_BaseObject* o, OBL_SearchSet& set) {
    std::unique_ptr<FBL_BitSet> r(o->Search(&set));
    return Ids(r.get());
  }

  OBL_DataBase db_;
  OBL_BaseObject* a_ = nullptr;
  OBL_BaseObject* b_ = nullptr;
};

TEST_F(SearchTest, GroupsAreOredAndConditionsAnded) {
  OBL_SearchSet set(b_);
  // The set starts with one group without conditions, which gives no set at all rather than an
  // empty one.
  EXPECT_EQ(Run(b_, set), std::vector<uint32_t>{0});  // nothing to evaluate
  set.Group(1)->SetCondition(b_->FindField("m"), "<= 20");
  auto* second = new OBL_SearchGroup;
  second->SetCondition(b_->FindField("m"), ">= 20 AND <= 30");
  set.AddGroup(second);
  // The first group finds 1 and 2, the second 2 and 3; record 2 is in both and counts once.
  EXPECT_EQ(Run(b_, set), (std::vector<uint32_t>{1, 2, 3}));
  // A condition that matches nothing empties its group, whatever else.
  second->SetCondition(b_->FindField("n"), "99");
  EXPECT_EQ(Run(b_, set), (std::vector<uint32_t>{1, 2}));
  set.Group(1)->SetCondition(b_->FindField("n"), "99");
  // Both groups were evaluated and matched nothing, so the result is an empty set, not null.
  EXPECT_EQ(Run(b_, set), std::vector<uint32_t>{});
  // A copy searches the same.
  OBL_SearchSet copy(set);
  EXPECT_EQ(copy.GroupCount(), 2);
  EXPECT_EQ(Run(b_, copy), std::vector<uint32_t>{});
}

TEST_F(SearchTest, ConditionsOnInheritedFieldsReachTheDerivedRecords) {
  OBL_SearchSet set(b_);
  set.Group(1)->SetCondition(b_->FindField("n"), ">= 2");
  set.Group(1)->SetCondition(b_->FindField("m"), "< 40");
  // B's own records, not A's (A's record 1 extends no B record).
  EXPECT_EQ(Run(b_, set), (std::vector<uint32_t>{2, 3}));
  OBL_SearchSet onA(a_);
  onA.Group(1)->SetCondition(a_->FindField("n"), ">= 2");
  // The same n >= 2 in A's numbering: n = 2, 3, 4 lie in A's records 3, 4, 5.
  EXPECT_EQ(Run(a_, onA), (std::vector<uint32_t>{3, 4, 5}));
}

TEST_F(SearchTest, ConditionsOnALinkedObject) {
  OBL_BaseObject* c = MakeObject(db_, "C");
  auto* p = dynamic_cast<F_ObjectPTR*>(c->CreateField(
      "to", kTypeObjectPtr, reinterpret_cast<uintptr_t>(b_), 0, nullptr));
  ASSERT_NE(p, nullptr);
  c->CreateField("k", kTypeULong, 0, 0, nullptr);
  // C's records 1 to 4 point at B's 1, 3, 3, 4 and have k = 100, 300, 300, 400.
  for (uint32_t target : {1, 3, 3, 4}) {
    c->SetBlank();
    p->PutValue(target);
    ULong(c, "k")->PutValue(target * 100);
    c->AddRecord();
  }
  OBL_SearchSet set(c);
  set.Group(1)->SetCondition(b_->FindField("m"), ">= 30");
  // m >= 30 holds for B's records 3 and 4, which C's records 2, 3 and 4 point at.
  EXPECT_EQ(Run(c, set), (std::vector<uint32_t>{2, 3, 4}));
  set.Group(1)->SetCondition(c->FindField("k"), "< 400");
  EXPECT_EQ(Run(c, set), (std::vector<uint32_t>{2, 3}));
  // From the other side: the B records that C records with k >= 300 name.
  OBL_SearchSet back(b_);
  back.Group(1)->SetCondition(c->FindField("k"), ">= 300");
  // C's records 2, 3 and 4 qualify and name 3, 3 and 4, so B's record 3 is found once.
  EXPECT_EQ(Run(b_, back), (std::vector<uint32_t>{3, 4}));
}

TEST_F(SearchTest, RemovingGroupsKeepsTheListWhole) {
  OBL_SearchSet set(b_);
  auto* g2 = new OBL_SearchGroup;
  auto* g3 = new OBL_SearchGroup;
  set.AddGroup(g2);
  set.AddGroup(g3);
  OBL_SearchGroup* g1 = set.Group(1);
  // Takes out the head, so g2 must become the first group and lose its previous pointer.
  set.RemoveGroup(g1);
  EXPECT_EQ(set.Group(1), g2);
  EXPECT_EQ(g2->previous, nullptr);
  // Takes out the tail, so g2 is now both first and last.
  set.RemoveGroup(g3);
  EXPECT_EQ(set.GroupCount(), 1);
  EXPECT_EQ(g2->next, nullptr);
  EXPECT_EQ(set.GroupIndex(g2), 1);
  OBL_SearchGroup stranger;
  // The group lives on the stack: the set must throw before it gets to deleting it.
  EXPECT_THROW(set.RemoveGroup(&stranger), xFBL_Exception);
  set.RemoveGroup(g2);
  EXPECT_EQ(set.GroupCount(), 0);
  EXPECT_EQ(set.Group(1), nullptr);
  EXPECT_EQ(Run(b_, set), std::vector<uint32_t>{0});
  // Adding to an emptied list has to set its first and last group anew.
  set.AddGroup(new OBL_SearchGroup);
  EXPECT_EQ(set.GroupCount(), 1);
}

}  // namespace
