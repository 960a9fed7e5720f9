/*
 * Turns primitives given in drawing units into calls on the current surface. A primitive converts
 * its points with View, sets the surface's pen and brush, draws in pixels, and leaves that pen and
 * brush behind for whatever draws next. Pen widths go to the surface as given, while coordinates
 * and text sizes are converted. Lines and polylines pass through the arrow-head code, wide circles
 * and arcs through helpers that fill their outline, and turned ellipses through a list of computed
 * points. Ellipses and elliptic arcs also hand back a hit region in pixels and bounds in drawing
 * units.
 */
#include "lintrova/drawing/Drawengine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Integer angles here are tenths of a degree, so n * kPi / 1800 gives radians: 900 becomes a
// quarter turn.
constexpr long double kPi = 3.14159265358979323846264338327950288L;

// The box of half-sizes A and B about C.
TRect Box(const TPoint& C, int A, int B) {
  // The box is 2A wide, not 2A + 1: C.X = 10 and A = 3 give 7 to 13.
  return TRect(SubCoord(C.X, A), SubCoord(C.Y, B), AddCoord(C.X, A),
               AddCoord(C.Y, B));
}

}  // namespace

TPenStyle PenStyleOf(int style) {
  // The style number is the index, so the order is part of the interface: 5 is the clear pen and 6
  // the inside-frame pen. A change in length must also change the bound tested below.
  static const TPenStyle kPenStyles[] = {
      psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame};
  return style >= 0 && style <= 6 ? kPenStyles[style] : psSolid;
}

TBrushStyle BrushStyleOf(int style) {
  // Indexed by style number like the pens, but clear is 1 here and solid 0.
  static const TBrushStyle kBrushStyles[] = {
      bsSolid,     bsClear,     bsHorizontal, bsVertical,
      bsFDiagonal, bsBDiagonal, bsCross,      bsDiagCross};
  // The fallback differs from that of the pens: an unknown brush leaves the inside unpainted
  // rather than covering what lies beneath.
  return style >= 0 && style <= 7 ? kBrushStyles[style] : bsClear;
}

// Canvas points at the placeholder from the start, so primitives can run before SetCanvas is
// called. The placeholder stays alive until the engine goes, even when another surface has taken
// its place.
TLVDrawEngine::TLVDrawEngine() : own_(MakeBlankSurface()) {
  Canvas = own_.get();
}

TLVDrawEngine::~TLVDrawEngine() = default;

void TLVDrawEngine::ConvertXY(int& X, int& Y) const {
  TPoint p = View.ToPixel(X, Y);
  X = p.X;
  Y = p.Y;
}

void TLVDrawEngine::DeConvertXY(int& X, int& Y) const {
  TPoint p = View.ToDrawing(X, Y);
  X = p.X;
  Y = p.Y;
}

TPoint TLVDrawEngine::ToPixel(int x, int y) const {
  return View.ToPixel(x, y);
}

int TLVDrawEngine::ToPixels(int d) const {
  return View.ToPixels(d);
}

TPoint TLVDrawEngine::ToDrawing(int x, int y) const {
  return View.ToDrawing(x, y);
}

// Builds the head as if the line ran along an axis, then turns its base about the tip to the
// line's real slope. All of it is in drawing units with y upward.
bool TLVDrawEngine::ArrowBase(int FromX, int FromY, int TipX, int TipY,
                              TPoint& B1, TPoint& B2) {
  // The difference of two ints may not fit an int, so it is taken in 64 bits.
  std::int64_t dx = static_cast<std::int64_t>(TipX) - FromX;
  std::int64_t dy = static_cast<std::int64_t>(TipY) - FromY;
  if (dx == 0 && dy == 0) return false;
  const int L = kArrowLength, W = kArrowHalfWidth;
  auto at = [&](int dx, int dy) {
    return TPoint(AddCoord(TipX, dx), AddCoord(TipY, dy));
  };
  // Four possible bases, named for the side of the tip they lie on: a line running to the right
  // ends in a head whose base is to the left.
  const TPoint right1 = at(L, -W), right2 = at(L, W);
  const TPoint left1 = at(-L, -W), left2 = at(-L, W);
  const TPoint lower1 = at(-W, -L), lower2 = at(W, -L);
  const TPoint upper1 = at(-W, L), upper2 = at(W, L);
  const TPoint tip(TipX, TipY);
  // Level and upright lines need no turn and so no rounding. From (0, 0) to (100, 0) the base is
  // (50, -10) and (50, 10).
  if (dy == 0) {
    B1 = dx < 0 ? right1 : left1;
    B2 = dx < 0 ? right2 : left2;
    return true;
  }
  // Must come before the division by dx below.
  if (dx == 0) {
    B1 = dy > 0 ? lower1 : upper1;
    B2 = dy > 0 ? lower2 : upper2;
    return true;
  }
  // The steepness in tenths of a degree, 0 to 900, whatever the quadrant, since both differences
  // are made positive: dx = dy gives 450.
  int g = Round(std::atan(std::fabs(static_cast<long double>(dy)) /
                          std::fabs(static_cast<long double>(dx))) *
                1800 / kPi);
  TPoint a, b;
  int turn;
  // Each quadrant starts from the axis direction next to it on the clockwise side (y upward), so
  // turn runs from -900 to 0. A line up and to the right starts from the head pointing right and
  // turns by -g; one up and to the left starts from the head pointing up and turns by what is left
  // of the right angle, g - 900.
  if (dx > 0 && dy > 0) {
    a = left1, b = left2, turn = -g;
  } else if (dx < 0 && dy > 0) {
    a = lower1, b = lower2, turn = g - 900;
  } else if (dx < 0) {
    a = right1, b = right2, turn = -g;
  } else {
    a = upper1, b = upper2, turn = g - 900;
  }
  B1 = getRelativePointbyAngle(turn, tip, a);
  B2 = getRelativePointbyAngle(turn, tip, b);
  return true;
}

