// Variant: the library's tagged value, with its type codes, one-dimensional
// variant arrays, arithmetic, ordering and conversions.
//
// A Variant owns its payload: a String (String and OleStr), or an array of
// Variants, or one scalar in an 8-byte union whose first 32 bits are the
// "payload" that holds an Integer's value. Arrays have value semantics but
// are shared until written: a copy shares the elements, and the first
// change through either value gives that value elements of its own, so a
// change never shows through another value. An array can never hold
// itself, directly or through others, so values free in any order. Copying copies the whole union, also for Empty, so an
// object reference written into the payload of an Empty value (FromObject)
// survives copies; every operation that computes a new value starts from a
// clean union, so arithmetic on such a value sees a plain Empty.
//
// The rules of arithmetic, comparison and conversion are written down once,
// as a table, in Variant.cpp (the comment block "Rule table"); every
// operator and As* routine below follows it. Errors: a refused conversion
// raises EVariantError "Invalid variant type conversion"; an operation on an
// array, or on types the table refuses, raises EVariantError "Invalid variant
// operation"; array misuse EVariantError with the array texts of SysConst.h;
// integer division by zero EDivByZero; real division by zero EZeroDivide
// (0/0: EInvalidOp); a real result out of range EOverflow.
//
// Text forms of numbers and dates come from the library's own formatting
// (FloatToStr, DateTimeToStr with FormatSettings), identical in both builds.
#pragma once

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "platform/vcl/core/SysTypes.h"

class TObject;
class VariantLoan;

using TVarType = Word;

enum : TVarType {
  varEmpty = 0x0000,
  varNull = 0x0001,
  varSmallint = 0x0002,
  varInteger = 0x0003,
  varSingle = 0x0004,
  varDouble = 0x0005,
  varCurrency = 0x0006,
  varDate = 0x0007,
  varOleStr = 0x0008,
  varDispatch = 0x0009,
  varError = 0x000A,
  varBoolean = 0x000B,
  varVariant = 0x000C,
  varUnknown = 0x000D,
  varByte = 0x0011,
  varString = 0x0100,
  varTypeMask = 0x0FFF,
  varArray = 0x2000,
  varByRef = 0x4000,
};

// Binary operators of the table, in the order the interpreter's instruction
// codes name them.
enum TVarOp {
  opAdd,
  opSubtract,
  opMultiply,
  opDivide,
  opIntDivide,
  opModulus,
  opShiftLeft,
  opShiftRight,
  opAnd,
  opOr,
  opXor
};
// Relational operators. opCmpEq and opCmpNe compare the type codes first
// (the script language's = and <>); the others compare values.
enum TVarCompareOp { opCmpEq, opCmpNe, opCmpLt, opCmpLe, opCmpGt, opCmpGe };

class Variant {
 public:
  // Copies, moves and destruction are inline: they run for every value a
  // script computes or a bound routine receives.
  Variant() noexcept;  // Empty
  Variant(const Variant& Other);
  Variant(Variant&& Other) noexcept;
  Variant& operator=(const Variant& Other);
  Variant& operator=(Variant&& Other) noexcept;
  ~Variant();

  Variant(int Value);        // Integer
  Variant(long Value);       // Integer when it fits, else Double
  Variant(long long Value);  // Integer when it fits, else Double
  Variant(unsigned Value);   // Integer when it fits, else Double
  Variant(unsigned long Value);
  Variant(unsigned long long Value);
  Variant(short Value);          // Smallint
  Variant(unsigned char Value);  // Byte
  Variant(bool Value);           // Boolean
  Variant(float Value);          // Single
  Variant(double Value);         // Double
  Variant(Currency Value);       // Currency
  Variant(char Value);           // String of one character
  Variant(const char* Value);    // String
  Variant(const String& Value);  // String
  Variant(String&& Value);       // String

  static Variant MakeNull();
  static Variant FromDate(TDateTime Value);
  static Variant FromOleStr(const String& Value);
  // An Empty value whose payload holds Obj's handle (0 for nil).
  static Variant FromObject(const TObject* Obj);
  // An Empty value with the given 32-bit payload.
  static Variant FromPayload(Cardinal Payload);
  // Arrays: elements of type ElementType (varVariant, or a scalar type whose
  // elements start as that type's zero), bounds Low..High (High >= Low - 1).
  static Variant ArrayCreate(int Low, int High,
                             TVarType ElementType = varVariant);
  static Variant ArrayOf(
      std::initializer_list<Variant> Values);  // bounds 0..n-1
  static Variant ArrayOf(const std::vector<Variant>& Values);

