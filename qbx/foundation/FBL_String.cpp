/*
 * Keeps a counted byte text in a heap buffer sized to its content, and supplies the number
 * formatting, comparing, name scanning and wildcard matching built around it. Copying assignments
 * run through Assign and the += operators through Append, which decide whether the buffer is
 * reused or replaced; numbers are first formatted into a stack buffer. Whenever a buffer exists,
 * length_ is at most capacity_ and a NUL stands at buffer_[length_]. A string without buffer has
 * length 0 and capacity 0, so loops bounded by length_ never touch the null pointer. The lexer
 * helpers report their progress through the caller's cursor.
 */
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

// Capacity excludes the NUL, so 65535 characters take 65536 bytes. Only the first byte is set;
// whoever fills the buffer must write the NUL at the final length.
char* NewBuffer(uint16_t capacity) {
  char* p = new char[static_cast<size_t>(capacity) + 1];
  p[0] = '\0';
  return p;
}

// strchr would also find the set's own NUL.
bool InSet(const char* set, char c) {
  // A null set contains nothing, so SpanIncluding then gives an empty text and SpanExcluding the
  // whole one.
  return c != '\0' && set && std::strchr(set, c) != nullptr;
}

char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
}
char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

// The one routine that gives numbers their text form, independent of the C
// library's locale and printf flavour, so both builds print alike. Floating
// values follow "%g" with 6 significant digits; the exponent has at least
// two digits ("2.5e-07").
struct NumberText {
  // Holds no NUL; the text is only valid together with length.
  char text[64];
  uint16_t length;
};

