#include "qbx/foundation/FBL_BLOBFile.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "qbx/foundation/FBL_ByteOrder.h"
#include "qbx/foundation/FBL_DataFile.h"
#include "qbx/foundation/FBL_Exception.h"

// BLOB file layout (every u32 in the container's byte order, reversed on the
// way in and out when the container has the other byte order; data bytes
// are never reversed):
//
//   offset 0      u32 segment size S
//   offset 4      u32 first free segment (0 = none)
//   offset 8..31  zero; zero on up to offset 1024
//   segment k (k >= 1) at (k - 1) * S + 1024:
//     +0   u32 next   next segment of the chain / next free segment; 0 = last
//     +4   u32 first  the BLOB's reference / previous free segment; 0 = first
//     +8   u32 index  1-based position in the chain; 0 in a free segment
//     +12  u32 used   data bytes used in this segment
//     +16  u32 total  the BLOB's length, kept in its first segment only
//     +20  12 bytes unused (zero)
//     +32  S - 32 data bytes
//
// Byte b of a BLOB lies in chain segment b / c + 1 at data offset b mod c,
// c = S - 32: every segment but the last is full.
//
// Everything read from the file is checked before it is used as a position:
// segment numbers must lie in the file, a chain segment must name its BLOB
// and its position, and used counts must fit a segment. A file that breaks
// these rules gives error 38 rather than bytes from elsewhere.

using namespace fbl_bytes;

namespace {

// What body returns, with the file opened around it (closed again also when
// body throws).
template <class Body>
auto WhileOpen(FBL_BLOBFile& file, Body body) {
  file.Open();
  try {
    auto result = body();
    if (file.IsOpen()) file.Close();
    return result;
  } catch (...) {
    if (file.IsOpen()) file.Close();
    throw;
  }
}

}  // namespace

FBL_BLOBFile::FBL_BLOBFile(FBL_DataFile* container, uint32_t idNumber,
                           uint32_t highHalf, uint32_t segmentSize)
    : FBL_EmbededFile(container, idNumber, highHalf),
      segmentSize_(segmentSize) {}

FBL_BLOBFile::~FBL_BLOBFile() {
  if (!Clean() && container_ && container_->Host())
    container_->Host()->BlobSpaceUnaccounted();
}

void FBL_BLOBFile::TellHostInUse() {
  if (container_ && container_->Host() && !container_->IsReadOnly())
    container_->Host()->BlobFileInUse();
}

void FBL_BLOBFile::Bad() {
  throw xFBL_Exception(kErrBadBlob);
}

void FBL_BLOBFile::Open() {
  if (!IsOpen()) TellHostInUse();
  FBL_EmbededFile::Open();
  if (!IsOpen()) return;
  uint32_t raw[2];
  SetPosition(0);
  FBL_File::Read(raw, sizeof raw);
  if (container_ && container_->Swapped()) {
    raw[0] = Swap32(raw[0]);
    raw[1] = Swap32(raw[1]);
  }
  if (raw[0] <= kSegmentHeaderSize) {
    FBL_EmbededFile::Close();
    Bad();
  }
  segmentSize_ = raw[0];
  if (!fitted_) {
    fitted_ = true;
    if (container_) container_->FitEntryToChain(this);
  }
  firstFree_ = raw[1];
  // A shortening stopped between its writes: the segments named are gone.
  if (firstFree_ > SegmentCount()) {
    firstFree_ = 0;
    leaked_ = true;
  }
  curSegment_ = 0;
}

bool FBL_BLOBFile::IsEmpty() {
  return Length() < kHeaderArea + 1;
}

