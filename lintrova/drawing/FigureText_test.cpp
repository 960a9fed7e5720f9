// The drawing text of figures, blocks and layers: round trips and the
// readers' faults.
#include <gtest/gtest.h>

#include <memory>

#include "lintrova/drawing/DrawTestSupport.h"
#include "lintrova/drawing/Figures.h"
#include "lintrova/drawing/TLayer.h"
#include "platform/vcl/core/Exception.h"

namespace {

// Writes figures, blocks and layers with GetSourceText, reads the lines back with CreateFromSource
// and compares the texts, so a lost attribute shows as a differing line. Edited or handwritten
// lines probe the readers, where a fault ends in a null result, a default or padded value, or an
// exception. The fixture supplies the engine, a layer and a picture file that picture figures load
// by name. Objects from CreateFromSource and duplicate are deleted by the test, while
// addblockfromsource puts its block into the layer. The last tests cover duplicates and
// coordinates at the limits of int.
std::vector<std::string> LinesOf(TStringList& l) {
  std::vector<std::string> out;
  for (int i = 0; i < l.Count(); ++i) out.push_back(l[i]);
  return out;
}

// Lets a test feed a reader literal or edited lines, in the order given.
struct TextLines : TStringList {
  explicit TextLines(const std::vector<std::string>& lines) {
    for (const std::string& s : lines) Add(s);
  }
};

class FigureTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.Install(engine);
    layer.Engine = &engine;
    // Written anew for each test, because picture figures load it by name and one test removes it.
    TPixelImage img;
    img.SetSize(180, 90, 0x336699);
    img.SaveToFile(kPicture);
  }
  // Every figure kind with its style attributes, one block each, plus a
  // group of two.
  void FillLayer() {
    // 25 points spread over several point lines in the text, and y runs through -5, 2 and 9, so
    // negative values are covered too.
    TPoint chain[25];
    for (int i = 0; i < 25; ++i) chain[i] = TPoint(i * 10, (i % 3) * 7 - 5);
    // The order of these calls matters: later code picks blocks by index, such as 3 for the
    // polygon, 8 for the elliptic arc, 11 for the picture and 12 for the text.
    layer.Line(0, 0, 100, 50, 2, 1, 0x0000FF, rsBothSolid);
    layer.Vertex(-5, 7);
    layer.PolyLine(chain, 25, 1, 2, 0x00FF00, rsLeftLight);
    layer.Polygon(chain, 5, 3, 0, 0xFF0000, 6, 0x00FFFF);
    layer.Rectangle(10, 10, 60, -40, 1, 3, 0x123456, 4, 0x654321);
    layer.Bezier(0, 0, 10, 80, 90, 80, 100, 0, 1, 4, 0x808080);
    layer.Ellipse(200, 200, 100, 50, 300, 1, 0, 0, 0, 0xFF00FF);
    layer.Ellipse3P(200, 200, 300, 200, 200, 250, 1, 0, 0, 1, 0);
    layer.EllipticArc(0, 0, 80, 40, 450, 100, 1200, 2, 0, 0x0000FF, 0, 0xFFFF,
                      1);
    layer.Circle(-300, 40, 75, 1, 0, 0, 7, 0x00FF00);
    layer.Arc(0, 0, 100, 100, 0, 0, 100, 1, 0, 0, 0, 0xFF, 2);
    layer.InsertPicture(500, 500, kPicture);
    TFont font;
    font.SetName("Arial");
    font.SetStyle(TFontStyles{fsBold, fsUnderline});
    layer.TextOut(30, 40, 0, "Hello 'quoted' world", font);
    layer.Blocks[0]->Figures[0]->addgroupId(12);
    layer.Blocks[3]->Rotate(150, TPoint(5, 5));
    layer.Blocks[11]->mirror(TPoint(0, 0), TPoint(0, 10));  // flips the picture
    layer.State = flue;
    layer.SetName("Layer with a long name beyond twenty");
  }

  static constexpr const char* kPicture = "figure_text.bmp";
  TTestView view;
  TLVDrawEngine engine;
  TLayer layer{"Base Layer"};
};

