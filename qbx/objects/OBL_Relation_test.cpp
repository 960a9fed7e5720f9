/*
 * Runs a two-branch relation against a real database file, checking each pair from both sides.
 * SetUp makes A and B with their records, and Relate adds the relation and saves the schema so
 * that a later Open can find it. Tests that close the database look A and B up again and fetch the
 * relation through Stored(), because they work on what was loaded from disk, not on the objects
 * built before.
 */
#include "qbx/objects/OBL_Relation.h"

#include <memory>

#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_EmbededFile.h"
#include "qbx/objects/F_ObjectPTR.h"
#include "qbx/objects/ObjectsTestSupport.h"
#include "qbx/tables/FBL_SecondaryIndex.h"

namespace {

// A (3 records) and B (8 records) related by "R".
class RelationTest : public ObjectsTest {
 protected:
  void SetUp() override {
    // The base set-up comes first: Path() builds on the directory it makes.
    ObjectsTest::SetUp();
    db_.Create(Path("r.qdb").c_str(), 4096, 3);
    a_ = MakeObject(db_, "A");
    b_ = MakeObject(db_, "B");
    for (int i = 0; i < 3; ++i) a_->AddRecord();
    for (int i = 0; i < 8; ++i) b_->AddRecord();
  }
  void TearDown() override {
    // The database is closed before the base class deletes the directory its files lie in.
    db_.Close();
    ObjectsTest::TearDown();
  }
  // Only A's branch is configurable: oneA makes it a "one" side and valueA is what deleting an A
  // record does to its B records. B is always a "many" side with value 0.
  OBL_BinRelation* Relate(uint16_t oneA, uint32_t valueA) {
    auto* r = new OBL_BinRelation(&db_, "R");
    r->AddBranch(a_, oneA, valueA, false);
    r->AddBranch(b_, 0, 0, false);
    r->AfterRead();
    db_.SaveSchema();
    return r;
  }
  void Reopen() {
    db_.Close();
    db_.Open(Path("r.qdb").c_str());
    a_ = db_.FindBaseObject("A");
    b_ = db_.FindBaseObject("B");
  }
  // Asks for "r" although the relation is named "R", so it also relies on link names matching
  // without regard to case. The result is null when the link is absent or of another type.
  OBL_BinRelation* Stored() {
    return dynamic_cast<OBL_BinRelation*>(db_.FindLink("r"));
  }

