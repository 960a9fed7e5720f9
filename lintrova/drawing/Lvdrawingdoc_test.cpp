// The drawing document: layers, undo, selection, creation, transforms and
// attributes.
#include "lintrova/drawing/Lvdrawingdoc.h"

#include <gtest/gtest.h>

#include <functional>

#include "lintrova/drawing/DrawingDocTestSupport.h"
#include "lintrova/drawing/Figures.h"
#include "lintrova/macro/ECompilerError.h"
#include "lintrova/macro/Intlists.h"

namespace {

// Each test works on a fresh drawing with its single base layer, and error reports land in a list
// it can inspect.
class DocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ShowDrawingError = [this](const std::string& t) { messages.push_back(t); };
  }
  void TearDown() override {
    // The handler from SetUp writes into this fixture's list, so it must be gone before the
    // fixture is.
    ShowDrawingError = [](const std::string&) {};
  }
  // A unit square line block at (x, y).
  void LineAt(int x, int y, int layer = 0, int len = 10) {
    // Going through Line means each call also renews the undo copy and leaves the new block
    // selected, and tests below count on both.
    doc.Line(layer, x, y, x + len, y, 1, 0, 0, 0);
  }
  // Works for the current layers and for the undo copy alike, since both are layer lists. The
  // index is not checked.
  size_t Blocks(const TLayerList& L, size_t i = 0) {
    return L[i]->Blocks.size();
  }
  TTestDoc doc;
  std::vector<std::string> messages;
};

TEST_F(DocTest, LayerListBasics) {
  EXPECT_EQ(doc.NewLayer("One"), 1);
  EXPECT_EQ(doc.GetLayerNbr("Base Layer"), 0);
  // Names are matched with their case, and -1 stands for no match.
  EXPECT_EQ(doc.GetLayerNbr("base layer"), -1);
  // Layer 0 is the base layer and cannot be deleted, so a drawing keeps at least one. The next
  // line tries the first number past the end.
  EXPECT_FALSE(doc.DeleteLayerWithNbr(0));
  EXPECT_FALSE(doc.DeleteLayerWithNbr(doc.GetLayerCount()));
  EXPECT_FALSE(doc.DeleteLayer("none"));
  EXPECT_EQ(doc.GetLayerCount(), 2);
  EXPECT_TRUE(doc.DeleteLayer("One"));
  EXPECT_EQ(doc.GetLayerCount(), 1);

  doc.setActiveLayer(3);
  EXPECT_EQ(messages, std::vector<std::string>{"Invalid Layer Number"});
  EXPECT_EQ(doc.ActiveLayer(), 0);
  // For a number outside the list the query answers with a blank record: empty name, not visible.
  TLayerInfo none = doc.GetLayerInfo(7);
  EXPECT_TRUE(none.Name.empty());
  EXPECT_FALSE(none.Visible);
}

TEST_F(DocTest, LayerStates) {
  for (const char* n : {"1", "2", "3"}) doc.NewLayer(n);
  doc.HideLayer(1);
  doc.FlueLayer(1);  // a hidden layer cannot be greyed
  EXPECT_EQ(doc.Layers[1]->State, lost);
  // Greys the other layers but leaves a hidden one hidden: 0 and 3 turn flue, 1 stays lost, and 2
  // keeps its state.
  doc.ExFlueLayer(2);
  EXPECT_EQ(doc.Layers[0]->State, flue);
  EXPECT_EQ(doc.Layers[1]->State, lost);
  EXPECT_EQ(doc.Layers[2]->State, seen);
  EXPECT_EQ(doc.Layers[3]->State, flue);
  // Layer 3 was flue and becomes seen again because it is the one to keep; of the others, only
  // layer 2 was seen and is now hidden.
  doc.ExHideLayer(3);
  EXPECT_EQ(doc.Layers[0]->State, flue);  // flue layers stay flue
  EXPECT_EQ(doc.Layers[2]->State, lost);
  EXPECT_EQ(doc.Layers[3]->State, seen);
  TLayerInfo info = doc.GetLayerInfo(0);
  // A flue layer still counts as visible; only lost makes Visible false.
  EXPECT_TRUE(info.Visible);
  EXPECT_TRUE(info.Flued);
  doc.ShowAllLayers();
  for (TLayer* l : doc.Layers) EXPECT_EQ(l->State, seen);
}

