#include "lintrova/drawing/ViewTransform.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewTransform, MapsEachViewAndBack) {
  // The screen at 4 pixels a millimetre, the page's left edge at pixel 5
  // and its foot at pixel row 765: y turns after scaling.
  const TViewTransform screen = TViewTransform::Screen(4, 5, 765);
  EXPECT_EQ(screen.ToPixel(100, 100), TPoint(45, 725));
  EXPECT_EQ(screen.ToDrawing(45, 725), TPoint(100, 100));
  EXPECT_EQ(screen.ToPixels(25), 10);
  EXPECT_EQ(screen.ToUnits(10), 25);
  // The print of a 1000-unit page at 10 pixels a millimetre: y turns in
  // units first, and printed pixels stay pixels.
  const TViewTransform print = TViewTransform::Print(10, 1000);
  EXPECT_EQ(print.ToPixel(100, 1000), TPoint(100, 0));
  EXPECT_EQ(print.ToPixel(0, 0), TPoint(0, 1000));
  EXPECT_EQ(print.ToDrawing(7, 9), TPoint(7, 9));
  EXPECT_EQ(print.ToUnits(7), 7);
  // An engine that was handed no view draws in its own units.
  const TViewTransform identity;
  EXPECT_EQ(identity.ToPixel(-3, 8), TPoint(-3, 8));
  EXPECT_EQ(identity.ToDrawing(-3, 8), TPoint(-3, 8));
  // A preview 106 pixels high at 1 pixel a millimetre, points on the pixel
  // that holds them: the far edge of a 5..1055-unit block is column 105 and
  // row 0, where rounding to nearest would give 106 (past the box) and -1.
  TViewTransform cells;
  cells.UnitsPer = 10;
  cells.Flip = TViewTransform::flPixels;
  cells.Base = 106;
  cells.Cells = true;
  EXPECT_EQ(cells.ToPixel(1055, 1055), TPoint(105, 0));
  EXPECT_EQ(cells.ToPixel(5, 5), TPoint(0, 105));
  EXPECT_EQ(cells.ToDrawing(105, 0), TPoint(1050, 1060));
}

}  // namespace
