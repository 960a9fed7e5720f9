// The segment table of a secondary index and the segment cursor of one key
// operation.
//
// The logical pages of an index are kept in key order and, for most key
// types, divided into up to 256 segments by the most significant byte of the
// key (KeyTraits, KeyTraits.h). The table records the first logical page of
// every segment so that a key operation only reads the pages of its key's
// segment. It lives in the index file at offset 1024: entry s (u32, the
// container's byte order) at 1024 + 4 * s; 0 means the segment has no page.
// A type without segments (segment count 0) has no entries: the whole index
// is one run of pages 1 .. logical page count.
//
// SegmentTable is owned by its FBL_SecondaryIndex; SegmentCursor is a
// short-lived object of one index operation that binds the index's page
// object to the segment range of the field's current value and clears that
// binding in its destructor.
//
// Errors: xFBL_SXCorrupted 370 when a segment's last page lies below its
// first; a short read of the table area throws the plain integer -39.
#pragma once

#include <cstdint>
#include <memory>

#include "qbx/tables/KeyTraits.h"

class FBL_SecondaryIndex;

// Segment functions of the numeric key types; each keeps the key order.
uint8_t KeySegmentByte(const void* key);
uint8_t KeySegmentShort(const void* key);
uint8_t KeySegmentUShort(const void* key);
uint8_t KeySegmentLong(const void* key);
uint8_t KeySegmentULong(const void* key);

class SegmentTable {
 public:
  explicit SegmentTable(FBL_SecondaryIndex* index);
  ~SegmentTable();
  SegmentTable(const SegmentTable&) = delete;
  SegmentTable& operator=(const SegmentTable&) = delete;

  void Clear();
  void Read();
  void Write(uint8_t from);
  bool IsSegmentEmpty(uint8_t s) const;
  bool IsSegmentStart(uint32_t logicalPage) const;
  // Keeps the starts right when a page comes (inserted) or goes: a new
  // segment's entry becomes page, page 0 clears it, an existing start never
  // moves; the later segments' starts move by one.
  void SetStartAndShift(uint8_t s, uint32_t page, bool inserted);

  uint16_t Count() const { return count_; }
  uint32_t Entry(uint16_t s) const { return entries_ ? entries_[s] : 0; }
  // The first non-zero entry after s, or 0.
  uint32_t NextStart(uint8_t s) const;
  // The segment whose pages include the given logical page (0 without
  // entries).
  uint8_t SegmentOfPage(uint32_t logicalPage) const;

 private:
  FBL_SecondaryIndex* index_;
  uint32_t* entries_ = nullptr;
  uint16_t byteSize_ = 0;
  uint16_t count_ = 0;
  // NextStart of every segment, taken in one pass after the entries
  // changed (most keys of an index often share a few segments, so that a
  // search for the next one would pass most entries).
  mutable std::unique_ptr<uint32_t[]> next_;
  mutable bool nextStale_ = true;
};

class SegmentCursor {
 public:
  // Sets up the cursor for the field's current value; with create, an empty
  // segment gets its first page (the page object inserts it).
  SegmentCursor(FBL_SecondaryIndex* index, bool create);
  ~SegmentCursor();
  SegmentCursor(const SegmentCursor&) = delete;
  SegmentCursor& operator=(const SegmentCursor&) = delete;

  FBL_SecondaryIndex* index;
  uint8_t segment = 0;
  uint32_t first = 0;
  uint32_t last = 0;
  uint8_t newSegment = 0;
};