TEST_F(FigureTextTest, EveryKindRoundTrips) {
  FillLayer();
  layer.draw(engine);  // derived values (ellipse axes, text box) settle
  TStringList first;
  layer.GetSourceText(first);
  TLayer* back = TLayer::CreateFromSource(first, &engine);
  // Stops the test on a mismatch, since the checks below index both lists by the same positions.
  ASSERT_EQ(back->Blocks.size(), layer.Blocks.size());
  // Only the first 20 characters of the name come back.
  EXPECT_EQ(back->Name, "Layer with a long na");
  EXPECT_EQ(back->State, flue);
  TStringList second;
  back->GetSourceText(second);
  EXPECT_EQ(LinesOf(first), LinesOf(second));

  // In the order FillLayer adds them. TEllipse appears twice because both ways of making an
  // ellipse give the same class.
  const char* kinds[] = {"TLine",      "TVertex", "TPolyline", "TPolygon",
                         "TRectangle", "TBezier", "TEllipse",  "TEllipse",
                         "TElpArc",    "TCircle", "TArc",      "TBMPObject",
                         "TText"};
  for (size_t i = 0; i < back->Blocks.size(); ++i) {
    ASSERT_EQ(back->Blocks[i]->Figures.size(), 1u);
    EXPECT_STREQ(back->Blocks[i]->Figures[0]->ClassName(), kinds[i]);
  }
  auto* pic = dynamic_cast<TBMPObject*>(back->Blocks[11]->Figures[0]);
  EXPECT_TRUE(pic->HorzFlipped);
  // The file keeps the unflipped picture; reading applies the flip.
  TPixelImage file;
  file.LoadFromFile(kPicture);
  EXPECT_EQ(pic->Picture.Width(), file.Width());
  auto* text = dynamic_cast<TText*>(back->Blocks[12]->Figures[0]);
  // Quotes inside the text survive the round trip.
  EXPECT_EQ(text->Text, "Hello 'quoted' world");
  EXPECT_EQ(text->Font->Name(), "Arial");
  EXPECT_TRUE(text->Font->Style().Contains(fsBold));
  EXPECT_FALSE(text->Font->Style().Contains(fsItalic));
  auto* arc = dynamic_cast<TElpArc*>(back->Blocks[8]->Figures[0]);
  EXPECT_EQ(arc->ArcStyle, 1);
  EXPECT_EQ(arc->BrushColor, 0xFFFF);
  // Group id 12 is kept as four digits.
  EXPECT_EQ(back->Blocks[0]->Figures[0]->GroupIDs, "0012");
  delete back;
}

TEST_F(FigureTextTest, PointLinesHoldTenPoints) {
  // 25 ends in a partly filled line, 10 fills one line exactly and must not start an empty second
  // one, and 0 writes no point line at all.
  for (int count : {25, 10, 0}) {
    std::vector<TPoint> pts;
    for (int i = 0; i < count; ++i) pts.emplace_back(i, -i);
    TPolyline f(pts.data(), count, 1, 0, 0, 0, nullptr, dsNormal);
    TStringList lines;
    f.GetSourceText(lines);
    std::vector<size_t> sizes;
    for (int i = 0; i < lines.Count(); ++i) {
      std::string key, value;
      if (CheckStatement(lines[i], key, value) && key == "OriginalPoints")
        sizes.push_back(std::count(value.begin(), value.end(), '['));
    }
    std::vector<size_t> want = count == 25   ? std::vector<size_t>{10, 10, 5}
                               : count == 10 ? std::vector<size_t>{10}
                                             : std::vector<size_t>{};
    EXPECT_EQ(sizes, want) << count;
    TFigure* back = TFigure::CreateFromSource(lines, nullptr, dsNormal);
    // A polyline without points is still read as a figure, not as null.
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->PointCount, count);
    EXPECT_EQ(back->ActualPoints, f.ActualPoints);
    delete back;
  }
  TVertex v(1, 2, nullptr, dsNormal);
  TStringList lines;
  v.GetSourceText(lines);
  // An empty group list is still written, with the space after the equals sign, and reads back as
  // empty.
  EXPECT_EQ(lines[5], "        GroupIDs = ");
  TFigure* back = TFigure::CreateFromSource(lines, nullptr, dsNormal);
  EXPECT_EQ(back->GroupIDs, "");
  delete back;
}

