// Shared set-up of the server's tests: registration (ClientSupport.h),
// BSTR and temporary-file helpers, and a fixture holding an initialised core.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ComQBX/ComQBX.h"
#include "ComQBX/ClientSupport.h"

// The server's code for a failure the kernel does not name.
constexpr HRESULT kFailure = static_cast<HRESULT>(0x8015E000);

// A fresh name in the temporary directory that no file has.
inline std::wstring TempName(const wchar_t* prefix, const wchar_t* ext) {
  wchar_t dir[MAX_PATH], name[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  GetTempFileNameW(dir, prefix, 0, name);
  DeleteFileW(name);
  return std::wstring(name) + ext;
}

// A fresh database path for a script, narrowed character by character (the
// temporary folder's path is plain ASCII under the test prefix).
inline std::string TempDataBasePath() {
  const std::wstring name = TempName(L"cqx", L".qdb");
  return std::string(name.begin(), name.end());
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
