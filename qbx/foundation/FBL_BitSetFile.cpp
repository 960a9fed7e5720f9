// Bit-set file layout: [0, header size) belongs to the user (a record
// bitmap keeps its 8-byte header there); then record id r >= 1 is bit
// (r - 1) mod 8 (mask 1 << bit) of byte header size + (r - 1) / 8 -- the
// FBL_BitSet layout, so the area loads into a set with one read.
#include "qbx/foundation/FBL_BitSetFile.h"

#include <algorithm>

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_DataFile.h"
#include "qbx/foundation/FBL_Exception.h"

FBL_BitSetFile::FBL_BitSetFile(FBL_DataFile* container, uint32_t idNumber,
                               uint32_t highHalf, uint16_t headerSize)
    : FBL_EmbededFile(container, idNumber, highHalf), headerSize_(headerSize) {
  // An index past the bit area: until a call places the cursor, NextSet finds no further byte and
  // returns 0.
  cachedIndex_ = BitBytes() + 1;
}

FBL_BitSetFile::~FBL_BitSetFile() = default;

uint32_t FBL_BitSetFile::BitBytes() {
  uint32_t len = Length();
  return len > headerSize_ ? len - headerSize_ : 0;
}

void FBL_BitSetFile::ResetCursor() {
  cachedByte_ = 0;
  cachedIndex_ = 0;
  cursorBit_ = 0;
  // Index 0 with a valid flag would make LoadByte(0) take the zeroed byte for the file's own; the
  // cleared flag forces a read.
  cacheValid_ = false;
}

void FBL_BitSetFile::ResetFields() {
  FBL_EmbededFile::ResetFields();
  ResetCursor();
}

void FBL_BitSetFile::LoadByte(uint32_t i) {
  if (cacheValid_ && i == cachedIndex_) return;
  position_ = headerSize_ + i;
  Read(&cachedByte_, 1);
  cachedIndex_ = i;
  cacheValid_ = true;
}

void FBL_BitSetFile::SetBit(uint32_t r, bool value) {
  if (r == 0) return;
  uint32_t want = r / 8 + 1;
  uint32_t have = BitBytes();
  // Grows the area with zeros so that the byte LoadByte wants exists and the ids in between read
  // as clear. position_ is set once, so the loop relies on Write moving it on.
  if (want > have) {
    static const uint8_t kZeros[256] = {};
    position_ = headerSize_ + have;
    uint32_t n = want - have;
    while (n > 0) {
      uint32_t k = std::min<uint32_t>(n, sizeof kZeros);
      Write(kZeros, k);
      n -= k;
    }
  }
  // Only one bit changes, so its seven neighbours are read first. This also moves the cursor to r:
  // for r = 10 it is byte 1, bit 1, mask 2, and NextSet then goes on from id 11.
  LoadByte((r - 1) / 8);
  cursorBit_ = static_cast<uint8_t>((r - 1) % 8);
  uint8_t mask = static_cast<uint8_t>(1u << cursorBit_);
  if (value)
    cachedByte_ |= mask;
  else
    cachedByte_ &= static_cast<uint8_t>(~mask);
  // LoadByte leaves position_ past the byte after a read, or untouched on a cache hit, so it is
  // set again.
  position_ = headerSize_ + cachedIndex_;
  Write(&cachedByte_, 1);
}

uint32_t FBL_BitSetFile::FirstSet() {
  LoadByte(0);
  cursorBit_ = 0;
  if (cachedByte_ & 1) return 1;
  return NextSet();
}

// Steps before it tests, so the id under the cursor is not returned again. Byte 2, bit 3 gives id
// 2 * 8 + 3 + 1 = 20.
uint32_t FBL_BitSetFile::NextSet() {
  for (;;) {
    if (cursorBit_ < 7) {
      ++cursorBit_;
    } else {
      if (cachedIndex_ + 1 >= BitBytes()) return 0;
      LoadByte(cachedIndex_ + 1);
      cursorBit_ = 0;
    }
    if (cachedByte_ & (1u << cursorBit_))
      return cachedIndex_ * 8 + cursorBit_ + 1;
  }
}

