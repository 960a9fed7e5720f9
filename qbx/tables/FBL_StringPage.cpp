#include "qbx/tables/FBL_StringPage.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "qbx/foundation/FBL_CodePage.h"
#include "qbx/tables/BF_STRING.h"
#include "qbx/tables/FBL_BaseField.h"

// String page (page size P; numbers in the container's byte order on disk):
//
//   0        u16 key count n
//   2        u16 record-id count m
//   4        u16 offset of the last key slot, counted from offset 8
//   6        u16 total bytes of all key slots
//   8        the slots in ascending key order, each: u8 length L, L key
//            bytes, u32 count c of the key's record ids (L + 5 bytes)
//   ...      free
//   P - 4m   the record ids, grouped by key from the page end downward as
//            on a counted page
//
// On a database of the other byte order the key characters are Mac OS
// Roman in the file and Windows-1252 in memory.

FBL_StringPage::FBL_StringPage(FBL_SecondaryIndex* index)
    : FBL_CountedPage(index, 8) {}

uint32_t FBL_StringPage::SlotOffset(const uint8_t* page, uint16_t i) const {
  uint32_t off = 8;
  const uint32_t end = 8u + Get16(page + 6);
  for (uint16_t k = 0; k < i && off < end; ++k) off += page[off] + 5u;
  return off;
}

uint32_t FBL_StringPage::SlotSizeAt(const uint8_t* page, uint16_t i) const {
  return page[SlotOffset(page, i)] + 5u;
}

uint32_t FBL_StringPage::KeyBytesAt(const uint8_t* page, uint16_t i) const {
  return page[SlotOffset(page, i)] + 1u;
}

uint32_t FBL_StringPage::SlotTotal(const uint8_t* page) const {
  return Get16(page + 6);
}

void FBL_StringPage::SetSlotTotal(uint8_t* page, uint32_t total,
                                  uint16_t n) const {
  FBL_StringPage::SetSlotTotalAt(
      page, total, n, n == 0 ? 0 : SlotOffset(page, uint16_t(n - 1)));
}

void FBL_StringPage::SetSlotTotalAt(uint8_t* page, uint32_t total, uint16_t n,
                                    uint32_t lastAt) const {
  Put16(page + 6, uint16_t(total));
  Put16(page + 4, n == 0 ? 0 : uint16_t(lastAt - 8));
}

// The header's offset of the last slot where that slot ends the slot area,
// else the walk's.
uint32_t FBL_StringPage::LastSlotAt() const {
  const uint32_t end = SlotEnd(), at = 8u + LastSlotOffset();
  if (at < end && at + buffer_[at] + 5u == end) return at;
  return SlotOffset(buffer_, uint16_t(KeyCount() - 1));
}

namespace {
uint32_t TextLength(const void* value) {
  // The characters before the first NUL, at most 255.
  const char* s = static_cast<const char*>(value);
  const void* nul = std::memchr(s, 0, 255);
  return nul ? uint32_t(static_cast<const char*>(nul) - s) : 255u;
}
}  // namespace

uint32_t FBL_StringPage::OpKeyBytes() const {
  return TextLength(Field()->Value()) + 1;
}

void FBL_StringPage::WriteOpKey(uint8_t* dst) const {
  const uint32_t n = TextLength(Field()->Value());
  dst[0] = uint8_t(n);
  std::memcpy(dst + 1, Field()->Value(), n);
}

void FBL_StringPage::SwapKeys(uint8_t* page, bool toFile) {
  const uint16_t n = Get16(page);
  uint32_t off = 8;
  for (uint16_t i = 0; i < n && off + 1 < Size(); ++i) {
    const uint32_t L = page[off];
    if (toFile)
      FBL_WindowsToMacRoman(page + off + 1, L);
    else
      FBL_MacRomanToWindows(page + off + 1, L);
    off += L + 5;
  }
}

namespace {
// The first 8 characters of a key (length byte, characters), big-endian,
// zeros past its length; room: the bytes readable from key on. Where two
// keys' heads differ, they order the keys as the binary order does (a key
// that ends first has a zero where the other has a character, or both
// hold the same characters up to there).
inline uint64_t KeyHead(const uint8_t* key, uint32_t room) {
  const uint32_t L = key[0];
  if (room < 9) {
    uint64_t v = 0;
    for (uint32_t i = 0; i < 8 && i < L; ++i)
      v |= uint64_t(key[1 + i]) << (56 - 8 * i);
    return v;
  }
  uint64_t v;
  std::memcpy(&v, key + 1, 8);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  if (L >= 8) return v;
  return L == 0 ? 0 : v & ~(~uint64_t(0) >> (8 * L));
}
}  // namespace

