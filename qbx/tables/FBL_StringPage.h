// FBL_StringPage: the page kind of string indexes (FBL_SXString): a counted
// page whose key slots have variable length. A key is the field's index key
// form, a length byte n (at most 255) and n characters, compared by the
// field. Everything else (runs, splits, the unique check, merging) is the
// counted page's (FBL_CountedPage.h).
//
// The field's value buffer holds the current value as NUL-terminated text;
// the page builds the key form from it, and the field's CompareToValue
// receives a key form of the page.
#pragma once

#include <cstdint>

#include "qbx/tables/FBL_CountedPage.h"

class BF_STRING;

class FBL_StringPage : public FBL_CountedPage {
 public:
  explicit FBL_StringPage(FBL_SecondaryIndex* index);

  bool FindInPage() override;  // 38

  uint16_t LastSlotOffset() const { return Get16(buffer_ + 4); }
  uint16_t SlotBytes() const { return Get16(buffer_ + 6); }

 protected:
  uint32_t FirstSlotOffset() const override { return 8; }
  uint32_t SlotOffset(const uint8_t* page, uint16_t i) const override;
  uint32_t SlotSizeAt(const uint8_t* page, uint16_t i) const override;
  uint32_t KeyBytesAt(const uint8_t* page, uint16_t i) const override;
  uint32_t SlotSizeFrom(const uint8_t* page, uint32_t off) const override {
    return page[off] + 5u;
  }
  uint32_t KeyBytesFrom(const uint8_t* page, uint32_t off) const override {
    return page[off] + 1u;
  }
  uint32_t WalkSlots(uint16_t count, uint32_t* last, uint32_t* ids,
                     uint32_t* offsets, uint32_t* idsAt) const override {
    return WalkSlotsBy([this](uint32_t off) { return buffer_[off] + 1u; },
                       count, last, ids, offsets, idsAt);
  }
  uint32_t SlotTotal(const uint8_t* page) const override;
  void SetSlotTotal(uint8_t* page, uint32_t total, uint16_t n) const override;
  void SetSlotTotalAt(uint8_t* page, uint32_t total, uint16_t n,
                      uint32_t lastAt) const override;
  uint32_t LastSlotAt() const override;
  uint32_t OpKeyBytes() const override;
  void WriteOpKey(uint8_t* dst) const override;
  void SwapKeys(uint8_t* page, bool toFile) override;
  bool FixedSlots() const override { return false; }
  int16_t CompareOpKey(const uint8_t* key) const override;
  bool OpKeyPrefix(uint64_t* prefix) const override;
  bool ScanSlots(bool orEqual, SlotScan* scan) override;

 private:
  // The operation's string field (building its key), or null.
  const BF_STRING* OpString() const;
  // ScanSlots from slot i at offset off with ids g before it, under the
  // binary order.
  void ScanFrom(uint16_t i, uint32_t off, uint32_t g, bool orEqual,
                SlotScan* scan) const;
  // The full comparison of a key whose head ties with the operation's (out
  // of the scan's loop).
  __attribute__((noinline)) int16_t CompareTie(const uint8_t* key) const;
  // The key form of the operation's key, built at its first comparison
  // under the cursor of stamp opKeyStamp_; opString_ is null for a field
  // that is no string field (compared through CompareToValue).
  mutable uint64_t opKeyStamp_ = 0;
  mutable const BF_STRING* opString_ = nullptr;
  mutable unsigned char opKey_[256] = {};
  mutable uint64_t opPrefix_ = 0;
  // The first 8 bytes of opKey_'s characters, big-endian, zeros past its
  // length (KeyHead).
  mutable uint64_t opHead_ = 0;
  mutable bool opBytewise_ = false;
  // The field last cast for opString_, by address and class, and the cast.
  mutable const void* castField_ = nullptr;
  mutable const void* castType_ = nullptr;
  mutable const BF_STRING* castString_ = nullptr;
  // The physical page FindInPage last set current_ on.
  uint32_t currentPage_ = 0;
};
