/*
 * Holds the font, brush and pen settings and turns them into GDI objects on demand. Handle creates
 * the object at first use and keeps it; a setter that changes a value calls Changed, which deletes
 * it so that the next Handle call builds a new one. OnChange runs before the deletion and
 * OnChanged after it, which lets whoever uses the object let go of the old handle and later take
 * up the new one. Handles stay owned by these classes, so a caller must neither delete one nor
 * keep it across a change.
 */
#include "platform/vcl/ui/TGraphicsObject.h"

#include <cstring>

#include "platform/vcl/core/TypInfo.h"

namespace {

int ScreenPixelsPerInch() {
  // Measured once, at the first call, and then reused for the life of the process; 96 stands in
  // when the device reports nothing usable.
  static int ppi = [] {
    HDC dc = GetDC(nullptr);
    int v = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return v > 0 ? v : 96;
  }();
  return ppi;
}

}  // namespace

VCL_DEFINE_CLASS(TGraphicsObject, TPersistent)
VCL_DEFINE_CLASS_PROPS(TFont, TGraphicsObject, &TFont::DescribeProps)
VCL_DEFINE_CLASS_PROPS(TBrush, TGraphicsObject, &TBrush::DescribeProps)
VCL_DEFINE_CLASS_PROPS(TPen, TGraphicsObject, &TPen::DescribeProps)

void TFont::DescribeProps(TMetaClass& C) {
  C.AddProp(MakeProp<TFont>("Charset", tkInteger, "TFontCharset",
                            &TFont::Charset, &TFont::SetCharset));
  C.AddProp(MakeProp<TFont>("Color", tkInteger, "TColor", &TFont::Color,
                            &TFont::SetColor));
  // Height and Size are two views of one stored value, the height in pixels, so whichever is set
  // last wins.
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

void TBrush::DescribeProps(TMetaClass& C) {
  C.AddProp(MakeProp<TBrush>("Color", tkInteger, "TColor", &TBrush::Color,
                             &TBrush::SetColor));
  C.AddProp(MakeEnumProp<TBrush>(
      "Style", tkEnumeration, "TBrushStyle",
      {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal",
       "bsBDiagonal", "bsCross", "bsDiagCross"},
      &TBrush::Style, &TBrush::SetStyle));
}

void TPen::DescribeProps(TMetaClass& C) {
  C.AddProp(MakeProp<TPen>("Color", tkInteger, "TColor", &TPen::Color,
                           &TPen::SetColor));
  C.AddProp(MakeEnumProp<TPen>("Mode", tkEnumeration, "TPenMode",
                               {"pmCopy", "pmNot", "pmXor", "pmNotXor"},
                               &TPen::Mode, &TPen::SetMode));
  C.AddProp(MakeEnumProp<TPen>("Style", tkEnumeration, "TPenStyle",
                               {"psSolid", "psDash", "psDot", "psDashDot",
                                "psDashDotDot", "psClear", "psInsideFrame"},
                               &TPen::Style, &TPen::SetStyle));
  C.AddProp(MakeProp<TPen>("Width", tkInteger, "Integer", &TPen::Width,
                           &TPen::SetWidth));
}

// The order matters: GDI cannot properly delete an object that is still selected into a device
// context, so OnChange has to come while the old handle is valid. The fields already hold the new
// values by then.
void TGraphicsObject::Changed() {
  if (OnChange) OnChange();
  FreeHandle();
  if (OnChanged) OnChanged();
}

// ---- TFont ----

TFont::TFont() : ppi_(ScreenPixelsPerInch()) {
  // The default is 8 points. At 96 pixels per inch that is 8 * 96 / 72 = 10.67, rounded to 11 and
  // stored as -11. A negative height tells GDI to match the character height instead of the cell
  // height.
  height_ = -MulDiv(8, ppi_, 72);
}

TFont::~TFont() {
  // The old handle must be let go here too, but OnChanged is not raised, as no new one will
  // follow.
  if (OnChange) OnChange();
  FreeHandle();
}

void TFont::Assign(TPersistent* Source) {
  // Another TFont is copied; a null source or one of another class goes to the base class.
  if (auto* other = dynamic_cast<TFont*>(Source)) {
    Assign(*other);
    return;
  }
  TGraphicsObject::Assign(Source);
}

void TFont::Assign(const TFont& other) {
  if (&other == this) return;
  name_ = other.name_;
  // Between different resolutions the point size is what carries over: -13 at 120 pixels per inch
  // is 8 points, which becomes -11 at 96.
  height_ = -MulDiv(other.Size(), ppi_, 72);
  // At equal resolution the pixels are copied instead, because going through points can round: at
  // 96, -14 gives 11 points and would come back as -15.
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

// Rounds to whole points, so -11 at 96 pixels per inch (8.25) reads as 8. A positive height gives
// a negative size.
int TFont::Size() const {
  return -MulDiv(height_, 72, ppi_);
}

void TFont::SetSize(int points) {
  SetHeight(-MulDiv(points, ppi_, 72));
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
  // Raised even when the colour is the same as before, since there is no test for equality here.
  if (OnChanged) OnChanged();
}

void TFont::SetStyle(TFontStyles style) {
  if (style == style_) return;
  style_ = style;
  Changed();
}

void TFont::SetCharset(BYTE charset) {
  if (charset == charset_) return;
  charset_ = charset;
  Changed();
}

HFONT TFont::Handle() {
  if (!handle_) {
    LOGFONTA lf;
    std::memset(&lf, 0, sizeof lf);
    lf.lfHeight = height_;
    lf.lfWeight = style_.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = style_.Contains(fsItalic);
    lf.lfUnderline = style_.Contains(fsUnderline);
    lf.lfStrikeOut = style_.Contains(fsStrikeOut);
    lf.lfCharSet = charset_;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH;
    // At most LF_FACESIZE - 1 characters are copied, so a longer name is cut. The last byte stays
    // zero from the memset and ends the string.
    std::strncpy(lf.lfFaceName, name_.c_str(), LF_FACESIZE - 1);
    handle_ = CreateFontIndirectA(&lf);
  }
  return handle_;
}

void TFont::FreeHandle() {
  if (handle_) DeleteObject(handle_);
  // Null is what makes the next Handle call build the font again.
  handle_ = nullptr;
}

// ---- TBrush ----

TBrush::~TBrush() {
  if (OnChange) OnChange();
  FreeHandle();
}

void TBrush::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TBrush*>(Source)) {
    Assign(*other);
    return;
  }
  TGraphicsObject::Assign(Source);
}

