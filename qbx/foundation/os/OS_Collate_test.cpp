#include "qbx/foundation/os/OS_Collate.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Orders both builds agree on; the POSIX collation approximates the
// system's, so accented letters are checked only where the rules are plain.
TEST(OS_Collate, OrdersLikeTheSystemForCommonCases) {
  const uint16_t kUS = 0x0409;
  struct Case {
    const char* a;
    const char* b;
    int expected;  // 1 less, 2 equal, 3 greater
  } cases[] = {
      {"abc", "abd", 1},
      {"Zebra", "apple", 3},  // case does not decide the letter order
      {"a", "A", 1},          // but lower comes before upper
      {"a", "\xE1", 1},       // a before a-acute
      {"\xE1", "b", 1},       // a-acute before b
      {"e", "\xC9", 1},       // the accent outweighs the case
      {"r\xE9sum\xE9", "resume", 3},
      {"coop", "co-op", 1},  // hyphen ignored, then the shorter first
      {"co-op", "cop", 1},
      {"9", "a", 1},  // digits before letters
      {" ", "0", 1},  // blank before digits
      {"", "a", 1},
      {"same", "same", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os::CollateCompare(kUS, c.a, int(std::strlen(c.a)), c.b,
                                 int(std::strlen(c.b))),
              c.expected)
        << c.a << " vs " << c.b;
  }
  // Counted texts: bytes past the lengths do not take part.
  EXPECT_EQ(os::CollateCompare(kUS, "abX", 2, "abY", 2), 2);
}

}  // namespace
