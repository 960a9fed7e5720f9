#include "qbx/foundation/FBL_ValueText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "qbx/foundation/FBL_DateFormatSettings.h"

uint32_t PackDate(int32_t year, uint16_t month, uint16_t day) {
  return (static_cast<uint32_t>(year) << 9) |
         (static_cast<uint32_t>(month & 15) << 5) |
         static_cast<uint32_t>(day & 31);
}

void UnpackDate(uint32_t date, int32_t& year, uint16_t& month, uint16_t& day) {
  year = static_cast<int32_t>(date) >> 9;
  month = static_cast<uint16_t>((date >> 5) & 15);
  day = static_cast<uint16_t>(date & 31);
}

uint32_t PackTime(uint16_t hour, uint16_t minute, uint16_t second) {
  return (static_cast<uint32_t>(hour) << 12) |
         (static_cast<uint32_t>(minute & 63) << 6) |
         static_cast<uint32_t>(second & 63);
}

void UnpackTime(uint32_t time, uint16_t& hour, uint16_t& minute,
                uint16_t& second) {
  hour = static_cast<uint16_t>(time >> 12);
  minute = static_cast<uint16_t>((time >> 6) & 63);
  second = static_cast<uint16_t>(time & 63);
}

namespace {

// The C locale's white space, as isspace sees it there.
bool IsSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

int DigitValue(char c, int base) {
  int v;
  if (c >= '0' && c <= '9')
    v = c - '0';
  else if (c >= 'a' && c <= 'z')
    v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'Z')
    v = c - 'A' + 10;
  else
    return -1;
  return v < base ? v : -1;
}

// Reads [white space][sign]digits in the base, as the C library's integer
// readers do, except that a number too large for 64 bits wraps instead of
// saturating: every width then keeps the low bits, in every build. base 0
// takes 0x.. as hex and 0.. as octal ("%i"). Returns false, leaving the
// cursor where it was, when no digit follows.
bool ReadInteger(const char*& cursor, int base, uint64_t& value) {
  const char* p = cursor;
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (base == 0) {
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
        DigitValue(p[2], 16) >= 0) {
      base = 16;
      p += 2;
    } else if (p[0] == '0') {
      base = 8;
    } else {
      base = 10;
    }
  }
  if (DigitValue(*p, base) < 0) return false;
  uint64_t v = 0;
  for (int d; (d = DigitValue(*p, base)) >= 0; ++p)
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  value = negative ? 0 - v : v;
  cursor = p;
  return true;
}

uint64_t ParseInteger(const char* text, int base) {
  uint64_t v = 0;
  ReadInteger(text, base, v);
  return v;
}

// atof in the C locale: white space, sign, then a decimal or hexadecimal
// number, "inf" or "nan"; 0 when there is none. Overflow gives +-HUGE_VAL,
// underflow 0, as the C library reports them.
double ParseDouble(const char* text) {
  const char* p = text;
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p == '+' || *p == '-') return 0.0;  // a second sign is no number
  const char* end = p + std::strlen(p);
  double v = 0.0;
  std::from_chars_result r;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
      (DigitValue(p[2], 16) >= 0 || (p[2] == '.' && DigitValue(p[3], 16) >= 0)))
    r = std::from_chars(p + 2, end, v, std::chars_format::hex);
  else
    r = std::from_chars(p, end, v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Decide by the exponent's sign whether the number was too large or too
    // small for a double.
    bool tiny = false;
    for (const char* q = p; q < r.ptr; ++q)
      if (*q == 'e' || *q == 'E' || *q == 'p' || *q == 'P') tiny = q[1] == '-';
    v = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (r.ec != std::errc()) {
    v = 0.0;
  }
  return negative ? -v : v;
}

template <class T>
void Store(void* dest, T value) {
  std::memcpy(dest, &value, sizeof(T));
}

template <class T>
T Load(const void* source) {
  T value;
  std::memcpy(&value, source, sizeof(T));
  return value;
}

// A cursor over the text that reads the conversions of sscanf: %hu and %lu
// (white space, sign, decimal digits) and %c (any one character, no white
// space skipped). Once a conversion fails, the later ones are not read, so
// their variables keep 0, as with sscanf.
class Scan {
 public:
  explicit Scan(const char* text) : cursor_(text), failed_(false) {}

