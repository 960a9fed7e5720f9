// Text and bitmap output of the engine over the recording canvas: the stub
// metrics of RecordingCanvas.h (cells of 6 x 13 pixels, 2 of internal
// leading) whatever the font, and blits logged with their target.
#include "lintrova/drawing/Drawengine.h"

namespace {
constexpr int kCellWidth = 6;
constexpr int kCellHeight = 13;
constexpr int kInternalLeading = 2;
}  // namespace

void TLVDrawEngine::drawtext(int X, int Y, int Angle, const std::string& Text,
                             const TFont& Font, int Height, int Width,
                             TPoint* Extent) {
  Canvas->Font()->Assign(Font);
  Canvas->Brush()->SetStyle(bsClear);
  TPoint p = ToPixel(X, Y);
  TPoint at =
      getRelativePointbyAngle(Angle, p, TPoint(p.X, p.Y - kInternalLeading));
  Canvas->TextOut(at.X, at.Y, Text);
  if (Extent)
    *Extent = TPoint(kCellWidth * static_cast<int>(Text.size()),
                     kCellHeight - kInternalLeading);
}

void TLVDrawEngine::MeasureFont(const TFont& Font, int& AveCharWidth,
                                int& CellHeight) {
  Canvas->Font()->Assign(Font);
  AveCharWidth = kCellWidth;
  CellHeight = kCellHeight;
}

void PrintBitmap(TCanvas* Canvas, const TRect& Rect, const TPixelImage&,
                 TBlitRop Rop) {
  static const char* kNames[] = {"BlitCopy", "BlitAnd", "BlitPaint"};
  Canvas->Log(kNames[Rop],
              {TPoint(Rect.Left, Rect.Top), TPoint(Rect.Right, Rect.Bottom)});
}
