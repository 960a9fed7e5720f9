// What the five automation classes share: the object root, the coclass
// base, IDispatch over the dual interface from the registered type
// library, a QueryInterface table answering the dual interface and then
// IDispatch, and the registry script of the class.
#pragma once

#include "ComQBX/ComQBX.h"
#include "platform/atl/AtlCom.h"
#include "platform/atl/AtlDispatch.h"

template <class T, class I, const CLSID* pclsid, const IID* piid, UINT rgs>
class CQAutomation : public CComObjectRoot,
                     public CComCoClass<T, pclsid>,
                     public IDispatchImpl<I, piid, &LIBID_COMQBXLib, 1, 0> {
 public:
  static const CInterfaceEntry* GetEntries() {
    static const CInterfaceEntry entries[] = {
        {piid, InterfaceOffset<T, I>()},
        {&IID_IDispatch, InterfaceOffset<T, IDispatch>()},
        {nullptr, 0}};
    return entries;
  }
  static HRESULT UpdateRegistry(BOOL doRegister) {
    return AtlModule().UpdateRegistryFromResource(rgs, doRegister);
  }
};
