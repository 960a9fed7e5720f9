// FBL_SecondaryIndex: maps the values of one field of a table to the record
// ids that hold them.
//
// An index is a paged file (FBL_PageFile) in the database's index container
// whose data pages are index pages of one kind, split by the key's most
// significant byte into up to 256 segments (FBL_IndexSegmentTable.h). The
// field supplies the key (its current value), its width, its segment and the
// comparison; every key operation reads the key from the field's value
// buffer. An index that is missing, empty although the table has records, or
// out of step with the table's record count is rebuilt from the table before
// it is used (FBL_IndexerTask).
//
// Classes: FBL_SXNotUnique (counted pages), FBL_SXUnique (unique pages,
// refuses a present key), FBL_SXString (string pages, unique as the field),
// FBL_SXOnBYTE (addressed pages of Byte fields). FBL_InstallIndexFactory
// makes the field classes create them (FBL_SetIndexFactory).
//
// Ownership: the field descriptor owns the index object; the index owns its
// page object, its segment table and its lock. The field (re-pointed with
// AimAt to any field object of the same column), its table and its database
// must outlive the index.
//
// Concurrency: every index has its own recursive lock. An index build holds
// it for its whole run with the owner thread set to the active kernel
// thread; the other key operations wait for such a build (enter and leave
// the lock) before they start.
//
// Loading: the first open by an index object checks the file against the
// table (entry count = record count) and deletes and rebuilds it when it is
// out of step; a file of length 0 is rebuilt as a missing one. Each open
// makes at most four such attempts of its own.
//
// Holding: while the field's table is open, the first key operation leaves
// one open of its own standing (HoldOpen), so that later operations do not
// load the header and inventory and check their pages again. The table's
// close releases it (ReleaseHold, through the field); every close that ends
// all opens (a drop, a rebuild, the destructor, the container going away)
// ends the hold too. Flush writes the header and the length of an open
// index before its pages, as its last close would.
//
// Errors: xFBL_SXCorrupted 370 for an index file whose length lies between 1
// and 3071 bytes, a broken segment range, inventory or page header;
// xFBL_FieldIsUnique 344 for a present key of a unique index (the index is
// left as it was); xFBL_Exception with code 0 when four rebuilds in a row do
// not give a file in step with the table; errors of the build, the files and
// the cache pass on. Delete removes the file only: the field drops its sort
// map itself (FBL_BaseField::DropIndex).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qbx/foundation/FBL_PageFile.h"
#include "qbx/foundation/os/OS_Thread.h"
#include "qbx/tables/FBL_FieldIndex.h"
#include "qbx/tables/FBL_IndexSegmentTable.h"

class FBL_BaseField;
class FBL_LogicalPage;
class FBL_Thread;
struct IndexPosition;

class FBL_SecondaryIndex : public FBL_PageFile, public FBL_FieldIndex {
 public:
  static constexpr uint32_t kHeaderBytes = 12;
  static constexpr uint32_t kSegmentTableOffset = 1024;
  static constexpr uint32_t kFirstPageOffset = 2048;
  static constexpr uint32_t kCacheLimit = 102400;

  ~FBL_SecondaryIndex() override;  // 1

  void Notify(int event, FBL_CacheBlock* block) override;  // 0
  void Delete() override;                                  // 2
  void Open() override;                                    // 3
  void Close() override;                                   // 4
  bool IsEmpty() override;                                 // 6
  // While changed pages are on their way to the disk, the stored entry
  // count reads 0xFFFFFFFF, which no table's record count matches: an open
  // that finds it (a write-back stopped by a failing disk) rebuilds the
  // index as one out of step with its table. The real count is written
  // after the file's last changed byte; this object reads it back as such.
  uint32_t RawRead(void* buffer, uint32_t offset,
                   uint32_t count) override;  // 7
  uint32_t RawWrite(const void* buffer, uint32_t offset,
                    uint32_t count) override;            // 8
  void Create() override;                                // 14
  void ReadHeader() override;                            // 17
  void WriteHeader() override;                           // 18
  FBL_PhysicalPage* PageObject() override;               // 19
  FBL_LogicalPage* Page() const { return page_.get(); }  // 20

  // FBL_FieldIndex
  void AimAt(FBL_BaseField* field) override { field_ = field; }
  FBL_BaseField* Field() const override { return field_; }
  bool Exists() override { return FBL_PageFile::Exists(); }
  void Flush() override;
  void HoldOpen() override;
  void ReleaseHold() override;
  bool IsHeld() const { return held_; }
  // Takes the hold when the field's table is open: called inside an
  // operation's open.
  void HoldForTable();
  void DropFile() override;
  bool ChangeFieldNumber(uint16_t fieldNumber) override;
  void Build() override { BuildIndex(); }
  void InsertKey(uint32_t recordId) override;
  void DeleteKey(uint32_t recordId) override;
  void AddNullEntry() override;
  void RemoveNullEntry() override;
  bool FindKey(uint32_t* count) override;
  FBL_ArraySet* FindRangeToArraySet(bool lowInclusive, const void* low,
                                    const void* high,
                                    bool highInclusive) override;
  FBL_BitSet* FindRangeToBitSet(bool lowInclusive, const void* low,
                                const void* high, bool highInclusive,
                                uint32_t size) override;
  uint32_t BuildSortMap(FBL_SM* map, uint32_t firstRank) override;

