// FBL_BLOBFile: any number of variable-length byte strings (BLOBs) in one
// embedded file of fixed-size segments. A BLOB is a chain of segments and is
// known by its reference, the number of its first segment. Freed segments go
// on a free list and are reused first; free segments at the end of the file
// are cut off. The byte layout is described in FBL_BLOBFile.cpp.
//
// The file must be open for every BLOB operation. The container must outlive
// the object (as for every embedded file).
//
// Giving space back, without a journal: a chain that no record holds any
// more may still be what a column on disk names. The caller (the BLOB field)
// frees it with Delete once the column blocks that no longer name it are on
// disk; when it cannot tell, Release puts it on the pending list, and
// ReleasePending frees the list at the end of a flush that succeeded. A
// failed or missed flush keeps the list; a process that dies leaks it (and
// the values it made and no record stored), the values stay whole. Such
// space is given back by Reclaim, which the database runs when it is opened
// after it was not closed cleanly: the file tells its database (the
// container's host) when it is first opened or created for writing, and
// when an object goes away holding space that no record may reach (Clean
// false), so that the database knows whether a close leaves nothing behind.
//
// Shortening the file keeps, at each step on disk, a header whose first free
// segment and free list lie inside the file: the free list and the header
// are written back before the shorter entry. A file whose header names a
// first free segment past its end, or whose free list does not hold
// together (a crash between their writes), is taken to have no free
// segments from there on (they are leaked until Reclaim, never handed out
// twice); a file whose entry runs past its chain in the container is cut to
// the chain at its first opening (the bytes past it were never on disk).
//
// Errors: xFBL_Exception 38 when a reference, a segment header, a chain or
// the free list does not hold together (an offset beyond a BLOB's length, a
// chain that ends before the bytes asked for, a segment number outside the
// file, a header that belongs to another BLOB or position, a segment size
// that leaves no data bytes); xFBL_Exception 307 for a segment size without
// data bytes given to Create. Short reads throw the plain integer -39;
// container errors pass through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "qbx/foundation/FBL_EmbededFile.h"

class FBL_BLOBFile : public FBL_EmbededFile {
 public:
  static constexpr uint32_t kHeaderArea = 1024;
  static constexpr uint32_t kSegmentHeaderSize = 32;
  static constexpr uint32_t kErrBadBlob = 38;

  // segmentSize is used by Create; Open takes the file's own.
  FBL_BLOBFile(FBL_DataFile* container, uint32_t idNumber, uint32_t highHalf,
               uint32_t segmentSize);
  ~FBL_BLOBFile() override;  // slot 1

  void Open() override;     // slot 3
  bool IsEmpty() override;  // slot 6
  void Create() override;   // slot 14

  using FBL_EmbededFile::Delete;
  using FBL_EmbededFile::SetLength;

  // The BLOB's length (0 for reference 0).
  uint32_t GetLength(uint32_t reference);
  // count bytes of the BLOB from offset into buffer.
  void Read(void* buffer, uint32_t count, uint32_t reference, uint32_t offset);
  // Writes count bytes at offset; the BLOB's length becomes offset + count.
  // Reference 0 makes a new BLOB (written from offset 0). Returns the
  // reference.
  uint32_t Write(const void* buffer, uint32_t count, uint32_t reference,
                 uint32_t offset);
  // Frees every segment of the BLOB at once; reference 0 does nothing.
  void Delete(uint32_t reference);
  // No record holds the BLOB any more: freed by the next ReleasePending.
  void Release(uint32_t reference);
  // A record holds the BLOB: it leaves the pending list, and no longer
  // counts as made and stored nowhere.
  void Keep(uint32_t reference) {
    pending_.erase(reference);
    unkept_.erase(reference);
  }
  // Called at the end of a flush that succeeded: frees the pending chains.
  // Opens the file around itself. True when it freed anything (the next
  // write-back carries it). A chain that does not hold together is dropped
  // from the list (leaked); another error leaves the rest of the list and is
  // thrown.
  bool ReleasePending();
  size_t PendingCount() const { return pending_.size(); }
  // Nothing this object knows of is held by no record: no pending chain, no
  // value it made that Keep has not named since, no free segment given up.
  bool Clean() const { return pending_.empty() && unkept_.empty() && !leaked_; }
  // Gives back every segment that neither a chain of the references (those
  // the records hold; each checked against the file before it is followed)
  // nor the free list holds: the free list is made anew of the segments no
  // chain holds, in file order, and the file is cut after the last held
  // segment. Nothing is written when the held and free segments add up to
  // the file. Chain segments are never written, so a stop at any write
  // leaves every value whole, and running it again completes it. Only for
  // a file whose values no buffer holds apart from the records (the
  // database runs it while it opens). Opens the file around itself;
  // returns the segments given back. Write errors pass on.
  uint32_t Reclaim(std::vector<uint32_t> references);
  // Cuts or extends the BLOB to length bytes (added bytes are not written);
  // length 0 deletes it.
  void SetLength(uint32_t reference, uint32_t length);

