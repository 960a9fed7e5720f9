// Ellipse, elliptic arc, circle and arc figures.
#include <algorithm>
#include <cmath>
#include <memory>

#include "lintrova/drawing/Figures.h"
#include "lintrova/drawing/TBlockObj.h"
#include "lintrova/drawing/TLayer.h"

namespace {

constexpr long double kPi = 3.14159265358979323846264338327950288L;
constexpr int kCurveSegments = 400;

// Squares of coordinate differences, which can pass 2^32 (and their
// squares 2^64).
long double Sq(long double v) {
  return v * v;
}

// The ring test of ellipses: (X, Y) turned back by the figure's angle about
// C, then 0.9 < x^2/A^2 + y^2/B^2 < 1.1.
bool OnEllipseRing(const TPoint& C, int A, int B, int Angle, int X, int Y) {
  // The product is taken in 64 bits so that two large lengths cannot wrap round to zero. A zero
  // length has no ring and would divide by zero below.
  if (static_cast<std::int64_t>(A) * B == 0) return false;
  // Turning the point by the opposite angle brings the figure's axes onto X and Y. With A = 100
  // and no turn, points on the A axis hit from 95 (0.9025) to 104 (1.0816) units from the centre,
  // so the tolerance grows with the figure.
  TPoint q = getRelativePointbyAngle(SubCoord(0, Angle), C, TPoint(X, Y));
  long double v = Sq(static_cast<long double>(q.X) - C.X) / Sq(A) +
                  Sq(static_cast<long double>(q.Y) - C.Y) / Sq(B);
  double d = static_cast<double>(v);
  return 0.9 < d && d < 1.1;
}

// The same band as for ellipses, but with no turn, since a circle has no axes to align. The zero
// test guards the division.
bool OnCircleRing(const TPoint& C, int R, int X, int Y) {
  if (R == 0) return false;
  long double v = (Sq(static_cast<long double>(X) - C.X) +
                   Sq(static_cast<long double>(Y) - C.Y)) /
                  Sq(R);
  return 0.9L < v && v < 1.1L;
}

// Does the pixel region still belong to the engine's current view? A
// region of another view is dropped.
bool RegionStillValid(TDrawRegion*& region, const TViewStamp& stamp,
                      const TLVDrawEngine* engine) {
  // Without an engine the views cannot be compared, so the answer is no but the region is kept. A
  // stale region is deleted through the reference, which also clears the caller's field.
  if (!region || !engine) return false;
  if (TViewStamp::Of(*engine) == stamp) return true;
  DeleteRegion(region);
  return false;
}

bool PixelInRegion(const TDrawRegion* region, const TLVDrawEngine& engine,
                   int X, int Y) {
  // X and Y are copies, so converting them to the pixels the region was built in leaves the
  // caller's drawing coordinates alone.
  engine.ConvertXY(X, Y);
  return region->Contains(X, Y);
}

// Takes the block's position off the layer rectangle, since getbounds answers relative to the
// block; a figure without a block has offset 0. Top supplies the larger Y here, whereas in the
// result of SquareAbout that is Bottom.
void FigureBounds(const TRect& b, const TBlockObj* block, int& MaxX, int& MaxY,
                  int& MinX, int& MinY) {
  int bx = block ? block->BlockX : 0, by = block ? block->BlockY : 0;
  MinX = SubCoord(b.Left, bx), MaxX = SubCoord(b.Right, bx);
  MaxY = SubCoord(b.Top, by), MinY = SubCoord(b.Bottom, by);
}

// (X, Y) moved onto the circle of radius R about (CX, CY) along its
// direction from the centre.
TPoint OntoCircle(int CX, int CY, int R, int X, int Y) {
  // A point level with the centre needs no slope. The centre itself also ends here and, as CX < X
  // is false, goes to (CX - R, CY).
  if (Y == CY)
    return CX < X ? TPoint(AddCoord(CX, R), CY) : TPoint(SubCoord(CX, R), CY);
  // A point straight above or below the centre must be caught before the slope, whose divisor
  // would be zero.
  if (X == CX)
    return CY < Y ? TPoint(CX, AddCoord(CY, R)) : TPoint(CX, SubCoord(CY, R));
  // For R = 10 about (0, 0) and the point (3, 4), t is 4/3, w is 10 / (5/3) = 6 and h is 8, which
  // gives (6, 8). The signs dropped here come back through the comparisons in the return.
  long double t = std::fabs(static_cast<long double>(Y) - CY) /
                  std::fabs(static_cast<long double>(X) - CX);
  int w = Round(R / std::sqrt(t * t + 1));
  int h = Round(w * t);
  return TPoint(X < CX ? SubCoord(CX, w) : AddCoord(CX, w),
                Y < CY ? SubCoord(CY, h) : AddCoord(CY, h));
}

// The square of side 2 R about C, in 64 bits clamped.
TRect SquareAbout(const TPoint& C, int R) {
  return TRect(SubCoord(C.X, R), SubCoord(C.Y, R), AddCoord(C.X, R),
               AddCoord(C.Y, R));
}

// Tells whether the key was taken, so callers can chain calls with || and stop at the first match.
// Field is untouched on a mismatch.
bool ReadLength(std::string_view Key, std::string_view Value, const char* Name,
                int& Field) {
  if (Key != Name) return false;
  Field = SourceCoord(Value);
  return true;
}

}  // namespace

