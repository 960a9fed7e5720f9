// Format: the library's printf-like routine over "array of const".
#include <cmath>

#include "platform/vcl/core/Exception.h"
#include "platform/vcl/core/SysConst.h"
#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TObject.h"
#include "platform/vcl/core/Variant.h"

namespace {

// Builds its message with Format itself, so SInvalidFormat has to be a well-formed pattern that
// takes one string; a malformed one would bring the error path back here again.
[[noreturn]] void Invalid(const String& Fmt) {
  throw EConvertError(Format(SysConst::SInvalidFormat, {Fmt}));
}

// Returns false for a type it doesn't take, and callers turn that into Invalid. A float argument
// is therefore rejected for %d, not rounded; only a variant is converted.
bool AsInt64(const TVarRec& A, Int64& V) {
  switch (A.VType) {
    case vtInteger:
      V = A.VInteger;
      return true;
    case vtInt64:
      V = *A.VInt64;
      return true;
    case vtVariant:
      V = A.VVariant->AsInteger();
      return true;
    default:
      return false;
  }
}

// Integers are not widened here: %f with a vtInteger argument ends in Invalid.
bool AsFloat(const TVarRec& A, double& V) {
  switch (A.VType) {
    case vtExtended:
      V = *A.VExtended;
      return true;
    case vtCurrency:
      V = A.VCurrency->ToDouble();
      return true;
    case vtVariant:
      V = A.VVariant->AsDouble();
      return true;
    default:
      return false;
  }
}

bool AsText(const TVarRec& A, String& V) {
  switch (A.VType) {
    case vtChar:
      V = String(1, A.VChar);
      return true;
    case vtPChar:
      // A null character pointer formats as empty text.
      V = A.VPChar ? String(A.VPChar) : String();
      return true;
    case vtAnsiString:
    case vtString:
      V = *A.VAnsiString;
      return true;
    case vtVariant:
      V = A.VVariant->AsString();
      return true;
    default:
      return false;
  }
}

}  // namespace

