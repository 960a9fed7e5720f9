/*
 * Answers interface queries from an object's entry table and implements the class factory, which
 * passes creation on to the function it was built with. A successful query takes a reference for
 * the caller; a failed one leaves a non-null out pointer null.
 */
#include "platform/atl/AtlCom.h"

HRESULT CComObjectRoot::InternalQueryInterface(void* self,
                                               const CInterfaceEntry* entries,
                                               REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  for (const CInterfaceEntry* e = entries; e->iid != nullptr; ++e) {
    // IUnknown resolves to the first entry, so repeated queries on one object give the same
    // pointer, as COM identity requires.
    if (IsEqualIID(riid, *e->iid) ||
        (e == entries && IsEqualIID(riid, IID_IUnknown))) {
      auto* unknown =
          reinterpret_cast<IUnknown*>(static_cast<char*>(self) + e->offset);
      unknown->AddRef();
      *ppv = unknown;
      return S_OK;
    }
  }
  return E_NOINTERFACE;
}

STDMETHODIMP CComClassFactory::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
    AddRef();
    *ppv = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CComClassFactory::Release() {
  // Keep the result in a local: after delete this, refs_ no longer exists.
  ULONG n = --refs_;
  if (n == 0) delete this;
  return n;
}

STDMETHODIMP CComClassFactory::CreateInstance(IUnknown* outer, REFIID riid,
                                              void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  return create_(riid, ppv);
}

STDMETHODIMP CComClassFactory::LockServer(BOOL lock) {
  if (lock)
    AtlModule().Lock();
  else
    AtlModule().Unlock();
  return S_OK;
}
