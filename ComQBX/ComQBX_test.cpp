// ComQBX.dll as its users meet it: registered and unregistered by Wine's
// regsvr32 (the registry read back), created by class id and called
// through its dual interfaces, and driven late-bound by VBScript and
// JScript clients under cscript. Every test registers the server it needs.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "ComQBX/ComQBXTestSupport.h"

namespace {

// Runs a command line, its standard output into a file; the exit code,
// and the output in *out when given.
DWORD RunCommand(const std::wstring& command, std::string* out = nullptr) {
  std::wstring outName = TempName(L"cqx", L".txt");
  // The TRUE here makes the file handle inheritable, and the TRUE passed to CreateProcessW lets
  // the child inherit it. Without either one the child could not write its output.
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  // The output goes to a file and not to a pipe, so the child cannot block on a full pipe while
  // this process waits for it to exit.
  HANDLE file = CreateFileW(outName.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                            &sa, CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = file;
  // Errors share the file with the output, so the message of a script that stops early lands in
  // the text a test compares and makes the comparison fail visibly.
  si.hStdError = file;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi = {};
  // CreateProcessW may write into its command line, so it gets a copy and not the caller's
  // constant string.
  std::wstring line = command;
  // Stays 0xFFFFFFFF if the process could not be started, as in RegSvr32.
  DWORD code = 0xFFFFFFFF;
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                     nullptr, &si, &pi)) {
    WaitForSingleObject(pi.hProcess, INFINITE);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  // Closed before the file is read back: the open below shares for reading only, which Windows
  // refuses while a handle with write access is still open.
  CloseHandle(file);
  if (out != nullptr) {
    out->clear();
    HANDLE in = CreateFileW(outName.c_str(), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, 0, nullptr);
    char buf[4096];
    DWORD n = 0;
    // At the end of the file ReadFile succeeds with n at 0, so both conditions are needed to stop
    // the loop.
    while (ReadFile(in, buf, sizeof buf, &n, nullptr) && n > 0)
      out->append(buf, n);
    CloseHandle(in);
    // cscript ends its lines with a carriage return and a line feed. Dropping the first lets the
    // tests write their expected output with plain \n.
    std::string clean;
    for (char c : *out)
      if (c != '\r') clean += c;
    *out = clean;
  }
  DeleteFileW(outName.c_str());
  return code;
}

// Tells only whether the key under HKEY_CLASSES_ROOT can be opened for reading; any failure to
// open it counts as absent.
bool KeyExists(const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

// The string value (empty name: the default), or "<none>".
std::wstring Value(const std::wstring& path, const wchar_t* name = nullptr) {
  wchar_t buf[1024];
  LONG size = sizeof buf;
  DWORD type = 0, bytes = sizeof buf;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return L"<none>";
  LONG rc = RegQueryValueExW(key, name, nullptr, &type,
                             reinterpret_cast<BYTE*>(buf), &bytes);
  RegCloseKey(key);
  (void)size;
  if (rc != ERROR_SUCCESS || type != REG_SZ) return L"<none>";
  return std::wstring(buf);
}

// One creatable class: the name its ProgID is built from, its class id as registry text, and the
// compiled id that the ProgID must resolve to. Text and id are kept apart so that the registry can
// be checked against both.
struct ClassRow {
  const wchar_t* name;
  const wchar_t* clsid;
  const CLSID* id;
};
// Needs a row for each class in the server's object map. The registration, unregistration and
// aggregation tests loop over this table, and a class without a row would go untested there.
const ClassRow kClasses[] = {
    {L"QField", L"{3E1CA541-1B6B-43E3-B48E-BDB94905059D}", &CLSID_QField},
    {L"QBaseObject", L"{0F20EA39-FEB0-4C6C-8741-2688DF8E04F2}",
     &CLSID_QBaseObject},
    {L"QDataBase", L"{79F5B0FB-D660-43B9-A04F-06EE5EFD3EA9}", &CLSID_QDataBase},
    {L"QCore", L"{6EEEB9DA-A73B-417C-9CA2-8637ACF92740}", &CLSID_QCore},
    {L"QCursor", L"{BC44EF76-F226-4A09-9846-1544C5326092}", &CLSID_QCursor},
    {L"DataStream", L"{5A3B8667-07D3-479E-AD25-F9F578D72371}",
     &CLSID_DataStream},
};
const wchar_t kLibId[] = L"{954412DD-52F9-4F5F-A3C9-FA0B6AFE5B18}";

// Registers the server afresh and initialises COM before each test, and offers two ways to run a
// script client. TearDown leaves the server registered, so a test that unregisters it does not
// disturb the next one, whose SetUp registers it again.
class ComServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RegSvr32(true), 0u);
    // SUCCEEDED and not S_OK, because CoInitialize answers S_FALSE on a thread where COM is
    // already initialised; that too has to be balanced by CoUninitialize.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  }
  void TearDown() override { CoUninitialize(); }

  // Runs a script client by cscript; its echoed lines.
  std::string Script(const wchar_t* ext, const char* text) {
    std::wstring name = TempName(L"cqx", ext);
    HANDLE f = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(f, text, lstrlenA(text), &n, nullptr);
    // The file was opened without sharing, so it has to be closed before cscript can read it.
    CloseHandle(f);
    std::string out;
    // The exit code is not looked at: the captured text includes cscript's error output, and the
    // tests compare that text whole.
    RunCommand(L"cscript.exe //nologo \"" + name + L"\"", &out);
    DeleteFileW(name.c_str());
    return out;
  }
  // Runs body as a VBScript client over a new database at path: before it a
  // started core as core, the database as db, its path as path, and Try,
  // which echoes its text with the error number since the last Try and
  // clears it; after it db closed and the core shut down. Its echoed lines.
  std::string ScriptOverNewDataBase(
      const std::string& body, const std::string& path = TempDataBasePath()) {
    // The body is pasted in as it stands, and the closing core.CloseDataBase follows it directly,
    // so a body must end with a line break. It should also end with On Error GoTo 0 if it turned
    // errors off, or a failure of the closing lines would go unseen. Windows paths need no change
    // here, as VBScript strings have no backslash escapes.
    const std::string vbs = R"(
Sub Try(what)
  WScript.Echo what & " " & Hex(Err.Number)
  Err.Clear
End Sub
path = ")" + path + R"("
Set core = CreateObject("ComQBX.QCore")
core.Init 8, 0
Set db = core.CreateDataBase(path, 4096, 1)
)" + body + R"(core.CloseDataBase db
core.ShutDown
)";
    return Script(L".vbs", vbs.c_str());
  }
};

// Reads back, for each class, the versioned and the plain ProgID, the CLSID key and its subkeys,
// and then lets COM resolve the plain ProgID. For QCore that is ComQBX.QCore.1, ComQBX.QCore and
// the key named by its class id, all described as "QCore Class".
TEST_F(ComServer, RegistersEveryClassAsItsScriptSays) {
  for (const ClassRow& c : kClasses) {
    SCOPED_TRACE(testing::Message() << c.name);
    std::wstring prog = std::wstring(L"ComQBX.") + c.name;
    std::wstring desc = std::wstring(c.name) + L" Class";
    std::wstring key = std::wstring(L"CLSID\\") + c.clsid;
    EXPECT_EQ(Value(prog + L".1"), desc);
    EXPECT_EQ(Value(prog + L".1\\CLSID"), c.clsid);
    EXPECT_EQ(Value(prog), desc);
    EXPECT_EQ(Value(prog + L"\\CLSID"), c.clsid);
    EXPECT_EQ(Value(prog + L"\\CurVer"), prog + L".1");
    EXPECT_EQ(Value(key), desc);
    EXPECT_EQ(Value(key + L"\\ProgID"), prog + L".1");
    EXPECT_EQ(Value(key + L"\\VersionIndependentProgID"), prog);
    EXPECT_TRUE(KeyExists(key + L"\\Programmable"));
    // Compared without regard to case, as Windows paths are: the registered spelling may differ in
    // case from the one DllPath builds.
    EXPECT_EQ(
        lstrcmpiW(Value(key + L"\\InprocServer32").c_str(), DllPath().c_str()),
        0);
    // The wrappers depend on this value. With "Both" COM creates the object in the caller's own
    // apartment and returns a direct pointer, which code such as CQField::CreateListed casts to
    // its C++ class; a proxy in its place would make that cast wrong.
    EXPECT_EQ(Value(key + L"\\InprocServer32", L"ThreadingModel"), L"Both");
    EXPECT_EQ(Value(key + L"\\TypeLib"), kLibId);
    CLSID id;
    ASSERT_EQ(CLSIDFromProgID(prog.c_str(), &id), S_OK);
    EXPECT_TRUE(IsEqualCLSID(id, *c.id));
  }
  EXPECT_TRUE(KeyExists(std::wstring(L"TypeLib\\") + kLibId + L"\\1.0"));
}

