/*
 * Splits an editor's mouse work between two helpers: an edit action that matches the window's
 * current tool, and a surface drag that lives as long as the controller. Both are built from one
 * context, which carries the document, the window and the press state. A drag cancels the action
 * before it starts, and a reset ends both.
 */
#include "lintrova/drawing/EditController.h"

#include <algorithm>
#include <string>
#include <vector>

#include "lintrova/drawing/EditAction.h"
#include "lintrova/drawing/Figures.h"
#include "lintrova/drawing/Lvdrawingdoc.h"
#include "lintrova/drawing/SurfaceDrag.h"

TEditorState& ProcessEditorState() {
  static TEditorState state;
  return state;
}

// FContext is declared before FDrag, so it is complete when the drag is built from it.
TEditController::TEditController(TLVDrawingDoc& Doc, TEditorWindow& Window,
                                 TEditorState& State)
    : FContext{Doc, Window, State, this},
      FDrag(std::make_unique<TSurfaceDrag>(FContext)) {
  State.Skip = false;
  State.DragArmed = false;
}

TEditController::~TEditController() {
  TEditorState& s = FContext.Shared;
  // Another editor may have armed the drag since; its grab must outlast this controller.
  if (s.DragOwner == this) {
    s.DragArmed = false;
    s.DragOwner = nullptr;
    s.HitModPoint = THitHandle();
  }
}

TEditAction& TEditController::Action() {
  const TLVTool tool = FContext.Window.EditTool();
  if (!FAction || FAction->Tool() != tool) {
    // Cancelled while it still exists, before its replacement is made. A reference from an earlier
    // call dangles after a tool change.
    if (FAction) FAction->Cancel();
    FAction = MakeEditAction(FContext, tool);
  }
  return *FAction;
}

int TEditController::ClickCount() const {
  return FAction ? FAction->ClickCount() : 0;
}

TFigure* TEditController::TraceFigure() const {
  if (TFigure* f = FDrag->Band().Figure()) return f;
  return FAction ? FAction->Band().Figure() : nullptr;
}

bool TEditController::TraceShown() const {
  return FDrag->Band().Shown() || (FAction && FAction->Band().Shown());
}

void TEditController::ResetActions() {
  FContext.Shared.DragArmed = false;
  if (FAction) FAction->Cancel();
  // With no action held, the next Action() makes a new one even for the same tool.
  FAction.reset();
  FDrag->End();
  FContext.Window.CancelSurfaceDrag();
}

void TEditController::Repainted() {
  if (FAction) FAction->Repaint();
  FDrag->Repaint();
}

void TEditController::EndOfAction(int X, int Y, bool Shift) {
  Action().EndOfAction(X, Y, Shift);
}

// ---- drag and drop ----

void TEditController::StartDrag() {
  // The drag's band takes the place of any the action shows.
  if (FAction) FAction->Cancel();
  FDrag->Start();
}

void TEditController::DragOver(int X, int Y) {
  FDrag->Over(X, Y);
}

void TEditController::Drop(int X, int Y) {
  FDrag->Drop(X, Y);
}

void TEditController::DragEndedElsewhere() {
  FDrag->End();
}

void TEditController::StartModification() {
  FDrag->StartModification();
}

void TEditController::TraceModification(int X, int Y) {
  FDrag->TraceModification(X, Y);
}

void TEditController::EndModification(int X, int Y) {
  FDrag->EndModification(X, Y);
}

// ---- double click ----

void TEditController::DoubleClick() {
  TLVDrawingDoc& doc = FContext.Doc;
  FContext.Shared.Skip = true;
  // Copied, since a press in any editor sharing the state can overwrite it while an input box is
  // open.
  const TPoint at = FContext.Shared.PressPoint;
  // Refresh rebuilds doc.SelectedFigures: walk a copy, and ask again whether
  // a figure is still selected after each modal input box.
  auto selected = [&doc](TFigure* f) {
    return std::find(doc.SelectedFigures.begin(), doc.SelectedFigures.end(),
                     f) != doc.SelectedFigures.end();
  };
  const std::vector<TFigure*> figures = doc.SelectedFigures;
  for (TFigure* f : figures) {
    // Compares addresses only, so a figure that has left the selection is skipped before anything
    // is read through f.
    if (!selected(f)) continue;
    auto* t = dynamic_cast<TText*>(f);
    if (!t || !t->isPointIn(at.X, at.Y)) continue;
    std::string text = t->Text;
    if (!FContext.Window.AskText("Enter New Text", text)) continue;
    if (!selected(f)) continue;
    t->ModifyTextAndFont(mmText, 0, text, TFontStyles());
    doc.Refresh();
  }
}
