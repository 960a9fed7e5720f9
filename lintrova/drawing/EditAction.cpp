/*
 * Carries an edit action from press to commit and keeps its rubber band in step with the surface.
 * The band is drawn and erased by the same draw call, with FShown recording which of the two comes
 * next, so points are changed only between Hide and Show. EndOfAction gathers the traced points
 * and the document's defaults in a TCommit and passes it to the derived action's Commit.
 * MakeEditAction finds the maker of an action by using the tool as a table index.
 */
#include "lintrova/drawing/EditAction.h"

#include <cmath>

#include "lintrova/drawing/Figures.h"
#include "lintrova/drawing/Lvdrawingdoc.h"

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

// Corner 1 stays and the others follow P: from (10, 10) to (40, 30) they become (40, 10), (40, 30)
// and (10, 30).
void TraceRect(TFigure* F, const TPoint& P) {
  TPoint a = F->GetActual(1);
  SetPoint(F, 2, TPoint(P.X, a.Y));
  SetPoint(F, 3, P);
  SetPoint(F, 4, TPoint(a.X, P.Y));
}

int RoundDistance(const TPoint& A, const TPoint& B) {
  return Round(Distance(A, B));
}

// ---- the rubber band ----

TPoint TRubberBand::PointAt(int I) const {
  if (!FFigure || static_cast<int>(FFigure->ActualPoints.size()) < I)
    return TPoint(0, 0);
  return FFigure->GetActual(I);
}

// The old figure is freed without being erased, so a band still on the surface must be hidden
// first.
void TRubberBand::New(TFigure* Figure) {
  FFigure.reset(Figure);
  FShown = false;
  Show();
}

void TRubberBand::Show() {
  // A second draw in exclusive-or would wipe the band, so a shown one is left alone.
  if (!FFigure || FShown) return;
  FFigure->draw(FDoc.DrawEngine());
  FShown = true;
}

void TRubberBand::Hide() {
  if (!FFigure || !FShown) return;
  FFigure->draw(FDoc.DrawEngine());
  FShown = false;
}

void TRubberBand::Drop() {
  Hide();
  FFigure.reset();
}

void TRubberBand::Forget() {
  FFigure.reset();
  FShown = false;
}

void TRubberBand::Set(TFigure* Figure) {
  FFigure.reset(Figure);
  FShown = false;
}

std::unique_ptr<TFigure> TRubberBand::Take() {
  FShown = false;
  return std::move(FFigure);
}

void TRubberBand::Repainted() {
  // FShown is still true after a repaint, so Show would return at once; the figure is drawn
  // directly.
  if (FShown && FFigure) FFigure->draw(FDoc.DrawEngine());
}

// ---- the action ----

TEditAction::TEditAction(TEditContext& Context, TLVTool Tool)
    : FContext(Context),
      FDoc(Context.Doc),
      FWindow(Context.Window),
      FBand(Context.Doc),
      FTool(Tool) {}

// Defined here because freeing the band's figure needs the complete TFigure.
TEditAction::~TEditAction() = default;

void TEditAction::Press(bool Shift, int X, int Y) {
  TEditorState& s = FContext.Shared;
  s.PressPoint = TPoint(X, Y);
  // The flag is cleared as it is used, so it swallows a single press.
  if (s.Skip) {
    s.Skip = false;
    return;
  }
  FDoc.SetSurfaceEngine();
  OnPress(Shift, X, Y);
}

void TEditAction::Move(int X, int Y) {
  FWindow.ShowPointer(X, Y);
  TEditorState& s = FContext.Shared;
  // A press at (10, 10) stays armed until a move to another point, such as (11, 10), and only the
  // editor that owns the drag begins it.
  if (s.DragArmed && s.DragOwner == FContext.Editor &&
      (X != s.DragStart.X || Y != s.DragStart.Y)) {
    s.DragArmed = false;
    FWindow.BeginSurfaceDrag();
    return;
  }
  if (FBand.Figure() && FClickCount > 0) Trace(X, Y);
}

void TEditAction::Release(TEditButton, bool, int, int) {}

void TEditAction::Cancel() {
  FBand.Drop();
  FClickCount = 0;
}

void TEditAction::OnPress(bool, int, int) {}