// Uses the pen and brush already on the surface, so the caller sets them first. A solid head is a
// filled triangle; a light one is two strokes meeting at the tip, with no base line.
void TLVDrawEngine::drawrow(int FromX, int FromY, int TipX, int TipY,
                            bool Solid) {
  try {
    TPoint b1, b2;
    if (!ArrowBase(FromX, FromY, TipX, TipY, b1, b2)) return;
    // The head is built in drawing units and converted point by point, so it grows and shrinks
    // with the view.
    TPoint tri[3] = {ToPixel(b1.X, b1.Y), ToPixel(TipX, TipY),
                     ToPixel(b2.X, b2.Y)};
    if (Solid)
      Canvas->Polygon(tri, 3);
    else
      Canvas->Polyline(tri, 3);
  } catch (...) {
    // A head that cannot be built is left out; the line still draws.
  }
}

// Each end comes with the point the line reaches it from, which gives the head its direction. For
// a polyline that is the neighbouring point, not the far end.
void TLVDrawEngine::Heads(int RowStyle, const TPoint& StartFrom,
                          const TPoint& Start, const TPoint& EndFrom,
                          const TPoint& End) {
  auto endHead = [&](bool solid) {
    drawrow(EndFrom.X, EndFrom.Y, End.X, End.Y, solid);
  };
  auto startHead = [&](bool solid) {
    drawrow(StartFrom.X, StartFrom.Y, Start.X, Start.Y, solid);
  };
  switch (RowStyle) {
    case rsRightSolid:
      endHead(true);
      break;
    case rsLeftSolid:
      startHead(true);
      break;
    case rsBothSolid:
      startHead(true), endHead(true);
      break;
    case rsRightLight:
      endHead(false);
      break;
    case rsLeftLight:
      startHead(false);
      break;
    case rsBothLight:
      startHead(false), endHead(false);
      break;
    default:
      break;
  }
}

// Draws the heads first, then the line itself over them.
void TLVDrawEngine::drawline(int X1, int Y1, int X2, int Y2, TColor Color,
                             int Width, int Style, int RowStyle) {
  // The pen is read, changed and written back so that the mode and other attributes the caller set
  // survive.
  TPenAttributes pen = Canvas->Pen();
  pen.Color = Color;
  pen.Width = Width;
  Canvas->SetPen(pen);
  Canvas->SetBrush(Color, bsSolid);
  // The heads must come before the brush is made clear, or solid heads would lose their filling.
  // Each end of a single segment serves as the other's direction point.
  Heads(RowStyle, TPoint(X2, Y2), TPoint(X1, Y1), TPoint(X1, Y1),
        TPoint(X2, Y2));
  TPoint a = ToPixel(X1, Y1), b = ToPixel(X2, Y2);
  Canvas->SetBrushStyle(bsClear);
  Canvas->SetPenStyle(PenStyleOf(Style));
  Canvas->Line(a.X, a.Y, b.X, b.Y);
}

void TLVDrawEngine::drawpolyline(const TPoint* Points, int Count, TColor Color,
                                 int Width, int Style, int RowStyle) {
  // Returns before touching the pen or brush, so an empty list leaves the surface as it was.
  if (Count <= 0) return;
  TPenAttributes pen = Canvas->Pen();
  pen.Color = Color;
  pen.Width = Width;
  Canvas->SetPen(pen);
  Canvas->SetBrush(Color, bsSolid);
  // A head needs a segment to take its direction from, so a single point gets none.
  if (Count >= 2) {
    // Both heads: the end head first, then the start head.
    if (RowStyle == rsBothSolid || RowStyle == rsBothLight) {
      bool solid = RowStyle == rsBothSolid;
      drawrow(Points[Count - 2].X, Points[Count - 2].Y, Points[Count - 1].X,
              Points[Count - 1].Y, solid);
      drawrow(Points[1].X, Points[1].Y, Points[0].X, Points[0].Y, solid);
    } else {
      // With two points the neighbours are the opposite ends, which gives the same heads as
      // drawline.
      Heads(RowStyle, Points[1], Points[0], Points[Count - 2],
            Points[Count - 1]);
    }
  }
  // The pixels go to a separate list; the caller's points stay in drawing units.
  std::vector<TPoint> px;
  px.reserve(static_cast<size_t>(Count));
  for (int i = 0; i < Count; ++i)
    px.push_back(ToPixel(Points[i].X, Points[i].Y));
  Canvas->SetPenStyle(PenStyleOf(Style));
  Canvas->SetBrushStyle(bsClear);
  Canvas->Polyline(px.data(), Count);
}

