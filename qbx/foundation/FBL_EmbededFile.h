// FBL_EmbededFile: a kernel file stored as a segment chain inside a
// container (FBL_DataFile), named by a 64-bit id (see FBL_Types.h).
//
// The object registers itself in its container's list at construction and
// leaves it at destruction. It may outlive the container: the container's
// last Close writes back the object's cached changes, and destroying the
// container detaches the object, which is then closed and refuses further
// use (307). A null container makes an object that is detached from the
// start. Construction reads nothing: an object may name a file that does
// not exist yet; Open or Create binds it to its files-table entry.
//
// Errors: reading, writing or resizing while not open: xFBL_Exception 307;
// segment and chain errors: xFBL_DataFileError 301; a short entry read: the
// plain integer -39. Delete on a read-only container does nothing; Create and
// writes there fail with the system's error number. The destructor flushes
// and swallows every error of that.
#pragma once

#include <cstdint>
#include <vector>

#include "qbx/foundation/FBL_File.h"
#include "qbx/foundation/FBL_Types.h"

class FBL_DataFile;

// One 20-byte entry of the files table, in the running machine's order.
struct FilesTableEntry {
  uint32_t firstSegment = 0;
  uint32_t segmentCount = 0;
  uint32_t length = 0;
  FBL_FileId id = 0;
};

class FBL_EmbededFile : public FBL_File {
 public:
  // highHalf: kind in the low 16 bits, field number in the high 16 bits.
  FBL_EmbededFile(FBL_DataFile* container, uint32_t idNumber,
                  uint32_t highHalf);
  ~FBL_EmbededFile() override;  // 1

  void Delete() override;  // 2
  void Open() override;    // 3
  void Close() override;   // 4
  uint32_t RawRead(void* buffer, uint32_t offset,
                   uint32_t count) override;  // 7
  uint32_t RawWrite(const void* buffer, uint32_t offset,
                    uint32_t count) override;   // 8
  void SetLength(uint32_t newLength) override;  // 9
  // As SetLength, but a shorter file keeps the bytes past its new end in
  // its last segment instead of zeroing them: for files that write every
  // byte they grow by (paged files add whole pages).
  void ShortenKeepingBytes(uint32_t newLength);
  uint32_t Length() override;  // 10

  virtual FBL_FileId GetId();  // 13
  virtual void Create();       // 14
  virtual bool Exists();       // 15

  bool IsReadOnly();
  // Renumbers the file; false when it does not exist, the id is taken, or
  // anything fails on the way (the file is closed again then).
  bool ChangeId(FBL_FileId newId);
  // Only on a read-only container: moves this object to the host database's
  // temporary container.
  void MoveToTempFile();

  // Null once the container is gone (see Detach).
  FBL_DataFile* Container() const { return container_; }
  const FilesTableEntry& Entry() const { return entry_; }
  int32_t EntryIndex() const { return entryIndex_; }

 protected:
  // Drops cache blocks past n after the file got shorter, telling holders.
  void TrimBlocks(uint32_t n);
  void ForgetChainPosition() {
    chainK_ = 0;
    chainSegment_ = 0;
    chain_.clear();
    zerosFrom_ = kZerosUnknown;
  }

  FBL_FileId id_;
  FBL_DataFile* container_;
  FilesTableEntry entry_;
  int32_t entryIndex_ = -1;
  uint32_t chainK_ = 0;  // remembered chain position (k, segment)
  uint32_t chainSegment_ = 0;
  // The chain's segments from the first as far as they were followed, read
  // under the container's map generation chainGeneration_ (see
  // FBL_DataFile::SegmentOf).
  std::vector<uint32_t> chain_;
  uint64_t chainGeneration_ = 0;
  // The bytes on disk from this offset to the end of its segment are zeros
  // (a shrink wrote them, and no write reached past it since), so that the
  // next shrink inside the segment zeroes only the bytes it cuts off.
  static constexpr uint32_t kZerosUnknown = 0xFFFFFFFFu;
  uint32_t zerosFrom_ = kZerosUnknown;

 private:
  // The container is going away while this object lives on (a table whose
  // database closed first): the object is closed, forgets its entry and the
  // container, and from then on Open, Create, writes and resizing throw 307,
  // Exists is false and IsReadOnly true.
  void Detach();
  void SetLengthZeroing(uint32_t n, bool zero);
  friend class FBL_DataFile;
};

// Hooks for embedded-file bytes on the way to and from the container while
// the database's data-transform flag is set. They leave the bytes unchanged.
void FBL_EncodeBytes(void* bytes, uint32_t count, uint32_t offset,
                     uint32_t highHalf);
void FBL_DecodeBytes(void* bytes, uint32_t count, uint32_t offset,
                     uint32_t highHalf);