void FBL_BLOBFile::Create() {
  if (segmentSize_ <= kSegmentHeaderSize)
    throw xFBL_Exception(kFBL_ErrBadArgument);
  TellHostInUse();
  FBL_EmbededFile::Create();
  FBL_EmbededFile::Open();
  pending_.clear();
  unkept_.clear();
  leaked_ = false;
  fitted_ = true;
  try {
    firstFree_ = 0;
    curSegment_ = 0;
    // The whole header area is written so that it reads as zero also when
    // the container hands out a reused segment.
    std::vector<uint8_t> area(kHeaderArea, 0);
    uint32_t raw[2] = {segmentSize_, 0};
    if (container_ && container_->Swapped()) raw[0] = Swap32(raw[0]);
    std::memcpy(area.data(), raw, sizeof raw);
    SetPosition(0);
    FBL_File::Write(area.data(), kHeaderArea);
    FBL_EmbededFile::SetLength(kHeaderArea);
    Flush();
  } catch (...) {
    FBL_EmbededFile::Close();
    throw;
  }
  FBL_EmbededFile::Close();
}

uint32_t FBL_BLOBFile::SegmentsFor(uint32_t length) const {
  const uint32_t c = DataPerSegment();
  return length / c + (length % c != 0 ? 1 : 0);
}

uint32_t FBL_BLOBFile::SegmentCount() {
  const uint32_t len = Length();
  return len < kHeaderArea ? 0 : (len - kHeaderArea) / segmentSize_;
}

uint32_t FBL_BLOBFile::SegmentPos(uint32_t s) const {
  return (s - 1) * segmentSize_ + kHeaderArea;
}

void FBL_BLOBFile::CheckSegment(uint32_t s) {
  if (s == 0 || s > SegmentCount()) Bad();
}

FBL_BLOBFile::SegmentHeader FBL_BLOBFile::ReadHeaderOf(uint32_t s) {
  CheckSegment(s);
  uint32_t raw[5];
  SetPosition(SegmentPos(s));
  FBL_File::Read(raw, sizeof raw);
  if (container_ && container_->Swapped())
    for (uint32_t& v : raw) v = Swap32(v);
  SegmentHeader h;
  h.next = raw[0];
  h.first = raw[1];
  h.index = raw[2];
  h.used = raw[3];
  h.total = raw[4];
  return h;
}

void FBL_BLOBFile::WriteHeaderOf(uint32_t s, const SegmentHeader& h) {
  uint32_t raw[8] = {h.next, h.first, h.index, h.used, h.total, 0, 0, 0};
  if (container_ && container_->Swapped())
    for (int i = 0; i < 5; ++i) raw[i] = Swap32(raw[i]);
  SetPosition(SegmentPos(s));
  FBL_File::Write(raw, sizeof raw);
}

void FBL_BLOBFile::WriteFileHeader() {
  uint32_t raw[2] = {segmentSize_, firstFree_};
  if (container_ && container_->Swapped()) {
    raw[0] = Swap32(raw[0]);
    raw[1] = Swap32(raw[1]);
  }
  SetPosition(0);
  FBL_File::Write(raw, sizeof raw);
}

void FBL_BLOBFile::ReadData(uint32_t s, uint32_t start, void* buffer,
                            uint32_t n) {
  if (n == 0) return;
  SetPosition(SegmentPos(s) + kSegmentHeaderSize + start);
  FBL_File::Read(buffer, n);
}

void FBL_BLOBFile::WriteData(uint32_t s, uint32_t start, const void* buffer,
                             uint32_t n) {
  if (n == 0) return;
  SetPosition(SegmentPos(s) + kSegmentHeaderSize + start);
  FBL_File::Write(buffer, n);
}

void FBL_BLOBFile::LoadChainSegment(uint32_t s, uint32_t reference,
                                    uint32_t index) {
  SegmentHeader h = ReadHeaderOf(s);
  if (h.first != reference || h.index != index || h.used > DataPerSegment())
    Bad();
  cur_ = h;
  curSegment_ = s;
}

