#include "qbx/tables/FBL_CountedPage.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <vector>

#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_ByteOrder.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/FBL_BaseField.h"
#include "qbx/tables/FBL_IndexSegmentTable.h"
#include "qbx/tables/FBL_SM.h"
#include "qbx/tables/FBL_SecondaryIndex.h"

// Counted page (page size P, key length K, slot size S = K + 4; numbers in
// the container's byte order on disk):
//
//   0        u16 key count n
//   2        u16 record-id count m
//   4        n slots in ascending key order: K bytes raw key, u32 count c
//   ...      free
//   P - 4m   the record ids (u32), grouped by key: the first key's group is
//            the last 4c bytes of the page, the next key's lies directly
//            below it. Within a group the ids ascend towards lower
//            addresses (P - 4 holds the first key's smallest id).
//
// A run page holds one key (n = 1, c = m) and only that key's ids; the pages
// of a run follow one another with ascending id ranges.

using namespace fbl_bytes;

FBL_CountedPage::FBL_CountedPage(FBL_SecondaryIndex* index, uint16_t headerSize)
    : FBL_LogicalPage(index, headerSize == 0 ? 4 : headerSize) {}

uint32_t FBL_CountedPage::SlotOffset(const uint8_t*, uint16_t i) const {
  return 4 + uint32_t(i) * (keyLength_ + 4u);
}
uint32_t FBL_CountedPage::SlotSizeAt(const uint8_t*, uint16_t) const {
  return keyLength_ + 4u;
}
uint32_t FBL_CountedPage::KeyBytesAt(const uint8_t*, uint16_t) const {
  return keyLength_;
}
uint32_t FBL_CountedPage::SlotSizeFrom(const uint8_t*, uint32_t) const {
  return keyLength_ + 4u;
}
uint32_t FBL_CountedPage::KeyBytesFrom(const uint8_t*, uint32_t) const {
  return keyLength_;
}
uint32_t FBL_CountedPage::SlotTotal(const uint8_t* page) const {
  return uint32_t(Get16(page)) * (keyLength_ + 4u);
}
void FBL_CountedPage::SetSlotTotal(uint8_t*, uint32_t, uint16_t) const {}
uint32_t FBL_CountedPage::OpKeyBytes() const {
  return keyLength_;
}
void FBL_CountedPage::WriteOpKey(uint8_t* dst) const {
  std::memcpy(dst, Field()->Value(), keyLength_);
}

void FBL_CountedPage::SwapKeys(uint8_t* page, bool) {
  const uint16_t n = Get16(page);
  const uint8_t type = Field()->Type();
  for (uint16_t i = 0; i < n; ++i)
    FBL_SwapKeyByType(type, page + SlotOffset(page, i));
}

void FBL_CountedPage::AttachBuffer(uint8_t* bytes) {
  buffer_ = bytes;
  if (current_ > KeyCount()) current_ = KeyCount();
}

void FBL_CountedPage::ReattachBuffer(uint8_t* bytes) {
  buffer_ = bytes;
}

void FBL_CountedPage::SwapAfterLoad() {
  uint8_t* b = buffer_;
  const uint32_t headerWords = pageHeaderSize_ / 2;
  for (uint32_t k = 0; k < headerWords; ++k)
    Put16(b + 2 * k, Swap16(Get16(b + 2 * k)));
  const uint16_t n = Get16(b), m = Get16(b + 2);
  // A damaged page is refused after the load (IsPageSane); swap nothing
  // that lies outside it.
  if (!SlotsFit(b)) return;
  SwapKeys(b, false);
  uint32_t off = FirstSlotOffset();
  for (uint16_t i = 0; i < n; ++i, off += SlotSizeFrom(b, off)) {
    uint8_t* c = b + off + KeyBytesFrom(b, off);
    Put32(c, Swap32(Get32(c)));
  }
  for (uint32_t g = 0; g < m; ++g) {
    uint8_t* p = b + Size() - 4 * (g + 1);
    Put32(p, Swap32(Get32(p)));
  }
}

void FBL_CountedPage::SwapBeforeStore() {
  uint8_t* b = buffer_;
  const uint16_t n = Get16(b), m = Get16(b + 2);
  if (!SlotsFit(b)) {
    const uint32_t headerWords = pageHeaderSize_ / 2;
    for (uint32_t k = 0; k < headerWords; ++k)
      Put16(b + 2 * k, Swap16(Get16(b + 2 * k)));
    return;
  }
  uint32_t off = FirstSlotOffset();
  for (uint16_t i = 0; i < n; ++i, off += SlotSizeFrom(b, off)) {
    uint8_t* c = b + off + KeyBytesFrom(b, off);
    Put32(c, Swap32(Get32(c)));
  }
  for (uint32_t g = 0; g < m; ++g) {
    uint8_t* p = b + Size() - 4 * (g + 1);
    Put32(p, Swap32(Get32(p)));
  }
  SwapKeys(b, true);
  const uint32_t headerWords = pageHeaderSize_ / 2;
  for (uint32_t k = 0; k < headerWords; ++k)
    Put16(b + 2 * k, Swap16(Get16(b + 2 * k)));
}

int16_t FBL_CountedPage::CompareKeyAt(uint16_t i) const {
  return CompareKeyFrom(SlotOffset(buffer_, i));
}

int16_t FBL_CountedPage::CompareKeyFrom(uint32_t off) const {
  return CompareOpKey(buffer_ + off);
}

