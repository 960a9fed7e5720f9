// FBL_LogicalPage: the page object of a secondary index.
//
// One object per index (owned by its FBL_SecondaryIndex) views one page at a
// time and carries the state of the key operation in progress: the key is
// the index's field's current value, the record id is set by the index
// before each insertion or deletion (0xFFFFFFFF while the high end of a range
// is computed), and the segment cursor bounds the pages the operation may
// read. Pages are addressed by logical number through the index file's
// inventory and kept in key order; full pages are split, empty pages are
// removed and nearly empty ones merged into their predecessor.
//
// The page kinds (FBL_CountedPage, FBL_StringPage, FBL_UniquePage,
// FBL_AdressedPage) give the bytes of a page their meaning; their layouts lie
// beside the code that reads them. The index must outlive the object. Not
// copyable.
//
// Errors: xFBL_SXCorrupted 370 for a logical page whose inventory entry is 0
// or beyond the page count, and where a kind finds an entry missing that must
// exist; xFBL_FieldIsUnique 344 from the kinds that refuse a present key.
#pragma once

#include <cstdint>

#include "qbx/foundation/FBL_PhysicalPage.h"

class FBL_SecondaryIndex;
class FBL_BaseField;
class FBL_ArraySet;
class FBL_BitSet;
class FBL_SM;
class SegmentCursor;

// A place in an index between two slots' worth of keys: kind 0 before
// everything, 1 at (page, offset), 2 after everything. The offset is the
// kind's own measure of a place on the page (a byte offset from the first key
// slot on counted pages, an entry index on unique pages, 0 on addressed
// pages).
struct IndexPosition {
  explicit IndexPosition(uint32_t k = 0, uint32_t p = 0, uint16_t o = 0)
      : kind(k), page(k == 2 ? 0xFFFFFFFFu : p), offset(k == 2 ? 0xFFFF : o) {}
  uint32_t kind;
  uint32_t page;
  uint16_t offset;
};

class FBL_LogicalPage : public FBL_PhysicalPage {
 public:
  FBL_LogicalPage(FBL_SecondaryIndex* index, uint16_t headerSize);
  ~FBL_LogicalPage() override;

  void Release() override;              // 1
  bool IsCurrent(uint32_t n) override;  // 3
  // Logical page n becomes current (370 for an entry of 0 or past the
  // page count); false when it already was.
  bool SelectPage(uint32_t n) override;  // 5

  virtual bool FindKey(uint32_t* count) = 0;  // 12
  virtual FBL_ArraySet* RangeToArraySet(const IndexPosition* low,
                                        const IndexPosition* high) = 0;  // 13
  virtual FBL_BitSet* RangeToBitSet(const IndexPosition* low,
                                    const IndexPosition* high,
                                    uint32_t size);        // 14
  virtual IndexPosition PositionLow(bool inclusive) = 0;   // 17
  virtual IndexPosition PositionHigh(bool inclusive) = 0;  // 18
  virtual FBL_ArraySet* SelectByKeySet(FBL_ArraySet* ids,
                                       const IndexPosition* low,
                                       const IndexPosition* high) = 0;  // 19
  virtual uint32_t BuildSortMap(FBL_SM* map, uint32_t firstRank) = 0;   // 22
  virtual void TransferRanks(FBL_SM* source, FBL_SM* target) = 0;       // 23
  virtual void InsertHere() = 0;                                        // 24
  virtual void InsertIntoNewSegment() = 0;                              // 25
  virtual int16_t CompareForInsert();                                   // 26
  virtual void DeleteHere() = 0;                                        // 27
  virtual void DeletePage(uint32_t n);                                  // 28
  virtual bool AppendsAfterPage();                                      // 29
  virtual void LocateForInsert();                                       // 30
  virtual void Locate();                                                // 31
  virtual void LocateForDelete();                                       // 32
  virtual uint16_t FreeBytes() = 0;                                     // 33
  virtual uint16_t NeededBytes() = 0;                                   // 34
  // Appends the entries of a page image to logical page n.
  virtual void MergeFrom(const uint8_t* image, uint32_t n) = 0;  // 35
  // On a new empty page with the image of the full page: keeps the lower
  // part in the image, takes the upper part; 1 when the pending insertion
  // stays on the old page, 2 when it moves here.
  virtual uint16_t SplitInto(uint8_t* image) = 0;  // 36
  virtual bool ShouldMerge();                      // 37
  virtual bool FindInPage();                       // 38
  virtual void AppendPage() = 0;                   // 39
  virtual void Split();                            // 40

