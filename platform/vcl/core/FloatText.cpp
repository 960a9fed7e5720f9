// Text forms of floating-point numbers: FloatToStr, FloatToStrF,
// FormatFloat, CurrToStr, StrToFloat, Val.
//
// Digits come from std::to_chars (correctly rounded, locale-free) at the
// requested number of significant digits; the decimal string is then rounded
// to the number of decimals a format asks for, halves away from zero, as the
// library rounds its decimal form. Output is assembled here with
// FormatSettings' separators, so both builds print the same text.
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/vcl/core/Exception.h"
#include "platform/vcl/core/SysConst.h"
#include "platform/vcl/core/SysUtils.h"

namespace {

// Value = 0.Digits x 10^Exp, Digits without trailing zeros ("" for zero).
struct Decimal {
  // The sign is kept apart from the digits and survives rounding to zero, so code that prints it
  // also checks that Digits is not empty; otherwise "-0" would appear.
  bool Negative = false;
  String Digits;
  int Exp = 0;
};

void RoundAt(Decimal& d, int Decimals);

// The 17 significant digits that identify the double, then rounded to
// Precision digits, halves away from zero (the library rounds its decimal
// form, so 1234.5 at four digits is 1235, not the binary tie's 1234).
Decimal ToDecimal(double Value, int Precision) {
  Decimal d;
  d.Negative = std::signbit(Value);
  double a = std::fabs(Value);
  // Zero keeps empty Digits and Exp 0, the form that the other helpers test for.
  if (a == 0) return d;
  if (Precision < 1) Precision = 1;
  if (Precision > 17) Precision = 17;
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, a,
                           std::chars_format::scientific, 16);
  *res.ptr = 0;
  // buf: d.dddddddddddddddde(+|-)xx
  char* e = std::strchr(buf, 'e');
  int exp10 = std::atoi(e + 1);
  for (char* p = buf; p < e; ++p)
    if (*p >= '0' && *p <= '9') d.Digits += *p;
  // The buffer has one digit before the point, while Digits stand wholly after it, hence the one
  // added: 1234.5 is 1.2345e+03, so Digits is "12345" and Exp is 4.
  d.Exp = exp10 + 1;
  while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
  // RoundAt counts from the decimal point, so Exp is subtracted to leave exactly Precision
  // significant digits. At 15 digits 0.1, whose 17 digits are 0.10000000000000001, becomes plain
  // 0.1.
  RoundAt(d, Precision - d.Exp);
  return d;
}

// Rounds to Decimals digits after the decimal point, halves away from zero.
void RoundAt(Decimal& d, int Decimals) {
  // May be zero or negative for small values. 0.06 with no decimals has Exp -1 and keep -1, so
  // even its first digit is too far right to round up, and the result is zero.
  int keep = d.Exp + Decimals;  // digits that stay
  if (keep >= static_cast<int>(d.Digits.size())) return;
  if (keep < 0) {
    d.Digits.clear();
    d.Exp = 0;
    return;
  }
  // keep may be 0 here, and then the first digit alone decides: 0.6 with no decimals becomes 1,
  // 0.4 becomes zero.
  bool up = d.Digits[static_cast<size_t>(keep)] >= '5';
  d.Digits.resize(static_cast<size_t>(keep));
  if (up) {
    int i = keep - 1;
    // Nines that take the carry turn into zeros, which this form does not store, so they are
    // removed.
    while (i >= 0 && d.Digits[static_cast<size_t>(i)] == '9') {
      d.Digits.pop_back();
      --i;
    }
    if (i < 0) {
      // The carry ran past the first digit: 0.996 at two decimals loses both nines and becomes "1"
      // with Exp 1, which is 1.00.
      d.Digits.assign(1, '1');
      d.Exp += 1;
    } else {
      d.Digits[static_cast<size_t>(i)]++;
    }
  }
  while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
  if (d.Digits.empty()) d.Exp = 0;
}

