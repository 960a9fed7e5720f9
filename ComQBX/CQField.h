// The automation class of the coclass QField (interface IQField): the
// wrapper of one QBX_Field of the programming interface, of a base object
// or of a cursor's result. Open gives it its kernel object (not owned);
// Close changes nothing. It reaches the field only while the lives it is
// bound to say the field exists (its database's objects, its base object
// wrapper's binding, the field itself: a parent ends them before the field
// is deleted), and, for a cursor's column, while a statement binds the
// column; otherwise, like a wrapper never opened, every member but Open and
// Close fails with 0x8015E000. Open refuses (0x8015E000, nothing changed)
// a pointer that is not a field of the server's base objects or cursors.
#pragma once

#include "ComQBX/CKernelLife.h"
#include "ComQBX/CQAutomation.h"
#include "ComQBX/CWrapperList.h"
#include "ComQBX/resource.h"

class QBX_Field;

class CQField : public CQAutomation<CQField, IQField, &CLSID_QField,
                                    &IID_IQField, IDR_QFIELD> {
 public:
  STDMETHOD(Open)(BYTE* pField) override;
  STDMETHOD(Close)() override;
  STDMETHOD(get_Name)(BSTR* pVal) override;
  STDMETHOD(put_Name)(BSTR a) override;
  STDMETHOD(get_Type)(LONG* pVal) override;
  STDMETHOD(get_Indexed)(LONG* pVal) override;
  STDMETHOD(put_Indexed)(LONG a) override;
  STDMETHOD(get_Unique)(LONG* pVal) override;
  STDMETHOD(put_Unique)(LONG a) override;
  STDMETHOD(get_Nullable)(LONG* pVal) override;
  STDMETHOD(put_Nullable)(LONG a) override;
  STDMETHOD(get_IsNull)(LONG* pVal) override;
  STDMETHOD(put_IsNull)(LONG a) override;
  STDMETHOD(get_Value)(VARIANT* pVal) override;
  STDMETHOD(put_Value)(VARIANT a) override;
  STDMETHOD(get_ValString)(BSTR* pVal) override;
  STDMETHOD(put_ValString)(BSTR a) override;
  STDMETHOD(get_Method)(BSTR* pVal) override;
  STDMETHOD(put_Method)(BSTR a) override;

  QBX_Field* Kernel() const;
  // Creates a field wrapper through COM (the server must be registered),
  // lists it in `list` for `field` and opens it on the field; the list holds
  // the one reference. On failure nothing stays listed and the failing
  // HRESULT is raised (RaiseHResult).
  static CQField* CreateListed(CWrapperList<QBX_Field, IQField>& list,
                               QBX_Field* field);
  void BindLives(const CKernelLife& database, const CKernelLife& owner,
                 const CKernelLife& field) {
    lives_[0] = database;
    lives_[1] = owner;
    lives_[2] = field;
  }
  // A cursor's column: reached only while its statement binds it (a later
  // statement, or one forgotten, leaves it unbound).
  void MarkColumn() { column_ = true; }

 private:
  HRESULT GetFlag(uint16_t mask, LONG* pVal);
  HRESULT PutFlag(uint16_t mask, LONG on);

  QBX_Field* m_pField = nullptr;
  CKernelLife lives_[3];
  bool column_ = false;
};
