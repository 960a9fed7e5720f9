// The polygon and polyline tools: each left click adds a point, the band
// holding one more that follows the pointer; a right click ends the figure
// (its point not added), as does a left click when the figure holds the
// most points it may. The middle button adds nothing.
#include <memory>
#include <vector>

#include "lintrova/drawing/EditAction.h"
#include "lintrova/drawing/Figures.h"
#include "lintrova/drawing/Lvdrawingdoc.h"

namespace {

constexpr int kMaxPolyPoints = 255;

class TPolyAction final : public TEditAction {
 public:
  using TEditAction::TEditAction;

  void Release(TEditButton Button, bool Shift, int X, int Y) override {
    ++FClickCount;
    const TPoint p(X, Y);
    if (FClickCount == 1) {
      DeselectFor(Shift);
      FPoints.assign(1, p);
      TPoint two[2] = {p, p};
      if (Tool() == toPolygon)
        FBand.New(new TPolygon(two, 2, 1, psDash, kTraceColor, bsClear,
                               0xFFFFFF, nullptr, dsTrace));
      else
        FBand.New(new TPolyline(two, 2, 1, psDash, kTraceColor, rsNone, nullptr,
                                dsTrace));
    } else if (Button == ebRight ||
               (Button == ebLeft &&
                static_cast<int>(FPoints.size()) >= kMaxPolyPoints)) {
      EndOfAction(X, Y, Shift);
    } else if (Button == ebLeft) {
      FPoints.push_back(p);
      const int n = static_cast<int>(FPoints.size());
      FBand.Change([&](TFigure* f) {
        f->PointCount = n + 1;
        SetPoint(f, FClickCount, p);
        SetPoint(f, FClickCount + 1, p);
      });
    } else {
      --FClickCount;
    }
  }

  void Cancel() override {
    FPoints.clear();
    TEditAction::Cancel();
  }

 protected:
  void Trace(int X, int Y) override {
    FBand.Change([&](TFigure* f) {
      if (FClickCount + 1 <= f->PointCount)
        SetPoint(f, FClickCount + 1, TPoint(X, Y));
    });
  }
  // One point makes no polygon or polyline (a click, then a right click).
  void Commit(const TCommit& c) override {
    std::vector<TPoint> points;
    points.swap(FPoints);
    if (points.size() < 2) return;
    const int n = static_cast<int>(points.size());
    if (Tool() == toPolygon)
      FDoc.Polygon(c.Layer, points.data(), n, c.PenWidth, c.PenStyle,
                   c.PenColor, c.BrushStyle, c.BrushColor);
    else
      FDoc.PolyLine(c.Layer, points.data(), n, c.PenWidth, c.PenStyle,
                    c.PenColor, c.RowStyle);
  }

 private:
  std::vector<TPoint> FPoints;
};

}  // namespace

std::unique_ptr<TEditAction> MakePolyAction(TEditContext& C, TLVTool T) {
  return NewAction<TPolyAction>(C, T);
}