uint32_t FBL_BitSetFile::PrevSet() {
  for (;;) {
    if (cursorBit_ > 0) {
      --cursorBit_;
    } else {
      if (cachedIndex_ == 0) return 0;
      LoadByte(cachedIndex_ - 1);
      cursorBit_ = 7;
    }
    if (cachedByte_ & (1u << cursorBit_))
      return cachedIndex_ * 8 + cursorBit_ + 1;
  }
}

uint32_t FBL_BitSetFile::LastSet() {
  uint32_t bytes = BitBytes();
  if (bytes == 0) return 0;
  LoadByte(bytes - 1);
  cursorBit_ = 7;
  // PrevSet steps down before testing and would miss bit 7, so it is tested here.
  if (cachedByte_ & 0x80) return cachedIndex_ * 8 + 8;
  return PrevSet();
}

// Bytes FF 03 give byte 1, bit 2, id 11; 0 means that every bit in the area is set.
uint32_t FBL_BitSetFile::FirstClear() {
  LoadByte(0);
  cursorBit_ = 0;
  while (cachedByte_ & (1u << cursorBit_)) {
    if (cursorBit_ == 7) {
      if (cachedIndex_ + 1 >= BitBytes()) return 0;
      LoadByte(cachedIndex_ + 1);
      cursorBit_ = 0;
    } else {
      ++cursorBit_;
    }
  }
  return cachedIndex_ * 8 + cursorBit_ + 1;
}

// Works in whole bytes: counts 9 and 16 both take 2, and bits past n in the last byte keep their
// values.
void FBL_BitSetFile::SetBitCount(uint32_t n) {
  uint32_t newLength = n == 0 ? headerSize_ : headerSize_ + (n - 1) / 8 + 1;
  uint32_t old = Length();
  if (newLength == old) return;
  SetLength(newLength);
  // The cached byte may lie past the new end, or be one that grows anew.
  cacheValid_ = false;
  if (newLength > old) ZeroFill(old, newLength - old);
}

FBL_BitSet* FBL_BitSetFile::ToBitSet() {
  uint32_t bytes = BitBytes();
  FBL_BitSet* set = new FBL_BitSet(8 * bytes);
  if (bytes == 0) return set;
  try {
    SetReadAhead(0, Length());
    position_ = headerSize_;
    // The set's buffer is larger than the area (5 bytes load into 8); OverwriteBits zeroes the
    // rest.
    const uint32_t n = std::min(set->GetByteSize(), bytes);
    Read(set->OverwriteBits(n), n);
    SetReadAhead(0, 0);
  } catch (...) {
    SetReadAhead(0, 0);
    // The caller has not received the set yet, so it is freed here.
    delete set;
    throw;
  }
  return set;
}

// ---------------------------------------------------------------------------

FBL_UShortFile::FBL_UShortFile(FBL_DataFile* container, uint32_t idNumber,
                               uint32_t highHalf)
    : FBL_EmbededFile(container, idNumber, highHalf) {}

FBL_UShortFile::~FBL_UShortFile() = default;

void FBL_UShortFile::Truncate(uint32_t r) {
  // r = 5 keeps 8 bytes, the slots of ids 1 to 4; r = 0 and r = 1 both keep none.
  uint32_t keep = r > 0 ? (r - 1) * 2 : 0;
  if (Length() > keep) SetLength(keep);
}

// ---------------------------------------------------------------------------

FBL_DataBaseFile::FBL_DataBaseFile(FBL_DataBase* database,
                                   FBL_DataFile* container, uint32_t idNumber,
                                   uint32_t highHalf)
    : FBL_BitSetFile(container, idNumber, highHalf, 8), dataBase_(database) {}

FBL_DataBaseFile::~FBL_DataBaseFile() {
  delete locks_;
}

void FBL_DataBaseFile::SetLocksFile(FBL_UShortFile* locks) {
  // Without this test, passing the current file again would delete it and keep a dangling pointer.
  if (locks == locks_) return;
  delete locks_;
  locks_ = locks;
}
