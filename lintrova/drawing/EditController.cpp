#include "lintrova/drawing/EditController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "lintrova/drawing/Figures.h"
#include "lintrova/drawing/Lvdrawingdoc.h"
#include "lintrova/drawing/TBlockObj.h"
#include "lintrova/drawing/TLayer.h"

namespace {

constexpr long double kPi = 3.14159265358979323846264338327950288L;
constexpr TColor kTraceColor = 0x00FF00;
constexpr int kMaxPolyPoints = 255;

// Both point lists of a rubber band alike (it has no block).
void SetPoint(TFigure* F, int I, const TPoint& P) {
  F->SetOrig(I, P);
  F->SetActual(I, P);
}

TFigure* RubberLine(const TPoint& A, const TPoint& B) {
  return new TLine(A.X, A.Y, B.X, B.Y, 1, psDash, kTraceColor, rsNone, nullptr,
                   dsTrace);
}

TFigure* RubberRect(int X1, int Y1, int X2, int Y2) {
  return new TRectangle(X1, Y1, X2, Y2, 1, psDash, kTraceColor, bsClear,
                        0xFFFFFF, nullptr, dsTrace);
}

// Direction of P seen from the centre C, in tenths of a degree, by the
// editor's own rule (0 towards -x, 1800 towards +x).
int EditorAngle(const TPoint& C, const TPoint& P) {
  long double dx = static_cast<long double>(P.X) - C.X;
  long double dy = static_cast<long double>(P.Y) - C.Y;
  if (dx == 0) return dy < 0 ? -900 : 900;
  if (dy == 0) return dx < 0 ? 0 : 1800;
  int g = Round(std::atan(std::fabs(dy / dx)) * 180 / kPi * 10);
  if (dx < 0) return dy < 0 ? -g : g;
  return dy > 0 ? 1800 - g : 1800 + g;
}

// P moved onto the circle of centre C and radius R along its direction.
TPoint OntoArcCircle(const TPoint& C, int R, const TPoint& P) {
  if (P.Y == C.Y) return TPoint(P.X > C.X ? C.X + R : C.X - R, C.Y);
  if (P.X == C.X) return TPoint(C.X, P.Y > C.Y ? C.Y + R : C.Y - R);
  long double t = std::fabs(static_cast<long double>(P.Y) - C.Y) /
                  std::fabs(static_cast<long double>(P.X) - C.X);
  int m = Round(R / std::sqrt(t * t + 1));
  int o = Round(m * t);
  return TPoint(P.X > C.X ? C.X + m : C.X - m, P.Y > C.Y ? C.Y + o : C.Y - o);
}

int RoundDistance(const TPoint& A, const TPoint& B) {
  return Round(Distance(A, B));
}

// The angle s of a rectangle-like figure from its corners 3 and 4.
int SideAngle(const TPoint& P3, const TPoint& P4) {
  if (P3.X == P4.X) return 900;
  if (P3.Y == P4.Y) return 0;
  long double q = (static_cast<long double>(P3.Y) - P4.Y) /
                  (static_cast<long double>(P3.X) - P4.X);
  return -Round(std::atan(q) * 1800 / kPi);
}

// Percentage of New over Old, 100 when the old side has no length (a
// block side of length 0, a text not yet drawn).
int SidePercent(long double New, long double Old) {
  if (Old == 0) return 100;
  return Round(New / Old * 100);
}

// The four corners of a rectangle-like figure after handle K (1..8) went
// to P; corners in layer coordinates, 0-based.
void DragRectHandle(TPoint (&C)[4], int K, const TPoint& P) {
  const int s = SideAngle(C[2], C[3]);
  const TPoint pivot = C[3];
  TPoint q[4];
  for (int i = 0; i < 4; ++i) q[i] = getRelativePointbyAngle(-s, pivot, C[i]);
  TPoint pp = getRelativePointbyAngle(-s, pivot, P);
  // Turned, edges 1-2 and 3-4 run along x and edges 2-3 and 4-1 along y.
  auto alongX = [](int i) { return i ^ 1; };  // 0<->1, 2<->3
  auto alongY = [](int i) { return (i % 2) ? (i + 1) % 4 : (i + 3) % 4; };
  if (K % 2 == 1) {
    int j = (K - 1) / 2;
    int h = alongX(j), v = alongY(j);
    q[j] = pp;
    q[h].Y = pp.Y;
    q[v].X = pp.X;
  } else {
    int a = K / 2 - 1, b = (a + 1) % 4;
    if (a % 2 == 0) {  // edges 1-2 and 3-4
      q[a].Y = pp.Y;
      q[b].Y = pp.Y;
    } else {
      q[a].X = pp.X;
      q[b].X = pp.X;
    }
  }
  for (int i = 0; i < 4; ++i) C[i] = getRelativePointbyAngle(s, pivot, q[i]);
}

}  // namespace

TEditorState& ProcessEditorState() {
  static TEditorState state;
  return state;
}

