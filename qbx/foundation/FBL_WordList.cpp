#include "qbx/foundation/FBL_WordList.h"

#include "qbx/foundation/FBL_Thread.h"

namespace {

bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

uint32_t CountWords(const char* p) {
  while (*p && !IsWordChar(*p)) ++p;
  if (!*p) return 0;
  uint32_t count = 1;
  while (*p) {
    if (IsWordChar(*p)) {
      ++p;
      continue;
    }
    while (*p && !IsWordChar(*p)) ++p;
    if (*p) ++count;
  }
  return count;
}

}  // namespace

FBL_WordList::FBL_WordList(const char* text, uint8_t minLength)
    : mCapacity(text ? CountWords(text) : 0), mCount(0), mEntries(nullptr), mOrder(nullptr) {
  if (mCapacity == 0) return;
  mEntries = new Entry[mCapacity];
  mOrder = new Entry*[mCapacity];
  const char* p = text;
  while (mCount < mCapacity) {
    while (*p && !IsWordChar(*p)) ++p;
    if (!*p) break;
    const char* start = p;
    while (IsWordChar(*p)) ++p;
    size_t length = static_cast<size_t>(p - start);
    if (length > 255) length = 255;
    if (length > minLength) {
      mEntries[mCount].start = start;
      mEntries[mCount].length = static_cast<uint8_t>(length);
      mOrder[mCount] = &mEntries[mCount];
      ++mCount;
    }
  }
}

FBL_WordList::~FBL_WordList() {
  delete[] mEntries;
  delete[] mOrder;
}

void FBL_WordList::Sort(FBL_CompareFunc compare, uint16_t collation) {
  if (mCount < 2 || !compare) return;
  auto less = [&](Entry* a, Entry* b) {
    return compare(a->start, a->length, b->start, b->length, collation) < 0;
  };
  auto exchange = [&](uint32_t i, uint32_t j) {
    Entry* t = mOrder[i];
    mOrder[i] = mOrder[j];
    mOrder[j] = t;
    YieldPoint(nullptr);
  };
  // Sift the entry at root down the heap of the first n entries.
  auto siftDown = [&](uint32_t root, uint32_t n) {
    for (;;) {
      uint32_t child = 2 * root + 1;
      if (child >= n) return;
      if (child + 1 < n && less(mOrder[child], mOrder[child + 1])) ++child;
      if (!less(mOrder[root], mOrder[child])) return;
      exchange(root, child);
      root = child;
    }
  };
  for (uint32_t i = mCount / 2; i-- > 0;) siftDown(i, mCount);
  for (uint32_t n = mCount - 1; n > 0; --n) {
    exchange(0, n);
    siftDown(0, n);
  }
}

void FBL_WordList::MarkDuplicates(uint16_t) {
  const Entry* kept = nullptr;
  for (uint32_t i = 0; i < mCount; ++i) {
    Entry* word = mOrder[i];
    if (!word->start) continue;  // marked by an earlier call
    if (!kept) {
      kept = word;
      continue;
    }
    bool equal = word->length == kept->length;
    for (int k = word->length - 1; equal && k >= 0; --k) equal = word->start[k] == kept->start[k];
    if (equal)
      word->start = nullptr;
    else
      kept = word;
    if (i % 10 == 0) YieldPoint(nullptr);
  }
}