// Maps two fixed points through the engine's conversion: shifting the view moves both, and
// rescaling it changes the distance between them. Equal stamps are taken to mean that cached pixel
// regions still fit.
TViewStamp TViewStamp::Of(const TLVDrawEngine& Engine) {
  TViewStamp s{TPoint(0, 0), TPoint(10000, 10000)};
  Engine.ConvertXY(s.A.X, s.A.Y);
  Engine.ConvertXY(s.B.X, s.B.Y);
  return s;
}

// ---- TEllipse --------------------------------------------------------------

TEllipse::TEllipse(int CX, int CY, int ALen, int BLen, int Angle, int Width,
                   int Style, TColor Color, int BrushStyle, TColor BrushColor,
                   TBlockObj* Block, TDrawStyle DrawStyle)
    : TFigure(Block, DrawStyle), ALen(ALen), BLen(BLen) {
  TPoint c(CX, CY);
  // Point 1 is the centre, point 2 the end of the A axis and point 3 the end of the B axis. Both
  // ends are turned by the same angle; draw later reads angle and lengths back from these points.
  TPoint pts[] = {
      c, getRelativePointbyAngle(Angle, c, TPoint(AddCoord(CX, ALen), CY)),
      getRelativePointbyAngle(Angle, c, TPoint(CX, AddCoord(CY, BLen)))};
  for (int i = 0; i < 3; ++i) SetOrig(i + 1, pts[i]), SetActual(i + 1, pts[i]);
  PointCount = 3;
  this->Angle = Angle;
  this->Width = Width, this->Style = Style, this->Color = Color;
  this->BrushStyle = BrushStyle, this->BrushColor = BrushColor;
}

// Takes the centre and the two axis ends as they are. Angle, ALen and BLen are not worked out
// here; draw derives them from the points, so hit tests depend on a draw having happened.
TEllipse::TEllipse(int X1, int Y1, int X2, int Y2, int X3, int Y3, int Width,
                   int Style, TColor Color, int BrushStyle, TColor BrushColor,
                   TBlockObj* Block, TDrawStyle DrawStyle)
    : TFigure(Block, DrawStyle) {
  TPoint pts[] = {{X1, Y1}, {X2, Y2}, {X3, Y3}};
  for (int i = 0; i < 3; ++i) SetOrig(i + 1, pts[i]), SetActual(i + 1, pts[i]);
  PointCount = 3;
  this->Width = Width, this->Style = Style, this->Color = Color;
  this->BrushStyle = BrushStyle, this->BrushColor = BrushColor;
}

TFigure* TEllipse::VirtualCreateFromSource(const TSourceRange& Lines,
                                           TBlockObj* Block,
                                           TDrawStyle DrawStyle) {
  // Ten zeros select the constructor with lengths and angle; eleven would select the one with
  // three points. The 3 equals this type's PointCount.
  return ReadInto(std::make_unique<TEllipse>(0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                             Block, DrawStyle),
                  Lines, 3);
}

