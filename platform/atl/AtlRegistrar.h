// Runs registry scripts (.rgs): a text of root keys, each with a braced
// list of keys; a key is [NoRemove | ForceRemove | Delete] name
// [= s 'text' | = d number] [{ subkeys and "val name = s 'text'" values }].
// Tokens are separated by blanks (braces and = included); names and
// texts are bare words or 'quoted' ('' stands for one quote);
// %NAME% is replaced by the value given to AddReplacement, %% by %.
//
// Registration creates every key and sets its values; a ForceRemove key
// is first deleted with all its subkeys, a Delete key is only deleted.
// Unregistration removes every key but the NoRemove ones (whose subkeys
// it still visits); a plain key that still has subkeys the script does
// not name is kept, a ForceRemove key goes with everything below it.
// Roots: HKCR, HKCU, HKLM, HKU and their long names.
//
// Errors: DISP_E_EXCEPTION for a script that does not parse (nothing is
// written then), else the first failing registry call as an HRESULT.
#pragma once

#include <windows.h>

#include <map>
#include <string>

class CRegistrar {
 public:
  void AddReplacement(const std::wstring& name, const std::wstring& value);

  HRESULT StringRegister(const std::wstring& script);
  HRESULT StringUnregister(const std::wstring& script);
  // The script is resource (type, id) of module, in the ANSI code page.
  HRESULT ResourceRegister(HINSTANCE module, UINT id, const wchar_t* type);
  HRESULT ResourceUnregister(HINSTANCE module, UINT id, const wchar_t* type);

 private:
  HRESULT Run(const std::wstring& script, bool doRegister);
  HRESULT RunResource(HINSTANCE module, UINT id, const wchar_t* type,
                      bool doRegister);

  std::map<std::wstring, std::wstring> replacements_;
};
