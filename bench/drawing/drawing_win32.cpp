// The drawing document: a drawing of mixed figures (lines, rectangles,
// circles, polylines, polygons, ellipses) saved to a file, loaded back,
// repainted into a 1024 x 768 memory bitmap at 100 %, then selected and
// deselected as a whole. The repaint runs side by side with bare GDI calls
// that draw the same primitives with the same pens and brushes; every
// other time is printed on a line of its own with its ratio to that bare
// repaint. Select all and deselect all are the document's own operations
// (select all takes its undo copy of the drawing); the repaint that
// follows them in the control is the repaint measured here. Exits
// non-zero when the loaded drawing's text differs from the saved one, a
// side painted nothing, or the selection is not every block with its
// handles (and then none).
//
// usage: bench_drawing [figures] [repeats]   (default 100000 1)
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "lintrova/drawing/CanvasSurface_win32.h"
#include "lintrova/drawing/Lvdrawingdoc.h"
#include "platform/vcl/ui/TBitmap.h"

namespace {

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

constexpr int kW = 1024, kH = 768;
constexpr int kPage = 1900;  // page height in units: 760 pixels at 4/mm

// A page a document is shown on (custom, 2500 x 1900 units, 100 %): the
// listener the control would be, drawing into Surface.
class TBenchPage : public TDocListener {
 public:
  int Props[9] = {0xFFFFFF,    0xC0C0C0, 50,    0x008000, plCustom,
                  poLandscape, 2500,     kPage, 100};
  TFont Font;
  TCanvas* Surface = nullptr;
  TCanvasSurface Target;
  int PageProperty(TDocProperty P) const override { return Props[P]; }
  void SetPageProperty(TDocProperty P, int V) override { Props[P] = V; }
  std::vector<TGuideSpec> PageGuides() const override { return {}; }
  void AddPageGuide(const TGuideSpec&) override {}
  TFont* TextFont() override { return &Font; }
  // The control repaints its window; the bench times Draw by itself.
  void DocRefresh() override {}
  void DocChanged() override {}
  void AttachEngine(TLVDrawEngine& Engine) override {
    Target.SetCanvas(Surface);
    Engine.SetCanvas(&Target);
    // As Map: 0.4 pixels a unit, y flipped against the page.
    TViewTransform v;
    v.PixelsPer = 0.4L;
    v.Flip = TViewTransform::flUnits;
    v.Base = kPage;
    Engine.View = v;
  }
  static void Map(int& x, int& y) {
    x = Round(x * 0.4L);
    y = Round((kPage - y) * 0.4L);
  }
};

// A document over that page.
class TBenchDoc : public TBenchPage, public TLVDrawingDoc {
 public:
  TBenchDoc() : TLVDrawingDoc(static_cast<TBenchPage&>(*this)) {}
};

struct Figure {
  int kind;
  TPoint p[4];
  int n;
  TColor color;
};

std::vector<Figure> MakeFigures(int count) {
  std::vector<Figure> out;
  unsigned seed = 12345;
  auto rnd = [&](int m) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<unsigned>(m));
  };
  for (int i = 0; i < count; ++i) {
    Figure f{};
    f.kind = i % 6;
    f.color = rnd(0xFFFFFF);
    int x = rnd(2300), y = rnd(1700);
    f.p[0] = TPoint(x, y);
    for (int k = 1; k < 4; ++k) f.p[k] = TPoint(x + rnd(200), y + rnd(200));
    f.n = f.kind == 3 ? 4 : 3;
    out.push_back(f);
  }
  return out;
}

// Straight into the base layer: the document's own creation routines take
// an undo copy of the whole drawing each, which is not what is measured.
void Build(TBenchDoc& doc, const std::vector<Figure>& figs) {
  TLayer& d = *doc.Layers[0];
  for (const Figure& f : figs) {
    const TPoint* p = f.p;
    switch (f.kind) {
      case 0:
        d.Line(p[0].X, p[0].Y, p[1].X, p[1].Y, 1, psSolid, f.color, rsNone);
        break;
      case 1:
        d.Rectangle(p[0].X, p[0].Y, p[1].X, p[1].Y, 1, psSolid, f.color,
                    bsClear, clNone);
        break;
      case 2:
        d.Circle(p[0].X, p[0].Y, 20 + p[1].X % 80, 1, psSolid, f.color, bsSolid,
                 f.color);
        break;
      case 3:
        d.PolyLine(p, 4, 1, psSolid, f.color, rsNone);
        break;
      case 4:
        d.Polygon(p, 3, 1, psSolid, f.color, bsSolid, f.color);
        break;
      case 5:
        d.Ellipse(p[0].X, p[0].Y, 30 + p[1].X % 60, 20 + p[1].Y % 40, 0, 1,
                  psSolid, f.color, bsClear, clNone);
        break;
    }
  }
}

COLORREF Ref(TColor c) {
  return static_cast<COLORREF>(c & 0xFFFFFF);
}

