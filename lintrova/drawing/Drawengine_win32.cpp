// Text and bitmap output of the engine through GDI.
#include "lintrova/drawing/Drawengine.h"

void TLVDrawEngine::drawtext(int X, int Y, int Angle, const std::string& Text,
                             const TFont& Font, int Height, int Width,
                             TPoint* Extent) {
  Canvas->Font()->Assign(Font);
  Canvas->Brush()->SetStyle(bsClear);
  TPoint p = ToPixel(X, Y);
  HDC dc = Canvas->Handle();
  if (!dc) return;
  // The canvas font is copied and only angle and size are replaced, so face and weight stay. GDI
  // takes both angles in tenths of a degree.
  LOGFONTA lf{};
  GetObjectA(Canvas->Font()->Handle(), sizeof lf, &lf);
  lf.lfEscapement = Angle;
  lf.lfOrientation = Angle;
  lf.lfHeight = ToPixels(Height);
  lf.lfWidth = ToPixels(Width);
  HFONT font = CreateFontIndirectA(&lf);
  if (!font) return;
  HGDIOBJ previous = SelectObject(dc, font);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  // The start is moved up by the internal leading and turned about p with the text, so the offset
  // stays square to the baseline at any angle.
  TPoint at = getRelativePointbyAngle(Angle, p,
                                      TPoint(p.X, p.Y - tm.tmInternalLeading));
  TextOutA(dc, at.X, at.Y, Text.data(), static_cast<int>(Text.size()));
  if (Extent) {
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, Text.data(), static_cast<int>(Text.size()),
                          &size);
    *Extent = TPoint(size.cx, tm.tmHeight - tm.tmInternalLeading);
  }
  // The font must be out of the device context before it is deleted.
  SelectObject(dc, previous);
  DeleteObject(font);
}

void TLVDrawEngine::MeasureFont(const TFont& Font, int& AveCharWidth,
                                int& CellHeight) {
  Canvas->Font()->Assign(Font);
  // Both results are 0 when there is no device context.
  AveCharWidth = CellHeight = 0;
  HDC dc = Canvas->Handle();
  if (!dc) return;
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  AveCharWidth = tm.tmAveCharWidth;
  CellHeight = tm.tmHeight;
}

void PrintBitmap(TCanvas* Canvas, const TRect& Rect, const TPixelImage& Bitmap,
                 TBlitRop Rop) {
  HDC dc = Canvas->Handle();
  if (!dc || Bitmap.Empty()) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = Bitmap.Width();
  // The negative height tells GDI that the first row is the top one; a positive one would turn the
  // picture upside down.
  info.bmiHeader.biHeight = -Bitmap.Height();  // rows top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // Indexed by Rop, so the order must match the values of TBlitRop: copy, and, paint.
  static const DWORD kRops[] = {SRCCOPY, SRCAND, SRCPAINT};
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), 0, 0,
                Bitmap.Width(), Bitmap.Height(), Bitmap.Bits(), &info,
                DIB_RGB_COLORS, kRops[Rop]);
}
