// SQL_Lexer: the tokens of one clause of a SELECT statement, read from a
// range of the statement's text.
//
// A token is a keyword, a punctuation mark, or a value: a quoted literal
// (a backslash before a quote stands for the quote; an unclosed literal
// runs to the end of the range less its last character), a number (digits,
// '.', '-', '+'), a lone '/', or a name (Name), bracketed or up to the next
// separator. Keywords are matched case-insensitively against a whole name;
// a character that can start nothing stands alone as a name. Blanks and
// tabs separate tokens; the caller turns line breaks into blanks first.
//
// Text() is the current token's text: a literal without its quotes and
// escapes, a name without its brackets. It stays valid until the next
// Next() or Seek(); reading tokens allocates nothing once the lexer's
// buffer has grown to the longest literal or name.
//
// Ownership: the text range is borrowed and must outlive the lexer's use
// of it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Token codes of the SELECT dialect.
enum SQL_Token : uint32_t {
  kTokError = 0,
  kTokAnd = 2,
  kTokOr = 3,
  kTokNot = 4,
  kTokEqual = 5,
  kTokLess = 6,
  kTokGreater = 7,
  kTokLessEqual = 8,
  kTokGreaterEqual = 9,
  kTokNotEqual = 10,
  kTokLike = 11,
  kTokNull = 12,
  kTokLeft = 14,
  kTokEnd = 15,
  kTokComma = 16,
  kTokIn = 17,
  kTokBetween = 18,
  kTokOpen = 26,
  kTokClose = 27,
  kTokSelect = 30,
  kTokFrom = 31,
  kTokWhere = 32,
  kTokOrderBy = 33,
  kTokGroupBy = 34,
  kTokIs = 35,
  kTokAsc = 36,
  kTokDesc = 37,
  kTokStar = 38,
  kTokStars = 39,
  kTokField = 43,
  kTokAllStored = 44,
  kTokAllFields = 45,
  kTokAs = 46,
  kTokValue = 48,
  kTokNoCase = 53,
  kTokDistinct = 54,
  kTokCount = 55,
  kTokSum = 56,
  kTokAvg = 57,
  kTokMin = 58,
  kTokMax = 59,
  // A name that is no keyword; the parser resolves it to a field reference
  // or takes it as a value. Never part of a parsed statement.
  kTokName = 100,
};

class SQL_Lexer {
 public:
  SQL_Lexer() = default;
  SQL_Lexer(const SQL_Lexer&) = delete;
  SQL_Lexer& operator=(const SQL_Lexer&) = delete;

  // Reads [begin, end) from its start.
  void Reset(const char* begin, const char* end);
  // The next token's code; kTokEnd at the end of the range.
  SQL_Token Next();

  SQL_Token Code() const { return code_; }
  std::string_view Text() const { return text_; }
  // Text() as a C string (a name or literal holds no NUL).
  const char* TextZ() const { return buffer_.c_str(); }
  // Where the current token starts.
  const char* TokenStart() const { return start_; }
  // Where the next token is looked for; Seek moves it within the range.
  const char* Position() const { return scan_; }
  void Seek(const char* p) { scan_ = p; }
  const char* End() const { return end_; }

 private:
  SQL_Token Set(SQL_Token code, const char* begin, size_t length);
  SQL_Token Punctuation(SQL_Token code, size_t width);

  const char* scan_ = nullptr;
  const char* end_ = nullptr;
  const char* start_ = nullptr;
  SQL_Token code_ = kTokEnd;
  std::string buffer_;
  std::string_view text_;
};