TEditController::TEditController(TLVDrawingDoc& Doc, TEditorWindow& Window,
                                 TEditorState& State)
    : FDoc(Doc), FWindow(Window), FState(State) {
  FState.Skip = false;
  FState.DragArmed = false;
}

TEditController::~TEditController() {
  if (FState.DragOwner == this) {
    FState.DragArmed = false;
    FState.DragOwner = nullptr;
    FState.HitModPoint = THitHandle();
  }
}

void TEditController::ResetActions() {
  FState.DragArmed = false;
  FState.PolyPoints.clear();
  DropTrace();
  FTraceState = tsNone;
  FClickCount = 0;
  FWindow.CancelSurfaceDrag();
}

// ---- the rubber band ----

void TEditController::NewTrace(TFigure* Figure) {
  FTraceFigure.reset(Figure);
  FTraceShown = false;
  ShowTrace();
}

void TEditController::ShowTrace() {
  if (!FTraceFigure || FTraceShown) return;
  FTraceFigure->draw(*FDoc.DrawEngine);
  FTraceShown = true;
}

void TEditController::HideTrace() {
  if (!FTraceFigure || !FTraceShown) return;
  FTraceFigure->draw(*FDoc.DrawEngine);
  FTraceShown = false;
}

void TEditController::DropTrace() {
  HideTrace();
  FTraceFigure.reset();
}

void TEditController::Repainted() {
  if (FTraceShown && FTraceFigure) FTraceFigure->draw(*FDoc.DrawEngine);
}

TPoint TEditController::TracePointAt(int I) const {
  if (!FTraceFigure || static_cast<int>(FTraceFigure->ActualPoints.size()) < I)
    return TPoint(0, 0);
  return FTraceFigure->GetActual(I);
}

void TEditController::DeselectFor(bool Shift) {
  if (!Shift) FDoc.DeselectAll(FDoc.ActiveLayer());
}

void TEditController::StartArea(int X, int Y) {
  FClickCount = 1;
  FFirstPoint = TPoint(X, Y);
  FTraceState = tsRect;
  NewTrace(RubberRect(X, Y, X, Y));
}

// ---- press, move, release ----

void TEditController::Press(bool Shift, int X, int Y) {
  FState.PressPoint = TPoint(X, Y);
  if (FState.Skip) {
    FState.Skip = false;
    return;
  }
  FDoc.SetSurfaceEngine();
  const TLVTool tool = FWindow.EditTool();
  if (tool == toSelect && FClickCount == 0) {
    auto arm = [&](bool handle) {
      FWindow.ArmSurfaceDrag();
      FState.DragStart = FState.LastDrag = TPoint(X, Y);
      FState.DragArmed = true;
      FState.DragOwner = this;
      FState.DragHandle = handle;
    };
    TModPoint* m = FDoc.HitTestModPoint(X, Y);
    if (m && m->ModPointType != ptUnDefined) {
      FState.HitModPoint = {m->Figure, m->Block, m->ModPointType, m->Index};
      arm(true);
      return;
    }
    if (FDoc.SelectByPoint(FDoc.ActiveLayer(), X, Y, Shift)) {
      arm(false);
      return;
    }
    StartArea(X, Y);
  }
  if (tool == toZoom) StartArea(X, Y);
}

void TEditController::Move(int X, int Y) {
  FWindow.ShowPointer(X, Y);
  if (FState.DragArmed && FState.DragOwner == this &&
      (X != FState.DragStart.X || Y != FState.DragStart.Y)) {
    FState.DragArmed = false;
    FWindow.BeginSurfaceDrag();
    return;
  }
  TFigure* f = FTraceFigure.get();
  if (!f || FTraceState == tsNone) return;
  const TPoint p(X, Y);
  if (FTraceState == tsRect && FWindow.EditTool() == toScale) {
    int cx = 0, cy = 0;
    if (X > FState.ScaleLast.X + 10) cx = 10;
    if (X < FState.ScaleLast.X - 10) cx = -10;
    if (Y > FState.ScaleLast.Y + 10) cy = 10;
    if (Y < FState.ScaleLast.Y - 10) cy = -10;
    if (cx) FState.ScaleLast.X = X, FState.ScaleStepX += cx;
    if (cy) FState.ScaleLast.Y = Y, FState.ScaleStepY += cy;
    if (cx || cy) {
      HideTrace();
      f->scale(100 + cx, 100 + cy, FState.ScaleCentre);
      ShowTrace();
    }
    return;
  }
  HideTrace();
  switch (FTraceState) {
    case tsLine: {
      TPoint e = f->GetActual(2);
      if (FState.TraceLineState == lsBoth) e = p;
      if (FState.TraceLineState == lsVert) e.Y = Y;
      if (FState.TraceLineState == lsHorz) e.X = X;
      SetPoint(f, 2, e);
      break;
    }
    case tsRect: {
      TPoint a = f->GetActual(1);
      SetPoint(f, 2, TPoint(X, a.Y));
      SetPoint(f, 3, p);
      SetPoint(f, 4, TPoint(a.X, Y));
      break;
    }
    case tsEllipse:
      if (FClickCount == 1) SetPoint(f, 2, p);
      if (FClickCount == 2) SetPoint(f, 3, p);
      break;
    case tsCircle:
      if (auto* c = dynamic_cast<TCircle*>(f))
        c->Radius = RoundDistance(c->GetActual(1), p);
      break;
    case tsArc1:
      if (auto* a = dynamic_cast<TArc*>(f)) {
        if (FClickCount == 1) {
          a->Radius = RoundDistance(a->GetActual(1), p);
          SetPoint(f, 2, p);
          SetPoint(f, 3, p);
        } else if (FClickCount == 2) {
          SetPoint(f, 3, p);
        }
      }
      break;
    case tsBezier:
      if (FClickCount == 1) SetPoint(f, 4, p);
      if (FClickCount == 2) SetPoint(f, 2, p);
      if (FClickCount >= 1 && FClickCount <= 3) SetPoint(f, 3, p);
      break;
    case tsPolyLine:
      if (FClickCount + 1 <= f->PointCount) SetPoint(f, FClickCount + 1, p);
      break;
    default:
      break;
  }
  ShowTrace();
}