TEST_F(DocTest, MergeVisibleKeepsLostLayersAndOrder) {
  for (const char* n : {"1", "2", "3"}) doc.NewLayer(n);
  for (int i = 0; i < 4; ++i) LineAt(i * 100, 0, i);
  // The block pointers are kept so the checks can show that merging moves the blocks themselves
  // and does not copy them.
  TBlockObj* b2 = doc.Layers[2]->Blocks[0];
  TBlockObj* b3 = doc.Layers[3]->Blocks[0];
  doc.HideLayer(1);
  doc.FlueLayer(2);
  doc.MergeVisibleLayers();
  // Layers 2 and 3 join layer 0, the greyed one included, since only lost layers are left out.
  // Layer "1" moves up behind the base layer.
  ASSERT_EQ(doc.GetLayerCount(), 2);
  EXPECT_EQ(doc.Layers[1]->Name, "1");
  ASSERT_EQ(Blocks(doc.Layers), 3u);
  EXPECT_EQ(doc.Layers[0]->Blocks[1], b2);
  EXPECT_EQ(doc.Layers[0]->Blocks[2], b3);
  // A moved block must name its new layer, or it would refer to one that the merge removed.
  EXPECT_EQ(b3->Layer, doc.Layers[0]);

  doc.MergeAllLayers();
  EXPECT_EQ(doc.GetLayerCount(), 1);
  EXPECT_EQ(Blocks(doc.Layers), 4u);
}

