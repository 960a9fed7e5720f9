// The clicks of each drawing tool and the figure they make, for the tests of
// the editor control (by window messages) and of its controller (native):
// positions in drawing units.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "lintrova/drawing/Figures.h"
#include "lintrova/drawing/Lvtypesutils.h"

struct ToolCase {
  const char* name;
  TLVTool tool;
  std::vector<TPoint> clicks;
  bool rightEnds;  // a right click ends the action
  const char* figure;
  std::vector<TPoint> points;
  int radius;
};

inline const std::vector<ToolCase>& DrawingToolCases() {
  static const std::vector<ToolCase> cases = {
      {"line",
       toLine,
       {{50, 50}, {150, 100}},
       false,
       "TLine",
       {{50, 50}, {150, 100}},
       0},
      {"rect",
       toRect,
       {{50, 50}, {150, 100}},
       false,
       "TRectangle",
       {{50, 50}, {150, 50}, {150, 100}, {50, 100}},
       0},
      {"polygon",
       toPolygon,
       {{50, 50}, {150, 50}, {100, 150}},
       true,
       "TPolygon",
       {{50, 50}, {150, 50}, {100, 150}},
       0},
      {"polyline",
       toPolyLine,
       {{50, 50}, {150, 50}, {100, 150}},
       true,
       "TPolyline",
       {{50, 50}, {150, 50}, {100, 150}},
       0},
      {"ellipse",
       toEllipse,
       {{200, 200}, {300, 200}, {200, 250}},
       false,
       "TEllipse",
       {{200, 200}, {300, 200}, {200, 250}},
       0},
      {"circle",
       toCircle,
       {{200, 200}, {230, 240}},
       false,
       "TCircle",
       {{200, 200}},
       50},
      {"arc",
       toArc,
       {{200, 200}, {300, 200}, {200, 300}},
       false,
       "TArc",
       {{200, 200}, {300, 200}, {200, 300}},
       100},
      // Clicks give the start, the end, then the two control points.
      {"bezier",
       toBezier,
       {{50, 50}, {350, 50}, {100, 150}, {300, 150}},
       false,
       "TBezier",
       {{50, 50}, {100, 150}, {300, 150}, {350, 50}},
       0},
      {"point", toPoint, {{120, 80}}, false, "TVertex", {{120, 80}}, 0},
  };
  return cases;
}

// The first n layer points of a figure (every point for 0).
inline std::vector<TPoint> PointsOf(TFigure* f, int n = 0) {
  std::vector<TPoint> out;
  for (int i = 1; i <= (n ? n : f->PointCount); ++i)
    out.push_back(f->LayerPoint(i));
  return out;
}

// The figure a tool case made: its class, its points and its radius.
inline void ExpectFigureOf(const ToolCase& c, TFigure* f) {
  EXPECT_STREQ(f->ClassName(), c.figure);
  EXPECT_EQ(PointsOf(f, static_cast<int>(c.points.size())), c.points);
  if (auto* circle = dynamic_cast<TCircle*>(f)) {
    EXPECT_EQ(circle->Radius, c.radius);
  }
  if (auto* arc = dynamic_cast<TArc*>(f)) {
    EXPECT_EQ(arc->Radius, c.radius);
  }
}
