// Hit tests, bounds, handles and transforms of the figure classes.
#include <gtest/gtest.h>

#include "lintrova/drawing/DrawTestSupport.h"
#include "lintrova/drawing/Figures.h"
#include "lintrova/drawing/TLayer.h"

namespace {

// Builds figures through a TLayer, takes them from the returned block and checks hit tests,
// bounds, handles and transforms against coordinates worked out by hand. The tests share one
// fixture setup: SetUp installs the view in the engine and gives the layer a pointer to that
// engine. Most filled shapes are drawn before they are probed, because a hit inside them depends
// on the last draw. Hit points are given in layer coordinates, while a figure's own points and
// bounds are relative to its block.
class FigureGeometryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.PageHeight = 2000;
    view.Install(engine);
    layer.Engine = &engine;
  }
  // The block must hold at least one figure. The pointer is borrowed, so callers do not delete it.
  TFigure* Only(TBlockObj* b) { return b->Figures[0]; }
  struct Hit {
    int x, y;
    bool hit;
  };
  // Uses EXPECT, not ASSERT, so one wrong probe does not hide the others; the message names the
  // shape and the point.
  void ExpectHits(TFigure* f, std::initializer_list<Hit> hits,
                  const char* what) {
    for (const Hit& h : hits)
      EXPECT_EQ(f->isPointIn(h.x, h.y), h.hit)
          << what << " at " << h.x << "," << h.y;
  }
  // Declared before the engine and the layer, so it is destroyed after both.
  TTestView view;
  TLVDrawEngine engine;
  TLayer layer{"Base Layer"};
};

TEST_F(FigureGeometryTest, StraightFigureHits) {
  TFigure* line = Only(layer.Line(100, 100, 200, 100, 1, 0, 0, 0));
  ExpectHits(line, {{150, 100, true}, {150, 101, false}, {201, 100, false}},
             "line");

  TFigure* vertex = Only(layer.Vertex(50, 50));
  // The mark reaches 2 units from (50, 50) on each axis: (52, 48) hits, while an offset of 3
  // misses.
  ExpectHits(vertex, {{52, 48, true}, {53, 50, false}, {50, 47, false}},
             "vertex");

  TPoint tri[] = {{0, 0}, {100, 0}, {50, 100}};
  TFigure* filled = Only(layer.Polygon(tri, 3, 1, 0, 0, 0, 0xFF));
  // Never drawn: only the edges.
  ExpectHits(filled, {{50, 0, true}, {50, 30, false}}, "undrawn polygon");
  // The draw makes the inside hittable: (50, 30) missed just before it and hits just after.
  filled->draw(engine);
  ExpectHits(filled, {{50, 30, true}, {50, 0, true}, {5, 90, false}},
             "filled polygon");
  TFigure* clear = Only(layer.Polygon(tri, 3, 1, 0, 0, 1, 0xFF));
  clear->draw(engine);
  // Brush style 1 leaves the inside open even after a draw. (75, 50) is the middle of the edge
  // from (100, 0) to (50, 100).
  ExpectHits(clear, {{50, 30, false}, {100, 0, true}, {75, 50, true}},
             "clear polygon");

  TFigure* rect = Only(layer.Rectangle(0, 0, 100, -50, 1, 0, 0, 0, 0));
  rect->draw(engine);
  ExpectHits(rect, {{50, -25, true}, {100, -10, true}, {150, -25, false}},
             "rectangle");

  // Controls far out: the curve passes near (50, 75), not near them.
  TFigure* bez = Only(layer.Bezier(0, 0, 0, 100, 100, 100, 100, 0, 1, 0, 0));
  // At the curve's middle y = (0 + 3*100 + 3*100 + 0) / 8 = 75 and x = (0 + 0 + 300 + 100) / 8 =
  // 50. The probe 6 units below it misses.
  ExpectHits(bez, {{50, 75, true}, {0, 100, false}, {50, 69, false}}, "bezier");
  int maxX = 0, maxY = 0, minX = 0, minY = 0;
  bez->getbounds(maxX, maxY, minX, minY);
  // The bounds follow the curve and not its control points, which would give 100.
  EXPECT_EQ(maxY, 75);
  EXPECT_EQ(minY, 0);
  EXPECT_EQ(maxX, 100);
  EXPECT_EQ(minX, 0);
}

