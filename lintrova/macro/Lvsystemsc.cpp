/*
 * Supplies the script units System and SysUtils. Small adapters take a call's arguments from a
 * span of Variants, convert them, call a runtime or host routine and wrap its answer in a Variant.
 * An adapter that changes a script variable writes the new value back into its slot, which works
 * because the matching registration marks that slot pkVar. The two Register functions tie script
 * names and parameter kinds to the adapters, and the Initialize functions hand them to DeclareUnit
 * on the first call. Slot numbers and parameter kinds therefore have to be changed together.
 */
#include "lintrova/macro/Lvsystemsc.h"

#include <cmath>
#include <new>

#include "lintrova/macro/Intlists.h"
#include "lintrova/macro/Lvcomp.h"
#include "lintrova/macro/LvcompHost.h"
#include "lintrova/macro/TLVEvent.h"
#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TStrings.h"

namespace {

int gSystemInit = 0;
int gSysUtilsInit = 0;

using P = std::span<Variant>;

// Lists arrive as open array values: element 0 the count, then the values.
// The library's callers convert them into arrays of 51 entries.
constexpr int ListEntries = 51;

// Unpacks an open array value into its plain values without the leading count. Anything that is
// not an array gives an empty list.
std::vector<Variant> ListOf(const Variant& list) {
  std::vector<Variant> out;
  if (!VarIsArray(list)) return out;
  int n = list.GetElement(0).AsInteger();
  // The count is only a claim, so it is held to the 51 entries callers have room for and to the
  // real upper bound. A count of 60 in an array that long gives 51 values, and a count of 5 with
  // upper bound 3 gives 3. A count of zero or less skips the loop.
  n = std::min({n, ListEntries, list.ArrayHighBound()});
  for (int i = 1; i <= n; ++i) out.push_back(list.GetElement(i));
  return out;
}

// "Print" joins its values with the Variant + operator, starting from an
// empty value, each step taken back to text.
std::string Joined(const Variant& list) {
  Variant text;
  // From the second value on the left operand is text, whatever type the first value had.
  for (const Variant& v : ListOf(list)) text = Variant(VarToStr(text + v));
  return VarToStr(text);
}

// Finds the lines through the property name, so a component of any class will do if its Lines
// property holds a TStrings. A null memo, or a Lines of another type, drops the text silently.
void AddLine(TComponent* memo, const std::string& text) {
  if (!memo) return;
  if (auto* lines =
          dynamic_cast<TStrings*>(GetPropValue(memo, "Lines").AsObject()))
    lines->Add(text);
}

// Sends the text to the label and to the memo, and works with either of them missing.
Variant Print(TObject*, P p) {
  const std::string text = Joined(p[0]);
  if (OutLabel) {
    SetPropValue(OutLabel, "Caption", Variant(text));
    TComponent* form = OutLabel->Owner();
    // Brings up a hidden form so that the output can be seen. The owner need not be a form, so the
    // code asks whether Visible is published before reading it.
    if (form && IsPublishedProp(form, "Visible") &&
        !GetPropValue(form, "Visible").AsBoolean())
      SetPropValue(form, "Visible", Variant(true));
  }
  AddLine(OutMemo, text);
  return Variant();
}

// The flag is set before anything else, so it records the error even when there is no memo to show
// it.
Variant PrintError(TObject*, P p) {
  ErrorPrinted = true;
  if (ErrorMemo) AddLine(ErrorMemo, Joined(p[0]));
  return Variant();
}

Variant RunMacroFn(TObject*, P p) {
  return RunMacro(VarToStr(p[0]));
}

Variant RunFormFn(TObject*, P p) {
  RunForm(VarToStr(p[0]));
  return Variant();
}

Variant RunFormModalFn(TObject*, P p) {
  return Variant(RunFormModal(VarToStr(p[0])));
}

// Works on a copy and writes it back at the end, so a failure leaves the script's text as it was.
// Cutting and growing both go through resize: 'ab' set to length 4 becomes 'ab' followed by two
// zero characters.
Variant SetLengthFn(TObject*, P p) {
  std::string s = VarToStr(p[0]);
  // A negative length counts as 0 and empties the text; without this the cast to size_t would ask
  // for a huge size.
  const int n = std::max(0, p[1].AsInteger());
  try {
    // Lack of memory is passed on as EOutOfMemory, so that it belongs to the library's own
    // exceptions like other script errors.
    s.resize(static_cast<size_t>(n), '\0');
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Out of memory");
  }
  p[0] = Variant(s);
  return Variant();
}

// Measures the argument's text in bytes, so the number 125 has length 3.
Variant LengthFn(TObject*, P p) {
  return Variant(static_cast<int>(VarToStr(p[0]).size()));
}

// The text to insert comes first and the variable second, so the result goes back into p[1], not
// p[0].
Variant InsertFn(TObject*, P p) {
  std::string s = VarToStr(p[1]);
  Insert(VarToStr(p[0]), s, p[2].AsInteger());
  p[1] = Variant(s);
  return Variant();
}

Variant PosFn(TObject*, P p) {
  return Variant(Pos(VarToStr(p[0]), VarToStr(p[1])));
}

Variant CopyFn(TObject*, P p) {
  return Variant(Copy(VarToStr(p[0]), p[1].AsInteger(), p[2].AsInteger()));
}

Variant DeleteFn(TObject*, P p) {
  std::string s = VarToStr(p[0]);
  Delete(s, p[1].AsInteger(), p[2].AsInteger());
  p[0] = Variant(s);
  return Variant();
}

// The number passes through a double, so a whole number is formatted by the same routine as a
// fraction. The result goes into the second argument.
Variant StrFn(TObject*, P p) {
  p[1] = Variant(Str(p[0].AsDouble()));
  return Variant();
}

Variant IOResultFn(TObject*, P) {
  return Variant(IOResult());
}

// Copies the value, never the bytes of the value records: a record that
// holds a text or an array owns storage that a byte copy would share.
Variant MoveFn(TObject*, P p) {
  // The count merely decides whether to copy: 1 and 100 both move the whole value, and 0 or less
  // leaves the target alone.
  if (p[2].AsInteger() > 0) p[1] = p[0];
  return Variant();
}

Variant ParamCountFn(TObject*, P) {
  return Variant(ParamCount());
}

Variant ParamStrFn(TObject*, P p) {
  return Variant(ParamStr(p[0].AsInteger()));
}

Variant RandomizeFn(TObject*, P) {
  Randomize();
  return Variant();
}

// Gives back one character at most: 'abc' becomes 'A', and an empty text stays empty.
Variant UpCaseFn(TObject*, P p) {
  const std::string s = VarToStr(p[0]);
  return Variant(s.empty() ? std::string() : UpperCase(s.substr(0, 1)));
}

Variant VarClearFn(TObject*, P p) {
  VarClear(p[0]);
  return Variant();
}

// The target comes first here, the reverse of MoveFn, where the source does.
Variant VarCopyFn(TObject*, P p) {
  p[0] = p[1];
  return Variant();
}

// The type code goes out as a plain integer, the form in which VarAsTypeFn takes it back.
Variant VarTypeFn(TObject*, P p) {
  return Variant(static_cast<int>(VarType(p[0])));
}

Variant VarAsTypeFn(TObject*, P p) {
  return VarAsType(p[0], static_cast<TVarType>(p[1].AsInteger()));
}

Variant VarIsEmptyFn(TObject*, P p) {
  return Variant(VarIsEmpty(p[0]));
}

Variant VarIsNullFn(TObject*, P p) {
  return Variant(VarIsNull(p[0]));
}

Variant VarToStrFn(TObject*, P p) {
  return Variant(VarToStr(p[0]));
}

Variant VarFromDateTimeFn(TObject*, P p) {
  return VarFromDateTime(p[0].AsDouble());
}

// Wraps the result as a date value again, so the script gets a date and not a bare number.
Variant VarToDateTimeFn(TObject*, P p) {
  return VarFromDateTime(VarToDateTime(p[0]));
}

Variant VarArrayOfFn(TObject*, P p) {
  return VarArrayOf({p[0]});
}

Variant VarArrayDimCountFn(TObject*, P p) {
  return Variant(VarArrayDimCount(p[0]));
}

Variant VarArrayLowBoundFn(TObject*, P p) {
  return Variant(VarArrayLowBound(p[0], p[1].AsInteger()));
}

Variant VarArrayHighBoundFn(TObject*, P p) {
  return Variant(VarArrayHighBound(p[0], p[1].AsInteger()));
}

Variant VarIsArrayFn(TObject*, P p) {
  return Variant(VarIsArray(p[0]));
}

// Stores the value back as text, so a variable that held a number holds a text afterwards.
Variant UniqueStringFn(TObject*, P p) {
  p[0] = Variant(VarToStr(p[0]));
  return Variant();
}

// Lets scripts call FPOWER10 and TEXTSTART without any effect.
Variant Nothing(TObject*, P) {
  return Variant();
}

// Turns the list of mb constants into the numbers that the host's dialog routine takes.
std::vector<int> Buttons(const Variant& list) {
  std::vector<int> out;
  for (const Variant& v : ListOf(list)) out.push_back(v.AsInteger());
  return out;
}

Variant MessageDlgFn(TObject*, P p) {
  return Variant(
      HostMessageDlg(VarToStr(p[0]), p[1].AsInteger(), Buttons(p[2]), -1, -1));
}

// The position is in slots 4 and 5, because the registration puts one more value between the
// button list and the coordinates. The plain MessageDlgFn passes -1 for both instead.
Variant MessageDlgPosFn(TObject*, P p) {
  return Variant(HostMessageDlg(VarToStr(p[0]), p[1].AsInteger(), Buttons(p[2]),
                                p[4].AsInteger(), p[5].AsInteger()));
}

// Also serves SHOWMESSAGEPOS, whose two coordinates are accepted but have no influence on where
// the message appears.
Variant ShowMessageFn(TObject*, P p) {
  ShowMacroMessage(VarToStr(p[0]));
  return Variant();
}

Variant InputBoxFn(TObject*, P p) {
  std::string value = VarToStr(p[2]);
  // The query may have changed value before it was cancelled, so the default is read again from
  // p[2].
  if (!HostInputQuery(VarToStr(p[0]), VarToStr(p[1]), value))
    value = VarToStr(p[2]);
  return Variant(value);
}

Variant InputQueryFn(TObject*, P p) {
  std::string value = VarToStr(p[2]);
  const bool ok = HostInputQuery(VarToStr(p[0]), VarToStr(p[1]), value);
  // The script's variable changes only when the query is confirmed; after a cancel it keeps its
  // old content.
  if (ok) p[2] = Variant(value);
  return Variant(ok);
}

// --- SysUtils -----------------------------------------------------------------

// A text argument of the date routines is read with StrToDate first.
TDateTime DateArg(const Variant& v) {
  // A Variant can hold either kind of text, so both type codes have to be tested.
  const TVarType t = VarType(v);
  if (t == varString || t == varOleStr) return StrToDate(VarToStr(v));
  return VarToDateTime(v);
}

Variant IntToHexFn(TObject*, P p) {
  return Variant(IntToHex(p[0].AsInteger(), p[1].AsInteger()));
}
Variant IntToStrFn(TObject*, P p) {
  return Variant(IntToStr(p[0].AsInteger()));
}
// Converts the open array into TVarRec entries, formats them and releases them again.
Variant FormatFn(TObject*, P p) {
  TVarRec args[ListEntries];
  int count = 0;
  VarToConsts(p[1], args, count);
  // The destructor releases the converted arguments on every way out, including an exception from
  // Format when the pattern does not suit the values. It holds count by reference and works on the
  // same fixed array of 51 entries.
  struct Free {
    TVarRec* a;
    int& n;
    ~Free() { disposeconsts(std::span<TVarRec>(a, ListEntries), n); }
  } free{args, count};
  return Variant(Format(VarToStr(p[0]), args, count));
}
Variant AnsiUpperCaseFn(TObject*, P p) {
  return Variant(AnsiUpperCase(VarToStr(p[0])));
}
Variant AnsiLowerCaseFn(TObject*, P p) {
  return Variant(AnsiLowerCase(VarToStr(p[0])));
}
Variant FloatToStrFn(TObject*, P p) {
  return Variant(FloatToStr(p[0].AsDouble()));
}
Variant AnsiCompareStrFn(TObject*, P p) {
  return Variant(AnsiCompareStr(VarToStr(p[0]), VarToStr(p[1])));
}
Variant AnsiCompareTextFn(TObject*, P p) {
  return Variant(AnsiCompareText(VarToStr(p[0]), VarToStr(p[1])));
}
Variant TrimFn(TObject*, P p) {
  return Variant(Trim(VarToStr(p[0])));
}
Variant TrimLeftFn(TObject*, P p) {
  return Variant(TrimLeft(VarToStr(p[0])));
}
Variant TrimRightFn(TObject*, P p) {
  return Variant(TrimRight(VarToStr(p[0])));
}
Variant ValFn(TObject*, P p) {
  double value = 0;
  int code = 0;
  Val(VarToStr(p[0]), value, code);
  // Whole numbers that fit 32 bits go back as integers and the rest as doubles: 7.0 becomes 7,
  // while 2.5 and 3000000000 stay doubles. The range is tested before the cast because converting
  // a double that does not fit an int is undefined in C++.
  if (std::floor(value) == value && value >= -2147483648.0 &&
      value <= 2147483647.0)
    p[1] = Variant(static_cast<int>(value));
  else
    p[1] = Variant(value);
  // The third argument receives the code from Val, so a script checks it to learn whether the text
  // was a number.
  p[2] = Variant(code);
  return Variant();
}
Variant DateFn(TObject*, P) {
  return VarFromDateTime(Date());
}
Variant TimeFn(TObject*, P) {
  return VarFromDateTime(Time());
}
Variant NowFn(TObject*, P) {
  return VarFromDateTime(Now());
}
Variant StrToDateFn(TObject*, P p) {
  return VarFromDateTime(StrToDate(VarToStr(p[0])));
}
Variant DateToStrFn(TObject*, P p) {
  return Variant(DateToStr(DateArg(p[0])));
}
// Takes the date as a text or as a date value, and spreads year, month and day over the three
// variables after it.
Variant DecodeDateFn(TObject*, P p) {
  Word y, m, d;
  DecodeDate(DateArg(p[0]), y, m, d);
  p[1] = Variant(static_cast<int>(y));
  p[2] = Variant(static_cast<int>(m));
  p[3] = Variant(static_cast<int>(d));
  return Variant();
}
Variant EncodeDateFn(TObject*, P p) {
  auto word = [](const Variant& v) {
    const int n = v.AsInteger();
    // A plain cast would wrap: 67536 would turn into the year 2000 and pass for valid. Such values
    // become 0 instead, which is no valid year, month or day, so EncodeDate can refuse it.
    return static_cast<Word>(n < 0 || n > 0xFFFF ? 0 : n);
  };
  return VarFromDateTime(EncodeDate(word(p[0]), word(p[1]), word(p[2])));
}
// The pattern is the first argument and the date the second; the date may also be given as text.
Variant FormatDateTimeFn(TObject*, P p) {
  return Variant(FormatDateTime(VarToStr(p[0]), DateArg(p[1])));
}
Variant StrToIntFn(TObject*, P p) {
  return Variant(StrToInt(VarToStr(p[0])));
}
Variant StrToFloatFn(TObject*, P p) {
  return Variant(StrToFloat(VarToStr(p[0])));
}
Variant FormatFloatFn(TObject*, P p) {
  return Variant(FormatFloat(VarToStr(p[0]), p[1].AsDouble()));
}

struct IntConst {
  const char* name;
  int value;
};

// Scripts see these names as plain integers, and numbering starts afresh within a group, so
// mrNone, bsNone and mtWarning are all 0. A constant from the wrong group is therefore not
// noticed. Colours keep red in the lowest byte: clRed is 0x0000FF and clBlue 0xFF0000.
constexpr IntConst kSystemConsts[] = {
    {"caNone", 0},        {"caHide", 1},         {"caFree", 2},
    {"caMinimize", 3},    {"fsNormal", 0},       {"fsMDIChild", 1},
    {"fsMDIForm", 2},     {"fsStayOnTop", 3},    {"mrNone", 0},
    {"mrOk", 1},          {"mrCancel", 2},       {"mrAbort", 3},
    {"mrRetry", 4},       {"mrIgnore", 5},       {"mrYes", 6},
    {"mrNo", 7},          {"mrAll", 8},          {"bsNone", 0},
    {"bsSingle", 1},      {"bsSizeable", 2},     {"bsDialog", 3},
    {"bsToolWindow", 4},  {"bsSizeToolWin", 5},  {"sbHorizontal", 0},
    {"sbVertical", 1},    {"crDefault", 0},      {"crArrow", -2},
    {"crCross", -3},      {"crIBeam", -4},       {"crHourglass", -11},
    {"crDrag", -12},      {"crSize", -22},       {"mtWarning", 0},
    {"mtError", 1},       {"mtInformation", 2},  {"mtConfirmation", 3},
    {"mtCustom", 4},      {"mbYes", 0},          {"mbNo", 1},
    {"mbOK", 2},          {"mbCancel", 3},       {"mbAbort", 4},
    {"mbRetry", 5},       {"mbIgnore", 6},       {"mbAll", 7},
    {"mbHelp", 10},       {"clBlack", 0},        {"clMaroon", 0x000080},
    {"clRed", 0x0000FF},  {"clGreen", 0x008000}, {"clNavy", 0x800000},
    {"clGray", 0x808080}, {"clBlue", 0xFF0000},  {"clWhite", 0xFFFFFF},
};

}  // namespace