// The keys must match those written by GetSpecialProperties, or a saved value would not be read
// back.
bool TEllipse::ReadSpecialKey(std::string_view Key, std::string_view Value) {
  return ReadLength(Key, Value, "ALen", ALen) ||
         ReadLength(Key, Value, "BLen", BLen) || ReadBrushKey(Key, Value);
}

void TEllipse::GetSpecialProperties(TSourceWriter& Out) {
  WriteKey(Out, "ALen", ALen);
  WriteKey(Out, "BLen", BLen);
  WriteBrushKeys(Out);
}

void TEllipse::draw(TLVDrawEngine& Engine) {
  SetPenMode(Engine);
  TPoint c = LayerPoint(1);
  // Angle and lengths are taken afresh from the points, so a moved axis end shows at the next
  // draw. isPointIn uses the values left here. The differences do not depend on the block's
  // position, hence GetActual instead of LayerPoint.
  Angle = DirectionAngle(GetActual(1), GetActual(2));
  ALen = Round(Distance(GetActual(1), GetActual(2)));
  BLen = Round(Distance(GetActual(1), GetActual(3)));
  // Called for its side effect: a region built in another view is deleted and nulled before the
  // engine receives the pointer. The result does not matter here.
  RegionStillValid(Region, RegionView, &Engine);
  Engine.drawellipse(c.X, c.Y, ALen, BLen, SubCoord(0, Angle), kCurveSegments,
                     PenColorToDraw(), Width, Style, FillColorToDraw(),
                     BrushStyle, Region, Bounds);
  // Stamped after drawing, so that isPointIn can tell whether the view has changed since.
  RegionView = TViewStamp::Of(Engine);
}

void TEllipse::getModPoints(TModPointList& List) {
  AddHandle(List, ptUnDefined, ptCross, LayerPoint(1), 0);
  AddHandle(List, ptElpPoint, ptRect, LayerPoint(2), 2, 0x0000FF);
  AddHandle(List, ptElpPoint, ptCross, LayerPoint(3), 3);
}

// Answers from Bounds as the last draw left it; nothing is recomputed from the points.
void TEllipse::getbounds(int& MaxX, int& MaxY, int& MinX, int& MinY) {
  FigureBounds(Bounds, Block, MaxX, MaxY, MinX, MinY);
}

bool TEllipse::isPointIn(int X, int Y) {
  TPoint c = LayerPoint(1);
  if (OnEllipseRing(c, ALen, BLen, Angle, X, Y)) return true;
  TLVDrawEngine* engine = LayerEngine();
  // The interior counts only when BrushStyle is not 1. The order matters: RegionStillValid rejects
  // a null region or engine before PixelInRegion dereferences them.
  return BrushStyle != 1 && Block &&
         RegionStillValid(Region, RegionView, engine) &&
         PixelInRegion(Region, *engine, X, Y);
}

TFigure* TEllipse::duplicate() {
  // Eleven zeros pick the constructor with three points, which leaves ALen and BLen to be copied
  // below. Region is not copied here: each figure owns its own, and a shared pointer would be
  // deleted twice.
  auto* f = new TEllipse(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, Block, DrawStyle);
  f->CopyCommon(*this);
  f->ALen = ALen, f->BLen = BLen;
  f->Bounds = Bounds;
  return f;
}

// ---- TElpArc ---------------------------------------------------------------

TElpArc::TElpArc(int CX, int CY, int ALen, int BLen, int Angle, int StartAngle,
                 int DrawAngle, int Width, int Style, TColor Color,
                 int BrushStyle, TColor BrushColor, int ArcStyle,
                 TBlockObj* Block, TDrawStyle DrawStyle)
    : TFigure(Block, DrawStyle),
      ALen(ALen),
      BLen(BLen),
      StartAngle(StartAngle),
      DrawAngle(DrawAngle),
      ArcStyle(ArcStyle) {
  TPoint c(CX, CY);
  TPoint axis =
      getRelativePointbyAngle(Angle, c, TPoint(AddCoord(CX, ALen), CY));
  // Point 1 is the centre and point 4 the end of the A axis, which keeps the angle. Points 2 and
  // 3, the ends of the arc, are placeholders until draw fills them in.
  TPoint pts[] = {c, TPoint(), TPoint(), axis};
  for (int i = 0; i < 4; ++i) SetOrig(i + 1, pts[i]), SetActual(i + 1, pts[i]);
  PointCount = 4;
  this->Angle = Angle;
  this->Width = Width, this->Style = Style, this->Color = Color;
  this->BrushStyle = BrushStyle, this->BrushColor = BrushColor;
}

