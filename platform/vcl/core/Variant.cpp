#include "platform/vcl/core/Variant.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/vcl/core/Exception.h"
#include "platform/vcl/core/SysConst.h"
#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TObject.h"

// Rule table
// ==========
// Operands are classified first:
//   E  Empty (also an Empty that carries an object handle)   N  Null
//   I  Smallint, Integer, Byte       B  Boolean (True = -1, False = 0)
//   F  Single, Double                C  Currency        D  Date
//   S  String, OleStr                A  array           X  any other type code
//
// Binary operators, first matching row wins:
//   1. A or X on either side          EVariantError "Invalid variant operation"
//   2. N on either side               Null                                   [platform]
//   3. +  S+S, S+E, E+S               String concatenation (Empty counts as '')
//   4. and or xor   B with B          Boolean, logical
//                   otherwise         Integer, bitwise (operands as Integer)
//   5. div mod shl shr                Integer of the operands as Integer;
//                                     div/mod by 0: EDivByZero; shift counts
//                                     are taken mod 32, shr is unsigned    [platform]
//   6. /                              Double of the operands as Double;
//                                     x/0: EZeroDivide, 0/0: EInvalidOp
//   7. + - *                          the common type of kCommonType below,
//                                     operands converted to it
// An S operand outside row 3 is read as a number (StrToFloat's rules with
// FormatSettings.DecimalSeparator, blanks around allowed); a text that is no
// number raises EVariantError "Invalid variant type conversion".
//
// kCommonType for + - * (rows: left operand, columns: right operand):
//          E    I    B    F    C    D    S
//     E   Int  Int  Int  Dbl  Cur  Dat  Dbl
//     I   Int  Int  Int  Dbl  Cur  Dat  Dbl
//     B   Int  Int  Int  Dbl  Cur  Dat  Dbl
//     F   Dbl  Dbl  Dbl  Dbl  Dbl  Dat  Dbl
//     C   Cur  Cur  Cur  Dbl  Cur  Dat  Dbl
//     D   Dat  Dat  Dat  Dat  Dat  Dat  Dat
//     S   Dbl  Dbl  Dbl  Dbl  Dbl  Dat  Dbl
//   with: * with a D operand gives Dbl, and D - D gives Dbl (a day count).
//   An Integer result beyond 32 bits becomes Double instead of wrapping;
//   a Double result beyond range raises EOverflow.                     [chosen]
//
// Unary operators:
//   - (negate)  N -> Null; I B E -> Integer (-MinInt becomes Double); F -> Double;
//               C -> Currency; D -> Date; S -> Double; A X -> invalid operation
//   not         N -> Null; B -> Boolean; otherwise Integer, bitwise (not 0 = -1)
//
// Ordering (VarCompareValue, used by < <= > >= and for the value part of = <>):
//   1. A or X on either side          EVariantError "Invalid variant operation"
//   2. N with N equal; N with anything else: N is the smaller            [platform]
//   3. S with S, and E with S         byte order of the texts (E as '')
//   4. E with E                       equal
//   5. I/B/E with I/B/E               as 32-bit integers
//   6. C with C (or with I/B/E)       as Currency
//   7. otherwise                      as Double (S read as a number)
//
// = and <> (opCmpEq, opCmpNe): the type codes (VarType) must be equal, and then
// the values compare equal by the ordering above; so 1 = 1.0 is False,
// '1' = 1 is False, and an object value (type Empty) equals any Empty.
//
// Conversions (As*, VarAsType):
//   to Integer   E 0; N refused; I as is; B -1/0; F C D rounded half to even,
//                refused beyond 32 bits; S read as a number, then rounded
//   to Smallint, Byte: as Integer, refused outside -32768..32767 / 0..255
//   to Double    E 0; N refused; I B F C D numerically; S read as a number
//   to Single    as Double, refused beyond the range of Single
//   to Currency  as Double, refused beyond the range of Currency
//   to Date      E 0; N refused; numbers as day counts; S by StrToDateTime
//   to Boolean   E False; N refused; numbers: not 0; S "True"/"False"
//                (any case) or a number
//   to String    E ''; N refused (VarToStr gives ''); I decimal; B "True"/"False";
//                F FloatToStr (Single with 7 digits); C CurrToStr; D DateTimeToStr
//   A to a scalar type, or a scalar to an array type: refused.
// Rows marked [platform] follow the platform's own variants where the
// script language leaves the case open; [chosen] marks a sound choice where
// the platform would silently wrap.

