// An edit action: the clicks of one drawing tool (or of a family of tools
// alike), from the first release to the commit. It counts its releases,
// keeps its own rubber band and whatever else it gathers on the way (the
// points of a polygon, the second point of a rotation, the scale steps),
// and ends in EndOfAction, which erases the band, commits through the
// document and repaints. An action that is cancelled commits nothing.
//
// The editor makes the action of a tool from one table (MakeEditAction);
// the tools that trace nothing get the plain TEditAction, which only keeps
// the press and the pointer read-out. Every action is given the editor's
// context, which must outlive it.
#pragma once

#include <memory>

#include "lintrova/drawing/EditController.h"
#include "lintrova/drawing/Lvtypesutils.h"

class TFigure;

constexpr TColor kTraceColor = 0x00FF00;

// Both point lists of a rubber band alike (it has no block).
void SetPoint(TFigure* F, int I, const TPoint& P);
// Rubber bands: pen width 1, dashed, the trace colour, no fill.
TFigure* RubberLine(const TPoint& A, const TPoint& B);
TFigure* RubberRect(int X1, int Y1, int X2, int Y2);
// A rubber rectangle from its first corner to P.
void TraceRect(TFigure* F, const TPoint& P);
int RoundDistance(const TPoint& A, const TPoint& B);

// A rubber band on the document's draw engine. A new figure replaces (and
// frees) the old one and is drawn at once; Show and Hide draw it when it
// is off or on the surface, so that the exclusive-or pen erases it.
class TRubberBand {
 public:
  explicit TRubberBand(TLVDrawingDoc& Doc) : FDoc(Doc) {}
  TRubberBand(const TRubberBand&) = delete;
  TRubberBand& operator=(const TRubberBand&) = delete;

  TFigure* Figure() const { return FFigure.get(); }
  bool Shown() const { return FShown; }
  // Point I (1-based) of the band, (0, 0) when it has none.
  TPoint PointAt(int I) const;

  void New(TFigure* Figure);
  void Show();
  void Hide();
  // Erased and freed.
  void Drop();
  // Freed without erasing: the repaint that follows wipes it.
  void Forget();
  // Taken as it is, not drawn, to be shown later.
  void Set(TFigure* Figure);
  std::unique_ptr<TFigure> Take();
  // The page was painted anew: the band goes back on.
  void Repainted();
  // Erase, change the points, draw again.
  template <class F>
  void Change(F&& What) {
    Hide();
    if (FFigure) What(FFigure.get());
    Show();
  }

 private:
  TLVDrawingDoc& FDoc;
  std::unique_ptr<TFigure> FFigure;
  bool FShown = false;
};

// What a tool's commit is given: the release point, the traced points (1 to
// 4 of the rubber band, P1 the release point when there was none), whether
// the release moved from P1, the layer and the document's default
// attributes.
struct TCommit {
  int X;
  int Y;
  bool Shift;
  TPoint P1, P2, P3, P4;
  bool Moved;
  int Layer;
  int Radius;  // of an arc's rubber band
  int PenWidth, PenStyle, BrushStyle, RowStyle;
  TColor PenColor, BrushColor;
};

class TEditAction {
 public:
  TEditAction(TEditContext& Context, TLVTool Tool);
  virtual ~TEditAction();
  TEditAction(const TEditAction&) = delete;
  TEditAction& operator=(const TEditAction&) = delete;

  TLVTool Tool() const { return FTool; }
  int ClickCount() const { return FClickCount; }
  const TRubberBand& Band() const { return FBand; }

  // Every press is kept as the press point and gives the engine the
  // surface; the one after a double click goes no further.
  void Press(bool Shift, int X, int Y);
  // The pointer read-out; the first move away from an armed press begins
  // the drag; otherwise the band, when the action traces one, follows.
  void Move(int X, int Y);
  virtual void Release(TEditButton Button, bool Shift, int X, int Y);
  // Ends the action without a commit: the band goes, the count is 0.
  virtual void Cancel();
  void Repaint() { FBand.Repainted(); }
  // The commit of the points traced so far; the action is over whatever
  // the commit raises, and the document repaints.
  void EndOfAction(int X, int Y, bool Shift);

 protected:
  virtual void OnPress(bool Shift, int X, int Y);
  // The pointer moved while the band is traced.
  virtual void Trace(int X, int Y);
  virtual void Commit(const TCommit& C);
  // Unless Shift is held, the first click of a drawing tool deselects.
  void DeselectFor(bool Shift);

  TEditContext& FContext;
  TLVDrawingDoc& FDoc;
  TEditorWindow& FWindow;
  TRubberBand FBand;
  int FClickCount = 0;

 private:
  const TLVTool FTool;
};

// The action of a tool, from the table of all tools.
std::unique_ptr<TEditAction> MakeEditAction(TEditContext& Context,
                                            TLVTool Tool);

// The makers the table holds, by the file of their family.
using TActionMaker = std::unique_ptr<TEditAction> (*)(TEditContext&, TLVTool);
template <class A>
std::unique_ptr<TEditAction> NewAction(TEditContext& Context, TLVTool Tool) {
  return std::make_unique<A>(Context, Tool);
}
// SelectAction.cpp: an area traced from the press.
std::unique_ptr<TEditAction> MakeSelectAction(TEditContext&, TLVTool);
std::unique_ptr<TEditAction> MakeZoomAction(TEditContext&, TLVTool);
// LineAction.cpp: a rubber line from the first click.
std::unique_ptr<TEditAction> MakeLineAction(TEditContext&, TLVTool);
std::unique_ptr<TEditAction> MakeMoveAction(TEditContext&, TLVTool);
std::unique_ptr<TEditAction> MakeDuplicateAction(TEditContext&, TLVTool);
std::unique_ptr<TEditAction> MakeMirrorAction(TEditContext&, TLVTool);
std::unique_ptr<TEditAction> MakeRotateAction(TEditContext&, TLVTool);
std::unique_ptr<TEditAction> MakeArrayRectAction(TEditContext&, TLVTool);
std::unique_ptr<TEditAction> MakeArrayPolarAction(TEditContext&, TLVTool);
// ShapeAction.cpp: a figure traced click by click.
std::unique_ptr<TEditAction> MakeRectAction(TEditContext&, TLVTool);
std::unique_ptr<TEditAction> MakeEllipseAction(TEditContext&, TLVTool);
std::unique_ptr<TEditAction> MakeCircleAction(TEditContext&, TLVTool);
std::unique_ptr<TEditAction> MakeArcAction(TEditContext&, TLVTool);
std::unique_ptr<TEditAction> MakeBezierAction(TEditContext&, TLVTool);
// PolyAction.cpp: points gathered until a right click.
std::unique_ptr<TEditAction> MakePolyAction(TEditContext&, TLVTool);
// ScaleAction.cpp: the selection scaled in steps of the trace.
std::unique_ptr<TEditAction> MakeScaleAction(TEditContext&, TLVTool);
// ClickAction.cpp: one click does it.
std::unique_ptr<TEditAction> MakePointAction(TEditContext&, TLVTool);
std::unique_ptr<TEditAction> MakeTextAction(TEditContext&, TLVTool);
std::unique_ptr<TEditAction> MakeTrimAction(TEditContext&, TLVTool);
std::unique_ptr<TEditAction> MakeInsertBlockAction(TEditContext&, TLVTool);
std::unique_ptr<TEditAction> MakeInsertPictureAction(TEditContext&, TLVTool);
