// The run-time library's string, number, date and file-name routines.
//
// Locale: every routine that the library makes locale-dependent reads the
// one global FormatSettings below. Its defaults are fixed (English, '.'
// decimals, m/d/yyyy dates) and the same in both builds; hosts and tests set
// its fields; only LoadSystemFormatSettings asks the system. Text forms of numbers
// are produced by this unit's own formatting, never by the C library's
// locale-dependent printf family.
//
// Case: AnsiUpperCase/AnsiLowerCase (and the Ansi comparisons) use fixed
// Windows-1252 case tables, so results do not depend on the host code page.
// UpperCase/LowerCase change 'a'..'z' only, as the library's do.
// AnsiCompareStr/AnsiCompareText order by byte value (after case-folding for
// the Text form): a stable, build-independent stand-in for the system's
// locale collation.
//
// Errors: StrToInt "'%s' is not a valid integer value", StrToFloat "'%s' is
// not a valid floating point value", StrToDate "'%s' is not a valid date",
// StrToTime, StrToDateTime; EncodeDate/EncodeTime "Invalid argument to date
// encode" / "...time encode"; Format "Format '%s' invalid or incompatible
// with argument" and "No argument for format '%s'": all EConvertError.
#pragma once

#include <initializer_list>
#include <vector>

#include "platform/vcl/core/SysTypes.h"

class Variant;
class TObject;

struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  String CurrencyString = "$";
  Byte CurrencyFormat = 0;  // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  Byte NegCurrFormat = 0;   // 0 "($1)" ... 15, as the library numbers them
  Byte CurrencyDecimals = 2;
  String ShortDateFormat = "m/d/yyyy";
  String LongDateFormat = "dddd, mmmm d, yyyy";
  String ShortTimeFormat = "h:nn AMPM";
  String LongTimeFormat = "h:nn:ss AMPM";
  String TimeAMString = "AM";
  String TimePMString = "PM";
  String ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  String LongMonthNames[12] = {"January",   "February", "March",    "April",
                               "May",       "June",     "July",     "August",
                               "September", "October",  "November", "December"};
  String ShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  String LongDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                            "Thursday", "Friday", "Saturday"};
  Word TwoDigitYearCenturyWindow = 50;
};

// The settings in force. Not synchronised: set them before use, from one thread.
extern TFormatSettings FormatSettings;
// Back to the fixed defaults above.
void ResetFormatSettings();
// FormatSettings from the user's locale where the system has one (the
// Win32 build); returns false and changes nothing where it has none. Not
// called by VclCoreInitialize: a host that wants the system's forms calls it.
bool LoadSystemFormatSettings();

// ---- case (Windows-1252) ------------------------------------------------------

char AnsiUpperChar(char C);
char AnsiLowerChar(char C);
String AnsiUpperCase(const String& S);
String AnsiLowerCase(const String& S);
String UpperCase(const String& S);  // ASCII letters only
String LowerCase(const String& S);
int CompareStr(const String& S1, const String& S2);   // byte order
int CompareText(const String& S1, const String& S2);  // ASCII case-insensitive
int AnsiCompareStr(const String& S1, const String& S2);
int AnsiCompareText(const String& S1, const String& S2);
bool SameText(const String& S1, const String& S2);  // AnsiCompareText == 0

// ---- strings ------------------------------------------------------------------

String Trim(const String& S);  // drops characters <= ' ' at both ends
String TrimLeft(const String& S);
String TrimRight(const String& S);
String QuotedStr(const String& S);
// 1-based System routines; out-of-range arguments are clipped as the library does.
int Pos(const String& Sub, const String& S);
String Copy(const String& S, int Index, int Count);
void Delete(String& S, int Index, int Count);
void Insert(const String& Source, String& S, int Index);
String StringOfChar(char C, int Count);
bool IsValidIdent(const String& Ident);
String StringReplaceAll(const String& S, const String& OldPattern,
                        const String& NewPattern);

// ---- integers -----------------------------------------------------------------

String IntToStr(Int64 Value);
String IntToHex(Int64 Value, int Digits);
// Decimal with optional sign and surrounding blanks, or hexadecimal written
// "$1F" / "0x1F"; the value must fit in 32 bits.
int StrToInt(const String& S);
int StrToIntDef(const String& S, int Default);
bool TryStrToInt(const String& S, int& Value);

// ---- floating point -------------------------------------------------------------

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

String FloatToStr(double Value);  // ffGeneral, 15 significant digits
String FloatToStrF(double Value, TFloatFormat Format, int Precision,
                   int Digits);
// Picture formats: '0' digit, '#' optional digit, '.' decimal point, ','
// thousands, "E+"/"E-"/"e+"/"e-" exponent, quoted text, up to three
// ';'-separated sections (positive; negative; zero).
String FormatFloat(const String& Format, double Value);
String CurrToStr(Currency Value);
// Blanks around the number allowed; FormatSettings.DecimalSeparator as the
// decimal point; optional exponent. EConvertError otherwise.
double StrToFloat(const String& S);
bool TryStrToFloat(const String& S, double& Value);
// The System unit's Val: the number of S (no surrounding blanks allowed)
// into Value; Code 0 on success, else the 1-based position of the first
// character that does not belong to a number.
void Val(const String& S, double& Value, int& Code);
// Round half to even, as the library's Round; EInvalidOp beyond 64 bits and for NaN.
Int64 RoundHalfEven(double Value);
// The System unit's Str(X, S) for a real X without width and decimals:
// 23 characters, " 1.50000000000000E+0000" (sign or blank, 15 digits, a
// four-digit exponent with its sign).
String Str(double Value);