char DigitAt(const Decimal& d,
             int i) {  // i-th digit, 0-based, '0' past the end
  // Indexes before the first digit give '0' as well. FractionPart uses that for the zeros after
  // the point: 0.05 has Digits "5" and Exp -1, so two decimals read positions -1 and 0 and give
  // "05".
  return i >= 0 && i < static_cast<int>(d.Digits.size())
             ? d.Digits[static_cast<size_t>(i)]
             : '0';
}

String IntegerPart(const Decimal& d) {
  String r;
  // Positions past the stored digits supply the trailing zeros: "12" with Exp 4 gives "1200". With
  // Exp 0 or less the loop does not run and the result is "0".
  for (int i = 0; i < d.Exp; ++i) r += DigitAt(d, i);
  return r.empty() ? String("0") : r;
}

String FractionPart(const Decimal& d, int Decimals) {
  String r;
  for (int i = 0; i < Decimals; ++i) r += DigitAt(d, d.Exp + i);
  return r;
}

String Group(const String& IntDigits) {
  String r;
  int n = static_cast<int>(IntDigits.size());
  for (int i = 0; i < n; ++i) {
    r += IntDigits[static_cast<size_t>(i)];
    int left = n - 1 - i;
    // Counts the digits still to come, so groups form from the right: "1234567" gets separators
    // after the 1 and the 4. A null separator turns grouping off.
    if (left > 0 && left % 3 == 0 && FormatSettings.ThousandSeparator)
      r += FormatSettings.ThousandSeparator;
  }
  return r;
}

// MinDigits pads with zeros and never shortens. Exponent 5 with a forced sign and three digits
// gives "E+005"; with neither it is "E5".
String ExponentText(int Exp, bool ForceSign, int MinDigits) {
  String r = "E";
  if (Exp < 0)
    r += '-';
  else if (ForceSign)
    r += '+';
  String digits = IntToStr(Exp < 0 ? -Exp : Exp);
  while (static_cast<int>(digits.size()) < MinDigits)
    digits.insert(digits.begin(), '0');
  return r + digits;
}

String Special(double Value) {
  if (std::isnan(Value)) return "NAN";
  return Value < 0 ? "-INF" : "INF";
}

String Scientific(const Decimal& d, int Precision, int MinExpDigits,
                  bool ForceSign, bool TrimZeros) {
  String mant;
  mant += d.Digits.empty() ? '0' : d.Digits[0];
  String rest;
  for (int i = 1; i < Precision; ++i) rest += DigitAt(d, i);
  if (TrimZeros)
    while (!rest.empty() && rest.back() == '0') rest.pop_back();
  if (!rest.empty()) mant += FormatSettings.DecimalSeparator + rest;
  // The mantissa has one digit before the point, so the exponent is one less than Exp: 1234.5 has
  // Exp 4 and prints with exponent 3. Zero has no digits and prints exponent 0.
  int exp = d.Digits.empty() ? 0 : d.Exp - 1;
  return (d.Negative && !d.Digits.empty() ? "-" : "") + mant +
         ExponentText(exp, ForceSign, MinExpDigits);
}

// Number comes without a sign; the sign is expressed here by the pattern chosen. Codes without a
// case of their own use the default: symbol first for positive amounts, parentheses for negative
// ones.
String CurrencyText(const String& Number, bool Negative) {
  const String& cs = FormatSettings.CurrencyString;
  if (!Negative) {
    switch (FormatSettings.CurrencyFormat) {
      case 1:
        return Number + cs;
      case 2:
        return cs + " " + Number;
      case 3:
        return Number + " " + cs;
      default:
        return cs + Number;
    }
  }
  switch (FormatSettings.NegCurrFormat) {
    case 1:
      return "-" + cs + Number;
    case 2:
      return cs + "-" + Number;
    case 3:
      return cs + Number + "-";
    case 4:
      return "(" + Number + cs + ")";
    case 5:
      return "-" + Number + cs;
    case 6:
      return Number + "-" + cs;
    case 7:
      return Number + cs + "-";
    case 8:
      return "-" + Number + " " + cs;
    case 9:
      return "-" + cs + " " + Number;
    case 10:
      return Number + " " + cs + "-";
    case 11:
      return cs + " " + Number + "-";
    case 12:
      return cs + " -" + Number;
    case 13:
      return Number + "- " + cs;
    case 14:
      return "(" + cs + " " + Number + ")";
    case 15:
      return "(" + Number + " " + cs + ")";
    default:
      return "(" + cs + Number + ")";
  }
}

}  // namespace