void TLVDrawEngine::drawrect(int X1, int Y1, int X2, int Y2, TColor PenColor,
                             int Width, int PenStyle, TColor BrushColor,
                             int BrushStyle) {
  Canvas->SetPen(PenColor, Width, PenStyleOf(PenStyle));
  Canvas->SetBrush(BrushColor, BrushStyleOf(BrushStyle));
  // With y flipped, the corner that was upper in drawing units may be lower in pixels; the two are
  // passed on in the order given, not sorted.
  TPoint a = ToPixel(X1, Y1), b = ToPixel(X2, Y2);
  Canvas->Rectangle(a.X, a.Y, b.X, b.Y);
}

// The converted points are passed without repeating the first one; closing the outline is left to
// Polygon.
void TLVDrawEngine::drawpolygon(const TPoint* Points, int Count,
                                TColor PenColor, int Width, int PenStyle,
                                TColor BrushColor, int BrushStyle) {
  if (Count <= 0) return;
  Canvas->SetPen(PenColor, Width, PenStyleOf(PenStyle));
  Canvas->SetBrush(BrushColor, BrushStyleOf(BrushStyle));
  std::vector<TPoint> px;
  px.reserve(static_cast<size_t>(Count));
  for (int i = 0; i < Count; ++i)
    px.push_back(ToPixel(Points[i].X, Points[i].Y));
  Canvas->Polygon(px.data(), Count);
}

