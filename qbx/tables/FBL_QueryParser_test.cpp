#include "qbx/tables/FBL_QueryParser.h"

#include <memory>
#include <vector>

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/BF_STRING.h"
#include "qbx/tables/FBL_SecondaryIndex.h"
#include "qbx/tables/TablesTestSupport.h"

namespace {

// Ids of a result; {0} stands for "no set".
std::vector<uint32_t> Ids(FBL_BitSet* set) {
  std::unique_ptr<FBL_BitSet> owned(set);
  if (!set) return {0};
  std::vector<uint32_t> ids;
  for (uint32_t i = 1; i <= set->GetBitCount(); ++i)
    if (set->GetBit(i)) ids.push_back(i);
  return ids;
}

class QueryTest : public TableFixture {
 protected:
  void SetUp() override {
    FBL_InstallIndexFactory();
    TableFixture::SetUp();
    n_ = Attach(new BF_LONG("n", kFieldIndexed | kFieldNullable));
    s_ = Attach(new BF_STRING("s", 20, kFieldIndexed));
    table_->Init();
    // Records 1-9 hold n = 1..9 and s = "a1".."a9"; record 10 has a NULL n.
    for (int i = 1; i <= 10; ++i) {
      n_->PutValue(i);
      n_->SetNull(i == 10);
      std::string s = i == 10 ? "abc" : "a";
      if (i != 10) s += std::to_string(i);
      s_->PutString(s.c_str());
      n_->IndexInsert(uint32_t(i), nullptr, nullptr, false);
      s_->IndexInsert(uint32_t(i), nullptr, nullptr, false);
      table_->AddRecord(false);
    }
  }

  std::vector<uint32_t> Run(FBL_BaseField* f, const char* text) {
    FBL_String q(text);
    FBL_QueryParser parser(f, &q);
    return Ids(parser.ParseFieldQuery());
  }

  BF_LONG* n_ = nullptr;
  BF_STRING* s_ = nullptr;
};

using V = std::vector<uint32_t>;

}  // namespace

TEST_F(QueryTest, IntegerQueries) {
  struct Case {
    const char* query;
    V ids;
  } cases[] = {
      {"5", {5}},
      {">= 3 AND < 7", {3, 4, 5, 6}},
      {"= NULL", {10}},
      {"NULL", {10}},
      {"NOT NULL", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"NOT 5", {1, 2, 3, 4, 6, 7, 8, 9}},
      {"= 3 OR = 4 AND = 4", {4}},
      {"NOT 5 AND NOT 6 OR 7", {1, 2, 3, 4, 7, 8, 9}},
      {"not 5 and NoT 6", {1, 2, 3, 4, 7, 8, 9}},
      {"< 3", {1, 2}},
      {"> 8", {9}},
      {"> 3 < 5", {4}},
      {"> 3 = 5", {4, 5, 6, 7, 8, 9}},  // the value after a bound is ignored
      {"> 3 = NULL", {10}},
      {"(5", {}},     // the empty value, and the 5 is not read
      {"== 5", {0}},  // no pattern search on numbers: no restriction
      {"== 5 AND 6", {6}},
      {"", {0}},
      {"   ", {0}},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(n_, c.query), c.ids) << c.query;
}

TEST_F(QueryTest, Errors) {
  struct Case {
    const char* query;
    int code;
  } cases[] = {
      {">", 380},           {"=", 380},           {"NOT", 380},
      {"== ", 380},         {"< 7 AND > 3", 381}, {"AND 5", 381},
      {"> 3 AND = 5", 382}, {"> 3 AND 5", 382},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CodeOf([&] { Run(n_, c.query); }), c.code) << c.query;
}

TEST_F(QueryTest, StringQueries) {
  EXPECT_EQ(Run(s_, "a1"), V{1});
  EXPECT_EQ(Run(s_, "ab"), V{10});  // a bare value is a prefix
  EXPECT_EQ(Run(s_, "= ab"), V{});
  EXPECT_EQ(Run(s_, "'AND'"), V{});
  EXPECT_EQ(Run(s_, "== ^a[12]$"), (V{1, 2}));
  EXPECT_EQ(Run(s_, "'a\\'x' OR a9"), V{9});
  // A parenthesis yields an empty value: every text begins with it.
  EXPECT_EQ(Run(s_, "(a1)"), (V{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

  // Through the field, as query by example asks.
  s_->SetQuery(std::make_unique<FBL_String>(">= a8"));
  EXPECT_EQ(Ids(s_->FindByQuery()), (V{8, 9, 10}));
  EXPECT_EQ(Ids(s_->FindByQuery()), V{0});  // the query was used up
}
