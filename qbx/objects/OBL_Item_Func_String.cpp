/*
 * Builds texts for one record straight into the caller's buffer, where room counts the terminator,
 * and returns a pointer to the end of the text. Functions that can work in place let an argument
 * write into that buffer; those that need the whole argument, or must keep it apart from the
 * output, read it through Evaluate into a Temp. ComputeDisplayLength sets the length that Evaluate
 * later uses to size such a buffer when the item is itself an argument, so too small a value there
 * would cut nested texts. LENGTH and LOCATE use the same temporaries but return integers.
 */
#include "qbx/objects/OBL_Item_Func_String.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

// An argument's text in a buffer of its display length + 1.
struct Temp {
  // Owned here, so that every early return on NULL frees it; it is null until Evaluate has run.
  std::unique_ptr<char[]> buffer;
  // Without the terminator.
  size_t length = 0;
  const char* data() const { return buffer.get(); }
  std::string_view view() const { return {buffer.get(), length}; }
};

// False when the argument is NULL.
bool Evaluate(OBL_Item* arg, uint32_t recordId, Temp& t) {
  // Text longer than the argument's display length would be cut here, which is why the display
  // lengths have to be upper bounds.
  const uint32_t room = static_cast<uint32_t>(arg->DisplayLength()) + 1;
  t.buffer.reset(new char[room]);
  char* end = arg->ValueAsText(recordId, t.buffer.get(), room);
  if (arg->IsNull()) return false;
  // The length comes from the returned end pointer, so no scan for the terminator is needed. It is
  // left at 0 for a NULL argument.
  t.length = static_cast<size_t>(end - t.buffer.get());
  return true;
}

char* Empty(char* buffer) {
  buffer[0] = 0;
  return buffer;
}

// Sums and products are formed in 64 bits and brought into the range 0 to kOBL_MaxDisplayLength
// here, before they are narrowed.
int32_t Cap(int64_t n) {
  if (n < 0) return 0;
  return n > kOBL_MaxDisplayLength ? kOBL_MaxDisplayLength
                                   : static_cast<int32_t>(n);
}

// The value of a literal argument (read with record id 0).
bool LiteralInt(OBL_Item* arg, int64_t& v) {
  // v stays unset when this fails, so callers must test the result before they read v.
  if (!arg->IsLiteral()) return false;
  v = arg->ValueAsInt(0);
  return true;
}

// Whether n (a count of characters) is below the room that is left.
size_t Limit(int64_t n, size_t most) {
  // Brings n into 0 to most: with most 10, -3 gives 0, 7 gives 7 and 12 gives 10. The sign is
  // tested first because a negative n would turn into a huge unsigned number.
  return n < 0 ? 0 : (static_cast<uint64_t>(n) < most ? size_t(n) : most);
}

}  // namespace

// ---------------------------------------------------------------------------
// CONCAT, UPPER, LOWER, the trims, REVERSE, SPACE

char* OBL_Item_Func_Concat::Text(uint32_t recordId, char* buffer,
                                 uint32_t room) {
  char* p = buffer;
  uint32_t left = room;
  // An empty argument list still has to yield a terminated text.
  p[0] = 0;
  for (OBL_Item* a : args_) {
    // Each argument starts on the terminator of the one before. With room 5, 'abc' leaves 2, so
    // 'def' adds just 'd'. Once the buffer is full the loop goes on with room 1, so a later NULL
    // still makes the whole result NULL.
    char* end = a->ValueAsText(recordId, p, left);
    if (a->IsNull()) return NullText(buffer, room);
    left -= static_cast<uint32_t>(end - p);
    p = end;
  }
  return p;
}

void OBL_Item_Func_Concat::ComputeDisplayLength() {
  int64_t sum = 0;
  for (uint32_t i = 0; i < ArgumentCount(); ++i) sum += ArgLength(i);
  displayLength_ = Cap(sum);
}