Variant::ArrayData* Variant::ArrayData::Clone() const {
  auto* d = new ArrayData;
  d->Low = Low;
  d->ElemType = ElemType;
  d->Items = Items;
  return d;
}

void Variant::ArrayData::Free(ArrayData* d) {
  delete d;
}

class VariantAccess {
 public:
  static Variant::Scalar& Data(Variant& V) { return V.FData; }
  static const Variant::Scalar& Data(const Variant& V) { return V.FData; }
  static void SetType(Variant& V, TVarType T) { V.FType = T; }
};

namespace {

[[noreturn]] void CastError() {
  throw EVariantError(SysConst::SInvalidVarCast);
}
[[noreturn]] void OpError() {
  throw EVariantError(SysConst::SInvalidVarOp);
}

enum Cls { cE, cI, cB, cF, cC, cD, cS, cN, cA, cX };

Cls Classify(const Variant& V) {
  TVarType t = V.VType();
  if (t & varArray) return cA;
  switch (t) {
    case varEmpty:
      return cE;
    case varNull:
      return cN;
    case varSmallint:
    case varInteger:
    case varByte:
      return cI;
    case varBoolean:
      return cB;
    case varSingle:
    case varDouble:
      return cF;
    case varCurrency:
      return cC;
    case varDate:
      return cD;
    case varString:
    case varOleStr:
      return cS;
    default:
      return cX;
  }
}

constexpr TVarType Int = varInteger, Dbl = varDouble, Cur = varCurrency,
                   Dat = varDate;
constexpr TVarType kCommonType[7][7] = {
    //          E    I    B    F    C    D    S
    /* E */ {Int, Int, Int, Dbl, Cur, Dat, Dbl},
    /* I */ {Int, Int, Int, Dbl, Cur, Dat, Dbl},
    /* B */ {Int, Int, Int, Dbl, Cur, Dat, Dbl},
    /* F */ {Dbl, Dbl, Dbl, Dbl, Dbl, Dat, Dbl},
    /* C */ {Cur, Cur, Cur, Dbl, Cur, Dat, Dbl},
    /* D */ {Dat, Dat, Dat, Dat, Dat, Dat, Dat},
    /* S */ {Dbl, Dbl, Dbl, Dbl, Dbl, Dat, Dbl},
};

double TextToNumber(const String& S) {
  double v;
  if (!TryStrToFloat(S, v)) CastError();
  return v;
}

int DoubleToInt(double D) {
  if (!std::isfinite(D)) CastError();
  double r = std::nearbyint(D);
  if (r < -2147483648.0 || r > 2147483647.0) CastError();
  return static_cast<int>(r);
}

Variant IntegerResult(long long V) {
  if (V >= INT32_MIN && V <= INT32_MAX) return Variant(static_cast<int>(V));
  return Variant(static_cast<double>(V));
}

Variant DoubleResult(double V) {
  if (std::isinf(V)) throw EOverflow(SysConst::SOverflow);
  if (std::isnan(V)) throw EInvalidOp(SysConst::SInvalidOp);
  return Variant(V);
}

Variant DateResult(double V) {
  if (!std::isfinite(V)) throw EOverflow(SysConst::SOverflow);
  return Variant::FromDate(V);
}

Currency ToCurrencyChecked(double D) {
  try {
    return Currency::FromDouble(D);
  } catch (const EOverflow&) {
    CastError();
  }
}

}  // namespace

// ---- construction and copying --------------------------------------------------------