// The active layer stays a layer of the list whatever shrinks it.
TEST_F(DocTest, ActiveLayerIsClampedAfterTheListShrinks) {
  // Each case leaves fewer than three layers while layer 2, the last of three, is active, so an
  // index that was not corrected would point past the end.
  struct Case {
    const char* name;
    std::function<void(TTestDoc&)> shrink;
  } cases[] = {
      {"delete below", [](TTestDoc& d) { d.DeleteLayerWithNbr(1); }},
      {"merge all", [](TTestDoc& d) { d.MergeAllLayers(); }},
      {"merge visible", [](TTestDoc& d) { d.MergeVisibleLayers(); }},
      {"undo", [](TTestDoc& d) { d.UnDo(); }},
      {"load",
       [](TTestDoc& d) {
         TStringList l;
         l.SetText("DocBegin\r\nDocEnd\r\n");
         d.LoadFromSource(l);
       }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTestDoc d;
    d.NewLayer("1");
    d.SaveState();  // the undo copy holds two layers
    d.NewLayer("2");
    d.setActiveLayer(2);
    c.shrink(d);
    EXPECT_LT(d.ActiveLayer(), d.GetLayerCount());
    // Drawing with the number is the real proof: Line returns false for a layer that does not
    // exist.
    EXPECT_TRUE(d.Line(d.ActiveLayer(), 0, 0, 10, 0, 1, 0, 0, 0));
  }
}

TEST_F(DocTest, UndoTogglesAndCoversCreation) {
  doc.Line(0, 0, 0, 100, 0, 1, 0, 0, 0);
  ASSERT_EQ(Blocks(doc.Layers), 1u);
  TBlockObj* b = doc.Layers[0]->Blocks[0];
  EXPECT_TRUE(b->Selected);
  EXPECT_EQ(b->BlockX, 0);
  // Points count from 1, so 2 is the end of the line. They are relative to the block, which starts
  // at 0 here.
  EXPECT_EQ(b->Figures[0]->GetOrig(2), TPoint(100, 0));
  EXPECT_TRUE(doc.HasSelection);
  doc.UnDo();
  EXPECT_EQ(Blocks(doc.Layers), 0u);
  // There is one undo level: a second call returns to the state before the first one.
  doc.UnDo();
  EXPECT_EQ(Blocks(doc.Layers), 1u);
  // Undo of the removal gives the block back with its handles.
  doc.RemoveSelection();
  EXPECT_EQ(Blocks(doc.Layers), 0u);
  doc.UnDo();
  ASSERT_EQ(Blocks(doc.Layers), 1u);
  // A line has a handle at each end. The restored layer needs its handle list as well as its
  // blocks, or the hit test at (100, 0) would find nothing.
  EXPECT_EQ(doc.Layers[0]->ModPoints.size(), 2u);
  EXPECT_NE(doc.HitTestModPoint(100, 0), nullptr);
}

// Every changing operation can be undone, and a second UnDo redoes it.
TEST_F(DocTest, UndoAndRedoOfEveryChangingOperation) {
  using Op = std::function<void(TTestDoc&)>;
  // The lines for InsertBlock hold the inside of a block without its begin and end. One operation
  // below captures the list by reference, so it has to outlive the table.
  TStringList block;
  block.SetText(
      "      BlockX = 1\r\n      FigureBegin\r\n        FigType = TVertex\r\n"
      "        PointCount = 1\r\n      FigureEnd\r\n");
  // Operations run on the drawing built in the loop, with two selected blocks on layer 0 and one
  // on layer 1. A new entry must change its text, or the comparison with the earlier text fails.
  const std::pair<const char*, Op> ops[] = {
      {"NewLayer", [](TTestDoc& d) { d.NewLayer("x"); }},
      {"DeleteLayer", [](TTestDoc& d) { d.DeleteLayer("Second"); }},
      {"HideLayer", [](TTestDoc& d) { d.HideLayer(1); }},
      {"FlueLayer", [](TTestDoc& d) { d.FlueLayer(0); }},
      {"ExHideLayer", [](TTestDoc& d) { d.ExHideLayer(1); }},
      {"MergeAllLayers", [](TTestDoc& d) { d.MergeAllLayers(); }},
      {"MergeVisibleLayers", [](TTestDoc& d) { d.MergeVisibleLayers(); }},
      {"Clear", [](TTestDoc& d) { d.Clear(0); }},
      {"MoveSelection", [](TTestDoc& d) { d.MoveSelection(5, 7); }},
      {"RemoveSelection", [](TTestDoc& d) { d.RemoveSelection(); }},
      {"GroupSelection", [](TTestDoc& d) { d.GroupSelection(); }},
      {"OrderSelection",
       [](TTestDoc& d) {
         // If both blocks of the layer stayed selected there would be nothing for them to pass,
         // and the order would not change.
         d.Layers[0]->Blocks[1]->Deselect();
         d.OrderSelection(osFront);
       }},
      {"ModifySelection",
       [](TTestDoc& d) { d.ModifySelection(mmPenColor, 0xFF); }},
      {"InvertArcs", [](TTestDoc& d) { d.InvertArcsOfSelection(); }},
      {"ArcStyle", [](TTestDoc& d) { d.ArrangeArcStyleOfSelection(1); }},
      {"AlignSelection",
       [](TTestDoc& d) { d.AlignSelection(0, haTop, vaLeft); }},
      {"InsertBlock", [&](TTestDoc& d) { d.InsertBlock(1, block, 3, 4); }},
      {"Circle", [](TTestDoc& d) { d.Circle(1, 0, 0, 9, 1, 0, 0, 0, 0); }},
      {"Mirror",
       [](TTestDoc& d) {
         d.MirrorSelection(0, {0, 0}, {0, 10}, false);
       }},
      {"Rotate",
       [](TTestDoc& d) {
         d.RotateSelection(0, 450, {3, 3});
       }},
      {"Scale",
       [](TTestDoc& d) {
         d.ScaleSelection(0, 200, 50, {0, 0});
       }},
      {"Duplicate", [](TTestDoc& d) { d.DuplicateSelection(9, 9); }},
      {"ArrayRect", [](TTestDoc& d) { d.ArrayRectSelection(0, 10, 10, 2, 2); }},
      {"ArrayPolar",
       [](TTestDoc& d) {
         d.ArrayPolarSelection(0, {0, 0}, 1200);
       }},
      {"Cut", [](TTestDoc& d) { d.CutToClipBoard(); }},
      {"Paste",
       [](TTestDoc& d) {
         // Fills the clipboard first, so the paste does not depend on what another test left
         // there.
         d.CopyToClipBoard();
         d.PasteFromClipBoard(1);
       }},
  };
  auto text = [](TTestDoc& d) {
    TStringList l;
    d.GetSourceText(l);
    return l.Text();
  };
  for (auto& [name, op] : ops) {
    SCOPED_TRACE(name);
    TTestDoc d;
    d.NewLayer("Second");
    d.Line(0, 0, 0, 100, 50, 1, 0, 0, 0);
    d.Arc(0, 200, 0, 50, 250, 0, 200, 50, 1, 0, 0, 0, 0, 0);
    d.Vertex(1, 10, 10);
    // A rotation state the undo copy must keep: its text shows it.
    d.RotateSelection(0, 300, {0, 0});
    d.SaveState();
    const std::string before = text(d);
    op(d);
    const std::string after = text(d);
    // An operation that did nothing would pass the undo checks below without proving anything.
    EXPECT_NE(after, before);
    d.UnDo();
    EXPECT_EQ(text(d), before);
    d.UnDo();
    EXPECT_EQ(text(d), after);
  }
}

// SelectedFigures must never name a freed figure, even when no paint
// follows (a hidden control).
TEST_F(DocTest, SelectedFiguresRebuiltWithoutPainting) {
  // Stands for a hidden control: without painting, the list has to be rebuilt by the operations
  // themselves.
  doc.Paints = false;
  // Builds the expected list afresh from the layers that are not lost and compares pointers in
  // order, so a leftover pointer or a missing figure fails.
  auto same = [&] {
    std::vector<TFigure*> expect;
    for (TLayer* l : doc.Layers)
      if (l->State != lost) l->collectSelectedFigures(&expect);
    return doc.SelectedFigures == expect;
  };
  LineAt(0, 0);
  LineAt(50, 0);
  EXPECT_EQ(doc.SelectedFigures.size(), 2u);
  doc.RemoveSelection();
  EXPECT_TRUE(same());
  doc.UnDo();
  EXPECT_TRUE(same());
  // Undo replaces the blocks, so the two entries must refer to the restored figures and not to the
  // removed ones.
  EXPECT_EQ(doc.SelectedFigures.size(), 2u);
  doc.GroupSelection();
  EXPECT_TRUE(same());
  doc.Clear(0);
  EXPECT_TRUE(same());
  // Brings back the cleared blocks, so that the text loaded next holds figures and the empty list
  // afterwards comes from loading.
  doc.UnDo();
  TStringList src;
  doc.GetSourceText(src);
  doc.LoadFromSource(src);
  EXPECT_TRUE(doc.SelectedFigures.empty());
  // With no figure selected the getter falls back to the default width.
  EXPECT_EQ(doc.GetSlcPenWidth(), doc.DefaultPenWidth);
}

TEST_F(DocTest, SelectByPointAndArea) {
  LineAt(0, 0);
  LineAt(0, 100);
  LineAt(0, 200);
  // The lines were selected as they were drawn, so the clicks below need a clean start.
  doc.DeselectAll(0);
  EXPECT_TRUE(doc.SelectByPoint(0, 5, 0, false));
  EXPECT_TRUE(doc.Layers[0]->Blocks[0]->Picked);
  // The last argument true extends the selection instead of replacing it. The second line joins
  // without being marked as picked, which a plain click does.
  EXPECT_TRUE(doc.SelectByPoint(0, 5, 100, true));
  EXPECT_FALSE(doc.Layers[0]->Blocks[1]->Picked);
  // A click on a selected block keeps the whole selection.
  EXPECT_TRUE(doc.SelectByPoint(0, 5, 100, false));
  EXPECT_TRUE(doc.Layers[0]->Blocks[0]->Selected);
  // A click on an unselected block replaces it.
  EXPECT_TRUE(doc.SelectByPoint(0, 5, 200, false));
  EXPECT_FALSE(doc.Layers[0]->Blocks[0]->Selected);
  EXPECT_TRUE(doc.Layers[0]->Blocks[2]->Picked);
  // Empty space clears it.
  EXPECT_FALSE(doc.SelectByPoint(0, 500, 500, false));
  EXPECT_FALSE(doc.HasSelection);
  EXPECT_FALSE(doc.Layers[0]->Blocks[2]->Selected);

  // Drawing y grows upwards, so the area has its top at 150 and its bottom at -1. The lines at 0
  // and 100 lie inside, the one at 200 does not.
  EXPECT_TRUE(doc.SelectWithInArea(0, TRect(-1, 150, 20, -1), false));
  EXPECT_TRUE(doc.Layers[0]->Blocks[0]->Selected);
  EXPECT_TRUE(doc.Layers[0]->Blocks[1]->Selected);
  EXPECT_FALSE(doc.Layers[0]->Blocks[2]->Selected);
  EXPECT_FALSE(doc.SelectWithInArea(5, TRect(-1, 150, 20, -1), false));
}

TEST_F(DocTest, AlignAndDistribute) {
  // Three rectangles of height 10 at different heights and x positions.
  doc.Rectangle(0, 0, 0, 10, 10, 1, 0, 0, 0, 0);
  doc.Rectangle(0, 100, 50, 110, 60, 1, 0, 0, 0, 0);
  doc.Rectangle(0, 300, 20, 310, 30, 1, 0, 0, 0, 0);
  // Looks the block up by index on each call, so it stays usable after an undo has replaced the
  // blocks.
  auto top = [&](int i) { return doc.Layers[0]->Blocks[i]->GetBounds().Top; };
  doc.AlignSelection(0, haTop, vaNoChange);
  EXPECT_EQ(top(1), top(0));
  EXPECT_EQ(top(2), top(0));
  doc.UnDo();

  // Horizontally: centres 5, 105, 305; the middle one goes to 155.
  doc.SelectAll(0);
  doc.AlignSelection(0, haDistHorz, vaNoChange);
  // BlockX is the left edge: the middle centre of 155 less half the width of 10 gives 150.
  EXPECT_EQ(doc.Layers[0]->Blocks[1]->BlockX, 150);
  EXPECT_EQ(doc.Layers[0]->Blocks[2]->BlockX, 300);

  // Two blocks: distribution moves nothing, the snapshot is still taken.
  doc.Layers[0]->Blocks[2]->Deselect();
  doc.AlignSelection(0, haDistHorz, vaNoChange);
  EXPECT_EQ(doc.Layers[0]->Blocks[1]->BlockX, 150);
  // The earlier snapshot, taken before the distribution, held this block at 100. Finding 150 shows
  // that a new one was made.
  EXPECT_EQ(doc.UndoLayers[0]->Blocks[1]->BlockX, 150);
}

TEST_F(DocTest, InsertBlockPlacesItWhereAsked) {
  TStringList lines;
  lines.SetText(
      "      BlockX = 10\r\n      BlockY = 20\r\n      FigCount = 1\r\n"
      "      FigureBegin\r\n        FigType = TVertex\r\n"
      "        PointCount = 1\r\n        OriginalPoints = [0,0]\r\n"
      "        ActualPoints = [0,0]\r\n      FigureEnd\r\n");
  // The position asked for replaces the BlockX 10 and BlockY 20 of the text.
  doc.InsertBlock(0, lines, 500, 700);
  ASSERT_EQ(Blocks(doc.Layers), 1u);
  TBlockObj* b = doc.Layers[0]->Blocks[0];
  EXPECT_EQ(b->BlockX, 500);
  EXPECT_EQ(b->BlockY, 700);
  // An inserted block arrives unselected, unlike one that was drawn or pasted.
  EXPECT_FALSE(b->Selected);
  EXPECT_TRUE(doc.HasSelection);
}

TEST_F(DocTest, CreationChecksTheLayerFirst) {
  LineAt(0, 0);
  // The layer count is itself the first invalid number, and -1 covers the other end.
  EXPECT_FALSE(doc.Line(doc.GetLayerCount(), 0, 0, 1, 1, 1, 0, 0, 0));
  EXPECT_FALSE(doc.Vertex(-1, 0, 0));
  EXPECT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "Invalid Layer Number");
  // No snapshot: the undo copy is still the empty drawing.
  EXPECT_EQ(Blocks(doc.UndoLayers), 0u);

  TPoint pts[] = {{0, 0}, {10, 0}, {10, 10}};
  TFont font;
  EXPECT_TRUE(doc.PolyLine(0, pts, 3, 1, 0, 0, 0));
  EXPECT_TRUE(doc.Polygon(0, pts, 3, 1, 0, 0, 0, 0));
  EXPECT_TRUE(doc.Ellipse(0, 0, 0, 50, 20, 0, 1, 0, 0, 0, 0));
  EXPECT_TRUE(doc.Ellipse3P(0, 0, 0, 50, 0, 0, 20, 1, 0, 0, 0, 0));
  EXPECT_TRUE(doc.Circle(0, 0, 0, 30, 1, 0, 0, 0, 0));
  EXPECT_TRUE(doc.Arc(0, 0, 0, 30, 30, 0, 0, 30, 1, 0, 0, 0, 0, 0));
  EXPECT_TRUE(doc.Bezier(0, 0, 0, 10, 10, 20, 10, 30, 0, 1, 0, 0));
  EXPECT_TRUE(doc.TextOut(0, 0, 0, 9, "Hi", font));
  EXPECT_EQ(Blocks(doc.Layers), 9u);
  // One line and eight further figures make nine blocks. The undo copy is one step behind because
  // each call takes its snapshot before it adds its block.
  EXPECT_EQ(Blocks(doc.UndoLayers), 8u);
}

