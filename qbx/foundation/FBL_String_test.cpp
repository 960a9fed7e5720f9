/*
 * Exercises FBL_String and its free text functions through their public results: content, length,
 * capacity and, where buffer reuse matters, the address from c_str(). Each test builds its own
 * strings, so none depends on another having run. Most of the edge cases are null or bufferless
 * inputs, sources that lie inside the target's buffer, and texts at the 65535 limit. The
 * table-driven tests loop over input and expected result, several of them printing the input when
 * a row fails.
 */
#include "qbx/foundation/FBL_String.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(FBL_String, BufferStatesOfConstructors) {
  FBL_String none;
  EXPECT_EQ(none.c_str(), nullptr);
  EXPECT_TRUE(none.IsEmpty());

  // A bare nullptr would fit both the const char* and the length-prefixed constructor; the cast
  // picks the first.
  FBL_String fromNull(static_cast<const char*>(nullptr));
  ASSERT_NE(fromNull.c_str(), nullptr);
  EXPECT_STREQ(fromNull.c_str(), "");
  EXPECT_EQ(fromNull.Capacity(), 0);

  FBL_String cut("abcdef", 3);
  EXPECT_STREQ(cut.c_str(), "abc");
  EXPECT_EQ(cut.Capacity(), 3);
  FBL_String shortText("ab", 10);  // max beyond the text: stops at its NUL
  EXPECT_STREQ(shortText.c_str(), "ab");

  FBL_String reserved(static_cast<uint16_t>(8));
  EXPECT_EQ(reserved.Capacity(), 8);
  EXPECT_EQ(reserved.Length(), 0);
  EXPECT_STREQ(reserved.c_str(), "");

  FBL_String filled(static_cast<uint16_t>(3), 'x');
  EXPECT_STREQ(filled.c_str(), "xxx");

  // The length byte 3 ends the text, so the 'z' behind it must not appear.
  const unsigned char pascal[] = {3, 'a', 'b', 'c', 'z'};
  FBL_String p(pascal);
  EXPECT_STREQ(p.c_str(), "abc");

  FBL_String copyOfNone(none);  // a copy always has a buffer
  EXPECT_STREQ(copyOfNone.c_str(), "");
}

TEST(FBL_String, AssignmentFromEmptySources) {
  FBL_String s("hello");
  s = static_cast<const char*>(nullptr);  // null text: unchanged
  EXPECT_STREQ(s.c_str(), "hello");

  // A bufferless source makes the target empty instead of keeping its text.
  FBL_String none;
  s = none;
  ASSERT_NE(s.c_str(), nullptr);
  EXPECT_STREQ(s.c_str(), "");
  EXPECT_EQ(s.Length(), 0);

  FBL_String t("hello");
  t = "";  // an empty text replaces the buffer by a one-byte one
  EXPECT_EQ(t.Length(), 0);
  EXPECT_EQ(t.Capacity(), 0);
  EXPECT_STREQ(t.c_str(), "");
}

TEST(FBL_String, AssignReusesOrReplacesTheBuffer) {
  FBL_String s("abcdefgh");
  // An equal address later proves that the buffer was reused, which the content alone cannot show.
  const char* before = s.c_str();
  s = "xyz";  // fits: reused, capacity stays
  EXPECT_EQ(s.c_str(), before);
  EXPECT_EQ(s.Capacity(), 8);
  EXPECT_STREQ(s.c_str(), "xyz");
  s = "0123456789";  // longer: exactly the new length
  EXPECT_EQ(s.Capacity(), 10);
  EXPECT_STREQ(s.c_str(), "0123456789");
  // Bytes 2 to 4 move to 0 to 2 in the same buffer, so source and target overlap at byte 2.
  s.Assign(s.c_str() + 2, 3);  // from its own buffer
  EXPECT_STREQ(s.c_str(), "234");
  s = s;
  EXPECT_STREQ(s.c_str(), "234");
}

