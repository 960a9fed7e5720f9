// FBL_BlobHolders: what a BLOB column's field knows of the records that hold
// its values, so that letting a value go seldom needs to read the column.
//
// Two things are kept:
// - the references that two or more live records hold, with the number of
//   those records. They are counted from the column by one pass (SetShared
//   takes the result) and then kept up to date by the field at every write
//   of the column; until then, and after Forget, nothing is known of them.
//   A reference not listed is held by one live record or by none.
// - the references just made for a value and stored in no record yet (at
//   most kUnstored of them: the oldest is forgotten first). A forgotten one
//   is then taken for held by a record, which keeps its segments longer than
//   needed but never frees them while a record refers to them.
//
// It also lists the column's field objects (the table's own and those of
// cursors and result columns), whose buffers may hold a reference: when a
// value's segments are given back, the others that hold it reread their
// record (see BF_BLOB).
//
// Owned by the column's descriptor, which forgets it whenever its column or
// BLOB file is set, taken or dropped.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

class BF_BLOB;

class FBL_BlobHolders {
 public:
  static constexpr uint32_t kUnstored = 16;

  bool Counted() const { return counted_; }
  // The counted references (each held by two or more live records).
  void SetShared(std::map<uint32_t, uint32_t> shared);
  // The live records that hold the reference when two or more do, else 0.
  uint32_t Shared(uint32_t reference) const;
  // A live record that did not hold it now holds a reference that one
  // record at least already held.
  void Gained(uint32_t reference);
  // A live record no longer holds the reference; true when another one
  // still does (or when nothing is counted).
  bool Lost(uint32_t reference);

  // A value's new reference, in no record yet.
  void Made(uint32_t reference);
  // True when the reference is one of those made and stored in no record
  // since; it is then no longer listed as such.
  bool TakeUnstored(uint32_t reference);

  // Everything known of the records goes (the column may have changed
  // behind the field); the field objects stay listed.
  void Forget();

  void AddBuffer(BF_BLOB* field) { buffers_.push_back(field); }
  void RemoveBuffer(BF_BLOB* field);
  const std::vector<BF_BLOB*>& Buffers() const { return buffers_; }

 private:
  bool counted_ = false;
  std::map<uint32_t, uint32_t> shared_;
  uint32_t unstored_[kUnstored] = {};
  uint32_t next_ = 0;
  std::vector<BF_BLOB*> buffers_;
};