  Scan& U16(uint16_t& out) {
    uint64_t v;
    if (!failed_ && ReadInteger(cursor_, 10, v))
      out = static_cast<uint16_t>(v);
    else
      failed_ = true;
    return *this;
  }
  Scan& U32(uint32_t& out) {
    uint64_t v;
    if (!failed_ && ReadInteger(cursor_, 10, v))
      out = static_cast<uint32_t>(v);
    else
      failed_ = true;
    return *this;
  }
  Scan& Char() {
    if (!failed_ && *cursor_ != 0)
      ++cursor_;
    else
      failed_ = true;
    return *this;
  }

 private:
  const char* cursor_;
  bool failed_;
};

struct DateParts {
  uint32_t year = 0;
  uint16_t month = 0;
  uint16_t day = 0;
};

void ScanDate(Scan& scan, uint8_t order, DateParts& d) {
  switch (order) {
    case 0:
      scan.U16(d.month).Char().U16(d.day).Char().U32(d.year);
      break;
    case 1:
      scan.U16(d.day).Char().U16(d.month).Char().U32(d.year);
      break;
    default:
      scan.U32(d.year).Char().U16(d.month).Char().U16(d.day);
      break;
  }
}

uint32_t ParseDate(const char* text, const DateFormatSettings& settings) {
  Scan scan(text);
  DateParts d;
  ScanDate(scan, settings.order, d);
  settings.FixYear(d.year);
  return PackDate(static_cast<int32_t>(d.year), d.month, d.day);
}

uint32_t ParseTime(const char* text) {
  Scan scan(text);
  uint16_t hour = 0, minute = 0, second = 0;
  scan.U16(hour).Char().U16(minute).Char().U16(second);
  return PackTime(hour, minute, second);
}

uint64_t ParseDateTime(const char* text, const DateFormatSettings& settings) {
  Scan scan(text);
  DateParts d;
  uint16_t hour = 0, minute = 0, second = 0;
  ScanDate(scan, settings.order, d);
  scan.Char().U16(hour).Char().U16(minute).Char().U16(second);
  settings.FixYear(d.year);
  uint32_t date = PackDate(static_cast<int32_t>(d.year), d.month, d.day);
  return (static_cast<uint64_t>(date) << 32) | PackTime(hour, minute, second);
}

// Decimal digits of v, at least minDigits of them (zero-padded, as
// "%.Nu" pads), at out; returns the position behind them.
char* PutUnsigned(char* out, uint64_t v, int minDigits = 1) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n < minDigits) digits[n++] = '0';
  while (n > 0) *out++ = digits[--n];
  return out;
}

char* PutSigned(char* out, int64_t v) {
  if (v < 0) {
    *out++ = '-';
    return PutUnsigned(out, 0 - static_cast<uint64_t>(v));
  }
  return PutUnsigned(out, static_cast<uint64_t>(v));
}

char* PutDate(char* out, uint32_t date, const DateFormatSettings& settings) {
  int32_t year;
  uint16_t month, day;
  UnpackDate(date, year, month, day);
  // The year is written as an unsigned 32-bit number ("%.4lu").
  uint32_t y = static_cast<uint32_t>(year);
  char s = settings.dateSeparator;
  switch (settings.order) {
    case 0:
      out = PutUnsigned(out, month, 2);
      *out++ = s;
      out = PutUnsigned(out, day, 2);
      *out++ = s;
      out = PutUnsigned(out, y, 4);
      break;
    case 1:
      out = PutUnsigned(out, day, 2);
      *out++ = s;
      out = PutUnsigned(out, month, 2);
      *out++ = s;
      out = PutUnsigned(out, y, 4);
      break;
    default:
      out = PutUnsigned(out, y, 4);
      *out++ = s;
      out = PutUnsigned(out, month, 2);
      *out++ = s;
      out = PutUnsigned(out, day, 2);
      break;
  }
  return out;
}

char* PutTime(char* out, uint32_t time, const DateFormatSettings& settings) {
  uint16_t hour, minute, second;
  UnpackTime(time, hour, minute, second);
  char s = settings.timeSeparator;
  out = PutUnsigned(out, hour, 2);
  *out++ = s;
  out = PutUnsigned(out, minute, 2);
  *out++ = s;
  return PutUnsigned(out, second, 2);
}

char* CopyText(char* out, const char* text, uint32_t maxLen) {
  if (maxLen == 0) return out;
  size_t n = 0;
  if (text)
    while (n + 1 < maxLen && text[n] != 0) ++n;
  if (n) std::memcpy(out, text, n);
  out[n] = 0;
  return out + n;
}

}  // namespace

