// TParams: the data-access package's collection of named parameters, each a
// TParam with a Variant value, a field data type and a parameter type.
//
// Ownership: a TParams owns its TParam items and deletes them in Clear and
// in its destructor; deleting a TParam removes it from its collection;
// RemoveParam takes an item out without deleting it (the caller owns it
// then). Names are compared without case. ParamByName of an absent name
// raises EDatabaseError "Parameter '%s' not found".
//
// Values: setting Value on a parameter whose DataType is ftUnknown sets the
// DataType from the value's type code (Integer -> ftInteger, String ->
// ftString, ...). AsString is the value's text: "" for Null and Empty,
// otherwise VarToStr's text (the library's own number and date formatting).
#pragma once

#include <vector>

#include "platform/vcl/core/Exception.h"
#include "platform/vcl/core/TPersistent.h"
#include "platform/vcl/core/Variant.h"

VCL_EXCEPTION(EDatabaseError, Exception);

enum TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftDBaseOle,
  ftTypedBinary,
  ftCursor
};

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParams;

class TParam : public TPersistent {
  VCL_DECLARE_CLASS(TParam)
 public:
  // Joins AParams (which then owns it) when AParams is not nil.
  explicit TParam(TParams* AParams = nullptr,
                  TParamType AParamType = ptUnknown);
  ~TParam() override;

  void Assign(
      TPersistent* Source) override;  // name, types and value of another TParam
  void Clear() { FValue = Null(); }

  TParams* Collection() const { return FParams; }
  const String& Name() const { return FName; }
  void SetName(const String& Value) { FName = Value; }
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType Value) { FDataType = Value; }
  TParamType ParamType() const { return FParamType; }
  void SetParamType(TParamType Value) { FParamType = Value; }
  bool Bound() const { return FBound; }
  void SetBound(bool Value) { FBound = Value; }
  bool IsNull() const { return VarIsNull(FValue) || VarIsEmpty(FValue); }

  const Variant& Value() const { return FValue; }
  void SetValue(const Variant& Value);
  String AsString() const;
  void SetAsString(const String& Value);
  int AsInteger() const;
  void SetAsInteger(int Value);
  double AsFloat() const;
  void SetAsFloat(double Value);
  bool AsBoolean() const;
  void SetAsBoolean(bool Value);

 private:
  friend class TParams;
  TParams* FParams = nullptr;
  String FName;
  TFieldType FDataType = ftUnknown;
  TParamType FParamType = ptUnknown;
  bool FBound = false;
  Variant FValue;
};

class TParams : public TPersistent {
  VCL_DECLARE_CLASS(TParams)
 public:
  TParams() = default;
  ~TParams() override;

  void Assign(TPersistent* Source) override;  // copies every parameter
  // For each parameter of Value, the parameter of the same name here (if
  // any) takes its value and types.
  void AssignValues(TParams* Value);
  void AddParam(
      TParam* Value);  // takes ownership; leaves a previous collection
  void RemoveParam(TParam* Value);  // gives ownership back to the caller
  TParam* CreateParam(TFieldType FldType, const String& ParamName,
                      TParamType ParamType);
  void Clear();
  void Delete(int Index);  // EListError when out of range

  int Count() const { return static_cast<int>(FItems.size()); }
  TParam* Items(int Index) const;  // EListError when out of range
  TParam* operator[](int Index) const { return Items(Index); }
  TParam* FindParam(const String& Value) const;  // nullptr when absent
  TParam* ParamByName(const String& Value) const;
  bool IsEqual(TParams* Value) const;  // same names, types and values, in order

 private:
  friend class TParam;
  std::vector<TParam*> FItems;
};
