#include <windows.h>

#include "platform/vcl/core/SysOS.h"
#include "platform/vcl/core/SysUtils.h"

std::vector<String> OsCommandLine() {
  std::vector<String> args;
  char path[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  args.emplace_back(path, n);
  // Skip the program name, then split as the library does: blanks (and
  // control characters) separate, double quotes group and are dropped.
  const char* p = GetCommandLineA();
  bool first = true;
  for (;;) {
    while (*p && static_cast<unsigned char>(*p) <= ' ') ++p;
    if (!*p) break;
    String arg;
    while (*p && static_cast<unsigned char>(*p) > ' ') {
      if (*p == '"') {
        ++p;
        while (*p && *p != '"') arg += *p++;
        if (*p) ++p;
      } else {
        arg += *p++;
      }
    }
    if (!first) args.push_back(arg);
    first = false;
  }
  return args;
}

Cardinal OsTickCount() {
  return GetTickCount();
}

namespace {

String LocaleText(LCTYPE Type, const String& Default) {
  char buf[256];
  int n = GetLocaleInfoA(LOCALE_USER_DEFAULT, Type, buf, sizeof buf);
  return n > 1 ? String(buf, static_cast<size_t>(n - 1)) : Default;
}

int LocaleInt(LCTYPE Type, int Default) {
  String s = LocaleText(Type, String());
  return StrToIntDef(s, Default);
}

// The system's date pictures use M for months and y for years as the
// library does, but d/dd/ddd/dddd alike; only the case of M differs.
String DatePicture(const String& S) {
  String r;
  for (char c : S) r += (c == 'M') ? 'm' : c;
  return r;
}

// "h:mm:ss tt" -> "h:nn:ss AMPM": minutes are n, the AM/PM marker is AMPM.
String TimePicture(const String& S) {
  String r;
  for (size_t i = 0; i < S.size(); ++i) {
    char c = S[i];
    if (c == 'm')
      r += 'n';
    else if (c == 't') {
      while (i + 1 < S.size() && S[i + 1] == 't') ++i;
      r += "AMPM";
    } else if (c == 'H')
      r += 'h';
    else
      r += c;
  }
  return r;
}

}  // namespace

bool OsLocaleFormatSettings(TFormatSettings& S) {
  String v;
  if ((v = LocaleText(LOCALE_SDECIMAL, ".")).size() == 1)
    S.DecimalSeparator = v[0];
  v = LocaleText(LOCALE_STHOUSAND, ",");
  S.ThousandSeparator = v.size() == 1 ? v[0] : (v.empty() ? '\0' : v[0]);
  if ((v = LocaleText(LOCALE_SDATE, "/")).size() == 1) S.DateSeparator = v[0];
  if ((v = LocaleText(LOCALE_STIME, ":")).size() == 1) S.TimeSeparator = v[0];
  S.CurrencyString = LocaleText(LOCALE_SCURRENCY, S.CurrencyString);
  S.CurrencyFormat =
      static_cast<Byte>(LocaleInt(LOCALE_ICURRENCY, S.CurrencyFormat));
  S.NegCurrFormat =
      static_cast<Byte>(LocaleInt(LOCALE_INEGCURR, S.NegCurrFormat));
  S.CurrencyDecimals =
      static_cast<Byte>(LocaleInt(LOCALE_ICURRDIGITS, S.CurrencyDecimals));
  S.ShortDateFormat =
      DatePicture(LocaleText(LOCALE_SSHORTDATE, S.ShortDateFormat));
  S.LongDateFormat =
      DatePicture(LocaleText(LOCALE_SLONGDATE, S.LongDateFormat));
  String timeFormat = TimePicture(LocaleText(LOCALE_STIMEFORMAT, "h:mm:ss tt"));
  S.LongTimeFormat = timeFormat;
  // The short form drops the seconds and their separator.
  String shortTime = timeFormat;
  size_t sec = shortTime.find("ss");
  if (sec == String::npos) sec = shortTime.find('s');
  if (sec != String::npos) {
    size_t from = sec > 0 ? sec - 1 : sec;
    size_t to = sec;
    while (to < shortTime.size() && shortTime[to] == 's') ++to;
    shortTime.erase(from, to - from);
  }
  S.ShortTimeFormat = shortTime;
  S.TimeAMString = LocaleText(LOCALE_S1159, S.TimeAMString);
  S.TimePMString = LocaleText(LOCALE_S2359, S.TimePMString);
  for (int i = 0; i < 12; ++i) {
    S.ShortMonthNames[i] =
        LocaleText(LOCALE_SABBREVMONTHNAME1 + i, S.ShortMonthNames[i]);
    S.LongMonthNames[i] =
        LocaleText(LOCALE_SMONTHNAME1 + i, S.LongMonthNames[i]);
  }
  // The system counts days from Monday (DAYNAME1), the library from Sunday.
  for (int i = 0; i < 7; ++i) {
    int sys = (i + 6) % 7;
    S.ShortDayNames[i] =
        LocaleText(LOCALE_SABBREVDAYNAME1 + sys, S.ShortDayNames[i]);
    S.LongDayNames[i] = LocaleText(LOCALE_SDAYNAME1 + sys, S.LongDayNames[i]);
  }
  return true;
}
