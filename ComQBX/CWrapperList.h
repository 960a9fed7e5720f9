// The list in which a parent wrapper remembers the child wrappers it
// handed out: pairs {kernel object, COM interface of its wrapper}, in the
// order added; lookups take the first match. The list holds one COM
// reference on each listed wrapper, taken and given back by its owner:
// the operations here never call AddRef or Release, and Clear forgets the
// pairs without closing or releasing the wrappers; ReleaseAll is the
// owner's way to give every reference back and empty the list.
#pragma once

#include <vector>

template <class K, class I>
struct WrapperPair {
  K* kernel;
  I* com;
};

template <class K, class I>
class CWrapperList {
 public:
  int Add(I* com, K* kernel) {
    pairs_.push_back({kernel, com});
    return 0;
  }
  // 0 when a pair was erased, 1 when none matched.
  int Remove(I* com) {
    for (auto it = pairs_.begin(); it != pairs_.end(); ++it) {
      if (it->com == com) {
        pairs_.erase(it);
        return 0;
      }
    }
    return 1;
  }
  K* KernelOf(I* com) const {
    for (const auto& p : pairs_)
      if (p.com == com) return p.kernel;
    return nullptr;
  }
  I* ComOf(K* kernel) const {
    for (const auto& p : pairs_)
      if (p.kernel == kernel) return p.com;
    return nullptr;
  }
  bool Contains(I* com) const {
    for (const auto& p : pairs_)
      if (p.com == com) return true;
    return false;
  }
  void Clear() { pairs_.clear(); }
  void ReleaseAll() {
    // Unlisted first: a wrapper's last Release may run code that asks.
    std::vector<WrapperPair<K, I>> pairs;
    pairs.swap(pairs_);
    for (const auto& p : pairs) p.com->Release();
  }
  const std::vector<WrapperPair<K, I>>& Pairs() const { return pairs_; }
  // Takes the other list's pairs (and the references they stand for).
  void Swap(CWrapperList& other) { pairs_.swap(other.pairs_); }

 private:
  std::vector<WrapperPair<K, I>> pairs_;
};
