/*
 * Runs CRegistrar against the real registry and reads the outcome back with plain registry calls.
 * The fixture clears the test key before and after each test, so leftovers of an aborted run do
 * not matter. One script, kScript, serves the first two tests: the first checks what registration
 * writes, the second what a repeated registration and an unregistration leave behind. The third
 * feeds scripts that must fail without creating the key.
 */
#include "platform/atl/AtlRegistrar.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every test works below its own key of the current user's hive.
const wchar_t kBase[] = L"Software\\QbxRegistrarTest";

class Registrar : public ::testing::Test {
 protected:
  void SetUp() override { DeleteAll(); }
  void TearDown() override { DeleteAll(); }

  // Clears with the registrar itself: registering a Delete key only deletes it, and succeeds when
  // it is absent. Software is a plain key here, which registration merely opens.
  static void DeleteAll() {
    HKEY sw = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_ALL_ACCESS, &sw) !=
        ERROR_SUCCESS)
      return;
    CRegistrar r;
    r.StringRegister(L"HKCU { Software { Delete QbxRegistrarTest } }");
    RegCloseKey(sw);
  }
  static bool Exists(const std::wstring& sub) {
    HKEY k = nullptr;
    std::wstring path = std::wstring(kBase) + sub;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &k) !=
        ERROR_SUCCESS)
      return false;
    RegCloseKey(k);
    return true;
  }
  // Reads a string value; a null name means the key's default. A missing key, a missing value and
  // a value of another type all give the same marker text.
  static std::wstring Text(const std::wstring& sub,
                           const wchar_t* name = nullptr) {
    HKEY k = nullptr;
    std::wstring path = std::wstring(kBase) + sub;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &k) !=
        ERROR_SUCCESS)
      return L"<none>";
    wchar_t buf[512];
    DWORD type = 0, size = sizeof buf;
    LONG rc = RegQueryValueExW(k, name, nullptr, &type,
                               reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(k);
    return rc == ERROR_SUCCESS && type == REG_SZ ? buf : L"<none>";
  }
};

// Covers a key name in braces, which is one word because it holds no blanks, named values of both
// types, a ForceRemove key, a quoted name and the %% mark.
const wchar_t kScript[] =
    LR"(
HKCU
{
  NoRemove Software
  {
    QbxRegistrarTest = s 'Root'
    {
      {6EEEB9DA-A73B-417C-9CA2-8637ACF92740} = s 'it''s %NAME%'
      {
        val Number = d 42
        val Model = s 'Both'
      }
      ForceRemove Forced = s 'F'
      {
        Inner = s 'I'
      }
      'Quoted Key' = s '100%%'
    }
  }
}
)";

TEST_F(Registrar, RegistersKeysValuesAndReplacements) {
  CRegistrar r;
  // The quote in the value is doubled on insertion and undone by the parser, so it comes back
  // single below.
  r.AddReplacement(L"NAME", L"C:\\a'b.dll");
  ASSERT_EQ(r.StringRegister(kScript), S_OK);
  EXPECT_EQ(Text(L""), L"Root");
  const std::wstring guid = L"\\{6EEEB9DA-A73B-417C-9CA2-8637ACF92740}";
  EXPECT_EQ(Text(guid), L"it's C:\\a'b.dll");
  EXPECT_EQ(Text(guid, L"Model"), L"Both");
  HKEY k = nullptr;
  ASSERT_EQ(
      RegOpenKeyExW(HKEY_CURRENT_USER, (kBase + guid).c_str(), 0, KEY_READ, &k),
      ERROR_SUCCESS);
  DWORD n = 0, type = 0, size = sizeof n;
  EXPECT_EQ(RegQueryValueExW(k, L"Number", nullptr, &type,
                             reinterpret_cast<BYTE*>(&n), &size),
            ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(n, 42u);
  EXPECT_EQ(Text(L"\\Forced\\Inner"), L"I");
  EXPECT_EQ(Text(L"\\Quoted Key"), L"100%");
}

TEST_F(Registrar, ForceRemoveReplacesAndUnregistrationKeepsForeignKeys) {
  CRegistrar r;
  r.AddReplacement(L"NAME", L"x");
  ASSERT_EQ(r.StringRegister(kScript), S_OK);
  HKEY k = nullptr;
  // A stray key under the forced key, one under a plain key.
  RegCreateKeyExW(HKEY_CURRENT_USER,
                  (std::wstring(kBase) + L"\\Forced\\Stray").c_str(), 0,
                  nullptr, 0, KEY_WRITE, nullptr, &k, nullptr);
  RegCloseKey(k);
  RegCreateKeyExW(HKEY_CURRENT_USER,
                  (std::wstring(kBase) + L"\\Foreign").c_str(), 0, nullptr, 0,
                  KEY_WRITE, nullptr, &k, nullptr);
  RegCloseKey(k);
  // The second registration deletes Forced with Stray and builds it again with Inner.
  ASSERT_EQ(r.StringRegister(kScript), S_OK);
  EXPECT_FALSE(Exists(L"\\Forced\\Stray"));
  EXPECT_TRUE(Exists(L"\\Forced\\Inner"));

  // The test key loses the script's subkeys, but Foreign remains, so its subkey count is 1 and the
  // key stays.
  ASSERT_EQ(r.StringUnregister(kScript), S_OK);
  EXPECT_FALSE(Exists(L"\\Forced"));
  EXPECT_FALSE(Exists(L"\\{6EEEB9DA-A73B-417C-9CA2-8637ACF92740}"));
  // A key the script made but someone else added to stays, with theirs.
  EXPECT_TRUE(Exists(L"\\Foreign"));
  HKEY sw = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &sw),
            ERROR_SUCCESS);
  RegCloseKey(sw);
}

TEST_F(Registrar, ScriptsThatDoNotParseWriteNothing) {
  // The unknown mark fails during expansion, the others in the parser. In zz no digit can be read;
  // in the last script the one closing brace ends Software and leaves HKCU open.
  const wchar_t* bad[] = {
      L"HKCU { Software { QbxRegistrarTest = s 'open",    // unterminated
      L"HKXX { Software }",                               // no such root
      L"HKCU { Software { QbxRegistrarTest = q 'x' } }",  // no such type
      L"HKCU { Software { QbxRegistrarTest { A = d zz } } }",
      L"HKCU { Software { QbxRegistrarTest = s '%UNKNOWN%' } }",
      L"HKCU { Software { QbxRegistrarTest }",  // missing brace
  };
  for (const wchar_t* script : bad) {
    CRegistrar r;
    EXPECT_EQ(r.StringRegister(script), DISP_E_EXCEPTION) << script;
    EXPECT_FALSE(Exists(L"")) << script;
  }
}

}  // namespace
