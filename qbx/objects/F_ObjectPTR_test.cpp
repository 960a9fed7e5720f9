/*
 * Runs the object-pointer field against a database file on disk: what a delete of target records
 * does in the three modes, how the field answers as a link from either end, and what becomes of
 * stored pointers when the target changes, is dropped or the file is reopened. The fixture makes
 * two base objects; the tests create the pointer in one, aim it at the other, fill both and read
 * the pointers back by walking the owner's records. Records are named by literal ids, which count
 * from 1 in the order of insertion, so the filling order matters to the expected values.
 */
#include "qbx/objects/F_ObjectPTR.h"

#include <memory>

#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/objects/ObjectsTestSupport.h"

namespace {

// People, and Cars whose "driver" points at a person.
class ObjectPtrTest : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    db_.Create(Path("p.qdb").c_str(), 4096, 3);
    people_ = MakeObject(db_, "People");
    people_->CreateField("name", kTypeString, 20, 0, nullptr);
    cars_ = MakeObject(db_, "Cars");
  }
  void TearDown() override {
    db_.Close();
    ObjectsTest::TearDown();
  }

  F_ObjectPTR* MakePointer(uint32_t mode) {
    // The target travels as an integer and the mode as the second parameter. A refused creation
    // and a field of another class both end as null here.
    auto* p = dynamic_cast<F_ObjectPTR*>(cars_->CreateField(
        "driver", kTypeObjectPtr, reinterpret_cast<uintptr_t>(people_), mode,
        nullptr));
    db_.SaveSchema();
    return p;
  }
  // People 1..3, cars 1..4 pointing at 1, 1, 2, 0.
  void Fill(F_ObjectPTR* p) {
    for (const char* n : {"Ann", "Bob", "Cy"}) {
      // Clears what the previous record left in the field buffers, so that only the values put
      // below are stored.
      people_->SetBlank();
      String(people_, "name")->PutString(n);
      people_->AddRecord();
    }
    // Person 1 gets two cars, person 2 one and person 3 none, and car 4 points nowhere, so a wrong
    // side or a wrong id shows up as a different count.
    for (uint32_t target : {1, 1, 2, 0}) {
      cars_->SetBlank();
      p->PutValue(target);
      cars_->AddRecord();
    }
  }
  std::vector<uint32_t> Pointers(F_ObjectPTR* p) {
    std::vector<uint32_t> v;
    // The walk moves the cars' current record, so a test that needs a certain car must go to it
    // again afterwards.
    for (bool ok = cars_->FirstRecord(); ok; ok = cars_->NextRecord())
      v.push_back(p->GetValue());
    return v;
  }
  bool DeletePerson(uint32_t id) {
    // DeleteRecord acts on the current record, hence the move first.
    EXPECT_TRUE(people_->GoToRecord(id));
    return people_->DeleteRecord();
  }

  OBL_DataBase db_;
  OBL_BaseObject* people_ = nullptr;
  OBL_BaseObject* cars_ = nullptr;
};

TEST_F(ObjectPtrTest, TheThreeDeletionModes) {
  {
    F_ObjectPTR* p = MakePointer(0);  // clear the pointers
    Fill(p);
    EXPECT_TRUE(DeletePerson(1));
    // Cars 1 and 2 pointed at person 1 and now hold 0; car 3 keeps its 2, because a delete does
    // not renumber the other people.
    EXPECT_EQ(Pointers(p), (std::vector<uint32_t>{0, 0, 2, 0}));
    // The name must be free again before the next mode is tried, since CreateField returns null
    // for a name in use.
    cars_->DeleteField(p);
  }
  {
    F_ObjectPTR* p = MakePointer(1);  // delete the pointing records
    for (uint32_t id = 1; id <= 4; ++id) {
      ASSERT_TRUE(cars_->GoToRecord(id));
      // Cars 1 to 3 point at person 2 and car 4 at nobody, so the cascade leaves one car, with
      // pointer 0.
      p->PutValue(id == 4 ? 0 : 2);
      cars_->UpdateRecord();
    }
    EXPECT_TRUE(DeletePerson(2));
    EXPECT_EQ(Pointers(p), (std::vector<uint32_t>{0}));
    cars_->DeleteField(p);
  }
  F_ObjectPTR* p = MakePointer(2);  // refuse while pointed at
  ASSERT_TRUE(cars_->FirstRecord());
  // People 1 and 2 are gone by now, so person 3 is the last one and the refused delete must leave
  // a count of 1.
  p->PutValue(3);
  cars_->UpdateRecord();
  EXPECT_FALSE(DeletePerson(3));
  EXPECT_EQ(people_->RecordCount(), 1u);
  // With the pointer cleared and stored, nothing points at person 3 and the same delete succeeds.
  p->PutValue(0);
  cars_->UpdateRecord();
  EXPECT_TRUE(DeletePerson(3));
  EXPECT_EQ(people_->RecordCount(), 0u);
}

