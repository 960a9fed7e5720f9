#include "ComQBX/CQDataBase.h"

STDMETHODIMP CQDataBase::get_SchemaVersion(int *pVal) { return E_NOTIMPL; }

STDMETHODIMP CQDataBase::put_SchemaVersion(int a) { return E_NOTIMPL; }

STDMETHODIMP CQDataBase::Open(BYTE* pDB) {
  m_pDataBase = reinterpret_cast<QBX_DataBase*>(pDB);
  return S_OK;
}

STDMETHODIMP CQDataBase::Close() { return E_NOTIMPL; }

STDMETHODIMP CQDataBase::get_Name(BSTR *pVal) { return E_NOTIMPL; }

STDMETHODIMP CQDataBase::get_BaseObjectCount(LONG *pVal) { return E_NOTIMPL; }

STDMETHODIMP CQDataBase::Flush() { return E_NOTIMPL; }

STDMETHODIMP CQDataBase::CreateBaseObject(BSTR InName, IQBaseObject **pVal) { return E_NOTIMPL; }

STDMETHODIMP CQDataBase::DeleteBaseObject(IQBaseObject *pVal) { return E_NOTIMPL; }

STDMETHODIMP CQDataBase::BaseObjectByNum(int Index, IQBaseObject **pVal) { return E_NOTIMPL; }

STDMETHODIMP CQDataBase::BaseObjectByName(BSTR Name, IQBaseObject **pVal) { return E_NOTIMPL; }

STDMETHODIMP CQDataBase::OpenBaseObject(BSTR InName, IQBaseObject **pVal) { return E_NOTIMPL; }

STDMETHODIMP CQDataBase::CloseBaseObject(IQBaseObject *pVal) { return E_NOTIMPL; }

STDMETHODIMP CQDataBase::CreateCursor(IQCursor **pCur) { return E_NOTIMPL; }

STDMETHODIMP CQDataBase::CloseCursor(IQCursor *pC) { return E_NOTIMPL; }