namespace {

// GDI strokes a circle or an arc with a wide pen with one-pixel spurs on
// its outer edge. A solid wide outline in copy mode is filled instead as the
// band between its two edges; other pens and modes keep the stroke (an
// exclusive-or rubber band would cancel where the band and the parts drawn
// beside it overlap).
bool FillsWideOutline(const TPenAttributes& P) {
  return P.Width > 1 && P.Mode == pmCopy &&
         (P.Style == psSolid || P.Style == psInsideFrame);
}

// The curve GDI draws for a box: through its left and top edges and its
// right and bottom edges less a pixel. Angles are in radians,
// counter-clockwise on the screen.
struct TPixelCurve {
  // Centre and radii are kept as doubles because they often fall on half pixels. A box from 10 to
  // 20 has its centre at 14.5 and radius 4.5, so the curve runs through pixels 10 and 19.
  double CX, CY, RX, RY;
  explicit TPixelCurve(const TRect& B) {
    // A flipped view can hand over the corners in either order, and unsorted ones would give
    // negative radii.
    const int l = std::min(B.Left, B.Right), r = std::max(B.Left, B.Right);
    const int t = std::min(B.Top, B.Bottom), b = std::max(B.Top, B.Bottom);
    CX = (l + r - 1) / 2.0, CY = (t + b - 1) / 2.0;
    RX = (r - l - 1) / 2.0, RY = (b - t - 1) / 2.0;
  }
  // The point at angle A, Offset pixels outside the curve.
  TPoint At(double A, double Offset) const {
    // The sine is subtracted because pixel y grows downward; this is what makes angles run
    // counter-clockwise. AngleOf turns y round in the same way.
    return TPoint(
        static_cast<int>(std::lround(CX + (RX + Offset) * std::cos(A))),
        static_cast<int>(std::lround(CY - (RY + Offset) * std::sin(A))));
  }
  // The angle of the ray from the centre through P.
  double AngleOf(const TPoint& P) const {
    // The result lies between -pi and pi, so the difference of two such angles can be negative
    // even for a forward sweep.
    return std::atan2(CY - P.Y, P.X - CX);
  }
};

// How far the outer edge of the pen's outline lies outside the curve: half
// the width, or half a pixel for a pen kept inside the frame.
double OuterEdge(const TPenAttributes& Pen) {
  // The inner edge is this value less the width. A width of 5 reaches from 2.5 outside to 2.5
  // inside the curve for a solid pen, and from 0.5 outside to 4.5 inside for an inside-frame pen.
  return Pen.Style == psInsideFrame ? 0.5 : Pen.Width / 2.0;
}

// Points from angle A0 over Sweep on the curve moved Offset outward, with
// chords no more than a quarter pixel inside it.
void AddCurve(std::vector<TPoint>& Out, const TPixelCurve& C, double A0,
              double Sweep, double Offset, bool Backward) {
  // The larger radius sets the step for the whole curve, as the gap between chord and arc grows
  // with the radius.
  const double r = std::max(C.RX, C.RY) + Offset;
  // A chord over the angle step lies r * (1 - cos(step / 2)) inside the arc; setting that to 0.25
  // gives this formula. For r = 50 the step is about 0.2 radians, or 16 chords to a half circle.
  // For tiny, zero or negative r the formula would divide by zero or leave the range of acos, so a
  // quarter turn is used.
  const double step = r > 0.25 ? 2 * std::acos(1 - 0.25 / r) : kPi / 2;
  const int n = std::clamp(static_cast<int>(std::ceil(Sweep / step)), 2, 4096);
  // Both ends are included, giving n + 1 points.
  for (int i = 0; i <= n; ++i) {
    // Backward yields the same points in reverse, so an inner edge can follow an outer one in a
    // single closed outline.
    const int k = Backward ? n - i : i;
    Out.push_back(C.At(A0 + Sweep * k / n, Offset));
  }
}

// The wide outline of the curve from A0 over Sweep, in the pen's colour;
// an open arc gets the round ends of the pen. Leaves the surface's pen and
// brush as it found them.
void FillWideOutline(TDrawSurface* Canvas, const TRect& Box, double A0,
                     double Sweep, bool RoundEnds) {
  // Taken before any change: the width, style and colour used below come from this copy, as the
  // surface's own pen becomes clear.
  const TPenAttributes pen = Canvas->Pen();
  const TBrushAttributes brush = Canvas->Brush();
  const TPixelCurve curve(Box);
  const double w = pen.Width;
  const double outer = OuterEdge(pen), inner = outer - w;
  // The band is painted by the brush, in the pen's colour. The pen must be clear, or it would
  // stroke the band's edges and widen it.
  Canvas->SetBrush(pen.Color, bsSolid);
  Canvas->SetPenStyle(psClear);
  // A closed ring goes as two halves: one polygon would need a seam.
  const bool whole = Sweep >= 2 * kPi;
  const int parts = whole ? 2 : 1;
  for (int i = 0; i < parts; ++i) {
    const double a = A0 + Sweep * i / parts, s = Sweep / parts;
    std::vector<TPoint> band;
    // Out along the outer edge and back along the inner one, so the closing sides fall at the ends
    // of the arc. With radius 4.5 and a solid pen of width 5 the edges have radii 7 and 2.
    AddCurve(band, curve, a, s, outer, false);
    AddCurve(band, curve, a, s, inner, true);
    Canvas->Polygon(band.data(), static_cast<int>(band.size()));
  }
  if (RoundEnds && !whole) {
    for (double a : {A0, A0 + Sweep}) {
      // The disc sits halfway between the edges: on the curve for a solid pen, and 2 pixels inside
      // it for an inside-frame pen of width 5.
      const TPoint p = curve.At(a, (outer + inner) / 2);
      // A box one pixel wide has zero radii and its centre at p, so the offset w / 2 alone becomes
      // the radius of the disc.
      const TPixelCurve end(TRect(p.X, p.Y, p.X + 1, p.Y + 1));  // a point
      std::vector<TPoint> disc;
      AddCurve(disc, end, 0, 2 * kPi, w / 2, false);
      Canvas->Polygon(disc.data(), static_cast<int>(disc.size()));
    }
  }
  // drawarc relies on this: it strokes the straight sides of a pie or chord afterwards with the
  // restored pen.
  Canvas->SetPen(pen);
  Canvas->SetBrush(brush);
}

}  // namespace

void TLVDrawEngine::DrawCircle(int CX, int CY, int Radius, TColor PenColor,
                               int Width, int PenStyle, TColor BrushColor,
                               int BrushStyle) {
  Canvas->SetPen(PenColor, Width, PenStyleOf(PenStyle));
  Canvas->SetBrush(BrushColor, BrushStyleOf(BrushStyle));
  TRect box = Box(ToPixel(CX, CY), ToPixels(Radius), ToPixels(Radius));
  // Read back from the surface because the mode, which decides between filling and stroking, is
  // not among the arguments.
  const TPenAttributes pen = Canvas->Pen();
  if (!FillsWideOutline(pen)) {
    Canvas->Ellipse(box.Left, box.Top, box.Right, box.Bottom);
    return;
  }
  // The inside goes first, without an outline, and the band is laid over its rim. With a clear
  // brush there is nothing to fill.
  if (Canvas->Brush().Style != bsClear) {
    Canvas->SetPenStyle(psClear);
    Canvas->Ellipse(box.Left, box.Top, box.Right, box.Bottom);
    // FillWideOutline reads its pen from the surface, so the clear style must be undone before the
    // call.
    Canvas->SetPen(pen);
  }
  FillWideOutline(Canvas, box, 0, 2 * kPi, false);
}

