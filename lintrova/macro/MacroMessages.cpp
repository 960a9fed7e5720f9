/*
 * Maps message ids to fixed texts and puts arguments into them. Text is the single lookup. Both
 * Format overloads and SyntaxError pass its result, or a pattern of the caller's own, to Fill,
 * which copies the pattern and swaps placeholders for arguments from left to right. Nothing here
 * keeps state or raises an error of its own.
 */
#include "lintrova/macro/MacroMessages.h"

namespace macro_msg {

// The result points to a string literal, so it stays valid for the whole run and must not be
// freed.
const char* Text(int id) {
  switch (id) {
    case 3:
      return "Unexpected EOF in comment block";
    case 4:
      return "Unexpected EOF in string constant declaration";
    case 5:
      return "Oparator delimeter expected";
    case 6:
      return "( expected";
    case 7:
      return ") expected";
    case 8:
      return "Comma expected";
    case 9:
      return "Unknown identifier: %s";
    case 10:
      return "BEGIN expected";
    case 11:
      return "END expected";
    case 12:
      return "Unknown variable type during writing program";
    case 13:
      return "Link Error";
    case 14:
      return "Identifier expected";
    case 15:
      return "Label name expected";
    case 16:
      return "Label <%s> not defined";
    case 17:
      return "Variable name expected";
    case 18:
      return "Variable <%s> not defined";
    case 19:
      return "ELSE expected";
    case 20:
      return "THEN expected";
    case 21:
      return "Colon expected";
    case 22:
      return "= expected";
    case 23:
      // The one text with two placeholders: line first, message second. The closing full stop
      // belongs to this frame, so the texts put into it carry none of their own.
      return "Syntax error in  (%s): %s.";
    case 24:
      return "Bad identifier name <%s>";
    case 25:
      return "Bad identifier <%s>";
    case 26:
      return "[ expected but %s found";
    case 27:
      return "] expected but %s found";
    case 29:
      return "Invalid procedure usage";
    case 30:
      return "Unsupported parameter type";
    case 31:
      return "Variable Result not found for %s";
    case 32:
      return "Procedure %s not found";
    case 33:
      return "Hex constant declaration error";
    case 34:
      return "Real constant declaration error";
    case 35:
      return "String constant declaration error";
    case 36:
      return "Program name expected";
    case 37:
      return "Method declaration error";
    case 38:
      return "Method parameters declaration error";
    case 39:
      return "Properties not implemented";
    case 40:
      return "Parent name expected";
    case 41:
      return ") Expected";
    case 42:
      return "Only class declarations allowed";
    case 43:
      return "%s declaration  error";
    case 44:
      return "Variable <%s> already defined";
    case 45:
      return "Error in variable declaration block";
    case 46:
      return "Label <%s> already defined";
    case 47:
      return "Comma or delimeter expected";
    case 48:
      return "Error in declaration block";
    case 49:
      return "DO expected";
    case 50:
      return "UNTIL Expected";
    case 51:
      return "TO or DOWNTO expected";
    case 52:
      return "Function %s not found";
    case 53:
      return "Unit %s already defined";
    case 54:
      return "Unit declaration error";
    case 55:
      return "Function %S already defined";
    case 56:
      return "File %S not found";
    case 57:
      return "Compile before run";
    case 58:
      return "Unknown macro type %S";
    case 59:
      return "Parameter %S not found";
    default:
      // Covers the gap at 28 and every id outside 3 to 59. An empty string instead of a null
      // pointer lets callers build a std::string from the result directly.
      return "";
  }
}

namespace {

// Replaces the first "%s"/"%S" of pattern by arg, then the next by arg2
// when given; no other directive is interpreted.
std::string Fill(const std::string& pattern, const std::string* args,
                 int count) {
  std::string out;
  out.reserve(pattern.size() + 32);
  int used = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    // The bounds test keeps a lone "%" at the end of the pattern as plain text. Once the arguments
    // are used up, further placeholders are copied unchanged.
    if (pattern[i] == '%' && i + 1 < pattern.size() &&
        (pattern[i + 1] == 's' || pattern[i + 1] == 'S') && used < count) {
      // The argument goes straight to the output and is not scanned again: "Label <%s> not
      // defined" with "%s" gives "Label <%s> not defined".
      out += args[used++];
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

}  // namespace

std::string Format(int id, const std::string& arg) {
  // The address of a single string serves as an array of one, matching the count of 1.
  return Fill(Text(id), &arg, 1);
}

std::string Format(const char* pattern, const std::string& arg) {
  return Fill(pattern, &arg, 1);
}

std::string SyntaxError(int line, const std::string& message) {
  const std::string args[2] = {std::to_string(line), "\r\n" + message};
  return Fill(Text(SyntaxErrorFrame), args, 2);
}

}  // namespace macro_msg