void TEditController::Release(TEditButton Button, bool Shift, int X, int Y) {
  int& columns = FWindow.ArrayColumnCount();
  int& rows = FWindow.ArrayRowCount();
  if (columns == 0) columns = 1;
  if (rows == 0) rows = 1;
  const TLVTool tool = FWindow.EditTool();
  switch (tool) {
    case toTwoLine:
    case toElpArc:
    case toKnife:
    case toOffset:
    case toStretch:
    case toExtend:
    case toHatch:
      return;
    default:
      break;
  }
  ++FClickCount;
  const TPoint p(X, Y);
  auto change = [&](auto&& what) {
    HideTrace();
    if (FTraceFigure) what(FTraceFigure.get());
    ShowTrace();
  };
  switch (tool) {
    case toSelect:
      FState.DragArmed = false;
      if (FTraceState == tsRect && FClickCount == 2) {
        FTraceState = tsNone;
        TPoint corner = TracePointAt(3);
        DropTrace();
        if (X != FFirstPoint.X && Y != FFirstPoint.Y)
          FDoc.SelectWithInArea(
              FDoc.ActiveLayer(),
              TRect(FFirstPoint.X, FFirstPoint.Y, corner.X, corner.Y), Shift);
      }
      FClickCount = 0;
      break;
    case toLine:
    case toMirror:
    case toMove:
    case toDuplicate:
      if (FClickCount == 1) {
        if (tool == toLine) DeselectFor(Shift);
        FTraceState = tsLine;
        // The move and duplicate lines follow the pointer too, whatever
        // an array tool left the constraint at.
        FState.TraceLineState = lsBoth;
        NewTrace(RubberLine(p, p));
      } else {
        EndOfAction(X, Y, Shift);
      }
      break;
    case toRect:
      if (FClickCount == 1) {
        DeselectFor(Shift);
        FTraceState = tsRect;
        NewTrace(RubberRect(X, Y, X, Y));
      } else {
        EndOfAction(X, Y, Shift);
      }
      break;
    case toPolygon:
    case toPolyLine:
      if (FClickCount == 1) {
        DeselectFor(Shift);
        FTraceState = tsPolyLine;
        FState.PolyPoints.assign(1, p);
        TPoint two[2] = {p, p};
        if (tool == toPolygon)
          NewTrace(new TPolygon(two, 2, 1, psDash, kTraceColor, bsClear,
                                0xFFFFFF, nullptr, dsTrace));
        else
          NewTrace(new TPolyline(two, 2, 1, psDash, kTraceColor, rsNone,
                                 nullptr, dsTrace));
      } else if (Button == ebRight ||
                 (Button == ebLeft &&
                  static_cast<int>(FState.PolyPoints.size()) >=
                      kMaxPolyPoints)) {
        EndOfAction(X, Y, Shift);
      } else if (Button == ebLeft) {
        FState.PolyPoints.push_back(p);
        int n = static_cast<int>(FState.PolyPoints.size());
        change([&](TFigure* f) {
          f->PointCount = n + 1;
          SetPoint(f, FClickCount, p);
          SetPoint(f, FClickCount + 1, p);
        });
      } else {
        --FClickCount;  // the middle button adds no point
      }
      break;
    case toEllipse:
      if (FClickCount == 1) {
        DeselectFor(Shift);
        FTraceState = tsEllipse;
        NewTrace(RubberLine(p, p));
      } else if (FClickCount == 2) {
        TPoint c = TracePointAt(1), a = TracePointAt(2);
        NewTrace(new TEllipse(c.X, c.Y, a.X, a.Y, X, Y, 1, psDash, kTraceColor,
                              bsClear, 0xFFFFFF, nullptr, dsTrace));
      } else {
        EndOfAction(X, Y, Shift);
      }
      break;
    case toCircle:
      if (FClickCount == 1) {
        DeselectFor(Shift);
        FTraceState = tsCircle;
        NewTrace(new TCircle(X, Y, 0, 1, psDash, kTraceColor, bsClear, 0xFFFFFF,
                             nullptr, dsTrace));
      } else {
        EndOfAction(X, Y, Shift);
      }
      break;
    case toArc:
      if (FClickCount == 1) {
        DeselectFor(Shift);
        FTraceState = tsArc1;
        NewTrace(new TArc(X, Y, 0, X, Y, X, Y, 1, psDash, kTraceColor, bsClear,
                          0xFFFFFF, 0, nullptr, dsTrace));
      } else if (FClickCount >= 3) {
        EndOfAction(X, Y, Shift);
      }
      break;
    case toBezier:
      if (FClickCount == 1) {
        DeselectFor(Shift);
        FTraceState = tsBezier;
        NewTrace(new TBezier(X, Y, X, Y, X, Y, X, Y, 1, psDash, kTraceColor,
                             nullptr, dsTrace));
      } else if (FClickCount == 2) {
        change([&](TFigure* f) { SetPoint(f, 4, p); });
      } else if (FClickCount == 3) {
        change([&](TFigure* f) { SetPoint(f, 2, p); });
      } else {
        change([&](TFigure* f) { SetPoint(f, 3, p); });
        EndOfAction(X, Y, Shift);
      }
      break;
    case toPoint:
      DeselectFor(Shift);
      EndOfAction(X, Y, Shift);
      break;
    case toText:
      FTraceState = tsNone;
      EndOfAction(X, Y, Shift);
      break;
    case toScale:
      if (FClickCount == 1) {
        FTraceState = tsRect;
        FState.ScaleCentre = FState.ScaleLast = p;
        FState.ScaleStepX = FState.ScaleStepY = 0;
        TRect r = FDoc.GetSelectionRect(FDoc.ActiveLayer());
        NewTrace(RubberRect(r.Left, r.Top, r.Right, r.Bottom));
      } else {
        EndOfAction(X, Y, Shift);
      }
      break;
    case toRotate:
    case toArrayPol:
    case toArrayRect:
      if (FClickCount == 1) {
        FTraceState = tsLine;
        FState.TraceLineState = tool != toArrayRect ? lsBoth
                                : columns == 1      ? lsVert
                                                    : lsHorz;
        NewTrace(RubberLine(p, p));
      } else if (FClickCount == 2 &&
                 !(tool == toArrayRect && (columns == 1 || rows == 1))) {
        if (tool == toArrayRect) FState.TraceLineState = lsVert;
        FState.Second = p;
        TPoint c = TracePointAt(1);
        NewTrace(RubberLine(c, c));
      } else {
        EndOfAction(X, Y, Shift);
      }
      break;
    case toTrim:
      EndOfAction(X, Y, Shift);
      break;
    case toZoom:
      if (FTraceFigure && FTraceState == tsRect && FClickCount == 2) {
        FTraceState = tsNone;
        HideTrace();
        if (X != FFirstPoint.X && Y != FFirstPoint.Y) EndOfAction(X, Y, Shift);
        DropTrace();
      }
      FClickCount = 0;
      break;
    case toInsertBlock:
      FClickCount = 0;
      FWindow.InsertBlockDialog(X, Y);
      break;
    case toInsertBitmap:
      FClickCount = 0;
      FWindow.InsertPictureDialog(X, Y);
      break;
    default:
      break;
  }
}