TEST_F(FigureGeometryTest, CurvedFigureHits) {
  // The ring has some slack: 3 units inside the radius hits, 6 units to either side misses.
  TFigure* circle = Only(layer.Circle(0, 0, 100, 1, 0, 0, 1, 0));
  circle->draw(engine);
  ExpectHits(circle,
             {{100, 0, true},
              {0, -97, true},
              {0, 94, false},
              {0, 0, false},
              {0, 106, false}},
             "clear circle");
  TFigure* filledCircle = Only(layer.Circle(1000, 0, 100, 1, 0, 0, 0, 0));
  filledCircle->draw(engine);
  ExpectHits(filledCircle, {{1000, 0, true}, {1000, 150, false}},
             "filled circle");
  // 3.3 m from the centre: squares beyond 32 bits.
  TFigure* huge = Only(layer.Circle(0, 0, 33000, 1, 0, 0, 1, 0));
  // (23335, 23335) is about 33000.7 from the centre, so it counts as on the ring. The circle is
  // not drawn first, so the ring needs no draw.
  ExpectHits(huge, {{33000, 0, true}, {23335, 23335, true}, {0, 0, false}},
             "large circle");

  TFigure* ellipse =
      Only(layer.Ellipse3P(500, 500, 600, 500, 500, 550, 1, 0, 0, 0, 0));
  // Must come before the axis checks: this constructor gets only points, and the draw derives ALen
  // = 600 - 500 and BLen = 550 - 500.
  ellipse->draw(engine);
  auto* e = static_cast<TEllipse*>(ellipse);
  EXPECT_EQ(e->ALen, 100);
  EXPECT_EQ(e->BLen, 50);
  EXPECT_EQ(e->Angle, 0);
  ExpectHits(
      ellipse,
      {{500, 500, true}, {600, 500, true}, {500, 549, true}, {500, 600, false}},
      "filled ellipse");
  // Changed without a new draw: the hit test goes by the current brush style, so the centre stops
  // hitting at once while the ring still does.
  e->BrushStyle = 1;
  ExpectHits(ellipse, {{500, 500, false}, {400, 500, true}}, "clear ellipse");

  // First axis pointing up: a quarter turn counter-clockwise.
  TFigure* upright = Only(layer.Ellipse3P(0, 0, 0, 100, -50, 0, 1, 0, 0, 1, 0));
  upright->draw(engine);
  // Angles are tenths of a degree and positive clockwise, so an axis pointing up is -900.
  EXPECT_EQ(static_cast<TEllipse*>(upright)->Angle, -900);
  ExpectHits(upright, {{0, 100, true}, {-50, 0, true}, {100, 0, false}},
             "rotated ellipse");

  // Rotated ellipse made from its axes: the ring follows the rotation.
  TFigure* turned = Only(layer.Ellipse(0, 0, 100, 40, 450, 1, 0, 0, 1, 0));
  turned->draw(engine);
  // 450 turns the first axis 45 degrees clockwise, and its end lands on (100 * 0.707, -100 *
  // 0.707), rounded to (71, -71).
  ExpectHits(turned, {{71, -71, true}, {100, 0, false}}, "turned ellipse");
}

