// The server's object model: the object root with its reference count,
// the QueryInterface table, the coclass base, the standard object wrapper
// that keeps the module locked for its lifetime, and the class factory.
//
// A class T derives from CComObjectRoot, from CComCoClass<T, &CLSID_x> and
// from its interfaces, and lists what QueryInterface answers in
//   static const CInterfaceEntry* GetEntries();
// (a table ended by an entry with a null IID; IUnknown is answered through
// the first entry). Instances exist only as CComObject<T>, made by
// CComCoClass<T>::CreateInstance; none is aggregatable.
//
// Reference counts and the module's lock count change atomically: the
// server is registered with the threading model "Both", so COM may call
// one object from several threads at once.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <atomic>
#include <cstdint>
#include <new>

#include "platform/atl/AtlModule.h"

struct CInterfaceEntry {
  const IID* iid;
  intptr_t offset;  // of the interface's vtable pointer within T
};

// The offset of interface I within class T, for CInterfaceEntry.
template <class T, class I>
intptr_t InterfaceOffset() {
  // Any non-null address serves: only the difference is used.
  T* const probe = reinterpret_cast<T*>(0x1000);
  return reinterpret_cast<intptr_t>(static_cast<I*>(probe)) - 0x1000;
}

class CComObjectRoot {
 public:
  CComObjectRoot() = default;
  CComObjectRoot(const CComObjectRoot&) = delete;
  CComObjectRoot& operator=(const CComObjectRoot&) = delete;

  ULONG InternalAddRef() { return ++refs_; }
  ULONG InternalRelease() { return --refs_; }

  // Looks riid up in the table; IID_IUnknown gives the first entry.
  static HRESULT InternalQueryInterface(void* self,
                                        const CInterfaceEntry* entries,
                                        REFIID riid, void** ppv);

 private:
  std::atomic<ULONG> refs_{0};
};

// The standard object wrapper: the most derived class of every object.
template <class T>
class CComObject final : public T {
 public:
  CComObject() { AtlModule().Lock(); }
  ~CComObject() { AtlModule().Unlock(); }

  STDMETHOD_(ULONG, AddRef)() override { return this->InternalAddRef(); }
  STDMETHOD_(ULONG, Release)() override {
    ULONG n = this->InternalRelease();
    if (n == 0) delete this;
    return n;
  }
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    return CComObjectRoot::InternalQueryInterface(this, T::GetEntries(), riid,
                                                  ppv);
  }
};

template <class T, const CLSID* pclsid>
class CComCoClass {
 public:
  static const CLSID& GetObjectCLSID() { return *pclsid; }

  // A new object queried for riid; the caller gets the one reference.
  static HRESULT CreateInstance(REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    auto* object = new (std::nothrow) CComObject<T>;
    if (object == nullptr) return E_OUTOFMEMORY;
    object->AddRef();
    HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
  }
};

// The class factory of one map entry; creation goes through the entry's
// instance creator. It does not hold the module: the module keeps it.
class CComClassFactory final : public IClassFactory {
 public:
  explicit CComClassFactory(CreateInstanceFunc create) : create_(create) {}
  CComClassFactory(const CComClassFactory&) = delete;
  CComClassFactory& operator=(const CComClassFactory&) = delete;

  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
  STDMETHOD_(ULONG, AddRef)() override { return ++refs_; }
  STDMETHOD_(ULONG, Release)() override;
  STDMETHOD(CreateInstance)(IUnknown* outer, REFIID riid, void** ppv) override;
  STDMETHOD(LockServer)(BOOL lock) override;

 private:
  CreateInstanceFunc create_;
  std::atomic<ULONG> refs_{0};
};
