#include "qbx/tables/BF_VarChar.h"

#include <memory>
#include <string>

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_EmbededFile.h"
#include "qbx/foundation/FBL_VarCharFile.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/FBL_FieldFactory.h"
#include "qbx/tables/FBL_SecondaryIndex.h"
#include "qbx/tables/TablesTestSupport.h"

namespace {

class VarCharTest : public TableFixture {
 protected:
  void SetUp() override {
    FBL_InstallIndexFactory();
    TableFixture::SetUp();
  }
  void Add(BF_VarChar* v, const char* text) {
    v->PutString(text);
    if (v->Descriptor()->Index())
      v->IndexInsert(table_->LastRecordId() + 1, nullptr, nullptr, false);
    table_->AddRecord(false);
  }
  std::string At(BF_VarChar* v, uint32_t id) {
    EXPECT_TRUE(table_->GoToRecord(id));
    return v->GetString();
  }
};

}  // namespace

TEST_F(VarCharTest, ValuesKeepTheirOwnLengths) {
  BF_VarChar* v = Attach(new BF_VarChar("v", 20, kFieldNullable));
  table_->Init();
  EXPECT_EQ(v->Type(), kTypeVarChar);
  Add(v, "");
  Add(v, "abcdefghijklmnopqrst");
  Add(v, "third");
  FBL_VarCharFile* file = v->VarCharFile();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->RecordCount(), 3u);
  EXPECT_EQ(At(v, 1), "");
  EXPECT_EQ(At(v, 2), "abcdefghijklmnopqrst");

  ASSERT_TRUE(table_->GoToRecord(2));
  table_->DeleteRecord(true);
  EXPECT_EQ(At(v, 3), "third");
  // A deleted record keeps its value until a flush has written its cleared
  // bit, and an empty one from then on.
  char out[32];
  EXPECT_EQ(v->ReadRecord(2, out), 20u);
  table_->Flush();
  EXPECT_EQ(v->ReadRecord(2, out), 0u);

  v->SetNull(true);
  table_->AddRecord(false);
  EXPECT_TRUE(v->IsNull());
  EXPECT_EQ(v->ReadRecordSized(3, out, 3),
            2u);  // at most count - 1 bytes and a NUL
  // A deleted NULL keeps its flag until the flush as well: NULL searches
  // find only the records there are, before it and after it.
  const uint32_t null = table_->CurrentRecord();
  table_->DeleteRecord(true);
  for (const char* when : {"before the flush", "after it"}) {
    SCOPED_TRACE(when);
    std::unique_ptr<FBL_BitSet> nulls(v->FindNulls());
    ASSERT_NE(nulls, nullptr);
    EXPECT_FALSE(null <= nulls->GetBitCount() && nulls->GetBit(null));
    EXPECT_EQ(nulls->Count(), 0u);
    table_->Flush();
  }
}

TEST_F(VarCharTest, MaximumLengthChangesCutAndDropTheIndex) {
  BF_VarChar* v = Attach(new BF_VarChar("v", 30, kFieldIndexed));
  table_->Init();
  Add(v, "abcdefghijklmnopqrstuvwxyz");
  Add(v, "short");
  ASSERT_TRUE(v->Descriptor()->Index()->Exists());
  v->SetMaxLength(10);
  EXPECT_EQ(At(v, 1), "abcdefghij");
  EXPECT_EQ(At(v, 2), "short");
  EXPECT_FALSE(v->Descriptor()->Index() && v->Descriptor()->Index()->Exists());
  v->SetMaxLength(30);
  EXPECT_EQ(At(v, 1), "abcdefghij");
  // The rewritten files carry their real kinds again.
  EXPECT_EQ(FBL_FileIdKind(v->Descriptor()->Column()->GetId()), 3);
  EXPECT_EQ(FBL_FileIdKind(v->Descriptor()->BlobFile()->GetId()), 12);
  EXPECT_EQ(At(v, 2), "short");
}

TEST_F(VarCharTest, LongColumnConvertsToDecimalTexts) {
  BF_LONG* n = Attach(new BF_LONG("n"));
  table_->Init();
  for (int32_t x : {7, -42, 123456}) {
    n->PutValue(x);
    table_->AddRecord(false);
  }
  std::unique_ptr<BF_VarChar> v(new BF_VarChar("n", 20, 0));
  v->ConvertFrom(n, false);
  char out[32];
  EXPECT_EQ(v->ReadRecord(2, out), 3u);
  EXPECT_STREQ(out, "-42");
  EXPECT_EQ(v->ReadRecord(3, out), 6u);
  EXPECT_EQ(n->Descriptor()->Column(), nullptr);  // the old column is gone
  FBL_RegisterTextFieldMakers();
  std::unique_ptr<FBL_BaseField> made(CreateFieldOfType("m", kTypeVarChar));
  EXPECT_EQ(made->ValueWidth(), 21u);
}
