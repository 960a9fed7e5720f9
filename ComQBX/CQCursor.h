// The automation class of the coclass QCursor (interface IQCursor): the
// wrapper of one QBX_Cursor of the programming interface, which the
// database wrapper creates, owns and gives it through Open. Close empties
// the list of column wrappers; the database wrapper's CloseCursor then
// opens it on null and deletes the cursor.
//
// It reaches the cursor only while the database wrapper that made it says
// its objects live (CKernelLife) and it is still opened on it; otherwise
// its members fail with 0x8015E000. The column wrappers it hands out are
// bound to the same two lives, so a wrapper held past its cursor or its
// database fails with 0x8015E000 instead of reaching freed memory.
//
// Columns are numbered from 1; a column position uses the low 16 bits of
// the number. Statement errors of PrepareSQL and ExecuteSQL come back as
// the mapped kernel code (600 as 0x8017C000 onwards).
//
// While the kernel cursor has forgotten its statement (a base object it
// read was dropped, a field it read deleted or retyped), the members that
// read or move over rows or values fail with 0x8015E000 until the next
// PrepareSQL or ExecuteSQL of a text; so do the values and column wrappers
// of columns no statement binds any more (an earlier statement's).
//
// Changes from a plain forwarding: FieldByName and FieldByIndex of a column
// the result does not have fail with 0x8015E000 and hand out null;
// GoToRecord 0 fails with 0x8017C00E (rows count from 1); Open refuses what
// is not a cursor of the server's databases (CLiveKernel.h).
#pragma once

#include "ComQBX/CKernelLife.h"
#include "ComQBX/CQAutomation.h"
#include "ComQBX/CWrapperList.h"
#include "ComQBX/resource.h"

class QBX_Cursor;
class QBX_Field;

class CQCursor : public CQAutomation<CQCursor, IQCursor, &CLSID_QCursor,
                                     &IID_IQCursor, IDR_QCURSOR> {
 public:
  ~CQCursor();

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

  // Null when never opened, opened on null, or its database is gone.
  QBX_Cursor* Kernel() const { return life_.Alive() ? m_pCursor : nullptr; }
  void BindLife(const CKernelLife& life) { life_ = life; }
  // Open without the check, for the server's own cursor (or null).
  void Bind(QBX_Cursor* c);

 private:
  void WrapperOf(QBX_Field* k, IQField** pVal);

  QBX_Cursor* m_pCursor = nullptr;
  CKernelLife life_;
  CKernelLife binding_;
  CWrapperList<QBX_Field, IQField> m_Fields;
};
