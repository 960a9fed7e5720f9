// FBL_VarCharFile: one variable-length byte string per record id, in
// record-id order, packed into slotted pages of a paged file (FBL_PageFile).
// A companion embedded file, the page index, holds the first record id of
// every physical page. One page object (FBL_VarCharPage, owned by the file)
// views one data page at a time; every operation first selects the page
// that holds the record. The layouts are described in FBL_VarCharFile.cpp.
//
// The page index is borrowed: the VarChar field creates it, attaches it with
// SetPageIndex and keeps it open while the file is used. The file and the
// page index must be open for Read, Write and SetRecordCount.
//
// Errors: xFBL_SXCorrupted 370 for a page or inventory that does not hold
// together (a value count or offset outside the page, offsets out of order,
// a page that should hold a record and does not, an inventory entry of 0,
// of an inventory page or beyond the page count); xFBL_Exception 307 for a record id the file does
// not hold (0, or beyond the last id + 1 for Write) and for a value too long
// to fit an empty page; xFBL_Exception 308 when no page index is attached.
// Short reads throw the plain integer -39; file errors pass through.
#pragma once

#include <cstdint>
#include <vector>

#include "qbx/foundation/FBL_PageFile.h"
#include "qbx/foundation/FBL_PhysicalPage.h"

class FBL_VarCharFile;

class FBL_VarCharPage : public FBL_PhysicalPage {
 public:
  explicit FBL_VarCharPage(FBL_VarCharFile* file);
  ~FBL_VarCharPage() override;

  void Release() override;  // 1
  // Selects logical page n (through the inventory); checks its layout.
  bool SelectPage(uint32_t logical) override;    // 5
  void AttachBuffer(uint8_t* bytes) override;    // 6
  void ReattachBuffer(uint8_t* bytes) override;  // 7
  void SwapAfterLoad() override;                 // 10
  void SwapBeforeStore() override;               // 11
  using FBL_PhysicalPage::MarkDirty;

  // Where a record's value lies on the selected page.
  struct Place {
    uint32_t k;      // 0-based slot
    uint32_t start;  // byte offset in the page
    uint32_t length;
  };

  void FindPage(uint32_t id);
  Place Locate(uint32_t id);
  // Before other values' bytes move: the current page goes on to a new
  // physical page, which the inventory on disk names only once it is
  // written (FBL_VarCharFile::WriteMoves); nothing when it is on one
  // already.
  void MoveToNewPage();
  uint32_t MakeRoom(uint32_t id, uint32_t n);
  void Split(uint32_t id);
  void MergeIfSparse();
  void NewPageAt(uint32_t logical, uint32_t firstId);
  void DeletePage(uint32_t logical);
  uint32_t AppendEmptyRecords(uint32_t next, uint32_t a);
  uint32_t ExtendLastPage(uint32_t a);
  uint32_t RemoveFromEnd(uint32_t r);

  uint32_t CurrentLogical() const { return logical_; }
  uint32_t FirstRecordId() const { return firstId_; }
  uint32_t Count() const;
  uint32_t OffsetAt(uint32_t k) const;
  uint32_t DataEnd() const { return OffsetAt(Count()); }
  uint32_t FreeSpace() const;

 private:
  void SetCount(uint32_t n);
  void SetOffsetAt(uint32_t k, uint32_t v);
  uint32_t PageSize() const;
  // 370 (after releasing the page) unless the page's count and offsets fit.
  void Validate();
  void SwapTable();

  FBL_VarCharFile* vFile_;
  uint32_t logical_ = 0;
  uint32_t firstId_ = 0;
  uint8_t* countPtr_ = nullptr;   // u32 at page end - 4
  uint8_t* offsetPtr_ = nullptr;  // offset entry 0 at page end - 8
};

class FBL_VarCharFile : public FBL_PageFile {
 public:
  FBL_VarCharFile(FBL_DataFile* container, uint32_t idNumber,
                  uint32_t highHalf);
  ~FBL_VarCharFile() override;  // slot 1

