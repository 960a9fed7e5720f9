// Hit regions of filled figures: a polygon (alternate fill) or an ellipse
// inscribed in a rectangle, in whatever units the caller built it in
// (drawing units for polygons, circles and arcs; canvas pixels for
// ellipses). Computed here rather than by the platform so that both builds
// answer alike; a region is owned by the figure that caches it.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/vcl/core/Types.h"

class TDrawRegion {
 public:
  static TDrawRegion* CreatePolygon(const TPoint* points, int count);
  // The ellipse inscribed in the rectangle (corners in any order).
  static TDrawRegion* CreateEllipse(int x1, int y1, int x2, int y2);

  bool Contains(int x, int y) const;

 private:
  TDrawRegion() = default;
  bool ellipse_ = false;
  std::vector<TPoint> points_;
  long double cx_ = 0, cy_ = 0, a_ = 0, b_ = 0;
};

// Deletes the region (when not null) and clears the pointer.
void DeleteRegion(TDrawRegion*& region);