const BF_STRING* FBL_StringPage::OpString() const {
  if (cursor_ == nullptr) return nullptr;
  if (opKeyStamp_ != cursorStamp_) {
    opKeyStamp_ = cursorStamp_;
    // The cast is taken again only for another field object or class.
    const FBL_BaseField* f = Field();
    const void* type = f ? static_cast<const void*>(&typeid(*f)) : nullptr;
    if (f != castField_ || type != castType_) {
      castField_ = f;
      castType_ = type;
      castString_ = dynamic_cast<const BF_STRING*>(f);
    }
    opString_ = castString_;
    opBytewise_ = false;
    if (opString_) {
      opString_->CurrentKey(opKey_);
      opHead_ = KeyHead(opKey_, sizeof opKey_);
      // KeyPrefix(opKey_): the first 7 characters above their count.
      opPrefix_ = (opHead_ & ~uint64_t(0xFF)) | (opKey_[0] < 7 ? opKey_[0] : 7);
      opBytewise_ = opString_->CompareFunction() ==
                    static_cast<FBL_CompareFunc>(BinaryCompare);
    }
  }
  return opString_;
}

bool FBL_StringPage::ScanSlots(bool orEqual, SlotScan* scan) {
  if (buffer_ == nullptr || OpString() == nullptr || !opBytewise_) return false;
  ScanFrom(0, FirstSlotOffset(), 0, orEqual, scan);
  return true;
}

int16_t FBL_StringPage::CompareTie(const uint8_t* key) const {
  return opString_->CompareKeyToValue(opKey_, key);
}

void FBL_StringPage::ScanFrom(uint16_t i, uint32_t off, uint32_t g,
                              bool orEqual, SlotScan* scan) const {
  const uint8_t* b = buffer_;
  const uint32_t n = KeyCount();
  const uint32_t end = SlotEnd(), P = Size();
  // Slots starting before lim have 8 bytes after their length byte.
  const uint32_t lim = std::min<uint32_t>(end, P >= 9 ? P - 8 : 0);
  const uint64_t op = opHead_;
  uint32_t k = i, prevAt = off;
  bool equal = false;
  for (; k < n && off < end; ++k) {
    const uint32_t L = b[off];
    uint64_t h;
    if (off < lim) {
      std::memcpy(&h, b + off + 1, 8);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
      h = __builtin_bswap64(h);
#endif
      if (L < 8) h &= ~(~uint64_t(0) >> (8 * L));
    } else {
      h = KeyHead(b + off, P - off);
    }
    if (h >= op) {
      if (h > op) break;
      const int16_t c = CompareTie(b + off);
      if (c < 0) break;
      if (c == 0 && orEqual) {
        equal = true;
        break;
      }
    }
    prevAt = off;
    g += Get32(b + off + L + 1);
    off += L + 5;
  }
  scan->slot = uint16_t(k);
  scan->at = off;
  scan->ids = g;
  scan->prevAt = prevAt;
  scan->prevIds = k > i ? g - Get32(b + prevAt + b[prevAt] + 1) : g;
  scan->equal = equal;
}

int16_t FBL_StringPage::CompareOpKey(const uint8_t* key) const {
  const BF_STRING* s = OpString();
  if (s == nullptr) return FBL_CountedPage::CompareOpKey(key);
  // Two keys of 8 characters or more whose first 8 differ: those decide.
  if (opBytewise_ && key[0] >= 8 && opKey_[0] >= 8) {
    const uint64_t h = KeyHead(key, 9);
    if (h != opHead_) return opHead_ < h ? -1 : 1;
  }
  return s->CompareKeyToValue(opKey_, key);
}

bool FBL_StringPage::OpKeyPrefix(uint64_t* prefix) const {
  if (OpString() == nullptr || !opBytewise_) return false;
  *prefix = opPrefix_;
  return true;
}

bool FBL_StringPage::FindInPage() {
  if (InRun(logical_)) {
    found_ = 1;
    current_ = 0;
    return true;
  }
  PrefetchSlots(true);
  const uint16_t n = KeyCount();
  const uint32_t end = SlotEnd();
  uint16_t i = 0;
  uint32_t off = FirstSlotOffset();
  // Start from the previous slot of this page when the key does not lie
  // before it.
  if (current_ > 0 && current_ < n && currentPage_ == page_) {
    const uint32_t at = SlotOffset(buffer_, current_);
    if (at < end && CompareKeyFrom(at) >= 0) {
      i = current_;
      off = at;
    }
  }
  // The ids before the slot found, for the insert that follows (known when
  // the walk starts at slot 0).
  const bool fromStart = i == 0;
  // Under the binary order, one pass that compares keys' heads.
  if (OpString() != nullptr && opBytewise_) {
    SlotScan s;
    ScanFrom(i, off, 0, true, &s);
    current_ = s.slot;
    currentPage_ = page_;
    found_ = s.equal ? 1 : 0;
    RememberPlace(s.slot, s.at, fromStart ? s.ids : kNoIds);
    return found_ != 0;
  }
  // One pass over the slots, comparing each key once.
  int16_t c = 1;
  uint32_t g = 0;
  for (; i < n && off < end;
       ++i,
       g += Get32(buffer_ + off + FBL_StringPage::KeyBytesFrom(buffer_, off)),
       off += FBL_StringPage::SlotSizeFrom(buffer_, off)) {
    c = CompareKeyFrom(off);
    if (c <= 0) break;
  }
  current_ = i;
  currentPage_ = page_;
  found_ = i < n && off < end && c == 0;
  RememberPlace(i, off, fromStart ? g : kNoIds);
  return found_ != 0;
}
