#include "qbx/foundation/FBL_BitSet.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "qbx/foundation/FBL_ArraySet.h"

// The buffer is handed out as bytes, id r being bit (r - 1) & 7 of byte
// (r - 1) >> 3; the sets work on it in 64-bit words, whose bit k is then
// bit k & 7 of byte k >> 3 only in little-endian order.
static_assert(std::endian::native == std::endian::little,
              "bit sets work on their bytes as little-endian words");

namespace {

using Word = uint64_t;
constexpr uint32_t kWordBits = 64;

uint32_t ByteSizeFor(uint32_t bits) {
  if (bits == 0) return 0;
  return ((((bits - 1) >> 3) + 1) & ~3u) + 4;
}

// Set bits of n words. The processor's instruction where it has one (checked
// once), else the portable count.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
__attribute__((target("popcnt"))) uint32_t CountFast(const Word* w,
                                                     uint32_t n) {
  // Four sums a round: the counts do not wait on one another.
  uint32_t c0 = 0, c1 = 0, c2 = 0, c3 = 0, i = 0;
  for (; i + 4 <= n; i += 4) {
    c0 += uint32_t(__builtin_popcountll(w[i]));
    c1 += uint32_t(__builtin_popcountll(w[i + 1]));
    c2 += uint32_t(__builtin_popcountll(w[i + 2]));
    c3 += uint32_t(__builtin_popcountll(w[i + 3]));
  }
  for (; i < n; ++i) c0 += uint32_t(__builtin_popcountll(w[i]));
  return c0 + c1 + c2 + c3;
}
bool HasCountInstruction() {
  static const bool has = __builtin_cpu_supports("popcnt");
  return has;
}
#else
uint32_t CountFast(const Word*, uint32_t) {
  return 0;
}
bool HasCountInstruction() {
  return false;
}
#endif

uint32_t CountBits(const Word* w, uint32_t n) {
  if (HasCountInstruction()) return CountFast(w, n);
  uint32_t c = 0;
  for (uint32_t i = 0; i < n; ++i) c += uint32_t(std::popcount(w[i]));
  return c;
}

}  // namespace

FBL_BitSet::FBL_BitSet(uint32_t bits)
    : words_(nullptr),
      byteSize_(ByteSizeFor(bits)),
      bitCount_(bits),
      wordCount_((byteSize_ + 7) / 8) {
  // Nothing allocated here: the span starts empty, its first word lives in
  // one_, and the buffer comes when the span grows past one word.
}

FBL_BitSet::FBL_BitSet(uint32_t bits, const FBL_ArraySet& ids)
    : FBL_BitSet(bits) {
  for (const uint32_t* p = ids.Begin(); p != ids.End(); ++p) SetBit(*p);
}

FBL_BitSet::~FBL_BitSet() {
  delete[] words_;
}

FBL_BitSet::Word FBL_BitSet::InBuffer(uint32_t i) const {
  // Only the last word can reach past the byte size, by 4 bytes.
  if (i + 1 == wordCount_ && byteSize_ % 8) return Word(0xFFFFFFFFu);
  return ~Word(0);
}

FBL_BitSet::Word* FBL_BitSet::Buffer() const {
  if (words_ == nullptr && wordCount_ != 0) {
    words_ = new Word[wordCount_];
    if (lo_ < hi_) words_[lo_] = one_;
  }
  return words_;
}

void FBL_BitSet::Cover(uint32_t from, uint32_t to) const {
  if (from >= to) return;
  if (words_ == nullptr) {
    if (lo_ >= hi_ && to == from + 1) {
      one_ = 0;
      lo_ = from;
      hi_ = to;
      return;
    }
    if (from >= lo_ && to <= hi_) return;
    Buffer();
  }
  if (lo_ >= hi_) {
    std::memset(words_ + from, 0, size_t(to - from) * sizeof(Word));
    lo_ = from;
    hi_ = to;
    return;
  }
  if (from < lo_) {
    std::memset(words_ + from, 0, size_t(lo_ - from) * sizeof(Word));
    lo_ = from;
  }
  if (to > hi_) {
    std::memset(words_ + hi_, 0, size_t(to - hi_) * sizeof(Word));
    hi_ = to;
  }
}