// The first two points are corners of the ellipse's box; the third and fourth give the rays from
// its centre at which the arc starts and ends, counter-clockwise.
void TLVDrawEngine::drawarc(int X1, int Y1, int X2, int Y2, int X3, int Y3,
                            int X4, int Y4, TColor PenColor, int Width,
                            int PenStyle, TColor BrushColor, int BrushStyle,
                            int ArcStyle) {
  Canvas->SetPen(PenColor, Width, PenStyleOf(PenStyle));
  TPoint a = ToPixel(X1, Y1), b = ToPixel(X2, Y2);
  TPoint c = ToPixel(X3, Y3), d = ToPixel(X4, Y4);
  const TPenAttributes pen = Canvas->Pen();
  // Other arc styles skip this branch and match nothing below it either, so they set the pen but
  // draw nothing.
  if (FillsWideOutline(pen) && ArcStyle >= 0 && ArcStyle <= 2) {
    // The inside as the platform fills it, then the outline: the band of
    // the arc and, for a pie or a chord, its straight sides stroked.
    const TRect box(a.X, a.Y, b.X, b.Y);
    const TPixelCurve curve(box);
    const double a0 = curve.AngleOf(c);
    // Negative when the arc crosses the angle where atan2 jumps. From 170 to -170 degrees gives
    // -340, and the loop below makes it 20.
    double sweep = curve.AngleOf(d) - a0;
    while (sweep <= 0) sweep += 2 * kPi;  // equal ends: the whole curve
    // An open arc has no inside, so its brush is clear whatever style was asked for.
    Canvas->SetBrush(BrushColor,
                     ArcStyle == 0 ? bsClear : BrushStyleOf(BrushStyle));
    if (ArcStyle != 0 && Canvas->Brush().Style != bsClear) {
      Canvas->SetPenStyle(psClear);
      if (ArcStyle == 1)
        Canvas->Pie(a.X, a.Y, b.X, b.Y, c.X, c.Y, d.X, d.Y);
      else
        Canvas->Chord(a.X, a.Y, b.X, b.Y, c.X, c.Y, d.X, d.Y);
      Canvas->SetPen(pen);
    }
    FillWideOutline(Canvas, box, a0, sweep, ArcStyle == 0);
    // The middle of the band, measured from the curve: 0 for a solid pen, -2 for an inside-frame
    // pen of width 5. The straight sides start there so that they meet the band centrally.
    const double mid = OuterEdge(pen) - pen.Width / 2.0;
    const TPoint s = curve.At(a0, mid), e = curve.At(a0 + sweep, mid);
    const TPoint centre(static_cast<int>(std::lround(curve.CX)),
                        static_cast<int>(std::lround(curve.CY)));
    if (ArcStyle == 1) {
      // One polyline through the centre, rather than two lines, so the sides join there.
      const TPoint sides[] = {s, centre, e};
      Canvas->Polyline(sides, 3);
    } else if (ArcStyle == 2) {
      const TPoint side[] = {s, e};
      Canvas->Polyline(side, 2);
    }
    return;
  }
  // Narrow, broken or non-copy pens are left to the surface, which strokes and fills in one call.
  if (ArcStyle == 0) {
    Canvas->SetBrushStyle(bsClear);
    Canvas->Arc(a.X, a.Y, b.X, b.Y, c.X, c.Y, d.X, d.Y);
  } else if (ArcStyle == 1 || ArcStyle == 2) {
    Canvas->SetBrush(BrushColor, BrushStyleOf(BrushStyle));
    if (ArcStyle == 1)
      Canvas->Pie(a.X, a.Y, b.X, b.Y, c.X, c.Y, d.X, d.Y);
    else
      Canvas->Chord(a.X, a.Y, b.X, b.Y, c.X, c.Y, d.X, d.Y);
  }
}

namespace {

// The box must already hold a real point; starting from zeros would pull the origin in. Right and
// Bottom are the outermost points themselves, not one past them.
void Grow(TRect& r, const TPoint& p) {
  r.Left = std::min(r.Left, p.X);
  r.Right = std::max(r.Right, p.X);
  r.Top = std::min(r.Top, p.Y);
  r.Bottom = std::max(r.Bottom, p.Y);
}

// The point of the ellipse of pixel semi-axes a, b about (cx, cy) at the
// parameter t, its first axis turned counter-clockwise on the page by the
// angle whose sine and cosine are s and c.
TPoint EllipsePoint(int cx, int cy, int a, int b, double t, double s,
                    double c) {
  // Parameter 0 is the end of the first axis left of the centre when unturned, and growing t runs
  // counter-clockwise on the screen: with a = 10 and b = 5, t = 0 gives (cx - 10, cy) and a
  // quarter turn gives (cx, cy + 5).
  return TPoint(Round(cx - a * std::cos(t) * c + b * std::sin(t) * s),
                Round(cy + a * std::cos(t) * s + b * std::sin(t) * c));
}

}  // namespace

