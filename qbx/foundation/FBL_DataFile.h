// FBL_DataFile: a container, the operating-system file of a database that
// holds any number of embedded files in fixed-size segments.
//
// It owns its files table (an FBL_FilesTableEmb, a part of the container) and
// a non-owning list of the embedded-file objects constructed on it. Objects
// still on the list when the container is destroyed are detached (see
// FBL_EmbededFile): they may be destroyed later, in any order. The host (the physical
// database) given at construction must outlive the container; it may be
// null, then the data-transform flag is off and there is no temporary
// container.
//
// The byte layouts of the header, the segment map and the files table are
// described beside the code in FBL_DataFile.cpp. A container of the other
// byte order is read and written in its own order.
//
// Errors: xFBL_CantOpenNewVersion 320 (format above 384 at open),
// xFBL_DataFileError 301 (bad files-table segment at open, a segment number 0
// or out of range in a chain, map walk or allocation), xFBL_Exception 307 (a
// chain ends before the wanted segment; an embedded file used while not
// open), the plain integer -39 (header or entry cannot be read in full), and
// the system's error numbers of FBL_FileWin. A failed Open leaves the file
// closed.
#pragma once

#include <utility>
#include <vector>

#include "qbx/foundation/FBL_Array.h"
#include "qbx/foundation/FBL_FileWin.h"
#include "qbx/foundation/FBL_FilesTableEmb.h"

class FBL_EmbededFile;
class FBL_DataFile;

// What a container needs of the database it belongs to.
class FBL_DataFileHost {
 public:
  // Embedded files run their bytes through the transform hooks when set.
  virtual bool DataTransform() const = 0;
  // The database's temporary container, created on first demand.
  virtual FBL_DataFile* TemporaryContainer() = 0;
  // A BLOB file of a writable container is about to be written: from now
  // on a crash may leave it space that no record reaches (see
  // FBL_BLOBFile). Errors pass on, before anything of the file is written.
  virtual void BlobFileInUse() {}
  // A BLOB file object went away holding such space.
  virtual void BlobSpaceUnaccounted() {}

 protected:
  ~FBL_DataFileHost() = default;
};

// The 28-byte header at offset 0, in the running machine's byte order.
struct ContainerFileHeader {
  uint8_t reserved = 0;
  uint8_t byteOrder = 0;
  uint16_t word2 = 0;
  uint32_t version = 0;
  uint32_t segmentSize = 0;
  uint32_t mapSegments = 0;
  uint32_t embeddedFiles = 0;
  uint32_t filesTableFirst = 0;
  uint32_t parameter = 0;
};

void FBL_SwapBytes4(const void* source, void* destination);

class FBL_DataFile : public FBL_FileWin {
 public:
  static constexpr uint32_t kEndMark = 0xFFFFFFFFu;
  static constexpr uint32_t kFormatVersion = 384;
  static constexpr uint32_t kVersionWord = 65920;  // user 1, format 384
  static constexpr uint32_t kMapOffset = 1024;

  FBL_DataFile(const char* path, FBL_DataFileHost* host);
  ~FBL_DataFile() override;

  void Open() override;  // slot 3
  // The outermost Close first writes back the cached changes of every
  // embedded file on the container, then the files table (its own entry
  // included) and the header and map, unless the container is read-only.
  // A failed write-back still closes the file and is then thrown.
  void Close() override;
  // Writes back the files table before the header, map and system buffers.
  void Flush() override;
  // While a chain extension's own write is to grow the system file, every
  // other write first makes the file as long as the map believes it is; and
  // the new segments' own map entries go before any write that could carry
  // the links to them.
  uint32_t RawWrite(const void* buffer, uint32_t offset,
                    uint32_t count) override;
  void SetLength(uint32_t newLength) override;
  void ResetFields() override;
  virtual void Create(uint32_t segmentSize, uint32_t parameter);  // slot 19
  using FBL_FileWin::Create;

  void WriteHeader();
  ContainerFileHeader& Header() { return header_; }
  bool Swapped() const { return swap_ != 0; }
  uint32_t SegmentSize() const { return header_.segmentSize; }
  FBL_FilesTableEmb& FilesTable() { return *filesTable_; }
  FBL_DataFileHost* Host() const { return host_; }
  FBL_Array<FBL_EmbededFile*>& EmbeddedFiles() { return files_; }

  // Services of the embedded files.
  void CreateEmbedded(FBL_EmbededFile* file);
  // zero: new segments, and the bytes past a shorter end in its last
  // segment, read as zeros.
  void SetEmbeddedLength(FBL_EmbededFile* file, uint32_t newLength, bool zero);
  void DeleteEmbedded(const struct FilesTableEntry& entry, int32_t index);
  uint32_t ReadEmbedded(FBL_EmbededFile* file, void* buffer, uint32_t offset,
                        uint32_t count);
  uint32_t WriteEmbedded(FBL_EmbededFile* file, const void* buffer,
                         uint32_t offset, uint32_t count);

