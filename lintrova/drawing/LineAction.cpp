// The tools that trace a rubber line from their first click: the line
// itself and the transforms of the selection. The move, duplicate and
// mirror tools end at the second click; the rotation and the arrays take a
// second point first, and a new line from the centre to the third.
#include <cmath>
#include <cstdlib>
#include <memory>

#include "lintrova/drawing/EditAction.h"
#include "lintrova/drawing/Figures.h"
#include "lintrova/drawing/Lvdrawingdoc.h"

namespace {

constexpr long double kPi = 3.14159265358979323846264338327950288L;

// Which end of the rubber line follows the pointer.
enum TTraceLineState { lsBoth, lsVert, lsHorz };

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

class TLineTrace : public TEditAction {
 public:
  using TEditAction::TEditAction;

  void Release(TEditButton, bool Shift, int X, int Y) override {
    ++FClickCount;
    const TPoint p(X, Y);
    if (FClickCount == 1) {
      First(Shift);
      NewLine(p);
    } else if (FClickCount == 2 && TakesSecondPoint()) {
      Second();
      FSecond = p;
      NewLine(FBand.PointAt(1));
    } else {
      EndOfAction(X, Y, Shift);
    }
  }

 protected:
  // The first click, before the line starts.
  virtual void First(bool) { FLineState = lsBoth; }
  virtual bool TakesSecondPoint() { return false; }
  virtual void Second() {}

  void Trace(int X, int Y) override {
    FBand.Change([&](TFigure* f) {
      TPoint e = f->GetActual(2);
      if (FLineState == lsBoth) e = TPoint(X, Y);
      if (FLineState == lsVert) e.Y = Y;
      if (FLineState == lsHorz) e.X = X;
      SetPoint(f, 2, e);
    });
  }
  // The angle from the second point to the release, about the centre P1.
  int Turn(const TCommit& c) const {
    return EditorAngle(c.P1, TPoint(c.X, c.Y)) - EditorAngle(c.P1, FSecond);
  }

  TTraceLineState FLineState = lsBoth;
  TPoint FSecond;  // of the three-click tools

 private:
  void NewLine(const TPoint& p) { FBand.New(RubberLine(p, p)); }
};

class TLineAction final : public TLineTrace {
 public:
  using TLineTrace::TLineTrace;

 protected:
  void First(bool Shift) override {
    DeselectFor(Shift);
    TLineTrace::First(Shift);
  }
  void Commit(const TCommit& c) override {
    if (c.Moved)
      FDoc.Line(c.Layer, c.P1.X, c.P1.Y, c.P2.X, c.P2.Y, c.PenWidth, c.PenStyle,
                c.PenColor, c.RowStyle);
  }
};

class TMoveAction final : public TLineTrace {
 public:
  using TLineTrace::TLineTrace;

 protected:
  void Commit(const TCommit& c) override {
    if (c.Moved) FDoc.MoveSelection(c.X - c.P1.X, c.Y - c.P1.Y);
  }
};

class TDuplicateAction final : public TLineTrace {
 public:
  using TLineTrace::TLineTrace;

 protected:
  void Commit(const TCommit& c) override {
    if (c.Moved) FDoc.DuplicateSelection(c.X - c.P1.X, c.Y - c.P1.Y);
  }
};

class TMirrorAction final : public TLineTrace {
 public:
  using TLineTrace::TLineTrace;

 protected:
  void Commit(const TCommit& c) override {
    if (c.Moved) FDoc.MirrorSelection(c.Layer, c.P1, c.P2, c.Shift);
  }
};

class TRotateAction final : public TLineTrace {
 public:
  using TLineTrace::TLineTrace;

 protected:
  bool TakesSecondPoint() override { return true; }
  void Commit(const TCommit& c) override {
    if (c.Moved) FDoc.RotateSelection(c.Layer, Turn(c), c.P1);
  }
};

class TArrayPolarAction final : public TLineTrace {
 public:
  using TLineTrace::TLineTrace;

 protected:
  bool TakesSecondPoint() override { return true; }
  void Commit(const TCommit& c) override {
    if (!c.Moved) return;
    const int d = std::abs(Turn(c));
    FDoc.ArrayPolarSelection(c.Layer, c.P1, d <= 1800 ? d : 3600 - d);
  }
};

// One column traces the vertical offset only and one row the horizontal
// one, in two clicks; otherwise the second click gives the column offset
// and the third the row offset.
class TArrayRectAction final : public TLineTrace {
 public:
  using TLineTrace::TLineTrace;

  void Release(TEditButton Button, bool Shift, int X, int Y) override {
    int& columns = FWindow.ArrayColumnCount();
    int& rows = FWindow.ArrayRowCount();
    if (columns == 0) columns = 1;
    if (rows == 0) rows = 1;
    TLineTrace::Release(Button, Shift, X, Y);
  }

 protected:
  void First(bool) override {
    FLineState = FWindow.ArrayColumnCount() == 1 ? lsVert : lsHorz;
  }
  bool TakesSecondPoint() override {
    return FWindow.ArrayColumnCount() != 1 && FWindow.ArrayRowCount() != 1;
  }
  void Second() override { FLineState = lsVert; }
  void Commit(const TCommit& c) override {
    if (!c.Moved) return;
    const int cols = FWindow.ArrayColumnCount();
    const int rows = FWindow.ArrayRowCount();
    if (cols == 1)
      FDoc.ArrayRectSelection(c.Layer, 0, c.Y - c.P1.Y, 1, rows);
    else if (rows == 1)
      FDoc.ArrayRectSelection(c.Layer, c.X - c.P1.X, 0, cols, 1);
    else
      FDoc.ArrayRectSelection(c.Layer, FSecond.X - c.P1.X, c.Y - c.P1.Y, cols,
                              rows);
  }
};

}  // namespace

std::unique_ptr<TEditAction> MakeLineAction(TEditContext& C, TLVTool T) {
  return NewAction<TLineAction>(C, T);
}

std::unique_ptr<TEditAction> MakeMoveAction(TEditContext& C, TLVTool T) {
  return NewAction<TMoveAction>(C, T);
}

std::unique_ptr<TEditAction> MakeDuplicateAction(TEditContext& C, TLVTool T) {
  return NewAction<TDuplicateAction>(C, T);
}

std::unique_ptr<TEditAction> MakeMirrorAction(TEditContext& C, TLVTool T) {
  return NewAction<TMirrorAction>(C, T);
}

std::unique_ptr<TEditAction> MakeRotateAction(TEditContext& C, TLVTool T) {
  return NewAction<TRotateAction>(C, T);
}

std::unique_ptr<TEditAction> MakeArrayRectAction(TEditContext& C, TLVTool T) {
  return NewAction<TArrayRectAction>(C, T);
}

std::unique_ptr<TEditAction> MakeArrayPolarAction(TEditContext& C, TLVTool T) {
  return NewAction<TArrayPolarAction>(C, T);
}
