// FBL_CountedPage: the page kind of non-unique indexes (and, through
// FBL_StringPage, of string indexes). A page holds a sorted sequence of
// distinct keys, each with the number of its record ids on the page, and the
// record ids packed from the end of the page. A key whose record ids do not
// fit one page gets a run of pages holding only that key (inventory bits 31
// and 30). Layout and rules beside the code (FBL_CountedPage.cpp).
//
// Errors: xFBL_FieldIsUnique 344 for a present key while the index's unique
// flag is set; xFBL_SXCorrupted 370 for a record id missing from the run page
// where a deletion expects it.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qbx/foundation/FBL_ByteOrder.h"
#include "qbx/tables/FBL_LogicalPage.h"

class FBL_CountedPage : public FBL_LogicalPage {
 public:
  // headerSize 0 means 4.
  FBL_CountedPage(FBL_SecondaryIndex* index, uint16_t headerSize = 0);

  void Release() override;                       // 1
  int16_t Compare() override;                    // 4
  bool SelectPage(uint32_t n) override;          // 5
  void AttachBuffer(uint8_t* bytes) override;    // 6
  void ReattachBuffer(uint8_t* bytes) override;  // 7
  void SwapAfterLoad() override;                 // 10
  void SwapBeforeStore() override;               // 11
  bool FindKey(uint32_t* count) override;        // 12
  FBL_BitSet* RangeToBitSet(const IndexPosition* low, const IndexPosition* high,
                            uint32_t size) override;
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
  int16_t CompareForInsert() override;                               // 26
  void DeleteHere() override;                                        // 27
  bool AppendsAfterPage() override;                                  // 29
  void LocateForInsert() override;                                   // 30
  void Locate() override;                                            // 31
  void LocateForDelete() override;                                   // 32
  uint16_t FreeBytes() override;                                     // 33
  uint16_t NeededBytes() override;                                   // 34
  void MergeFrom(const uint8_t* image, uint32_t n) override;         // 35
  uint16_t SplitInto(uint8_t* image) override;                       // 36
  bool ShouldMerge() override;                                       // 37
  bool FindInPage() override;                                        // 38
  void AppendPage() override;                                        // 39
  void Split() override;                                             // 40
  bool PairPresent() override;
  bool HoldsKeyAt(const IndexPosition& position) override;
  bool KeySlotAt(const IndexPosition& position) override;
  bool IsPageSane() const override;
  bool SlotsFit(const uint8_t* page) const;

  uint16_t KeyCount() const { return Get16(buffer_); }
  uint16_t IdCount() const { return Get16(buffer_ + 2); }
  bool Found() const { return found_ != 0; }
  // Page searches the level of key prefixes narrowed (for tests).
  uint64_t LevelSearches() const { return levelSearches_; }

