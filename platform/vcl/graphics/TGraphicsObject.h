// The drawing attributes both builds share: the base of pens, brushes and
// fonts, and the font, which the drawing keeps with every text figure.
//
// A graphics object owns the window-system object it makes on demand (the
// Windows build's GDI handle) and releases it when an attribute changes or
// the object is destroyed. Before the handle goes, the object tells its
// listener (the canvas that may have it selected) so the canvas can select
// a stock object first; a handle is never deleted while selected. Objects
// are not copyable; Assign copies the attributes.
//
// As published sub-objects of controls (Font) they publish their
// attributes, which a form file sets as "Font.Name", "Font.Size" and so on.
//
// The pen and the brush exist only over a device context and stay with the
// canvas (platform/vcl/ui/TPenBrush.h).
#pragma once

#include <functional>
#include <string>

#include "platform/vcl/core/TPersistent.h"
#include "platform/vcl/core/Types.h"

class TGraphicsObject : public TPersistent {
  VCL_DECLARE_CLASS(TGraphicsObject)
 public:
  TGraphicsObject() = default;

  // Called before the window-system handle is released (attribute change
  // or destruction). One listener: the owning canvas.
  std::function<void()> OnChange;
  // Called after an attribute change, once the old handle is gone (a
  // control re-applies its font to its window here).
  std::function<void()> OnChanged;

 protected:
  void Changed();
  virtual void FreeHandle() = 0;
};

// Font attributes. Size is in points, Height in pixels (negative: character
// height without internal leading), related by the screen's pixels per
// inch: the window system's in the Windows build, 96 in the native build,
// which has no screen. Defaults: "MS Sans Serif", 8 points, clWindowText,
// no style, the default character set.
class TFont : public TGraphicsObject {
  VCL_DECLARE_CLASS(TFont)
 public:
  static void DescribeProps(TMetaClass& Class);
  using TPersistent::Assign;
  TFont();
  ~TFont() override;

  // Copies every attribute; from a font of other pixels per inch, the size
  // in points is what is kept.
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
  unsigned char Charset() const { return charset_; }
  void SetCharset(unsigned char charset);
  int PixelsPerInch() const { return ppi_; }

 protected:
  void FreeHandle() override;

 private:
  static int ScreenPixelsPerInch();

  std::string name_ = "MS Sans Serif";
  int height_;
  int ppi_;
  TColor color_ = clWindowText;
  TFontStyles style_;
  unsigned char charset_ = 1;  // DEFAULT_CHARSET

#ifdef _WIN32
 public:
  // The GDI font of these attributes (the window system's HFONT), made on
  // first use; the font keeps it until an attribute changes.
  struct HFONT__* Handle();

 private:
  struct HFONT__* handle_ = nullptr;
#endif
};