TEST(FBL_String, AppendGrowsExactly) {
  FBL_String s(static_cast<uint16_t>(10));
  s = "abcde";
  const char* before = s.c_str();
  // 5 + 3 = 8 characters fit the capacity of 10, so the address must stay the same.
  s += "fgh";
  EXPECT_EQ(s.c_str(), before);
  EXPECT_EQ(s.Capacity(), 10);
  s.Truncate(5);
  // 5 + 6 = 11 exceeds the capacity by one, and the new buffer has exactly 11, with no reserve.
  s += "123456";
  EXPECT_EQ(s.Capacity(), 11);
  EXPECT_STREQ(s.c_str(), "abcde123456");

  FBL_String self("ab");
  self += self.c_str();  // the source lives in the buffer being replaced
  EXPECT_STREQ(self.c_str(), "abab");

  FBL_String none;
  none += "";  // appending nothing to a bufferless string is safe
  EXPECT_STREQ(none.c_str(), "");
  FBL_String none2;
  none2 += 'q';
  none2 += static_cast<int32_t>(-12);
  // The value lies above the int32_t range, so it only prints correctly through the unsigned
  // overload.
  none2 += static_cast<uint32_t>(4000000000u);
  EXPECT_STREQ(none2.c_str(), "q-124000000000");
}

TEST(FBL_String, InsertDeleteTruncate) {
  FBL_String s("abcdef");
  s.Insert("XY", 100);  // past the end: appends
  EXPECT_STREQ(s.c_str(), "abcdefXY");
  s.Insert("12", 0);
  EXPECT_STREQ(s.c_str(), "12abcdefXY");
  s.Insert("", 3);
  EXPECT_STREQ(s.c_str(), "12abcdefXY");
  // The 10 characters grow to 20, which replaces the buffer that the argument points into. The
  // result is "12", the whole old text, then the old rest "abcdefXY".
  s.Insert(s.c_str(), 2);  // own text
  EXPECT_STREQ(s.c_str(), "1212abcdefXYabcdefXY");

  FBL_String d("abcdef");
  // Position 6 equals the length, so there is nothing to remove.
  d.Delete(6, 1);
  EXPECT_STREQ(d.c_str(), "abcdef");
  d.Delete(1, 2);
  EXPECT_STREQ(d.c_str(), "adef");
  d.Delete(2, 100);
  EXPECT_STREQ(d.c_str(), "ad");

  FBL_String none;
  // Neither call may write a NUL here, because there is no buffer to hold it.
  none.Delete(0, 3);
  none.Truncate(0);
  EXPECT_EQ(none.c_str(), nullptr);
}

TEST(FBL_String, Searches) {
  FBL_String s("abcdcd");
  EXPECT_EQ(s.Find("cd", 0), 2);
  EXPECT_EQ(s.Find("cd", 3), 4);
  EXPECT_EQ(s.Find("x"), FBL_String::kNotFound);
  // The start is clamped to 6, where no room is left for two characters.
  EXPECT_EQ(s.Find("cd", 200), FBL_String::kNotFound);
  EXPECT_EQ(s.Find('d', 4), 5);
  EXPECT_EQ(s.FindOneOf("xd"), 3);
  EXPECT_EQ(s.ReverseFind('c'), 4);
  // kNotFound is 0xFFFF, which reads as -1 once converted to int16_t.
  EXPECT_EQ(static_cast<int16_t>(s.ReverseFind('z')), -1);
  FBL_String none;
  EXPECT_EQ(none.Find("a"), FBL_String::kNotFound);
  EXPECT_EQ(none.ReverseFind('a'), FBL_String::kNotFound);
}

