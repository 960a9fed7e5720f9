// Shared set-up of the server's tests: the DLL's path and registration, BSTR
// and temporary-file helpers, and a fixture holding an initialised core.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ComQBX/ComQBX.h"

// The server's code for a failure the kernel does not name.
constexpr HRESULT kFailure = static_cast<HRESULT>(0x8015E000);

// The DLL's Windows path: the build passes its Unix path, which Wine
// reaches through drive Z:.
inline std::wstring DllPath() {
  const char* unix = std::getenv("QBX_COMQBX_DLL");
  std::wstring path = L"Z:";
  for (const char* p = unix ? unix : ""; *p; ++p)
    path += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
  return path;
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

// A fresh name in the temporary directory that no file has.
inline std::wstring TempName(const wchar_t* prefix, const wchar_t* ext) {
  wchar_t dir[MAX_PATH], name[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  GetTempFileNameW(dir, prefix, 0, name);
  DeleteFileW(name);
  return std::wstring(name) + ext;
}

struct Bstr {
  explicit Bstr(const wchar_t* s) : b(SysAllocString(s)) {}
  explicit Bstr(const std::wstring& s) : b(SysAllocString(s.c_str())) {}
  ~Bstr() { SysFreeString(b); }
  BSTR b;
};

// The text of a BSTR a call handed out, which is freed; "<failed>" where the
// call did not return S_OK.
inline std::wstring TakeText(HRESULT hr, BSTR b) {
  if (hr != S_OK) return L"<failed>";
  std::wstring s(b);
  SysFreeString(b);
  return s;
}

// A field's or base object's name; "<failed>" where it cannot be read.
template <class Named>
std::wstring NameOf(Named* object) {
  BSTR b = nullptr;
  const HRESULT hr = object->get_Name(&b);
  return TakeText(hr, b);
}

// The server registered, COM initialised and a core created and started;
// all undone after the test. A derived fixture releases its own objects
// before calling TearDown here.
class CoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RegSvr32(true), 0u);
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_EQ(CoCreateInstance(CLSID_QCore, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IQCore, reinterpret_cast<void**>(&core_)),
              S_OK);
    ASSERT_EQ(core_->Init(8, 0), S_OK);
  }
  void TearDown() override {
    if (core_ != nullptr) {
      EXPECT_EQ(core_->ShutDown(), S_OK);
      core_->Release();
    }
    CoUninitialize();
  }

  IQCore* core_ = nullptr;
};
