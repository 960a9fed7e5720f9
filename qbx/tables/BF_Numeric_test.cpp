/*
 * Checks how the number fields convert, read, compare and store their values. Most tests use
 * fields that stand alone: a value is set or parsed, one operation runs and the result is compared
 * with a worked number. The last test attaches a field to the fixture's table and follows it
 * through records, which needs Init before AddRecord and GoToRecord.
 */
#include "qbx/tables/BF_Numeric.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "qbx/foundation/FBL_BitSetFile.h"
#include "qbx/tables/BF_DateTime.h"
#include "qbx/tables/TablesTestSupport.h"

namespace {

class NumericTest : public TableFixture {};

}  // namespace

TEST(NumericConversion, AssignFromKeepsTheLowBitsOfTheWidth) {
  BF_ULONG ul("ul");
  BF_SHORT sh("sh");
  BF_BYTE by("by");
  BF_DOUBLE d("d");
  BF_LONG l("l");
  BF_FLOAT f("f");

  // The double is cut to the 64-bit integer 4294967296, which is 2^32, so the low 32 bits are 0.
  d.PutValue(4294967296.5);
  ul.AssignFrom(&d);
  EXPECT_EQ(ul.GetValue(), 0u);
  d.PutValue(-1.0);
  ul.AssignFrom(&d);
  EXPECT_EQ(ul.GetValue(), 4294967295u);
  d.PutValue(std::nan(""));
  ul.AssignFrom(&d);
  EXPECT_EQ(ul.GetValue(), 0u);

  // 70000 is 0x11170: its low 16 bits are 70000 - 65536 = 4464 and its low 8 bits are 0x70, or
  // 112.
  l.PutValue(70000);
  sh.AssignFrom(&l);
  EXPECT_EQ(sh.GetValue(), 4464);
  by.AssignFrom(&l);
  EXPECT_EQ(by.GetValue(), 70000 & 0xFF);

  sh.PutValue(-2);
  l.AssignFrom(&sh);
  EXPECT_EQ(l.GetValue(), -2);  // sign-extended
  ul.AssignFrom(&sh);
  EXPECT_EQ(ul.GetValue(), 0xFFFFFFFEu);

  // 16777217 is 2^24 + 1, one bit more than a float's significand holds; a double holds it
  // exactly.
  ul.PutValue(16777217u);
  f.AssignFrom(&ul);
  EXPECT_EQ(f.GetValue(), 16777216.0f);  // rounded to single precision
  d.AssignFrom(&ul);
  EXPECT_EQ(d.GetValue(), 16777217.0);
}

TEST(NumericConversion, UnconvertedSourcesKeepTheValueButClearNull) {
  BF_LONG target("t", kFieldNullable);
  target.PutValue(42);
  BF_DATE date("d");
  date.PutValue(12345);
  BF_LLong ll("ll");
  ll.PutValue(7);
  for (FBL_BaseField* source :
       std::initializer_list<FBL_BaseField*>{&date, &ll}) {
    // Both flags are reset for each source, so the second pass can't succeed on what the first one
    // left behind.
    target.SetNull(true);
    target.SetChanged(false);
    target.AssignFrom(source);
    EXPECT_EQ(target.GetValue(), 42);
    EXPECT_FALSE(target.IsNull());
    EXPECT_TRUE(target.ChangedFlag());
  }

  // A NULL source makes the target NULL and leaves its value alone.
  BF_LONG nullSource("n", kFieldNullable);
  nullSource.SetNull(true);
  target.AssignFrom(&nullSource);
  EXPECT_TRUE(target.IsNull());
  EXPECT_EQ(target.GetValue(), 42);
}

TEST(NumericConversion, TextReaders) {
  struct Case {
    const char* text;
    int64_t asLong;
    uint32_t asULong;
    int16_t asShort;
  } cases[] = {
      {"  -12abc", -12, 4294967284u, -12}, {"x", 0, 0, 0}, {"+7", 7, 7, 7},
      {"4294967296", 0, 4294967295u, 0},  // Long wraps, ULong saturates
      {"70000", 70000, 70000, 4464},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(BF_LONG::ParseText(c.text), static_cast<int32_t>(c.asLong));
    EXPECT_EQ(BF_ULONG::ParseText(c.text), c.asULong);
    EXPECT_EQ(BF_SHORT::ParseText(c.text), c.asShort);
  }
  EXPECT_EQ(BF_LLong::ParseText("-9223372036854775808"),
            std::numeric_limits<int64_t>::min());
  EXPECT_EQ(BF_ULLong::ParseText("18446744073709551615"),
            std::numeric_limits<uint64_t>::max());
  EXPECT_DOUBLE_EQ(BF_DOUBLE::ParseText("1.5e3x"), 1500.0);
}