TEST_F(DocTest, RectangularArray) {
  doc.Vertex(0, 0, 0);
  // Steps of 100 across and 50 up, three columns and two rows. The source is the first of the six
  // places, so five copies are made.
  doc.ArrayRectSelection(0, 100, 50, 3, 2);
  std::vector<TPoint> at;
  for (TBlockObj* b : doc.Layers[0]->Blocks) {
    at.emplace_back(b->BlockX, b->BlockY);
    if (b != doc.Layers[0]->Blocks[0]) {
      EXPECT_FALSE(b->Selected);
    }
  }
  // The order is fixed as well: a row is filled from left to right before the next one starts.
  EXPECT_EQ(at,
            (std::vector<TPoint>{
                {0, 0}, {100, 0}, {200, 0}, {0, 50}, {100, 50}, {200, 50}}));
}

TEST_F(DocTest, PolarArray) {
  doc.Vertex(0, 100, 0);
  // Angles are in tenths of a degree: a step of 900 fits four times into 3600, which gives the
  // source and three copies.
  doc.ArrayPolarSelection(0, TPoint(0, 0), 900);
  std::vector<TPoint> at;
  for (TBlockObj* b : doc.Layers[0]->Blocks)
    at.push_back(b->Figures[0]->LayerPoint(1));
  // Clockwise quarter turns about the origin.
  EXPECT_EQ(at,
            (std::vector<TPoint>{{100, 0}, {0, -100}, {-100, 0}, {0, 100}}));

  // Steps outside 1..3600 do nothing, not even a snapshot.
  doc.SaveState();
  for (int step : {0, -5, 3601}) {
    doc.ArrayPolarSelection(0, TPoint(0, 0), step);
    EXPECT_EQ(Blocks(doc.Layers), 4u);
  }
  // Moves the block from 100 to 101 without a snapshot. Had the refused call below taken one, the
  // undo copy would show 101.
  doc.Layers[0]->Blocks[0]->move(1, 0);
  doc.ArrayPolarSelection(0, TPoint(0, 0), 0);
  EXPECT_EQ(doc.UndoLayers[0]->Blocks[0]->BlockX, 100);
  // 3600: one turn, no copy.
  doc.ArrayPolarSelection(0, TPoint(0, 0), 3600);
  EXPECT_EQ(Blocks(doc.Layers), 4u);
}

