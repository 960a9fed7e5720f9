/*
 * Builds the screen and print mappings and applies them in both directions. ToDrawing undoes the
 * steps of ToPixel in reverse order, up to rounding, so a changed step needs its counterpart
 * changed too.
 */
#include "lintrova/drawing/ViewTransform.h"

#include <cmath>

TViewTransform TViewTransform::Screen(long double Dpm, int PageLeft,
                                      std::int64_t PageFoot) {
  TViewTransform v;
  v.PixelsPer = Dpm;
  v.UnitsPer = 10;
  v.OriginX = PageLeft;
  v.Flip = flPixels;
  v.Base = PageFoot;
  return v;
}

TViewTransform TViewTransform::Print(long double Dpm, int PageHeight) {
  TViewTransform v;
  v.PixelsPer = Dpm;
  v.UnitsPer = 10;
  v.Flip = flUnits;
  v.Base = PageHeight;
  v.Invertible = false;
  return v;
}

TPoint TViewTransform::ToPixel(int X, int Y) const {
  if (Flip == flUnits) Y = SubCoord(Base, Y);
  if (Cells) {
    const long double x = X / UnitsPer * PixelsPer;
    long double y = Y / UnitsPer * PixelsPer;
    // At 1 pixel per 10 units and Base 106, Y 1055 scales to 105.5 and flips to 0.5, so it lands
    // in row 0; rounding down before the flip would give row 1.
    if (Flip == flPixels) y = Base - y;
    return TPoint(AddCoord(Round(std::floor(x)), OriginX),
                  Round(std::floor(y)));
  }
  X = AddCoord(ToPixels(X), OriginX);
  Y = ToPixels(Y);
  if (Flip == flPixels) Y = SubCoord(Base, Y);
  return TPoint(X, Y);
}

TPoint TViewTransform::ToDrawing(int X, int Y) const {
  if (!Invertible) return TPoint(X, Y);
  X = ToUnits(SubCoord(X, OriginX));
  if (Flip == flPixels) Y = SubCoord(Base, Y);
  Y = ToUnits(Y);
  if (Flip == flUnits) Y = SubCoord(Base, Y);
  return TPoint(X, Y);
}