  OBL_DataBase db_;
  OBL_BaseObject* a_ = nullptr;
  OBL_BaseObject* b_ = nullptr;
};

TEST_F(RelationTest, PairsAreLinkedOnceAndOneSidesRefuseMore) {
  OBL_BinRelation* r = Relate(0, 0);
  EXPECT_TRUE(r->Link({1, 7}));
  EXPECT_FALSE(r->Link({1, 7}));
  EXPECT_EQ(r->CountLinked(a_, 1, b_), 1u);
  EXPECT_EQ(r->CountLinked(b_, 7, a_), 1u);
  EXPECT_TRUE(r->Link({2, 7}));  // many on both sides
  EXPECT_EQ(r->CountLinked(b_, 7, a_), 2u);
  // Leaves record 7 of B with a single A record, so the stored pairs already fit the rule when A
  // becomes a "one" side.
  r->Unlink({2, 7});
  EXPECT_EQ(r->CountLinked(b_, 7, a_), 1u);
  // A becomes a "one" side: record 7 of B has its A record already.
  r->SetBranch(1, 1, 0);
  EXPECT_FALSE(r->Link({2, 7}));
  // Still allowed: B is a "many" side, so record 1 of A may have both 7 and 8.
  EXPECT_TRUE(r->Link({1, 8}));
  std::unique_ptr<FBL_ArraySet> linked(r->LinkedRecords(a_, 1, b_));
  EXPECT_EQ(linked->Count(), 2u);  // the pairs survived the change
  EXPECT_EQ(a_->CountLinksWith(b_), 1);
}

TEST_F(RelationTest, DeletingRecordsUnlinksAndCascadesByTheBranchValue) {
  OBL_BinRelation* r = Relate(0, 1);  // deleting an A record deletes its Bs
  EXPECT_TRUE(r->Link({1, 2}));
  EXPECT_TRUE(r->Link({1, 3}));
  EXPECT_TRUE(r->Link({2, 4}));
  ASSERT_TRUE(b_->GoToRecord(4));
  EXPECT_TRUE(b_->DeleteRecord());  // B's value is 0: A stays
  EXPECT_EQ(a_->RecordCount(), 3u);
  // The pair {2, 4} went with B's record 4, although A's record 2 stayed.
  EXPECT_EQ(r->CountLinked(a_, 2, b_), 0u);
  ASSERT_TRUE(a_->GoToRecord(1));
  EXPECT_TRUE(a_->DeleteRecord());
  // 8 records, less record 4 deleted directly, less 2 and 3 by the cascade, leaves 5.
  EXPECT_EQ(b_->RecordCount(), 5u);  // 2 and 3 went with A's record 1
  EXPECT_EQ(r->CountLinked(b_, 2, a_), 0u);
  EXPECT_TRUE(r->IsEmpty());
}

TEST_F(RelationTest, DroppingNeedsAnEmptyRelationAndDeletingAllEmptiesIt) {
  OBL_BinRelation* r = Relate(0, 0);
  EXPECT_TRUE(r->Link({3, 5}));
  // Caught by hand rather than with EXPECT_THROW so that the error code can be checked;
  // ADD_FAILURE is reached only if Drop returns normally.
  try {
    r->Drop();
    ADD_FAILURE();
  } catch (const xFBL_Exception& e) {
    EXPECT_EQ(e.GetCode(), 551);
  }
  // A refused drop must leave the pair in place.
  EXPECT_EQ(r->CountLinked(a_, 3, b_), 1u);
  // Deleting every A record takes the pairs: ids used again start bare.
  a_->DeleteAllRecords();
  EXPECT_TRUE(r->IsEmpty());
  a_->AddRecord();
  EXPECT_EQ(r->CountLinked(a_, 1, b_), 0u);
  // Shows that the index is there before the drop, so that its absence afterwards means something.
  const bool existed = r->BranchA()->index->Exists();
  EXPECT_TRUE(existed);
  FBL_SecondaryIndex* ia = r->BranchA()->index;
  r->Drop();
  EXPECT_EQ(db_.LinkCount(), 0u);
  EXPECT_EQ(a_->LinkCount(), 0u);
  (void)ia;
  // After Drop the index file is looked for by its id in the container, not through the relation.
  FBL_EmbededFile fileA(db_.IndexContainer(false),
                        FBL_FileIdNumber(a_->OwnTable()->TableFileId()),
                        FBL_FileIdHighHalf(4, 12));
  EXPECT_FALSE(fileA.Exists());
}

TEST_F(RelationTest, StoredRelationsComeBackAndKeepClearOfFieldIndexes) {
  // A has an indexed field at position 12 of its table (RecID is 1).
  for (char name[] = "fa"; name[1] <= 'k'; ++name[1])
    a_->CreateField(name, kTypeULong, 0, 0, nullptr);
  // The loop makes "fa" to "fk", 11 fields at positions 2 to 12, so this is "fk". Its position
  // equals the 12 in the id of A's pair file, FBL_FileIdHighHalf(4, 12), which is where the two
  // indexes could be confused.
  FBL_BaseField* f12 = a_->OwnTable()->FieldAt(12);
  f12->SetFlags(kFieldIndexed, true);
  OBL_BinRelation* r = Relate(0, 0);
  EXPECT_EQ(r->IndexKind(), 4);
  EXPECT_TRUE(r->Link({1, 6}));
  EXPECT_TRUE(r->Link({2, 6}));
  Reopen();
  OBL_BinRelation* again = Stored();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->BranchObject(1), a_);
  EXPECT_EQ(again->CountLinked(b_, 6, a_), 2u);
  EXPECT_EQ(db_.LinkCount(), 1u);
  // The field's own index still answers for the field alone.
  FBL_BaseField* field = a_->OwnTable()->FieldAt(12);
  uint32_t zero = 0;
  std::unique_ptr<FBL_BitSet> hits(field->FindValue(&zero));
  // All three A records hold 0 here, since nothing ever set the field.
  EXPECT_EQ(hits->Count(), 3u);
}

