/*
 * Lists the installed faces by GDI enumeration, then sorts them and drops repeats with the same
 * comparison without case.
 */
#include "platform/vcl/ui/ScreenFonts.h"

#include <windows.h>

#include <algorithm>

#include "platform/vcl/core/SysUtils.h"

namespace {

int CALLBACK AddFace(const LOGFONTA* Font, const TEXTMETRICA*, DWORD,
                     LPARAM Data) {
  auto* names = reinterpret_cast<std::vector<String>*>(Data);
  // "@" faces are the vertical variants of the same fonts.
  if (Font->lfFaceName[0] != '@') names->emplace_back(Font->lfFaceName);
  // A nonzero result keeps the enumeration going.
  return 1;
}

}  // namespace

std::vector<String> ScreenFonts() {
  std::vector<String> names;
  HDC dc = GetDC(nullptr);
  LOGFONTA query{};
  // With this character set and no face name, fonts of all character sets are listed, and one face
  // can be reported several times.
  query.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExA(dc, &query, AddFace, reinterpret_cast<LPARAM>(&names), 0);
  ReleaseDC(nullptr, dc);
  std::sort(names.begin(), names.end(), [](const String& a, const String& b) {
    return CompareText(a, b) < 0;
  });
  // std::unique() removes only neighbours, so it relies on the sort above.
  names.erase(std::unique(names.begin(), names.end(),
                          [](const String& a, const String& b) {
                            return CompareText(a, b) == 0;
                          }),
              names.end());
  return names;
}
