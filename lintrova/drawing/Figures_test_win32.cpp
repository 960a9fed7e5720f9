// Every figure kind drawn through GDI into a memory bitmap at two scales,
// checked by its pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "lintrova/drawing/CanvasSurface_win32.h"
#include "lintrova/drawing/DrawTestSupport.h"
#include "lintrova/drawing/Figures.h"
#include "platform/vcl/ui/TBitmap.h"
#include "lintrova/drawing/TLayer.h"

namespace {

constexpr int kSize = 600;
constexpr std::uint32_t kWhite = 0xFFFFFF;

std::uint32_t Rgb(TColor c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

class PixelTest : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override {
    view.Scale = GetParam();
    view.PageHeight = kSize;
    view.Install(engine);
    bitmap.SetSize(kSize, kSize);
    surface.SetCanvas(bitmap.Canvas());
    engine.SetCanvas(&surface);
    layer.Engine = &engine;
  }
  void Paint() {
    layer.draw(engine);
    GdiFlush();
  }
  TPoint Px(int x, int y) {
    engine.ConvertXY(x, y);
    return TPoint(x, y);
  }
  std::uint32_t At(int x, int y) {
    TPoint p = Px(x, y);
    return bitmap.Bits()[p.Y * kSize + p.X] & 0xFFFFFF;
  }
  // Pixels of colour c in the square of drawing units (x, y) +- r.
  int CountNear(int x, int y, int r, std::uint32_t c) {
    TPoint a = Px(x - r, y + r), b = Px(x + r, y - r);
    int n = 0;
    for (int py = a.Y; py <= b.Y; ++py)
      for (int px = a.X; px <= b.X; ++px)
        n += (bitmap.Bits()[py * kSize + px] & 0xFFFFFF) == c;
    return n;
  }
  int CountNotWhite(int x, int y, int r) {
    TPoint a = Px(x - r, y + r), b = Px(x + r, y - r);
    return (b.X - a.X + 1) * (b.Y - a.Y + 1) - CountNear(x, y, r, kWhite);
  }

  TTestView view;
  TLVDrawEngine engine;
  TBitmap bitmap;
  TCanvasSurface surface;
  TLayer layer{"Base Layer"};
};

TEST_P(PixelTest, LinesWithArrowHeads) {
  layer.Line(20, 150, 260, 150, 3, 0, clRed, rsBothSolid);
  layer.Line(20, 50, 260, 50, 1, 9, clBlue, rsRightLight);  // style 9: solid
  Paint();
  EXPECT_EQ(At(140, 150), Rgb(clRed));
  EXPECT_EQ(At(215, 157), Rgb(clRed));  // inside the end head
  EXPECT_EQ(At(65, 143), Rgb(clRed));   // inside the start head
  EXPECT_EQ(At(215, 168), kWhite);
  for (int x = 30; x < 200; x += 7) EXPECT_EQ(At(x, 50), Rgb(clBlue)) << x;
  // The open head has strokes but no fill.
  EXPECT_EQ(At(230, 53), kWhite);
  EXPECT_GT(CountNear(210, 60, 2, Rgb(clBlue)), 0);
}

TEST_P(PixelTest, FilledAndHatchedShapes) {
  TPoint square[] = {{20, 20}, {120, 20}, {120, 120}, {20, 120}};
  layer.Polygon(square, 4, 1, 0, clBlue, 6, clLime);  // cross hatch
  layer.Rectangle(150, 20, 270, 120, 2, 0, clBlack, 0, 0x00FFFF);
  layer.Rectangle(150, 150, 270, 270, 2, 0, clBlack, 12, 0x00FFFF);  // clear
  Paint();
  int lime = CountNear(70, 70, 30, Rgb(clLime));
  int white = CountNear(70, 70, 30, kWhite);
  EXPECT_GT(lime, 0);
  EXPECT_GT(white, lime);
  EXPECT_EQ(At(210, 70), Rgb(0x00FFFF));
  EXPECT_EQ(At(210, 210), kWhite);
  EXPECT_GT(CountNear(150, 210, 1, 0), 0);  // its pen still draws
}

TEST_P(PixelTest, CirclesArcsAndEllipses) {
  layer.Circle(70, 200, 50, 3, 0, clBlue, 0, clRed);
  layer.Arc(200, 200, 60, 300, 200, 200, 300, 1, 0, clBlack, 0, clLime, 1);
  // First axis 45 degrees clockwise from +x.
  layer.Ellipse(100, 80, 70, 20, 450, 1, 0, clBlack, 0, clBlue);
  layer.EllipticArc(220, 60, 50, 40, 0, 0, 1800, 1, 0, clBlack, 0, clRed, 2);
  Paint();
  EXPECT_EQ(At(70, 200), Rgb(clRed));
  EXPECT_EQ(At(70, 260), kWhite);
  EXPECT_EQ(At(225, 225), Rgb(clLime));
  EXPECT_EQ(At(175, 175), kWhite);
  EXPECT_EQ(At(225, 175), kWhite);
  EXPECT_EQ(At(100, 80), Rgb(clBlue));
  EXPECT_EQ(At(140, 40), Rgb(clBlue));  // along the turned first axis
  EXPECT_EQ(At(140, 120), kWhite);      // along the unturned one
  EXPECT_EQ(At(220, 80), Rgb(clRed));   // the chord's upper half
  EXPECT_EQ(At(220, 45), kWhite);
}

// A wide outline lies within its ideal band, the pen's width about the
// curve that a one-pixel pen draws: no pixel centre more than three quarters
// of a pixel past the outer edge (the rounding of the points), and a
// closed ring has no pixel missing in the middle of its band.
TEST_P(PixelTest, WideCircleAndArcOutlinesStayWithinTheirBand) {
  struct Case {
    const char* name;
    int width, style, arcStyle;  // arcStyle -1: a circle
  };
  const Case cases[] = {
      {"circle", 3, 0, -1},  {"circle", 8, 0, -1}, {"inside frame", 5, 6, -1},
      {"open arc", 3, 0, 0}, {"pie", 4, 0, 1},     {"chord", 3, 0, 2},
  };
  for (const Case& c : cases) {
    bitmap.Canvas()->Brush()->SetColor(clWhite);
    bitmap.Canvas()->FillRect(TRect(0, 0, kSize, kSize));
    TLayer l("Wide");
    l.Engine = &engine;
    if (c.arcStyle < 0)
      l.Circle(150, 150, 100, c.width, c.style, clBlue, 1, clRed);
    else
      l.Arc(150, 150, 100, 250, 180, 90, 250, c.width, c.style, clBlue, 0,
            clLime, c.arcStyle);
    l.draw(engine);
    GdiFlush();
    // The curve of a one-pixel pen through the box's left and top edges
    // and its right and bottom ones less a pixel.
    const TPoint p = Px(150, 150);
    const int r = Round(100 * GetParam());
    const double cx = p.X - 0.5, cy = p.Y - 0.5, rp = r - 0.5;
    const double outer = c.style == 6 ? rp + 0.5 : rp + c.width / 2.0;
    const double inner = outer - c.width;
    int past = 0, missing = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const double d = std::hypot(x - cx, y - cy);
        const std::uint32_t px = bitmap.Bits()[y * kSize + x] & 0xFFFFFF;
        past += px == Rgb(clBlue) && d > outer + 0.75;
        missing += c.arcStyle < 0 && px != Rgb(clBlue) && d > inner + 0.75 &&
                   d < outer - 0.75;
      }
    EXPECT_EQ(past, 0) << c.name << " " << c.width;
    EXPECT_EQ(missing, 0) << c.name << " " << c.width;
    // Inside the arc's segment: filled by a pie's and a chord's brush.
    EXPECT_EQ(At(181, 235), c.arcStyle > 0 ? Rgb(clLime) : kWhite) << c.name;
  }
}