Variant::Variant(int Value) : FType(varInteger) {
  FData.Raw = 0;
  FData.Integer = Value;
}
Variant::Variant(long long Value) : Variant() {
  *this = IntegerResult(Value);
}
Variant::Variant(long Value) : Variant(static_cast<long long>(Value)) {}
Variant::Variant(unsigned Value) : Variant(static_cast<long long>(Value)) {}
Variant::Variant(unsigned long Value)
    : Variant(static_cast<unsigned long long>(Value)) {}
Variant::Variant(unsigned long long Value) : Variant() {
  if (Value <= static_cast<unsigned long long>(INT32_MAX))
    *this = Variant(static_cast<int>(Value));
  else
    *this = Variant(static_cast<double>(Value));
}
Variant::Variant(short Value) : FType(varSmallint) {
  FData.Raw = 0;
  FData.Smallint = Value;
}
Variant::Variant(unsigned char Value) : FType(varByte) {
  FData.Raw = 0;
  FData.ByteVal = Value;
}
Variant::Variant(bool Value) : FType(varBoolean) {
  FData.Raw = 0;
  FData.Boolean = Value;
}
Variant::Variant(float Value) : FType(varSingle) {
  FData.Raw = 0;
  FData.Single = Value;
}
Variant::Variant(double Value) : FType(varDouble) {
  FData.Double = Value;
}
Variant::Variant(Currency Value) : FType(varCurrency) {
  FData.CurrencyScaled = Value.Scaled;
}
Variant::Variant(char Value)
    : FType(varString), FText(std::make_unique<String>(1, Value)) {
  FData.Raw = 0;
}
Variant::Variant(const char* Value) : FType(varString) {
  if (Value && *Value) FText = std::make_unique<String>(Value);
  FData.Raw = 0;
}
Variant::Variant(const String& Value) : FType(varString) {
  if (!Value.empty()) FText = std::make_unique<String>(Value);
  FData.Raw = 0;
}
Variant::Variant(String&& Value) : FType(varString) {
  if (!Value.empty()) FText = std::make_unique<String>(std::move(Value));
  FData.Raw = 0;
}

Variant Variant::MakeNull() {
  Variant v;
  v.FType = varNull;
  return v;
}

Variant Variant::FromDate(TDateTime Value) {
  Variant v;
  v.FType = varDate;
  v.FData.Double = Value;
  return v;
}

Variant Variant::FromOleStr(const String& Value) {
  Variant v(Value);
  v.FType = varOleStr;
  return v;
}

Variant Variant::FromPayload(Cardinal Payload) {
  Variant v;
  v.FData.Integer = static_cast<std::int32_t>(Payload);
  return v;
}

Variant Variant::FromObject(const TObject* Obj) {
  return FromPayload(ObjectToHandle(Obj));
}

Variant Variant::ArrayCreate(int Low, int High, TVarType ElementType) {
  ElementType &= varTypeMask;
  bool scalar = ElementType == varVariant || ElementType == varSmallint ||
                ElementType == varInteger || ElementType == varSingle ||
                ElementType == varDouble || ElementType == varCurrency ||
                ElementType == varDate || ElementType == varOleStr ||
                ElementType == varBoolean || ElementType == varByte ||
                ElementType == varString;
  long long count = static_cast<long long>(High) - Low + 1;
  if (!scalar || count < 0 || count > (1 << 24))
    throw EVariantError(SysConst::SVarArrayCreate);
  Variant v;
  v.FType = static_cast<TVarType>(varArray | ElementType);
  v.FArray = new ArrayData;
  v.FArray->Low = Low;
  v.FArray->ElemType = ElementType;
  Variant zero;
  if (ElementType == varString)
    zero = Variant(String());
  else if (ElementType == varOleStr)
    zero = FromOleStr(String());
  else if (ElementType != varVariant)
    zero = Variant(0).AsType(ElementType);
  v.FArray->Items.assign(static_cast<size_t>(count), zero);
  return v;
}

Variant Variant::ArrayOf(const std::vector<Variant>& Values) {
  Variant v = ArrayCreate(0, static_cast<int>(Values.size()) - 1, varVariant);
  v.FArray->Items = Values;
  return v;
}

