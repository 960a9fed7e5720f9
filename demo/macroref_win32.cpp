// Writes the reference of every routine and named constant that the script
// units bind, from the routine and constant tables themselves: the package
// is started as a host starts it, then the tables are made anew and each
// declared unit's registration is run on its own, so that what each unit
// adds is known. The text is the guide's reference page (Markdown).
//
//   demo_macroref_win32              prints the reference
//   demo_macroref_win32 --write FILE writes it to FILE
//   demo_macroref_win32 --check FILE exit status 1 when FILE differs from it
//
// Anything bound outside a unit's registration (other than the language's
// own routines) would be missing from the page: the program then fails.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lintrova/macro/Intlists.h"
#include "lintrova/ui/Lvcompinit.h"
#include "platform/vcl/core/Variant.h"

namespace {

// What each routine's parameters are and what it does, for the page. Every
// routine the units bind needs its entry, with one name per parameter, and
// every entry a routine: the program fails otherwise, so a routine bound
// anew cannot reach the page without a word on it.
struct RoutineDoc {
  const char* name;    // as bound (compared without case)
  const char* params;  // the parameters' names, "" for none
  const char* what;
};

constexpr RoutineDoc kDocs[] = {
    // The language's own.
    {"ClearZelParams", "", "removes every zel parameter"},
    {"GetZelParam", "name",
     "the zel parameter's value (a value shared by all macros and the host); "
     "Integer 0 when there is none of that name"},
    {"SetZelParam", "name, value", "sets the zel parameter, made when new"},
    // System.
    {"RunMacro", "file", "runs the macro file; its result"},
    {"RunForm", "file", "shows the form of a form file with its script"},
    {"RunFormModal", "file", "the same, modal; the modal result"},
    {"Print", "items",
     "one line of output: the items joined with the `+` operator (so "
     "numbers add up and a text with a number fails: convert numbers with "
     "`IntToStr`); where the host shows it"},
    {"PrintError", "items", "one line of error output, joined as `Print`"},
    {"SetLength", "s, length", "cuts or extends the text variable"},
    {"Length", "s", "the length of the value as text"},
    {"Insert", "sub, s, index",
     "inserts the text sub into the variable s at index (1-based)"},
    {"Pos", "sub, s", "where sub first stands in s (1-based); 0 when not"},
    {"Copy", "s, index, count", "count characters of s from index (1-based)"},
    {"Delete", "s, index, count",
     "deletes count characters from index (1-based) of the variable s"},
    {"Str", "x, s", "the variable s := the number x as text"},
    {"IORESULT", "", "the last input/output result code"},
    {"MOVE", "source, dest, count",
     "the variable dest := the value of source (nothing when count <= 0)"},
    {"PARAMCOUNT", "", "the number of the program's command-line parameters"},
    {"PARAMSTR", "index", "command-line parameter index (0: the program)"},
    {"RANDOMIZE", "", "seeds the random generator"},
    {"UPCASE", "s", "the first character of s in upper case"},
    {"VARCLEAR", "v", "the variable v := Empty"},
    {"VARCOPY", "v, value", "the variable v := a copy of value"},
    {"VARTYPE", "value",
     "the value's type code (3 Integer, 5 real, 11 "
     "Boolean, 256 text, 8204 list)"},
    {"VARASTYPE", "value, type", "the value converted to the type code"},
    {"VARISEMPTY", "value", "True when the value is Empty"},
    {"VARISNULL", "value", "True when the value is Null"},
    {"VARTOSTR", "value", "the value as text (Null gives '')"},
    {"VARFROMDATETIME", "x", "a date value of the number"},
    {"VARTODATETIME", "value", "the value as a date value"},
    {"VARARRAYOF", "value", "a list of that one value"},
    {"VARARRAYDIMCOUNT", "value",
     "a list's number of dimensions (0 for "
     "other values)"},
    {"VARARRAYLOWBOUND", "list, dim", "the lower bound of dimension dim"},
    {"VARARRAYHIGHBOUND", "list, dim", "the upper bound of dimension dim"},
    {"VARISARRAY", "value", "True when the value is a list"},
    {"UNIQUESTRING", "s", "makes the variable's text its own"},
    {"FPOWER10", "", "does nothing"},
    {"TEXTSTART", "", "does nothing"},
    {"MESSAGEDLG", "text, type, buttons, help",
     "a message dialog of type `mt...` with the buttons `[mb..., ...]`; "
     "the button pressed as `mr...`"},
    {"MESSAGEDLGPOS", "text, type, buttons, help, x, y",
     "the same at the screen position x, y"},
    {"SHOWMESSAGE", "text", "a message box"},
    {"SHOWMESSAGEPOS", "text, x, y", "a message box at x, y"},
    {"INPUTBOX", "caption, prompt, default",
     "asks for a text; the default when cancelled"},
    {"INPUTQUERY", "caption, prompt, s",
     "asks for a text into the variable s; True when confirmed"},
    // SysUtils.
    {"IntToHex", "n, digits", "n as hexadecimal text, at least digits long"},
    {"IntToStr", "n", "n as decimal text"},
    {"Format", "format, items",
     "the format text (`%d`, `%s`...) applied to "
     "the items; the list needs its brackets"},
    {"AnsiUpperCase", "s", "s in upper case"},
    {"AnsiLowerCase", "s", "s in lower case"},
    {"FloatToStr", "x", "the real number as text"},
    {"AnsiCompareStr", "s1, s2",
     "below, equal to or above 0 as s1 sorts before, with or after s2"},
    {"AnsiCompareText", "s1, s2", "the same, case ignored"},
    {"Trim", "s", "s without leading and trailing blanks"},
    {"TrimLeft", "s", "s without leading blanks"},
    {"TrimRight", "s", "s without trailing blanks"},
    {"Val", "s, v, code",
     "the number in s into the variable v (Integer or real); code := the "
     "position of the first bad character, 0 when none"},
    {"Date", "", "today's date"},
    {"Time", "", "the time of day"},
    {"Now", "", "the date and time"},
    {"StrToDate", "s", "the text as a date"},
    {"DateToStr", "date", "the date as text"},
    {"DecodeDate", "date, year, month, day",
     "the date's parts into the three variables"},
    {"EncodeDate", "year, month, day", "the date of the three numbers"},
    {"FormatDateTime", "format, date", "the date formatted"},
    {"StrToInt", "s", "the text as Integer (an error when it is none)"},
    {"StrToFloat", "s", "the text as a real number"},
    {"FormatFloat", "format, x", "the real number formatted (`0.00`...)"},
    // TLVCOMP.
    {"TLVCOMP.CREATE", "owner",
     "a new macro component owned by owner (`nil` for none)"},
    {"TLVCOMP.RUN", "", "runs the component's script (after `Compile`)"},
    {"TLVCOMP.COMPILE", "name, object",
     "prepares the script; object is seen in it under name"},
    {"TLVCOMP.RESULT", "", "prepares and runs the script; its result"},
    {"TLVCOMP.EXPRESSION", "",
     "an expression: the script becomes `begin Result := ...; end.`"},
    {"TLVCOMP.CONTROLLINK", "", "the component whose event runs the script"},
    {"TLVCOMP.EVENTLINK", "", "the name of that event"},
    {"TLVCOMP.FLASTCLASSTYPE", "",
     "the parent class of the last class the "
     "script declared"},
    {"RUNMACROFRIEND", "file, form", "runs the macro file for the form"},
    {"TPARCOMP.CREATE", "owner", "a new parameter component"},
    {"TPARCOMP.FSCRIPTCHANGED", "",
     "whether the script changed since it "
     "was prepared"},
    {"TPARCOMP.PARAMS", "", "the parameters the script's markers name"},
    {"TPARCOMP.SCRIPT", "", "the script's lines"},
    {"TPARCOMP.CHANGEDSCRIPT", "",
     "the script with the markers replaced by "
     "the parameters' values"},
    {"TPARCOMP.PARAMCHAR", "", "the marker character (one text character)"},
    {"TPARCOMP.PATH", "", "the script's file"},
    // Lintrova: view.
    {"HideGrids", "", "hides the grid"},
    {"ShowGrids", "", "shows the grid"},
    {"Grids", "", "True when the grid shows"},
    {"HidePanel", "", "hides the panel under the drawing"},
    {"ShowPanel", "", "shows the panel"},
    {"Panel", "", "True when the panel shows"},
    {"HideRulers", "", "hides the rulers"},
    {"ShowRulers", "", "shows the rulers"},
    {"Rulers", "", "True when the rulers show"},
    {"HideGuides", "", "hides the guides"},
    {"ShowGuides", "", "shows the guides"},
    {"Guides", "", "True when the guides show"},
    {"GetScale", "", "the zoom in per cent"},
    {"SetScale", "percent", "sets the zoom"},
    {"GetBackground", "", "the page colour"},
    {"SetBackground", "colour", "sets the page colour"},
    {"GetGridColor", "", "the grid colour"},
    {"SetGridColor", "colour", "sets the grid colour"},
    {"GetGridStep", "", "the grid step"},
    {"SetGridStep", "step", "sets the grid step"},
    {"GetWorkWidth", "", "the page width"},
    {"SetWorkWidth", "width", "sets the page width"},
    {"GetWorkHeight", "", "the page height"},
    {"SetWorkHeight", "height", "sets the page height"},
    {"GetPageLayout", "", "the page size (`pl...`)"},
    {"SetPageLayout", "layout", "sets the page size (`pl...`)"},
    {"GetPageOrient", "", "the orientation (`poLandscape`, `poPortrait`)"},
    {"SetPageOrient", "orientation", "sets the orientation"},
    {"GetGuideTrace", "", "the guide angles (`gt...`)"},
    {"SetGuideTrace", "trace", "sets the guide angles"},
    {"GetToolIdx", "", "the current tool (`to...`)"},
    {"SetToolIdx", "tool", "sets the current tool"},
    {"FitToWindow", "", "zooms so the page fills the window"},
    {"Draw", "", "repaints the drawing"},
    {"Refresh", "", "repaints the control"},
    {"RefreshSelection", "", "repaints the selection"},
    // Lintrova: layers.
    {"ActiveLayer", "", "the active layer's number"},
    {"LayerCount", "", "the number of layers"},
    {"NewLayer", "name", "a new layer; its number"},
    {"DeleteLayer", "name", "deletes the layer; True when done"},
    {"DeleteLayerWithNbr", "layer", "deletes the layer; True when done"},
    {"GetLayerNbr", "name", "the layer's number"},
    {"ShowLayer", "layer", "shows the layer"},
    {"HideLayer", "layer", "hides the layer"},
    {"FlueLayer", "layer", "shows the layer greyed (drawn in silver)"},
    {"ExHideLayer", "layer", "hides every layer but this one"},
    {"ExFlueLayer", "layer", "greys every layer but this one"},
    {"ShowAllLayers", "", "shows every layer"},
    {"DeleteAllUserLayers", "", "deletes every layer but the first"},
    {"MergeAllLayers", "", "merges every layer into one"},
    {"MergeVisibleLayers", "", "merges the visible layers"},
    {"Clear", "layer", "removes the layer's figures (0: every layer)"},
    // Lintrova: selection and transforms.
    {"SelectAll", "layer", "selects the layer's figures (0: every layer)"},
    {"DeSelectAll", "layer",
     "deselects the layer's figures (0: every "
     "layer)"},
    {"SelectByPoint", "layer, x, y, add",
     "selects the figure at x, y (added to the selection when add); True "
     "when one is there"},
    {"SelectWithInArea", "layer, left, top, right, bottom, add",
     "selects the figures inside the area; True when any"},
    {"GroupSelection", "", "groups the selection into one block"},
    {"UnGroupSelection", "", "ungroups the selected blocks"},
    {"RemoveSelection", "", "deletes the selection"},
    {"InvertArcsOfSelection", "", "turns the selected arcs round"},
    {"OrderSelection", "order", "moves the selection back or front (`os...`)"},
    {"MoveSelection", "dx, dy", "moves the selection"},
    {"DuplicateSelection", "dx, dy", "a copy of the selection, moved"},
    {"RotateSelection", "layer, angle, x, y",
     "rotates the selection round x, y; angle in tenths of a degree"},
    {"MirrorSelection", "layer, x1, y1, x2, y2, copy",
     "mirrors the selection at the line; a mirrored copy when copy"},
    {"ScaleSelection", "layer, sx, sy, x, y",
     "scales the selection round x, y; sx, sy in per cent"},
    {"FlipImagesOfSelection", "mode", "flips the selected pictures (`fm...`)"},
    {"AlignSelection", "layer, h, v",
     "aligns the selection (`ha...`, `va...`)"},
    {"ArrayRectSelection", "layer, dx, dy, columns, rows",
     "copies the selection in columns and rows dx, dy apart"},
    {"ArrayPolarSelection", "layer, x, y, step",
     "copies the selection round x, y, step tenths of a degree apart"},
    {"ModifySelection", "mode, value",
     "sets one attribute of the selection (`mm...`)"},
    {"ModifyTextAndFont",
     "mode, value, text, bold, italic, underline, "
     "strike",
     "sets the selected texts' text or font (`mm...`; the four styles only "
     "for `mmFontStyle`)"},
    {"GetSelectionRectTop", "layer", "the top of the selection's bounds"},
    {"GetSelectionRectBottom", "layer", "the bottom of the bounds"},
    {"GetSelectionRectLeft", "layer", "the left of the bounds"},
    {"GetSelectionRectRight", "layer", "the right of the bounds"},
    {"UnDo", "", "takes back the last change"},
    // Lintrova: figures (each takes the default attributes, stays
    // selected, and answers True when made).
    {"Line", "layer, x1, y1, x2, y2", "a line"},
    {"Vertex", "layer, x, y", "a point"},
    {"SetPointArray", "index, x, y",
     "point index (0..255) of the shared point list; other indexes change "
     "nothing"},
    {"PolyLine", "layer, count", "a polyline of the first count points"},
    {"Polygon", "layer, count", "a polygon of the first count points"},
    {"Rectangle", "layer, x1, y1, x2, y2", "a rectangle of two corners"},
    {"Ellipse", "layer, cx, cy, a, b, angle",
     "an ellipse of centre, half axes and angle (tenths of a degree)"},
    {"Ellipse3P", "layer, cx, cy, x2, y2, x3, y3",
     "an ellipse of centre and two points"},
    {"Circle", "layer, cx, cy, radius", "a circle"},
    {"Arc", "layer, cx, cy, radius, x2, y2, x3, y3",
     "an arc of centre and radius from the direction of x2, y2 to that of "
     "x3, y3"},
    {"Bezier", "layer, x1, y1, x2, y2, x3, y3, x4, y4",
     "a Bezier curve of four points"},
    {"InsertBitmap", "layer, x, y, file", "a picture from a bitmap file"},
    {"TextOut", "layer, x, y, unused, text",
     "a text, top left at x, y, in the drawing's font"},
    {"InsertBlock", "layer, file, x, y",
     "inserts a block file (also looked for in the block folder) at x, y"},
    {"MakeSelectionBlock", "layer, file",
     "saves the selection as a block "
     "file"},
    // Lintrova: files and clipboard.
    {"SaveToFile", "layer, file", "saves the drawing as a drawing file"},
    {"LoadFromFile", "file", "loads a drawing file"},
    {"ExportAsWmf", "file", "exports the drawing as a metafile"},
    {"PrintDrawing", "title", "prints the drawing"},
    {"CopyToClipBoard", "", "copies the selection"},
    {"CutToClipBoard", "", "cuts the selection"},
    {"PasteFromClipBoard", "layer", "pastes onto the layer"},
    // Lintrova: default attributes (new figures; the setters also restyle
    // the selection) and the font of new texts.
    {"PenColor", "", "the pen colour"},
    {"SetPenColor", "colour", "sets the pen colour"},
    {"PenWidth", "", "the pen width"},
    {"SetPenWidth", "width", "sets the pen width"},
    {"PenStyle", "", "the pen style (`ps...`)"},
    {"SetPenStyle", "style", "sets the pen style"},
    {"RowStyle", "", "the line ends (`rs...`)"},
    {"SetRowStyle", "style", "sets the line ends"},
    {"BrushColor", "", "the fill colour"},
    {"SetBrushColor", "colour", "sets the fill colour"},
    {"BrushStyle", "", "the fill style (`bs...`)"},
    {"SetBrushStyle", "style", "sets the fill style"},
    {"FontName", "", "the font's name"},
    {"SetFontName", "name", "sets the font's name"},
    {"FontSize", "", "the font's size"},
    {"SetFontSize", "size", "sets the font's size"},
    {"FontCharset", "", "the font's character set"},
    {"SetFontCharset", "charset", "sets the character set (`..._CHARSET`)"},
    {"FontBold", "", "True when bold"},
    {"SetFontBold", "on", "bold on or off"},
    {"FontItalic", "", "True when italic"},
    {"SetFontItalic", "on", "italic on or off"},
    {"FontUnderline", "", "True when underlined"},
    {"SetFontUnderline", "on", "underline on or off"},
    {"FontStrike", "", "True when struck out"},
    {"SetFontStrike", "on", "strike-out on or off"},
};

struct Names {
  std::set<std::string> routines, constants, classes;
};

Names Current() {
  Names n;
  for (int i = 0; i < FunList->Count(); ++i)
    n.routines.insert(FunList->Names(i));
  for (int i = 0; i < ResConsts->Count(); ++i)
    n.constants.insert(ResConsts->Names(i));
  for (int i = 0; i < ObjectTypes->Count(); ++i)
    n.classes.insert(ObjectTypes->Names(i));
  return n;
}

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(list);
  while (std::getline(in, part, ',')) {
    while (!part.empty() && part[0] == ' ') part.erase(0, 1);
    parts.push_back(part);
  }
  return parts;
}

