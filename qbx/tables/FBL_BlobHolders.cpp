/*
 * Tracks BLOB references in two places: a map of holder counts that changes only after a column
 * pass has filled it, and a fixed ring of new references in which 0 marks a free slot.
 */
#include "qbx/tables/FBL_BlobHolders.h"

#include <algorithm>
#include <utility>

void FBL_BlobHolders::SetShared(std::map<uint32_t, uint32_t> shared) {
  shared_ = std::move(shared);
  counted_ = true;
}

uint32_t FBL_BlobHolders::Shared(uint32_t reference) const {
  const auto it = shared_.find(reference);
  return it == shared_.end() ? 0 : it->second;
}

void FBL_BlobHolders::Gained(uint32_t reference) {
  if (!counted_ || reference == 0) return;
  // Not listed: the one record that held it and this one.
  auto [it, added] = shared_.try_emplace(reference, 2);
  if (!added) ++it->second;
}

bool FBL_BlobHolders::Lost(uint32_t reference) {
  if (!counted_) return true;
  const auto it = shared_.find(reference);
  if (it == shared_.end()) return false;
  // A count of 2 drops to 1 here, so the entry goes and the remaining holder is implied by its
  // absence.
  if (--it->second < 2) shared_.erase(it);
  return true;
}

void FBL_BlobHolders::Made(uint32_t reference) {
  if (reference == 0) return;
  // With 16 slots, the seventeenth reference overwrites the first.
  unstored_[next_] = reference;
  next_ = (next_ + 1) % kUnstored;
}

bool FBL_BlobHolders::TakeUnstored(uint32_t reference) {
  if (reference == 0) return false;
  for (uint32_t& r : unstored_) {
    if (r != reference) continue;
    r = 0;
    return true;
  }
  return false;
}

void FBL_BlobHolders::Forget() {
  counted_ = false;
  shared_.clear();
  for (uint32_t& r : unstored_) r = 0;
  next_ = 0;
}

void FBL_BlobHolders::RemoveBuffer(BF_BLOB* field) {
  buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), field),
                 buffers_.end());
}