String FloatToStrF(double Value, TFloatFormat Format, int Precision,
                   int Digits) {
  // Must come before ToDecimal, which reads digits and an exponent that infinities and NaN do not
  // have.
  if (!std::isfinite(Value)) return Special(Value);
  if (Precision < 1) Precision = 1;
  if (Precision > 18) Precision = 18;
  if (Digits < 0) Digits = 0;
  // The value is first cut to Precision significant digits; the fixed formats below then round
  // that result to Digits decimals.
  Decimal d = ToDecimal(Value, std::min(Precision, 17));
  switch (Format) {
    case ffGeneral: {
      if (d.Digits.empty()) return "0";
      // Plain notation is kept down to 0.0001, which has Exp -3; 0.00001 has Exp -4 and prints as
      // "1E-5". At the upper end a value needs more integer digits than Precision to switch.
      if (d.Exp > Precision || d.Exp < -3)
        return Scientific(d, Precision, std::min(Digits, 4), false, true);
      String r = d.Negative ? "-" : "";
      r += IntegerPart(d);
      // Exactly the digits stored after the point, so no trailing zeros appear. 0.05 gives 1 -
      // (-1) = 2 decimals.
      int decimals = static_cast<int>(d.Digits.size()) - d.Exp;
      if (decimals > 0)
        r += FormatSettings.DecimalSeparator + FractionPart(d, decimals);
      return r;
    }
    case ffExponent:
      return Scientific(d, Precision, std::min(Digits, 4), true, false);
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
      if (Format == ffCurrency || Digits > 18) Digits = std::min(Digits, 18);
      // Digits beyond Precision are not known, so fixed and number formats change to scientific
      // notation instead of filling with zeros. Currency amounts are always written out.
      if (d.Exp > Precision && Format != ffCurrency)
        return Scientific(d, Precision, 0, false, true);
      RoundAt(d, Digits);
      // Decided after rounding, so -0.001 at two decimals prints as "0.00" without a sign.
      bool negative = d.Negative && !d.Digits.empty();
      String intPart = IntegerPart(d);
      String r = Format == ffFixed ? intPart : Group(intPart);
      if (Digits > 0)
        r += FormatSettings.DecimalSeparator + FractionPart(d, Digits);
      if (Format == ffCurrency) return CurrencyText(r, negative);
      return negative ? "-" + r : r;
    }
  }
  return String();
}

String FloatToStr(double Value) {
  // Fifteen digits hide the binary tail of a double, so 0.1 prints as "0.1".
  return FloatToStrF(Value, ffGeneral, 15, 0);
}

String CurrToStr(Currency Value) {
  // Exact from the scaled integer: up to four decimals, trailing zeros dropped.
  Int64 s = Value.Scaled;
  bool neg = s < 0;
  // Negating in unsigned arithmetic also works for the smallest Int64, whose positive counterpart
  // does not fit a signed value.
  unsigned long long u = neg ? 0ULL - static_cast<unsigned long long>(s)
                             : static_cast<unsigned long long>(s);
  String r = IntToStr(static_cast<Int64>(u / 10000));
  // Adding 10000 and dropping the first digit keeps leading zeros: a scaled 10500 leaves 500, then
  // "0500", then "05", and prints as 1.05 with a point as separator.
  String frac = IntToStr(static_cast<Int64>(u % 10000 + 10000)).substr(1);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  if (!frac.empty()) r += FormatSettings.DecimalSeparator + frac;
  return neg ? "-" + r : r;
}