  TVarType VType() const { return FType; }
  bool IsEmpty() const { return FType == varEmpty; }
  bool IsNull() const { return FType == varNull; }
  bool IsArray() const { return (FType & varArray) != 0; }
  // The first 32 bits of the scalar union (an Integer's value, an object
  // handle, the low half of a Double...); 0 for strings and arrays.
  Cardinal Payload32() const;
  // The object whose handle is the payload (HandleToObject), whatever the type.
  TObject* AsObject() const;

  void Clear();  // becomes Empty with a zero payload

  // In-place access for hot loops (the script interpreter). The Raw readers
  // require the type they name (varInteger, varDouble, varBoolean,
  // varString). The setters replace any value, like assigning a new
  // Variant, but keep the string buffer for the next text (the scalar ones
  // are always inlined: a call costs more than they do);
  // AppendString requires varString.
  std::int32_t RawInteger() const { return FData.Integer; }
  double RawDouble() const { return FData.Double; }
  bool RawBoolean() const { return FData.Boolean; }
  const String& RawString() const { return FText ? *FText : NoText(); }
  [[gnu::always_inline]] void SetInteger(std::int32_t Value) {
    if (FType != varInteger && HoldsStorage()) Reset(varInteger);
    FType = varInteger;
    FData.Raw = static_cast<std::uint32_t>(Value);  // the payload, zero above
  }
  [[gnu::always_inline]] void SetDouble(double Value) {
    if (FType != varDouble && HoldsStorage()) Reset(varDouble);
    FType = varDouble;
    FData.Double = Value;
  }
  [[gnu::always_inline]] void SetBoolean(bool Value) {
    if (FType != varBoolean && HoldsStorage()) Reset(varBoolean);
    FType = varBoolean;
    FData.Raw = 0;
    FData.Boolean = Value;
  }
  void SetString(const String& Value) {
    if (FText && &Value == FText.get()) {
      if (FArray) DropArray();
      FType = varString;
      FData.Raw = 0;
      return;
    }
    Reset(varString);
    if (!Value.empty()) OwnText() = Value;
  }
  void AppendString(const String& Value) {
    if (!Value.empty()) OwnText() += Value;
  }
  // True for every value but strings and arrays; SetScalar copies such a
  // value (type and whole union, as a copy does) into this one.
  bool IsScalar() const { return !HoldsStorage(); }
  [[gnu::always_inline]] void SetScalar(const Variant& Value) {
    if (FType != Value.FType && HoldsStorage()) Reset(Value.FType);
    FType = Value.FType;
    FData = Value.FData;
  }
  // What assigning Value does (copy assignment is this), always inlined.
  void SetCopy(const Variant& Value);

  // Conversions by the rule table.
  int AsInteger() const {
    return FType == varInteger ? FData.Integer : ConvertToInteger();
  }
  short AsSmallint() const;
  Byte AsByte() const;
  float AsSingle() const;
  double AsDouble() const;
  Currency AsCurrency() const;
  TDateTime AsDate() const;
  bool AsBoolean() const;
  String AsString() const;  // Null refused; use VarToStr for Null -> ""
  Variant AsType(TVarType Type) const;

  explicit operator int() const { return AsInteger(); }
  explicit operator double() const { return AsDouble(); }
  explicit operator bool() const { return AsBoolean(); }
  explicit operator String() const { return AsString(); }

  // Arrays (one dimension). EVariantError when not an array or out of bounds.
  int ArrayLowBound() const;
  int ArrayHighBound() const;
  const Variant& GetElement(int Index) const;
  void PutElement(int Index, const Variant& Value);  // inline below
  const Variant& operator[](int Index) const;        // GetElement
  void ArrayRedim(int High);
  // True when both values are arrays that share their elements.
  bool SharesArrayWith(const Variant& Other) const {
    return FArray && FArray == Other.FArray;
  }

 private:
  struct ArrayData;
  union Scalar {
    Int64 Raw;
    std::int32_t Integer;
    std::int16_t Smallint;
    Byte ByteVal;
    float Single;
    double Double;
    Int64 CurrencyScaled;
    bool Boolean;
  };
  int ConvertToInteger() const;
  [[noreturn]] void ElementError() const;
  // Only strings and arrays hold storage; every other value has no text
  // (or an emptied one kept for the next) and no FArray.
  [[gnu::always_inline]] bool HoldsStorage() const {
    return (FType & (varString | varArray)) != 0 || FType == varOleStr;
  }
  void Reset(TVarType Type) {
    if (FArray) DropArray();
    if (FText) FText->clear();
    FType = Type;
    FData.Raw = 0;
  }
  String& OwnText() {
    if (!FText) FText = std::make_unique<String>();
    return *FText;
  }
  static const String& NoText() {
    static const String empty;
    return empty;
  }
  void DropArray();
  ArrayData& WritableArray(bool Resizing);
  void PutElementSlow(int Index, const Variant& Value);
  friend class VariantAccess;
  friend class VariantLoan;

