// Output of the document on a recording surface: print and export scale.
#include <gtest/gtest.h>

#include "lintrova/drawing/DrawingDocTestSupport.h"

namespace {

TEST(DocOutput, DrawsAtTheTargetResolutionAndGivesTheEngineBack) {
  TTestDoc d;
  d.View.Scale = 3;                     // the view's zoom plays no part
  d.Line(0, 0, 0, 100, 0, 1, 0, 0, 0);  // 10 mm
  d.NewLayer("hidden");
  d.Line(1, 0, 500, 100, 500, 1, 0, 0, 0);
  d.HideLayer(1);
  TRecordingSurface out;
  d.DrawForOutput(&out, 300 / 25.4L);
  ASSERT_EQ(out.Ops.size(), 1u);
  // y flipped against the 1000-unit page: 100 mm at 11.81 pixels a mm.
  EXPECT_EQ(out.Ops[0].Points[0], TPoint(0, 1181));
  EXPECT_EQ(out.Ops[0].Points[1], TPoint(118, 1181));
  EXPECT_EQ(d.DrawEngine->Canvas, d.Surface);
  int x = 1, y = 0;
  d.DrawEngine->ConvertXY(x, y);
  EXPECT_EQ(x, 3);
}

}  // namespace
