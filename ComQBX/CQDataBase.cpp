#include "ComQBX/CQDataBase.h"

#include "ComQBX/CLiveKernel.h"
#include "ComQBX/CQBaseObject.h"
#include "ComQBX/CQCursor.h"
#include "ComQBX/ComStrings.h"
#include "ComQBX/MethodFrame.h"
#include "qbx/api/QBX_BaseObject.h"
#include "qbx/api/QBX_Cursor.h"
#include "qbx/api/QBX_DataBase.h"

namespace {

QBX_DataBase* Need(QBX_DataBase* db) {
  if (db == nullptr) throw kQ_Failure;
  return db;
}

}  // namespace

CQDataBase::~CQDataBase() {
  m_BaseObjects.ReleaseAll();
  m_Cursors.ReleaseAll();
}

STDMETHODIMP CQDataBase::get_SchemaVersion(int* pVal) {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    *pVal = Need(m_pDataBase)->GetSchemaVersion();
    return S_OK;
  });
}

STDMETHODIMP CQDataBase::put_SchemaVersion(int version) {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    Need(m_pDataBase)->SetSchemaVersion(static_cast<uint16_t>(version));
    return S_OK;
  });
}

STDMETHODIMP CQDataBase::Open(BYTE* pDB) {
  auto* db = reinterpret_cast<QBX_DataBase*>(pDB);
  // Only the server's own databases: anything else would be followed.
  if (db != nullptr && !IsLiveDataBase(db)) return kQ_Failure;
  Bind(db);
  return S_OK;
}

void CQDataBase::Bind(QBX_DataBase* db) {
  if (db != m_pDataBase) {
    life_.End();
    if (db != nullptr) life_ = CKernelLife::Make();
  }
  m_pDataBase = db;
}

STDMETHODIMP CQDataBase::Close() {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    // The handed-out wrappers stay with whoever holds them; the lists'
    // references go, so that nothing keeps the module loaded for good.
    m_BaseObjects.ReleaseAll();
    m_Cursors.ReleaseAll();
    // Closing what is closed (CloseDataBase, or the ShutDown of any core,
    // opened the wrapper on null) succeeds, as the other Close members do.
    QBX_DataBase* db = m_pDataBase;
    if (db == nullptr) return S_OK;
    // A failed write-back still closes the database: the wrapper is done
    // with it as after a close that wrote everything, and the caller hears
    // of the failure.
    try {
      db->Close();
    } catch (...) {
      if (db->GetOpenCount() == 0) life_.End();
      throw;
    }
    // At 0 the database closed its files and deleted its cursors.
    if (db->GetOpenCount() == 0) life_.End();
    return S_OK;
  });
}

STDMETHODIMP CQDataBase::get_Name(BSTR* pVal) {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    *pVal = nullptr;
    *pVal = BstrOf(Need(m_pDataBase)->GetName());
    return S_OK;
  });
}

STDMETHODIMP CQDataBase::get_BaseObjectCount(LONG* pVal) {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    *pVal = static_cast<LONG>(Need(m_pDataBase)->GetBaseObjectCount());
    return S_OK;
  });
}

STDMETHODIMP CQDataBase::Flush() {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    Need(m_pDataBase)->Flush();
    return S_OK;
  });
}

STDMETHODIMP CQDataBase::CreateBaseObject(BSTR InName, IQBaseObject** pVal) {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    *pVal = nullptr;
    std::string name = NewNameOf(InName);
    Need(m_pDataBase)->CreateBaseObject(name.c_str());
    HRESULT hr = static_cast<IQDataBase*>(this)->OpenBaseObject(InName, pVal);
    if (FAILED(hr)) RaiseHResult(hr);
    return S_OK;
  });
}

STDMETHODIMP CQDataBase::DeleteBaseObject(IQBaseObject* pVal) {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    QBX_DataBase* db = Need(m_pDataBase);
    QBX_BaseObject* k = m_BaseObjects.KernelOf(pVal);
    if (k == nullptr) return kQ_Failure;
    db->DeleteBaseObject(k);
    if (!db->IsReadOnly()) {
      // Every field wrapper of the object fails from now on, whichever of
      // its base-object wrappers handed it out (k only names the entry).
      fieldLives_->EndAll(k);
      pVal->Open(nullptr);
    }
    HRESULT hr = static_cast<IQDataBase*>(this)->CloseBaseObject(pVal);
    if (FAILED(hr)) RaiseHResult(hr);
    return S_OK;
  });
}

