// A drawing surface over a Win32 device context.
//
// The canvas owns its Font, Brush and Pen and selects them into the device
// context on demand: Handle() returns the context with all three selected,
// the font colour as text colour and the brush colour as background colour
// (background mode opaque for a solid brush, as the library does when it
// realises a brush; code that wants transparent text sets the mode after
// the brush is realised). The canvas does not own the device context unless
// a subclass says so (TControlCanvas, the bitmap's canvas). Not copyable.
#pragma once

#include "platform/vcl/ui/TPenBrush.h"
#include "platform/vcl/ui/Types.h"

#include <string>

class TGraphic;

class TCanvas {
 public:
  TCanvas();
  virtual ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TFont* Font() { return &font_; }
  TBrush* Brush() { return &brush_; }
  TPen* Pen() { return &pen_; }

  // The device context with font, pen and brush selected. Subclasses create
  // a context on first use; a plain canvas returns null until SetHandle.
  HDC Handle();
  bool HandleAllocated() const { return dc_ != nullptr; }
  // Takes a context the caller keeps alive until the next SetHandle (or
  // SetHandle(nullptr)); objects selected into the previous one are
  // deselected first.
  void SetHandle(HDC dc);

  int TextWidth(const std::string& text);
  int TextHeight(const std::string& text);
  SIZE TextExtent(const std::string& text);
  void TextOut(int x, int y, const std::string& text);
  void FillRect(const TRect& r);
  void FrameRect(const TRect& r);
  void Rectangle(int x1, int y1, int x2, int y2);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  TPoint PenPos();
  COLORREF Pixel(int x, int y);
  void SetPixel(int x, int y, TColor color);
  void Draw(int x, int y, TGraphic* graphic);
  // Shapes with the current pen (outline) and brush (fill); Polygon fills
  // in alternate mode. Arc, Pie and Chord run counter-clockwise on the
  // screen from the radial through (x3, y3) to the radial through (x4, y4).
  // Bodies in TCanvasShapes.cpp.
  void Polygon(const TPoint* points, int count);
  void Polyline(const TPoint* points, int count);
  void PolyBezier(const TPoint* points, int count);
  void Ellipse(int x1, int y1, int x2, int y2);
  void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  void StretchDraw(const TRect& r, TGraphic* graphic);

 protected:
  virtual void CreateHandle() {}
  void DeselectAll();

 private:
  void RequireState();

  HDC dc_ = nullptr;
  TFont font_;
  TBrush brush_;
  TPen pen_;
  HGDIOBJ selectedFont_ = nullptr;
  HGDIOBJ selectedBrush_ = nullptr;
  HGDIOBJ selectedPen_ = nullptr;
  HGDIOBJ oldFont_ = nullptr;
  HGDIOBJ oldBrush_ = nullptr;
  HGDIOBJ oldPen_ = nullptr;
};
