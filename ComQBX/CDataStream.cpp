#include "ComQBX/CDataStream.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// A new block takes what the write needs, and at least as much as the
// stream already holds (within these bounds), so that a stream filled a
// kilobyte at a time makes few blocks and wastes at most one block's spare.
constexpr uint32_t kMinBlock = 4096;
constexpr uint32_t kMaxBlock = 1u << 20;

}  // namespace

CDataStream::~CDataStream() {
  for (const Block& b : m_Blocks) HeapFree(GetProcessHeap(), 0, b.bytes);
}

STDMETHODIMP CDataStream::Read(void* pv, ULONG cb, ULONG* pcbRead) {
  if (pcbRead != nullptr) *pcbRead = 0;
  uint32_t n = m_Size - m_ReadPos;
  if (cb < n) n = cb;
  if (n > 0 && pv == nullptr) return STG_E_INVALIDPOINTER;
  auto* out = static_cast<BYTE*>(pv);
  for (uint32_t left = n; left > 0;) {
    const Block& b = m_Blocks[m_ReadBlock];
    if (m_ReadOffset == b.used) {
      ++m_ReadBlock;
      m_ReadOffset = 0;
      continue;
    }
    const uint32_t k = std::min(left, b.used - m_ReadOffset);
    std::memcpy(out, b.bytes + m_ReadOffset, k);
    out += k;
    m_ReadOffset += k;
    left -= k;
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
  // small size.
  if (cb > UINT32_MAX - m_Size) return E_OUTOFMEMORY;
  const uint32_t spare =
      m_Blocks.empty() ? 0 : m_Blocks.back().capacity - m_Blocks.back().used;
  const uint32_t inSpare = std::min<uint32_t>(cb, spare);
  const uint32_t rest = cb - inSpare;
  Block fresh = {nullptr, 0, 0};
  if (rest > 0) {
    // Everything that can fail comes before the first byte is copied.
    try {
      m_Blocks.reserve(m_Blocks.size() + 1);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    fresh.capacity = std::max(rest, std::clamp(m_Size, kMinBlock, kMaxBlock));
    fresh.bytes =
        static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, fresh.capacity));
    if (fresh.bytes == nullptr) return E_OUTOFMEMORY;
  }
  const auto* in = static_cast<const BYTE*>(pv);
  if (inSpare > 0) {
    Block& last = m_Blocks.back();
    std::memcpy(last.bytes + last.used, in, inSpare);
    last.used += inSpare;
  }
  if (rest > 0) {
    std::memcpy(fresh.bytes, in + inSpare, rest);
    fresh.used = rest;
    m_Blocks.push_back(fresh);
  }
  m_Size += cb;
  m_WritePos = m_Size;
  if (pcbWritten != nullptr) *pcbWritten = cb;
  return S_OK;
}
