#include "qbx/objects/OBL_BaseObject.h"

#include <memory>

#include "qbx/objects/ObjectsTestSupport.h"
#include "qbx/tables/BF_TablePTR.h"
#include "qbx/tables/F_ID.h"

namespace {

class BaseObjectTest : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    db_.Create(Path("b.qdb").c_str(), 4096, 3);
  }
  void TearDown() override {
    db_.Close();
    ObjectsTest::TearDown();
  }
  OBL_DataBase db_;
};

TEST_F(BaseObjectTest, NamesAndIds) {
  OBL_BaseObject* a = OBL_BaseObject::Create(&db_, nullptr, nullptr, 0, false);
  OBL_BaseObject* t = OBL_BaseObject::Create(&db_, nullptr, nullptr, 0, true);
  EXPECT_EQ(a->Id(), 1);
  EXPECT_STREQ(a->Name(), "Object 1");
  EXPECT_EQ(t->Id(), -1);
  EXPECT_STREQ(t->Name(), "Object -1");
  EXPECT_EQ(db_.FindBaseObject("OBJECT 1"), a);
  EXPECT_EQ(db_.NextObjectId(), 3);
  EXPECT_EQ(db_.NextTempObjectId(), -2);
}

}  // namespace