const RoutineDoc* DocOf(const std::string& upperName) {
  for (const RoutineDoc& d : kDocs)
    if (UpperName(d.name) == upperName) return &d;
  return nullptr;
}

// How a call of the routine is written: each parameter's name, marked by
// its kind.
std::string CallForm(const TFunListItem& f, const RoutineDoc& doc) {
  std::string call = f.Spelling;
  if (f.ParamCount == 0) return call;
  const std::vector<std::string> names = Split(doc.params);
  call += "(";
  for (int i = 0; i < f.ParamCount; ++i) {
    if (i) call += ", ";
    switch (f.Kinds[i]) {
      case pkVar:
        call += "var " + names[i];
        break;
      case pkOpenArray:
        call += "[" + names[i] + "]";
        break;
      default:
        call += names[i];
        break;
    }
  }
  return call + ")";
}

// An Integer also in the language's hexadecimal form when it is large: a
// "$" and digits that start with a decimal digit.
std::string ValueText(const Variant& v) {
  std::string text = VarToStr(v);
  if (VarType(v) == varInteger && v.AsInteger() > 255) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(v.AsInteger()));
    text += std::string(" (`$") + (hex[0] > '9' ? "0" : "") + hex + "`)";
  }
  return text;
}

std::string Routines(const std::set<std::string>& names) {
  std::string out;
  int shown = 0;
  for (const std::string& name : names) {
    const TFunListItem* f = FunList->ByName(name);
    // A property's setter is told on its row.
    if (f->IsSetter) continue;
    const RoutineDoc* doc = DocOf(name);
    std::string kind = f->IsProp   ? "property"
                       : f->IsProc ? "procedure"
                                   : "function";
    if (f->IsProp)
      kind += names.count(name + "_SET") ? ", read and write" : ", read only";
    if (!shown++) out += "| Routine | Kind | What it does |\n|---|---|---|\n";
    out +=
        "| `" + CallForm(*f, *doc) + "` | " + kind + " | " + doc->what + " |\n";
  }
  return out;
}

