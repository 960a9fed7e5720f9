#include "qbx/objects/SQL_Lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each token as "code:text", text only for values and names.
std::vector<std::string> Lex(const std::string& text) {
  SQL_Lexer lex;
  lex.Reset(text.data(), text.data() + text.size());
  std::vector<std::string> out;
  for (SQL_Token t = lex.Next(); t != kTokEnd; t = lex.Next()) {
    std::string s = std::to_string(t);
    if (t == kTokValue || t == kTokName) (s += ':') += lex.Text();
    out.push_back(s);
  }
  return out;
}

using Tokens = std::vector<std::string>;

TEST(SqlLexerTest, TokensOfAClause) {
  struct Case {
    const char* text;
    Tokens tokens;
  };
  const Case cases[] = {
      {"", {}},
      {"  \t ", {}},
      // A dot reads as a number; the parser finds "a.b" from the name on.
      {"a.b<=3", {"100:a", "48:.", "100:b", "8", "48:3"}},
      {"x <> -1.5e", {"100:x", "10", "48:-1.5", "100:e"}},
      {"* ** ( ) , = < > >=",
       {"38", "39", "26", "27", "16", "5", "6", "7", "9"}},
      // Keywords whatever their case; a name that holds one is a name.
      {"and Or NOT andy", {"2", "3", "4", "100:andy"}},
      {"COUNT(*) Max(x)", {"55", "26", "38", "27", "59", "26", "100:x", "27"}},
      // A backslash before a quote stands for the quote.
      {"'it\\'s' 'a\\b'", {"48:it's", "48:a\\b"}},
      // An unclosed literal loses its last character.
      {"'abc", {"48:ab"}},
      {"''", {"48:"}},
      // Brackets hold blanks and are dropped.
      {"[first name] x", {"100:first name", "100:x"}},
      {"a/b", {"100:a", "48:/", "100:b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lex(c.text), c.tokens) << c.text;
  // A NUL ends the clause.
  EXPECT_EQ(Lex(std::string("a\0b", 3)), (Tokens{"100:a"}));
}

TEST(SqlLexerTest, SeekRereadsAndTextZEndsTheToken) {
  const std::string text = "People.name = 'x'";
  SQL_Lexer lex;
  lex.Reset(text.data(), text.data() + text.size());
  ASSERT_EQ(lex.Next(), kTokName);
  EXPECT_STREQ(lex.TextZ(), "People");
  const char* after = lex.Position();
  EXPECT_EQ(*after, '.');
  lex.Seek(text.data() + 7);
  ASSERT_EQ(lex.Next(), kTokName);
  EXPECT_STREQ(lex.TextZ(), "name");
  EXPECT_EQ(lex.TokenStart(), text.data() + 7);
  EXPECT_EQ(lex.Next(), kTokEqual);
  ASSERT_EQ(lex.Next(), kTokValue);
  EXPECT_STREQ(lex.TextZ(), "x");
  EXPECT_EQ(lex.Next(), kTokEnd);
}

}  // namespace
