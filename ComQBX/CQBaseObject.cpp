#include "ComQBX/CQBaseObject.h"

#include "ComQBX/ComStrings.h"
#include "ComQBX/MethodFrame.h"
#include "qbx/api/QBX_BaseObject.h"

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
  return E_NOTIMPL;
}

STDMETHODIMP CQBaseObject::get_FieldCount(LONG* pVal) {
  return E_NOTIMPL;
}

STDMETHODIMP CQBaseObject::get_RecordCount(LONG* pVal) {
  return E_NOTIMPL;
}

STDMETHODIMP CQBaseObject::FieldByIndex(LONG Index, IQField** pField) {
  return E_NOTIMPL;
}

STDMETHODIMP CQBaseObject::FieldByName(BSTR Name, IQField** pField) {
  return E_NOTIMPL;
}

STDMETHODIMP CQBaseObject::SetBlank() {
  return E_NOTIMPL;
}

STDMETHODIMP CQBaseObject::AddRecord() {
  return E_NOTIMPL;
}

STDMETHODIMP CQBaseObject::UpdateRecord() {
  return E_NOTIMPL;
}

STDMETHODIMP CQBaseObject::DeleteRecord() {
  return E_NOTIMPL;
}

STDMETHODIMP CQBaseObject::DeleteAllRecords() {
  return E_NOTIMPL;
}

STDMETHODIMP CQBaseObject::FirstRecord() {
  return E_NOTIMPL;
}

STDMETHODIMP CQBaseObject::LastRecord() {
  return E_NOTIMPL;
}

STDMETHODIMP CQBaseObject::NextRecord() {
  return E_NOTIMPL;
}

STDMETHODIMP CQBaseObject::PrevRecord() {
  return E_NOTIMPL;
}

STDMETHODIMP CQBaseObject::Flush() {
  return E_NOTIMPL;
}

STDMETHODIMP CQBaseObject::GetRecID(LONG* ID) {
  return E_NOTIMPL;
}

STDMETHODIMP CQBaseObject::GoToRecID(LONG RecID) {
  return E_NOTIMPL;
}

STDMETHODIMP CQBaseObject::CreateField(BSTR Name, int Type, LONG Param1,
                                       LONG Param2, BSTR inMethod,
                                       IQField** pVal) {
  return E_NOTIMPL;
}

STDMETHODIMP CQBaseObject::DeleteField(IQField* pField) {
  return E_NOTIMPL;
}

STDMETHODIMP CQBaseObject::ChangeType(IQField* pField, int NewType, LONG Param,
                                      IQField** pVal) {
  return E_NOTIMPL;
}

STDMETHODIMP CQBaseObject::Open(BYTE* pBO) {
  m_pBaseObject = reinterpret_cast<QBX_BaseObject*>(pBO);
  return S_OK;
}

STDMETHODIMP CQBaseObject::Close() {
  return S_OK;
}

STDMETHODIMP CQBaseObject::OpenField(BSTR FName, IQField** pVal) {
  return E_NOTIMPL;
}

STDMETHODIMP CQBaseObject::CloseField(IQField* pVal) {
  return E_NOTIMPL;
}