 protected:
  // Slot primitives; the string page redefines them for its slots of
  // variable length. Offsets count from the page start; slot i = n is the
  // end of the slot area.
  virtual uint32_t FirstSlotOffset() const { return 4; }
  virtual uint32_t SlotOffset(const uint8_t* page, uint16_t i) const;
  virtual uint32_t SlotSizeAt(const uint8_t* page, uint16_t i) const;
  virtual uint32_t KeyBytesAt(const uint8_t* page, uint16_t i) const;
  // The size and the key bytes of the slot that starts at offset off: a
  // walk over the slots steps by these, so that reading every slot of a
  // page costs one pass whatever the slots' widths.
  virtual uint32_t SlotSizeFrom(const uint8_t* page, uint32_t off) const;
  virtual uint32_t KeyBytesFrom(const uint8_t* page, uint32_t off) const;
  virtual uint32_t SlotTotal(const uint8_t* page) const;
  virtual void SetSlotTotal(uint8_t* page, uint32_t total, uint16_t n) const;
  // SetSlotTotal where the caller knows the offset of the last slot.
  virtual void SetSlotTotalAt(uint8_t* page, uint32_t total, uint16_t n,
                              uint32_t lastAt) const {
    (void)lastAt;
    SetSlotTotal(page, total, n);
  }
  // The offset of the current page's last slot (a page with keys), as
  // SlotOffset gives it.
  virtual uint32_t LastSlotAt() const {
    return SlotOffset(buffer_, uint16_t(KeyCount() - 1));
  }
  // The operation's key in slot form and its size.
  virtual uint32_t OpKeyBytes() const;
  virtual void WriteOpKey(uint8_t* dst) const;
  virtual void SwapKeys(uint8_t* page, bool toFile);
  // Whether every slot is the key's width + 4 bytes (the string page's
  // slots vary).
  virtual bool FixedSlots() const { return true; }
  // Slot index of a position's offset on the current page: the first slot
  // starting at or after it (n when none does); at, when given, receives
  // that slot's offset from the page start.
  uint16_t SlotOfOffset(uint16_t n, uint32_t offset,
                        uint32_t* at = nullptr) const;
  // The offsets of the current page's slots 0 to n (n: the end of the slot
  // area) as SlotOffset gives them, from one walk; valid until the page or
  // its bytes change.
  const uint32_t* SlotOffsets();
  // Asks for the lines of the current page's slots (and, with ids, of its
  // record ids) at once, before a walk that would miss them one by one.
  void PrefetchSlots(bool ids) const;
  // Asks for the lines of the current page's remembered keys and level
  // entry, which the insert's MarkDirty reads.
  void PrefetchPageNotes();
  uint32_t CountsFrom(uint32_t off, uint32_t k) const;
  // Whether the page searches may answer from remembered first and last
  // keys (fixed slots with keys of at most 8 bytes, or slots of any width,
  // whose keys are kept apart).
  bool RemembersBounds() const { return !FixedSlots() || keyLength_ <= 8; }
  int16_t ProbeCompare(uint32_t n) override;
  void NarrowSearch(uint32_t* lo, uint32_t* hi) override;
  void PageRewritten(uint32_t n) override;
  void ProbeHint(uint32_t n) override;

  static uint16_t Get16(const uint8_t* p) { return fbl_bytes::Get16(p); }
  static uint32_t Get32(const uint8_t* p) { return fbl_bytes::Get32(p); }
  static void Put16(uint8_t* p, uint16_t v) { fbl_bytes::Put16(p, v); }
  static void Put32(uint8_t* p, uint32_t v) { fbl_bytes::Put32(p, v); }

