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
    : mWords(nullptr), mByteSize(ByteSizeFor(bits)), mBitCount(bits) {
  if (mByteSize) mWords = new uint32_t[mByteSize / 4]();
}

FBL_BitSet::FBL_BitSet(uint32_t bits, const FBL_ArraySet& ids)
    : FBL_BitSet(bits) {
  for (const uint32_t* p = ids.Begin(); p != ids.End(); ++p) SetBit(*p);
}

FBL_BitSet::~FBL_BitSet() { delete[] mWords; }

void FBL_BitSet::SetBit(uint32_t id) {
  if (id == 0 || id > mBitCount) return;
  GetBits()[(id - 1) >> 3] |= uint8_t(1u << ((id - 1) & 7));
}

void FBL_BitSet::ClearBit(uint32_t id) {
  if (id == 0 || id > mBitCount) return;
  GetBits()[(id - 1) >> 3] &= uint8_t(~(1u << ((id - 1) & 7)));
}

bool FBL_BitSet::GetBit(uint32_t id) const {
  if (id == 0 || id > mBitCount) return false;
  return (GetBits()[(id - 1) >> 3] >> ((id - 1) & 7)) & 1;
}

uint32_t FBL_BitSet::Count() const {
  if (mBitCount == 0) return 0;
  // Only the bits of ids 1 .. bit count count.
  const uint8_t* bytes = GetBits();
  uint32_t fullBytes = mBitCount >> 3;
  uint32_t n = 0;
  for (uint32_t i = 0; i < fullBytes; ++i) n += std::popcount(bytes[i]);
  uint32_t tail = mBitCount & 7;
  if (tail) n += std::popcount(uint8_t(bytes[fullBytes] & ((1u << tail) - 1)));
  return n;
}

bool FBL_BitSet::IsEmpty() const {
  if (mByteSize == 0) return true;
  const uint8_t* bytes = GetBits();
  uint32_t fullBytes = mBitCount >> 3;
  for (uint32_t i = 0; i < fullBytes; ++i)
    if (bytes[i]) return false;
  uint32_t tail = mBitCount & 7;
  return !(tail && (bytes[fullBytes] & ((1u << tail) - 1)));
}

FBL_SetIterator* FBL_BitSet::CreateIterator() const {
  return new FBL_BitSetIterator(*this);
}

void FBL_BitSet::Invert() {
  for (uint32_t i = 0; i < WordCount(); ++i) mWords[i] = ~mWords[i];
}

void FBL_BitSet::Or(const FBL_BitSet& other) {
  uint32_t n = std::min(WordCount(), other.WordCount());
  for (uint32_t i = 0; i < n; ++i) mWords[i] |= other.mWords[i];
}

void FBL_BitSet::And(const FBL_BitSet& other) {
  uint32_t n = std::min(WordCount(), other.WordCount());
  for (uint32_t i = 0; i < n; ++i) mWords[i] &= other.mWords[i];
}

void FBL_BitSet::Fill(uint32_t word) {
  for (uint32_t i = 0; i < WordCount(); ++i) mWords[i] = word;
}

// Both set operations touch only the span of non-zero words of their
// operands; all other result words stay zero.
FBL_BitSet* BitSetUnion(const FBL_BitSet& a, const FBL_BitSet& b) {
  FBL_BitSet* r = new FBL_BitSet(std::max(a.mBitCount, b.mBitCount));
  uint32_t fa, la, fb, lb;
  NonZeroSpan(a.mWords, a.WordCount(), &fa, &la);
  NonZeroSpan(b.mWords, b.WordCount(), &fb, &lb);
  uint32_t first = UINT32_MAX, last = 0;
  if (fa < la) { first = fa; last = la; }
  if (fb < lb) { first = std::min(first, fb); last = std::max(last, lb); }
  last = std::min(last, r->WordCount());
  for (uint32_t i = first; i < last; ++i) {
    uint32_t wa = i < a.WordCount() ? a.mWords[i] : 0;
    uint32_t wb = i < b.WordCount() ? b.mWords[i] : 0;
    r->mWords[i] = wa | wb;
  }
  return r;
}

FBL_BitSet* BitSetIntersection(const FBL_BitSet& a, const FBL_BitSet& b) {
  FBL_BitSet* r = new FBL_BitSet(std::min(a.mBitCount, b.mBitCount));
  uint32_t fa, la, fb, lb;
  NonZeroSpan(a.mWords, a.WordCount(), &fa, &la);
  NonZeroSpan(b.mWords, b.WordCount(), &fb, &lb);
  uint32_t first = std::max(fa, fb);
  uint32_t last = std::min({la, lb, r->WordCount()});
  for (uint32_t i = first; i < last; ++i)
    r->mWords[i] = a.mWords[i] & b.mWords[i];
  return r;
}

FBL_BitSetIterator::FBL_BitSetIterator(const FBL_BitSet& set)
    : mSet(set),
      mLast(set.mByteSize ? set.GetBits() + set.mByteSize - 1 : nullptr),
      mCurrent(set.GetBits()),
      mBit(0) {}

uint32_t FBL_BitSetIterator::Current() const {
  return mBit + 8 * static_cast<uint32_t>(mCurrent - mSet.GetBits()) + 1;
}

bool FBL_BitSetIterator::BitHere() const { return (*mCurrent >> mBit) & 1; }

// One position forward; false when the current id is the last of the set or
// the buffer ends.
bool FBL_BitSetIterator::Step() {
  if (Current() >= mSet.mBitCount) return false;
  if (mBit < 7) {
    ++mBit;
    return true;
  }
  if (mCurrent == mLast) return false;
  ++mCurrent;
  mBit = 0;
  return true;
}

bool FBL_BitSetIterator::Seek(bool wanted, bool fromStart) {
  if (mSet.mByteSize == 0) return false;
  if (fromStart) {
    mCurrent = mSet.GetBits();
    mBit = 0;
    if (BitHere() == wanted) return true;
  }
  const uint8_t skip = wanted ? 0x00 : 0xFF;
  for (;;) {
    if (!Step()) return false;
    // A whole byte without the wanted value is passed in one go; the end
    // test is the one Step would make on its last bit.
    while (mBit == 0 && *mCurrent == skip) {
      if (Current() + 7 >= mSet.mBitCount || mCurrent == mLast) return false;
      ++mCurrent;
    }
    if (BitHere() == wanted) return true;
  }
}
