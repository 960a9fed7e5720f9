// Pens, brushes and fonts: the drawing attributes a TCanvas selects into its
// device context.
//
// Each object owns the GDI handle it creates on demand and deletes it when
// an attribute changes or the object is destroyed. Before the handle goes,
// the object tells its listener (the canvas that may have it selected) so
// the canvas can select a stock object first; a handle is never deleted
// while selected. Objects are not copyable; Assign copies the attributes.
#pragma once

#include "platform/vcl/ui/Types.h"

#include <functional>
#include <string>

class TGraphicsObject {
 public:
  TGraphicsObject() = default;
  virtual ~TGraphicsObject() = default;
  TGraphicsObject(const TGraphicsObject&) = delete;
  TGraphicsObject& operator=(const TGraphicsObject&) = delete;

  // Called before the GDI handle is released (attribute change or
  // destruction). One listener: the owning canvas.
  std::function<void()> OnChange;

 protected:
  void Changed();
  virtual void FreeHandle() = 0;
};

enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// A set of TFontStyle values.
class TFontStyles {
 public:
  TFontStyles() = default;
  TFontStyles(TFontStyle s) : bits_(s) {}
  bool Contains(TFontStyle s) const { return (bits_ & s) != 0; }
  TFontStyles operator+(TFontStyle s) const { return TFontStyles(bits_ | s); }
  TFontStyles operator-(TFontStyle s) const { return TFontStyles(bits_ & ~s); }
  bool operator==(const TFontStyles&) const = default;
  unsigned Bits() const { return bits_; }

 private:
  explicit TFontStyles(unsigned b) : bits_(b) {}
  unsigned bits_ = 0;
};

// Font attributes. Size is in points, Height in pixels (negative: character
// height without internal leading), related by the screen's pixels per inch.
// Defaults: "MS Sans Serif", 8 points, clWindowText, no style.
class TFont : public TGraphicsObject {
 public:
  TFont();
  ~TFont() override;

  void Assign(const TFont& other);

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name);
  int Size() const;
  void SetSize(int points);
  int Height() const { return height_; }
  void SetHeight(int pixels);
  TColor Color() const { return color_; }
  void SetColor(TColor color);  // colour is not part of the GDI font
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style);
  BYTE Charset() const { return charset_; }
  void SetCharset(BYTE charset);
  int PixelsPerInch() const { return ppi_; }

  HFONT Handle();

 protected:
  void FreeHandle() override;

 private:
  std::string name_ = "MS Sans Serif";
  int height_;
  int ppi_;
  TColor color_ = clWindowText;
  TFontStyles style_;
  BYTE charset_ = DEFAULT_CHARSET;
  HFONT handle_ = nullptr;
};

enum TBrushStyle { bsSolid, bsClear };

class TBrush : public TGraphicsObject {
 public:
  TBrush() = default;
  ~TBrush() override;

  void Assign(const TBrush& other);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle style);
  HBRUSH Handle();

 protected:
  void FreeHandle() override;

 private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
  HBRUSH handle_ = nullptr;
  bool stock_ = false;  // handle_ is the stock null brush
};

enum TPenStyle { psSolid, psDash, psDot, psClear };

class TPen : public TGraphicsObject {
 public:
  TPen() = default;
  ~TPen() override;

  void Assign(const TPen& other);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  int Width() const { return width_; }
  void SetWidth(int width);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle style);
  HPEN Handle();

 protected:
  void FreeHandle() override;

 private:
  TColor color_ = clBlack;
  int width_ = 1;
  TPenStyle style_ = psSolid;
  HPEN handle_ = nullptr;
};
