// The guide's examples as the demo reads them: hint texts by name, quoted
// source lines, and the guides it refuses.
#include "tiplume/GuideExamples.h"

#include "platform/vcl/core/Exception.h"

#include <gtest/gtest.h>

namespace {

TEST(GuideExamples, HintsAndQuotesAreReadInOrder) {
  // Line ends are mixed on purpose, and the html block has neither known prefix, so it must be
  // skipped whole without yielding a record.
  const String guide =
      "# Guide\r\n"
      "```hint bold-1\r\n"
      "<B>bold</B>\r\n"
      "```\r\n"
      "Text between.\n"
      "```cpp tiplume/Utiplume.cpp\n"
      "  b->SetHint(hint);\n"
      "  b->SetShowHint(true);\n"
      "```\n"
      "```html\n"
      "<B>shown only</B>\n"
      "```\n"
      "```hint two-lines\n"
      "first<BR>\n"
      "second\n"
      "```\n";
  TGuideExamples ex = ReadGuideExamples(guide);
  ASSERT_EQ(ex.Hints.size(), 2u);
  EXPECT_EQ(ex.Hints[0].Name, "bold-1");
  EXPECT_EQ(ex.Hints[0].Markup, "<B>bold</B>");
  EXPECT_EQ(ex.Hints[0].Line, 2);
  EXPECT_EQ(ex.Hints[1].Name, "two-lines");
  EXPECT_EQ(ex.Hints[1].Markup, "first<BR>second");
  ASSERT_EQ(ex.Quotes.size(), 1u);
  EXPECT_EQ(ex.Quotes[0].Path, "tiplume/Utiplume.cpp");
  EXPECT_EQ(
      ex.Quotes[0].Lines,
      (std::vector<String>{"  b->SetHint(hint);", "  b->SetShowHint(true);"}));
  EXPECT_EQ(ex.Quotes[0].Line, 6);
}

TEST(GuideExamples, GuidesThatCannotBeUsedAreRefused) {
  struct Case {
    const char* guide;
    const char* message;
  } cases[] = {
      {"```hint open\n<B>x\n", "guide line 1: block not closed"},
      {"```hint \nx\n```\n", "guide line 1: example name \"\" is not made"},
      {"```hint Bold\nx\n```\n", "example name \"Bold\" is not made"},
      {"```hint ../x\nx\n```\n", "example name \"../x\" is not made"},
      {"```hint a\nx\n```\n```hint a\ny\n```\n",
       "guide line 4: example name \"a\" is used twice"},
      {"```cpp /etc/passwd\nx\n```\n", "\"/etc/passwd\" is not a path inside"},
      {"```cpp C:x.cpp\nx\n```\n", "\"C:x.cpp\" is not a path inside"},
      {"```cpp docs/../../x\nx\n```\n",
       "\"docs/../../x\" is not a path inside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.guide);
    try {
      ReadGuideExamples(c.guide);
      // Reached only when nothing was thrown; it records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find(c.message), String::npos) << e.Message();
    }
  }
}

TEST(GuideExamples, QuotedLinesMustStandTogetherInTheSource) {
  const String source = "a\r\nb\r\nc\r\n";
  EXPECT_TRUE(SourceHoldsLines(source, {"b", "c"}));
  EXPECT_TRUE(SourceHoldsLines(source, {"a"}));
  // Both lines occur, but "b" stands between them.
  EXPECT_FALSE(SourceHoldsLines(source, {"a", "c"}));
  // "c" is the last line, so no start leaves room for a match of two lines beginning there.
  EXPECT_FALSE(SourceHoldsLines(source, {"c", "d"}));
  // Leading blanks count: only the line end is dropped before comparing.
  EXPECT_FALSE(SourceHoldsLines(source, {" b"}));
}

}  // namespace