Variant Variant::ArrayOf(std::initializer_list<Variant> Values) {
  return ArrayOf(std::vector<Variant>(Values));
}

Cardinal Variant::Payload32() const {
  if (FType == varString || FType == varOleStr || (FType & varArray)) return 0;
  return static_cast<Cardinal>(FData.Integer);
}

TObject* Variant::AsObject() const {
  return HandleToObject(Payload32());
}

void Variant::DropArray() {
  ArrayData::Release(std::exchange(FArray, nullptr));
}

Variant::ArrayData& Variant::WritableArray(bool Resizing) {
  if (!FArray) throw EVariantError(SysConst::SVarNotArray);
  const int holders = FArray->Refs - (FArray->Loan && !Resizing ? 1 : 0);
  if (holders > 1) {
    ArrayData* own = FArray->Clone();
    ArrayData::Release(std::exchange(FArray, own));
  }
  return *FArray;
}

void Variant::Clear() {
  FType = varEmpty;
  FData.Raw = 0;
  if (FText) FText->clear();
  DropArray();
}

// ---- conversions -----------------------------------------------------------------------

int Variant::ConvertToInteger() const {
  switch (Classify(*this)) {
    case cE:
      return 0;
    case cI:
      return FType == varSmallint ? FData.Smallint
             : FType == varByte   ? FData.ByteVal
                                  : FData.Integer;
    case cB:
      return FData.Boolean ? -1 : 0;
    case cF:
      return DoubleToInt(FType == varSingle ? FData.Single : FData.Double);
    case cC:
      return DoubleToInt(static_cast<double>(FData.CurrencyScaled) / 10000.0);
    case cD:
      return DoubleToInt(FData.Double);
    case cS:
      return DoubleToInt(TextToNumber(RawString()));
    default:
      CastError();
  }
}

short Variant::AsSmallint() const {
  int v = AsInteger();
  if (v < -32768 || v > 32767) CastError();
  return static_cast<short>(v);
}

Byte Variant::AsByte() const {
  int v = AsInteger();
  if (v < 0 || v > 255) CastError();
  return static_cast<Byte>(v);
}

double Variant::AsDouble() const {
  switch (Classify(*this)) {
    case cE:
      return 0;
    case cI:
    case cB:
      return AsInteger();
    case cF:
      return FType == varSingle ? FData.Single : FData.Double;
    case cC:
      return static_cast<double>(FData.CurrencyScaled) / 10000.0;
    case cD:
      return FData.Double;
    case cS:
      return TextToNumber(RawString());
    default:
      CastError();
  }
}

float Variant::AsSingle() const {
  double d = AsDouble();
  if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
    CastError();
  return static_cast<float>(d);
}

Currency Variant::AsCurrency() const {
  if (FType == varCurrency) return Currency{FData.CurrencyScaled};
  if (Classify(*this) == cI || Classify(*this) == cB || FType == varEmpty)
    return Currency{static_cast<Int64>(AsInteger()) * 10000};
  return ToCurrencyChecked(AsDouble());
}

TDateTime Variant::AsDate() const {
  if (Classify(*this) == cS) {
    try {
      return StrToDateTime(RawString());
    } catch (const EConvertError&) {
      CastError();
    }
  }
  return AsDouble();
}

bool Variant::AsBoolean() const {
  switch (Classify(*this)) {
    case cE:
      return false;
    case cB:
      return FData.Boolean;
    case cI:
      return AsInteger() != 0;
    case cF:
    case cC:
    case cD:
      return AsDouble() != 0;
    case cS: {
      if (SameText(Trim(RawString()), "True")) return true;
      if (SameText(Trim(RawString()), "False")) return false;
      return TextToNumber(RawString()) != 0;
    }
    default:
      CastError();
  }
}

