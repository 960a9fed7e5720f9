// TViewTransform: how a view maps drawing units (tenths of a millimetre, y
// up the page) to the pixels of the surface it draws on, and back. It is a
// value: whoever sets an engine to draw hands it the mapping in force, and
// hands it a new one when the view changes.
//
// A length of UnitsPer units is PixelsPer pixels, rounded to the nearest
// pixel (the screen: Dpm pixels a millimetre, 10 units). X adds OriginX
// after scaling. Y turns about Base: after scaling (flPixels, the screen's
// page foot in pixels), before scaling (flUnits, the printed page's height
// in units), or not at all (flNone). A transform that is not Invertible
// leaves pixel values as they are when asked for drawing units (the print
// has no way back to the drawing). With Cells, a point goes to the pixel
// whose square holds it (rounded down after the flip) instead of the nearest
// pixel corner. The default transform is the identity.
#pragma once

#include <cstdint>

#include "lintrova/drawing/Lvtypesutils.h"

struct TViewTransform {
  enum TFlip { flNone, flPixels, flUnits };

  long double PixelsPer = 1;
  long double UnitsPer = 1;
  int OriginX = 0;
  TFlip Flip = flNone;
  std::int64_t Base = 0;
  bool Invertible = true;
  bool Cells = false;

  // The screen at Dpm pixels a millimetre, the page's left edge at pixel
  // PageLeft and its foot at pixel row PageFoot.
  static TViewTransform Screen(long double Dpm, int PageLeft,
                               std::int64_t PageFoot);
  // The printed page of PageHeight units at Dpm pixels a millimetre.
  static TViewTransform Print(long double Dpm, int PageHeight);

  int ToPixels(int D) const { return Round(D / UnitsPer * PixelsPer); }
  int ToUnits(int D) const {
    return Invertible ? Round(D / PixelsPer * UnitsPer) : D;
  }
  TPoint ToPixel(int X, int Y) const;
  TPoint ToDrawing(int X, int Y) const;
};
