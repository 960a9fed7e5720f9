// The markup renderer drawn into memory bitmaps: sizes from the measuring
// pass and pixels from the drawing pass.
#include "tiplume/DrawMarkup.h"

#include "platform/vcl/ui/TApplication.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1,
      bottom = -1;  // inclusive; right < 0: empty
  bool Empty() const { return right < 0; }
  int Width() const { return right - left + 1; }
};

int R(std::uint32_t px) {
  return (px >> 16) & 0xFF;
}
int G(std::uint32_t px) {
  return (px >> 8) & 0xFF;
}
int B(std::uint32_t px) {
  return px & 0xFF;
}

class MarkupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeVclUi();
    bmp.SetSize(400, 200);
    Clear();
    canvas()->Font()->SetName("Tahoma");
    canvas()->Font()->SetSize(10);
    canvas()->Font()->SetColor(clBlack);
  }
  void TearDown() override { FinalizeVclUi(); }

  TCanvas* canvas() { return bmp.Canvas(); }
  void Clear() {
    canvas()->Brush()->SetColor(clWhite);
    canvas()->FillRect(TRect(0, 0, 400, 200));
  }
  // Measures Text in a rectangle of the given width; returns {w, h}.
  std::pair<int, int> Measure(const String& text, int width = 400,
                              TCustomImageList* images = nullptr) {
    String anchor;
    int w = -1, h = -1;
    DrawMarkup(canvas(), text, TRect(0, 0, width, 200), images, 0, 0, false,
               true, false, 1.0, 0xFF0000, anchor, w, h);
    return {w, h};
  }
  std::pair<int, int> Draw(const String& text,
                           const TRect& r = TRect(0, 0, 400, 200),
                           TCustomImageList* images = nullptr) {
    String anchor;
    int w = -1, h = -1;
    DrawMarkup(canvas(), text, r, images, 0, 0, false, false, false, 1.0,
               0xFF0000, anchor, w, h);
    GdiFlush();
    return {w, h};
  }
  std::uint32_t Px(int x, int y) { return bmp.Bits()[y * 400 + x] & 0xFFFFFF; }
  // Bounding box of the pixels in [x0,x1) x [y0,y1) that satisfy f.
  Box Ink(std::function<bool(std::uint32_t)> f, int x0 = 0, int y0 = 0,
          int x1 = 400, int y1 = 200) {
    Box b;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        if (!f(Px(x, y))) continue;
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
      }
    }
    return b;
  }
  static bool NotWhite(std::uint32_t p) { return p != 0xFFFFFF; }
  static bool Reddish(std::uint32_t p) {
    return R(p) > 150 && G(p) < 100 && B(p) < 100;
  }
  static bool Dark(std::uint32_t p) {
    return R(p) < 100 && G(p) < 100 && B(p) < 100;
  }

  int LineHeight() { return canvas()->TextHeight("gh"); }

  TBitmap bmp;
};

TEST(MarkupRoutines, ColoursByNameAndHex) {
  struct {
    const char* name;
    TColor color;
  } names[] = {
      {"clred", 0x0000FF},
      {"clblue", 0xFF0000},
      {"clmaroon", 0x000080},
      {"cl3ddkshadow", static_cast<TColor>(0x80000015)},
      {"clinfobk", static_cast<TColor>(0x80000018)},
      {"clbackground", static_cast<TColor>(0x80000001)},
      {"clRed", 0},  // names are compared exactly: callers lower-case first
      {"clnothing", 0},
  };
  for (auto& n : names) EXPECT_EQ(ColorFromName(n.name), n.color) << n.name;
  // The system colours, in the order of their numbers 1..24.
  const char* system[] = {"clbackground",
                          "clactivecaption",
                          "clinactivecaption",
                          "clmenu",
                          "clwindow",
                          "clwindowframe",
                          "clmenutext",
                          "clwindowtext",
                          "clcaptiontext",
                          "clactiveborder",
                          "clinactiveborder",
                          "clappworkspace",
                          "clhighlight",
                          "clhighlighttext",
                          "clbtnface",
                          "clbtnshadow",
                          "clgraytext",
                          "clbtntext",
                          "clinactivecaptiontext",
                          "clbtnhighlight",
                          "cl3ddkshadow",
                          "cl3dlight",
                          "clinfotext",
                          "clinfobk"};
  for (int i = 0; i < 24; ++i) {
    EXPECT_EQ(ColorFromName(system[i]), static_cast<TColor>(0x80000001u + i))
        << system[i];
  }
  struct {
    const char* name;
    TColor color;
  } plain[] = {
      {"clblack", 0x000000},  {"clgreen", 0x008000},   {"claqua", 0xFFFF00},
      {"clyellow", 0x00FFFF}, {"clfuchsia", 0xFF00FF}, {"clwhite", 0xFFFFFF},
      {"cllime", 0x00FF00},   {"clsilver", 0xC0C0C0},  {"clgray", 0x808080},
      {"clolive", 0x008080},  {"clnavy", 0x800000},    {"clpurple", 0x800080},
      {"clteal", 0x808000}};
  for (auto& n : plain) EXPECT_EQ(ColorFromName(n.name), n.color) << n.name;

  struct {
    const char* value;
    TColor color;
  } hex[] = {
      {"#FF0000", 0x0000FF},
      {"#00ff80", 0x80FF00},
      {"#123456", 0x563412},
      // Missing digits count as "0": no read past the end of the value.
      {"#F", 0x0000F0},
      {"#FFFF", 0x00FFFF},
      {"#", 0},
      {"", 0},
  };
  for (auto& h : hex) EXPECT_EQ(ColorFromHex(h.value), h.color) << h.value;
}