// ---- FormatFloat -------------------------------------------------------------------------

namespace {

struct Section {
  String Text;
};

// Splits at ';' outside quotes.
std::vector<String> SplitSections(const String& Fmt) {
  // Starts with one section, so the result is never empty and callers may read element 0 even for
  // an empty format.
  std::vector<String> out(1);
  char quote = 0;
  for (char c : Fmt) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      out.emplace_back();
      continue;
    }
    // Quotes stay in the section text, because Analyse and Render need them to tell literals from
    // placeholders.
    out.back() += c;
  }
  return out;
}

struct Picture {
  int IntPlaces = 0;  // '#' and '0' before the decimal point
  int MinInt = 0;     // from the first '0' before the point
  int DecPlaces = 0;  // placeholders after the point
  int MinDec = 0;     // up to the last '0' after the point
  bool HasPoint = false;
  bool Thousands = false;
  bool Scientific = false;
  bool ExpSign = false;  // "E+": sign always
  int ExpDigits = 0;
};

Picture Analyse(const String& S) {
  Picture p;
  char quote = 0;
  bool afterPoint = false;
  int firstZero = -1;
  for (size_t i = 0; i < S.size(); ++i) {
    char c = S[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '0' || c == '#') {
      if (afterPoint) {
        ++p.DecPlaces;
        // Overwritten at each '0', so the last one counts: "0.0#" has DecPlaces 2 and MinDec 1.
        if (c == '0') p.MinDec = p.DecPlaces;
      } else {
        // Remembers how many places stood before the first '0'. Each place from there on must show
        // a digit: "#,##0" has four places with the zero at index 3, so MinInt is 1.
        if (c == '0' && firstZero < 0) firstZero = p.IntPlaces;
        ++p.IntPlaces;
      }
    } else if (c == '.' && !afterPoint) {
      afterPoint = true;
      p.HasPoint = true;
    } else if (c == ',' && !afterPoint) {
      p.Thousands = true;
    } else if ((c == 'E' || c == 'e') && i + 1 < S.size() &&
               (S[i + 1] == '+' || S[i + 1] == '-')) {
      p.Scientific = true;
      p.ExpSign = S[i + 1] == '+';
      size_t j = i + 2;
      while (j < S.size() && S[j] == '0') {
        ++p.ExpDigits;
        ++j;
      }
      // Placeholders after the exponent are not counted as decimals.
      break;
    }
  }
  p.MinInt = firstZero < 0 ? 0 : p.IntPlaces - firstZero;
  return p;
}