TEST_F(ObjectPtrTest, DeletingAllTargetRecordsHonoursTheMode) {
  F_ObjectPTR* p = MakePointer(2);
  Fill(p);
  try {
    // The links are asked before anything is truncated, so the exception must leave the three
    // people in place.
    people_->DeleteAllRecords();
    ADD_FAILURE();
  } catch (const xFBL_Exception& e) {
    EXPECT_EQ(e.GetCode(), 501);
  }
  EXPECT_EQ(people_->RecordCount(), 3u);
  p->SetDeletionMode(0, true);
  people_->DeleteAllRecords();
  EXPECT_EQ(people_->RecordCount(), 0u);
  EXPECT_EQ(Pointers(p), (std::vector<uint32_t>{0, 0, 0, 0}));
}

TEST_F(ObjectPtrTest, BranchesCountsAndLinking) {
  F_ObjectPTR* p = MakePointer(0);
  Fill(p);
  EXPECT_EQ(p->BranchObject(1), cars_);
  EXPECT_EQ(p->BranchObject(2), people_);
  EXPECT_TRUE(p->Connects(people_, cars_));
  EXPECT_EQ(people_->CountLinksWith(cars_), 1);
  // Seen from a car the count is 1 or 0, as a car holds one pointer; seen from a person it is the
  // number of cars pointing there.
  EXPECT_EQ(p->CountLinked(cars_, 1, people_), 1u);
  EXPECT_EQ(p->CountLinked(cars_, 4, people_), 0u);
  EXPECT_EQ(p->CountLinked(people_, 1, cars_), 2u);
  std::unique_ptr<FBL_ArraySet> pointing(p->LinkedRecords(people_, 1, cars_));
  ASSERT_NE(pointing, nullptr);
  EXPECT_EQ(pointing->Count(), 2u);
  std::unique_ptr<FBL_ArraySet> pointed(p->LinkedRecords(cars_, 3, people_));
  ASSERT_NE(pointed, nullptr);
  EXPECT_EQ((*pointed)[0], 2u);
  // A pointer of 0 gives null, not an empty set.
  EXPECT_EQ(p->LinkedRecords(cars_, 4, people_), nullptr);
  std::unique_ptr<FBL_BitSet> all(p->AllLinkedRecords(cars_, people_));
  EXPECT_TRUE(all->GetBit(1));
  EXPECT_TRUE(all->GetBit(2));
  EXPECT_FALSE(all->GetBit(3));

  // A unique pointer refuses a second owner record for one target. (A
  // unique field takes no two equal values, 0 included.)
  uint16_t one = 9;
  // Both start at 9, a value no check expects, so the checks prove that BranchInfo wrote them.
  uint32_t value = 9;
  p->BranchInfo(1, one, value);
  EXPECT_EQ(one, 0);
  // The stored pointers 1, 1, 2, 0 hold a duplicate, so the cars must go before the field can
  // become unique.
  cars_->DeleteAllRecords();
  p->SetBranch(1, 1, 0);
  p->BranchInfo(1, one, value);
  EXPECT_EQ(one, 1);
  EXPECT_EQ(value, 0u);
  p->BranchInfo(2, one, value);
  EXPECT_EQ(value, 0u);  // the deletion mode
  for (uint32_t target : {1, 2}) {
    p->PutValue(target);
    cars_->AddRecord();
  }
  // The pair names the owner record first: car 1 takes person 3, and car 2 is then turned away
  // because 3 is taken.
  EXPECT_TRUE(p->Link({1, 3}));
  EXPECT_FALSE(p->Link({2, 3}));
  EXPECT_EQ(p->CountLinked(people_, 3, cars_), 1u);
}