TEST(MarkupRoutines, PositionsAndAttributes) {
  EXPECT_EQ(PosIgnoreCase("font", "<b><FONT>"), 5);
  EXPECT_EQ(PosIgnoreCase("x", "abc"), 0);
  EXPECT_EQ(MarkupAttributeValue("<A HREF=\"http://x\">", "href"), "http://x");
  EXPECT_EQ(MarkupAttributeValue("<FONT size=10>", "size"), "");    // no quotes
  EXPECT_EQ(MarkupAttributeValue("<FONT size=\"10>", "size"), "");  // one quote
  EXPECT_EQ(MarkupAttributeValue("<FONT face=\"A\">", "size"), "");  // absent
  // " color" with its blank skips the bgcolor attribute before it.
  EXPECT_EQ(MarkupAttributeValue("<FONT bgcolor=\"clyellow\" color=\"clred\">",
                                 " color"),
            "clred");
}

TEST_F(MarkupTest, MeasuresLinesAndBreaks) {
  int h = LineHeight();
  EXPECT_EQ(Measure(""), std::make_pair(0, h));
  int one = canvas()->TextWidth("one");
  int three = canvas()->TextWidth("three");
  EXPECT_EQ(Measure("one<BR>three"),
            std::make_pair(std::max(one, three), 2 * h));
  // A trailing blank does not count towards the line's width.
  EXPECT_EQ(Measure("one ").first, one);
  // A bold run is wider than the same text plain, and bold stays on
  // across lines until closed.
  int plain = Measure("hello world").first;
  EXPECT_GT(Measure("<B>hello world</B>").first, plain);
  EXPECT_GT(Measure("<B>x<BR>hello world").first, plain);
  EXPECT_EQ(Measure("<B>x</B><BR>hello world").first, plain);
}

TEST_F(MarkupTest, WrapsOnlyWhenTheLineWouldReachTheEdge) {
  int h = LineHeight();
  int full = Measure("aaa bbb").first;  // both words on one line
  int first = canvas()->TextWidth("aaa");
  // Exactly as wide as the area wraps (the comparison is strict).
  EXPECT_EQ(Measure("aaa bbb", full).second, 2 * h);
  EXPECT_EQ(Measure("aaa bbb", full + 1).second, h);
  EXPECT_EQ(Measure("aaa bbb", full).first, first);
  // A single word wider than the area stays on its line, wider than it.
  EXPECT_EQ(Measure("aaaaaaaa", 10),
            std::make_pair(canvas()->TextWidth("aaaaaaaa"), h));
}

TEST_F(MarkupTest, LayoutFitsAnyAreaWiderThanItsMeasuredWidth) {
  // The hint window paints into an area only 3 pixels wider than the
  // measured text; a blank that ends a line must not push its last word
  // onto a new line there (which would drop the text below it).
  int h = LineHeight();
  for (const char* text : {"Hello world <BR>x", "one two <B>three </B><BR>x"}) {
    auto wide = Measure(text);
    for (int slack : {1, 3}) {
      EXPECT_EQ(Measure(text, wide.first + slack), wide)
          << text << " +" << slack;
    }
    EXPECT_EQ(wide.second, 2 * h) << text;
  }
  // The blank may hang past the edge, also when two tags follow it; the
  // visible text still wraps strictly.
  int visible = canvas()->TextWidth("aaa bbb");
  EXPECT_EQ(Measure("aaa bbb </B><BR>ccc", visible + 1).second, 2 * h);
  EXPECT_EQ(Measure("aaa bbb </B><BR>ccc", visible).second, 3 * h);
}