// Why the page cannot be written from the tables: a routine without its
// entry in kDocs (or with another number of parameters), an entry that no
// routine has, or a kind the page cannot show. "" when none.
std::string DocProblems() {
  std::string problems;
  std::set<const RoutineDoc*> used;
  for (int i = 0; i < FunList->Count(); ++i) {
    const TFunListItem* f = FunList->Items(i);
    if (f->IsSetter) {
      if (f->Name.size() > 4 && f->Name.substr(f->Name.size() - 4) == "_VET")
        problems += "array property " + f->Name + ": not shown\n";
      continue;
    }
    const RoutineDoc* doc = DocOf(f->Name);
    if (!doc) {
      problems += "routine " + f->Spelling + ": no entry in kDocs\n";
      continue;
    }
    used.insert(doc);
    const int named =
        *doc->params ? static_cast<int>(Split(doc->params).size()) : 0;
    if (named != f->ParamCount)
      problems += "routine " + f->Spelling + ": " +
                  std::to_string(f->ParamCount) + " parameters, " +
                  std::to_string(named) + " names in kDocs\n";
  }
  for (const RoutineDoc& d : kDocs)
    if (!used.count(&d))
      problems += std::string("kDocs entry ") + d.name + ": no such routine\n";
  return problems;
}

std::string Constants(const std::set<std::string>& names) {
  if (names.empty()) return "";
  std::string out = "| Constant | Value |\n|---|---|\n";
  for (const std::string& name : names) {
    const TResConstListItem* c = ResConsts->ByName(name);
    out += "| `" + c->Spelling + "` | " + ValueText(c->Value) + " |\n";
  }
  return out;
}