// Values are read and written in pieces at rising offsets (a stream moves
// them a kilobyte at a time); without the hint every piece would walk the
// chain from its first segment, and a value would cost the square of its
// segment count.
void FBL_BLOBFile::SeekInBlob(uint32_t reference, uint32_t offset) {
  const uint32_t c = DataPerSegment();
  if (hintReference_ == reference && hintIndex_ > cur_.index &&
      uint64_t(hintIndex_ - 1) * c <= offset && hintSegment_ != 0 &&
      hintSegment_ <= SegmentCount()) {
    // A segment freed, cut off or taken by another chain since no longer
    // names this BLOB and position; then the walk starts at the first.
    SegmentHeader h = ReadHeaderOf(hintSegment_);
    if (h.first == reference && h.index == hintIndex_ && h.used <= c) {
      cur_ = h;
      curSegment_ = hintSegment_;
    }
  }
  uint64_t sum = uint64_t(cur_.index - 1) * c + cur_.used;
  while (offset > sum) {
    if (cur_.next == 0) Bad();
    LoadChainSegment(cur_.next, reference, cur_.index + 1);
    sum += cur_.used;
  }
}

uint32_t FBL_BLOBFile::GetLength(uint32_t reference) {
  if (reference == 0) return 0;
  LoadChainSegment(reference, reference, 1);
  return cur_.total;
}

void FBL_BLOBFile::Read(void* buffer, uint32_t count, uint32_t reference,
                        uint32_t offset) {
  if (count == 0 || reference == 0) return;
  LoadChainSegment(reference, reference, 1);
  if (offset > cur_.total) Bad();
  SeekInBlob(reference, offset);
  const uint32_t c = DataPerSegment();
  const uint64_t segStart = uint64_t(cur_.index - 1) * c;
  if (offset < segStart || offset - segStart > cur_.used) Bad();
  const uint32_t start = offset - uint32_t(segStart);
  auto* out = static_cast<uint8_t*>(buffer);
  uint32_t n = std::min(cur_.used - start, count);
  ReadData(curSegment_, start, out, n);
  out += n;
  uint32_t remaining = count - n;
  while (remaining > 0) {
    if (cur_.next == 0) Bad();
    LoadChainSegment(cur_.next, reference, cur_.index + 1);
    n = std::min(remaining, cur_.used);
    ReadData(curSegment_, 0, out, n);
    out += n;
    remaining -= n;
  }
  KeepHint(reference);
}

void FBL_BLOBFile::KeepHint(uint32_t reference) {
  hintReference_ = reference;
  hintSegment_ = curSegment_;
  hintIndex_ = cur_.index;
}

// Rewrites go along the BLOB's existing chain and take new segments only
// where it ends, so that a rewrite never strands the old segments: the
// remainder of the old chain after the last byte written is freed.
//
// The length in the first segment is always covered by the chain, so that a
// write the disk stops half way leaves a value that reads: a write that
// grows the BLOB takes every segment the new length needs before it touches
// a data byte and sets the new length last (until then the old length
// holds); one that shrinks it sets the new length first.
uint32_t FBL_BLOBFile::Write(const void* buffer, uint32_t count,
                             uint32_t reference, uint32_t offset) {
  if (reference != 0) return WriteInto(buffer, count, reference, offset);
  // A new BLOB starts empty; should the write fail, its segments are given
  // back (as far as the disk lets) and the caller keeps no reference.
  reference = TakeSegment();
  unkept_.insert(reference);
  SegmentHeader first;
  first.first = reference;
  first.index = 1;
  try {
    WriteHeaderOf(reference, first);
    return WriteInto(buffer, count, reference, 0);
  } catch (...) {
    try {
      Delete(reference);
    } catch (...) {
      // The write's own error is the one to report.
    }
    throw;
  }
}

