/*
 * Checks the Boolean field alone and inside a table. The tests of flags and conversions build
 * fields on the stack with no table; the rest attach the field to the fixture's table before Init,
 * then either add records or read and write the column by record id. The search and sort map tests
 * share a small data set with one deleted record, so that a clear bit and a false value can be
 * told apart.
 */
#include "qbx/tables/BF_BOOL.h"

#include <memory>
#include <vector>

#include "qbx/foundation/FBL_ArraySet.h"

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_BitSetFile.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/FBL_SM.h"
#include "qbx/tables/TablesTestSupport.h"

namespace {

class BoolTest : public TableFixture {
 protected:
  // Records 1..5 with values T F T F T; record 4 deleted.
  void Fill() {
    // The field joins the table before Init. Each PutValue then sets what the next AddRecord
    // stores, so the ids run from 1 in list order.
    flag_ = Attach(new BF_BOOL("flag"));
    table_->Init();
    for (bool v : {true, false, true, false, true}) {
      flag_->PutValue(v);
      table_->AddRecord(false);
    }
    // The delete acts on the current record, hence the move first. It leaves record 2 as the only
    // live false one.
    ASSERT_TRUE(table_->GoToRecord(4));
    table_->DeleteRecord(false);
  }

  // Takes ownership of the set and frees it. A null set gives an empty list, and bit numbers are
  // record ids, so the scan starts at 1.
  static std::vector<uint32_t> Members(FBL_BitSet* set) {
    std::unique_ptr<FBL_BitSet> owned(set);
    std::vector<uint32_t> ids;
    for (uint32_t id = 1; owned && id <= owned->GetBitCount(); ++id)
      if (owned->GetBit(id)) ids.push_back(id);
    return ids;
  }

  BF_BOOL* flag_ = nullptr;
};

using Ids = std::vector<uint32_t>;

}  // namespace

TEST(BoolField, FlagsAreFixed) {
  BF_BOOL f("b", kFieldConstant);
  EXPECT_EQ(f.GetFlags(), kFieldConstant | 0x0101);
  f.ClearFlags(kFieldIndexed, false);
  EXPECT_TRUE(f.GetFlags() & kFieldIndexed);
  f.SetFlags(kFieldUnique | kFieldNullable, false);
  EXPECT_EQ(f.GetFlags() & (kFieldUnique | kFieldNullable | kFieldUniqueAux),
            0);
  EXPECT_FALSE(f.IsNull());
}

TEST(BoolField, AssignTestsTheWholeValue) {
  BF_BOOL b("b");
  BF_LONG l("l");
  BF_SHORT s("s");
  BF_DOUBLE d("d");
  BF_ULLong ull("u");
  struct Case {
    FBL_BaseField* source;
    void (*set)(FBL_BaseField*);
    bool expected;
  } cases[] = {
      {&l, [](FBL_BaseField* f) { static_cast<BF_LONG*>(f)->PutValue(256); },
       true},
      {&l, [](FBL_BaseField* f) { static_cast<BF_LONG*>(f)->PutValue(0); },
       false},
      {&s, [](FBL_BaseField* f) { static_cast<BF_SHORT*>(f)->PutValue(512); },
       true},
      {&d,
       [](FBL_BaseField* f) { static_cast<BF_DOUBLE*>(f)->PutValue(256.0); },
       true},
      {&d, [](FBL_BaseField* f) { static_cast<BF_DOUBLE*>(f)->PutValue(0.5); },
       false},
  };
  for (const Case& c : cases) {
    c.set(c.source);
    // Starting from the opposite value makes an assignment that does nothing fail the test.
    b.PutValue(!c.expected);
    b.AssignFrom(c.source);
    EXPECT_EQ(b.GetValue(), c.expected);
  }
  // The 64-bit integers too: nonzero is true, zero false.
  ull.PutValue(1ull << 40);
  // 2^40 has only zeros in its low 32 bits, so a test of those alone would read false.
  b.PutValue(false);
  b.AssignFrom(&ull);
  EXPECT_TRUE(b.GetValue());
  ull.PutValue(0);
  b.AssignFrom(&ull);
  EXPECT_FALSE(b.GetValue());
}