std::string Section(const std::string& title, const Names& added) {
  int setters = 0;
  for (const std::string& name : added.routines)
    setters += FunList->ByName(name)->IsSetter;
  const int routines = static_cast<int>(added.routines.size()) - setters;
  std::string count = std::to_string(routines) + " routines";
  if (setters)
    count += " (and " + std::to_string(setters) +
             " property setters, entries of their own in the routine table)";
  std::string classes;
  for (const std::string& name : added.classes) {
    const std::string& parent = ObjectTypes->ByName(name)->Parent;
    classes += std::string(classes.empty() ? "" : ", ") + "`" + name + "`" +
               (parent.empty() ? "" : " (parent `" + parent + "`)");
  }
  if (!classes.empty())
    classes = "Classes it makes known: " + classes +
              ". A member bound for a class serves every class derived from "
              "it.\n\n";
  return "## " + title + "\n\n" + count + ", " +
         std::to_string(added.constants.size()) + " constants.\n\n" + classes +
         Routines(added.routines) + (added.constants.empty() ? "" : "\n") +
         Constants(added.constants) + "\n";
}

Names Minus(const Names& a, const Names& b) {
  Names d;
  for (const auto& n : a.routines)
    if (!b.routines.count(n)) d.routines.insert(n);
  for (const auto& n : a.constants)
    if (!b.constants.count(n)) d.constants.insert(n);
  for (const auto& n : a.classes)
    if (!b.classes.count(n)) d.classes.insert(n);
  return d;
}