// SetUp has just registered the server, so the keys were there and their absence now is the work
// of the unregistration.
TEST_F(ComServer, UnregistrationRemovesItsKeysButKeepsTheClsidRoot) {
  ASSERT_EQ(RegSvr32(false), 0u);
  for (const ClassRow& c : kClasses) {
    SCOPED_TRACE(testing::Message() << c.name);
    std::wstring prog = std::wstring(L"ComQBX.") + c.name;
    EXPECT_FALSE(KeyExists(prog));
    EXPECT_FALSE(KeyExists(prog + L".1"));
    EXPECT_FALSE(KeyExists(std::wstring(L"CLSID\\") + c.clsid));
  }
  // The CLSID key is shared by every COM class on the system, so unregistration may take only the
  // server's own subkeys from it.
  EXPECT_TRUE(KeyExists(L"CLSID"));
  EXPECT_FALSE(KeyExists(std::wstring(L"TypeLib\\") + kLibId + L"\\1.0"));
  CLSID id;
  EXPECT_NE(CLSIDFromProgID(L"ComQBX.QCore", &id), S_OK);
  EXPECT_EQ(RegSvr32(true), 0u);
}

TEST_F(ComServer, ReregistrationReplacesAClassKeyWhole) {
  // The class id of QCore as in kClasses; the last check below expects that class's description.
  std::wstring key = L"CLSID\\{6EEEB9DA-A73B-417C-9CA2-8637ACF92740}";
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, (key + L"\\Stray").c_str(), 0,
                            nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  // The length is in bytes: "y" and its terminator are two wide characters of two bytes each,
  // hence 4.
  RegSetValueExW(k, L"x", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"y"), 4);
  RegCloseKey(k);
  ASSERT_EQ(RegSvr32(true), 0u);
  // The planted subkey is gone, so registration removes the old class key with everything below it
  // before writing the new one, and does not merely write over the values it knows.
  EXPECT_FALSE(KeyExists(key + L"\\Stray"));
  EXPECT_EQ(Value(key), L"QCore Class");
}

// Follows the answer of DllCanUnloadNow through an object's life and then through a server lock.
// The module loaded here by its path is the same one COM uses for CoCreateInstance, so both see a
// single count.
TEST_F(ComServer, CanUnloadOnlyWhenNoObjectOrLockIsAlive) {
  HMODULE dll = LoadLibraryW(DllPath().c_str());
  ASSERT_NE(dll, nullptr);
  // The cast goes through void* because compilers may warn about a direct cast between unrelated
  // function pointer types.
  auto canUnload = reinterpret_cast<HRESULT(WINAPI*)()>(
      reinterpret_cast<void*>(GetProcAddress(dll, "DllCanUnloadNow")));
  auto getClass = reinterpret_cast<HRESULT(WINAPI*)(REFCLSID, REFIID, void**)>(
      reinterpret_cast<void*>(GetProcAddress(dll, "DllGetClassObject")));
  ASSERT_NE(canUnload, nullptr);
  ASSERT_NE(getClass, nullptr);
  EXPECT_NE(GetProcAddress(dll, "DllRegisterServer"), nullptr);
  EXPECT_NE(GetProcAddress(dll, "DllUnregisterServer"), nullptr);
  EXPECT_EQ(canUnload(), S_OK);

  IQCore* core = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_QCore, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IQCore, reinterpret_cast<void**>(&core)),
            S_OK);
  EXPECT_EQ(canUnload(), S_FALSE);
  core->Release();
  EXPECT_EQ(canUnload(), S_OK);

  IClassFactory* factory = nullptr;
  ASSERT_EQ(getClass(CLSID_QCore, IID_IClassFactory,
                     reinterpret_cast<void**>(&factory)),
            S_OK);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(canUnload(), S_FALSE);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  // S_OK while the factory pointer is still held: a class factory does not itself keep the module
  // loaded, only a LockServer lock or a living object does.
  EXPECT_EQ(canUnload(), S_OK);
  factory->Release();

  // Starts as a nonzero pointer, so that the null found afterwards must have been written by the
  // failing call.
  void* none = reinterpret_cast<void*>(1);
  // An interface id in the place of a class id: it is in no row of the object map.
  EXPECT_EQ(getClass(IID_IQCore, IID_IClassFactory, &none),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(none, nullptr);
  FreeLibrary(dll);
}

// Offers each class a living object as its outer unknown. IID_IUnknown is asked for because COM
// allows no other interface when aggregating, so the refusal is about aggregation and not about
// the interface id.
TEST_F(ComServer, NoClassIsAggregatable) {
  IUnknown* outer = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_QCore, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IUnknown, reinterpret_cast<void**>(&outer)),
            S_OK);
  for (const ClassRow& c : kClasses) {
    IUnknown* inner = nullptr;
    EXPECT_EQ(CoCreateInstance(*c.id, outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&inner)),
              CLASS_E_NOAGGREGATION)
        << c.name;
    EXPECT_EQ(inner, nullptr);
  }
  outer->Release();
}

TEST_F(ComServer, ObjectsAnswerTheirInterfacesOnly) {
  IQCore* core = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_QCore, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IQCore, reinterpret_cast<void**>(&core)),
            S_OK);
  IDispatch* disp = nullptr;
  EXPECT_EQ(
      core->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&disp)),
      S_OK);
  IUnknown* a = nullptr;
  IUnknown* b = nullptr;
  core->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
  disp->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
  // COM requires that a query for IUnknown give the same pointer whichever interface of the object
  // it starts from; clients compare these pointers to tell whether two references mean one object.
  EXPECT_EQ(a, b);  // one identity
  a->Release();
  b->Release();
  disp->Release();
  void* p = nullptr;
  // Without ISupportErrorInfo a client learns of a failure by its HRESULT alone, which is why the
  // script tests compare error numbers and not descriptions.
  EXPECT_EQ(core->QueryInterface(IID_ISupportErrorInfo, &p), E_NOINTERFACE);
  core->Release();

  ISequentialStream* stream = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_DataStream, nullptr, CLSCTX_INPROC_SERVER,
                             IID_ISequentialStream,
                             reinterpret_cast<void**>(&stream)),
            S_OK);
  // The stream class has no dispatch interface, so scripts cannot call its members; it is reached
  // through ISequentialStream.
  EXPECT_EQ(stream->QueryInterface(IID_IDispatch, &p), E_NOINTERFACE);
  stream->Release();
}

