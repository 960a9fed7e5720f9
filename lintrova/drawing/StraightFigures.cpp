// Line, vertex, polyline, polygon, rectangle and Bezier figures.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "lintrova/drawing/Figures.h"
#include "lintrova/drawing/TBlockObj.h"
#include "lintrova/drawing/TLayer.h"

namespace {

// Fills both the original and the actual points of a new figure. Figure points count from 1 and
// the array from 0, so pts[0] becomes point 1. With a count of 0 or less pts is not read, which
// lets the polyline and polygon constructors take a null pointer.
void SetPoints(TFigure& f, const TPoint* pts, int count) {
  f.PointCount = std::max(count, 0);
  for (int i = 0; i < f.PointCount; ++i) {
    f.SetOrig(i + 1, pts[i]);
    f.SetActual(i + 1, pts[i]);
  }
}

// Layer points 1..count.
std::vector<TPoint> LayerPoints(const TFigure& f, int count) {
  std::vector<TPoint> out;
  // PointCount is a field of its own, so the count is cut to the points really stored before any
  // is read.
  count = std::min<int>(count, static_cast<int>(f.ActualPoints.size()));
  // A negative count has to become 0 before the cast, or it would turn into a huge size_t and
  // reserve would throw.
  out.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int i = 1; i <= count; ++i) out.push_back(f.LayerPoint(i));
  return out;
}

// Returns false for any other key and leaves the figure unchanged, so the caller can tell that the
// key was not used.
bool ReadRowStyle(TFigure& f, std::string_view Key, std::string_view Value) {
  if (Key != "RowStyle") return false;
  f.RowStyle = SourceInt(Value);
  return true;
}

// Tests q against each segment between neighbours; a closed chain adds the one from the last point
// back to the first. Writing i + 1 < size rather than i < size - 1 keeps an empty list from
// wrapping round to a huge bound.
bool OnChain(const std::vector<TPoint>& p, const TPoint& q, bool closed) {
  for (size_t i = 0; i + 1 < p.size(); ++i)
    if (IspointInLine(p[i], p[i + 1], q)) return true;
  return closed && p.size() >= 2 && IspointInLine(p.back(), p.front(), q);
}

// Weighs the four points by the cubic Bernstein polynomials, which add up to 1 for every t. At t =
// 0 the result is p[0] and at t = 1 it is p[3]. At t = 0.5 the weights are 0.125, 0.375, 0.375 and
// 0.125, so X values 0, 0, 100, 100 give 50.
TPoint BezierAt(const TPoint* p, long double t) {
  long double u = 1 - t;
  long double a = u * u * u, b = 3 * t * u * u, c = 3 * t * t * u,
              d = t * t * t;
  return TPoint(Round(a * p[0].X + b * p[1].X + c * p[2].X + d * p[3].X),
                Round(a * p[0].Y + b * p[1].Y + c * p[2].Y + d * p[3].Y));
}

}  // namespace

// ---- TLine -----------------------------------------------------------------

TLine::TLine(int X1, int Y1, int X2, int Y2, int Width, int Style, TColor Color,
             int RowStyle, TBlockObj* Block, TDrawStyle DrawStyle)
    : TFigure(Block, DrawStyle) {
  TPoint pts[] = {{X1, Y1}, {X2, Y2}};
  SetPoints(*this, pts, 2);
  // The parameters hide the fields of the same name, so this-> is needed to reach the fields.
  this->Width = Width, this->Style = Style, this->Color = Color;
  this->RowStyle = RowStyle;
}

TFigure* TLine::VirtualCreateFromSource(const TSourceRange& Lines,
                                        TBlockObj* Block,
                                        TDrawStyle DrawStyle) {
  // A blank figure is made first and ReadInto fills it from the source lines. The last argument
  // matches the fixed number of points of the figure: 2 here, 1 for a vertex, 4 for a rectangle or
  // curve, and 0 for polylines and polygons, whose number varies.
  return ReadInto(
      std::make_unique<TLine>(0, 0, 0, 0, 0, 0, 0, 0, Block, DrawStyle), Lines,
      2);
}