void TLVDrawEngine::drawellipse(int CX, int CY, int A, int B, int Angle,
                                int Segments, TColor PenColor, int Width,
                                int PenStyle, TColor BrushColor, int BrushStyle,
                                TDrawRegion*& Region, TRect& Bounds) {
  double phi = static_cast<double>(Angle * kPi / 1800);
  double s = std::sin(phi), c = std::cos(phi);
  Canvas->SetPen(PenColor, Width, PenStyleOf(PenStyle));
  Canvas->SetBrush(BrushColor, BrushStyleOf(BrushStyle));
  TPoint ctr = ToPixel(CX, CY);
  int a = ToPixels(A), b = ToPixels(B);
  TRect px;
  if (Angle == 0) {
    px = Box(ctr, a, b);
    Canvas->Ellipse(px.Left, px.Top, px.Right, px.Bottom);
    if (!Region)
      Region = TDrawRegion::CreateEllipse(px.Left, px.Top, px.Right, px.Bottom);
  } else {
    // Also keeps the division by Segments valid. Region and Bounds keep what the caller had in
    // them.
    if (Segments < 1) return;
    std::vector<TPoint> pts;
    pts.reserve(static_cast<size_t>(Segments) + 1);
    // From two segments up the centre lies within the points' box, so starting from it does not
    // widen the result.
    px = TRect(ctr.X, ctr.Y, ctr.X, ctr.Y);
    for (int i = 0; i <= Segments; ++i) {
      // The last step lands on the first point again, which closes the outline.
      double t = 2 * static_cast<double>(kPi) * i / Segments;
      pts.push_back(EllipsePoint(ctr.X, ctr.Y, a, b, t, s, c));
      Grow(px, pts.back());
    }
    Canvas->Polygon(pts.data(), static_cast<int>(pts.size()));
    if (!Region)
      Region =
          TDrawRegion::CreatePolygon(pts.data(), static_cast<int>(pts.size()));
  }
  // Bounds follow the curve and take no account of the pen's width.
  TPoint lt = ToDrawing(px.Left, px.Top), rb = ToDrawing(px.Right, px.Bottom);
  Bounds = TRect(lt.X, lt.Y, rb.X, rb.Y);
}

void TLVDrawEngine::DrawEllipticArc(int CX, int CY, int A, int B, int Angle,
                                    int StartAngle, int DrawAngle, int Points,
                                    TColor PenColor, int Width, int PenStyle,
                                    TColor BrushColor, int BrushStyle,
                                    int ArcStyle, TPoint& StartPoint,
                                    TPoint& EndPoint, TDrawRegion*& Region,
                                    TRect& Bounds) {
  // One point would make Points - 1 zero below. StartPoint, EndPoint, Region and Bounds are left
  // untouched.
  if (Points < 2) return;
  Canvas->SetPen(PenColor, Width, PenStyleOf(PenStyle));
  if (ArcStyle != 0) {
    Canvas->SetBrush(BrushColor, BrushStyleOf(BrushStyle));
  }
  double phi = static_cast<double>(Angle * kPi / 1800);
  double s = std::sin(phi), c = std::cos(phi);
  TPoint ctr = ToPixel(CX, CY);
  int a = ToPixels(A), b = ToPixels(B);
  std::vector<TPoint> pts;
  pts.reserve(static_cast<size_t>(Points) + 1);
  TRect px;
  for (int i = 0; i < Points; ++i) {
    // The half turn of 1800 makes angle 0 point right, as EllipsePoint starts on the left. The
    // fraction is taken in floating point and reaches exactly 1 at the last point: StartAngle 0,
    // DrawAngle 900 and 3 points give 0, 45 and 90 degrees, from the right end to the top.
    double t = static_cast<double>(
        (static_cast<long double>(i) / (Points - 1)) * DrawAngle * kPi / 1800 +
        (StartAngle + 1800) * kPi / 1800);
    pts.push_back(EllipsePoint(ctr.X, ctr.Y, a, b, t, s, c));
    // Starts from the first point, not the centre as drawellipse does: an arc's box need not
    // contain the centre.
    if (i == 0)
      px = TRect(pts[0].X, pts[0].Y, pts[0].X, pts[0].Y);
    else
      Grow(px, pts.back());
  }
  // Taken before a pie adds its centre, so EndPoint is the end of the arc.
  TPoint first = pts.front(), last = pts.back();
  int n = Points;
  if (ArcStyle == 1) {
    // Polygon joins the centre back to the first point, which gives the second straight side. The
    // box has to grow too, since the centre may lie outside the arc's own.
    pts.push_back(ctr);
    Grow(px, ctr);
    ++n;
    Canvas->Polygon(pts.data(), n);
  } else if (ArcStyle == 2) {
    Canvas->Polygon(pts.data(), n);
  } else if (ArcStyle == 0) {
    Canvas->Polyline(pts.data(), n);
  }
  // Uses the list as drawn, so a pie's region includes its centre. An open arc encloses nothing
  // and gets no region.
  if (!Region && (ArcStyle == 1 || ArcStyle == 2))
    Region = TDrawRegion::CreatePolygon(pts.data(), n);
  // These go through whole pixels and back, so they match what was drawn and may differ slightly
  // from the exact ends.
  StartPoint = ToDrawing(first.X, first.Y);
  EndPoint = ToDrawing(last.X, last.Y);
  TPoint lt = ToDrawing(px.Left, px.Top), rb = ToDrawing(px.Right, px.Bottom);
  Bounds = TRect(lt.X, lt.Y, rb.X, rb.Y);
}

