// Dates and times: TDateTime is days since 1899-12-30 (day 0) with the time
// of day as the fraction. For a negative value the fraction still counts
// forward from midnight: -1.25 is 1899-12-29 06:00.
#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>

#include "platform/vcl/core/Exception.h"
#include "platform/vcl/core/SysConst.h"
#include "platform/vcl/core/SysUtils.h"

namespace {

// The first index is the result of IsLeapYear (0 or 1), the second is the month minus one.
const int kDaysInMonth[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// Days from 1970-01-01 of a proleptic Gregorian civil date, and back.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Counts years from March, so January and February belong to the year before and the leap day
  // falls at the end of a year. The month lengths then follow one formula.
  y -= m <= 2;
  // An era is 400 years or 146097 days. The adjustment for negative years makes the division round
  // down, which keeps yoe within 0..399.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year. For 1970-01-01 y is 1969 and the shifted month is 10, so doy is
  // 306, doe is 135080, and 4 * 146097 + 135080 - 719468 gives 0.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Inverse of DaysFromCivil, with the same March-based years. For z = 0 it finds era 4, doe 135080,
// yoe 369 and doy 306, hence shifted month 10 and day 1, which is 1970-01-01.
void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days passed so far before dividing by 365, so that the last day of a leap
  // year does not spill into the next year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp + (mp < 10 ? 3 : -9);
  // January and February were counted with the previous year, so the year is put back here, after
  // m is known.
  y += m <= 2;
}

const long long kEpochOffset = 25569;  // 1970-01-01 as a TDateTime day

// Splits into whole days and milliseconds of the day. Values outside the
// years 1..9999 (and NaN) split as day 0 - 1899-12-30 - with no time, so
// nothing below converts an out-of-range double to an integer.
const double kMaxDays = 2958466.0;  // 9999-12-31 is day 2958465

void Split(TDateTime DT, long long& Day, long long& MSec) {
  // The test is a negated "less than" because every comparison with NaN is false; fabs(DT) >=
  // kMaxDays would let NaN through to the integer conversions.
  if (!(std::fabs(DT) < kMaxDays)) {
    Day = 0;
    MSec = 0;
    return;
  }
  double day = std::trunc(DT);
  // The distance from the truncated day, without sign, is the time of day for negative values too:
  // -1.25 gives day -1 and 0.25, which is 21600000 ms or 06:00.
  double frac = std::fabs(DT - day);
  // Rounds to the nearest millisecond because most times have no exact binary fraction; truncating
  // could show a time one millisecond early.
  MSec = static_cast<long long>(std::llround(frac * 86400000.0));
  // Rounding can reach a full day, which is no valid time of day. For example 1.9999999999 becomes
  // day 2 with 0 ms.
  if (MSec >= 86400000) {
    MSec -= 86400000;
    day += DT < 0 ? -1 : 1;
  }
  Day = static_cast<long long>(day);
}

}  // namespace

bool IsLeapYear(Word Year) {
  return (Year % 4 == 0) && ((Year % 100 != 0) || (Year % 400 == 0));
}

// Date is written only on success. The month is checked before it indexes the table, and the day
// is checked against the length of that month, so 1900-02-29 is refused and 2000-02-29 accepted.
bool TryEncodeDate(Word Year, Word Month, Word Day, TDateTime& Date) {
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1)
    return false;
  if (Day > kDaysInMonth[IsLeapYear(Year)][Month - 1]) return false;
  Date = static_cast<double>(DaysFromCivil(Year, Month, Day) + kEpochOffset);
  return true;
}

TDateTime EncodeDate(Word Year, Word Month, Word Day) {
  TDateTime d;
  if (!TryEncodeDate(Year, Month, Day, d))
    throw EConvertError(SysConst::SDateEncodeError);
  return d;
}