String Variant::AsString() const {
  switch (Classify(*this)) {
    case cE:
      return String();
    case cI:
      return IntToStr(AsInteger());
    case cB:
      return FData.Boolean ? "True" : "False";
    case cF:
      return FType == varSingle ? FloatToStrF(FData.Single, ffGeneral, 7, 0)
                                : FloatToStr(FData.Double);
    case cC:
      return CurrToStr(Currency{FData.CurrencyScaled});
    case cD:
      return DateTimeToStr(FData.Double);
    case cS:
      return RawString();
    default:
      CastError();
  }
}

Variant Variant::AsType(TVarType Type) const {
  if (Type == FType) return *this;
  if (Type & varArray) {
    if (IsArray() && (Type & varTypeMask) == varVariant) return *this;
    CastError();
  }
  if (IsArray()) CastError();
  switch (Type) {
    case varEmpty:
      return Variant();
    case varNull:
      return MakeNull();
    case varVariant:
      return *this;
    case varSmallint:
      return Variant(AsSmallint());
    case varInteger:
      return Variant(AsInteger());
    case varByte:
      return Variant(AsByte());
    case varSingle:
      return Variant(AsSingle());
    case varDouble:
      return Variant(AsDouble());
    case varCurrency:
      return Variant(AsCurrency());
    case varDate:
      return FromDate(AsDate());
    case varBoolean:
      return Variant(AsBoolean());
    case varString:
      return Variant(AsString());
    case varOleStr:
      return FromOleStr(AsString());
    default:
      CastError();
  }
}

// ---- arrays ---------------------------------------------------------------------------

int Variant::ArrayLowBound() const {
  if (!FArray) throw EVariantError(SysConst::SVarNotArray);
  return FArray->Low;
}

int Variant::ArrayHighBound() const {
  if (!FArray) throw EVariantError(SysConst::SVarNotArray);
  return FArray->Low + static_cast<int>(FArray->Items.size()) - 1;
}

void Variant::ElementError() const {
  if (!FArray) throw EVariantError(SysConst::SVarNotArray);
  throw EVariantError(SysConst::SVarArrayBounds);
}

void Variant::PutElementSlow(int Index, const Variant& Value) {
  GetElement(Index);  // bounds first
  // The element to change, once the elements are this value's own; a lent
  // array's loan keeps the element it replaces.
  auto element = [this, Index]() -> Variant& {
    ArrayData& d = FArray->Refs - (FArray->Loan ? 1 : 0) > 1
                       ? WritableArray(false)
                       : *FArray;
    const size_t i = static_cast<size_t>(static_cast<long long>(Index) - d.Low);
    if (d.Loan)
      d.Loan->FReplaced.emplace_back(static_cast<int>(i),
                                     std::move(d.Items[i]));
    return d.Items[i];
  };
  // The new value is taken before the elements become this value's own:
  // storing an array into itself stores a share of its old elements.
  if (FArray->ElemType == varVariant && Value.IsScalar()) {
    const TVarType type = Value.FType;
    const Scalar data = Value.FData;
    Variant& e = element();
    if (e.HoldsStorage()) e.Reset(type);
    e.FType = type;
    e.FData = data;
    return;
  }
  Variant taken =
      FArray->ElemType == varVariant ? Value : Value.AsType(FArray->ElemType);
  element() = std::move(taken);
}

const Variant& Variant::operator[](int Index) const {
  return GetElement(Index);
}

void Variant::ArrayRedim(int High) {
  if (!FArray) throw EVariantError(SysConst::SVarNotArray);
  long long count = static_cast<long long>(High) - FArray->Low + 1;
  if (count < 0 || count > (1 << 24))
    throw EVariantError(SysConst::SVarArrayCreate);
  Variant zero = ArrayCreate(0, 0, FArray->ElemType).GetElement(0);
  WritableArray(true).Items.resize(static_cast<size_t>(count), zero);
}

// ---- loans ----------------------------------------------------------------------------

VariantLoan::~VariantLoan() {
  End();
}