TEST_F(ComServer, ReferenceCountsHoldUnderConcurrentUse) {
  IQCore* core = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_QCore, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IQCore, reinterpret_cast<void**>(&core)),
            S_OK);
  // Threads start together at the gate and each adds and drops many
  // references; a count kept by plain increments loses some of them.
  constexpr int kThreads = 8, kRounds = 200000;
  // The gate: each thread reports itself in ready and spins until go is set, and the main thread
  // opens it only when all 8 have reported. Without it the first threads could finish before the
  // last ones start, and there would be little overlap to test.
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      ++ready;
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < kRounds; ++i) {
        core->AddRef();
        core->Release();
      }
    });
  }
  while (ready.load() < kThreads) std::this_thread::yield();
  go = true;
  for (auto& t : threads) t.join();
  // After 8 times 200000 balanced pairs only the creation reference should be left, so AddRef has
  // to answer 2 and the Release after it 1. A lost update in either direction would show in these
  // numbers.
  EXPECT_EQ(core->AddRef(), 2u);
  EXPECT_EQ(core->Release(), 1u);
  core->Release();
}

// Calls through the interface pointer, so the HRESULT arrives unchanged and can be compared
// directly; the script tests below check the same failures by the late-bound way. The core has not
// been given Init, so these refusals do not depend on a started kernel. Of the sizes, 4096
// megabytes is 2 to the power 32 bytes, the first that 32 bits cannot hold.
TEST_F(ComServer, DualInterfaceFailuresAreTheServersCodes) {
  IQCore* core = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_QCore, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IQCore, reinterpret_cast<void**>(&core)),
            S_OK);
  EXPECT_EQ(core->CloseDataBase(nullptr), kFailure);
  // The size in megabytes must fit in 32 bits of bytes.
  for (LONG size : {0L, -1L, 4096L, 0x7FFFFFFFL})
    EXPECT_EQ(core->AllocCache(size), kFailure) << size;
  core->Release();
}

TEST_F(ComServer, TypeLibraryCarriesDispidsAndDefaults) {
  IQCursor* cursor = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_QCursor, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IQCursor, reinterpret_cast<void**>(&cursor)),
            S_OK);
  // GetIDsOfNames takes names that are not const although it only reads them, hence the cast.
  LPOLESTR names[] = {const_cast<LPOLESTR>(L"ValueN")};
  DISPID id = 0;
  EXPECT_EQ(cursor->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
  // Dispids are part of the contract with clients that were compiled against the type library, so
  // a changed number breaks them even if the name stays.
  EXPECT_EQ(id, 19);
  cursor->Release();

  ITypeLib* lib = nullptr;
  // Loads the library through its registry entry, version 1.0, so this also depends on the
  // registration done in SetUp.
  ASSERT_EQ(LoadRegTypeLib(LIBID_COMQBXLib, 1, 0, 0, &lib), S_OK);
  ITypeInfo* info = nullptr;
  // CreateField(Name, Type, Param1 = 0, Param2 = 0, inMethod = "").
  ASSERT_EQ(lib->GetTypeInfoOfGuid(IID_IQBaseObject, &info), S_OK);
  MEMBERID member = 0;
  LPOLESTR create[] = {const_cast<LPOLESTR>(L"CreateField")};
  ASSERT_EQ(info->GetIDsOfNames(create, 1, &member), S_OK);
  EXPECT_EQ(member, 18);
  bool found = false;
  // The number of functions is not asked for: the loop ends when GetFuncDesc refuses the index
  // after the last one. The found flag guards against a loop that ends without having met the
  // member.
  for (UINT i = 0;; ++i) {
    FUNCDESC* f = nullptr;
    if (info->GetFuncDesc(i, &f) != S_OK) break;
    if (f->memid == 18) {
      found = true;
      // The dispatch view: the retval parameter is the result.
      ASSERT_EQ(f->cParams, 5);
      // Parameters 0 and 1, Name and Type, are required, so the check starts at 2. Parameters 2
      // and 3 default to the integer 0 and parameter 4 to a string. Both flags are tested because
      // pparamdescex may be read only when PARAMFLAG_FHASDEFAULT is set.
      for (int p = 2; p < 5; ++p) {
        PARAMDESC& d = f->lprgelemdescParam[p].paramdesc;
        ASSERT_TRUE(d.wParamFlags & PARAMFLAG_FHASDEFAULT) << p;
        ASSERT_TRUE(d.wParamFlags & PARAMFLAG_FOPT) << p;
        VARIANT& v = d.pparamdescex->varDefaultValue;
        if (p < 4) {
          EXPECT_EQ(V_VT(&v), VT_I4);
          EXPECT_EQ(V_I4(&v), 0);
        } else {
          ASSERT_EQ(V_VT(&v), VT_BSTR);
          EXPECT_EQ(SysStringLen(V_BSTR(&v)), 0u);
        }
      }
    }
    // Each description has to go back to the type info that allocated it, also those of the
    // functions that were skipped.
    info->ReleaseFuncDesc(f);
  }
  EXPECT_TRUE(found);
  info->Release();
  lib->Release();
}

// The late-bound view of the same failures: On Error Resume Next lets the script go on, and
// Err.Number holds the HRESULT, which Hex prints as 8015E000. Err.Clear after each step matters,
// because a call that succeeds does not reset the number and an old failure would be printed
// again. The last two steps show that a refused size leaves the core able to allocate 8 and free
// it.
TEST_F(ComServer, VBScriptSeesFailuresAsErrNumber) {
  std::string out = Script(L".vbs", R"(
Set c = CreateObject("ComQBX.QCore")
On Error Resume Next
c.CloseDataBase Nothing
WScript.Echo "close " & Hex(Err.Number)
Err.Clear
c.AllocCache 4096
WScript.Echo "alloc4096 " & Hex(Err.Number)
Err.Clear
c.AllocCache -1
WScript.Echo "alloc-1 " & Hex(Err.Number)
Err.Clear
c.AllocCache 8
WScript.Echo "alloc8 " & Err.Number
Err.Clear
c.DestroyCache
WScript.Echo "destroy " & Err.Number
)");
  EXPECT_EQ(out,
            "close 8015E000\nalloc4096 8015E000\nalloc-1 8015E000\n"
            "alloc8 0\ndestroy 0\n");
}

// JScript raises a failing HRESULT as an exception whose number is a signed 32-bit value. The
// shift by >>> 0 makes it unsigned, so that 0x8015E000 prints as 8015e000 and not as a negative
// number.
TEST_F(ComServer, JScriptSeesFailuresAsErrorNumber) {
  std::string out = Script(L".js", R"(
var c = new ActiveXObject("ComQBX.QCore");
function hex(f) {
  try { f(); return "0"; }
  catch (e) { return (e.number >>> 0).toString(16); }
}
WScript.Echo("alloc " + hex(function () { c.AllocCache(4096); }));
WScript.Echo("alloc-1 " + hex(function () { c.AllocCache(-1); }));
WScript.Echo("alloc8 " + hex(function () { c.AllocCache(8); }));
)");
  EXPECT_EQ(out, "alloc 8015e000\nalloc-1 8015e000\nalloc8 0\n");
}