// Accepts 00:00:00.000 to 23:59:59.999, so the result is at least 0 and below 1. 06:00 gives
// 21600000 / 86400000 = 0.25. Time is left alone on failure.
bool TryEncodeTime(Word Hour, Word Min, Word Sec, Word MSec, TDateTime& Time) {
  if (Hour >= 24 || Min >= 60 || Sec >= 60 || MSec >= 1000) return false;
  Time = (Hour * 3600000.0 + Min * 60000.0 + Sec * 1000.0 + MSec) / 86400000.0;
  return true;
}

TDateTime EncodeTime(Word Hour, Word Min, Word Sec, Word MSec) {
  TDateTime t;
  if (!TryEncodeTime(Hour, Min, Sec, MSec, t))
    throw EConvertError(SysConst::STimeEncodeError);
  return t;
}

void DecodeDate(TDateTime Date, Word& Year, Word& Month, Word& Day) {
  long long day, ms;
  Split(Date, day, ms);
  long long y;
  unsigned m, d;
  CivilFromDays(day - kEpochOffset, y, m, d);
  // The limit in Split is symmetric around day 0, so a large negative value reaches years below
  // zero, which a Word cannot hold. Such dates decode as 0/0/0, and the month branch of
  // AppendFormatted has to allow for month 0.
  if (y < 0 || y > 65535) {
    Year = Month = Day = 0;
    return;
  }
  Year = static_cast<Word>(y);
  Month = static_cast<Word>(m);
  Day = static_cast<Word>(d);
}

// Uses only the milliseconds of the day from Split, so the date part and its sign have no effect:
// 2.25 and -2.25 both decode as 06:00.
void DecodeTime(TDateTime Time, Word& Hour, Word& Min, Word& Sec, Word& MSec) {
  long long day, ms;
  Split(Time, day, ms);
  Hour = static_cast<Word>(ms / 3600000);
  Min = static_cast<Word>(ms / 60000 % 60);
  Sec = static_cast<Word>(ms / 1000 % 60);
  MSec = static_cast<Word>(ms % 1000);
}

// Returns 1 for Sunday to 7 for Saturday. Day 0 gives (0 + 6) % 7 + 1 = 7, and day 1 gives 1.
int DayOfWeek(TDateTime Date) {
  long long day, ms;
  Split(Date, day, ms);
  // Day 0 (1899-12-30) was a Saturday.
  long long w = (day + 6) % 7;
  // The remainder of a negative number is negative or zero in C++, so days before 1899-12-25 need
  // this shift: day -7 gives -1, then 6, again a Saturday.
  if (w < 0) w += 7;
  return static_cast<int>(w) + 1;
}

