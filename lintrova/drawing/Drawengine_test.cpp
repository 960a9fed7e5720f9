/*
 * Checks the engine's geometry, its image handling and the calls it makes on its surface. The
 * arrow, style and picture tests call functions directly and compare what comes back. The fixture
 * tests join a recording surface, a test view and an engine: a draw call is scaled by the view and
 * ends as entries in the surface's Ops, which the test reads by position or counts by name. Ops
 * grows until it is cleared, and a new view scale is followed by another Install.
 */
#include "lintrova/drawing/Drawengine.h"

#include <gtest/gtest.h>

#include "lintrova/drawing/DrawTestSupport.h"
#include "lintrova/drawing/RecordingSurface.h"

namespace {

// The expected points lie 50 back from the tip and 10 to each side, rounded. For the tip (100,
// 100) the foot is (64.6, 64.6), as 50 along the diagonal is 35.4 each way; the sides add and take
// 7.07, giving (71.7, 57.6) and (57.6, 71.7), so (72, 58) and (58, 72).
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
  // With both ends equal there is no direction to build a head on, so the call reports false.
  TPoint b1, b2;
  EXPECT_FALSE(TLVDrawEngine::ArrowBase(5, 5, 5, 5, b1, b2));
}

// The last valid index and the values just outside are tried: 6 is still a pen style and 7 is not,
// 7 is still a brush style and 8 is not, and -1 misses in both.
TEST(StyleTableTest, OutOfRangeStylesDrawSolidAndClear) {
  EXPECT_EQ(PenStyleOf(1), psDash);
  EXPECT_EQ(PenStyleOf(6), psInsideFrame);
  EXPECT_EQ(PenStyleOf(-1), psSolid);
  EXPECT_EQ(PenStyleOf(7), psSolid);
  EXPECT_EQ(BrushStyleOf(7), bsDiagCross);
  EXPECT_EQ(BrushStyleOf(-1), bsClear);
  EXPECT_EQ(BrushStyleOf(8), bsClear);
}

// Each quadrant has its own colour, so single pixels tell which way an image was turned, flipped
// or stretched.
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
  // The source's top right corner lands top left, its bottom right corner beside it, and its top
  // left corner goes to the bottom left.
  EXPECT_EQ(dst.Pixel(0, 0), 0x0000FFu);
  EXPECT_EQ(dst.Pixel(1, 0), 0x000080u);
  EXPECT_EQ(dst.Pixel(0, 3), 0xFF0000u);

  TPixelImage img;
  // Horizontal top edge: not rotated, just stretched to 8 x 4.
  EXPECT_FALSE(
      TLVDrawEngine::MakeBitmap({0, 0}, {8, 0}, {8, 4}, {0, 4}, src, img));
  // Each source pixel covers 2 x 2 here, so (7, 0) shows source pixel (3, 0), bright blue, and (0,
  // 3) shows (0, 1), dark red.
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
  // Black inside and white outside suits the and-blit of a turned picture: white leaves the page
  // as it is, black clears the place the image is then painted into.
  EXPECT_EQ(mask.Pixel(5, 5), 0u);         // inside the diamond
  EXPECT_EQ(mask.Pixel(0, 0), 0xFFFFFFu);  // a corner outside it
}

