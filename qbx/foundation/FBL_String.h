// FBL_String: the kernel's one string type, and the text utilities the
// kernel's lexers, comparisons and index keys share.
//
// An 8-bit, NUL-terminated string with 16-bit length and capacity. The
// string owns its buffer. Characters are bytes; no code page is implied and
// case mapping touches only the ASCII letters.
//
// Buffer rules callers may rely on:
//   - A default-constructed (or Empty()-ed) string has no buffer: c_str()
//     returns nullptr and every reader must allow for that. Every other
//     constructor and every assignment from text allocates a buffer, even
//     for an empty text (one byte holding the NUL).
//   - Growth is exact: a (re)allocated buffer holds exactly the characters
//     needed at that moment plus the NUL; there is no spare room.
//   - A string holds at most 65535 characters. Results that would be longer
//     are cut to 65535 characters (never wrapped), so a too-long input can
//     never overrun the buffer.
//
// No operation reports an error. A null text counts as the empty text in the
// constructors and comparisons, leaves the target unchanged in assignments
// from const char*, and appends nothing.
#pragma once

#include <cstdint>
#include <string_view>

class FBL_String {
 public:
  static constexpr uint16_t kNotFound = 0xFFFF;
  static constexpr uint16_t kMaxLength = 0xFFFF;

  FBL_String();
  FBL_String(const FBL_String& other);
  FBL_String(FBL_String&& other) noexcept;
  // Zero-filled buffer of capacity + 1 bytes; length 0.
  explicit FBL_String(uint16_t capacity);
  // count copies of fill.
  FBL_String(uint16_t count, char fill);
  FBL_String(const char* text);
  // At most max characters of text.
  FBL_String(const char* text, uint16_t max);
  // From a length-prefixed text (first byte = length).
  explicit FBL_String(const unsigned char* pascalText);
  virtual ~FBL_String();

  // Virtual slots 1 and 2: change the ASCII letters in place.
  virtual void MakeUpper();
  virtual void MakeLower();

  const char* c_str() const { return buffer_; }
  uint16_t Length() const { return length_; }
  uint16_t Capacity() const { return capacity_; }
  bool IsEmpty() const { return length_ == 0; }
  // The character at 0-based pos; pos must be below Length().
  char operator[](uint16_t pos) const { return buffer_[pos]; }

  // Frees the buffer; back to the state of the default constructor.
  void Empty();

  // Null bytes: unchanged. When n exceeds the capacity, or n is 0, the buffer
  // is replaced by one of capacity n; otherwise it is reused. bytes may point
  // into this string's own buffer.
  void Assign(const char* bytes, uint16_t n);
  // Copies the source's text; a source without buffer makes this string an
  // empty text (a one-byte buffer, length 0).
  FBL_String& operator=(const FBL_String& other);
  FBL_String& operator=(FBL_String&& other) noexcept;
  FBL_String& operator=(const char* text);
  FBL_String& operator=(char c);
  FBL_String& operator=(const unsigned char* pascalText);
  // Decimal and "%g"-style texts, the same in every build: "%li", "%lu",
  // 64-bit "%lli"/"%llu", "%g" (6 significant digits; exponent form with at
  // least two exponent digits when the exponent is below -4 or at least 6),
  // "%Lg" for long double.
  FBL_String& operator=(int32_t value);
  FBL_String& operator=(uint32_t value);
  FBL_String& operator=(int64_t value);
  FBL_String& operator=(uint64_t value);
  FBL_String& operator=(double value);
  FBL_String& operator=(long double value);

  // Appends n bytes; reallocates to exactly length + n when they do not fit.
  // bytes may point into this string's own buffer.
  void Append(const char* bytes, uint16_t n);
  FBL_String& operator+=(const FBL_String& other);
  FBL_String& operator+=(const char* text);
  FBL_String& operator+=(char c);
  FBL_String& operator+=(const unsigned char* pascalText);
  FBL_String& operator+=(int32_t value);
  FBL_String& operator+=(uint32_t value);
  FBL_String& operator+=(int64_t value);
  FBL_String& operator+=(uint64_t value);
  FBL_String& operator+=(double value);
  FBL_String& operator+=(long double value);

  // Inserts text at pos (clamped to the length).
  void Insert(const char* text, uint16_t pos);
  // Removes count characters from pos; cuts at pos when the range reaches
  // the end; nothing when pos is at or past the end.
  void Delete(uint16_t pos, uint16_t count);
  // Cuts to n characters when n is below the length; the buffer stays.
  void Truncate(uint16_t n);