TEST_P(PixelTest, CurvesVertexAndPolyline) {
  layer.Bezier(20, 20, 20, 260, 260, 260, 260, 20, 3, 0, clBlack);
  layer.Vertex(140, 60);
  TPoint chain[] = {{20, 100}, {140, 180}, {260, 100}};
  layer.PolyLine(chain, 3, 2, 0, clBlue, rsBothLight);
  Paint();
  EXPECT_GT(CountNear(140, 200, 2, 0), 0);
  EXPECT_EQ(At(140, 240), kWhite);
  EXPECT_GT(CountNear(140, 60, 1, Rgb(0x0000FF)), 0);
  EXPECT_GT(CountNear(140, 180, 2, Rgb(clBlue)), 0);
  EXPECT_GT(CountNear(30, 107, 2, Rgb(clBlue)), 0);  // the start head
}

TEST_P(PixelTest, PicturesStraightAndRotated) {
  TPixelImage img;
  img.SetSize(180, 90, 0x00C000);
  img.SaveToFile("pixel_picture.bmp");
  layer.InsertPicture(20, 280, "pixel_picture.bmp");  // 254 x 127 units
  TBlockObj* turned = layer.InsertPicture(60, 120, "pixel_picture.bmp");
  turned->scale(50, 50, TPoint(187, 56));
  turned->Rotate(300, TPoint(187, 56));
  Paint();
  EXPECT_EQ(At(147, 216), 0x00C000u);
  EXPECT_EQ(At(187, 56), 0x00C000u);
  EXPECT_TRUE(static_cast<TBMPObject*>(turned->Figures[0])->Rotated);
  // A corner of the turned picture's bounding box lies outside it: the mask
  // keeps the page there.
  TRect b = turned->GetBounds();
  EXPECT_EQ(At(b.Left + 3, b.Top - 3), kWhite);
}