TFigure* TElpArc::VirtualCreateFromSource(const TSourceRange& Lines,
                                          TBlockObj* Block,
                                          TDrawStyle DrawStyle) {
  return ReadInto(std::make_unique<TElpArc>(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                            0, Block, DrawStyle),
                  Lines, 4);
}

bool TElpArc::ReadSpecialKey(std::string_view Key, std::string_view Value) {
  if (Key == "ArcStyle") {
    ArcStyle = SourceInt(Value);
    return true;
  }
  return ReadLength(Key, Value, "ALen", ALen) ||
         ReadLength(Key, Value, "BLen", BLen) ||
         ReadLength(Key, Value, "StartAngle", StartAngle) ||
         ReadLength(Key, Value, "DrawAngle", DrawAngle) ||
         ReadBrushKey(Key, Value);
}

void TElpArc::GetSpecialProperties(TSourceWriter& Out) {
  WriteKey(Out, "ALen", ALen);
  WriteKey(Out, "BLen", BLen);
  WriteKey(Out, "StartAngle", StartAngle);
  WriteKey(Out, "DrawAngle", DrawAngle);
  // Older texts end after DrawAngle; they read as open arcs.
  WriteKey(Out, "ArcStyle", ArcStyle);
  WriteBrushKeys(Out);
}

// Draws the arc and stores its end points, which getModPoints and isPointIn use afterwards. While
// tracing, the centre is marked with a star and the pen is set to XOR instead of the mode from
// SetPenMode.
void TElpArc::draw(TLVDrawEngine& Engine) {
  TPoint c = LayerPoint(1);
  if (DrawStyle == dsTrace) {
    Engine.drawselectionpoint(c.X, c.Y, ptStar, 3, 0x00FF00);
    Engine.Canvas->SetPenMode(pmXor);
  } else {
    SetPenMode(Engine);
  }
  // Only the angle is read back from the points, here from point 4. ALen and BLen stay as
  // constructed or read, unlike in TEllipse::draw.
  Angle = DirectionAngle(GetActual(1), GetActual(4));
  TPoint s, e;
  RegionStillValid(Region, RegionView, &Engine);
  Engine.DrawEllipticArc(c.X, c.Y, ALen, BLen, SubCoord(0, Angle), StartAngle,
                         DrawAngle, kCurveSegments, PenColorToDraw(), Width,
                         Style, FillColorToDraw(), BrushStyle, ArcStyle, s, e,
                         Region, Bounds);
  RegionView = TViewStamp::Of(Engine);
  int bx = Block ? Block->BlockX : 0, by = Block ? Block->BlockY : 0;
  // The engine reports the ends in layer coordinates, but actual points are relative to the block.
  // With the block at (100, 50), a start of (130, 70) is stored as (30, 20).
  SetActual(2, TPoint(SubCoord(s.X, bx), SubCoord(s.Y, by)));
  SetActual(3, TPoint(SubCoord(e.X, bx), SubCoord(e.Y, by)));
}

void TElpArc::getModPoints(TModPointList& List) {
  AddHandle(List, ptUnDefined, ptCross, LayerPoint(1), 0);
  AddHandle(List, ptElpArcEnd, ptRect, LayerPoint(2), 1);
  AddHandle(List, ptElpArcEnd, ptRect, LayerPoint(3), 2);
}

void TElpArc::getbounds(int& MaxX, int& MaxY, int& MinX, int& MinY) {
  FigureBounds(Bounds, Block, MaxX, MaxY, MinX, MinY);
}

