// The examples of the hint component's guide (docs/tiplume.md), which the
// demo program renders, so the guide shows what the code does.
//
// In the guide's Markdown, an example is a fenced block whose info string
// is "hint NAME": its lines, joined without a separator, are one hint text,
// and the demo saves its picture as tiplume-guide-NAME. A block whose info
// string is "cpp PATH" quotes a source file of the repository (PATH
// relative to its root); the demo checks that the file holds those lines
// in that order, one after another.
//
// ReadGuideExamples raises Exception for a guide it cannot use: a block
// left open, a NAME that is empty, repeated or not made of lower-case
// letters, digits and "-", a PATH that is absolute or climbs out of the
// repository ("..").
#pragma once

#include "platform/vcl/core/SysTypes.h"

#include <vector>

struct TGuideHint {
  String Name;
  String Markup;
  int Line;  // 1-based line of the block's opening fence
};

struct TGuideQuote {
  String Path;
  std::vector<String> Lines;
  int Line;
};

struct TGuideExamples {
  std::vector<TGuideHint> Hints;
  std::vector<TGuideQuote> Quotes;
};

TGuideExamples ReadGuideExamples(const String& Guide);

// Whether Source (a file's text) holds Lines one after another, compared
// without the line ends (LF or CR LF).
bool SourceHoldsLines(const String& Source, const std::vector<String>& Lines);
