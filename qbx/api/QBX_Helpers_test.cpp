/*
 * Checks the field factory code by code and the aggregate tasks on a four-record table small
 * enough to work out by hand. Numbers builds that table in a new database, and the tests run sums,
 * extremes, averages and a replacement over bit sets in which bit n stands for record n. A set
 * passed with a last argument of 0 stays with the test; one passed with 1 belongs to the task and
 * is gone after the call.
 */
#include "qbx/api/QBX_Helpers.h"

#include <cmath>
#include <memory>
#include <string>

#include "qbx/api/ApiTestSupport.h"
#include "qbx/api/QBX_ObjectPtr.h"
#include "qbx/foundation/FBL_BitSet.h"

namespace {

using HelpersTest = ApiTest;

TEST_F(HelpersTest, FactoryMakesTheClassOfEachCode) {
  QBX_DataBase db;
  // The factory joins what it makes to the current base object, so one is declared first.
  new QBX_BaseObject("T");
  struct Case {
    uint8_t code;
    bool made;
  };
  const Case cases[] = {{0, false},  {1, false},  {2, true},   {9, true},
                        {10, true},  {11, false}, {15, true},  {16, false},
                        {18, false}, {20, false}, {22, false}, {25, false},
                        {26, true},  {28, true},  {29, false}, {30, true},
                        {31, false}};
  for (const Case& c : cases) {
    std::unique_ptr<QBX_Field> f(CreateApiFieldOfType("f", c.code));
    EXPECT_EQ(c.made, f != nullptr) << int(c.code);
    if (!f) continue;
    // Code 30 gives an unsigned 32-bit field.
    EXPECT_EQ(c.code == 30 ? 7 : c.code, f->GetType()) << int(c.code);
  }
  std::unique_ptr<QBX_Field> rid(CreateApiFieldOfType("r", 30));
  EXPECT_NE(nullptr, dynamic_cast<QBX_ULong*>(rid.get()));
  std::unique_ptr<QBX_Field> s(CreateApiFieldOfType("s", 10));
  std::unique_ptr<QBX_Field> v(CreateApiFieldOfType("v", 26));
  EXPECT_EQ(20, dynamic_cast<QBX_String*>(s.get())->GetMaxLength());
  EXPECT_EQ(20, dynamic_cast<QBX_String*>(v.get())->GetMaxLength());
  // Code 17 is not in the table above; the cast has to succeed before the default segment size can
  // be read.
  std::unique_ptr<QBX_Field> t(CreateApiFieldOfType("t", 17));
  EXPECT_EQ(10240u, dynamic_cast<QBX_BLOB*>(t.get())->GetSegmentSize());
}

// Values 1, 2, NULL, 6 of a nullable Long.
struct Numbers {
  explicit Numbers(const std::string& path) {
    db = std::make_unique<QBX_DataBase>();
    t = new QBX_BaseObject("T");
    n = new QBX_Long("n", 0x0010);
    flag = new QBX_Boolean("flag");
    db->Create(path.c_str(), 4096, 1);
    const int32_t values[] = {1, 2, 0, 6};
    for (int i = 0; i < 4; ++i) {
      n->SetValue(values[i]);
      // The 0 at index 2 is a filler. SetNull comes after SetValue, so record 3 is stored as NULL.
      if (i == 2) n->SetNull();
      // True in record 2 alone, which gives the flag a maximum of 1 and a minimum of 0.
      flag->SetValue(i == 1 ? 1 : 0);
      t->AddRecord();
    }
  }
  std::unique_ptr<QBX_DataBase> db;
  QBX_BaseObject* t;
  QBX_Long* n;
  QBX_Boolean* flag;
};

TEST_F(HelpersTest, AggregatesSkipNullsAndTheAverageDividesByValuesSummed) {
  Numbers x(Path("a.qdb"));
  std::unique_ptr<FBL_BitSet> all(x.t->GetAllRecords());
  EXPECT_DOUBLE_EQ(9.0, QBX_Sum(x.n, all.get(), 0));
  EXPECT_DOUBLE_EQ(1.0, QBX_Min(x.n, all.get(), 0));
  EXPECT_DOUBLE_EQ(6.0, QBX_Max(x.n, all.get(), 0));
  // Four records, three values: 9 / 3, not 9 / 4.
  EXPECT_DOUBLE_EQ(3.0, QBX_Average(x.n, all.get(), 0));
  EXPECT_DOUBLE_EQ(1.0, QBX_Max(x.flag, all.get(), 0));
  EXPECT_DOUBLE_EQ(0.0, QBX_Min(x.flag, all.get(), 0));
  // A set with just the NULL record: nothing is summed, so the average is 0 / 0.
  FBL_BitSet nulls(4);
  nulls.SetBit(3);
  EXPECT_DOUBLE_EQ(0.0, QBX_Sum(x.n, &nulls, 0));
  EXPECT_TRUE(std::isnan(QBX_Average(x.n, &nulls, 0)));
  // Owned sets go with the task.
  EXPECT_DOUBLE_EQ(9.0, QBX_Sum(x.n, x.t->GetAllRecords(), 1));
}

TEST_F(HelpersTest, ReplaceValueWritesEveryRecordOfTheSet) {
  Numbers x(Path("a.qdb"));
  FBL_BitSet* some = x.t->NewEmptySet();
  some->SetBit(2);
  some->SetBit(3);
  // The task takes raw bytes of the field's size, so the variable must be as wide as a Long.
  const int32_t seven = 7;
  QBX_ReplaceValue(x.n, &seven, some, 1);
  std::unique_ptr<FBL_BitSet> all(x.t->GetAllRecords());
  // Record 2 goes from 2 to 7 and record 3 from NULL to 7, so the sum rises from 9 to 21.
  EXPECT_DOUBLE_EQ(1.0 + 7 + 7 + 6, QBX_Sum(x.n, all.get(), 0));
  ASSERT_TRUE(x.t->GoToRecID(3));
  EXPECT_FALSE(x.n->IsNull());
  // A declared field has nothing to run over.
  QBX_Long loose("loose");
  EXPECT_EQ(308, CodeOf([&] { QBX_Sum(&loose, all.get(), 0); }));
}

}  // namespace
