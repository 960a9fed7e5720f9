/*
 * Splits a text into words, sorts them and marks repeats without copying any characters.
 * CountWords first sizes the two arrays, then the constructor records where each accepted word
 * starts and how long it is. Sort moves only the pointers in order_, so entries_ stays in text
 * order. MarkDuplicates compares each word with the last one kept, so it relies on Sort having
 * brought equal words together.
 */
#include "qbx/foundation/FBL_WordList.h"

#include "qbx/foundation/FBL_Thread.h"

namespace {

bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9');
}

// A later word is counted only once its first character is found, so trailing separators add
// nothing: "a, b " gives 2.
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
    : capacity_(text ? CountWords(text) : 0),
      count_(0),
      entries_(nullptr),
      order_(nullptr) {
  if (capacity_ == 0) return;
  entries_ = new Entry[capacity_];
  order_ = new Entry*[capacity_];
  const char* p = text;
  while (count_ < capacity_) {
    while (*p && !IsWordChar(*p)) ++p;
    // Skipped short words leave count_ below capacity_, and then the end of the text is what stops
    // the loop.
    if (!*p) break;
    const char* start = p;
    while (IsWordChar(*p)) ++p;
    size_t length = static_cast<size_t>(p - start);
    if (length > 255) length = 255;
    if (length > minLength) {
      entries_[count_].start = start;
      entries_[count_].length = static_cast<uint8_t>(length);
      order_[count_] = &entries_[count_];
      ++count_;
    }
  }
}

FBL_WordList::~FBL_WordList() {
  delete[] entries_;
  delete[] order_;
}

// Call this before MarkDuplicates, which nulls start pointers that compare would be given.
void FBL_WordList::Sort(FBL_CompareFunc compare, uint16_t collation) {
  if (count_ < 2 || !compare) return;
  auto less = [&](Entry* a, Entry* b) {
    return compare(a->start, a->length, b->start, b->length, collation) < 0;
  };
  auto exchange = [&](uint32_t i, uint32_t j) {
    Entry* t = order_[i];
    order_[i] = order_[j];
    order_[j] = t;
    YieldPoint(nullptr);
  };
  // Sift the entry at root down the heap of the first n entries.
  auto siftDown = [&](uint32_t root, uint32_t n) {
    for (;;) {
      uint32_t child = 2 * root + 1;
      if (child >= n) return;
      if (child + 1 < n && less(order_[child], order_[child + 1])) ++child;
      if (!less(order_[root], order_[child])) return;
      exchange(root, child);
      root = child;
    }
  };
  // Heap building starts at the last parent: 7 entries sift 2, 1, 0.
  for (uint32_t i = count_ / 2; i-- > 0;) siftDown(i, count_);
  // Each round puts the largest remaining entry at n and shrinks the heap to n entries.
  for (uint32_t n = count_ - 1; n > 0; --n) {
    exchange(0, n);
    siftDown(0, n);
  }
}

void FBL_WordList::MarkDuplicates(uint16_t) {
  const Entry* kept = nullptr;
  for (uint32_t i = 0; i < count_; ++i) {
    Entry* word = order_[i];
    if (!word->start) continue;  // marked by an earlier call
    if (!kept) {
      kept = word;
      continue;
    }
    bool equal = word->length == kept->length;
    // Sorted neighbours often share a prefix, so going backwards can meet a difference sooner.
    for (int k = word->length - 1; equal && k >= 0; --k)
      equal = word->start[k] == kept->start[k];
    if (equal)
      word->start = nullptr;
    else
      kept = word;
    if (i % 10 == 0) YieldPoint(nullptr);
  }
}
