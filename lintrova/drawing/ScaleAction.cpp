// The scale tool: the first click is the centre; every move of more than
// 10 units from the last step scales the band over the selection by 10 %
// more or less along that axis, and the second click scales the selection
// by the steps taken.
#include <memory>

#include "lintrova/drawing/EditAction.h"
#include "lintrova/drawing/Figures.h"
#include "lintrova/drawing/Lvdrawingdoc.h"

namespace {

class TScaleAction final : public TEditAction {
 public:
  using TEditAction::TEditAction;

  void Release(TEditButton, bool Shift, int X, int Y) override {
    if (++FClickCount == 1) {
      FCentre = FLast = TPoint(X, Y);
      FStepX = FStepY = 0;
      TRect r = FDoc.GetSelectionRect(FDoc.ActiveLayer());
      FBand.New(RubberRect(r.Left, r.Top, r.Right, r.Bottom));
    } else {
      EndOfAction(X, Y, Shift);
    }
  }

 protected:
  void Trace(int X, int Y) override {
    int cx = 0, cy = 0;
    if (X > FLast.X + 10) cx = 10;
    if (X < FLast.X - 10) cx = -10;
    if (Y > FLast.Y + 10) cy = 10;
    if (Y < FLast.Y - 10) cy = -10;
    if (cx) FLast.X = X, FStepX += cx;
    if (cy) FLast.Y = Y, FStepY += cy;
    if (cx || cy)
      FBand.Change([&](TFigure* f) { f->scale(100 + cx, 100 + cy, FCentre); });
  }
  void Commit(const TCommit& c) override {
    if (FStepX != 0 || FStepY != 0)
      FDoc.ScaleSelection(c.Layer, 100 + FStepX, 100 + FStepY, FCentre);
  }

 private:
  TPoint FCentre;
  TPoint FLast;
  int FStepX = 0;
  int FStepY = 0;
};

}  // namespace

std::unique_ptr<TEditAction> MakeScaleAction(TEditContext& C, TLVTool T) {
  return NewAction<TScaleAction>(C, T);
}
