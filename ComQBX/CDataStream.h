// The class of the coclass DataStream: a growable in-memory byte stream
// answering ISequentialStream only (no IDispatch), with which clients move
// BLOB, text and picture values in and out of fields. Writes append; reads
// run from the start of the data to its end, independently of the writes.
// There is no seek and no way to learn the size.
//
// Write fails with E_OUTOFMEMORY (count 0, stream unchanged) when the
// buffer cannot grow or its size would pass 4 GiB; Read and Write of a
// null buffer with a count above 0 fail with STG_E_INVALIDPOINTER. A write
// costs what it copies: the bytes held are never moved.
#pragma once

#include <cstdint>
#include <vector>

#include "ComQBX/ComQBX.h"
#include "ComQBX/resource.h"
#include "platform/atl/AtlCom.h"

class CDataStream : public CComObjectRoot,
                    public CComCoClass<CDataStream, &CLSID_DataStream>,
                    public ISequentialStream {
 public:
  ~CDataStream();

  static const CInterfaceEntry* GetEntries() {
    static const CInterfaceEntry entries[] = {
        {&IID_ISequentialStream,
         InterfaceOffset<CDataStream, ISequentialStream>()},
        {nullptr, 0}};
    return entries;
  }
  static HRESULT UpdateRegistry(BOOL doRegister) {
    return AtlModule().UpdateRegistryFromResource(IDR_DATASTREAM, doRegister);
  }

  STDMETHOD(Read)(void* pv, ULONG cb, ULONG* pcbRead) override;
  STDMETHOD(Write)(const void* pv, ULONG cb, ULONG* pcbWritten) override;

 private:
  // A piece of the data on the process heap: used of capacity bytes.
  struct Block {
    BYTE* bytes;
    uint32_t capacity;
    uint32_t used;
  };

  // The data in order; every block but the last is full. None until the
  // first write of at least a byte.
  std::vector<Block> m_Blocks;
  uint32_t m_Size = 0;
  uint32_t m_ReadPos = 0;
  uint32_t m_WritePos = 0;
  // Where m_ReadPos lies: a block and the offset in it.
  size_t m_ReadBlock = 0;
  uint32_t m_ReadOffset = 0;
};