int16_t FBL_CountedPage::CompareOpKey(const uint8_t* key) const {
  if (NumericKind() != 0) {
    // The plain Long and ULong order inline (NumericKind).
    return NumberOrder(OpNumber(), key);
  }
  const int16_t c = Field()->CompareToValue(key);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

uint32_t FBL_CountedPage::CountAt(uint16_t i) const {
  return Get32(buffer_ + SlotOffset(buffer_, i) + KeyBytesAt(buffer_, i));
}

void FBL_CountedPage::SetCountAt(uint16_t i, uint32_t c) {
  Put32(buffer_ + SlotOffset(buffer_, i) + KeyBytesAt(buffer_, i), c);
}

uint32_t FBL_CountedPage::IdsBefore(uint16_t i, uint32_t* offset) const {
  uint32_t sum = 0;
  const uint32_t end = SlotEnd();
  uint32_t off = FirstSlotOffset();
  // A slot is its key and then its 4-byte count.
  if (FixedSlots()) {
    const uint32_t s = keyLength_ + 4u;
    const uint16_t n = KeyCount();
    if (i < n && uint32_t(i) * 2 > n && FirstSlotOffset() + n * s <= end) {
      // Nearer the end: the ids from slot i on, taken from the page's
      // count (every slot lies within the slot area).
      off += uint32_t(i) * s;
      const uint32_t after = CountsFrom(off, uint32_t(n) - i);
      if (offset) *offset = off;
      return IdCount() - after;
    }
    // The slots before i that start inside the slot area.
    const uint32_t k =
        off < end ? std::min<uint32_t>(i, (end - off + s - 1) / s) : 0;
    sum = CountsFrom(off, k);
    off += k * s;
  } else {
    off = WalkSlots(i, nullptr, &sum, nullptr, nullptr);
  }
  if (offset) *offset = off;
  return sum;
}

// The sum of the counts of k fixed-width slots from offset off on, four
// slots a round (the same sum, taken in independent parts).
uint32_t FBL_CountedPage::CountsFrom(uint32_t off, uint32_t k) const {
  const uint32_t s = keyLength_ + 4u;
  const uint8_t* p = buffer_ + off + keyLength_;
  uint32_t a = 0, b = 0, c = 0, d = 0, j = 0;
  for (; j + 4 <= k; j += 4, p += 4 * s) {
    a += Get32(p);
    b += Get32(p + s);
    c += Get32(p + 2 * s);
    d += Get32(p + 3 * s);
  }
  for (; j < k; ++j, p += s) a += Get32(p);
  return a + b + c + d;
}

uint32_t FBL_CountedPage::WalkSlots(uint16_t count, uint32_t* last,
                                    uint32_t* ids, uint32_t* offsets,
                                    uint32_t* idsAt) const {
  return WalkSlotsBy(
      [this](uint32_t off) { return KeyBytesFrom(buffer_, off); }, count, last,
      ids, offsets, idsAt);
}

void FBL_CountedPage::Remember(SlotMemo& m, uint16_t slot, uint32_t at,
                               uint32_t offset, uint32_t ids) const {
  m.page = page_;
  m.buffer = buffer_;
  m.offset = offset;
  m.at = at;
  m.keys = KeyCount();
  m.slot = slot;
  m.ids = ids;
  m.match = -1;
}

void FBL_CountedPage::RememberPlace(uint16_t slot, uint32_t at, uint32_t ids) {
  Remember(placeMemo_, slot, at, 0, ids);
}

uint32_t FBL_CountedPage::IdsBeforePlace(uint16_t i, uint32_t* offset) const {
  const SlotMemo& m = placeMemo_;
  if (MemoFits(m, KeyCount()) && m.slot == i && m.ids != kNoIds) {
    if (offset) *offset = m.at;
    return m.ids;
  }
  return IdsBefore(i, offset);
}

bool FBL_CountedPage::InRun(uint32_t n) {
  return n != 0 && index_->Inventory().IsInRun(n);
}

bool FBL_CountedPage::SameKeyAsFirst() {
  return KeyCount() > 0 && CompareKeyAt(0) == 0;
}

int16_t FBL_CountedPage::Compare() {
  const uint16_t n = KeyCount();
  if (n == 0) return 0;
  const int16_t c = CompareKeyAt(0);
  if (InRun(logical_)) return c < 0 ? -1 : 1;
  if (c <= 0) return c;
  return CompareKeyFrom(LastSlotAt()) > 0 ? 1 : 0;
}

inline bool FBL_CountedPage::FencesCurrent() {
  if (index_->PageGeneration() == fenceGeneration_ &&
      index_->BoundsEpoch() == fenceEpoch_)
    return fenceCount_ != 0;
  return RebuildFences();
}

inline bool FBL_CountedPage::FindFenceBlock(uint32_t n) {
  if (n == 0 || n > fenceCount_ || fences_.empty()) return false;
  // The map names the block holding the step's first page; the pages up to
  // the next step lie in it or in the few blocks after it.
  size_t b = fenceMap_[n / kFenceMapStep];
  while (n - fences_[b].start >= fences_[b].size) {
    if (++b >= fences_.size()) return false;
  }
  fenceHint_ = b;
  return true;
}

inline FBL_CountedPage::Fence* FBL_CountedPage::FenceAt(uint32_t n) {
  if (!FindFenceBlock(n)) return nullptr;
  FenceBlock& block = fences_[fenceHint_];
  return block.f.empty() ? nullptr : &block.f[n - block.start];
}

FBL_CountedPage::Fence* FBL_CountedPage::FenceToFill(uint32_t n) {
  if (!FindFenceBlock(n)) return nullptr;
  FenceBlock& block = fences_[fenceHint_];
  if (block.f.empty()) {
    block.f.resize(block.size);
    block.keys.assign(block.size, 0);
  }
  return &block.f[n - block.start];
}

// The page searches of a lookup touch a few scattered pages each; with the
// pages' first and last keys remembered, only the page found is read.
int16_t FBL_CountedPage::ProbeCompare(uint32_t n) {
  if (!RemembersBounds()) return FBL_LogicalPage::ProbeCompare(n);
  RenewBoundsStamp();
  const bool fences = ProbeHasPrefix() && FencesCurrent();
  const uint64_t op = probeOp_;
  fenceProbes_ = false;
  if (fences) {
    const Fence* f = FenceAt(n);
    const uint8_t flags = f != nullptr ? uint8_t(f->first >> 4 & 0xF) : 0;
    if ((flags & kFenceValid) != 0) {
      // Compare() of page n wherever the prefixes decide it; a tie goes
      // on to the whole keys below.
      if ((flags & kFenceEmpty) != 0) {
        fenceProbes_ = true;
        return 0;
      }
      const int16_t c = PrefixOrder(op, f->first);
      if (c != 0) {
        fenceProbes_ = true;
        if ((flags & kFenceRun) != 0) return c < 0 ? -1 : 1;
        if (c < 0) return -1;
        const int16_t d = PrefixOrder(op, f->last);
        if (d > 0) return 1;
        if (d < 0) return 0;
        fenceProbes_ = false;
      }
    }
  }
  // One read of the entry serves the page number and the run mark.
  const uint32_t entry = index_->Inventory().EntryAt(n);
  const uint32_t p = entry & FBL_InventarPage::kPageBits;
  const PageBounds* known =
      p > index_->InventoryPages() && p <= index_->PageCount() ? BoundsOf(p)
                                                               : nullptr;
  if (known && known->stamp == boundsStamp_) {
    // Compare() of page n, from its remembered keys.
    const PageBounds& b = *known;
    if (b.empty) {
      if (fences) FillFence(n, true, false, nullptr, nullptr);
      return 0;
    }
    const uint8_t* first = b.First();
    const uint8_t* last = b.Last();
    if (fences)
      FillFence(n, false, (entry & FBL_InventarPage::kInRun) != 0, first, last);
    const int16_t c = CompareOpKey(first);
    if (entry & FBL_InventarPage::kInRun) return c < 0 ? -1 : 1;
    if (c <= 0) return c;
    return CompareOpKey(last) > 0 ? 1 : 0;
  }
  SelectAndNotify(n);
  const int16_t c = Compare();
  RememberBounds(n);
  return c;
}

void FBL_CountedPage::RenewBoundsStamp() {
  const uint32_t epoch = index_->BoundsEpoch();
  if (boundsStamp_ != 0 && epoch == boundsEpoch_) return;
  boundsEpoch_ = epoch;
  if (++boundsStamp_ == 0) {
    bounds_.clear();
    boundsStamp_ = 1;
  }
}

const uint8_t* FBL_CountedPage::PageBounds::First() const {
  return (longKeys & 1) == 0
             ? first
             : reinterpret_cast<const uint8_t*>(longFirst.data());
}

const uint8_t* FBL_CountedPage::PageBounds::Last() const {
  return (longKeys & 2) == 0
             ? last
             : reinterpret_cast<const uint8_t*>(longLast.data());
}

const FBL_CountedPage::PageBounds* FBL_CountedPage::BoundsOf(uint32_t p) const {
  const uint32_t c = p >> kBoundsChunkBits;
  if (c >= bounds_.size() || !bounds_[c]) return nullptr;
  return &bounds_[c][p & ((1u << kBoundsChunkBits) - 1)];
}

FBL_CountedPage::PageBounds& FBL_CountedPage::BoundsFor(uint32_t p) {
  const uint32_t c = p >> kBoundsChunkBits;
  if (c >= bounds_.size())
    bounds_.resize(
        std::max<size_t>(c, index_->PageCount() >> kBoundsChunkBits) + 1);
  if (!bounds_[c]) bounds_[c].reset(new PageBounds[1u << kBoundsChunkBits]);
  return bounds_[c][p & ((1u << kBoundsChunkBits) - 1)];
}

void FBL_CountedPage::ProbeHint(uint32_t n) {
  if (fenceProbes_) {
    if (const Fence* f = FenceAt(n)) __builtin_prefetch(f);
    return;
  }
  if (bounds_.empty() || n == 0) return;
  FBL_InventarPage& inv = index_->Inventory();
  if (n > inv.Count()) return;
  const uint32_t p = inv.EntryAt(n) & FBL_InventarPage::kPageBits;
  if (const PageBounds* b = BoundsOf(p)) {
    __builtin_prefetch(b);
    __builtin_prefetch(reinterpret_cast<const char*>(b) + 64);
  }
}

void FBL_CountedPage::PageRewritten(uint32_t n) {
  ForgetSlots();
  if (keysKept_ && n != 0 && n == page_ && logical_ != 0) {
    // Only while both are known: the page's remembered keys and its entry.
    const PageBounds* known = BoundsOf(n);
    const Fence* f = FenceAt(logical_);
    if (known != nullptr && known->stamp == boundsStamp_ && f != nullptr &&
        !IsHole(*f) && staleBounds_ != n)
      return;
  }
  const uint32_t c = n >> kBoundsChunkBits;
  if (c < bounds_.size() && bounds_[c]) BoundsFor(n).stamp = 0;
  // A copy between physical pages keeps each logical page's keys; a page
  // changed in place is the current one.
  if (n != 0 && n == page_ && fenceCount_ != 0) {
    if (logical_ != 0 && logical_ <= index_->Inventory().Count() &&
        (index_->Inventory().EntryAt(logical_) & FBL_InventarPage::kPageBits) ==
            n)
      DropFence(logical_);
    else if (n != index_->PageCount())
      fenceGeneration_ = 0;  // not a page just appended: start again
  }
  // The current page changes in place: its bounds are taken again from its
  // bytes when the object moves on, so that the next search need not read
  // it.
  if (n != 0 && n == page_ && RemembersBounds()) staleBounds_ = n;
}

bool FBL_CountedPage::SelectPage(uint32_t n) {
  if (n != logical_ || buffer_ == nullptr) ForgetSlots();
  if (staleBounds_ != 0 && n != logical_) {
    if (page_ == staleBounds_ && buffer_ != nullptr) {
      RenewBoundsStamp();
      RememberBounds(logical_);
    }
    staleBounds_ = 0;
  }
  return FBL_LogicalPage::SelectPage(n);
}

void FBL_CountedPage::Release() {
  ForgetSlots();
  // A page changed in place keeps its keys remembered past the release (a
  // merge ends on the page it filled), so that its entry need not be read
  // again; the level is not rebuilt for it.
  if (staleBounds_ != 0 && staleBounds_ == page_ && buffer_ != nullptr &&
      logical_ != 0 && logical_ <= index_->Inventory().Count()) {
    try {
      RenewBoundsStamp();
      RememberBounds(logical_, false);
    } catch (...) {
      // Only what is remembered is lost: the page is read when it is next
      // probed.
    }
  }
  staleBounds_ = 0;
  FBL_LogicalPage::Release();
}

void FBL_CountedPage::RememberBounds(uint32_t n, bool mayRebuild) {
  if (buffer_ == nullptr || logical_ != n || page_ == 0) return;
  const uint32_t p = page_;
  if (p == staleBounds_) staleBounds_ = 0;
  PageBounds& b = BoundsFor(p);
  b.stamp = 0;
  const uint16_t k = KeyCount();
  b.empty = k == 0 ? 1 : 0;
  const uint8_t* firstKey = buffer_ + FirstSlotOffset();
  const uint8_t* lastKey = nullptr;
  if (k != 0 && FixedSlots()) {
    firstKey = buffer_ + SlotOffset(buffer_, 0);
    lastKey = buffer_ + SlotOffset(buffer_, uint16_t(k - 1));
    std::memcpy(b.first, firstKey, keyLength_);
    std::memcpy(b.last, lastKey, keyLength_);
    b.longKeys = 0;
  } else if (k != 0) {
    // Keys of any width: their slot bytes, kept beside the page's entry.
    const uint32_t end = SlotEnd();
    uint32_t lastOff = FirstSlotOffset();
    const uint32_t off = WalkSlots(k, &lastOff, nullptr, nullptr, nullptr);
    const uint32_t firstBytes = KeyBytesFrom(buffer_, FirstSlotOffset());
    const uint32_t lastBytes = KeyBytesFrom(buffer_, lastOff);
    if (off != end || FirstSlotOffset() + firstBytes > end ||
        lastOff + lastBytes > end)
      return;
    lastKey = buffer_ + lastOff;
    auto keep = [&](uint32_t off, uint32_t n, uint8_t* inline_,
                    std::string& long_, uint8_t bit) {
      if (n <= kInlineKey) {
        std::memcpy(inline_, buffer_ + off, n);
        b.longKeys = uint8_t(b.longKeys & ~bit);
      } else {
        long_.assign(reinterpret_cast<const char*>(buffer_) + off, n);
        b.longKeys = uint8_t(b.longKeys | bit);
      }
    };
    keep(FirstSlotOffset(), firstBytes, b.first, b.longFirst, 1);
    keep(lastOff, lastBytes, b.last, b.longLast, 2);
  }
  b.stamp = boundsStamp_;
  if ((k == 0 || lastKey != nullptr) && (!FixedSlots() || NumericKind() != 0) &&
      (mayRebuild
           ? FencesCurrent()
           : fenceCount_ != 0 && index_->PageGeneration() == fenceGeneration_ &&
                 index_->BoundsEpoch() == fenceEpoch_))
    FillFence(n, k == 0, k != 0 && InRun(n), firstKey, lastKey);
}

uint64_t FBL_CountedPage::KeyPrefix(const uint8_t* key) {
  const uint8_t L = key[0] < 7 ? key[0] : 7;
  uint64_t v = 0;
  for (uint8_t i = 0; i < 7; ++i) v = (v << 8) | (i < L ? key[1 + i] : 0u);
  return v << 8 | L;
}

// The byte order of two keys from their prefixes: -1 or 1 where the bytes
// both prefixes hold differ, 0 where they cannot tell.
int16_t FBL_CountedPage::PrefixOrder(uint64_t a, uint64_t b) {
  const uint64_t la = a & 0xF, lb = b & 0xF;
  const uint64_t n = la < lb ? la : lb;
  if (n == 0) return 0;
  const uint64_t mask = ~(~uint64_t(0) >> (8 * n));
  const uint64_t x = a & mask, y = b & mask;
  if (x == y) return 0;
  return x < y ? -1 : 1;
}

// Long and ULong keys of the plain number fields, whose order is that of
// their numbers: as 4 big-endian bytes in that order.
int FBL_CountedPage::NumericKind() const {
  if (numericKind_ < 0) {
    const FBL_BaseField* f = Field();
    numericKind_ = 0;
    if (f != nullptr && FixedSlots() && keyLength_ == 4) {
      if (typeid(*f) == typeid(BF_LONG)) numericKind_ = 1;
      if (typeid(*f) == typeid(BF_ULONG)) numericKind_ = 2;
    }
  }
  return numericKind_;
}

uint64_t FBL_CountedPage::NumericPrefix(uint32_t bits) const {
  const uint32_t u = numericKind_ == 1 ? bits ^ 0x80000000u : bits;
  return uint64_t(u) << 32 | 4u;
}

uint32_t FBL_CountedPage::OpNumber() const {
  if (cursor_ != nullptr && numberStamp_ == cursorStamp_) return number_;
  const uint32_t v =
      numericKind_ == 1
          ? uint32_t(static_cast<const BF_LONG*>(Field())->GetValue())
          : static_cast<const BF_ULONG*>(Field())->GetValue();
  if (cursor_ != nullptr) {
    numberStamp_ = cursorStamp_;
    number_ = v;
  }
  return v;
}

bool FBL_CountedPage::OpKeyPrefix(uint64_t* prefix) const {
  if (NumericKind() == 0) return false;
  *prefix = NumericPrefix(OpNumber());
  return true;
}

uint64_t FBL_CountedPage::FencePrefix(const uint8_t* key) const {
  if (!FixedSlots()) return KeyPrefix(key);
  uint32_t bits = 0;
  std::memcpy(&bits, key, 4);
  return NumericPrefix(bits);
}

bool FBL_CountedPage::RebuildFences() {
  const uint32_t generation = index_->PageGeneration();
  const uint32_t epoch = index_->BoundsEpoch();
  const uint32_t count = LogicalPageCount();
  fences_.clear();
  fences_.resize((count + kFenceBlock / 2 - 1) / (kFenceBlock / 2));
  for (size_t b = 0; b < fences_.size(); ++b) {
    const uint32_t start = uint32_t(b * (kFenceBlock / 2) + 1);
    fences_[b].start = start;
    fences_[b].size = std::min<uint32_t>(kFenceBlock / 2, count - start + 1);
  }
  lowest_.assign(fences_.size(), 0);
  fenceCount_ = count;
  fenceHoles_ = count;
  fenceGeneration_ = generation;
  fenceEpoch_ = epoch;
  MapFenceBlocks();
  // The pages whose keys are remembered count at once.
  if (!bounds_.empty() && count <= index_->Inventory().Count()) {
    RenewBoundsStamp();
    for (uint32_t n = 1; n <= count; ++n) RefreshFence(n);
  }
  return count != 0;
}

void FBL_CountedPage::RefreshFence(uint32_t n) {
  FBL_InventarPage& inv = index_->Inventory();
  if (n == 0 || n > inv.Count() || (FixedSlots() && NumericKind() == 0)) return;
  const uint32_t entry = inv.EntryAt(n);
  const uint32_t p = entry & FBL_InventarPage::kPageBits;
  const PageBounds* b = p > index_->InventoryPages() && p <= index_->PageCount()
                            ? BoundsOf(p)
                            : nullptr;
  if (b == nullptr || b->stamp != boundsStamp_) {
    // The page's keys are as the entry has them (a page whose bytes change
    // loses its entry); only its run mark is taken again.
    Fence* f = FenceAt(n);
    if (f != nullptr && !IsHole(*f)) {
      const uint64_t run = uint64_t(kFenceRun) << 4;
      f->first = (entry & FBL_InventarPage::kInRun) != 0 ? f->first | run
                                                         : f->first & ~run;
    }
    return;
  }
  FillFence(n, b->empty != 0, (entry & FBL_InventarPage::kInRun) != 0,
            b->First(), b->Last());
}

void FBL_CountedPage::FenceChanged(uint32_t n) {
  FenceBlock& block = fences_[fenceHint_];
  const uint32_t i = n - block.start;
  block.keys[i] = block.f[i].first >> 8;
  if (i == 0) lowest_[fenceHint_] = block.keys[0];
  if (i % kSampleStep == 0) block.samplesStale = true;
}

uint32_t FBL_CountedPage::FirstPageAbove(uint64_t x, bool strict,
                                         uint64_t* key) {
  *key = ~uint64_t(0);
  // Search keys have 56 bits: v >= x is v + 1 > x.
  const uint64_t bias = strict ? 0 : 1;
  auto above = [x, bias](uint64_t v) { return v + bias > x; };
  // The block before the first whose lowest key is above x holds the page
  // (or it is that block's first).
  size_t lo = 0, hi = fences_.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (above(lowest_[mid]))
      hi = mid;
    else
      lo = mid + 1;
  }
  if (lo == 0) {
    if (fences_.empty()) return 1;
    *key = lowest_[0];
    return fences_[0].start;
  }
  FenceBlock& b = fences_[lo - 1];
  // A complete level has every block's entries stored.
  assert(b.f.size() == b.size && "a complete level stores every entry");
  const size_t size = b.size;
  if (b.samplesStale) {
    b.samples.resize((size + kSampleStep - 1) / kSampleStep);
    for (size_t k = 0; k < b.samples.size(); ++k)
      b.samples[k] = b.keys[k * kSampleStep];
    b.samplesStale = false;
  }
  // samples[0] is the block's lowest key, not above x.
  size_t a = 1, z = b.samples.size();
  while (a < z) {
    const size_t mid = (a + z) / 2;
    if (above(b.samples[mid]))
      z = mid;
    else
      a = mid + 1;
  }
  const size_t from = (a - 1) * kSampleStep;
  const size_t end = std::min(from + kSampleStep, size);
  // The page found lies among the group's (or is the one before): their
  // inventory entries, one or two lines, come while the group is read.
  const FBL_InventarPage& inventory = index_->Inventory();
  if (const uint32_t* e = inventory.Entries()) {
    const size_t first = b.start + from, last = b.start + end;  // 1-based
    if (first >= 2 && last <= inventory.Count()) {
      __builtin_prefetch(e + first - 2);
      __builtin_prefetch(e + last - 1);
    }
  }
  for (size_t i = from + 1; i < end; ++i)
    if (above(b.keys[i])) {
      *key = b.keys[i];
      return uint32_t(b.start + i);
    }
  if (end < size)
    *key = b.keys[end];
  else if (lo < lowest_.size())
    *key = lowest_[lo];
  return uint32_t(b.start + end);
}