bool TElpArc::isPointIn(int X, int Y) {
  TPoint c = LayerPoint(1), p(X, Y);
  if (OnEllipseRing(c, ALen, BLen, Angle, X, Y)) return true;
  TLVDrawEngine* engine = LayerEngine();
  // An open arc (ArcStyle 0) has no interior to hit, whatever its brush. As in TEllipse, the
  // region check must come before the engine is dereferenced.
  if (BrushStyle != 1 && ArcStyle != 0 && Block &&
      RegionStillValid(Region, RegionView, engine) &&
      PixelInRegion(Region, *engine, X, Y))
    return true;
  // The straight sides are tested apart from the curve: style 1 is closed by two radii through the
  // centre, style 2 by the chord between the ends.
  if (ArcStyle == 1)
    return IspointInLine(c, LayerPoint(2), p) ||
           IspointInLine(c, LayerPoint(3), p);
  if (ArcStyle == 2) return IspointInLine(LayerPoint(2), LayerPoint(3), p);
  return false;
}

// Switches to the remaining part of the ellipse, with angles in tenths of a degree. Start 300 and
// sweep 900 become start 1200 and sweep 2700, ending at 3900, which is 300 again after a full
// turn. The start must be moved first, as it needs the old sweep.
void TElpArc::Invert() {
  StartAngle = AddCoord(StartAngle, DrawAngle);
  DrawAngle = SubCoord(3600, DrawAngle);
}

void TElpArc::ArrangeStyle(int S) {
  ArcStyle = S == 1 || S == 2 ? S : 0;
  // A region of the former style would answer for the new one.
  DeleteRegion(Region);
}

TFigure* TElpArc::duplicate() {
  // The fields of this type go through the constructor; the zeros stand for values left to
  // CopyCommon.
  auto* f = new TElpArc(0, 0, ALen, BLen, 0, StartAngle, DrawAngle, 0, 0, 0, 0,
                        0, ArcStyle, Block, DrawStyle);
  f->CopyCommon(*this);
  f->Bounds = Bounds;
  return f;
}

// ---- TCircle ---------------------------------------------------------------

TCircle::TCircle(int CX, int CY, int Radius, int Width, int Style, TColor Color,
                 int BrushStyle, TColor BrushColor, TBlockObj* Block,
                 TDrawStyle DrawStyle)
    : TFigure(Block, DrawStyle), Radius(Radius) {
  SetOrig(1, TPoint(CX, CY));
  SetActual(1, TPoint(CX, CY));
  PointCount = 1;
  this->Width = Width, this->Style = Style, this->Color = Color;
  this->BrushStyle = BrushStyle, this->BrushColor = BrushColor;
}

TFigure* TCircle::VirtualCreateFromSource(const TSourceRange& Lines,
                                          TBlockObj* Block,
                                          TDrawStyle DrawStyle) {
  return ReadInto(
      std::make_unique<TCircle>(0, 0, 0, 0, 0, 0, 0, 0, Block, DrawStyle),
      Lines, 1);
}

bool TCircle::ReadSpecialKey(std::string_view Key, std::string_view Value) {
  return ReadLength(Key, Value, "Radius", Radius) || ReadBrushKey(Key, Value);
}

void TCircle::GetSpecialProperties(TSourceWriter& Out) {
  WriteKey(Out, "Radius", Radius);
  WriteBrushKeys(Out);
}

void TCircle::draw(TLVDrawEngine& Engine) {
  SetPenMode(Engine);
  TPoint c = LayerPoint(1);
  Engine.DrawCircle(c.X, c.Y, Radius, PenColorToDraw(), Width, Style,
                    FillColorToDraw(), BrushStyle);
  // Built in drawing units, so unlike an ellipse's region it survives a change of view and needs
  // no stamp. It is not rebuilt while it exists, so code that changes the circle has to drop it
  // first.
  if (!Region) {
    TRect r = SquareAbout(c, Radius);
    Region = TDrawRegion::CreateEllipse(r.Left, r.Top, r.Right, r.Bottom);
  }
}

void TCircle::getModPoints(TModPointList& List) {
  TPoint c = LayerPoint(1);
  AddHandle(List, ptUnDefined, ptCross, c, 0);
  // The four handles for the radius sit where the circle touches its enclosing square.
  TRect r = SquareAbout(c, Radius);
  AddHandle(List, ptCirclePoint, ptRect, TPoint(c.X, r.Bottom), 0);
  AddHandle(List, ptCirclePoint, ptRect, TPoint(c.X, r.Top), 0);
  AddHandle(List, ptCirclePoint, ptRect, TPoint(r.Right, c.Y), 0);
  AddHandle(List, ptCirclePoint, ptRect, TPoint(r.Left, c.Y), 0);
}