template <class V>
NumberText FormatInteger(V value) {
  NumberText t;
  // The error code needs no test: the longest 64-bit text, "-9223372036854775808", has 20
  // characters and fits the 64 bytes.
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

FBL_String::FBL_String() : buffer_(nullptr), capacity_(0), length_(0) {}

// The copy is sized by the source's length, not its capacity. A source without buffer gives a
// one-byte buffer here, and its null pointer never reaches memcpy.
FBL_String::FBL_String(const FBL_String& other)
    : buffer_(NewBuffer(other.length_)),
      capacity_(other.length_),
      length_(other.length_) {
  if (length_) std::memcpy(buffer_, other.buffer_, length_);
  buffer_[length_] = '\0';
}

// Takes over the pointer and leaves the source as if default-constructed, otherwise both
// destructors would free one buffer. Unlike a copy, moving from a bufferless string leaves this
// one bufferless too.
FBL_String::FBL_String(FBL_String&& other) noexcept
    : buffer_(other.buffer_),
      capacity_(other.capacity_),
      length_(other.length_) {
  other.buffer_ = nullptr;
  other.capacity_ = 0;
  other.length_ = 0;
}

FBL_String::FBL_String(uint16_t capacity)
    : buffer_(new char[static_cast<size_t>(capacity) + 1]()),
      capacity_(capacity),
      length_(0) {}

FBL_String::FBL_String(uint16_t count, char fill)
    : buffer_(NewBuffer(count)), capacity_(count), length_(count) {
  std::memset(buffer_, fill, count);
  buffer_[count] = '\0';
}

FBL_String::FBL_String(const char* text) : FBL_String(text, kMaxLength) {}

// Stops at max before looking at text[max], so a counted piece without a NUL can be passed, as
// ReadIdentifier and Mid do. A NUL inside the range ends the copy early.
FBL_String::FBL_String(const char* text, uint16_t max)
    : buffer_(nullptr), capacity_(0), length_(0) {
  uint16_t n = 0;
  if (text)
    while (n < max && text[n] != '\0') ++n;
  buffer_ = NewBuffer(n);
  capacity_ = length_ = n;
  if (n) std::memcpy(buffer_, text, n);
  buffer_[n] = '\0';
}

// The fields must be initialised first, because Assign compares against capacity_ and frees
// buffer_. A null text goes through Assign("", 0), since Assign with null bytes would leave the
// string bufferless.
FBL_String::FBL_String(const unsigned char* pascalText)
    : buffer_(nullptr), capacity_(0), length_(0) {
  if (pascalText)
    Assign(reinterpret_cast<const char*>(pascalText) + 1, pascalText[0]);
  else
    Assign("", 0);
}

FBL_String::~FBL_String() {
  delete[] buffer_;
}

void FBL_String::MakeUpper() {
  for (uint16_t i = 0; i < length_; ++i) buffer_[i] = AsciiUpper(buffer_[i]);
}

void FBL_String::MakeLower() {
  for (uint16_t i = 0; i < length_; ++i) buffer_[i] = AsciiLower(buffer_[i]);
}

void FBL_String::Empty() {
  delete[] buffer_;
  buffer_ = nullptr;
  capacity_ = 0;
  length_ = 0;
}

void FBL_String::Assign(const char* bytes, uint16_t n) {
  if (!bytes) return;
  // The n == 0 case gives even a bufferless string its NUL byte; on the reuse path the final write
  // would go through a null pointer. It also gives memory back: capacity 8 drops to 0.
  if (n > capacity_ || n == 0) {
    // The new buffer is filled before the old one is freed: bytes may lie
    // inside it.
    char* fresh = NewBuffer(n);
    if (n) std::memcpy(fresh, bytes, n);
    delete[] buffer_;
    buffer_ = fresh;
    capacity_ = n;
  } else {
    // The ranges may overlap: taking 3 characters from offset 2 of "0123456789" moves "234" to the
    // front.
    std::memmove(buffer_, bytes, n);
  }
  length_ = n;
  buffer_[n] = '\0';
}

FBL_String& FBL_String::operator=(const FBL_String& other) {
  if (this == &other) return *this;
  // A source without buffer is an empty text, not "nothing to assign".
  if (!other.buffer_) {
    Assign("", 0);
  } else {
    Assign(other.buffer_, other.length_);
  }
  return *this;
}

FBL_String& FBL_String::operator=(FBL_String&& other) noexcept {
  // Without this test a self-move would free its own buffer and end as an empty text.
  if (this == &other) return *this;
  delete[] buffer_;
  buffer_ = other.buffer_;
  capacity_ = other.capacity_;
  length_ = other.length_;
  other.buffer_ = nullptr;
  other.capacity_ = 0;
  other.length_ = 0;
  // Moving from a bufferless string gives the same result as copying it.
  if (!buffer_) Assign("", 0);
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

// A null source leaves the old text in place, whereas the constructor of the same type turns it
// into an empty text.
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
  // If formatting fails the length is 0, and the string becomes an empty text.
  NumberText t = FormatGeneral(value);
  Assign(t.text, t.length);
  return *this;
}

FBL_String& FBL_String::operator=(long double value) {
  NumberText t = FormatGeneral(value);
  Assign(t.text, t.length);
  return *this;
}

// Requires keep to be no more than capacity and the old length. length_ is left alone, so the
// caller must adjust it. With keep 0 the old buffer may be null.
void FBL_String::Reallocate(uint16_t capacity, uint16_t keep) {
  char* fresh = NewBuffer(capacity);
  if (keep) std::memcpy(fresh, buffer_, keep);
  fresh[keep] = '\0';
  delete[] buffer_;
  buffer_ = fresh;
  capacity_ = capacity;
}

void FBL_String::Append(const char* bytes, uint16_t n) {
  if (!bytes) return;
  // Cuts the addition, not the existing text: at length 65533, appending 5 characters adds 2.
  // After this the 16-bit total cannot wrap.
  if (n > kMaxLength - length_) n = kMaxLength - length_;
  uint16_t total = length_ + n;
  // The buffer test matters when nothing is appended to a bufferless string: total 0 does not
  // exceed capacity 0, yet the NUL below needs a place.
  if (total > capacity_ || !buffer_) {
    // Copy into the new buffer before freeing the old: bytes may lie in it.
    char* fresh = NewBuffer(total);
    if (length_) std::memcpy(fresh, buffer_, length_);
    if (n) std::memcpy(fresh + length_, bytes, n);
    delete[] buffer_;
    buffer_ = fresh;
    capacity_ = total;
  } else if (n) {
    std::memmove(buffer_ + length_, bytes, n);
  }
  length_ = total;
  buffer_[length_] = '\0';
}

FBL_String& FBL_String::operator+=(const FBL_String& other) {
  // A bufferless source changes nothing, so a bufferless target stays bufferless, while adding ""
  // through the const char* form gives it a buffer.
  if (other.buffer_) Append(other.buffer_, other.length_);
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
  // Whatever does not fit under the limit is cut from the inserted text; the characters already
  // present are all kept. A full string is left unchanged.
  if (n > kMaxLength - length_) n = kMaxLength - length_;
  if (n == 0) return;
  if (pos > length_) pos = length_;
  // The text may be part of this string; take a copy before moving bytes.
  FBL_String copy(text, n);
  if (length_ + n > capacity_ || !buffer_) Reallocate(length_ + n, length_);
  // Opens the gap from pos onwards; the extra 1 takes the NUL along. Inserting "12" at 0 in
  // "abcdef" moves 7 bytes up by 2.
  std::memmove(buffer_ + pos + n, buffer_ + pos, length_ - pos + 1u);
  std::memcpy(buffer_ + pos, copy.buffer_, n);
  length_ += n;
}

void FBL_String::Delete(uint16_t pos, uint16_t count) {
  if (pos >= length_) return;
  // Only a range ending before the last character closes a gap. For "abcdef", Delete(1, 2) moves
  // the 4 bytes of "def" and its NUL to position 1, giving "adef".
  if (static_cast<uint32_t>(pos) + count < length_) {
    std::memmove(buffer_ + pos, buffer_ + pos + count,
                 length_ - pos - count + 1u);
    length_ -= count;
  } else {
    length_ = pos;
    buffer_[pos] = '\0';
  }
}

void FBL_String::Truncate(uint16_t n) {
  // A bufferless string has length 0 and never gets past this test, so no NUL is written through a
  // null pointer.
  if (n < length_) {
    length_ = n;
    buffer_[n] = '\0';
  }
}

uint16_t FBL_String::Find(const char* sub, uint16_t start) const {
  if (!buffer_ || !sub) return kNotFound;
  if (start > length_) start = length_;
  size_t n = std::strlen(sub);
  if (n > static_cast<size_t>(length_ - start)) return kNotFound;
  // Compares counted bytes, so a NUL inside the text does not stop the search. In "abcdcd" from 3,
  // "dc" fails at 3 and "cd" matches at 4. An empty sub matches at the clamped start.
  for (uint32_t i = start; i + n <= length_; ++i)
    if (std::memcmp(buffer_ + i, sub, n) == 0) return static_cast<uint16_t>(i);
  return kNotFound;
}

uint16_t FBL_String::Find(char c, uint16_t start) const {
  if (!buffer_) return kNotFound;
  for (uint32_t i = start; i < length_; ++i)
    if (buffer_[i] == c) return static_cast<uint16_t>(i);
  return kNotFound;
}

uint16_t FBL_String::FindOneOf(const char* set, uint16_t start) const {
  if (!buffer_ || !set) return kNotFound;
  for (uint32_t i = start; i < length_; ++i)
    if (InSet(set, buffer_[i])) return static_cast<uint16_t>(i);
  return kNotFound;
}

uint16_t FBL_String::ReverseFind(char c) const {
  // The index runs one above the character examined, so the unsigned counter can end at 0 without
  // wrapping.
  for (uint32_t i = length_; i > 0; --i)
    if (buffer_[i - 1] == c) return static_cast<uint16_t>(i - 1);
  return kNotFound;
}

FBL_String FBL_String::Mid(uint16_t first, uint16_t count) const {
  // Also catches the bufferless string, whose length is 0, before any pointer arithmetic.
  if (first >= length_) return FBL_String("");
  uint16_t rest = length_ - first;
  return FBL_String(buffer_ + first, count < rest ? count : rest);
}

FBL_String FBL_String::Mid(uint16_t first) const {
  return Mid(first, kMaxLength);
}

FBL_String FBL_String::Left(uint16_t n) const {
  return buffer_ ? FBL_String(buffer_, n < length_ ? n : length_)
                 : FBL_String("");
}

FBL_String FBL_String::Right(uint16_t n) const {
  if (n > length_) n = length_;
  return buffer_ ? FBL_String(buffer_ + (length_ - n), n) : FBL_String("");
}

FBL_String FBL_String::SpanIncluding(const char* set) const {
  uint16_t i = 0;
  while (i < length_ && InSet(set, buffer_[i])) ++i;
  return buffer_ ? FBL_String(buffer_, i) : FBL_String("");
}

FBL_String FBL_String::SpanExcluding(const char* set) const {
  uint16_t i = 0;
  while (i < length_ && !InSet(set, buffer_[i])) ++i;
  return buffer_ ? FBL_String(buffer_, i) : FBL_String("");
}

int FBL_String::CompareStrings(const char* text) const {
  if (!buffer_) return text ? -1 : 0;
  if (!text) return 1;
  return std::strcmp(buffer_, text);
}

int16_t FBL_String::CompareNoCase(const char* text) const {
  // The leading :: is needed because inside the class the member of the same name hides the
  // three-argument function.
  return ::CompareNoCase(buffer_, text, kMaxLength);
}

FBL_String operator+(const FBL_String& a, const FBL_String& b) {
  FBL_String r(a);
  r += b;
  return r;
}

// The copied r always has a buffer, so the sum does too, even when both sides are empty or b is
// null.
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
    // Letters compare as capitals, which places '_' (95) after them: "a" becomes 65 and sorts
    // first. The unsigned type puts bytes from 128 up above ASCII.
    unsigned char ca = static_cast<unsigned char>(AsciiUpper(a[i]));
    unsigned char cb = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
    // Both texts end here together. When only one ends, its 0 has already lost the comparison
    // above, so "ab" sorts before "abc".
    if (ca == 0) return 0;
  }
  return 0;
}

