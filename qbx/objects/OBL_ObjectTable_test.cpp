#include "qbx/objects/OBL_ObjectTable.h"

#include "qbx/objects/ObjectsTestSupport.h"
#include "qbx/tables/BF_BLOB.h"
#include "qbx/tables/BF_TablePTR.h"

namespace {

class ObjectTableTest : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    db_.Create(Path("t.qdb").c_str(), 4096, 2);
  }
  void TearDown() override {
    db_.Close();
    ObjectsTest::TearDown();
  }
  OBL_DataBase db_;
};

TEST_F(ObjectTableTest, ChangeTypeDefaultsAndKeepsTheColumnsPlace) {
  OBL_BaseObject* o = MakeObject(db_, "A");
  FBL_BaseField* n = o->CreateField("n", kTypeULong, 0, 0, nullptr);
  FBL_BaseField* m = o->CreateField("m", kTypeULong, 0, 0, nullptr);
  ULong(o, "n")->PutValue(7);
  o->AddRecord();
  OBL_ObjectTable* t = o->OwnTable();
  EXPECT_EQ(t->ChangeType(n, kTypeULong, 0), n);  // same type: unchanged
  FBL_BaseField* s = t->ChangeType(n, kTypeString, 0);
  EXPECT_EQ(t->FieldAt(2), s);
  EXPECT_EQ(static_cast<BF_STRING*>(s)->MaxLength(), 20);
  FBL_BaseField* b = t->ChangeType(m, kTypeBLOB, 0);
  EXPECT_EQ(static_cast<BF_BLOB*>(b)->SegmentSize(), 10240u);
  EXPECT_EQ(b->Descriptor()->Type(), kTypeBLOB);
  ASSERT_TRUE(t->FirstRecord());
  EXPECT_STREQ(static_cast<BF_STRING*>(s)->GetString(), "7");
}

TEST_F(ObjectTableTest, ACopyWithoutAChildKeepsTheSystemFieldsItHas) {
  OBL_BaseObject* a = MakeObject(db_, "A");
  OBL_BaseObject* b = MakeObject(db_, "B", a, 1);
  b->CreateField("x", kTypeULong, 0, 0, nullptr);
  std::unique_ptr<OBL_ObjectTable> copy(b->OwnTable()->CopyForChild(nullptr));
  EXPECT_EQ(copy->SystemFieldCount(), 2);
  EXPECT_NE(copy->RecIDField(), nullptr);
  EXPECT_EQ(copy->TablePtrField()->Descriptor(),
            b->OwnTable()->TablePtrField()->Descriptor());
  EXPECT_EQ(copy->FieldCount(), 3u);
  EXPECT_EQ(copy->TableFileId(), b->OwnTable()->TableFileId());
  EXPECT_EQ(b->TableCount(), 2u);  // not entered into B's chain
}

}  // namespace
