#include "ComQBX/CDataStream.h"

STDMETHODIMP CDataStream::Read(void* pv, ULONG cb, ULONG* pcbRead) {
  if (pcbRead != nullptr) *pcbRead = 0;
  return E_NOTIMPL;
}

STDMETHODIMP CDataStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten) {
  if (pcbWritten != nullptr) *pcbWritten = 0;
  return E_NOTIMPL;
}
