/*
 * Cuts a clause into tokens, one per call, by looking at the first character after the blanks.
 * Reset sets the range, then Next tries a quoted literal, a number, punctuation and last a name,
 * which is checked against the keyword table. Literals, numbers and names are copied into one
 * reused buffer that the text view points at, so each such token overwrites the one before.
 */
#include "qbx/objects/SQL_Lexer.h"

#include <cctype>

#include "qbx/foundation/FBL_String.h"

namespace {

struct Keyword {
  std::string_view text;
  SQL_Token token;
};

// "ORDER BY" and "GROUP BY" hold a blank, which ends a name: they never
// match a token and are found by the clause split alone.
constexpr Keyword kKeywords[] = {
    {"AND", kTokAnd},
    {"OR", kTokOr},
    {"NOT", kTokNot},
    {"LIKE", kTokLike},
    {"NULL", kTokNull},
    {"LEFT", kTokLeft},
    {"IN", kTokIn},
    {"BETWEEN", kTokBetween},
    {"SELECT", kTokSelect},
    {"FROM", kTokFrom},
    {"WHERE", kTokWhere},
    {"ORDER BY", kTokOrderBy},
    {"GROUP BY", kTokGroupBy},
    {"IS", kTokIs},
    {"ASC", kTokAsc},
    {"DESC", kTokDesc},
    {"AS", kTokAs},
    {"NO_CASE", kTokNoCase},
    {"DISTINCT", kTokDistinct},
    {"count", kTokCount},
    {"AVG", kTokAvg},
    {"min", kTokMin},
    {"max", kTokMax},
};

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Both sides are folded because the table mixes cases: "count" and "AND" match in either spelling.
bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

bool IsNumberChar(char c) {
  // The cast matters: isdigit is undefined for a negative char, which bytes above 127 can be.
  return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' ||
         c == '+';
}

}  // namespace

void SQL_Lexer::Reset(const char* begin, const char* end) {
  scan_ = start_ = begin;
  end_ = end;
  code_ = kTokEnd;
  text_ = {};
}

SQL_Token SQL_Lexer::Set(SQL_Token code, const char* begin, size_t length) {
  // The copy comes before the view is set, as assign may move the buffer's storage.
  buffer_.assign(begin, length);
  text_ = buffer_;
  return code_ = code;
}

SQL_Token SQL_Lexer::Punctuation(SQL_Token code, size_t width) {
  scan_ += width;
  text_ = {};
  return code_ = code;
}

SQL_Token SQL_Lexer::Next() {
  while (scan_ < end_ && (*scan_ == ' ' || *scan_ == '\t')) ++scan_;
  // Set after the blanks are skipped; the name branch below compares against it to see whether
  // anything was consumed.
  start_ = scan_;
  text_ = {};
  if (scan_ >= end_) return code_ = kTokEnd;
  const char c = *scan_;
  if (c == '\'') {
    buffer_.clear();
    const char* p = scan_ + 1;
    bool closed = false;
    while (p < end_) {
      if (*p == '\\' && p + 1 < end_ && p[1] == '\'') {
        buffer_ += '\'';
        p += 2;
      } else if (*p == '\'') {
        closed = true;
        ++p;
        break;
      } else {
        buffer_ += *p++;
      }
    }
    // With 'abc the buffer holds abc and becomes ab; a lone quote leaves it empty, so there is
    // nothing to drop.
    if (!closed && !buffer_.empty()) buffer_.pop_back();
    scan_ = p;
    text_ = buffer_;
    return code_ = kTokValue;
  }
  // Signs and dots count anywhere in the run, so 1-2 is one value.
  if (IsNumberChar(c)) {
    const char* p = scan_;
    while (p < end_ && IsNumberChar(*p)) ++p;
    Set(kTokValue, scan_, static_cast<size_t>(p - scan_));
    scan_ = p;
    return code_;
  }
  const char next = scan_ + 1 < end_ ? scan_[1] : '\0';
  switch (c) {
    case '\0':
      // The position stays on the NUL, so further calls return the end again.
      return code_ = kTokEnd;
    case '(':
      return Punctuation(kTokOpen, 1);
    case ')':
      return Punctuation(kTokClose, 1);
    case ',':
      return Punctuation(kTokComma, 1);
    case '=':
      return Punctuation(kTokEqual, 1);
    case '*':
      return next == '*' ? Punctuation(kTokStars, 2) : Punctuation(kTokStar, 1);
    case '<':
      // Two-character operators are tested first, or <= would come out as < and =.
      if (next == '=') return Punctuation(kTokLessEqual, 2);
      if (next == '>') return Punctuation(kTokNotEqual, 2);
      return Punctuation(kTokLess, 1);
    case '>':
      if (next == '=') return Punctuation(kTokGreaterEqual, 2);
      return Punctuation(kTokGreater, 1);
    case '/':
      // Filled, not copied: a copy of one constant byte draws a false
      // overlap warning (-Wrestrict) from the cross compiler.
      ++scan_;
      buffer_.assign(1, '/');
      text_ = buffer_;
      return code_ = kTokValue;
    default:
      break;
  }
  std::string_view name = ScanIdentifier(&scan_, end_);
  if (scan_ == start_) {
    // Nothing a name can hold: the character stands alone.
    ++scan_;
    name = std::string_view(start_, 1);
  }
  for (const Keyword& k : kKeywords)
    if (SameNoCase(name, k.text)) {
      text_ = {};
      return code_ = k.token;
    }
  return Set(kTokName, name.data(), name.size());
}