void TCircle::getbounds(int& MaxX, int& MaxY, int& MinX, int& MinY) {
  // GetActual is already relative to the block, so no offset is taken off. In this square the
  // larger Y is Bottom.
  TRect r = SquareAbout(GetActual(1), Radius);
  MaxX = r.Right, MinX = r.Left;
  MaxY = r.Bottom, MinY = r.Top;
}

bool TCircle::isPointIn(int X, int Y) {
  if (OnCircleRing(LayerPoint(1), Radius, X, Y)) return true;
  // The region is in drawing units, so X and Y are tested without ConvertXY. Before the first draw
  // there is no region and only the outline hits.
  return BrushStyle != 1 && Region && Region->Contains(X, Y);
}

void TCircle::scale(int PercentX, int PercentY, const TPoint& Centre) {
  TFigure::scale(PercentX, PercentY, Centre);
  // A circle has one radius, so it follows PercentX alone; PercentY reaches only the base class. A
  // radius of 40 at 150 becomes 60. The divisor is a long double because 150 / 100 in integers
  // would give 1.
  Radius = Round(Radius * (PercentX / 100.0L));
}

TFigure* TCircle::duplicate() {
  auto* f = new TCircle(0, 0, Radius, 0, 0, 0, 0, 0, Block, DrawStyle);
  f->CopyCommon(*this);
  return f;
}

// ---- TArc ------------------------------------------------------------------

TArc::TArc(int CX, int CY, int Radius, int X1, int Y1, int X2, int Y2,
           int Width, int Style, TColor Color, int BrushStyle,
           TColor BrushColor, int ArcStyle, TBlockObj* Block,
           TDrawStyle DrawStyle)
    : TFigure(Block, DrawStyle), Radius(Radius), ArcStyle(ArcStyle) {
  // The given ends only set directions; OntoCircle moves them to the circle's edge, so the stored
  // points 2 and 3 lie on the arc.
  TPoint pts[] = {TPoint(CX, CY), OntoCircle(CX, CY, Radius, X1, Y1),
                  OntoCircle(CX, CY, Radius, X2, Y2)};
  for (int i = 0; i < 3; ++i) SetOrig(i + 1, pts[i]), SetActual(i + 1, pts[i]);
  PointCount = 3;
  this->Width = Width, this->Style = Style, this->Color = Color;
  this->BrushStyle = BrushStyle, this->BrushColor = BrushColor;
}

TArc::~TArc() {
  // ChordRegion is owned by this class in addition to the Region that the other figures have too.
  DeleteRegion(ChordRegion);
}

TFigure* TArc::VirtualCreateFromSource(const TSourceRange& Lines,
                                       TBlockObj* Block, TDrawStyle DrawStyle) {
  return ReadInto(std::make_unique<TArc>(0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                                         Block, DrawStyle),
                  Lines, 3);
}

bool TArc::ReadSpecialKey(std::string_view Key, std::string_view Value) {
  if (Key == "ArcStyle") {
    ArcStyle = SourceInt(Value);
    return true;
  }
  return ReadLength(Key, Value, "Radius", Radius) || ReadBrushKey(Key, Value);
}

void TArc::GetSpecialProperties(TSourceWriter& Out) {
  WriteKey(Out, "Radius", Radius);
  WriteKey(Out, "ArcStyle", ArcStyle);
  WriteBrushKeys(Out);
}

void TArc::draw(TLVDrawEngine& Engine) {
  SetPenMode(Engine);
  TPoint c = LayerPoint(1), s = LayerPoint(2), e = LayerPoint(3);
  TRect r = SquareAbout(c, Radius);
  Engine.drawarc(r.Left, r.Top, r.Right, r.Bottom, s.X, s.Y, e.X, e.Y,
                 PenColorToDraw(), Width, Style, FillColorToDraw(), BrushStyle,
                 ArcStyle);
  // Region is the whole circle; isPointIn narrows it to the sector or segment by angle. An open
  // arc gets none.
  if (!Region && ArcStyle != 0) {
    Region = TDrawRegion::CreateEllipse(r.Left, r.Top, r.Right, r.Bottom);
    // ChordRegion is renewed together with Region, so dropping Region alone is enough to refresh
    // both at the next draw of a closed arc. The triangle from the centre to both ends is needed
    // for style 2 only.
    DeleteRegion(ChordRegion);
    if (ArcStyle == 2) {
      TPoint tri[] = {c, s, e};
      ChordRegion = TDrawRegion::CreatePolygon(tri, 3);
    }
  }
}

