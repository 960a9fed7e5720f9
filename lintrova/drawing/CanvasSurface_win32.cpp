/*
 * Forwards drawing calls to a component library canvas. Pen and brush attributes are copied from
 * and to the canvas's own objects, and shapes pass through with their arguments unchanged. Text,
 * font metrics and bitmaps use GDI on the canvas's handle, and do nothing more when that handle is
 * null. Both font methods first overwrite the canvas's font, and it stays changed afterwards.
 */
#include "lintrova/drawing/CanvasSurface_win32.h"

#include "lintrova/drawing/Lvtypesutils.h"

TPenAttributes TCanvasSurface::Pen() const {
  const TPen* p = canvas_->Pen();
  return TPenAttributes{p->Color(), p->Width(), p->Style(), p->Mode()};
}

void TCanvasSurface::SetPen(const TPenAttributes& Pen) {
  TPen* p = canvas_->Pen();
  p->SetColor(Pen.Color);
  p->SetWidth(Pen.Width);
  p->SetStyle(Pen.Style);
  p->SetMode(Pen.Mode);
}

TBrushAttributes TCanvasSurface::Brush() const {
  const TBrush* b = canvas_->Brush();
  return TBrushAttributes{b->Color(), b->Style()};
}

void TCanvasSurface::SetBrush(const TBrushAttributes& Brush) {
  TBrush* b = canvas_->Brush();
  // Choosing a colour makes the brush solid: a brush that only changes its
  // style keeps its handle until the style is set.
  if (Brush.Style == bsSolid || Brush.Color != b->Color())
    b->SetColor(Brush.Color);
  // Set last, since the colour step can turn the brush solid: a hatched brush given a new colour
  // becomes solid there and gets its hatch back here.
  b->SetStyle(Brush.Style);
}

void TCanvasSurface::Line(int X1, int Y1, int X2, int Y2) {
  canvas_->MoveTo(X1, Y1);
  canvas_->LineTo(X2, Y2);
}

void TCanvasSurface::Rectangle(int X1, int Y1, int X2, int Y2) {
  canvas_->Rectangle(X1, Y1, X2, Y2);
}

void TCanvasSurface::Ellipse(int X1, int Y1, int X2, int Y2) {
  canvas_->Ellipse(X1, Y1, X2, Y2);
}

void TCanvasSurface::Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4,
                         int Y4) {
  canvas_->Arc(X1, Y1, X2, Y2, X3, Y3, X4, Y4);
}

void TCanvasSurface::Pie(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4,
                         int Y4) {
  canvas_->Pie(X1, Y1, X2, Y2, X3, Y3, X4, Y4);
}

void TCanvasSurface::Chord(int X1, int Y1, int X2, int Y2, int X3, int Y3,
                           int X4, int Y4) {
  canvas_->Chord(X1, Y1, X2, Y2, X3, Y3, X4, Y4);
}

void TCanvasSurface::Polygon(const TPoint* Points, int Count) {
  canvas_->Polygon(Points, Count);
}

void TCanvasSurface::Polyline(const TPoint* Points, int Count) {
  canvas_->Polyline(Points, Count);
}

void TCanvasSurface::PolyBezier(const TPoint* Points, int Count) {
  canvas_->PolyBezier(Points, Count);
}

// Clones the assigned font's description and overrides angle, height and width, so the canvas font
// keeps its own size. Angle is in tenths of a degree, as GDI expects: 900 is a quarter turn.
// Extent may be null, and is left untouched on an early return.
void TCanvasSurface::PrintText(TPoint At, int Angle, const std::string& Text,
                               const TFont& Font, int Height, int Width,
                               TPoint* Extent) {
  canvas_->Font()->Assign(Font);
  HDC dc = canvas_->Handle();
  if (!dc) return;
  LOGFONTA lf{};
  GetObjectA(canvas_->Font()->Handle(), sizeof lf, &lf);
  lf.lfEscapement = Angle;
  lf.lfOrientation = Angle;
  lf.lfHeight = Height;
  lf.lfWidth = Width;
  HFONT font = CreateFontIndirectA(&lf);
  if (!font) return;
  HGDIOBJ previous = SelectObject(dc, font);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  // Lifts the start by the internal leading, turned with the text: for At (100, 50) and a leading
  // of 3, the point handed over for turning is (100, 47).
  TPoint at = getRelativePointbyAngle(
      Angle, At, TPoint(At.X, At.Y - tm.tmInternalLeading));
  ::TextOutA(dc, at.X, at.Y, Text.data(), static_cast<int>(Text.size()));
  if (Extent) {
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, Text.data(), static_cast<int>(Text.size()),
                          &size);
    *Extent = TPoint(size.cx, tm.tmHeight - tm.tmInternalLeading);
  }
  // GDI cannot properly delete a font that is still selected, so the previous one goes back first.
  SelectObject(dc, previous);
  DeleteObject(font);
}

void TCanvasSurface::MeasureFont(const TFont& Font, int& AveCharWidth,
                                 int& CellHeight) {
  canvas_->Font()->Assign(Font);
  // Zeroed before the handle check, so a canvas without a device context reports 0 for both.
  AveCharWidth = CellHeight = 0;
  HDC dc = canvas_->Handle();
  if (!dc) return;
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  AveCharWidth = tm.tmAveCharWidth;
  CellHeight = tm.tmHeight;
}

void TCanvasSurface::StretchBitmap(const TRect& Rect, const TPixelImage& Bitmap,
                                   TBlitRop Rop) {
  HDC dc = canvas_->Handle();
  if (!dc || Bitmap.Empty()) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = Bitmap.Width();
  info.bmiHeader.biHeight = -Bitmap.Height();  // rows top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // Indexed by Rop, so the order must match the values of TBlitRop.
  static const DWORD kRops[] = {SRCCOPY, SRCAND, SRCPAINT};
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), 0, 0,
                Bitmap.Width(), Bitmap.Height(), Bitmap.Bits(), &info,
                DIB_RGB_COLORS, kRops[Rop]);
}
