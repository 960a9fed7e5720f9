#include "ComQBX/CQCore.h"

#include "ComQBX/ComStrings.h"
#include "ComQBX/MethodFrame.h"
#include "qbx/api/QBX_DataBase.h"
#include "qbx/foundation/FBL_Cache.h"

namespace {

// The cache size is given in megabytes and made in bytes in 32 bits:
// 1 to 4095 fit.
constexpr LONG kMaxCacheMegabytes = 4095;

}  // namespace

CQCore::~CQCore() {
  // The databases this object owns would otherwise stay open, unflushed
  // and unreachable.
  MethodFrame(kMapIntegers, [&]() -> HRESULT {
    while (!m_DataBases.Pairs().empty())
      CloseListed(m_DataBases.Pairs().front().com);
    return S_OK;
  });
}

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
  if (pVal == nullptr) return kQ_Failure;
  *pVal = nullptr;
  QBX_DataBase* db = nullptr;
  IQDataBase* created = nullptr;
  HRESULT hr = MethodFrame(kMapIntegers, [&]() -> HRESULT {
    std::string path = AnsiOf(InFile);
    db = new QBX_DataBase;
    db->Create(path.c_str(), static_cast<uint32_t>(InSizeOfCluster),
               static_cast<uint32_t>(InMode));
    IQDataBase* wrapper = m_DataBases.ComOf(db);
    if (wrapper == nullptr) {
      HRESULT c =
          CoCreateInstance(CLSID_QDataBase, nullptr, CLSCTX_SERVER,
                           IID_IQDataBase, reinterpret_cast<void**>(&created));
      if (FAILED(c)) RaiseHResult(c);
      created->Open(reinterpret_cast<BYTE*>(db));
      m_DataBases.Add(created, db);
      wrapper = created;
    }
    wrapper->AddRef();
    *pVal = wrapper;
    return S_OK;
  });
  if (FAILED(hr)) {
    if (created != nullptr) {
      created->Open(nullptr);
      created->Release();
    }
    *pVal = nullptr;
    delete db;
  }
  return hr;
}

STDMETHODIMP CQCore::OpenDataBase(BSTR InFile, IQDataBase** pVal) {
  if (pVal == nullptr) return kQ_Failure;
  *pVal = nullptr;
  QBX_DataBase* db = nullptr;
  IQDataBase* created = nullptr;
  HRESULT hr = MethodFrame(kPassIntegers, [&]() -> HRESULT {
    std::string path = AnsiOf(InFile);
    IQDataBase* wrapper = nullptr;
    if (QBX_DataBase* open = QBX_DataBase::FindOpen(path.c_str()))
      wrapper = m_DataBases.ComOf(open);
    if (wrapper == nullptr) {
      db = new QBX_DataBase;
      HRESULT c =
          CoCreateInstance(CLSID_QDataBase, nullptr, CLSCTX_SERVER,
                           IID_IQDataBase, reinterpret_cast<void**>(&created));
      if (FAILED(c)) RaiseHResult(c);
      db->Open(path.c_str());
      created->Open(reinterpret_cast<BYTE*>(db));
      m_DataBases.Add(created, db);
      wrapper = created;
    }
    wrapper->AddRef();
    *pVal = wrapper;
    return S_OK;
  });
  if (FAILED(hr)) {
    if (created != nullptr) {
      created->Open(nullptr);
      created->Release();
    }
    *pVal = nullptr;
    delete db;
  }
  return hr;
}

STDMETHODIMP CQCore::InitStaticMembers() {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    QBX_InitStaticMembers();
    return S_OK;
  });
}

void CQCore::CloseListed(IQDataBase* wrapper) {
  QBX_DataBase* db = m_DataBases.KernelOf(wrapper);
  wrapper->Close();
  if (db != nullptr) wrapper->Open(nullptr);
  if (m_DataBases.Remove(wrapper) == 0) wrapper->Release();
  delete db;
}

STDMETHODIMP CQCore::DestroyCache() {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    // Databases still open would be left over a destroyed cache: close
    // and delete them first, as CloseDataBase does.
    while (!m_DataBases.Pairs().empty())
      CloseListed(m_DataBases.Pairs().front().com);
    m_DataBases.Clear();
    FBL_DestroyCache();
    return S_OK;
  });
}

STDMETHODIMP CQCore::DestroyStaticMembers() {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    QBX_DestroyStaticMembers();
    return S_OK;
  });
}

STDMETHODIMP CQCore::CloseDataBase(IQDataBase* pVal) {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    CloseListed(pVal);
    return S_OK;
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