void TArc::getModPoints(TModPointList& List) {
  AddHandle(List, ptUnDefined, ptCross, LayerPoint(1), 2);
  AddHandle(List, ptArcEnd, ptRect, LayerPoint(2), 2);
  AddHandle(List, ptArcEnd, ptRect, LayerPoint(3), 3);
}

// Quadrants are numbered in the direction of growing angle from +X towards +Y. Points on an axis
// need a fixed home: +Y goes to 2, -X and -Y to 3, and +X to 4. The centre itself gives 3.
int TArc::Quadrant(const TPoint& C, const TPoint& P) {
  if (P.X > C.X && P.Y > C.Y) return 1;
  if (P.X <= C.X && P.Y > C.Y) return 2;
  if (P.X <= C.X) return 3;
  return 4;
}

// Starts from the square around the full circle and pulls in the sides that the arc from point 2
// to point 3 does not reach. A pie must also contain the centre, which pushes some sides back out
// to it.
void TArc::getbounds(int& MaxX, int& MaxY, int& MinX, int& MinY) {
  TPoint c = GetActual(1), s = GetActual(2), e = GetActual(3);
  bool pie = ArcStyle == 1;
  TRect sq = SquareAbout(c, Radius);
  MaxX = sq.Right, MinX = sq.Left, MaxY = sq.Bottom, MinY = sq.Top;
  int qs = Quadrant(c, s), qe = Quadrant(c, e);
  // The tens digit is the start's quadrant, the units digit the end's. For centre (0, 0), radius
  // 10, start (8, 6) and end (-6, 8), case 12 gives X from -6 to 8 and Y from 6 to 10; MaxY stays
  // because the arc passes the top. A pie lowers MinY to 0.
  switch (qs * 10 + qe) {
    case 11:
      // Within quadrant 1 the arc climbs, so an end below the start means it goes nearly all the
      // way round and the full square stands. Cases 22, 33 and 44 make the same distinction, with
      // Y falling in 2 and 3.
      if (e.Y >= s.Y) {
        MaxX = s.X, MaxY = e.Y;
        if (pie)
          MinX = c.X, MinY = c.Y;
        else
          MinX = e.X, MinY = s.Y;
      }
      break;
    case 12:
      MaxX = s.X, MinX = e.X, MinY = std::min(s.Y, e.Y);
      if (pie) MinY = c.Y;
      break;
    case 13:
      MaxX = s.X, MinY = e.Y;
      break;
    case 14:
      MaxX = std::max(s.X, e.X);
      break;
    case 21:
      MaxY = std::max(s.Y, e.Y);
      break;
    case 22:
      if (e.Y < s.Y) {
        MaxY = s.Y, MinY = e.Y, MaxX = s.X, MinX = e.X;
        if (pie) MaxX = c.X, MinY = c.Y;
      }
      break;
    case 23:
      MaxY = s.Y, MinY = e.Y, MaxX = std::max(s.X, e.X);
      if (pie) MaxX = c.X;
      break;
    case 24:
      MaxY = s.Y, MaxX = e.X;
      break;
    case 31:
      MaxY = e.Y, MinX = s.X;
      break;
    case 32:
      MinX = std::min(s.X, e.X);
      break;
    case 33:
      if (e.Y < s.Y) {
        MaxX = e.X, MaxY = s.Y, MinX = s.X, MinY = e.Y;
        if (pie) MaxX = c.X, MaxY = c.Y;
      }
      break;
    case 34:
      MaxX = e.X, MinX = s.X, MaxY = std::max(s.Y, e.Y);
      if (pie) MaxY = c.Y;
      break;
    case 41:
      MaxY = e.Y, MinY = s.Y, MinX = std::min(s.X, e.X);
      if (pie) MinX = c.X;
      break;
    case 42:
      MinY = s.Y, MinX = e.X;
      break;
    case 43:
      MinY = std::min(s.Y, e.Y);
      break;
    case 44:
      if (e.Y >= s.Y) {
        MaxX = e.X, MinX = s.X, MaxY = e.Y, MinY = s.Y;
        if (pie) MaxY = c.Y, MinX = c.X;
      }
      break;
  }
}

