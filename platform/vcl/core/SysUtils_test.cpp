/*
 * Pins down the library's text, number, date and file-name routines with literal expected results,
 * including exact rounding, clipping and exception types. Several routines read the global
 * FormatSettings, and some tests change it, so all tests share a fixture that resets it
 * afterwards. Larger sets of examples sit in local Case tables walked by a loop, usually with
 * SCOPED_TRACE naming the row that failed.
 */
#include "platform/vcl/core/SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/vcl/core/Exception.h"
#include "platform/vcl/core/Variant.h"

namespace {

class SysUtilsTest : public ::testing::Test {
 protected:
  // FormatSettings is global, so a comma set as decimal separator in one test would otherwise leak
  // into later tests of the same process.
  void TearDown() override { ResetFormatSettings(); }
};

TEST_F(SysUtilsTest, CaseTablesAreWindows1252) {
  // The last two bytes must stay as they are: subtracting 0x20 blindly would turn \xF7 (division
  // sign) into \xD7 (multiplication sign), and \xDF (sharp s) has no one-byte capital in this code
  // page.
  EXPECT_EQ(AnsiUpperCase("abc\xE9\xFF\x9A\xF7\xDF"),
            "ABC\xC9\x9F\x8A\xF7\xDF");
  EXPECT_EQ(AnsiLowerCase("ABC\xC9\x9F\x8A\xD7"), "abc\xE9\xFF\x9A\xD7");
  EXPECT_EQ(UpperCase("ab\xE9"), "AB\xE9");  // ASCII only
  EXPECT_EQ(AnsiCompareText("\xE9t\xE9", "\xC9T\xC9"), 0);
  EXPECT_LT(AnsiCompareText("apple", "Banana"), 0);
  EXPECT_GT(AnsiCompareStr("apple", "Banana"), 0);  // byte order
  EXPECT_LT(AnsiCompareText("ab", "abc"), 0);
  EXPECT_TRUE(SameText("Print", "PRINT"));
}

TEST_F(SysUtilsTest, StringRoutinesClipLikeTheLibrary) {
  EXPECT_EQ(Copy("hello", 2, 3), "ell");
  EXPECT_EQ(Copy("hello", 4, 100), "lo");
  // Index 0 is raised to 1 without shortening the count, so two characters still come back.
  EXPECT_EQ(Copy("hello", 0, 2), "he");
  EXPECT_EQ(Copy("hello", 9, 1), "");
  EXPECT_EQ(Pos("ll", "hello"), 3);
  EXPECT_EQ(Pos("", "hello"), 0);
  String s = "hello";
  Delete(s, 2, 2);
  EXPECT_EQ(s, "hlo");
  Delete(s, 10, 1);
  EXPECT_EQ(s, "hlo");
  Insert("XY", s, 2);
  EXPECT_EQ(s, "hXYlo");
  Insert("!", s, 99);
  EXPECT_EQ(s, "hXYlo!");
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_TRUE(IsValidIdent("_My_Var1"));
  EXPECT_FALSE(IsValidIdent("1a"));
  EXPECT_FALSE(IsValidIdent(""));
}

TEST_F(SysUtilsTest, IntegerText) {
  EXPECT_EQ(IntToStr(-2147483648LL), "-2147483648");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
  // Hexadecimal text may fill all 32 bits, so $FFFFFFFF reads as -1, while decimal text must fit
  // the signed range: 2147483648 is one too many and -2147483648 just fits. A bare $ has no digits
  // and fails.
  struct Case {
    const char* Text;
    bool Ok;
    int Value;
  } cases[] = {{"42", true, 42},         {" -17 ", true, -17},
               {"$1F", true, 31},        {"0x10", true, 16},
               {"$FFFFFFFF", true, -1},  {"2147483647", true, 2147483647},
               {"2147483648", false, 0}, {"-2147483648", true, INT32_MIN},
               {"12a", false, 0},        {"", false, 0},
               {"1.5", false, 0},        {"$", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    int v = 0;
    EXPECT_EQ(TryStrToInt(c.Text, v), c.Ok);
    if (c.Ok) {
      EXPECT_EQ(v, c.Value);
    }
  }
  try {
    StrToInt("x");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'x' is not a valid integer value");
  }
}

TEST_F(SysUtilsTest, FloatText) {
  // At most 15 significant digits are written, so 2/3 ends in a rounded 7. 123456789012345 has 15
  // integer digits and stays plain, while 1e15 needs 16 and switches to an exponent, as 0.00001
  // does at the small end.
  struct Case {
    double Value;
    const char* Text;
  } cases[] = {{0, "0"},
               {1.5, "1.5"},
               {-0.25, "-0.25"},
               {0.1, "0.1"},
               {1.0 / 3, "0.333333333333333"},
               {2.0 / 3, "0.666666666666667"},
               {1e15, "1E15"},
               {123456789012345.0, "123456789012345"},
               {0.0001, "0.0001"},
               {0.00001, "1E-5"},
               {1.5e-7, "1.5E-7"},
               {1e100, "1E100"},
               {-1e-300, "-1E-300"},
               {100, "100"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(FloatToStr(c.Value), c.Text);
  }
  EXPECT_EQ(FloatToStr(std::numeric_limits<double>::infinity()), "INF");
  EXPECT_EQ(FloatToStr(std::nan("")), "NAN");
  // Cutting 1.2345 to four significant digits meets an exact tie, which goes away from zero and
  // gives 1.235.
  EXPECT_EQ(FloatToStrF(1234.5, ffExponent, 4, 2), "1.235E+03");
  EXPECT_EQ(FloatToStrF(0.125, ffFixed, 15, 2),
            "0.13");  // decimal halves away from zero
  EXPECT_EQ(FloatToStrF(-0.001, ffFixed, 15, 2), "0.00");
  EXPECT_EQ(FloatToStrF(1234567.891, ffNumber, 15, 2), "1,234,567.89");
  EXPECT_EQ(FloatToStrF(-5, ffCurrency, 15, 2), "($5.00)");
  EXPECT_EQ(CurrToStr(Currency::FromDouble(12.3456)), "12.3456");
  // Ties go to the even neighbour here, unlike in the text formatting above. 1e19 exceeds the
  // signed 64-bit maximum of about 9.22e18 and raises.
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(-3.5), -4);
  EXPECT_THROW(RoundHalfEven(1e19), EInvalidOp);
  EXPECT_THROW(Currency::FromDouble(1e20), EOverflow);

  // Formatting, parsing and Variant conversion all follow the current separator, and once it is a
  // comma a dot no longer parses.
  FormatSettings.DecimalSeparator = ',';
  EXPECT_EQ(FloatToStr(1.5), "1,5");
  EXPECT_EQ(StrToFloat("2,25"), 2.25);
  EXPECT_THROW(StrToFloat("2.25"), EConvertError);
  EXPECT_EQ(Variant(0.5).AsString(), "0,5");
}

TEST_F(SysUtilsTest, FormatFloatPictures) {
  // A 0 forces a digit and a # shows one only when significant, so 0.5 under #.## prints .5 and 0
  // under # prints nothing. Semicolons separate the positive, negative and zero sections; 0.01
  // rounds to 0.0 in the first, so the zero section is used instead.
  struct Case {
    const char* Format;
    double Value;
    const char* Text;
  } cases[] = {{"0.00", 3.14159, "3.14"},
               {"0.00", -3.14159, "-3.14"},
               {"#.##", 0.5, ".5"},
               {"#,##0.00", 1234567.891, "1,234,567.89"},
               {"000", 7, "007"},
               {"#", 0, ""},
               {"0", 1234, "1234"},
               {"0.###", 2.5, "2.5"},
               {"0.00E+00", 1234.5, "1.23E+03"},
               {"0.0E-0", 0.00012, "1.2E-4"},
               {"0.00;(0.00)", -2.5, "(2.50)"},
               {"0.0;-0.0;'zero'", 0.01, "zero"},
               {"'Total: '0", 5, "Total: 5"},
               {"", 1.5, "1.5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Format);
    EXPECT_EQ(FormatFloat(c.Format, c.Value), c.Text);
  }
}

TEST_F(SysUtilsTest, FloatParsingAndVal) {
  EXPECT_EQ(StrToFloat(" 1.5e3 "), 1500);
  EXPECT_EQ(StrToFloat("-.5"), -0.5);
  for (const char* bad : {"", ".", "1e", "abc", "1.2.3", "1e400"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(StrToFloat(bad), EConvertError);
  }
  // Code is 0 on success, otherwise the 1-based position where reading stopped: 1x gives 2 and
  // empty text gives 1. Leading blanks are skipped but a trailing one is an error, so "7 " gives
  // 2.
  struct Case {
    const char* Text;
    double Value;
    int Code;
  } cases[] = {{"12.5", 12.5, 0}, {"12", 12, 0},     {"1x", 0, 2},
               {"", 0, 1},        {"  7", 7, 0},     {"7 ", 0, 2},
               {"$1F", 31, 0},    {"-3e2", -300, 0}, {"abc", 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    double v = -1;
    int code = -1;
    Val(c.Text, v, code);
    EXPECT_EQ(code, c.Code);
    if (c.Code == 0) {
      EXPECT_EQ(v, c.Value);
    }
  }
}

TEST_F(SysUtilsTest, FormatSpecifiers) {
  Variant v = 3.7;
  String name = "x";
  // Precision pads integers with zeros (%.3d), cuts strings (%.2s) and sets decimals (%.4f). A *
  // takes the width from the arguments, so {4, 1} prints 1 in four columns. A Variant converts to
  // suit the specifier, so 3.7 under %d becomes 4.
  struct Case {
    String Got;
    const char* Want;
  } cases[] = {
      {Format("%d items", {5}), "5 items"},
      {Format("%5d|%-5d|", {42, 42}), "   42|42   |"},
      {Format("%.3d", {7}), "007"},
      {Format("%x %.4X", {255, 255}), "FF 00FF"},
      {Format("%s=%s", {name, "y"}), "x=y"},
      {Format("%.2s", {"abcdef"}), "ab"},
      {Format("%f", {1.0 / 3}), "0.33"},
      {Format("%.4f", {2.5}), "2.5000"},
      {Format("%e", {1234.5}), "1.23450000000000E+003"},
      {Format("%g", {0.5}), "0.5"},
      {Format("%n", {1234567.0}), "1,234,567.00"},
      {Format("%m", {-2.0}), "($2.00)"},
      {Format("%1:s %0:s", {"a", "b"}), "b a"},
      {Format("%*d", {4, 1}), "   1"},
      {Format("100%%", {}), "100%"},
      {Format("%d", {v}), "4"},
      {Format("%s", {v}), "3.7"},
      {Format("%u", {-1}), "4294967295"},
      {Format("%d", {1}), "1"},  // extra arguments are ignored
  };
  for (const Case& c : cases) EXPECT_EQ(c.Got, c.Want);
  // A plain double is not rounded for %d as the Variant above is; a mismatched type raises, as
  // does a missing argument.
  EXPECT_THROW(Format("%d", {1.5}), EConvertError);
  EXPECT_THROW(Format("%s", {5}), EConvertError);
  EXPECT_THROW(Format("%d %d", {5}), EConvertError);
  EXPECT_THROW(Format("%q", {5}), EConvertError);
  EXPECT_THROW(Format("%", {5}), EConvertError);
}

TEST_F(SysUtilsTest, DatesEncodeDecodeAndText) {
  TDateTime d = EncodeDate(2000, 1, 1);
  EXPECT_EQ(d, 36526);
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  Word y, m, dd;
  // Day 0 is 30 December 1899, and the date part of -1.25 is cut toward zero to -1, the 29th.
  // Rounding down to -2 would give the 28th.
  DecodeDate(-1.25, y, m, dd);
  EXPECT_EQ(y * 10000 + m * 100 + dd, 18991229);
  DecodeDate(EncodeDate(2024, 2, 29), y, m, dd);
  EXPECT_EQ(y * 10000 + m * 100 + dd, 20240229);
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_EQ(DayOfWeek(d), 7);  // a Saturday

  TDateTime dt = d + EncodeTime(13, 5, 9, 7);
  EXPECT_EQ(DateToStr(dt), "1/1/2000");
  EXPECT_EQ(TimeToStr(dt), "1:05:09 PM");
  EXPECT_EQ(DateTimeToStr(d), "1/1/2000");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", dt),
            "2000-01-01 13:05:09.007");
  EXPECT_EQ(FormatDateTime("dddd d mmmm yy", dt), "Saturday 1 January 00");
  // After an hour field mm means minutes, elsewhere months. Text in either kind of quote is copied
  // unchanged.
  EXPECT_EQ(FormatDateTime("h:mm am/pm 'at' \"ddd\"", dt), "1:05 pm at ddd");
  EXPECT_EQ(FormatDateTime("c", dt), "1/1/2000 1:05:09 PM");

  EXPECT_EQ(StrToDate("1/2/2003"), EncodeDate(2003, 1, 2));
  EXPECT_EQ(StrToDate("12/31/99"), EncodeDate(1999, 12, 31));
  // Times are fractions of a day held in doubles, so a tolerance is used; 1e-9 day is about 86
  // microseconds.
  EXPECT_NEAR(StrToTime("1:05 PM"), EncodeTime(13, 5, 0, 0), 1e-9);
  EXPECT_NEAR(StrToDateTime("1/2/2003 10:30:15"),
              EncodeDate(2003, 1, 2) + EncodeTime(10, 30, 15, 0), 1e-9);
  for (const char* bad :
       {"13/1/2000", "2/30/2001", "x", "1/2/2003 25:00", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(StrToDateTime(bad), EConvertError);
  }

  // Parsing takes its field order from this pattern too, so 2.1.2003 becomes 2 January, not 1
  // February.
  FormatSettings.ShortDateFormat = "dd.mm.yyyy";
  FormatSettings.DateSeparator = '.';
  EXPECT_EQ(DateToStr(d), "01.01.2000");
  EXPECT_EQ(StrToDate("2.1.2003"), EncodeDate(2003, 1, 2));

  // Out-of-range values decode as day 0 instead of overflowing.
  DecodeDate(1e300, y, m, dd);
  EXPECT_EQ(y * 10000 + m * 100 + dd, 18991230);
  EXPECT_EQ(FormatDateTime("mmmm yyyy", std::nan("")), "December 1899");

  TDateTime now = Now();
  EXPECT_GT(now, EncodeDate(2020, 1, 1));
  EXPECT_EQ(Date(), std::trunc(Date()));
}

TEST_F(SysUtilsTest, SystemUnitRoutines) {
  EXPECT_EQ(Str(1.5), " 1.50000000000000E+0000");
  EXPECT_EQ(Str(-0.00125), "-1.25000000000000E-0003");
  EXPECT_EQ(Str(0), " 0.00000000000000E+0000");
  EXPECT_GE(ParamCount(), 0);
  EXPECT_NE(ParamStr(0), "");
  EXPECT_EQ(ParamStr(1000), "");
  RandSeed = 0;
  EXPECT_EQ(Random(100), 0);  // (0 * a + 1) * 100 >> 32
  EXPECT_EQ(RandSeed, 1u);
  for (int i = 0; i < 100; ++i) {
    int r = Random(10);
    ASSERT_TRUE(r >= 0 && r < 10);
    double d = Random();
    ASSERT_TRUE(d >= 0 && d < 1);
  }
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(IOResult(), 0);
}

TEST_F(SysUtilsTest, SystemLocaleIsOptIn) {
  // Whatever the system says, the text must stay consistent with the
  // settings it produced: a date written in them reads back.
  bool loaded = LoadSystemFormatSettings();
  // The result depends on the host, so both outcomes are accepted; after a failed load the default
  // pattern must still be in place.
  if (loaded) {
    TDateTime d = EncodeDate(2003, 1, 2);
    EXPECT_EQ(StrToDate(DateToStr(d)), d);
    EXPECT_EQ(StrToFloat(FloatToStr(2.5)), 2.5);
  } else {
    EXPECT_EQ(FormatSettings.ShortDateFormat, "m/d/yyyy");
  }
}

TEST_F(SysUtilsTest, FileNames) {
  EXPECT_EQ(ExtractFileExt("C:\\dir.x\\Form1.dfm"), ".dfm");
  // The only dot belongs to a directory, not to the last path part, so there is no extension.
  EXPECT_EQ(ExtractFileExt("C:\\dir.x\\Form1"), "");
  EXPECT_EQ(ChangeFileExt("C:\\dir\\Form1.dfm", ".PAS"), "C:\\dir\\Form1.PAS");
  EXPECT_EQ(ChangeFileExt("/tmp/a", ".PAS"), "/tmp/a.PAS");
  EXPECT_EQ(ExtractFileName("C:\\dir\\Form1.dfm"), "Form1.dfm");
  EXPECT_EQ(ExtractFilePath("C:\\dir\\Form1.dfm"), "C:\\dir\\");
  EXPECT_EQ(ExtractFileDir("C:\\dir\\Form1.dfm"), "C:\\dir");
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists("/definitely/not/here"));
}

}  // namespace
