/*
 * Hands out class factories, runs registration and holds references that Term gives back. Init has
 * to come first: it stores the map and creates the critical section that AddTypeInfo enters.
 * GetClassObject fills the factory slots of the map without a lock, by an atomic exchange, while
 * registration walks the same map and then handles the type library. Term empties both caches and
 * drops the map, after which GetClassObject finds no class.
 */
#include "platform/atl/AtlModule.h"

#include <string>

#include "platform/atl/AtlCom.h"
#include "platform/atl/AtlRegistrar.h"

namespace {

constexpr int kMaxTypeInfos = 32;

// Full path of the module's file, or an empty string on failure, with the reason left in
// GetLastError for the callers.
std::wstring ModulePath(HINSTANCE instance) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(instance, path.data(), path.size());
    if (n == 0) return std::wstring();
    // A result equal to the buffer size means the path was cut off, so the buffer doubles, from
    // 260 to 520 characters and on, until the result is smaller.
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

CComModule& AtlModule() {
  static CComModule module;
  return module;
}

void CComModule::Init(CObjectMapEntry* map, HINSTANCE instance,
                      const GUID* libid) {
  map_ = map;
  instance_ = instance;
  libid_ = libid;
  // The flag keeps a repeated Init from initializing a live critical section again.
  if (!infoLockMade_) {
    InitializeCriticalSection(&infoLock_);
    infoLockMade_ = true;
  }
}

void CComModule::Term() {
  if (map_ != nullptr) {
    for (CObjectMapEntry* e = map_; e->clsid != nullptr; ++e) {
      if (IClassFactory* f = e->factory.exchange(nullptr)) f->Release();
    }
  }
  if (infoLockMade_) {
    EnterCriticalSection(&infoLock_);
    for (int i = 0; i < infoCount_; ++i) infos_[i]->Release();
    delete[] infos_;
    infos_ = nullptr;
    infoCount_ = 0;
    LeaveCriticalSection(&infoLock_);
    DeleteCriticalSection(&infoLock_);
    infoLockMade_ = false;
  }
  map_ = nullptr;
}

void CComModule::AddTypeInfo(ITypeInfo* info) {
  EnterCriticalSection(&infoLock_);
  if (infos_ == nullptr) infos_ = new ITypeInfo*[kMaxTypeInfos];
  if (infoCount_ < kMaxTypeInfos) {
    info->AddRef();
    infos_[infoCount_++] = info;
  }
  LeaveCriticalSection(&infoLock_);
}

HRESULT CComModule::GetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (map_ == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
  for (CObjectMapEntry* e = map_; e->clsid != nullptr; ++e) {
    if (!IsEqualCLSID(rclsid, *e->clsid)) continue;
    IClassFactory* factory = e->factory.load();
    if (factory == nullptr) {
      auto* made = new (std::nothrow) CComClassFactory(e->createInstance);
      if (made == nullptr) return E_OUTOFMEMORY;
      // This reference belongs to the cache slot; QueryInterface below gives the caller one of its
      // own.
      made->AddRef();
      IClassFactory* expected = nullptr;
      // Two threads may both make one; the loser's is dropped.
      if (e->factory.compare_exchange_strong(expected, made)) {
        factory = made;
      } else {
        made->Release();
        factory = expected;
      }
    }
    return factory->QueryInterface(riid, ppv);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CComModule::RegisterServer() {
  for (CObjectMapEntry* e = map_; e != nullptr && e->clsid != nullptr; ++e) {
    // A failure ends the walk and undoes nothing: entries before it stay registered.
    HRESULT hr = e->updateRegistry(TRUE);
    if (FAILED(hr)) return hr;
  }
  return RegisterTypeLib(true);
}

HRESULT CComModule::UnregisterServer() {
  for (CObjectMapEntry* e = map_; e != nullptr && e->clsid != nullptr; ++e) {
    HRESULT hr = e->updateRegistry(FALSE);
    if (FAILED(hr)) return hr;
  }
  return RegisterTypeLib(false);
}

HRESULT CComModule::UpdateRegistryFromResource(UINT id, BOOL doRegister) {
  std::wstring path = ModulePath(instance_);
  if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
  CRegistrar registrar;
  registrar.AddReplacement(L"MODULE", path);
  return doRegister ? registrar.ResourceRegister(instance_, id, L"REGISTRY")
                    : registrar.ResourceUnregister(instance_, id, L"REGISTRY");
}

HRESULT CComModule::RegisterTypeLib(bool doRegister) {
  std::wstring path = ModulePath(instance_);
  if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
  ITypeLib* lib = nullptr;
  // The library's own file: LoadTypeLibEx finds resource TYPELIB 1 in it.
  HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &lib);
  if (FAILED(hr)) return hr;
  if (doRegister) {
    // The :: picks the OLE function, which the member of the same name hides here.
    hr = ::RegisterTypeLib(lib, path.data(), nullptr);
  } else {
    TLIBATTR* attr = nullptr;
    // The library's own attributes name what to unregister; libid_ is not consulted.
    hr = lib->GetLibAttr(&attr);
    if (SUCCEEDED(hr)) {
      hr = UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum,
                             attr->lcid, attr->syskind);
      lib->ReleaseTLibAttr(attr);
    }
  }
  lib->Release();
  return hr;
}