TEST(PictureTest, HugeImagesAreRefused) {
  TPixelImage img;
  EXPECT_FALSE(img.SetSize(100000, 100000));
  EXPECT_TRUE(img.Empty());
  TPixelImage src = Quadrants();
  // False is also the answer for a picture that is only stretched, as this level top edge would
  // be, so the Empty check is what shows the refusal.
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

  // The flips add up: the first brings the top right corner to (0, 0), the second then the bottom
  // right one.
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
  // Palette entries are stored blue, green, red, so 00 00 FF is red. Index 1 comes first in the
  // row, hence green on the left.
  EXPECT_EQ(p.Pixel(0, 0), 0x00FF00u);
  EXPECT_EQ(p.Pixel(1, 0), 0xFF0000u);

  std::vector<std::uint8_t> truncated(pal.begin(), pal.end() - 4);
  EXPECT_THROW(p.LoadFromBytes(truncated), EInvalidGraphic);
  std::vector<std::uint8_t> huge = pal;
  // Bytes 18 to 21 hold the width, low byte first, which becomes 0x7FFFFFFF with the rest of the
  // file unchanged.
  huge[18] = 0xFF, huge[19] = 0xFF, huge[20] = 0xFF, huge[21] = 0x7F;
  EXPECT_THROW(p.LoadFromBytes(huge), EInvalidGraphic);
  EXPECT_THROW(p.LoadFromBytes({'B', 'M'}), EInvalidGraphic);
  EXPECT_THROW(p.LoadFromFile("no such file.bmp"), EFOpenError);
}

// What the engine asks of its surface, read from the recording surface.
class EngineRecordTest : public ::testing::Test {
 protected:
  // The engine is declared after the surface and the view, so it is destroyed first and its canvas
  // outlives it.
  void SetUp() override {
    engine.SetCanvas(&surface);
    view.Install(engine);
  }
  std::vector<TSurfaceOp>& Ops() { return surface.Ops; }
  int Count(const char* name) {
    int n = 0;
    for (const TSurfaceOp& op : Ops()) n += op.Name == name;
    return n;
  }
  TRecordingSurface surface;
  TTestView view;
  TLVDrawEngine engine;
};

TEST_F(EngineRecordTest, LineHeads) {
  // Solid heads are expected as polygons and light ones as polylines, one or two by style; 7 and
  // -1 are outside the styles and leave the plain line.
  struct Case {
    int rowStyle, polygons, polylines;
  } cases[] = {{rsNone, 0, 0},      {rsRightSolid, 1, 0}, {rsBothSolid, 2, 0},
               {rsLeftLight, 0, 1}, {rsBothLight, 0, 2},  {7, 0, 0},
               {-1, 0, 0}};
  for (const Case& c : cases) {
    Ops().clear();
    engine.drawline(0, 0, 100, 0, clRed, 1, 0, c.rowStyle);
    EXPECT_EQ(Count("Polygon"), c.polygons) << c.rowStyle;
    EXPECT_EQ(Count("Polyline"), c.polylines) << c.rowStyle;
    EXPECT_EQ(Count("Line"), 1);
  }
  Ops().clear();
  engine.drawline(0, 0, 100, 0, clRed, 1, 0, rsRightSolid);
  // The head at the end point, converted: base (50,-10), tip, base (50,10).
  ASSERT_EQ(Ops()[0].Name, "Polygon");
  // At scale 1 the view maps y to 200 - y, so (50, -10) becomes (50, 210) and the tip (100, 200).
  EXPECT_EQ(Ops()[0].Points,
            (std::vector<TPoint>{{50, 210}, {100, 200}, {50, 190}}));
  EXPECT_EQ(Ops()[0].BrushColor, clRed);
  // Doubling the view doubles the head in pixels: it keeps 5 mm.
  view.Scale = 2;
  // The view is installed again after Scale changes. Now x doubles and y maps to 200 - 2y, so (50,
  // -10) becomes (100, 220).
  view.Install(engine);
  Ops().clear();
  engine.drawline(0, 0, 100, 0, clRed, 1, 0, rsRightSolid);
  EXPECT_EQ(Ops()[0].Points,
            (std::vector<TPoint>{{100, 220}, {200, 200}, {100, 180}}));
  EXPECT_EQ(Ops().back().BrushStyle, bsClear);
  // A zero-length line draws no head.
  Ops().clear();
  engine.drawline(5, 5, 5, 5, clRed, 1, 0, rsBothSolid);
  EXPECT_EQ(Count("Polygon"), 0);
  EXPECT_EQ(Count("Line"), 1);
}

