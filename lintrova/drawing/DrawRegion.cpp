/*
 * Builds polygon and ellipse hit regions on the heap and tests points against them. A flag set at
 * creation picks the test that Contains runs. The caller owns the region and gives it back through
 * DeleteRegion.
 */
#include "lintrova/drawing/DrawRegion.h"

TDrawRegion* TDrawRegion::CreatePolygon(const TPoint* points, int count) {
  auto* r = new TDrawRegion;
  if (count > 0) r->points_.assign(points, points + count);
  return r;
}

TDrawRegion* TDrawRegion::CreateEllipse(int x1, int y1, int x2, int y2) {
  auto* r = new TDrawRegion;
  r->ellipse_ = true;
  r->cx_ = (static_cast<long double>(x1) + x2) / 2;
  r->cy_ = (static_cast<long double>(y1) + y2) / 2;
  // Half the side lengths, widened before subtracting so that distant corners cannot overflow an
  // int.
  r->a_ = (x2 > x1 ? static_cast<long double>(x2) - x1
                   : static_cast<long double>(x1) - x2) /
          2;
  r->b_ = (y2 > y1 ? static_cast<long double>(y2) - y1
                   : static_cast<long double>(y1) - y2) /
          2;
  return r;
}

bool TDrawRegion::Contains(int x, int y) const {
  if (ellipse_) {
    if (a_ <= 0 || b_ <= 0) return false;
    long double dx = (x - cx_) / a_, dy = (y - cy_) / b_;
    // Strictly less, so a point exactly on the ellipse is outside.
    return dx * dx + dy * dy < 1;
  }
  // Even-odd rule: count the edges a ray towards +x crosses.
  bool inside = false;
  size_t n = points_.size();
  // j trails i by one, starting at the last point to close the polygon. With no points the loop
  // does not run and the answer is false.
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const TPoint& a = points_[i];
    const TPoint& b = points_[j];
    // Horizontal edges fail this test, so the division below cannot be by zero.
    if ((a.Y > y) != (b.Y > y)) {
      long double cross = a.X + (static_cast<long double>(y) - a.Y) *
                                    (static_cast<long double>(b.X) - a.X) /
                                    (static_cast<long double>(b.Y) - a.Y);
      if (x < cross) inside = !inside;
    }
  }
  return inside;
}

void DeleteRegion(TDrawRegion*& region) {
  delete region;
  region = nullptr;
}