bool TLine::ReadSpecialKey(std::string_view Key, std::string_view Value) {
  return ReadRowStyle(*this, Key, Value);
}

// The key written here must stay the one ReadRowStyle accepts, or a saved line would lose its row
// style when read back.
void TLine::GetSpecialProperties(TSourceWriter& Out) {
  WriteKey(Out, "RowStyle", RowStyle);
}

void TLine::draw(TLVDrawEngine& Engine) {
  SetPenMode(Engine);
  TPoint a = LayerPoint(1), b = LayerPoint(2);
  Engine.drawline(a.X, a.Y, b.X, b.Y, PenColorToDraw(), Width, Style, RowStyle);
}

// The last argument is the number of the point the handle stands for. TSurfaceDrag uses it as the
// index of the point to move, so it has to match the figure's numbering.
void TLine::getModPoints(TModPointList& List) {
  AddHandle(List, ptLineEnd, ptRect, LayerPoint(1), 1);
  AddHandle(List, ptLineEnd, ptRect, LayerPoint(2), 2);
}

// Bounds come from the actual points, which are relative to the block, whereas drawing and hit
// tests use layer points.
void TLine::getbounds(int& MaxX, int& MaxY, int& MinX, int& MinY) {
  MinMaxOfActual(MaxX, MaxY, MinX, MinY);
}

bool TLine::isPointIn(int X, int Y) {
  return IspointInLine(LayerPoint(1), LayerPoint(2), TPoint(X, Y));
}

// The copy starts blank in the same block and with the same draw style, and CopyCommon then brings
// over the rest. The caller receives a plain pointer to a new object.
TFigure* TLine::duplicate() {
  auto* f = new TLine(0, 0, 0, 0, 0, 0, 0, 0, Block, DrawStyle);
  f->CopyCommon(*this);
  return f;
}

// ---- TVertex ---------------------------------------------------------------

TVertex::TVertex(int X, int Y, TBlockObj* Block, TDrawStyle DrawStyle)
    : TFigure(Block, DrawStyle) {
  TPoint p(X, Y);
  SetPoints(*this, &p, 1);
}

TFigure* TVertex::VirtualCreateFromSource(const TSourceRange& Lines,
                                          TBlockObj* Block,
                                          TDrawStyle DrawStyle) {
  return ReadInto(std::make_unique<TVertex>(0, 0, Block, DrawStyle), Lines, 1);
}

void TVertex::GetSpecialProperties(TSourceWriter&) {}

void TVertex::draw(TLVDrawEngine& Engine) {
  TPoint p = LayerPoint(1);
  Engine.drawselectionpoint(p.X, p.Y, ptCross, 3,
                            Flued() ? clSilver : 0x0000FF);
}

// The kind ptUnDefined keeps this cross from being dragged as a handle: the select tool arms a
// handle drag only for other kinds.
void TVertex::getModPoints(TModPointList& List) {
  AddHandle(List, ptUnDefined, ptCross, LayerPoint(1), 0);
}

// The box reaches 3 units from the point on each side: a vertex at (10, 20) gives X from 7 to 13
// and Y from 17 to 23.
void TVertex::getbounds(int& MaxX, int& MaxY, int& MinX, int& MinY) {
  TPoint p = GetActual(1);
  MaxX = AddCoord(p.X, 3), MaxY = AddCoord(p.Y, 3);
  MinX = SubCoord(p.X, 3), MinY = SubCoord(p.Y, 3);
}

bool TVertex::isPointIn(int X, int Y) {
  TPoint p = LayerPoint(1);
  // The test is strict, so with the vertex at X = 10 the values 8 to 12 hit and 7 and 13 miss.
  // Widening to long long keeps the difference of two far apart coordinates from overflowing int.
  return std::llabs(static_cast<long long>(X) - p.X) < 3 &&
         std::llabs(static_cast<long long>(Y) - p.Y) < 3;
}

