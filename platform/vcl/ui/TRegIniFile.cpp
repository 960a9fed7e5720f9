/*
 * Stores ini-style settings in the registry: the file name is a key under HKEY_CURRENT_USER,
 * sections are its subkeys and idents the values in them. FKey stays open as long as the object
 * lives, while each read or write opens its section through OpenSection and closes it again. A
 * failed read returns the caller's default; a failed write throws EIniFileException.
 */
#include "platform/vcl/ui/TRegIniFile.h"

#include <vector>

#include "platform/vcl/core/SysUtils.h"

TRegIniFile::TRegIniFile(const String& FileName) : TCustomIniFile(FileName) {
  // Failure is not reported here: with a null FKey, OpenSection returns null, so reads give
  // defaults and writes throw.
  if (RegCreateKeyExA(HKEY_CURRENT_USER, FileName.c_str(), 0, nullptr, 0,
                      KEY_ALL_ACCESS, nullptr, &FKey, nullptr) != ERROR_SUCCESS)
    FKey = nullptr;
}

TRegIniFile::~TRegIniFile() {
  if (FKey) RegCloseKey(FKey);
}

// Returns a key the caller must close, or null. Only writers pass Create; a read leaves a missing
// section missing.
HKEY TRegIniFile::OpenSection(const String& Section, bool Create) {
  if (!FKey) return nullptr;
  HKEY key = nullptr;
  LONG r = Create ? RegCreateKeyExA(FKey, Section.c_str(), 0, nullptr, 0,
                                    KEY_ALL_ACCESS, nullptr, &key, nullptr)
                  : RegOpenKeyExA(FKey, Section.c_str(), 0, KEY_READ, &key);
  return r == ERROR_SUCCESS ? key : nullptr;
}

String TRegIniFile::ReadString(const String& Section, const String& Ident,
                               const String& Default) {
  HKEY key = OpenSection(Section, false);
  if (!key) return Default;
  String result = Default;
  DWORD type = 0, size = 0;
  // The first query fetches only type and size; a value that is not REG_SZ gives the default.
  if (RegQueryValueExA(key, Ident.c_str(), nullptr, &type, nullptr, &size) ==
          ERROR_SUCCESS &&
      type == REG_SZ) {
    // A registry string may be stored without its terminating zero, so the extra zeroed byte ends
    // the text.
    std::vector<char> data(size + 1, '\0');
    if (RegQueryValueExA(key, Ident.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(data.data()),
                         &size) == ERROR_SUCCESS)
      result = String(data.data());
  }
  RegCloseKey(key);
  return result;
}

void TRegIniFile::WriteString(const String& Section, const String& Ident,
                              const String& Value) {
  HKEY key = OpenSection(Section, true);
  // The size includes the terminating zero, as REG_SZ expects.
  LONG r = key ? RegSetValueExA(key, Ident.c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(Value.c_str()),
                                static_cast<DWORD>(Value.size() + 1))
               : ERROR_ACCESS_DENIED;
  if (key) RegCloseKey(key);
  if (r != ERROR_SUCCESS)
    throw EIniFileException("Failed to set data for '" + Ident + "'");
}

int TRegIniFile::ReadInteger(const String& Section, const String& Ident,
                             int Default) {
  HKEY key = OpenSection(Section, false);
  if (!key) return Default;
  int result = Default;
  DWORD type = 0, value = 0, size = sizeof(value);
  if (RegQueryValueExA(key, Ident.c_str(), nullptr, &type,
                       reinterpret_cast<BYTE*>(&value),
                       &size) == ERROR_SUCCESS &&
      type == REG_DWORD && size == sizeof(value)) {
    result = static_cast<int>(value);
    RegCloseKey(key);
    return result;
  }
  // Closed first because ReadString opens the section itself. It covers numbers stored as text:
  // "42" gives 42, and text that is no number gives Default.
  RegCloseKey(key);
  return StrToIntDef(ReadString(Section, Ident, ""), Default);
}

void TRegIniFile::WriteInteger(const String& Section, const String& Ident,
                               int Value) {
  HKEY key = OpenSection(Section, true);
  // Negative values survive: -1 is stored as 0xFFFFFFFF, and the cast in ReadInteger turns it back
  // into -1.
  DWORD v = static_cast<DWORD>(Value);
  LONG r = key ? RegSetValueExA(key, Ident.c_str(), 0, REG_DWORD,
                                reinterpret_cast<const BYTE*>(&v), sizeof(v))
               : ERROR_ACCESS_DENIED;
  if (key) RegCloseKey(key);
  if (r != ERROR_SUCCESS)
    throw EIniFileException("Failed to set data for '" + Ident + "'");
}