uint32_t FBL_BLOBFile::WriteInto(const void* buffer, uint32_t count,
                                 uint32_t reference, uint32_t offset) {
  const uint32_t c = DataPerSegment();
  LoadChainSegment(reference, reference, 1);
  const uint32_t oldTotal = cur_.total;
  if (offset > oldTotal) Bad();
  if (uint64_t(offset) + count > 0xFFFFFFFFu)
    throw xFBL_Exception(kFBL_ErrBadArgument);
  const uint32_t newTotal = offset + count;
  if (newTotal > oldTotal) {
    ReserveSegments(reference, newTotal);
    // The walk to offset starts from the first segment (or the hint).
    LoadChainSegment(reference, reference, 1);
  } else if (newTotal < oldTotal) {
    LoadChainSegment(reference, reference, 1);
    cur_.total = newTotal;
    WriteCurrent();
  }
  SeekInBlob(reference, offset);
  const uint64_t segStart = uint64_t(cur_.index - 1) * c;
  if (offset < segStart || offset - segStart > c) Bad();
  const uint32_t start = offset - uint32_t(segStart);
  const auto* src = static_cast<const uint8_t*>(buffer);
  uint32_t n = std::min(count, c - start);
  if (cur_.used != start + n) {
    cur_.used = start + n;
    WriteCurrent();
  }
  WriteData(curSegment_, start, src, n);
  src += n;
  uint32_t remaining = count - n;
  while (remaining > 0) {
    // ReserveSegments made the chain long enough.
    if (cur_.next == 0) Bad();
    LoadChainSegment(cur_.next, reference, cur_.index + 1);
    const uint32_t used = std::min(remaining, c);
    if (cur_.used != used || cur_.total != 0) {
      cur_.used = used;
      cur_.total = 0;
      WriteCurrent();
    }
    WriteData(curSegment_, 0, src, used);
    src += used;
    remaining -= used;
  }
  KeepHint(reference);
  if (newTotal > oldTotal) {
    if (curSegment_ == reference) {
      cur_.total = newTotal;
      WriteCurrent();
    } else {
      SegmentHeader h = ReadHeaderOf(reference);
      h.total = newTotal;
      WriteHeaderOf(reference, h);
    }
  }
  if (cur_.next != 0) {
    const uint32_t rest = cur_.next;
    const uint32_t restIndex = cur_.index + 1;
    cur_.next = 0;
    WriteCurrent();
    FreeChain(rest, reference, restIndex);
  }
  return reference;
}

// Each new segment gets its header (with the bytes it will hold) before the
// chain links to it, and the segment it hangs on is then full: a chain cut
// short by a failure here still holds the old length, and one that links a
// segment never links one without a header.
void FBL_BLOBFile::ReserveSegments(uint32_t reference, uint32_t length) {
  const uint32_t c = DataPerSegment();
  const uint32_t need = SegmentsFor(length);
  LoadChainSegment(reference, reference, 1);
  SeekInBlob(reference, cur_.total);
  // Segments a failed write took before are used first.
  while (cur_.next != 0 && cur_.index < need)
    LoadChainSegment(cur_.next, reference, cur_.index + 1);
  while (cur_.index < need) {
    SegmentHeader fresh;
    fresh.first = reference;
    fresh.index = cur_.index + 1;
    fresh.used = fresh.index < need ? c : length - (need - 1) * c;
    const uint32_t s = TakeSegment();
    WriteHeaderOf(s, fresh);
    cur_.next = s;
    cur_.used = c;
    WriteCurrent();
    cur_ = fresh;
    curSegment_ = s;
  }
}

bool FBL_BLOBFile::IsFreeSegment(uint32_t s, SegmentHeader* h) {
  if (s == 0 || s > SegmentCount()) return false;
  *h = ReadHeaderOf(s);
  return h->index == 0;
}

// A free list that does not hold together (a crash between its writes) is
// given up from the first segment that breaks it: those segments stay
// unused, and no segment a value holds is ever taken for a free one.
uint32_t FBL_BLOBFile::TakeSegment() {
  SegmentHeader h;
  if (firstFree_ != 0 && !IsLinkedFree(firstFree_, 0, &h)) {
    firstFree_ = 0;
    leaked_ = true;
    WriteFileHeader();
  }
  if (firstFree_ == 0) {
    FBL_EmbededFile::SetLength(Length() + segmentSize_);
    return SegmentCount();
  }
  const uint32_t s = firstFree_;
  uint32_t next = h.next;
  SegmentHeader n;
  if (next != 0 && IsLinkedFree(next, s, &n)) {
    n.first = 0;
    WriteHeaderOf(next, n);
  } else {
    if (next != 0) leaked_ = true;
    next = 0;
  }
  firstFree_ = next;
  WriteFileHeader();
  return s;
}