TFigure* TVertex::duplicate() {
  auto* f = new TVertex(0, 0, Block, DrawStyle);
  f->CopyCommon(*this);
  return f;
}

// ---- TPolyline -------------------------------------------------------------

TPolyline::TPolyline(const TPoint* Points, int Count, int Width, int Style,
                     TColor Color, int RowStyle, TBlockObj* Block,
                     TDrawStyle DrawStyle)
    : TFigure(Block, DrawStyle) {
  SetPoints(*this, Points, Count);
  this->Width = Width, this->Style = Style, this->Color = Color;
  this->RowStyle = RowStyle;
}

TFigure* TPolyline::VirtualCreateFromSource(const TSourceRange& Lines,
                                            TBlockObj* Block,
                                            TDrawStyle DrawStyle) {
  return ReadInto(
      std::make_unique<TPolyline>(nullptr, 0, 0, 0, 0, 0, Block, DrawStyle),
      Lines, 0);
}

bool TPolyline::ReadSpecialKey(std::string_view Key, std::string_view Value) {
  return ReadRowStyle(*this, Key, Value);
}

void TPolyline::GetSpecialProperties(TSourceWriter& Out) {
  WriteKey(Out, "RowStyle", RowStyle);
}

void TPolyline::draw(TLVDrawEngine& Engine) {
  SetPenMode(Engine);
  std::vector<TPoint> p = LayerPoints(*this, PointCount);
  // The size of the list is passed rather than PointCount, because LayerPoints may return fewer
  // points.
  Engine.drawpolyline(p.data(), static_cast<int>(p.size()), PenColorToDraw(),
                      Width, Style, RowStyle);
}

void TPolyline::getModPoints(TModPointList& List) {
  for (int i = 1; i <= PointCount; ++i)
    AddHandle(List, ptPolyPoint, ptRect, LayerPoint(i), i);
}

void TPolyline::getbounds(int& MaxX, int& MaxY, int& MinX, int& MinY) {
  MinMaxOfActual(MaxX, MaxY, MinX, MinY);
}

bool TPolyline::isPointIn(int X, int Y) {
  // The chain is open: a point on the straight gap between the last and the first point does not
  // hit.
  return OnChain(LayerPoints(*this, PointCount), TPoint(X, Y), false);
}

TFigure* TPolyline::duplicate() {
  auto* f = new TPolyline(nullptr, 0, 0, 0, 0, 0, Block, DrawStyle);
  f->CopyCommon(*this);
  return f;
}

// ---- TPolygon --------------------------------------------------------------

TPolygon::TPolygon(const TPoint* Points, int Count, int Width, int Style,
                   TColor Color, int BrushStyle, TColor BrushColor,
                   TBlockObj* Block, TDrawStyle DrawStyle)
    : TFigure(Block, DrawStyle) {
  SetPoints(*this, Points, Count);
  this->Width = Width, this->Style = Style, this->Color = Color;
  this->BrushStyle = BrushStyle, this->BrushColor = BrushColor;
}

TFigure* TPolygon::VirtualCreateFromSource(const TSourceRange& Lines,
                                           TBlockObj* Block,
                                           TDrawStyle DrawStyle) {
  return ReadInto(
      std::make_unique<TPolygon>(nullptr, 0, 0, 0, 0, 0, 0, Block, DrawStyle),
      Lines, 0);
}

// Only the brush keys are special to a polygon, and they pair with those WriteBrushKeys puts out.
// It has no row style.
bool TPolygon::ReadSpecialKey(std::string_view Key, std::string_view Value) {
  return ReadBrushKey(Key, Value);
}

void TPolygon::GetSpecialProperties(TSourceWriter& Out) {
  WriteBrushKeys(Out);
}

