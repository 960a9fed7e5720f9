// TList: a list of untyped pointers, positions 0-based.
//
// The list does not own what the pointers point to. Index errors raise
// EListError "List index out of bounds (%d)" with the index; SetCapacity
// below the count "List capacity out of bounds (%d)"; SetCount below 0
// "List count out of bounds (%d)".
#pragma once

#include <vector>

#include "platform/vcl/core/TObject.h"

// Sort comparison: negative, zero or positive.
using TListSortCompare = int (*)(void* Item1, void* Item2);

class TList : public TObject {
  VCL_DECLARE_CLASS(TList)
 public:
  TList() = default;
  ~TList() override = default;

  int Add(void* Item);
  void Insert(int Index, void* Item);
  void Delete(int Index);
  int Remove(void* Item);     // index it had, or -1
  void* Extract(void* Item);  // removes it and returns it, nullptr when absent
  virtual void Clear();
  void Exchange(int Index1, int Index2);
  void Move(int CurIndex, int NewIndex);
  void Pack();  // drops nil entries
  void Sort(TListSortCompare Compare);
  int IndexOf(void* Item) const;
  void* First() const;
  void* Last() const;

  int Count() const { return static_cast<int>(FItems.size()); }
  void SetCount(int NewCount);  // new entries are nil
  int Capacity() const { return static_cast<int>(FItems.capacity()); }
  void SetCapacity(int NewCapacity);
  void* Items(int Index) const;
  void SetItems(int Index, void* Item);
  void* operator[](int Index) const { return Items(Index); }
  const std::vector<void*>& List() const { return FItems; }

 private:
  void CheckIndex(int Index) const;
  std::vector<void*> FItems;
};