// ---- commit ----

// What a tool's commit is given: the release point, the traced points (1 to
// 4 of the rubber band, p1 the release point when there was none), whether
// the release moved from p1, the layer, and the points of a polygon tool.
struct TEditController::TCommit {
  int X;
  int Y;
  bool Shift;
  TPoint P1, P2, P3, P4;
  bool Moved;
  int Layer;
  std::vector<TPoint> Poly;
  int Radius;  // of an arc's rubber band
  int PenWidth, PenStyle, BrushStyle, RowStyle;
  TColor PenColor, BrushColor;
};

// One entry a tool that commits; the tools not listed commit nothing.
const TEditController::TToolCommit TEditController::kCommits[] = {
    {toLine,
     [](TEditController& e, const TCommit& c) {
       if (c.Moved)
         e.FDoc.Line(c.Layer, c.P1.X, c.P1.Y, c.P2.X, c.P2.Y, c.PenWidth,
                     c.PenStyle, c.PenColor, c.RowStyle);
     }},
    {toRect,
     [](TEditController& e, const TCommit& c) {
       if (c.Moved)
         e.FDoc.Rectangle(c.Layer, c.P1.X, c.P1.Y, c.P3.X, c.P3.Y, c.PenWidth,
                          c.PenStyle, c.PenColor, c.BrushStyle, c.BrushColor);
     }},
    // One point makes no polygon or polyline (a click, then a right click).
    {toPolygon,
     [](TEditController& e, const TCommit& c) {
       if (c.Poly.size() >= 2)
         e.FDoc.Polygon(c.Layer, c.Poly.data(), static_cast<int>(c.Poly.size()),
                        c.PenWidth, c.PenStyle, c.PenColor, c.BrushStyle,
                        c.BrushColor);
     }},
    {toPolyLine,
     [](TEditController& e, const TCommit& c) {
       if (c.Poly.size() >= 2)
         e.FDoc.PolyLine(c.Layer, c.Poly.data(),
                         static_cast<int>(c.Poly.size()), c.PenWidth,
                         c.PenStyle, c.PenColor, c.RowStyle);
     }},
    {toEllipse,
     [](TEditController& e, const TCommit& c) {
       if (c.Moved)
         e.FDoc.Ellipse3P(c.Layer, c.P1.X, c.P1.Y, c.P2.X, c.P2.Y, c.P3.X,
                          c.P3.Y, c.PenWidth, c.PenStyle, c.PenColor,
                          c.BrushStyle, c.BrushColor);
     }},
    {toCircle,
     [](TEditController& e, const TCommit& c) {
       if (c.Moved)
         e.FDoc.Circle(c.Layer, c.P1.X, c.P1.Y,
                       RoundDistance(c.P1, TPoint(c.X, c.Y)), c.PenWidth,
                       c.PenStyle, c.PenColor, c.BrushStyle, c.BrushColor);
     }},
    {toArc,
     [](TEditController& e, const TCommit& c) {
       if (c.Moved)
         e.FDoc.Arc(c.Layer, c.P1.X, c.P1.Y, c.Radius, c.P2.X, c.P2.Y, c.P3.X,
                    c.P3.Y, c.PenWidth, c.PenStyle, c.PenColor, c.BrushStyle,
                    c.BrushColor, 0);
     }},
    {toBezier,
     [](TEditController& e, const TCommit& c) {
       e.FDoc.Bezier(c.Layer, c.P1.X, c.P1.Y, c.P2.X, c.P2.Y, c.P3.X, c.P3.Y,
                     c.P4.X, c.P4.Y, c.PenWidth, c.PenStyle, c.PenColor);
     }},
    {toPoint, [](TEditController& e,
                 const TCommit& c) { e.FDoc.Vertex(c.Layer, c.X, c.Y); }},
    {toText,
     [](TEditController& e, const TCommit& c) {
       std::string text;
       if (e.FWindow.AskText("Enter Text", text))
         e.FDoc.TextOut(c.Layer, c.X, c.Y, 0, text, *e.FDoc.DocFont());
     }},
    {toScale,
     [](TEditController& e, const TCommit& c) {
       const TEditorState& s = e.FState;
       if (s.ScaleStepX != 0 || s.ScaleStepY != 0)
         e.FDoc.ScaleSelection(c.Layer, 100 + s.ScaleStepX, 100 + s.ScaleStepY,
                               s.ScaleCentre);
     }},
    {toMove,
     [](TEditController& e, const TCommit& c) {
       if (c.Moved) e.FDoc.MoveSelection(c.X - c.P1.X, c.Y - c.P1.Y);
     }},
    {toDuplicate,
     [](TEditController& e, const TCommit& c) {
       if (c.Moved) e.FDoc.DuplicateSelection(c.X - c.P1.X, c.Y - c.P1.Y);
     }},
    {toMirror,
     [](TEditController& e, const TCommit& c) {
       if (c.Moved) e.FDoc.MirrorSelection(c.Layer, c.P1, c.P2, c.Shift);
     }},
    {toTrim, [](TEditController& e,
                const TCommit& c) { e.FDoc.TrimSelection(c.Layer, c.X, c.Y); }},
    // ZoomArea divides by the rectangle's sides.
    {toZoom,
     [](TEditController& e, const TCommit& c) {
       if (c.P3.X != c.P1.X && c.P3.Y != c.P1.Y)
         e.FWindow.ZoomToArea(TRect(c.P1.X, c.P1.Y, c.P3.X, c.P3.Y));
     }},
    {toRotate,
     [](TEditController& e, const TCommit& c) {
       if (c.Moved)
         e.FDoc.RotateSelection(c.Layer,
                                EditorAngle(c.P1, TPoint(c.X, c.Y)) -
                                    EditorAngle(c.P1, e.FState.Second),
                                c.P1);
     }},
    {toArrayRect,
     [](TEditController& e, const TCommit& c) {
       if (!c.Moved) return;
       const int cols = e.FWindow.ArrayColumnCount();
       const int rows = e.FWindow.ArrayRowCount();
       if (cols == 1)
         e.FDoc.ArrayRectSelection(c.Layer, 0, c.Y - c.P1.Y, 1, rows);
       else if (rows == 1)
         e.FDoc.ArrayRectSelection(c.Layer, c.X - c.P1.X, 0, cols, 1);
       else
         e.FDoc.ArrayRectSelection(c.Layer, e.FState.Second.X - c.P1.X,
                                   c.Y - c.P1.Y, cols, rows);
     }},
    {toArrayPol,
     [](TEditController& e, const TCommit& c) {
       if (!c.Moved) return;
       const int d = std::abs(EditorAngle(c.P1, TPoint(c.X, c.Y)) -
                              EditorAngle(c.P1, e.FState.Second));
       e.FDoc.ArrayPolarSelection(c.Layer, c.P1, d <= 1800 ? d : 3600 - d);
     }},
};

