// The automation class of the coclass QCore (interface IQCore), the
// client's entry point: starts and stops the kernel, sizes the
// process-wide page cache, and creates, opens and closes databases, each
// handed out as a QDataBase wrapper. It owns the QBX_DataBase objects it
// made until CloseDataBase or its own destruction. The cache and the
// kernel are shared by every core object of the process, so DestroyCache
// and DestroyStaticMembers (the two steps of ShutDown) of any core first
// close, flush and delete the databases of every core; the wrappers of a
// database closed so fail with 0x8015E000, and the files hold what was
// written to it.
//
// Threads: the registry of core objects and their lists of databases are
// guarded by one process-wide lock; the databases themselves are not (a
// ShutDown while another thread works in a database is the client's
// fault, as with every wrapper).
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
  CQCore();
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
  using DataBaseList = CWrapperList<QBX_DataBase, IQDataBase>;
  // The closing of a database wrapper: Close, open on null, unlist with
  // the list's reference, delete the database when the list owns it; all
  // of it even when Close fails, whose result it answers.
  static HRESULT CloseListed(DataBaseList& list, IQDataBase* wrapper);
  // Closes every database of a list; of every core. Under the lock of the
  // registry. A failed close does not stop the others and is not reported.
  static void CloseAll(DataBaseList& list);
  static void CloseEveryDataBase();

  DataBaseList m_DataBases;
};
