/*
 * Keeps the font's attributes and reports their changes. A setter that alters the GDI font stores
 * the value and calls Changed(), which notifies, drops the handle and notifies again, so the next
 * use builds a new handle. The stored measure is the height in pixels; points are computed from it
 * at the font's own pixels per inch, and SetSize() therefore ends in SetHeight().
 */
#include "platform/vcl/graphics/TGraphicsObject.h"

#include <cstdint>

#include "platform/vcl/core/TypInfo.h"

namespace {

// Value * Numerator / Denominator in 64 bits, rounded to the nearest, halves
// away from zero: the window system's MulDiv, by which it relates points and
// pixels, so both builds convert alike. Denominator is positive.
int MulDivRounded(int Value, int Numerator, int Denominator) {
  const std::int64_t product = std::int64_t{Value} * Numerator;
  // Half the divisor, added away from zero, turns truncation into rounding: 8 points at 96 pixels
  // per inch give 768, plus 36 is 804, and 804 / 72 is 11.
  const std::int64_t half = Denominator / 2;
  return static_cast<int>(product < 0 ? (product - half) / Denominator
                                      : (product + half) / Denominator);
}

}  // namespace

VCL_DEFINE_CLASS(TGraphicsObject, TPersistent)
VCL_DEFINE_CLASS_PROPS(TFont, TGraphicsObject, &TFont::DescribeProps)

void TFont::DescribeProps(TMetaClass& C) {
  C.AddProp(MakeProp<TFont>("Charset", tkInteger, "TFontCharset",
                            &TFont::Charset, &TFont::SetCharset));
  C.AddProp(MakeProp<TFont>("Color", tkInteger, "TColor", &TFont::Color,
                            &TFont::SetColor));
  C.AddProp(MakeProp<TFont>("Height", tkInteger, "Integer", &TFont::Height,
                            &TFont::SetHeight));
  C.AddProp(MakeProp<TFont>("Name", tkLString, "TFontName", &TFont::Name,
                            &TFont::SetName));
  C.AddProp(MakeProp<TFont>("Size", tkInteger, "Integer", &TFont::Size,
                            &TFont::SetSize));
  C.AddProp(
      MakeEnumProp<TFont>("Style", tkSet, "TFontStyles",
                          {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"},
                          &TFont::Style, &TFont::SetStyle));
}

void TGraphicsObject::Changed() {
  if (OnChange) OnChange();
  FreeHandle();
  if (OnChanged) OnChanged();
}

TFont::TFont() : ppi_(ScreenPixelsPerInch()) {
  height_ = -MulDivRounded(8, ppi_, 72);
}

TFont::~TFont() {
  // Repeated here because FreeHandle() no longer reaches TFont once the base destructor runs.
  // OnChanged stays silent: no new attributes follow.
  if (OnChange) OnChange();
  FreeHandle();
}

void TFont::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TFont*>(Source)) {
    Assign(*other);
    return;
  }
  TGraphicsObject::Assign(Source);
}

void TFont::Assign(const TFont& other) {
  if (&other == this) return;
  name_ = other.name_;
  height_ = -MulDivRounded(other.Size(), ppi_, 72);
  // At equal resolution the exact height is taken, since points can lose it: at 96 pixels per inch
  // -14 reads as 11 points, which converts back to -15.
  if (other.ppi_ == ppi_) height_ = other.height_;
  color_ = other.color_;
  style_ = other.style_;
  charset_ = other.charset_;
  Changed();
}

void TFont::SetName(const std::string& name) {
  if (name == name_) return;
  name_ = name;
  Changed();
}

int TFont::Size() const {
  return -MulDivRounded(height_, 72, ppi_);
}

void TFont::SetSize(int points) {
  SetHeight(-MulDivRounded(points, ppi_, 72));
}

void TFont::SetHeight(int pixels) {
  if (pixels == height_) return;
  height_ = pixels;
  Changed();
}

void TFont::SetColor(TColor color) {
  // The colour is applied by the canvas as the text colour; the GDI font
  // stays valid.
  color_ = color;
  if (OnChanged) OnChanged();
}

void TFont::SetStyle(TFontStyles style) {
  if (style == style_) return;
  style_ = style;
  Changed();
}

void TFont::SetCharset(unsigned char charset) {
  if (charset == charset_) return;
  charset_ = charset;
  Changed();
}