TEST_F(FigureGeometryTest, ArcsHitsAndBounds) {
  // Quarter circle counter-clockwise from (100,0) to (0,100).
  struct Case {
    // 0 is the open arc, 1 the pie, 2 the chord. The chord runs along x + y = 100, so (60, 60)
    // lies in the segment, (50, 50) on the chord and (20, 20) on the centre's side of it, which
    // misses.
    int style;
    std::initializer_list<Hit> hits;
  } cases[] = {
      {0, {{99, 10, true}, {71, 71, true}, {-71, -71, false}, {30, 30, false}}},
      {1, {{30, 30, true}, {50, 0, true}, {-30, -30, false}, {71, 71, true}}},
      {2, {{60, 60, true}, {50, 50, true}, {20, 20, false}, {-71, -71, false}}},
  };
  for (const Case& c : cases) {
    TFigure* f =
        Only(layer.Arc(0, 0, 100, 100, 0, 0, 100, 1, 0, 0, 0, 0, c.style));
    f->draw(engine);
    ExpectHits(f, c.hits, c.style == 0 ? "open arc" : "pie or chord");
    int maxX, maxY, minX, minY;
    f->getbounds(maxX, maxY, minX, minY);
    EXPECT_EQ(maxX, 100);
    EXPECT_EQ(maxY, 100);
    EXPECT_EQ(minX, 0);
    EXPECT_EQ(minY, 0);
  }
  // Three quarters from (0,100) round to (100,0): the full circle's box
  // except where the gap cuts it.
  TArc big(0, 0, 100, 0, 100, 100, 0, 1, 0, 0, 0, 0, 0, nullptr, dsNormal);
  int maxX, maxY, minX, minY;
  // This arc passes (-100, 0) and (0, -100), and its ends touch the top and right extremes, so all
  // four limits are reached.
  big.getbounds(maxX, maxY, minX, minY);
  EXPECT_EQ(maxX, 100);
  EXPECT_EQ(maxY, 100);
  EXPECT_EQ(minX, -100);
  EXPECT_EQ(minY, -100);
  // Projection of the end points onto the circle.
  TArc proj(0, 0, 100, 300, 300, -5, 0, 1, 0, 0, 0, 0, 0, nullptr, dsNormal);
  // GetActual counts from 1: centre, start, end. (300, 300) is pulled in to 100 / sqrt(2), about
  // 71, on each axis; (-5, 0) is pushed out to the circle.
  EXPECT_EQ(proj.GetActual(2), TPoint(71, 71));
  EXPECT_EQ(proj.GetActual(3), TPoint(-100, 0));

  TFigure* ea =
      Only(layer.EllipticArc(0, 0, 100, 100, 0, 0, 900, 1, 0, 0, 0, 0, 1));
  // Style 1 makes this a pie. (-100, 0) is outside the drawn quarter but on the full ellipse, and
  // it still hits, unlike (-71, -71) on the circular arcs above.
  ea->draw(engine);
  EXPECT_EQ(ea->GetActual(2), TPoint(100, 0));
  EXPECT_EQ(ea->GetActual(3), TPoint(0, 100));
  ExpectHits(
      ea, {{30, 30, true}, {50, 0, true}, {-100, 0, true}, {-30, -30, false}},
      "elliptic pie");
}

TEST_F(FigureGeometryTest, RotatedArcs) {
  // An elliptic arc whose first axis points down (clockwise 900): its ring
  // and its pie follow the turned axes.
  TFigure* ea =
      Only(layer.EllipticArc(0, 0, 100, 40, 900, 0, 900, 1, 0, 0, 0, 0, 1));
  ea->draw(engine);
  EXPECT_EQ(ea->Angle, 900);
  EXPECT_EQ(ea->GetActual(2), TPoint(0, -100));  // parameter 0: down
  EXPECT_EQ(ea->GetActual(3), TPoint(40, 0));    // a quarter on: right
  // (100, 0) is where the first axis would end without the turn. (15, -30) lies between the two
  // turned axes, and (-15, 30) is its opposite.
  ExpectHits(ea,
             {{0, -100, true},
              {40, 0, true},
              {100, 0, false},
              {15, -30, true},
              {-15, 30, false}},
             "turned elliptic pie");

  // A circular arc block turned a quarter clockwise about its centre: the
  // quarter from +x to +y becomes the quarter from -y to +x.
  TBlockObj* b = layer.Arc(500, 500, 100, 600, 500, 500, 600, 1, 0, 0, 0, 0, 0);
  b->Rotate(900, TPoint(500, 500));
  TFigure* arc = Only(b);
  EXPECT_EQ(arc->GetActual(2), TPoint(0, -100));
  EXPECT_EQ(arc->GetActual(3), TPoint(100, 0));
  // Layer coordinates: the middle of the turned quarter is (500 + 71, 500 - 71). The points above
  // and the bounds below leave out the block's 500.
  ExpectHits(arc, {{571, 429, true}, {571, 571, false}}, "turned arc");
  int maxX, maxY, minX, minY;
  arc->getbounds(maxX, maxY, minX, minY);
  EXPECT_EQ(maxX, 100);
  EXPECT_EQ(minY, -100);
  EXPECT_EQ(maxY, 0);
  EXPECT_EQ(minX, 0);
}

