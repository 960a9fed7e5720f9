// Whether the kernel objects behind a group of wrappers still exist. A
// parent makes one when it is opened on its kernel object and ends it
// before that object (and what dies with it) is closed or deleted; every
// child wrapper it hands out shares it, listed or not, and reaches its
// kernel object only while it is alive. A wrapper never bound counts as
// alive.
//
// Like the wrappers, not for use from two threads at once.
#pragma once

#include <memory>

class CKernelLife {
 public:
  static CKernelLife Make() {
    CKernelLife life;
    life.alive_ = std::make_shared<bool>(true);
    return life;
  }
  bool Alive() const { return !alive_ || *alive_; }
  bool Bound() const { return alive_ != nullptr; }
  // Ends it for every holder; a later Make starts a new one.
  void End() {
    if (alive_) *alive_ = false;
    alive_.reset();
  }

 private:
  std::shared_ptr<bool> alive_;
};