// An ampersand is text: measured and drawn as a plain text output of the
// same string does (no accelerator prefix, no underlined next letter).
TEST_F(MarkupTest, AmpersandsAreMeasuredAndDrawnAsText) {
  for (const char* text : {"Save & Exit", "A&B", "&&", "end &", "&x&y&"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Measure(text).first, canvas()->TextWidth(text));
    Clear();
    Draw(text);
    std::vector<std::uint32_t> drawn(bmp.Bits(), bmp.Bits() + 400 * 200);
    Clear();
    canvas()->TextOut(0, 0, text);
    GdiFlush();
    int differ = 0;
    for (int i = 0; i < 400 * 200; ++i)
      differ += (drawn[i] & 0xFFFFFF) != (bmp.Bits()[i] & 0xFFFFFF);
    EXPECT_EQ(differ, 0);
  }
}

TEST_F(MarkupTest, UnclosedTagDropsTheRest) {
  EXPECT_EQ(Measure("ab <B then more").first, canvas()->TextWidth("ab"));
  Draw("ab <B then more");
  Box ink = Ink(NotWhite);
  ASSERT_FALSE(ink.Empty());
  EXPECT_LE(ink.right, canvas()->TextWidth("ab") + 1);
}

TEST_F(MarkupTest, UnusableValuesLeaveAttributesAlone) {
  int plain = Measure("xyz").first;
  EXPECT_EQ(Measure("<FONT size=\"big\">xyz</FONT>").first, plain);
  EXPECT_EQ(Measure("<IND x=\"far\">xyz").first, plain);
  EXPECT_GT(Measure("<FONT size=\"30\">xyz</FONT>").first, plain);
}

TEST_F(MarkupTest, RedRunIsRedAndTheColourComesBack) {
  String text = "<FONT color=\"clred\">MMMM</FONT> MMMM";
  Draw(text);
  int word = canvas()->TextWidth("MMMM ");
  Box red = Ink(Reddish);
  Box dark = Ink(Dark);
  ASSERT_FALSE(red.Empty());
  ASSERT_FALSE(dark.Empty());
  EXPECT_LT(red.right, word);
  EXPECT_GE(dark.left, word - 1);
  // bgcolor before color: the font colour still comes from color.
  Clear();
  Draw("<FONT bgcolor=\"clwhite\" color=\"#FF0000\">MMMM</FONT>");
  EXPECT_FALSE(Ink(Reddish).Empty());
}

TEST_F(MarkupTest, CentredLineStaysCentredUntilAnotherAlignment) {
  Draw("<P align=\"center\">MMMM</P>MMMM<BR><P align=\"right\">MMMM");
  int h = LineHeight();
  Box line1 = Ink(NotWhite, 0, 0, 400, h);
  Box line2 = Ink(NotWhite, 0, h, 400, 2 * h);
  Box line3 = Ink(NotWhite, 0, 2 * h, 400, 3 * h);
  ASSERT_FALSE(line1.Empty());
  ASSERT_FALSE(line2.Empty());
  ASSERT_FALSE(line3.Empty());
  EXPECT_NEAR((line1.left + line1.right) / 2.0, 200, 2);
  EXPECT_NEAR((line2.left + line2.right) / 2.0, 200, 2);
  EXPECT_NEAR(line3.right, 399, 2);
}

TEST_F(MarkupTest, RuleOnePixelBelowTheLine) {
  Draw("abc<HR>def", TRect(10, 0, 300, 200));
  int h = LineHeight();
  // The rule row is all black from the line's left to the right edge.
  EXPECT_EQ(Px(10, h + 1), 0u);
  EXPECT_EQ(Px(150, h + 1), 0u);
  EXPECT_EQ(Px(299, h + 1), 0u);
  EXPECT_EQ(Px(300, h + 1), 0xFFFFFFu);
  EXPECT_EQ(Px(9, h + 1), 0xFFFFFFu);
  EXPECT_NE(Px(150, h), 0u);
  // "def" went to the next line.
  EXPECT_FALSE(Ink(Dark, 0, h + 2, 400, 2 * h + 2).Empty());
}

