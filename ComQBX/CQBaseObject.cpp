#include "ComQBX/CQBaseObject.h"

#include "ComQBX/CLiveKernel.h"
#include "ComQBX/CQField.h"
#include "ComQBX/ComStrings.h"
#include "ComQBX/MethodFrame.h"
#include "qbx/api/QBX_BaseObject.h"
#include "qbx/api/QBX_DataBase.h"
#include "qbx/api/QBX_Field.h"
#include "qbx/tables/BF_VarChar.h"

namespace {

// String and VarChar fields hold at most a 16-bit number of characters and
// at least one: a length outside would be cut to another one silently. A
// VarChar's page must also fit in a block of the cache, else the field
// could hold no value.
bool IsStringType(uint8_t type) {
  return type == kTypeString || type == kTypeVarChar;
}
bool IsStringLength(uint8_t type, LONG length) {
  return length >= 1 && length <= 0xFFFF &&
         (type != kTypeVarChar ||
          BF_VarChar::LengthFitsCache(static_cast<uint32_t>(length)));
}

QBX_BaseObject* Need(QBX_BaseObject* bo) {
  if (bo == nullptr) throw kQ_Failure;
  return bo;
}

void Check(bool moved, HRESULT_T code) {
  if (!moved) throw code;
}

// A target given by a client is used only when it is a base object of
// the same database: any other number would be followed as a pointer.
bool IsBaseObjectOf(QBX_DataBase* db, uintptr_t p) {
  if (db == nullptr) return false;
  const uint32_t n = db->GetBaseObjectCount();
  for (uint32_t i = 1; i <= n; ++i)
    if (reinterpret_cast<uintptr_t>(db->BaseObjectByNum(i)) == p) return true;
  return false;
}

}  // namespace

CQBaseObject::~CQBaseObject() {
  m_Fields.ReleaseAll();
}

STDMETHODIMP CQBaseObject::get_Name(BSTR* pVal) {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    *pVal = nullptr;
    QBX_BaseObject* k = Kernel();
    if (k == nullptr) return kQ_Failure;
    *pVal = BstrOf(k->GetName());
    return S_OK;
  });
}

STDMETHODIMP CQBaseObject::put_Name(BSTR a) {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    QBX_BaseObject* k = Need(Kernel());
    k->SetName(NewNameOf(a).c_str());
    return S_OK;
  });
}

STDMETHODIMP CQBaseObject::get_FieldCount(LONG* pVal) {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    *pVal = Need(Kernel())->GetFieldCount(0);
    return S_OK;
  });
}

STDMETHODIMP CQBaseObject::get_RecordCount(LONG* pVal) {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    *pVal = static_cast<LONG>(Need(Kernel())->GetRecordCount());
    return S_OK;
  });
}

void CQBaseObject::WrapperOf(QBX_Field* k, IQField** pVal) {
  IQField* wrapper = m_Fields.ComOf(k);
  if (wrapper == nullptr) {
    CQField* created = CQField::CreateListed(m_Fields, k);
    created->BindLives(life_, binding_, fieldLives_->Of(m_pBaseObject, k));
    wrapper = created;
  }
  wrapper->AddRef();
  *pVal = wrapper;
}

void CQBaseObject::EndField(QBX_Field* k) {
  fieldLives_->End(m_pBaseObject, k);
}

HRESULT CQBaseObject::RetireField(QBX_Field* k, IQField* wrapper) {
  EndField(k);
  wrapper->Open(nullptr);
  return static_cast<IQBaseObject*>(this)->CloseField(wrapper);
}

STDMETHODIMP CQBaseObject::FieldByIndex(LONG Index, IQField** pField) {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    if (pField == nullptr) return kQ_Failure;
    *pField = nullptr;
    QBX_Field* k =
        Need(Kernel())->FieldByIndex(static_cast<uint16_t>(Index & 0xFFFF));
    if (k == nullptr) return kQ_Failure;
    WrapperOf(k, pField);
    return S_OK;
  });
}

STDMETHODIMP CQBaseObject::FieldByName(BSTR Name, IQField** pField) {
  return static_cast<IQBaseObject*>(this)->OpenField(Name, pField);
}

STDMETHODIMP CQBaseObject::SetBlank() {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    Need(Kernel())->SetBlank();
    return S_OK;
  });
}

STDMETHODIMP CQBaseObject::AddRecord() {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    Need(Kernel())->AddRecord();
    return S_OK;
  });
}

STDMETHODIMP CQBaseObject::UpdateRecord() {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    Need(Kernel())->UpdateRecord();
    return S_OK;
  });
}

STDMETHODIMP CQBaseObject::DeleteRecord() {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    Need(Kernel())->DeleteRecord();
    return S_OK;
  });
}

STDMETHODIMP CQBaseObject::DeleteAllRecords() {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    Need(Kernel())->DeleteAllRecords();
    return S_OK;
  });
}

STDMETHODIMP CQBaseObject::FirstRecord() {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    Check(Need(Kernel())->FirstRecord(), kQ_NoFirstRecord);
    return S_OK;
  });
}

STDMETHODIMP CQBaseObject::LastRecord() {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    Check(Need(Kernel())->LastRecord(), kQ_NoLastRecord);
    return S_OK;
  });
}

STDMETHODIMP CQBaseObject::NextRecord() {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    Check(Need(Kernel())->NextRecord(), kQ_NoNextRecord);
    return S_OK;
  });
}

