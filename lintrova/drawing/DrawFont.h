// The font a text figure and the document keep. In the Windows build it is
// the component library's TFont; the native build, which has no component
// library of windows and device contexts, keeps the same attributes in a
// value class of the same name and members, which the recording surface
// measures with its fixed cells. This header is the one place that chooses.
#pragma once

#ifdef _WIN32
#include "platform/vcl/ui/TGraphicsObject.h"
#else
#include <string>

#include "platform/vcl/core/Types.h"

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
#endif