// The reference page; empty (and the reason on stderr) when the tables
// hold something that no unit registration accounts for.
std::string Reference() {
  InitializePackageUnits();
  const Names all = Current();
  struct Unit {
    std::string name;
    TUnitRegistration registration;
  };
  std::vector<Unit> units;
  for (int i = 0; i < UnitList->Count(); ++i)
    units.push_back(
        {UnitList->Items(i)->Spelling, UnitList->Items(i)->Registration});

  // Fresh tables hold only the language's own routines; each registration
  // then adds its unit's.
  IntlistsFinalize();
  IntlistsInitialize();
  Names seen = Current();
  std::string text =
      "<!-- Written by demo_macroref_win32 from the routine and constant "
      "tables; do not edit. -->\n"
      "# Script units: every routine and constant\n\n"
      "What a macro can call, unit by unit, as the package binds it; the "
      "units are all loaded when the package starts, so a macro needs no "
      "`uses`. Names are compared without case. A parameter takes any "
      "expression, unless it is marked `var` (it takes a variable, which the "
      "routine may change) or stands in brackets (it takes a bracketed list "
      "of expressions; the brackets may be left out when it is the only "
      "parameter). A routine without parameters is written without "
      "brackets. A procedure cannot stand in an expression. Members written "
      "`CLASS.NAME` are called on an object of that class: `Macro1.Run` for "
      "a component Macro1, or a variable declared of that class. Lengths "
      "and coordinates of the drawing are tenths of a millimetre, y upwards "
      "from the page's bottom-left corner; colours are `$BBGGRR`. A new "
      "figure is made with the default attributes and stays selected, and "
      "the attribute setters restyle the selection too.\n\n" +
      Section("The language's own (always there)", seen);
  for (const Unit& u : units) {
    u.registration();
    const Names now = Current();
    text += Section("Unit " + u.name, Minus(now, seen));
    seen = now;
  }
  const Names missing = Minus(all, seen);
  const std::string problems = DocProblems();
  FinalizePackageUnits();
  if (!problems.empty()) {
    std::fputs(problems.c_str(), stderr);
    return "";
  }
  if (!missing.routines.empty() || !missing.constants.empty()) {
    for (const auto& n : missing.routines)
      std::fprintf(stderr, "bound outside a unit: routine %s\n", n.c_str());
    for (const auto& n : missing.constants)
      std::fprintf(stderr, "bound outside a unit: constant %s\n", n.c_str());
    return "";
  }
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string text = Reference();
  if (text.empty()) return 1;
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode.empty()) {
    std::fputs(text.c_str(), stdout);
    return 0;
  }
  if (argc != 3 || (mode != "--write" && mode != "--check")) {
    std::fprintf(stderr, "usage: %s [--write FILE | --check FILE]\n", argv[0]);
    return 2;
  }
  if (mode == "--write") {
    std::ofstream out(argv[2], std::ios::binary);
    out << text;
    if (!out.flush()) {
      std::fprintf(stderr, "cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot open %s\n", argv[2]);
    return 1;
  }
  const std::vector<std::string> want = Lines(text);
  const std::vector<std::string> have =
      Lines(std::string(std::istreambuf_iterator<char>(in), {}));
  for (size_t i = 0; i < std::max(want.size(), have.size()); ++i) {
    const std::string w = i < want.size() ? want[i] : "(end of the text)";
    const std::string h = i < have.size() ? have[i] : "(end of the file)";
    if (w != h) {
      std::printf(
          "%s differs from the tables at line %zu:\n  file:   %s\n  tables: "
          "%s\nrun demo_macroref_win32 --write %s to bring it up to date\n",
          argv[2], i + 1, h.c_str(), w.c_str(), argv[2]);
      return 1;
    }
  }
  std::printf("%s matches the tables\n", argv[2]);
  return 0;
}