TEST_F(ComServer, ScriptClientsWorkWithDatabasesAndBaseObjects) {
  const std::string path = TempDataBasePath();
  std::string vbs = R"(
Set core = CreateObject("ComQBX.QCore")
core.Init 8, 0
Set db = core.CreateDataBase(")" +
                    path + R"(", 4096, 1)
Set orders = db.CreateBaseObject("Orders")
db.CreateBaseObject "Lines"
WScript.Echo "count " & db.BaseObjectCount & " " & orders.Name
On Error Resume Next
db.CreateBaseObject "ORDERS"
WScript.Echo "again " & Hex(Err.Number) & " " & db.BaseObjectCount
Err.Clear
Set missing = db.OpenBaseObject("Missing")
WScript.Echo "missing " & Hex(Err.Number) & " " & IsEmpty(missing)
Err.Clear
On Error GoTo 0
core.CloseDataBase db
On Error Resume Next
n = orders.Name
WScript.Echo "after close " & Hex(Err.Number)
Err.Clear
On Error GoTo 0
Set db = core.OpenDataBase(")" +
                    path + R"(")
WScript.Echo "unopened " & (db.BaseObjectByName("LINES") Is Nothing)
Set lines = db.OpenBaseObject("lines")
WScript.Echo "opened " & lines.Name & " " & (db.BaseObjectByNum(2) Is lines)
core.ShutDown
)";
  // The second CreateBaseObject for "ORDERS" fails and the count stays 2, so names are matched
  // without regard to case. A failing Set leaves its variable untouched, hence IsEmpty is True for
  // missing. After the reopen BaseObjectByName gives Nothing, since it returns only wrappers
  // already listed and none has been opened yet; once OpenBaseObject has made one for "lines",
  // BaseObjectByNum(2) finds that same wrapper.
  EXPECT_EQ(Script(L".vbs", vbs.c_str()),
            "count 2 Orders\nagain 80172001 2\nmissing 8015E000 True\n"
            "after close 8015E000\n"
            "unopened True\nopened Lines True\n");

  // A second process opens the file the first one left, so finding both base objects shows that
  // they reached the disk and were not only in the cache.
  std::string js = R"(
var core = new ActiveXObject("ComQBX.QCore");
core.Init(8, 0);
var db = core.OpenDataBase(")" +
                   path + R"(");
var n = db.BaseObjectCount;
try { db.OpenBaseObject("Missing"); WScript.Echo("no error"); }
catch (e) { WScript.Echo("missing " + (e.number >>> 0).toString(16)); }
WScript.Echo("count " + n + " " + db.OpenBaseObject("ORDERS").Name);
core.CloseDataBase(db);
core.ShutDown();
)";
  for (char& c : js)
    if (c == '\\') c = '/';  // JScript strings: no backslash escapes
  EXPECT_EQ(Script(L".js", js.c_str()), "missing 8015e000\ncount 2 Orders\n");
}

TEST_F(ComServer, ScriptClientsDefineFieldsAndWalkRecords) {
  const std::string path = TempDataBasePath();
  // Creates five fields, fills three records and walks them. The wrappers nm, age and the rest
  // stay bound to their fields throughout: SetBlank, AddRecord and NextRecord change the current
  // record beneath them, so the same wrapper reads "Ann" and then "Bob". The walk has no count and
  // ends when NextRecord raises an error.
  const std::string vbs = R"(
Set people = db.CreateBaseObject("People")
Set nm = people.CreateField("Name", 10, 40)
Set age = people.CreateField("Age", 6)
Set born = people.CreateField("Born", 12)
Set score = people.CreateField("Score", 9)
Set active = people.CreateField("Active", 2)
age.Indexed = 1
age.Nullable = 1
WScript.Echo "fields " & people.FieldCount & " " & age.Type & " " & age.Indexed & " " & (people.FieldByIndex(2) Is age)
On Error Resume Next
people.FirstRecord
WScript.Echo "empty " & Hex(Err.Number)
Err.Clear
Set missing = people.FieldByName("Missing")
WScript.Echo "missing " & Hex(Err.Number) & " " & IsEmpty(missing)
Err.Clear
age.Value = Null
WScript.Echo "null " & Hex(Err.Number)
Err.Clear
On Error GoTo 0
names = Array("Ann", "Bob", "Cy")
For i = 0 To 2
  people.SetBlank
  nm.Value = names(i)
  age.Value = 30 + i
  born.Value = DateSerial(1990 + i, 2, 28)
  score.Value = i + 0.5
  active.Value = (i <> 1)
  people.AddRecord
Next
WScript.Echo "records " & people.RecordCount
people.FirstRecord
On Error Resume Next
Do
  d = born.Value
  WScript.Echo people.GetRecID & " " & nm.Value & " " & age.Value & " " & Year(d) & "-" & Month(d) & "-" & Day(d) & " " & score.Value & " " & active.Value & " " & TypeName(active.Value)
  people.NextRecord
Loop While Err.Number = 0
WScript.Echo "end " & Hex(Err.Number)
Err.Clear
On Error GoTo 0
people.GoToRecID 2
age.IsNull = 1
people.UpdateRecord
people.GoToRecID 2
WScript.Echo "isnull " & age.IsNull & " " & nm.ValString
Set retyped = people.ChangeType(score, 6, 0)
WScript.Echo "retyped " & retyped.Name & " " & retyped.Type & " " & (people.FieldByName("score") Is retyped)
On Error Resume Next
n = score.Name
WScript.Echo "old " & Hex(Err.Number)
Err.Clear
On Error GoTo 0
people.DeleteField active
WScript.Echo "deleted " & people.FieldCount
)";
  // With i from 0 to 2, age is 30 + i, score is i + 0.5 and active is false only for i = 1, which
  // gives the rows for Ann, Bob and Cy. FirstRecord on no records fails with 8017C00A, and
  // NextRecord after the third with 8017C00D. ChangeType ends the old wrapper: score.Name fails
  // with 8015E000 while FieldByName("score") gives the new one. Deleting Active takes the count
  // from 5 to 4.
  EXPECT_EQ(ScriptOverNewDataBase(vbs, path),
            "fields 5 6 1 True\n"
            "empty 8017C00A\n"
            "missing 8015E000 True\n"
            "null 8016200A\n"
            "records 3\n"
            "1 Ann 30 1990-2-28 0.5 True Boolean\n"
            "2 Bob 31 1991-2-28 1.5 False Boolean\n"
            "3 Cy 32 1992-2-28 2.5 True Boolean\n"
            "end 8017C00D\n"
            "isnull 1 Bob\n"
            "retyped Score 6 True\n"
            "old 8015E000\n"
            "deleted 4\n");

  // Works on the file the VBScript left: three records, and four fields now that Active is
  // deleted. It then adds a field to a table that already holds records, which the first script
  // did not do.
  std::string js = R"(
function hex(f) {
  try { f(); return "ok"; } catch (e) { return (e.number >>> 0).toString(16); }
}
var core = new ActiveXObject("ComQBX.QCore");
core.Init(8, 0);
var db = core.OpenDataBase(")" +
                   path + R"(");
var people = db.OpenBaseObject("people");
var age = people.FieldByName("AGE");
WScript.Echo("open " + people.RecordCount + " " + people.FieldCount);
people.LastRecord();
WScript.Echo("last " + people.FieldByName("Name").Value + " " + age.Value);
WScript.Echo("next " + hex(function () { people.NextRecord(); }));
WScript.Echo("goto " + hex(function () { people.GoToRecID(9); }));
WScript.Echo("missing " + hex(function () { people.OpenField("nope"); }));
WScript.Echo("index " + hex(function () { people.FieldByIndex(0); }));
var tag = people.CreateField("Tag", 10, 8);
people.SetBlank();
tag.Value = "long text cut";
age.ValString = "-5";
people.AddRecord();
people.LastRecord();
WScript.Echo("added " + people.GetRecID() + " [" + tag.Value + "] " + age.Value + " " + typeof age.Value);
WScript.Echo("method [" + tag.Method + "]");
people.FirstRecord();
people.DeleteRecord();
WScript.Echo("count " + people.RecordCount);
core.CloseDataBase(db);
core.ShutDown();
)";
  for (char& c : js)
    if (c == '\\') c = '/';  // JScript strings: no backslash escapes
  // RecID 9 does not exist and gives 8017c00e, and field indexes start at 1, so index 0 is
  // refused. Tag was created with length 8, so "long text cut" is stored as its first eight
  // characters, "long tex". The text "-5" given through ValString comes back from Value as a
  // number. The added record gets RecID 4, and deleting the first one brings the count from 4 to
  // 3.
  EXPECT_EQ(Script(L".js", js.c_str()),
            "open 3 4\n"
            "last Cy 32\n"
            "next 8017c00d\n"
            "goto 8017c00e\n"
            "missing 8015e000\n"
            "index 8015e000\n"
            "added 4 [long tex] -5 number\n"
            "method []\n"
            "count 3\n");
}

