// Blocks and layers: selection, handles, grouping, order and copies.
#include <gtest/gtest.h>

#include <fstream>

#include "lintrova/drawing/DrawTestSupport.h"
#include "lintrova/drawing/Figures.h"
#include "lintrova/drawing/RecordingSurface.h"
#include "lintrova/drawing/TLayer.h"

namespace {

// Gives each test a fresh layer with an engine and a view, and collects error messages in a vector
// instead of showing them.
class LayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.Install(engine);
    layer.Engine = &engine;
    ShowDrawingError = [this](const std::string& t) { messages.push_back(t); };
  }
  void TearDown() override {
    // The handler from SetUp captures this, which is gone after the test, so the global must not
    // keep it.
    ShowDrawingError = [](const std::string&) {};
  }
  TTestView view;  // one pixel a unit
  // Declared before layer so that it is destroyed after it; the layer keeps a plain pointer to the
  // engine.
  TLVDrawEngine engine;
  TLayer layer{"Base Layer"};
  std::vector<std::string> messages;
};

TEST_F(LayerTest, SelectionHandlesAndBounds) {
  TBlockObj* line = layer.Line(0, 0, 100, 50, 1, 0, 0, 0);
  EXPECT_TRUE(line->Selected);
  EXPECT_EQ(line->ModPoints.size(), 2u);
  // Selecting a selected block again must not register a second set of handles.
  line->Select();
  EXPECT_EQ(layer.ModPoints.size(), 2u);

  TBlockObj* circle = layer.Circle(0, 0, 50, 1, 0, 0, 0, 0);
  circle->move(100, 200);
  // The order is left, top, right, bottom with Y growing upwards: centre (100, 200) and radius 50
  // give a top of 250 and a bottom of 150.
  EXPECT_EQ(circle->GetBounds(), TRect(50, 250, 150, 150));
  EXPECT_TRUE(circle->CheckifInArea(TRect(50, 150, 150, 250)));
  // The same area with its corners exchanged must give the same answer.
  EXPECT_TRUE(circle->CheckifInArea(TRect(150, 250, 50, 150)));
  // The left edge at 51 cuts off one unit of the circle, and a block has to lie wholly inside to
  // count.
  EXPECT_FALSE(circle->CheckifInArea(TRect(51, 150, 150, 250)));

  layer.deselectall();
  EXPECT_TRUE(layer.ModPoints.empty());
  layer.Line(0, 300, 10, 300, 1, 0, 0, 0);
  layer.selectall();
  layer.groupSelection();
  // Grouping leaves the new block without handles, so they are built here before being counted.
  layer.reselect();
  ASSERT_EQ(layer.Blocks.size(), 1u);
  TBlockObj* group = layer.Blocks[0];
  ASSERT_EQ(group->ModPoints.size(), 8u);
  // Clockwise from the top-left of the common bounds (0..150, 0..300).
  EXPECT_EQ(group->ModPoints[0]->X, 0);
  EXPECT_EQ(group->ModPoints[0]->Y, 300);
  EXPECT_EQ(group->ModPoints[3]->X, 150);
  EXPECT_EQ(group->ModPoints[3]->Y, 150);
  EXPECT_EQ(group->ModPoints[6]->Y, 0);
  EXPECT_EQ(group->ModPoints[0]->ModPointType, ptGroupPoint);

  // 3 pixels of tolerance, one unit a pixel.
  EXPECT_EQ(layer.HitTestModPoint(3, 297), group->ModPoints[0]);
  EXPECT_EQ(layer.HitTestModPoint(4, 300), nullptr);
}

TEST_F(LayerTest, DuplicateKeepsRelativePoints) {
  TBlockObj* b = layer.Rectangle(0, 0, 20, -10, 1, 0, 0, 0, 0);
  // The offset goes into the block's position only. The figure's points are relative to it and
  // stay equal, while RotatePoint is in layer coordinates and moves along to (10, 0).
  TBlockObj* d = b->duplicate(10, 0);
  EXPECT_EQ(d->BlockX, 10);
  EXPECT_EQ(d->BlockY, 0);
  EXPECT_FALSE(d->Selected);
  EXPECT_EQ(d->Figures[0]->ActualPoints, b->Figures[0]->ActualPoints);
  EXPECT_EQ(d->Figures[0]->Block, d);
  EXPECT_EQ(d->Figures[0]->RotatePoint, TPoint(10, 0));
  // The copy was never put into layer.Blocks, so the test has to free it.
  delete d;

  TLayer* copy = layer.Duplicate();
  ASSERT_EQ(copy->Blocks.size(), 1u);
  EXPECT_TRUE(copy->Blocks[0]->Selected);
  EXPECT_TRUE(copy->Blocks[0]->ModPoints.empty());
  copy->reselect();
  EXPECT_EQ(copy->ModPoints.size(), 8u);
  delete copy;
  // The copy had its own chain, so deleting it leaves the 8 handles of the source layer.
  EXPECT_EQ(layer.ModPoints.size(), 8u);
}

