/*
 * Checks the record-id field against a real table: searches by equality, range and comparison,
 * before and after a record is deleted, and the value that follows the table's position. A last
 * test covers the flags, text scanning and unsigned comparison of the table pointer field, which
 * needs no table.
 */
#include "qbx/tables/F_ID.h"

#include <memory>

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_EmbededFile.h"
#include "qbx/foundation/FBL_DataFile.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/BF_TablePTR.h"
#include "qbx/tables/TablesTestSupport.h"

namespace {

class RecIdTest : public TableFixture {
 protected:
  // Both fields must be attached before Init. The records added get the ids 1 to n.
  void Fill(uint32_t n) {
    id_ = Attach(new F_ID("RecID"));
    Attach(new BF_LONG("v"));
    table_->Init();
    for (uint32_t i = 0; i < n; ++i) table_->AddRecord(false);
  }

  // The caller owns the returned set, which is null for an operator the field does not answer.
  FBL_BitSet* Condition(uint32_t op, const char* value) {
    FBL_Condition c;
    c.op = op;
    c.value = value;
    return id_->FindByCondition(&c);
  }

  F_ID* id_ = nullptr;
};

}  // namespace

TEST_F(RecIdTest, EqualityFromTheBitmap) {
  Fill(10);
  std::unique_ptr<FBL_BitSet> hit(Condition(kCondEqual, "5"));
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->Count(), 1u);
  EXPECT_TRUE(hit->GetBit(5));
  hit.reset(Condition(kCondNotEqual, "5"));
  EXPECT_EQ(hit->Count(), 9u);
  EXPECT_FALSE(hit->GetBit(5));
  // An operator the field cannot answer gives null, which callers can tell from an empty result.
  EXPECT_EQ(Condition(kCondPattern, "5"), nullptr);

  ASSERT_TRUE(table_->GoToRecord(5));
  table_->DeleteRecord(false);
  hit.reset(Condition(kCondEqual, "5"));
  EXPECT_EQ(hit->Count(), 0u);
  hit.reset(Condition(kCondEqual, "0"));
  EXPECT_EQ(hit->Count(), 0u);

  // Range searches answer from the bitmap too: 3..7 without the deleted 5.
  uint32_t lo = 3, hi = 7;
  // The exclusive 7 makes 6 the last id, leaving 3, 4 and 6.
  hit.reset(id_->FindRange(&lo, true, &hi, false));
  EXPECT_EQ(hit->Count(), 3u);
  EXPECT_FALSE(hit->GetBit(7));
}

// The comparisons select the existing ids on their side of the value, read
// as a whole number: "-1" is 0 and a number past 32 bits the largest id.
TEST_F(RecIdTest, RangesFromTheBitmap) {
  Fill(6);
  ASSERT_TRUE(table_->GoToRecord(3));
  table_->DeleteRecord(false);
  struct Case {
    uint32_t op;
    const char* value;
    uint32_t count;
    uint32_t first;
  };
  // Record 3 is gone, so the ids are 1, 2, 4, 5 and 6: ">= 3" finds three of them, starting at 4.
  // A first of 0 marks a case with no hits.
  const Case cases[] = {
      {kCondGreater, "0", 5, 1},
      {kCondGreater, "2", 3, 4},
      {kCondGreaterOrEqual, "2", 4, 2},
      {kCondGreaterOrEqual, "3", 3, 4},
      {kCondLess, "4", 2, 1},
      {kCondLessOrEqual, "4", 3, 1},
      {kCondLess, "1", 0, 0},
      {kCondLess, "0", 0, 0},
      {kCondGreater, "6", 0, 0},
      {kCondGreater, "-1", 5, 1},
      {kCondLessOrEqual, "99999999999", 5, 1},
      {kCondGreater, "4294967295", 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.op << " " << k.value);
    std::unique_ptr<FBL_BitSet> hit(Condition(k.op, k.value));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->Count(), k.count);
    EXPECT_FALSE(hit->GetBit(3));
    if (k.first) {
      EXPECT_TRUE(hit->GetBit(k.first));
    }
  }
}

TEST_F(RecIdTest, ValueIsTheRecordId) {
  Fill(3);
  // The table has only three records; reading 7 still sets the value, as the field does not look
  // the record up.
  EXPECT_EQ(id_->ReadRecord(7, nullptr), 4u);
  EXPECT_EQ(id_->GetValue(), 7u);
  EXPECT_EQ(id_->Descriptor()->Column(), nullptr);
  EXPECT_FALSE(id_->GetFlags() & kFieldStored);
  id_->SetFlags(kFieldIndexed, false);
  EXPECT_FALSE(id_->GetFlags() & kFieldIndexed);
  // Moving the table reads its fields, which replaces the 7 with 2.
  ASSERT_TRUE(table_->GoToRecord(2));
  EXPECT_EQ(id_->GetValue(), 2u);
}

TEST(TablePtr, FlagsAndScan) {
  BF_TablePTR p("p", nullptr);
  EXPECT_EQ(p.GetFlags(), 0x0101);
  EXPECT_EQ(p.Type(), 0);
  // The pointer field stays indexed and refuses to become nullable, whatever the caller asks.
  p.ClearFlags(kFieldIndexed, false);
  EXPECT_TRUE(p.GetFlags() & kFieldIndexed);
  p.SetFlags(kFieldNullable, false);
  EXPECT_FALSE(p.GetFlags() & kFieldNullable);

  const char* text = "42 AND";
  // Scanning takes the digits and leaves the cursor on the blank after them.
  std::unique_ptr<FBL_String> s(p.ScanValue(&text));
  EXPECT_STREQ(s->c_str(), "42");
  EXPECT_STREQ(text, " AND");
  // Read as signed, 0x80000000 would be negative and compare below 1.
  uint32_t a = 0x80000000u, b = 1;
  EXPECT_EQ(p.CompareValues(&a, &b), 1);  // unsigned
}