  // 0-based position of the first occurrence at or after start (clamped to
  // the length), kNotFound when there is none.
  uint16_t Find(const char* sub, uint16_t start = 0) const;
  uint16_t Find(char c, uint16_t start = 0) const;
  uint16_t FindOneOf(const char* set, uint16_t start = 0) const;
  // Position of the last c, kNotFound (-1 as int16_t) when there is none.
  uint16_t ReverseFind(char c) const;

  // Substrings. A start past the end gives an empty text; counts reaching
  // past the end are cut to the rest.
  FBL_String Mid(uint16_t first, uint16_t count) const;
  FBL_String Mid(uint16_t first) const;
  FBL_String Left(uint16_t n) const;
  FBL_String Right(uint16_t n) const;
  // Longest prefix whose characters are all in / all outside set.
  FBL_String SpanIncluding(const char* set) const;
  FBL_String SpanExcluding(const char* set) const;

  // As strcmp (negative, 0, positive). A string without buffer equals a null
  // text and is below any other text; a null text is below any string with
  // a buffer.
  int CompareStrings(const char* text) const;
  // CompareNoCase(c_str(), text, 65535).
  int16_t CompareNoCase(const char* text) const;

 private:
  // Replaces the buffer by a new one of exactly `capacity` characters that
  // keeps the first `keep` characters of the old text.
  void Reallocate(uint16_t capacity, uint16_t keep);

  char* buffer_;
  uint16_t capacity_;
  uint16_t length_;
};

FBL_String operator+(const FBL_String& a, const FBL_String& b);
FBL_String operator+(const FBL_String& a, const char* b);
FBL_String operator+(const char* a, const FBL_String& b);
FBL_String operator+(const FBL_String& a, char b);
FBL_String operator+(char a, const FBL_String& b);

// Copies of at most n characters of a and b (null counts as empty) are
// compared bytewise after upper-casing the ASCII letters: -1, 0 or 1.
int16_t CompareNoCase(const char* a, const char* b, uint16_t n);

// Collation functions of string, VarChar and text fields, which keep a
// pointer to one of them together with a collation (locale) id; the word
// list sorts with the same pointer. Result below 0: a sorts first.
using FBL_CompareFunc = int16_t (*)(const char* a, uint16_t lenA, const char* b,
                                    uint16_t lenB, uint16_t collation);

// The operating system's locale comparison (no flags) of two counted
// texts: -1, 0 or 1, and -2 when the system call fails. See OS_Collate.h
// for how the builds may differ on accented letters.
int16_t LocaleCompare(const char* a, uint16_t lenA, const char* b,
                      uint16_t lenB, uint16_t lcid);
// Unsigned byte comparison of the common prefix (-1 or 1 at the first
// difference); equal prefixes give lenA - lenB, limited to the int16_t
// range so that its sign always tells the order. The collation is ignored.
int16_t BinaryCompare(const char* a, uint16_t lenA, const char* b,
                      uint16_t lenB, uint16_t collation = 0);
inline int16_t BinaryCompare(const unsigned char* a, uint16_t lenA,
                             const unsigned char* b, uint16_t lenB) {
  const int c = __builtin_memcmp(a, b, lenA < lenB ? lenA : lenB);
  if (c != 0) return c < 0 ? -1 : 1;
  // The length difference may exceed the int16_t range; keep its sign.
  int32_t d = static_cast<int32_t>(lenA) - lenB;
  if (d > 32767) d = 32767;
  if (d < -32768) d = -32768;
  return static_cast<int16_t>(d);
}

// Index-key form: out[0] = number of bytes copied (at most min(max, 255),
// stopping at the text's NUL), the bytes follow. out must hold 256 bytes
// (or max + 1 when max is smaller). A null text gives length 0.
void ToPascalString(const char* text, unsigned char* out, uint16_t max);

// Lexer helpers of the query, formula and SQL languages. Both never read at
// or past end.
//
// Skips white space, then reads a name: a bracketed name "[...]" (brackets
// dropped, may hold blanks) or the characters up to a separator of
// ". \t\r\n,()=><*/-+" or a NUL. The cursor is left behind the name. When
// the next character is already a separator the result is empty.
FBL_String ReadIdentifier(const char** cursor, const char* end);
// The same name as a view into the text, which allocates nothing.
std::string_view ScanIdentifier(const char** cursor, const char* end);
// The cursor points at the opening quote. Returns the content (a backslash
// directly before a quote escapes it; any other backslash stays) and leaves
// the cursor behind the closing quote. A literal that reaches end unclosed
// yields everything up to end. The caller owns the returned string.
FBL_String* ReadQuotedLiteral(const char** cursor, const char* end);

// True when text contains '*' or '?'.
bool HasWildcards(const char* text);
// Case-sensitive match of the whole text against a pattern of '*' (any run)
// and '?' (any one character). Null counts as empty.
bool WildcardMatch(const char* text, const char* pattern);
