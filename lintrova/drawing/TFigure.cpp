/*
 * Holds what the figure classes share: block-relative points, pen and brush attributes, handle
 * registration, transformations and the text form. ActualPoints is the current shape and
 * OriginalPoints the baseline from which rotate recomputes it, so move, scale and mirror change
 * both lists. CreateFromSource picks the class by the FigType line. ReadSource then offers each
 * statement to ReadCommonKey first and, when asked to, passes unknown keys on to the class's
 * ReadSpecialKey. The reader depends on the order in which GetSourceText writes some of the keys.
 */
#include "lintrova/drawing/TFigure.h"

#include <algorithm>
#include <cmath>

#include "lintrova/drawing/Figures.h"
#include "lintrova/drawing/TBlockObj.h"
#include "lintrova/drawing/TLayer.h"
#include "platform/vcl/core/Exception.h"
#include "platform/vcl/core/SysUtils.h"

namespace {

// Part of the text format: WritePoints breaks its lines here, ReadCommonKey takes at most this
// many points from a line, and ReadSource bounds PointCount with it. A lower value would make the
// reader drop points from texts already written.
constexpr int kPointsPerLine = 10;

void WritePoint(TSourceWriter& Out, const TPoint& p) {
  Out << "[" << p.X << "," << p.Y << "]";
}

void WritePoints(TSourceWriter& Out, const char* key,
                 const std::vector<TPoint>& points, int count) {
  count = std::min<int>(count, static_cast<int>(points.size()));
  // 23 points become three lines of 10, 10 and 3, each repeating the key.
  for (int i = 0; i < count; i += kPointsPerLine) {
    Out << "        " << key << " = ";
    for (int j = i; j < count && j < i + kPointsPerLine; ++j)
      WritePoint(Out, points[static_cast<size_t>(j)]);
    Out.EndLine();
  }
}

[[noreturn]] void IndexError(int I) {
  throw EListError("List index out of bounds (" + std::to_string(I) + ")");
}

}  // namespace

int DirectionAngle(const TPoint& P, const TPoint& Q) {
  std::int64_t dx = static_cast<std::int64_t>(Q.X) - P.X;
  std::int64_t dy = static_cast<std::int64_t>(Q.Y) - P.Y;
  // The axes are settled first, which also keeps dx = 0 out of the division below. Two equal
  // points give 1800.
  if (dy == 0) return dx > 0 ? 0 : 1800;
  if (dx == 0) return dy > 0 ? -900 : 900;
  int h = Round(std::atan(std::fabs(static_cast<long double>(dy)) /
                          std::fabs(static_cast<long double>(dx))) *
                1800 / 3.14159265358979323846264338327950288L);
  // Angles are in tenths of a degree, and h is the acute angle to the X axis. Seen from (0, 0), h
  // is 450 for each of these: (10, 10) gives -450, (-10, 10) gives -1350, (-10, -10) gives -2250
  // and (10, -10) gives 450. The result is not normalised to one turn and can go down to -2700.
  if (dx > 0 && dy > 0) return -h;
  if (dx < 0 && dy > 0) return h - 1800;
  if (dx < 0) return -h - 1800;
  return h;
}

TFigure::TFigure(TBlockObj* Block, TDrawStyle DrawStyle)
    : Block(Block), DrawStyle(DrawStyle) {}

TFigure::~TFigure() {
  DeleteRegion(Region);
}

TLayer* TFigure::Layer() const {
  return Block ? Block->Layer : nullptr;
}

TLVDrawEngine* TFigure::LayerEngine() const {
  TLayer* l = Layer();
  return l ? l->Engine : nullptr;
}

bool TFigure::Flued() const {
  TLayer* l = Layer();
  return l && l->State == flue;
}

// Silver is chosen only for drawing; the stored Color stays and shows again once the layer leaves
// the flue state.
TColor TFigure::PenColorToDraw() const {
  return Flued() ? clSilver : Color;
}
TColor TFigure::FillColorToDraw() const {
  return Flued() ? clSilver : BrushColor;
}

void TFigure::SetPenMode(TLVDrawEngine& Engine) const {
  // A trace is drawn with XOR, so drawing the same figure a second time removes it from the
  // canvas.
  Engine.Canvas->SetPenMode(DrawStyle == dsTrace ? pmXor : pmCopy);
}

void TFigure::AddHandle(TModPointList& List, TModPointType Type,
                        TPointType Shape, const TPoint& At, int Index,
                        TColor HandleColor) {
  TLayer* l = Layer();
  // A figure without a block or layer gets no handles. Otherwise the layer owns the new handle and
  // List only refers to it.
  if (!l) return;
  List.push_back(l->RegisterModPoint(this, Block, Type, Shape, HandleColor,
                                     At.X, At.Y, Index));
}

