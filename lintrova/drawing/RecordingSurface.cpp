/*
 * Records drawing calls in Ops instead of drawing them. The shape methods hand their coordinates
 * unchanged to Log, which adds the pen and brush in force at that moment, so these must be set
 * before the call. Text is measured from a fixed character cell, which makes the results the same
 * for any font.
 */
#include "lintrova/drawing/RecordingSurface.h"

#include "lintrova/drawing/Lvtypesutils.h"

namespace {
constexpr int kCellWidth = 6;
constexpr int kCellHeight = 13;
constexpr int kInternalLeading = 2;

// A count of 0 or less gives an empty list without reading p.
std::vector<TPoint> Span(const TPoint* p, int n) {
  return n > 0 ? std::vector<TPoint>(p, p + n) : std::vector<TPoint>();
}
}  // namespace

// The reference points into Ops and holds only until the next operation is logged, so use it at
// once.
TSurfaceOp& TRecordingSurface::Log(const char* Name,
                                   std::vector<TPoint> Points) {
  Ops.push_back(TSurfaceOp{Name,
                           std::move(Points),
                           {},
                           pen_.Color,
                           pen_.Width,
                           pen_.Style,
                           pen_.Mode,
                           brush_.Color,
                           brush_.Style});
  return Ops.back();
}

void TRecordingSurface::Line(int X1, int Y1, int X2, int Y2) {
  Log("Line", {TPoint(X1, Y1), TPoint(X2, Y2)});
}

void TRecordingSurface::Rectangle(int X1, int Y1, int X2, int Y2) {
  Log("Rectangle", {TPoint(X1, Y1), TPoint(X2, Y2)});
}

void TRecordingSurface::Ellipse(int X1, int Y1, int X2, int Y2) {
  Log("Ellipse", {TPoint(X1, Y1), TPoint(X2, Y2)});
}

void TRecordingSurface::Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3,
                            int X4, int Y4) {
  Log("Arc", {{X1, Y1}, {X2, Y2}, {X3, Y3}, {X4, Y4}});
}

void TRecordingSurface::Pie(int X1, int Y1, int X2, int Y2, int X3, int Y3,
                            int X4, int Y4) {
  Log("Pie", {{X1, Y1}, {X2, Y2}, {X3, Y3}, {X4, Y4}});
}

void TRecordingSurface::Chord(int X1, int Y1, int X2, int Y2, int X3, int Y3,
                              int X4, int Y4) {
  Log("Chord", {{X1, Y1}, {X2, Y2}, {X3, Y3}, {X4, Y4}});
}

void TRecordingSurface::Polygon(const TPoint* Points, int Count) {
  Log("Polygon", Span(Points, Count));
}

void TRecordingSurface::Polyline(const TPoint* Points, int Count) {
  Log("Polyline", Span(Points, Count));
}

void TRecordingSurface::PolyBezier(const TPoint* Points, int Count) {
  Log("PolyBezier", Span(Points, Count));
}

void TRecordingSurface::PrintText(TPoint At, int Angle, const std::string& Text,
                                  const TFont& Font, int, int, TPoint* Extent) {
  font_.Assign(Font);
  // The point is lifted by the leading and turned about At along with the text: at angle 0, (10,
  // 20) is logged as (10, 18).
  TPoint at =
      getRelativePointbyAngle(Angle, At, TPoint(At.X, At.Y - kInternalLeading));
  Log("TextOut", {at}).Text = Text;
  // The extent ignores the angle and leaves out the leading: "Hello" gives 30 x 11.
  if (Extent)
    *Extent = TPoint(kCellWidth * static_cast<int>(Text.size()),
                     kCellHeight - kInternalLeading);
}

void TRecordingSurface::MeasureFont(const TFont& Font, int& AveCharWidth,
                                    int& CellHeight) {
  font_.Assign(Font);
  // The height includes the leading, unlike the extent from PrintText.
  AveCharWidth = kCellWidth;
  CellHeight = kCellHeight;
}

void TRecordingSurface::StretchBitmap(const TRect& Rect, const TPixelImage&,
                                      TBlitRop Rop) {
  // Indexed by Rop, so the names must follow the order of TBlitRop. Only the rectangle is logged,
  // not the pixels.
  static const char* kNames[] = {"BlitCopy", "BlitAnd", "BlitPaint"};
  Log(kNames[Rop],
      {TPoint(Rect.Left, Rect.Top), TPoint(Rect.Right, Rect.Bottom)});
}
