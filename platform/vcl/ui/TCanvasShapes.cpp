/*
 * Holds the canvas methods for polygons, curves and arcs. Each gets its context from Handle(),
 * which selects pen and brush, and does nothing without one; the point-list methods first copy
 * their points into the POINT array GDI expects.
 */
#include <vector>

#include "platform/vcl/ui/TCanvas.h"

namespace {

std::vector<POINT> ToPoints(const TPoint* points, int count) {
  std::vector<POINT> out;
  // A negative count cast to size_t would ask for a huge block.
  if (count > 0) out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) out.push_back(ToPOINT(points[i]));
  return out;
}

}  // namespace

void TCanvas::Polygon(const TPoint* points, int count) {
  HDC dc = Handle();
  if (!dc || count <= 0) return;
  std::vector<POINT> p = ToPoints(points, count);
  // In alternate mode, areas enclosed an even number of times stay empty, such as the middle of a
  // five-pointed star.
  SetPolyFillMode(dc, ALTERNATE);
  ::Polygon(dc, p.data(), count);
}

void TCanvas::Polyline(const TPoint* points, int count) {
  HDC dc = Handle();
  if (!dc || count <= 0) return;
  std::vector<POINT> p = ToPoints(points, count);
  ::Polyline(dc, p.data(), count);
}

void TCanvas::PolyBezier(const TPoint* points, int count) {
  HDC dc = Handle();
  // GDI wants one start point plus three per curve: 4, 7, 10 and so on.
  if (!dc || count <= 0) return;
  std::vector<POINT> p = ToPoints(points, count);
  ::PolyBezier(dc, p.data(), static_cast<DWORD>(count));
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  HDC dc = Handle();
  if (dc) ::Ellipse(dc, x1, y1, x2, y2);
}

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4,
                  int y4) {
  HDC dc = Handle();
  if (dc) ::Arc(dc, x1, y1, x2, y2, x3, y3, x4, y4);
}

void TCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4,
                  int y4) {
  HDC dc = Handle();
  if (dc) ::Pie(dc, x1, y1, x2, y2, x3, y3, x4, y4);
}

void TCanvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4,
                    int y4) {
  HDC dc = Handle();
  if (dc) ::Chord(dc, x1, y1, x2, y2, x3, y3, x4, y4);
}
