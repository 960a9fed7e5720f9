#include "ComQBX/CQCore.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ComQBX/CQDataBase.h"
#include "ComQBX/ComStrings.h"
#include "ComQBX/MethodFrame.h"
#include "qbx/api/QBX_DataBase.h"
#include "qbx/foundation/FBL_Cache.h"

namespace {

// The cache size is given in megabytes and made in bytes in 32 bits:
// 1 to 4095 fit.
constexpr LONG kMaxCacheMegabytes = 4095;

// Every core object of the process, and the lock under which the cores'
// lists of databases change: the cache and the kernel are shared, so the
// ShutDown of one core stops them under the databases of all.
std::recursive_mutex& CoresLock() {
  static std::recursive_mutex lock;
  return lock;
}

std::vector<CQCore*>& Cores() {
  static std::vector<CQCore*> cores;
  return cores;
}

}  // namespace

CQCore::CQCore() {
  std::lock_guard<std::recursive_mutex> hold(CoresLock());
  Cores().push_back(this);
}

CQCore::~CQCore() {
  std::lock_guard<std::recursive_mutex> hold(CoresLock());
  Cores().erase(std::find(Cores().begin(), Cores().end(), this));
  // The databases this object owns would otherwise stay open, unflushed
  // and unreachable; released by a stream that a value is crossing, it
  // closes them once the transfer no longer needs them.
  auto owned = std::make_shared<DataBaseList>();
  owned->Swap(m_DataBases);
  WhenNoStreamTransfer([owned] {
    MethodFrame(kMapIntegers, [&]() -> HRESULT {
      std::lock_guard<std::recursive_mutex> hold(CoresLock());
      CloseAll(*owned);
      return S_OK;
    });
  });
}

void CQCore::CloseAll(DataBaseList& list) {
  while (!list.Pairs().empty()) CloseListed(list, list.Pairs().front().com);
}

void CQCore::CloseEveryDataBase() {
  std::lock_guard<std::recursive_mutex> hold(CoresLock());
  for (CQCore* core : Cores()) CloseAll(core->m_DataBases);
}

STDMETHODIMP CQCore::AllocCache(LONG mSize) {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    if (mSize < 1 || mSize > kMaxCacheMegabytes) return kQ_Failure;
    FBL_CreateCache(static_cast<uint32_t>(mSize) << 20);
    // A cache that could not be made is a failure, not a later crash.
    return gFBL_Cache != nullptr ? S_OK : kQ_Failure;
  });
}

HRESULT CQCore::HandOutDataBase(
    IntegerPolicy policy, IQDataBase** pVal,
    const std::function<IQDataBase*()>& listed,
    const std::function<void(QBX_DataBase*)>& start) {
  if (pVal == nullptr) return kQ_Failure;
  *pVal = nullptr;
  std::unique_ptr<QBX_DataBase> db;
  IQDataBase* created = nullptr;
  HRESULT hr = MethodFrame(policy, [&]() -> HRESULT {
    IQDataBase* wrapper = listed ? listed() : nullptr;
    if (wrapper == nullptr) {
      db.reset(new QBX_DataBase);
      start(db.get());
      HRESULT c =
          CoCreateInstance(CLSID_QDataBase, nullptr, CLSCTX_SERVER,
                           IID_IQDataBase, reinterpret_cast<void**>(&created));
      if (FAILED(c)) RaiseHResult(c);
      // In-process and registered "Both": COM hands back our own object.
      static_cast<CQDataBase*>(created)->Bind(db.get());
      std::lock_guard<std::recursive_mutex> hold(CoresLock());
      m_DataBases.Add(created, db.get());
      db.release();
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
  }
  return hr;
}

STDMETHODIMP CQCore::CreateDataBase(BSTR InFile, LONG InSizeOfCluster,
                                    LONG InMode, IQDataBase** pVal) {
  return HandOutDataBase(kMapIntegers, pVal, nullptr, [&](QBX_DataBase* db) {
    db->Create(AnsiOf(InFile).c_str(), static_cast<uint32_t>(InSizeOfCluster),
               static_cast<uint32_t>(InMode));
  });
}

STDMETHODIMP CQCore::OpenDataBase(BSTR InFile, IQDataBase** pVal) {
  std::string path;
  return HandOutDataBase(
      kPassIntegers, pVal,
      [&]() -> IQDataBase* {
        path = AnsiOf(InFile);
        QBX_DataBase* open = QBX_DataBase::FindOpen(path.c_str());
        std::lock_guard<std::recursive_mutex> hold(CoresLock());
        return open ? m_DataBases.ComOf(open) : nullptr;
      },
      [&](QBX_DataBase* db) { db->Open(path.c_str()); });
}

STDMETHODIMP CQCore::InitStaticMembers() {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    QBX_InitStaticMembers();
    return S_OK;
  });
}

HRESULT CQCore::CloseListed(DataBaseList& list, IQDataBase* wrapper) {
  QBX_DataBase* db = list.KernelOf(wrapper);
  // Closed even when its write-back failed: the failure is answered after.
  const HRESULT hr = wrapper->Close();
  if (db != nullptr) wrapper->Open(nullptr);
  if (list.Remove(wrapper) == 0) wrapper->Release();
  delete db;
  return hr;
}

STDMETHODIMP CQCore::DestroyCache() {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    // Databases still open would be left over a destroyed cache, whichever
    // core opened them: close and delete them first, as CloseDataBase does.
    CloseEveryDataBase();
    FBL_DestroyCache();
    return S_OK;
  });
}

STDMETHODIMP CQCore::DestroyStaticMembers() {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    // Nor may a database outlive the kernel it runs on.
    CloseEveryDataBase();
    QBX_DestroyStaticMembers();
    return S_OK;
  });
}

STDMETHODIMP CQCore::CloseDataBase(IQDataBase* pVal) {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    std::lock_guard<std::recursive_mutex> hold(CoresLock());
    return CloseListed(m_DataBases, pVal);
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
