// The key sorter's chunk order, for the number classes whose chunks are
// sorted on words taken from their keys: built indexes give every record
// in the order of the field's own compare, equal keys by record id.
#include "qbx/tables/FBL_IndexerTask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/FBL_FieldIndex.h"
#include "qbx/tables/FBL_SecondaryIndex.h"
#include "qbx/tables/TablesTestSupport.h"

namespace {

class KeySorterTest : public TableFixture {
 protected:
  void SetUp() override {
    FBL_InstallIndexFactory();
    TableFixture::SetUp();
  }

  static FBL_SecondaryIndex* IndexOf(FBL_BaseField* f) {
    return dynamic_cast<FBL_SecondaryIndex*>(f->Descriptor()->Index());
  }

  // The ids of a search over every key of the field's freshly built
  // index, in key order.
  static std::vector<uint32_t> BuiltOrder(FBL_BaseField* f) {
    FBL_SecondaryIndex* x = IndexOf(f);
    if (x->Exists()) x->DropFile();
    x->BuildIndex();
    std::unique_ptr<FBL_ArraySet> all(
        x->FindRangeToArraySet(true, nullptr, nullptr, true));
    return std::vector<uint32_t>(all->Begin(), all->End());
  }

  // Record ids 1..n ordered by the field's compare of their values, ties
  // by id.
  template <class T>
  static std::vector<uint32_t> CompareOrder(FBL_BaseField* f,
                                            const std::vector<T>& v) {
    std::vector<uint32_t> ids(v.size());
    for (uint32_t i = 0; i < ids.size(); ++i) ids[i] = i + 1;
    std::stable_sort(ids.begin(), ids.end(), [&](uint32_t a, uint32_t b) {
      return f->CompareValues(&v[a - 1], &v[b - 1]) < 0;
    });
    return ids;
  }

  // Values cycling through the given ones, with the ids of equal values
  // far apart.
  template <class T>
  static std::vector<T> Spread(const std::vector<T>& some, uint32_t n) {
    std::vector<T> out;
    for (uint32_t i = 0; i < n; ++i)
      out.push_back(some[(i * 7919u) % some.size()]);
    return out;
  }
};

// An index that only records the pairs the sorter inserts, in order.
class RecordingIndex : public FBL_SXNotUnique {
 public:
  using FBL_SXNotUnique::FBL_SXNotUnique;
  void InsertKey(uint32_t id) override { ids.push_back(id); }
  std::vector<uint32_t> ids;
};

// Feeds the values as records 1..n through the sorter of the field, in
// ascending id order as a scan adds them or scrambled, and gives the order
// in which it inserted them.
template <class T>
std::vector<uint32_t> InsertOrder(FBL_BaseField* f, const std::vector<T>& v,
                                  bool scrambled) {
  RecordingIndex x(f, 1);
  FBL_KeySorter sorter(f, uint32_t(v.size()), nullptr, &x);
  for (uint32_t i = 0; i < v.size(); ++i) {
    const uint32_t id =
        1 + uint32_t(scrambled ? (i * 104729ull) % v.size() : i);
    sorter.AddKey(&v[id - 1], sizeof(T), id);
  }
  sorter.Flush();
  return x.ids;
}

TEST_F(KeySorterTest, NumberChunksSortByTheFieldsCompareThenById) {
  constexpr uint32_t n = 9000;  // one chunk
  const double inf = std::numeric_limits<double>::infinity();
  const auto dv = Spread<double>(
      {-1e300, -2.5, -0.0, 0.0, 1e-310, 2.5, 1e300, inf, -inf}, n);
  const auto fv = Spread<float>({-1.5f, -0.0f, 0.0f, 1e-40f, 3.0f}, n);
  const auto lv =
      Spread<int32_t>({INT32_MIN, -70000, -1, 0, 1, 70000, INT32_MAX}, n);
  const uint64_t top = uint64_t(1) << 63;
  const auto uv = Spread<uint64_t>({0, 1, top, top + 1, ~uint64_t(0)}, n);
  const auto sv = Spread<int16_t>({-32768, -300, 0, 300, 32767}, n);
  auto* d = new BF_DOUBLE("d", kFieldIndexed);
  auto* fl = new BF_FLOAT("f", kFieldIndexed);
  auto* l = new BF_LONG("l", kFieldIndexed);
  auto* u = new BF_ULLong("u", kFieldIndexed);
  auto* s = new BF_SHORT("s", kFieldIndexed);
  for (FBL_BaseField* f : std::vector<FBL_BaseField*>{d, fl, l, u, s})
    f->AttachToTable(table_.get(), true);
  table_->Init();
  for (bool scrambled : {false, true}) {
    SCOPED_TRACE(scrambled ? "ids scrambled" : "ids ascending");
    EXPECT_EQ(InsertOrder(d, dv, scrambled), CompareOrder(d, dv));
    EXPECT_EQ(InsertOrder(fl, fv, scrambled), CompareOrder(fl, fv));
    EXPECT_EQ(InsertOrder(l, lv, scrambled), CompareOrder(l, lv));
    EXPECT_EQ(InsertOrder(u, uv, scrambled), CompareOrder(u, uv));
    EXPECT_EQ(InsertOrder(s, sv, scrambled), CompareOrder(s, sv));
  }
}

// A NaN is equal to every number in the compare: a chunk holding one is
// still sorted without reading past the chunk, and every record is indexed
// once (NaN has no defined place among the others).
TEST_F(KeySorterTest, ChunkWithANaNIndexesEveryRecordOnce) {
  auto* f = new BF_DOUBLE("d", kFieldIndexed);
  f->AttachToTable(table_.get(), true);
  table_->Init();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const uint32_t n = 5000;
  for (uint32_t i = 0; i < n; ++i) {
    f->PutValue(i % 17 == 0 ? nan : double(i % 101));
    table_->AddRecord(false);
  }
  std::vector<uint32_t> ids = BuiltOrder(f);
  std::sort(ids.begin(), ids.end());
  ASSERT_EQ(ids.size(), n);
  for (uint32_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], i + 1);
}

}  // namespace
