// Case tables, string routines, integer conversions and file names.
#include "platform/vcl/core/SysUtils.h"

#include <filesystem>

#include "platform/vcl/core/Exception.h"
#include "platform/vcl/core/SysConst.h"
#include "platform/vcl/core/SysOS.h"

TFormatSettings FormatSettings;

void ResetFormatSettings() {
  FormatSettings = TFormatSettings();
}

bool LoadSystemFormatSettings() {
  // The fill works on a copy, so a failure or an exception halfway leaves the global as it was.
  // The copy starts from the current settings, not the defaults, because the Win32 fill falls back
  // on the values it finds there.
  TFormatSettings s = FormatSettings;
  if (!OsLocaleFormatSettings(s)) return false;
  FormatSettings = s;
  return true;
}

// ---- Windows-1252 case tables ----------------------------------------------------
//
// Upper case: a-z -> A-Z; 0x9A s-caron -> 0x8A, 0x9C oe -> 0x8C, 0x9E z-caron
// -> 0x8E, 0xFF y-diaeresis -> 0x9F; 0xE0-0xFE -> 0xC0-0xDE except 0xF7
// (division sign). 0xDF (sharp s) and 0xB5 (micro) have no upper case in the
// code page and stay. Lower case is the inverse mapping.

namespace {

// Built at compile time, so the tables are ready even for code that runs during static
// initialisation.
struct CaseTables {
  unsigned char Upper[256];
  unsigned char Lower[256];
  constexpr CaseTables() : Upper(), Lower() {
    // Every byte first maps to itself; the later loops overwrite just the letters that have a
    // partner.
    for (int c = 0; c < 256; ++c) {
      Upper[c] = static_cast<unsigned char>(c);
      Lower[c] = static_cast<unsigned char>(c);
    }
    for (int c = 'a'; c <= 'z'; ++c) {
      Upper[c] = static_cast<unsigned char>(c - 32);
      Lower[c - 32] = static_cast<unsigned char>(c);
    }
    for (int c = 0xE0; c <= 0xFE; ++c) {
      // Skipping 0xF7 also protects 0xD7, the multiplication sign 32 below it, which would
      // otherwise get a lower case.
      if (c == 0xF7) continue;
      Upper[c] = static_cast<unsigned char>(c - 32);
      Lower[c - 32] = static_cast<unsigned char>(c);
    }
    const int pairs[][2] = {
        {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}, {0xFF, 0x9F}};
    for (const auto& p : pairs) {
      Upper[p[0]] = static_cast<unsigned char>(p[1]);
      Lower[p[1]] = static_cast<unsigned char>(p[0]);
    }
  }
};
constexpr CaseTables kCase;

// Reduces the result of compare, whose size is unspecified, to exactly -1, 0 or 1.
int Sign(int v) {
  return v < 0 ? -1 : v > 0 ? 1 : 0;
}

}  // namespace

char AnsiUpperChar(char C) {
  // The cast to unsigned char is needed where char is signed: bytes from 0x80 up would otherwise
  // be negative indexes.
  return static_cast<char>(kCase.Upper[static_cast<unsigned char>(C)]);
}
char AnsiLowerChar(char C) {
  return static_cast<char>(kCase.Lower[static_cast<unsigned char>(C)]);
}

String AnsiUpperCase(const String& S) {
  String r(S);
  for (char& c : r) c = AnsiUpperChar(c);
  return r;
}

String AnsiLowerCase(const String& S) {
  String r(S);
  for (char& c : r) c = AnsiLowerChar(c);
  return r;
}