// Plain text is copied through, "%%" gives one '%', and each other specifier is parsed, converted
// to text and padded before the scan goes on.
String Format(const String& Fmt, const TVarRec* Args, int Count) {
  String out;
  int argIndex = 0;
  size_t i = 0, n = Fmt.size();
  auto nextArg = [&](const String& Pattern) -> const TVarRec& {
    // The negative test matters because an index can come from an argument: "%*:d" with -1 sets
    // argIndex to -1.
    if (argIndex < 0 || argIndex >= Count)
      throw EConvertError(Format(SysConst::SArgumentMissing, {Pattern}));
    return Args[argIndex++];
  };
  while (i < n) {
    char c = Fmt[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    ++i;
    if (i < n && Fmt[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // [index:] [-] [width] [.prec] type
    auto readNumber = [&](int& v) -> bool {
      // Reads a number from the next argument for '*', or from digits. On false nothing is
      // consumed and v keeps the default its caller set.
      if (i < n && Fmt[i] == '*') {
        ++i;
        Int64 w;
        if (!AsInt64(nextArg(Fmt), w)) Invalid(Fmt);
        v = static_cast<int>(w);
        return true;
      }
      if (i >= n || Fmt[i] < '0' || Fmt[i] > '9') return false;
      long long acc = 0;
      while (i < n && Fmt[i] >= '0' && Fmt[i] <= '9') {
        acc = acc * 10 + (Fmt[i++] - '0');
        // Checked after each digit, so acc can't overflow however long the digit run is; 100000
        // still passes, 100001 doesn't.
        if (acc > 100000) Invalid(Fmt);
      }
      v = static_cast<int>(acc);
      return true;
    };
    // The first number may be an index or a width, and only a following ':' tells which. "%1:8d"
    // takes argument 1 at width 8; "%8d" keeps 8 as the width.
    int num = 0;
    bool haveNum = readNumber(num);
    if (haveNum && i < n && Fmt[i] == ':') {
      // Indexes count from zero, and later specifiers go on from here: "%1:s %s" prints arguments
      // 1 and 2.
      argIndex = num;
      ++i;
      haveNum = false;
    }
    bool left = false;
    if (i < n && Fmt[i] == '-') {
      left = true;
      ++i;
    }
    int width = 0;
    if (!haveNum)
      readNumber(width);
    else
      width = num;
    // -1 stands for no precision given, which differs from 0: "%.s" cuts the text to nothing, "%s"
    // leaves it whole.
    int prec = -1;
    if (i < n && Fmt[i] == '.') {
      ++i;
      prec = 0;
      readNumber(prec);
    }
    if (i >= n) Invalid(Fmt);
    char type = AnsiUpperChar(Fmt[i++]);
    // Fetched after any '*' values, so the argument order is width, precision, then the value
    // itself.
    const TVarRec& arg = nextArg(Fmt);
    String text;
    switch (type) {
      case 'D':
      case 'U': {
        Int64 v;
        if (!AsInt64(arg, v)) Invalid(Fmt);
        // Keeps the low 32 bits as unsigned, so -1 prints as 4294967295.
        if (type == 'U') v = static_cast<Int64>(static_cast<std::uint32_t>(v));
        bool neg = v < 0;
        String digits = IntToStr(neg ? -v : v);
        // Zeros go in before the sign is added, so "%.5d" of -42 gives -00042.
        while (prec > 0 && static_cast<int>(digits.size()) < prec)
          digits.insert(digits.begin(), '0');
        text = neg ? "-" + digits : digits;
        break;
      }
      case 'X': {
        Int64 v;
        if (!AsInt64(arg, v)) Invalid(Fmt);
        text = IntToHex(v, prec > 0 ? prec : 0);
        break;
      }
      case 'E': {
        double v;
        if (!AsFloat(arg, v)) Invalid(Fmt);
        text = FloatToStrF(v, ffExponent, prec < 0 ? 15 : std::max(prec, 1), 3);
        break;
      }
      case 'F':
      case 'N':
      case 'M': {
        double v;
        if (!AsFloat(arg, v)) Invalid(Fmt);
        int digits = prec >= 0     ? prec
                     : type == 'M' ? FormatSettings.CurrencyDecimals
                                   : 2;
        TFloatFormat ff = type == 'F'   ? ffFixed
                          : type == 'N' ? ffNumber
                                        : ffCurrency;
        text = FloatToStrF(v, ff, 18, std::min(digits, 18));
        break;
      }
      case 'G': {
        double v;
        if (!AsFloat(arg, v)) Invalid(Fmt);
        text = FloatToStrF(v, ffGeneral, prec < 0 ? 15 : std::max(prec, 1), 0);
        break;
      }
      case 'S': {
        if (!AsText(arg, text)) Invalid(Fmt);
        if (prec >= 0 && static_cast<int>(text.size()) > prec)
          text.resize(static_cast<size_t>(prec));
        break;
      }
      case 'P': {
        std::uintptr_t p;
        if (arg.VType == vtPointer)
          p = reinterpret_cast<std::uintptr_t>(arg.VPointer);
        else if (arg.VType == vtObject)
          p = reinterpret_cast<std::uintptr_t>(arg.VObject);
        else if (arg.VType == vtPChar)
          p = reinterpret_cast<std::uintptr_t>(arg.VPChar);
        else
          Invalid(Fmt);
        text = IntToHex(static_cast<Int64>(p), sizeof(void*) * 2);
        break;
      }
      default:
        Invalid(Fmt);
    }
    // Width only ever pads; longer text stays whole. The signed comparison makes a negative width
    // a no-op and keeps the subtraction below from wrapping.
    if (static_cast<int>(text.size()) < width) {
      String pad(static_cast<size_t>(width) - text.size(), ' ');
      text = left ? text + pad : pad + text;
    }
    out += text;
  }
  return out;
}

String Format(const String& Fmt, std::initializer_list<TVarRec> Args) {
  return Format(Fmt, Args.begin(), static_cast<int>(Args.size()));
}