TEST_F(FigureTextTest, ReaderRejectsAndPads) {
  // Type names are case-sensitive. An unknown or absent type gives null, whereas a malformed
  // number in a known type throws.
  TextLines lower({"        FigType = tline"});
  EXPECT_EQ(TFigure::CreateFromSource(lower, nullptr, dsNormal), nullptr);
  TextLines none({"        PointCount = 2"});
  EXPECT_EQ(TFigure::CreateFromSource(none, nullptr, dsNormal), nullptr);

  TextLines bad({"        FigType = TLine", "        Width = x"});
  EXPECT_THROW(TFigure::CreateFromSource(bad, nullptr, dsNormal),
               EConvertError);

  // More points promised than given: padded with (0, 0); a line missing
  // its second point likewise.
  TextLines shortPoly({"        FigType = TPolygon", "        PointCount = 5",
                       "        ActualPoints = [1,1][2,2][3,3]"});
  TFigure* f = TFigure::CreateFromSource(shortPoly, nullptr, dsNormal);
  ASSERT_EQ(f->ActualPoints.size(), 5u);
  // The text gives only actual points, but the original points are filled up to the promised 5 as
  // well, so both lists keep the same length.
  ASSERT_EQ(f->OriginalPoints.size(), 5u);
  EXPECT_EQ(f->ActualPoints[4], TPoint(0, 0));
  f->draw(engine);
  EXPECT_FALSE(f->isPointIn(500, 500));
  delete f;
  // An absurd count is not allocated for.
  TextLines huge(
      {"        FigType = TPolyline", "        PointCount = 2000000000"});
  f = TFigure::CreateFromSource(huge, nullptr, dsNormal);
  // The count ends up small and does not stay at the 2000000000 the text claims.
  EXPECT_LE(f->PointCount, 20);
  delete f;
  // Bounds and hit test need all four Bezier points. None are given, so they work on padding at
  // (0, 0), and (100, 100) misses.
  TextLines shortBezier(
      {"        FigType = TBezier", "        PointCount = 4"});
  f = TFigure::CreateFromSource(shortBezier, nullptr, dsNormal);
  int a = 0, b = 0, c = 0, d = 0;
  f->getbounds(a, b, c, d);
  EXPECT_FALSE(f->isPointIn(100, 100));
  delete f;
}

TEST_F(FigureTextTest, ElpArcWritesItsFillAndOldTextsReadOpen) {
  TElpArc arc(0, 0, 50, 30, 0, 0, 900, 1, 0, 0, 3, 0x00FF00, 2, nullptr,
              dsNormal);
  TStringList lines;
  arc.GetSourceText(lines);
  std::vector<std::string> all = LinesOf(lines);
  auto at = std::find(all.begin(), all.end(), "        DrawAngle = 900");
  ASSERT_NE(at, all.end());
  // Guards at[1] to at[3] below: the distance to the end counts the DrawAngle line itself plus
  // three more.
  ASSERT_GE(all.end() - at, 4);
  EXPECT_EQ(at[1], "        ArcStyle = 2");
  EXPECT_EQ(at[2], "        BrushStyle = 3");
  // 0x00FF00 written in decimal.
  EXPECT_EQ(at[3], "        BrushColor = 65280");

  // Cuts the text right after DrawAngle. The reader must then fall back to 0 for arc and brush
  // style, not the 2 and 3 the arc was made with.
  all.erase(at + 1, all.end());
  TextLines old(all);
  auto* back =
      dynamic_cast<TElpArc*>(TFigure::CreateFromSource(old, nullptr, dsNormal));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->ArcStyle, 0);
  EXPECT_EQ(back->BrushStyle, 0);
  EXPECT_EQ(back->DrawAngle, 900);
  delete back;
}