uint8_t* FBL_BitSet::GetBits() {
  Buffer();
  Cover(0, wordCount_);
  return reinterpret_cast<uint8_t*>(words_);
}

const uint8_t* FBL_BitSet::GetBits() const {
  Buffer();
  Cover(0, wordCount_);
  return reinterpret_cast<const uint8_t*>(words_);
}

uint8_t* FBL_BitSet::OverwriteBits(uint32_t bytes) {
  // Words the caller writes whole need no zeros first; the word it writes
  // in part and those past it get them from Cover.
  const uint32_t whole = std::min(bytes, byteSize_) / uint32_t(sizeof(Word));
  Buffer();
  if (lo_ >= hi_ && whole > 0) {
    lo_ = 0;
    hi_ = whole;
  }
  return GetBits();
}

void FBL_BitSet::SetBit(uint32_t id) {
  if (id == 0 || id > bitCount_) return;
  const uint32_t i = (id - 1) / kWordBits;
  Cover(i, i + 1);
  *Slot(i) |= Word(1) << ((id - 1) % kWordBits);
}

void FBL_BitSet::ClearBit(uint32_t id) {
  if (id == 0 || id > bitCount_) return;
  const uint32_t i = (id - 1) / kWordBits;
  if (i >= lo_ && i < hi_) *Slot(i) &= ~(Word(1) << ((id - 1) % kWordBits));
}

bool FBL_BitSet::GetBit(uint32_t id) const {
  if (id == 0 || id > bitCount_) return false;
  return (WordAt((id - 1) / kWordBits) >> ((id - 1) % kWordBits)) & 1;
}

uint32_t FBL_BitSet::Count() const {
  if (bitCount_ == 0) return 0;
  // Only the bits of ids 1 .. bit count count.
  const uint32_t lastWord = (bitCount_ - 1) / kWordBits;
  const uint32_t end = std::min(hi_, lastWord + 1);
  if (lo_ >= end) return 0;
  // The span's words (one_ is a span of one).
  const Word* span = Slot(lo_);
  uint32_t n = CountBits(span, end - 1 - lo_);
  Word last = span[end - 1 - lo_];
  if (end - 1 == lastWord && bitCount_ % kWordBits)
    last &= (Word(1) << (bitCount_ % kWordBits)) - 1;
  return n + uint32_t(std::popcount(last));
}

bool FBL_BitSet::IsEmpty() const {
  return Find(true, 1) == 0;
}

FBL_SetIterator* FBL_BitSet::CreateIterator() const {
  return new FBL_BitSetIterator(*this);
}

uint32_t FBL_BitSet::Find(bool wanted, uint32_t from) const {
  if (from == 0 || from > bitCount_) return 0;
  const uint32_t lastWord = (bitCount_ - 1) / kWordBits;
  uint32_t i = (from - 1) / kWordBits;
  Word mask = ~Word(0) << ((from - 1) % kWordBits);
  if (wanted) {
    // Set bits lie only inside the span.
    if (i < lo_) {
      i = lo_;
      mask = ~Word(0);
    }
  }
  const uint32_t end = wanted ? std::min(hi_, lastWord + 1) : lastWord + 1;
  for (; i < end; ++i, mask = ~Word(0)) {
    const Word w = (wanted ? WordAt(i) : ~WordAt(i)) & mask;
    if (w) {
      const uint32_t id = i * kWordBits + uint32_t(std::countr_zero(w)) + 1;
      return id <= bitCount_ ? id : 0;
    }
  }
  return 0;
}

void FBL_BitSet::Invert() {
  Buffer();
  Cover(0, wordCount_);
  for (uint32_t i = 0; i < wordCount_; ++i)
    words_[i] = ~words_[i] & InBuffer(i);
}