char* FBL_FormatDouble(double value, int precision, bool upperCase, char* out) {
  if (precision <= 0) precision = 1;  // "%.0g" means one digit
  if (precision > 17) precision = 17;
  char* end;
  if (std::isnan(value)) {
    end = out;
    if (std::signbit(value)) *end++ = '-';
    std::memcpy(end, "nan", 3);
    end += 3;
  } else {
    end = std::to_chars(out, out + 31, value, std::chars_format::general,
                        precision)
              .ptr;
  }
  *end = 0;
  // to_chars writes the shortest exponent of at least two digits, as C99
  // printf does; only the case is left to choose.
  if (upperCase)
    for (char* p = out; p < end; ++p)
      if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  return end;
}

void ParseValue(void* dest, uint8_t type, uint32_t maxLen, const char* text) {
  if (!text) text = "";
  switch (type) {
    case 2:
    case 3:
      Store<uint8_t>(dest, static_cast<uint8_t>(ParseInteger(text, 10)));
      break;
    case 4:
    case 5:
      Store<uint16_t>(dest, static_cast<uint16_t>(ParseInteger(text, 10)));
      break;
    case 6:
    case 7:
    case 15:
    case 30:
      Store<uint32_t>(dest, static_cast<uint32_t>(ParseInteger(text, 10)));
      break;
    case 8: {
      double v = ParseDouble(text);
      float f;
      // A double beyond the float range cannot be cast directly. Up to half
      // a float step above the largest float it still rounds to that float
      // (the 8-digit text of the largest float, 3.4028235E+38, is such a
      // value); from there on it is infinite.
      constexpr double kFloatOverflow = 0x1.ffffffp+127;
      float sign = v < 0 ? -1.0f : 1.0f;
      if (std::isfinite(v) && std::fabs(v) >= kFloatOverflow)
        f = sign * std::numeric_limits<float>::infinity();
      else if (std::isfinite(v) &&
               std::fabs(v) > std::numeric_limits<float>::max())
        f = sign * std::numeric_limits<float>::max();
      else
        f = static_cast<float>(v);
      Store<float>(dest, f);
      break;
    }
    case 9:
      Store<double>(dest, ParseDouble(text));
      break;
    case 10:
    case 26:
      CopyText(static_cast<char*>(dest), text, maxLen);
      break;
    case 12:
      Store<uint32_t>(dest, ParseDate(text, *CurrentDateSettings()));
      break;
    case 13:
      Store<uint32_t>(dest, ParseTime(text));
      break;
    case 14:
      Store<uint64_t>(dest, ParseDateTime(text, *CurrentDateSettings()));
      break;
    case 27:
      Store<uint64_t>(dest, ParseInteger(text, 0));
      break;
    case 28:
      Store<uint64_t>(dest, ParseInteger(text, 10));
      break;
    default:
      break;
  }
}

char* FormatValue(const void* value, uint8_t type, char* out, uint32_t maxLen) {
  char* end = out;
  switch (type) {
    case 2:
    case 3:
      end = PutUnsigned(out, Load<uint8_t>(value));
      break;
    case 4:
      end = PutSigned(out, Load<int16_t>(value));
      break;
    case 5:
      end = PutUnsigned(out, Load<uint16_t>(value));
      break;
    case 6:
      end = PutSigned(out, Load<int32_t>(value));
      break;
    case 7:
    case 15:
    case 30:
      end = PutUnsigned(out, Load<uint32_t>(value));
      break;
    case 8:
      return FBL_FormatDouble(Load<float>(value), 6, true, out);
    case 9:
      return FBL_FormatDouble(Load<double>(value), 16, true, out);
    case 10:
    case 26:
      return CopyText(out, static_cast<const char*>(value), maxLen);
    case 12:
      end = PutDate(out, Load<uint32_t>(value), *CurrentDateSettings());
      break;
    case 13:
      end = PutTime(out, Load<uint32_t>(value), *CurrentDateSettings());
      break;
    case 14: {
      uint64_t v = Load<uint64_t>(value);
      const DateFormatSettings& settings = *CurrentDateSettings();
      end = PutDate(out, static_cast<uint32_t>(v >> 32), settings);
      *end++ = ' ';
      end = PutTime(end, static_cast<uint32_t>(v), settings);
      break;
    }
    case 27:
      end = PutSigned(out, Load<int64_t>(value));
      break;
    case 28:
      end = PutUnsigned(out, Load<uint64_t>(value));
      break;
    default:
      break;
  }
  *end = 0;
  return end;
}
