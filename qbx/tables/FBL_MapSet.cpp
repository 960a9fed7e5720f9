/*
 * Orders (rank, id) pairs in place with a heap sort and refines runs of equal rank by further sort
 * maps. The usual path is SetRecords, LoadRanks and SortByRank for the first key, SortTies for
 * each later key, then ToArraySet. Everything after SortByRank relies on equal ranks being
 * neighbours. The tie flag is shared state that CheckTies and SortTies refresh and OrderTiesById
 * reads.
 */
#include "qbx/tables/FBL_MapSet.h"

#include <algorithm>
#include <memory>

#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_Set.h"
#include "qbx/tables/FBL_FieldFiles.h"
#include "qbx/tables/FBL_SM.h"

namespace {

// Moves a[start] down until neither child belongs after it. The index end is the last element
// included, and before(x, y) means that y must end up nearer the top.
template <class Before>
void SiftDown(FBL_RankPair* a, size_t start, size_t end, Before before) {
  size_t root = start;
  while (2 * root + 1 <= end) {
    size_t child = 2 * root + 1;
    size_t swap = root;
    if (before(a[swap], a[child])) swap = child;
    if (child + 1 <= end && before(a[swap], a[child + 1])) swap = child + 1;
    if (swap == root) return;
    std::swap(a[root], a[swap]);
    root = swap;
  }
}

// Builds a heap whose top is the element that belongs at the end, and moves
// the top to the end step by step.
template <class Before>
void HeapSort(FBL_RankPair* first, FBL_RankPair* last, Before before) {
  if (!first || !last || last <= first) return;
  const size_t end = static_cast<size_t>(last - first);
  // Starts at the last element's parent and counts down through 0 without wrapping: with 4 pairs,
  // end is 3 and the roots sifted are 1 and 0.
  for (size_t start = (end - 1) / 2 + 1; start-- > 0;)
    SiftDown(first, start, end, before);
  for (size_t e = end; e > 0; --e) {
    std::swap(first[0], first[e]);
    SiftDown(first, 0, e - 1, before);
  }
}

}  // namespace

void FBL_HeapSortRanksAscending(FBL_RankPair* first, FBL_RankPair* last) {
  HeapSort(first, last, [](const FBL_RankPair& a, const FBL_RankPair& b) {
    return a.rank < b.rank;
  });
}

void FBL_HeapSortRanksDescending(FBL_RankPair* first, FBL_RankPair* last) {
  HeapSort(first, last, [](const FBL_RankPair& a, const FBL_RankPair& b) {
    return a.rank > b.rank;
  });
}

FBL_MapSet::FBL_MapSet(uint32_t count) : count_(count) {
  // The pairs start as zeros. A count of 0 leaves the pointer null, which is why the sorts return
  // early for an empty set.
  if (count) pairs_ = new FBL_RankPair[count]();
}

FBL_MapSet::~FBL_MapSet() {
  delete[] pairs_;
}

void FBL_MapSet::SetRecords(const FBL_Set& set) {
  std::unique_ptr<FBL_SetIterator> it(set.CreateIterator());
  uint32_t i = 0;
  for (bool ok = it->First(); ok && i < count_; ok = it->Next())
    pairs_[i++].id = it->Current();
}

void FBL_MapSet::LoadRanks(FBL_SM* map) {
  fbl_files::OpenGuard guard(map);
  for (uint32_t i = 0; i < count_; ++i)
    pairs_[i].rank = map->GetRank(pairs_[i].id);
}

void FBL_MapSet::SortByRank(bool ascending) {
  ascending_ = ascending ? 1 : 0;
  if (count_ == 0) return;
  if (ascending)
    FBL_HeapSortRanksAscending(pairs_, pairs_ + count_ - 1);
  else
    FBL_HeapSortRanksDescending(pairs_, pairs_ + count_ - 1);
}

void FBL_MapSet::CheckTies() {
  hasTies_ = 0;
  for (uint32_t i = 1; i < count_; ++i) {
    if (pairs_[i].rank == pairs_[i - 1].rank) {
      hasTies_ = 1;
      return;
    }
  }
}

// Replaces ranks with dense ones counted from 1 in output order, whatever the direction. Ranks 5,
// 5, 5, 9 for ids 1 to 4, with next ranks 3, 1, 2 for the first three, give ids 2, 3, 1, 4 ranked
// 1, 2, 3, 4. Sorting the result again with SortByRank(false) would reverse it.
void FBL_MapSet::SortTies(FBL_SM* next, bool ascending) {
  if (count_ == 0) return;
  ascending_ = ascending ? 1 : 0;
  fbl_files::OpenGuard guard(next);
  uint32_t r = 1;
  uint32_t i = 0;
  while (i < count_) {
    uint32_t j = i + 1;
    while (j < count_ && pairs_[j].rank == pairs_[i].rank) ++j;
    if (j - i == 1) {
      pairs_[i].rank = r;
    } else {
      for (uint32_t k = i; k < j; ++k)
        pairs_[k].rank = next->GetRank(pairs_[k].id);
      if (ascending)
        FBL_HeapSortRanksAscending(pairs_ + i, pairs_ + j - 1);
      else
        FBL_HeapSortRanksDescending(pairs_ + i, pairs_ + j - 1);
      // The map's rank is kept aside because the next line overwrites it, and the loop must
      // compare map ranks with each other, not with dense ones.
      uint32_t prev = pairs_[i].rank;
      pairs_[i].rank = r;
      for (uint32_t k = i + 1; k < j; ++k) {
        uint32_t nextRank = pairs_[k].rank;
        if (nextRank != prev) ++r;
        prev = nextRank;
        pairs_[k].rank = r;
      }
    }
    ++r;
    i = j;
  }
  // Here r - 1 is the number of distinct ranks; fewer than count_ means that some pairs still
  // share one.
  hasTies_ = (r - 1 != count_) ? 1 : 0;
}

void FBL_MapSet::OrderTiesById() {
  // The flag starts at 1, so ties are ordered even if neither CheckTies nor SortTies ran.
  if (!hasTies_) return;
  uint32_t i = 0;
  while (i < count_) {
    uint32_t j = i + 1;
    while (j < count_ && pairs_[j].rank == pairs_[i].rank) ++j;
    if (j - i > 1)
      std::sort(pairs_ + i, pairs_ + j,
                [](const FBL_RankPair& a, const FBL_RankPair& b) {
                  return a.id < b.id;
                });
    i = j;
  }
}

FBL_ArraySet* FBL_MapSet::ToArraySet() {
  OrderTiesById();
  FBL_ArraySet* set = new FBL_ArraySet(count_);
  for (uint32_t i = 0; i < count_; ++i) set->AppendRecord(pairs_[i].id);
  return set;
}
