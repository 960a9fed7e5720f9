/*
 * Reads decimal numbers from text and implements the number fields for nine C++ types. The integer
 * readers share a step that skips blanks and one sign and asks for a digit, then add up the
 * digits, either stopping at a limit or wrapping. A reader moves the cursor just past the number,
 * or leaves it alone and returns 0 when there is none. The field template uses the readers for
 * assignment, range bounds and scans, takes its lengths, limits and key segments from a table of
 * constants, and leaves record access to its base class.
 */
#include "qbx/tables/BF_Numeric.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_ValueText.h"

// ---------------------------------------------------------------------------
// Reading numbers from text

namespace {

// Skips blanks and a sign; returns the position of the first digit (which
// may not be a digit at all) and whether a minus was seen.
const char* SkipToDigits(const char* p, bool& negative) {
  negative = false;
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  // Takes one sign at most and no blanks after it, so "--5" and "- 5" fail the caller's digit
  // test.
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  return p;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Accumulates the digits at p into an unsigned 64-bit number, remembering
// whether it passed limit. Returns the position after the digits.
const char* Accumulate(const char* p, uint64_t limit, uint64_t& value,
                       bool& over) {
  value = 0;
  over = false;
  // Digits past the limit are still consumed, so the cursor ends after the whole number. Once over
  // is set, value holds only the part that fitted, and the caller has to replace it.
  while (IsDigit(*p)) {
    uint64_t d = static_cast<uint64_t>(*p - '0');
    if (!over) {
      // Tests value * 10 + d > limit without computing it, which could overflow. With limit
      // 4294967295 and value 429496729, a 5 passes and a 6 does not. The limit must be at least 9,
      // or the subtraction would wrap.
      if (value > (limit - d) / 10)
        over = true;
      else
        value = value * 10 + d;
    }
    ++p;
  }
  return p;
}

template <class Unsigned>
const char* AccumulateWrapping(const char* p, Unsigned& value) {
  // Unsigned arithmetic keeps the result modulo 2^bits: "4294967297" read into 32 bits gives 1.
  value = 0;
  while (IsDigit(*p)) {
    value =
        static_cast<Unsigned>(value * 10u + static_cast<Unsigned>(*p - '0'));
    ++p;
  }
  return p;
}

// The first digit of the number at *cursor, or null where there is none (the
// cursor is then left as it is).
const char* FirstDigit(const char** cursor, bool& negative) {
  // Set before the early return, so the caller's flag is defined even without a cursor.
  negative = false;
  if (!cursor || !*cursor) return nullptr;
  const char* p = SkipToDigits(*cursor, negative);
  return IsDigit(*p) ? p : nullptr;
}

// Signed reads stop at the limits of T; unsigned ones stop at its maximum
// and a '-' negates modulo 2^bits.
template <class T>
T ReadSaturating(const char** cursor) {
  bool negative;
  const char* p = FirstDigit(cursor, negative);
  if (!p) return 0;
  constexpr uint64_t kMax = std::numeric_limits<T>::max();
  uint64_t v;
  bool over;
  if constexpr (std::is_signed_v<T>) {
    // The negative side reaches one further: 2147483648 is in range for a 32-bit "-2147483648" but
    // not without the minus.
    const uint64_t limit = negative ? kMax + 1 : kMax;
    *cursor = Accumulate(p, limit, v, over);
    if (over) v = limit;
    if (!negative) return static_cast<T>(v);
    // The smallest value is returned directly, since for 64 bits its magnitude does not fit the
    // signed type and could not be negated there.
    return v == kMax + 1 ? std::numeric_limits<T>::min()
                         : static_cast<T>(-static_cast<int64_t>(v));
  } else {
    *cursor = Accumulate(p, kMax, v, over);
    // Overflow is settled before the sign: "-5000000000" read into 32 bits gives 4294967295, while
    // "-1" reaches the same number by negation.
    if (over) return std::numeric_limits<T>::max();
    const T r = static_cast<T>(v);
    return negative ? static_cast<T>(T{0} - r) : r;
  }
}

}  // namespace

int32_t FBL_ReadInt32Wrapping(const char** cursor) {
  bool negative;
  const char* p = FirstDigit(cursor, negative);
  if (!p) return 0;
  uint32_t v;
  *cursor = AccumulateWrapping(p, v);
  // Negated while still unsigned, so 2147483648 turns into the smallest int32_t without signed
  // overflow.
  if (negative) v = 0u - v;
  return static_cast<int32_t>(v);
}

int32_t FBL_ReadInt32Saturating(const char** cursor) {
  return ReadSaturating<int32_t>(cursor);
}

uint32_t FBL_ReadUInt32(const char** cursor) {
  return ReadSaturating<uint32_t>(cursor);
}

int64_t FBL_ReadInt64(const char** cursor) {
  return ReadSaturating<int64_t>(cursor);
}

uint64_t FBL_ReadUInt64(const char** cursor) {
  return ReadSaturating<uint64_t>(cursor);
}

// Decimal only, whatever the C library's locale or its taste for hex and
// "inf" on the platform: both builds must read the same number from a text.
double FBL_ReadDouble(const char** cursor) {
  if (!cursor || !*cursor) return 0;
  bool negative;
  const char* p = SkipToDigits(*cursor, negative);
  // A number starts with a digit or with a point and a digit. This turns away "inf" and "nan",
  // which from_chars would accept.
  if (!IsDigit(*p) && !(*p == '.' && IsDigit(p[1]))) return 0;
  double v = 0;
  // The general format knows no hex, so "0x10" gives 0 and stops at the x. The sign is already
  // skipped, because from_chars does not take a plus.
  const std::from_chars_result r =
      std::from_chars(p, p + std::strlen(p), v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // As the C library reports it: too large is infinite, too small 0.
    bool tiny = false;
    for (const char* q = p; q < r.ptr; ++q)
      if (*q == 'e' || *q == 'E') tiny = q[1] == '-';
    v = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (r.ec != std::errc()) {
    return 0;
  }
  *cursor = r.ptr;
  // The sign goes on last, so it also applies to an infinite result: "-1e400" gives minus
  // infinity.
  return negative ? -v : v;
}

// ---------------------------------------------------------------------------
// Per-type constants

namespace {

// The key's first segment is its top byte; signed keys flip the sign bit so
// that segments order as the values do.
template <class U, bool Signed>
uint8_t TopByte(const void* key) {
  U v;
  // Copying into an integer and shifting finds the top byte whatever the byte order of the
  // machine.
  std::memcpy(&v, key, sizeof(U));
  const uint8_t top = static_cast<uint8_t>(v >> (8 * (sizeof(U) - 1)));
  // As int16_t, -1 has top byte 0xFF and 0 has 0x00; flipped they are 0x7F and 0x80, so -1 comes
  // first.
  return Signed ? static_cast<uint8_t>(top ^ 0x80) : top;
}

// The limits are 32 bits wide, so a 64-bit type cannot state its real range here. 256 segments
// means one per value of the top byte.
struct NumericConstants {
  uint32_t text;  // TextLength
  int32_t min;
  uint32_t max;
  KeySegmentOf segment;
  uint16_t segments;
};

// A type without a specialization below still compiles and gets zeros and a null segment function,
// so a new type needs its own entry.
template <class T>
constexpr NumericConstants kNumeric{};

template <>
constexpr NumericConstants kNumeric<uint8_t>{3, 0, 255, TopByte<uint8_t, false>,
                                             256};
template <>
constexpr NumericConstants kNumeric<int16_t>{6, -32768, 32767,
                                             TopByte<uint16_t, true>, 256};
template <>
constexpr NumericConstants kNumeric<uint16_t>{5, 0, 65535,
                                              TopByte<uint16_t, false>, 256};
// The text length counts the sign: "-2147483648" has 11 characters. The minimum is written as a
// difference because 2147483648 is no int literal.
template <>
constexpr NumericConstants kNumeric<int32_t>{11, -2147483647 - 1, 2147483647,
                                             TopByte<uint32_t, true>, 256};
template <>
constexpr NumericConstants kNumeric<uint32_t>{10, 0, 4294967295u,
                                              TopByte<uint32_t, false>, 256};
// Floating types have no segment function and a single segment, and both integer limits are 0.
template <>
constexpr NumericConstants kNumeric<float>{20, 0, 0, nullptr, 1};
template <>
constexpr NumericConstants kNumeric<double>{50, 0, 0, nullptr, 1};
// The 64-bit classes answer these constants as they stand; nothing reads them.
template <>
constexpr NumericConstants kNumeric<int64_t>{20, 0, 2147483647, nullptr, 0};
template <>
constexpr NumericConstants kNumeric<uint64_t>{20, 0, 4294967295u, nullptr, 0};

template <class T>
T Load(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

// Truncation toward zero to 64 bits; NaN gives 0 and values beyond the
// 64-bit range stop at its limits (the cast itself would be undefined).
int64_t Truncate64(double d) {
  // NaN has to go first: it fails both comparisons below and would reach the cast.
  if (std::isnan(d)) return 0;
  // As a double this constant rounds to 2^63, the first value that no longer fits, hence >= and
  // not >.
  if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);
}

}  // namespace

// ---------------------------------------------------------------------------
// BF_Numeric<T>

template <class T>
T BF_Numeric<T>::ParseText(const char* text) {
  // Null reads as an empty text and gives 0. The types narrower than 32 bits keep the low bits of
  // the wrapped number: "300" as a byte is 44.
  const char* p = text ? text : "";
  if constexpr (std::is_same_v<T, float>)
    return static_cast<float>(FBL_ReadDouble(&p));
  else if constexpr (std::is_same_v<T, double>)
    return FBL_ReadDouble(&p);
  else if constexpr (std::is_same_v<T, uint32_t>)
    return FBL_ReadUInt32(&p);
  else if constexpr (std::is_same_v<T, int64_t>)
    return FBL_ReadInt64(&p);
  else if constexpr (std::is_same_v<T, uint64_t>)
    return FBL_ReadUInt64(&p);
  else
    return static_cast<T>(FBL_ReadInt32Wrapping(&p));
}

template <class T>
void BF_Numeric<T>::AssignFrom(FBL_BaseField* source) {
  // Even a null or unsuitable source marks the field as changed.
  changed_ = 1;
  if (!source) return;
  isNull_ = source->IsNull() ? 1 : 0;
  // A null source leaves the old value in place under the null flag.
  if (isNull_) return;
  const void* sv = source->Value();
  if (!sv) return;
  constexpr bool kFloating = std::is_floating_point_v<T>;
  // The integer sources are widened here and cast once at the end, which keeps the low bits: 300
  // into a byte gives 44, and -1 into uint32_t gives 4294967295.
  int64_t i = 0;
  switch (source->Type()) {
    case kTypeBool:
    case kTypeByte:
      i = Load<uint8_t>(sv);
      break;
    case kTypeShort:
      i = Load<int16_t>(sv);
      break;
    case kTypeUShort:
      i = Load<uint16_t>(sv);
      break;
    case kTypeLong:
      i = Load<int32_t>(sv);
      break;
    case kTypeULong:
      i = Load<uint32_t>(sv);
      break;
    case kTypeFloat:
    case kTypeDouble: {
      double d =
          source->Type() == kTypeFloat ? Load<float>(sv) : Load<double>(sv);
      if constexpr (kFloating) {
        // A float goes to a float field directly, with no detour through double.
        if (std::is_same_v<T, float> && source->Type() == kTypeFloat)
          value = static_cast<T>(Load<float>(sv));
        else
          value = static_cast<T>(d);
      } else {
        // Goes through 64 bits because casting an out-of-range double straight to T is undefined.
        // 300.7 into a byte becomes 300, then 44.
        value = static_cast<T>(Truncate64(d));
      }
      return;
    }
    case kTypeString:
    case kTypeVarChar:
      value = ParseText(static_cast<const char*>(sv));
      return;
    // The null and changed flags have already been updated by now, even though the value is not.
    default:
      return;  // the value stays as it was
  }
  value = static_cast<T>(i);
}

template <class T>
void BF_Numeric<T>::ComputeMethodValue(uint32_t recordId, void* buffer) {
  T v{};
  if constexpr (std::is_floating_point_v<T>) {
    double d;
    EvaluateMethodDouble(recordId, d);
    v = static_cast<T>(d);
  } else {
    int64_t i;
    EvaluateMethodInteger(recordId, i);
    v = static_cast<T>(i);
  }
  // Without a buffer the result becomes the field's own value. It has been narrowed to T first, so
  // exactly the field's width is written.
  std::memcpy(buffer ? buffer : value_, &v, sizeof(T));
}

template <class T>
uint32_t BF_Numeric<T>::TextLength() const {
  return kNumeric<T>.text;
}

template <class T>
::KeyTraits BF_Numeric<T>::KeyTraits() const {
  ::KeyTraits k;
  k.segment = kNumeric<T>.segment;
  k.one = 1;
  k.segmentCount = kNumeric<T>.segments;
  return k;
}

template <class T>
int32_t BF_Numeric<T>::MinValue() const {
  return kNumeric<T>.min;
}

template <class T>
uint32_t BF_Numeric<T>::MaxValue() const {
  return kNumeric<T>.max;
}

template <class T>
FBL_BitSet* BF_Numeric<T>::FindRangeText(const FBL_String* left,
                                         bool leftInclusive,
                                         const FBL_String* right,
                                         bool rightInclusive) {
  // A bound whose text holds no number counts as 0; only a null pointer leaves that end of the
  // range open.
  T lo{}, hi{};
  if (left) lo = ParseText(left->c_str());
  if (right) hi = ParseText(right->c_str());
  return FindRange(left ? &lo : nullptr, leftInclusive, right ? &hi : nullptr,
                   rightInclusive);
}

template <class T>
FBL_String* BF_Numeric<T>::ScanValue(const char** cursor) {
  // The caller owns the string. It is empty only without a cursor; text that holds no number gives
  // a zero instead.
  FBL_String* out = new FBL_String("");
  if (!cursor || !*cursor) return out;
  if constexpr (std::is_floating_point_v<T>) {
    double d = FBL_ReadDouble(cursor);
    // Rounded to float first, so the text shows the value that the field would hold.
    if constexpr (std::is_same_v<T, float>) d = static_cast<float>(d);
    char buf[40];
    FBL_FormatDouble(d, 6, false, buf);
    *out = buf;
  } else if constexpr (std::is_same_v<T, int64_t>) {
    *out = FBL_ReadInt64(cursor);
  } else if constexpr (std::is_same_v<T, uint64_t>) {
    *out = FBL_ReadUInt64(cursor);
  } else if constexpr (std::is_same_v<T, uint32_t>) {
    *out = FBL_ReadUInt32(cursor);
  } else {
    // Stops at the 32-bit limits before narrowing, unlike ParseText: for a byte "4294967297" gives
    // 2147483647 and so 255 here, but 1 there.
    T v = static_cast<T>(FBL_ReadInt32Saturating(cursor));
    if constexpr (std::is_signed_v<T>)
      *out = static_cast<int32_t>(v);
    else
      *out = static_cast<uint32_t>(v);
  }
  return out;
}

template <class T>
int16_t BF_Numeric<T>::CompareValues(const void* a, const void* b) const {
  T x = Load<T>(a);
  T y = Load<T>(b);
  if constexpr (std::is_same_v<T, uint8_t>) {
    // Bytes return their difference, so 200 against 5 gives 195. Callers may rely on the sign
    // only.
    return static_cast<int16_t>(static_cast<int>(x) - static_cast<int>(y));
  } else if constexpr (std::is_floating_point_v<T>) {
    double dx = x, dy = y;
    if (dx > dy) return 1;
    // A NaN on either side counts as equal to anything.
    if (dx == dy || std::isnan(dx) || std::isnan(dy)) return 0;
    return -1;
  } else {
    return x > y ? 1 : (x == y ? 0 : -1);
  }
}

template <class T>
int16_t BF_Numeric<T>::CompareToValue(const void* v) const {
  if constexpr (std::is_same_v<T, uint8_t>) {
    T y = Load<T>(v);
    // Unlike CompareValues for bytes, this gives just -1, 0 or 1.
    return value > y ? 1 : (value == y ? 0 : -1);
  } else {
    // This class's order, without a second virtual call per key: a class
    // with an order of its own redefines both comparisons.
    return BF_Numeric<T>::CompareValues(&value, v);
  }
}

template <class T>
uint32_t BF_Numeric<T>::ReadRecord(uint32_t recordId, void* buffer) {
  return ReadFixedRecord(recordId, buffer);
}

template <class T>
void BF_Numeric<T>::WriteRecord(uint32_t recordId) {
  WriteFixedRecord(recordId);
}

template <class T>
void BF_Numeric<T>::SwapBytes(void* buffer, uint32_t) {
  // Reverses the value in place: for four bytes it swaps 0 with 3 and 1 with 2. The length
  // argument is ignored, as T fixes the width, and a single byte needs nothing.
  if constexpr (sizeof(T) > 1) {
    uint8_t* p = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; i < sizeof(T) / 2; ++i)
      std::swap(p[i], p[sizeof(T) - 1 - i]);
  }
}

// The template bodies are visible only in this source, so a number type used elsewhere has to be
// instantiated here or it will not link.
template class BF_Numeric<uint8_t>;
template class BF_Numeric<int16_t>;
template class BF_Numeric<uint16_t>;
template class BF_Numeric<int32_t>;
template class BF_Numeric<uint32_t>;
template class BF_Numeric<float>;
template class BF_Numeric<double>;
template class BF_Numeric<int64_t>;
template class BF_Numeric<uint64_t>;