TEST_P(PixelTest, TextWithSubstituteFonts) {
  TFont font;
  font.SetName("Arial");
  font.SetSize(20);
  font.SetColor(clBlack);
  TBlockObj* b = layer.TextOut(40, 200, 0, "HHHH", font);
  auto* text = static_cast<TText*>(b->Figures[0]);
  EXPECT_GT(text->FontHeight, 0);
  Paint();
  EXPECT_GT(text->TextWidth, 0);
  EXPECT_GT(text->TextHeight, 0);
  // Whatever font Wine substitutes, the box below the reference point has
  // ink and the page above it has none.
  int ink = 0;
  for (int x = 40; x < 40 + text->TextWidth; x += 2)
    ink += At(x, 200 - text->TextHeight / 2) != kWhite;
  EXPECT_GT(ink, 0);
  EXPECT_EQ(CountNotWhite(60, 260, 10), 0);
  EXPECT_TRUE(
      b->checkpoint(40 + text->TextWidth / 2, 200 - text->TextHeight / 2));
}

TEST_P(PixelTest, TraceModeAndFluedLayers) {
  TLine band(20, 100, 260, 100, 1, 0, clRed, 0, nullptr, dsTrace);
  band.draw(engine);
  GdiFlush();
  EXPECT_EQ(At(140, 100), 0x00FFFFu);  // white xor red
  band.draw(engine);
  GdiFlush();
  EXPECT_EQ(At(140, 100), kWhite);

  // Filled rubber bands undo themselves too: the fill is combined with the
  // page the same way.
  TRectangle box(20, 280, 120, 180, 1, 0, clBlue, 0, clRed, nullptr, dsTrace);
  box.draw(engine);
  GdiFlush();
  EXPECT_EQ(At(70, 230), 0x00FFFFu);
  box.draw(engine);
  GdiFlush();
  EXPECT_EQ(CountNotWhite(70, 230, 45), 0);

  layer.Circle(140, 200, 40, 1, 0, clBlue, 0, clRed);
  layer.State = flue;
  Paint();
  EXPECT_EQ(At(140, 200), Rgb(clSilver));
}

INSTANTIATE_TEST_SUITE_P(TwoScales, PixelTest, ::testing::Values(1.0, 2.0));

}  // namespace
