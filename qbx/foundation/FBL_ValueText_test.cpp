/*
 * Checks the value converters by passing typed values and texts through them and comparing the
 * exact text, bits and end position that result. Two small helpers wrap the calls: one turns a
 * value into a string, the other turns text into a value, both selected by a numeric field type
 * code. The date and date-time conversions, and the writing of times, also depend on process-wide
 * current settings, so those tests install their own settings object for a scope. The last test
 * instead runs the start and stop of the default settings, with the locale overridden.
 */
#include "qbx/foundation/FBL_ValueText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "qbx/foundation/FBL_DateFormatSettings.h"
#include "qbx/foundation/os/OS_System.h"

namespace {

// Makes settings of the given order and separators current for one test.
class WithSettings {
 public:
  // Order 0 is month-day-year, 1 is day-month-year, and anything else is year first. With the
  // default pivot, year 20 becomes 2020 and 21 becomes 1921; pivot 0 turns the century rule off.
  WithSettings(uint8_t order, char dateSep, char timeSep, uint16_t pivot = 20) {
    settings_.order = order;
    settings_.dateSeparator = dateSep;
    settings_.timeSeparator = timeSep;
    settings_.Set(1900, 2000, pivot);
    SetCurrentDateSettings(&settings_);
  }
  // Resets to null rather than to the settings that were current before, so when two of these
  // overlap, the end of the inner one also ends the effect of the outer one.
  ~WithSettings() { SetCurrentDateSettings(nullptr); }