// AddFun registers routines that give a result and AddProc those that give none. The kinds are
// listed in the order of the adapter's slots, and pkVar has to stand wherever the adapter assigns
// to p, as in slot 0 for SetLength and slot 1 for Insert; otherwise the new value would not be
// marked as going back to a variable.
void RegisterSystemUnit() {
  AddFun("RunMacro", RunMacroFn, {pkValue});
  AddProc("RunForm", RunFormFn, {pkValue});
  AddFun("RunFormModal", RunFormModalFn, {pkValue});
  // pkOpenArray makes the bracketed list arrive in a single slot, in the layout that ListOf reads.
  AddProc("Print", Print, {pkOpenArray});
  AddProc("PrintError", PrintError, {pkOpenArray});
  AddProc("SetLength", SetLengthFn, {pkVar, pkValue});
  AddFun("Length", LengthFn, {pkValue});
  AddProc("Insert", InsertFn, {pkValue, pkVar, pkValue});
  AddFun("Pos", PosFn, {pkValue, pkValue});
  AddFun("Copy", CopyFn, {pkValue, pkValue, pkValue});
  AddProc("Delete", DeleteFn, {pkVar, pkValue, pkValue});
  AddProc("Str", StrFn, {pkValue, pkVar});
  AddFun("IORESULT", IOResultFn, {pkNone});
  AddProc("MOVE", MoveFn, {pkValue, pkVar, pkValue});
  AddFun("PARAMCOUNT", ParamCountFn, {pkNone});
  AddFun("PARAMSTR", ParamStrFn, {pkValue});
  AddProc("RANDOMIZE", RandomizeFn, {pkNone});
  AddFun("UPCASE", UpCaseFn, {pkValue});
  AddProc("VARCLEAR", VarClearFn, {pkVar});
  AddProc("VARCOPY", VarCopyFn, {pkVar, pkValue});
  AddFun("VARTYPE", VarTypeFn, {pkValue});
  AddFun("VARASTYPE", VarAsTypeFn, {pkValue, pkValue});
  AddFun("VARISEMPTY", VarIsEmptyFn, {pkValue});
  AddFun("VARISNULL", VarIsNullFn, {pkValue});
  AddFun("VARTOSTR", VarToStrFn, {pkValue});
  AddFun("VARFROMDATETIME", VarFromDateTimeFn, {pkValue});
  AddFun("VARTODATETIME", VarToDateTimeFn, {pkValue});
  AddFun("VARARRAYOF", VarArrayOfFn, {pkValue});
  AddFun("VARARRAYDIMCOUNT", VarArrayDimCountFn, {pkValue});
  AddFun("VARARRAYLOWBOUND", VarArrayLowBoundFn, {pkValue, pkValue});
  AddFun("VARARRAYHIGHBOUND", VarArrayHighBoundFn, {pkValue, pkValue});
  AddFun("VARISARRAY", VarIsArrayFn, {pkValue});
  AddProc("UNIQUESTRING", UniqueStringFn, {pkVar});
  AddProc("FPOWER10", Nothing, {pkNone});
  AddProc("TEXTSTART", Nothing, {pkNone});
  AddFun("MESSAGEDLG", MessageDlgFn, {pkValue, pkValue, pkOpenArray, pkValue});
  AddFun("MESSAGEDLGPOS", MessageDlgPosFn,
         {pkValue, pkValue, pkOpenArray, pkValue, pkValue, pkValue});
  AddProc("SHOWMESSAGE", ShowMessageFn, {pkValue});
  AddProc("SHOWMESSAGEPOS", ShowMessageFn, {pkValue, pkValue, pkValue});
  AddFun("INPUTBOX", InputBoxFn, {pkValue, pkValue, pkValue});
  AddFun("INPUTQUERY", InputQueryFn, {pkValue, pkValue, pkVar});
  AddConst("pi", Variant(3.141592653589793));
  // The table is walked once here, so a new constant needs just a new row.
  for (const IntConst& c : kSystemConsts) AddConst(c.name, Variant(c.value));
}

