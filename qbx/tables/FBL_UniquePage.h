// FBL_UniquePage: the page kind of unique indexes (FBL_SXUnique): a sorted
// array of (key, record id) entries, every key once. Inserting a present key
// is refused with xFBL_FieldIsUnique 344 whatever its record id; deleting a
// key that is not where it must be raises xFBL_SXCorrupted 370. No runs.
// Layout beside the code (FBL_UniquePage.cpp).
#pragma once

#include <cstdint>

#include "qbx/tables/FBL_LogicalPage.h"

class FBL_UniquePage : public FBL_LogicalPage {
 public:
  explicit FBL_UniquePage(FBL_SecondaryIndex* index);

  int16_t Compare() override;                    // 4
  void AttachBuffer(uint8_t* bytes) override;    // 6
  void ReattachBuffer(uint8_t* bytes) override;  // 7
  void SwapAfterLoad() override;                 // 10
  void SwapBeforeStore() override;               // 11
  bool FindKey(uint32_t* count) override;        // 12
  FBL_ArraySet* RangeToArraySet(const IndexPosition* low,
                                const IndexPosition* high) override;
  IndexPosition PositionLow(bool inclusive) override;   // 17
  IndexPosition PositionHigh(bool inclusive) override;  // 18
  FBL_ArraySet* SelectByKeySet(FBL_ArraySet* ids, const IndexPosition* low,
                               const IndexPosition* high) override;  // 19
  uint32_t BuildSortMap(FBL_SM* map, uint32_t firstRank) override;   // 22
  void TransferRanks(FBL_SM* source, FBL_SM* target) override;       // 23
  void InsertHere() override;                                        // 24
  void InsertIntoNewSegment() override;                              // 25
  void DeleteHere() override;                                        // 27
  uint16_t FreeBytes() override;                                     // 33
  uint16_t NeededBytes() override;                                   // 34
  void MergeFrom(const uint8_t* image, uint32_t n) override;         // 35
  uint16_t SplitInto(uint8_t* image) override;                       // 36
  bool FindInPage() override;                                        // 38
  void AppendPage() override;                                        // 39
  bool PairPresent() override { return found_ != 0; }
  bool IsPageSane() const override {
    return buffer_ == nullptr ||
           4ull + uint64_t(EntryCount()) * entrySize_ <= Size();
  }

  uint32_t EntryCount() const;
  uint32_t EntryId(uint32_t i) const;

 private:
  const uint8_t* EntryAt(uint32_t i) const {
    return buffer_ + 4 + i * entrySize_;
  }
  int16_t CompareAt(uint32_t i) const;

  uint16_t entrySize_;
  uint8_t found_ = 0;
  uint32_t current_ = 0;
};