  TVarType FType = varEmpty;
  Scalar FData;
  // The text of a String or OleStr value, held apart so that every other
  // value is small and cheap to build, copy and free; null for none.
  std::unique_ptr<String> FText;
  ArrayData* FArray = nullptr;  // shared; see WritableArray
};

// Shared elements of array values. Refs counts the values that hold them;
// one of those may be a lender (Loan set), whose value is the elements with
// the loan's replaced elements put back. A value may change the elements in
// place when it is their only holder besides a lender (the loan keeps what
// it replaces), and may resize them only when it is their only holder.
struct Variant::ArrayData {
  int Refs = 1;
  VariantLoan* Loan = nullptr;
  int Low = 0;
  TVarType ElemType = varVariant;
  std::vector<Variant> Items;

  ArrayData* Clone() const;
  static void Release(ArrayData* d) {
    if (d && --d->Refs == 0) Free(d);
  }
  static void Free(ArrayData* d);
};

inline Variant::Variant() noexcept {
  FData.Raw = 0;
}

inline Variant::Variant(const Variant& Other)
    : FType(Other.FType), FData(Other.FData) {
  if (Other.FText && !Other.FText->empty())
    FText = std::make_unique<String>(*Other.FText);
  FArray = Other.FArray;
  if (FArray) ++FArray->Refs;
}

inline Variant::Variant(Variant&& Other) noexcept
    : FType(Other.FType),
      FData(Other.FData),
      FText(std::move(Other.FText)),
      FArray(std::exchange(Other.FArray, nullptr)) {
  Other.FType = varEmpty;
  Other.FData.Raw = 0;
}

inline Variant& Variant::operator=(const Variant& Other) {
  SetCopy(Other);
  return *this;
}

[[gnu::always_inline]] inline void Variant::SetCopy(const Variant& Other) {
  if (this != &Other) {
    // Other may live in the elements this value lets go of: take all of it
    // before releasing them (the text first: it is all that can fail).
    if (Other.FText && !Other.FText->empty())
      OwnText() = *Other.FText;
    else if (FText)
      FText->clear();
    ArrayData* old = FArray;
    FType = Other.FType;
    FData = Other.FData;
    FArray = Other.FArray;
    if (FArray) ++FArray->Refs;
    ArrayData::Release(old);
  }
}

inline Variant& Variant::operator=(Variant&& Other) noexcept {
  if (this != &Other) {
    // Other may live in the elements this value lets go of: take all of it
    // before releasing them.
    ArrayData* old = FArray;
    FType = Other.FType;
    FData = Other.FData;
    FText = std::move(Other.FText);
    FArray = std::exchange(Other.FArray, nullptr);
    Other.FType = varEmpty;
    Other.FData.Raw = 0;
    ArrayData::Release(old);
  }
  return *this;
}

inline Variant::~Variant() {
  ArrayData::Release(FArray);
}

inline const Variant& Variant::GetElement(int Index) const {
  if (FArray) {
    const long long i = static_cast<long long>(Index) - FArray->Low;
    if (i >= 0 && i < static_cast<long long>(FArray->Items.size()))
      return FArray->Items[static_cast<size_t>(i)];
  }
  ElementError();
}

// The array of a variable lent to a routine that may change it in place
// (a var parameter), while the variable must keep the value it had until
// the routine returns. The routine works on a share of the array; its
// changes go into the elements themselves, and the loan keeps the elements
// they replaced, so ending the loan costs nothing and restoring the
// variable costs what was changed, never a copy made in advance.
//
// While a loan is active the lending variable must not be read or written
// (its elements may show the borrower's changes); Restore or End first.
// Not copyable; it must end (Restore or End) before it is destroyed.
class VariantLoan {
 public:
  VariantLoan() = default;
  VariantLoan(const VariantLoan&) = delete;
  VariantLoan& operator=(const VariantLoan&) = delete;
  ~VariantLoan();

  // Lends Owner's array. False, and nothing lent, when Owner holds no
  // array or its array is lent already.
  bool Begin(Variant& Owner);
  bool Active() const { return FArray != nullptr; }
  // Owner gets back the value it had when the loan began.
  void Restore(Variant& Owner);
  // Owner keeps the array as it now is (the caller writes the borrower's
  // value back).
  void End();