void TEditController::EndOfAction(int X, int Y, bool Shift) {
  FClickCount = 0;
  const TLVTool tool = FWindow.EditTool();
  if (tool != toPoint && tool != toText && tool != toTrim) HideTrace();
  TCommit c;
  c.X = X;
  c.Y = Y;
  c.Shift = Shift;
  c.P1 = FTraceFigure ? TracePointAt(1) : TPoint(X, Y);
  c.P2 = TracePointAt(2);
  c.P3 = TracePointAt(3);
  c.P4 = TracePointAt(4);
  c.Moved = X != c.P1.X || Y != c.P1.Y;
  c.Layer = FDoc.ActiveLayer();
  c.Poly.swap(FState.PolyPoints);
  c.Radius = 0;
  if (auto* a = dynamic_cast<TArc*>(FTraceFigure.get())) c.Radius = a->Radius;
  c.PenWidth = FDoc.DefaultPenWidth;
  c.PenStyle = FDoc.DefaultPenStyle;
  c.BrushStyle = FDoc.DefaultBrushStyle;
  c.RowStyle = FDoc.DefaultRowStyle;
  c.PenColor = FDoc.DefaultPenColor;
  c.BrushColor = FDoc.DefaultBrushColor;
  // Whatever the commit raises, the action is over.
  FTraceState = tsNone;
  FTraceFigure.reset();
  FTraceShown = false;
  struct Repaint {
    TLVDrawingDoc& Doc;
    ~Repaint() { Doc.Refresh(); }
  } repaint{FDoc};
  for (const TToolCommit& t : kCommits)
    if (t.Tool == tool) {
      t.Commit(*this, c);
      break;
    }
}

