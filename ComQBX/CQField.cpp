#include "ComQBX/CQField.h"

STDMETHODIMP CQField::Open(BYTE* pField) {
  m_pField = reinterpret_cast<QBX_Field*>(pField);
  return S_OK;
}

STDMETHODIMP CQField::Close() {
  return S_OK;
}

STDMETHODIMP CQField::get_Name(BSTR* pVal) {
  return E_NOTIMPL;
}

STDMETHODIMP CQField::put_Name(BSTR a) {
  return E_NOTIMPL;
}

STDMETHODIMP CQField::get_Type(LONG* pVal) {
  return E_NOTIMPL;
}

STDMETHODIMP CQField::get_Indexed(LONG* pVal) {
  return E_NOTIMPL;
}

STDMETHODIMP CQField::put_Indexed(LONG a) {
  return E_NOTIMPL;
}

STDMETHODIMP CQField::get_Unique(LONG* pVal) {
  return E_NOTIMPL;
}

STDMETHODIMP CQField::put_Unique(LONG a) {
  return E_NOTIMPL;
}

STDMETHODIMP CQField::get_Nullable(LONG* pVal) {
  return E_NOTIMPL;
}

STDMETHODIMP CQField::put_Nullable(LONG a) {
  return E_NOTIMPL;
}

STDMETHODIMP CQField::get_IsNull(LONG* pVal) {
  return E_NOTIMPL;
}

STDMETHODIMP CQField::put_IsNull(LONG a) {
  return E_NOTIMPL;
}

STDMETHODIMP CQField::get_Value(VARIANT* pVal) {
  return E_NOTIMPL;
}

STDMETHODIMP CQField::put_Value(VARIANT a) {
  return E_NOTIMPL;
}

STDMETHODIMP CQField::get_ValString(BSTR* pVal) {
  return E_NOTIMPL;
}

STDMETHODIMP CQField::put_ValString(BSTR a) {
  return E_NOTIMPL;
}

STDMETHODIMP CQField::get_Method(BSTR* pVal) {
  return E_NOTIMPL;
}

STDMETHODIMP CQField::put_Method(BSTR a) {
  return E_NOTIMPL;
}
