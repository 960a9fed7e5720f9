/*
 * Turns a guide's text into hint and quote records in one forward pass, and looks for quoted lines
 * in a source text. Both jobs cut their text with the same line splitter, so LF and CR LF inputs
 * compare alike. Names and paths are checked as their block is read, so the first bad block ends
 * the reading with an exception and no partial result.
 */
#include "tiplume/GuideExamples.h"

#include "platform/vcl/core/Exception.h"

#include <set>

namespace {

std::vector<String> SplitLines(const String& Text) {
  std::vector<String> lines;
  size_t start = 0;
  // A final line end adds no empty line: "a\r\nb\n" gives "a" and "b", because start then equals
  // the size.
  while (start < Text.size()) {
    size_t end = Text.find('\n', start);
    if (end == String::npos) end = Text.size();
    String line = Text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool ValidName(const String& Name) {
  if (Name.empty()) return false;
  for (char c : Name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
      return false;
  }
  return true;
}

bool ValidPath(const String& Path) {
  if (Path.empty() || Path[0] == '/' || Path[0] == '\\') return false;
  if (Path.find(':') != String::npos) return false;
  size_t start = 0;
  // Parts between separators are compared whole, so "docs/../x" is refused at its second part
  // while "a..b" passes.
  while (start <= Path.size()) {
    size_t end = Path.find_first_of("/\\", start);
    if (end == String::npos) end = Path.size();
    if (Path.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

String Where(int Line) {
  return "guide line " + std::to_string(Line) + ": ";
}

}  // namespace

TGuideExamples ReadGuideExamples(const String& Guide) {
  TGuideExamples result;
  std::set<String> names;
  const std::vector<String> lines = SplitLines(Guide);
  for (size_t i = 0; i < lines.size(); ++i) {
    const String& fence = lines[i];
    // A fence must start in the first column; an indented one is plain text here.
    if (fence.compare(0, 3, "```") != 0) continue;
    const String info = fence.substr(3);
    const int line = static_cast<int>(i) + 1;
    std::vector<String> body;
    size_t j = i + 1;
    while (j < lines.size() && lines[j].compare(0, 3, "```") != 0)
      body.push_back(lines[j++]);
    if (j == lines.size()) throw Exception(Where(line) + "block not closed");
    // Resume at the closing fence, which ++i then steps over; otherwise it would be taken for the
    // opening of another block.
    i = j;
    if (info.compare(0, 5, "hint ") == 0) {
      const String name = info.substr(5);
      if (!ValidName(name))
        throw Exception(Where(line) + "example name \"" + name +
                        "\" is not made of a-z, 0-9 and -");
      if (!names.insert(name).second)
        throw Exception(Where(line) + "example name \"" + name +
                        "\" is used twice");
      String markup;
      for (const String& b : body) markup += b;
      result.Hints.push_back({name, markup, line});
    } else if (info.compare(0, 4, "cpp ") == 0) {
      const String path = info.substr(4);
      if (!ValidPath(path))
        throw Exception(Where(line) + "\"" + path +
                        "\" is not a path inside the repository");
      result.Quotes.push_back({path, body, line});
    }
  }
  return result;
}

bool SourceHoldsLines(const String& Source, const std::vector<String>& Lines) {
  const std::vector<String> source = SplitLines(Source);
  if (Lines.empty()) return true;
  // Adding to start, not subtracting the sizes, keeps the unsigned arithmetic from wrapping when
  // Lines is longer than the source.
  for (size_t start = 0; start + Lines.size() <= source.size(); ++start) {
    size_t k = 0;
    while (k < Lines.size() && source[start + k] == Lines[k]) ++k;
    if (k == Lines.size()) return true;
  }
  return false;
}
