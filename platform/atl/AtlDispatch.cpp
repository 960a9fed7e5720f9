/*
 * Resolves member names and runs calls for the IDispatchImpl classes. GetIDsOfNames and Invoke
 * both refuse a riid other than IID_NULL, borrow the type information from GetTI, pass the work to
 * it and then release their reference.
 */
#include "platform/atl/AtlDispatch.h"

HRESULT CComTypeInfoHolder::GetTI(ITypeInfo** info) {
  *info = nullptr;
  ITypeInfo* held = info_.load();
  if (held == nullptr) {
    ITypeLib* lib = nullptr;
    HRESULT hr = LoadRegTypeLib(*libid_, major_, minor_, 0, &lib);
    // A failure stores nothing, so the next call tries to load again.
    if (FAILED(hr)) return hr;
    ITypeInfo* loaded = nullptr;
    hr = lib->GetTypeInfoOfGuid(*iid_, &loaded);
    lib->Release();
    if (FAILED(hr)) return hr;
    // Two threads may load at once. The exchange stores a pointer only over null; the loser finds
    // the winner's pointer in expected and drops its own copy.
    ITypeInfo* expected = nullptr;
    if (info_.compare_exchange_strong(expected, loaded)) {
      AtlModule().AddTypeInfo(loaded);
      loaded->Release();  // the module's reference keeps it
      held = loaded;
    } else {
      loaded->Release();
      held = expected;
    }
  }
  held->AddRef();
  *info = held;
  return S_OK;
}

HRESULT CComTypeInfoHolder::GetIDsOfNames(REFIID riid, LPOLESTR* names,
                                          UINT count, DISPID* ids) {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  ITypeInfo* info = nullptr;
  HRESULT hr = GetTI(&info);
  if (FAILED(hr)) return hr;
  hr = info->GetIDsOfNames(names, count, ids);
  info->Release();
  return hr;
}

HRESULT CComTypeInfoHolder::Invoke(IDispatch* self, DISPID id, REFIID riid,
                                   WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* excep,
                                   UINT* argErr) {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  ITypeInfo* info = nullptr;
  HRESULT hr = GetTI(&info);
  if (FAILED(hr)) return hr;
  hr = info->Invoke(self, id, flags, params, result, excep, argErr);
  info->Release();
  return hr;
}