TEST_F(ComServer, ScriptClientsJoinThroughACursor) {
  // The two tables are joined on Cars.Owner = People.Name. The closing calls come after On Error
  // GoTo 0, so if the second CloseCursor failed the script would stop and "closed twice" would be
  // missing from the output.
  const std::string vbs = R"(
Set people = db.CreateBaseObject("People")
Set nm = people.CreateField("Name", 10, 20)
Set age = people.CreateField("Age", 6)
Set cars = db.CreateBaseObject("Cars")
Set model = cars.CreateField("Model", 10, 20)
Set owner = cars.CreateField("Owner", 10, 20)
names = Array("Ann", "Bob", "Cy")
For i = 0 To 2
  people.SetBlank
  nm.Value = names(i)
  age.Value = 30 + 10 * i
  people.AddRecord
Next
models = Array("Audi", "Fiat", "Kia")
owners = Array("Ann", "Cy", "Ann")
For i = 0 To 2
  cars.SetBlank
  model.Value = models(i)
  owner.Value = owners(i)
  cars.AddRecord
Next
Set cur = db.CreateCursor()
cur.ExecuteSQL "SELECT Model, Name, Age FROM Cars, People WHERE Cars.Owner = People.Name ORDER BY Model"
WScript.Echo "rows " & cur.RecordCount & " " & cur.FieldCount & " " & cur.FieldName(2) & " " & (cur.FieldByName("age") Is cur.FieldByIndex(3))
cur.FirstRecord
On Error Resume Next
Do
  WScript.Echo cur.CurrentPosition & " " & cur.Value(1) & " " & cur.ValueN("NAME") & " " & cur.Value(3)
  cur.NextRecord
Loop While Err.Number = 0
WScript.Echo "end " & Hex(Err.Number)
Err.Clear
Set f = cur.FieldByName("Owner")
WScript.Echo "unknown " & Hex(Err.Number) & " " & IsEmpty(f)
Err.Clear
Rem Late-bound without the argument: the default "0" is executed, no SELECT.
cur.ExecuteSQL
WScript.Echo "no argument " & Hex(Err.Number)
Err.Clear
On Error GoTo 0
db.CloseCursor cur
db.CloseCursor cur
WScript.Echo "closed twice"
)";
  // Ages are 30 + 10 * i, so Ann is 30, Bob 40 and Cy 50. Bob owns no car and appears in no row,
  // while Ann owns two and appears twice, in the order of the models. "Owner" is used in the
  // condition but not selected, so FieldByName does not find it. The second CloseCursor succeeds
  // because the cursor is no longer in the database wrapper's list and CQDataBase::CloseCursor
  // then just returns S_OK.
  EXPECT_EQ(ScriptOverNewDataBase(vbs),
            "rows 3 3 Name True\n"
            "1 Audi Ann 30\n"
            "2 Fiat Cy 50\n"
            "3 Kia Ann 30\n"
            "end 8017C00D\n"
            "unknown 8015E000 True\n"
            "no argument 8017C000\n"
            "closed twice\n");
}

// A field retyped or deleted under a cursor that reads it, with a column
// wrapper held and without: the cursor and its columns fail with 8015E000
// until a new statement (never a fault, never an old or empty value), a
// cursor over another field goes on, a new statement reads the field as it
// is now, and the change is there after a reopen.
TEST_F(ComServer, ScriptCursorsOverARetypedOrDeletedFieldFail) {
  // Three cursors differ in what they touch: held selects S and has a column wrapper out, bare
  // uses S only in its condition and has none, and other reads N alone. Retyping S must stop the
  // first two and leave the third running; deleting N later stops other as well. Each step and its
  // Try share one line, so the error number printed is that of the step just done.
  const std::string vbs = R"(
Set t = db.CreateBaseObject("T")
Set s = t.CreateField("S", 10, 10)
Set n = t.CreateField("N", 6)
For i = 1 To 5
  t.SetBlank
  s.Value = "s" & i
  n.Value = i
  t.AddRecord
Next
Set held = db.CreateCursor()
held.ExecuteSQL "SELECT S, N FROM T"
Set col = held.FieldByIndex(1)
Set bare = db.CreateCursor()
bare.ExecuteSQL "SELECT N FROM T WHERE S > 's2'"
bare.GoToRecord 2
Set other = db.CreateCursor()
other.ExecuteSQL "SELECT N FROM T"
Set s2 = t.ChangeType(s, 26, 20)
On Error Resume Next
held.NextRecord : Try "held next"
x = col.Value : Try "held column"
x = held.Value(2) : Try "held value"
x = held.RecordCount : Try "held count"
bare.NextRecord : Try "bare next"
x = bare.ValueN("N") : Try "bare value"
held.Update : Try "held update"
other.NextRecord : Try "other next " & other.Value(1)
held.ExecuteSQL "SELECT S FROM T WHERE S = 's4'" : Try "again " & held.RecordCount & " " & held.FieldCount & " " & held.Value(3)
x = col.Value : Try "old column"
held.NextRecord : Try "again next"
Set c = db.CreateCursor()
c.ExecuteSQL "SELECT N FROM T ORDER BY N"
c.GoToRecord 2
Set cn = c.FieldByIndex(1)
t.DeleteField n : Try "delete"
c.NextRecord : Try "deleted next"
x = cn.Value : Try "deleted column"
x = other.Value(1) : Try "deleted other"
c.ExecuteSQL "SELECT N FROM T" : Try "deleted again"
On Error GoTo 0
core.CloseDataBase db
Set db = core.OpenDataBase(path)
Set t = db.OpenBaseObject("T")
Set c = db.CreateCursor()
c.ExecuteSQL "SELECT S FROM T WHERE S >= 's4'"
WScript.Echo "reopened " & t.FieldCount & " " & t.FieldByIndex(1).Type & " " & c.RecordCount & " " & c.Value(1)
)";
  // other moves from its first row to the second and reads 2, as it does not use S. The new
  // statement on held finds one row, s4, so its NextRecord runs off the end with 8017C00D; col
  // belongs to the former statement and stays dead even though held works again. After N is
  // deleted, a statement naming it fails with 8017C003. The reopened table has one field, of the
  // new type 26, and the rows s4 and s5 meet the last condition.
  EXPECT_EQ(ScriptOverNewDataBase(vbs),
            "held next 8015E000\n"
            "held column 8015E000\n"
            "held value 8015E000\n"
            "held count 8015E000\n"
            "bare next 8015E000\n"
            "bare value 8015E000\n"
            "held update 8015E000\n"
            "other next 2 0\n"
            "again 1 3 s4 0\n"
            "old column 8015E000\n"
            "again next 8017C00D\n"
            "delete 0\n"
            "deleted next 8015E000\n"
            "deleted column 8015E000\n"
            "deleted other 8015E000\n"
            "deleted again 8017C003\n"
            "reopened 1 26 2 s4\n");
}

