/*
 * Checks the array set's growth, editing, sorted mark, iteration and heap sort against small
 * hand-worked cases. Contents are mostly compared through Members, which walks the set's own
 * iterator, so these checks exercise the iterator as well. Expected capacities follow the exact
 * growth rule and change with it.
 */
#include "qbx/foundation/FBL_ArraySet.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "qbx/foundation/FBL_BitSet.h"

namespace {

// CreateIterator returns a heap object that the caller must delete, hence the unique_ptr.
std::vector<uint32_t> Members(const FBL_Set& set) {
  std::vector<uint32_t> out;
  std::unique_ptr<FBL_SetIterator> it(set.CreateIterator());
  for (bool more = it->First(); more; more = it->Next())
    out.push_back(it->Current());
  return out;
}

TEST(FBL_ArraySet, AppendGrowth) {
  FBL_ArraySet s(0);
  EXPECT_EQ(s.Capacity(), 0u);
  EXPECT_TRUE(s.IsEmpty());
  s.AppendRecord(5);
  EXPECT_EQ(s.Capacity(), 100u);
  // Adds 100 ids to the one already there; the 101st entry finds 100 slots full and doubles them.
  for (uint32_t i = 2; i <= 101; ++i) s.AppendRecord(i);
  EXPECT_EQ(s.Capacity(), 200u);
  EXPECT_EQ(s.Count(), 101u);
  EXPECT_EQ(s[0], 5u);
  EXPECT_EQ(s[100], 101u);
}

TEST(FBL_ArraySet, AppendArrayAndInsertGrowAsNeeded) {
  // The target is not sized beforehand: one doubling is not enough here.
  std::vector<uint32_t> ids(450);
  for (uint32_t i = 0; i < ids.size(); ++i) ids[i] = i + 1;
  FBL_ArraySet s(0);
  s.AppendRecord(1000);
  // 1 + 450 = 451 entries against a capacity of 100: doubling gives 200, so the capacity goes
  // straight to what is needed.
  s.AppendArray(ids.data(), uint32_t(ids.size()));
  ASSERT_EQ(s.Count(), 451u);
  EXPECT_GE(s.Capacity(), 451u);
  EXPECT_EQ(s[450], 450u);

  FBL_ArraySet r(2);
  // &ids[4] holds 5 and is the first id read; the walk then goes down to ids[0].
  r.AppendArrayReversed(&ids[4], 5);  // 5, 4, 3, 2, 1
  EXPECT_EQ(Members(r), (std::vector<uint32_t>{5, 4, 3, 2, 1}));

  FBL_ArraySet full(2);
  full.AppendRecord(1);
  full.AppendRecord(3);
  full.InsertAt(1, 2);  // full: grows first
  full.InsertAt(0, 0);
  full.InsertAt(99, 4);  // past the end: appended
  EXPECT_EQ(Members(full), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
  EXPECT_FALSE(full.IsSorted());
}

TEST(FBL_ArraySet, RemoveSetCapacityTruncate) {
  uint32_t ids[] = {1, 2, 3, 4, 5, 6};
  FBL_ArraySet s(0);
  s.AppendArray(ids, 6);
  // Positions count from 1 here, so 2 and 3 go.
  s.RemoveAt(2, 2);
  EXPECT_EQ(Members(s), (std::vector<uint32_t>{1, 4, 5, 6}));
  s.RemoveAt(3, 100);  // cut to what lies inside
  EXPECT_EQ(Members(s), (std::vector<uint32_t>{1, 4}));
  // Positions 0 and 3 both lie outside a set of two entries, so neither call changes it.
  s.RemoveAt(0, 1);
  s.RemoveAt(3, 1);
  EXPECT_EQ(s.Count(), 2u);

  FBL_ArraySet c(0);
  c.AppendArray(ids, 6);
  c.SetCapacity(3);
  EXPECT_EQ(Members(c), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(c.Capacity(), 3u);
  c.SetCapacity(0);
  EXPECT_EQ(c.Count(), 0u);
  EXPECT_EQ(c.Begin(), nullptr);

  FBL_ArraySet direct(10);
  for (uint32_t i = 0; i < 4; ++i) direct.Begin()[i] = 10 + i;
  direct.Truncate(4);
  EXPECT_EQ(Members(direct), (std::vector<uint32_t>{10, 11, 12, 13}));
  // Cut to the capacity of 10. Entries 4 to 9 were not written, so only the count is checked.
  direct.Truncate(50);
  EXPECT_EQ(direct.Count(), 10u);
}

TEST(FBL_ArraySet, SortedFlagAndContains) {
  FBL_ArraySet empty(0);
  // An empty set returns before the mark is set, so it stays unsorted.
  empty.SortRecords();
  EXPECT_FALSE(empty.IsSorted());
  EXPECT_FALSE(empty.Contains(1));

  FBL_BitSet bits(100);
  bits.SetBit(40);
  bits.SetBit(3);
  bits.SetBit(100);
  FBL_ArraySet fromBits(bits);
  EXPECT_TRUE(fromBits.IsSorted());
  EXPECT_EQ(fromBits.Capacity(), 3u);
  EXPECT_EQ(Members(fromBits), (std::vector<uint32_t>{3, 40, 100}));
  EXPECT_TRUE(fromBits.Contains(40));
  EXPECT_FALSE(fromBits.Contains(41));
  fromBits.AppendRecord(1);  // clears the flag; 1 is found by the scan
  EXPECT_FALSE(fromBits.IsSorted());
  EXPECT_TRUE(fromBits.Contains(1));

  FBL_ArraySet copy(fromBits);
  // Both are 6: the append to the full set of 3 doubled it, and the copy keeps spare slots too.
  EXPECT_EQ(copy.Capacity(), fromBits.Capacity());
  FBL_ArraySet full(3);
  uint32_t three[] = {9, 8, 7};
  full.AppendArray(three, 3);  // reaches the end of the capacity: grows
  EXPECT_EQ(full.Capacity(), 6u);
  FBL_ArraySet fullCopy(full);
  EXPECT_EQ(fullCopy.Capacity(), 6u);
  EXPECT_EQ(Members(copy), Members(fromBits));
  copy.SortRecords();
  EXPECT_TRUE(copy.IsSorted());
  EXPECT_EQ(Members(copy), (std::vector<uint32_t>{1, 3, 40, 100}));
  FBL_ArraySet copyOfSorted(copy);
  EXPECT_TRUE(copyOfSorted.IsSorted());
}

TEST(FBL_ArraySet, IteratorOnEmptySet) {
  FBL_ArraySet s(0);
  std::unique_ptr<FBL_SetIterator> it(s.CreateIterator());
  // With capacity 0 the iterator's pointer is null, and both calls must refuse without reading it.
  EXPECT_FALSE(it->First());
  EXPECT_FALSE(it->Next());
}

TEST(FBL_ArraySet, HeapSortMatchesStandardSort) {
  std::mt19937 rng(7);
  for (size_t n : {1u, 2u, 3u, 10u, 257u, 1000u}) {
    std::vector<uint32_t> v(n);
    // Values from 0 to 49, about half of them raised by 0xFFFFFF00. This gives many duplicates,
    // and a signed comparison would put the large ones first and fail.
    for (auto& x : v) x = rng() % 50 + (rng() % 2 ? 0xFFFFFF00u : 0u);
    std::vector<uint32_t> expected = v;
    std::sort(expected.begin(), expected.end());
    FBL_HeapSortIds(v.data(), v.data() + n - 1);
    EXPECT_EQ(v, expected) << n;
  }
}

}  // namespace