// Expects a value without sign, and p must be the analysis of the same S, since the digit
// positions depend on its counts. The digits are prepared first, then S is walked and they are put
// in place of the placeholders.
String Render(const String& S, const Picture& p, double Value) {
  Decimal d = ToDecimal(Value, 15);
  int exponent = 0;
  if (p.Scientific && !d.Digits.empty()) {
    int intDigits = std::max(1, p.IntPlaces);
    // Moves the point so that the integer places are filled. 1234.5 in "0.00E+00" has Exp 4 and
    // one place, so exponent becomes 3, and the value 1.2345 rounds to 1.23, printed as
    // "1.23E+03".
    exponent = d.Exp - intDigits;
    d.Exp = intDigits;
  }
  RoundAt(d, p.DecPlaces);
  if (p.Scientific && !d.Digits.empty() && d.Exp > std::max(1, p.IntPlaces)) {
    // Rounding carried into a new digit: 9.99E+0 -> 1.00E+1.
    exponent += d.Exp - std::max(1, p.IntPlaces);
    // 9.996 in "0.00E+00" rounds to 10.00 with Exp 2; the exponent takes the extra place and the
    // mantissa returns to 1.00.
    d.Exp = std::max(1, p.IntPlaces);
  }
  String intDigits;
  // Empty for values below 1, so "#.##" shows 0.5 without a leading zero; only the padding to
  // MinInt adds one.
  for (int i = 0; i < d.Exp; ++i) intDigits += DigitAt(d, i);
  while (static_cast<int>(intDigits.size()) < p.MinInt)
    intDigits.insert(intDigits.begin(), '0');
  String frac = FractionPart(d, p.DecPlaces);
  // Drops zeros only from '#' places: 1.5 in "0.0#" keeps one decimal, in "0.00" both.
  while (static_cast<int>(frac.size()) > p.MinDec && frac.back() == '0')
    frac.pop_back();

  String out;
  int n = static_cast<int>(intDigits.size());
  int placeholder = 0;  // integer placeholders seen
  int emitted = 0;      // integer digits emitted
  int decIndex = 0;
  bool afterPoint = false;
  char quote = 0;
  auto emitDigit = [&](int j) {
    out += intDigits[static_cast<size_t>(j)];
    ++emitted;
    int left = n - 1 - j;
    if (p.Thousands && left > 0 && left % 3 == 0 &&
        FormatSettings.ThousandSeparator)
      out += FormatSettings.ThousandSeparator;
  };
  for (size_t i = 0; i < S.size(); ++i) {
    char c = S[i];
    if (quote) {
      if (c == quote)
        quote = 0;
      else
        out += c;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if ((c == '0' || c == '#') && !afterPoint) {
      // Right-align the digits on the placeholders; the first placeholder
      // takes every digit that has no placeholder of its own.
      int j = placeholder - (p.IntPlaces - n);
      // With "##0" and 12345, j is 2 at the first placeholder, which prints 123; the next two
      // print 4 and 5. With the value 5, j is -2, -1 and 0, so only the last placeholder prints.
      if (placeholder == 0)
        for (int k = 0; k <= j && k < n; ++k) emitDigit(k);
      else if (j >= 0 && j < n)
        emitDigit(j);
      ++placeholder;
    } else if ((c == '0' || c == '#') && afterPoint) {
      if (decIndex < static_cast<int>(frac.size()))
        out += frac[static_cast<size_t>(decIndex)];
      ++decIndex;
    } else if (c == '.' && !afterPoint) {
      afterPoint = true;
      // With no integer places there is nothing to hang the digits on, so they are all printed
      // before the point: 12.5 in ".00" gives 12.50.
      if (p.IntPlaces == 0)
        for (int k = emitted; k < n; ++k) emitDigit(k);
      // Without remaining decimals the separator is dropped as well, so 3 in "0.##" prints as "3".
      if (!frac.empty()) out += FormatSettings.DecimalSeparator;
    } else if (c == ',' && !afterPoint) {
      // the thousands flag; not printed itself
    } else if ((c == 'E' || c == 'e') && i + 1 < S.size() &&
               (S[i + 1] == '+' || S[i + 1] == '-') && p.Scientific) {
      if (!afterPoint && p.IntPlaces == 0)
        for (int k = emitted; k < n; ++k) emitDigit(k);
      String e = ExponentText(exponent, p.ExpSign, p.ExpDigits);
      // Keeps the upper or lower case of the E in the format.
      e[0] = c;
      out += e;
      // Skips the sign and the zeros already used for the exponent; the loop's own step passes the
      // E.
      i += 1 + static_cast<size_t>(p.ExpDigits);
    } else {
      out += c;
    }
  }
  // For a picture with neither integer places nor a point, the integer digits follow the literal
  // text. Zero has no digits, so a section of only quoted text prints just that text for it.
  // Starting at emitted avoids printing digits twice.
  if (!afterPoint && p.IntPlaces == 0)
    for (int k = emitted; k < n; ++k) emitDigit(k);
  return out;
}

bool IsZeroIn(const Picture& p, double Value) {
  Decimal d = ToDecimal(Value, 15);
  // A scientific picture scales any nonzero value to its places, so only a true zero counts.
  // Otherwise rounding decides: 0.001 is zero in "0.00".
  if (p.Scientific) return d.Digits.empty();
  RoundAt(d, p.DecPlaces);
  return d.Digits.empty();
}

}  // namespace

