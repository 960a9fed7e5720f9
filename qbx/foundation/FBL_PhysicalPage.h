// FBL_PhysicalPage: a view of one page of a paged file (FBL_PageFile) at a
// time, through a cache block that the page file pins as its holder. The
// page kinds (the VarChar page, the logical pages of the secondary index)
// derive from it and give the page's bytes their meaning through the
// virtual operations below (slot order as listed).
//
// While a page is current its bytes are in the running machine's byte
// order; on a container of the other byte order they go back to file order
// (SwapBeforeStore) whenever the page is released, another page is loaded or
// the file is flushed, and come to machine order (SwapAfterLoad) when it is
// loaded. The cache may move or drop the pinned block; the page file, its
// holder, forwards those events to BlockMoved and Release.
//
// The page file must outlive the page object. A loaded page always lies
// wholly inside its cache block: when the block that holds the page's first
// byte ends inside the page, the file's blocks are written back and dropped
// and the page is loaded again; when even then no block can hold a whole
// page the load fails with xFBL_Exception 308. Not copyable.
//
// REQUIRES (asserted in debug builds): while the page object has a buffer,
// its block is pinned with the page file as holder and holds the whole
// current page at the buffer; this holds after every load, move and dirty
// marking, and whenever the buffer is read (Buffer()).
#pragma once

#include <cassert>
#include <cstdint>

#include "qbx/foundation/FBL_Cache.h"

class FBL_PageFile;

class FBL_PhysicalPage {
 public:
  FBL_PhysicalPage(FBL_PageFile* file, uint16_t pageHeaderSize);
  FBL_PhysicalPage(const FBL_PhysicalPage&) = delete;
  FBL_PhysicalPage& operator=(const FBL_PhysicalPage&) = delete;

  virtual ~FBL_PhysicalPage();               // 0: unpins
  virtual void Release();                    // 1
  virtual bool SelectAndNotify(uint32_t n);  // 2
  virtual bool IsCurrent(uint32_t n);        // 3
  virtual int16_t Compare();                 // 4: 0 here
  // Physical page n becomes current (loaded when load-on-select is set);
  // false when it already was.
  virtual bool SelectPage(uint32_t n);          // 5
  virtual void AttachBuffer(uint8_t* bytes);    // 6
  virtual void ReattachBuffer(uint8_t* bytes);  // 7
  virtual void Changed();                       // 8
  virtual void MarkDirty();                     // 9: the whole page
  virtual void SwapAfterLoad();                 // 10
  virtual void SwapBeforeStore();               // 11
  // After the bytes of physical page n changed: through MarkDirty for the
  // current page, or by a page copy of the file (FBL_PageFile). For kinds
  // that remember something of their pages; does nothing here.
  virtual void PageRewritten(uint32_t n);

  // Loads the current page into a pinned block; zero clears its bytes.
  void LoadPage(bool zero);
  // Marks [address + delta, + length) of the current page dirty; the page
  // file's length grows to cover it. REQUIRES: once loaded, the range lies
  // inside the current page.
  void MarkDirty(const void* address, uint32_t length, uint32_t delta);
  // Appends a zeroed physical page and makes it current; returns the new
  // page count.
  uint32_t NewPage();
  // Removes the file's last physical page; returns the new page count.
  uint32_t DropLastPage();
  // Copies physical page from onto physical page to, through the cache.
  void CopyPage(uint32_t from, uint32_t to);
  // Binary search over pages lo..hi by Compare(); ends selecting a page.
  void BinarySearch(uint32_t lo, uint32_t hi);

  // Cache events for the pinned block, forwarded by the page file.
  bool HoldsBlock(const FBL_CacheBlock* block) const;
  // REQUIRES: block is the pinned block (HoldsBlock).
  void BlockMoved(FBL_CacheBlock* block);

  FBL_PageFile* PageFile() const { return file_; }
  uint16_t PageHeaderSize() const { return pageHeaderSize_; }
  uint32_t CurrentPage() const { return page_; }
  uint32_t PageOffset() const { return offset_; }
  uint8_t* Buffer() const {
    assert((buffer_ == nullptr || PinnedAtBuffer()) &&
           "a page object reads its page only from its pinned block");
    return buffer_;
  }
  FBL_CacheHandle Block() const { return block_; }

 protected:
  // Clears the pin and forgets block and buffer (no byte-order change).
  void Unpin();
  bool Foreign() const;

  FBL_PageFile* file_;
  uint16_t pageHeaderSize_;
  uint8_t loadOnSelect_ = 1;
  uint32_t page_ = 0;
  uint32_t offset_ = 0;
  FBL_CacheHandle block_ = nullptr;
  uint8_t* buffer_ = nullptr;

 private:
  FBL_CacheHandle PinCoveringBlock();
  // The promise above, for the assertions: the block is pinned by the page
  // file and holds the whole current page at the buffer.
  bool PinnedAtBuffer() const;
};