int16_t LocaleCompare(const char* a, uint16_t lenA, const char* b,
                      uint16_t lenB, uint16_t lcid) {
  // Subtracting 2 turns the system results 1, 2 and 3 into -1, 0 and 1, and a failure's 0 into -2.
  // A caller that tests only for below 0 reads a failure as "a sorts first".
  return static_cast<int16_t>(os::CollateCompare(lcid, a, lenA, b, lenB) - 2);
}

int16_t BinaryCompare(const char* a, uint16_t lenA, const char* b,
                      uint16_t lenB, uint16_t) {
  // The casts select the unsigned char overload; with plain char pointers this function would call
  // itself. The unnamed last parameter makes it fit FBL_CompareFunc.
  return BinaryCompare(reinterpret_cast<const unsigned char*>(a), lenA,
                       reinterpret_cast<const unsigned char*>(b), lenB);
}

void ToPascalString(const char* text, unsigned char* out, uint16_t max) {
  // The length must fit in the one byte out[0], so a max of 400 still copies at most 255 bytes.
  const size_t limit = max < 255 ? max : 255;
  size_t n = 0;
  if (text) {
    // Found and copied a word at a time: keys are built this way.
    const void* nul = std::memchr(text, 0, limit);
    n = nul ? size_t(static_cast<const char*>(nul) - text) : limit;
    std::memcpy(out + 1, text, n);
  }
  out[0] = static_cast<unsigned char>(n);
}