  // An entry whose count or length runs past its chain (the entry reached
  // the disk before the links did, when a growth was stopped) is cut to the
  // segments the chain holds, and the chain ended there; on a read-only
  // container only the object's length is cut. Nothing the chain holds is
  // lost; reads and writes past it would fail with 307.
  void FitEntryToChain(FBL_EmbededFile* file);
  uint32_t SegmentOf(FBL_EmbededFile* file, uint32_t k);
  uint32_t LastSegmentOf(FBL_EmbededFile* file);
  uint32_t FindFreeSegment(uint32_t start);
  // Map entry of segment s (byte order converted).
  uint32_t MapEntry(uint32_t s);
  // The map's bytes from segment s's entry to the end of its kilobyte of
  // the map (or of the map) into run, in file order: the count of whole
  // entries read (at least 1).
  uint32_t MapStretch(uint32_t s, uint8_t* run);
  // chainEnd: s is free or ends its chain (linking it keeps every chain
  // followed so far as it was).
  void SetMapEntry(uint32_t s, uint32_t value, bool chainEnd = false);
  // Writes a files-table entry at slot index (byte order converted).
  void WriteEntry(const struct FilesTableEntry& e, int32_t index);

 private:
  void CheckVersion();
  void DeleteTemporaryFiles();
  // deferredFrom: the caller's write covers the new segments up to the end
  // of the last one, so the system file grows by that write rather than by
  // a resize first; the length before is stored there (left alone when the
  // file did not grow). The map is then left to the caller, which writes it
  // back after its own write, and resizes if that write fails.
  void ExtendChain(FBL_EmbededFile* file, uint32_t n, bool zero,
                   bool flushTable = true, uint32_t* deferredFrom = nullptr);
  // Returns the segment that took over the moved one's bytes and links, or
  // 0 when a growth that ran inside it (a write-back making room in the
  // cache) gave the map its room already.
  uint32_t GrowSegmentMap();
  void FollowMovedSegment(uint32_t from, uint32_t to);
  // At open: a growth of the map that stopped after the moved segment's
  // copy reached the file is undone (the copy dropped) or, once the new map
  // segment was written, completed.
  // Returns the map segment to complete (CompleteGrowth, once the files
  // table is attached), or 0.
  uint32_t FinishInterruptedGrowth();
  void CompleteGrowth(uint32_t t);
  // What refers to segment t: a files-table slot whose chain starts with it
  // (slot >= 0, link 0), or the segment whose map entry links to it (link);
  // slot -1 and link 0 when nothing does.
  struct Owner {
    int32_t slot = -1;
    uint32_t link = 0;
  };
  Owner OwnerOf(uint32_t t, bool mapFirst);
  // Points the owner of a moved segment at its new place n: in the cache,
  // or (direct) by writing the changed bytes straight to the file.
  void Redirect(const Owner& o, uint32_t n, bool direct);
  class ChainUndo;
  void SetChainFrom(uint32_t s, uint32_t valueForS, uint32_t valueForRest);
  // Frees the links of a file's chain past its segment count.
  void CutStaleTail(FBL_EmbededFile* file);
  void TrimFreeTail();
  // The bytes of a read or write of count bytes from byte in of s, the
  // k-th segment of file's chain, that lie in s and in the segments right
  // after it on disk that continue the chain; *last is the run's last
  // segment.
  uint32_t RunOf(FBL_EmbededFile* file, uint32_t k, uint32_t s, uint32_t in,
                 uint32_t count, uint32_t* last);
  // Byte offset of segment s; 301 for 0 or an offset past 32 bits.
  uint32_t SegmentOffset(uint32_t s);
  uint32_t SegmentCountOfFile();
  void WriteZeros(uint32_t offset, uint32_t count);
  // The embedded-file services write back the container's cached header
  // and map; the system's buffers are flushed only by an explicit Flush.
  void FlushCachedOnly();
  uint32_t ReadU32(uint32_t offset);
  void WriteU32(uint32_t offset, uint32_t value);

  FBL_Array<FBL_EmbededFile*> files_;
  ContainerFileHeader header_;
  uint8_t swap_ = 0;
  FBL_FilesTableEmb* filesTable_ = nullptr;
  FBL_DataFileHost* host_ = nullptr;
  uint32_t freeHint_ = 1;  // every map entry below it is in use
  // Goes up whenever a map entry changes, except where a chain's end or a
  // free segment is linked: the chains embedded files followed under an
  // older generation may have changed.
  uint64_t mapGeneration_ = 1;
  // Segments of a chain from which on an embedded file keeps the chain it
  // followed (nearer ones are a few links from the first), and the longest
  // it keeps (4 bytes a segment).
  static constexpr size_t kFollowFrom = 16;
  static constexpr size_t kFollowedMax = size_t(1) << 20;
  // length_ runs ahead of the system file: a deferred chain extension's
  // segments are in the map (in the cache), its write has not reached
  // their end yet. A map on disk that names segments past the file's end
  // would make the reopened container refuse that chain and every growth.
  bool growthPending_ = false;
  bool extendingWrite_ = false;  // the pending growth's own write is running
  // New segments of an extension whose own map entries must reach the disk
  // before the links to them do: a link that got there alone would name a
  // segment the disk calls free (or that it does not hold), which a later
  // file takes, or a reopen meets past the end.
  std::vector<uint32_t> newEntries_;
  void WriteNewEntries();
  // Every (from, to) move of a map growth since the container was opened;
  // a chain extension that a nested growth ran inside follows them.
  std::vector<std::pair<uint32_t, uint32_t>> moves_;
  // Map entries a chain extension changed (segment, old entry), while one
  // runs; a failed extension puts them back.
  std::vector<std::pair<uint32_t, uint32_t>>* undo_ = nullptr;
};