  // The operation's key against a raw key: -1, 0 or 1.
  virtual int16_t CompareOpKey(const uint8_t* key) const;
  // The first bytes of the operation's key (KeyPrefix), where the field
  // orders keys by their bytes so that differing prefixes decide the
  // order; false where they do not.
  virtual bool OpKeyPrefix(uint64_t* prefix) const;
  // Up to 7 key bytes of a length-prefixed slot key, big-endian and
  // zero-padded, above a low byte whose bits 0-3 count them.
  static uint64_t KeyPrefix(const uint8_t* key);
  static int16_t PrefixOrder(uint64_t a, uint64_t b);
  // The prefix of a stored key (slot form for slots of varying width).
  uint64_t FencePrefix(const uint8_t* key) const;
  int16_t CompareKeyAt(uint16_t i) const;
  int16_t CompareKeyFrom(uint32_t off) const;
  uint32_t CountAt(uint16_t i) const;
  uint32_t CountFrom(const uint8_t* page, uint32_t off) const {
    return Get32(page + off + KeyBytesFrom(page, off));
  }
  // The end of the current page's slot area.
  uint32_t SlotEnd() const { return FirstSlotOffset() + SlotTotal(buffer_); }
  void SetCountAt(uint16_t i, uint32_t c);
  // Record ids counted from the page end: id g lies at P - 4 (g + 1).
  uint32_t IdAt(uint32_t g) const {
    return Get32(buffer_ + Size() - 4 * (g + 1));
  }
  // The ids of slots [0, i); offset (when given) receives slot i's offset.
  uint32_t IdsBefore(uint16_t i, uint32_t* offset = nullptr) const;
  // Walks slots 0 to count - 1 of the current page, stopping at the end of
  // its slot area; returns the offset after the last slot walked. last
  // (when given) receives the offset of the last slot walked, ids (when
  // given) the sum of their counts; offsets and idsAt (when given, count + 1
  // entries each) receive each slot's offset and the ids before it.
  virtual uint32_t WalkSlots(uint16_t count, uint32_t* last, uint32_t* ids,
                             uint32_t* offsets, uint32_t* idsAt) const;
  // WalkSlots with the width of a slot's key at an offset from keyBytes (a
  // slot is its key and then its 4-byte count).
  template <class KeyBytes>
  uint32_t WalkSlotsBy(KeyBytes keyBytes, uint16_t count, uint32_t* last,
                       uint32_t* ids, uint32_t* offsets,
                       uint32_t* idsAt) const {
    const uint32_t end = SlotEnd();
    uint32_t off = FirstSlotOffset(), g = 0, lastOff = off;
    uint16_t i = 0;
    for (; i < count && off < end; ++i) {
      if (offsets) {
        offsets[i] = off;
        idsAt[i] = g;
      }
      const uint32_t kb = keyBytes(off);
      g += Get32(buffer_ + off + kb);
      lastOff = off;
      off += kb + 4u;
    }
    if (offsets)
      for (uint32_t k = i; k <= count; ++k) {
        offsets[k] = off;
        idsAt[k] = g;
      }
    if (last) *last = lastOff;
    if (ids) *ids = g;
    return off;
  }
  bool InRun(uint32_t n);
  bool SameKeyAsFirst();
  // Place of the record id in group [g0, g0 + c): the first id not below it.
  uint32_t IdPlace(uint32_t g0, uint32_t c) const;
  void InsertId(uint32_t g, uint32_t id);
  void RemoveId(uint32_t g);
  // Moves the slots from offset at up by size and counts one key more;
  // returns the new slot total, which the caller stores (SetSlotTotal) once
  // the new slot is written.
  uint32_t OpenSlotAt(uint32_t at, uint32_t size);
  void RemoveSlotAt(uint16_t i);
  void ChooseRunPageById();
  // Appends the ids of slots [from, to) of the current page.
  void AppendIdsOf(uint16_t from, uint16_t to, FBL_ArraySet* out) const;
  // Remembers slot (at offset at) as the place an in-page search of the
  // current page ended on, with the ids before it (kNoIds: unknown),
  // until the page or its bytes change.
  void RememberPlace(uint16_t slot, uint32_t at, uint32_t ids);
  static constexpr uint32_t kNoIds = 0xFFFFFFFFu;
  // Calls add(id) for the ids of slots [from, to) of the current page.
  template <class Add>
  void ForIdsOf(uint16_t from, uint16_t to, Add add) const;
  // The pages and slots [from, to) of each that a range covers; calls
  // each(from, to) with the page current.
  template <class Each>
  void ForRangeSlots(const IndexPosition* low, const IndexPosition* high,
                     Each each);

  // What a pass over a page's slots found: the first slot whose key is
  // above the operation's key (or not below it), its offset and the ids
  // before it, and the same of the slot before it (slot > 0); equal:
  // whether the slot's key equals the operation's.
  struct SlotScan {
    uint16_t slot = 0;
    uint32_t at = 0;
    uint32_t ids = 0;
    uint32_t prevAt = 0;
    uint32_t prevIds = 0;
    bool equal = false;
  };
  // One pass over the current page's slots from slot 0 for the first slot
  // whose key is above the operation's key (orEqual: not below it), in a
  // kind that compares its keys in order cheaply; false where it does not
  // (the search then bisects). On a page in key order the slot is the one
  // the bisection finds.
  virtual bool ScanSlots(bool orEqual, SlotScan* scan) {
    (void)orEqual;
    (void)scan;
    return false;
  }

  uint8_t found_ = 0;
  uint16_t current_ = 0;  // current slot index

 private:
  // What a page search needs of a page (its Compare() but the run mark,
  // which the inventory holds), by physical page number, taken when the
  // page was last selected by a search. An entry counts while its stamp is
  // the current one; a page whose bytes change loses its entry, and the
  // stamp moves on when the file is opened anew.
  // The first and last keys (slot bytes) are kept in the entry up to
  // kInlineKey bytes, so that remembering a page allocates nothing; longer
  // ones (keys of varying width) in the strings.
  static constexpr uint32_t kInlineKey = 48;
  struct PageBounds {
    uint32_t stamp = 0;
    uint8_t empty = 0;
    // Bit 0: the first key is in longFirst, bit 1: the last in longLast
    // (read beside the inline keys, so that the strings' line is read only
    // for long keys).
    uint8_t longKeys = 0;
    uint8_t first[kInlineKey] = {};
    uint8_t last[kInlineKey] = {};
    std::string longFirst, longLast;
    const uint8_t* First() const;
    const uint8_t* Last() const;
  };
  // Entries live in chunks made when a page of the chunk is first
  // remembered, so that the first search after an open costs the pages it
  // reads, not an entry for every page of the file.
  static constexpr uint32_t kBoundsChunkBits = 4;
  using BoundsChunk = std::unique_ptr<PageBounds[]>;
  const PageBounds* BoundsOf(uint32_t p) const;
  PageBounds& BoundsFor(uint32_t p);
  void RenewBoundsStamp();
  // mayRebuild false: the level's entry is filled only where the level
  // is current as it stands.
  void RememberBounds(uint32_t n, bool mayRebuild = true);
  std::vector<BoundsChunk> bounds_;