void TBrush::Assign(const TBrush& other) {
  if (&other == this) return;
  color_ = other.color_;
  style_ = other.style_;
  Changed();
}

void TBrush::SetColor(TColor color) {
  // An equal colour is skipped only on a solid brush. Since setting a colour also resets a hatched
  // brush to solid, a coloured hatch needs SetColor first and SetStyle second.
  if (color == color_ && style_ == bsSolid) return;
  color_ = color;
  // Choosing a colour makes a cleared brush solid again.
  style_ = bsSolid;
  Changed();
}

void TBrush::SetStyle(TBrushStyle style) {
  if (style == style_) return;
  style_ = style;
  Changed();
}

HBRUSH TBrush::Handle() {
  if (!handle_) {
    // Remembered with the handle because a setter has already changed style_ when FreeHandle runs.
    // The style then no longer tells whether the old handle was a stock object, which is not ours
    // to delete.
    stock_ = style_ == bsClear;
    if (stock_) {
      handle_ = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    } else if (style_ == bsSolid) {
      handle_ = CreateSolidBrush(ColorToRGB(color_));
    } else {
      // Indexed by the distance from bsHorizontal, so the entries must follow the order of the
      // styles: bsCross is 4 further on and picks HS_CROSS.
      static const int kHatches[] = {HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL,
                                     HS_BDIAGONAL,  HS_CROSS,    HS_DIAGCROSS};
      handle_ =
          CreateHatchBrush(kHatches[style_ - bsHorizontal], ColorToRGB(color_));
    }
  }
  return handle_;
}

void TBrush::FreeHandle() {
  if (handle_ && !stock_) DeleteObject(handle_);
  handle_ = nullptr;
}

// ---- TPen ----

TPen::~TPen() {
  if (OnChange) OnChange();
  FreeHandle();
}

void TPen::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TPen*>(Source)) {
    Assign(*other);
    return;
  }
  TGraphicsObject::Assign(Source);
}

void TPen::Assign(const TPen& other) {
  if (&other == this) return;
  color_ = other.color_;
  width_ = other.width_;
  style_ = other.style_;
  mode_ = other.mode_;
  Changed();
}

void TPen::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Changed();
}

void TPen::SetWidth(int width) {
  if (width == width_) return;
  width_ = width;
  Changed();
}

void TPen::SetStyle(TPenStyle style) {
  if (style == style_) return;
  style_ = style;
  Changed();
}

// The mode plays no part in creating the pen, but the change still goes through Changed so that
// OnChanged reports it.
void TPen::SetMode(TPenMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  Changed();
}

HPEN TPen::Handle() {
  if (!handle_) {
    // Indexed directly by the style, so the entries must keep the order of TPenStyle. GDI draws
    // the dashed and dotted styles as such only for thin pens; with a width above 1 they come out
    // solid.
    static const int kStyles[] = {PS_SOLID,      PS_DASH,       PS_DOT,
                                  PS_DASHDOT,    PS_DASHDOTDOT, PS_NULL,
                                  PS_INSIDEFRAME};
    handle_ = CreatePen(kStyles[style_], width_, ColorToRGB(color_));
  }
  return handle_;
}

// Does nothing to GDI when no pen was made yet, so several changes in a row cost at most one
// deletion.
void TPen::FreeHandle() {
  if (handle_) DeleteObject(handle_);
  handle_ = nullptr;
}
