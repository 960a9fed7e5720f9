#include "ComQBX/CQCursor.h"

#include "ComQBX/CLiveKernel.h"
#include "ComQBX/CQField.h"
#include "ComQBX/ComStrings.h"
#include "ComQBX/FieldVariant.h"
#include "ComQBX/MethodFrame.h"
#include "qbx/api/QBX_Cursor.h"
#include "qbx/api/QBX_Field.h"

namespace {

QBX_Cursor* Need(QBX_Cursor* c) {
  if (c == nullptr) throw kQ_Failure;
  return c;
}

// The cursor for a member that reads or moves over its rows: none while
// its statement is forgotten (a base object or field it read was dropped,
// deleted or retyped), rather than rows of nothing.
QBX_Cursor* Rows(QBX_Cursor* c) {
  if (Need(c)->Forgotten()) throw kQ_Failure;
  return c;
}

// A column of the current statement; an earlier statement's, unbound, is
// no field to convert.
QBX_Field* Bound(QBX_Field* k) {
  if (k == nullptr || k->GetKernelField() == nullptr) throw kQ_Failure;
  return k;
}

void Check(bool done, HRESULT_T code) {
  if (!done) throw code;
}

HRESULT OfCode(int32_t code) {
  return code == 0 ? S_OK : CodeToHResult(code);
}

uint16_t Column(LONG n) {
  return static_cast<uint16_t>(n & 0xFFFF);
}

}  // namespace

CQCursor::~CQCursor() {
  m_Fields.ReleaseAll();
}

STDMETHODIMP CQCursor::get_RecordCount(LONG* pVal) {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    *pVal = static_cast<LONG>(Rows(Kernel())->GetRecordCount());
    return S_OK;
  });
}

STDMETHODIMP CQCursor::get_FieldCount(LONG* pVal) {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    *pVal = Need(Kernel())->GetFieldCount();
    return S_OK;
  });
}

STDMETHODIMP CQCursor::get_CurrentPosition(LONG* pVal) {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    *pVal = static_cast<LONG>(Rows(Kernel())->GetCurrentPosition());
    return S_OK;
  });
}

STDMETHODIMP CQCursor::put_CurrentPosition(LONG a) {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    Rows(Kernel())->GoToRecord(static_cast<uint32_t>(a));
    return S_OK;
  });
}

STDMETHODIMP CQCursor::get_ReadOnly(LONG* pVal) {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    *pVal = Rows(Kernel())->IsReadOnly() ? 1 : 0;
    return S_OK;
  });
}

STDMETHODIMP CQCursor::FirstRecord() {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    Check(Rows(Kernel())->FirstRecord(), kQ_NoFirstRecord);
    return S_OK;
  });
}

STDMETHODIMP CQCursor::LastRecord() {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    Check(Rows(Kernel())->LastRecord(), kQ_NoLastRecord);
    return S_OK;
  });
}

STDMETHODIMP CQCursor::PrevRecord() {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    Check(Rows(Kernel())->PrevRecord(), kQ_NoPrevRecord);
    return S_OK;
  });
}

STDMETHODIMP CQCursor::NextRecord() {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    Check(Rows(Kernel())->NextRecord(), kQ_NoNextRecord);
    return S_OK;
  });
}

namespace {

// A delimiter is the first character of its string in the ANSI code page;
// an empty or NULL string gives 0.
uint8_t Delimiter(BSTR text) {
  const std::string a = AnsiOf(text);
  return a.empty() ? 0 : static_cast<uint8_t>(a[0]);
}

}  // namespace

STDMETHODIMP CQCursor::ImportText(BSTR File, BSTR FieldDelimter,
                                  BSTR LineDelimter) {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    Rows(Kernel())->ImportText(AnsiOf(File).c_str(), Delimiter(FieldDelimter),
                               Delimiter(LineDelimter));
    return S_OK;
  });
}

STDMETHODIMP CQCursor::ExportText(BSTR File, BSTR FieldDelimter,
                                  BSTR LineDelimter) {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    Rows(Kernel())->ExportText(AnsiOf(File).c_str(), Delimiter(FieldDelimter),
                               Delimiter(LineDelimter));
    return S_OK;
  });
}

STDMETHODIMP CQCursor::Open(BYTE* pCr) {
  auto* c = reinterpret_cast<QBX_Cursor*>(pCr);
  // Only a cursor of one of the server's databases.
  if (c != nullptr && !IsLiveCursor(c)) return kQ_Failure;
  Bind(c);
  return S_OK;
}

void CQCursor::Bind(QBX_Cursor* c) {
  if (c != m_pCursor) {
    // The columns of the former cursor are not ours to reach any more.
    binding_.End();
    m_Fields.ReleaseAll();
    if (c != nullptr) binding_ = CKernelLife::Make();
  }
  m_pCursor = c;
}

