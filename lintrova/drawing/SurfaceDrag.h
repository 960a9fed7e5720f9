// The drag of the surface that a press of the select tool armed: of the
// selection (its rectangle is the rubber band, the drop moves it by the
// drag) or of a handle (a copy of the grabbed figure is the band, the drop
// changes the figure). What the press grabbed is in the shared editor
// state; the band is the drag's own.
#pragma once

#include <memory>

#include "lintrova/drawing/EditAction.h"

class TSurfaceDrag {
 public:
  explicit TSurfaceDrag(TEditContext& Context);
  TSurfaceDrag(const TSurfaceDrag&) = delete;
  TSurfaceDrag& operator=(const TSurfaceDrag&) = delete;

  const TRubberBand& Band() const { return FBand; }

  void Start();
  void Over(int X, int Y);
  void Drop(int X, int Y);
  // The drag ended without a drop on the surface, or the actions were
  // reset: the band goes.
  void End() { FBand.Drop(); }
  void Repaint() { FBand.Repainted(); }

  // The handle's rubber figure: made (not drawn), traced, and at the drop
  // applied to the figure, which must still be in the drawing.
  void StartModification();
  void TraceModification(int X, int Y);
  void EndModification(int X, int Y);

 private:
  // The handle's block and figure are still in the drawing.
  bool HitHandleAlive() const;

  TEditContext& FContext;
  TLVDrawingDoc& FDoc;
  TRubberBand FBand;
};
