#include "qbx/foundation/FBL_Formula.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_RegExprFormula.h"
#include "qbx/foundation/FBL_Task.h"

namespace {

// One record's stored value, or NULL.
struct Value {
  bool isNull;
  uint64_t bits;  // the value's bytes, little end first
};

template <class T>
Value V(T v) {
  Value value{false, 0};
  std::memcpy(&value.bits, &v, sizeof(T));
  return value;
}
const Value kNull{true, 0};

// Visits the values as a record task's loop does: in record order, ending
// at a stop request. Returns the number of records visited.
class VisitTask : public FBL_Task {
 public:
  VisitTask(FBL_ConstFormula& visitor, std::vector<Value> values)
      : FBL_Task("UseFormula"), visitor_(visitor), values_(std::move(values)) {
    visitor.SetTask(this);
  }
  void Execute() override {
    SetState(kRunning);
    for (uint32_t r = 0; r < values_.size(); ++r) {
      visitor_.Visit(r + 1, &values_[r].bits, values_[r].isNull);
      ++visited;
      if (IsStopped()) break;
    }
  }
  uint32_t visited = 0;

 private:
  FBL_ConstFormula& visitor_;
  std::vector<Value> values_;
};

uint32_t RunVisits(FBL_ConstFormula& visitor, std::vector<Value> values) {
  VisitTask task(visitor, std::move(values));
  task.Execute();
  return task.visited;
}

TEST(Formula, SumsTheNonNullValues) {
  FBL_SumFormula sum(4);
  RunVisits(sum, {V<int16_t>(1), kNull, V<int16_t>(-3)});
  EXPECT_EQ(sum.GetSum(), -2.0);

  FBL_SumFormula floats(8);
  RunVisits(floats, {V(1.5f), V(2.25f)});
  EXPECT_EQ(floats.GetSum(), 3.75);

  // Types without an f64 form are passed over but still count as seen.
  FBL_SumFormula other(27);
  Value big = V<int64_t>(5);
  EXPECT_TRUE(other.Visit(1, &big.bits, false));
  EXPECT_FALSE(other.Visit(2, &big.bits, true));
  EXPECT_EQ(other.GetSum(), 0.0);
}

TEST(Formula, ExtremesOfNumbers) {
  FBL_MaxFormula none(6);
  EXPECT_EQ(RunVisits(none, {kNull, kNull}), 2u);
  EXPECT_EQ(none.GetMax(), 0.0);
  EXPECT_TRUE(none.IsFirst());

  FBL_MinFormula unsignedMin(7);
  RunVisits(unsignedMin, {V<uint32_t>(3000000000u), V<uint32_t>(5)});
  EXPECT_EQ(unsignedMin.GetMin(), 5.0);

  FBL_MaxFormula unsignedMax(7);
  RunVisits(unsignedMax, {V<uint32_t>(5), V<uint32_t>(3000000000u)});
  EXPECT_EQ(unsignedMax.GetMax(), 3000000000.0);

  FBL_MaxFormula negative(6);
  RunVisits(negative, {V<int32_t>(-7), V<int32_t>(-9), V<int32_t>(-2)});
  EXPECT_EQ(negative.GetMax(), -2.0);
}

TEST(Formula, BooleanExtremesStopTheTask) {
  FBL_MaxFormula max(2);
  VisitTask maxTask(
      max, {V<uint8_t>(0), V<uint8_t>(0), V<uint8_t>(1), V<uint8_t>(0)});
  maxTask.Execute();
  EXPECT_EQ(maxTask.visited, 3u);
  EXPECT_EQ(maxTask.GetState(), FBL_Task::kStopRequested);
  EXPECT_EQ(max.GetMax(), 1.0);

  FBL_MinFormula min(2);
  VisitTask minTask(min, {V<uint8_t>(1), V<uint8_t>(0), V<uint8_t>(1)});
  minTask.Execute();
  EXPECT_EQ(minTask.visited, 2u);
  EXPECT_EQ(min.GetMin(), 0.0);

  // Without a task the visitor still keeps its value.
  FBL_MaxFormula alone(2);
  Value f = V<uint8_t>(0), t = V<uint8_t>(1);
  alone.Visit(1, &f.bits, false);
  alone.Visit(2, &t.bits, false);
  EXPECT_EQ(alone.GetMax(), 1.0);
}

// A run must leave the visitor as the same values visited one by one do:
// the sum's additions in record order (these doubles sum differently in any
// other order), the extremes' first value and comparisons (NaN included).
TEST(Formula, RunsGiveWhatVisitsGive) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    uint8_t type;
    std::vector<Value> values;
  } cases[] = {
      {9, {V(0.1), V(1e16), V(0.7), V(-1e16), V(3.3), V(0.2)}},
      {9, {V(2.0), V(nan), V(1.0), V(3.0)}},
      {9, {V(1e300), V(-0.1), V(-1e300), V(1e-300), V(0.3)}},
      {8, {V(1.1f), V(-7.5f), V(2.2f), V(16777216.0f), V(1.0f)}},
      {7, {V<uint32_t>(3000000000u), V<uint32_t>(5), V<uint32_t>(4000000000u)}},
      {6, {V<int32_t>(-7), V<int32_t>(2147483647), V<int32_t>(-2)}},
      {5, {V<uint16_t>(65535), V<uint16_t>(1), V<uint16_t>(300)}},
      {4, {V<int16_t>(-32768), V<int16_t>(9), V<int16_t>(-1)}},
      {3, {V<uint8_t>(255), V<uint8_t>(0), V<uint8_t>(7)}},
      {27, {V<int64_t>(5), V<int64_t>(-5)}},  // passed over
  };
  auto same = [](double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.type));
    // Every split: the first k values one by one, the rest as one run.
    for (size_t k = 0; k < c.values.size(); ++k) {
      SCOPED_TRACE(k);
      FBL_SumFormula sum(c.type), sumRun(c.type);
      FBL_MaxFormula max(c.type), maxRun(c.type);
      FBL_MinFormula min(c.type), minRun(c.type);
      FBL_ConstFormula* one[] = {&sum, &max, &min};
      FBL_ConstFormula* run[] = {&sumRun, &maxRun, &minRun};
      for (int v = 0; v < 3; ++v) {
        for (size_t r = 0; r < c.values.size(); ++r) {
          one[v]->Visit(uint32_t(r + 1), &c.values[r].bits, false);
          if (r < k) run[v]->Visit(uint32_t(r + 1), &c.values[r].bits, false);
        }
        // Each value sits in a Value: the stride is wider than the value.
        EXPECT_TRUE(run[v]->VisitRun(uint32_t(k + 1), &c.values[k].bits,
                                     sizeof(Value),
                                     uint32_t(c.values.size() - k)));
      }
      EXPECT_TRUE(same(sumRun.GetSum(), sum.GetSum()));
      EXPECT_TRUE(same(maxRun.GetMax(), max.GetMax()));
      EXPECT_TRUE(same(minRun.GetMin(), min.GetMin()));
      EXPECT_EQ(maxRun.IsFirst(), max.IsFirst());
    }
  }

  // Values narrower than their type, and Booleans whose extremes may stop
  // the task, are declined and leave the visitor untouched.
  const double values[2] = {1.5, 2.5};
  FBL_SumFormula narrow(9);
  EXPECT_FALSE(narrow.VisitRun(1, values, 4, 2));
  EXPECT_EQ(narrow.GetSum(), 0.0);
  const uint8_t flags[2] = {0, 1};
  FBL_MaxFormula boolMax(2);
  FBL_MinFormula boolMin(2);
  EXPECT_FALSE(boolMax.VisitRun(1, flags, 1, 2));
  EXPECT_FALSE(boolMin.VisitRun(1, flags, 1, 2));
  EXPECT_TRUE(boolMax.IsFirst());
  FBL_SumFormula boolSum(2);
  EXPECT_TRUE(boolSum.VisitRun(1, flags, 1, 2));
  EXPECT_EQ(boolSum.GetSum(), 1.0);
}

