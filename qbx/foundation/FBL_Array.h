// FBL_Array<T*>: the kernel's growable array of object pointers.
//
// An array either owns its elements (deletes them through their virtual
// destructors when they are removed without `keep`, on DeleteAll and in its
// own destructor) or only refers to them; the owner of each array says which.
// Elements are addressed by 1-based position: Get(1) .. Get(Count()). They
// keep the order in which they were added; removal keeps the order of the
// rest. Null elements are allowed and skipped when deleting.
//
// Growth: a full array grows to twice its capacity, or to 10 slots from 0.
// An array holds at most kMaxCount (65535) elements: Add of one more throws
// xFBL_Exception 307 and leaves the array unchanged.
//
// Deleting elements clears each slot before the element is deleted, so an
// element's destructor that looks into the array finds its own slot empty.
//
// Not copyable: copying would share (and doubly delete) the elements.
#pragma once

#include <cstdint>
#include <type_traits>

#include "qbx/foundation/FBL_Exception.h"

template <class T>
class FBL_Array {
  static_assert(std::is_pointer_v<T>, "FBL_Array holds object pointers");

 public:
  static constexpr uint32_t kMaxCount = 65535;

  explicit FBL_Array(bool owns = false, uint32_t capacity = 10)
      : mItems(nullptr), mCount(0), mCapacity(0), mOwns(owns) {
    if (capacity > 0) SetCapacity(capacity);
  }
  FBL_Array(const FBL_Array&) = delete;
  FBL_Array& operator=(const FBL_Array&) = delete;

  virtual ~FBL_Array() {
    if (mOwns) DeleteAll();
    delete[] mItems;
  }

  uint32_t Count() const { return mCount; }
  uint32_t Capacity() const { return mCapacity; }
  bool IsOwner() const { return mOwns; }

  // 1-based; pos must lie in 1..Count().
  T Get(uint32_t pos) const { return mItems[pos - 1]; }
  T& operator[](uint32_t pos) { return mItems[pos - 1]; }
  T operator[](uint32_t pos) const { return mItems[pos - 1]; }

  // For range-for loops over the elements in order.
  T* begin() { return mItems; }
  T* end() { return mItems + mCount; }
  const T* begin() const { return mItems; }
  const T* end() const { return mItems + mCount; }

  // Throws xFBL_Exception 307 when the array already holds kMaxCount.
  void Add(T item) {
    if (mCount >= kMaxCount)
      throw xFBL_Exception(kFBL_ErrBadArgument, "too many array elements");
    if (mCount == mCapacity) {
      uint32_t grown = mCapacity == 0 ? 10 : mCapacity * 2;
      if (grown > kMaxCount) grown = kMaxCount;
      SetCapacity(grown);
    }
    mItems[mCount++] = item;
  }

  // 1-based position of the first slot equal to item, 0 when absent.
  uint32_t Find(T item) const {
    for (uint32_t i = 0; i < mCount; ++i)
      if (mItems[i] == item) return i + 1;
    return 0;
  }

  // Nothing when pos is 0 or above Count(). Deletes the element when the
  // array owns it and keep is false.
  void RemoveAt(uint32_t pos, bool keep = false) {
    if (pos == 0 || pos > mCount) return;
    T item = mItems[pos - 1];
    for (uint32_t i = pos; i < mCount; ++i) mItems[i - 1] = mItems[i];
    mItems[--mCount] = nullptr;
    if (mOwns && !keep) delete item;
  }

  void Remove(T item, bool keep = false) {
    uint32_t pos = Find(item);
    if (pos != 0) RemoveAt(pos, keep);
  }

  // Deletes every element in position order (whether or not the array owns
  // them); count becomes 0, capacity and slots stay.
  void DeleteAll() {
    // An element's destructor may remove other elements from this array, so
    // the count is read afresh on every step.
    for (uint32_t i = 0; i < mCount; ++i) {
      T item = mItems[i];
      mItems[i] = nullptr;
      delete item;
    }
    mCount = 0;
  }

  // 0 frees the slots (deleting the elements first when owning). Otherwise
  // the slot array is replaced by one of n slots keeping the first
  // min(Count(), n) elements; elements cut off are deleted when owning.
  void SetCapacity(uint32_t n) {
    if (n == 0) {
      if (mItems) {
        if (mOwns) DeleteAll();
        delete[] mItems;
        mItems = nullptr;
      }
      mCount = 0;
      mCapacity = 0;
      return;
    }
    if (n < mCount) {
      while (mCount > n) {
        T item = mItems[--mCount];
        mItems[mCount] = nullptr;
        if (mOwns) delete item;
      }
    }
    T* items = new T[n]();
    for (uint32_t i = 0; i < mCount; ++i) items[i] = mItems[i];
    delete[] mItems;
    mItems = items;
    mCapacity = n;
  }

 private:
  T* mItems;
  uint32_t mCount;
  uint32_t mCapacity;
  bool mOwns;
};