  // The page searches' upper level: per logical page, in logical order,
  // the prefixes of its first and last keys and its run mark, so that the
  // probes of a descent read a few neighbouring lines instead of each its
  // own inventory entry, bounds and keys. Blocks keep a page coming or
  // going to one block's move. An entry counts while valid; the level is
  // dropped as a whole when the pages changed in a way it did not follow
  // (page generation, bounds epoch or page count moved).
  // Prefixes (KeyPrefix) of the page's first and last keys; bits 4-7 of
  // first hold the flags (0: the entry does not count).
  struct Fence {
    uint64_t first = 0;
    uint64_t last = 0;
  };
  // Each block also keeps the search keys (Fence::first >> 8) of its pages
  // apart, eight to a line, and those of every kSampleStep-th page; the
  // first key of every block is in lowest_, so that a search reads a few
  // lines of block keys, a few samples and one group of kSampleStep keys.
  // A block's entries are stored from the first one filled (or a page
  // coming or going in the block): until then f and keys are empty and
  // every entry of the block is a hole, so that a rebuild (the first search
  // after every open) touches no entry memory and a search stores only the
  // blocks of the pages it reads.
  struct FenceBlock {
    uint32_t start = 1;  // logical page of its first entry
    uint32_t size = 0;   // entries; f.size() once stored
    bool samplesStale = true;
    std::vector<Fence> f;
    std::vector<uint64_t> keys;     // search key of f[k]
    std::vector<uint64_t> samples;  // keys[kSampleStep * k]
  };
  static constexpr uint8_t kFenceValid = 1, kFenceRun = 2, kFenceEmpty = 4;
  static constexpr uint32_t kFenceBlock = 512;
  static constexpr uint32_t kFenceMapStep = 64;
  static constexpr uint32_t kSampleStep = 16;
  void MapFenceBlocks();
  // Entries that do not count or count an empty page.
  static bool IsHole(const Fence& f) {
    return (f.first >> 4 & (kFenceValid | kFenceEmpty)) != kFenceValid;
  }
  // The page searches' range narrowed by the level's keys (NarrowSearch);
  // the first logical page whose search key is above x (or, not strict,
  // at least x), fenceCount_ + 1 when none is; key receives that page's
  // search key (all bits set for none).
  uint32_t FirstPageAbove(uint64_t x, bool strict, uint64_t* key);
  // The entry of logical page n again from what is remembered of its
  // physical page, or, when nothing is, the run mark of an entry that
  // counts.
  void RefreshFence(uint32_t n);
  void FenceChanged(uint32_t n);
  // 1 for a BF_LONG, 2 for a BF_ULONG field, 0 for other fixed keys.
  int NumericKind() const;
  uint64_t NumericPrefix(uint32_t bits) const;
  mutable int8_t numericKind_ = -1;
  // The operation's number (NumericKind() != 0), taken once per cursor.
  uint32_t OpNumber() const;
  // The operation's number against a key of the numeric kind: -1, 0 or 1.
  int16_t NumberOrder(uint32_t op, const uint8_t* key) const {
    uint32_t bits = 0;
    std::memcpy(&bits, key, 4);
    if (numericKind_ == 1) {
      const int32_t v = int32_t(op), k = int32_t(bits);
      return v < k ? -1 : (v > k ? 1 : 0);
    }
    return op < bits ? -1 : (op > bits ? 1 : 0);
  }
  mutable uint64_t numberStamp_ = 0;
  mutable uint32_t number_ = 0;
  bool FencesCurrent();
  bool RebuildFences();
  // The block holding logical page n becomes fenceHint_; false for none.
  bool FindFenceBlock(uint32_t n);
  // Entry of logical page n; nullptr for none and for a block that stores
  // none yet (its entries are holes).
  Fence* FenceAt(uint32_t n);
  // Entry of logical page n, its block's entries stored first if need be.
  Fence* FenceToFill(uint32_t n);
  void DropFence(uint32_t n);
  void FillFence(uint32_t n, bool empty, bool run, const uint8_t* first,
                 const uint8_t* last);
  void LogicalPagesShifted(uint32_t n, bool inserted) override;
  std::vector<FenceBlock> fences_;
  std::vector<uint64_t> lowest_;  // keys[0] of every block
  uint32_t fenceCount_ = 0;
  // Entries of fences_ for which IsHole holds: the level narrows searches
  // only while there are none.
  uint32_t fenceHoles_ = 0;
  uint64_t levelSearches_ = 0;
  uint32_t fenceGeneration_ = 0;
  uint32_t fenceEpoch_ = 0;
  // Block of logical page k * kFenceMapStep (page 1 for k = 0).
  std::vector<uint32_t> fenceMap_;
  size_t fenceHint_ = 0;      // block of the last FenceAt
  bool fenceProbes_ = false;  // the last probe was answered by the level
  // The operation's prefix (OpKeyPrefix) for the cursor of probeStamp_.
  uint64_t probeStamp_ = 0;
  uint64_t probeOp_ = 0;
  bool probeFences_ = false;
  std::vector<uint32_t> slotOffsets_;
  // The slots that the last PositionLow (0) and PositionHigh (1) ended on,
  // so that the range read after them need not walk the page again to find
  // them. Valid while that physical page is current and unchanged.
  struct SlotMemo {
    uint32_t page = 0;  // physical page; 0: none
    const uint8_t* buffer = nullptr;
    uint32_t offset = 0;  // the position's offset
    uint32_t at = 0;      // the slot's offset from the page start
    uint16_t keys = 0;    // KeyCount() then
    uint16_t slot = 0;
    uint32_t ids = kNoIds;  // IdsBefore(slot), when known
    // Whether the slot's key equals the operation's key of the cursor of
    // stamp (-1: not known).
    int8_t match = -1;
    uint64_t stamp = 0;
  };
  // The key at position equals the operation's key (1) or not (0), as the
  // search that returned the position found; -1 when it did not tell.
  int MatchAt(const IndexPosition& position) const;
  // IdsBefore(i) for the slots of the last SlotOffsets walk (0 to n).
  std::vector<uint32_t> slotIds_;
  SlotMemo slotMemo_[2];
  // Set by InsertHere around its MarkDirty when the page's first and last
  // keys stay as they were (an id for a present key, or a new key between
  // the two): the page's remembered keys and its entry in the level stay.
  bool keysKept_ = false;
  // The slot the last in-page search of a string page ended on, with the
  // ids before it when that search walked from slot 0.
  SlotMemo placeMemo_;
  // IdsBefore(i, offset) through placeMemo_ where it holds slot i.
  uint32_t IdsBeforePlace(uint16_t i, uint32_t* offset = nullptr) const;
  void RememberSlot(int end, uint16_t slot, uint32_t at, uint32_t ids,
                    int8_t match = -1);
  // Fills m for slot (at offset at of the current page; offset: the
  // position's), with the ids before it (kNoIds: unknown).
  void Remember(SlotMemo& m, uint16_t slot, uint32_t at, uint32_t offset,
                uint32_t ids) const;
  // Whether m was filled on the current page as it is, of keys slots.
  bool MemoFits(const SlotMemo& m, uint16_t keys) const {
    return m.page != 0 && m.page == page_ && m.buffer == buffer_ &&
           m.keys == keys;
  }
  void ForgetSlots() {
    slotMemo_[0].page = slotMemo_[1].page = placeMemo_.page = 0;
  }
  // Whether a search over the pages now would be narrowed by the prefix
  // level (what NarrowSearch requires of the index and of the key).
  bool LevelNarrows();
  // Whether the operation's key has a prefix in the level's order, taken
  // once per cursor (probeOp_).
  bool ProbeHasPrefix();
  // Whether the level is current and every page's entry counts.
  bool LevelComplete();
  uint32_t boundsStamp_ = 0;
  // The physical page changed while current whose bounds are to be taken
  // again when another page is selected (0: none).
  uint32_t staleBounds_ = 0;
  uint32_t boundsEpoch_ = 0;
};
