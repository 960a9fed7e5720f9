// The drawing tools whose rubber band is the figure they make, traced
// click by click: the rectangle (two corners), the ellipse (centre, then
// the ends of its two axes), the circle (centre and a point on it), the
// arc (centre, start, end) and the Bezier curve (start, end, then the two
// control points).
#include <memory>

#include "lintrova/drawing/EditAction.h"
#include "lintrova/drawing/Figures.h"
#include "lintrova/drawing/Lvdrawingdoc.h"

namespace {

// Release counts the clicks, Trace reshapes the band between them and Commit hands the result to
// the document. Like the four tools below, it adds no fields of its own: it works with the click
// count and the band of the base class.
class TRectAction final : public TEditAction {
 public:
  using TEditAction::TEditAction;

  void Release(TEditButton, bool Shift, int X, int Y) override {
    if (++FClickCount == 1) {
      DeselectFor(Shift);
      // Both corners start on the click, so the band has no size until Trace moves one of them.
      FBand.New(RubberRect(X, Y, X, Y));
    } else {
      EndOfAction(X, Y, Shift);
    }
  }

 protected:
  void Trace(int X, int Y) override {
    FBand.Change([&](TFigure* f) { TraceRect(f, TPoint(X, Y)); });
  }
  void Commit(const TCommit& c) override {
    // Points 1 and 3 are opposite corners, so they are enough to define the rectangle. When Moved
    // is false nothing is added.
    if (c.Moved)
      FDoc.Rectangle(c.Layer, c.P1.X, c.P1.Y, c.P3.X, c.P3.Y, c.PenWidth,
                     c.PenStyle, c.PenColor, c.BrushStyle, c.BrushColor);
  }
};

// A line from the centre to the end of the first axis, then the ellipse.
class TEllipseAction final : public TEditAction {
 public:
  using TEditAction::TEditAction;

  void Release(TEditButton, bool Shift, int X, int Y) override {
    ++FClickCount;
    if (FClickCount == 1) {
      DeselectFor(Shift);
      FBand.New(RubberLine(TPoint(X, Y), TPoint(X, Y)));
    } else if (FClickCount == 2) {
      // The centre and the axis end must be read from the line before New puts the ellipse in its
      // place. The end of the second axis starts at the click, and Trace moves it from there.
      TPoint c = FBand.PointAt(1), a = FBand.PointAt(2);
      FBand.New(new TEllipse(c.X, c.Y, a.X, a.Y, X, Y, 1, psDash, kTraceColor,
                             bsClear, 0xFFFFFF, nullptr, dsTrace));
    } else {
      EndOfAction(X, Y, Shift);
    }
  }

 protected:
  void Trace(int X, int Y) override {
    // The band is a line after one click and an ellipse after two, so the count decides which
    // point follows the pointer: 2 on the line, 3 on the ellipse.
    FBand.Change([&](TFigure* f) {
      if (FClickCount == 1) SetPoint(f, 2, TPoint(X, Y));
      if (FClickCount == 2) SetPoint(f, 3, TPoint(X, Y));
    });
  }
  void Commit(const TCommit& c) override {
    if (c.Moved)
      FDoc.Ellipse3P(c.Layer, c.P1.X, c.P1.Y, c.P2.X, c.P2.Y, c.P3.X, c.P3.Y,
                     c.PenWidth, c.PenStyle, c.PenColor, c.BrushStyle,
                     c.BrushColor);
  }
};

class TCircleAction final : public TEditAction {
 public:
  using TEditAction::TEditAction;

  void Release(TEditButton, bool Shift, int X, int Y) override {
    if (++FClickCount == 1) {
      DeselectFor(Shift);
      // The circle starts with radius 0 around the click; only its radius changes afterwards.
      FBand.New(new TCircle(X, Y, 0, 1, psDash, kTraceColor, bsClear, 0xFFFFFF,
                            nullptr, dsTrace));
    } else {
      EndOfAction(X, Y, Shift);
    }
  }

 protected:
  void Trace(int X, int Y) override {
    FBand.Change([&](TFigure* f) {
      if (auto* c = dynamic_cast<TCircle*>(f))
        c->Radius = RoundDistance(c->GetActual(1), TPoint(X, Y));
    });
  }
  void Commit(const TCommit& c) override {
    // The radius is measured afresh from the centre to the closing point c.X, c.Y, not read from
    // the band.
    if (c.Moved)
      FDoc.Circle(c.Layer, c.P1.X, c.P1.Y,
                  RoundDistance(c.P1, TPoint(c.X, c.Y)), c.PenWidth, c.PenStyle,
                  c.PenColor, c.BrushStyle, c.BrushColor);
  }
};

// The start point sets the radius; the end point only the angle.
class TArcAction final : public TEditAction {
 public:
  using TEditAction::TEditAction;

