// Document text, drawing files, clipboard text and metafile records.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lintrova/drawing/DrawingDocTestSupport.h"
#include "lintrova/drawing/Figures.h"
#include "platform/vcl/core/Exception.h"

namespace {

namespace fs = std::filesystem;

// Gives each test an empty directory named after it and a list that collects the document's error
// reports, so tests can assert on the messages.
class DocTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handler captures this fixture, so it may only stay installed while the fixture lives;
    // TearDown swaps it for one that captures nothing.
    ShowDrawingError = [this](const std::string& t) { messages.push_back(t); };
    dir =
        fs::temp_directory_path() /
        ("lvdoc_" +
         std::string(
             ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A directory left behind by an interrupted run would bring old files into the test, so it
    // goes before a new one is made.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    ShowDrawingError = [](const std::string&) {};
    fs::remove_all(dir);
  }
  // Binary mode keeps the CR LF pairs as they are on disk, which the byte comparisons rely on. A
  // file that cannot be opened reads as an empty string.
  static std::string Read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // The saved text serves as the measure of equality: two drawings count as the same when their
  // texts match.
  static std::string Text(const TLVDrawingDoc& d) {
    TStringList l;
    d.GetSourceText(l);
    return l.Text();
  }
  // A drawing with every figure kind, three layer states, a group, guides.
  void Fill(TTestDoc& d) {
    // The polyline and the polygon share these three points. Each creation call below names its
    // layer, so a layer has to be added before anything is drawn on it.
    TPoint pts[] = {{0, 0}, {40, 10}, {30, 50}};
    TFont font;
    font.SetName("Arial");
    d.Line(0, 0, 0, 100, 0, 2, 1, 255, rsRightSolid);
    d.Vertex(0, 5, 5);
    d.PolyLine(0, pts, 3, 1, 0, 0x00FF00, 0);
    d.Polygon(0, pts, 3, 1, 0, 0, bsSolid, 0xFF00);
    d.NewLayer("Lost one");
    d.Rectangle(1, 10, 10, 60, 40, 1, 0, 0, bsClear, clNone);
    d.Ellipse(1, 200, 200, 50, 20, 300, 1, 0, 0, 0, 0);
    d.Ellipse3P(1, 300, 300, 350, 300, 300, 320, 1, 0, 0, 0, 0);
    d.HideLayer(1);
    // The name has 25 characters; the round trip expects the first 20 back, "Grey one with a
    // long".
    d.NewLayer("Grey one with a long name");
    d.Circle(2, 500, 500, 40, 1, 0, 0, 0, 0);
    d.Arc(2, 600, 600, 30, 630, 600, 600, 630, 1, 0, 0, 0, 0, 1);
    d.Bezier(2, 0, 0, 10, 30, 40, 30, 50, 0, 1, 0, 0);
    d.TextOut(2, 100, 100, 0, "Two words", font);
    d.FlueLayer(2);
    // The circle, arc, curve and text on layer 2 are selected together so that grouping turns them
    // into one block of four figures, the counts the round trip checks.
    d.SelectAll(2);
    d.GroupSelection();
    d.AddGuide({gtHorz, 250});
    d.AddGuide({gtVert, 30});
    d.SetMapScale(20);
  }
  fs::path dir;
  std::vector<std::string> messages;
};

TEST_F(DocTextTest, EmptyDocumentText) {
  TTestDoc d;
  // The comparison covers spacing too: WorkWidth has two blanks before its equals sign, and the
  // layer name opens with a quote that is not closed. A change to the writer's layout fails here
  // first.
  EXPECT_EQ(Text(d),
            "DocBegin\r\n"
            "  BackGround = 16777215\r\n"
            "  GridColor = 12632256\r\n"
            "  GridStep = 50\r\n"
            "  GuideColor = 32768\r\n"
            "  PageLayout = 11\r\n"
            "  PageOrient = 1\r\n"
            "  WorkWidth  = 1000\r\n"
            "  WorkHeight = 1000\r\n"
            "  ViewScale = 100\r\n"
            "  MapScale = 50\r\n"
            "  LayerBegin\r\n"
            "    LayerName = 'Base Layer\r\n"
            "    LayerVisible = LayerVisible\r\n"
            "  LayerEnd\r\n"
            "DocEnd\r\n");
}

TEST_F(DocTextTest, FileRoundTripKeepsEverything) {
  TTestDoc a;
  Fill(a);
  a.Props[dpWorkWidth] = 1234;  // custom layout: both sizes are read back
  a.Props[dpWorkHeight] = 987;
  a.Props[dpGridStep] = 25;
  const fs::path file = dir / "all.lvd";
  ASSERT_TRUE(a.SaveToFile(0, file.string()));
  const std::string bytes = Read(file);
  // A guide is written as an x,y pair with -1 for the axis it does not use: the horizontal guide
  // at 250 gives [-1,250], the vertical one at 30 gives [30,-1].
  EXPECT_NE(bytes.find("  Guide = [-1,250]\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("  Guide = [30,-1]\r\n"), std::string::npos);
  EXPECT_EQ(bytes.find("\n\n"), std::string::npos);

  TTestDoc b;
  b.LoadFromFile(file.string());
  // Equal texts would also result if the writer left a value out and both sides wrote the same
  // without it, so the checks below look at the loaded values themselves.
  EXPECT_EQ(Text(b), Text(a));
  EXPECT_EQ(b.Props[dpWorkWidth], 1234);
  EXPECT_EQ(b.Props[dpWorkHeight], 987);
  EXPECT_EQ(b.MapScale, 20);
  ASSERT_EQ(b.GetLayerCount(), 3);
  EXPECT_EQ(b.Layers[1]->State, lost);
  EXPECT_EQ(b.Layers[2]->State, flue);
  EXPECT_EQ(b.Layers[2]->Name, "Grey one with a long");
  EXPECT_EQ(b.Layers[2]->Blocks.size(), 1u);
  EXPECT_EQ(b.Layers[2]->Blocks[0]->Figures.size(), 4u);
  // Selection does not travel with the file: Fill selected all of layer 2, yet the loaded drawing
  // starts with nothing selected.
  EXPECT_FALSE(b.HasSelection);
  for (TLayer* l : b.Layers)
    for (TBlockObj* k : l->Blocks) EXPECT_FALSE(k->Selected);
}

TEST_F(DocTextTest, StandardLayoutDecidesTheSize) {
  TTestDoc d;
  TStringList l;
  // The source contradicts itself on purpose: layout 4 is A4, but the sizes say 1000. The layout
  // wins, and 210 mm at ten units a millimetre gives the width of 2100.
  l.SetText(
      "DocBegin\r\n  PageLayout = 4\r\n  WorkWidth  = 1000\r\n"
      "  WorkHeight = 1000\r\nDocEnd\r\n");
  d.LoadFromSource(l);
  EXPECT_EQ(d.Props[dpPageLayout], plA4);
  EXPECT_EQ(d.Props[dpWorkWidth], 2100);
  EXPECT_EQ(d.GetLayerCount(), 1);  // a document of no layer keeps a base
  EXPECT_EQ(d.Layers[0]->Name, "Base Layer");
}

// A source that cannot be read leaves the open drawing as it was.
TEST_F(DocTextTest, FailedLoadWipesNothing) {
  // In order: no document at all, a layer still open at DocEnd, a word where a number belongs, a
  // block still open at LayerEnd, and a document without its DocEnd.
  const char* bad[] = {
      "no document here\r\n",
      "DocBegin\r\n  LayerBegin\r\n    LayerName = 'x\r\nDocEnd\r\n",
      "DocBegin\r\n  GridStep = ten\r\nDocEnd\r\n",
      "DocBegin\r\n  LayerBegin\r\n    BlockBegin\r\n      BlockX = 1\r\n"
      "  LayerEnd\r\nDocEnd\r\n",
      "DocBegin\r\n  GridStep = 20\r\n",
  };
  for (const char* src : bad) {
    SCOPED_TRACE(src);
    TTestDoc d;
    Fill(d);
    // Taken from a filled drawing, so a loader that cleared the layers or changed a property
    // before it met the error would show up as a difference.
    const std::string before = Text(d);
    TStringList l;
    l.SetText(src);
    EXPECT_THROW(d.LoadFromSource(l), Exception);
    EXPECT_EQ(Text(d), before);
    EXPECT_GE(d.GetLayerCount(), 1);
  }
  TTestDoc d;
  EXPECT_THROW(d.LoadFromFile((dir / "missing.lvd").string()), EStreamError);
  EXPECT_EQ(d.GetLayerCount(), 1);
}

TEST_F(DocTextTest, SeveralDocumentBlocksAppendTheirLayers) {
  TTestDoc d;
  TStringList one, both;
  // The text of an empty drawing holds one base layer, so two copies in a row must give exactly
  // two layers, with no further base layer added.
  d.GetSourceText(one);
  both.AddStrings(&one);
  both.AddStrings(&one);
  d.LoadFromSource(both);
  EXPECT_EQ(d.GetLayerCount(), 2);
}

TEST_F(DocTextTest, SaveReplacesOnlyAfterAGoodWrite) {
  TTestDoc d;
  const fs::path file = dir / "d.lvd";
  // The unnamed stream is destroyed at the end of this statement, which closes and flushes the
  // file before the save looks at it.
  std::ofstream(file) << "previous";
  // The drawing has only layer 0. The number is checked before the file is touched, so the old
  // content survives the refusal.
  EXPECT_FALSE(d.SaveToFile(1, file.string()));
  EXPECT_EQ(messages, std::vector<std::string>{"Invalid Layer Number"});
  EXPECT_EQ(Read(file), "previous");
  // The temporary file cannot be made: the old file stays.
  fs::create_directory(file.string() + ".~lv");
  // A directory occupies the temporary name, so opening it for writing fails while the target is
  // still whole.
  EXPECT_THROW(d.SaveToFile(0, file.string()), EStreamError);
  EXPECT_EQ(Read(file), "previous");
  // Removes the blocking directory; the next save needs the name for its own temporary file.
  fs::remove(file.string() + ".~lv");
  EXPECT_TRUE(d.SaveToFile(0, file.string()));
  EXPECT_EQ(Read(file), Text(d));
  // After a good save the temporary name must be gone again, or a stray file would remain next to
  // each drawing.
  EXPECT_FALSE(fs::exists(file.string() + ".~lv"));
}

TEST_F(DocTextTest, ClipboardTextBuildAndParse) {
  TTestDoc d;
  d.Line(0, 10, 20, 110, 20, 1, 0, 0, 0);
  d.Vertex(0, 7, 8);
  std::vector<TBlockObj*> sel;
  // Newly drawn blocks are selected, so both the line and the vertex are collected without a call
  // to select them.
  d.Layers[0]->collectSelection(&sel);
  const std::string text = TLVDrawingDoc::BuildClipboardText(sel);
  const size_t eol = text.find("\r\n");
  const std::string head = text.substr(0, eol);
  ASSERT_EQ(head.substr(0, 17), "LintrovaClipBoard");
  const std::string body = text.substr(eol + 2);
  // The number after the 17-character marker counts the marker, the 2 characters of the line
  // break, the body and a fixed 20 more. A change to the head line has to keep this sum.
  EXPECT_EQ(std::stoul(head.substr(17)), 17 + 2 + body.size() + 20);
  EXPECT_EQ(body.substr(0, 16), "    BlockBegin\r\n");

  // Each case gives a clipboard text, whether it is accepted and how many blocks result. Blanks
  // around the head line are tolerated, while a head spelt with a small l and no length is
  // refused.
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    size_t blocks;
  } cases[] = {
      {"as written", text, true, 2},
      // The length is not trusted: a short one still reads everything.
      {"short length", "LintrovaClipBoard5\r\n" + body, true, 2},
      {"huge length", "  LintrovaClipBoard99999999 \r\n" + body, true, 2},
      {"no marker", "lintrovaClipBoard\r\n" + body, false, 0},
      {"empty", "", false, 0},
      // The last group lacks its end: dropped.
      {"cut short", text.substr(0, text.rfind("    BlockEnd")), true, 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TLayer target("t");
    EXPECT_EQ(TLVDrawingDoc::ParseClipboardText(c.text, &target), c.ok);
    ASSERT_EQ(target.Blocks.size(), c.blocks);
    // Parsed blocks arrive selected and already point to the layer that received them; a block
    // left with another Layer pointer would not belong to the list it sits in.
    for (TBlockObj* b : target.Blocks) {
      EXPECT_TRUE(b->Selected);
      EXPECT_EQ(b->Layer, &target);
    }
    if (c.blocks == 2) {
      // The line was drawn from (10,20) and the vertex at (7,8), so the first block starts at x 10
      // and the second at y 8, which also shows the order is kept.
      EXPECT_EQ(target.Blocks[0]->BlockX, 10);
      EXPECT_EQ(target.Blocks[1]->BlockY, 8);
    }
  }
  // A reader error adds nothing.
  TLayer target("t");
  // Apart from the value of BlockX the group is well formed, so the exception comes from that
  // number and not from a missing end.
  EXPECT_THROW(
      TLVDrawingDoc::ParseClipboardText(
          "LintrovaClipBoard1\r\n    BlockBegin\r\n      BlockX = x\r\n"
          "      FigureBegin\r\n        FigType = TVertex\r\n"
          "      FigureEnd\r\n    BlockEnd\r\n",
          &target),
      EConvertError);
  EXPECT_TRUE(target.Blocks.empty());
}

TEST_F(DocTextTest, CopyCutPaste) {
  TTestDoc d;
  SetClipboardText("untouched");
  d.CopyToClipBoard();  // nothing selected
  std::string clip;
  ASSERT_TRUE(GetClipboardText(clip));
  EXPECT_EQ(clip, "untouched");
  d.PasteFromClipBoard(0);  // not a drawing's text
  EXPECT_TRUE(d.Layers[0]->Blocks.empty());
  EXPECT_TRUE(d.HasSelection);

  d.Line(0, 0, 0, 100, 0, 1, 0, 0, 0);
  d.CutToClipBoard();
  EXPECT_TRUE(d.Layers[0]->Blocks.empty());
  // Undo brings the cut block back but leaves the clipboard alone, so the paste that follows adds
  // a second block beside the restored one.
  d.UnDo();
  EXPECT_EQ(d.Layers[0]->Blocks.size(), 1u);
  d.PasteFromClipBoard(0);
  ASSERT_EQ(d.Layers[0]->Blocks.size(), 2u);
  EXPECT_TRUE(d.Layers[0]->Blocks[1]->Selected);
  // The restored block is still selected and the pasted one joins it: one figure from each makes
  // two.
  EXPECT_EQ(d.SelectedFigures.size(), 2u);
  d.PasteFromClipBoard(3);  // no such layer
  EXPECT_EQ(d.Layers[0]->Blocks.size(), 2u);
}

// ---- metafile records built by hand ----

struct TEmf {
  std::vector<std::uint8_t> bytes;
  // Low byte first, as metafiles store numbers: 300 becomes 2C 01 00 00, and -1 becomes four FF
  // bytes.
  void Word(std::int32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back((v >> (8 * i)) & 0xFF);
  }
  void Short(std::int16_t v) {
    bytes.push_back(v & 0xFF);
    bytes.push_back((v >> 8) & 0xFF);
  }
  // The size field counts the type and size words as well: a record of two words, such as a move,
  // has size 8 + 8 = 16.
  void Record(std::int32_t type, std::initializer_list<std::int32_t> words) {
    Word(type);
    Word(static_cast<std::int32_t>(8 + 4 * words.size()));
    for (auto w : words) Word(w);
  }
  // Header: type 1, size 88, bounds (device), frame (0.01 mm), then the
  // signature and counts, which the import does not need.
  TEmf(TRect bounds, TRect frame) {
    // Twenty words follow the type and size, and 8 + 80 gives the 88 bytes of the header. Adding
    // or dropping a word would change the size the record states.
    Record(1, {bounds.Left,
               bounds.Top,
               bounds.Right,
               bounds.Bottom,
               frame.Left,
               frame.Top,
               frame.Right,
               frame.Bottom,
               0x464D4520,
               0x10000,
               0,
               0,
               0,
               0,
               0,
               0,
               0,
               0,
               0,
               0});
  }
  // Three words make 8 + 12 = 20 bytes, and the last word repeats that size, as the end record
  // requires.
  void Eof() { Record(14, {0, 0, 20}); }
};

// One pixel is 63 hundredths of a millimetre, so record coordinates map
// one to one onto drawing units.
const TRect kBounds(0, 0, 100, 100), kFrame(0, 0, 6300, 6300);

TEST_F(DocTextTest, MetafileRecordsBecomeOneGroup) {
  TTestDoc d;
  TEmf m(kBounds, kFrame);
  // No select record follows the pen or the brushes below: the import puts a created one in force
  // at once, as the width and colour checks show.
  m.Record(38, {1, 0, 2, 0, 0xFF});          // pen: style 0 (solid), width 2
  m.Record(27, {10, 20});                    // move to
  m.Record(54, {30, 20});                    // line to
  m.Record(39, {2, 0, 0x00FF00, 0});         // solid green brush
  m.Record(43, {0, 0, 50, 40});              // rectangle
  m.Record(93, {3, 0, 0, 0, 0, 0});          // mono brush: index 3, no colour
  m.Record(42, {0, 0, 40, 20});              // ellipse
  m.Record(4, {0, 0, 0, 0, 2, 1, 1, 5, 5});  // polyline of two points
  m.Word(87);                                // polyline16 of two points
  // Written by hand because Record emits 32-bit words only. The size is 8 for the head, 20 for
  // bounds and count, and 8 for two points of 16-bit coordinates: 36.
  m.Word(36);
  for (int w : {0, 0, 0, 0, 2}) m.Word(w);
  // The -1 has to be widened with its sign; read as unsigned it would be 65535 and land far from x
  // 999.
  for (int v : {-1, 2, 3, 4}) m.Short(static_cast<std::int16_t>(v));
  m.Eof();
  m.Record(54, {99, 99});  // after the end: not read

  ASSERT_TRUE(d.InsertEMFBits(0, 1000, 2000, m.bytes.data(), m.bytes.size()));
  ASSERT_EQ(d.Layers[0]->Blocks.size(), 1u);
  TBlockObj* g = d.Layers[0]->Blocks[0];
  ASSERT_EQ(g->Figures.size(), 5u);
  auto* line = dynamic_cast<TLine*>(g->Figures[0]);
  ASSERT_NE(line, nullptr);
  // Points are numbered from 1. Record y grows downwards and drawing y upwards, so (10,20)
  // inserted at (1000,2000) becomes (1000 + 10, 2000 - 20).
  EXPECT_EQ(line->LayerPoint(1), TPoint(1010, 1980));
  EXPECT_EQ(line->LayerPoint(2), TPoint(1030, 1980));
  EXPECT_EQ(line->Width, 2);
  EXPECT_EQ(line->Color, 0xFF);
  auto* rect = dynamic_cast<TRectangle*>(g->Figures[1]);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->BrushColor, 0x00FF00);
  auto* ell = dynamic_cast<TEllipse*>(g->Figures[2]);
  ASSERT_NE(ell, nullptr);
  EXPECT_EQ(ell->BrushStyle, bsSolid);
  EXPECT_EQ(ell->BrushColor, 0x00FF00);  // the brush colour in force
  EXPECT_EQ(g->Figures[3]->LayerPoint(2), TPoint(1005, 1995));
  EXPECT_EQ(g->Figures[4]->LayerPoint(1), TPoint(999, 1998));
  EXPECT_TRUE(g->Selected);
  EXPECT_TRUE(d.HasSelection);
  d.UnDo();  // one step takes the whole import back
  EXPECT_TRUE(d.Layers[0]->Blocks.empty());
}

// Record coordinates at the ends of the 32-bit range map into the
// drawing's range: no overflow, and the drawing can be saved and read.
TEST_F(DocTextTest, MetafileCoordinatesAtTheIntLimits) {
  TTestDoc d;
  TEmf m(kBounds, kFrame);
  // The lowest int is written as a difference because 2147483648 does not fit an int literal.
  const int big = 0x7fffffff, small = -0x7fffffff - 1;
  m.Record(3, {0, 0, 0, 0, 3, big, big, small, 0, 0, small});
  m.Record(27, {big, small});
  m.Record(54, {small, big});
  m.Record(42, {small, small, big, big});
  // Left and right are swapped here, so the rectangle also covers corners given in reverse order
  // at the limits.
  m.Record(43, {big, small, small, big});
  m.Record(45, {small, small, big, big, big, 0, small, 0});
  m.Eof();
  // The insertion point lies at the limits too, so adding it to a mapped coordinate would overflow
  // unless the sum is bounded.
  ASSERT_TRUE(d.InsertEMFBits(0, big, small, m.bytes.data(), m.bytes.size()));
  TBlockObj* g = d.Layers[0]->Blocks[0];
  ASSERT_EQ(g->Figures.size(), 5u);
  // The first point maps to big + big across and small - big upwards. Both leave the range and are
  // held at half of kMaxDrawingValue, with the sign kept.
  EXPECT_EQ(g->Figures[0]->LayerPoint(1),
            TPoint(kMaxDrawingValue / 2, -(kMaxDrawingValue / 2)));
  // Painting and handle building do their own arithmetic on these coordinates, so they have to run
  // with the extreme values as well.
  d.Draw();
  d.RefreshSelection();
  TStringList text;
  d.GetSourceText(text);
  TTestDoc back;
  back.LoadFromSource(text);
  EXPECT_EQ(Text(back), text.Text());
}

// A number of ten megabytes is quoted in its error by its first
// characters only.
TEST_F(DocTextTest, HugeNumbersGiveShortMessages) {
  const std::string huge(10 * 1024 * 1024, '9');
  for (const char* key : {"GridStep", "BackGround", "MapScale"}) {
    TStringList src;
    src.SetText(std::string("DocBegin\r\n  ") + key + " = " + huge +
                "\r\nDocEnd\r\n");
    TTestDoc d;
    try {
      d.LoadFromSource(src);
      ADD_FAILURE() << key << " was read";
    } catch (const EConvertError& e) {
      EXPECT_LT(e.Message().size(), 100u) << key;
      // Searching backwards from position 0 can match only at the start, so this tests that the
      // message begins with a quote and the first digits.
      EXPECT_EQ(e.Message().rfind("'9999", 0), 0u) << key;
    }
  }
}

TEST_F(DocTextTest, MetafileBoundsAndCountsAreChecked) {
  // A vertical line: bounds of no width; the heights give the ratio.
  {
    TTestDoc d;
    // The frame is 12600 hundredths of a millimetre high for 100 pixels, or 126 a pixel, twice the
    // 63 of one unit. Ten pixels down therefore become -20. The width of zero cannot serve as a
    // divisor.
    TEmf m(TRect(5, 0, 5, 100), TRect(0, 0, 0, 12600));
    m.Record(27, {0, 0});
    m.Record(54, {0, 10});
    m.Eof();
    ASSERT_TRUE(d.InsertEMFBits(0, 0, 0, m.bytes.data(), m.bytes.size()));
    EXPECT_EQ(d.Layers[0]->Blocks[0]->Figures[0]->LayerPoint(2),
              TPoint(0, -20));
  }
  // Both empty: nothing is imported.
  {
    TTestDoc d;
    TEmf m(TRect(5, 5, 5, 5), kFrame);
    m.Record(54, {0, 10});
    m.Eof();
    EXPECT_FALSE(d.InsertEMFBits(0, 0, 0, m.bytes.data(), m.bytes.size()));
    EXPECT_TRUE(d.Layers[0]->Blocks.empty());
  }
  // A polygon claiming a million points carries two: two are read.
  {
    TTestDoc d;
    TEmf m(kBounds, kFrame);
    // The record holds nine words, 44 bytes. After bounds and count only 16 bytes remain, room for
    // two points, and that limits the read whatever the count claims.
    m.Record(3, {0, 0, 0, 0, 1000000, 1, 1, 2, 2});
    m.Eof();
    ASSERT_TRUE(d.InsertEMFBits(0, 0, 0, m.bytes.data(), m.bytes.size()));
    EXPECT_EQ(d.Layers[0]->Blocks[0]->Figures[0]->PointCount, 2);
  }
  // A record whose size runs past the image ends the import.
  {
    TTestDoc d;
    TEmf m(kBounds, kFrame);
    m.Record(27, {0, 0});
    m.Word(54);
    // The record states 4000 bytes but only one word follows. Import stops there and still reports
    // success; the move before it draws nothing, so the layer stays empty.
    m.Word(4000);
    m.Word(1);
    EXPECT_TRUE(d.InsertEMFBits(0, 0, 0, m.bytes.data(), m.bytes.size()));
    EXPECT_TRUE(d.Layers[0]->Blocks.empty());
  }
  TTestDoc d;
  TEmf m(kBounds, kFrame);
  EXPECT_FALSE(d.InsertEMFBits(1, 0, 0, m.bytes.data(), m.bytes.size()));
  // The list gathers reports from the whole test, so this also shows that the imports above
  // reported nothing.
  EXPECT_EQ(messages, std::vector<std::string>{"Invalid Layer Number"});
  // Twelve bytes cannot hold the 88-byte header, so the image is refused.
  EXPECT_FALSE(d.InsertEMFBits(0, 0, 0, m.bytes.data(), 12));
}

}  // namespace
