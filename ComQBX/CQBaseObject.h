// The automation class of the coclass QBaseObject (interface
// IQBaseObject): the wrapper of one QBX_BaseObject of the programming
// interface. Open gives it its kernel object (not owned); Close ends its
// use by a parent. It reaches the object only while the database wrapper
// that handed it out says its objects live (CKernelLife); otherwise its
// members fail with 0x8015E000.
//
// It lists the field wrappers it handed out. Each field wrapper, listed or
// not, is bound to the database's life, to this wrapper's binding (ended
// when it is opened on another object or on null, as before the base
// object is deleted) and to a life of its own field, ended before
// DeleteField or ChangeType delete that field, whichever wrapper of the
// base object does it (the database wrapper keeps one table of field lives
// for all of them, and ends a base object's before deleting it); so a
// wrapper held past its field fails with 0x8015E000 instead of reaching
// freed memory.
//
// Changes from a plain forwarding: OpenField and FieldByName of a name no
// field has fail with 0x8015E000 and hand out null; ChangeType closes the
// old field's wrapper (which then fails) and returns the new field's; Open
// refuses what is not a base object of the server's databases
// (CLiveKernel.h).
#pragma once

#include <memory>

#include "ComQBX/CKernelLife.h"
#include "ComQBX/CQAutomation.h"
#include "ComQBX/CWrapperList.h"
#include "ComQBX/resource.h"

class QBX_BaseObject;
class QBX_Field;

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
  ~CQBaseObject();

  QBX_BaseObject* Kernel() const {
    return life_.Alive() ? m_pBaseObject : nullptr;
  }
  // Open without the check, for the server's own base object (or null).
  void Bind(QBX_BaseObject* bo);
  // The database's life and its table of field lives.
  void BindLife(const CKernelLife& life,
                const std::shared_ptr<CFieldLives>& fieldLives) {
    life_ = life;
    fieldLives_ = fieldLives;
  }

 private:
  // Opens the wrapper of k, which must be a field of this base object.
  void WrapperOf(QBX_Field* k, IQField** pVal);
  // Ends the life of k's wrappers before k is deleted.
  void EndField(QBX_Field* k);
  // k is gone (or going): its lives end, its wrapper is closed on null and
  // leaves the list; CloseField's result.
  HRESULT RetireField(QBX_Field* k, IQField* wrapper);

  QBX_BaseObject* m_pBaseObject = nullptr;
  CKernelLife life_;
  CKernelLife binding_;
  std::shared_ptr<CFieldLives> fieldLives_ = std::make_shared<CFieldLives>();
  CWrapperList<QBX_Field, IQField> m_Fields;
};
