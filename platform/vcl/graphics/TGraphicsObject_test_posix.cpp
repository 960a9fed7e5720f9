#include "platform/vcl/graphics/TGraphicsObject.h"

#include <gtest/gtest.h>

namespace {

// The native build measures at 96 pixels per inch: the heights the
// recording surface and the drawing's tests have always seen.
TEST(Font, NativeFontsAreAt96PixelsPerInch) {
  TFont font;
  EXPECT_EQ(font.PixelsPerInch(), 96);
  EXPECT_EQ(font.Height(), -11);
  for (int points = 1; points <= 200; ++points) {
    font.SetSize(points);
    ASSERT_EQ(font.Height(), -(points * 96 + 36) / 72) << points;
  }
  // A height converts to the nearest size; a positive one (cell height with
  // leading) gives a negative size.
  const struct {
    int height, size;
  } kCases[] = {{-11, 8}, {-13, 10}, {-12, 9}, {-16, 12}, {-1, 1}, {13, -10}};
  for (const auto& c : kCases) {
    font.SetHeight(c.height);
    EXPECT_EQ(font.Height(), c.height);
    EXPECT_EQ(font.Size(), c.size) << c.height;
  }
}

}  // namespace