// ---- drag and drop ----

void TEditController::StartDrag() {
  FDoc.SetSurfaceEngine();
  FState.SelectionRect = FDoc.GetSelectionRect(FDoc.ActiveLayer());
  DropTrace();
  if (!FState.DragHandle) {
    const TRect& r = FState.SelectionRect;
    NewTrace(RubberRect(r.Left, r.Top, r.Right, r.Bottom));
  } else {
    StartModification();
    FTraceShown = false;
    ShowTrace();
  }
}

void TEditController::DragOver(int X, int Y) {
  HideTrace();
  if (FState.DragHandle) {
    TraceModification(X, Y);
  } else if (FTraceFigure) {
    // A rubber band has no block: its points move by the offset itself.
    FTraceFigure->move(FState.LastDrag.X - X, FState.LastDrag.Y - Y);
  }
  ShowTrace();
  FState.LastDrag = TPoint(X, Y);
}

void TEditController::Drop(int X, int Y) {
  HideTrace();
  if (!FState.DragHandle)
    FDoc.MoveSelection(X - FState.DragStart.X, Y - FState.DragStart.Y);
  else
    EndModification(X, Y);
  FTraceFigure.reset();
  FDoc.Refresh();
}

void TEditController::DragEndedElsewhere() {
  DropTrace();
}

// ---- handles ----

bool TEditController::HitHandleAlive() const {
  const THitHandle& h = FState.HitModPoint;
  if (!h.Block) return false;
  for (TLayer* l : FDoc.Layers)
    for (TBlockObj* b : l->Blocks)
      if (b == h.Block)
        return !h.Figure || std::find(b->Figures.begin(), b->Figures.end(),
                                      h.Figure) != b->Figures.end();
  return false;
}

