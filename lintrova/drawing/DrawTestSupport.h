// A view for the tests: Scale pixels a drawing unit, y flipped about a
// page of PageHeight pixels, handed to an engine by Install (again after
// every change).
#pragma once

#include "lintrova/drawing/Drawengine.h"

struct TTestView {
  long double Scale = 1;
  int PageHeight = 200;

  void Install(TLVDrawEngine& e) const {
    TViewTransform v;
    v.PixelsPer = Scale;
    v.Flip = TViewTransform::flPixels;
    v.Base = PageHeight;
    e.View = v;
  }
};
