// FBL_MaybeOwned<T>: a pointer to an object that the holder either owns or
// only borrows, as said when the pointer is set. An owned object is deleted
// when the pointer is set again to another object, or when the holder dies;
// a borrowed one never is.
//
// The pointer already reads as the new one (or null) when a replaced owned
// object is deleted, so a destructor that asks its former holder finds
// itself gone. Not copyable.
#pragma once

#include <memory>

template <class T>
class FBL_MaybeOwned {
 public:
  FBL_MaybeOwned() = default;
  FBL_MaybeOwned(T* object, bool owns) { Reset(object, owns); }
  FBL_MaybeOwned(const FBL_MaybeOwned&) = delete;
  FBL_MaybeOwned& operator=(const FBL_MaybeOwned&) = delete;

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  bool Owns() const { return owned_ != nullptr; }

  // Points at object (null: none), owning it when owns is true. Setting the
  // object held again only changes whether it is owned.
  void Reset(T* object, bool owns) {
    std::unique_ptr<T> previous;
    if (owned_.get() == object)
      owned_.release();
    else
      previous = std::move(owned_);
    object_ = object;
    if (object && owns) owned_.reset(object);
  }

  // Lets go of the object without deleting it, owned or not; the pointer
  // reads as null.
  void Forget() {
    owned_.release();
    object_ = nullptr;
  }

 private:
  std::unique_ptr<T> owned_;
  T* object_ = nullptr;
};