void TFigure::RectHandles(TModPointList& List, TModPointType Type) {
  for (int k = 1; k <= 4; ++k) {
    // Needs at least four actual points, or LayerPoint raises. The fourth edge closes back to
    // point 1; k = 2 gives handle 3 at point 2 and handle 4 midway to point 3.
    TPoint a = LayerPoint(k), b = LayerPoint(k == 4 ? 1 : k + 1);
    AddHandle(List, Type, ptRect, a, 2 * k - 1);
    AddHandle(List, Type, ptRect,
              TPoint(MidCoord(a.X, b.X), MidCoord(a.Y, b.Y)), 2 * k);
  }
}

void TFigure::EnsurePoints(int Count) {
  if (static_cast<int>(OriginalPoints.size()) < Count)
    OriginalPoints.resize(static_cast<size_t>(Count));
  if (static_cast<int>(ActualPoints.size()) < Count)
    ActualPoints.resize(static_cast<size_t>(Count));
}

void TFigure::CopyCommon(const TFigure& From) {
  GroupIDs = From.GroupIDs;
  Width = From.Width;
  Color = From.Color;
  Style = From.Style;
  RowStyle = From.RowStyle;
  AngleToPoint = From.AngleToPoint;
  Angle = From.Angle;
  BrushColor = From.BrushColor;
  BrushStyle = From.BrushStyle;
  OriginalPoints = From.OriginalPoints;
  ActualPoints = From.ActualPoints;
  RotatePoint = From.RotatePoint;
  PointCount = From.PointCount;
  NeedRebuild = From.NeedRebuild;
}

void TFigure::MinMaxOfActual(int& MaxX, int& MaxY, int& MinX, int& MinY) const {
  // Either number may be the larger, since SetActual extends the list without touching PointCount.
  // With no points the arguments keep the caller's values.
  int n = std::min<int>(PointCount, static_cast<int>(ActualPoints.size()));
  if (n <= 0) return;
  MaxX = MinX = ActualPoints[0].X;
  MaxY = MinY = ActualPoints[0].Y;
  for (int i = 1; i < n; ++i) {
    const TPoint& p = ActualPoints[static_cast<size_t>(i)];
    MaxX = std::max(MaxX, p.X), MinX = std::min(MinX, p.X);
    MaxY = std::max(MaxY, p.Y), MinY = std::min(MinY, p.Y);
  }
}

TPoint TFigure::GetOrig(int I) const {
  if (I < 1 || I > static_cast<int>(OriginalPoints.size())) IndexError(I - 1);
  return OriginalPoints[static_cast<size_t>(I - 1)];
}

TPoint TFigure::GetActual(int I) const {
  if (I < 1 || I > static_cast<int>(ActualPoints.size())) IndexError(I - 1);
  return ActualPoints[static_cast<size_t>(I - 1)];
}

void TFigure::SetOrig(int I, const TPoint& P) {
  if (I < 1) IndexError(I - 1);
  // Growing the list does not raise PointCount, and GetSourceText writes no points beyond
  // PointCount, so a caller that adds points must set it too.
  if (static_cast<int>(OriginalPoints.size()) < I)
    OriginalPoints.resize(static_cast<size_t>(I));
  OriginalPoints[static_cast<size_t>(I - 1)] = P;
}

void TFigure::SetActual(int I, const TPoint& P) {
  if (I < 1) IndexError(I - 1);
  if (static_cast<int>(ActualPoints.size()) < I)
    ActualPoints.resize(static_cast<size_t>(I));
  ActualPoints[static_cast<size_t>(I - 1)] = P;
}

void TFigure::setactualpoints(TPoint& Out, const TPoint& P) const {
  Out = Block
            ? TPoint(AddCoord(P.X, Block->BlockX), AddCoord(P.Y, Block->BlockY))
            : P;
}

TPoint TFigure::LayerPoint(int I) const {
  TPoint p;
  setactualpoints(p, GetActual(I));
  return p;
}

void TFigure::move(int DX, int DY) {
  // Subtracting keeps the figure in place in the layer: when the block goes from 100 to 130, DX is
  // 30 and a point at 50 becomes 20, still 150 in the layer.
  for (auto* list : {&OriginalPoints, &ActualPoints})
    for (TPoint& p : *list) p = TPoint(SubCoord(p.X, DX), SubCoord(p.Y, DY));
}

void TFigure::addgroupId(int N) {
  // Each id takes exactly four characters, with the newest at the end: 7 and then 42 give
  // "00070042". Without the clamp a longer number would make 4 - id.size() wrap round.
  N = std::clamp(N, 0, 9999);
  std::string id = std::to_string(N);
  GroupIDs += std::string(4 - id.size(), '0') + id;
}