namespace {

// The C locale's isspace, whatever locale the process runs in.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

// Vertical tab and form feed are skipped before a name but do not end one.
bool IsSeparator(char c) {
  return c == '\0' || std::strchr(". \t\r\n,()=><*/-+", c) != nullptr;
}

}  // namespace

// The view points into the caller's text and lives no longer than it. In "  [a b].x" the scan
// starts at 2, passes ']' at 6 and leaves the cursor at 7, with "a b" as the name. On a separator
// the cursor stays, so the caller has to step over it.
std::string_view ScanIdentifier(const char** cursor, const char* end) {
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
  // This also drops a ']' that ends an unbracketed name. The length checks keep a lone "[" or "[]"
  // from crossing the two pointers.
  if (first < last && last[-1] == ']') --last;
  return std::string_view(first, static_cast<size_t>(last - first));
}

FBL_String ReadIdentifier(const char** cursor, const char* end) {
  const std::string_view name = ScanIdentifier(cursor, end);
  // The view has no NUL at its end, so the length has to bound the copy.
  return FBL_String(name.data(), ClampLength(name.size()));
}

FBL_String* ReadQuotedLiteral(const char** cursor, const char* end) {
  const char* p = *cursor + 1;  // behind the opening quote
  const char* contentStart = p;
  const char* contentEnd = end;
  size_t escapes = 0;
  while (p < end) {
    // A backslash that is the last byte before end is ordinary text. With two backslashes before a
    // quote, the first is ordinary and the second still escapes the quote.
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
  // A cursor already at end puts p one past it after the quote is skipped; this brings it back,
  // and the content length below becomes 0.
  if (p > end) p = end;
  *cursor = p;
  if (contentEnd > end) contentEnd = end;
  // The limit applies to the raw text, so backslashes removed later still count towards the 65535.
  uint16_t scanned = ClampLength(
      contentEnd > contentStart ? static_cast<size_t>(contentEnd - contentStart)
                                : 0);
  if (escapes == 0) return new FBL_String(contentStart, scanned);

  // Drop the backslash of every escaped quote.
  std::string content;
  content.reserve(scanned);
  for (const char* q = contentStart; q < contentStart + scanned; ++q) {
    // Looks ahead to contentEnd rather than to the cut length, so an escape pair split by the cut
    // still yields its quote.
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
    // Stars were skipped above, so pattern left over here needs a character that is missing.
    // Backtracking cannot help, as a longer run leaves even less text.
    if (*text == '\0') return *pattern == '\0';
    if (*pattern != '\0' && (*pattern == '?' || *pattern == *text)) {
      ++pattern;
      ++text;
      continue;
    }
    if (!star) return false;
    // Lets the last star take one more character and retries. For "aXbXc" against "a*b*c", the
    // first star grows over the X at 1, 'b' matches at 2, and the second star grows over the X at
    // 3 so 'c' matches.
    pattern = star;
    text = ++resume;
  }
}