// A line below a rule whose text has a background colour (its own, or the
// one BODY gives) leaves the rule whole, under its text too.
TEST_F(MarkupTest, RuleStaysUnderTextWithABackgroundColour) {
  for (const char* text :
       {"abc<HR><FONT bgcolor=\"clyellow\">def</FONT>",
        "<BODY bgcolor=\"#00FF00\">abc<HR>def",
        "abc<HR><FONT bgcolor=\"clyellow\">de<HR>f</FONT> and more"}) {
    SCOPED_TRACE(text);
    Clear();
    Draw(text, TRect(10, 0, 300, 200));
    int h = LineHeight();
    for (int x : {10, 12, 20, 150, 299}) EXPECT_EQ(Px(x, h + 1), 0u) << x;
  }
  // A later BODY fills the whole area again, the rules above included.
  Clear();
  Draw("abc<HR><BODY bgcolor=\"#00FF00\">def", TRect(10, 0, 300, 200));
  EXPECT_EQ(Px(150, LineHeight() + 1), 0x00FF00u);
}

TEST_F(MarkupTest, TextIsCutAtTheBottom) {
  int h = LineHeight();
  Draw("one<BR>two<BR>three", TRect(0, 0, 400, h + h / 2));
  EXPECT_FALSE(Ink(NotWhite, 0, 0, 400, h).Empty());
  EXPECT_TRUE(Ink(NotWhite, 0, h, 400, 200).Empty());
  // Measuring ignores the bottom.
  EXPECT_EQ(Measure("one<BR>two<BR>three").second, 3 * h);
  // A line is drawn when it fits, whatever the height of the line before
  // it: a tall first line followed by a short one in an area exactly as
  // high as both.
  const String titled = "<FONT size=\"24\">Title</FONT><BR>body";
  auto size = Measure(titled);
  ASSERT_GT(size.second - h, 2 * h);
  Clear();
  auto drawn = Draw(titled, TRect(0, 0, 400, size.second));
  EXPECT_EQ(drawn.second, size.second);
  EXPECT_FALSE(Ink(NotWhite, 0, size.second - h, 400, size.second).Empty());
  // ... and it is cut when it does not.
  Clear();
  drawn = Draw(titled, TRect(0, 0, 400, size.second - 1));
  EXPECT_EQ(drawn.second, size.second - h);
  EXPECT_TRUE(Ink(NotWhite, 0, size.second - h, 400, size.second).Empty());
}

TEST_F(MarkupTest, IndentCountsFromTheLineStart) {
  int cd = canvas()->TextWidth("cd");
  EXPECT_EQ(Measure("ab<IND x=\"60\">cd").first, 60 + cd);
  // An absurd indent is capped instead of overflowing the line's width.
  auto huge = Measure("ab<IND x=\"2147483647\">cd");
  EXPECT_GT(huge.first, 1 << 20);
  EXPECT_LT(huge.first, 1 << 25);
  // An indent behind the text already on the line changes nothing.
  EXPECT_EQ(Measure("abcdefghijklmnop<IND x=\"5\">").first,
            canvas()->TextWidth("abcdefghijklmnop"));
  Draw("ab<IND x=\"60\">cd", TRect(20, 0, 400, 200));
  Box second = Ink(NotWhite, 20 + canvas()->TextWidth("ab") + 2, 0, 400, 200);
  ASSERT_FALSE(second.Empty());
  EXPECT_NEAR(second.left, 80, 2);
}

TEST_F(MarkupTest, CanvasFontEndsAsTheRememberedFont) {
  Measure("<FONT face=\"Courier New\" size=\"20\" color=\"clred\">x");
  EXPECT_EQ(canvas()->Font()->Name(), "Tahoma");
  EXPECT_EQ(canvas()->Font()->Size(), 10);
  EXPECT_EQ(canvas()->Font()->Color(), clBlack);
}

