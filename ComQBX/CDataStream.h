// The class of the coclass DataStream: an in-memory byte stream answering
// ISequentialStream only (no IDispatch). Not built yet: Read and Write
// return E_NOTIMPL.
#pragma once

#include "ComQBX/ComQBX.h"
#include "ComQBX/resource.h"
#include "platform/atl/AtlCom.h"

class CDataStream : public CComObjectRoot,
                    public CComCoClass<CDataStream, &CLSID_DataStream>,
                    public ISequentialStream {
 public:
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
};
