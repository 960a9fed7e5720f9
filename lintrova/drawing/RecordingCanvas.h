// Native stand-ins for the font, brush, pen and canvas of the component
// library (same names and members as platform/vcl/ui, which only the
// Windows build has; the geometry, colour and style types are the shared
// ones of platform/vcl/core/Types.h). The canvas draws nothing: it appends one TCanvasOp a
// call, with the pen and brush in force, to Ops. Text is measured as if
// every character cell were 6 x 13 pixels with 2 of internal leading, at
// any size: the stub converters the portable tests measure with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vcl/core/Exception.h"
#include "platform/vcl/core/Types.h"

VCL_EXCEPTION(EInvalidGraphic, Exception);

class TFont {
 public:
  void Assign(const TFont& other) { *this = other; }
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  int Size() const { return size_; }
  void SetSize(int points) { size_ = points; }
  int Height() const { return -(size_ * 96 + 36) / 72; }
  void SetHeight(int pixels) {
    size_ = (pixels < 0 ? -pixels : pixels) * 72 / 96;
  }
  TColor Color() const { return color_; }
  void SetColor(TColor color) { color_ = color; }
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style) { style_ = style; }
  unsigned char Charset() const { return charset_; }
  void SetCharset(unsigned char charset) { charset_ = charset; }

 private:
  std::string name_ = "MS Sans Serif";
  int size_ = 8;
  TColor color_ = 0;
  TFontStyles style_;
  unsigned char charset_ = 1;
};

class TBrush {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor color) {
    color_ = color;
    style_ = bsSolid;
  }
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle style) { style_ = style; }

 private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
};

class TPen {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor color) { color_ = color; }
  int Width() const { return width_; }
  void SetWidth(int width) { width_ = width; }
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle style) { style_ = style; }
  TPenMode Mode() const { return mode_; }
  void SetMode(TPenMode mode) { mode_ = mode; }

 private:
  TColor color_ = clBlack;
  int width_ = 1;
  TPenStyle style_ = psSolid;
  TPenMode mode_ = pmCopy;
};

struct TCanvasOp {
  std::string Name;  // "Polygon", "Polyline", "Ellipse", "Arc", "TextOut"...
  std::vector<TPoint> Points;
  std::string Text;
  TColor PenColor;
  int PenWidth;
  TPenStyle PenStyle;
  TPenMode PenMode;
  TColor BrushColor;
  TBrushStyle BrushStyle;
};

class TCanvas {
 public:
  TCanvas() = default;
  virtual ~TCanvas() = default;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TFont* Font() { return &font_; }
  TBrush* Brush() { return &brush_; }
  TPen* Pen() { return &pen_; }

  int TextWidth(const std::string& text) {
    return 6 * static_cast<int>(text.size());
  }
  int TextHeight(const std::string&) { return 13; }
  void TextOut(int x, int y, const std::string& text) {
    Log("TextOut", {TPoint(x, y)}).Text = text;
  }
  void Rectangle(int x1, int y1, int x2, int y2) {
    Log("Rectangle", {TPoint(x1, y1), TPoint(x2, y2)});
  }
  void MoveTo(int x, int y) { pos_ = TPoint(x, y); }
  void LineTo(int x, int y) {
    Log("Line", {pos_, TPoint(x, y)});
    pos_ = TPoint(x, y);
  }
  void Polygon(const TPoint* p, int n) { Log("Polygon", Span(p, n)); }
  void Polyline(const TPoint* p, int n) { Log("Polyline", Span(p, n)); }
  void PolyBezier(const TPoint* p, int n) { Log("PolyBezier", Span(p, n)); }
  void Ellipse(int x1, int y1, int x2, int y2) {
    Log("Ellipse", {TPoint(x1, y1), TPoint(x2, y2)});
  }
  void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    Log("Arc", {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}});
  }
  void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    Log("Pie", {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}});
  }
  void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    Log("Chord", {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}});
  }

  std::vector<TCanvasOp> Ops;
  // Logs an operation the canvas has no member for (bitmap blits).
  TCanvasOp& Log(const char* name, std::vector<TPoint> points) {
    Ops.push_back(TCanvasOp{name,
                            std::move(points),
                            {},
                            pen_.Color(),
                            pen_.Width(),
                            pen_.Style(),
                            pen_.Mode(),
                            brush_.Color(),
                            brush_.Style()});
    return Ops.back();
  }

 private:
  static std::vector<TPoint> Span(const TPoint* p, int n) {
    return n > 0 ? std::vector<TPoint>(p, p + n) : std::vector<TPoint>();
  }

  TFont font_;
  TBrush brush_;
  TPen pen_;
  TPoint pos_;
};