STDMETHODIMP CQBaseObject::PrevRecord() {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    Check(Need(Kernel())->PrevRecord(), kQ_NoPrevRecord);
    return S_OK;
  });
}

STDMETHODIMP CQBaseObject::Flush() {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    Need(Kernel())->Flush();
    return S_OK;
  });
}

STDMETHODIMP CQBaseObject::GetRecID(LONG* ID) {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    if (ID == nullptr) return kQ_Failure;
    *ID = static_cast<LONG>(Need(Kernel())->GetRecID());
    return S_OK;
  });
}

STDMETHODIMP CQBaseObject::GoToRecID(LONG RecID) {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    Check(Need(Kernel())->GoToRecID(static_cast<uint32_t>(RecID)),
          kQ_NoSuchRecord);
    return S_OK;
  });
}

STDMETHODIMP CQBaseObject::CreateField(BSTR Name, int Type, LONG Param1,
                                       LONG Param2, BSTR inMethod,
                                       IQField** pVal) {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    *pVal = nullptr;
    QBX_BaseObject* bo = Need(Kernel());
    std::string name = NewNameOf(Name);
    std::string method;
    const bool hasMethod = inMethod != nullptr && SysStringLen(inMethod) > 0;
    if (hasMethod) method = AnsiOf(inMethod);
    const auto type = static_cast<uint8_t>(Type & 0xFF);
    const auto p1 = static_cast<uintptr_t>(static_cast<ULONG>(Param1));
    if (type == kTypeObjectPtr && !IsBaseObjectOf(bo->GetDataBase(), p1))
      return kQ_Failure;
    if (IsStringType(type) && !IsStringLength(type, Param1)) return kQ_Failure;
    QBX_Field* k =
        bo->CreateField(name.c_str(), type, p1, static_cast<uint32_t>(Param2),
                        hasMethod ? method.c_str() : nullptr);
    // Null when the name is taken: the existing field is not handed out
    // as if it were new.
    if (k == nullptr) return kQ_Failure;
    WrapperOf(k, pVal);
    return S_OK;
  });
}

STDMETHODIMP CQBaseObject::DeleteField(IQField* pField) {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    QBX_BaseObject* bo = Need(Kernel());
    QBX_Field* k = m_Fields.KernelOf(pField);
    if (k == nullptr) return kQ_Failure;
    try {
      bo->DeleteField(k);
    } catch (...) {
      // Refused before the field went: everything stays. Failed after it
      // went (saving the schema): its wrappers must not reach it.
      if (!bo->HoldsField(k)) {
        RetireField(k, pField);
      }
      throw;
    }
    HRESULT hr = RetireField(k, pField);
    if (FAILED(hr)) RaiseHResult(hr);
    return S_OK;
  });
}

STDMETHODIMP CQBaseObject::ChangeType(IQField* pField, int NewType, LONG Param,
                                      IQField** pVal) {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    *pVal = nullptr;
    QBX_BaseObject* bo = Need(Kernel());
    QBX_Field* k = m_Fields.KernelOf(pField);
    if (k == nullptr) return kQ_Failure;
    const auto type = static_cast<uint8_t>(NewType & 0xFF);
    // 0 asks for the default length here.
    if (IsStringType(type) && Param != 0 && !IsStringLength(type, Param))
      return kQ_Failure;
    QBX_Field* changed = nullptr;
    try {
      changed = bo->ChangeType(k, type, static_cast<uint32_t>(Param));
    } catch (...) {
      // Refused before the old field went: everything stays.
      if (bo->HoldsField(k)) throw;
      RetireField(k, pField);
      throw;
    }
    // The old field is deleted: its wrapper is closed and fails from now
    // on, and the new field gets a wrapper of its own.
    RetireField(k, pField);
    if (changed == nullptr) return kQ_Failure;
    WrapperOf(changed, pVal);
    return S_OK;
  });
}

STDMETHODIMP CQBaseObject::Open(BYTE* pBO) {
  auto* bo = reinterpret_cast<QBX_BaseObject*>(pBO);
  // Only a base object of one of the server's databases.
  if (bo != nullptr && !IsLiveBaseObject(bo)) return kQ_Failure;
  Bind(bo);
  return S_OK;
}

void CQBaseObject::Bind(QBX_BaseObject* bo) {
  if (bo != m_pBaseObject) {
    // The fields of the former object are not ours to reach any more.
    binding_.End();
    m_Fields.ReleaseAll();
    if (bo != nullptr) binding_ = CKernelLife::Make();
  }
  m_pBaseObject = bo;
}

STDMETHODIMP CQBaseObject::Close() {
  // The handed-out wrappers stay with whoever holds them and keep working.
  m_Fields.ReleaseAll();
  return S_OK;
}

STDMETHODIMP CQBaseObject::OpenField(BSTR FName, IQField** pVal) {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    *pVal = nullptr;
    std::string name = AnsiOf(FName);
    QBX_Field* k = Need(Kernel())->FieldByName(name.c_str());
    // No wrapper on nothing: an unknown name is a failure.
    if (k == nullptr) return kQ_Failure;
    WrapperOf(k, pVal);
    return S_OK;
  });
}

STDMETHODIMP CQBaseObject::CloseField(IQField* pVal) {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    pVal->Close();
    if (m_Fields.Remove(pVal) == 0) pVal->Release();
    return S_OK;
  });
}