TEST_F(RelationTest, FilesOfOlderKernelsAndALostIndexFile) {
  OBL_BinRelation* r = Relate(0, 0);
  EXPECT_TRUE(r->Link({1, 2}));
  EXPECT_TRUE(r->Link({3, 2}));
  // Both file numbers are read while the tables are at hand, because the raw access below works
  // without the object layer.
  const uint32_t na = FBL_FileIdNumber(a_->OwnTable()->TableFileId());
  const uint32_t nb = FBL_FileIdNumber(b_->OwnTable()->TableFileId());
  db_.Close();
  {
    // Give both files the ids an older kernel used (kind 5).
    FBL_DataBase raw;
    raw.Open(Path("r.qdb").c_str());
    {
      // The inner block ends the lives of both file objects before raw is closed.
      FBL_EmbededFile fa(raw.IndexContainer(false), na,
                         FBL_FileIdHighHalf(4, 12));
      FBL_EmbededFile fb(raw.IndexContainer(false), nb,
                         FBL_FileIdHighHalf(4, 21));
      // Only the kind changes, from 4 to 5; the table number and the 12 or 21 stay.
      ASSERT_TRUE(fa.ChangeId(FBL_MakeFileId(na, FBL_FileIdHighHalf(5, 12))));
      ASSERT_TRUE(fb.ChangeId(FBL_MakeFileId(nb, FBL_FileIdHighHalf(5, 21))));
    }
    raw.Close();
  }
  db_.Open(Path("r.qdb").c_str());
  a_ = db_.FindBaseObject("A");
  b_ = db_.FindBaseObject("B");
  ASSERT_NE(Stored(), nullptr);
  // The kind follows the files found on disk, so the pairs stay readable under the old ids.
  EXPECT_EQ(Stored()->IndexKind(), 5);
  EXPECT_EQ(Stored()->CountLinked(b_, 2, a_), 2u);
  // B's file lost: made again from A's.
  db_.Close();
  {
    FBL_DataBase raw;
    raw.Open(Path("r.qdb").c_str());
    FBL_EmbededFile(raw.IndexContainer(false), nb, FBL_FileIdHighHalf(5, 21))
        .Delete();
    raw.Close();
  }
  // Reopen closes db_ once more although it is closed already, so a second Close has to be
  // harmless.
  Reopen();
  // Pairs {1, 2} and {3, 2} give B's record 2 two partners, which only the rebuilt file of B can
  // answer from this side.
  EXPECT_EQ(Stored()->CountLinked(b_, 2, a_), 2u);
  EXPECT_EQ(Stored()->CountLinked(a_, 3, b_), 1u);
}

TEST_F(RelationTest, AfterALoadPointerLinksComeBeforeRelations) {
  // Made before the pointer fields so that it is first in the registry; the reload then has an
  // order to change.
  Relate(0, 0);
  b_->CreateField("toA", kTypeObjectPtr, reinterpret_cast<uintptr_t>(a_), 0,
                  nullptr);
  a_->CreateField("toB", kTypeObjectPtr, reinterpret_cast<uintptr_t>(b_), 0,
                  nullptr);
  db_.SaveSchema();
  ASSERT_EQ(db_.LinkCount(), 3u);
  EXPECT_STREQ(db_.LinkAt(1)->Name(), "R");  // registry order before
  Reopen();
  ASSERT_EQ(db_.LinkCount(), 3u);
  EXPECT_STREQ(db_.LinkAt(1)->Name(), "toB");  // A's fields are read first
  EXPECT_STREQ(db_.LinkAt(2)->Name(), "toA");
  EXPECT_STREQ(db_.LinkAt(3)->Name(), "R");
  EXPECT_EQ(a_->CountLinksWith(b_), 3);
  // Target() must be the A found after reopening, which shows that the pointer was bound again on
  // load.
  EXPECT_EQ(dynamic_cast<F_ObjectPTR*>(db_.LinkAt(2))->Target(), a_);
}

}  // namespace