void FBL_BLOBFile::FreeChain(uint32_t start, uint32_t reference,
                             uint32_t startIndex) {
  // The whole chain is checked before the first segment is touched, so a
  // broken chain is reported without freeing half of it.
  std::vector<uint32_t> chain;
  for (uint32_t s = start, index = startIndex; s != 0; ++index) {
    SegmentHeader h = ReadHeaderOf(s);
    if (h.first != reference || h.index != index) Bad();
    chain.push_back(s);
    s = h.next;
  }
  if (chain.empty()) return;
  uint32_t oldFree = firstFree_;
  SegmentHeader head;
  if (oldFree != 0 && !IsLinkedFree(oldFree, 0, &head)) {
    oldFree = 0;
    leaked_ = true;
  }
  for (size_t i = 0; i < chain.size(); ++i) {
    SegmentHeader h;
    h.next = i + 1 < chain.size() ? chain[i + 1] : oldFree;
    h.first = i > 0 ? chain[i - 1] : 0;
    WriteHeaderOf(chain[i], h);
  }
  if (oldFree != 0) {
    head.first = chain.back();
    WriteHeaderOf(oldFree, head);
  }
  if (start == reference) {
    pending_.erase(reference);
    unkept_.erase(reference);
  }
  firstFree_ = chain.front();
  curSegment_ = 0;
  TrimFreeTail();
  WriteFileHeader();
}

// Only segments that are linked into the free list both ways are cut off
// (a segment left free by a broken list stays). The free list and the header
// that no longer name them reach the disk before the shorter entry does.
void FBL_BLOBFile::TrimFreeTail() {
  const uint32_t count = SegmentCount();
  uint32_t last = count;
  while (last >= 1) {
    SegmentHeader h = ReadHeaderOf(last);
    if (h.index != 0) break;
    SegmentHeader n, p;
    if ((h.next != 0 && !IsLinkedFree(h.next, last, &n)) ||
        (h.first != 0 ? !IsFreeSegment(h.first, &p) || p.next != last
                      : firstFree_ != last)) {
      leaked_ = true;
      break;
    }
    if (h.next != 0) {
      n.first = h.first;
      WriteHeaderOf(h.next, n);
    }
    if (h.first != 0) {
      p.next = h.next;
      WriteHeaderOf(h.first, p);
    } else {
      firstFree_ = h.next;
    }
    --last;
  }
  if (last < count) {
    if (curSegment_ > last) curSegment_ = 0;
    const uint32_t length = kHeaderArea + last * segmentSize_;
    TrimBlocks(length);
    WriteFileHeader();
    Flush();
    FBL_EmbededFile::SetLength(length);
  }
}

void FBL_BLOBFile::Delete(uint32_t reference) {
  if (reference == 0) return;
  LoadChainSegment(reference, reference, 1);
  FreeChain(reference, reference, 1);
}

void FBL_BLOBFile::Release(uint32_t reference) {
  if (reference != 0) pending_.insert(reference);
}

bool FBL_BLOBFile::ReleasePending() {
  if (pending_.empty()) return false;
  return WhileOpen(*this, [this] {
    bool freed = false;
    while (!pending_.empty()) {
      const uint32_t reference = *pending_.begin();
      pending_.erase(pending_.begin());
      try {
        Delete(reference);
        freed = true;
      } catch (const xFBL_Exception& e) {
        if (e.GetCode() != kErrBadBlob) throw;
        leaked_ = true;
      }
    }
    return freed;
  });
}