bool TArc::isPointIn(int X, int Y) {
  TPoint c = LayerPoint(1), s = LayerPoint(2), e = LayerPoint(3), p(X, Y);
  // Gives the direction from the centre in radians, growing from +X towards +Y. It relies on
  // Quadrant's choice for axis points: on -X, a is 0 and quadrant 3 gives pi, while +X comes out
  // as a full turn, not 0.
  auto polar = [&](const TPoint& q) -> double {
    double dx = static_cast<double>(q.X) - c.X;
    double dy = static_cast<double>(q.Y) - c.Y;
    double pi = static_cast<double>(kPi);
    // The zero tests come first because dy / dx would otherwise divide by zero; the centre itself
    // gets 0.
    double a = dy == 0 ? 0 : dx == 0 ? pi / 2 : std::atan(std::fabs(dy / dx));
    switch (Quadrant(c, q)) {
      case 2:
        return pi - a;
      case 3:
        return pi + a;
      case 4:
        return 2 * pi - a;
      default:
        return a;
    }
  };
  const double twoPi = 2 * static_cast<double>(kPi);
  // Both angles are measured onward from the start. From 90 to 180 degrees, sweep is 360 - 90 +
  // 180 = 450, reduced to 90. A point at 120 gives rel 30 and lies within the arc; one at 60 gives
  // 330 and does not.
  double sweep = twoPi - polar(s) + polar(e);
  if (sweep > twoPi) sweep -= twoPi;
  double rel = twoPi - polar(s) + polar(p);
  if (rel > twoPi) rel -= twoPi;
  bool result = false;
  if (ArcStyle == 1)
    result = IspointInLine(c, s, p) || IspointInLine(c, e, p);
  else if (ArcStyle == 2)
    result = IspointInLine(s, e, p);
  if (OnCircleRing(c, Radius, X, Y) && rel < sweep) result = true;
  if (ArcStyle != 0 && BrushStyle != 1 && Region && Region->Contains(X, Y)) {
    // Region has already limited the point to the circle, so for a pie the angle alone decides.
    if (ArcStyle == 1) return result || rel < sweep;
    if (ArcStyle == 2) {
      bool inside = ChordRegion && ChordRegion->Contains(X, Y);
      // Past half a turn the segment is the sector plus the triangle at the centre; otherwise it
      // is the sector without that triangle. For a quarter arc from (100, 0) to (0, 100) about the
      // origin, (60, 60) hits, while (30, 30) lies in the triangle and misses.
      if (sweep > static_cast<double>(kPi))
        return inside || rel < sweep || result;
      return !inside && (rel < sweep || result);
    }
  }
  return result;
}

void TArc::scale(int PercentX, int PercentY, const TPoint& Centre) {
  TFigure::scale(PercentX, PercentY, Centre);
  Radius = Round(Radius * (PercentX / 100.0L));
}

void TArc::Invert() {
  // Swaps the start and end. As the arc runs in one fixed direction from start to end, this
  // selects the other part of the circle: a quarter becomes three quarters.
  std::swap(ActualPoints[1], ActualPoints[2]);
}

void TArc::ArrangeStyle(int S) {
  ArcStyle = S == 1 || S == 2 ? S : 0;
  // Dropping Region makes the next draw rebuild both regions for a closed style.
  DeleteRegion(Region);
}

void TArc::mirror(const TPoint& L1, const TPoint& L2) {
  TFigure::mirror(L1, L2);
  // A reflection reverses the direction of turn, so the ends are exchanged to keep the mirrored
  // arc from becoming its complement.
  Invert();
}

TFigure* TArc::duplicate() {
  auto* f = new TArc(0, 0, Radius, 1, 0, 1, 0, 0, 0, 0, 0, 0, ArcStyle, Block,
                     DrawStyle);
  f->CopyCommon(*this);
  return f;
}