String FormatFloat(const String& Fmt, double Value) {
  if (!std::isfinite(Value)) return Special(Value);
  std::vector<String> sections = SplitSections(Fmt);
  if (Fmt.empty()) return FloatToStrF(Value, ffGeneral, 15, 0);
  const String* section = &sections[0];
  bool prefixMinus = false;
  Picture p0 = Analyse(sections[0]);
  // The first section decides what counts as zero, even for negative values. Setting Value to 0
  // removes the sign, so -0.001 in "0.00" prints without a minus.
  if (IsZeroIn(p0, Value)) {
    if (sections.size() >= 3 && !sections[2].empty()) section = &sections[2];
    Value = 0;
  } else if (Value < 0) {
    // A negative section brings its own sign marks: -2.5 in "0.00;(0.00)" prints "(2.50)". If it
    // is absent or empty, the first section is used and a minus is put in front.
    if (sections.size() >= 2 && !sections[1].empty())
      section = &sections[1];
    else
      prefixMinus = true;
  }
  Picture p = Analyse(*section);
  String r = Render(*section, p, std::fabs(Value));
  return prefixMinus ? "-" + r : r;
}

// ---- parsing ------------------------------------------------------------------------------

namespace {

// Scans a number at S[i..]: sign, digits, optional Point and digits,
// optional exponent. Returns the end index, or npos when no digit was seen.
size_t ScanNumber(const String& S, size_t i, char Point, String& Normal) {
  size_t n = S.size();
  bool digits = false;
  if (i < n && (S[i] == '+' || S[i] == '-')) Normal += S[i++];
  while (i < n && S[i] >= '0' && S[i] <= '9') {
    Normal += S[i++];
    digits = true;
  }
  if (i < n && S[i] == Point) {
    size_t save = i;
    Normal += '.';
    ++i;
    bool frac = false;
    while (i < n && S[i] >= '0' && S[i] <= '9') {
      Normal += S[i++];
      frac = true;
    }
    if (!digits && !frac) {
      (void)save;
      return String::npos;
    }
    digits = true;
  }
  if (!digits) return String::npos;
  if (i < n && (S[i] == 'e' || S[i] == 'E')) {
    size_t j = i + 1;
    String e = "e";
    if (j < n && (S[j] == '+' || S[j] == '-')) e += S[j++];
    // An E without digits after it is not part of the number. For "5e" the returned index is that
    // of the e, and the caller sees it as trailing text.
    if (j < n && S[j] >= '0' && S[j] <= '9') {
      while (j < n && S[j] >= '0' && S[j] <= '9') e += S[j++];
      Normal += e;
      i = j;
    }
  }
  return i;
}

bool ToDouble(const String& Normal, double& Value) {
  const char* b = Normal.c_str();
  // std::from_chars takes a leading minus but not a plus.
  if (*b == '+') ++b;
  auto res = std::from_chars(b, Normal.c_str() + Normal.size(), Value);
  // The whole text must be used up, and a number outside the range of double, such as 1e999, is
  // refused.
  if (res.ec != std::errc() || res.ptr != Normal.c_str() + Normal.size())
    return false;
  return std::isfinite(Value);
}

}  // namespace

bool TryStrToFloat(const String& S, double& Value) {
  String t = Trim(S);
  String normal;
  size_t end = ScanNumber(t, 0, FormatSettings.DecimalSeparator, normal);
  // Text after the number is an error here; thousands separators are not accepted either, as
  // ScanNumber stops at them.
  if (end == String::npos || end != t.size()) return false;
  return ToDouble(normal, Value);
}

