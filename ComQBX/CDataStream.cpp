#include "ComQBX/CDataStream.h"

#include <cstring>

CDataStream::~CDataStream() {
  if (m_pBuffer != nullptr) HeapFree(GetProcessHeap(), 0, m_pBuffer);
}

STDMETHODIMP CDataStream::Read(void* pv, ULONG cb, ULONG* pcbRead) {
  if (pcbRead != nullptr) *pcbRead = 0;
  uint32_t n = m_Size - m_ReadPos;
  if (cb < n) n = cb;
  if (n > 0) {
    if (pv == nullptr) return STG_E_INVALIDPOINTER;
    std::memcpy(pv, m_pBuffer + m_ReadPos, n);
  }
  m_ReadPos += n;
  if (pcbRead != nullptr) *pcbRead = n;
  return S_OK;
}

STDMETHODIMP CDataStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten) {
  if (pcbWritten != nullptr) *pcbWritten = 0;
  if (cb == 0) return S_OK;
  if (pv == nullptr) return STG_E_INVALIDPOINTER;
  // The sum is checked before it is used, so that it cannot wrap to a
  // small block that the copy then overruns.
  if (cb > UINT32_MAX - m_Size) return E_OUTOFMEMORY;
  const uint32_t size = m_Size + cb;
  void* grown = m_pBuffer != nullptr
                    ? HeapReAlloc(GetProcessHeap(), 0, m_pBuffer, size)
                    : HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size);
  // A failed HeapReAlloc leaves the old block as it was.
  if (grown == nullptr) return E_OUTOFMEMORY;
  m_pBuffer = static_cast<BYTE*>(grown);
  m_WritePos = m_Size;
  std::memcpy(m_pBuffer + m_WritePos, pv, cb);
  m_Size = size;
  m_WritePos = m_Size;
  if (pcbWritten != nullptr) *pcbWritten = cb;
  return S_OK;
}
