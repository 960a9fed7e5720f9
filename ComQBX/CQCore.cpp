#include "ComQBX/CQCore.h"

#include "ComQBX/MethodFrame.h"
#include "qbx/foundation/FBL_Cache.h"

namespace {

// The cache size is given in megabytes and made in bytes in 32 bits:
// 1 to 4095 fit.
constexpr LONG kMaxCacheMegabytes = 4095;

}  // namespace

STDMETHODIMP CQCore::AllocCache(LONG mSize) {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    if (mSize < 1 || mSize > kMaxCacheMegabytes) return kQ_Failure;
    FBL_CreateCache(static_cast<uint32_t>(mSize) << 20);
    // A cache that could not be made is a failure, not a later crash.
    return gFBL_Cache != nullptr ? S_OK : kQ_Failure;
  });
}

STDMETHODIMP CQCore::CreateDataBase(BSTR InFile, LONG InSizeOfCluster,
                                    LONG InMode, IQDataBase** pVal) {
  if (pVal != nullptr) *pVal = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP CQCore::OpenDataBase(BSTR InFile, IQDataBase** pVal) {
  if (pVal != nullptr) *pVal = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP CQCore::InitStaticMembers() { return E_NOTIMPL; }

STDMETHODIMP CQCore::DestroyCache() {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    m_DataBases.Clear();
    FBL_DestroyCache();
    return S_OK;
  });
}

STDMETHODIMP CQCore::DestroyStaticMembers() { return E_NOTIMPL; }

STDMETHODIMP CQCore::CloseDataBase(IQDataBase* pVal) {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    return E_NOTIMPL;
  });
}

STDMETHODIMP CQCore::Init(LONG mSize, LONG mVer) {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    HRESULT hr = static_cast<IQCore*>(this)->InitStaticMembers();
    if (hr != S_OK) RaiseHResult(hr);
    hr = static_cast<IQCore*>(this)->AllocCache(mSize);
    if (hr != S_OK) RaiseHResult(hr);
    return S_OK;
  });
}

STDMETHODIMP CQCore::ShutDown() {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    HRESULT hr = static_cast<IQCore*>(this)->DestroyCache();
    if (hr != S_OK) RaiseHResult(hr);
    hr = static_cast<IQCore*>(this)->DestroyStaticMembers();
    if (hr != S_OK) RaiseHResult(hr);
    return S_OK;
  });
}
