/*
 * Builds integer access on the virtual string methods, so a subclass that supplies those two gets
 * integers as well; the ini class calls the profile API each time and keeps no values itself.
 */
#include "platform/vcl/ui/TIniFile.h"

#include <windows.h>

#include <vector>

#include "platform/vcl/core/SysUtils.h"

int TCustomIniFile::ReadInteger(const String& Section, const String& Ident,
                                int Default) {
  // A missing value comes back as "", which is no number and so yields Default.
  String text = ReadString(Section, Ident, "");
  return StrToIntDef(text, Default);
}

void TCustomIniFile::WriteInteger(const String& Section, const String& Ident,
                                  int Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

String TIniFile::ReadString(const String& Section, const String& Ident,
                            const String& Default) {
  // The profile API truncates silently: grow until the value fits.
  std::vector<char> buffer(2048);
  for (;;) {
    DWORD n = GetPrivateProfileStringA(
        Section.c_str(), Ident.c_str(), Default.c_str(), buffer.data(),
        static_cast<DWORD>(buffer.size()), FileName().c_str());
    // A cut value reports buffer size - 1. A value of exactly 2047 characters looks the same in
    // 2048 bytes, so it is read once more with 4096.
    if (n + 1 < buffer.size()) return String(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

void TIniFile::WriteString(const String& Section, const String& Ident,
                           const String& Value) {
  if (!WritePrivateProfileStringA(Section.c_str(), Ident.c_str(), Value.c_str(),
                                  FileName().c_str()))
    throw EIniFileException("Unable to write to " + FileName());
}