// The same primitives straight through GDI.
void PaintBare(HDC dc, const std::vector<Figure>& figs) {
  HGDIOBJ nullBrush = GetStockObject(NULL_BRUSH);
  for (const Figure& f : figs) {
    POINT q[4];
    for (int k = 0; k < 4; ++k) {
      int x = f.p[k].X, y = f.p[k].Y;
      TBenchDoc::Map(x, y);
      q[k] = {x, y};
    }
    HPEN pen = CreatePen(PS_SOLID, 1, Ref(f.color));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HBRUSH brush = nullptr;
    bool filled = f.kind == 2 || f.kind == 4;
    if (filled) brush = CreateSolidBrush(Ref(f.color));
    HGDIOBJ oldBrush = SelectObject(dc, filled ? brush : nullBrush);
    switch (f.kind) {
      case 0:
        MoveToEx(dc, q[0].x, q[0].y, nullptr);
        LineTo(dc, q[1].x, q[1].y);
        break;
      case 1:
        Rectangle(dc, q[0].x, q[0].y, q[1].x, q[1].y);
        break;
      case 2: {
        int r = Round((20 + f.p[1].X % 80) * 0.4L);
        Ellipse(dc, q[0].x - r, q[0].y - r, q[0].x + r, q[0].y + r);
        break;
      }
      case 3:
        Polyline(dc, q, 4);
        break;
      case 4:
        Polygon(dc, q, 3);
        break;
      case 5: {
        int a = Round((30 + f.p[1].X % 60) * 0.4L);
        int b = Round((20 + f.p[1].Y % 40) * 0.4L);
        Ellipse(dc, q[0].x - a, q[0].y - b, q[0].x + a, q[0].y + b);
        break;
      }
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    if (brush) DeleteObject(brush);
  }
}

void Clear(TBitmap& b) {
  PatBlt(b.Canvas()->Handle(), 0, 0, kW, kH, WHITENESS);
  GdiFlush();
}

long Inked(TBitmap& b) {
  GdiFlush();
  long n = 0;
  for (int i = 0; i < kW * kH; ++i)
    if ((b.Bits()[i] & 0xFFFFFF) != 0xFFFFFF) ++n;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
  ShowDrawingError = [](const std::string& t) {
    std::fprintf(stderr, "%s\n", t.c_str());
  };
  std::vector<Figure> figs = MakeFigures(count);
  TBitmap bmp;
  bmp.SetSize(kW, kH);

  TBenchDoc a;
  a.Surface = bmp.Canvas();
  a.SetSurfaceEngine();
  Build(a, figs);
  a.HasSelection = true;
  a.DeselectAll(0);

  const std::string file =
      (std::filesystem::temp_directory_path() / "bench_drawing.lvd").string();
  auto t = Clock::now();
  a.SaveToFile(0, file);
  const double save = Since(t);

  TBenchDoc b;
  b.Surface = bmp.Canvas();
  b.SetSurfaceEngine();
  t = Clock::now();
  b.LoadFromFile(file);
  const double load = Since(t);
  std::filesystem::remove(file);
  TStringList ta, tb;
  a.GetSourceText(ta);
  b.GetSourceText(tb);
  const bool same = ta.Text() == tb.Text();

  double doc = 1e30, bare = 1e30;
  long inkDoc = 0, inkBare = 0;
  for (int r = 0; r < repeats; ++r) {
    Clear(bmp);
    t = Clock::now();
    b.Draw();
    GdiFlush();
    doc = std::min(doc, Since(t));
    inkDoc = Inked(bmp);
    Clear(bmp);
    t = Clock::now();
    PaintBare(bmp.Canvas()->Handle(), figs);
    GdiFlush();
    bare = std::min(bare, Since(t));
    inkBare = Inked(bmp);
  }

  t = Clock::now();
  b.SelectAll(0);
  const double selectAll = Since(t);
  TLayer& base = *b.Layers[0];
  bool selected = b.HasSelection && base.ModPoints.size() >= base.Blocks.size();
  for (TBlockObj* blk : base.Blocks)
    selected = selected && blk->Selected && !blk->ModPoints.empty();
  t = Clock::now();
  b.DeselectAll(0);
  const double deselectAll = Since(t);
  bool deselected = !b.HasSelection && base.ModPoints.empty();
  for (TBlockObj* blk : base.Blocks)
    deselected = deselected && !blk->Selected && blk->ModPoints.empty();

  auto line = [&](const char* what, double s) {
    std::printf("%-13s %8.3f s   ratio %.2f\n", what, s,
                bare > 0 ? s / bare : 0.0);
  };
  std::printf("figures %d\n", count);
  std::printf("repaint (bare GDI) %8.3f s\n", bare);
  line("repaint", doc);
  line("load", load);
  line("save", save);
  line("select all", selectAll);
  line("deselect all", deselectAll);
  std::printf("inked pixels: document %ld, bare GDI %ld\n", inkDoc, inkBare);
  if (!same)
    std::fprintf(stderr, "loaded drawing differs from the saved one\n");
  if (count > 0 && (inkDoc == 0 || inkBare == 0))
    std::fprintf(stderr, "a side painted nothing\n");
  if (!selected || !deselected)
    std::fprintf(stderr, "select all or deselect all missed blocks\n");
  return same && (count == 0 || (inkDoc > 0 && inkBare > 0)) && selected &&
                 deselected
             ? 0
             : 1;
}
