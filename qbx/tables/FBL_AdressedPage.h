// FBL_AdressedPage: the page kind of Byte-field indexes (FBL_SXOnBYTE). A
// Byte value is its own key segment, so the pages of a segment hold the
// record ids of exactly one value and no key: a page is a sorted array of
// record ids, and the first page of a segment also holds the number of ids
// of the whole segment. Layout beside the code (FBL_AdressedPage.cpp).
//
// Errors: xFBL_SXCorrupted 370 when a record id to delete is not on the page
// where it must be.
#pragma once

#include <cstdint>

#include "qbx/tables/FBL_LogicalPage.h"

class FBL_AdressedPage : public FBL_LogicalPage {
 public:
  explicit FBL_AdressedPage(FBL_SecondaryIndex* index);

  int16_t Compare() override;              // 4
  void SwapAfterLoad() override;           // 10
  void SwapBeforeStore() override;         // 11
  bool FindKey(uint32_t* count) override;  // 12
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
  void DeletePage(uint32_t n) override;                              // 28
  void LocateForInsert() override;                                   // 30
  uint16_t FreeBytes() override;                                     // 33
  uint16_t NeededBytes() override;                                   // 34
  void MergeFrom(const uint8_t* image, uint32_t n) override;         // 35
  uint16_t SplitInto(uint8_t* image) override;                       // 36
  void AppendPage() override;                                        // 39
  bool PairPresent() override;
  bool IsPageSane() const override {
    return buffer_ == nullptr || 8ull + 4ull * IdCount() <= Size();
  }

  uint32_t IdCount() const;
  uint32_t SegmentTotal() const;
  uint32_t IdAt(uint32_t i) const;

 private:
  void AddToSegmentTotal(int32_t delta);
  // The first and the last logical page of segment s (0, 0 when empty).
  void SegmentRange(uint8_t s, uint32_t* first, uint32_t* last) const;
};
