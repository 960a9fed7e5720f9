// What the engine asks of its surface, read from the recording surface.
#include <gtest/gtest.h>

#include "lintrova/drawing/DrawTestSupport.h"
#include "lintrova/drawing/Drawengine.h"
#include "lintrova/drawing/RecordingSurface.h"

namespace {

class EngineRecordTest : public ::testing::Test {
 protected:
  // SetCanvas is given a plain pointer to the surface. Members are destroyed in reverse order, so
  // the engine goes before the surface and the view.
  void SetUp() override {
    engine.SetCanvas(&surface);
    view.Install(engine);
  }
  std::vector<TSurfaceOp>& Ops() { return surface.Ops; }
  // Each comparison adds 0 or 1, so a name that was not logged gives 0.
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
  // Each row gives a head style and the number of filled and open heads it must log. The line
  // itself is expected once whatever the style, even for 7 and -1.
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
  // Pixel y is 200 minus the drawing y here, so the base point below the line, at -10, comes out
  // at 210.
  EXPECT_EQ(Ops()[0].Points,
            (std::vector<TPoint>{{50, 210}, {100, 200}, {50, 190}}));
  EXPECT_EQ(Ops()[0].BrushColor, clRed);
  // Doubling the view doubles the head in pixels: it keeps 5 mm.
  view.Scale = 2;
  // Install is repeated to pass the new scale on. The head's length of 50 units then spans 100
  // pixels, from x 100 to 200.
  view.Install(engine);
  Ops().clear();
  engine.drawline(0, 0, 100, 0, clRed, 1, 0, rsRightSolid);
  EXPECT_EQ(Ops()[0].Points,
            (std::vector<TPoint>{{100, 220}, {200, 200}, {100, 180}}));
  // The brush is clear again by the last entry, so the head's red fill does not carry over to the
  // line.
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
  // Point 1 of a head is its tip, between the two base points; (0, 200) is the start of the
  // polyline in pixels.
  EXPECT_EQ(Ops()[1].Points[1], TPoint(0, 200));
  EXPECT_EQ(Ops()[2].Name, "Polyline");
  EXPECT_EQ(Ops()[2].PenStyle, psDash);
  EXPECT_EQ(Ops()[2].PenWidth, 2);
}

TEST_F(EngineRecordTest, ArcsAndEllipses) {
  // Form 3 logs nothing, not even an outline. The later calls add to the same Ops, so the open arc
  // is read from the back.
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
  // The centre 50 with radii 40 and 20 gives 10 to 90 across and 30 to 70 up.
  EXPECT_EQ(bounds, TRect(10, 70, 90, 30));  // drawing units, Top the larger y
  ASSERT_NE(region, nullptr);
  // The region is tested in pixels although the bounds are in drawing units: the centre's y of 50
  // is pixel 150.
  EXPECT_TRUE(region->Contains(50, 150));  // pixels
  EXPECT_FALSE(region->Contains(50, 100));
  DeleteRegion(region);

  Ops().clear();
  // Any turn, even by 1, switches from the ellipse call to a polygon, here with 401 points for 400
  // steps. So small an angle moves the bounds by no more than 1.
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
  // The same pointer must come back, and the region remains the caller's to delete.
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
  // The start and end come back in drawing units, while the logged points are pixels.
  EXPECT_EQ(s, TPoint(100, 0));
  EXPECT_EQ(e, TPoint(0, 100));
  EXPECT_EQ(bounds, TRect(0, 100, 100, 0));
  ASSERT_NE(region, nullptr);
  DeleteRegion(region);

  Ops().clear();
  engine.DrawEllipticArc(0, 0, 100, 100, 0, 0, 900, 400, clBlack, 1, 0, clRed,
                         0, 0, s, e, region, bounds);
  EXPECT_EQ(Ops()[0].Name, "Polyline");
  // The open arc encloses no area and yields no region.
  EXPECT_EQ(region, nullptr);
  Ops().clear();
  engine.DrawEllipticArc(0, 0, 100, 100, 0, 0, 900, 400, clBlack, 1, 0, clRed,
                         0, 4, s, e, region, bounds);
  EXPECT_TRUE(Ops().empty());
}

TEST_F(EngineRecordTest, SelectionMarks) {
  // Starting from the exclusive-or pen shows that the mark switches to the copy pen itself.
  engine.Canvas->SetPenMode(pmXor);
  engine.drawselectionpoint(10, 10, ptStar, 3, clLime);
  ASSERT_EQ(Ops().size(), 2u);
  // The centre is pixel (10, 190), so a size of 3 reaches from 7 to 13 and from 187 to 193.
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
  // Both flags start true, so the false values below must come from the call.
  bool rebuild = true, rotated = true;
  engine.DrawPicture({0, 100}, {100, 100}, {100, 0}, {0, 0}, clBlack, 1, -1, 0,
                     rebuild, &pic, mask, image, rotated);
  EXPECT_FALSE(rebuild);
  EXPECT_FALSE(rotated);
  EXPECT_EQ(image.Width(), 100);
  ASSERT_EQ(Ops().size(), 2u);
  EXPECT_EQ(Ops()[0].Name, "BlitCopy");
  // The four corners and the first again close the frame; pen style -1 falls back to solid.
  EXPECT_EQ(Ops()[1].Points.size(), 5u);
  EXPECT_EQ(Ops()[1].PenStyle, psSolid);

  Ops().clear();
  rebuild = true;
  // With the corners at the middles of the sides the picture is turned, which takes two blits,
  // mask then image, before the frame.
  engine.DrawPicture({0, 50}, {50, 100}, {100, 50}, {50, 0}, clBlack, 1, -1, 0,
                     rebuild, &pic, mask, image, rotated);
  EXPECT_TRUE(rotated);
  ASSERT_EQ(Ops().size(), 3u);
  EXPECT_EQ(Ops()[0].Name, "BlitAnd");
  EXPECT_EQ(Ops()[1].Name, "BlitPaint");

  // Too large to hold at this zoom: the frame only.
  Ops().clear();
  rebuild = true;
  // Each side becomes 1000 x 100 = 100000 pixels.
  view.Scale = 100;
  view.Install(engine);
  engine.DrawPicture({0, 1000}, {1000, 1000}, {1000, 0}, {0, 0}, clBlack, 1, -1,
                     0, rebuild, &pic, mask, image, rotated);
  ASSERT_EQ(Ops().size(), 1u);
  EXPECT_EQ(Ops()[0].Name, "Polyline");

  Ops().clear();
  // Without a picture not even the frame is drawn.
  engine.DrawPicture({0, 0}, {1, 0}, {1, 1}, {0, 1}, clBlack, 1, -1, 0, rebuild,
                     nullptr, mask, image, rotated);
  EXPECT_TRUE(Ops().empty());
}

}  // namespace