void TPolygon::draw(TLVDrawEngine& Engine) {
  SetPenMode(Engine);
  std::vector<TPoint> p = LayerPoints(*this, PointCount);
  int n = static_cast<int>(p.size());
  Engine.drawpolygon(p.data(), n, PenColorToDraw(), Width, Style,
                     FillColorToDraw(), BrushStyle);
  // The region is built at the first draw and then kept, in layer coordinates. Whoever moves the
  // points must therefore delete it, or isPointIn goes on testing the old shape; TSurfaceDrag does
  // so after a handle drag.
  if (!Region) Region = TDrawRegion::CreatePolygon(p.data(), n);
}

void TPolygon::getModPoints(TModPointList& List) {
  for (int i = 1; i <= PointCount; ++i)
    AddHandle(List, ptPolyPoint, ptRect, LayerPoint(i), i);
}

void TPolygon::getbounds(int& MaxX, int& MaxY, int& MinX, int& MinY) {
  MinMaxOfActual(MaxX, MaxY, MinX, MinY);
}

bool TPolygon::isPointIn(int X, int Y) {
  // The outline is tested first and hits whatever the brush. The inside counts only when
  // BrushStyle is not 1 and a draw has already built the region; before that only the edges
  // respond.
  if (OnChain(LayerPoints(*this, PointCount), TPoint(X, Y), true)) return true;
  return BrushStyle != 1 && Region && Region->Contains(X, Y);
}

TFigure* TPolygon::duplicate() {
  auto* f = new TPolygon(nullptr, 0, 0, 0, 0, 0, 0, Block, DrawStyle);
  f->CopyCommon(*this);
  return f;
}

// ---- TRectangle ------------------------------------------------------------

TRectangle::TRectangle(int X1, int Y1, int X2, int Y2, int Width, int Style,
                       TColor Color, int BrushStyle, TColor BrushColor,
                       TBlockObj* Block, TDrawStyle DrawStyle)
    : TFigure(Block, DrawStyle) {
  // The corners run round the rectangle, so neighbours share a side and points 1 and 3 are
  // opposite. Closing the outline and dragging the handles both rely on this order.
  TPoint pts[] = {{X1, Y1}, {X2, Y1}, {X2, Y2}, {X1, Y2}};
  SetPoints(*this, pts, 4);
  this->Width = Width, this->Style = Style, this->Color = Color;
  this->BrushStyle = BrushStyle, this->BrushColor = BrushColor;
}

TFigure* TRectangle::VirtualCreateFromSource(const TSourceRange& Lines,
                                             TBlockObj* Block,
                                             TDrawStyle DrawStyle) {
  return ReadInto(
      std::make_unique<TRectangle>(0, 0, 0, 0, 0, 0, 0, 0, 0, Block, DrawStyle),
      Lines, 4);
}

bool TRectangle::ReadSpecialKey(std::string_view Key, std::string_view Value) {
  return ReadBrushKey(Key, Value);
}

void TRectangle::GetSpecialProperties(TSourceWriter& Out) {
  WriteBrushKeys(Out);
}

void TRectangle::draw(TLVDrawEngine& Engine) {
  SetPenMode(Engine);
  std::vector<TPoint> p = LayerPoints(*this, 4);
  Engine.drawpolygon(p.data(), 4, PenColorToDraw(), Width, Style,
                     FillColorToDraw(), BrushStyle);
  // As with the polygon, the region is kept from the first draw and serves isPointIn for the
  // inside.
  if (!Region) Region = TDrawRegion::CreatePolygon(p.data(), 4);
}

void TRectangle::getModPoints(TModPointList& List) {
  RectHandles(List, ptRectPoint);
}

void TRectangle::getbounds(int& MaxX, int& MaxY, int& MinX, int& MinY) {
  // The count is held at 4 while the bounds are taken, so that they cover the four corners, and
  // the figure's own count is put back afterwards.
  int n = PointCount;
  PointCount = 4;
  MinMaxOfActual(MaxX, MaxY, MinX, MinY);
  PointCount = n;
}

