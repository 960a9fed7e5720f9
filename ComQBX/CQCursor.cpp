#include "ComQBX/CQCursor.h"

STDMETHODIMP CQCursor::get_RecordCount(LONG* pVal) {
  return E_NOTIMPL;
}

STDMETHODIMP CQCursor::get_FieldCount(LONG* pVal) {
  return E_NOTIMPL;
}

STDMETHODIMP CQCursor::get_CurrentPosition(LONG* pVal) {
  return E_NOTIMPL;
}

STDMETHODIMP CQCursor::put_CurrentPosition(LONG a) {
  return E_NOTIMPL;
}

STDMETHODIMP CQCursor::get_ReadOnly(LONG* pVal) {
  return E_NOTIMPL;
}

STDMETHODIMP CQCursor::FirstRecord() {
  return E_NOTIMPL;
}

STDMETHODIMP CQCursor::LastRecord() {
  return E_NOTIMPL;
}

STDMETHODIMP CQCursor::PrevRecord() {
  return E_NOTIMPL;
}

STDMETHODIMP CQCursor::NextRecord() {
  return E_NOTIMPL;
}

STDMETHODIMP CQCursor::ImportText(BSTR File, BSTR FieldDelimter,
                                  BSTR LineDelimter) {
  return E_NOTIMPL;
}

STDMETHODIMP CQCursor::ExportText(BSTR File, BSTR FieldDelimter,
                                  BSTR LineDelimter) {
  return E_NOTIMPL;
}

STDMETHODIMP CQCursor::Open(BYTE* pCr) {
  m_pCursor = reinterpret_cast<QBX_Cursor*>(pCr);
  return S_OK;
}

STDMETHODIMP CQCursor::Close() {
  return S_OK;
}

STDMETHODIMP CQCursor::SetBlank() {
  return E_NOTIMPL;
}

STDMETHODIMP CQCursor::Add() {
  return E_NOTIMPL;
}

STDMETHODIMP CQCursor::Delete() {
  return E_NOTIMPL;
}

STDMETHODIMP CQCursor::Update() {
  return E_NOTIMPL;
}

STDMETHODIMP CQCursor::DeleteAll() {
  return E_NOTIMPL;
}

STDMETHODIMP CQCursor::get_Value(int Num, VARIANT* pVal) {
  return E_NOTIMPL;
}

STDMETHODIMP CQCursor::put_Value(int Num, VARIANT a) {
  return E_NOTIMPL;
}

STDMETHODIMP CQCursor::get_ValueN(BSTR Name, VARIANT* pVal) {
  return E_NOTIMPL;
}

STDMETHODIMP CQCursor::put_ValueN(BSTR Name, VARIANT a) {
  return E_NOTIMPL;
}

STDMETHODIMP CQCursor::PrepareSQL(BSTR Str) {
  return E_NOTIMPL;
}

STDMETHODIMP CQCursor::ExecuteSQL(BSTR Str) {
  return E_NOTIMPL;
}

STDMETHODIMP CQCursor::get_FieldName(int Num, BSTR* pVal) {
  return E_NOTIMPL;
}

STDMETHODIMP CQCursor::GoToRecord(LONG Rec) {
  return E_NOTIMPL;
}

STDMETHODIMP CQCursor::FieldByName(BSTR Name, IQField** pVal) {
  return E_NOTIMPL;
}

STDMETHODIMP CQCursor::FieldByIndex(LONG Index, IQField** pVal) {
  return E_NOTIMPL;
}
