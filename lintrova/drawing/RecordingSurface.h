// A drawing surface that draws nothing: it appends one TSurfaceOp a call,
// with the pen and brush in force, to Ops. Text is measured as if every
// character cell were 6 x 13 pixels with 2 of internal leading, at any
// font and size. The native build's blank surface; the tests of both
// builds draw on it.
#pragma once

#include <string>
#include <vector>

#include "lintrova/drawing/DrawSurface.h"

struct TSurfaceOp {
  // "Line", "Rectangle", "Ellipse", "Arc", "Pie", "Chord", "Polygon",
  // "Polyline", "PolyBezier", "TextOut", "BlitCopy", "BlitAnd", "BlitPaint"
  std::string Name;
  std::vector<TPoint> Points;
  std::string Text;
  TColor PenColor;
  int PenWidth;
  TPenStyle PenStyle;
  TPenMode PenMode;
  TColor BrushColor;
  TBrushStyle BrushStyle;
};

class TRecordingSurface : public TDrawSurface {
 public:
  TPenAttributes Pen() const override { return pen_; }
  void SetPen(const TPenAttributes& Pen) override { pen_ = Pen; }
  TBrushAttributes Brush() const override { return brush_; }
  void SetBrush(const TBrushAttributes& Brush) override { brush_ = Brush; }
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

  // The font of the last text drawn or measured.
  const TFont& Font() const { return font_; }

  std::vector<TSurfaceOp> Ops;

 private:
  TSurfaceOp& Log(const char* Name, std::vector<TPoint> Points);

  TPenAttributes pen_;
  TBrushAttributes brush_;
  TFont font_;
};