void TEditAction::Trace(int, int) {
  FBand.Change([](TFigure*) {});
}

void TEditAction::Commit(const TCommit&) {}

void TEditAction::DeselectFor(bool Shift) {
  if (!Shift) FDoc.DeselectAll(FDoc.ActiveLayer());
}

void TEditAction::EndOfAction(int X, int Y, bool Shift) {
  FClickCount = 0;
  FBand.Hide();
  TCommit c;
  c.X = X;
  c.Y = Y;
  c.Shift = Shift;
  // Without a band P1 is the release point, so Moved is false and P2 to P4 are (0, 0).
  c.P1 = FBand.Figure() ? FBand.PointAt(1) : TPoint(X, Y);
  c.P2 = FBand.PointAt(2);
  c.P3 = FBand.PointAt(3);
  c.P4 = FBand.PointAt(4);
  c.Moved = X != c.P1.X || Y != c.P1.Y;
  c.Layer = FDoc.ActiveLayer();
  c.Radius = 0;
  if (auto* a = dynamic_cast<TArc*>(FBand.Figure())) c.Radius = a->Radius;
  c.PenWidth = FDoc.DefaultPenWidth;
  c.PenStyle = FDoc.DefaultPenStyle;
  c.BrushStyle = FDoc.DefaultBrushStyle;
  c.RowStyle = FDoc.DefaultRowStyle;
  c.PenColor = FDoc.DefaultPenColor;
  c.BrushColor = FDoc.DefaultBrushColor;
  // The band is freed only now, after its points and radius were read, and was already erased by
  // Hide.
  FBand.Forget();
  // The destructor repaints on the way out, also when Commit throws.
  struct Repaint {
    TLVDrawingDoc& Doc;
    ~Repaint() { Doc.Refresh(); }
  } repaint{FDoc};
  Commit(c);
}

// ---- the table of tools ----

namespace {

std::unique_ptr<TEditAction> MakeIdleAction(TEditContext& C, TLVTool T) {
  return NewAction<TEditAction>(C, T);
}

struct TToolAction {
  TLVTool Tool;
  TActionMaker Make;
};

// In the order of TLVTool; the tools the editor does not trace are idle.
constexpr TToolAction kActions[] = {
    {toSelect, MakeSelectAction},
    {toLine, MakeLineAction},
    {toTwoLine, MakeIdleAction},
    {toRect, MakeRectAction},
    {toPolygon, MakePolyAction},
    {toEllipse, MakeEllipseAction},
    {toCircle, MakeCircleAction},
    {toArc, MakeArcAction},
    {toElpArc, MakeIdleAction},
    {toBezier, MakeBezierAction},
    {toPolyLine, MakePolyAction},
    {toPoint, MakePointAction},
    {toText, MakeTextAction},
    {toScale, MakeScaleAction},
    {toMove, MakeMoveAction},
    {toDuplicate, MakeDuplicateAction},
    {toRotate, MakeRotateAction},
    {toMirror, MakeMirrorAction},
    {toArrayRect, MakeArrayRectAction},
    {toArrayPol, MakeArrayPolarAction},
    {toTrim, MakeTrimAction},
    {toKnife, MakeIdleAction},
    {toOffset, MakeIdleAction},
    {toStretch, MakeIdleAction},
    {toExtend, MakeIdleAction},
    {toZoom, MakeZoomAction},
    {toInsertBlock, MakeInsertBlockAction},
    {toInsertBitmap, MakeInsertPictureAction},
    {toHatch, MakeIdleAction},
};

constexpr bool InToolOrder() {
  int i = 0;
  for (const TToolAction& a : kActions)
    if (a.Tool != i++) return false;
  // The final count catches rows missing at the end, which the loop alone would let pass.
  return i == toHatch + 1;
}
static_assert(InToolOrder(), "one action maker a tool, in TLVTool order");

}  // namespace

std::unique_ptr<TEditAction> MakeEditAction(TEditContext& Context,
                                            TLVTool Tool) {
  // The range is checked first because the tool indexes the table directly; a value outside it
  // gets the idle action.
  if (Tool < toSelect || Tool > toHatch) return MakeIdleAction(Context, Tool);
  return kActions[Tool].Make(Context, Tool);
}