 private:
  // Installed by address, so this object must stay in place for as long as it is current.
  DateFormatSettings settings_;
};

// The value is passed as raw bytes, so T must have exactly the width that the type code loads: a
// float for 8, a double for 9. The 64-byte buffer covers the 40 bytes that non-string types may
// need.
template <class T>
std::string Format(T value, uint8_t type, uint16_t maxLen = 64) {
  char out[64];
  char* end = FormatValue(&value, type, out, maxLen);
  EXPECT_EQ(*end, 0);
  EXPECT_EQ(static_cast<size_t>(end - out), std::strlen(out));
  return out;
}

// Passes maxLen 0, which the numeric and date types ignore but which would make the string types
// write nothing. T must be as wide as the type stores.
template <class T>
T Parse(const char* text, uint8_t type) {
  T value{};
  ParseValue(&value, type, 0, text);
  return value;
}

uint32_t Date(int32_t y, uint16_t m, uint16_t d) {
  return PackDate(y, m, d);
}

TEST(ValueText, PacksAndUnpacksDatesAndTimes) {
  uint32_t date = PackDate(1999, 12, 31);
  EXPECT_EQ(date, (1999u << 9) | (12u << 5) | 31u);
  int32_t y;
  uint16_t m, d;
  // The year sits in the top bits and is unpacked with a signed shift, which is why -5 comes back
  // intact.
  UnpackDate(PackDate(-5, 1, 2), y, m, d);
  EXPECT_EQ(y, -5);
  EXPECT_EQ(m, 1);
  EXPECT_EQ(d, 2);
  // Month and day are masked to their bit widths.
  EXPECT_EQ(PackDate(2000, 17, 33), PackDate(2000, 1, 1));

  uint16_t h, mi, s;
  UnpackTime(PackTime(23, 59, 58), h, mi, s);
  EXPECT_EQ(h, 23);
  EXPECT_EQ(mi, 59);
  EXPECT_EQ(s, 58);
  // 64 & 63 is 0 and 65 & 63 is 1: excess bits are dropped instead of carrying into the next unit.
  EXPECT_EQ(PackTime(1, 64, 65), PackTime(1, 0, 1));
}

TEST(ValueText, FormatsDatesAndTimesByTheSettings) {
  {
    WithSettings mdy(0, '/', ':');
    EXPECT_EQ(Format(Date(1999, 12, 31), 12), "12/31/1999");
    EXPECT_EQ(Format(PackTime(9, 5, 3), 13), "09:05:03");
    uint64_t dt = (uint64_t{Date(1999, 12, 31)} << 32) | PackTime(9, 5, 3);
    EXPECT_EQ(Format(dt, 14), "12/31/1999 09:05:03");
  }
  {
    WithSettings dmy(1, '.', ':');
    EXPECT_EQ(Format(Date(2003, 2, 1), 12), "01.02.2003");
  }
  {
    WithSettings ymd(2, '-', '.');
    // Years are padded to four digits, months and days to two.
    EXPECT_EQ(Format(Date(5, 3, 4), 12), "0005-03-04");
    EXPECT_EQ(Format(PackTime(12, 0, 7), 13), "12.00.07");
  }
}

TEST(ValueText, ParsesDatesWithTheCenturyRule) {
  // Scanning stops at the first part that fails and the rest stay 0. For "12/31" the separator
  // before the year is missing, so the year stays 0 and the century rule then makes it 2000; the
  // empty text also leaves month and day 0.
  struct Case {
    uint8_t order;
    uint16_t pivot;
    const char* text;
    uint32_t expected;
  } cases[] = {
      {1, 20, "1.2.03", Date(2003, 2, 1)},
      {1, 20, "1.2.21", Date(1921, 2, 1)},
      {1, 20, "1.2.20", Date(2020, 2, 1)},
      {1, 20, "1.2.1999", Date(1999, 2, 1)},
      {1, 20, "1.2.100", Date(100, 2, 1)},
      {1, 0, "1.2.5", Date(5, 2, 1)},             // pivot 0: no century rule
      {0, 20, "12/31", Date(2000, 12, 31)},       // no year: 0, then 2000
      {0, 20, "12x31y1999", Date(1999, 12, 31)},  // any byte separates
      {2, 20, "2004-02-29", Date(2004, 2, 29)},
      {0, 20, "", Date(2000, 0, 0)},
  };
  for (const Case& c : cases) {
    WithSettings settings(c.order, '.', ':', c.pivot);
    EXPECT_EQ(Parse<uint32_t>(c.text, 12), c.expected) << c.text;
  }
}

TEST(ValueText, DatesAndDateTimesRoundTrip) {
  WithSettings ymd(2, '-', ':');
  uint32_t date = Parse<uint32_t>("2004-02-29", 12);
  EXPECT_EQ(Format(date, 12), "2004-02-29");

  uint64_t dt = Parse<uint64_t>("2004-02-29 23:01:02", 14);
  EXPECT_EQ(static_cast<uint32_t>(dt >> 32), Date(2004, 2, 29));
  EXPECT_EQ(static_cast<uint32_t>(dt), PackTime(23, 1, 2));
  EXPECT_EQ(Format(dt, 14), "2004-02-29 23:01:02");

  // Takes over from the year-first settings for the rest of the test.
  WithSettings mdy(0, '/', ':');
  dt = Parse<uint64_t>("12/31/99 09:05:03", 14);
  EXPECT_EQ(Format(dt, 14), "12/31/1999 09:05:03");
  // The text ends before the second separator, so the seconds stay 0.
  EXPECT_EQ(Parse<uint32_t>("9:5", 13), PackTime(9, 5, 0));
}

TEST(ValueText, FormatsFloatingPointTheSameEverywhere) {
  EXPECT_EQ(Format(1.0 / 3.0, 9), "0.3333333333333333");
  EXPECT_EQ(Format(0.1, 9), "0.1");
  EXPECT_EQ(Format(1.0f / 3.0f, 8), "0.333333");
  // Exponents have at least two digits in every build.
  EXPECT_EQ(Format(1.5e20, 9), "1.5E+20");
  EXPECT_EQ(Format(1e-5f, 8), "1E-05");
  EXPECT_EQ(Format(1e300, 9), "1E+300");
  EXPECT_EQ(Format(-2.5e-7, 9), "-2.5E-07");
  EXPECT_EQ(Format(123456.0f, 8), "123456");
  // Floats get six significant digits. This value has seven before the point, so it switches to
  // exponent form, while 123456 above still fits.
  EXPECT_EQ(Format(1234567.0f, 8), "1.23457E+06");
  EXPECT_EQ(Format(std::numeric_limits<double>::infinity(), 9), "INF");

  char out[32];
  FBL_FormatDouble(2.5e-7, 6, false, out);
  EXPECT_STREQ(out, "2.5e-07");
}

TEST(ValueText, FormatsIntegersByType) {
  EXPECT_EQ(Format(uint8_t{200}, 3), "200");
  EXPECT_EQ(Format(uint8_t{1}, 2), "1");
  EXPECT_EQ(Format(int16_t{-32768}, 4), "-32768");
  EXPECT_EQ(Format(uint16_t{65535}, 5), "65535");
  EXPECT_EQ(Format(int32_t{-2147483647 - 1}, 6), "-2147483648");
  EXPECT_EQ(Format(uint32_t{4294967295u}, 7), "4294967295");
  EXPECT_EQ(Format(uint32_t{7}, 15), "7");
  EXPECT_EQ(Format(uint32_t{8}, 30), "8");
  // The most negative value has no positive counterpart in 64 signed bits; its magnitude is
  // computed in unsigned arithmetic.
  EXPECT_EQ(Format(std::numeric_limits<int64_t>::min(), 27),
            "-9223372036854775808");
  EXPECT_EQ(Format(std::numeric_limits<uint64_t>::max(), 28),
            "18446744073709551615");
}

TEST(ValueText, ParsesIntegersKeepingTheLowBits) {
  // 300 is 256 + 44, and only the low 8 bits are kept.
  EXPECT_EQ(Parse<uint8_t>("300", 3), 44);
  // A Boolean is stored like a byte and not reduced to 0 or 1.
  EXPECT_EQ(Parse<uint8_t>("  -1", 2), 255);
  EXPECT_EQ(Parse<uint16_t>("-1", 4), 0xFFFF);
  EXPECT_EQ(Parse<uint16_t>("70000", 5), 70000 & 0xFFFF);
  EXPECT_EQ(Parse<uint32_t>("-2147483648", 6), 0x80000000u);
  EXPECT_EQ(Parse<uint32_t>("4294967296", 7), 0u);
  EXPECT_EQ(Parse<uint32_t>("12abc", 30), 12u);
  EXPECT_EQ(Parse<uint32_t>("abc", 15), 0u);
  EXPECT_EQ(Parse<uint64_t>("18446744073709551615", 28),
            std::numeric_limits<uint64_t>::max());
  // LLong reads as "%i": 0x.. hexadecimal, a leading 0 octal.
  EXPECT_EQ(Parse<int64_t>("-9223372036854775808", 27),
            std::numeric_limits<int64_t>::min());
  EXPECT_EQ(Parse<int64_t>("0x1F", 27), 31);
  // The sign is read before the base prefix, so this is octal 10, negated.
  EXPECT_EQ(Parse<int64_t>("-010", 27), -8);
  EXPECT_EQ(Parse<uint32_t>(nullptr, 6), 0u);
}

TEST(ValueText, ParsesFloatingPointAsTheCLocaleDoes) {
  EXPECT_EQ(Parse<double>(" +2.5e-7", 9), 2.5e-7);
  EXPECT_EQ(Parse<double>("0.1xyz", 9), 0.1);
  EXPECT_EQ(Parse<double>("abc", 9), 0.0);
  EXPECT_EQ(Parse<double>("0x1p3", 9), 8.0);
  // This and the next text are both out of range for a double; the sign of the exponent decides
  // between infinity and 0.
  EXPECT_EQ(Parse<double>("-1e999", 9),
            -std::numeric_limits<double>::infinity());
  EXPECT_EQ(Parse<double>("1e-999", 9), 0.0);
  EXPECT_EQ(Parse<float>("0.333333", 8), 0.333333f);
  EXPECT_EQ(Parse<float>("1e300", 8), std::numeric_limits<float>::infinity());
  // Just above the largest float, within half a step: rounds to it, as the
  // conversion of the C library does; the 8-digit text of the largest float
  // is such a value.
  EXPECT_EQ(Parse<float>("3.4028235E+38", 8),
            std::numeric_limits<float>::max());
  EXPECT_EQ(Parse<float>("-3.4028235e38", 8),
            -std::numeric_limits<float>::max());
  // The limit lies at about 3.40282357E+38, between this text and the one above.
  EXPECT_EQ(Parse<float>("3.4028236e38", 8),
            std::numeric_limits<float>::infinity());
  EXPECT_EQ(Parse<float>("-1e39", 8), -std::numeric_limits<float>::infinity());
}

TEST(ValueText, StringsAreCutToTheBuffer) {
  char out[8];
  std::memset(out, 'x', sizeof out);
  // A limit of 4 leaves room for three characters and the NUL.
  char* end = FormatValue("abcdef", 10, out, 4);
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(end, out + 3);

  std::memset(out, 'x', sizeof out);
  end = FormatValue("abcdef", 26, out, 0);
  EXPECT_EQ(end, out);
  EXPECT_EQ(out[0], 'x');  // no room, nothing written

  ParseValue(out, 26, 3, "hello");
  EXPECT_STREQ(out, "he");
  ParseValue(out, 10, 8, nullptr);
  EXPECT_STREQ(out, "");

  // Types without a text form.
  for (uint8_t type : {uint8_t{17}, uint8_t{19}, uint8_t{21}, uint8_t{0}}) {
    std::memset(out, 'x', sizeof out);
    uint32_t value = 5;
    EXPECT_EQ(FormatValue(&value, type, out, 8), out);
    EXPECT_EQ(out[0], 0);
    // An unknown type leaves the destination untouched, whereas formatting one still writes a NUL.
    ParseValue(&value, type, 8, "7");
    EXPECT_EQ(value, 5u);
  }
}

TEST(DateFormatSettings, DefaultsComeFromTheLocale) {
  OS_DateLocale dmy{1, '.', '-'};
  OS_SetDateLocaleOverride(&dmy);
  // The override has to be in place during this call; the checks below show that the values
  // outlast its removal.
  InitDateSettings();
  OS_SetDateLocaleOverride(nullptr);

  const DateFormatSettings* s = CurrentDateSettings();
  // Asserted, not just expected, because s is dereferenced below.
  ASSERT_EQ(s, DefaultDateSettings());
  EXPECT_EQ(s->order, 1);
  EXPECT_EQ(s->dateSeparator, '.');
  EXPECT_EQ(s->timeSeparator, '-');
  EXPECT_EQ(s->lateCentury, 1900u);
  EXPECT_EQ(s->earlyCentury, 2000u);
  EXPECT_EQ(s->pivot, 20);
  EXPECT_EQ(Format(Date(1999, 12, 31), 12), "31.12.1999");

  // After the stop the converters fall back to built-in settings.
  FreeDateSettings();
  EXPECT_EQ(DefaultDateSettings(), nullptr);
  EXPECT_EQ(Format(Date(1999, 12, 31), 12), "12/31/1999");
}

}  // namespace
