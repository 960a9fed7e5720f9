/*
 * Carries out a drag on the drawing surface, either of the whole selection or of one handle, with
 * a dashed band figure that shows the outcome until the drop. The select tool first records the
 * start point and the hit handle in the shared editor state; Start then builds the band, Over
 * changes it at each move and Drop applies the result to the document. The band has no block and
 * lives in layer coordinates, while real figures keep points relative to their block, so positions
 * are converted on the way in and out. The handle's pointers are checked against the document
 * before each use.
 */
#include "lintrova/drawing/SurfaceDrag.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lintrova/drawing/Figures.h"
#include "lintrova/drawing/Lvdrawingdoc.h"
#include "lintrova/drawing/TBlockObj.h"
#include "lintrova/drawing/TLayer.h"

namespace {

constexpr long double kPi = 3.14159265358979323846264338327950288L;

// P moved onto the circle of centre C and radius R along its direction.
TPoint OntoArcCircle(const TPoint& C, int R, const TPoint& P) {
  // Points level with or straight above or below the centre are handled apart, the latter because
  // the slope would divide by zero. If P is the centre itself, the result is the point at C.X - R.
  if (P.Y == C.Y) return TPoint(P.X > C.X ? C.X + R : C.X - R, C.Y);
  if (P.X == C.X) return TPoint(C.X, P.Y > C.Y ? C.Y + R : C.Y - R);
  // t is the steepness of the direction, m the horizontal and o the vertical part of the radius,
  // both without sign. With C at (0, 0), R = 10 and P at (30, 40), t is 4/3, m is 6 and o is 8,
  // which gives (6, 8).
  long double t = std::fabs(static_cast<long double>(P.Y) - C.Y) /
                  std::fabs(static_cast<long double>(P.X) - C.X);
  int m = Round(R / std::sqrt(t * t + 1));
  int o = Round(m * t);
  return TPoint(P.X > C.X ? C.X + m : C.X - m, P.Y > C.Y ? C.Y + o : C.Y - o);
}

// The angle s of a rectangle-like figure from its corners 3 and 4.
int SideAngle(const TPoint& P3, const TPoint& P4) {
  // Angles are in tenths of a degree, so 900 is a right angle. Vertical sides return early because
  // the quotient below would divide by zero.
  if (P3.X == P4.X) return 900;
  if (P3.Y == P4.Y) return 0;
  long double q = (static_cast<long double>(P3.Y) - P4.Y) /
                  (static_cast<long double>(P3.X) - P4.X);
  // The factor 1800 / pi turns radians into tenths of a degree. Corner 3 at (10, 10) and corner 4
  // at (0, 0) give q = 1 and so -450.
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
  // The figure is turned upright about corner 4, changed there along the axes and turned back.
  // This way a rotated rectangle keeps its angle and its right angles.
  const int s = SideAngle(C[2], C[3]);
  const TPoint pivot = C[3];
  TPoint q[4];
  for (int i = 0; i < 4; ++i) q[i] = getRelativePointbyAngle(-s, pivot, C[i]);
  TPoint pp = getRelativePointbyAngle(-s, pivot, P);
  // Turned, edges 1-2 and 3-4 run along x and edges 2-3 and 4-1 along y.
  auto alongX = [](int i) { return i ^ 1; };  // 0<->1, 2<->3
  auto alongY = [](int i) { return (i % 2) ? (i + 1) % 4 : (i + 3) % 4; };
  // Odd handles are corners: 1, 3, 5, 7 stand for corners 0 to 3. The dragged corner takes the
  // pointer position, and each neighbour takes over the one coordinate it shares with it. With K =
  // 3, corner 1 moves, corner 0 gets its Y, corner 2 its X, and corner 3 stays.
  if (K % 2 == 1) {
    int j = (K - 1) / 2;
    int h = alongX(j), v = alongY(j);
    q[j] = pp;
    q[h].Y = pp.Y;
    q[v].X = pp.X;
  } else {
    // Even handles are sides: K = 2 is the edge from corner 0 to 1, and K = 8 the edge from 3 back
    // to 0. Both ends move, but only across the edge, so the opposite edge stays.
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

TSurfaceDrag::TSurfaceDrag(TEditContext& Context)
    : FContext(Context), FDoc(Context.Doc), FBand(Context.Doc) {}

// ---- drag and drop ----

void TSurfaceDrag::Start() {
  TEditorState& s = FContext.Shared;
  FDoc.SetSurfaceEngine();
  s.SelectionRect = FDoc.GetSelectionRect(FDoc.ActiveLayer());
  FBand.Drop();
  if (!s.DragHandle) {
    const TRect& r = s.SelectionRect;
    FBand.New(RubberRect(r.Left, r.Top, r.Right, r.Bottom));
  } else {
    StartModification();
    FBand.Show();
  }
}

void TSurfaceDrag::Over(int X, int Y) {
  TEditorState& s = FContext.Shared;
  // The band is hidden while it still has its old shape and shown again after the change.
  FBand.Hide();
  if (s.DragHandle) {
    TraceModification(X, Y);
  } else if (TFigure* f = FBand.Figure()) {
    // A rubber band has no block: its points move by the offset itself.
    f->move(s.LastDrag.X - X, s.LastDrag.Y - Y);
  }
  FBand.Show();
  // Needed for the next call, which moves the rubber band only by the step since this one. A
  // handle drag uses the pointer position itself.
  s.LastDrag = TPoint(X, Y);
}

void TSurfaceDrag::Drop(int X, int Y) {
  const TEditorState& s = FContext.Shared;
  FBand.Hide();
  // The selection moves by the whole way from the press, not by the last step: from (100, 100) to
  // (130, 90) is an offset of (30, -10).
  if (!s.DragHandle)
    FDoc.MoveSelection(X - s.DragStart.X, Y - s.DragStart.Y);
  else
    EndModification(X, Y);
  FBand.Forget();
  FDoc.Refresh();
}

// ---- handles ----

bool TSurfaceDrag::HitHandleAlive() const {
  // The pointers were stored at the press, and the block or figure may be gone by now. They are
  // only compared with what the document holds and not followed. A null figure is accepted, and
  // then the block alone decides.
  const THitHandle& h = FContext.Shared.HitModPoint;
  if (!h.Block) return false;
  for (TLayer* l : FDoc.Layers)
    for (TBlockObj* b : l->Blocks)
      if (b == h.Block)
        return !h.Figure || std::find(b->Figures.begin(), b->Figures.end(),
                                      h.Figure) != b->Figures.end();
  return false;
}

void TSurfaceDrag::StartModification() {
  // The old band goes first, so if the handle is no longer valid there is no band and the later
  // steps of the drag do nothing.
  FBand.Forget();
  if (!HitHandleAlive()) return;
  const THitHandle& h = FContext.Shared.HitModPoint;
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
      // The points are collected in layer coordinates, and the size tests below keep the indices
      // in range for figures with too few points.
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
        // The constructor gets a dummy centre of 0, 0; the four points then come from the figure,
        // while its lengths and angles were copied above.
        for (int i = 1; i <= 4; ++i) SetPoint(ra, i, lp(i));
        r = ra;
      }
      break;
    case ptRectPoint:
    case ptTextPoint:
    case ptPictPoint: {
      auto* rr = RubberRect(0, 0, 0, 0);
      // The corners are copied one by one because the figure may be rotated, which four side
      // values could not express.
      for (int i = 1; i <= 4; ++i) SetPoint(rr, i, lp(i));
      r = rr;
      break;
    }
    case ptGroupPoint: {
      TRect b = h.Block->GetBounds();
      // The bounds at the start are kept, since EndModification works out the scale from them and
      // not from the band.
      FContext.Shared.GroupRect = b;
      r = RubberRect(b.Left, b.Top, b.Right, b.Bottom);
      break;
    }
    default:
      break;
  }
  // If the figure did not match the handle's kind, r is still null here and the band stays without
  // a figure.
  FBand.Set(r);
}

void TSurfaceDrag::TraceModification(int X, int Y) {
  TFigure* r = FBand.Figure();
  if (!r || !HitHandleAlive()) return;
  const THitHandle& h = FContext.Shared.HitModPoint;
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
        // Handle 1 sets the start and leaves DrawAngle as it is. Handle 2 sets the angle relative
        // to the start: a start of 300 and a pointer at 1200 give 900.
        if (h.Index == 1) e->StartAngle = a;
        if (h.Index == 2) e->DrawAngle = a - e->StartAngle;
      }
      break;
    case ptRectPoint:
    case ptTextPoint:
    case ptPictPoint: {
      if (h.Index < 1 || h.Index > 8) break;
      TPoint c[4];
      // Each move starts from the corners of the untouched figure rather than of the band, so
      // rounding errors do not add up during the drag.
      for (int i = 0; i < 4; ++i) c[i] = h.Figure->LayerPoint(i + 1);
      DragRectHandle(c, h.Index, p);
      for (int i = 0; i < 4; ++i) SetPoint(r, i + 1, c[i]);
      break;
    }
    case ptGroupPoint: {
      TPoint a = r->GetActual(1),
             b = r->GetActual(3);  // top-left, bottom-right
      const int k = h.Index;
      // Handles run round the box from the top left corner: 1 to 3 move the top, 3 to 5 the right,
      // 5 to 7 the bottom, and 7, 8, 1 the left side. Odd ones are corners and move two sides.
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

void TSurfaceDrag::EndModification(int X, int Y) {
  // The band figure now belongs to this function and is freed at every return.
  std::unique_ptr<TFigure> rubber = FBand.Take();
  if (!rubber || !HitHandleAlive()) return;
  const THitHandle h = FContext.Shared.HitModPoint;
  TFigure* f = h.Figure;
  TBlockObj* blk = h.Block;
  const TPoint p(X, Y);
  // Turns layer coordinates into the block's own: with BlockX = 50 a pointer at 70 is stored as
  // 20.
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
      // While dragging, the band's end follows the pointer freely; the real end is put back on the
      // circle, so the radius does not change.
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
        // A text is scaled rather than given new corners. Handles 2 and 6 leave the width at 100
        // %, 4 and 8 the height; the others compare the band's sides with the text's.
        int px = 100, py = 100;
        if (k != 2 && k != 6)
          px = SidePercent(side(rubber->GetActual(3), rubber->GetActual(4)),
                           side(t->LayerPoint(3), t->LayerPoint(4)));
        if (k != 4 && k != 8)
          py = SidePercent(side(rubber->GetActual(2), rubber->GetActual(3)),
                           side(t->LayerPoint(2), t->LayerPoint(3)));
        // The fixed point is a corner the drag left in place: 3 for handles 1 and 2, 4 for 3, 1
        // for 4 to 6, and 2 for 7 and 8.
        const int about = k <= 2 ? 3 : k == 3 ? 4 : k <= 6 ? 1 : 2;
        t->scale(px, py, t->GetActual(about));
      } else {
        for (int i = 1; i <= 4; ++i) f->SetActual(i, rel(rubber->GetActual(i)));
        f->NeedRebuild = true;
      }
      break;
    }
    case ptGroupPoint: {
      const TRect& g = FContext.Shared.GroupRect;
      const int k = h.Index;
      int dx = 0, dy = 0, fx = g.Left, fy = g.Top;
      // dx and dy tell how far the side went outwards, and fx, fy mark the opposite side, which
      // stays. With Left = 0, Right = 200 and handle 4 dropped at X = 250, dx is 50 and sx becomes
      // 125.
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
  // The kept region still has the old shape; without it the next draw builds a new one.
  if (f) DeleteRegion(f->Region);
}