String UpperCase(const String& S) {
  String r(S);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

String LowerCase(const String& S) {
  String r(S);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

int CompareStr(const String& S1, const String& S2) {
  // std::string compares its characters as unsigned bytes, so 0x80 and above sort after ASCII.
  return Sign(S1.compare(S2));
}

// Folding to upper rather than lower case affects the order: '_' (0x5F) sorts after 'B' (0x42) but
// would sort before 'b' (0x62).
int CompareText(const String& S1, const String& S2) {
  return Sign(UpperCase(S1).compare(UpperCase(S2)));
}

int AnsiCompareStr(const String& S1, const String& S2) {
  return CompareStr(S1, S2);
}

// Folds byte by byte without building copies. When the common length matches, the shorter string
// comes first, so "ab" sorts before "ABC".
int AnsiCompareText(const String& S1, const String& S2) {
  size_t n = std::min(S1.size(), S2.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char a = kCase.Upper[static_cast<unsigned char>(S1[i])];
    unsigned char b = kCase.Upper[static_cast<unsigned char>(S2[i])];
    if (a != b) return a < b ? -1 : 1;
  }
  return S1.size() < S2.size() ? -1 : S1.size() > S2.size() ? 1 : 0;
}

bool SameText(const String& S1, const String& S2) {
  return AnsiCompareText(S1, S2) == 0;
}

// ---- strings ------------------------------------------------------------------------

namespace {
bool IsBlank(char c) {
  // Without the cast, a signed char would make accented letters negative and Trim would strip them
  // as blanks.
  return static_cast<unsigned char>(c) <= ' ';
}
}  // namespace

String TrimLeft(const String& S) {
  size_t i = 0;
  while (i < S.size() && IsBlank(S[i])) ++i;
  return S.substr(i);
}

String TrimRight(const String& S) {
  size_t n = S.size();
  while (n > 0 && IsBlank(S[n - 1])) --n;
  return S.substr(0, n);
}

String Trim(const String& S) {
  return TrimRight(TrimLeft(S));
}

// Embedded quotes are doubled, so it's becomes 'it''s'.
String QuotedStr(const String& S) {
  String r = "'";
  for (char c : S) {
    if (c == '\'') r += '\'';
    r += c;
  }
  return r + "'";
}

int Pos(const String& Sub, const String& S) {
  // find would report an empty Sub at offset 0, giving position 1; here it counts as not found.
  if (Sub.empty()) return 0;
  size_t p = S.find(Sub);
  return p == String::npos ? 0 : static_cast<int>(p) + 1;
}

String Copy(const String& S, int Index, int Count) {
  int len = static_cast<int>(S.size());
  // Moving Index up to 1 does not shorten Count: Copy("abc", -1, 2) gives "ab".
  if (Index < 1) Index = 1;
  if (Count <= 0 || Index > len) return String();
  // Written as a subtraction because Index + Count could overflow when a caller passes a huge
  // Count to mean the rest. For "hello" with Index 4 the limit is 5 - 4 + 1 = 2, giving "lo".
  if (Count > len - Index + 1) Count = len - Index + 1;
  return S.substr(static_cast<size_t>(Index - 1), static_cast<size_t>(Count));
}

void Delete(String& S, int Index, int Count) {
  int len = static_cast<int>(S.size());
  // Unlike Copy, an Index below 1 is not moved to 1; nothing is deleted.
  if (Index < 1 || Index > len || Count <= 0) return;
  if (Count > len - Index + 1) Count = len - Index + 1;
  S.erase(static_cast<size_t>(Index - 1), static_cast<size_t>(Count));
}

void Insert(const String& Source, String& S, int Index) {
  int len = static_cast<int>(S.size());
  if (Source.empty()) return;
  if (Index < 1) Index = 1;
  // Position len + 1 is just past the last character, so any larger Index appends.
  if (Index > len + 1) Index = len + 1;
  S.insert(static_cast<size_t>(Index - 1), Source);
}

String StringOfChar(char C, int Count) {
  return Count > 0 ? String(static_cast<size_t>(Count), C) : String();
}

bool IsValidIdent(const String& Ident) {
  if (Ident.empty()) return false;
  auto alpha = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  };
  if (!alpha(Ident[0])) return false;
  for (char c : Ident)
    if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

String StringReplaceAll(const String& S, const String& OldPattern,
                        const String& NewPattern) {
  // An empty pattern matches at every offset without advancing i, so the loop below would never
  // end.
  if (OldPattern.empty()) return S;
  String r;
  size_t i = 0;
  for (;;) {
    size_t p = S.find(OldPattern, i);
    if (p == String::npos) break;
    r.append(S, i, p - i);
    r += NewPattern;
    // The search resumes in S after the match, so inserted text is never searched again: replacing
    // "aa" with "a" in "aaa" gives "aa".
    i = p + OldPattern.size();
  }
  r.append(S, i, String::npos);
  return r;
}

// ---- integers --------------------------------------------------------------------------

String IntToStr(Int64 Value) {
  // The longest result is a sign, 19 digits and the terminator, 21 bytes in all. Digits are filled
  // in from the end backwards.
  char buf[24];
  char* p = buf + sizeof buf;
  *--p = 0;
  // Negating in unsigned arithmetic also works for the smallest Int64, whose positive counterpart
  // does not fit in the signed type.
  unsigned long long u = Value < 0
                             ? 0ULL - static_cast<unsigned long long>(Value)
                             : static_cast<unsigned long long>(Value);
  do {
    *--p = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u);
  if (Value < 0) *--p = '-';
  return String(p);
}

// Digits is a minimum width, capped at 32, and never cuts digits off: 255 with Digits 4 gives
// "00FF", with Digits 1 "FF".
String IntToHex(Int64 Value, int Digits) {
  static const char hex[] = "0123456789ABCDEF";
  unsigned long long u = static_cast<unsigned long long>(Value);
  // A negative 32-bit value prints as its 32-bit pattern, as the library's
  // Integer overload does.
  if (Value < 0 && Value >= INT32_MIN) u &= 0xFFFFFFFFULL;
  String r;
  do {
    r.insert(r.begin(), hex[u & 15]);
    u >>= 4;
  } while (u);
  if (Digits > 32) Digits = 32;
  while (static_cast<int>(r.size()) < Digits) r.insert(r.begin(), '0');
  return r;
}

// The sign comes before any hexadecimal prefix, so "-$10" is -16. Value is written only on
// success.
bool TryStrToInt(const String& S, int& Value) {
  String t = Trim(S);
  size_t i = 0, n = t.size();
  bool neg = false;
  if (i < n && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  int base = 10;
  if (i < n && t[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < n && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Rejects empty text, a lone sign and a prefix without digits, such as "0x".
  if (i >= n) return false;
  unsigned long long acc = 0;
  for (; i < n; ++i) {
    char c = t[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    acc = acc * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    // Checking after each digit keeps acc within 32 bits, so the next multiplication cannot wrap
    // its 64 bits however long the text is.
    if (acc > 0xFFFFFFFFULL) return false;
  }
  if (base == 16) {
    // Hexadecimal text is a 32-bit pattern: $FFFFFFFF is -1.
    std::uint32_t bits = static_cast<std::uint32_t>(acc);
    int v = static_cast<int>(bits);
    // The negation is unsigned because $80000000 has no positive int to negate.
    Value = neg ? static_cast<int>(0u - bits) : v;
    return true;
  }
  if (neg) {
    // The negative side reaches one further than the positive: "-2147483648" is accepted,
    // "2147483648" is not.
    if (acc > 0x80000000ULL) return false;
    Value = static_cast<int>(-static_cast<long long>(acc));
  } else {
    if (acc > 0x7FFFFFFFULL) return false;
    Value = static_cast<int>(acc);
  }
  return true;
}

int StrToInt(const String& S) {
  int v;
  if (!TryStrToInt(S, v))
    throw EConvertError(Format(SysConst::SInvalidInteger, {S}));
  return v;
}

int StrToIntDef(const String& S, int Default) {
  int v;
  return TryStrToInt(S, v) ? v : Default;
}

// ---- System unit: process and random numbers ---------------------------------------------

Cardinal RandSeed = 0;

int ParamCount() {
  // Element 0 is the program itself and both OsCommandLine versions supply it, so the result is
  // never below 0.
  return static_cast<int>(OsCommandLine().size()) - 1;
}

String ParamStr(int Index) {
  std::vector<String> args = OsCommandLine();
  return Index >= 0 && Index < static_cast<int>(args.size())
             ? args[static_cast<size_t>(Index)]
             : String();
}

void Randomize() {
  // Without this call RandSeed starts at 0 and each run yields the same sequence.
  RandSeed = OsTickCount();
}

int Random(int Range) {
  // The seed advances even when Range is not positive, so such calls still use up a step. From
  // seed 0 the first step gives 1 and Random(100) returns 0; the second gives 134775814, and times
  // 100 shifted right by 32 that is 3.
  RandSeed = RandSeed * 134775813u + 1u;
  if (Range <= 0) return 0;
  return static_cast<int>((static_cast<unsigned long long>(RandSeed) *
                           static_cast<unsigned>(Range)) >>
                          32);
}

double Random() {
  RandSeed = RandSeed * 134775813u + 1u;
  // The divisor is 2^32, one more than the largest seed, so the result stays below 1.
  return RandSeed / 4294967296.0;
}

int IOResult() {
  return 0;
}

// ---- file names -----------------------------------------------------------------------

namespace {
size_t LastDelimiter(const String& S, const char* Delims) {
  // Matches any single character of Delims, not the whole string; the result is 0-based, or npos
  // when none occurs.
  size_t p = S.find_last_of(Delims);
  return p;
}
}  // namespace

String ExtractFilePath(const String& FileName) {
  size_t p = LastDelimiter(FileName, "\\/:");
  return p == String::npos ? String() : FileName.substr(0, p + 1);
}

// "C:\a\b.txt" gives "C:\a", but "C:\b.txt" keeps its delimiter and gives "C:\". If nothing but
// slashes precede the last delimiter, they are kept as well.
String ExtractFileDir(const String& FileName) {
  size_t p = LastDelimiter(FileName, "\\/:");
  if (p == String::npos) return String();
  // Keep the delimiter of a root ("C:\", "/") or a drive.
  if (p > 0 && (FileName[p] == '\\' || FileName[p] == '/') &&
      FileName[p - 1] != ':' && FileName.find_first_not_of("\\/") < p)
    return FileName.substr(0, p);
  return FileName.substr(0, p + 1);
}

String ExtractFileName(const String& FileName) {
  size_t p = LastDelimiter(FileName, "\\/:");
  return p == String::npos ? FileName : FileName.substr(p + 1);
}

String ExtractFileExt(const String& FileName) {
  // Path delimiters are searched along with the dot, so a dot in a directory name is not taken for
  // an extension: "dir.x/file" has none.
  size_t p = LastDelimiter(FileName, ".\\/:");
  if (p == String::npos || FileName[p] != '.') return String();
  return FileName.substr(p);
}

String ChangeFileExt(const String& FileName, const String& Extension) {
  size_t p = LastDelimiter(FileName, ".\\/:");
  // Extension must bring its own dot, as none is added: "a.b.txt" with ".bak" gives "a.b.bak", and
  // "a" gives "a.bak".
  if (p == String::npos || FileName[p] != '.') return FileName + Extension;
  return FileName.substr(0, p) + Extension;
}

bool FileExists(const String& FileName) {
  if (FileName.empty()) return false;
  std::error_code ec;
  // The error_code overload makes a failed query return false instead of throwing. Directories
  // also give false.
  return std::filesystem::is_regular_file(std::filesystem::path(FileName), ec);
}
