/*
 * Translates between numbers and the names that form files use for them. Colours are looked up in
 * one table in both directions, by a linear search in which the first match wins, so the order of
 * its rows matters when two share a value. RegisterIntegerIdents() passes the colours, cursors and
 * character sets to the form reader's registry and has to run before a form that uses such names
 * is read.
 */
#include "platform/vcl/ui/ColorIdents.h"

#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TReader.h"
#include "platform/vcl/ui/TControl.h"

namespace {

// One row of the colour table. Name points at a string literal, so a row owns nothing and the
// table can be built at compile time.
struct TColorIdent {
  TColor Value;
  const char* Name;
};

// Silver and gray come before their aliases, so those convert to them.
constexpr TColorIdent kColors[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
};

}  // namespace

std::span<const TCharsetIdent> CharsetIdents() {
  static constexpr TCharsetIdent kCharsets[] = {
      {"ANSI_CHARSET", ANSI_CHARSET},
      {"DEFAULT_CHARSET", DEFAULT_CHARSET},
      {"SYMBOL_CHARSET", SYMBOL_CHARSET},
      {"MAC_CHARSET", MAC_CHARSET},
      {"SHIFTJIS_CHARSET", SHIFTJIS_CHARSET},
      {"HANGEUL_CHARSET", HANGEUL_CHARSET},
      {"JOHAB_CHARSET", JOHAB_CHARSET},
      {"GB2312_CHARSET", GB2312_CHARSET},
      {"CHINESEBIG5_CHARSET", CHINESEBIG5_CHARSET},
      {"GREEK_CHARSET", GREEK_CHARSET},
      {"TURKISH_CHARSET", TURKISH_CHARSET},
      {"VIETNAMESE_CHARSET", VIETNAMESE_CHARSET},
      {"HEBREW_CHARSET", HEBREW_CHARSET},
      {"ARABIC_CHARSET", ARABIC_CHARSET},
      {"BALTIC_CHARSET", BALTIC_CHARSET},
      {"RUSSIAN_CHARSET", RUSSIAN_CHARSET},
      {"THAI_CHARSET", THAI_CHARSET},
      {"EASTEUROPE_CHARSET", EASTEUROPE_CHARSET},
      {"OEM_CHARSET", OEM_CHARSET},
  };
  // The span views a static array, so it stays valid after the return and callers may keep it.
  return kCharsets;
}

// Needs an exact match of the whole value. For a colour outside the table the result is false and
// Ident keeps its old content, so the caller must test the result before using the name.
bool ColorToIdent(TColor Color, String& Ident) {
  for (const TColorIdent& c : kColors) {
    if (c.Value == Color) {
      Ident = c.Name;
      return true;
    }
  }
  return false;
}

// Accepts names only: "CLRED" finds clRed, while the text "255" finds nothing even though it is
// the same colour. Color is left unchanged on failure.
bool IdentToColor(const String& Ident, TColor& Color) {
  for (const TColorIdent& c : kColors) {
    if (CompareText(Ident, c.Name) == 0) {
      Color = c.Value;
      return true;
    }
  }
  return false;
}

// The type names used as keys must match those in the property descriptions: TFont declares Color
// as "TColor" and Charset as "TFontCharset". Several names may share one number, as crSize and
// crSizeAll share -22.
void RegisterIntegerIdents() {
  std::vector<std::pair<String, int>> colours;
  for (const TColorIdent& c : kColors) colours.emplace_back(c.Name, c.Value);
  RegisterIntegerConsts("TColor", colours);
  // The shapes this library knows keep their own numbers; the others read
  // as the class library numbers them and show the arrow.
  RegisterIntegerConsts(
      "TCursor",
      {{"crDefault", crDefault}, {"crNone", -1},         {"crArrow", crArrow},
       {"crCross", crCross},     {"crIBeam", crIBeam},   {"crSizeNESW", -6},
       {"crSizeNS", -7},         {"crSizeNWSE", -8},     {"crSizeWE", -9},
       {"crUpArrow", -10},       {"crHourGlass", -11},   {"crDrag", crDrag},
       {"crNoDrop", crNoDrop},   {"crHSplit", crHSplit}, {"crVSplit", crVSplit},
       {"crMultiDrag", -16},     {"crSQLWait", -17},     {"crNo", -18},
       {"crAppStart", -19},      {"crHelp", -20},        {"crHandPoint", -21},
       {"crSize", -22},          {"crSizeAll", -22}});
  // Built from CharsetIdents() rather than listed again, so a character set added there becomes
  // readable in form files too.
  std::vector<std::pair<String, int>> charsets;
  for (const TCharsetIdent& c : CharsetIdents())
    charsets.emplace_back(c.Name, c.Value);
  RegisterIntegerConsts("TFontCharset", charsets);
}
