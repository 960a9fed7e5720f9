/*
 * Checks the rank sorts on small hand-made pairs, on a longer run with many equal ranks, and with
 * a real sort map as second key. Pairs are written straight into the set as {rank, id}, which
 * bypasses SetRecords and LoadRanks, and results are read back as record ids.
 */
#include "qbx/tables/FBL_MapSet.h"

#include <memory>
#include <vector>

#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/FBL_SM.h"
#include "qbx/tables/TablesTestSupport.h"

namespace {

// ToArraySet also reorders tied pairs inside the set, so look at Pairs() before calling this if
// their order matters.
std::vector<uint32_t> IdsOf(FBL_MapSet& set) {
  std::unique_ptr<FBL_ArraySet> out(set.ToArraySet());
  return std::vector<uint32_t>(out->Begin(), out->End());
}

// The set must have been made with at least as many pairs as are given.
void Load(FBL_MapSet& set, std::initializer_list<FBL_RankPair> pairs) {
  uint32_t i = 0;
  for (const FBL_RankPair& p : pairs) set.Pairs()[i++] = p;
}

}  // namespace

TEST(MapSet, SortsByRankThenById) {
  for (bool ascending : {true, false}) {
    FBL_MapSet set(3);
    Load(set, {{2, 4}, {1, 9}, {2, 2}});
    set.SortByRank(ascending);
    set.CheckTies();
    EXPECT_TRUE(set.HasTies());
    if (ascending)
      EXPECT_EQ(IdsOf(set), (std::vector<uint32_t>{9, 2, 4}));
    else
      EXPECT_EQ(IdsOf(set), (std::vector<uint32_t>{2, 4, 9}));
  }
  // An empty set returns before it touches the map, so the null pointer is never used.
  FBL_MapSet empty(0);
  empty.SortByRank(true);
  empty.SortTies(nullptr, true);
  EXPECT_TRUE(IdsOf(empty).empty());
}

TEST(MapSet, HeapSortsHandleLongRuns) {
  std::vector<FBL_RankPair> pairs;
  // The ranks run over 0 to 10, so each occurs 9 or 10 times.
  for (uint32_t i = 0; i < 100; ++i) pairs.push_back({(i * 37) % 11, i + 1});
  FBL_HeapSortRanksAscending(pairs.data(), pairs.data() + pairs.size() - 1);
  for (size_t i = 1; i < pairs.size(); ++i)
    EXPECT_LE(pairs[i - 1].rank, pairs[i].rank);
  FBL_HeapSortRanksDescending(pairs.data(), pairs.data() + pairs.size() - 1);
  for (size_t i = 1; i < pairs.size(); ++i)
    EXPECT_GE(pairs[i - 1].rank, pairs[i].rank);
}

namespace {
class MapSetFiles : public TableFixture {};
}  // namespace

TEST_F(MapSetFiles, SortTiesByTheNextMap) {
  BF_LONG* f = Attach(new BF_LONG("f"));
  table_->Init();
  FBL_SM next(5, f);
  next.Create();
  next.Open();
  // Second-key ranks of records 1..4.
  next.SetRank(1, 3);
  next.SetRank(2, 1);
  next.SetRank(3, 2);
  // Record 4 is alone with rank 9 below, so SortTies does not read this 7.
  next.SetRank(4, 7);

  FBL_MapSet set(4);
  Load(set, {{5, 1}, {5, 2}, {5, 3}, {9, 4}});
  set.SortByRank(true);
  set.SortTies(&next, true);
  EXPECT_FALSE(set.HasTies());
  std::vector<uint32_t> ranks;
  for (uint32_t i = 0; i < set.Count(); ++i)
    ranks.push_back(set.Pairs()[i].rank);
  EXPECT_EQ(ranks, (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(IdsOf(set), (std::vector<uint32_t>{2, 3, 1, 4}));

  // A second key that ties again leaves a group.
  next.SetRank(3, 1);
  // A fresh set is needed, since SortTies replaced the first one's ranks. Records 2 and 3 now
  // share dense rank 1, and their ids decide.
  FBL_MapSet again(4);
  Load(again, {{5, 1}, {5, 2}, {5, 3}, {9, 4}});
  again.SortByRank(true);
  again.SortTies(&next, true);
  EXPECT_TRUE(again.HasTies());
  EXPECT_EQ(IdsOf(again), (std::vector<uint32_t>{2, 3, 1, 4}));
  next.Close();
}