  // Slot 3: the page file's Open; when the page index is open too and the
  // inventory does not name each data page once (a flush the disk cut
  // short), the inventory is rebuilt from the pages and the page index.
  void Open() override;
  // Slot 4: the pages moved since the last flush are written and named
  // first, and the pages let go of given back (WriteMoves).
  void Close() override;
  // Slot 11: WriteMoves (keeping a few pages let go of for the next
  // moves), then the page file's Flush.
  void Flush() override;
  void Create() override;                   // slot 14
  uint32_t AddInventoryPage() override;     // slot 16
  void ReadHeader() override;               // slot 17
  void WriteHeader() override;              // slot 18
  FBL_PhysicalPage* PageObject() override;  // slot 19
  void PageMoved(uint32_t from, uint32_t to) override;
  bool RepairsUnnamedPages() const override;

  // A page whose values move (a value of another length than before, with
  // values after it) never overwrites the copy the disk holds: it goes on
  // to another physical page, and this writes those pages with their first
  // ids, then (once they are on disk) the inventory entries that name them,
  // and takes the first ids of the pages the inventory let go of, so that
  // every stopping point leaves each value on a whole page that an entry
  // names; pages named by none leave the file at the repair at open. The
  // pages let go of take the next moves. giveBack (or more of them than
  // kKeptSpare plus a quarter of the data pages) gives them back to the
  // file: the last pages move into them and the file is cut, as the
  // Parts' layout has it. Releases the page object. Nothing when no page
  // moved.
  void WriteMoves(bool giveBack);
  static constexpr uint32_t kKeptSpare = 16;
  // Page size 2 * L + 16 rounded up to a multiple of 1024, at least 1024;
  // takes effect at Create.
  void SetMaxLength(uint32_t maxLength);
  static uint32_t PageSizeFor(uint32_t maxLength);

  // Copies the value of record id into buffer, at most bufferSize - 1 bytes,
  // and a zero byte after them; returns the number of bytes copied.
  uint32_t Read(uint32_t id, void* buffer, uint32_t bufferSize);
  // Stores n bytes as the value of record id (an existing id, or the last
  // id + 1, which appends); returns n.
  uint32_t Write(uint32_t id, const void* bytes, uint32_t n);
  // Makes the file hold exactly the record ids 1 to n (new ones empty).
  void SetRecordCount(uint32_t n);
  // The last record id the file holds.
  uint32_t RecordCount();

  uint32_t GetFirstId(uint32_t physicalPage);
  void SetFirstId(uint32_t physicalPage, uint32_t id);
  // The companion file of first record ids (borrowed, may be null).
  void SetPageIndex(FBL_EmbededFile* pageIndex) { pageIndex_ = pageIndex; }
  FBL_EmbededFile* PageIndex() const { return pageIndex_; }

  uint32_t DataPages() const;
  FBL_VarCharPage* Page() { return page_; }

 private:
  friend class FBL_VarCharPage;
  FBL_EmbededFile* RequirePageIndex();
  // Writes back the cached changes of this file (with the container's
  // segments and entry it needs) or of the page index: a step of a split,
  // merge or page removal that must be on disk before the next one.
  void WriteBack(bool pageIndex);
  bool InventoryIsWhole();
  void RepairInventory();
  void TrimPageIndex(uint32_t pages);
  // The slots past the entries, up to the inventory's capacity, read 0 on
  // disk: a page added and not yet named is then named by no entry a
  // repair reads.
  void ClearInventoryTail();
  void ClearSlotAfterEntries();
  // The pages in spare_ leave the file: the last pages move into them
  // (copied, then named there), then the file is cut.
  void GiveBackSpare();

  // A logical page on a new physical page that the inventory on disk does
  // not name yet; from: the one it names.
  struct Move {
    uint32_t logical, from;
  };
  FBL_EmbededFile* pageIndex_ = nullptr;
  FBL_VarCharPage* page_;
  std::vector<Move> moves_;
  std::vector<uint8_t> moved_;   // by logical page: in moves_
  std::vector<uint32_t> spare_;  // physical pages no entry names
  bool tailClear_ = false;
};
