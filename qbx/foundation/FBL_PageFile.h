// Paged files and their inventories.
//
// FBL_PageFile: an embedded file of fixed-size physical pages after a header
// area. Its first physical pages form the inventory (FBL_InventarPage): one
// u32 entry per logical page naming the physical page that holds it, so that
// logical pages are inserted and removed in order without moving page
// contents. The subclass (the VarChar file, the secondary index) owns the
// header (ReadHeader/WriteHeader), the page object that views its data pages
// (PageObject) and the meaning of the entries' run bits. The byte layout is
// described in FBL_PageFile.cpp.
//
// The inventory is a part of the page file. The page file is the holder of
// the block its page object pins; its Notify forwards the cache's events for
// that block to the page object (re-attach on a move, release on a drop), so
// a pinned block may be taken away under memory pressure.
//
// REQUIRES (asserted in debug builds): every block the page file holds is
// the one its page object pins, and a drop leaves it held by nobody; a pin
// the page object has forgotten would keep a block from eviction and let
// the cache's moves go unheard.
//
// Errors: xFBL_SXCorrupted 370 for an inventory that does not fit its pages
// (more entries than the inventory pages hold, an inventory page count
// beyond the page count, a page size of 0), an entry of 0, of an inventory
// page or beyond the page count, and an inventory position outside the
// entries. Short reads throw
// the plain integer -39; container errors pass through.
#pragma once

#include <cstdint>

#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_EmbededFile.h"
#include "qbx/foundation/FBL_PhysicalPage.h"

class FBL_InventarPage : public FBL_PhysicalPage {
 public:
  static constexpr uint32_t kPageBits = 0x3FFFFFFFu;
  static constexpr uint32_t kInRun = 0x80000000u;
  static constexpr uint32_t kRunStart = 0x40000000u;

  explicit FBL_InventarPage(FBL_PageFile* file);
  ~FBL_InventarPage() override;

  // Positions are 1-based logical page numbers.
  void Load();
  void ReadEntries();
  // count 0: from position to the last entry.
  void WriteEntries(uint32_t position, uint32_t count);
  uint32_t PhysicalPageOf(uint32_t i);
  uint32_t FindPhysicalPage(uint32_t p) const;
  void SetPhysicalPage(uint32_t i, uint32_t p);
  // Entry i names physical page p in memory only (run bits kept); the
  // caller writes it (WriteEntries) once p's bytes are on disk.
  void RepointInMemory(uint32_t i, uint32_t p);
  bool IsInRun(uint32_t i);
  bool IsRunStart(uint32_t i);
  void MarkInRun(uint32_t i);
  void MarkRunStart(uint32_t i);
  uint32_t RunStart(uint32_t i);
  uint32_t NextRunBoundary(uint32_t i);
  void InsertEntry(uint32_t i, uint32_t entry);
  void RemoveEntry(uint32_t i);
  bool CheckOrder(double percent) const;
  // The places where the physical page number goes down from one entry to
  // the next.
  uint32_t Descents() const;
  // Whether the entries name the data pages (I + 1 to the page count) each
  // once: one entry a data page, none naming an inventory page, a page
  // beyond the file or a page another entry names.
  bool CoversDataPages() const;
  void ShrinkInventory();

  // Inline: the page searches read entries in their inner loops.
  uint32_t Count() const {
    return entries_ == nullptr ? 0
                               : uint32_t(entries_->End() - entries_->Begin());
  }
  uint32_t Capacity() const;
  // The raw entry (page number and run bits) at position i.
  uint32_t EntryAt(uint32_t i) { return At(i); }
  // Every raw entry, Count() of them (null when none are loaded), for
  // loops over the whole inventory.
  const uint32_t* Entries() const;
  // Replaces every entry (a repair at open); write: also in the file. At
  // most Capacity() entries.
  void ReplaceEntries(const uint32_t* entries, uint32_t n, bool write);

 private:
  uint32_t& At(uint32_t i) {
    if (i == 0 || i > Count()) BadPosition();
    return entries_->Begin()[i - 1];
  }
  [[noreturn]] static void BadPosition();

  FBL_ArraySet* entries_ = nullptr;
};

class FBL_PageFile : public FBL_EmbededFile {
 public:
  FBL_PageFile(FBL_DataFile* container, uint32_t idNumber, uint32_t highHalf);
  ~FBL_PageFile() override;  // slot 1

  // Slot 0: forwards the cache's events for the page object's pinned block
  // (ForwardBlockEvent): moves, drops, and the write-backs around which a
  // foreign-order page goes to file order and back.
  void Notify(int event, FBL_CacheBlock* block) override;

  void Open() override;   // slot 3
  void Close() override;  // slot 4
  void Flush() override;  // slot 11
  // Called by the inventory when it needs one more page: the first data page
  // moves to a new last page; returns the inventory position that referred
  // to it (the caller re-points it).
  virtual uint32_t AddInventoryPage();         // slot 16
  virtual void ReadHeader() = 0;               // slot 17
  virtual void WriteHeader() = 0;              // slot 18
  virtual FBL_PhysicalPage* PageObject() = 0;  // slot 19
  // Whether the file repairs an inventory that names fewer pages than it
  // has (a flush cut short after a page was added): its inventory then
  // reads the entries its pages hold, instead of refusing the file with
  // 370. False by default.
  virtual bool RepairsUnnamedPages() const;
  // The inventory shrank and moved physical page from (the file's last,
  // about to be dropped) onto page to. Files that keep data per physical
  // page follow the move here; nothing by default.
  virtual void PageMoved(uint32_t from, uint32_t to);  // slot 20

  uint16_t InventoryPages() const { return inventoryPages_; }
  uint32_t PageSize() const { return pageSize_; }
  uint32_t FirstPageOffset() const { return firstPageOffset_; }
  uint32_t PageCount() const { return pageCount_; }
  FBL_InventarPage& Inventory() { return inventory_; }

  // Used by the page objects and the inventory.
  void SetPageCount(uint32_t n) { pageCount_ = n; }
  void SetInventoryPages(uint16_t n) { inventoryPages_ = n; }
  void SetHeaderChanged() { headerChanged_ = 1; }
  // The length field grows to end (bytes a page object marked dirty).
  void CoverLength(uint32_t end);
  // Shortens the length field to n without reaching the container and drops
  // the cache blocks past it (a page that never reached the container).
  void CutLength(uint32_t n);
  // Copies physical page from onto to, keeping a pinned page of the page
  // object in the byte order it must have.
  void CopyPhysicalPage(uint32_t from, uint32_t to);
  bool Foreign() const;

 protected:
  // Event 1 re-attaches and event 2 releases the page object when the block
  // is its pinned block; events 3 and 4 turn a foreign-order page to file
  // order for the block's write-back and back (for subclasses that replace
  // Notify).
  void ForwardBlockEvent(int event, FBL_CacheBlock* block);

  uint16_t inventoryPages_ = 0;
  uint16_t reserved_ = 0;
  uint32_t pageSize_ = 1024;
  uint8_t headerChanged_ = 0;
  FBL_InventarPage inventory_;
  uint32_t firstPageOffset_ = 1024;
  uint32_t pageCount_ = 0;

 private:
  // Set while the pinned page is in file order already (CopyPhysicalPage).
  uint8_t pageInFileOrder_ = 0;
  // The pinned block whose page went to file order for its write-back.
  FBL_CacheBlock* storing_ = nullptr;
};