// SQL a script may write: record-id ranges select their records, a WHERE
// nested deeper than the parser takes is refused (8017D006) however deep,
// while a long flat chain of conditions runs, and GoToRecord 0 names no row.
TEST_F(ComServer, ScriptStatementsAtTheEdges) {
  // The raw string carries the delimiter vbs because the script itself contains a closing
  // parenthesis followed by a quote, in String(depth, ")"), which would end a plain raw string
  // there. Values are read through cur.Value(cur.FieldCount), the last column, so that the
  // expected output does not depend on how many columns a statement binds.
  const std::string vbs = R"vbs(
Set t = db.CreateBaseObject("T")
Set n = t.CreateField("N", 6)
For i = 1 To 5
  t.SetBlank
  n.Value = i * 10
  t.AddRecord
Next
t.GoToRecID 3
t.DeleteRecord
Set cur = db.CreateCursor()
For Each w In Array("RecID > 2", "RecID >= 2", "RecID < 3", "RecID <= 4", _
    "RecID > 0", "RecID < 1", "RecID > 5", "NOT RecID > 2", _
    "RecID > 1 AND RecID < 5", "RecID < 2 OR RecID > 4")
  cur.ExecuteSQL "SELECT N FROM T WHERE " & w & " ORDER BY N"
  line = w & ":"
  For k = 1 To cur.RecordCount
    cur.GoToRecord k
    line = line & " " & cur.Value(cur.FieldCount)
  Next
  WScript.Echo line
Next
On Error Resume Next
For Each depth In Array(200, 201, 10000)
  cur.PrepareSQL "SELECT N FROM T WHERE " & String(depth, "(") & "N = 20" & String(depth, ")")
  WScript.Echo "( " & depth & " " & Hex(Err.Number)
  Err.Clear
  cur.PrepareSQL "SELECT N FROM T WHERE " & Replace(Space(depth), " ", "NOT ") & "N = 20"
  WScript.Echo "NOT " & depth & " " & Hex(Err.Number)
  Err.Clear
Next
flat = "N > 0"
Do While Len(flat) < 65000
  flat = flat & " AND N <> 30"
Loop
cur.ExecuteSQL "SELECT N FROM T WHERE " & flat
WScript.Echo "flat " & Hex(Err.Number) & " " & cur.RecordCount
Err.Clear
cur.GoToRecord 0
WScript.Echo "row 0 " & Hex(Err.Number) & " " & cur.CurrentPosition
Err.Clear
cur.GoToRecord cur.RecordCount + 1
WScript.Echo "past " & Hex(Err.Number) & " " & cur.CurrentPosition
Err.Clear
cur.GoToRecord 2
WScript.Echo "row 2 " & Hex(Err.Number) & " " & cur.Value(cur.FieldCount)
On Error GoTo 0
)vbs";
  // N is ten times the RecID, and record 3 is deleted, so RecIDs 1, 2, 4 and 5 hold 10, 20, 40 and
  // 50; RecID > 2 therefore gives 40 50. Nesting is accepted at a depth of 200 and refused at 201,
  // for parentheses and for NOT alike. The flat condition starts with 5 characters and grows by 12
  // until it passes 65000, which takes 5417 additions, and still selects all 4 records. Rows 0 and
  // 5 are refused with the position at 0, after which row 2 can still be reached.
  EXPECT_EQ(ScriptOverNewDataBase(vbs),
            "RecID > 2: 40 50\n"
            "RecID >= 2: 20 40 50\n"
            "RecID < 3: 10 20\n"
            "RecID <= 4: 10 20 40\n"
            "RecID > 0: 10 20 40 50\n"
            "RecID < 1:\n"
            "RecID > 5:\n"
            "NOT RecID > 2: 10 20\n"
            "RecID > 1 AND RecID < 5: 20 40\n"
            "RecID < 2 OR RecID > 4: 10 50\n"
            "( 200 0\nNOT 200 0\n"
            "( 201 8017D006\nNOT 201 8017D006\n"
            "( 10000 8017D006\nNOT 10000 8017D006\n"
            "flat 0 4\n"
            "row 0 8017C00E 0\n"
            "past 8017C00E 0\n"
            "row 2 0 20\n");
}

// Open is for the server's own use: a script calling it passes the address
// of a temporary of its own, which is refused (8015E000) on every wrapper,
// open or never opened, and leaves an open wrapper working.
TEST_F(ComServer, ScriptOpenOfWhatIsNoKernelObjectIsRefused) {
  // The numbers passed do not matter: for a BYTE* parameter the call hands over the address of a
  // temporary, so 0 does not arrive as a null pointer, which Open would accept. On the open
  // wrappers the text given to Try reads a value after the refused Open, which shows that the
  // wrapper kept its old binding.
  const std::string vbs = R"(
Set bo = db.CreateBaseObject("T")
Set f = bo.CreateField("N", 6)
bo.SetBlank
f.Value = 7
bo.AddRecord
Set cur = db.CreateCursor()
cur.ExecuteSQL "SELECT N FROM T"
On Error Resume Next
db.Open 0 : Try "db " & db.BaseObjectCount
bo.Open 0 : Try "bo " & bo.RecordCount
f.Open 0 : Try "f " & f.Value
cur.Open 0 : Try "cur " & cur.Value(1)
db.Open 12345 : Try "db 12345"
For Each name In Array("QDataBase", "QBaseObject", "QField", "QCursor")
  Set w = CreateObject("ComQBX." & name)
  w.Open 0 : Try name
  w.Open 1 : Try name
  If name = "QCursor" Then x = w.RecordCount Else x = w.Name
  Try name & " then"
Next
On Error GoTo 0
)";
  // In a line such as "db 1 8015E000" the 1 is a successful read made after the refusal, and the
  // code is still that of Open, because a success does not clear Err. Each class created by
  // CreateObject gives three failures: Open with 0, Open with 1, and then a member of a wrapper
  // that is still bound to nothing.
  EXPECT_EQ(ScriptOverNewDataBase(vbs),
            "db 1 8015E000\nbo 1 8015E000\nf 7 8015E000\ncur 7 8015E000\n"
            "db 12345 8015E000\n"
            "QDataBase 8015E000\nQDataBase 8015E000\nQDataBase then 8015E000\n"
            "QBaseObject 8015E000\nQBaseObject 8015E000\n"
            "QBaseObject then 8015E000\n"
            "QField 8015E000\nQField 8015E000\nQField then 8015E000\n"
            "QCursor 8015E000\nQCursor 8015E000\nQCursor then 8015E000\n");
}