TEST_F(FigureTextTest, MovedPictureKeepsItsFigure) {
  layer.InsertPicture(10, 20, kPicture);
  TStringList lines;
  layer.Blocks[0]->GetSourceText(lines);
  std::vector<std::string> all = LinesOf(lines);
  // Points the figure at a file that does not exist; the value has an opening quote and no closing
  // one.
  for (std::string& s : all)
    if (s.find("PictureName") != std::string::npos)
      s = "        PictureName = 'moved away.bmp";
  TextLines moved(all);
  // The layer is passed as the parent, but the block is not added to it, so the test deletes it.
  TBlockObj* b = TBlockObj::CreateFromSource(moved, &layer);
  ASSERT_NE(b, nullptr);
  auto* pic = dynamic_cast<TBMPObject*>(b->Figures[0]);
  EXPECT_TRUE(pic->Picture.Empty());
  // With no picture to measure, the far corner must come from the point line in the text.
  EXPECT_EQ(pic->GetActual(3), TPoint(254, -127));
  TStringList again;
  b->GetSourceText(again);
  // Writing again gives the same lines, so saving a drawing whose picture is missing loses neither
  // the name nor the points.
  EXPECT_EQ(LinesOf(again), all);
  b->Draw(engine);  // frame only, no failure
  TBlockObj* copy = b->duplicate(5, 5);
  EXPECT_EQ(copy->Figures.size(), 1u);
  delete copy;
  delete b;

  // Duplicating copies the picture in memory, flips included, even when the
  // file is gone.
  auto* orig = dynamic_cast<TBMPObject*>(layer.Blocks[0]->Figures[0]);
  // The flip exists only in memory, and the file is removed next, so the duplicate can get its
  // pixels and flag only from the original.
  orig->FlipVert();
  std::remove(kPicture);
  TFigure* dup = orig->duplicate();
  auto* d = dynamic_cast<TBMPObject*>(dup);
  EXPECT_EQ(d->Picture.Width(), 180);
  EXPECT_TRUE(d->VertFlipped);
  delete dup;

  // Without a name the figure is refused, unlike one whose named file is missing, which is kept.
  TextLines noName({"        FigType = TBMPObject"});
  EXPECT_EQ(TFigure::CreateFromSource(noName, nullptr, dsNormal), nullptr);
}

TEST_F(FigureTextTest, TruncatedAndEmptyBlocks) {
  const std::vector<std::string> figure = {
      "      FigureBegin", "        FigType = TVertex",
      "        PointCount = 1", "        ActualPoints = [3,4]",
      "      FigureEnd"};
  struct Case {
    std::vector<std::string> lines;
    // Running out of lines before a figure is complete throws. A complete figure of unknown type
    // does not, but it leaves the block without figures and the result is null.
    bool throws;
    bool block;
  } cases[] = {
      {{"      BlockX = 1", "      BlockY = 2"}, true, false},
      {{"      BlockX = 1", "      FigureBegin", "        FigType = TVertex"},
       true,
       false},
      {{"      BlockX = 1", "      FigureBegin", "        FigType = TNothing",
        "      FigureEnd"},
       false,
       false},
      {{"      BlockX = 1", "      BlockY = 2", figure[0], figure[1], figure[2],
        figure[3], figure[4]},
       false,
       true},
  };
  for (const Case& c : cases) {
    TextLines l(c.lines);
    if (c.throws) {
      EXPECT_THROW(TBlockObj::CreateFromSource(l, &layer), EListError);
      continue;
    }
    TBlockObj* b = layer.addblockfromsource(l);
    EXPECT_EQ(b != nullptr, c.block);
  }
  // Of the four cases only the last yields a block; the null result added nothing to the layer.
  ASSERT_EQ(layer.Blocks.size(), 1u);
  EXPECT_EQ(layer.Blocks[0]->BlockX, 1);
  // The point is relative to the block: BlockX = 1 is not added to the 3.
  EXPECT_EQ(layer.Blocks[0]->Figures[0]->getP1(), TPoint(3, 4));

  TextLines bx({"      BlockX = one", figure[0], figure[4]});
  EXPECT_THROW(TBlockObj::CreateFromSource(bx, &layer), EConvertError);

  TextLines layerLines({"    LayerName = 'L",
                        "    LayerVisible = LayerNonVisible", "    BlockBegin",
                        "      BlockX = 0", figure[0]});
  // The text stops inside a figure, and the error from that inner level reaches the layer's
  // caller.
  EXPECT_THROW(TLayer::CreateFromSource(layerLines, &engine), EListError);
  TextLines other({"    LayerVisible = Sideways"});
  TLayer* l = TLayer::CreateFromSource(other, &engine);
  // An unknown visibility word is no error; the layer gets the state flue.
  EXPECT_EQ(l->State, flue);
  delete l;
  TextLines hidden({"    LayerVisible = LayerNonVisible"});
  l = TLayer::CreateFromSource(hidden, &engine);
  EXPECT_EQ(l->State, lost);
  delete l;
}