void TEditController::StartModification() {
  FTraceFigure.reset();
  FTraceShown = false;
  if (!HitHandleAlive()) return;
  const THitHandle& h = FState.HitModPoint;
  TFigure* f = h.Figure;
  auto lp = [f](int i) { return f->LayerPoint(i); };
  TFigure* r = nullptr;
  switch (h.Kind) {
    case ptCirclePoint:
      if (auto* c = dynamic_cast<TCircle*>(f)) {
        TPoint m = lp(1);
        r = new TCircle(m.X, m.Y, c->Radius, 1, psDash, kTraceColor, bsClear,
                        0xFFFFFF, nullptr, dsTrace);
      }
      break;
    case ptLineEnd:
    case ptPolyPoint:
    case ptBezierPoint:
    case ptElpPoint: {
      std::vector<TPoint> pts;
      for (int i = 1; i <= f->PointCount; ++i) pts.push_back(lp(i));
      const int n = static_cast<int>(pts.size());
      if (dynamic_cast<TLine*>(f) && n >= 2)
        r = RubberLine(pts[0], pts[1]);
      else if (dynamic_cast<TPolygon*>(f))
        r = new TPolygon(pts.data(), n, 1, psDash, kTraceColor, bsClear,
                         0xFFFFFF, nullptr, dsTrace);
      else if (dynamic_cast<TPolyline*>(f))
        r = new TPolyline(pts.data(), n, 1, psDash, kTraceColor, rsNone,
                          nullptr, dsTrace);
      else if (dynamic_cast<TBezier*>(f) && n >= 4)
        r = new TBezier(pts[0].X, pts[0].Y, pts[1].X, pts[1].Y, pts[2].X,
                        pts[2].Y, pts[3].X, pts[3].Y, 1, psDash, kTraceColor,
                        nullptr, dsTrace);
      else if (dynamic_cast<TEllipse*>(f) && n >= 3)
        r = new TEllipse(pts[0].X, pts[0].Y, pts[1].X, pts[1].Y, pts[2].X,
                         pts[2].Y, 1, psDash, kTraceColor, bsClear, 0xFFFFFF,
                         nullptr, dsTrace);
      break;
    }
    case ptArcEnd:
      if (auto* a = dynamic_cast<TArc*>(f)) {
        TPoint c = lp(1), s = lp(2), e = lp(3);
        r = new TArc(c.X, c.Y, a->Radius, s.X, s.Y, e.X, e.Y, 1, psDash,
                     kTraceColor, bsClear, 0xFFFFFF, 0, nullptr, dsTrace);
        SetPoint(r, 2, s);
        SetPoint(r, 3, e);
      }
      break;
    case ptElpArcEnd:
      if (auto* e = dynamic_cast<TElpArc*>(f)) {
        auto* ra = new TElpArc(0, 0, e->ALen, e->BLen, 0, e->StartAngle,
                               e->DrawAngle, 1, psDash, kTraceColor, bsClear,
                               0xFFFFFF, 0, nullptr, dsTrace);
        for (int i = 1; i <= 4; ++i) SetPoint(ra, i, lp(i));
        r = ra;
      }
      break;
    case ptRectPoint:
    case ptTextPoint:
    case ptPictPoint: {
      auto* rr = RubberRect(0, 0, 0, 0);
      for (int i = 1; i <= 4; ++i) SetPoint(rr, i, lp(i));
      r = rr;
      break;
    }
    case ptGroupPoint: {
      TRect b = h.Block->GetBounds();
      FState.GroupRect = b;
      r = RubberRect(b.Left, b.Top, b.Right, b.Bottom);
      break;
    }
    default:
      break;
  }
  FTraceFigure.reset(r);
}

void TEditController::TraceModification(int X, int Y) {
  TFigure* r = FTraceFigure.get();
  if (!r || !HitHandleAlive()) return;
  const THitHandle& h = FState.HitModPoint;
  const TPoint p(X, Y);
  switch (h.Kind) {
    case ptCirclePoint:
      if (auto* c = dynamic_cast<TCircle*>(r))
        c->Radius = RoundDistance(c->GetActual(1), p);
      break;
    case ptLineEnd:
    case ptPolyPoint:
    case ptBezierPoint:
    case ptElpPoint:
    case ptArcEnd:
      if (h.Index >= 1 && h.Index <= r->PointCount) SetPoint(r, h.Index, p);
      break;
    case ptElpArcEnd:
      if (auto* e = dynamic_cast<TElpArc*>(r)) {
        int a = GetAngleofLine(e->GetActual(1), p);
        if (h.Index == 1) e->StartAngle = a;
        if (h.Index == 2) e->DrawAngle = a - e->StartAngle;
      }
      break;
    case ptRectPoint:
    case ptTextPoint:
    case ptPictPoint: {
      if (h.Index < 1 || h.Index > 8) break;
      TPoint c[4];
      for (int i = 0; i < 4; ++i) c[i] = h.Figure->LayerPoint(i + 1);
      DragRectHandle(c, h.Index, p);
      for (int i = 0; i < 4; ++i) SetPoint(r, i + 1, c[i]);
      break;
    }
    case ptGroupPoint: {
      TPoint a = r->GetActual(1),
             b = r->GetActual(3);  // top-left, bottom-right
      const int k = h.Index;
      if (k >= 3 && k <= 5) b.X = X;
      if (k == 1 || k == 7 || k == 8) a.X = X;
      if (k >= 1 && k <= 3) a.Y = Y;
      if (k >= 5 && k <= 7) b.Y = Y;
      SetPoint(r, 1, a);
      SetPoint(r, 2, TPoint(b.X, a.Y));
      SetPoint(r, 3, b);
      SetPoint(r, 4, TPoint(a.X, b.Y));
      break;
    }
    default:
      break;
  }
}