TEST_F(DocTest, TransformsAndSelectionRect) {
  EXPECT_EQ(doc.GetSelectionRect(0), TRect());
  doc.Line(0, 0, 0, 100, 0, 1, 0, 0, 0);
  EXPECT_EQ(doc.GetSelectionRect(0), TRect(0, 0, 100, 0));
  EXPECT_EQ(doc.GetSelectionRect(4), TRect());
  doc.RotateSelection(0, 900, TPoint(0, 0));
  // A turn of 900 is 90 degrees clockwise and takes (100,0) to (0,-100). With y upwards the top is
  // 0 and the bottom -100.
  EXPECT_EQ(doc.GetSelectionRect(0), TRect(0, 0, 0, -100));
  // Factors are percentages, so 50 halves the length from 100 to 50.
  doc.ScaleSelection(0, 50, 50, TPoint(0, 0));
  EXPECT_EQ(doc.GetSelectionRect(0), TRect(0, 0, 0, -50));
  // The two points lie on the x axis, so y changes sign and the line now runs up to 50. The true
  // asks for a mirrored copy.
  doc.MirrorSelection(0, TPoint(-10, 0), TPoint(10, 0), true);
  ASSERT_EQ(Blocks(doc.Layers), 2u);
  EXPECT_EQ(doc.GetSelectionRect(0), TRect(0, 50, 0, 0));
  EXPECT_FALSE(doc.Layers[0]->Blocks[0]->Selected);  // the source stays

  doc.DuplicateSelection(20, 0);
  ASSERT_EQ(Blocks(doc.Layers), 3u);
  // The selection passes from the source to the copy, so the rectangle checked next covers only
  // the shifted line.
  EXPECT_FALSE(doc.Layers[0]->Blocks[1]->Selected);
  EXPECT_EQ(doc.GetSelectionRect(0), TRect(20, 50, 20, 0));

  doc.DeselectAll(0);
  doc.DuplicateSelection(0, 0);
  EXPECT_EQ(Blocks(doc.Layers), 3u);
  // Nothing was selected and nothing was copied, yet a snapshot was taken: the undo copy had two
  // blocks before this call and has three after it.
  EXPECT_EQ(Blocks(doc.UndoLayers), 3u);
}