TEST(NumericConversion, FloatingTextIsDecimalInEveryBuild) {
  struct Case {
    const char* text;
    double value;
    const char* rest;
  } cases[] = {
      {" -2.5e-1 AND", -0.25, " AND"},
      {".5", 0.5, ""},
      {"+3.", 3.0, ""},
      {"1,5", 1.0, ",5"},    // a comma never continues the number
      {"0x10", 0.0, "x10"},  // no hexadecimal numbers
      {"inf", 0.0, "inf"},   // nor words: no number, cursor stays
      {"-", 0.0, "-"},
      {"1e999", std::numeric_limits<double>::infinity(), ""},
      {"1e-999", 0.0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The reader moves a copy of the pointer, so p shows where the number ended.
    const char* p = c.text;
    EXPECT_EQ(FBL_ReadDouble(&p), c.value);
    EXPECT_STREQ(p, c.rest);
  }
}

TEST(NumericConversion, ScanValueAdvancesAndCanonicalises) {
  BF_SHORT sh("s");
  // The whole of 70000 is read before the cut to 16 bits, so the cursor stops behind the last
  // digit.
  const char* text = "70000 AND";
  std::unique_ptr<FBL_String> s(sh.ScanValue(&text));
  EXPECT_STREQ(s->c_str(), "4464");
  EXPECT_STREQ(text, " AND");

  BF_LONG l("l");
  // ParseText wraps for this type, as the 4294967296 case above shows, but ScanValue clamps.
  const char* big = "99999999999";
  s.reset(l.ScanValue(&big));
  EXPECT_STREQ(s->c_str(), "2147483647");  // saturated before reducing

  BF_FLOAT f("f");
  const char* third = "0.333333333";
  s.reset(f.ScanValue(&third));
  EXPECT_STREQ(s->c_str(), "0.333333");
}

TEST(NumericConversion, Comparisons) {
  BF_BYTE by("b");
  uint8_t a = 10, b = 250;
  // CompareValues returns the plain difference 10 - 250 here and CompareToValue just -1, so
  // callers can rely on the sign but not on the size.
  EXPECT_EQ(by.CompareValues(&a, &b), -240);
  by.PutValue(10);
  EXPECT_EQ(by.CompareToValue(&b), -1);

  BF_DOUBLE d("d");
  double nan = std::nan(""), one = 1.0, two = 2.0;
  // With NaN on either side neither less nor greater holds, so the result is 0.
  EXPECT_EQ(d.CompareValues(&nan, &one), 0);
  EXPECT_EQ(d.CompareValues(&one, &nan), 0);
  EXPECT_EQ(d.CompareValues(&two, &one), 1);
  EXPECT_EQ(d.CompareValues(&one, &two), -1);

  BF_LLong ll("ll");
  int64_t neg = -1, pos = 1;
  EXPECT_EQ(ll.CompareValues(&neg, &pos), -1);
  BF_ULLong ull("ull");
  uint64_t big = ~0ull, small = 1;
  EXPECT_EQ(ull.CompareValues(&big, &small), 1);
}

TEST(NumericConversion, KeySegmentsFollowNumericOrder) {
  BF_LONG l("l");
  // The raw bits of -1 are 0xFFFFFFFF and would sort above 1, so the segment has to allow for the
  // sign.
  int32_t lo = -1, hi = 1;
  EXPECT_LT(l.KeySegment(&lo), l.KeySegment(&hi));
  EXPECT_EQ(l.KeyTraits().segmentCount, 256);
  BF_DOUBLE d("d");
  EXPECT_EQ(d.KeyTraits().segment, nullptr);
  EXPECT_EQ(d.KeyTraits().segmentCount, 1);
  EXPECT_EQ(BF_LLong("x").KeyTraits().segmentCount, 0);
}

TEST_F(NumericTest, RecordsAndNullFlags) {
  BF_LONG* v = Attach(new BF_LONG("v", kFieldNullable));
  table_->Init();
  // AddRecord stores the field's current state, so record 1 gets 5 and record 2 gets NULL.
  v->PutValue(5);
  table_->AddRecord(false);
  v->SetNull(true);
  table_->AddRecord(false);
  ASSERT_TRUE(table_->GoToRecord(1));
  EXPECT_EQ(v->GetValue(), 5);
  EXPECT_FALSE(v->IsNull());
  ASSERT_TRUE(table_->GoToRecord(2));
  EXPECT_TRUE(v->IsNull());
  EXPECT_EQ(v->GetValue(), 0);

  // A read into a caller's buffer leaves the field's own state alone.
  int32_t raw = -1;
  EXPECT_EQ(v->ReadRecord(1, &raw), 4u);
  EXPECT_EQ(raw, 5);
  EXPECT_TRUE(v->NullFlag());

  // The NULL file ends before record 3: record 3 is not NULL.
  v->PutValue(8);
  // PutValue has cleared the NULL flag, and this writes 8 to the third slot, bytes 8 to 11 of the
  // column, without adding a record to the table.
  v->WriteRecord(3);
  v->Descriptor()->Nulls()->SetBitCount(2);
  v->ReadRecord(3, nullptr);
  EXPECT_FALSE(v->IsNull());
  EXPECT_EQ(v->GetValue(), 8);
}