void TEditController::EndModification(int X, int Y) {
  std::unique_ptr<TFigure> rubber(FTraceFigure.release());
  FTraceShown = false;
  if (!rubber || !HitHandleAlive()) return;
  const THitHandle h = FState.HitModPoint;
  TFigure* f = h.Figure;
  TBlockObj* blk = h.Block;
  const TPoint p(X, Y);
  auto rel = [blk](const TPoint& q) {
    return TPoint(q.X - blk->BlockX, q.Y - blk->BlockY);
  };
  FDoc.SaveState();
  switch (h.Kind) {
    case ptCirclePoint:
      if (auto* c = dynamic_cast<TCircle*>(f))
        if (auto* rc = dynamic_cast<TCircle*>(rubber.get()))
          c->Radius = rc->Radius;
      break;
    case ptLineEnd:
    case ptPolyPoint:
    case ptBezierPoint:
    case ptElpPoint:
      if (h.Index >= 1 && h.Index <= f->PointCount)
        f->SetActual(h.Index, rel(p));
      break;
    case ptArcEnd:
      if (auto* a = dynamic_cast<TArc*>(f))
        if (h.Index >= 1 && h.Index <= f->PointCount)
          f->SetActual(h.Index,
                       rel(OntoArcCircle(a->LayerPoint(1), a->Radius, p)));
      break;
    case ptElpArcEnd:
      if (auto* e = dynamic_cast<TElpArc*>(f))
        if (auto* re = dynamic_cast<TElpArc*>(rubber.get())) {
          e->StartAngle = re->StartAngle;
          e->DrawAngle = re->DrawAngle;
        }
      break;
    case ptRectPoint:
    case ptTextPoint:
    case ptPictPoint: {
      const int k = h.Index;
      if (k < 1 || k > 8) break;
      if (auto* t = dynamic_cast<TText*>(f)) {
        auto side = [](const TPoint& a, const TPoint& b) {
          return Distance(a, b);
        };
        int px = 100, py = 100;
        if (k != 2 && k != 6)
          px = SidePercent(side(rubber->GetActual(3), rubber->GetActual(4)),
                           side(t->LayerPoint(3), t->LayerPoint(4)));
        if (k != 4 && k != 8)
          py = SidePercent(side(rubber->GetActual(2), rubber->GetActual(3)),
                           side(t->LayerPoint(2), t->LayerPoint(3)));
        const int about = k <= 2 ? 3 : k == 3 ? 4 : k <= 6 ? 1 : 2;
        t->scale(px, py, t->GetActual(about));
      } else {
        for (int i = 1; i <= 4; ++i) f->SetActual(i, rel(rubber->GetActual(i)));
        f->NeedRebuild = true;
      }
      break;
    }
    case ptGroupPoint: {
      const TRect& g = FState.GroupRect;
      const int k = h.Index;
      int dx = 0, dy = 0, fx = g.Left, fy = g.Top;
      if (k >= 3 && k <= 5) dx = X - g.Right, fx = g.Left;
      if (k == 1 || k == 7 || k == 8) dx = g.Left - X, fx = g.Right;
      if (k >= 1 && k <= 3) dy = Y - g.Top, fy = g.Bottom;
      if (k >= 5 && k <= 7) dy = g.Bottom - Y, fy = g.Top;
      // A side of length 0 cannot be scaled: 100 % in that direction.
      const int w = g.Right - g.Left, hgt = g.Top - g.Bottom;
      const int sx = dx == 0 || w == 0 ? 100 : Round(dx * 100.0L / w) + 100;
      const int sy = dy == 0 || hgt == 0 ? 100 : Round(dy * 100.0L / hgt) + 100;
      blk->scale(sx, sy, TPoint(fx, fy));
      blk->ResetRegion();
      return;
    }
    default:
      break;
  }
  if (f) DeleteRegion(f->Region);
}

// ---- double click ----

void TEditController::DoubleClick() {
  FState.Skip = true;
  const TPoint at = FState.PressPoint;
  // Refresh rebuilds FDoc.SelectedFigures: walk a copy, and ask again whether a
  // figure is still selected after each modal input box.
  const std::vector<TFigure*> figures = FDoc.SelectedFigures;
  for (TFigure* f : figures) {
    if (std::find(FDoc.SelectedFigures.begin(), FDoc.SelectedFigures.end(),
                  f) == FDoc.SelectedFigures.end())
      continue;
    auto* t = dynamic_cast<TText*>(f);
    if (!t || !t->isPointIn(at.X, at.Y)) continue;
    std::string text = t->Text;
    if (!FWindow.AskText("Enter New Text", text)) continue;
    if (std::find(FDoc.SelectedFigures.begin(), FDoc.SelectedFigures.end(),
                  f) == FDoc.SelectedFigures.end())
      continue;
    t->ModifyTextAndFont(mmText, 0, text, TFontStyles());
    FDoc.Refresh();
  }
}
