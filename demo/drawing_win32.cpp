// Draws one picture of every figure kind through the draw engine into a
// memory bitmap (4 pixels a millimetre, page y up) and saves each as
// drawing-<kind>.bmp; then writes the layer holding them all as text, reads
// it back and checks that the text comes out the same.
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>

#include "lintrova/drawing/CanvasSurface_win32.h"
#include "lintrova/drawing/Figures.h"
#include "lintrova/drawing/TLayer.h"
#include "platform/vcl/ui/TBitmap.h"

namespace {

constexpr int kWidth = 400, kHeight = 300;  // 100 x 75 mm
// Lengths are tenths of a millimetre, so 4 pixels a millimetre is 0.4 a unit. The 400 x 300 bitmap
// thus covers 1000 x 750 units, and (500, 375) is its centre.
constexpr long double kPixelsPerUnit = 0.4L;

// The name serves as layer name, file name part and printed label. The function runs twice, on a
// layer of its own and on the shared one, so it must be repeatable and must add at least one block
// with a figure, because main reads Blocks[0]->Figures[0].
struct Kind {
  const char* name;
  std::function<void(TLayer&)> add;
};

void Save(TBitmap& bmp, const std::string& path) {
  // GDI may batch its calls, so they are completed before the bitmap's memory is read directly.
  // The mask below keeps the 24 colour bits and drops the top byte.
  GdiFlush();
  TPixelImage out;
  out.SetSize(bmp.Width(), bmp.Height());
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x)
      out.SetPixel(x, y, bmp.Bits()[y * bmp.Width() + x] & 0xFFFFFF);
  out.SaveToFile(path);
}

}  // namespace

int main() {
  TPixelImage sample;
  sample.SetSize(120, 60);
  // The squares are 15 pixels wide, 8 across and 4 down: (0, 0) gives sum 0 and the second colour,
  // (15, 0) gives 1 and the first.
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 120; ++x)
      sample.SetPixel(x, y, ((x / 15 + y / 15) % 2) ? 0x3060C0 : 0xF0C040);
  // The file has to exist before the picture kind runs, since that one inserts it by name.
  sample.SaveToFile("drawing-sample.bmp");

  TFont font;
  font.SetName("Arial");
  font.SetSize(28);
  font.SetStyle(TFontStyles{fsBold});
  font.SetColor(0x800000);
  TPoint chain[] = {{100, 100}, {300, 600}, {500, 200}, {700, 650}, {900, 150}};
  // Successive points skip a neighbour on the outline, so the edges cross and form a five-pointed
  // star.
  TPoint star[] = {{500, 700}, {620, 100}, {150, 480}, {850, 480}, {380, 100}};

  const Kind kinds[] = {
      {"line",
       [](TLayer& l) { l.Line(100, 375, 900, 375, 3, 0, clRed, rsBothSolid); }},
      {"vertex", [](TLayer& l) { l.Vertex(500, 375); }},
      {"polyline",
       [&](TLayer& l) { l.PolyLine(chain, 5, 2, 1, clBlue, rsRightLight); }},
      {"polygon",
       [&](TLayer& l) { l.Polygon(star, 5, 2, 0, clBlack, 7, 0x008000); }},
      {"rectangle",
       [](TLayer& l) {
         TBlockObj* b =
             l.Rectangle(200, 600, 800, 150, 3, 0, 0x800000, 4, 0x0080FF);
         // The pivot is the rectangle's own centre, (200 + 800) / 2 and (600 + 150) / 2, so it
         // turns in place.
         b->Rotate(100, TPoint(500, 375));
       }},
      {"bezier",
       [](TLayer& l) {
         l.Bezier(100, 100, 200, 800, 800, -100, 900, 650, 3, 0, 0x800080);
       }},
      {"ellipse",
       [](TLayer& l) {
         l.Ellipse(500, 375, 350, 150, 300, 2, 0, clBlack, 6, clBlue);
       }},
      {"elliptic-arc",
       [](TLayer& l) {
         l.EllipticArc(500, 375, 350, 200, -200, 200, 2400, 2, 0, clBlack, 0,
                       0x00C0C0, 1);
       }},
      {"circle",
       [](TLayer& l) { l.Circle(500, 375, 250, 3, 0, clBlue, 5, clRed); }},
      {"arc",
       [](TLayer& l) {
         l.Arc(500, 375, 280, 800, 375, 300, 700, 3, 0, clBlack, 0, 0x80FF80,
               2);
       }},
      {"picture",
       [](TLayer& l) {
         TBlockObj* b = l.InsertPicture(150, 600, "drawing-sample.bmp");
         b->Rotate(-150, TPoint(450, 400));
       }},
      {"text",
       [&](TLayer& l) {
         TBlockObj* b = l.TextOut(150, 500, 0, "Lintrova 2-D", font);
         // Turning about the insertion point leaves the text anchored where it was placed.
         b->Rotate(-100, TPoint(150, 500));
       }},
  };

  TCanvasSurface surface;
  TLVDrawEngine engine;
  engine.SetCanvas(&surface);
  engine.View.PixelsPer = kPixelsPerUnit;
  engine.View.Flip = TViewTransform::flPixels;
  engine.View.Base = kHeight;

  TLayer all("Demo");
  all.Engine = &engine;
  int status = 0;
  for (const Kind& k : kinds) {
    TBitmap bmp;
    bmp.SetSize(kWidth, kHeight);
    // The surface is shared by all rounds but each bitmap lasts for just one, so it must be
    // pointed at the new canvas before anything is drawn.
    surface.SetCanvas(bmp.Canvas());
    TLayer layer(k.name);
    layer.Engine = &engine;
    k.add(layer);
    layer.reselect();  // handles follow the transforms above
    layer.draw(engine);
    // A text's extent is known once it is drawn: its handles, and so the
    // picture, come from a second selection and drawing.
    layer.reselect();
    // Filling with white wipes the first drawing, which served only to measure; the handles are
    // drawn last so that they lie on top of the figures.
    bmp.Canvas()->Brush()->SetColor(clWhite);
    bmp.Canvas()->FillRect(TRect(0, 0, kWidth, kHeight));
    layer.draw(engine);
    layer.drawSelectionPoints(engine);
    std::string file = std::string("drawing-") + k.name + ".bmp";
    Save(bmp, file);
    std::printf("%-13s %-11s %zu handle(s) -> %s\n", k.name,
                layer.Blocks[0]->Figures[0]->ClassName(),
                layer.ModPoints.size(), file.c_str());
    k.add(all);
  }

  TBitmap scratch;
  scratch.SetSize(kWidth, kHeight);
  // The last round's bitmap is gone, so the surface needs a live canvas before the shared layer is
  // drawn. This picture is not saved.
  surface.SetCanvas(scratch.Canvas());
  all.draw(engine);
  TStringList first, second;
  all.GetSourceText(first);
  first.SaveToFile("drawing-layer.txt");
  // The caller owns the returned layer and deletes it below. Comparing the two texts shows only
  // differences that the text form itself records.
  TLayer* back = TLayer::CreateFromSource(first, &engine);
  back->GetSourceText(second);
  bool same = first.Text() == second.Text();
  std::printf("layer text: %d lines, %zu blocks, read back %s\n", first.Count(),
              back->Blocks.size(), same ? "identical" : "DIFFERENT");
  if (!same) status = 1;
  delete back;
  return status;
}