double StrToFloat(const String& S) {
  double v;
  if (!TryStrToFloat(S, v))
    throw EConvertError(Format(SysConst::SInvalidFloat, {S}));
  return v;
}

// Code is 0 on success, otherwise a 1-based position, and Value stays 0. Leading blanks are
// skipped but trailing ones are errors. The decimal point is '.' whatever FormatSettings says.
void Val(const String& S, double& Value, int& Code) {
  Value = 0;
  size_t i = 0, n = S.size();
  while (i < n && S[i] == ' ') ++i;
  if (i < n && S[i] == '$') {
    // Hexadecimal integer.
    size_t j = i + 1;
    unsigned long long acc = 0;
    while (j < n) {
      char c = S[j];
      int d = (c >= '0' && c <= '9')   ? c - '0'
              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                       : -1;
      if (d < 0) break;
      acc = (acc << 4) | static_cast<unsigned>(d);
      // Leaves before j moves on, so Code names the digit that went beyond 32 bits.
      if (acc > 0xFFFFFFFFULL) break;
      ++j;
    }
    // Refuses a lone "$" and any unread character: "$1G" stops at index 2 and gives Code 3.
    if (j == i + 1 || j < n) {
      Code = static_cast<int>(j) + 1;
      return;
    }
    // The 32 bits are read as a signed integer, so "$FF" is 255 and "$FFFFFFFF" is -1.
    Value = static_cast<int>(static_cast<std::uint32_t>(acc));
    Code = 0;
    return;
  }
  String normal;
  size_t end = ScanNumber(S, i, '.', normal);
  if (end == String::npos) {
    // Position of the first character that cannot start or continue a number.
    size_t j = i;
    if (j < n && (S[j] == '+' || S[j] == '-')) ++j;
    if (j < n && S[j] == '.') ++j;
    Code = static_cast<int>(j) + 1;
    return;
  }
  if (end < n) {
    // Position of the first unread character: "12x" ends at index 2 and gives 3.
    Code = static_cast<int>(end) + 1;
    return;
  }
  double v;
  if (!ToDouble(normal, v)) {
    Code = static_cast<int>(n);
    return;
  }
  Value = v;
  Code = 0;
}

String Str(double Value) {
  if (!std::isfinite(Value)) {
    String s = Special(Value);
    // Pads to 23 characters, the width of the ordinary result: sign, digit, point, 14 decimals, E,
    // exponent sign and four digits.
    return String(s.size() < 23 ? 23 - s.size() : 0, ' ') + s;
  }
  Decimal d = ToDecimal(Value, 15);
  String mant;
  mant += d.Digits.empty() ? '0' : d.Digits[0];
  mant += '.';
  for (int i = 1; i < 15; ++i) mant += DigitAt(d, i);
  int exp = d.Digits.empty() ? 0 : d.Exp - 1;
  String e = IntToStr(exp < 0 ? -exp : exp);
  while (e.size() < 4) e.insert(e.begin(), '0');
  // A blank holds the sign's place for positive numbers and zero, so 1.5 gives "
  // 1.50000000000000E+0000".
  return String(d.Negative && !d.Digits.empty() ? "-" : " ") + mant + "E" +
         (exp < 0 ? "-" : "+") + e;
}

Int64 RoundHalfEven(double Value) {
  // std::nearbyint follows the current rounding mode; in the default mode ties go to the even
  // neighbour, so 2.5 gives 2 and 3.5 gives 4.
  double r = std::nearbyint(Value);
  // The negated comparison also catches NaN. Converting a double that does not fit Int64 is
  // undefined, so the test must come before the cast.
  if (!(std::fabs(r) < 9.2233720368547758e18))
    throw EInvalidOp(SysConst::SInvalidOp);
  return static_cast<Int64>(r);
}