// The kernel is shared: ShutDown, DestroyCache or DestroyStaticMembers of
// a second core closes and flushes the first core's database, whose
// wrappers then fail; the first core starts again, closes the stale
// wrapper without harm, and the records are there after a reopen.
TEST_F(ComServer, AnotherCoresShutDownClosesTheDatabasesOfEveryCore) {
  const std::string path = TempDataBasePath();
  // Round runs once for each way of stopping the kernel, with k passed as records: 0 creates the
  // file, 1 and 2 open the one the earlier round left. The Dim of line has to stand at script
  // level, because both Try and Round write to it and an undeclared variable would be local to
  // each Sub. Round ends with both cores shut down, so the next round starts from a stopped
  // kernel.
  std::string vbs = R"(
path = ")" + path + R"("
Sub Try(what)
  line = line & " " & what & "=" & Hex(Err.Number)
  Err.Clear
End Sub
Sub Round(stopper, records)
  line = stopper & ":"
  Set a = CreateObject("ComQBX.QCore")
  a.Init 8, 0
  If records = 0 Then
    Set db = a.CreateDataBase(path, 4096, 1)
    Set people = db.CreateBaseObject("People")
    Set nm = people.CreateField("Name", 10, 20)
  Else
    Set db = a.OpenDataBase(path)
    Set people = db.OpenBaseObject("People")
    Set nm = people.FieldByName("Name")
  End If
  For i = 1 To 25
    people.SetBlank
    nm.Value = stopper & i
    people.AddRecord
  Next
  Set cur = db.CreateCursor()
  cur.ExecuteSQL "SELECT Name FROM People"
  Set col = cur.FieldByIndex(1)
  Set b = CreateObject("ComQBX.QCore")
  b.Init 8, 0
  Select Case stopper
    Case "ShutDown": b.ShutDown
    Case "DestroyCache": b.DestroyCache
    Case "DestroyStaticMembers": b.DestroyStaticMembers
  End Select
  On Error Resume Next
  n = db.BaseObjectCount : Try "db"
  n = people.RecordCount : Try "bo"
  n = nm.Value : Try "field"
  n = cur.RecordCount : Try "cursor"
  n = col.Value : Try "column"
  people.AddRecord : Try "add"
  db.Flush : Try "flush"
  ' Without a cache no database opens.
  If stopper = "ShutDown" Then Set x = a.OpenDataBase(path) : Try "open"
  a.Init 8, 0 : Try "init"
  db.CloseCursor cur : Try "closecursor"
  a.CloseDataBase db : Try "close"
  a.CloseDataBase db : Try "again"
  Set db = a.OpenDataBase(path) : Try "reopen"
  line = line & " records " & db.OpenBaseObject("People").RecordCount
  a.CloseDataBase db : Try "closed"
  b.ShutDown : Try "b"
  a.ShutDown : Try "a"
  WScript.Echo line
End Sub
Dim line, stoppers
stoppers = Array("ShutDown", "DestroyCache", "DestroyStaticMembers")
For k = 0 To 2
  Round stoppers(k), k
Next
)";
  // What each wrapper of the first core answers once the second has stopped the kernel. It is the
  // same for all three ways of stopping, so it is written once; the writing calls, add and flush,
  // have to fail like the reading ones.
  const std::string failing =
      " db=8015E000 bo=8015E000 field=8015E000 cursor=8015E000"
      " column=8015E000 add=8015E000 flush=8015E000";
  // The recovery after the first core's new Init. Closing the stale cursor and closing the stale
  // database twice all give 0, and the file can be opened again.
  const std::string closing =
      " init=0 closecursor=0 close=0 again=0 reopen=0 records ";
  // Each round adds 25 records to the same file, hence 25, 50 and 75. No Flush succeeded before
  // the stop, so the full counts show that the stopping core wrote the records back, and the
  // failed AddRecord after it added none. Only the ShutDown round tries to open a database before
  // Init, which without a cache gives 8015E006.
  EXPECT_EQ(Script(L".vbs", vbs.c_str()),
            "ShutDown:" + failing + " open=8015E006" + closing +
                "25 closed=0 b=0 a=0\n" + "DestroyCache:" + failing + closing +
                "50 closed=0 b=0 a=0\n" + "DestroyStaticMembers:" + failing +
                closing + "75 closed=0 b=0 a=0\n");
}

// Every member a script can reach, on every wrapper of a database that
// another core's ShutDown closed, with a new cache made since: none
// reaches the closed database, and the records are there after a reopen.
// The script echoes the members that do not fail with 8015E000.
TEST_F(ComServer, EveryWrapperMemberAfterAnotherCoresShutDownFailsCleanly) {
  const std::string path = TempDataBasePath();
  // The calls run in this order on one set of wrappers. Those that delete or close come last, so
  // that the members before them meet wrappers that are stale only because of the ShutDown and not
  // because an earlier call in the sweep closed them. A new scriptable member of the database,
  // base object or cursor class needs an entry here to be covered.
  const char* const calls[] = {"n = db.SchemaVersion",
                               "db.SchemaVersion = 3",
                               "n = db.Name",
                               "n = db.BaseObjectCount",
                               "db.Flush",
                               "Set x = db.CreateBaseObject(\"Q\")",
                               "Set x = db.BaseObjectByNum(1)",
                               "Set x = db.BaseObjectByName(\"People\")",
                               "Set x = db.OpenBaseObject(\"People\")",
                               "Set x = db.CreateCursor()",
                               "n = bo.Name",
                               "bo.Name = \"Z\"",
                               "n = bo.FieldCount",
                               "n = bo.RecordCount",
                               "Set x = bo.FieldByIndex(1)",
                               "Set x = bo.FieldByName(\"Name\")",
                               "bo.SetBlank",
                               "bo.AddRecord",
                               "bo.UpdateRecord",
                               "bo.DeleteRecord",
                               "bo.DeleteAllRecords",
                               "bo.FirstRecord",
                               "bo.LastRecord",
                               "bo.NextRecord",
                               "bo.PrevRecord",
                               "bo.Flush",
                               "n = bo.GetRecID",
                               "bo.GoToRecID 1",
                               "Set x = bo.CreateField(\"Z\", 6)",
                               "Set x = bo.ChangeType(fld, 6, 0)",
                               "Set x = bo.OpenField(\"Name\")",
                               "n = cur.RecordCount",
                               "n = cur.FieldCount",
                               "n = cur.CurrentPosition",
                               "cur.CurrentPosition = 1",
                               "n = cur.ReadOnly",
                               "cur.FirstRecord",
                               "cur.LastRecord",
                               "cur.PrevRecord",
                               "cur.NextRecord",
                               "cur.ExportText text, vbTab, vbLf",
                               "cur.ImportText text, vbTab, vbLf",
                               "cur.SetBlank",
                               "cur.Add",
                               "cur.Delete",
                               "cur.Update",
                               "cur.DeleteAll",
                               "n = cur.Value(1)",
                               "cur.Value(1) = \"v\"",
                               "n = cur.ValueN(\"Name\")",
                               "cur.ValueN(\"Name\") = \"v\"",
                               "cur.PrepareSQL \"SELECT Name FROM People\"",
                               "cur.ExecuteSQL \"SELECT Name FROM People\"",
                               "n = cur.FieldName(1)",
                               "cur.GoToRecord 1",
                               "Set x = cur.FieldByName(\"Name\")",
                               "Set x = cur.FieldByIndex(1)",
                               "bo.DeleteField fld",
                               "bo.CloseField fld",
                               "bo.Close",
                               "db.DeleteBaseObject bo",
                               "db.CloseBaseObject bo",
                               "cur.Close",
                               "db.CloseCursor cur",
                               "db.Close"};
  // Of a base object's field (fld) and of a cursor's column (col).
  const char* const fieldCalls[] = {
      "n = F.Name",      "F.Name = \"Z\"",  "n = F.Type",
      "n = F.Indexed",   "F.Indexed = 1",   "n = F.Unique",
      "F.Unique = 1",    "n = F.Nullable",  "F.Nullable = 1",
      "n = F.IsNull",    "F.IsNull = 1",    "n = F.Value",
      "F.Value = \"v\"", "n = F.ValString", "F.ValString = \"v\"",
      "n = F.Method",    "F.Method = \"\"", "F.Close"};
  std::string sweep;
  // Appends one call and a Check that names it. The quotes are doubled, as VBScript strings
  // require: n = cur.ValueN("Name") is run as written and reported as "n = cur.ValueN(""Name"")",
  // which prints in its original form.
  auto add = [&](std::string call) {
    std::string quoted;
    for (char c : call)
      quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    sweep += call + "\nCheck \"" + quoted + "\"\n";
  };
  for (const char* call : calls) add(call);
  for (const char* field : {"fld", "col"}) {
    // Taken by value, since the text is changed below for each of the two wrappers while the table
    // has to keep its placeholder.
    for (std::string call : fieldCalls) {
      // Puts the script's variable in place of the F, so "F.Type" becomes "fld.Type" in the first
      // pass and "col.Type" in the second. Only the first occurrence is replaced, so an entry may
      // hold the placeholder only once.
      call.replace(call.find("F."), 2, std::string(field) + ".");
      add(call);
    }
  }
  // Check stays silent for 8015E000 and echoes anything else, a success included, so the output
  // lists just the exceptions. The record count is read after the whole sweep from a fresh opening
  // of the file: had one of the writing or deleting calls reached the table, it could differ from
  // the single record added at the start.
  std::string vbs = R"(
Sub Check(what)
  If Err.Number <> &H8015E000 Then WScript.Echo what & ": " & Hex(Err.Number)
  Err.Clear
End Sub
Set a = CreateObject("ComQBX.QCore")
a.Init 8, 0
Set db = a.CreateDataBase(")" +
                    path + R"(", 4096, 1)
Set bo = db.CreateBaseObject("People")
Set fld = bo.CreateField("Name", 10, 20)
bo.SetBlank
fld.Value = "Ann"
bo.AddRecord
Set cur = db.CreateCursor()
cur.ExecuteSQL "SELECT Name FROM People"
Set col = cur.FieldByIndex(1)
Set b = CreateObject("ComQBX.QCore")
b.Init 8, 0
b.ShutDown
b.Init 8, 0
text = ")" + path + R"(.txt"
On Error Resume Next
)" + sweep + R"(
On Error GoTo 0
a.CloseDataBase db
Set db = a.OpenDataBase(")" +
                    path + R"(")
WScript.Echo "records " & db.OpenBaseObject("People").RecordCount
a.CloseDataBase db
a.ShutDown
)";
  // Closing what is closed already succeeds and does nothing.
  EXPECT_EQ(Script(L".vbs", vbs.c_str()),
            "bo.CloseField fld: 0\nbo.Close: 0\ndb.CloseBaseObject bo: 0\n"
            "cur.Close: 0\ndb.CloseCursor cur: 0\ndb.Close: 0\nfld.Close: 0\n"
            "col.Close: 0\nrecords 1\n");
}