TEST(FBL_String, Substrings) {
  FBL_String s("abcdef");
  EXPECT_STREQ(s.Mid(2, 2).c_str(), "cd");
  // Only 2 characters remain from position 4, so the count of 100 is cut to 2.
  EXPECT_STREQ(s.Mid(4, 100).c_str(), "ef");
  EXPECT_STREQ(s.Mid(9).c_str(), "");
  EXPECT_STREQ(s.Left(3).c_str(), "abc");
  EXPECT_STREQ(s.Left(30).c_str(), "abcdef");
  EXPECT_STREQ(s.Right(2).c_str(), "ef");
  EXPECT_STREQ(s.Right(20).c_str(), "abcdef");
  EXPECT_STREQ(s.SpanIncluding("cba").c_str(), "abc");
  EXPECT_STREQ(s.SpanExcluding("ed").c_str(), "abc");
  EXPECT_STREQ((FBL_String("ab") + "cd").c_str(), "abcd");
  // The left operand is a plain literal, so this goes through the const char* overload first and
  // the char overload second.
  EXPECT_STREQ(("x" + FBL_String("y") + 'z').c_str(), "xyz");
  EXPECT_STREQ(('<' + FBL_String("a")).c_str(), "<a");
}

TEST(FBL_String, CaseMappingTouchesOnlyAscii) {
  // The byte 0xE9 lies outside ASCII and must survive both mappings unchanged.
  FBL_String s("aZ\xE9!");
  s.MakeUpper();
  EXPECT_STREQ(s.c_str(), "AZ\xE9!");
  s.MakeLower();
  EXPECT_STREQ(s.c_str(), "az\xE9!");
}

TEST(FBL_String, Comparisons) {
  FBL_String none;
  EXPECT_EQ(none.CompareStrings(nullptr), 0);
  // A missing buffer sorts below an empty text here, although CompareNoCase at the end of this
  // test treats the two as equal.
  EXPECT_LT(none.CompareStrings(""), 0);
  FBL_String empty("");
  EXPECT_GT(empty.CompareStrings(nullptr), 0);
  EXPECT_LT(FBL_String("abc").CompareStrings("abd"), 0);
  EXPECT_EQ(FBL_String("abc").CompareStrings("abc"), 0);

  // With n = 2 only "ab" and "AB" are compared; the difference in the third character counts only
  // when n is 3.
  EXPECT_EQ(CompareNoCase("abc", "ABD", 2), 0);
  EXPECT_EQ(CompareNoCase("abc", "ABD", 3), -1);
  EXPECT_EQ(CompareNoCase(nullptr, "", 5), 0);
  EXPECT_EQ(CompareNoCase("b", "A", 5), 1);
  EXPECT_EQ(CompareNoCase("ab", "abc", 5), -1);
  EXPECT_EQ(FBL_String("Name").CompareNoCase("NAME"), 0);
  EXPECT_EQ(none.CompareNoCase(""), 0);
}

TEST(FBL_String, BinaryCompare) {
  const unsigned char ab[] = "ab", abc[] = "abc", b[] = "b", hi[] = "\xE9";
  EXPECT_EQ(BinaryCompare(ab, 2, abc, 3), -1);
  EXPECT_EQ(BinaryCompare(b, 1, abc, 3), 1);
  EXPECT_EQ(BinaryCompare(abc, 3, ab, 2), 1);
  EXPECT_EQ(BinaryCompare(abc, 3, abc, 3), 0);
  // As unsigned bytes 233 is above 97; read as signed char it would be -23 and sort first.
  EXPECT_EQ(BinaryCompare(hi, 1, abc, 1), 1);  // bytes are unsigned
  // A length difference beyond the int16_t range keeps its sign.
  std::string big(40000, 'a');
  // One text has length 0, so only the lengths decide. The difference of 40000 squeezed into
  // int16_t would turn into -25536 and reverse the order.
  EXPECT_GT(BinaryCompare(big.c_str(), 40000, big.c_str(), 0, 0), 0);
  EXPECT_LT(BinaryCompare(big.c_str(), 0, big.c_str(), 40000, 0), 0);
  // The pointer type selects the overload with the collation argument. Default arguments do not
  // work through a pointer, so the call below has to pass a collation.
  FBL_CompareFunc f = BinaryCompare;
  EXPECT_EQ(f("a", 1, "b", 1, 65535), -1);
}