TEST_F(DocTest, SharedAttributesAndDefaults) {
  EXPECT_EQ(doc.GetSlcPenColor(), doc.DefaultPenColor);
  doc.Line(0, 0, 0, 10, 0, 1, 0, 255, 0);
  doc.Rectangle(0, 0, 0, 10, 10, 1, 0, 255, bsSolid, 0xFF);
  EXPECT_EQ(doc.GetSlcPenColor(), 255);
  EXPECT_EQ(doc.GetSlcBrushColor(), 0xFF);  // the line carries none
  doc.setPenColor(0);
  EXPECT_EQ(doc.GetSlcPenColor(), 0);
  // Writing to the figure directly bypasses the document, so the list of selected figures is
  // rebuilt by hand.
  doc.Layers[0]->Blocks[0]->Figures[0]->Color = 255;
  doc.RebuildSelectedFigures();
  // One figure has 255 and the other 0; -1 reports that the selection shares no single colour.
  EXPECT_EQ(doc.GetSlcPenColor(), -1);

  TFont f;
  doc.TextOut(0, 0, 0, 0, "a", f);
  EXPECT_NE(doc.GetSlcFont(), nullptr);
  // A single selected text gives its own font, not the document's default.
  EXPECT_NE(doc.GetSlcFont(), &doc.Font);
  doc.TextOut(0, 0, 0, 0, "b", f);
  doc.SelectAll(0);
  // Two texts give null even though both were made from the same font, so callers must expect a
  // null pointer while texts are selected.
  EXPECT_EQ(doc.GetSlcFont(), nullptr);
  doc.DeselectAll(0);
  EXPECT_EQ(doc.GetSlcFont(), &doc.Font);

  // Nothing selected: no figure changes, no snapshot.
  doc.SaveState();
  doc.setPenWidth(7);
  EXPECT_EQ(doc.DefaultPenWidth, 7);
  // The new width reaches only the default; the figure keeps the 1 it was drawn with.
  EXPECT_EQ(doc.Layers[0]->Blocks[0]->Figures[0]->Width, 1);
  EXPECT_EQ(doc.GetSlcPenWidth(), 7);
}

