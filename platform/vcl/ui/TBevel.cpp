/*
 * Draws a bevel from one-pixel pen lines in two system colours, whose order the style picks. The
 * setters store a new value and invalidate, nothing more, so Paint works everything out from the
 * fields each time.
 */
#include "platform/vcl/ui/TBevel.h"

#include "platform/vcl/core/TypInfo.h"

namespace {

void DescribeBevel(TMetaClass& C) {
  C.Publish({"Align", "ParentShowHint", "ShowHint"});
}

}  // namespace

VCL_DEFINE_CLASS_PROPS(TBevel, TGraphicControl, &DescribeBevel)

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
  FWidth = 50;
  FHeight = 50;
}

void TBevel::SetShape(TBevelShape Value) {
  if (Value == FShape) return;
  FShape = Value;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Invalidate();
}

void TBevel::Paint() {
  TCanvas* c = Canvas();
  const TColor first = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
  const TColor second = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
  c->Pen()->SetWidth(1);
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetMode(pmCopy);
  // LineTo leaves out its end point. In a 50 x 50 box the line from (49, 49) to (-1, 49) therefore
  // still paints x = 0, and the corner at (0, 49) ends up in the second colour.
  auto line = [c](TColor color, int x1, int y1, int x2, int y2) {
    c->Pen()->SetColor(color);
    c->MoveTo(x1, y1);
    c->LineTo(x2, y2);
  };
  const int w = FWidth, h = FHeight;
  switch (FShape) {
    case bsBox:
      line(first, 0, h - 1, 0, 0);
      line(first, 0, 0, w - 1, 0);
      line(second, w - 1, 0, w - 1, h - 1);
      line(second, w - 1, h - 1, -1, h - 1);
      break;
    case bsFrame:
      // Two rectangles one pixel apart: the first colour spans 0 to w - 2, the second runs just
      // inside its top left and just outside its bottom right, which gives the etched look.
      line(first, 0, h - 2, 0, 0);
      line(first, 0, 0, w - 2, 0);
      line(first, w - 2, 0, w - 2, h - 2);
      line(first, w - 2, h - 2, -1, h - 2);
      line(second, 1, h - 3, 1, 1);
      line(second, 1, 1, w - 3, 1);
      line(second, w - 1, 0, w - 1, h - 1);
      line(second, w - 1, h - 1, -1, h - 1);
      break;
    case bsTopLine:
      line(first, 0, 0, w, 0);
      line(second, 0, 1, w, 1);
      break;
    case bsBottomLine:
      line(first, 0, h - 2, w, h - 2);
      line(second, 0, h - 1, w, h - 1);
      break;
    case bsLeftLine:
      line(first, 0, 0, 0, h);
      line(second, 1, 0, 1, h);
      break;
    case bsRightLine:
      line(first, w - 2, 0, w - 2, h);
      line(second, w - 1, 0, w - 1, h);
      break;
    case bsSpacer:
      break;
  }
}
