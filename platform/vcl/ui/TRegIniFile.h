// An ini-file interface over the registry: the file name is a key below
// HKEY_CURRENT_USER, each section a subkey of it, each identifier a value.
// Strings are REG_SZ values, integers REG_DWORD (a REG_SZ holding a
// number reads as that integer). Failed writes raise EIniFileException.
#pragma once

#include <windows.h>

#include "platform/vcl/ui/TIniFile.h"

class TRegIniFile : public TCustomIniFile {
 public:
  explicit TRegIniFile(const String& FileName);
  ~TRegIniFile() override;
  String ReadString(const String& Section, const String& Ident,
                    const String& Default) override;
  void WriteString(const String& Section, const String& Ident,
                   const String& Value) override;
  int ReadInteger(const String& Section, const String& Ident,
                  int Default) override;
  void WriteInteger(const String& Section, const String& Ident,
                    int Value) override;

 private:
  HKEY OpenSection(const String& Section, bool Create);
  HKEY FKey = nullptr;
};