// ---- System unit: process and random numbers ------------------------------------------

int ParamCount();            // command-line parameters after the program
String ParamStr(int Index);  // 0: the program's full path; "" out of range
// The library's linear congruential generator: RandSeed := RandSeed *
// 134775813 + 1 (32 bits); Random(Range) is the high 32 bits of
// RandSeed * Range.
extern Cardinal RandSeed;
void Randomize();       // seeds from the tick count
int Random(int Range);  // 0 <= result < Range; 0 for Range <= 0
double Random();        // 0 <= result < 1
// The last input/output result code of the System unit's file routines,
// cleared by reading it; this layer has none of those routines, so 0.
int IOResult();

// ---- dates and times --------------------------------------------------------------

bool IsLeapYear(Word Year);
TDateTime EncodeDate(Word Year, Word Month, Word Day);
TDateTime EncodeTime(Word Hour, Word Min, Word Sec, Word MSec);
bool TryEncodeDate(Word Year, Word Month, Word Day, TDateTime& Date);
bool TryEncodeTime(Word Hour, Word Min, Word Sec, Word MSec, TDateTime& Time);
void DecodeDate(TDateTime Date, Word& Year, Word& Month, Word& Day);
void DecodeTime(TDateTime Time, Word& Hour, Word& Min, Word& Sec, Word& MSec);
int DayOfWeek(TDateTime Date);  // 1 = Sunday
TDateTime Date();
TDateTime Time();
TDateTime Now();
String DateToStr(TDateTime Date);  // ShortDateFormat
String TimeToStr(TDateTime Time);  // LongTimeFormat
String DateTimeToStr(
    TDateTime DateTime);  // date, and the time unless it is midnight
String FormatDateTime(const String& Format, TDateTime DateTime);
TDateTime StrToDate(const String& S);  // in the order of ShortDateFormat
TDateTime StrToTime(const String& S);
TDateTime StrToDateTime(const String& S);

// ---- Format ----------------------------------------------------------------------

// One argument of Format, the library's "array of const" element.
enum : Byte {
  vtInteger = 0,
  vtBoolean = 1,
  vtChar = 2,
  vtExtended = 3,
  vtString = 4,
  vtPointer = 5,
  vtPChar = 6,
  vtObject = 7,
  vtClass = 8,
  vtWideChar = 9,
  vtPWideChar = 10,
  vtAnsiString = 11,
  vtCurrency = 12,
  vtVariant = 13,
  vtInterface = 14,
  vtWideString = 15,
  vtInt64 = 16
};

struct TVarRec {
  Byte VType = vtInteger;
  union {
    int VInteger;
    bool VBoolean;
    char VChar;
    const double* VExtended;
    const char* VPChar;
    const String* VAnsiString;
    const Variant* VVariant;
    const Currency* VCurrency;
    const Int64* VInt64;
    TObject* VObject;
    const void* VPointer;
  };
  TVarRec() : VInteger(0) {}
  TVarRec(int V) : VType(vtInteger), VInteger(V) {}
  TVarRec(bool V) : VType(vtBoolean), VBoolean(V) {}
  TVarRec(char V) : VType(vtChar), VChar(V) {}
  TVarRec(const double& V) : VType(vtExtended), VExtended(&V) {}
  TVarRec(const char* V) : VType(vtPChar), VPChar(V) {}
  TVarRec(const String& V) : VType(vtAnsiString), VAnsiString(&V) {}
  TVarRec(const Variant& V) : VType(vtVariant), VVariant(&V) {}
  TVarRec(const Currency& V) : VType(vtCurrency), VCurrency(&V) {}
  TVarRec(const Int64& V) : VType(vtInt64), VInt64(&V) {}
  TVarRec(TObject* V) : VType(vtObject), VObject(V) {}
};

// The library's Format: %[index:][-][width][.precision]type with the types
// d u e f g n m p s x (upper or lower case), '*' for width/precision taken
// from the arguments, and %% for a percent sign. Arguments are referenced,
// not copied: they must outlive the call (temporaries in the call
// expression do).
String Format(const String& Fmt, const TVarRec* Args, int Count);
String Format(const String& Fmt, std::initializer_list<TVarRec> Args);
inline String Format(const String& Fmt, const std::vector<TVarRec>& Args) {
  return Format(Fmt, Args.data(), static_cast<int>(Args.size()));
}

// ---- file names and files ------------------------------------------------------------

String ExtractFilePath(
    const String& FileName);  // up to and including the last '\' '/' or ':'
String ExtractFileDir(const String& FileName);
String ExtractFileName(const String& FileName);
String ExtractFileExt(const String& FileName);  // with the dot, "" when none
String ChangeFileExt(const String& FileName, const String& Extension);
bool FileExists(const String& FileName);