TEST_F(FigureGeometryTest, EllipseRegionFollowsTheView) {
  TFigure* e = Only(layer.Ellipse(500, 500, 100, 50, 0, 1, 0, 0, 0, 0));
  e->draw(engine);
  EXPECT_TRUE(e->isPointIn(500, 500));
  // Zoomed in: the region of the old view is dropped, not misread.
  view.Scale = 4;
  view.Install(engine);
  // The point is inside the ellipse, as 0.6² + 0.2² = 0.4, but away from the ring, so without a
  // region it misses.
  EXPECT_FALSE(e->isPointIn(560, 510));
  // The hit test itself drops the outdated region; no draw has happened since the view changed.
  EXPECT_EQ(e->Region, nullptr);
  e->draw(engine);
  EXPECT_TRUE(e->isPointIn(560, 510));
  // Scrolled: the same.
  view.PageHeight = 5000;
  view.Install(engine);
  EXPECT_FALSE(e->isPointIn(500, 500));
  e->draw(engine);
  EXPECT_TRUE(e->isPointIn(500, 500));
}

TEST_F(FigureGeometryTest, Handles) {
  struct Case {
    TBlockObj* block;
    // The point index behind each handle, in handle order. A rectangle has eight handles for its
    // four points, and the circle's five all carry 0.
    std::vector<int> indices;
    TModPointType type;
  } cases[] = {
      {layer.Line(0, 0, 10, 10, 1, 0, 0, 0), {1, 2}, ptLineEnd},
      {layer.Rectangle(0, 0, 10, -10, 1, 0, 0, 0, 0),
       {1, 2, 3, 4, 5, 6, 7, 8},
       ptRectPoint},
      {layer.Bezier(0, 0, 1, 1, 2, 2, 3, 3, 1, 0, 0),
       {1, 2, 3, 4},
       ptBezierPoint},
      {layer.Circle(0, 0, 10, 1, 0, 0, 0, 0), {0, 0, 0, 0, 0}, ptUnDefined},
      {layer.Arc(0, 0, 10, 10, 0, 0, 10, 1, 0, 0, 0, 0, 0),
       {2, 2, 3},
       ptUnDefined},
  };
  for (const Case& c : cases) {
    std::vector<int> got;
    for (TModPoint* m : c.block->ModPoints) got.push_back(m->Index);
    EXPECT_EQ(got, c.indices);
    EXPECT_EQ(c.block->ModPoints[0]->ModPointType, c.type);
  }
  // Rectangle handles alternate corner and edge middle, so the second sits halfway between (0, 0)
  // and (10, 0).
  TModPoint* middle = cases[1].block->ModPoints[1];
  EXPECT_EQ(middle->X, 5);
  EXPECT_EQ(middle->Y, 0);
  EXPECT_EQ(cases[3].block->ModPoints[1]->Y, 10);
}

