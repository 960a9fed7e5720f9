/*
 * Forwards a field wrapper's automation calls to the kernel field it points at. Apart from Open
 * and Close, a member runs its body inside MethodFrame and asks Kernel() for the pointer afresh on
 * every call, because the field may have gone since the last one; Need turns the null answer into
 * a thrown kQ_Failure, which MethodFrame reports as the HRESULT. Flag properties share GetFlag and
 * PutFlag, which differ only by mask. CreateListed is the path by which a parent makes a wrapper,
 * and the parent then binds the lives that Kernel() consults.
 */
#include "ComQBX/CQField.h"

#include <vector>

#include "ComQBX/CLiveKernel.h"
#include "ComQBX/ComStrings.h"
#include "ComQBX/FieldVariant.h"
#include "ComQBX/MethodFrame.h"
#include "qbx/api/QBX_Field.h"

namespace {

constexpr uint16_t kIndexed = 0x0001;
constexpr uint16_t kUnique = 0x0002;
constexpr uint16_t kNullable = 0x0010;
// Size of the text buffer in get_ValString, its terminator included, so a value's text can fill at
// most 65535 characters.
constexpr uint32_t kValueText = 65536;

// Throws, so it may be called only inside a MethodFrame body; elsewhere the exception would leave
// a COM method.
QBX_Field* Need(QBX_Field* f) {
  if (f == nullptr) throw kQ_Failure;
  return f;
}

}  // namespace

CQField* CQField::CreateListed(CWrapperList<QBX_Field, IQField>& list,
                               QBX_Field* field) {
  IQField* created = nullptr;
  HRESULT hr =
      CoCreateInstance(CLSID_QField, nullptr, CLSCTX_SERVER, IID_IQField,
                       reinterpret_cast<void**>(&created));
  if (FAILED(hr)) RaiseHResult(hr);
  // The reference that CoCreateInstance returned becomes the list's own, so a caller that hands
  // the wrapper out has to add another.
  list.Add(created, field);
  // In-process and registered "Both": COM hands back our own object.
  auto* wrapper = static_cast<CQField*>(created);
  // Set directly, without the IsLiveField check of Open: the field comes from the parent, not from
  // a client.
  wrapper->m_pField = field;
  return wrapper;
}

QBX_Field* CQField::Kernel() const {
  // The lives are asked before m_pField is touched, since once one has ended the field may already
  // be deleted and the GetKernelField call below would read freed memory.
  for (const CKernelLife& life : lives_)
    if (!life.Alive()) return nullptr;
  if (column_ && m_pField != nullptr && m_pField->GetKernelField() == nullptr)
    return nullptr;
  return m_pField;
}

STDMETHODIMP CQField::Open(BYTE* pField) {
  auto* field = reinterpret_cast<QBX_Field*>(pField);
  // Only a field of a base object or cursor of the server's databases.
  if (field != nullptr && !IsLiveField(field)) return kQ_Failure;
  // Null passes the check above and detaches the wrapper. The lives and the column mark stay as
  // they were bound.
  m_pField = field;
  return S_OK;
}

STDMETHODIMP CQField::Close() {
  return S_OK;
}

STDMETHODIMP CQField::get_Name(BSTR* pVal) {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    *pVal = nullptr;
    *pVal = BstrOf(Need(Kernel())->GetName());
    return S_OK;
  });
}

STDMETHODIMP CQField::put_Name(BSTR a) {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    QBX_Field* f = Need(Kernel());
    // The temporary string lives until the end of this statement, which keeps the c_str pointer
    // valid during the call.
    f->SetName(NewNameOf(a).c_str());
    return S_OK;
  });
}

STDMETHODIMP CQField::get_Type(LONG* pVal) {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    *pVal = Need(Kernel())->GetType();
    return S_OK;
  });
}

HRESULT CQField::GetFlag(uint16_t mask, LONG* pVal) {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    *pVal = Need(Kernel())->TestFlag(mask) ? 1 : 0;
    return S_OK;
  });
}

HRESULT CQField::PutFlag(uint16_t mask, LONG on) {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    QBX_Field* f = Need(Kernel());
    // Any nonzero value sets the flag, so VBScript's True, which is -1, works as well as 1, while
    // the getter answers 1 for both.
    if (on != 0)
      f->SetFlag(mask);
    else
      f->ClearFlag(mask);
    return S_OK;
  });
}

STDMETHODIMP CQField::get_Indexed(LONG* pVal) {
  return GetFlag(kIndexed, pVal);
}

STDMETHODIMP CQField::put_Indexed(LONG a) {
  return PutFlag(kIndexed, a);
}

STDMETHODIMP CQField::get_Unique(LONG* pVal) {
  return GetFlag(kUnique, pVal);
}

STDMETHODIMP CQField::put_Unique(LONG a) {
  return PutFlag(kUnique, a);
}

STDMETHODIMP CQField::get_Nullable(LONG* pVal) {
  return GetFlag(kNullable, pVal);
}

STDMETHODIMP CQField::put_Nullable(LONG a) {
  return PutFlag(kNullable, a);
}

STDMETHODIMP CQField::get_IsNull(LONG* pVal) {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    *pVal = Need(Kernel())->IsNull() ? 1 : 0;
    return S_OK;
  });
}

STDMETHODIMP CQField::put_IsNull(LONG) {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    // Any assignment makes the value NULL; Value or ValString give one.
    Need(Kernel())->SetNull();
    return S_OK;
  });
}

STDMETHODIMP CQField::get_Value(VARIANT* pVal) {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    return FieldValueToVariant(Need(Kernel()), pVal);
  });
}

STDMETHODIMP CQField::put_Value(VARIANT a) {
  return MethodFrame(kPassIntegers, [&]() -> HRESULT {
    return VariantToFieldValue(Need(Kernel()), a);
  });
}

STDMETHODIMP CQField::get_ValString(BSTR* pVal) {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    *pVal = nullptr;
    QBX_Field* f = Need(Kernel());
    std::vector<char> text(kValueText, '\0');
    // One less than the buffer is offered, and the last character is then forced to zero, so that
    // BstrOf finds an end even in a value that fills it.
    f->GetValueString(text.data(), kValueText - 1);
    text[kValueText - 1] = 0;
    *pVal = BstrOf(text.data());
    return S_OK;
  });
}

STDMETHODIMP CQField::put_ValString(BSTR a) {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    QBX_Field* f = Need(Kernel());
    f->SetValueString(AnsiOf(a).c_str());
    return S_OK;
  });
}

STDMETHODIMP CQField::get_Method(BSTR* pVal) {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    if (pVal == nullptr) return kQ_Failure;
    *pVal = nullptr;
    *pVal = BstrOf(Need(Kernel())->GetMethod());
    return S_OK;
  });
}

STDMETHODIMP CQField::put_Method(BSTR a) {
  return MethodFrame(kMapIntegers, [&]() -> HRESULT {
    QBX_Field* f = Need(Kernel());
    f->SetMethod(AnsiOf(a).c_str());
    return S_OK;
  });
}