TEST_F(MarkupTest, LinkSpanIsInLinkColourAndUnderlined) {
  Draw("<A href=\"x\">MMMM</A> MMMM");
  auto blue = [](std::uint32_t p) {
    return B(p) > 150 && R(p) < 100 && G(p) < 100;
  };
  int word = canvas()->TextWidth("MMMM");
  Box link = Ink(blue);
  ASSERT_FALSE(link.Empty());
  EXPECT_LT(link.right, word + 1);
  // The underline runs under the whole word: one row blue from end to end.
  int full = 0;
  for (int y = link.top; y <= link.bottom; ++y) {
    int n = 0;
    for (int x = 0; x < word; ++x) n += blue(Px(x, y)) ? 1 : 0;
    full = std::max(full, n);
  }
  EXPECT_GE(full, word - 2);
  // After </A> the starting colour is back.
  EXPECT_FALSE(Ink(Dark, word + 2, 0, 400, 200).Empty());
  EXPECT_TRUE(Ink(blue, word + 2, 0, 400, 200).Empty());
}

TEST_F(MarkupTest, BodyFillsTheWholeArea) {
  Draw("<BODY bgcolor=\"#00FF00\">x", TRect(10, 10, 200, 100));
  EXPECT_EQ(Px(10, 10), 0x00FF00u);
  EXPECT_EQ(Px(199, 99), 0x00FF00u);
  EXPECT_EQ(Px(150, 50), 0x00FF00u);
  EXPECT_EQ(Px(200, 50), 0xFFFFFFu);
  EXPECT_EQ(Px(9, 50), 0xFFFFFFu);
  // Measuring paints nothing.
  Clear();
  Measure("<BODY bgcolor=\"#00FF00\">x");
  EXPECT_TRUE(Ink(NotWhite).Empty());
}

TEST_F(MarkupTest, CentredLineWiderThanTheAreaStartsLeftOfIt) {
  int w = canvas()->TextWidth("MMMMMMMM");
  ASSERT_GT(w, 40);
  Draw("<P align=\"center\">MMMMMMMM", TRect(100, 0, 140, 200));
  Box ink = Ink(NotWhite);
  ASSERT_FALSE(ink.Empty());
  EXPECT_NEAR(ink.left, 100 + (40 - w) / 2, 2);
}

class MarkupImageTest : public MarkupTest {
 protected:
  void SetUp() override {
    MarkupTest::SetUp();
    images = new TImageList(nullptr);
    TBitmap pic;
    pic.SetSize(16, 16);
    pic.Canvas()->Brush()->SetColor(clBlue);
    pic.Canvas()->FillRect(TRect(0, 0, 16, 16));
    images->AddMasked(&pic, clFuchsia);
  }
  void TearDown() override {
    delete images;
    MarkupTest::TearDown();
  }
  TImageList* images = nullptr;
};

TEST_F(MarkupImageTest, ListImageSitsOnTheLineTop) {
  int h = LineHeight();
  ASSERT_LT(h, 16 + 8);
  auto size = Measure("<IMG src=\"idx:0\">ab", 400, images);
  EXPECT_EQ(size.first, 16 + canvas()->TextWidth("ab"));
  EXPECT_EQ(size.second, std::max(16, h));
  Draw("x<IMG src=\"idx:0\">", TRect(0, 0, 400, 200), images);
  int x = canvas()->TextWidth("x");
  EXPECT_EQ(Px(x, 0), 0x0000FFu);
  EXPECT_EQ(Px(x + 15, 15), 0x0000FFu);
  EXPECT_NE(Px(x + 16, 0), 0x0000FFu);
  // No list, a number that is no integer, or an unknown source: no space.
  EXPECT_EQ(Measure("<IMG src=\"idx:0\">ab").first, canvas()->TextWidth("ab"));
  EXPECT_EQ(Measure("<IMG src=\"idx:zero\">ab", 400, images).first,
            canvas()->TextWidth("ab"));
  EXPECT_EQ(Measure("<IMG src=\"res://x\">ab", 400, images).first,
            canvas()->TextWidth("ab"));
}

TEST_F(MarkupImageTest, StretchedImagesAreScaledAndRoundedHalfToEven) {
  auto measure = [&](double scale) {
    String anchor;
    int w = -1, h = -1;
    DrawMarkup(canvas(), "<IMG src=\"idx:0\">", TRect(0, 0, 400, 200), images,
               0, 0, false, true, true, scale, 0xFF0000, anchor, w, h);
    return w;
  };
  EXPECT_EQ(measure(2.0), 32);
  EXPECT_EQ(measure(0.53125), 8);   // 8.5: ties go to the even neighbour
  EXPECT_EQ(measure(0.59375), 10);  // 9.5
  String anchor;
  int w, h;
  DrawMarkup(canvas(), "<IMG src=\"idx:0\">", TRect(0, 0, 400, 200), images, 0,
             0, false, false, true, 2.0, 0xFF0000, anchor, w, h);
  GdiFlush();
  EXPECT_EQ(Px(0, 0), 0x0000FFu);
  EXPECT_EQ(Px(31, 31), 0x0000FFu);
  EXPECT_NE(Px(32, 0), 0x0000FFu);
  EXPECT_NE(Px(0, 32), 0x0000FFu);
}