// Where every page's entry counts and no page is empty, the probes of the
// search decide by the pages' first keys alone (Compare() is not below 0
// exactly where the key is not below the page's first key; it is 0 only on
// the last such page) and land on the last page whose first key is not
// above the key, or on an end of lo..hi. The entries' keys (the first 7
// bytes, in the key's byte order) bound that page: it lies between the
// last page whose key is below the key's and the first whose key is
// above; only the pages between (whose prefixes tie) are left to probe.
void FBL_CountedPage::NarrowSearch(uint32_t* lo, uint32_t* hi) {
  if (!RemembersBounds()) return;
  RenewBoundsStamp();
  const bool prefix = ProbeHasPrefix();
  // The current page changed in place is the one entry that does not
  // count between two insertions: take it again now.
  if (fenceHoles_ != 0 && staleBounds_ != 0 && staleBounds_ == page_ &&
      buffer_ != nullptr && prefix && FencesCurrent())
    RememberBounds(logical_);
  if (!prefix || !LevelComplete() || *hi > fenceCount_ || *lo == 0) return;
  const uint64_t x = probeOp_ >> 8;
  uint64_t there = 0;
  const uint32_t from = FirstPageAbove(x, false, &there);
  const uint32_t below = from - 1;  // 0: none
  // The first page above x: usually the first not below it (no tie).
  const uint32_t above = there > x ? from : FirstPageAbove(x, true, &there);
  uint32_t l = *lo, h = *hi;
  if (below >= l) l = std::min(below, h);
  if (above <= h) h = std::max(above, *lo) - 1;
  if (h < l) h = l;
  *lo = l;
  *hi = h;
  ++levelSearches_;
}