STDMETHODIMP CQCursor::Close() {
  // The handed-out wrappers stay with whoever holds them; the list's
  // references go.
  m_Fields.ReleaseAll();
  return S_OK;
}

STDMETHODIMP CQCursor::SetBlank() {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    Rows(Kernel())->SetBlank();
    return S_OK;
  });
}

STDMETHODIMP CQCursor::Add() {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    Check(Rows(Kernel())->Add(), kQ_AddFailed);
    return S_OK;
  });
}

STDMETHODIMP CQCursor::Delete() {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    Check(Rows(Kernel())->Delete(), kQ_DeleteFailed);
    return S_OK;
  });
}

STDMETHODIMP CQCursor::Update() {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    Check(Rows(Kernel())->Update(), kQ_UpdateFailed);
    return S_OK;
  });
}

STDMETHODIMP CQCursor::DeleteAll() {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    Check(Rows(Kernel())->DeleteAll(), kQ_DeleteAllFailed);
    return S_OK;
  });
}

STDMETHODIMP CQCursor::get_Value(int Num, VARIANT* pVal) {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    return FieldValueToVariant(Bound(Rows(Kernel())->FieldByIndex(Column(Num))),
                               pVal);
  });
}

STDMETHODIMP CQCursor::put_Value(int Num, VARIANT a) {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    return VariantToFieldValue(Bound(Rows(Kernel())->FieldByIndex(Column(Num))),
                               a);
  });
}

STDMETHODIMP CQCursor::get_ValueN(BSTR Name, VARIANT* pVal) {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    if (pVal == nullptr || Name == nullptr) return kQ_Failure;
    return FieldValueToVariant(
        Bound(Rows(Kernel())->FieldByName(AnsiOf(Name).c_str())), pVal);
  });
}

STDMETHODIMP CQCursor::put_ValueN(BSTR Name, VARIANT a) {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    if (Name == nullptr) return kQ_Failure;
    return VariantToFieldValue(
        Bound(Rows(Kernel())->FieldByName(AnsiOf(Name).c_str())), a);
  });
}

STDMETHODIMP CQCursor::PrepareSQL(BSTR Str) {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    if (Str == nullptr) return kQ_Failure;
    QBX_Cursor* c = Need(Kernel());
    return OfCode(c->PrepareSQL(AnsiOf(Str).c_str()));
  });
}

STDMETHODIMP CQCursor::ExecuteSQL(BSTR Str) {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    QBX_Cursor* c = Need(Kernel());
    // Only a NULL string runs the statement PrepareSQL left, if it was not
    // forgotten since.
    if (Str == nullptr) return OfCode(Rows(c)->Execute());
    return OfCode(c->ExecuteSQL(AnsiOf(Str).c_str()));
  });
}

STDMETHODIMP CQCursor::get_FieldName(int Num, BSTR* pVal) {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    *pVal = nullptr;
    QBX_Field* k = Need(Kernel())->FieldByIndex(Column(Num));
    if (k == nullptr) return kQ_Failure;
    *pVal = BstrOf(k->GetName());
    return S_OK;
  });
}

STDMETHODIMP CQCursor::GoToRecord(LONG Rec) {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    // Rows count from 1: there is no row 0 to go to, though the kernel
    // then blanks the columns as for a row past the last.
    const bool moved = Rows(Kernel())->GoToRecord(static_cast<uint32_t>(Rec));
    Check(moved && Rec != 0, kQ_NoSuchRecord);
    return S_OK;
  });
}

void CQCursor::WrapperOf(QBX_Field* k, IQField** pVal) {
  IQField* wrapper = m_Fields.ComOf(k);
  if (wrapper == nullptr) {
    CQField* created = CQField::CreateListed(m_Fields, k);
    // The columns die only with the cursor: the wrapper lives while the
    // database's objects and this wrapper's binding do, and reaches its
    // column only while a statement binds it.
    created->BindLives(life_, binding_, CKernelLife());
    created->MarkColumn();
    wrapper = created;
  }
  wrapper->AddRef();
  *pVal = wrapper;
}

STDMETHODIMP CQCursor::FieldByName(BSTR Name, IQField** pVal) {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    *pVal = nullptr;
    if (Name == nullptr) return kQ_Failure;
    QBX_Field* k = Need(Kernel())->FieldByName(AnsiOf(Name).c_str());
    // No wrapper on nothing: an unknown name is a failure.
    if (k == nullptr) return kQ_Failure;
    WrapperOf(k, pVal);
    return S_OK;
  });
}

STDMETHODIMP CQCursor::FieldByIndex(LONG Index, IQField** pVal) {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    *pVal = nullptr;
    QBX_Field* k = Need(Kernel())->FieldByIndex(Column(Index));
    if (k == nullptr) return kQ_Failure;
    WrapperOf(k, pVal);
    return S_OK;
  });
}