// Follows the same rules as the System unit. Val has two variables to fill, the value and the
// code, and DecodeDate has three, hence their pkVar entries.
void RegisterSysUtilsUnit() {
  AddFun("IntToHex", IntToHexFn, {pkValue, pkValue});
  AddFun("IntToStr", IntToStrFn, {pkValue});
  AddFun("Format", FormatFn, {pkValue, pkOpenArray});
  AddFun("AnsiUpperCase", AnsiUpperCaseFn, {pkValue});
  AddFun("AnsiLowerCase", AnsiLowerCaseFn, {pkValue});
  AddFun("FloatToStr", FloatToStrFn, {pkValue});
  AddFun("AnsiCompareStr", AnsiCompareStrFn, {pkValue, pkValue});
  AddFun("AnsiCompareText", AnsiCompareTextFn, {pkValue, pkValue});
  AddFun("Trim", TrimFn, {pkValue});
  AddFun("TrimLeft", TrimLeftFn, {pkValue});
  AddFun("TrimRight", TrimRightFn, {pkValue});
  AddProc("Val", ValFn, {pkValue, pkVar, pkVar});
  AddFun("Date", DateFn, {pkNone});
  AddFun("Time", TimeFn, {pkNone});
  AddFun("Now", NowFn, {pkNone});
  AddFun("StrToDate", StrToDateFn, {pkValue});
  AddFun("DateToStr", DateToStrFn, {pkValue});
  AddProc("DecodeDate", DecodeDateFn, {pkValue, pkVar, pkVar, pkVar});
  AddFun("EncodeDate", EncodeDateFn, {pkValue, pkValue, pkValue});
  AddFun("FormatDateTime", FormatDateTimeFn, {pkValue, pkValue});
  AddFun("StrToInt", StrToIntFn, {pkValue});
  AddFun("StrToFloat", StrToFloatFn, {pkValue});
  AddFun("FormatFloat", FormatFloatFn, {pkValue, pkValue});
}

// Later calls only raise the count, so the unit is not declared twice while it is in use.
void LvsystemscInitialize() {
  if (gSystemInit++ == 0) DeclareUnit("System", RegisterSystemUnit);
}

// The guard keeps the count at zero when there are more calls here than initializations, so the
// next initialization still sees 0 and declares the unit.
void LvsystemscFinalize() {
  if (gSystemInit > 0) --gSystemInit;
}

// SysUtils has a counter of its own, so a host can bring in either unit without the other.
void LvsysutilsscInitialize() {
  if (gSysUtilsInit++ == 0) DeclareUnit("SysUtils", RegisterSysUtilsUnit);
}

void LvsysutilsscFinalize() {
  if (gSysUtilsInit > 0) --gSysUtilsInit;
}