void TLVDrawEngine::drawbezier(const TPoint* Points, int Count, TColor Color,
                               int Width, int Style) {
  if (Count <= 0) return;
  Canvas->SetPen(Color, Width, PenStyleOf(Style));
  Canvas->SetBrushStyle(bsClear);
  // Number and order of the points are kept, because a point's place decides whether it is an end
  // or a control point.
  std::vector<TPoint> px;
  for (int i = 0; i < Count; ++i)
    px.push_back(ToPixel(Points[i].X, Points[i].Y));
  Canvas->PolyBezier(px.data(), Count);
}

void TLVDrawEngine::drawselectionpoint(int X, int Y, TPointType Shape, int Size,
                                       TColor Color) {
  // Sets the whole pen, mode included, so an exclusive-or mode left by the caller does not affect
  // the marker.
  Canvas->SetPen(TPenAttributes{Color, 1, psSolid, pmCopy});
  Canvas->SetBrush(Color, bsSolid);
  TPoint p = ToPixel(X, Y);
  // Size is already in pixels and is not converted, so markers keep their size at every zoom.
  TRect b = Box(p, Size, Size);
  switch (Shape) {
    case ptRect:
      Canvas->Rectangle(b.Left, b.Top, b.Right, b.Bottom);
      break;
    case ptCircle:
      Canvas->Ellipse(b.Left, b.Top, b.Right, b.Bottom);
      break;
    case ptCross:
      Canvas->Line(p.X, b.Top, p.X, b.Bottom);
      Canvas->Line(b.Left, p.Y, b.Right, p.Y);
      break;
    case ptStar:
      Canvas->Line(b.Left, b.Top, b.Right, b.Bottom);
      Canvas->Line(b.Right, b.Top, b.Left, b.Bottom);
      break;
  }
}

// ---- pictures ------------------------------------------------------------

bool TLVDrawEngine::MakeBitmap(TPoint P1, TPoint P2, TPoint P3, TPoint P4,
                               const TPixelImage& Source, TPixelImage& Image) {
  // The picture is first stretched to the lengths of the top and left edges, then turned, so a
  // slanted frame keeps its proportions.
  int w = Round(Distance(P1, P2));
  int h = Round(Distance(P1, P4));
  TPixelImage temp = Source.Stretched(w, h);
  long double dx = std::fabs(static_cast<long double>(P2.X) - P1.X);
  long double dy = std::fabs(static_cast<long double>(P2.Y) - P1.Y);
  long double a;
  // The first two cases are exact; the second also avoids dividing by a dx of zero.
  if (P1.Y == P2.Y)
    a = 0;
  else if (P1.X == P2.X)
    a = kPi / 2;
  else
    a = std::atan(dy / dx);
  // The angle so far lies between 0 and a right angle; the direction of the top edge puts it in
  // its quadrant, counter-clockwise on the screen. An edge straight down has a quarter turn here
  // and becomes pi + pi / 2; one going right and down becomes 2 * pi - a.
  bool right = P2.X > P1.X;
  bool above = P2.Y < P1.Y;  // pixel y grows downward
  bool below = P2.Y > P1.Y;
  if (right && !below) {
  } else if (!right && above) {
    a = kPi - a;
  } else if (!right) {
    a = kPi + a;
  } else {
    a = 2 * kPi - a;
  }
  // Zero is exact here: it was assigned, not computed, for a level edge running right. The result
  // tells DrawPicture whether a mask is needed.
  if (a != 0) {
    RotateBitmap(temp, Image, static_cast<double>(a));
    return true;
  }
  Image = std::move(temp);
  return false;
}

void TLVDrawEngine::MakeMask(TPoint P1, TPoint P2, TPoint P3, TPoint P4,
                             TPixelImage& Mask) {
  int minX = std::min({P1.X, P2.X, P3.X, P4.X});
  int maxX = std::max({P1.X, P2.X, P3.X, P4.X});
  int minY = std::min({P1.Y, P2.Y, P3.Y, P4.Y});
  int maxY = std::max({P1.Y, P2.Y, P3.Y, P4.Y});
  // White everywhere at first: combined by AND, white leaves the canvas as it is.
  if (!Mask.SetSize(SubCoord(maxX, minX), SubCoord(maxY, minY), 0xFFFFFF))
    return;
  // Puts the corner of the enclosing box at (0, 0), where the mask's own pixels begin.
  auto shifted = [&](const TPoint& p) {
    return TPoint(SubCoord(p.X, minX), SubCoord(p.Y, minY));
  };
  TPoint quad[4] = {shifted(P1), shifted(P2), shifted(P3), shifted(P4)};
  std::unique_ptr<TDrawRegion> r(TDrawRegion::CreatePolygon(quad, 4));
  // Black inside the quadrilateral clears the canvas there, ready for the picture to be combined
  // by OR.
  for (int y = 0; y < Mask.Height(); ++y)
    for (int x = 0; x < Mask.Width(); ++x)
      if (r->Contains(x, y)) Mask.SetPixel(x, y, 0);
}

