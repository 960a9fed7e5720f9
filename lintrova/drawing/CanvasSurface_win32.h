// The drawing surface over a component library canvas: the engine's pen
// and brush are the canvas's own (set through its TPen and TBrush, so a
// caller that draws on the canvas itself in between sees and keeps them),
// shapes go through the canvas, text and bitmaps straight to its device
// context. The canvas stays the caller's and must be set before the
// surface is drawn on and outlive its use; a canvas without a device
// context draws and measures nothing.
#pragma once

#include "lintrova/drawing/DrawSurface.h"
#include "platform/vcl/ui/TCanvas.h"

class TCanvasSurface : public TDrawSurface {
 public:
  explicit TCanvasSurface(TCanvas* Canvas = nullptr) : canvas_(Canvas) {}

  TCanvas* Canvas() const { return canvas_; }
  void SetCanvas(TCanvas* Canvas) { canvas_ = Canvas; }

  TPenAttributes Pen() const override;
  void SetPen(const TPenAttributes& Pen) override;
  TBrushAttributes Brush() const override;
  void SetBrush(const TBrushAttributes& Brush) override;
  using TDrawSurface::SetBrush;
  using TDrawSurface::SetPen;

  void Line(int X1, int Y1, int X2, int Y2) override;
  void Rectangle(int X1, int Y1, int X2, int Y2) override;
  void Ellipse(int X1, int Y1, int X2, int Y2) override;
  void Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4,
           int Y4) override;
  void Pie(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4,
           int Y4) override;
  void Chord(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4,
             int Y4) override;
  void Polygon(const TPoint* Points, int Count) override;
  void Polyline(const TPoint* Points, int Count) override;
  void PolyBezier(const TPoint* Points, int Count) override;
  void PrintText(TPoint At, int Angle, const std::string& Text,
                 const TFont& Font, int Height, int Width,
                 TPoint* Extent) override;
  void MeasureFont(const TFont& Font, int& AveCharWidth,
                   int& CellHeight) override;
  void StretchBitmap(const TRect& Rect, const TPixelImage& Bitmap,
                     TBlitRop Rop) override;

 private:
  TCanvas* canvas_;
};