  // For indexes whose keys are record ids of another table: the records
  // whose key is one of the ids (null only from kinds without such keys).
  FBL_ArraySet* SelectByKeySet(FBL_ArraySet* ids);
  FBL_ArraySet* FindByKeySet(FBL_ArraySet* ids) { return SelectByKeySet(ids); }
  void TransferRanks(FBL_SM* source, FBL_SM* target);

  void BuildIndex();
  void Rebuild();
  bool IsConsistent();
  // The caller deletes both positions. The field's value is restored.
  void ResolveRange(const void* low, bool lowInclusive, IndexPosition** lowOut,
                    const void* high, bool highInclusive,
                    IndexPosition** highOut);

  uint32_t EntryCount() const { return entries_; }
  void SetEntryCount(uint32_t n) {
    entries_ = n;
    SetHeaderChanged();
  }
  bool IsUnique() const { return unique_ != 0; }
  SegmentTable& Segments() { return *segments_; }
  uint32_t LogicalPageCount() const;

  // The index lock (recursive) and the build's owner thread.
  void EnterLock() { lock_.Enter(); }
  void LeaveLock() { lock_.Leave(); }
  FBL_Thread* OwnerThread() const { return owner_; }
  void SetOwnerThread(FBL_Thread* t) { owner_ = t; }
  // The page objects report every page that comes or goes, so that the
  // order check of the inventory is made once per shape of the index.
  void NotePagesChanged() { ++pageGeneration_; }
  uint32_t PageGeneration() const { return pageGeneration_; }
  // Changes whenever what the page object may remember of physical pages
  // can be stale as a whole (ForgetPageBounds).
  uint32_t BoundsEpoch() const { return boundsEpoch_; }

  // Physical pages whose header was found to fit the page since the file
  // was last opened; only this object writes them while it is open.
  bool PageKnownSane(uint32_t p) const { return p < sane_.size() && sane_[p]; }
  void SetPageSane(uint32_t p, bool sane) {
    if (p >= sane_.size()) sane_.resize(p + 64, 0);
    sane_[p] = sane ? 1 : 0;
  }
  void ForgetSanePages() { sane_.clear(); }
  // What the page object remembers of the pages is stale as a whole once
  // the file was closed: called where the index is opened anew.
  void ForgetPageBounds() { ++boundsEpoch_; }

  // Opens the file for the index build without the consistency check.
  void OpenForBuild();
  // Waits for a build that another kernel thread runs.
  void WaitForBuild();

 protected:
  // kind: the embedded-file kind of the index file (5 for a field's index;
  // the object layer's relations keep theirs under kind 4).
  FBL_SecondaryIndex(FBL_BaseField* field, uint16_t fieldNumber,
                     int16_t kind = 5);
  void SetPage(FBL_LogicalPage* page);

  uint8_t unique_ = 0;

 private:
  void OpenChecked();
  // Ends every open, the hold included, without storing the length.
  void CloseAll();
  bool PagesCoverEntries();
  bool HasDirtyBlocks() const;
  void StoreLength();
  // Runs one of the range searches with the rebuild rule of empty indexes.
  template <class Search, class Empty>
  auto RangeSearch(Search search, Empty empty) -> decltype(empty());
  void ReadAheadIfOrdered();
  // ResolveRange into the caller's positions. forRange: the positions only
  // serve a range search, so a point search whose key is absent may give a
  // high position of kind 0 (an empty range) without looking further.
  void Resolve(const void* low, bool lowInclusive, const void* high,
               bool highInclusive, bool forRange, IndexPosition* lo,
               IndexPosition* hi);

  FBL_BaseField* field_;
  OS_CriticalSection lock_;
  FBL_Thread* owner_ = nullptr;
  uint32_t entries_ = 0;
  bool deleting_ = false;
  bool closeFailed_ = false;  // the last close could not store the length
  bool held_ = false;         // one of the opens is the table's (HoldOpen)
  // The entry count's bytes (offset 4, file order) that the disk is to
  // hold; marked_: the disk holds 0xFFFFFFFF there instead.
  uint8_t storedCount_[4] = {};
  bool storedCountKnown_ = false;
  bool marked_ = false;
  int writeDepth_ = 0;
  uint32_t pageGeneration_ = 1;
  uint32_t boundsEpoch_ = 1;
  uint32_t orderCheckedAt_ = 0;  // generation of the cached order check
  bool ordered_ = false;
  std::vector<uint8_t> sane_;
  std::unique_ptr<SegmentTable> segments_;
  std::unique_ptr<FBL_LogicalPage> page_;
};

class FBL_SXNotUnique : public FBL_SecondaryIndex {
 public:
  FBL_SXNotUnique(FBL_BaseField* field, uint16_t fieldNumber, int16_t kind = 5);
};

class FBL_SXUnique : public FBL_SecondaryIndex {
 public:
  FBL_SXUnique(FBL_BaseField* field, uint16_t fieldNumber, int16_t kind = 5);
};

class FBL_SXString : public FBL_SecondaryIndex {
 public:
  FBL_SXString(FBL_BaseField* field, uint16_t fieldNumber, bool unique);
};

class FBL_SXOnBYTE : public FBL_SecondaryIndex {
 public:
  FBL_SXOnBYTE(FBL_BaseField* field, uint16_t fieldNumber);
};

// The index class a field gets by its type and unique flag; null for types
// without an index (Boolean, BLOB, picture).
FBL_FieldIndex* FBL_NewSecondaryIndex(FBL_BaseField* field,
                                      uint16_t fieldNumber, bool unique);
// Makes the field classes create their indexes through FBL_NewSecondaryIndex
// (FBL_WireTables).
void FBL_InstallIndexFactory();