TEST(BoolField, TrueTexts) {
  for (const char* t : {"1", "on", "Yes", "TRUE"})
    EXPECT_TRUE(BF_BOOL::IsTrueText(t)) << t;
  // The whole text has to match: a trailing blank or a second digit makes it false.
  for (const char* t : {"0", "off", "2", "yes ", "", "11"})
    EXPECT_FALSE(BF_BOOL::IsTrueText(t)) << t;
  BF_BOOL b("b");
  const char* text = "258x";
  // 258 is 256 + 2, and the scan moves the cursor past the digits only.
  std::unique_ptr<FBL_String> s(b.ScanValue(&text));
  EXPECT_STREQ(s->c_str(), "2");  // the low 8 bits, not reduced to 0 or 1
  EXPECT_STREQ(text, "x");
}

TEST_F(BoolTest, Searches) {
  Fill();
  FBL_String yes("yes"), True("True"), zero("0"), one("1"), off("off");
  EXPECT_EQ(Members(flag_->FindRangeText(&yes, true, &True, true)),
            (Ids{1, 3, 5}));
  // A range over both values returns the live records, so the deleted record 4 is missing.
  EXPECT_EQ(Members(flag_->FindRangeText(&zero, true, &one, true)),
            (Ids{1, 2, 3, 5}));
  EXPECT_EQ(Members(flag_->FindRangeText(&off, true, &off, true)), (Ids{2}));

  uint8_t f = 0, t = 1;
  EXPECT_EQ(Members(flag_->FindRange(&f, false, &t, true)), (Ids{1, 3, 5}));
  // With both ends excluded neither of the two values is left.
  EXPECT_EQ(Members(flag_->FindRange(&f, false, &t, false)), Ids{});
  EXPECT_EQ(Members(flag_->FindRange(&f, true, &t, false)), (Ids{2}));
  // A deleted record has a clear bit but is never "false".
  EXPECT_EQ(Members(flag_->FindValue(&f)), (Ids{2}));

  std::unique_ptr<FBL_ArraySet> arr(flag_->FindValueToArraySet(&t));
  EXPECT_EQ(arr->Count(), 3u);
}

TEST_F(BoolTest, BitsBeyondTheFileReadFalseAndWritesGrowIt) {
  flag_ = Attach(new BF_BOOL("flag"));
  table_->Init();
  FBL_BitSetFile* bits =
      static_cast<FBL_BitSetFile*>(flag_->Descriptor()->Column());
  // Starts at 1 so that the read has to overwrite it to pass.
  uint8_t v = 1;
  EXPECT_EQ(flag_->ReadRecord(50, &v), 1u);
  EXPECT_EQ(v, 0);
  flag_->PutValue(true);
  flag_->WriteRecord(1000);
  // Record 1000 is bit 999, which needs at least 125 bytes.
  EXPECT_GE(bits->BitBytes() * 8, 1000u);
  flag_->ReadRecord(1000, nullptr);
  EXPECT_TRUE(flag_->GetValue());
  flag_->ReadRecord(999, nullptr);
  EXPECT_FALSE(flag_->GetValue());
}

TEST_F(BoolTest, SortMapRanksFalseBeforeTrue) {
  Fill();
  FBL_SM* map = flag_->GetSortMap(true);
  ASSERT_NE(map, nullptr);
  // One 4-byte entry per record id plus one for slot 0: with last id 5 that is 24 bytes.
  EXPECT_EQ(map->Length(), (table_->LastRecordId() + 1) * 4);
  EXPECT_EQ(map->GetRank(0), 1u);  // more than two records: ranks tie
  EXPECT_EQ(map->GetRank(1), 2u);
  EXPECT_EQ(map->GetRank(2), 1u);
  EXPECT_EQ(map->GetRank(3), 2u);
  EXPECT_EQ(map->GetRank(5), 2u);

  // A map of the wrong length is thrown away; without build nothing comes back.
  map->SetLength(8);
  // 8 bytes hold two entries instead of six; after the close the next call meets the map with that
  // length.
  map->Close();
  EXPECT_EQ(flag_->GetSortMap(false), nullptr);
}
