// Pens, brushes and fonts: the drawing attributes a TCanvas selects into its
// device context.
//
// Each object owns the GDI handle it creates on demand and deletes it when
// an attribute changes or the object is destroyed. Before the handle goes,
// the object tells its listener (the canvas that may have it selected) so
// the canvas can select a stock object first; a handle is never deleted
// while selected. Objects are not copyable; Assign copies the attributes.
//
// As published sub-objects of controls (Font) and components (Pen, Brush)
// they publish their attributes, which a form file sets as "Font.Name",
// "Pen.Color" and so on.
#pragma once

#include "platform/vcl/core/TPersistent.h"
#include "platform/vcl/core/TSet.h"
#include "platform/vcl/ui/Types.h"

#include <functional>
#include <string>

VCL_EXCEPTION(EResNotFound, Exception);
VCL_EXCEPTION(EOutOfResources, Exception);

class TGraphicsObject : public TPersistent {
  VCL_DECLARE_CLASS(TGraphicsObject)
 public:
  TGraphicsObject() = default;

  // Called before the GDI handle is released (attribute change or
  // destruction). One listener: the owning canvas.
  std::function<void()> OnChange;
  // Called after an attribute change, once the old handle is gone (a
  // control re-applies its font to its window here).
  std::function<void()> OnChanged;

 protected:
  void Changed();
  virtual void FreeHandle() = 0;
};

// Font attributes. Size is in points, Height in pixels (negative: character
// height without internal leading), related by the screen's pixels per inch.
// Defaults: "MS Sans Serif", 8 points, clWindowText, no style.
class TFont : public TGraphicsObject {
  VCL_DECLARE_CLASS(TFont)
 public:
  static void DescribeProps(TMetaClass& Class);
  using TPersistent::Assign;
  TFont();
  ~TFont() override;

  void Assign(const TFont& other);
  void Assign(TPersistent* Source) override;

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

class TBrush : public TGraphicsObject {
  VCL_DECLARE_CLASS(TBrush)
 public:
  static void DescribeProps(TMetaClass& Class);
  using TPersistent::Assign;
  TBrush() = default;
  ~TBrush() override;

  void Assign(const TBrush& other);
  void Assign(TPersistent* Source) override;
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

class TPen : public TGraphicsObject {
  VCL_DECLARE_CLASS(TPen)
 public:
  static void DescribeProps(TMetaClass& Class);
  using TPersistent::Assign;
  TPen() = default;
  ~TPen() override;

  void Assign(const TPen& other);
  void Assign(TPersistent* Source) override;
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  int Width() const { return width_; }
  void SetWidth(int width);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle style);
  TPenMode Mode() const { return mode_; }
  void SetMode(TPenMode mode);
  HPEN Handle();

 protected:
  void FreeHandle() override;

 private:
  TColor color_ = clBlack;
  int width_ = 1;
  TPenStyle style_ = psSolid;
  TPenMode mode_ = pmCopy;
  HPEN handle_ = nullptr;
};