TEST_F(LayerTest, GroupAndUngroup) {
  layer.Line(0, 0, 10, 0, 1, 0, 0, 0);
  layer.Vertex(50, 50);
  layer.Circle(100, 100, 5, 1, 0, 0, 0, 0);
  layer.groupSelection();
  ASSERT_EQ(layer.Blocks.size(), 1u);
  TBlockObj* g = layer.Blocks[0];
  ASSERT_EQ(g->Figures.size(), 3u);
  EXPECT_EQ(g->Figures[0]->GroupIDs, "0001");
  EXPECT_EQ(g->Figures[1]->GroupIDs, "0002");
  EXPECT_EQ(g->Figures[2]->GroupIDs, "0003");
  EXPECT_EQ(g->Figures[2]->getP1(), TPoint(100, 100));  // re-based on (0,0)

  // A group of the group with another block; one ungroup restores the
  // inner group as one block.
  layer.Line(500, 500, 510, 500, 1, 0, 0, 0);
  // The group was made by flag and the line by Add, so both end up selected; the group comes first
  // in the list and gets number 1.
  layer.selectall();
  layer.groupSelection();
  ASSERT_EQ(layer.Blocks.size(), 1u);
  // The last ids are 0001 for the three inner figures and 0002 for the line, which gives two
  // blocks. The inner ids 0001 to 0003 come back to the end of their strings.
  layer.ungroupSelection();
  ASSERT_EQ(layer.Blocks.size(), 2u);
  EXPECT_EQ(layer.Blocks[0]->Figures.size(), 3u);
  EXPECT_EQ(layer.Blocks[1]->Figures.size(), 1u);
  EXPECT_EQ(layer.Blocks[1]->BlockX, 500);

  // Both pieces were left selected, and ungrouping needs exactly one selected block.
  layer.Blocks[1]->Deselect();
  layer.ungroupSelection();
  ASSERT_EQ(layer.Blocks.size(), 4u);
  std::vector<TPoint> at;
  for (TBlockObj* b : layer.Blocks) at.emplace_back(b->BlockX, b->BlockY);
  // The line at (500, 500) comes first because the new blocks are appended after the ones that
  // stay.
  EXPECT_EQ(at,
            (std::vector<TPoint>{{500, 500}, {0, 0}, {50, 50}, {100, 100}}));
  for (TBlockObj* b : layer.Blocks)
    EXPECT_EQ(b->Figures[0]->getP1(), TPoint(0, 0));
  EXPECT_EQ(layer.Blocks[3]->Figures[0]->GroupIDs, "");
}

// Each level takes four digits at the end of the string, so the last four are the current id.
TEST_F(LayerTest, GroupIds) {
  TVertex v(0, 0, nullptr, dsNormal);
  v.addgroupId(7);
  v.addgroupId(12);
  EXPECT_EQ(v.GroupIDs, "00070012");
  EXPECT_EQ(v.curGroupId(), "0012");
  v.delgroupId();
  EXPECT_EQ(v.GroupIDs, "0007");
  // A number too large for four digits is held at 9999, which keeps the width fixed.
  v.addgroupId(123456);
  EXPECT_EQ(v.curGroupId(), "9999");
  v.delgroupId();
  v.delgroupId();
  // Two levels were left, so this third removal meets an empty string and must leave it empty.
  v.delgroupId();
  EXPECT_EQ(v.curGroupId(), "");
}