TEST(FBL_String, LocaleCompareOrdersPlainText) {
  const uint16_t kUS = 0x0409;
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"apple", "banana", -1}, {"banana", "apple", 1}, {"same", "same", 0},
      {"abc", "ABD", -1},      {"a", "B", -1},         {"abc", "abcd", -1},
      {"a", "A", -1},          {"10", "9", -1},        {"", "", 0},
  };
  // Several rows differ from byte order: "abc" before "ABD" and "a" before "A" would both come out
  // the other way round in BinaryCompare.
  for (const Case& c : cases) {
    EXPECT_EQ(LocaleCompare(c.a, uint16_t(strlen(c.a)), c.b,
                            uint16_t(strlen(c.b)), kUS),
              c.expected)
        << c.a << " vs " << c.b;
  }
  // Counted texts: only the given lengths are compared.
  EXPECT_EQ(LocaleCompare("abX", 2, "abY", 2, kUS), 0);
  // Calls through the pointer type that fields keep, so the signature is checked along with the
  // order.
  FBL_CompareFunc f = LocaleCompare;
  EXPECT_EQ(f("b", 1, "a", 1, kUS), 1);
}

TEST(FBL_String, NumberTexts) {
  struct Case {
    FBL_String text;
    const char* expected;
  };
  // The assignment overload follows from the argument's type, which is why the table casts its
  // integers and long doubles.
  auto str = [](auto v) {
    FBL_String s;
    s = v;
    return s;
  };
  // Six significant digits set the switch to exponent form: 123456 has exponent 5 and stays plain,
  // 1234567 has exponent 6 and is rounded to "1.23457e+06". At the small end 0.0001, with exponent
  // -4, is still plain.
  Case cases[] = {
      {str(int32_t(-2147483647 - 1)), "-2147483648"},
      {str(uint32_t(4294967295u)), "4294967295"},
      {str(int64_t(-9223372036854775807LL - 1)), "-9223372036854775808"},
      {str(uint64_t(18446744073709551615ULL)), "18446744073709551615"},
      {str(0.1), "0.1"},
      {str(2.5e-7), "2.5e-07"},
      {str(1234567.0), "1.23457e+06"},
      {str(123456.0), "123456"},
      {str(0.0001), "0.0001"},
      {str(-0.5), "-0.5"},
      {str(1.0 / 3.0), "0.333333"},
      {str(static_cast<long double>(0.25)), "0.25"},
      {str(static_cast<long double>(1e20)), "1e+20"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.text.c_str(), c.expected);

  FBL_String s("v=");
  s += 1.5;
  s += int64_t(-3);
  s += uint64_t(7);
  s += static_cast<long double>(2);
  // The pieces are "1.5", "-3", "7" and "2", joined without separators.
  EXPECT_STREQ(s.c_str(), "v=1.5-372");
}

TEST(FBL_String, OverlongTextsAreCutNotWrapped) {
  // A length that wrapped at 16 bits would be 70000 - 65536 = 4464 instead of 65535.
  std::string big(70000, 'x');
  FBL_String s(big.c_str());
  EXPECT_EQ(s.Length(), 65535);
  EXPECT_EQ(std::strlen(s.c_str()), 65535u);
  // The string is full, so append and insert have room for 0 characters and the length must stay
  // put.
  s += "tail";
  EXPECT_EQ(s.Length(), 65535);
  s.Insert("yy", 0);
  EXPECT_EQ(s.Length(), 65535);
  // Covers the cut in an assignment to an existing string, a different path from the constructor
  // above.
  FBL_String t("ab");
  t = big.c_str();
  EXPECT_EQ(t.Length(), 65535);
}

TEST(FBL_String, ToPascalString) {
  // One length byte plus at most 255 text bytes.
  unsigned char out[256];
  std::string big(300, 'k');
  ToPascalString(big.c_str(), out, 400);
  EXPECT_EQ(out[0], 255);
  // Index 255 is the last text byte, which shows that all 255 were copied.
  EXPECT_EQ(out[255], 'k');
  ToPascalString("abcdef", out, 3);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(std::memcmp(out + 1, "abc", 3), 0);
  ToPascalString("ab", out, 100);
  EXPECT_EQ(out[0], 2);
  ToPascalString(nullptr, out, 100);
  EXPECT_EQ(out[0], 0);
}

TEST(FBL_String, ReadIdentifier) {
  struct Case {
    const char* text;
    const char* name;
    size_t cursorAfter;  // offset of the cursor afterwards
  } cases[] = {
      {"  [a b].x", "a b", 7}, {"abc+1", "abc", 3},  {".x", "", 0},
      {"name", "name", 4},     {"[open", "open", 5},  // unclosed bracket runs to end
      {"[]", "", 2},           {"a\tb", "a", 1},     {"   ", "", 3},
  };
  for (const Case& c : cases) {
    const char* cursor = c.text;
    FBL_String name = ReadIdentifier(&cursor, c.text + strlen(c.text));
    EXPECT_STREQ(name.c_str(), c.name) << c.text;
    EXPECT_EQ(size_t(cursor - c.text), c.cursorAfter) << c.text;
  }
  // Directly after a bracketed name followed by a separator: empty.
  const char* text = "[x y]=1";
  const char* cursor = text;
  // Leaves the cursor on '=', where the second read finds a separator at once: it returns an empty
  // name and does not move.
  ReadIdentifier(&cursor, text + 7);
  FBL_String second = ReadIdentifier(&cursor, text + 7);
  EXPECT_STREQ(second.c_str(), "");
  EXPECT_EQ(*cursor, '=');
  // end bounds the scan even without a NUL.
  const char buf[] = {'a', 'b', 'c', 'd'};
  cursor = buf;
  FBL_String bounded = ReadIdentifier(&cursor, buf + 2);
  EXPECT_STREQ(bounded.c_str(), "ab");
}

TEST(FBL_String, ReadQuotedLiteral) {
  struct Case {
    const char* text;
    const char* content;
    size_t cursorAfter;
  } cases[] = {
      {"'it\\'s' rest", "it's", 7}, {"'plain' x", "plain", 7}, {"''", "", 2},
      {"'a\\b'", "a\\b", 5},  // a lone backslash stays
      {"'open", "open", 5},   // unclosed: everything up to end
      {"'x\\'", "x'", 4},
  };
  for (const Case& c : cases) {
    const char* cursor = c.text;
    FBL_String* lit = ReadQuotedLiteral(&cursor, c.text + strlen(c.text));
    // Ends the test here on null, before the pointer is dereferenced below.
    ASSERT_NE(lit, nullptr);
    EXPECT_STREQ(lit->c_str(), c.content) << c.text;
    EXPECT_EQ(size_t(cursor - c.text), c.cursorAfter) << c.text;
    // Each call returns a newly allocated string that belongs to the caller.
    delete lit;
  }
}

TEST(FBL_String, Wildcards) {
  EXPECT_TRUE(HasWildcards("a*"));
  EXPECT_TRUE(HasWildcards("?"));
  EXPECT_FALSE(HasWildcards("abc"));
  EXPECT_FALSE(HasWildcards(nullptr));
  struct Case {
    const char* text;
    const char* pattern;
    bool match;
  } cases[] = {
      {"abc", "a*", true},      {"abc", "a?c", true},   {"", "*", true},
      {"abc", "a?", false},     {"", "?", false},       {"abc", "*c", true},
      {"abc", "*b", false},     {"abc", "a*b*c", true}, {"abc", "ABC", false},
      {"a", "a**", true},       {"abc", "", false},     {"", "", true},
      {"aXbXc", "a*b*c", true}, {"ab", "a*?", true},    {"a", "a*?", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WildcardMatch(c.text, c.pattern), c.match)
        << c.text << " ~ " << c.pattern;
  // Many stars against a long text that does not match finish quickly.
  std::string text(2000, 'a');
  EXPECT_FALSE(WildcardMatch(text.c_str(), "*a*a*a*a*a*a*a*a*a*a*b"));
}

}  // namespace
