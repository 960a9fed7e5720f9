// A view for the tests: Scale pixels a drawing unit, y flipped about a
// page of PageHeight pixels, conversions installed on an engine.
#pragma once

#include "lintrova/drawing/Drawengine.h"

struct TTestView {
  long double Scale = 1;
  int PageHeight = 200;

  void Install(TLVDrawEngine& e) {
    e.ConvertXY = [this](int& x, int& y) {
      x = Round(x * Scale);
      y = SubCoord(PageHeight, Round(y * Scale));
    };
    e.DeConvertXY = [this](int& x, int& y) {
      x = Round(x / Scale);
      y = Round((static_cast<long double>(PageHeight) - y) / Scale);
    };
    e.ConvertDim = [this](int& d) { d = Round(d * Scale); };
    e.DeConvertDim = [this](int& d) { d = Round(d / Scale); };
  }
};
