// FBL_WordList: the distinct words of a text, for the word index of string
// and text fields, which insert or delete one index key per distinct word.
//
// A word is a maximal run of the ASCII letters A-Z, a-z and digits 0-9;
// every other byte (bytes above 127 included) separates words. The words
// are not copied: entries point into the caller's text, which must stay
// unchanged and alive while the list is used. A word's length is kept in
// 8 bits, as index keys hold at most 255 bytes: a longer word is cut to
// its first 255 characters.
//
// The list owns its two arrays. Not copyable.
#pragma once

#include <cstdint>

#include "qbx/foundation/FBL_String.h"

class FBL_WordList {
 public:
  struct Entry {
    const char* start;  // null when the word repeats an earlier one
    uint8_t length;
  };

  // Takes every word of text longer than minLength characters (the index
  // passes 0: every word). A null text gives no words.
  FBL_WordList(const char* text, uint8_t minLength);
  ~FBL_WordList();
  FBL_WordList(const FBL_WordList&) = delete;
  FBL_WordList& operator=(const FBL_WordList&) = delete;

  // Sorts the order ascending with the field's compare function, called as
  // compare(startA, lengthA, startB, lengthB, collation). Runs the yield
  // point (without a task) after each exchange.
  void Sort(FBL_CompareFunc compare, uint16_t collation);
  // Walks the order and sets the start of every word equal byte for byte
  // (and in length) to the last word kept before it to null. The collation
  // is not used.
  void MarkDuplicates(uint16_t collation);

  // Number of words counted before splitting (the arrays' size).
  uint32_t Capacity() const { return capacity_; }
  // Number of words taken.
  uint32_t Count() const { return count_; }
  // Words in text order, 0-based.
  const Entry& At(uint32_t i) const { return entries_[i]; }
  // Words in sorted order after Sort (text order before), 0-based.
  const Entry& Ordered(uint32_t i) const { return *order_[i]; }

 private:
  uint32_t capacity_;
  uint32_t count_;
  Entry* entries_;
  Entry** order_;
};

// The name of the constructor in the index code.
inline FBL_WordList* SplitWords(const char* text, uint8_t minLength) {
  return new FBL_WordList(text, minLength);
}
