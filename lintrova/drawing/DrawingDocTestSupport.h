// A document over a plain page for the tests: the page settings behave as
// the surface's setters do for what the document relies on (standard
// layouts fix the size; a size makes the layout custom), guides are a list,
// and repaints and broadcasts are counted.
#pragma once

#include <string>
#include <vector>

#include "lintrova/drawing/DrawTestSupport.h"
#include "lintrova/drawing/Lvdrawingdoc.h"
#ifdef _WIN32
using TTestSurface = TDrawSurface;
#else
#include "lintrova/drawing/RecordingSurface.h"
using TTestSurface = TRecordingSurface;
#endif

class TTestDoc : public TLVDrawingDoc {
 public:
  int Props[9] = {0xFFFFFF,   0xC0C0C0, 50,   0x008000, plCustom,
                  poPortrait, 1000,     1000, 100};
  std::vector<TGuideSpec> Guides;
  TFont Font;
  int Refreshes = 0;
  // False: a hidden control, whose repaint paints nothing.
  bool Paints = true;
  TTestView View;

  // The engine's own surface: the recording one in the native build.
  TTestSurface* Surface;

  TTestDoc() : Surface(static_cast<TTestSurface*>(DrawEngine->Canvas)) {
    View.Install(*DrawEngine);
  }
  void SetSurfaceEngine() override {
    DrawEngine->SetCanvas(Surface);
    View.Install(*DrawEngine);
  }

  int GetDocProperty(TDocProperty P) const override { return Props[P]; }
  void SetDocProperty(TDocProperty P, int Value) override {
    Props[P] = Value;
    if (P == dpPageLayout && Value == plA4) {
      bool land = Props[dpPageOrient] == poLandscape;
      Props[dpWorkWidth] = land ? 2970 : 2100;
      Props[dpWorkHeight] = land ? 2100 : 2970;
    }
    if (P == dpWorkWidth || P == dpWorkHeight) Props[dpPageLayout] = plCustom;
  }
  std::vector<TGuideSpec> GetGuides() const override { return Guides; }
  void AddGuide(const TGuideSpec& G) override { Guides.push_back(G); }
  TFont* DocFont() override { return &Font; }
  void Refresh() override {
    ++Refreshes;
    if (!Paints) return;
    Draw();
    RefreshSelection();
  }
};
