// What the C++ client programs of the build (the server's tests, its
// benchmark) share: Windows paths of Unix paths (Wine reaches them through
// drive Z:), the server's DLL from QBX_COMQBX_DLL and its registration by
// regsvr32, and the VARIANT that hands a stream to a field.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <cstdlib>
#include <string>

// A Unix path as Wine's drive Z: names it; any other path unchanged.
inline std::wstring WinePathOf(const char* path) {
  std::wstring out = path[0] == '/' ? L"Z:" : L"";
  for (const char* p = path; *p; ++p)
    out += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
  return out;
}

// The DLL's Windows path: the build passes its Unix path.
inline std::wstring DllPath() {
  const char* unix = std::getenv("QBX_COMQBX_DLL");
  return WinePathOf(unix ? unix : "");
}

// Registers (or unregisters) the DLL by regsvr32; its exit code, 0xFFFFFFFF
// where it could not be started.
inline DWORD RegSvr32(bool doRegister) {
  std::wstring line = std::wstring(L"regsvr32.exe /s ") +
                      (doRegister ? L"" : L"/u ") + L"\"" + DllPath() + L"\"";
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &si, &pi))
    return 0xFFFFFFFF;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

// A VT_UNKNOWN VARIANT holding p, without a reference of its own.
inline VARIANT StreamVariant(IUnknown* p) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_UNKNOWN;
  v.punkVal = p;
  return v;
}