bool FBL_CountedPage::LevelNarrows() {
  if (!RemembersBounds() || cursor_ == nullptr) return false;
  RenewBoundsStamp();
  return ProbeHasPrefix() && LevelComplete() && cursor_->first != 0 &&
         cursor_->last <= fenceCount_;
}

bool FBL_CountedPage::ProbeHasPrefix() {
  if (probeStamp_ != cursorStamp_) {
    probeStamp_ = cursorStamp_;
    probeFences_ = cursor_ != nullptr && OpKeyPrefix(&probeOp_);
  }
  return probeFences_;
}

bool FBL_CountedPage::LevelComplete() {
  return FencesCurrent() && fenceHoles_ == 0 &&
         fenceCount_ == LogicalPageCount();
}

void FBL_CountedPage::MapFenceBlocks() {
  fenceMap_.assign(fenceCount_ / kFenceMapStep + 1, 0);
  size_t b = 0;
  for (size_t k = 0; k < fenceMap_.size(); ++k) {
    const uint32_t n = std::max<uint32_t>(1, uint32_t(k * kFenceMapStep));
    while (b + 1 < fences_.size() && fences_[b + 1].start <= n) ++b;
    fenceMap_[k] = uint32_t(b);
  }
}

void FBL_CountedPage::DropFence(uint32_t n) {
  if (Fence* f = FenceAt(n)) {
    if (!IsHole(*f)) ++fenceHoles_;
    f->first = 0;
    FenceChanged(n);
  }
}

void FBL_CountedPage::FillFence(uint32_t n, bool empty, bool run,
                                const uint8_t* first, const uint8_t* last) {
  Fence* f = FenceToFill(n);
  if (f == nullptr) return;
  const uint8_t flags =
      uint8_t(kFenceValid | (empty ? kFenceEmpty : 0) | (run ? kFenceRun : 0));
  const bool wasHole = IsHole(*f);
  f->first = (empty ? 0 : FencePrefix(first)) | uint64_t(flags) << 4;
  f->last = empty ? 0 : FencePrefix(last);
  if (wasHole && !empty) --fenceHoles_;
  if (!wasHole && empty) ++fenceHoles_;
  FenceChanged(n);
}

void FBL_CountedPage::LogicalPagesShifted(uint32_t n, bool inserted) {
  if (fenceCount_ == 0) return;
  const uint32_t count = LogicalPageCount();
  const bool follows =
      fenceGeneration_ + 1 == index_->PageGeneration() &&
      fenceEpoch_ == index_->BoundsEpoch() &&
      (inserted ? fenceCount_ + 1 == count : fenceCount_ == count + 1) &&
      n >= 1 && n <= (inserted ? count : fenceCount_);
  if (!follows) {
    fenceGeneration_ = 0;
    return;
  }
  // The block holding n (for an insertion after the last page, the last).
  const uint32_t at = inserted && n == fenceCount_ + 1 ? fenceCount_ : n;
  // The block's entries are stored first (an open's blocks store none).
  if (FenceToFill(at) == nullptr) {
    fenceGeneration_ = 0;
    return;
  }
  const size_t b = fenceHint_;
  FenceBlock& block = fences_[b];
  const uint32_t i = n - block.start;
  block.samplesStale = true;
  if (inserted) {
    block.f.insert(block.f.begin() + i, Fence());
    block.keys.insert(block.keys.begin() + i, 0);
    block.size = uint32_t(block.f.size());
    ++fenceHoles_;
    if (block.f.size() > kFenceBlock) {
      FenceBlock upper;
      const size_t half = block.f.size() / 2;
      upper.start = uint32_t(block.start + half);
      upper.f.assign(block.f.begin() + half, block.f.end());
      upper.keys.assign(block.keys.begin() + half, block.keys.end());
      upper.size = uint32_t(upper.f.size());
      block.f.resize(half);
      block.keys.resize(half);
      block.size = uint32_t(half);
      lowest_.insert(lowest_.begin() + b + 1, upper.keys[0]);
      fences_.insert(fences_.begin() + b + 1, std::move(upper));
      for (size_t k = b + 2; k < fences_.size(); ++k) ++fences_[k].start;
    } else {
      for (size_t k = b + 1; k < fences_.size(); ++k) ++fences_[k].start;
    }
  } else {
    if (IsHole(block.f[i])) --fenceHoles_;
    block.f.erase(block.f.begin() + i);
    block.keys.erase(block.keys.begin() + i);
    block.size = uint32_t(block.f.size());
    for (size_t k = b + 1; k < fences_.size(); ++k) --fences_[k].start;
    if (block.f.empty()) {
      fences_.erase(fences_.begin() + b);
      lowest_.erase(lowest_.begin() + b);
    }
  }
  if (b < fences_.size() && !fences_[b].f.empty())
    lowest_[b] = fences_[b].keys[0];
  fenceCount_ = count;
  fenceGeneration_ = index_->PageGeneration();
  MapFenceBlocks();
  // The inventory moves run marks of the neighbours with a page: their
  // entries are taken again with the marks as they are now.
  RenewBoundsStamp();
  if (n > 1) RefreshFence(n - 1);
  RefreshFence(n);
  RefreshFence(n + 1);
}