// A segment is held when the walk along a reference's chain reaches it with
// the checks every read makes (it names that BLOB and its position); a
// chain that breaks is held up to the break, since no read gets past it.
// The walk never enters a segment twice, so no chain, however it is linked,
// makes a segment count for two. The new free list goes to the disk before
// the header that names it, and both before the shorter entry.
uint32_t FBL_BLOBFile::Reclaim(std::vector<uint32_t> references) {
  return WhileOpen(*this, [&]() -> uint32_t {
    if (!IsOpen()) return 0;
    const uint32_t count = SegmentCount();
    const uint32_t c = DataPerSegment();
    std::vector<bool> held(size_t(count) + 1, false);
    uint32_t heldCount = 0;
    std::sort(references.begin(), references.end());
    references.erase(std::unique(references.begin(), references.end()),
                     references.end());
    for (uint32_t reference : references) {
      if (reference == 0 || reference > count) continue;
      for (uint32_t s = reference, index = 1; s != 0 && s <= count && !held[s];
           ++index) {
        const SegmentHeader h = ReadHeaderOf(s);
        if (h.first != reference || h.index != index || h.used > c) break;
        held[s] = true;
        ++heldCount;
        s = h.next;
      }
    }
    // The free list as it stands, as far as it holds together.
    std::vector<bool> listed(size_t(count) + 1, false);
    uint32_t freeCount = 0;
    SegmentHeader h;
    for (uint32_t s = firstFree_, back = 0;
         s != 0 && s <= count && !held[s] && !listed[s] &&
         IsLinkedFree(s, back, &h);
         back = s, s = h.next) {
      listed[s] = true;
      ++freeCount;
    }
    uint32_t last = count;
    while (last >= 1 && !held[last]) --last;
    leaked_ = false;
    if (heldCount + freeCount == count && last == count) return 0;
    // Free segments in file order, each linked both ways; a header already
    // as wanted is not written again.
    uint32_t head = 0, previous = 0;
    auto link = [&](uint32_t s, uint32_t next) {
      SegmentHeader want;
      want.next = next;
      want.first = previous;
      const SegmentHeader now = ReadHeaderOf(s);
      if (now.next != want.next || now.first != want.first || now.index != 0 ||
          now.used != 0 || now.total != 0)
        WriteHeaderOf(s, want);
      previous = s;
    };
    uint32_t pendingFree = 0;
    for (uint32_t s = 1; s <= last; ++s) {
      if (held[s]) continue;
      if (pendingFree != 0) link(pendingFree, s);
      if (head == 0) head = s;
      pendingFree = s;
    }
    if (pendingFree != 0) link(pendingFree, 0);
    firstFree_ = head;
    curSegment_ = 0;
    hintReference_ = 0;
    WriteFileHeader();
    Flush();
    if (last < count) {
      const uint32_t length = kHeaderArea + last * segmentSize_;
      TrimBlocks(length);
      FBL_EmbededFile::SetLength(length);
      Flush();
    }
    // A chain freed here must not be freed again later (its segments may
    // be another value's by then).
    for (auto* list : {&pending_, &unkept_})
      for (auto it = list->begin(); it != list->end();)
        it = *it <= count && held[*it] ? std::next(it) : list->erase(it);
    return count - heldCount - freeCount;
  });
}

void FBL_BLOBFile::SetLength(uint32_t reference, uint32_t length) {
  if (reference == 0) return;
  LoadChainSegment(reference, reference, 1);
  if (length == cur_.total) return;
  if (length == 0) {
    Delete(reference);
    return;
  }
  const uint32_t c = DataPerSegment();
  const uint32_t oldTotal = cur_.total;
  const uint32_t k = SegmentsFor(length);
  if (length < oldTotal) {
    cur_.total = length;
    WriteCurrent();
    for (uint32_t i = 2; i <= k; ++i) {
      if (cur_.next == 0) Bad();
      LoadChainSegment(cur_.next, reference, i);
    }
    const uint32_t rest = cur_.next;
    cur_.next = 0;
    cur_.used = length - (k - 1) * c;
    WriteCurrent();
    if (rest != 0) FreeChain(rest, reference, k + 1);
    return;
  }
  // The added bytes are written as zeros: the segments may be reused ones
  // that still hold bytes of a deleted BLOB, and bytes never written would
  // not read back through the cache at all. The zeros go in pieces, so that
  // a long extension needs no buffer of its size.
  constexpr uint32_t kPiece = 1u << 20;
  const std::vector<uint8_t> zeros(std::min(length - oldTotal, kPiece), 0);
  for (uint32_t at = oldTotal; at < length;) {
    const uint32_t n = std::min<uint32_t>(length - at, kPiece);
    Write(zeros.data(), n, reference, at);
    at += n;
  }
}
