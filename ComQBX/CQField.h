// The automation class of the coclass QField (interface IQField): the
// wrapper of one QBX_Field of the programming interface. Open gives it its
// kernel object (not owned); Close ends its use by a parent. The members
// that reach the kernel object are not built yet and return E_NOTIMPL.
#pragma once

#include "ComQBX/CQAutomation.h"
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

  QBX_Field* Kernel() const { return m_pField; }

 private:
  QBX_Field* m_pField = nullptr;
};