TEST_F(MarkupImageTest, ImageThatDoesNotFitStartsTheNextLine) {
  int ab = canvas()->TextWidth("ab");
  auto size = Measure("ab<IMG src=\"idx:0\">", ab + 10, images);
  EXPECT_EQ(size.first, std::max(ab, 16));
  EXPECT_EQ(size.second, LineHeight() + std::max(16, LineHeight()));
}

TEST_F(MarkupImageTest, ShellIconOfAFileTypeThatDoesNotExist) {
  auto size = Measure("<IMG src=\"ssys:test.doc\">", 400);
  EXPECT_EQ(size.first, GetSystemMetrics(SM_CXSMICON));
  Draw("<IMG src=\"ssys:test.doc\">");
  EXPECT_FALSE(Ink(NotWhite, 0, 0, 16, 16).Empty());
  EXPECT_EQ(Measure("<IMG src=\"lsys:test.doc\">", 400).first,
            GetSystemMetrics(SM_CXICON));
}

TEST_F(MarkupImageTest, BitmapFiles) {
  // A 2 x 2 24-bit BMP, all green; and a file that is no bitmap.
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  String good = String(dir) + "markup_test_good.bmp";
  String bad = String(dir) + "markup_test_bad.bmp";
  const unsigned char bmpBytes[] =
      {
          'B', 'M', 70, 0, 0,   0,  0, 0, 0, 0,    54,   0,   0, 0,  // file header
          40,  0,   0,  0, 2,   0,  0, 0, 2, 0,    0,    0,   1, 0,    24,
          0,   0,   0,  0, 0,   16, 0, 0, 0, 0x13, 0x0B, 0,   0, 0x13, 0x0B,
          0,   0,   0,  0, 0,   0,  0, 0, 0, 0,    0,    255, 0, 0,    255,
          0,   0,   0,                     // row 1 (BGR, padded to 8 bytes)
          0,   255, 0,  0, 255, 0,  0, 0,  // row 0
      };
  FILE* f = std::fopen(good.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(bmpBytes, 1, sizeof bmpBytes, f);
  std::fclose(f);
  f = std::fopen(bad.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fputs("not a bitmap", f);
  std::fclose(f);

  EXPECT_EQ(Measure("<IMG src=\"file://" + good + "\">").first, 2);
  EXPECT_EQ(Measure("<IMG src=\"file://" + bad + "\">").first, 0);
  EXPECT_EQ(
      Measure("<IMG src=\"file://" + String(dir) + "no such file.bmp\">").first,
      0);
  Draw("<IMG src=\"file://" + good + "\">");
  EXPECT_EQ(Px(0, 0), 0x00FF00u);
  EXPECT_EQ(Px(1, 1), 0x00FF00u);
  DeleteFileA(good.c_str());
  DeleteFileA(bad.c_str());
}

TEST_F(MarkupTest, LinkSpansAreHitTested) {
  String anchor = "none";
  int w, h;
  int before = canvas()->TextWidth("go ");
  bool hit = DrawMarkup(canvas(), "go <A href=\"target\">there</A> now",
                        TRect(0, 0, 400, 200), nullptr, before + 3, 5, true,
                        false, false, 1.0, 0xFF0000, anchor, w, h);
  EXPECT_TRUE(hit);
  EXPECT_EQ(anchor, "target");
  anchor = "none";
  hit = DrawMarkup(canvas(), "go <A href=\"target\">there</A> now",
                   TRect(0, 0, 400, 200), nullptr, 2, 5, true, false, false,
                   1.0, 0xFF0000, anchor, w, h);
  EXPECT_FALSE(hit);
  EXPECT_EQ(anchor, "none");
  // Hit testing draws nothing.
  EXPECT_TRUE(Ink(NotWhite).Empty());
}

}  // namespace
