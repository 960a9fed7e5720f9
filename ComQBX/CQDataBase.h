// The automation class of the coclass QDataBase (interface IQDataBase):
// the wrapper of one QBX_DataBase, which the core object owns and gives it
// through Open. It lists the base-object wrappers it handed out and the
// cursors it created (and owns) with their wrappers.
//
// Open refuses (0x8015E000, nothing changed) a pointer that is not one of
// the server's databases (CLiveKernel.h). Close of a wrapper whose
// database is gone (closed by CloseDataBase or by the ShutDown of any
// core) succeeds and does nothing, as the other Close members do. A Close
// whose write-back fails closes all the same and answers the kernel's
// error.
#pragma once

#include <memory>

#include "ComQBX/CKernelLife.h"
#include "ComQBX/CQAutomation.h"
#include "ComQBX/CWrapperList.h"
#include "ComQBX/resource.h"

class QBX_DataBase;
class QBX_BaseObject;
class QBX_Cursor;

class CQDataBase : public CQAutomation<CQDataBase, IQDataBase, &CLSID_QDataBase,
                                       &IID_IQDataBase, IDR_QDATABASE> {
 public:
  ~CQDataBase();

  STDMETHOD(get_SchemaVersion)(int* pVal) override;
  STDMETHOD(put_SchemaVersion)(int a) override;
  STDMETHOD(Open)(BYTE* pDB) override;
  STDMETHOD(Close)() override;
  STDMETHOD(get_Name)(BSTR* pVal) override;
  STDMETHOD(get_BaseObjectCount)(LONG* pVal) override;
  STDMETHOD(Flush)() override;
  STDMETHOD(CreateBaseObject)(BSTR InName, IQBaseObject** pVal) override;
  STDMETHOD(DeleteBaseObject)(IQBaseObject* pVal) override;
  STDMETHOD(BaseObjectByNum)(int Index, IQBaseObject** pVal) override;
  STDMETHOD(BaseObjectByName)(BSTR Name, IQBaseObject** pVal) override;
  STDMETHOD(OpenBaseObject)(BSTR InName, IQBaseObject** pVal) override;
  STDMETHOD(CloseBaseObject)(IQBaseObject* pVal) override;
  STDMETHOD(CreateCursor)(IQCursor** pCur) override;
  STDMETHOD(CloseCursor)(IQCursor* pC) override;

  QBX_DataBase* Kernel() const { return m_pDataBase; }
  // Open without the check, for the server's own database (or null).
  void Bind(QBX_DataBase* db);

 private:
  QBX_DataBase* m_pDataBase = nullptr;
  CKernelLife life_;
  std::shared_ptr<CFieldLives> fieldLives_ = std::make_shared<CFieldLives>();
  CWrapperList<QBX_BaseObject, IQBaseObject> m_BaseObjects;
  CWrapperList<QBX_Cursor, IQCursor> m_Cursors;
};