TEST_F(FigureGeometryTest, Transforms) {
  TFigure* r = Only(layer.Rectangle(0, 0, 100, -50, 1, 0, 0, 0, 0));
  r->rotate(100, TPoint(0, 0));
  r->rotate(200, TPoint(0, 0));
  TRectangle once(0, 0, 100, -50, 1, 0, 0, 0, 0, nullptr, dsNormal);
  once.rotate(300, TPoint(0, 0));
  // Turns about one centre add up to a single angle applied to the original points, so two steps
  // round exactly like one turn of 300.
  EXPECT_EQ(r->ActualPoints, once.ActualPoints);
  EXPECT_EQ(r->AngleToPoint, 300);
  // Another centre starts from the rotated shape.
  std::vector<TPoint> before = r->ActualPoints;
  // Even a turn of 0 about a new centre makes the current points the new originals and restarts
  // the angle.
  r->rotate(0, TPoint(7, 7));
  EXPECT_EQ(r->OriginalPoints, before);
  EXPECT_EQ(r->AngleToPoint, 0);

  TRectangle tilted(0, 0, 100, -50, 1, 0, 0, 0, 0, nullptr, dsNormal);
  tilted.rotate(450, TPoint(0, 0));
  TFigure* copy = tilted.duplicate();
  EXPECT_EQ(copy->ActualPoints, tilted.ActualPoints);
  EXPECT_EQ(copy->AngleToPoint, 450);
  delete copy;

  TText text(0, 0, "abc", TFont(), nullptr, dsNormal);
  text.rotate(900, TPoint(0, 0));
  EXPECT_EQ(text.Angle, 900);
  // Not drawn yet (a box of no extent): the angle turns with the rotation
  // rather than flipping the text upside down.
  TText fresh(0, 0, "abc", TFont(), nullptr, dsNormal);
  fresh.TextWidth = fresh.TextHeight = 0;
  fresh.ActualPoints.assign(4, TPoint(0, 0));
  fresh.rotate(-100, TPoint(0, 0));
  EXPECT_EQ(fresh.Angle, -100);
  text.FontWidth = 20, text.FontHeight = 30;
  // The text is turned by 900 here, yet PercentX still goes to the font width (20 to 40) and
  // PercentY to its height.
  text.scale(200, 100, TPoint(0, 0));
  EXPECT_EQ(text.FontWidth, 40);
  EXPECT_EQ(text.FontHeight, 30);

  TElpArc arc(0, 0, 10, 10, 0, 0, 900, 1, 0, 0, 0, 0, 0, nullptr, dsNormal);
  arc.Invert();
  // The inverse starts where the arc ended, 0 + 900, and covers the rest, 3600 - 900 = 2700.
  // Inverting again gives 900 + 2700 = 3600, which is not wrapped to 0.
  EXPECT_EQ(arc.StartAngle, 900);
  EXPECT_EQ(arc.DrawAngle, 2700);
  arc.Invert();
  EXPECT_EQ(arc.StartAngle, 3600);
  EXPECT_EQ(arc.DrawAngle, 900);
  TArc a(0, 0, 10, 10, 0, 0, 10, 1, 0, 0, 0, 0, 1, nullptr, dsNormal);
  a.ArrangeStyle(5);
  // An unknown style falls back to 0 and does not keep the previous 1.
  EXPECT_EQ(a.ArcStyle, 0);
  a.ArrangeStyle(2);
  EXPECT_EQ(a.ArcStyle, 2);
  a.mirror(TPoint(0, 0), TPoint(0, 10));  // runs the other way
  // Mirroring reverses the direction, so start and end change places to keep the arc
  // counter-clockwise.
  EXPECT_EQ(a.GetActual(2), TPoint(0, 10));
  EXPECT_EQ(a.GetActual(3), TPoint(-10, 0));
  a.scale(50, 300, TPoint(0, 0));
  EXPECT_EQ(a.Radius, 5);

  TCircle c(10, 0, 100, 1, 0, 0, 0, 0, nullptr, dsNormal);
  c.scale(150, 10, TPoint(0, 0));
  // The radius follows PercentX alone, 100 to 150, so the circle stays round; the centre moves
  // from 10 to 15.
  EXPECT_EQ(c.Radius, 150);
  EXPECT_EQ(c.GetActual(1), TPoint(15, 0));
}

TEST_F(FigureGeometryTest, PictureMirrorsAndCorners) {
  TPixelImage img;
  img.SetSize(180, 90, 0xFFFFFF);
  img.SetPixel(0, 0, 0x0000FF);  // top-left marker
  img.SaveToFile("geometry.bmp");
  struct Case {
    TPoint l1, l2;
    // Lines up to and including 45 degrees flip the pixels vertically. Steeper ones flip them
    // horizontally and swap the corners within each pair.
    bool vert, swapped;
  } cases[] = {
      {{0, -500}, {100, -500}, true, false},  // horizontal
      {{0, 0}, {100, 173}, false, true},      // 60 degrees
      {{0, 0}, {100, 100}, true, false},      // exactly 45 degrees
      {{300, 0}, {300, 10}, false, true},     // vertical
  };
  for (const Case& c : cases) {
    TBMPObject p(0, 0, "geometry.bmp", nullptr, dsNormal);
    EXPECT_EQ(p.ActualPoints,
              (std::vector<TPoint>{{0, 0}, {254, 0}, {254, -127}, {0, -127}}));
    std::vector<TPoint> mirrored;
    for (const TPoint& q : p.ActualPoints)
      mirrored.push_back(GetSymetricPoint(q, c.l1, c.l2));
    p.mirror(c.l1, c.l2);
    EXPECT_EQ(p.VertFlipped, c.vert);
    EXPECT_EQ(p.HorzFlipped, !c.vert);
    if (c.swapped) {
      // Reflection in x = 300 sends corner 0 to (600, 0) and corner 1 to (346, 0); swapping them
      // keeps the left corner first.
      std::swap(mirrored[0], mirrored[1]);
      std::swap(mirrored[2], mirrored[3]);
    }
    EXPECT_EQ(p.ActualPoints, mirrored);
    // The marker moves from (0, 0) to the last row, 89, or to the last column, 179, which shows
    // that the pixels were flipped and not just the flags.
    EXPECT_EQ(p.Picture.Pixel(c.vert ? 0 : 179, c.vert ? 89 : 0), 0x0000FFu);
  }
}

}  // namespace