// The vertices are known by BlockX / 10, and each step starts from the order the previous one
// left.
TEST_F(LayerTest, Order) {
  for (int i = 0; i < 4; ++i) layer.Vertex(i * 10, 0);
  auto order = [&] {
    std::vector<int> xs;
    for (TBlockObj* b : layer.Blocks) xs.push_back(b->BlockX / 10);
    return xs;
  };
  auto selectOnly = [&](std::initializer_list<int> which) {
    layer.deselectall();
    for (TBlockObj* b : layer.Blocks)
      for (int w : which)
        if (b->BlockX == w * 10) b->Select();
  };
  // The lowest block cannot go further back, so the order stays; the next case checks the same for
  // the top block going forward.
  selectOnly({0});
  layer.orderSelection(osBward);
  EXPECT_EQ(order(), (std::vector<int>{0, 1, 2, 3}));
  selectOnly({3});
  layer.orderSelection(osFWard);
  EXPECT_EQ(order(), (std::vector<int>{0, 1, 2, 3}));
  selectOnly({0, 2});
  layer.orderSelection(osFront);
  EXPECT_EQ(order(), (std::vector<int>{1, 3, 0, 2}));
  selectOnly({0, 2});
  layer.orderSelection(osBack);
  EXPECT_EQ(order(), (std::vector<int>{0, 2, 1, 3}));
  // The order is 0 2 1 3 at this point, so one step back for block 1 restores 0 1 2 3.
  selectOnly({1});
  layer.orderSelection(osBward);
  EXPECT_EQ(order(), (std::vector<int>{0, 1, 2, 3}));
  // Two neighbours move together past block 3, each by one place.
  selectOnly({1, 2});
  layer.orderSelection(osFWard);
  EXPECT_EQ(order(), (std::vector<int>{0, 3, 1, 2}));
}

TEST_F(LayerTest, PickingByPointAndArea) {
  TBlockObj* lower = layer.Rectangle(0, 0, 100, -100, 1, 0, 0, 0, 0);
  // The rectangles overlap from 50 to 100 across and from -50 to -100 down, so (75, -75) lies in
  // both and the later one must win.
  TBlockObj* upper = layer.Rectangle(50, -50, 150, -150, 1, 0, 0, 0, 0);
  layer.draw(engine);
  layer.deselectall();
  EXPECT_EQ(layer.checkbypoint(75, -75), 1);
  EXPECT_TRUE(layer.selectbypoint(75, -75, 0, false));
  EXPECT_TRUE(upper->Selected && upper->Picked);
  EXPECT_FALSE(lower->Selected);
  EXPECT_EQ(layer.checkbypoint(75, -75), 2);
  EXPECT_EQ(layer.checkbypoint(500, 500), 0);
  EXPECT_FALSE(layer.selectbypoint(500, 500, 0, false));

  layer.deselectall();
  // The area encloses the lower rectangle and only part of the upper one. With Add true the block
  // is selected but not marked as picked.
  EXPECT_TRUE(layer.selectwithinArea(TRect(-1, 1, 101, -101), true));
  EXPECT_TRUE(lower->Selected);
  EXPECT_FALSE(lower->Picked);
  EXPECT_FALSE(upper->Selected);

  layer.remSelection();
  EXPECT_EQ(layer.Blocks, std::vector<TBlockObj*>{upper});
}

TEST_F(LayerTest, BlockFiles) {
  // A file left by an earlier run would make the check below fail.
  std::remove("none.lvb");
  layer.BlockSelection("none.lvb");
  EXPECT_FALSE(std::ifstream("none.lvb").good());
  EXPECT_TRUE(messages.empty());

  layer.Line(0, 0, 10, 0, 1, 0, 0, 0);
  layer.Circle(5, 5, 5, 1, 0, 0, 0, 0);
  // New primitives are selected when added, so two separate blocks are selected here and only the
  // message is expected.
  layer.BlockSelection("two.lvb");
  EXPECT_EQ(messages,
            std::vector<std::string>{"UnGrouped figures can not form a block"});

  // With the line deselected the circle is the only selected block, and its text can be saved.
  layer.Blocks[0]->Deselect();
  layer.BlockSelection("one.lvb");
  TStringList lines;
  lines.LoadFromFile("one.lvb");
  ASSERT_GE(lines.Count(), 4);
  EXPECT_EQ(lines[0], "      BlockX = 5");
  TBlockObj* back = layer.addblockfromsource(lines);
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->Figures[0]->ClassName(), "TCircle");
  EXPECT_EQ(static_cast<TCircle*>(back->Figures[0])->Radius, 5);
}