TEST_F(EngineRecordTest, PolylineHeadsAtBothEnds) {
  TPoint pts[] = {{0, 0}, {100, 0}, {100, 100}};
  engine.drawpolyline(pts, 3, clBlue, 2, 1, rsBothSolid);
  ASSERT_EQ(Count("Polygon"), 2);
  // The end head first: its tip is the last point.
  EXPECT_EQ(Ops()[0].Points[1], TPoint(100, 100));
  // The first point (0, 0) is pixel (0, 200), so this is the start head; the polyline itself
  // follows both heads.
  EXPECT_EQ(Ops()[1].Points[1], TPoint(0, 200));
  EXPECT_EQ(Ops()[2].Name, "Polyline");
  EXPECT_EQ(Ops()[2].PenStyle, psDash);
  EXPECT_EQ(Ops()[2].PenWidth, 2);
}

TEST_F(EngineRecordTest, ArcsAndEllipses) {
  // The last argument picks the form: 3 draws nothing, 1 a pie and 0 an open arc.
  engine.drawarc(0, 100, 100, 0, 100, 50, 50, 100, clBlack, 1, 0, clRed, 0, 3);
  EXPECT_TRUE(Ops().empty());
  engine.drawarc(0, 100, 100, 0, 100, 50, 50, 100, clBlack, 1, 0, clRed, 0, 1);
  EXPECT_EQ(Count("Pie"), 1);
  engine.drawarc(0, 100, 100, 0, 100, 50, 50, 100, clBlack, 1, 0, clRed, 0, 0);
  EXPECT_EQ(Ops().back().Name, "Arc");
  EXPECT_EQ(Ops().back().BrushStyle, bsClear);

  TDrawRegion* region = nullptr;
  TRect bounds;
  Ops().clear();
  engine.drawellipse(50, 50, 40, 20, 0, 400, clBlack, 1, 0, clRed, 0, region,
                     bounds);
  ASSERT_EQ(Ops().size(), 1u);
  EXPECT_EQ(Ops()[0].Name, "Ellipse");
  EXPECT_EQ(bounds, TRect(10, 70, 90, 30));  // drawing units, Top the larger y
  ASSERT_NE(region, nullptr);
  // The centre (50, 50) is pixel (50, 150); pixel (50, 100) stands for y 100, above the top at 70.
  EXPECT_TRUE(region->Contains(50, 150));  // pixels
  EXPECT_FALSE(region->Contains(50, 100));
  DeleteRegion(region);

  Ops().clear();
  engine.drawellipse(50, 50, 40, 20, 1, 400, clBlack, 1, 0, clRed, 0, region,
                     bounds);
  ASSERT_EQ(Ops().size(), 1u);
  EXPECT_EQ(Ops()[0].Name, "Polygon");
  EXPECT_EQ(Ops()[0].Points.size(), 401u);
  EXPECT_NEAR(bounds.Left, 10, 1);
  EXPECT_NEAR(bounds.Top, 70, 1);
  DeleteRegion(region);

  // A region handed in is kept.
  region = TDrawRegion::CreateEllipse(0, 0, 1, 1);
  TDrawRegion* given = region;
  engine.drawellipse(50, 50, 40, 20, 900, 400, clBlack, 1, 0, clRed, 0, region,
                     bounds);
  EXPECT_EQ(region, given);
  DeleteRegion(region);
}

TEST_F(EngineRecordTest, EllipticArcStyles) {
  TDrawRegion* region = nullptr;
  TRect bounds;
  TPoint s, e;
  // A quarter of a circle of radius 100 from parameter 0 counter-clockwise.
  engine.DrawEllipticArc(0, 0, 100, 100, 0, 0, 900, 400, clBlack, 1, 0, clRed,
                         0, 1, s, e, region, bounds);
  ASSERT_EQ(Ops().size(), 1u);
  EXPECT_EQ(Ops()[0].Name, "Polygon");
  ASSERT_EQ(Ops()[0].Points.size(), 401u);
  EXPECT_EQ(Ops()[0].Points.back(), TPoint(0, 200));  // the centre closes it
  EXPECT_EQ(s, TPoint(100, 0));
  EXPECT_EQ(e, TPoint(0, 100));
  EXPECT_EQ(bounds, TRect(0, 100, 100, 0));
  ASSERT_NE(region, nullptr);
  DeleteRegion(region);

  Ops().clear();
  engine.DrawEllipticArc(0, 0, 100, 100, 0, 0, 900, 400, clBlack, 1, 0, clRed,
                         0, 0, s, e, region, bounds);
  EXPECT_EQ(Ops()[0].Name, "Polyline");
  EXPECT_EQ(region, nullptr);
  Ops().clear();
  engine.DrawEllipticArc(0, 0, 100, 100, 0, 0, 900, 400, clBlack, 1, 0, clRed,
                         0, 4, s, e, region, bounds);
  EXPECT_TRUE(Ops().empty());
}

