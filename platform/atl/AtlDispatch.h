// IDispatch over a dual interface, from the registered type library: the
// type information of the interface is loaded by LIBID and version on the
// first dispatch call (LoadRegTypeLib) and kept until the module ends, so
// the dispatch half fails while the library is not registered and the
// vtable half works regardless. Invoke calls the vtable through
// ITypeInfo::Invoke, which also fills in parameters' default values.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <atomic>

#include "platform/atl/AtlModule.h"

// One interface's type information, loaded once per process.
class CComTypeInfoHolder {
 public:
  CComTypeInfoHolder(const GUID* libid, const IID* iid, WORD major, WORD minor)
      : libid_(libid), iid_(iid), major_(major), minor_(minor) {}
  CComTypeInfoHolder(const CComTypeInfoHolder&) = delete;
  CComTypeInfoHolder& operator=(const CComTypeInfoHolder&) = delete;

  // The type information with one reference for the caller.
  HRESULT GetTI(ITypeInfo** info);
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, DISPID* ids);
  HRESULT Invoke(IDispatch* self, DISPID id, REFIID riid, WORD flags,
                 DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                 UINT* argErr);

 private:
  const GUID* libid_;
  const IID* iid_;
  WORD major_;
  WORD minor_;
  // Owned by the module once stored (released by CComModule::Term).
  std::atomic<ITypeInfo*> info_{nullptr};
};

template <class I, const IID* piid, const GUID* plibid, WORD major = 1,
          WORD minor = 0>
class IDispatchImpl : public I {
 public:
  STDMETHOD(GetTypeInfoCount)(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  STDMETHOD(GetTypeInfo)(UINT index, LCID, ITypeInfo** info) override {
    if (info == nullptr) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    return holder_.GetTI(info);
  }
  STDMETHOD(GetIDsOfNames)
  (REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return holder_.GetIDsOfNames(riid, names, count, ids);
  }
  STDMETHOD(Invoke)
  (DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
   VARIANT* result, EXCEPINFO* excep, UINT* argErr) override {
    return holder_.Invoke(static_cast<I*>(this), id, riid, flags, params,
                          result, excep, argErr);
  }

 private:
  static inline CComTypeInfoHolder holder_{plibid, piid, major, minor};
};