void FBL_BitSet::Or(const FBL_BitSet& other) {
  const uint32_t to = std::min({other.hi_, wordCount_, other.wordCount_});
  const uint32_t from = other.lo_;
  if (from >= to) return;
  Buffer();
  Cover(from, to);
  for (uint32_t i = from; i < to; ++i)
    words_[i] |= *other.Slot(i) & InBuffer(i);
}

void FBL_BitSet::And(const FBL_BitSet& other) {
  // Bytes of this set past the other's buffer stay as they are.
  const uint32_t to = std::min(hi_, other.wordCount_);
  for (uint32_t i = lo_; i < to; ++i)
    *Slot(i) &= other.WordAt(i) | ~other.InBuffer(i);
}

void FBL_BitSet::Fill(uint32_t word) {
  if (word == 0) {
    if (lo_ < hi_) std::memset(Slot(lo_), 0, size_t(hi_ - lo_) * sizeof(Word));
    lo_ = hi_ = 0;
    return;
  }
  const Word w = Word(word) | Word(word) << 32;
  Buffer();
  for (uint32_t i = 0; i < wordCount_; ++i) words_[i] = w & InBuffer(i);
  lo_ = 0;
  hi_ = wordCount_;
}

namespace {

// First and one past the last non-zero word of [lo, hi); first >= last when
// all are 0.
void NonZeroSpan(const Word* words, uint32_t lo, uint32_t hi, uint32_t* first,
                 uint32_t* last) {
  while (lo < hi && words[lo] == 0) ++lo;
  while (hi > lo && words[hi - 1] == 0) --hi;
  *first = lo;
  *last = hi;
}

}  // namespace

// Both set operations touch only the span of non-zero words of their
// operands; all other result words stay zero.
FBL_BitSet* BitSetUnion(const FBL_BitSet& a, const FBL_BitSet& b) {
  FBL_BitSet* r = new FBL_BitSet(std::max(a.bitCount_, b.bitCount_));
  uint32_t fa, la, fb, lb;
  NonZeroSpan(a.Buffer(), a.lo_, a.hi_, &fa, &la);
  NonZeroSpan(b.Buffer(), b.lo_, b.hi_, &fb, &lb);
  uint32_t first = UINT32_MAX, last = 0;
  if (fa < la) {
    first = fa;
    last = la;
  }
  if (fb < lb) {
    first = std::min(first, fb);
    last = std::max(last, lb);
  }
  last = std::min(last, r->wordCount_);
  if (first >= last) return r;
  r->Buffer();
  r->Cover(first, last);
  for (uint32_t i = first; i < last; ++i)
    r->words_[i] = a.WordAt(i) | b.WordAt(i);
  return r;
}

FBL_BitSet* BitSetIntersection(const FBL_BitSet& a, const FBL_BitSet& b) {
  FBL_BitSet* r = new FBL_BitSet(std::min(a.bitCount_, b.bitCount_));
  uint32_t fa, la, fb, lb;
  NonZeroSpan(a.Buffer(), a.lo_, a.hi_, &fa, &la);
  NonZeroSpan(b.Buffer(), b.lo_, b.hi_, &fb, &lb);
  const uint32_t first = std::max(fa, fb);
  const uint32_t last = std::min({la, lb, r->wordCount_});
  if (first >= last) return r;
  r->Buffer();
  r->Cover(first, last);
  for (uint32_t i = first; i < last; ++i)
    r->words_[i] = a.words_[i] & b.words_[i] & r->InBuffer(i);
  return r;
}

FBL_BitSetIterator::FBL_BitSetIterator(const FBL_BitSet& set) : set_(set) {}

bool FBL_BitSetIterator::Seek(bool wanted, bool fromStart) {
  const uint32_t from = fromStart ? 1 : current_ + 1;
  if (from == 0) return false;  // past the largest id
  const uint32_t id = set_.Find(wanted, from);
  if (id == 0) return false;
  current_ = id;
  return true;
}
