// The module object of an in-process COM server: its object map (one
// entry per creatable class, visited in map order by registration), its
// lock count, the cached class factories and the registration of the
// classes' registry scripts and of the type library.
//
// Init takes the map, which the server keeps alive until Term; Term
// releases the cached class factories and type information. The lock
// count and the factory cache may be used from any thread.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <atomic>

using CreateInstanceFunc = HRESULT (*)(REFIID riid, void** ppv);
using UpdateRegistryFunc = HRESULT (*)(BOOL doRegister);

struct CObjectMapEntry {
  const CLSID* clsid;
  UpdateRegistryFunc updateRegistry;
  CreateInstanceFunc createInstance;
  // The cached class factory: made on the first request, kept until Term.
  std::atomic<IClassFactory*> factory;
};

class CComModule {
 public:
  CComModule() = default;
  CComModule(const CComModule&) = delete;
  CComModule& operator=(const CComModule&) = delete;

  // map ends with an entry whose clsid is null.
  void Init(CObjectMapEntry* map, HINSTANCE instance, const GUID* libid);
  void Term();

  LONG Lock() { return ++locks_; }
  LONG Unlock() { return --locks_; }
  LONG GetLockCount() const { return locks_; }

  HINSTANCE GetModuleInstance() const { return instance_; }
  const GUID* GetTypeLibId() const { return libid_; }

  // CLASS_E_CLASSNOTAVAILABLE when no entry has rclsid.
  HRESULT GetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
  // Every entry's registry script in map order, then the type library;
  // the first failure is returned.
  HRESULT RegisterServer();
  HRESULT UnregisterServer();
  // Runs the script resource "REGISTRY" id, with %MODULE% standing for
  // the module's full path.
  HRESULT UpdateRegistryFromResource(UINT id, BOOL doRegister);

  // Type information cached by the dispatch implementations; released by
  // Term. Thread-safe.
  void AddTypeInfo(ITypeInfo* info);

 private:
  HRESULT RegisterTypeLib(bool doRegister);

  CObjectMapEntry* map_ = nullptr;
  HINSTANCE instance_ = nullptr;
  const GUID* libid_ = nullptr;
  std::atomic<LONG> locks_{0};
  CRITICAL_SECTION infoLock_;
  bool infoLockMade_ = false;
  ITypeInfo** infos_ = nullptr;
  int infoCount_ = 0;
};

// The process's one module object.
CComModule& AtlModule();
