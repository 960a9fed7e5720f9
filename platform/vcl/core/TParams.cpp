/*
 * Manages named parameters and the list that owns them. The link runs both ways, the list's FItems
 * and each parameter's FParams, and AddParam and RemoveParam keep the two in step. Constructing a
 * parameter with a list adds it there, and deleting it takes it out again.
 */
#include "platform/vcl/core/TParams.h"

#include <algorithm>

#include "platform/vcl/core/SysConst.h"
#include "platform/vcl/core/SysUtils.h"

VCL_DEFINE_CLASS(TParam, TPersistent)
VCL_DEFINE_CLASS(TParams, TPersistent)

// ---- TParam -----------------------------------------------------------------------

TParam::TParam(TParams* AParams, TParamType AParamType)
    : FParamType(AParamType), FValue(Null()) {
  if (AParams) AParams->AddParam(this);
}

TParam::~TParam() {
  if (FParams) FParams->RemoveParam(this);
}

// Copies everything except FParams, so the target stays in the list it already belongs to.
void TParam::Assign(TPersistent* Source) {
  if (auto* p = dynamic_cast<TParam*>(Source)) {
    if (p == this) return;
    FName = p->FName;
    FDataType = p->FDataType;
    FParamType = p->FParamType;
    FBound = p->FBound;
    FValue = p->FValue;
    return;
  }
  TPersistent::Assign(Source);
}

namespace {
TFieldType FieldTypeOf(TVarType T) {
  // The mask drops flag bits such as array or by-reference, leaving the base type to choose the
  // field type.
  switch (T & varTypeMask) {
    case varSmallint:
      return ftSmallint;
    case varInteger:
      return ftInteger;
    case varByte:
      return ftWord;
    case varBoolean:
      return ftBoolean;
    case varSingle:
    case varDouble:
      return ftFloat;
    case varCurrency:
      return ftCurrency;
    case varDate:
      return ftDateTime;
    case varString:
    case varOleStr:
      return ftString;
    default:
      return ftUnknown;
  }
}
}  // namespace

void TParam::SetValue(const Variant& Value) {
  // The type is derived only while it is unknown: a varInteger value makes it ftInteger, and a
  // string set afterwards leaves it so. Null counts as bound, while an empty Variant unbinds the
  // parameter.
  if (FDataType == ftUnknown) FDataType = FieldTypeOf(VarType(Value));
  FValue = Value;
  FBound = !VarIsEmpty(Value);
}

String TParam::AsString() const {
  return IsNull() ? String() : FValue.AsString();
}

void TParam::SetAsString(const String& Value) {
  // Set before SetValue, which then keeps this type instead of deriving one from the value; the
  // other typed setters rely on the same order.
  FDataType = ftString;
  SetValue(Value);
}

int TParam::AsInteger() const {
  return IsNull() ? 0 : FValue.AsInteger();
}

void TParam::SetAsInteger(int Value) {
  FDataType = ftInteger;
  SetValue(Value);
}

double TParam::AsFloat() const {
  return IsNull() ? 0 : FValue.AsDouble();
}

void TParam::SetAsFloat(double Value) {
  FDataType = ftFloat;
  SetValue(Value);
}

bool TParam::AsBoolean() const {
  return IsNull() ? false : FValue.AsBoolean();
}

void TParam::SetAsBoolean(bool Value) {
  FDataType = ftBoolean;
  SetValue(Value);
}

// ---- TParams -------------------------------------------------------------------------

TParams::~TParams() {
  Clear();
}

void TParams::Clear() {
  std::vector<TParam*> items;
  // The list is already empty while its parameters are destroyed, and clearing FParams keeps each
  // destructor from calling back into RemoveParam.
  items.swap(FItems);
  for (TParam* p : items) {
    p->FParams = nullptr;
    delete p;
  }
}

void TParams::Delete(int Index) {
  // The destructor removes the entry from FItems, so erasing it here as well would drop a second
  // parameter.
  delete Items(Index);
}

void TParams::AddParam(TParam* Value) {
  if (!Value || Value->FParams == this) return;
  // Leaving the old list first ensures that only one list will delete the parameter.
  if (Value->FParams) Value->FParams->RemoveParam(Value);
  FItems.push_back(Value);
  Value->FParams = this;
}

// Detaches without deleting; afterwards the caller is responsible for the parameter.
void TParams::RemoveParam(TParam* Value) {
  auto it = std::find(FItems.begin(), FItems.end(), Value);
  if (it == FItems.end()) return;
  FItems.erase(it);
  Value->FParams = nullptr;
}

TParam* TParams::CreateParam(TFieldType FldType, const String& ParamName,
                             TParamType ParamType) {
  auto* p = new TParam(this, ParamType);
  p->FName = ParamName;
  p->FDataType = FldType;
  return p;
}

TParam* TParams::Items(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError(Format(SysConst::SListIndexError, {Index}));
  return FItems[static_cast<size_t>(Index)];
}

TParam* TParams::FindParam(const String& Value) const {
  for (TParam* p : FItems)
    if (SameText(p->FName, Value)) return p;
  return nullptr;
}

TParam* TParams::ParamByName(const String& Value) const {
  TParam* p = FindParam(Value);
  if (!p) throw EDatabaseError(Format("Parameter '%s' not found", {Value}));
  return p;
}

void TParams::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TParams*>(Source)) {
    // Without this test, Clear would destroy the parameters about to be copied.
    if (src == this) return;
    Clear();
    // The constructor appends the new parameter to this list, so no separate add is needed.
    for (TParam* p : src->FItems) (new TParam(this))->Assign(p);
    return;
  }
  TPersistent::Assign(Source);
}

// Matches by name, ignoring case, and leaves parameters without a counterpart alone. Type and
// bound state are copied along with the value.
void TParams::AssignValues(TParams* Value) {
  if (!Value) return;
  for (TParam* src : Value->FItems)
    if (TParam* dst = FindParam(src->FName)) dst->Assign(src);
}

// Compares position by position, so order matters, and names must match in case here, unlike in
// FindParam.
bool TParams::IsEqual(TParams* Value) const {
  if (!Value || Value->Count() != Count()) return false;
  for (int i = 0; i < Count(); ++i) {
    TParam* a = FItems[static_cast<size_t>(i)];
    TParam* b = Value->FItems[static_cast<size_t>(i)];
    if (a->FName != b->FName || a->FDataType != b->FDataType ||
        a->FParamType != b->FParamType || a->FValue != b->FValue)
      return false;
  }
  return true;
}