void TFigure::delgroupId() {
  GroupIDs.erase(GroupIDs.size() >= 4 ? GroupIDs.size() - 4 : 0);
}

std::string TFigure::curGroupId() const {
  return GroupIDs.size() <= 4 ? GroupIDs : GroupIDs.substr(GroupIDs.size() - 4);
}

// Turns about one centre add up in AngleToPoint and are applied to OriginalPoints, so rounding
// errors do not build up: steps of 300 and 150 turn the baseline once by 450.
void TFigure::rotate(int A, const TPoint& Centre) {
  if (!(Centre == RotatePoint)) {
    // A new centre makes the current shape the baseline. The angle restarts at 0 because
    // ActualPoints already contain the earlier turn.
    AngleToPoint = 0;
    OriginalPoints = ActualPoints;
    RotatePoint = Centre;
  }
  AngleToPoint = AddCoord(AngleToPoint, A);
  size_t n = std::min(OriginalPoints.size(), ActualPoints.size());
  for (size_t i = 0; i < n; ++i)
    ActualPoints[i] =
        getRelativePointbyAngle(AngleToPoint, RotatePoint, OriginalPoints[i]);
}

void TFigure::scale(int PercentX, int PercentY, const TPoint& Centre) {
  for (TPoint& p : ActualPoints)
    p = getRelativePointbyscale(PercentX, PercentY, Centre, p);
  // The baseline must scale too, or the next rotate about the same centre would bring back the old
  // size.
  for (TPoint& p : OriginalPoints)
    p = getRelativePointbyscale(PercentX, PercentY, Centre, p);
}

void TFigure::mirror(const TPoint& L1, const TPoint& L2) {
  for (TPoint& p : ActualPoints) p = GetSymetricPoint(p, L1, L2);
  for (TPoint& p : OriginalPoints) p = GetSymetricPoint(p, L1, L2);
}

void TFigure::ModifySelection(TModifyMode Mode, int Value) {
  switch (Mode) {
    case mmPenColor:
      Color = Value;
      break;
    case mmPenWidth:
      Width = Value;
      break;
    case mmBrushColor:
      BrushColor = Value;
      break;
    case mmPenStyle:
      Style = Value;
      break;
    case mmBrushStyle:
      BrushStyle = Value;
      break;
    case mmRowStyle:
      RowStyle = Value;
      break;
    // Other modes are ignored, so a block can send one mode to all its figures without checking
    // their class.
    default:
      break;
  }
}

void TFigure::WriteKey(TSourceWriter& Out, const char* Key, int Value) {
  Out << "        " << Key << " = " << Value;
  Out.EndLine();
}

void TFigure::WriteKey(TSourceWriter& Out, const char* Key,
                       std::string_view Value) {
  Out << "        " << Key << " = " << Value;
  Out.EndLine();
}

void TFigure::GetSourceText(TStringList& Lines) {
  TSourceWriter out(Lines);
  GetSourceText(out);
}

void TFigure::GetSourceText(TSourceWriter& Out) {
  // FigType has to be the first line, the only place where CreateFromSource looks for it.
  // PointCount must come before the point lines, because ReadCommonKey drops points beyond the
  // count known so far.
  WriteKey(Out, "FigType", ClassName());
  WriteKey(Out, "AngleToPoint", AngleToPoint);
  WriteKey(Out, "Angle", Angle);
  WriteKey(Out, "PointCount", PointCount);
  Out << "        RotatePoint = ";
  WritePoint(Out, RotatePoint);
  Out.EndLine();
  WriteKey(Out, "GroupIDs", GroupIDs);
  WriteKey(Out, "Width", Width);
  WriteKey(Out, "Color", Color);
  WriteKey(Out, "Style", Style);
  WritePoints(Out, "OriginalPoints", OriginalPoints, PointCount);
  WritePoints(Out, "ActualPoints", ActualPoints, PointCount);
  GetSpecialProperties(Out);
}

namespace {

// Points of a point line, each coordinate within the drawing's range.
int ReadPoints(std::string_view Value, TPoint* Out, int Count) {
  int n = GetPointsFromSource(Value, Out, Count);
  for (int k = 0; k < std::min(n, Count); ++k) {
    CheckDrawingRange(Out[k].X, Value);
    CheckDrawingRange(Out[k].Y, Value);
  }
  return n;
}

}  // namespace

