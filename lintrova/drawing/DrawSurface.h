// TDrawSurface is what the draw engine paints on: a pen and a brush in
// force, the shapes, text and stretched bitmaps, all in surface pixels.
// The Windows build paints through TCanvasSurface (a device context's
// canvas); the native build through TRecordingSurface, which logs every
// call so that the portable drawing code runs and can be checked without
// GDI.
//
// The pen and brush are the surface's state, set as a whole and read back
// as values; a shape uses what is in force when it is called.
#pragma once

#include <string>

#include "lintrova/drawing/PixelImage.h"
#include "platform/vcl/core/Types.h"
#include "platform/vcl/graphics/TGraphicsObject.h"

struct TPenAttributes {
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = psSolid;
  TPenMode Mode = pmCopy;
};

struct TBrushAttributes {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

// Raster operations of StretchBitmap.
enum TBlitRop { ropCopy, ropAnd, ropPaint };

class TDrawSurface {
 public:
  TDrawSurface() = default;
  virtual ~TDrawSurface() = default;
  TDrawSurface(const TDrawSurface&) = delete;
  TDrawSurface& operator=(const TDrawSurface&) = delete;

  virtual TPenAttributes Pen() const = 0;
  virtual void SetPen(const TPenAttributes& Pen) = 0;
  virtual TBrushAttributes Brush() const = 0;
  virtual void SetBrush(const TBrushAttributes& Brush) = 0;

  // The pen's colour, width and style; its mode stays.
  void SetPen(TColor Color, int Width, TPenStyle Style);
  void SetPenStyle(TPenStyle Style);
  void SetPenMode(TPenMode Mode);
  void SetBrush(TColor Color, TBrushStyle Style);
  void SetBrushStyle(TBrushStyle Style);

  virtual void Line(int X1, int Y1, int X2, int Y2) = 0;
  virtual void Rectangle(int X1, int Y1, int X2, int Y2) = 0;
  virtual void Ellipse(int X1, int Y1, int X2, int Y2) = 0;
  // The curve of the ellipse in the box (X1, Y1)-(X2, Y2) counter-clockwise
  // from the ray through (X3, Y3) to the ray through (X4, Y4).
  virtual void Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4,
                   int Y4) = 0;
  virtual void Pie(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4,
                   int Y4) = 0;
  virtual void Chord(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4,
                     int Y4) = 0;
  virtual void Polygon(const TPoint* Points, int Count) = 0;
  virtual void Polyline(const TPoint* Points, int Count) = 0;
  virtual void PolyBezier(const TPoint* Points, int Count) = 0;

  // The text in Font with its reference point At at the top of the cell
  // below the internal leading, turned counter-clockwise by Angle (tenths
  // of a degree); Height and Width in pixels (0: natural). Extent, when
  // given, receives the text's width and its cell height less the internal
  // leading.
  virtual void PrintText(TPoint At, int Angle, const std::string& Text,
                         const TFont& Font, int Height, int Width,
                         TPoint* Extent) = 0;
  // Average character width and cell height of Font, in pixels.
  virtual void MeasureFont(const TFont& Font, int& AveCharWidth,
                           int& CellHeight) = 0;
  // The bitmap stretched into Rect with the raster operation.
  virtual void StretchBitmap(const TRect& Rect, const TPixelImage& Bitmap,
                             TBlitRop Rop) = 0;
};

inline void TDrawSurface::SetPen(TColor Color, int Width, TPenStyle Style) {
  TPenAttributes p = Pen();
  p.Color = Color;
  p.Width = Width;
  p.Style = Style;
  SetPen(p);
}

inline void TDrawSurface::SetPenStyle(TPenStyle Style) {
  TPenAttributes p = Pen();
  p.Style = Style;
  SetPen(p);
}

inline void TDrawSurface::SetPenMode(TPenMode Mode) {
  TPenAttributes p = Pen();
  p.Mode = Mode;
  SetPen(p);
}

inline void TDrawSurface::SetBrush(TColor Color, TBrushStyle Style) {
  SetBrush(TBrushAttributes{Color, Style});
}

inline void TDrawSurface::SetBrushStyle(TBrushStyle Style) {
  SetBrush(TBrushAttributes{Brush().Color, Style});
}