 private:
  friend class Variant;
  Variant::ArrayData* FArray = nullptr;
  std::vector<std::pair<int, Variant>> FReplaced;  // (position, old element)
};

inline bool VariantLoan::Begin(Variant& Owner) {
  if (FArray || !Owner.FArray || Owner.FArray->Loan) return false;
  FArray = Owner.FArray;
  FArray->Loan = this;
  FReplaced.clear();
  return true;
}

inline void VariantLoan::End() {
  if (!FArray) return;
  FArray->Loan = nullptr;
  FArray = nullptr;
  FReplaced.clear();
}

// A scalar into an element of type varVariant of elements this value may
// change in place is the store that routines make most; it is made here,
// every other by PutElementSlow. The new value is read before the old
// element goes (the new may be the old).
inline void Variant::PutElement(int Index, const Variant& Value) {
  ArrayData* d = FArray;
  if (d && d->ElemType == varVariant && Value.IsScalar() &&
      d->Refs - (d->Loan ? 1 : 0) <= 1) {
    const long long i = static_cast<long long>(Index) - d->Low;
    if (i >= 0 && i < static_cast<long long>(d->Items.size())) {
      const TVarType type = Value.FType;
      const Scalar data = Value.FData;
      Variant& e = d->Items[static_cast<size_t>(i)];
      if (d->Loan)  // the loan keeps the element, which leaves it Empty
        d->Loan->FReplaced.emplace_back(static_cast<int>(i), std::move(e));
      else if (e.HoldsStorage())
        e.Reset(type);
      e.FType = type;
      e.FData = data;
      return;
    }
  }
  PutElementSlow(Index, Value);
}

// The library's free-standing variant routines.
inline TVarType VarType(const Variant& V) {
  return V.VType();
}
inline bool VarIsEmpty(const Variant& V) {
  return V.IsEmpty();
}
inline bool VarIsNull(const Variant& V) {
  return V.IsNull();
}
inline bool VarIsArray(const Variant& V) {
  return V.IsArray();
}
inline Variant Null() {
  return Variant::MakeNull();
}
inline Variant Unassigned() {
  return Variant();
}
Variant VarAsType(const Variant& V, TVarType Type);
String VarToStr(const Variant& V);  // Null gives ""
void VarClear(Variant& V);
Variant VarFromDateTime(TDateTime Value);
TDateTime VarToDateTime(const Variant& V);
Variant VarArrayCreate(int Low, int High, TVarType ElementType = varVariant);
Variant VarArrayOf(std::initializer_list<Variant> Values);
Variant VarArrayOf(const std::vector<Variant>& Values);
int VarArrayDimCount(const Variant& V);           // 0 for non-arrays
int VarArrayLowBound(const Variant& V, int Dim);  // Dim must be 1
int VarArrayHighBound(const Variant& V, int Dim);
void VarArrayRedim(Variant& V, int High);

// Arithmetic and logic by the rule table.
Variant VarBinaryOp(const Variant& L, const Variant& R, TVarOp Op);
Variant VarNegate(const Variant& V);
Variant VarNot(const Variant& V);
// Ordering: -1, 0 or 1 (Null sorts below everything and equals only Null).
int VarCompareValue(const Variant& L, const Variant& R);
// The relational operators; opCmpEq/opCmpNe test VarType first.
bool VarCompare(const Variant& L, const Variant& R, TVarCompareOp Op);

inline Variant operator+(const Variant& L, const Variant& R) {
  return VarBinaryOp(L, R, opAdd);
}
inline Variant operator-(const Variant& L, const Variant& R) {
  return VarBinaryOp(L, R, opSubtract);
}
inline Variant operator*(const Variant& L, const Variant& R) {
  return VarBinaryOp(L, R, opMultiply);
}
inline Variant operator/(const Variant& L, const Variant& R) {
  return VarBinaryOp(L, R, opDivide);
}
inline Variant operator-(const Variant& V) {
  return VarNegate(V);
}
// == and != are the script language's = and <> (type codes first).
inline bool operator==(const Variant& L, const Variant& R) {
  return VarCompare(L, R, opCmpEq);
}
inline bool operator!=(const Variant& L, const Variant& R) {
  return VarCompare(L, R, opCmpNe);
}
inline bool operator<(const Variant& L, const Variant& R) {
  return VarCompare(L, R, opCmpLt);
}
inline bool operator<=(const Variant& L, const Variant& R) {
  return VarCompare(L, R, opCmpLe);
}
inline bool operator>(const Variant& L, const Variant& R) {
  return VarCompare(L, R, opCmpGt);
}
inline bool operator>=(const Variant& L, const Variant& R) {
  return VarCompare(L, R, opCmpGe);
}
