// FBL_MapSet: sorts a record set by the ranks of sort maps (FBL_SM): the
// first key by a heap sort of all pairs, ties refined key by key with
// SortTies, and remaining ties ordered by record id.
//
// The sort maps are borrowed for the duration of each call. Not copyable.
#pragma once

#include <cstdint>

class FBL_Set;
class FBL_ArraySet;
class FBL_SM;

struct FBL_RankPair {
  uint32_t rank;
  uint32_t id;
};

// Heap sorts of [first, last] (both ends included) by rank; not stable.
void FBL_HeapSortRanksAscending(FBL_RankPair* first, FBL_RankPair* last);
void FBL_HeapSortRanksDescending(FBL_RankPair* first, FBL_RankPair* last);

class FBL_MapSet {
 public:
  explicit FBL_MapSet(uint32_t count);
  FBL_MapSet(const FBL_MapSet&) = delete;
  FBL_MapSet& operator=(const FBL_MapSet&) = delete;
  virtual ~FBL_MapSet();

  // The record ids in the set's iteration order; the set must hold exactly
  // count records (fewer leave the rest 0, more are ignored).
  void SetRecords(const FBL_Set& set);
  void LoadRanks(FBL_SM* map);
  // Sorts all pairs by rank (the first key).
  void SortByRank(bool ascending);
  void CheckTies();
  void SortTies(FBL_SM* next, bool ascending);
  void OrderTiesById();
  FBL_ArraySet* ToArraySet();

  uint32_t Count() const { return count_; }
  bool HasTies() const { return hasTies_ != 0; }
  const FBL_RankPair* Pairs() const { return pairs_; }
  FBL_RankPair* Pairs() { return pairs_; }

 private:
  FBL_RankPair* pairs_ = nullptr;
  uint32_t count_ = 0;
  uint8_t ascending_ = 1;
  uint8_t hasTies_ = 1;
};
