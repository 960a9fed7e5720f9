/*
 * Checks the calendar fields: assignment between the kinds, order, text under each database's
 * settings, and scanning. The conversion and order tests use fields without a table. The text and
 * scan tests attach fields to a table and then change the settings object of its database, which
 * the fields look up at each conversion.
 */
#include "qbx/tables/BF_DateTime.h"

#include <memory>

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_ValueText.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/TablesTestSupport.h"

namespace {

// Packed, this is 2004 << 9 | 3 << 5 | 15 = 1026159; the time below packs to 42270.
const uint32_t kDate = PackDate(2004, 3, 15);
const uint32_t kTime = PackTime(10, 20, 30);
const int64_t kMoment =
    static_cast<int64_t>((static_cast<uint64_t>(kDate) << 32) | kTime);

class DateTimeTest : public TableFixture {
 protected:
  // Changes the database's settings in place. In the texts below, order 0 puts the month first, 1
  // the day and 2 the year.
  void UseSettings(FBL_DataBase& db, uint8_t order, char dateSep,
                   char timeSep) {
    DateFormatSettings& s = db.DateSettings();
    s.order = order;
    s.dateSeparator = dateSep;
    s.timeSeparator = timeSep;
    s.Set(1900, 2000, 20);
  }
};

}  // namespace

TEST(DateTimeConversion, BetweenTheThreeKinds) {
  BF_DATE date("d");
  BF_TIME time("t");
  BF_DateTime moment("m");
  moment.PutValue(kMoment);

  date.AssignFrom(&moment);
  EXPECT_EQ(static_cast<uint32_t>(date.GetValue()), kDate);
  time.AssignFrom(&moment);
  EXPECT_EQ(time.GetValue(), kTime);

  BF_DateTime fromDate("x");
  fromDate.AssignFrom(&date);
  EXPECT_EQ(fromDate.GetValue(),
            static_cast<int64_t>(static_cast<uint64_t>(kDate) << 32));
  BF_DateTime fromTime("y");
  fromTime.AssignFrom(&time);
  EXPECT_EQ(fromTime.GetValue(), static_cast<int64_t>(kTime));

  // A time from a date, a date from a time, a date from numbers: unchanged.
  BF_TIME keepTime("kt");
  // 5 and 6 are mere markers: they must survive the assignments that cannot convert.
  keepTime.PutValue(5);
  keepTime.AssignFrom(&date);
  EXPECT_EQ(keepTime.GetValue(), 5u);
  BF_DATE keepDate("kd", kFieldNullable);
  keepDate.PutValue(6);
  keepDate.AssignFrom(&time);
  EXPECT_EQ(keepDate.GetValue(), 6);
  BF_LONG number("n");
  number.PutValue(20040315);
  BF_DOUBLE real("r");
  real.PutValue(1.0);
  for (FBL_BaseField* source :
       std::initializer_list<FBL_BaseField*>{&number, &real}) {
    // The null flag follows the source even where the value cannot: a number that is not null
    // clears it, and the marker 6 stays.
    keepDate.SetNull(true);
    keepDate.AssignFrom(source);
    EXPECT_EQ(keepDate.GetValue(), 6);
    EXPECT_FALSE(keepDate.IsNull());
  }
}

TEST(DateTimeConversion, OrderByDateThenTime) {
  BF_DateTime f("m");
  const int64_t morning = static_cast<int64_t>(
      (static_cast<uint64_t>(kDate) << 32) | PackTime(8, 0, 0));
  const int64_t evening = static_cast<int64_t>(
      (static_cast<uint64_t>(kDate) << 32) | PackTime(20, 0, 0));
  const int64_t nextDay = static_cast<int64_t>(
      (static_cast<uint64_t>(PackDate(2004, 3, 16)) << 32) | PackTime(1, 0, 0));
  EXPECT_EQ(f.CompareValues(&morning, &evening), -1);
  EXPECT_EQ(f.CompareValues(&nextDay, &evening), 1);
}

TEST_F(DateTimeTest, TextFollowsTheDatabaseSettings) {
  BF_DATE* d = Attach(new BF_DATE("d", kFieldNullable));
  BF_DateTime* m = Attach(new BF_DateTime("m"));
  table_->Init();
  UseSettings(db_, 2, '-', ':');

  char text[40];
  // The null flag alone must give the empty text.
  d->SetNull(true);
  d->GetText(text, sizeof text);
  EXPECT_STREQ(text, "");

  d->SetText("2004-02-29");
  EXPECT_EQ(static_cast<uint32_t>(d->GetValue()), PackDate(2004, 2, 29));
  d->GetText(text, sizeof text);
  EXPECT_STREQ(text, "2004-02-29");
  m->PutValue(kMoment);
  m->GetText(text, sizeof text);
  EXPECT_STREQ(text, "2004-03-15 10:20:30");

  // A second database with other settings formats the same date its way.
  FBL_DataBase other;
  other.Create(Path("other.qdb").c_str(), 4096, 1);
  UseSettings(other, 1, '.', ':');
  {
    // The block destroys this table before its database is closed below.
    FBL_Table t(&other, FBL_MakeFileId(1, FBL_FileIdHighHalf(3, 0)));
    BF_DATE* od = new BF_DATE("d");
    od->AttachToTable(&t, true);
    od->PutValue(static_cast<int32_t>(kDate));
    od->GetText(text, sizeof text);
    EXPECT_STREQ(text, "15.03.2004");
    // The same packed number, formatted right after the other database's field, must again follow
    // this database's settings.
    d->PutValue(static_cast<int32_t>(kDate));
    d->GetText(text, sizeof text);
    EXPECT_STREQ(text, "2004-03-15");
    // The day comes first here, and the two-digit year 21 lands in the 1900s under the rule set
    // above.
    od->SetText("1.2.21");
    EXPECT_EQ(static_cast<uint32_t>(od->GetValue()), PackDate(1921, 2, 1));
  }
  other.Close();
}

TEST_F(DateTimeTest, ScanGivesThePackedValue) {
  BF_DATE* d = Attach(new BF_DATE("d"));
  table_->Init();
  UseSettings(db_, 0, '/', ':');
  const char* text = "12/31/1999 rest";
  std::unique_ptr<FBL_String> s(d->ScanValue(&text));
  // 1999 << 9 | 12 << 5 | 31 is 1023903; the words after the date do not disturb the parse.
  EXPECT_STREQ(s->c_str(), std::to_string(PackDate(1999, 12, 31)).c_str());
  EXPECT_STREQ(text, "12/31/1999 rest");  // the cursor stays
}
