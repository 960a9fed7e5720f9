// Ini files: TCustomIniFile is the section/identifier/value interface;
// TIniFile reads and writes a Windows ini file through the profile API
// (a name without a directory lies in the Windows directory, as there).
// Integers are stored as decimal text; a value that is no integer reads
// as the default. Failed writes raise EIniFileException.
#pragma once

#include "platform/vcl/core/Exception.h"
#include "platform/vcl/core/SysTypes.h"

VCL_EXCEPTION(EIniFileException, Exception);

class TCustomIniFile {
 public:
  explicit TCustomIniFile(const String& FileName) : FFileName(FileName) {}
  virtual ~TCustomIniFile() = default;
  TCustomIniFile(const TCustomIniFile&) = delete;
  TCustomIniFile& operator=(const TCustomIniFile&) = delete;

  const String& FileName() const { return FFileName; }
  virtual String ReadString(const String& Section, const String& Ident,
                            const String& Default) = 0;
  virtual void WriteString(const String& Section, const String& Ident,
                           const String& Value) = 0;
  virtual int ReadInteger(const String& Section, const String& Ident,
                          int Default);
  virtual void WriteInteger(const String& Section, const String& Ident,
                            int Value);

 private:
  String FFileName;
};

class TIniFile : public TCustomIniFile {
 public:
  explicit TIniFile(const String& FileName) : TCustomIniFile(FileName) {}
  String ReadString(const String& Section, const String& Ident,
                    const String& Default) override;
  void WriteString(const String& Section, const String& Ident,
                   const String& Value) override;
};
