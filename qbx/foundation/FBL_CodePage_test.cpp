/*
 * Pins a few known byte pairs, then sends all 256 values to Windows-1252 and back.
 */
#include "qbx/foundation/FBL_CodePage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CodePage, MacRomanAndWindowsTablesAreInversePermutations) {
  EXPECT_EQ(FBL_MacRomanToWindowsByte(0x8A), 0xE4);
  EXPECT_EQ(FBL_WindowsToMacRomanByte(0xE4), 0x8A);
  EXPECT_EQ(FBL_WindowsToMacRomanByte(0xE9), 0x8E);
  std::vector<bool> seen(256, false);
  for (int b = 0; b < 256; ++b) {
    const uint8_t w = FBL_MacRomanToWindowsByte(uint8_t(b));
    // No image may repeat, so 256 distinct results must fill the whole byte range.
    EXPECT_FALSE(seen[w]) << b;
    seen[w] = true;
    EXPECT_EQ(FBL_WindowsToMacRomanByte(w), b);
    if (b < 0x80) {
      EXPECT_EQ(w, b);
    }
  }
}

}  // namespace
