// Calculated (method) fields through the method engine seam.
#include <cstring>
#include <memory>

#include "qbx/foundation/FBL_Exception.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/FBL_MethodEngine.h"
#include "qbx/tables/TablesTestSupport.h"

// Stand-in for the object layer's compiled formula.
class OBL_Item {
 public:
  explicit OBL_Item(int k) : kind(k) {}
  int kind;  // 0: the placeholder; 1: "id * 10"
};

namespace {

// Accepts only the formula "id * 10" and throws 608 for other text, so the tests can reach both a
// good and a failed compile.
class TenTimesEngine : public FBL_MethodEngine {
 public:
  OBL_Item* Compile(const char* text, OBL_BaseObject*) override {
    // Counted before the check, so an attempt that throws counts too.
    ++compiles;
    if (std::strcmp(text, "id * 10") != 0) throw xFBL_Exception(608);
    return new OBL_Item(1);
  }
  // A new item per call, because Delete frees what it is given; a shared placeholder would be
  // freed twice.
  OBL_Item* Fallback() override { return new OBL_Item(0); }
  void Delete(OBL_Item* item) override { delete item; }
  int64_t EvaluateInteger(OBL_Item* item, uint32_t id, bool& isNull) override {
    isNull = item->kind == 0;
    return isNull ? 0 : int64_t(id) * 10;
  }
  double EvaluateDouble(OBL_Item* item, uint32_t id, bool& isNull) override {
    return double(EvaluateInteger(item, id, isNull));
  }
  bool UsesChangedField(OBL_Item*) override { return true; }
  int compiles = 0;
};

class MethodTest : public TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    FBL_SetMethodEngine(&engine_);
  }
  void TearDown() override {
    // The base goes first, while the engine is still installed: a descriptor that dies there gives
    // its compiled item back through it.
    TableFixture::TearDown();
    FBL_SetMethodEngine(nullptr);
  }
  TenTimesEngine engine_;
  int ownerDummy_ = 0;
  OBL_BaseObject* Owner() {
    // TenTimesEngine ignores the owner, so a non-null address is enough; it must not be used as a
    // real object.
    return reinterpret_cast<OBL_BaseObject*>(&ownerDummy_);
  }
};

}  // namespace

TEST_F(MethodTest, ValueIsComputedPerRecord) {
  auto* method = new BF_LONG("m");
  method->SetOwnerObject(Owner());
  method->SetMethodText("id * 10", false);
  EXPECT_EQ(method->GetFlags() & (kFieldMethod | kFieldStored), kFieldMethod);
  EXPECT_EQ(engine_.compiles, 1);
  Attach(new BF_LONG("stored"));
  Attach(method);
  EXPECT_EQ(method->Descriptor()->Column(), nullptr);
  table_->Init();
  for (int i = 0; i < 3; ++i) table_->AddRecord(false);

  ASSERT_TRUE(table_->GoToRecord(2));
  char text[16];
  method->GetText(text, sizeof text);
  EXPECT_STREQ(text, "20");
  // Cleared first, so that a true flag afterwards can only come from RecomputeChanged.
  method->SetChanged(false);
  method->RecomputeChanged();
  EXPECT_TRUE(method->ChangedFlag());

  // The same text again compiles nothing; a bad one keeps the placeholder,
  // which reads as NULL, and the error stays inside SetMethodText.
  method->SetMethodText("ID * 10", false);
  // The texts differ in letter case only. Had "ID * 10" reached Compile, the count would be 2, and
  // strcmp would have refused it.
  EXPECT_EQ(engine_.compiles, 1);
  EXPECT_NO_THROW(method->SetMethodText("nonsense", false));
  method->GetText(text, sizeof text);
  EXPECT_STREQ(text, "");
  EXPECT_THROW(method->CompileMethod(), xFBL_Exception);
}

TEST_F(MethodTest, AStoredFieldWithFilesStaysStored) {
  // Attached before it gets a formula, the reverse of the test above; SetMethodText then neither
  // sets kFieldMethod nor calls the engine.
  BF_LONG* stored = Attach(new BF_LONG("s"));
  stored->SetOwnerObject(Owner());
  stored->SetMethodText("id * 10", false);
  EXPECT_EQ(stored->GetFlags() & kFieldMethod, 0);
  EXPECT_EQ(engine_.compiles, 0);
}
