#include "qbx/foundation/FBL_BitSet.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "qbx/foundation/FBL_ArraySet.h"

namespace {

uint32_t ByteSizeFor(uint32_t bits) {
  if (bits == 0) return 0;
  return ((((bits - 1) >> 3) + 1) & ~3u) + 4;
}

// First and last index of the non-zero words; first > last when all are 0.
void NonZeroSpan(const uint32_t* words, uint32_t count, uint32_t* first,
                 uint32_t* last) {
  uint32_t f = 0;
  while (f < count && words[f] == 0) ++f;
  uint32_t l = count;
  while (l > f && words[l - 1] == 0) --l;
  *first = f;
  *last = l;  // one past the last non-zero word
}

}  // namespace

FBL_BitSet::FBL_BitSet(uint32_t bits)
    : words_(nullptr), byteSize_(ByteSizeFor(bits)), bitCount_(bits) {
  if (byteSize_) words_ = new uint32_t[byteSize_ / 4]();
}

FBL_BitSet::FBL_BitSet(uint32_t bits, const FBL_ArraySet& ids)
    : FBL_BitSet(bits) {
  for (const uint32_t* p = ids.Begin(); p != ids.End(); ++p) SetBit(*p);
}

FBL_BitSet::~FBL_BitSet() {
  delete[] words_;
}

void FBL_BitSet::SetBit(uint32_t id) {
  if (id == 0 || id > bitCount_) return;
  GetBits()[(id - 1) >> 3] |= uint8_t(1u << ((id - 1) & 7));
}

void FBL_BitSet::ClearBit(uint32_t id) {
  if (id == 0 || id > bitCount_) return;
  GetBits()[(id - 1) >> 3] &= uint8_t(~(1u << ((id - 1) & 7)));
}

bool FBL_BitSet::GetBit(uint32_t id) const {
  if (id == 0 || id > bitCount_) return false;
  return (GetBits()[(id - 1) >> 3] >> ((id - 1) & 7)) & 1;
}

uint32_t FBL_BitSet::Count() const {
  if (bitCount_ == 0) return 0;
  // Only the bits of ids 1 .. bit count count.
  const uint8_t* bytes = GetBits();
  uint32_t fullBytes = bitCount_ >> 3;
  uint32_t n = 0;
  for (uint32_t i = 0; i < fullBytes; ++i) n += std::popcount(bytes[i]);
  uint32_t tail = bitCount_ & 7;
  if (tail) n += std::popcount(uint8_t(bytes[fullBytes] & ((1u << tail) - 1)));
  return n;
}

bool FBL_BitSet::IsEmpty() const {
  if (byteSize_ == 0) return true;
  const uint8_t* bytes = GetBits();
  uint32_t fullBytes = bitCount_ >> 3;
  for (uint32_t i = 0; i < fullBytes; ++i)
    if (bytes[i]) return false;
  uint32_t tail = bitCount_ & 7;
  return !(tail && (bytes[fullBytes] & ((1u << tail) - 1)));
}

FBL_SetIterator* FBL_BitSet::CreateIterator() const {
  return new FBL_BitSetIterator(*this);
}

void FBL_BitSet::Invert() {
  for (uint32_t i = 0; i < WordCount(); ++i) words_[i] = ~words_[i];
}

void FBL_BitSet::Or(const FBL_BitSet& other) {
  uint32_t n = std::min(WordCount(), other.WordCount());
  for (uint32_t i = 0; i < n; ++i) words_[i] |= other.words_[i];
}

void FBL_BitSet::And(const FBL_BitSet& other) {
  uint32_t n = std::min(WordCount(), other.WordCount());
  for (uint32_t i = 0; i < n; ++i) words_[i] &= other.words_[i];
}

void FBL_BitSet::Fill(uint32_t word) {
  for (uint32_t i = 0; i < WordCount(); ++i) words_[i] = word;
}

// Both set operations touch only the span of non-zero words of their
// operands; all other result words stay zero.
FBL_BitSet* BitSetUnion(const FBL_BitSet& a, const FBL_BitSet& b) {
  FBL_BitSet* r = new FBL_BitSet(std::max(a.bitCount_, b.bitCount_));
  uint32_t fa, la, fb, lb;
  NonZeroSpan(a.words_, a.WordCount(), &fa, &la);
  NonZeroSpan(b.words_, b.WordCount(), &fb, &lb);
  uint32_t first = UINT32_MAX, last = 0;
  if (fa < la) {
    first = fa;
    last = la;
  }
  if (fb < lb) {
    first = std::min(first, fb);
    last = std::max(last, lb);
  }
  last = std::min(last, r->WordCount());
  for (uint32_t i = first; i < last; ++i) {
    uint32_t wa = i < a.WordCount() ? a.words_[i] : 0;
    uint32_t wb = i < b.WordCount() ? b.words_[i] : 0;
    r->words_[i] = wa | wb;
  }
  return r;
}

FBL_BitSet* BitSetIntersection(const FBL_BitSet& a, const FBL_BitSet& b) {
  FBL_BitSet* r = new FBL_BitSet(std::min(a.bitCount_, b.bitCount_));
  uint32_t fa, la, fb, lb;
  NonZeroSpan(a.words_, a.WordCount(), &fa, &la);
  NonZeroSpan(b.words_, b.WordCount(), &fb, &lb);
  uint32_t first = std::max(fa, fb);
  uint32_t last = std::min({la, lb, r->WordCount()});
  for (uint32_t i = first; i < last; ++i)
    r->words_[i] = a.words_[i] & b.words_[i];
  return r;
}

FBL_BitSetIterator::FBL_BitSetIterator(const FBL_BitSet& set)
    : set_(set),
      last_(set.byteSize_ ? set.GetBits() + set.byteSize_ - 1 : nullptr),
      current_(set.GetBits()),
      bit_(0) {}

uint32_t FBL_BitSetIterator::Current() const {
  return bit_ + 8 * static_cast<uint32_t>(current_ - set_.GetBits()) + 1;
}

bool FBL_BitSetIterator::BitHere() const {
  return (*current_ >> bit_) & 1;
}

// One position forward; false when the current id is the last of the set or
// the buffer ends.
bool FBL_BitSetIterator::Step() {
  if (Current() >= set_.bitCount_) return false;
  if (bit_ < 7) {
    ++bit_;
    return true;
  }
  if (current_ == last_) return false;
  ++current_;
  bit_ = 0;
  return true;
}

bool FBL_BitSetIterator::Seek(bool wanted, bool fromStart) {
  if (set_.byteSize_ == 0) return false;
  if (fromStart) {
    current_ = set_.GetBits();
    bit_ = 0;
    if (BitHere() == wanted) return true;
  }
  const uint8_t skip = wanted ? 0x00 : 0xFF;
  for (;;) {
    if (!Step()) return false;
    // A whole byte without the wanted value is passed in one go; the end
    // test is the one Step would make on its last bit.
    while (bit_ == 0 && *current_ == skip) {
      if (Current() + 7 >= set_.bitCount_ || current_ == last_) return false;
      ++current_;
    }
    if (BitHere() == wanted) return true;
  }
}
