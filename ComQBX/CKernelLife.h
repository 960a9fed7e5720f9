// Whether the kernel objects behind a group of wrappers still exist. A
// parent makes one when it is opened on its kernel object and ends it
// before that object (and what dies with it) is closed or deleted; every
// child wrapper it hands out shares it, listed or not, and reaches its
// kernel object only while it is alive. A wrapper never bound counts as
// alive.
//
// Like the wrappers, not for use from two threads at once.
#pragma once

#include <map>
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

// The lives of the fields of one database's base objects, shared by every
// wrapper of those base objects: a field deleted through one base-object
// wrapper ends the life of every wrapper of that field, also of those that
// an earlier, released wrapper of the same base object handed out.
class CFieldLives {
 public:
  CKernelLife& Of(const void* baseObject, const void* field) {
    CKernelLife& life = lives_[baseObject][field];
    if (!life.Bound()) life = CKernelLife::Make();
    return life;
  }
  void End(const void* baseObject, const void* field) {
    auto object = lives_.find(baseObject);
    if (object == lives_.end()) return;
    auto it = object->second.find(field);
    if (it == object->second.end()) return;
    it->second.End();
    object->second.erase(it);
  }
  // Before the base object (and so every field of it) is deleted.
  void EndAll(const void* baseObject) {
    auto object = lives_.find(baseObject);
    if (object == lives_.end()) return;
    for (auto& field : object->second) field.second.End();
    lives_.erase(object);
  }

 private:
  std::map<const void*, std::map<const void*, CKernelLife>> lives_;
};