TEST_F(ObjectPtrTest, ANewTargetClearsThePointersAndTheFirstDoesNot) {
  F_ObjectPTR* p = MakePointer(0);
  Fill(p);
  EXPECT_EQ(Pointers(p), (std::vector<uint32_t>{1, 1, 2, 0}));
  OBL_BaseObject* others = MakeObject(db_, "Others");
  p->SetTarget(others, true);
  EXPECT_EQ(Pointers(p), (std::vector<uint32_t>{0, 0, 0, 0}));
  // The link has left the old target's list and entered the new one's.
  EXPECT_EQ(people_->CountLinksWith(cars_), 0);
  EXPECT_EQ(others->CountLinksWith(cars_), 1);

  // A pointer at its own object is in that object's list once.
  F_ObjectPTR* self = dynamic_cast<F_ObjectPTR*>(cars_->CreateField(
      "next", kTypeObjectPtr, reinterpret_cast<uintptr_t>(cars_), 0, nullptr));
  ASSERT_NE(self, nullptr);
  uint32_t listed = 0;
  for (uint32_t i = 1; i <= cars_->LinkCount(); ++i)
    listed += cars_->LinkAt(i) == self;
  EXPECT_EQ(listed, 1u);
  EXPECT_TRUE(self->Connects(cars_, cars_));
}

TEST_F(ObjectPtrTest, TheLinkRecordAndItsRoundTrip) {
  F_ObjectPTR* p = MakePointer(1);
  Fill(p);
  Bytes b;
  // Two objects follow, in the order WriteDescription gives: name, id, parent name, kind, abstract
  // flag, field count, fields, child count.
  b.U32(2);
  b.Str("People").U32(1).Str("").U16(0).U16(0).U32(1);
  b.Str("name").U8(kTypeString).U16(kFieldStored).U16(20).U16(0xFFFF);
  b.U32(0);
  b.Str("Cars").U32(2).Str("").U16(0).U16(0).U32(1);
  b.Str("driver").U8(kTypeObjectPtr).U16(p->GetFlags()).U32(0);
  b.U32(1).U8(0).Str("driver").Str("Cars").Str("People").U16(1).U16(0);
  EXPECT_EQ(SchemaBytes(db_), b.Get());
  db_.Close();
  db_.Open(Path("p.qdb").c_str());
  ASSERT_EQ(db_.LinkCount(), 1u);
  F_ObjectPTR* again = dynamic_cast<F_ObjectPTR*>(db_.LinkAt(1));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Target(), db_.FindBaseObject("People"));
  EXPECT_EQ(again->DeletionMode(), 1u);
  OBL_BaseObject* cars = db_.FindBaseObject("Cars");
  EXPECT_EQ(cars->FindLinkByName("driver"), again);
  // Link names compare with case, unlike field names.
  EXPECT_EQ(cars->FindLinkByName("DRIVER"), nullptr);
  std::vector<uint32_t> v;
  for (bool ok = cars->FirstRecord(); ok; ok = cars->NextRecord())
    v.push_back(again->GetValue());
  EXPECT_EQ(v, (std::vector<uint32_t>{1, 1, 2, 0}));
}

TEST_F(ObjectPtrTest, DroppingTheTargetAndDestroyingInAnyOrder) {
  F_ObjectPTR* p = MakePointer(0);
  Fill(p);
  // Drop first deletes the people, which in mode 0 clears the cars' pointers, and then destroys
  // the object; people_ must not be used after this.
  people_->Drop();
  EXPECT_EQ(p->Target(), nullptr);
  EXPECT_EQ(Pointers(p), (std::vector<uint32_t>{0, 0, 0, 0}));
  // A target destroyed before its pointer field is forgotten by it.
  OBL_BaseObject* t = MakeObject(db_, "T");
  p->SetTarget(t, true);
  // A plain delete skips the steps of Drop; the destructor alone has to make the field forget its
  // target.
  delete t;
  EXPECT_EQ(p->Target(), nullptr);
  // A derived copy of the field is a temporary link aimed at the target.
  OBL_BaseObject* trucks = MakeObject(db_, "Trucks", cars_, 1);
  F_ObjectPTR* copy = dynamic_cast<F_ObjectPTR*>(trucks->FindField("driver"));
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->IsTemporary());
  // The copy in Trucks stays out of the registry, so only the original counts.
  EXPECT_EQ(db_.LinkCount(), 1u);
}

}  // namespace