  // The second click runs neither branch. Raising the count to 2 is enough, because Trace then
  // leaves the start and the radius alone and moves only the end.
  void Release(TEditButton, bool Shift, int X, int Y) override {
    ++FClickCount;
    if (FClickCount == 1) {
      DeselectFor(Shift);
      FBand.New(new TArc(X, Y, 0, X, Y, X, Y, 1, psDash, kTraceColor, bsClear,
                         0xFFFFFF, 0, nullptr, dsTrace));
    } else if (FClickCount >= 3) {
      EndOfAction(X, Y, Shift);
    }
  }

 protected:
  void Trace(int X, int Y) override {
    const TPoint p(X, Y);
    FBand.Change([&](TFigure* f) {
      auto* a = dynamic_cast<TArc*>(f);
      if (!a) return;
      // Until the second click the end goes along with the start, so once the start is fixed the
      // end sets off from the same point.
      if (FClickCount == 1) {
        a->Radius = RoundDistance(a->GetActual(1), p);
        SetPoint(f, 2, p);
        SetPoint(f, 3, p);
      } else if (FClickCount == 2) {
        SetPoint(f, 3, p);
      }
    });
  }
  void Commit(const TCommit& c) override {
    if (c.Moved)
      FDoc.Arc(c.Layer, c.P1.X, c.P1.Y, c.Radius, c.P2.X, c.P2.Y, c.P3.X,
               c.P3.Y, c.PenWidth, c.PenStyle, c.PenColor, c.BrushStyle,
               c.BrushColor, 0);
  }
};

// The band's points are the curve's: 1 the start, 4 the end, 2 and 3 the
// control points; point 3 follows the pointer until the last click.
class TBezierAction final : public TEditAction {
 public:
  using TEditAction::TEditAction;

  // Four clicks make the curve, and each later one fixes a point that Trace has been moving: 4,
  // then 2, then 3.
  void Release(TEditButton, bool Shift, int X, int Y) override {
    ++FClickCount;
    const TPoint p(X, Y);
    if (FClickCount == 1) {
      DeselectFor(Shift);
      FBand.New(new TBezier(X, Y, X, Y, X, Y, X, Y, 1, psDash, kTraceColor,
                            nullptr, dsTrace));
    } else if (FClickCount == 2) {
      FBand.Change([&](TFigure* f) { SetPoint(f, 4, p); });
    } else if (FClickCount == 3) {
      FBand.Change([&](TFigure* f) { SetPoint(f, 2, p); });
    } else {
      // The closing click sets point 3 itself, since it may lie where no Trace call went, and does
      // so before EndOfAction.
      FBand.Change([&](TFigure* f) { SetPoint(f, 3, p); });
      EndOfAction(X, Y, Shift);
    }
  }

 protected:
  void Trace(int X, int Y) override {
    const TPoint p(X, Y);
    // Points 4 and 3 move after click 1, points 2 and 3 after click 2, and point 3 alone after
    // click 3, so fixed points stay put.
    FBand.Change([&](TFigure* f) {
      if (FClickCount == 1) SetPoint(f, 4, p);
      if (FClickCount == 2) SetPoint(f, 2, p);
      if (FClickCount >= 1 && FClickCount <= 3) SetPoint(f, 3, p);
    });
  }
  // Unlike the other tools here, this one does not look at Moved.
  void Commit(const TCommit& c) override {
    FDoc.Bezier(c.Layer, c.P1.X, c.P1.Y, c.P2.X, c.P2.Y, c.P3.X, c.P3.Y, c.P4.X,
                c.P4.Y, c.PenWidth, c.PenStyle, c.PenColor);
  }
};

}  // namespace

// The tool classes are local to this source file, so other code can create them only through these
// functions.
std::unique_ptr<TEditAction> MakeRectAction(TEditContext& C, TLVTool T) {
  return NewAction<TRectAction>(C, T);
}

std::unique_ptr<TEditAction> MakeEllipseAction(TEditContext& C, TLVTool T) {
  return NewAction<TEllipseAction>(C, T);
}

std::unique_ptr<TEditAction> MakeCircleAction(TEditContext& C, TLVTool T) {
  return NewAction<TCircleAction>(C, T);
}

std::unique_ptr<TEditAction> MakeArcAction(TEditContext& C, TLVTool T) {
  return NewAction<TArcAction>(C, T);
}

std::unique_ptr<TEditAction> MakeBezierAction(TEditContext& C, TLVTool T) {
  return NewAction<TBezierAction>(C, T);
}
