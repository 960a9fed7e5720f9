/*
 * Checks the word list from splitting through sorting to marking repeats. The tests turn a list
 * into plain strings with Words, in text order or in sorted order, and compare those with the
 * expected words. BinaryCompare serves as the byte order, while the local NoCase makes words
 * compare equal whose bytes differ.
 */
#include "qbx/foundation/FBL_WordList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The length is passed along because a word in the text has no terminator of its own. A null
// start, left by MarkDuplicates, shows up as "<dup>".
std::vector<std::string> Words(const FBL_WordList& list, bool sorted) {
  std::vector<std::string> words;
  for (uint32_t i = 0; i < list.Count(); ++i) {
    const FBL_WordList::Entry& e = sorted ? list.Ordered(i) : list.At(i);
    words.push_back(e.start ? std::string(e.start, e.length)
                            : std::string("<dup>"));
  }
  return words;
}

using W = std::vector<std::string>;

TEST(WordList, SplitsAtEveryNonWordByte) {
  struct Case {
    const char* text;
    W words;
  } cases[] = {
      {"   \t ", {}},
      {"", {}},
      {"abc", {"abc"}},
      {"Hello, hello world", {"Hello", "hello", "world"}},
      {"a1b2 c-d", {"a1b2", "c", "d"}},
      {"ab\xE9"
       "cd",
       {"ab", "cd"}},
      {"  lead and trail.  ", {"lead", "and", "trail"}},
  };
  for (const Case& c : cases) {
    FBL_WordList list(c.text, 0);
    EXPECT_EQ(Words(list, false), c.words) << c.text;
    // With a minimum of 0 no word is skipped, so the counted and the taken words agree.
    EXPECT_EQ(list.Capacity(), c.words.size()) << c.text;
  }
  FBL_WordList none(nullptr, 0);
  EXPECT_EQ(none.Count(), 0u);
}

TEST(WordList, TakesOnlyWordsLongerThanTheMinimum) {
  FBL_WordList list("a bb ccc dd e", 1);
  EXPECT_EQ(Words(list, false), (W{"bb", "ccc", "dd"}));
  // The capacity still includes "a" and "e", which are counted but not longer than 1.
  EXPECT_EQ(list.Capacity(), 5u);
}

// Case-insensitive byte order, standing in for a locale comparison.
int16_t NoCase(const char* a, uint16_t la, const char* b, uint16_t lb,
               uint16_t) {
  for (uint16_t i = 0; i < la && i < lb; ++i) {
    int ca = a[i] >= 'a' && a[i] <= 'z' ? a[i] - 32 : a[i];
    int cb = b[i] >= 'a' && b[i] <= 'z' ? b[i] - 32 : b[i];
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return la == lb ? 0 : (la < lb ? -1 : 1);
}

TEST(WordList, SortsAndMarksRepeatsByBytes) {
  FBL_WordList list("world Hello, hello world zebra apple world", 0);
  list.Sort(BinaryCompare, 0);
  // Capitals come first in byte order: 'H' is 72 and 'a' is 97.
  EXPECT_EQ(Words(list, true),
            (W{"Hello", "apple", "hello", "world", "world", "world", "zebra"}));
  list.MarkDuplicates(0);
  EXPECT_EQ(Words(list, true),
            (W{"Hello", "apple", "hello", "world", "<dup>", "<dup>", "zebra"}));
  list.MarkDuplicates(0);  // a second pass changes nothing
  EXPECT_EQ(Words(list, true),
            (W{"Hello", "apple", "hello", "world", "<dup>", "<dup>", "zebra"}));

  // Equal under the collation but not in bytes: both stay.
  FBL_WordList mixed("Hello, hello world", 0);
  mixed.Sort(NoCase, 0);
  mixed.MarkDuplicates(0);
  // Heap sort is not stable, so "Hello" and "hello" may come in either order; the checks below
  // only ask that neither is marked.
  W words = Words(mixed, true);
  EXPECT_EQ(words.size(), 3u);
  EXPECT_EQ(words[2], "world");
  EXPECT_NE(words[0], "<dup>");
  EXPECT_NE(words[1], "<dup>");

  FBL_WordList one("single", 0);
  one.Sort(BinaryCompare, 0);
  one.MarkDuplicates(0);
  EXPECT_EQ(Words(one, true), (W{"single"}));
}

TEST(WordList, SortsManyWords) {
  std::string text;
  for (int i = 0; i < 300; ++i) {
    text += 'w';
    // 7919 leaves 119 modulo 300, which shares no factor with 300, so the numbers run 0, 119, 238,
    // 57 and so on and hit each of 0 to 299 once, out of order.
    text += std::to_string((i * 7919) % 300);
    text += ' ';
  }
  FBL_WordList list(text.c_str(), 0);
  ASSERT_EQ(list.Count(), 300u);
  list.Sort(BinaryCompare, 0);
  for (uint32_t i = 1; i < list.Count(); ++i) {
    const auto& a = list.Ordered(i - 1);
    const auto& b = list.Ordered(i);
    EXPECT_LE(BinaryCompare(a.start, a.length, b.start, b.length, 0), 0);
  }
}

// A word of 256 or more characters keeps 255 of them (the length is 8 bits
// wide); the next word still starts after the whole run.
TEST(WordList, ClampsLongWordsTo255) {
  std::string text = std::string(256, 'a') + " b " + std::string(600, 'c');
  FBL_WordList list(text.c_str(), 0);
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.At(0).length, 255);
  EXPECT_EQ(list.At(1).length, 1);
  EXPECT_EQ(list.At(1).start[0], 'b');
  EXPECT_EQ(list.At(2).length, 255);

  // Two long words that differ only after the 255th character count as the
  // same key.
  std::string same = std::string(300, 'x') + "1 " + std::string(300, 'x') + "2";
  FBL_WordList keys(same.c_str(), 0);
  keys.Sort(BinaryCompare, 0);
  keys.MarkDuplicates(0);
  // The "1" and "2" stand at index 300, past the cut, so both entries hold 255 times 'x'.
  EXPECT_EQ(keys.Ordered(1).start, nullptr);
}

}  // namespace
