// The automation class of the coclass QCursor (interface IQCursor): the
// wrapper of one QBX_Cursor of the programming interface. Open gives it its
// kernel object (not owned); Close ends its use by a parent. The members
// that reach the kernel object are not built yet and return E_NOTIMPL.
#pragma once

#include "ComQBX/CQAutomation.h"
#include "ComQBX/resource.h"

class QBX_Cursor;

class CQCursor : public CQAutomation<CQCursor, IQCursor, &CLSID_QCursor,
                                     &IID_IQCursor, IDR_QCURSOR> {
 public:
  STDMETHOD(get_RecordCount)(LONG* pVal) override;
  STDMETHOD(get_FieldCount)(LONG* pVal) override;
  STDMETHOD(get_CurrentPosition)(LONG* pVal) override;
  STDMETHOD(put_CurrentPosition)(LONG a) override;
  STDMETHOD(get_ReadOnly)(LONG* pVal) override;
  STDMETHOD(FirstRecord)() override;
  STDMETHOD(LastRecord)() override;
  STDMETHOD(PrevRecord)() override;
  STDMETHOD(NextRecord)() override;
  STDMETHOD(ImportText)
  (BSTR File, BSTR FieldDelimter, BSTR LineDelimter) override;
  STDMETHOD(ExportText)
  (BSTR File, BSTR FieldDelimter, BSTR LineDelimter) override;
  STDMETHOD(Open)(BYTE* pCr) override;
  STDMETHOD(Close)() override;
  STDMETHOD(SetBlank)() override;
  STDMETHOD(Add)() override;
  STDMETHOD(Delete)() override;
  STDMETHOD(Update)() override;
  STDMETHOD(DeleteAll)() override;
  STDMETHOD(get_Value)(int Num, VARIANT* pVal) override;
  STDMETHOD(put_Value)(int Num, VARIANT a) override;
  STDMETHOD(get_ValueN)(BSTR Name, VARIANT* pVal) override;
  STDMETHOD(put_ValueN)(BSTR Name, VARIANT a) override;
  STDMETHOD(PrepareSQL)(BSTR Str) override;
  STDMETHOD(ExecuteSQL)(BSTR Str) override;
  STDMETHOD(get_FieldName)(int Num, BSTR* pVal) override;
  STDMETHOD(GoToRecord)(LONG Rec) override;
  STDMETHOD(FieldByName)(BSTR Name, IQField** pVal) override;
  STDMETHOD(FieldByIndex)(LONG Index, IQField** pVal) override;

  QBX_Cursor* Kernel() const { return m_pCursor; }

 private:
  QBX_Cursor* m_pCursor = nullptr;
};