int16_t FBL_CountedPage::CompareForInsert() {
  const uint16_t n = KeyCount();
  if (n == 0) return 0;
  const int16_t c = CompareKeyAt(0);
  if (c < 0) return -10;
  if (n != 1) {
    if (c == 0) return 0;
    return CompareKeyFrom(LastSlotAt()) > 0 ? 10 : 0;
  }
  if (c > 0) return 10;
  const uint32_t m = IdCount();
  if (m == 0) return 0;
  if (recordId_ > IdAt(m - 1)) return 1;
  if (recordId_ < IdAt(0)) return -1;
  return 0;
}

bool FBL_CountedPage::FindInPage() {
  if (InRun(logical_)) {
    found_ = 1;
    current_ = 0;
    return true;
  }
  PrefetchSlots(true);
  uint16_t lo = 0, hi = KeyCount();
  if (NumericKind() != 0) {
    // The plain Long and ULong order inline (CompareOpKey).
    const uint32_t first = FirstSlotOffset(), s = keyLength_ + 4u;
    const uint32_t op = OpNumber();
    while (lo < hi) {
      const uint16_t mid = uint16_t((lo + hi) / 2);
      if (NumberOrder(op, buffer_ + first + mid * s) > 0)
        lo = uint16_t(mid + 1);
      else
        hi = mid;
    }
    current_ = lo;
    found_ = lo < KeyCount() && NumberOrder(op, buffer_ + first + lo * s) == 0;
    return found_ != 0;
  }
  while (lo < hi) {
    const uint16_t mid = uint16_t((lo + hi) / 2);
    if (CompareKeyAt(mid) > 0)
      lo = uint16_t(mid + 1);
    else
      hi = mid;
  }
  current_ = lo;
  found_ = lo < KeyCount() && CompareKeyAt(lo) == 0;
  return found_ != 0;
}

uint16_t FBL_CountedPage::FreeBytes() {
  return uint16_t(Size() - pageHeaderSize_ - SlotTotal(buffer_) -
                  4u * IdCount());
}

uint16_t FBL_CountedPage::NeededBytes() {
  if (InRun(logical_) || found_) return 4;
  return uint16_t(OpKeyBytes() + 4 + 4);
}

bool FBL_CountedPage::AppendsAfterPage() {
  const bool runEnd = InRun(logical_) &&
                      (logical_ == LogicalPageCount() || !InRun(logical_ + 1) ||
                       index_->Inventory().IsRunStart(logical_ + 1));
  if (IsSegmentLast() || runEnd || KeyCount() == 1)
    return CompareForInsert() >= 1;
  return false;
}

bool FBL_CountedPage::ShouldMerge() {
  if (InRun(logical_) || (logical_ > 1 && InRun(logical_ - 1))) return false;
  return FBL_LogicalPage::ShouldMerge();
}