// Wrappers released in any order after another core's ShutDown and Init:
// the core that made the database goes first (over a new cache), then the
// database and its children one after the other, each failing cleanly
// until its last reference goes.
TEST_F(ComServer, WrappersOutliveTheirCoreAndAnotherCoresShutDown) {
  const std::string path = TempDataBasePath();
  // The second core shuts down and starts again before any wrapper is released, so each release
  // below happens while a new cache is in place. The database wrapper goes before its children: it
  // gives back its lists' references, and people, nm and cur live on by the script's own. After
  // each release a surviving wrapper is called once, to show that it fails with 8015E000 and does
  // not reach for its deleted kernel object.
  std::string vbs = R"(
Set a = CreateObject("ComQBX.QCore")
a.Init 8, 0
Set db = a.CreateDataBase(")" +
                    path + R"(", 4096, 1)
Set people = db.CreateBaseObject("People")
Set nm = people.CreateField("Name", 10, 20)
people.SetBlank
nm.Value = "Ann"
people.AddRecord
Set cur = db.CreateCursor()
Set b = CreateObject("ComQBX.QCore")
b.Init 8, 0
b.ShutDown
b.Init 8, 0
Set a = Nothing
On Error Resume Next
n = people.RecordCount
WScript.Echo "base object " & Hex(Err.Number)
Err.Clear
Set db = Nothing
n = nm.Name
WScript.Echo "field " & Hex(Err.Number)
Err.Clear
Set people = Nothing
cur.ExecuteSQL "SELECT Name FROM People"
WScript.Echo "cursor " & Hex(Err.Number)
Err.Clear
Set cur = Nothing
Set nm = Nothing
Set db = b.OpenDataBase(")" +
                    path + R"(")
WScript.Echo "records " & db.OpenBaseObject("People").RecordCount
b.CloseDataBase db
Set b = Nothing
Set db = Nothing
WScript.Echo "done " & Hex(Err.Number)
)";
  // On Error Resume Next stays on to the end, so a failure in any of the last releases or in the
  // reopen would show as a number other than 0 after "done". The one record shows that the file
  // survived both the foreign ShutDown and the late releases.
  EXPECT_EQ(Script(L".vbs", vbs.c_str()),
            "base object 8015E000\nfield 8015E000\n"
            "cursor 8015E000\nrecords 1\ndone 0\n");
}

// Lengths that no String or VarChar can have (also a VarChar whose page no
// block of the cache holds), and empty names, are refused with the server's
// failure and add nothing; 0 in ChangeType asks for the default length of
// 20.
TEST_F(ComServer, SchemaInputNoFieldCanHoldIsRefused) {
  // Each pair in the array is a type and a length. The field name adds 10 to the length, so that
  // -5 gives the name S10_5 without a minus sign, and the longest accepted type 26 field is
  // S26_12806, the name used further down. f is set to Nothing before each attempt because a
  // failing Set keeps the old value, and the field of an earlier success would otherwise be taken
  // for a new one.
  const std::string vbs = R"(
Set t = db.CreateBaseObject("T")
Set kept = t.CreateField("Kept", 10, 8)
On Error Resume Next
For Each c In Array(Array(10, -5), Array(10, 0), Array(10, 65536), _
    Array(26, -1), Array(26, 0), Array(26, 12797), Array(266, -5), _
    Array(10, 1), Array(10, 65535), Array(26, 12796))
  Set f = Nothing
  Set f = t.CreateField("S" & c(0) & "_" & (c(1) + 10), c(0), c(1))
  WScript.Echo c(0) & " " & c(1) & ": " & Hex(Err.Number) & " " & t.FieldCount & " " & (f Is Nothing)
  Err.Clear
Next
Set v = t.FieldByName("S26_12806")
v.Value = String(12796, "w")
t.AddRecord
t.FirstRecord
WScript.Echo "longest " & Hex(Err.Number) & " " & Len(v.Value)
Err.Clear
Set x = db.CreateBaseObject("")
WScript.Echo "empty object " & Hex(Err.Number) & " " & db.BaseObjectCount
Err.Clear
Set x = t.CreateField("", 6)
WScript.Echo "empty field " & Hex(Err.Number) & " " & t.FieldCount
Err.Clear
t.Name = ""
WScript.Echo "rename object " & Hex(Err.Number) & " " & t.Name
Err.Clear
kept.Name = ""
WScript.Echo "rename field " & Hex(Err.Number) & " " & kept.Name
Err.Clear
Set x = t.ChangeType(kept, 10, -5)
WScript.Echo "change -5 " & Hex(Err.Number) & " " & kept.Name & " " & t.FieldCount
Err.Clear
Set x = t.ChangeType(kept, 26, 70000)
WScript.Echo "change 70000 " & Hex(Err.Number) & " " & kept.Type
Err.Clear
Set x = t.ChangeType(kept, 26, 20000)
WScript.Echo "change 20000 " & Hex(Err.Number) & " " & kept.Type
Err.Clear
On Error GoTo 0
Set x = t.ChangeType(kept, 26, 0)
x.Value = String(30, "v")
WScript.Echo "change 0 " & x.Type & " " & Len(x.Value)
core.CloseDataBase db
Set db = core.OpenDataBase(path)
Set t = db.OpenBaseObject("T")
WScript.Echo "reopened " & t.FieldCount & " " & t.FieldByIndex(1).Name
)";
  // Kept alone makes the count 1, and only the last three pairs raise it, to 4. The accepted
  // limits are 65535 for type 10 and 12796 for type 26; one more is refused in each case, and a
  // value of the full 12796 characters is read back whole. A refused rename or ChangeType leaves
  // the old name, type and wrapper in use, which is why kept can still be read after each. With
  // length 0 the default of 20 applies, so the 30 characters stored come back as 20.
  EXPECT_EQ(ScriptOverNewDataBase(vbs),
            "10 -5: 8015E000 1 True\n"
            "10 0: 8015E000 1 True\n"
            "10 65536: 8015E000 1 True\n"
            "26 -1: 8015E000 1 True\n"
            "26 0: 8015E000 1 True\n"
            "26 12797: 8015E000 1 True\n"
            "266 -5: 8015E000 1 True\n"
            "10 1: 0 2 False\n"
            "10 65535: 0 3 False\n"
            "26 12796: 0 4 False\n"
            "longest 0 12796\n"
            "empty object 8015E000 1\n"
            "empty field 8015E000 4\n"
            "rename object 8015E000 T\n"
            "rename field 8015E000 Kept\n"
            "change -5 8015E000 Kept 4\n"
            "change 70000 8015E000 10\n"
            "change 20000 8015E000 10\n"
            "change 0 26 20\n"
            "reopened 4 Kept\n");
}

}  // namespace
