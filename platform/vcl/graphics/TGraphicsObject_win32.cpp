// The GDI side of the drawing attributes: the screen's pixels per inch and
// the font handle.
#include <windows.h>

#include <cstring>

#include "platform/vcl/graphics/TGraphicsObject.h"

// The header spells this default as a plain 1, as it does not include <windows.h>; the check ties
// the two together.
static_assert(DEFAULT_CHARSET == 1, "TFont's default character set");

int TFont::ScreenPixelsPerInch() {
  // Measured once per process, so fonts made at different times share one resolution.
  static int ppi = [] {
    HDC dc = GetDC(nullptr);
    int v = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return v > 0 ? v : 96;
  }();
  return ppi;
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
    // At most LF_FACESIZE - 1 characters are copied and the zeroed structure supplies the
    // terminator; a longer name is cut.
    std::strncpy(lf.lfFaceName, name_.c_str(), LF_FACESIZE - 1);
    handle_ = CreateFontIndirectA(&lf);
  }
  return handle_;
}

void TFont::FreeHandle() {
  if (handle_) DeleteObject(handle_);
  // Clearing the pointer makes the next Handle() build a font from the current attributes.
  handle_ = nullptr;
}
