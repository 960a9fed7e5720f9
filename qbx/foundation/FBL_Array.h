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
      : items_(nullptr), count_(0), capacity_(0), owns_(owns) {
    if (capacity > 0) SetCapacity(capacity);
  }
  FBL_Array(const FBL_Array&) = delete;
  FBL_Array& operator=(const FBL_Array&) = delete;

  virtual ~FBL_Array() {
    if (owns_) DeleteAll();
    delete[] items_;
  }

  uint32_t Count() const { return count_; }
  uint32_t Capacity() const { return capacity_; }
  bool IsOwner() const { return owns_; }

  // 1-based; pos must lie in 1..Count().
  T Get(uint32_t pos) const { return items_[pos - 1]; }
  T& operator[](uint32_t pos) { return items_[pos - 1]; }
  T operator[](uint32_t pos) const { return items_[pos - 1]; }

  // For range-for loops over the elements in order.
  T* begin() { return items_; }
  T* end() { return items_ + count_; }
  const T* begin() const { return items_; }
  const T* end() const { return items_ + count_; }

  // Throws xFBL_Exception 307 when the array already holds kMaxCount.
  void Add(T item) {
    if (count_ >= kMaxCount)
      throw xFBL_Exception(kFBL_ErrBadArgument, "too many array elements");
    if (count_ == capacity_) {
      uint32_t grown = capacity_ == 0 ? 10 : capacity_ * 2;
      if (grown > kMaxCount) grown = kMaxCount;
      SetCapacity(grown);
    }
    items_[count_++] = item;
  }

  // 1-based position of the first slot equal to item, 0 when absent.
  uint32_t Find(T item) const {
    for (uint32_t i = 0; i < count_; ++i)
      if (items_[i] == item) return i + 1;
    return 0;
  }

  // Nothing when pos is 0 or above Count(). Deletes the element when the
  // array owns it and keep is false.
  void RemoveAt(uint32_t pos, bool keep = false) {
    if (pos == 0 || pos > count_) return;
    T item = items_[pos - 1];
    for (uint32_t i = pos; i < count_; ++i) items_[i - 1] = items_[i];
    items_[--count_] = nullptr;
    if (owns_ && !keep) delete item;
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
    for (uint32_t i = 0; i < count_; ++i) {
      T item = items_[i];
      items_[i] = nullptr;
      delete item;
    }
    count_ = 0;
  }

  // 0 frees the slots (deleting the elements first when owning). Otherwise
  // the slot array is replaced by one of n slots keeping the first
  // min(Count(), n) elements; elements cut off are deleted when owning.
  void SetCapacity(uint32_t n) {
    if (n == 0) {
      if (items_) {
        if (owns_) DeleteAll();
        delete[] items_;
        items_ = nullptr;
      }
      count_ = 0;
      capacity_ = 0;
      return;
    }
    if (n < count_) {
      while (count_ > n) {
        T item = items_[--count_];
        items_[count_] = nullptr;
        if (owns_) delete item;
      }
    }
    T* items = new T[n]();
    for (uint32_t i = 0; i < count_; ++i) items[i] = items_[i];
    delete[] items_;
    items_ = items;
    capacity_ = n;
  }

 private:
  T* items_;
  uint32_t count_;
  uint32_t capacity_;
  bool owns_;
};