  // After FindInPage: whether the pending (key, record id) is on the page
  // already (or, on a unique page, the key), so that the insertion will
  // change nothing or be refused and a full page must not be split for it.
  virtual bool PairPresent() { return false; }

  // Whether the counts in the current page's header fit the page; a page
  // of a damaged file that does not is refused (370) when it is selected.
  virtual bool IsPageSane() const = 0;

  // Appends a new physical page as logical page L of the cursor's segment
  // and makes it current.
  void InsertPage(uint32_t L);
  void MergeWithPrevious();

  // Whether the key at a position (one this object just returned, on its
  // current page) equals the field's value; true where the kind cannot
  // tell cheaply.
  virtual bool HoldsKeyAt(const IndexPosition& position) {
    (void)position;
    return true;
  }
  // Whether the position is known to be the slot of the field's value on
  // the current page, a slot outside any run: false where the kind cannot
  // tell.
  virtual bool KeySlotAt(const IndexPosition& position) {
    (void)position;
    return false;
  }
  // While set, the next Locate of the same key starts from the current
  // page instead of searching the segment (the high end of a point search
  // after its low end; the kinds that search from the current page anyway
  // ignore it).
  void SetKeepPage(bool keep) { keepPage_ = keep; }

  void SetCursor(SegmentCursor* cursor) {
    cursor_ = cursor;
    ++cursorStamp_;
  }
  SegmentCursor* Cursor() const { return cursor_; }
  void SetRecordId(uint32_t id) { recordId_ = id; }
  uint32_t RecordId() const { return recordId_; }
  uint32_t CurrentLogical() const { return logical_; }
  uint32_t LogicalPageCount() const;
  FBL_SecondaryIndex* Index() const { return index_; }

 protected:
  FBL_BaseField* Field() const;
  uint32_t Size() const;
  // Binary search over logical pages lo..hi by Compare(), probing each page
  // through ProbeCompare; ends selecting the page it found.
  void SearchPages(uint32_t lo, uint32_t hi);
  // Compare() of logical page n. Here the page is selected; a kind may
  // answer from what it remembers of the page instead, leaving the current
  // page as it is.
  virtual int16_t ProbeCompare(uint32_t n) {
    SelectAndNotify(n);
    return Compare();
  }
  // Logical page n may be probed soon (a memory prefetch, no more).
  virtual void ProbeHint(uint32_t n) { (void)n; }
  // May narrow the pages lo..hi of a search to a range on which the
  // search lands on the same page (what a kind knows of its pages' keys).
  virtual void NarrowSearch(uint32_t* lo, uint32_t* hi) {
    (void)lo;
    (void)hi;
  }
  // Logical page n came (inserted) or went; the pages after it moved up or
  // down by one. Called once the inventory holds the change.
  virtual void LogicalPagesShifted(uint32_t n, bool inserted) {
    (void)n;
    (void)inserted;
  }
  bool IsSegmentLast() const;
  bool IsSegmentFirst() const;
  uint32_t TableRecordCount() const;
  // The first page of the first segment after the cursor's that has pages
  // (logical page count + 1 when none does); for an index without
  // segments, logical page count + 1.
  uint32_t NextSegmentStart() const;

  FBL_SecondaryIndex* index_;
  uint32_t logical_ = 0;
  uint32_t recordId_ = 0;
  uint16_t keyLength_;
  SegmentCursor* cursor_ = nullptr;
  // Moves on with every cursor set or cleared. A cursor is made for one key
  // (its segment is the key's), so while it stays the key does.
  uint64_t cursorStamp_ = 0;
  bool keepPage_ = false;
};

// Byte reversal of a raw key by its field type code, as the page kinds store
// keys of a database of the other byte order.
void FBL_SwapKeyByType(uint8_t type, uint8_t* key);
