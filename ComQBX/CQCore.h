// The automation class of the coclass QCore (interface IQCore), the
// client's entry point: starts and stops the kernel, sizes the
// process-wide page cache, and creates, opens and closes databases, each
// handed out as a QDataBase wrapper. It owns the QBX_DataBase objects it
// made until CloseDataBase, or ShutDown/DestroyCache, which close and
// delete the databases still listed before the cache goes; so does the
// core object's destruction, after which their wrappers fail with
// 0x8015E000.
#pragma once

#include <functional>

#include "ComQBX/CQAutomation.h"
#include "ComQBX/CWrapperList.h"
#include "ComQBX/MethodFrame.h"
#include "ComQBX/resource.h"

class QBX_DataBase;

class CQCore : public CQAutomation<CQCore, IQCore, &CLSID_QCore, &IID_IQCore,
                                   IDR_QCORE> {
 public:
  ~CQCore();

  STDMETHOD(AllocCache)(LONG mSize) override;
  STDMETHOD(CreateDataBase)
  (BSTR InFile, LONG InSizeOfCluster, LONG InMode, IQDataBase** pVal) override;
  STDMETHOD(OpenDataBase)(BSTR InFile, IQDataBase** pVal) override;
  STDMETHOD(InitStaticMembers)() override;
  STDMETHOD(DestroyCache)() override;
  STDMETHOD(DestroyStaticMembers)() override;
  STDMETHOD(CloseDataBase)(IQDataBase* pVal) override;
  STDMETHOD(Init)(LONG mSize, LONG mVer) override;
  STDMETHOD(ShutDown)() override;

 private:
  // CreateDataBase and OpenDataBase: under a method frame of policy, hands
  // out the wrapper listed returns, or else a new QDataBase, listed here,
  // over a new kernel database that start creates or opens before the
  // wrapper is made. A failure leaves nothing open or listed (a file that
  // start created stays on the disk).
  HRESULT HandOutDataBase(IntegerPolicy policy, IQDataBase** pVal,
                          const std::function<IQDataBase*()>& listed,
                          const std::function<void(QBX_DataBase*)>& start);
  // The closing of a database wrapper: Close, open on null, unlist with
  // the list's reference, delete the database when this object owns it.
  void CloseListed(IQDataBase* wrapper);

  CWrapperList<QBX_DataBase, IQDataBase> m_DataBases;
};