TEST_F(DocTest, PrintConversionsIgnoreTheViewScale) {
  doc.PrintDpm = 300 / 25.4L;  // 300 dpi
  int d = 100;                 // 10 mm
  // Converts in place: 100 units are 10 mm, and at 11.811 pixels a millimetre that makes 118.11,
  // cut to 118.
  doc.prConvertDim(d);
  EXPECT_EQ(d, 118);  // 118.11 pixels
  int x = 0, y = 0;   // bottom-left of a 1000-high page lands at the foot
  doc.prConvertXY(x, y);
  EXPECT_EQ(x, 0);
  // y is turned over against the page height: 1000 - 0 units are 100 mm, or 1181 pixels.
  EXPECT_EQ(y, 1181);
  doc.Props[dpViewScale] = 400;
  x = 100, y = 1000;
  // At a view scale of 400 the width is still 118, and the top edge at 1000 maps to 0.
  doc.prConvertXY(x, y);
  EXPECT_EQ(x, 118);
  EXPECT_EQ(y, 0);
}

TEST(DocMacro, RunMacroCompilesAndRunsTheLines) {
  // The macro tables must exist before a macro is compiled. The inner block ends the document's
  // life before they are taken down again.
  IntlistsInitialize();
  {
    TTestDoc d;
    TStringList lines;
    lines.SetText("begin Result := 2 * 21; end.");
    d.RunMacro(&lines);
    // The macro's Result is left in the shared InternalVariables, where it can be read after the
    // run.
    EXPECT_EQ(InternalVariables->Result.AsInteger(), 42);
    // The assignment has no expression, so compiling fails and the error reaches the caller.
    lines.SetText("begin Result := ; end.");
    EXPECT_THROW(d.RunMacro(&lines), ECompilerError);
  }
  IntlistsFinalize();
}

