#include "qbx/tables/FBL_StringPage.h"

#include <cstring>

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
  Put16(page + 6, uint16_t(total));
  Put16(page + 4, n == 0 ? 0 : uint16_t(SlotOffset(page, uint16_t(n - 1)) - 8));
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

const BF_STRING* FBL_StringPage::OpString() const {
  if (cursor_ == nullptr) return nullptr;
  if (opKeyStamp_ != cursorStamp_) {
    opKeyStamp_ = cursorStamp_;
    opString_ = dynamic_cast<const BF_STRING*>(Field());
    opBytewise_ = false;
    if (opString_) {
      opString_->CurrentKey(opKey_);
      opPrefix_ = KeyPrefix(opKey_);
      opBytewise_ = opString_->CompareFunction() ==
                    static_cast<FBL_CompareFunc>(BinaryCompare);
    }
  }
  return opString_;
}

int16_t FBL_StringPage::CompareOpKey(const uint8_t* key) const {
  const BF_STRING* s = OpString();
  if (s == nullptr) return FBL_CountedPage::CompareOpKey(key);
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
  // One pass over the slots, comparing each key once. Under the binary
  // order a first character that differs decides (keys of one character
  // or more).
  const bool bytewise = OpString() != nullptr && opBytewise_ && opKey_[0] != 0;
  const uint8_t lead = opKey_[1];
  int16_t c = 1;
  // The ids before the slot found, for the insert that follows (known when
  // the walk starts at slot 0).
  const bool fromStart = i == 0;
  uint32_t g = 0;
  for (; i < n && off < end;
       ++i,
       g += Get32(buffer_ + off + FBL_StringPage::KeyBytesFrom(buffer_, off)),
       off += FBL_StringPage::SlotSizeFrom(buffer_, off)) {
    if (bytewise && buffer_[off] != 0 && buffer_[off + 1] != lead) {
      if (lead < buffer_[off + 1]) {
        c = -1;
        break;
      }
      continue;
    }
    c = CompareKeyFrom(off);
    if (c <= 0) break;
  }
  current_ = i;
  currentPage_ = page_;
  found_ = i < n && off < end && c == 0;
  RememberPlace(i, off, fromStart ? g : kNoIds);
  return found_ != 0;
}