TDateTime Now() {
  using namespace std::chrono;
  // The clock is read once, and both the seconds and the milliseconds come from that reading. Two
  // readings could fall on either side of a second.
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  int ms = static_cast<int>(
      duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  {
    static std::mutex lock;  // std::localtime shares one buffer
    std::lock_guard<std::mutex> g(lock);
    // The result is copied while the lock is held, since another call to Now may overwrite the
    // shared buffer as soon as it is released.
    tm = *std::localtime(&t);
  }
  // std::tm counts years from 1900 and months from 0.
  TDateTime d = EncodeDate(static_cast<Word>(tm.tm_year + 1900),
                           static_cast<Word>(tm.tm_mon + 1),
                           static_cast<Word>(tm.tm_mday));
  // tm_sec may be 60 in a leap second, which EncodeTime would refuse with an exception; it is held
  // at 59.
  return d + EncodeTime(static_cast<Word>(tm.tm_hour),
                        static_cast<Word>(tm.tm_min),
                        static_cast<Word>(std::min(tm.tm_sec, 59)),
                        static_cast<Word>(ms));
}

TDateTime Date() {
  return std::trunc(Now());
}

TDateTime Time() {
  // Both operands come from one call to Now, so a midnight between two readings cannot give a
  // wrong fraction.
  TDateTime n = Now();
  return n - std::trunc(n);
}

// ---- FormatDateTime ------------------------------------------------------------------

namespace {

String Pad2(int v) {
  String s = IntToStr(v);
  if (v < 10) s.insert(0, 1, '0');
  return s;
}

// Compares without regard to case at position i. Text that ends before Word does is no match, so
// callers need not check the remaining length.
bool StartsWithI(const String& S, size_t i, const char* Word) {
  for (size_t k = 0; Word[k]; ++k) {
    if (i + k >= S.size() || AnsiUpperChar(S[i + k]) != AnsiUpperChar(Word[k]))
      return false;
  }
  return true;
}

// Looks through the whole format in advance, because the am/pm mark usually stands after the hour
// that it changes to the 12-hour clock.
bool HasAmPm(const String& Fmt) {
  for (size_t i = 0; i < Fmt.size(); ++i)
    if (StartsWithI(Fmt, i, "am/pm") || StartsWithI(Fmt, i, "a/p") ||
        StartsWithI(Fmt, i, "ampm"))
      return true;
  return false;
}

void AppendFormatted(String& Out, const String& Fmt, TDateTime DT, int Depth);

// Walks the format once and appends to Out. Letters are handled as runs of equal letters, whose
// length selects the form. The formats behind c, t, ddddd and dddddd are expanded by calling this
// function again, and each such call works out its own 12-hour setting and hour flag.
void AppendFormatted(String& Out, const String& Fmt, TDateTime DT, int Depth) {
  // The caller's format is depth 0 and two nested levels are expanded; anything deeper adds
  // nothing. This ends the recursion when a setting refers to itself.
  if (Depth > 2) return;  // ShortDateFormat naming 'c' again
  Word y, mo, d, h, mi, s, ms;
  DecodeDate(DT, y, mo, d);
  DecodeTime(DT, h, mi, s, ms);
  bool ampm = HasAmPm(Fmt);
  // Tells whether an m or mm means minutes. Separators, quoted text and other literals leave it
  // set, so the mm in "h:mm" is still read as minutes.
  bool lastWasHour = false;
  size_t i = 0, n = Fmt.size();
  while (i < n) {
    char c = Fmt[i];
    char u = AnsiUpperChar(c);
    auto count = [&](char ch) {
      size_t k = i;
      while (k < n && AnsiUpperChar(Fmt[k]) == ch) ++k;
      return static_cast<int>(k - i);
    };
    // Quoted text is copied without its quotes and without reading letters as fields. A quote that
    // is never closed runs to the end of the format.
    if (c == '"' || c == '\'') {
      size_t j = i + 1;
      while (j < n && Fmt[j] != c) Out += Fmt[j++];
      i = j < n ? j + 1 : j;
      continue;
    }
    if (u == 'A' &&
        (StartsWithI(Fmt, i, "am/pm") || StartsWithI(Fmt, i, "a/p") ||
         StartsWithI(Fmt, i, "ampm"))) {
      if (StartsWithI(Fmt, i, "am/pm")) {
        String t = h < 12 ? "am" : "pm";
        // For am/pm and a/p the case of the first letter in the format decides the case of the
        // output. The ampm form prints the configured strings unchanged.
        if (Fmt[i] == 'A') t = UpperCase(t);
        Out += t;
        i += 5;
      } else if (StartsWithI(Fmt, i, "a/p")) {
        char t = h < 12 ? 'a' : 'p';
        Out += Fmt[i] == 'A' ? AnsiUpperChar(t) : t;
        i += 3;
      } else {
        Out +=
            h < 12 ? FormatSettings.TimeAMString : FormatSettings.TimePMString;
        i += 4;
      }
      continue;
    }
    switch (u) {
      case 'C':
        AppendFormatted(Out, FormatSettings.ShortDateFormat, DT, Depth + 1);
        // The time is left out when it is exactly midnight, so a pure date prints as a date only.
        if (h || mi || s || ms) {
          Out += ' ';
          AppendFormatted(Out, FormatSettings.LongTimeFormat, DT, Depth + 1);
        }
        i += 1;
        lastWasHour = false;
        continue;
      case 'Y': {
        int k = count('Y');
        // One or two letters give the last two digits, so 2005 prints as "05"; three or more give
        // the whole year.
        Out += k <= 2 ? Pad2(y % 100) : IntToStr(y);
        i += static_cast<size_t>(k);
        lastWasHour = false;
        continue;
      }
      case 'M': {
        int k = count('M');
        // Only m and mm can be minutes; mmm and longer are month names even straight after an
        // hour.
        if (lastWasHour && k <= 2) {
          Out += k == 1 ? IntToStr(mi) : Pad2(mi);
        } else if (k == 1) {
          Out += IntToStr(mo);
        } else if (k == 2) {
          // The name branch below prints nothing for month 0, which DecodeDate returns for a year
          // it cannot express; indexing with mo - 1 would leave the array.
          Out += Pad2(mo);
        } else if (mo >= 1 && mo <= 12) {
          Out += k == 3 ? FormatSettings.ShortMonthNames[mo - 1]
                        : FormatSettings.LongMonthNames[mo - 1];
        }
        i += static_cast<size_t>(k);
        lastWasHour = false;
        continue;
      }
      case 'D': {
        int k = count('D');
        // DayOfWeek starts at 1 for Sunday, so the name arrays are indexed from 0 with Sunday
        // first.
        int dow = DayOfWeek(DT) - 1;
        if (k == 1)
          Out += IntToStr(d);
        else if (k == 2)
          Out += Pad2(d);
        else if (k == 3)
          Out += FormatSettings.ShortDayNames[dow];
        else if (k == 4)
          Out += FormatSettings.LongDayNames[dow];
        else if (k == 5)
          AppendFormatted(Out, FormatSettings.ShortDateFormat, DT, Depth + 1);
        else
          AppendFormatted(Out, FormatSettings.LongDateFormat, DT, Depth + 1);
        i += static_cast<size_t>(k);
        lastWasHour = false;
        continue;
      }
      case 'H': {
        int k = count('H');
        int hh = h;
        if (ampm) {
          // On the 12-hour clock both 0 and 12 print as 12, and 13 prints as 1.
          hh = h % 12;
          if (hh == 0) hh = 12;
        }
        Out += k == 1 ? IntToStr(hh) : Pad2(hh);
        i += static_cast<size_t>(k);
        lastWasHour = true;
        continue;
      }
      case 'N': {
        int k = count('N');
        Out += k == 1 ? IntToStr(mi) : Pad2(mi);
        i += static_cast<size_t>(k);
        lastWasHour = false;
        continue;
      }
      case 'S': {
        int k = count('S');
        Out += k == 1 ? IntToStr(s) : Pad2(s);
        i += static_cast<size_t>(k);
        lastWasHour = false;
        continue;
      }
      case 'Z': {
        int k = count('Z');
        if (k >= 3) {
          // Adding 1000 and dropping the first digit pads to three places: 7 becomes "1007", then
          // "007".
          String t = IntToStr(ms + 1000).substr(1);
          Out += t;
        } else {
          Out += IntToStr(ms);
        }
        i += static_cast<size_t>(k);
        continue;
      }
      case 'T': {
        int k = count('T');
        AppendFormatted(Out,
                        k == 1 ? FormatSettings.ShortTimeFormat
                               : FormatSettings.LongTimeFormat,
                        DT, Depth + 1);
        i += static_cast<size_t>(k);
        lastWasHour = false;
        continue;
      }
      case '/':
        // A separator set to the null character prints nothing.
        if (FormatSettings.DateSeparator) Out += FormatSettings.DateSeparator;
        ++i;
        continue;
      case ':':
        if (FormatSettings.TimeSeparator) Out += FormatSettings.TimeSeparator;
        ++i;
        continue;
      default:
        Out += c;
        ++i;
        continue;
    }
  }
}

}  // namespace

String FormatDateTime(const String& Fmt, TDateTime DateTime) {
  String out;
  // An empty format means "c", the short date followed by the time unless it is midnight.
  AppendFormatted(out, Fmt.empty() ? String("c") : Fmt, DateTime, 0);
  return out;
}

String DateToStr(TDateTime Date) {
  return FormatDateTime(FormatSettings.ShortDateFormat, Date);
}

String TimeToStr(TDateTime Time) {
  return FormatDateTime(FormatSettings.LongTimeFormat, Time);
}

String DateTimeToStr(TDateTime DateTime) {
  return FormatDateTime("c", DateTime);
}

// ---- parsing -----------------------------------------------------------------------------

namespace {

struct Scanner {
  const String& S;
  size_t I = 0;
  void Blanks() {
    while (I < S.size() && S[I] == ' ') ++I;
  }
  bool Number(int& V, int& Digits) {
    Blanks();
    size_t start = I;
    long long acc = 0;
    // Stops after six digits, which keeps the value at 999999 or less and within an int. Further
    // digits stay unread, so the caller's next expectation fails on them.
    while (I < S.size() && S[I] >= '0' && S[I] <= '9' && I - start < 6)
      acc = acc * 10 + (S[I++] - '0');
    Digits = static_cast<int>(I - start);
    V = static_cast<int>(acc);
    return Digits > 0;
  }
  bool Char(char C) {
    Blanks();
    // A null C never matches, so a separator that is not set cannot be found in the text.
    if (C && I < S.size() && S[I] == C) {
      ++I;
      return true;
    }
    return false;
  }
  bool End() {
    Blanks();
    return I >= S.size();
  }
};

// Order of day, month and year in ShortDateFormat: "DMY", "MDY" or "YMD".
String DateOrder() {
  String order;
  for (char c : FormatSettings.ShortDateFormat) {
    char u = AnsiUpperChar(c);
    // Only the first appearance of each letter counts: "yyyy-mm-dd" gives "YMD". A format that
    // lacks one of the three falls back to "MDY".
    if ((u == 'D' || u == 'M' || u == 'Y') && order.find(u) == String::npos)
      order += u;
  }
  if (order.size() != 3) order = "MDY";
  return order;
}

bool ScanDate(Scanner& sc, TDateTime& Date) {
  int n[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  if (!sc.Number(n[0], digits[0])) return false;
  if (!sc.Char(FormatSettings.DateSeparator)) return false;
  if (!sc.Number(n[1], digits[1])) return false;
  int count = 2;
  if (sc.Char(FormatSettings.DateSeparator)) {
    if (!sc.Number(n[2], digits[2])) return false;
    count = 3;
  }
  String order = DateOrder();
  int y, m, d;
  Word cy, cm, cd;
  DecodeDate(Now(), cy, cm, cd);
  if (count == 2) {
    // Day and month in the order of the format; the current year.
    String dm;
    for (char c : order)
      if (c != 'Y') dm += c;
    // With order "YMD" the remaining letters are "MD", so the first number is the month. 29
    // February without a year is accepted only when the current year is a leap year.
    d = dm[0] == 'D' ? n[0] : n[1];
    m = dm[0] == 'D' ? n[1] : n[0];
    y = cy;
  } else {
    int yi = static_cast<int>(order.find('Y')),
        mi = static_cast<int>(order.find('M')),
        di = static_cast<int>(order.find('D'));
    y = n[yi];
    m = n[mi];
    d = n[di];
    // The number of digits typed decides, not the value: "0030" stays year 30, while "30" is
    // placed in a century.
    if (digits[yi] <= 2) {
      // Two-digit year: the century that puts it within the window.
      int window = cy - FormatSettings.TwoDigitYearCenturyWindow;
      // With current year 2024 and a setting of 50, window is 1974: 80 becomes 1980, while 30
      // becomes 1930 and then 2030. With a setting of 0 the year stays in the current century.
      y += window / 100 * 100;
      if (FormatSettings.TwoDigitYearCenturyWindow > 0 && y < window) y += 100;
    }
  }
  // Checked while the numbers are still ints, because the casts to Word below would wrap a value
  // such as 65537 to 1.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  return TryEncodeDate(static_cast<Word>(y), static_cast<Word>(m),
                       static_cast<Word>(d), Date);
}

bool ScanTime(Scanner& sc, TDateTime& Time) {
  int h = 0, m = 0, s = 0, ms = 0, digits;
  if (!sc.Number(h, digits)) return false;
  if (sc.Char(FormatSettings.TimeSeparator)) {
    if (!sc.Number(m, digits)) return false;
    if (sc.Char(FormatSettings.TimeSeparator)) {
      if (!sc.Number(s, digits)) return false;
      if (sc.Char(FormatSettings.DecimalSeparator) && !sc.Number(ms, digits))
        return false;
    }
  } else {
    // A bare hour needs AM or PM after it.
    sc.Blanks();
    // Only checks that something follows the hour. If it is neither mark, it stays unread and the
    // caller's End() refuses the text.
    if (sc.End()) return false;
  }
  sc.Blanks();
  String rest = AnsiUpperCase(sc.S.substr(sc.I));
  auto take = [&](const String& w) {
    // An empty setting is skipped because it would match any text. The blanks are already passed,
    // so rest starts at sc.I and the length of w can be added to it directly.
    if (!w.empty() && rest.compare(0, w.size(), AnsiUpperCase(w)) == 0) {
      sc.I += w.size();
      return true;
    }
    return false;
  };
  if (take(FormatSettings.TimeAMString) || take("AM")) {
    if (h > 12) return false;
    // 12 AM is hour 0, while 12 PM stays 12 and the hours below 12 move up by 12 in the PM branch.
    if (h == 12) h = 0;
  } else if (take(FormatSettings.TimePMString) || take("PM")) {
    if (h > 12) return false;
    if (h < 12) h += 12;
  }
  return TryEncodeTime(static_cast<Word>(h), static_cast<Word>(m),
                       static_cast<Word>(s), static_cast<Word>(ms), Time);
}

}  // namespace

TDateTime StrToDate(const String& S) {
  Scanner sc{S};
  TDateTime d;
  if (!ScanDate(sc, d) || !sc.End())
    throw EConvertError(Format(SysConst::SInvalidDate, {S}));
  return d;
}

TDateTime StrToTime(const String& S) {
  Scanner sc{S};
  TDateTime t;
  if (!ScanTime(sc, t) || !sc.End())
    throw EConvertError(Format(SysConst::SInvalidTime, {S}));
  return t;
}

TDateTime StrToDateTime(const String& S) {
  Scanner sc{S};
  TDateTime d = 0, t = 0;
  size_t save = sc.I;
  // The date is optional: for "12:30" ScanDate reads 12, finds no date separator and fails, and
  // the position is put back so that ScanTime reads the same digits as an hour.
  if (!ScanDate(sc, d)) {
    sc.I = save;
    d = 0;
  }
  if (!sc.End() && !ScanTime(sc, t))
    throw EConvertError(Format(SysConst::SInvalidDateTime, {S}));
  if (!sc.End()) throw EConvertError(Format(SysConst::SInvalidDateTime, {S}));
  if (sc.I == 0) throw EConvertError(Format(SysConst::SInvalidDateTime, {S}));
  // The fraction counts forward from midnight for negative days as well, so the time is subtracted
  // there: day -1 at 06:00 is -1.25.
  return d < 0 ? d - t : d + t;
}
