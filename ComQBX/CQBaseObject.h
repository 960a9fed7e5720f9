// The automation class of the coclass QBaseObject (interface
// IQBaseObject): the wrapper of one QBX_BaseObject of the programming
// interface. Open gives it its kernel object (not owned); Close ends its
// use by a parent. It reaches the object only while the database wrapper
// that handed it out says its objects live (CKernelLife); otherwise its
// members fail with 0x8015E000. Of its members only Open, Close and the
// get of Name are built yet; the others return E_NOTIMPL.
#pragma once

#include "ComQBX/CKernelLife.h"
#include "ComQBX/CQAutomation.h"
#include "ComQBX/resource.h"

class QBX_BaseObject;

class CQBaseObject
    : public CQAutomation<CQBaseObject, IQBaseObject, &CLSID_QBaseObject,
                          &IID_IQBaseObject, IDR_QBASEOBJECT> {
 public:
  STDMETHOD(get_Name)(BSTR* pVal) override;
  STDMETHOD(put_Name)(BSTR a) override;
  STDMETHOD(get_FieldCount)(LONG* pVal) override;
  STDMETHOD(get_RecordCount)(LONG* pVal) override;
  STDMETHOD(FieldByIndex)(LONG Index, IQField** pField) override;
  STDMETHOD(FieldByName)(BSTR Name, IQField** pField) override;
  STDMETHOD(SetBlank)() override;
  STDMETHOD(AddRecord)() override;
  STDMETHOD(UpdateRecord)() override;
  STDMETHOD(DeleteRecord)() override;
  STDMETHOD(DeleteAllRecords)() override;
  STDMETHOD(FirstRecord)() override;
  STDMETHOD(LastRecord)() override;
  STDMETHOD(NextRecord)() override;
  STDMETHOD(PrevRecord)() override;
  STDMETHOD(Flush)() override;
  STDMETHOD(GetRecID)(LONG* ID) override;
  STDMETHOD(GoToRecID)(LONG RecID) override;
  STDMETHOD(CreateField)
  (BSTR Name, int Type, LONG Param1, LONG Param2, BSTR inMethod,
   IQField** pVal) override;
  STDMETHOD(DeleteField)(IQField* pField) override;
  STDMETHOD(ChangeType)
  (IQField* pField, int NewType, LONG Param, IQField** pVal) override;
  STDMETHOD(Open)(BYTE* pBO) override;
  STDMETHOD(Close)() override;
  STDMETHOD(OpenField)(BSTR FName, IQField** pVal) override;
  STDMETHOD(CloseField)(IQField* pVal) override;

  // Null when never opened, opened on null, or its database is gone.
  QBX_BaseObject* Kernel() const {
    return life_.Alive() ? m_pBaseObject : nullptr;
  }
  void BindLife(const CKernelLife& life) { life_ = life; }

 private:
  QBX_BaseObject* m_pBaseObject = nullptr;
  CKernelLife life_;
};