TEST_F(LayerTest, FluedLayersDrawSilverAndChainsHaveNoLimit) {
  std::vector<TPoint> many;
  for (int i = 0; i < 12000; ++i) many.emplace_back(i, i % 2);
  TRecordingSurface surface;
  engine.SetCanvas(&surface);
  layer.Polygon(many.data(), 12000, 1, 0, 0x0000FF, 0, 0x00FF00);
  // Drawn once while the layer is still seen, so the flued drawing below comes second on the same
  // surface.
  layer.Blocks[0]->Figures[0]->draw(engine);
  layer.State = flue;
  layer.draw(engine);
  layer.drawSelectionPoints(engine);
  const std::vector<TSurfaceOp>& ops = surface.Ops;
  const TSurfaceOp* polygon = nullptr;
  // The loop does not stop at the first match, so polygon ends up at the last one, from the flued
  // drawing.
  for (const TSurfaceOp& op : ops)
    if (op.Name == "Polygon") polygon = &op;
  ASSERT_NE(polygon, nullptr);
  EXPECT_EQ(polygon->Points.size(), 12000u);
  EXPECT_EQ(polygon->PenColor, clSilver);
  EXPECT_EQ(polygon->BrushColor, clSilver);
  EXPECT_EQ(ops.back().BrushColor, clSilver);  // handles too
  // The last of the 12000 vertices is (11999, 1), so a hit there shows the end of the chain is
  // tested too.
  EXPECT_TRUE(layer.Blocks[0]->checkpoint(11999, 1));
}

// Handles stay in the order they were registered when others leave the
// list.
TEST_F(LayerTest, HandlesKeepTheirOrder) {
  TBlockObj* a = layer.Line(0, 0, 10, 0, 1, 0, 0, 0);
  // Lies exactly on a, so a hit at (0, 0) fits both and registration order decides.
  TBlockObj* b = layer.Line(0, 0, 10, 0, 1, 0, 0, 0);
  TBlockObj* c = layer.Line(0, 20, 10, 20, 1, 0, 0, 0);
  b->Deselect();
  std::vector<TModPoint*> order(layer.ModPoints.begin(), layer.ModPoints.end());
  std::vector<TModPoint*> expect = {a->ModPoints[0], a->ModPoints[1],
                                    c->ModPoints[0], c->ModPoints[1]};
  EXPECT_EQ(order, expect);
  b->Select();  // b's handles now come last, and a's are found first
  EXPECT_EQ(layer.ModPoints.size(), 6u);
  EXPECT_EQ(layer.HitTestModPoint(0, 0), a->ModPoints[0]);
  a->Deselect();
  EXPECT_EQ(layer.HitTestModPoint(0, 0), b->ModPoints[0]);
  // A handle of another layer is no handle of this one.
  TLayer other("Other");
  TModPoint* foreign = other.RegisterModPoint(nullptr, nullptr, ptGroupPoint,
                                              ptRect, 0, 0, 0, 1);
  layer.UnRegisterModPoint(foreign);
  EXPECT_EQ(other.ModPoints.size(), 1u);
  // Blocks b and c are still selected with two handles each; the foreign handle has taken none of
  // them away.
  EXPECT_EQ(layer.ModPoints.size(), 4u);
  layer.deselectall();
  EXPECT_TRUE(layer.ModPoints.empty());
}

// A chain read without points has no first point; ungrouping a group that
// holds it places its block at the group's position instead of failing
// half-way with figures in two blocks.
TEST_F(LayerTest, UngroupOfAChainWithoutPoints) {
  TStringList text;
  text.SetText(
      "      BlockX = 5\r\n      BlockY = 6\r\n"
      "      FigureBegin\r\n        FigType = TPolyline\r\n"
      "        GroupIDs = 0001\r\n      FigureEnd\r\n"
      "      FigureBegin\r\n        FigType = TVertex\r\n"
      "        GroupIDs = 0002\r\n        PointCount = 1\r\n"
      "        ActualPoints = [3,4]\r\n      FigureEnd\r\n");
  TBlockObj* g = layer.addblockfromsource(text);
  ASSERT_NE(g, nullptr);
  // Reading a block from text does not select it, and ungrouping works on the selection.
  g->Select();
  layer.ungroupSelection();
  ASSERT_EQ(layer.Blocks.size(), 2u);
  EXPECT_EQ(layer.Blocks[0]->BlockX, 5);
  EXPECT_EQ(layer.Blocks[0]->BlockY, 6);
  // The vertex at (3, 4) in a group at (5, 6) must still be at (8, 10) on the layer after its
  // block was moved there.
  EXPECT_EQ(layer.Blocks[1]->Figures[0]->LayerPoint(1), TPoint(8, 10));
}

}  // namespace