TEST(Formula, ReplaceWritesTheSameBytesEverywhere) {
  const uint8_t bytes[4] = {1, 2, 3, 4};
  FBL_ReplaceFormula replace(bytes, 4);
  for (uint32_t r = 1; r <= 3; ++r) {
    uint8_t buffer[6] = {9, 9, 9, 9, 9, 9};
    bool isNull = true;
    EXPECT_TRUE(replace.Visit(r, buffer, &isNull));
    EXPECT_EQ(std::memcmp(buffer, bytes, 4), 0);
    EXPECT_EQ(buffer[4], 9);
    EXPECT_FALSE(isNull);
  }
}

TEST(RegExprFormula, MarksMatchingRecords) {
  const char* texts[] = {"abc", "xABCx", "aXc", "ac"};
  struct Case {
    bool caseSensitive;
    std::vector<uint32_t> marked;
  } cases[] = {{false, {1, 2, 3}}, {true, {1, 3}}};
  for (const Case& c : cases) {
    FBL_BitSet result(10);
    FBL_RegExprFormula re(&result, "a.c", c.caseSensitive, 0);
    EXPECT_EQ(re.CompileError(), nullptr);
    for (uint32_t r = 1; r <= 4; ++r) re.Visit(r, texts[r - 1], false);
    std::vector<uint32_t> marked;
    for (uint32_t r = 1; r <= 10; ++r)
      if (result.GetBit(r)) marked.push_back(r);
    EXPECT_EQ(marked, c.marked) << "case sensitive " << c.caseSensitive;
  }
}

TEST(RegExprFormula, NullValuesDoNotMatch) {
  FBL_BitSet result(4);
  FBL_RegExprFormula re(&result, "", true, 0);  // matches every text
  EXPECT_TRUE(re.Visit(1, "", false));
  EXPECT_FALSE(re.Visit(2, "abc", true));
  EXPECT_FALSE(re.Visit(3, nullptr, false));
  EXPECT_TRUE(result.GetBit(1));
  EXPECT_FALSE(result.GetBit(2));
}

// A pattern that does not compile is never searched.
TEST(RegExprFormula, BrokenPatternMatchesNothing) {
  for (bool caseSensitive : {true, false}) {
    FBL_BitSet result(4);
    FBL_RegExprFormula re(&result, "a(", caseSensitive, 0);
    ASSERT_NE(re.CompileError(), nullptr);
    EXPECT_GT(std::strlen(re.CompileError()), 0u);
    EXPECT_FALSE(re.Visit(1, "a(", false));
    EXPECT_FALSE(re.Visit(2, "a", false));
    EXPECT_TRUE(result.IsEmpty());
  }
}

}  // namespace