STDMETHODIMP CQDataBase::BaseObjectByNum(int Index, IQBaseObject** pVal) {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    *pVal = nullptr;
    QBX_DataBase* db = Need(m_pDataBase);
    QBX_BaseObject* k =
        Index < 1 ? nullptr : db->BaseObjectByNum(static_cast<uint32_t>(Index));
    if (k != nullptr) *pVal = m_BaseObjects.ComOf(k);
    if (*pVal != nullptr) (*pVal)->AddRef();
    return S_OK;
  });
}

STDMETHODIMP CQDataBase::BaseObjectByName(BSTR Name, IQBaseObject** pVal) {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    *pVal = nullptr;
    std::string name = AnsiOf(Name);
    QBX_BaseObject* k = Need(m_pDataBase)->BaseObjectByName(name.c_str());
    if (k != nullptr) *pVal = m_BaseObjects.ComOf(k);
    if (*pVal != nullptr) (*pVal)->AddRef();
    return S_OK;
  });
}

STDMETHODIMP CQDataBase::OpenBaseObject(BSTR InName, IQBaseObject** pVal) {
  if (pVal == nullptr) return kQ_Failure;
  *pVal = nullptr;
  IQBaseObject* created = nullptr;
  HRESULT hr = MethodFrame(kPassIntegers, [&]() -> HRESULT {
    std::string name = AnsiOf(InName);
    QBX_BaseObject* k = Need(m_pDataBase)->BaseObjectByName(name.c_str());
    // No wrapper on nothing: an unknown name is a failure.
    if (k == nullptr) return kQ_Failure;
    IQBaseObject* wrapper = m_BaseObjects.ComOf(k);
    if (wrapper == nullptr) {
      HRESULT c = CoCreateInstance(CLSID_QBaseObject, nullptr, CLSCTX_SERVER,
                                   IID_IQBaseObject,
                                   reinterpret_cast<void**>(&created));
      if (FAILED(c)) RaiseHResult(c);
      m_BaseObjects.Add(created, k);
      // In-process and registered "Both", so COM hands back our own
      // object, never a proxy.
      static_cast<CQBaseObject*>(created)->Bind(k);
      static_cast<CQBaseObject*>(created)->BindLife(life_, fieldLives_);
      wrapper = created;
    }
    wrapper->AddRef();
    *pVal = wrapper;
    return S_OK;
  });
  if (FAILED(hr)) {
    if (created != nullptr) created->Release();
    *pVal = nullptr;
  }
  return hr;
}

STDMETHODIMP CQDataBase::CloseBaseObject(IQBaseObject* pVal) {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    pVal->Close();
    if (m_BaseObjects.Remove(pVal) == 0) pVal->Release();
    return S_OK;
  });
}

STDMETHODIMP CQDataBase::CreateCursor(IQCursor** pCur) {
  if (pCur == nullptr) return kQ_Failure;
  *pCur = nullptr;
  IQCursor* created = nullptr;
  QBX_Cursor* k = nullptr;
  HRESULT hr = MethodFrame(kMapIntegers, [&]() -> HRESULT {
    QBX_DataBase* db = Need(m_pDataBase);
    // A closed database has ended the life its cursors' wrappers would
    // share, and would delete the cursor under the new wrapper.
    if (db->GetOpenCount() == 0 || db->GetOpenCount() == 0xFFFF)
      return kQ_Failure;
    k = new QBX_Cursor(db);
    HRESULT c =
        CoCreateInstance(CLSID_QCursor, nullptr, CLSCTX_SERVER, IID_IQCursor,
                         reinterpret_cast<void**>(&created));
    if (FAILED(c)) RaiseHResult(c);
    m_Cursors.Add(created, k);
    // In-process and registered "Both": COM hands back our own object.
    static_cast<CQCursor*>(created)->Bind(k);
    static_cast<CQCursor*>(created)->BindLife(life_);
    created->AddRef();
    *pCur = created;
    return S_OK;
  });
  if (FAILED(hr)) {
    if (created != nullptr) {
      created->Open(nullptr);
      created->Release();
    }
    delete k;
    *pCur = nullptr;
  }
  return hr;
}

STDMETHODIMP CQDataBase::CloseCursor(IQCursor* pC) {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    if (pC == nullptr) return kQ_Failure;
    QBX_Cursor* k = m_Cursors.KernelOf(pC);
    pC->Close();
    // Only a cursor this wrapper made and still lists is its to delete; one
    // closed before, or another database's, is closed and left alone.
    if (k == nullptr) return S_OK;
    pC->Open(nullptr);
    m_Cursors.Remove(pC);
    pC->Release();
    delete k;
    return S_OK;
  });
}