char* OBL_Item_Func_Upper::Text(uint32_t recordId, char* buffer,
                                uint32_t room) {
  char* end = args_[0]->ValueAsText(recordId, buffer, room);
  if (args_[0]->IsNull()) return NullText(buffer, room);
  // Just the ASCII letters change; other bytes, such as those of UTF-8 sequences, stay as they are
  // whatever the locale.
  for (char* p = buffer; p < end; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  return end;
}

char* OBL_Item_Func_Lower::Text(uint32_t recordId, char* buffer,
                                uint32_t room) {
  char* end = args_[0]->ValueAsText(recordId, buffer, room);
  if (args_[0]->IsNull()) return NullText(buffer, room);
  for (char* p = buffer; p < end; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
  return end;
}

char* OBL_Item_Func_LTrim::Text(uint32_t recordId, char* buffer,
                                uint32_t room) {
  // When the argument may not fit, its leading blanks would use up room that the text needs. With
  // room 4, '  abc' read directly would be cut to '  a' and give 'a'; through the temporary it
  // gives 'abc'.
  if (static_cast<uint32_t>(ArgLength(0)) + 1 > room) {
    Temp s;
    if (!Evaluate(args_[0], recordId, s)) return NullText(buffer, room);
    size_t i = 0;
    while (i < s.length && s.data()[i] == ' ') ++i;
    return PutText(buffer, room, s.data() + i, s.length - i);
  }
  char* end = args_[0]->ValueAsText(recordId, buffer, room);
  if (args_[0]->IsNull()) return NullText(buffer, room);
  char* p = buffer;
  while (p < end && *p == ' ') ++p;
  // Source and destination overlap in the same buffer, the source starting at or after the
  // destination, so PutText has to cope with that.
  return PutText(buffer, room, p, static_cast<size_t>(end - p));
}

char* OBL_Item_Func_RTrim::Text(uint32_t recordId, char* buffer,
                                uint32_t room) {
  // Nothing moves when the end is trimmed, so this works in place. The blanks are stripped from
  // the part that fitted into room.
  char* end = args_[0]->ValueAsText(recordId, buffer, room);
  if (args_[0]->IsNull()) return NullText(buffer, room);
  while (end > buffer && end[-1] == ' ') --end;
  *end = 0;
  return end;
}

char* OBL_Item_Func_Trim::Text(uint32_t recordId, char* buffer, uint32_t room) {
  Temp s;
  if (!Evaluate(args_[0], recordId, s)) return NullText(buffer, room);
  size_t i = 0;
  while (i < s.length && s.data()[i] == ' ') ++i;
  // The cut to room comes before the trailing blanks are stripped, so a blank that the cut leaves
  // at the end goes too: '  ab cd' with room 4 becomes 'ab ' and then 'ab'.
  size_t n = Limit(static_cast<int64_t>(s.length - i), room - 1);
  while (n > 0 && s.data()[i + n - 1] == ' ') --n;
  return PutText(buffer, room, s.data() + i, n);
}

char* OBL_Item_Func_Reverse::Text(uint32_t recordId, char* buffer,
                                  uint32_t room) {
  Temp s;
  if (!Evaluate(args_[0], recordId, s)) return NullText(buffer, room);
  // Only the last room - 1 characters fit: their reversal is the start of
  // the whole text reversed.
  const size_t n = Limit(static_cast<int64_t>(s.length), room - 1);
  const char* last = s.data() + s.length;
  // Reads backward from the end: 'abcdef' with room 4 gives 'fed'.
  for (size_t i = 0; i < n; ++i) buffer[i] = last[-1 - static_cast<long>(i)];
  buffer[n] = 0;
  return buffer + n;
}

char* OBL_Item_Func_Space::Text(uint32_t recordId, char* buffer,
                                uint32_t room) {
  const int64_t n = args_[0]->ValueAsInt(recordId);
  if (args_[0]->IsNull()) return NullText(buffer, room);
  // A negative count becomes 0 blanks, and a huge one fills the room.
  const size_t k = Limit(n, room - 1);
  std::memset(buffer, ' ', k);
  buffer[k] = 0;
  return buffer + k;
}

// The count itself for a literal (not the display length of the number,
// which would cut SPACE(50) to 30 blanks).
void OBL_Item_Func_Space::ComputeDisplayLength() {
  int64_t n;
  // A count known just per record could be anything, so the largest length is reserved.
  displayLength_ = LiteralInt(args_[0], n) ? Cap(n) : kOBL_MaxDisplayLength;
}

// ---------------------------------------------------------------------------
// LEFT, RIGHT, SUBSTR, REPEAT

char* OBL_Item_Func_Left::Text(uint32_t recordId, char* buffer, uint32_t room) {
  const int64_t n = args_[1]->ValueAsInt(recordId);
  if (args_[1]->IsNull()) return NullText(buffer, room);
  if (n < 0) return Empty(buffer);
  // The argument gets room for n characters and its terminator, so it does the cutting itself: n =
  // 3 passes a room of 4. The count must therefore be read before the text.
  const uint32_t r = static_cast<uint32_t>(Limit(n, room - 1)) + 1;
  char* end = args_[0]->ValueAsText(recordId, buffer, r);
  if (args_[0]->IsNull()) return NullText(buffer, room);
  return end;
}

void OBL_Item_Func_Left::ComputeDisplayLength() {
  const int32_t d = ArgLength(0);
  int64_t n;
  // Other counts keep the argument's length, which is still an upper bound. The && order matters,
  // since n is set just when the first test holds.
  displayLength_ =
      LiteralInt(args_[1], n) && n >= 1 && n < d ? static_cast<int32_t>(n) : d;
}

char* OBL_Item_Func_Right::Text(uint32_t recordId, char* buffer,
                                uint32_t room) {
  Temp s;
  if (!Evaluate(args_[0], recordId, s)) return NullText(buffer, room);
  const int64_t n = args_[1]->ValueAsInt(recordId);
  if (args_[1]->IsNull()) return NullText(buffer, room);
  if (n < 0) return Empty(buffer);
  // The count is held to the room and then to the text, and the copy is taken from the end:
  // 'abcdef' with n = 4 and room 4 gives k = 3 and 'def'.
  size_t k = Limit(n, room - 1);
  if (k > s.length) k = s.length;
  return PutText(buffer, room, s.data() + s.length - k, k);
}

void OBL_Item_Func_Right::ComputeDisplayLength() {
  const int32_t d = ArgLength(0);
  int64_t n;
  displayLength_ =
      LiteralInt(args_[1], n) && n >= 1 && n < d ? static_cast<int32_t>(n) : d;
}

// The position is one in the text of s, so s is read into a buffer of its
// own display length, and the output room limits only the result.
char* OBL_Item_Func_SubStr::Text(uint32_t recordId, char* buffer,
                                 uint32_t room) {
  const int64_t p = args_[1]->ValueAsInt(recordId);
  if (args_[1]->IsNull()) return NullText(buffer, room);
  if (p < 1) return Empty(buffer);
  // A placeholder; hasCount decides whether n is used.
  int64_t n = -1;
  const bool hasCount = ArgumentCount() > 2;
  if (hasCount) {
    n = args_[2]->ValueAsInt(recordId);
    if (args_[2]->IsNull()) return NullText(buffer, room);
    if (n < 0) return Empty(buffer);
  }
  Temp s;
  if (!Evaluate(args_[0], recordId, s)) return NullText(buffer, room);
  // Past this test p - 1 is below the length, so the subtraction that follows cannot wrap.
  if (static_cast<uint64_t>(p) > s.length) return Empty(buffer);
  // Characters from p to the end: for 'abcdef' and p = 3 that is 4, and a count of 2 then reduces
  // it to 'cd'.
  size_t k = s.length - static_cast<size_t>(p - 1);
  if (hasCount) k = Limit(n, k);
  return PutText(buffer, room, s.data() + (p - 1), k);
}

void OBL_Item_Func_SubStr::ComputeDisplayLength() {
  const int32_t d = ArgLength(0);
  int64_t length = d, v;
  // A literal start shortens the bound: with d = 10 and position 4 at most 7 characters remain. A
  // literal count can lower it further.
  if (LiteralInt(args_[1], v)) {
    if (v < 0 || v > d)
      length = 0;
    else if (v >= 1)
      length = d - v + 1;
  }
  if (ArgumentCount() > 2 && LiteralInt(args_[2], v))
    length = v < 0 ? 0 : (v < length ? v : length);
  displayLength_ = Cap(length);
}

// s is evaluated once and its text copied: evaluating it n times made
// nested REPEATs cost the product of their counts.
char* OBL_Item_Func_Repeat::Text(uint32_t recordId, char* buffer,
                                 uint32_t room) {
  const int64_t n = args_[1]->ValueAsInt(recordId);
  if (args_[1]->IsNull()) return NullText(buffer, room);
  if (n < 1) return Empty(buffer);
  // The first copy is written in its final place and serves as the source for the others.
  char* end = args_[0]->ValueAsText(recordId, buffer, room);
  if (args_[0]->IsNull()) return NullText(buffer, room);
  const size_t once = static_cast<size_t>(end - buffer);
  const size_t most = room - 1;
  size_t length = once;
  // The test on once ends the loop for an empty text, which would otherwise spin through a huge
  // count without progress. 'abc' four times with room 8 grows through 3 and 6 to 7 characters,
  // 'abcabca'.
  for (int64_t i = 1; i < n && once > 0 && length < most; ++i) {
    const size_t k = once < most - length ? once : most - length;
    std::memcpy(buffer + length, buffer, k);
    length += k;
  }
  buffer[length] = 0;
  return buffer + length;
}

void OBL_Item_Func_Repeat::ComputeDisplayLength() {
  int64_t n;
  if (!LiteralInt(args_[1], n)) {
    displayLength_ = kOBL_MaxDisplayLength;
    return;
  }
  const int64_t d = ArgLength(0);
  // A count above the maximum goes to Cap unmultiplied, because n * d could overflow 64 bits.
  displayLength_ = n <= 0 ? 0 : Cap(n > kOBL_MaxDisplayLength ? n : n * d);
  // An empty text stays empty, even for the large counts that skipped the product.
  if (d == 0) displayLength_ = 0;
}

// ---------------------------------------------------------------------------
// REPLACE, INSERT, LPAD, RPAD

char* OBL_Item_Func_Replace::Text(uint32_t recordId, char* buffer,
                                  uint32_t room) {
  char* end = args_[0]->ValueAsText(recordId, buffer, room);
  if (args_[0]->IsNull()) return NullText(buffer, room);
  Temp f;
  if (!Evaluate(args_[1], recordId, f)) return NullText(buffer, room);
  // The output overwrites buffer, so the search needs its own copy of the original text.
  const std::string source(buffer, static_cast<size_t>(end - buffer));
  // With nothing to replace, the text already in buffer is the result. The replacement is not
  // evaluated then, so a NULL one has no effect.
  if (f.length == 0 || source.find(f.view()) == std::string::npos) return end;
  Temp r;
  if (!Evaluate(args_[2], recordId, r)) return NullText(buffer, room);
  // Occurrences are found in the original text, left to right, so that an
  // r that contains f is never replaced again; when the result reaches
  // room - 1 characters the rest is cut.
  const size_t most = room - 1;
  size_t out = 0, i = 0;
  // Appends as much as still fits; out never passes most, so the difference cannot wrap.
  auto put = [&](const char* p, size_t n) {
    if (n > most - out) n = most - out;
    std::memcpy(buffer + out, p, n);
    out += n;
  };
  // Each round copies the plain stretch before the next match, then the replacement, and skips the
  // match: 'aXbX' with 'XY' for 'X' gives 'aXYbXY'.
  while (i < source.size() && out < most) {
    const size_t at = source.find(f.view(), i);
    const size_t plain = (at == std::string::npos ? source.size() : at) - i;
    put(source.data() + i, plain);
    i += plain;
    if (at == std::string::npos) break;
    put(r.data(), r.length);
    i += f.length;
  }
  buffer[out] = 0;
  return buffer + out;
}

void OBL_Item_Func_Replace::ComputeDisplayLength() {
  const int64_t s = ArgLength(0), f = ArgLength(1), r = ArgLength(2);
  displayLength_ = Cap(r > f && f != 0 ? s + (s / f) * (r - f) : s);
}

// t is read into a buffer of its own, so that what follows the overwritten
// span of s stays (t's terminator never lands inside s).
char* OBL_Item_Func_Insert::Text(uint32_t recordId, char* buffer,
                                 uint32_t room) {
  char* end = args_[0]->ValueAsText(recordId, buffer, room);
  if (args_[0]->IsNull()) return NullText(buffer, room);
  const int64_t length = end - buffer;
  const int64_t p = args_[1]->ValueAsInt(recordId);
  if (args_[1]->IsNull()) return NullText(buffer, room);
  // A position outside the text returns it unchanged before the count and t are evaluated, so a
  // NULL in either goes unnoticed.
  if (p < 1 || p > length) return end;
  int64_t n = args_[2]->ValueAsInt(recordId);
  if (args_[2]->IsNull()) return NullText(buffer, room);
  if (n < 0) return end;
  // Limits the span to the characters from p to the end, so the copy never reaches the terminator.
  if (n > length - (p - 1)) n = length - (p - 1);
  Temp t;
  if (!Evaluate(args_[3], recordId, t)) return NullText(buffer, room);
  // A short t overwrites just its own length: 'abcdef', position 3, count 3 and 'XY' give
  // 'abXYef'.
  const size_t k = Limit(n, t.length);
  std::memcpy(buffer + (p - 1), t.data(), k);
  return end;
}

void OBL_Item_Func_Insert::ComputeDisplayLength() {
  int64_t n, extra;
  // A literal count is cut to the largest display length before the sum, so
  // a huge one cannot overflow it.
  if (LiteralInt(args_[2], n))
    extra = n < 1 ? 0 : n > kOBL_MaxDisplayLength ? kOBL_MaxDisplayLength : n;
  else
    extra = ArgLength(3);
  displayLength_ = Cap(ArgLength(0) + extra);
}

namespace {

// Fills n bytes with copies of the pad text, the last copy cut short.
void Fill(char* out, size_t n, const Temp& pad) {
  // The pad text must not be empty, since the remainder by 0 is undefined; both callers test for
  // that first.
  for (size_t i = 0; i < n; ++i) out[i] = pad.data()[i % pad.length];
}

int32_t PadLength(OBL_Item* s, OBL_Item* count) {
  int64_t n;
  if (!LiteralInt(count, n)) return kOBL_MaxDisplayLength;
  const int64_t d = s->DisplayLength();
  // A text longer than the count is not necessarily cut to it, so the larger of the two is the
  // bound: d = 10 with count 4 gives 10.
  return Cap(n > d ? n : d);
}

}  // namespace

char* OBL_Item_Func_LPad::Text(uint32_t recordId, char* buffer, uint32_t room) {
  int64_t n = args_[1]->ValueAsInt(recordId);
  if (args_[1]->IsNull()) return NullText(buffer, room);
  if (n < 1) return Empty(buffer);
  // From here n characters and the terminator fit into room.
  if (static_cast<uint64_t>(n) >= room) n = room - 1;
  Temp s, c;
  if (!Evaluate(args_[0], recordId, s)) return NullText(buffer, room);
  // The pad text is evaluated even if no padding turns out to be needed, so a NULL one always
  // makes the result NULL.
  if (!Evaluate(args_[2], recordId, c)) return NullText(buffer, room);
  const int64_t pad = n - static_cast<int64_t>(s.length);
  if (pad < 1 || c.length == 0)
    return PutText(buffer, room, s.data(), s.length);
  // The two pieces add up to exactly n: '7' padded to 5 with 'ab' takes pad = 4 and becomes
  // 'abab7'.
  Fill(buffer, static_cast<size_t>(pad), c);
  std::memcpy(buffer + pad, s.data(), s.length);
  buffer[n] = 0;
  return buffer + n;
}

void OBL_Item_Func_LPad::ComputeDisplayLength() {
  displayLength_ = PadLength(args_[0], args_[1]);
}

char* OBL_Item_Func_RPad::Text(uint32_t recordId, char* buffer, uint32_t room) {
  int64_t n = args_[1]->ValueAsInt(recordId);
  if (args_[1]->IsNull()) return NullText(buffer, room);
  if (n < 1) return Empty(buffer);
  if (static_cast<uint64_t>(n) >= room) n = room - 1;
  // The text goes straight into its final place, and the room of n + 1 cuts a longer one to n
  // characters.
  char* end =
      args_[0]->ValueAsText(recordId, buffer, static_cast<uint32_t>(n) + 1);
  if (args_[0]->IsNull()) return NullText(buffer, room);
  Temp c;
  if (!Evaluate(args_[2], recordId, c)) return NullText(buffer, room);
  const int64_t length = end - buffer;
  const int64_t pad = n - length;
  if (pad < 1 || c.length == 0) return end;
  // Filling starts on the text's terminator, so a new one has to be set at n.
  Fill(end, static_cast<size_t>(pad), c);
  buffer[n] = 0;
  return buffer + n;
}

void OBL_Item_Func_RPad::ComputeDisplayLength() {
  displayLength_ = PadLength(args_[0], args_[1]);
}

// ---------------------------------------------------------------------------
// LENGTH, LOCATE

int64_t OBL_Item_Func_Length::ValueAsInt(uint32_t recordId) {
  Temp s;
  // NULL is handed to the base class; an empty text, by contrast, goes on and counts as 0.
  if (!Evaluate(args_[0], recordId, s)) return OBL_Item::ValueAsInt(recordId);
  SetNull(false);
  return static_cast<int64_t>(s.length);
}

int64_t OBL_Item_Func_Locate::ValueAsInt(uint32_t recordId) {
  int64_t start = 1;
  if (ArgumentCount() > 2) {
    // The start is evaluated before both texts, so one below 1 gives 0 even if a text is NULL.
    start = args_[2]->ValueAsInt(recordId);
    if (args_[2]->IsNull()) return OBL_Item::ValueAsInt(recordId);
    // Positions are 1-based: 0 lies before the text, as negative ones do.
    if (start < 1) {
      SetNull(false);
      return 0;
    }
  }
  Temp x, s;
  if (!Evaluate(args_[0], recordId, x)) return OBL_Item::ValueAsInt(recordId);
  if (!Evaluate(args_[1], recordId, s)) return OBL_Item::ValueAsInt(recordId);
  SetNull(false);
  // The first test keeps the unsigned difference in the second from wrapping. The second rejects a
  // start behind the last place where x could still fit.
  if (x.length > s.length ||
      static_cast<uint64_t>(start - 1) > s.length - x.length)
    return 0;
  // Converts between 1-based positions and 0-based offsets: 'ab' in 'cabab' from 3 searches at
  // offset 2, finds 3 and returns 4. An empty x is found at start itself.
  const size_t at = s.view().find(x.view(), static_cast<size_t>(start - 1));
  return at == std::string_view::npos ? 0 : static_cast<int64_t>(at) + 1;
}