void VariantLoan::Restore(Variant& Owner) {
  if (!FArray) return;
  Variant::ArrayData* d = FArray;
  std::vector<std::pair<int, Variant>> replaced = std::move(FReplaced);
  End();
  if (Owner.FArray != d || replaced.empty()) return;
  if (d->Refs > 1) {
    // Others hold the changed elements: the owner gets elements of its own.
    Variant::ArrayData* own = d->Clone();
    Variant::ArrayData::Release(std::exchange(Owner.FArray, own));
    d = own;
  }
  for (auto it = replaced.rbegin(); it != replaced.rend(); ++it)
    d->Items[static_cast<size_t>(it->first)] = std::move(it->second);
}

// ---- free routines ---------------------------------------------------------------------

Variant VarAsType(const Variant& V, TVarType Type) {
  return V.AsType(Type);
}

String VarToStr(const Variant& V) {
  return V.IsNull() ? String() : V.AsString();
}

void VarClear(Variant& V) {
  V.Clear();
}

Variant VarFromDateTime(TDateTime Value) {
  return Variant::FromDate(Value);
}

TDateTime VarToDateTime(const Variant& V) {
  return V.AsDate();
}

Variant VarArrayCreate(int Low, int High, TVarType ElementType) {
  return Variant::ArrayCreate(Low, High, ElementType);
}

Variant VarArrayOf(std::initializer_list<Variant> Values) {
  return Variant::ArrayOf(Values);
}

Variant VarArrayOf(const std::vector<Variant>& Values) {
  return Variant::ArrayOf(Values);
}

int VarArrayDimCount(const Variant& V) {
  return V.IsArray() ? 1 : 0;
}

int VarArrayLowBound(const Variant& V, int Dim) {
  if (V.IsArray() && Dim != 1) throw EVariantError(SysConst::SVarArrayBounds);
  return V.ArrayLowBound();
}

int VarArrayHighBound(const Variant& V, int Dim) {
  if (V.IsArray() && Dim != 1) throw EVariantError(SysConst::SVarArrayBounds);
  return V.ArrayHighBound();
}

void VarArrayRedim(Variant& V, int High) {
  V.ArrayRedim(High);
}

// ---- operators --------------------------------------------------------------------------

Variant VarBinaryOp(const Variant& L, const Variant& R, TVarOp Op) {
  Cls a = Classify(L), b = Classify(R);
  if (a == cA || b == cA || a == cX || b == cX) OpError();  // row 1
  if (a == cN || b == cN) return Variant::MakeNull();       // row 2
  switch (Op) {
    case opAdd:  // row 3
      if ((a == cS && (b == cS || b == cE)) || (a == cE && b == cS))
        return Variant(L.AsString() + R.AsString());
      break;
    case opAnd:
    case opOr:
    case opXor: {  // row 4
      if (a == cB && b == cB) {
        bool x = L.AsBoolean(), y = R.AsBoolean();
        return Variant(Op == opAnd  ? (x && y)
                       : Op == opOr ? (x || y)
                                    : (x != y));
      }
      int x = L.AsInteger(), y = R.AsInteger();
      return Variant(Op == opAnd ? (x & y) : Op == opOr ? (x | y) : (x ^ y));
    }
    case opIntDivide:
    case opModulus: {  // row 5
      long long x = L.AsInteger(), y = R.AsInteger();
      if (y == 0) throw EDivByZero(SysConst::SDivByZero);
      return IntegerResult(Op == opIntDivide ? x / y : x % y);
    }
    case opShiftLeft:
    case opShiftRight: {
      std::uint32_t x = static_cast<std::uint32_t>(L.AsInteger());
      unsigned n = static_cast<unsigned>(R.AsInteger()) & 31u;
      std::uint32_t r = Op == opShiftLeft ? x << n : x >> n;
      return Variant(static_cast<int>(r));
    }
    case opDivide: {  // row 6
      double x = L.AsDouble(), y = R.AsDouble();
      if (y == 0) {
        if (x == 0 || std::isnan(x)) throw EInvalidOp(SysConst::SInvalidOp);
        throw EZeroDivide(SysConst::SZeroDivide);
      }
      return DoubleResult(x / y);
    }
    default:
      break;
  }
  // Row 7: + - * in the common type.
  TVarType type = kCommonType[a][b];
  if (type == varDate &&
      (Op == opMultiply || (Op == opSubtract && a == cD && b == cD)))
    type = varDouble;
  switch (type) {
    case varInteger: {
      long long x = L.AsInteger(), y = R.AsInteger();
      return IntegerResult(Op == opAdd        ? x + y
                           : Op == opSubtract ? x - y
                                              : x * y);
    }
    case varCurrency: {
      Currency x = L.AsCurrency(), y = R.AsCurrency();
      if (Op == opMultiply)
        return Variant(Currency::FromDouble(x.ToDouble() * y.ToDouble()));
      long long r;
      bool overflow = Op == opAdd
                          ? __builtin_add_overflow(x.Scaled, y.Scaled, &r)
                          : __builtin_sub_overflow(x.Scaled, y.Scaled, &r);
      if (overflow) throw EOverflow(SysConst::SOverflow);
      return Variant(Currency{r});
    }
    case varDate: {
      // A text operand is a number here as everywhere in arithmetic (a day
      // count), not a date text: AsDate would read it with StrToDateTime.
      auto days = [](const Variant& V, Cls c) {
        return c == cS ? TextToNumber(V.AsString()) : V.AsDate();
      };
      double x = days(L, a), y = days(R, b);
      return DateResult(Op == opAdd ? x + y : x - y);
    }
    default: {
      double x = L.AsDouble(), y = R.AsDouble();
      return DoubleResult(Op == opAdd        ? x + y
                          : Op == opSubtract ? x - y
                                             : x * y);
    }
  }
}

