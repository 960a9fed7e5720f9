/*
 * Keeps untyped pointers in a vector and edits them by position. Positional calls test the index
 * before they touch the vector, so a bad one throws EListError with the contents unchanged.
 * Searching compares addresses, not the values behind them, and acts on the first match.
 */
#include "platform/vcl/core/TList.h"

#include <algorithm>

#include "platform/vcl/core/SysUtils.h"

VCL_DEFINE_CLASS(TList, TObject)

void TList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError(Format(SysConst::SListIndexError, {Index}));
}

int TList::Add(void* Item) {
  FItems.push_back(Item);
  return Count() - 1;
}

// Index may equal Count(), which appends, so CheckIndex would be too strict here: with 3 entries,
// 3 is accepted and 4 throws.
void TList::Insert(int Index, void* Item) {
  if (Index < 0 || Index > Count())
    throw EListError(Format(SysConst::SListIndexError, {Index}));
  FItems.insert(FItems.begin() + Index, Item);
}

void TList::Delete(int Index) {
  CheckIndex(Index);
  FItems.erase(FItems.begin() + Index);
}

int TList::Remove(void* Item) {
  int i = IndexOf(Item);
  if (i >= 0) Delete(i);
  return i;
}

void* TList::Extract(void* Item) {
  int i = IndexOf(Item);
  if (i < 0) return nullptr;
  Delete(i);
  return Item;
}

void TList::Clear() {
  FItems.clear();
  FItems.shrink_to_fit();
}

void TList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(FItems[static_cast<size_t>(Index1)],
            FItems[static_cast<size_t>(Index2)]);
}

// NewIndex is the final position, counted after the entry is taken out: Move(0, 2) on c a b leaves
// a b, then inserts at 2 to give a b c.
void TList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  void* item = FItems[static_cast<size_t>(CurIndex)];
  FItems.erase(FItems.begin() + CurIndex);
  FItems.insert(FItems.begin() + NewIndex, item);
}

void TList::Pack() {
  FItems.erase(std::remove(FItems.begin(), FItems.end(), nullptr),
               FItems.end());
}

// The stable sort keeps entries that compare equal in their present order. Compare also receives
// any nil entries, so it must accept them unless Pack ran first.
void TList::Sort(TListSortCompare Compare) {
  if (!Compare) return;
  std::stable_sort(FItems.begin(), FItems.end(),
                   [Compare](void* a, void* b) { return Compare(a, b) < 0; });
}

int TList::IndexOf(void* Item) const {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void* TList::First() const {
  CheckIndex(0);
  return FItems.front();
}

void* TList::Last() const {
  // An empty list gives index -1 here, so the call throws instead of reading past the vector.
  CheckIndex(Count() - 1);
  return FItems.back();
}

void TList::SetCount(int NewCount) {
  if (NewCount < 0)
    throw EListError(Format(SysConst::SListCountError, {NewCount}));
  FItems.resize(static_cast<size_t>(NewCount), nullptr);
}

void TList::SetCapacity(int NewCapacity) {
  if (NewCapacity < Count())
    throw EListError(Format(SysConst::SListCapacityError, {NewCapacity}));
  FItems.reserve(static_cast<size_t>(NewCapacity));
}

void* TList::Items(int Index) const {
  CheckIndex(Index);
  return FItems[static_cast<size_t>(Index)];
}

void TList::SetItems(int Index, void* Item) {
  CheckIndex(Index);
  FItems[static_cast<size_t>(Index)] = Item;
}
