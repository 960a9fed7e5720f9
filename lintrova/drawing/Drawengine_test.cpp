#include "lintrova/drawing/Drawengine.h"

#include <gtest/gtest.h>

namespace {

TEST(ArrowHeadTest, BasePointsByDirection) {
  struct Case {
    TPoint from, tip, b1, b2;
  } cases[] = {
      {{0, 0}, {100, 0}, {50, -10}, {50, 10}},
      {{100, 0}, {0, 0}, {50, -10}, {50, 10}},
      {{0, 0}, {0, 100}, {-10, 50}, {10, 50}},
      {{0, 100}, {0, 0}, {-10, 50}, {10, 50}},
      // 45 degrees up-right: the left pair turned back by 45 about the tip.
      {{0, 0}, {100, 100}, {72, 58}, {58, 72}},
      {{100, 100}, {0, 0}, {42, 28}, {28, 42}},
  };
  for (const Case& c : cases) {
    TPoint b1, b2;
    ASSERT_TRUE(
        TLVDrawEngine::ArrowBase(c.from.X, c.from.Y, c.tip.X, c.tip.Y, b1, b2));
    EXPECT_EQ(b1, c.b1) << c.tip.X << "," << c.tip.Y;
    EXPECT_EQ(b2, c.b2) << c.tip.X << "," << c.tip.Y;
    // Length 50 from the tip along the line, 10 to either side.
    EXPECT_NEAR(static_cast<double>(Distance(b1, c.tip)),
                static_cast<double>(Distance({0, 0}, {50, 10})), 1.5);
  }
  TPoint b1, b2;
  EXPECT_FALSE(TLVDrawEngine::ArrowBase(5, 5, 5, 5, b1, b2));
}

TEST(StyleTableTest, OutOfRangeStylesDrawSolidAndClear) {
  EXPECT_EQ(PenStyleOf(1), psDash);
  EXPECT_EQ(PenStyleOf(6), psInsideFrame);
  EXPECT_EQ(PenStyleOf(-1), psSolid);
  EXPECT_EQ(PenStyleOf(7), psSolid);
  EXPECT_EQ(BrushStyleOf(7), bsDiagCross);
  EXPECT_EQ(BrushStyleOf(-1), bsClear);
  EXPECT_EQ(BrushStyleOf(8), bsClear);
}

TPixelImage Quadrants() {
  // 4 x 2: left half red, right half blue, top row brighter.
  TPixelImage img;
  img.SetSize(4, 2);
  for (int x = 0; x < 4; ++x) {
    img.SetPixel(x, 0, x < 2 ? 0xFF0000 : 0x0000FF);
    img.SetPixel(x, 1, x < 2 ? 0x800000 : 0x000080);
  }
  return img;
}

TEST(PictureTest, RotateStretchAndMask) {
  TPixelImage src = Quadrants();
  TPixelImage dst;
  // A quarter turn counter-clockwise: 2 x 4, the right half comes on top.
  TLVDrawEngine::RotateBitmap(src, dst, 3.14159265358979 / 2);
  ASSERT_EQ(dst.Width(), 2);
  ASSERT_EQ(dst.Height(), 4);
  EXPECT_EQ(dst.Pixel(0, 0), 0x0000FFu);
  EXPECT_EQ(dst.Pixel(1, 0), 0x000080u);
  EXPECT_EQ(dst.Pixel(0, 3), 0xFF0000u);

  TPixelImage img;
  // Horizontal top edge: not rotated, just stretched to 8 x 4.
  EXPECT_FALSE(
      TLVDrawEngine::MakeBitmap({0, 0}, {8, 0}, {8, 4}, {0, 4}, src, img));
  EXPECT_EQ(img.Width(), 8);
  EXPECT_EQ(img.Height(), 4);
  EXPECT_EQ(img.Pixel(7, 0), 0x0000FFu);
  EXPECT_EQ(img.Pixel(0, 3), 0x800000u);
  // Top edge going up the screen: rotated.
  EXPECT_TRUE(
      TLVDrawEngine::MakeBitmap({0, 8}, {0, 0}, {4, 0}, {4, 8}, src, img));

  TPixelImage mask;
  TLVDrawEngine::MakeMask({5, 0}, {10, 5}, {5, 10}, {0, 5}, mask);
  ASSERT_EQ(mask.Width(), 10);
  EXPECT_EQ(mask.Pixel(5, 5), 0u);         // inside the diamond
  EXPECT_EQ(mask.Pixel(0, 0), 0xFFFFFFu);  // a corner outside it
}

TEST(PictureTest, HugeImagesAreRefused) {
  TPixelImage img;
  EXPECT_FALSE(img.SetSize(100000, 100000));
  EXPECT_TRUE(img.Empty());
  TPixelImage src = Quadrants();
  EXPECT_FALSE(TLVDrawEngine::MakeBitmap({0, 0}, {60000, 0}, {60000, 60000},
                                         {0, 60000}, src, img));
  EXPECT_TRUE(img.Empty());
}

TEST(PictureTest, BitmapFilesRoundTripAndBadOnesAreRefused) {
  TPixelImage src = Quadrants();
  src.SaveToFile("quadrants.bmp");
  TPixelImage back;
  back.LoadFromFile("quadrants.bmp");
  ASSERT_EQ(back.Width(), 4);
  ASSERT_EQ(back.Height(), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(back.Pixel(x, y), src.Pixel(x, y));

  back.FlipHorz();
  EXPECT_EQ(back.Pixel(0, 0), 0x0000FFu);
  back.FlipVert();
  EXPECT_EQ(back.Pixel(0, 0), 0x000080u);

  // 8-bit palette file, 2 x 1, top-down: header, two palette entries, one
  // row of indices 1, 0 padded to 4 bytes.
  std::vector<std::uint8_t>
      pal = {'B',  'M',  0,    0,    0,    0,    0,    0,
             0,    0,    62,   0,    0,    0,  // file header
             40,   0,    0,    0,    2,    0,    0,    0,
             0xFF, 0xFF, 0xFF, 0xFF,  // size, w 2, h -1
             1,    0,    8,    0,    0,    0,    0,    0,
             0,    0,    0,    0,    0,    0,    0,    0,  // planes, 8 bits
             0,    0,    0,    0,    2,    0,    0,    0,
             0,    0,    0,    0,                          // 2 colours used
             0x00, 0x00, 0xFF, 0,    0x00, 0xFF, 0x00, 0,  // red, green
             1,    0,    0,    0};
  TPixelImage p;
  p.LoadFromBytes(pal);
  EXPECT_EQ(p.Pixel(0, 0), 0x00FF00u);
  EXPECT_EQ(p.Pixel(1, 0), 0xFF0000u);

  std::vector<std::uint8_t> truncated(pal.begin(), pal.end() - 4);
  EXPECT_THROW(p.LoadFromBytes(truncated), EInvalidGraphic);
  std::vector<std::uint8_t> huge = pal;
  huge[18] = 0xFF, huge[19] = 0xFF, huge[20] = 0xFF, huge[21] = 0x7F;
  EXPECT_THROW(p.LoadFromBytes(huge), EInvalidGraphic);
  EXPECT_THROW(p.LoadFromBytes({'B', 'M'}), EInvalidGraphic);
  EXPECT_THROW(p.LoadFromFile("no such file.bmp"), EFOpenError);
}

}  // namespace