TEST_F(FigureTextTest, TextStylesReadWithEitherIndent) {
  TText t(0, 0, "x", TFont(), nullptr, dsNormal);
  t.Font->SetStyle(TFontStyles{fsItalic});
  TStringList lines;
  t.GetSourceText(lines);
  std::vector<std::string> all = LinesOf(lines);
  // The italic line is written with four spaces and the bold line with eight, and the reader has
  // to accept both.
  EXPECT_NE(std::find(all.begin(), all.end(), "    FontItalic = True"),
            all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), "        FontBold = False"),
            all.end());
  // The text already holds FontBold = False further up; the later line wins.
  all.push_back("        FontBold = True");
  TextLines withBold(all);
  TFigure* f = TFigure::CreateFromSource(withBold, nullptr, dsNormal);
  auto* back = dynamic_cast<TText*>(f);
  EXPECT_TRUE(back->Font->Style().Contains(fsBold));
  EXPECT_TRUE(back->Font->Style().Contains(fsItalic));
  delete f;
}

// Undo snapshots are duplicates: a copy must be the figure again, down to
// its rotation state, so that the next rotation about the same centre
// turns both alike.
TEST_F(FigureTextTest, DuplicateCarriesEveryAttribute) {
  FillLayer();
  layer.draw(engine);
  const TPoint centre(7, -3);
  // Gives the blocks a rotation state about a common centre, so the duplicates have more than
  // fresh points to carry over.
  for (TBlockObj* b : layer.Blocks) b->Rotate(300, centre);
  layer.draw(engine);
  int n = 0;
  for (TBlockObj* b : layer.Blocks) {
    TFigure* f = b->Figures[0];
    f->ModifySelection(mmRowStyle, 5);  // kept where it is not drawn
    f->addgroupId(++n);
    std::unique_ptr<TFigure> copy(f->duplicate());
    // Round 0 compares the fresh copy. Both figures then turn by the same amount, and round 1
    // shows whether a hidden difference in rotation state has moved them apart.
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(std::string(f->ClassName()) + " round " +
                   std::to_string(round));
      EXPECT_EQ(copy->Block, f->Block);
      EXPECT_EQ(copy->AngleToPoint, f->AngleToPoint);
      EXPECT_EQ(copy->RotatePoint, f->RotatePoint);
      EXPECT_EQ(copy->OriginalPoints, f->OriginalPoints);
      EXPECT_EQ(copy->ActualPoints, f->ActualPoints);
      EXPECT_EQ(copy->RowStyle, 5);
      // The text holds every other attribute, the class's own included.
      TStringList a, c;
      f->GetSourceText(a);
      copy->GetSourceText(c);
      EXPECT_EQ(LinesOf(c), LinesOf(a));
      // The same centre as in the block rotation above, made relative to the block, so this turn
      // adds to the existing one instead of starting from a new centre.
      f->rotate(300, TPoint(centre.X - b->BlockX, centre.Y - b->BlockY));
      copy->rotate(300, TPoint(centre.X - b->BlockX, centre.Y - b->BlockY));
    }
  }
}

