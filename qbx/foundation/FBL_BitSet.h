// FBL_BitSet: a record set with one bit per possible record.
//
// Record id r (1 .. bit count) is bit (r - 1) & 7 of byte (r - 1) >> 3,
// lowest bit first. This is also the layout of the bit area of a bit-set
// file, which loads into GetBits() with one read.
//
// The buffer is a whole number of 32-bit words, always larger than needed:
// byte size = ((((bits - 1) >> 3) + 1) & ~3) + 4 (32 bits take 8 bytes,
// 65535 bits 8196); a set of 0 bits has no buffer. It is zero-filled at
// creation. Bits past the bit count exist in the buffer (Invert and Fill set
// them); iteration, Count and IsEmpty never look at them.
//
// Ids outside 1 .. bit count are ignored by SetBit and ClearBit and read as
// clear by GetBit, so an id from a damaged file can never write outside the
// buffer. No operation reports an error.
//
// Cost: a set remembers the span of 64-bit words that may hold set bits, so
// creating a set, setting a few bits, iterating, counting and the set
// algebra cost the span, not the bit count: a search that answers one record
// of a large table stays cheap. GetBits hands out the whole buffer and so
// costs the bit count once (the span then covers every word).
//
// Not copyable; BitSetUnion and BitSetIntersection return new sets.
#pragma once

#include <cstdint>

#include "qbx/foundation/FBL_Set.h"

class FBL_ArraySet;

class FBL_BitSet : public FBL_Set {
 public:
  explicit FBL_BitSet(uint32_t bits = 0);
  // A set of `bits` bits holding every entry of the array set.
  FBL_BitSet(uint32_t bits, const FBL_ArraySet& ids);
  FBL_BitSet(const FBL_BitSet&) = delete;
  ~FBL_BitSet() override;

  bool IsEmpty() const override;
  uint32_t Count() const override;
  FBL_SetIterator* CreateIterator() const override;

  uint32_t GetBitCount() const { return bitCount_; }
  uint32_t GetByteSize() const { return byteSize_; }
  // The buffer of GetByteSize() bytes. The pointer and the bytes stay valid
  // until the set is next changed through a member function.
  uint8_t* GetBits();
  const uint8_t* GetBits() const;
  // The buffer, as GetBits(), for a caller that overwrites its first
  // `bytes` bytes at once before the set is next used (a load from a file):
  // on a set that holds no bits yet only the words past them are
  // zero-filled.
  uint8_t* OverwriteBits(uint32_t bytes);

  void SetBit(uint32_t id);
  void ClearBit(uint32_t id);
  bool GetBit(uint32_t id) const;

  // Inverts every word of the buffer.
  void Invert();
  // In place, word by word over the smaller of the two buffers.
  void Or(const FBL_BitSet& other);
  void And(const FBL_BitSet& other);
  // Stores word into every 32-bit word of the buffer.
  void Fill(uint32_t word);

 private:
  friend class FBL_BitSetIterator;
  friend FBL_BitSet* BitSetUnion(const FBL_BitSet&, const FBL_BitSet&);
  friend FBL_BitSet* BitSetIntersection(const FBL_BitSet&, const FBL_BitSet&);

  using Word = uint64_t;

  // Word i of the span, where it is stored.
  Word* Slot(uint32_t i) const { return words_ ? words_ + i : &one_; }
  // Word i, 0 outside the span.
  Word WordAt(uint32_t i) const { return i >= lo_ && i < hi_ ? *Slot(i) : 0; }
  // The buffer, allocated on first need (the span's word moves into it).
  Word* Buffer() const;
  // The bits of word i that lie inside the byte size.
  Word InBuffer(uint32_t i) const;
  // Widens the span over words [from, to), zero-filling what it takes in.
  void Cover(uint32_t from, uint32_t to) const;
  // The lowest id >= from whose bit is set (wanted) or clear; 0 when none.
  uint32_t Find(bool wanted, uint32_t from) const;

  // Words outside [lo_, hi_) are 0; their memory is written only when the
  // span grows over them (the buffer is never exposed before that). A span
  // of one word lives in one_ until the buffer is needed: a search that
  // answers one record allocates no buffer the size of the table.
  mutable Word* words_;
  mutable Word one_ = 0;
  uint32_t byteSize_;
  uint32_t bitCount_;
  uint32_t wordCount_;
  mutable uint32_t lo_ = 0, hi_ = 0;
};

// New sets, owned by the caller: a OR b with max(a, b) bits, a AND b with
// min(a, b) bits.
FBL_BitSet* BitSetUnion(const FBL_BitSet& a, const FBL_BitSet& b);
FBL_BitSet* BitSetIntersection(const FBL_BitSet& a, const FBL_BitSet& b);

class FBL_BitSetIterator : public FBL_SetIterator {
 public:
  // set must outlive the iterator and must not change while it is used.
  explicit FBL_BitSetIterator(const FBL_BitSet& set);

  uint32_t Current() const override { return current_; }
  bool First() override { return FirstSet(); }
  bool Next() override { return NextSet(); }

  bool FirstSet() { return Seek(true, true); }
  bool NextSet() { return Seek(true, false); }
  // The same walk over clear bits (used to hand out free ids).
  bool FirstClear() { return Seek(false, true); }
  bool NextClear() { return Seek(false, false); }

 private:
  bool Seek(bool wanted, bool fromStart);

  const FBL_BitSet& set_;
  uint32_t current_ = 1;  // the id at the position
};