bool TFigure::ReadCommonKey(std::string_view key, std::string_view value,
                            int& OrigRead, int& ActRead) {
  if (key == "AngleToPoint") {
    AngleToPoint = SourceCoord(value);
  } else if (key == "Angle") {
    Angle = SourceCoord(value);
  } else if (key == "PointCount") {
    PointCount = SourceInt(value);
  } else if (key == "Width") {
    Width = SourceCoord(value);
  } else if (key == "Color") {
    Color = SourceInt(value);
  } else if (key == "Style") {
    Style = SourceCoord(value);
  } else if (key == "RotatePoint") {
    ReadPoints(value, &RotatePoint, 1);
  } else if (key == "GroupIDs") {
    GroupIDs = value;
  } else if (key == "OriginalPoints" || key == "ActualPoints") {
    bool orig = key == "OriginalPoints";
    int& read = orig ? OrigRead : ActRead;
    // With PointCount 23, successive lines fill places 0-9, 10-19 and 20-22, and a further line is
    // ignored. The full n places are used up even if the line held fewer points, so a short line
    // does not shift the later ones.
    int n = std::min(kPointsPerLine, PointCount - read);
    // Still true, because the key is known; false would pass the line on to ReadSpecialKey.
    if (n <= 0) return true;
    TPoint p[kPointsPerLine];
    ReadPoints(value, p, n);
    std::vector<TPoint>& list = orig ? OriginalPoints : ActualPoints;
    if (static_cast<int>(list.size()) < read + n)
      list.resize(static_cast<size_t>(read + n));
    std::copy(p, p + n, list.begin() + read);
    read += n;
  } else {
    return false;
  }
  return true;
}

bool TFigure::ReadBrushKey(std::string_view Key, std::string_view Value) {
  if (Key == "BrushStyle")
    BrushStyle = SourceInt(Value);
  else if (Key == "BrushColor")
    BrushColor = SourceInt(Value);
  else
    return false;
  return true;
}

void TFigure::WriteBrushKeys(TSourceWriter& Out) const {
  WriteKey(Out, "BrushStyle", BrushStyle);
  WriteKey(Out, "BrushColor", BrushColor);
}

void TFigure::ReadSource(const TSourceRange& Lines, bool Special) {
  int origRead = 0, actRead = 0;
  std::string_view key, value;
  for (int i = 1; i < Lines.Count(); ++i) {
    if (!CheckStatement(Lines[i], key, value)) continue;
    if (!ReadCommonKey(key, value, origRead, actRead) && Special)
      ReadSpecialKey(key, value);
  }
  // A count beyond what the text carried is padded, but never past what
  // its lines could have held.
  PointCount = std::clamp(PointCount, 0, kPointsPerLine * Lines.Count());
  // In a text of 12 lines a PointCount of 1000 has come down to 120 by now, and a negative one to
  // 0, so the lists grow in proportion to the text.
  EnsurePoints(PointCount);
}

void TFigure::SetPropertiesFromSource(TStringList& Lines) {
  TSourceLines scanned(Lines);
  // Only the common keys are taken over. Lists already longer than the new PointCount keep their
  // surplus points, since EnsurePoints never shrinks them.
  ReadSource(TSourceRange{&scanned, 0, scanned.Count()}, false);
}

TFigure* TFigure::CreateFromSource(TStringList& Lines, TBlockObj* Block,
                                   TDrawStyle DrawStyle) {
  TSourceLines scanned(Lines);
  return CreateFromSource(TSourceRange{&scanned, 0, scanned.Count()}, Block,
                          DrawStyle);
}

TFigure* TFigure::CreateFromSource(const TSourceRange& Lines, TBlockObj* Block,
                                   TDrawStyle DrawStyle) {
  std::string_view key, value;
  if (Lines.Count() == 0 || !CheckStatement(Lines[0], key, value) ||
      key != "FigType")
    return nullptr;
  using Reader = TFigure* (*)(const TSourceRange&, TBlockObj*, TDrawStyle);
  // Each name must equal what the class returns from ClassName(). A class without a row could be
  // written but would read back as nil, and the block reader would skip its figure.
  static const struct {
    std::string_view name;
    Reader read;
  } kClasses[] = {
      {"TLine", &TLine::VirtualCreateFromSource},
      {"TVertex", &TVertex::VirtualCreateFromSource},
      {"TPolyline", &TPolyline::VirtualCreateFromSource},
      {"TPolygon", &TPolygon::VirtualCreateFromSource},
      {"TRectangle", &TRectangle::VirtualCreateFromSource},
      {"TBezier", &TBezier::VirtualCreateFromSource},
      {"TEllipse", &TEllipse::VirtualCreateFromSource},
      {"TElpArc", &TElpArc::VirtualCreateFromSource},
      {"TCircle", &TCircle::VirtualCreateFromSource},
      {"TArc", &TArc::VirtualCreateFromSource},
      {"TBMPObject", &TBMPObject::VirtualCreateFromSource},
      {"TText", &TText::VirtualCreateFromSource},
  };
  for (const auto& c : kClasses)
    if (value == c.name) return c.read(Lines, Block, DrawStyle);
  return nullptr;
}