uint32_t FBL_CountedPage::IdPlace(uint32_t g0, uint32_t c) const {
  uint32_t lo = 0, hi = c;
  while (lo < hi) {
    const uint32_t mid = (lo + hi) / 2;
    if (IdAt(g0 + mid) < recordId_)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

void FBL_CountedPage::InsertId(uint32_t g, uint32_t id) {
  const uint32_t P = Size(), m = IdCount();
  uint8_t* low = buffer_ + P - 4 * m;
  std::memmove(low - 4, low, 4 * (m - g));
  Put32(buffer_ + P - 4 * (g + 1), id);
  Put16(buffer_ + 2, uint16_t(m + 1));
}

void FBL_CountedPage::RemoveId(uint32_t g) {
  const uint32_t P = Size(), m = IdCount();
  uint8_t* low = buffer_ + P - 4 * m;
  std::memmove(low + 4, low, 4 * (m - g - 1));
  std::memset(low, 0, 4);
  Put16(buffer_ + 2, uint16_t(m - 1));
}

uint32_t FBL_CountedPage::OpenSlotAt(uint32_t at, uint32_t size) {
  const uint32_t end = FirstSlotOffset() + SlotTotal(buffer_);
  std::memmove(buffer_ + at + size, buffer_ + at, end - at);
  Put16(buffer_, uint16_t(KeyCount() + 1));
  return end - FirstSlotOffset() + size;
}

void FBL_CountedPage::RemoveSlotAt(uint16_t i) {
  const uint32_t at = SlotOffset(buffer_, i), size = SlotSizeAt(buffer_, i);
  const uint32_t end = FirstSlotOffset() + SlotTotal(buffer_);
  std::memmove(buffer_ + at, buffer_ + at + size, end - at - size);
  std::memset(buffer_ + end - size, 0, size);
  const uint16_t n = uint16_t(KeyCount() - 1);
  Put16(buffer_, n);
  SetSlotTotal(buffer_, end - FirstSlotOffset() - size, n);
}

void FBL_CountedPage::InsertHere() {
  const bool run = InRun(logical_);
  bool kept = false;
  if (run || found_) {
    const uint16_t slot = run ? 0 : current_;
    if (!run && index_->IsUnique()) throw xFBL_FieldIsUnique();
    const uint32_t g0 = run ? 0 : IdsBeforePlace(slot), c = CountAt(slot);
    const uint32_t j = IdPlace(g0, c);
    if (j < c && IdAt(g0 + j) == recordId_) return;
    InsertId(g0 + j, recordId_);
    SetCountAt(slot, c + 1);
    kept = !run;
  } else {
    // A key between the page's first and last leaves those two as they are.
    const uint16_t n = KeyCount();
    kept = current_ > 0 && current_ < n;
    uint32_t at = 0;
    const uint32_t g0 = IdsBeforePlace(current_, &at);
    const uint32_t keyBytes = OpKeyBytes();
    // The last slot: the new one, or the last one moved up by it.
    const uint32_t lastAt = current_ < n ? LastSlotAt() + keyBytes + 4 : at;
    const uint32_t total = OpenSlotAt(at, keyBytes + 4);
    uint8_t* s = buffer_ + at;
    WriteOpKey(s);
    Put32(s + keyBytes, 1);
    SetSlotTotalAt(buffer_, total, KeyCount(), lastAt);
    InsertId(g0, recordId_);
    found_ = 1;
  }
  keysKept_ = kept;
  try {
    FBL_PhysicalPage::MarkDirty();
  } catch (...) {
    keysKept_ = false;
    throw;
  }
  keysKept_ = false;
}

// The header's n slots and m ids fit the page, walking the slots by their
// sizes (the counts themselves are not looked at).
bool FBL_CountedPage::SlotsFit(const uint8_t* b) const {
  const uint32_t P = Size(), n = Get16(b), m = Get16(b + 2);
  const uint64_t end = FirstSlotOffset() + uint64_t(SlotTotal(b));
  if (end + 4ull * m > P) return false;
  uint32_t off = FirstSlotOffset();
  for (uint32_t i = 0; i < n; ++i) {
    if (off >= end) return false;
    off += SlotSizeFrom(b, off);
    if (off > end) return false;
  }
  return off == end;
}

bool FBL_CountedPage::IsPageSane() const {
  if (buffer_ == nullptr) return true;
  if (!SlotsFit(buffer_)) return false;
  uint64_t sum = 0;
  uint32_t off = FirstSlotOffset();
  for (uint16_t i = 0; i < KeyCount(); ++i) {
    sum += CountFrom(buffer_, off);
    off += SlotSizeFrom(buffer_, off);
  }
  return sum == IdCount();
}

bool FBL_CountedPage::PairPresent() {
  const bool run = InRun(logical_);
  if (buffer_ == nullptr || (!run && !found_) || KeyCount() == 0) return false;
  if (!run && index_->IsUnique()) return true;
  const uint16_t slot = run ? 0 : current_;
  const uint32_t g0 = IdsBefore(slot), c = CountAt(slot);
  const uint32_t j = IdPlace(g0, c);
  return j < c && IdAt(g0 + j) == recordId_;
}

void FBL_CountedPage::InsertIntoNewSegment() {
  std::memset(buffer_, 0, Size());
  current_ = 0;
  found_ = 0;
  InsertHere();
}

void FBL_CountedPage::DeleteHere() {
  if (buffer_ == nullptr || KeyCount() == 0) return;
  const bool run = InRun(logical_);
  uint16_t slot = 0;
  if (run) {
    if (!SameKeyAsFirst()) throw xFBL_SXCorrupted();
  } else {
    if (!FindInPage()) return;
    slot = current_;
  }
  const uint32_t g0 = IdsBefore(slot), c = CountAt(slot);
  const uint32_t j = IdPlace(g0, c);
  if (j >= c || IdAt(g0 + j) != recordId_) {
    if (run) throw xFBL_SXCorrupted();
    return;
  }
  RemoveId(g0 + j);
  if (c == 1)
    RemoveSlotAt(slot);
  else
    SetCountAt(slot, c - 1);
  FBL_PhysicalPage::MarkDirty();
}

// On a run page of the operation's key: the run page whose id range takes
// the record id (going back while the id lies below the page's smallest).
void FBL_CountedPage::ChooseRunPageById() {
  FBL_InventarPage& inv = index_->Inventory();
  while (InRun(logical_) && !inv.IsRunStart(logical_) && IdCount() > 0 &&
         recordId_ < IdAt(0) && logical_ > 1)
    SelectAndNotify(logical_ - 1);
  found_ = 1;
  current_ = 0;
}

// The insert's MarkDirty asks whether the page's remembered keys and its
// level entry still count (PageRewritten); their lines are asked for as soon
// as the page is known, so that their misses overlap the in-page search.
void FBL_CountedPage::PrefetchPageNotes() {
  if (page_ != 0)
    if (const PageBounds* b = BoundsOf(page_)) __builtin_prefetch(b);
  if (logical_ != 0 && logical_ <= fenceCount_ && !fences_.empty())
    if (const Fence* f = FenceAt(logical_)) __builtin_prefetch(f);
}

void FBL_CountedPage::LocateForInsert() {
  const uint32_t first = cursor_->first, last = cursor_->last;
  uint32_t lo = first, hi = last;
  bool search = true;
  if (first < last && logical_ >= first && logical_ <= last &&
      buffer_ != nullptr) {
    const int16_t c = CompareForInsert();
    if (c == 0) {
      search = false;
    } else if (c < 0) {
      hi = std::max(first, logical_ - 1);
    } else if (c == 10 && InRun(logical_)) {
      if (logical_ == last) {
        InsertPage(logical_ + 1);
        found_ = 0;
        current_ = 0;
        return;
      }
      lo = std::min(logical_ + 1, last);
    } else if (logical_ == last) {
      search = false;
    } else if (c == 10) {
      // Keys in order (an index build) go on past the page's last key: the
      // next page decides as the search over the pages from here would.
      const uint32_t here = logical_;
      const int16_t next = ProbeCompare(here + 1);
      if (next <= 0) {
        SelectAndNotify(next < 0 ? here : here + 1);
        search = false;
      } else {
        lo = here + 1;
      }
    } else {
      lo = logical_;
    }
  }
  if (search) SearchPages(lo, hi);
  PrefetchPageNotes();
  if (InRun(logical_) && KeyCount() > 0) {
    const int16_t c = CompareKeyAt(0);
    if (c < 0) {
      // A smaller key gets a page of its own before the run.
      const uint32_t start = index_->Inventory().RunStart(logical_);
      InsertPage(start ? start : logical_);
      found_ = 0;
      current_ = 0;
      return;
    }
    if (c > 0) {
      if (logical_ == cursor_->last) {
        InsertPage(logical_ + 1);
        found_ = 0;
        current_ = 0;
        return;
      }
      SelectAndNotify(logical_ + 1);
      if (InRun(logical_) && KeyCount() > 0 && CompareKeyAt(0) < 0) {
        InsertPage(logical_);
        found_ = 0;
        current_ = 0;
      }
      return;
    }
    ChooseRunPageById();
  }
}

void FBL_CountedPage::LocateForDelete() {
  SearchPages(cursor_->first, cursor_->last);
  if (InRun(logical_) && SameKeyAsFirst()) ChooseRunPageById();
}

void FBL_CountedPage::Locate() {
  // The current page is tried first: the two ends of a point search, and
  // searches near the previous one, land on it.
  // The current page's remembered bounds answer without reading it.
  // Where the prefix level narrows the search, it lands on the current page
  // whenever that page holds the key, and a probe of the page would only
  // read its remembered keys (cold lines) in addition.
  const bool stay =
      buffer_ != nullptr && logical_ >= cursor_->first &&
      logical_ <= cursor_->last &&
      (keepPage_ || (!InRun(logical_) && !LevelNarrows() &&
                     ProbeCompare(logical_) == 0 && KeyCount() > 0));
  if (!stay) SearchPages(cursor_->first, cursor_->last);
  if (InRun(logical_)) {
    found_ = SameKeyAsFirst() ? 1 : 0;
    if (found_) ChooseRunPageById();
  }
}

bool FBL_CountedPage::FindKey(uint32_t* count) {
  Locate();
  uint32_t total = 0;
  bool found = false;
  if (InRun(logical_)) {
    if (found_) {
      FBL_InventarPage& inv = index_->Inventory();
      uint32_t p = inv.RunStart(logical_);
      if (p == 0) p = logical_;
      const uint32_t end =
          inv.NextRunBoundary(p);  // positions p+1 .. end are the run's
      for (uint32_t k = p; k <= std::max(end, p); ++k) {
        SelectAndNotify(k);
        total += IdCount();
      }
      found = true;
    }
  } else if (FindInPage()) {
    total = CountAt(current_);
    found = true;
  }
  if (count) *count = total;
  return found;
}

void FBL_CountedPage::AppendPage() {
  FBL_InventarPage& inv = index_->Inventory();
  const bool oneKey = KeyCount() == 1 && SameKeyAsFirst();
  const bool run = InRun(logical_);
  if (oneKey && !run) {
    inv.MarkRunStart(logical_);
    DropFence(logical_);
  }
  std::vector<uint8_t> key;
  if (oneKey || (run && SameKeyAsFirst())) {
    const uint32_t kb = KeyBytesAt(buffer_, 0);
    key.assign(buffer_ + FirstSlotOffset(), buffer_ + FirstSlotOffset() + kb);
  }
  InsertPage(logical_ + 1);
  if (!key.empty()) {
    Put16(buffer_, 1);
    Put16(buffer_ + 2, 0);
    std::memcpy(buffer_ + FirstSlotOffset(), key.data(), key.size());
    Put32(buffer_ + FirstSlotOffset() + key.size(), 0);
    SetSlotTotal(buffer_, uint32_t(key.size()) + 4, 1);
    inv.MarkInRun(logical_);
    DropFence(logical_);
    FBL_PhysicalPage::MarkDirty();
    found_ = 1;
  } else {
    found_ = 0;
  }
  current_ = 0;
}

void FBL_CountedPage::Split() {
  if (KeyCount() == 1 && !InRun(logical_) && !SameKeyAsFirst()) {
    const int16_t c = CompareKeyAt(0);
    InsertPage(c < 0 ? logical_ : logical_ + 1);
    found_ = 0;
    current_ = 0;
    return;
  }
  FBL_LogicalPage::Split();
}

uint16_t FBL_CountedPage::SplitInto(uint8_t* image) {
  const uint32_t P = Size();
  const uint16_t n = Get16(image);
  const uint32_t m = Get16(image + 2);
  std::memset(buffer_, 0, P);
  FBL_InventarPage& inv = index_->Inventory();
  if (n == 1) {
    const uint32_t moved = m / 2, kept = m - moved;
    const uint32_t kb = KeyBytesAt(image, 0);
    std::memcpy(buffer_ + FirstSlotOffset(), image + FirstSlotOffset(), kb);
    Put32(buffer_ + FirstSlotOffset() + kb, moved);
    Put16(buffer_, 1);
    Put16(buffer_ + 2, uint16_t(moved));
    SetSlotTotal(buffer_, kb + 4, 1);
    std::memcpy(buffer_ + P - 4 * moved, image + P - 4 * m, 4 * moved);
    std::memset(image + P - 4 * m, 0, 4 * moved);
    Put32(image + FirstSlotOffset() + kb, kept);
    Put16(image + 2, uint16_t(kept));
    if (!inv.IsInRun(logical_ - 1)) inv.MarkRunStart(logical_ - 1);
    inv.MarkInRun(logical_);
    DropFence(logical_ - 1);
    DropFence(logical_);
    return moved > 0 && recordId_ >= IdAt(0) ? 2 : 1;
  }
  // Keep the fewest leading keys whose slots and ids fill half the page.
  uint16_t k = 0;
  uint32_t bytes = 0, ids = 0, from = FirstSlotOffset();
  const uint32_t slotEnd = FirstSlotOffset() + SlotTotal(image);
  while (k < n - 1 && from < slotEnd) {
    const uint32_t c = CountFrom(image, from);
    const uint32_t size = SlotSizeFrom(image, from);
    bytes += size + 4 * c;
    ids += c;
    from += size;
    ++k;
    if (bytes >= P / 2) break;
  }
  const uint32_t movedSlots = slotEnd - from, movedIds = m - ids;
  std::memcpy(buffer_ + FirstSlotOffset(), image + from, movedSlots);
  std::memcpy(buffer_ + P - 4 * movedIds, image + P - 4 * m, 4 * movedIds);
  Put16(buffer_, uint16_t(n - k));
  Put16(buffer_ + 2, uint16_t(movedIds));
  SetSlotTotal(buffer_, movedSlots, uint16_t(n - k));
  std::memset(image + from, 0, movedSlots);
  std::memset(image + P - 4 * m, 0, 4 * movedIds);
  Put16(image, k);
  Put16(image + 2, uint16_t(ids));
  SetSlotTotal(image, from - FirstSlotOffset(), k);
  return CompareKeyAt(0) >= 0 ? 2 : 1;
}

void FBL_CountedPage::MergeFrom(const uint8_t* image, uint32_t n) {
  SelectAndNotify(n);
  const uint32_t P = Size();
  const uint16_t in = Get16(image), mine = KeyCount();
  const uint32_t im = Get16(image + 2), m = IdCount();
  const uint32_t end = FirstSlotOffset() + SlotTotal(buffer_);
  const uint32_t islots = SlotTotal(image);
  if (InRun(logical_)) {
    SetCountAt(0, CountAt(0) + im);
  } else {
    std::memcpy(buffer_ + end, image + FirstSlotOffset(), islots);
    Put16(buffer_, uint16_t(mine + in));
    SetSlotTotal(buffer_, end - FirstSlotOffset() + islots,
                 uint16_t(mine + in));
  }
  std::memcpy(buffer_ + P - 4 * (m + im), image + P - 4 * im, 4 * im);
  Put16(buffer_ + 2, uint16_t(m + im));
  FBL_PhysicalPage::MarkDirty();
}

template <class Add>
void FBL_CountedPage::ForIdsOf(uint16_t from, uint16_t to, Add add) const {
  if (from >= to) return;
  uint32_t off = 0, g = kNoIds;
  // The slot a search just ended on: its ids' place is known.
  for (const SlotMemo& m : slotMemo_)
    if (MemoFits(m, KeyCount()) && m.slot == from && m.ids != kNoIds) {
      g = m.ids;
      off = m.at;
      break;
    }
  if (g == kNoIds) g = IdsBefore(from, &off);
  const uint32_t end = SlotEnd();
  for (uint16_t i = from; i < to && off < end; ++i) {
    const uint32_t c = CountFrom(buffer_, off);
    for (uint32_t j = 0; j < c; ++j) add(IdAt(g + j));
    g += c;
    off += SlotSizeFrom(buffer_, off);
  }
}

void FBL_CountedPage::AppendIdsOf(uint16_t from, uint16_t to,
                                  FBL_ArraySet* out) const {
  ForIdsOf(from, to, [out](uint32_t id) { out->AppendRecord(id); });
}

IndexPosition FBL_CountedPage::PositionLow(bool inclusive) {
  const uint32_t count = LogicalPageCount();
  auto qualifies = [&](uint16_t i) {
    const int16_t c = CompareKeyAt(i);
    return inclusive ? c <= 0 : c < 0;
  };
  uint32_t p;
  if (cursor_->first == 0) {
    p = NextSegmentStart();
    if (p > count) return IndexPosition(2);
    return IndexPosition(1, p, 0);
  }
  Locate();
  p = logical_;
  // The search below reads several slots of the page found, one after the
  // other: ask for all of its lines at once.
  if (buffer_ != nullptr) {
    const uint8_t* const page = buffer_;
    const uint32_t P = Size();
    uint32_t at = 0;
    for (; at + 256 <= P; at += 256) {
      __builtin_prefetch(page + at);
      __builtin_prefetch(page + at + 64);
      __builtin_prefetch(page + at + 128);
      __builtin_prefetch(page + at + 192);
    }
    for (; at < P; at += 64) __builtin_prefetch(page + at);
  }
  // Where this page's first key does not qualify (the scan's slot is past
  // it), no earlier page is looked at: the scan answers for this page.
  SlotScan first;
  if (p <= count && ScanSlots(inclusive, &first) &&
      (first.slot > 0 || p == 1 || KeyCount() == 0)) {
    if (first.slot < KeyCount()) {
      RememberSlot(0, first.slot, first.at, first.ids, first.equal ? 1 : 0);
      return IndexPosition(1, p, uint16_t(first.at - FirstSlotOffset()));
    }
    ++p;
  }
  // Earlier pages can hold qualifying keys only when this page's first
  // key qualifies (a run of the key, or a bound before the page).
  while (p > 1 && p == logical_ && KeyCount() > 0 && qualifies(0)) {
    SelectAndNotify(p - 1);
    if (KeyCount() == 0 || !qualifies(uint16_t(KeyCount() - 1))) break;
    --p;
  }
  for (; p <= count; ++p) {
    SelectAndNotify(p);
    SlotScan s;
    if (ScanSlots(inclusive, &s)) {
      if (s.slot < KeyCount()) {
        RememberSlot(0, s.slot, s.at, s.ids, s.equal ? 1 : 0);
        return IndexPosition(1, p, uint16_t(s.at - FirstSlotOffset()));
      }
      continue;
    }
    // Slots of varying width: their offsets from one walk.
    const uint32_t* at = FixedSlots() ? nullptr : SlotOffsets();
    auto offsetOf = [&](uint16_t i) {
      return at ? at[i] : SlotOffset(buffer_, i);
    };
    // Keys ascend: the qualifying slots are a tail of the page.
    uint16_t lo = 0, hi = KeyCount();
    while (lo < hi) {
      const uint16_t mid = uint16_t((lo + hi) / 2);
      const int16_t c = CompareKeyFrom(offsetOf(mid));
      if (inclusive ? c <= 0 : c < 0)
        hi = mid;
      else
        lo = uint16_t(mid + 1);
    }
    if (lo < KeyCount()) {
      const uint32_t a = offsetOf(lo);
      RememberSlot(0, lo, a, at ? slotIds_[lo] : kNoIds);
      return IndexPosition(1, p, uint16_t(a - FirstSlotOffset()));
    }
  }
  return IndexPosition(2);
}

IndexPosition FBL_CountedPage::PositionHigh(bool inclusive) {
  const uint32_t count = LogicalPageCount();
  auto qualifies = [&](uint16_t i) {
    const int16_t c = CompareKeyAt(i);
    return inclusive ? c >= 0 : c > 0;
  };
  uint32_t p;
  if (cursor_->first == 0) {
    p = NextSegmentStart() - 1;
    if (p == 0) return IndexPosition(0);
    return IndexPosition(1, p, uint16_t(Size()));
  }
  Locate();
  p = logical_;
  while (p < count && KeyCount() > 0 && qualifies(uint16_t(KeyCount() - 1))) {
    SelectAndNotify(p + 1);
    if (KeyCount() == 0 || !qualifies(0)) break;
    ++p;
  }
  for (; p >= 1; --p) {
    SelectAndNotify(p);
    SlotScan s;
    if (ScanSlots(!inclusive, &s)) {
      if (s.slot > 0) {
        RememberSlot(1, uint16_t(s.slot - 1), s.prevAt, s.prevIds);
        return IndexPosition(1, p, uint16_t(s.prevAt - FirstSlotOffset()));
      }
      continue;
    }
    // Slots of varying width: their offsets from one walk.
    const uint32_t* at = FixedSlots() ? nullptr : SlotOffsets();
    auto offsetOf = [&](uint16_t i) {
      return at ? at[i] : SlotOffset(buffer_, i);
    };
    // The qualifying slots are a head of the page.
    uint16_t lo = 0, hi = KeyCount();
    while (lo < hi) {
      const uint16_t mid = uint16_t((lo + hi) / 2);
      const int16_t c = CompareKeyFrom(offsetOf(mid));
      if (inclusive ? c >= 0 : c > 0)
        lo = uint16_t(mid + 1);
      else
        hi = mid;
    }
    if (lo > 0) {
      const uint32_t a = offsetOf(uint16_t(lo - 1));
      RememberSlot(1, uint16_t(lo - 1), a, at ? slotIds_[lo - 1] : kNoIds);
      return IndexPosition(1, p, uint16_t(a - FirstSlotOffset()));
    }
  }
  return IndexPosition(0);
}

void FBL_CountedPage::RememberSlot(int end, uint16_t slot, uint32_t at,
                                   uint32_t ids, int8_t match) {
  SlotMemo& m = slotMemo_[end];
  Remember(m, slot, at, at - FirstSlotOffset(), ids);
  m.match = match;
  m.stamp = cursorStamp_;
}

int FBL_CountedPage::MatchAt(const IndexPosition& position) const {
  for (const SlotMemo& m : slotMemo_)
    if (m.match >= 0 && m.stamp == cursorStamp_ && cursor_ != nullptr &&
        MemoFits(m, KeyCount()) && m.offset == position.offset)
      return m.match;
  return -1;
}

void FBL_CountedPage::PrefetchSlots(bool ids) const {
  if (buffer_ == nullptr) return;
  const uint32_t P = Size();
  const uint32_t end = std::min<uint32_t>(SlotEnd(), P);
  for (uint32_t at = 0; at < end; at += 64) __builtin_prefetch(buffer_ + at);
  if (!ids) return;
  const uint32_t low =
      std::max<uint32_t>(end, P - std::min<uint32_t>(P, 4u * IdCount() + 64));
  for (uint32_t at = low & ~63u; at < P; at += 64)
    __builtin_prefetch(buffer_ + at);
}

const uint32_t* FBL_CountedPage::SlotOffsets() {
  const uint16_t n = KeyCount();
  slotOffsets_.resize(size_t(n) + 1);
  uint32_t* at = slotOffsets_.data();
  slotIds_.resize(size_t(n) + 1);
  WalkSlots(n, nullptr, nullptr, at, slotIds_.data());
  return at;
}

uint16_t FBL_CountedPage::SlotOfOffset(uint16_t n, uint32_t offset,
                                       uint32_t* at) const {
  if (FixedSlots()) {
    const uint32_t s = keyLength_ + 4u;
    const uint16_t i = uint16_t(std::min<uint32_t>(n, (offset + s - 1) / s));
    if (at) *at = FirstSlotOffset() + uint32_t(i) * s;
    return i;
  }
  for (const SlotMemo& m : slotMemo_)
    if (MemoFits(m, n) && m.offset == offset) {
      if (at) *at = m.at;
      return m.slot;
    }
  const uint32_t end = SlotEnd();
  uint32_t off = FirstSlotOffset();
  uint16_t i = 0;
  for (; i < n && off < end; ++i) {
    if (off - FirstSlotOffset() >= offset) break;
    off += SlotSizeFrom(buffer_, off);
  }
  if (at) *at = off;
  return i < n && off < end ? i : n;
}

FBL_ArraySet* FBL_CountedPage::RangeToArraySet(const IndexPosition* low,
                                               const IndexPosition* high) {
  if (low->kind == 2 || high->kind == 0) return new FBL_ArraySet(0);
  const uint32_t firstPage = low->kind == 0 ? 1 : low->page;
  const uint32_t lastPage = high->kind == 2 ? LogicalPageCount() : high->page;
  if (firstPage > lastPage) return new FBL_ArraySet(0);
  const uint64_t perPage = (Size() - pageHeaderSize_) / 4;
  const uint64_t cap = std::min<uint64_t>(perPage * (lastPage - firstPage + 1),
                                          TableRecordCount());
  auto* out = new FBL_ArraySet(uint32_t(cap));
  try {
    ForRangeSlots(low, high, [&](uint16_t from, uint16_t to) {
      AppendIdsOf(from, to, out);
    });
  } catch (...) {
    delete out;
    throw;
  }
  return out;
}

template <class Each>
void FBL_CountedPage::ForRangeSlots(const IndexPosition* low,
                                    const IndexPosition* high, Each each) {
  const uint32_t firstPage = low->kind == 0 ? 1 : low->page;
  const uint32_t lastPage = high->kind == 2 ? LogicalPageCount() : high->page;
  for (uint32_t p = firstPage; p <= lastPage; ++p) {
    // The page a point search ended on is still selected: selecting it
    // again would change nothing.
    if (p != logical_ || buffer_ == nullptr) SelectAndNotify(p);
    const uint16_t n = KeyCount();
    uint16_t from = 0, to = n;  // [from, to)
    if (p == firstPage && low->kind == 1) from = SlotOfOffset(n, low->offset);
    if (p == lastPage && high->kind == 1 && high->offset < Size()) {
      // Both ends at one place (a point search of a unique index): one slot.
      const bool same =
          p == firstPage && low->kind == 1 && low->offset == high->offset;
      to = uint16_t(std::min<uint32_t>(
          n, (same ? from : SlotOfOffset(n, high->offset)) + 1u));
    }
    each(from, to);
  }
}

// The ids go into the bits directly (the base class collects them in an
// array set first).
FBL_BitSet* FBL_CountedPage::RangeToBitSet(const IndexPosition* low,
                                           const IndexPosition* high,
                                           uint32_t size) {
  std::unique_ptr<FBL_BitSet> bits(new FBL_BitSet(size));
  if (low->kind == 2 || high->kind == 0) return bits.release();
  const uint32_t firstPage = low->kind == 0 ? 1 : low->page;
  const uint32_t lastPage = high->kind == 2 ? LogicalPageCount() : high->page;
  if (firstPage > lastPage) return bits.release();
  FBL_BitSet* b = bits.get();
  ForRangeSlots(low, high, [&](uint16_t from, uint16_t to) {
    ForIdsOf(from, to, [b](uint32_t id) { b->SetBit(id); });
  });
  return bits.release();
}

bool FBL_CountedPage::HoldsKeyAt(const IndexPosition& position) {
  if (position.kind != 1 || position.page != logical_ || buffer_ == nullptr)
    return true;
  const int match = MatchAt(position);
  if (match >= 0) return match != 0;
  const uint16_t n = KeyCount();
  uint32_t at = 0;
  const uint16_t i = SlotOfOffset(n, position.offset, &at);
  return i < n && CompareKeyFrom(at) == 0;
}

bool FBL_CountedPage::KeySlotAt(const IndexPosition& position) {
  if (position.kind != 1 || position.page != logical_ || buffer_ == nullptr ||
      InRun(logical_))
    return false;
  const int match = MatchAt(position);
  if (match >= 0) return match != 0;
  const uint16_t n = KeyCount();
  uint32_t at = 0;
  const uint16_t i = SlotOfOffset(n, position.offset, &at);
  return i < n && CompareKeyFrom(at) == 0;
}

FBL_ArraySet* FBL_CountedPage::SelectByKeySet(FBL_ArraySet* ids,
                                              const IndexPosition* low,
                                              const IndexPosition* high) {
  std::unique_ptr<FBL_ArraySet> range(new FBL_ArraySet(0));
  if (low->kind == 2 || high->kind == 0 || ids->Count() == 0)
    return range.release();
  const uint32_t firstPage = low->kind == 0 ? 1 : low->page;
  const uint32_t lastPage = high->kind == 2 ? LogicalPageCount() : high->page;
  uint32_t k = 0;
  const uint32_t nIds = ids->Count();
  for (uint32_t p = firstPage; p <= lastPage && k < nIds; ++p) {
    SelectAndNotify(p);
    for (uint16_t i = 0; i < KeyCount() && k < nIds; ++i) {
      const uint32_t key = Get32(buffer_ + SlotOffset(buffer_, i));
      while (k < nIds && (*ids)[k] < key) ++k;
      if (k < nIds && (*ids)[k] == key) {
        AppendIdsOf(i, uint16_t(i + 1), range.get());
        // A run's key continues on the next page: keep the id.
        if (!InRun(p)) ++k;
      }
    }
  }
  return range.release();
}

uint32_t FBL_CountedPage::BuildSortMap(FBL_SM* map, uint32_t firstRank) {
  const uint32_t count = LogicalPageCount();
  uint32_t rank = firstRank;
  FBL_InventarPage& inv = index_->Inventory();
  for (uint32_t p = 1; p <= count; ++p) {
    SelectAndNotify(p);
    const bool run = InRun(p);
    uint32_t g = 0, off = FirstSlotOffset();
    const uint32_t end = SlotEnd();
    for (uint16_t i = 0; i < KeyCount() && off < end; ++i) {
      const uint32_t c = CountFrom(buffer_, off);
      for (uint32_t j = 0; j < c; ++j) map->SetRank(IdAt(g + j), rank);
      g += c;
      off += SlotSizeFrom(buffer_, off);
      if (!run) ++rank;
    }
    if (run && (p == count || !inv.IsInRun(p + 1) || inv.IsRunStart(p + 1)))
      ++rank;
  }
  return rank - 1;
}

void FBL_CountedPage::TransferRanks(FBL_SM* source, FBL_SM* target) {
  const uint32_t count = LogicalPageCount();
  for (uint32_t p = 1; p <= count; ++p) {
    SelectAndNotify(p);
    uint32_t g = 0;
    for (uint16_t i = 0; i < KeyCount(); ++i) {
      const uint32_t key = Get32(buffer_ + SlotOffset(buffer_, i));
      const uint32_t rank = source->GetRank(key);
      const uint32_t c = CountAt(i);
      for (uint32_t j = 0; j < c; ++j) target->SetRank(IdAt(g + j), rank);
      g += c;
    }
  }
}