TEST_F(EngineRecordTest, SelectionMarks) {
  engine.Canvas->SetPenMode(pmXor);
  engine.drawselectionpoint(10, 10, ptStar, 3, clLime);
  ASSERT_EQ(Ops().size(), 2u);
  // (10, 10) is pixel (10, 190), and 3 to each side gives 7 to 13 and 187 to 193; the star is that
  // square's two diagonals.
  EXPECT_EQ(Ops()[0].Points, (std::vector<TPoint>{{7, 187}, {13, 193}}));
  EXPECT_EQ(Ops()[1].Points, (std::vector<TPoint>{{13, 187}, {7, 193}}));
  EXPECT_EQ(Ops()[0].PenMode, pmCopy);
  Ops().clear();
  engine.drawselectionpoint(10, 10, ptRect, 3, clLime);
  EXPECT_EQ(Ops()[0].Points, (std::vector<TPoint>{{7, 187}, {13, 193}}));
}

TEST_F(EngineRecordTest, PicturesBlitTheirCacheAndFrame) {
  TPixelImage pic;
  pic.SetSize(10, 10, 0x00FF00);
  TPixelImage mask, image;
  bool rebuild = true, rotated = true;
  engine.DrawPicture({0, 100}, {100, 100}, {100, 0}, {0, 0}, clBlack, 1, -1, 0,
                     rebuild, &pic, mask, image, rotated);
  EXPECT_FALSE(rebuild);
  EXPECT_FALSE(rotated);
  EXPECT_EQ(image.Width(), 100);
  ASSERT_EQ(Ops().size(), 2u);
  EXPECT_EQ(Ops()[0].Name, "BlitCopy");
  EXPECT_EQ(Ops()[1].Points.size(), 5u);
  EXPECT_EQ(Ops()[1].PenStyle, psSolid);

  Ops().clear();
  rebuild = true;
  // The slanted top edge makes this a turned picture: the mask is blitted first to clear its
  // place, then the image is painted in, and the frame comes last.
  engine.DrawPicture({0, 50}, {50, 100}, {100, 50}, {50, 0}, clBlack, 1, -1, 0,
                     rebuild, &pic, mask, image, rotated);
  EXPECT_TRUE(rotated);
  ASSERT_EQ(Ops().size(), 3u);
  EXPECT_EQ(Ops()[0].Name, "BlitAnd");
  EXPECT_EQ(Ops()[1].Name, "BlitPaint");

  // Too large to hold at this zoom: the frame only.
  Ops().clear();
  rebuild = true;
  // 1000 units at scale 100 make each side 100000 pixels.
  view.Scale = 100;
  view.Install(engine);
  engine.DrawPicture({0, 1000}, {1000, 1000}, {1000, 0}, {0, 0}, clBlack, 1, -1,
                     0, rebuild, &pic, mask, image, rotated);
  ASSERT_EQ(Ops().size(), 1u);
  EXPECT_EQ(Ops()[0].Name, "Polyline");

  Ops().clear();
  engine.DrawPicture({0, 0}, {1, 0}, {1, 1}, {0, 1}, clBlack, 1, -1, 0, rebuild,
                     nullptr, mask, image, rotated);
  EXPECT_TRUE(Ops().empty());
}

}  // namespace