// A value the drawing cannot hold is refused with a message of a readable
// length, however long the value.
TEST_F(FigureTextTest, ValuesOutOfRangeAreRefused) {
  // About ten million digits, so a message that quoted the whole value would fail the length check
  // below.
  const std::string huge(10 * 1024 * 1024, '7');
  const std::vector<std::string> line = {
      "      FigureBegin", "        FigType = TLine", "        PointCount = 2",
      "        ActualPoints = [1,0][0,0]", "      FigureEnd"};
  struct Case {
    std::string first;  // the block's first line
    std::string point;  // the figure's point line
  } cases[] = {
      // A block at the end of the 32-bit range: its line's first point
      // would lie past it.
      {"      BlockX = 2147483647", line[3]},
      {"      BlockX = " + huge, line[3]},
      {"      BlockY = -1073741824", line[3]},
      {"      BlockX = 0", "        ActualPoints = [1073741824,0][0,0]"},
  };
  // A try block rather than EXPECT_THROW, because the message is examined too. Failure output
  // shows only 40 characters of the line, as it may be the huge one.
  for (const Case& c : cases) {
    TextLines l({c.first, line[0], line[1], line[2], c.point, line[4]});
    try {
      TBlockObj::CreateFromSource(l, &layer);
      ADD_FAILURE() << c.first.substr(0, 40) << " was read";
    } catch (const EConvertError& e) {
      EXPECT_LT(e.Message().size(), 100u) << c.first.substr(0, 40);
    }
  }
  // A point that is no number reads as (0, 0), as before.
  TextLines text({"      BlockX = 1073741823", line[0], line[1], line[2],
                  "        ActualPoints = [1,0][" + huge + "x,0]", line[4]});
  TBlockObj* b = layer.addblockfromsource(text);
  ASSERT_NE(b, nullptr);
  // 1073741823, one below the refused 1073741824, is accepted. The unreadable second point became
  // (0, 0), so in layer coordinates it falls on the block's origin.
  EXPECT_EQ(b->Figures[0]->LayerPoint(2), TPoint(1073741823, 0));
}

// Geometry at the ends of the 32-bit range saturates instead of
// overflowing (a fault the sanitizer build stops at).
TEST_F(FigureTextTest, GeometryAtTheIntLimits) {
  const int big = 2147483647;
  // The negative end is -2147483647 and not the lowest int, so the negations of at below still
  // fit.
  for (TPoint at : {TPoint(big, big), TPoint(-big, -big)}) {
    auto* b = new TBlockObj(at.X, at.Y, &layer);
    b->Add(new TLine(1, 0, 0, 0, 1, 0, 0, rsBothSolid, b, dsNormal));
    b->Add(new TCircle(0, 0, big, 1, 0, 0, 0, 0, b, dsNormal));
    b->Add(new TArc(0, 0, big, 1, 1, -1, 1, 1, 0, 0, 0, 0, 2, b, dsNormal));
    b->Add(new TEllipse(0, 0, big, big, 0, 1, 0, 0, 0, 0, b, dsNormal));
    b->Add(new TVertex(-big, big, b, dsNormal));
    layer.Blocks.push_back(b);
    // These calls have no expectations: the test passes when each of them gets through the extreme
    // values without stopping the program.
    b->Draw(engine);
    b->Select();
    b->drawselectionpoints(engine);
    b->checkpoint(at.X, -at.Y);
    b->CheckifInArea(TRect(0, 0, big, big));
    b->Rotate(900, TPoint(-at.X, at.Y));
    b->mirror(TPoint(-big, 0), TPoint(-big, 1));
    b->scale(300, 300, TPoint(-at.X, -at.Y));
    b->move(big, big);
    // The copy is not added to the layer, so it is deleted at once.
    delete b->duplicate(big, -big);
    layer.reselect();
  }
  layer.groupSelection();
  layer.ungroupSelection();
  // The first two points are 4294967294 apart, a difference that does not fit in 32 bits.
  TPoint chain[] = {{big, 0}, {-big, 0}, {0, big}};
  layer.PolyLine(chain, 3, 1, 0, 0, rsBothLight);
  layer.Line(-big, -big, big, big, 1, 0, 0, rsBothSolid);
  layer.draw(engine);
}

}  // namespace
