#include "qbx/foundation/FBL_String.h"

#include <charconv>
#include <cstring>
#include <string>

#include "qbx/foundation/os/OS_Collate.h"

namespace {

// Lengths handed in as size_t are cut to the 16-bit limit, so a text longer
// than 65535 characters is truncated instead of wrapping the length and
// overrunning the buffer.
uint16_t ClampLength(size_t n) {
  return n > FBL_String::kMaxLength ? FBL_String::kMaxLength
                                    : static_cast<uint16_t>(n);
}

uint16_t SafeStrlen(const char* text) {
  return text ? ClampLength(std::strlen(text)) : 0;
}

char* NewBuffer(uint16_t capacity) {
  char* p = new char[static_cast<size_t>(capacity) + 1];
  p[0] = '\0';
  return p;
}

// strchr would also find the set's own NUL.
bool InSet(const char* set, char c) {
  return c != '\0' && set && std::strchr(set, c) != nullptr;
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

// The one routine that gives numbers their text form, independent of the C
// library's locale and printf flavour, so both builds print alike. Floating
// values follow "%g" with 6 significant digits; the exponent has at least
// two digits ("2.5e-07").
struct NumberText {
  char text[64];
  uint16_t length;
};

template <class V>
NumberText FormatInteger(V value) {
  NumberText t;
  auto r = std::to_chars(t.text, t.text + sizeof t.text, value);
  t.length = static_cast<uint16_t>(r.ptr - t.text);
  return t;
}

template <class V>
NumberText FormatGeneral(V value) {
  NumberText t;
  auto r = std::to_chars(t.text, t.text + sizeof t.text, value,
                         std::chars_format::general, 6);
  t.length = r.ec == std::errc() ? static_cast<uint16_t>(r.ptr - t.text) : 0;
  return t;
}

}  // namespace

FBL_String::FBL_String() : mBuffer(nullptr), mCapacity(0), mLength(0) {}

FBL_String::FBL_String(const FBL_String& other)
    : mBuffer(NewBuffer(other.mLength)),
      mCapacity(other.mLength),
      mLength(other.mLength) {
  if (mLength) std::memcpy(mBuffer, other.mBuffer, mLength);
  mBuffer[mLength] = '\0';
}

FBL_String::FBL_String(FBL_String&& other) noexcept
    : mBuffer(other.mBuffer),
      mCapacity(other.mCapacity),
      mLength(other.mLength) {
  other.mBuffer = nullptr;
  other.mCapacity = 0;
  other.mLength = 0;
}

FBL_String::FBL_String(uint16_t capacity)
    : mBuffer(new char[static_cast<size_t>(capacity) + 1]()),
      mCapacity(capacity),
      mLength(0) {}

FBL_String::FBL_String(uint16_t count, char fill)
    : mBuffer(NewBuffer(count)), mCapacity(count), mLength(count) {
  std::memset(mBuffer, fill, count);
  mBuffer[count] = '\0';
}

FBL_String::FBL_String(const char* text) : FBL_String(text, kMaxLength) {}

FBL_String::FBL_String(const char* text, uint16_t max)
    : mBuffer(nullptr), mCapacity(0), mLength(0) {
  uint16_t n = 0;
  if (text)
    while (n < max && text[n] != '\0') ++n;
  mBuffer = NewBuffer(n);
  mCapacity = mLength = n;
  if (n) std::memcpy(mBuffer, text, n);
  mBuffer[n] = '\0';
}

FBL_String::FBL_String(const unsigned char* pascalText)
    : mBuffer(nullptr), mCapacity(0), mLength(0) {
  if (pascalText)
    Assign(reinterpret_cast<const char*>(pascalText) + 1, pascalText[0]);
  else
    Assign("", 0);
}

FBL_String::~FBL_String() { delete[] mBuffer; }

void FBL_String::MakeUpper() {
  for (uint16_t i = 0; i < mLength; ++i) mBuffer[i] = AsciiUpper(mBuffer[i]);
}

void FBL_String::MakeLower() {
  for (uint16_t i = 0; i < mLength; ++i) mBuffer[i] = AsciiLower(mBuffer[i]);
}

void FBL_String::Empty() {
  delete[] mBuffer;
  mBuffer = nullptr;
  mCapacity = 0;
  mLength = 0;
}

void FBL_String::Assign(const char* bytes, uint16_t n) {
  if (!bytes) return;
  if (n > mCapacity || n == 0) {
    // The new buffer is filled before the old one is freed: bytes may lie
    // inside it.
    char* fresh = NewBuffer(n);
    if (n) std::memcpy(fresh, bytes, n);
    delete[] mBuffer;
    mBuffer = fresh;
    mCapacity = n;
  } else {
    std::memmove(mBuffer, bytes, n);
  }
  mLength = n;
  mBuffer[n] = '\0';
}

FBL_String& FBL_String::operator=(const FBL_String& other) {
  if (this == &other) return *this;
  // A source without buffer is an empty text, not "nothing to assign".
  if (!other.mBuffer) {
    Assign("", 0);
  } else {
    Assign(other.mBuffer, other.mLength);
  }
  return *this;
}

FBL_String& FBL_String::operator=(FBL_String&& other) noexcept {
  if (this == &other) return *this;
  delete[] mBuffer;
  mBuffer = other.mBuffer;
  mCapacity = other.mCapacity;
  mLength = other.mLength;
  other.mBuffer = nullptr;
  other.mCapacity = 0;
  other.mLength = 0;
  // Moving from a bufferless string gives the same result as copying it.
  if (!mBuffer) Assign("", 0);
  return *this;
}

FBL_String& FBL_String::operator=(const char* text) {
  if (text) Assign(text, SafeStrlen(text));
  return *this;
}

FBL_String& FBL_String::operator=(char c) {
  Assign(&c, 1);
  return *this;
}

FBL_String& FBL_String::operator=(const unsigned char* pascalText) {
  if (pascalText)
    Assign(reinterpret_cast<const char*>(pascalText) + 1, pascalText[0]);
  return *this;
}

FBL_String& FBL_String::operator=(int32_t value) {
  NumberText t = FormatInteger(value);
  Assign(t.text, t.length);
  return *this;
}

FBL_String& FBL_String::operator=(uint32_t value) {
  NumberText t = FormatInteger(value);
  Assign(t.text, t.length);
  return *this;
}

FBL_String& FBL_String::operator=(int64_t value) {
  NumberText t = FormatInteger(value);
  Assign(t.text, t.length);
  return *this;
}

FBL_String& FBL_String::operator=(uint64_t value) {
  NumberText t = FormatInteger(value);
  Assign(t.text, t.length);
  return *this;
}

FBL_String& FBL_String::operator=(double value) {
  NumberText t = FormatGeneral(value);
  Assign(t.text, t.length);
  return *this;
}

FBL_String& FBL_String::operator=(long double value) {
  NumberText t = FormatGeneral(value);
  Assign(t.text, t.length);
  return *this;
}

void FBL_String::Reallocate(uint16_t capacity, uint16_t keep) {
  char* fresh = NewBuffer(capacity);
  if (keep) std::memcpy(fresh, mBuffer, keep);
  fresh[keep] = '\0';
  delete[] mBuffer;
  mBuffer = fresh;
  mCapacity = capacity;
}

void FBL_String::Append(const char* bytes, uint16_t n) {
  if (!bytes) return;
  if (n > kMaxLength - mLength) n = kMaxLength - mLength;
  uint16_t total = mLength + n;
  if (total > mCapacity || !mBuffer) {
    // Copy into the new buffer before freeing the old: bytes may lie in it.
    char* fresh = NewBuffer(total);
    if (mLength) std::memcpy(fresh, mBuffer, mLength);
    if (n) std::memcpy(fresh + mLength, bytes, n);
    delete[] mBuffer;
    mBuffer = fresh;
    mCapacity = total;
  } else if (n) {
    std::memmove(mBuffer + mLength, bytes, n);
  }
  mLength = total;
  mBuffer[mLength] = '\0';
}

FBL_String& FBL_String::operator+=(const FBL_String& other) {
  if (other.mBuffer) Append(other.mBuffer, other.mLength);
  return *this;
}

FBL_String& FBL_String::operator+=(const char* text) {
  if (text) Append(text, SafeStrlen(text));
  return *this;
}

FBL_String& FBL_String::operator+=(char c) {
  Append(&c, 1);
  return *this;
}

FBL_String& FBL_String::operator+=(const unsigned char* pascalText) {
  if (pascalText)
    Append(reinterpret_cast<const char*>(pascalText) + 1, pascalText[0]);
  return *this;
}

FBL_String& FBL_String::operator+=(int32_t value) {
  NumberText t = FormatInteger(value);
  Append(t.text, t.length);
  return *this;
}

FBL_String& FBL_String::operator+=(uint32_t value) {
  NumberText t = FormatInteger(value);
  Append(t.text, t.length);
  return *this;
}

FBL_String& FBL_String::operator+=(int64_t value) {
  NumberText t = FormatInteger(value);
  Append(t.text, t.length);
  return *this;
}

FBL_String& FBL_String::operator+=(uint64_t value) {
  NumberText t = FormatInteger(value);
  Append(t.text, t.length);
  return *this;
}

FBL_String& FBL_String::operator+=(double value) {
  NumberText t = FormatGeneral(value);
  Append(t.text, t.length);
  return *this;
}

FBL_String& FBL_String::operator+=(long double value) {
  NumberText t = FormatGeneral(value);
  Append(t.text, t.length);
  return *this;
}

void FBL_String::Insert(const char* text, uint16_t pos) {
  uint16_t n = SafeStrlen(text);
  if (n == 0) return;
  if (n > kMaxLength - mLength) n = kMaxLength - mLength;
  if (n == 0) return;
  if (pos > mLength) pos = mLength;
  // The text may be part of this string; take a copy before moving bytes.
  FBL_String copy(text, n);
  if (mLength + n > mCapacity || !mBuffer) Reallocate(mLength + n, mLength);
  std::memmove(mBuffer + pos + n, mBuffer + pos, mLength - pos + 1u);
  std::memcpy(mBuffer + pos, copy.mBuffer, n);
  mLength += n;
}

void FBL_String::Delete(uint16_t pos, uint16_t count) {
  if (pos >= mLength) return;
  if (static_cast<uint32_t>(pos) + count < mLength) {
    std::memmove(mBuffer + pos, mBuffer + pos + count,
                 mLength - pos - count + 1u);
    mLength -= count;
  } else {
    mLength = pos;
    mBuffer[pos] = '\0';
  }
}

void FBL_String::Truncate(uint16_t n) {
  if (n < mLength) {
    mLength = n;
    mBuffer[n] = '\0';
  }
}

uint16_t FBL_String::Find(const char* sub, uint16_t start) const {
  if (!mBuffer || !sub) return kNotFound;
  if (start > mLength) start = mLength;
  size_t n = std::strlen(sub);
  if (n > static_cast<size_t>(mLength - start)) return kNotFound;
  for (uint32_t i = start; i + n <= mLength; ++i)
    if (std::memcmp(mBuffer + i, sub, n) == 0) return static_cast<uint16_t>(i);
  return kNotFound;
}

uint16_t FBL_String::Find(char c, uint16_t start) const {
  if (!mBuffer) return kNotFound;
  for (uint32_t i = start; i < mLength; ++i)
    if (mBuffer[i] == c) return static_cast<uint16_t>(i);
  return kNotFound;
}

uint16_t FBL_String::FindOneOf(const char* set, uint16_t start) const {
  if (!mBuffer || !set) return kNotFound;
  for (uint32_t i = start; i < mLength; ++i)
    if (InSet(set, mBuffer[i])) return static_cast<uint16_t>(i);
  return kNotFound;
}

uint16_t FBL_String::ReverseFind(char c) const {
  for (uint32_t i = mLength; i > 0; --i)
    if (mBuffer[i - 1] == c) return static_cast<uint16_t>(i - 1);
  return kNotFound;
}

FBL_String FBL_String::Mid(uint16_t first, uint16_t count) const {
  if (first >= mLength) return FBL_String("");
  uint16_t rest = mLength - first;
  return FBL_String(mBuffer + first, count < rest ? count : rest);
}

FBL_String FBL_String::Mid(uint16_t first) const {
  return Mid(first, kMaxLength);
}

FBL_String FBL_String::Left(uint16_t n) const {
  return mBuffer ? FBL_String(mBuffer, n < mLength ? n : mLength)
                 : FBL_String("");
}

FBL_String FBL_String::Right(uint16_t n) const {
  if (n > mLength) n = mLength;
  return mBuffer ? FBL_String(mBuffer + (mLength - n), n) : FBL_String("");
}

FBL_String FBL_String::SpanIncluding(const char* set) const {
  uint16_t i = 0;
  while (i < mLength && InSet(set, mBuffer[i])) ++i;
  return mBuffer ? FBL_String(mBuffer, i) : FBL_String("");
}

FBL_String FBL_String::SpanExcluding(const char* set) const {
  uint16_t i = 0;
  while (i < mLength && !InSet(set, mBuffer[i])) ++i;
  return mBuffer ? FBL_String(mBuffer, i) : FBL_String("");
}

int FBL_String::CompareStrings(const char* text) const {
  if (!mBuffer) return text ? -1 : 0;
  if (!text) return 1;
  return std::strcmp(mBuffer, text);
}

int16_t FBL_String::CompareNoCase(const char* text) const {
  return ::CompareNoCase(mBuffer, text, kMaxLength);
}

FBL_String operator+(const FBL_String& a, const FBL_String& b) {
  FBL_String r(a);
  r += b;
  return r;
}

FBL_String operator+(const FBL_String& a, const char* b) {
  FBL_String r(a);
  r += b;
  return r;
}

FBL_String operator+(const char* a, const FBL_String& b) {
  FBL_String r(a);
  r += b;
  return r;
}

FBL_String operator+(const FBL_String& a, char b) {
  FBL_String r(a);
  r += b;
  return r;
}

FBL_String operator+(char a, const FBL_String& b) {
  FBL_String r(static_cast<uint16_t>(1), a);
  r += b;
  return r;
}

int16_t CompareNoCase(const char* a, const char* b, uint16_t n) {
  if (!a) a = "";
  if (!b) b = "";
  for (uint32_t i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(AsciiUpper(a[i]));
    unsigned char cb = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
  return 0;
}

int16_t LocaleCompare(const char* a, uint16_t lenA, const char* b,
                      uint16_t lenB, uint16_t lcid) {
  return static_cast<int16_t>(os::CollateCompare(lcid, a, lenA, b, lenB) - 2);
}

int16_t BinaryCompare(const char* a, uint16_t lenA, const char* b,
                      uint16_t lenB, uint16_t) {
  const unsigned char* ua = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* ub = reinterpret_cast<const unsigned char*>(b);
  uint16_t n = lenA < lenB ? lenA : lenB;
  for (uint16_t i = 0; i < n; ++i)
    if (ua[i] != ub[i]) return ua[i] < ub[i] ? -1 : 1;
  // The length difference may exceed the int16_t range; keep its sign.
  int32_t d = static_cast<int32_t>(lenA) - lenB;
  if (d > 32767) d = 32767;
  if (d < -32768) d = -32768;
  return static_cast<int16_t>(d);
}

void ToPascalString(const char* text, unsigned char* out, uint16_t max) {
  uint16_t limit = max < 255 ? max : 255;
  uint16_t n = 0;
  if (text)
    while (n < limit && text[n] != '\0') {
      out[n + 1] = static_cast<unsigned char>(text[n]);
      ++n;
    }
  out[0] = static_cast<unsigned char>(n);
}

namespace {

// The C locale's isspace, whatever locale the process runs in.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

bool IsSeparator(char c) {
  return c == '\0' || std::strchr(". \t\r\n,()=><*/-+", c) != nullptr;
}

}  // namespace

FBL_String ReadIdentifier(const char** cursor, const char* end) {
  const char* p = *cursor;
  while (p < end && IsBlank(*p)) ++p;
  const char* start = p;
  if (p < end && *p == '[') {
    ++p;
    while (p < end && *p != ']') ++p;
    if (p < end) ++p;  // the closing ']'
  } else {
    while (p < end && !IsSeparator(*p)) ++p;
  }
  *cursor = p;
  const char* first = start;
  const char* last = p;
  if (first < last && *first == '[') ++first;
  if (first < last && last[-1] == ']') --last;
  return FBL_String(first, ClampLength(static_cast<size_t>(last - first)));
}

FBL_String* ReadQuotedLiteral(const char** cursor, const char* end) {
  const char* p = *cursor + 1;  // behind the opening quote
  const char* contentStart = p;
  const char* contentEnd = end;
  size_t escapes = 0;
  while (p < end) {
    if (*p == '\\' && p + 1 < end && p[1] == '\'') {
      ++escapes;
      p += 2;
    } else if (*p == '\'') {
      contentEnd = p;
      ++p;
      break;
    } else {
      ++p;
    }
  }
  if (p > end) p = end;
  *cursor = p;
  if (contentEnd > end) contentEnd = end;
  uint16_t scanned = ClampLength(
      contentEnd > contentStart ? static_cast<size_t>(contentEnd - contentStart)
                                : 0);
  if (escapes == 0) return new FBL_String(contentStart, scanned);

  // Drop the backslash of every escaped quote.
  std::string content;
  content.reserve(scanned);
  for (const char* q = contentStart; q < contentStart + scanned; ++q) {
    if (*q == '\\' && q + 1 < contentEnd && q[1] == '\'') ++q;
    content.push_back(*q);
  }
  return new FBL_String(content.data(), ClampLength(content.size()));
}

bool HasWildcards(const char* text) {
  return text && std::strpbrk(text, "*?") != nullptr;
}

bool WildcardMatch(const char* text, const char* pattern) {
  if (!text) text = "";
  if (!pattern) pattern = "";
  // Greedy match with one backtrack point (the last '*' seen): the same
  // answers as trying every split recursively, without its exponential cost
  // on patterns with many stars. A '*' may also match at the end of the
  // text, so "a**" matches "a".
  const char* star = nullptr;
  const char* resume = nullptr;
  for (;;) {
    if (*pattern == '*') {
      while (*pattern == '*') ++pattern;
      if (*pattern == '\0') return true;
      star = pattern;
      resume = text;
      continue;
    }
    if (*text == '\0') return *pattern == '\0';
    if (*pattern != '\0' && (*pattern == '?' || *pattern == *text)) {
      ++pattern;
      ++text;
      continue;
    }
    if (!star) return false;
    pattern = star;
    text = ++resume;
  }
}