// Output of the document on a recording surface: print and export scale.
TEST(DocOutput, DrawsAtTheTargetResolutionAndLeavesTheViewsEngineAlone) {
  TTestDoc d;
  d.View.Scale = 3;                     // the view's zoom plays no part
  d.Line(0, 0, 0, 100, 0, 1, 0, 0, 0);  // 10 mm
  d.NewLayer("hidden");
  // Only its hidden layer keeps this line from being drawn; the single operation counted below
  // shows it was skipped.
  d.Line(1, 0, 500, 100, 500, 1, 0, 0, 0);
  d.HideLayer(1);
  TRecordingSurface out;
  // Drawing the lines may have painted on the view's surface, so its record is emptied to show
  // only what the output call does.
  d.Surface->Ops.clear();
  d.DrawForOutput(&out, 300 / 25.4L);
  EXPECT_TRUE(d.Surface->Ops.empty());  // nothing went to the view
  ASSERT_EQ(out.Ops.size(), 1u);
  // y flipped against the 1000-unit page: 100 mm at 11.81 pixels a mm.
  EXPECT_EQ(out.Ops[0].Points[0], TPoint(0, 1181));
  // The 10 mm line ends at 118 pixels; had the view's scale of 3 been applied, it would be three
  // times as long.
  EXPECT_EQ(out.Ops[0].Points[1], TPoint(118, 1181));
  EXPECT_EQ(d.DrawEngine().Canvas, d.Surface);
  int x = 1, y = 0;
  d.DrawEngine().ConvertXY(x, y);
  // The view's engine still multiplies by its own scale of 3, so the output resolution did not
  // stay behind in it.
  EXPECT_EQ(x, 3);
}

}  // namespace