  uint32_t SegmentSize() const { return segmentSize_; }
  uint32_t DataPerSegment() const { return segmentSize_ - kSegmentHeaderSize; }
  uint32_t SegmentsFor(uint32_t length) const;
  // Segments the file holds (used and free).
  uint32_t SegmentCount();
  uint32_t FirstFreeSegment() const { return firstFree_; }

 private:
  // One segment header in machine order. On a free segment, first is the
  // link back to the previous free segment.
  struct SegmentHeader {
    uint32_t next = 0;
    uint32_t first = 0;
    uint32_t index = 0;
    uint32_t used = 0;
    uint32_t total = 0;
  };

  uint32_t SegmentPos(uint32_t s) const;
  void CheckSegment(uint32_t s);
  SegmentHeader ReadHeaderOf(uint32_t s);
  void WriteHeaderOf(uint32_t s, const SegmentHeader& h);
  void WriteCurrent() { WriteHeaderOf(curSegment_, cur_); }
  void WriteFileHeader();
  // Makes segment s current after checking that it is segment number index
  // of the BLOB reference.
  void LoadChainSegment(uint32_t s, uint32_t reference, uint32_t index);
  // From the current segment (the BLOB's first, or where the last access
  // of the same BLOB ended when that lies at or before offset) along the
  // chain to the segment that holds offset.
  void SeekInBlob(uint32_t reference, uint32_t offset);
  void KeepHint(uint32_t reference);
  uint32_t WriteInto(const void* buffer, uint32_t count, uint32_t reference,
                     uint32_t offset);
  // Makes the chain of the BLOB reference long enough for length bytes.
  void ReserveSegments(uint32_t reference, uint32_t length);
  // A segment off the free list, or a new one at the end of the file; its
  // header is the caller's to write.
  uint32_t TakeSegment();
  // Segment s lies in the file and its header (into h) reads as a free one.
  bool IsFreeSegment(uint32_t s, SegmentHeader* h);
  // Free and linked back to back (0 for the head of the free list).
  bool IsLinkedFree(uint32_t s, uint32_t back, SegmentHeader* h) {
    return IsFreeSegment(s, h) && h->first == back;
  }
  void FreeChain(uint32_t start, uint32_t reference, uint32_t startIndex);
  // The database is told before the file is first written (see above).
  void TellHostInUse();
  void TrimFreeTail();
  void ReadData(uint32_t s, uint32_t start, void* buffer, uint32_t n);
  void WriteData(uint32_t s, uint32_t start, const void* buffer, uint32_t n);
  [[noreturn]] static void Bad();

  uint32_t segmentSize_;
  uint32_t firstFree_ = 0;
  SegmentHeader cur_;
  uint32_t curSegment_ = 0;
  // Segment hintSegment_ was chain position hintIndex_ of BLOB
  // hintReference_ when the last Read or Write ended there. It is only a
  // guess: its header is read and checked again before a walk starts there.
  uint32_t hintReference_ = 0;
  uint32_t hintSegment_ = 0;
  uint32_t hintIndex_ = 0;
  std::set<uint32_t> pending_;
  // Values Write made that no Keep has named since (a record may not hold
  // them), and whether free segments were given up (a broken free list).
  std::set<uint32_t> unkept_;
  bool leaked_ = false;
  bool fitted_ = false;  // the entry was checked against its chain
};