Variant VarNegate(const Variant& V) {
  switch (Classify(V)) {
    case cN:
      return Variant::MakeNull();
    case cE:
    case cI:
    case cB:
      return IntegerResult(-static_cast<long long>(V.AsInteger()));
    case cF:
    case cS:
      return Variant(-V.AsDouble());
    case cC:
      return Variant(Currency{-V.AsCurrency().Scaled});
    case cD:
      return Variant::FromDate(-V.AsDate());
    default:
      OpError();
  }
}

Variant VarNot(const Variant& V) {
  switch (Classify(V)) {
    case cN:
      return Variant::MakeNull();
    case cB:
      return Variant(!V.AsBoolean());
    case cA:
    case cX:
      OpError();
    default:
      return Variant(~V.AsInteger());
  }
}

int VarCompareValue(const Variant& L, const Variant& R) {
  Cls a = Classify(L), b = Classify(R);
  auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  if (a == cA || b == cA || a == cX || b == cX) OpError();         // row 1
  if (a == cN || b == cN) return a == b ? 0 : (a == cN ? -1 : 1);  // row 2
  if ((a == cS || a == cE) && (b == cS || b == cE) && (a == cS || b == cS))
    return CompareStr(L.AsString(), R.AsString());  // row 3
  if (a == cE && b == cE) return 0;                 // row 4
  auto integral = [](Cls c) { return c == cI || c == cB || c == cE; };
  if (integral(a) && integral(b))
    return sign(L.AsInteger(), R.AsInteger());  // row 5
  if ((a == cC || integral(a)) && (b == cC || integral(b)))
    return sign(L.AsCurrency().Scaled, R.AsCurrency().Scaled);  // row 6
  double x = L.AsDouble(), y = R.AsDouble();                    // row 7
  return sign(x, y);
}

bool VarCompare(const Variant& L, const Variant& R, TVarCompareOp Op) {
  switch (Op) {
    case opCmpEq:
      return L.VType() == R.VType() && VarCompareValue(L, R) == 0;
    case opCmpNe:
      return L.VType() != R.VType() || VarCompareValue(L, R) != 0;
    case opCmpLt:
      return VarCompareValue(L, R) < 0;
    case opCmpLe:
      return VarCompareValue(L, R) <= 0;
    case opCmpGt:
      return VarCompareValue(L, R) > 0;
    case opCmpGe:
      return VarCompareValue(L, R) >= 0;
  }
  return false;
}