bool TRectangle::isPointIn(int X, int Y) {
  if (OnChain(LayerPoints(*this, 4), TPoint(X, Y), true)) return true;
  return BrushStyle != 1 && Region && Region->Contains(X, Y);
}

TFigure* TRectangle::duplicate() {
  auto* f = new TRectangle(0, 0, 0, 0, 0, 0, 0, 0, 0, Block, DrawStyle);
  f->CopyCommon(*this);
  return f;
}

// ---- TBezier ---------------------------------------------------------------

TBezier::TBezier(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4,
                 int Width, int Style, TColor Color, TBlockObj* Block,
                 TDrawStyle DrawStyle)
    : TFigure(Block, DrawStyle) {
  // Points 1 and 4 are the ends of the curve, 2 and 3 its control points. Drawing, sampling and
  // the handles all depend on this order.
  TPoint pts[] = {{X1, Y1}, {X2, Y2}, {X3, Y3}, {X4, Y4}};
  SetPoints(*this, pts, 4);
  this->Width = Width, this->Style = Style, this->Color = Color;
}

TFigure* TBezier::VirtualCreateFromSource(const TSourceRange& Lines,
                                          TBlockObj* Block,
                                          TDrawStyle DrawStyle) {
  return ReadInto(std::make_unique<TBezier>(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                            Block, DrawStyle),
                  Lines, 4);
}

void TBezier::GetSpecialProperties(TSourceWriter&) {}

void TBezier::draw(TLVDrawEngine& Engine) {
  SetPenMode(Engine);
  std::vector<TPoint> p = LayerPoints(*this, 4);
  Engine.drawbezier(p.data(), 4, PenColorToDraw(), Width, Style);
}

// The ends get square handles and the control points crosses, so the user can tell them apart.
void TBezier::getModPoints(TModPointList& List) {
  AddHandle(List, ptBezierPoint, ptRect, LayerPoint(1), 1);
  AddHandle(List, ptBezierPoint, ptCross, LayerPoint(2), 2);
  AddHandle(List, ptBezierPoint, ptCross, LayerPoint(3), 3);
  AddHandle(List, ptBezierPoint, ptRect, LayerPoint(4), 4);
}

// Bounds are taken from 101 samples on the curve, not from the control points, which usually lie
// outside it. With Y values 0, 100, 100, 0 the curve peaks at 75, so MaxY is 75 and not 100.
void TBezier::getbounds(int& MaxX, int& MaxY, int& MinX, int& MinY) {
  const TPoint* p = ActualPoints.data();
  MaxX = MinX = p[0].X;
  MaxY = MinY = p[0].Y;
  for (int i = 0; i <= 100; ++i) {
    // The divisor is a long double on purpose: integer division would give 0 for every step but
    // the last.
    TPoint b = BezierAt(p, i / 100.0L);
    MaxX = std::max(MaxX, b.X), MinX = std::min(MinX, b.X);
    MaxY = std::max(MaxY, b.Y), MinY = std::min(MinY, b.Y);
  }
}

// Walks 501 samples along the curve in layer coordinates and hits when one lies within 5 units of
// the pointer in both X and Y, the limit included.
bool TBezier::isPointIn(int X, int Y) {
  std::vector<TPoint> p = LayerPoints(*this, 4);
  for (int i = 0; i <= 500; ++i) {
    TPoint b = BezierAt(p.data(), i / 500.0L);
    if (std::llabs(static_cast<long long>(b.X) - X) <= 5 &&
        std::llabs(static_cast<long long>(b.Y) - Y) <= 5)
      return true;
  }
  return false;
}

TFigure* TBezier::duplicate() {
  auto* f = new TBezier(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, Block, DrawStyle);
  f->CopyCommon(*this);
  return f;
}
