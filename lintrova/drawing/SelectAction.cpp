// The tools that trace an area from the press: the select tool (which, on
// a block or a handle, arms a drag instead) and the zoom tool. The area
// ends at the release that follows.
#include <memory>

#include "lintrova/drawing/EditAction.h"
#include "lintrova/drawing/Lvdrawingdoc.h"
#include "lintrova/drawing/TLayer.h"

namespace {

class TAreaAction : public TEditAction {
 public:
  using TEditAction::TEditAction;

 protected:
  void StartArea(int X, int Y) {
    FClickCount = 1;
    FFirstPoint = TPoint(X, Y);
    FBand.New(RubberRect(X, Y, X, Y));
  }
  void Trace(int X, int Y) override {
    FBand.Change([&](TFigure* f) { TraceRect(f, TPoint(X, Y)); });
  }
  // The release that ends the area: the area is not flat.
  bool Spans(int X, int Y) const {
    return X != FFirstPoint.X && Y != FFirstPoint.Y;
  }

  TPoint FFirstPoint{0, 0};
};

class TSelectAction final : public TAreaAction {
 public:
  using TAreaAction::TAreaAction;

  void Release(TEditButton, bool Shift, int X, int Y) override {
    ++FClickCount;
    FContext.Shared.DragArmed = false;
    if (FBand.Figure() && FClickCount == 2) {
      TPoint corner = FBand.PointAt(3);
      FBand.Drop();
      if (Spans(X, Y))
        FDoc.SelectWithInArea(
            FDoc.ActiveLayer(),
            TRect(FFirstPoint.X, FFirstPoint.Y, corner.X, corner.Y), Shift);
    }
    FClickCount = 0;
  }

 protected:
  // A press on a handle or on a block arms a drag; elsewhere an area starts.
  void OnPress(bool Shift, int X, int Y) override {
    if (FClickCount != 0) return;
    TEditorState& s = FContext.Shared;
    auto arm = [&](bool handle) {
      FWindow.ArmSurfaceDrag();
      s.DragStart = s.LastDrag = TPoint(X, Y);
      s.DragArmed = true;
      s.DragOwner = FContext.Editor;
      s.DragHandle = handle;
    };
    TModPoint* m = FDoc.HitTestModPoint(X, Y);
    if (m && m->ModPointType != ptUnDefined) {
      s.HitModPoint = {m->Figure, m->Block, m->ModPointType, m->Index};
      arm(true);
      return;
    }
    if (FDoc.SelectByPoint(FDoc.ActiveLayer(), X, Y, Shift)) {
      arm(false);
      return;
    }
    StartArea(X, Y);
  }
};

class TZoomAction final : public TAreaAction {
 public:
  using TAreaAction::TAreaAction;

  void Release(TEditButton, bool Shift, int X, int Y) override {
    ++FClickCount;
    if (FBand.Figure() && FClickCount == 2) {
      FBand.Hide();
      if (Spans(X, Y)) EndOfAction(X, Y, Shift);
      FBand.Drop();
    }
    FClickCount = 0;
  }

 protected:
  void OnPress(bool, int X, int Y) override { StartArea(X, Y); }
  // ZoomArea divides by the rectangle's sides.
  void Commit(const TCommit& c) override {
    if (c.P3.X != c.P1.X && c.P3.Y != c.P1.Y)
      FWindow.ZoomToArea(TRect(c.P1.X, c.P1.Y, c.P3.X, c.P3.Y));
  }
};

}  // namespace

std::unique_ptr<TEditAction> MakeSelectAction(TEditContext& C, TLVTool T) {
  return NewAction<TSelectAction>(C, T);
}

std::unique_ptr<TEditAction> MakeZoomAction(TEditContext& C, TLVTool T) {
  return NewAction<TZoomAction>(C, T);
}
