#include "qbx/foundation/os/OS_Collate.h"

#include <array>

// Windows-1252 collation in four levels:
//   1. primary: the base character (letters alphabetically without regard
//      to case or accents, after all digits, which follow the symbols);
//   2. secondary: the accent (0 for none);
//   3. tertiary: the case (lower before upper);
//   4. texts equal so far: the one with fewer ignored characters first, then
//      plain byte order.
// Hyphen, apostrophe, soft hyphen, NUL and the other control characters are
// ignored in levels 1 to 3, as the Windows word sort does. Ligatures are not
// expanded: Æ sorts as an accented A, Œ as an accented O, ß as an accented s.
namespace os {
namespace {

struct Weight {
  uint16_t primary;  // 0: ignored in levels 1 to 3
  uint8_t accent;
  uint8_t upper;
};

constexpr uint16_t kSymbolBase = 0x100;
constexpr uint16_t kDigitBase = 0x300;
constexpr uint16_t kLetterBase = 0x400;

struct Table {
  std::array<Weight, 256> w{};

  void Letter(unsigned char c, char base, uint8_t accent) {
    bool upper = base >= 'A' && base <= 'Z';
    int index = (upper ? base - 'A' : base - 'a');
    w[c] = Weight{static_cast<uint16_t>(kLetterBase + index * 4), accent,
                  static_cast<uint8_t>(upper ? 1 : 0)};
  }
  // Letters with accents, listed as base letter + accented forms in code
  // order; the accent number is the position in the list.
  void Accented(char base, const char* codes) {
    uint8_t accent = 1;
    for (const char* p = codes; *p; ++p)
      Letter(static_cast<unsigned char>(*p), base, accent++);
  }

  Table() {
    // Everything not assigned below is a symbol, ordered by its code.
    for (int c = 0; c < 256; ++c)
      w[c] = Weight{static_cast<uint16_t>(kSymbolBase + c), 0, 0};
    for (int c = 0; c < 0x20; ++c) w[c] = Weight{0, 0, 0};
    w[0x7F] = Weight{0, 0, 0};
    w['-'] = Weight{0, 0, 0};
    w['\''] = Weight{0, 0, 0};
    w[0xAD] = Weight{0, 0, 0};
    // Tab, line feed and carriage return sort as white space, before the
    // other symbols, as does the blank.
    for (unsigned char c : {'\t', '\n', '\r', ' '})
      w[c] = Weight{static_cast<uint16_t>(kSymbolBase - 0x10 + c % 16), 0, 0};
    for (int d = 0; d < 10; ++d)
      w['0' + d] = Weight{static_cast<uint16_t>(kDigitBase + d * 4), 0, 0};
    w[0xB9] = Weight{kDigitBase + 1 * 4, 1, 0};  // superscript one
    w[0xB2] = Weight{kDigitBase + 2 * 4, 1, 0};  // superscript two
    w[0xB3] = Weight{kDigitBase + 3 * 4, 1, 0};  // superscript three
    for (char c = 'A'; c <= 'Z'; ++c) {
      Letter(static_cast<unsigned char>(c), c, 0);
      Letter(static_cast<unsigned char>(c + 32), static_cast<char>(c + 32), 0);
    }
    Accented('A', "\xC0\xC1\xC2\xC3\xC4\xC5\xC6");
    Accented('a', "\xE0\xE1\xE2\xE3\xE4\xE5\xE6");
    Letter(0xAA, 'a', 8);  // feminine ordinal
    Accented('C', "\xC7");
    Accented('c', "\xE7");
    Accented('D', "\xD0");
    Accented('d', "\xF0");
    Accented('E', "\xC8\xC9\xCA\xCB");
    Accented('e', "\xE8\xE9\xEA\xEB");
    Accented('f', "\x83");
    Accented('I', "\xCC\xCD\xCE\xCF");
    Accented('i', "\xEC\xED\xEE\xEF");
    Accented('N', "\xD1");
    Accented('n', "\xF1");
    Accented('O', "\xD2\xD3\xD4\xD5\xD6\xD8\x8C");
    Accented('o', "\xF2\xF3\xF4\xF5\xF6\xF8\x9C");
    Letter(0xBA, 'o', 8);  // masculine ordinal
    Accented('S', "\x8A");
    Accented('s', "\x9A\xDF");
    Accented('U', "\xD9\xDA\xDB\xDC");
    Accented('u', "\xF9\xFA\xFB\xFC");
    Accented('Y', "\xDD\x9F");
    Accented('y', "\xFD\xFF");
    Accented('Z', "\x8E");
    Accented('z', "\x9E");
    // Thorn follows z.
    w[0xDE] = Weight{static_cast<uint16_t>(kLetterBase + 26 * 4), 0, 1};
    w[0xFE] = Weight{static_cast<uint16_t>(kLetterBase + 26 * 4), 0, 0};
  }
};

const Table& Weights() {
  static const Table table;
  return table;
}

int Sign(int d) {
  return d < 0 ? 1 : (d > 0 ? 3 : 2);
}

// Compares the texts at one level; 2 when equal.
template <class Key>
int CompareLevel(const unsigned char* a, int lenA, const unsigned char* b,
                 int lenB, Key key) {
  const Table& t = Weights();
  int i = 0, j = 0;
  for (;;) {
    while (i < lenA && t.w[a[i]].primary == 0) ++i;
    while (j < lenB && t.w[b[j]].primary == 0) ++j;
    if (i == lenA || j == lenB) return Sign((i < lenA) - (j < lenB));
    int d = key(t.w[a[i]]) - key(t.w[b[j]]);
    if (d != 0) return Sign(d);
    ++i;
    ++j;
  }
}

}  // namespace

int CollateCompare(uint16_t, const char* a, int lenA, const char* b, int lenB) {
  if (lenA < 0 || lenB < 0) return 0;
  if (!a) lenA = 0;
  if (!b) lenB = 0;
  const unsigned char* ua = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* ub = reinterpret_cast<const unsigned char*>(b);
  int r = CompareLevel(ua, lenA, ub, lenB,
                       [](const Weight& w) { return int(w.primary); });
  if (r != 2) return r;
  r = CompareLevel(ua, lenA, ub, lenB,
                   [](const Weight& w) { return int(w.accent); });
  if (r != 2) return r;
  r = CompareLevel(ua, lenA, ub, lenB,
                   [](const Weight& w) { return int(w.upper); });
  if (r != 2) return r;
  const Table& t = Weights();
  int ignoredA = 0, ignoredB = 0;
  for (int i = 0; i < lenA; ++i) ignoredA += t.w[ua[i]].primary == 0;
  for (int i = 0; i < lenB; ++i) ignoredB += t.w[ub[i]].primary == 0;
  if (ignoredA != ignoredB) return Sign(ignoredA - ignoredB);
  int n = lenA < lenB ? lenA : lenB;
  for (int i = 0; i < n; ++i)
    if (ua[i] != ub[i]) return Sign(int(ua[i]) - int(ub[i]));
  return Sign(lenA - lenB);
}

}  // namespace os
