// A document over a plain page for the tests. TTestPage is the listener
// a window would be: the page settings behave as the surface's setters do
// for what the document relies on (standard layouts fix the size; a size
// makes the layout custom), guides are a list, repaints draw the document
// and are counted. TTestDoc is a document with such a page, so that a test
// reaches both by one name.
#pragma once

#include <string>
#include <vector>

#include "lintrova/drawing/DrawTestSupport.h"
#include "lintrova/drawing/Lvdrawingdoc.h"
#include "lintrova/drawing/RecordingSurface.h"

class TTestPage : public TDocListener {
 public:
  int Props[9] = {0xFFFFFF,   0xC0C0C0, 50,   0x008000, plCustom,
                  poPortrait, 1000,     1000, 100};
  std::vector<TGuideSpec> Guides;
  TFont Font;
  int Refreshes = 0;
  // False: a hidden control, whose repaint paints nothing.
  bool Paints = true;
  TTestView View;
  // What the document draws on when it draws on its view.
  TRecordingSurface Recording;
  TRecordingSurface* Surface = &Recording;
  // The document a repaint draws.
  TLVDrawingDoc* Shown = nullptr;

  int PageProperty(TDocProperty P) const override { return Props[P]; }
  void SetPageProperty(TDocProperty P, int Value) override {
    Props[P] = Value;
    if (P == dpPageLayout && Value == plA4) {
      bool land = Props[dpPageOrient] == poLandscape;
      Props[dpWorkWidth] = land ? 2970 : 2100;
      Props[dpWorkHeight] = land ? 2100 : 2970;
    }
    if (P == dpWorkWidth || P == dpWorkHeight) Props[dpPageLayout] = plCustom;
  }
  std::vector<TGuideSpec> PageGuides() const override { return Guides; }
  void AddPageGuide(const TGuideSpec& G) override { Guides.push_back(G); }
  TFont* TextFont() override { return &Font; }
  void DocRefresh() override {
    ++Refreshes;
    if (!Paints || !Shown) return;
    Shown->Draw();
    Shown->RefreshSelection();
  }
  void DocChanged() override {}
  void AttachEngine(TLVDrawEngine& Engine) override {
    Engine.SetCanvas(Surface);
    View.Install(Engine);
  }
};

class TTestDoc : public TTestPage, public TLVDrawingDoc {
 public:
  TTestDoc() : TLVDrawingDoc(static_cast<TTestPage&>(*this)) {
    Shown = this;
    AttachEngine(DrawEngine());
  }
};