void TLVDrawEngine::RotateBitmap(const TPixelImage& Source, TPixelImage& Dest,
                                 double Angle) {
  double s = std::sin(Angle), c = std::cos(Angle);
  int W = Source.Width(), H = Source.Height();
  // The size of the box round the turned picture: 100 by 50 turned a quarter becomes 50 by 100.
  int dw = std::abs(Round(H * s)) + std::abs(Round(W * c));
  int dh = std::abs(Round(W * s)) + std::abs(Round(H * c));
  if (!Dest.SetSize(dw, dh)) return;
  int cx = W / 2, cy = H / 2;
  // Walks over the destination and looks up the source for each pixel; going the other way would
  // leave holes.
  for (int y = dh - 1; y >= 0; --y) {
    for (int x = dw - 1; x >= 0; --x) {
      // Twice the distance from the middle, plus 1, so that pixel centres are turned in whole
      // numbers rather than halves.
      int dy2 = 2 * (y - (dh - H) / 2 - cy) + 1;
      int dx2 = 2 * (x - (dw - W) / 2 - cx) + 1;
      // Turns back to the source, then undoes the doubling. For 4 by 2 turned a quarter,
      // destination (0, 0) has dx2 = -1 and dy2 = -3, giving source (3, 0): the top right corner
      // moves to the top left.
      int sx = (Round(dx2 * c - dy2 * s) - 1) / 2 + cx;
      int sy = (Round(dx2 * s + dy2 * c) - 1) / 2 + cy;
      // Corners outside the source become 0, which leaves the canvas unchanged when combined by
      // OR.
      Dest.SetPixel(
          x, y,
          sx >= 0 && sx < W && sy >= 0 && sy < H ? Source.Pixel(sx, sy) : 0);
    }
  }
}

void TLVDrawEngine::DrawPicture(TPoint P1, TPoint P2, TPoint P3, TPoint P4,
                                TColor PenColor, int Width, int PenStyle,
                                int /*Reserved*/, bool& NeedRebuild,
                                const TPixelImage* Picture, TPixelImage& Mask,
                                TPixelImage& Image, bool& Rotated) {
  P1 = ToPixel(P1.X, P1.Y);
  P2 = ToPixel(P2.X, P2.Y);
  P3 = ToPixel(P3.X, P3.Y);
  P4 = ToPixel(P4.X, P4.Y);
  // Without a picture nothing is drawn, not even the frame, and NeedRebuild stays set for a later
  // call.
  if (!Picture || Picture->Empty()) return;
  Canvas->SetPen(TPenAttributes{PenColor, Width, PenStyleOf(PenStyle), pmCopy});
  Canvas->SetBrushStyle(bsClear);
  // Image, Mask and Rotated are set together here and reused afterwards, so the caller must keep
  // all three between calls.
  if (NeedRebuild) {
    NeedRebuild = false;
    // Both are emptied first, so that an unturned or failed rebuild leaves no old mask or image
    // behind.
    Image.Clear();
    Mask.Clear();
    Rotated = MakeBitmap(P1, P2, P3, P4, *Picture, Image);
    if (Rotated) MakeMask(P1, P2, P3, P4, Mask);
  }
  TRect r(
      std::min({P1.X, P2.X, P3.X, P4.X}), std::min({P1.Y, P2.Y, P3.Y, P4.Y}),
      std::max({P1.X, P2.X, P3.X, P4.X}), std::max({P1.Y, P2.Y, P3.Y, P4.Y}));
  // An image that could not be allocated leaves the frame alone.
  if (Rotated) {
    if (!Mask.Empty() && !Image.Empty()) {
      // The order matters: AND blackens the quadrilateral and spares the rest, then OR puts the
      // picture into the black. The other way round, the mask would wipe out the picture.
      Canvas->StretchBitmap(r, Mask, ropAnd);
      Canvas->StretchBitmap(r, Image, ropPaint);
    }
  } else if (!Image.Empty()) {
    Canvas->StretchBitmap(r, Image, ropCopy);
  }
  // P1 is repeated to close the outline, and the frame comes last so that the picture does not
  // cover it.
  TPoint frame[5] = {P1, P2, P3, P4, P1};
  Canvas->Polyline(frame, 5);
}

void TLVDrawEngine::drawtext(int X, int Y, int Angle, const std::string& Text,
                             const TFont& Font, int Height, int Width,
                             TPoint* Extent) {
  Canvas->SetBrushStyle(bsClear);
  // The angle is passed as given, while height and width follow the view. Extent comes back in
  // pixels, not drawing units.
  Canvas->PrintText(ToPixel(X, Y), Angle, Text, Font, ToPixels(Height),
                    ToPixels(Width), Extent);
}

void TLVDrawEngine::MeasureFont(const TFont& Font, int& AveCharWidth,
                                int& CellHeight) {
  // The font is measured as given, without the view's scale.
  Canvas->MeasureFont(Font, AveCharWidth, CellHeight);
}
