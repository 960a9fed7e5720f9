// The tools bar: a click sets the editor's tool and leaves its button the
// only one down; every change of the editor's tool is shown again, with
// the insertion tools on "Select" and tools without a button on none.
#include "lintrova/ui/LVToolsBar.h"

#include "lintrova/ui/BarsTestSupport.h"
#include "lintrova/ui/LVTransformBar.h"

namespace {

using bars_test::BarsTest;

// The numbers of the buttons that are down (0 for none, -1 for several).
template <class Bar>
int DownButton(Bar* bar) {
  int down = 0;
  for (int n = 1; n <= Bar::ButtonCount; ++n)
    if (bar->Buttons(n)->Down()) down = down ? -1 : n;
  return down;
}

TEST_F(BarsTest, ToolButtonsSetTheirToolAndStayDown) {
  const TLVTool want[] = {toSelect,  toLine,     toRect,  toPolygon,
                          toEllipse, toCircle,   toArc,   toElpArc,
                          toBezier,  toPolyLine, toPoint, toText};
  auto* bar = MakeBar<TLVToolsBar>(ed);
  EXPECT_EQ(DownButton(bar), 1);
  for (int n = TLVToolsBar::ButtonCount; n >= 1; --n) {
    SCOPED_TRACE("button " + std::to_string(n));
    bars_test::Press(bar->Buttons(n));
    EXPECT_EQ(ed->ToolIdx(), want[n - 1]);
    EXPECT_EQ(bar->ToolIndex, want[n - 1]);
    EXPECT_TRUE(bar->Buttons(n)->Down());
    // The kept-off elliptic-arc button has no siblings to release.
    if (n != 8) {
      EXPECT_EQ(DownButton(bar), n);
    }
  }
  // Pressing the down button again keeps the tool and the button down.
  bars_test::Press(bar->Buttons(1));
  bars_test::Press(bar->Buttons(1));
  EXPECT_EQ(ed->ToolIdx(), toSelect);
  EXPECT_EQ(DownButton(bar), 1);
}

TEST_F(BarsTest, ToolsAndTransformBarsShowTheEditorsTool) {
  struct Row {
    TLVTool Tool;
    int Tools;      // button down on the tools bar, 0 none
    int Transform;  // and on the transform bar
  };
  const Row rows[] = {
      {toSelect, 1, 0},   {toInsertBlock, 1, 0}, {toInsertBitmap, 1, 0},
      {toTwoLine, 0, 0},  {toText, 12, 0},       {toScale, 0, 1},
      {toMove, 0, 2},     {toRotate, 0, 5},      {toArrayRect, 0, 7},
      {toArrayPol, 0, 8}, {toTrim, 0, 10},       {toKnife, 0, 12},
      {toOffset, 0, 4},   {toStretch, 0, 9},     {toExtend, 0, 11},
      {toZoom, 0, 0},     {toHatch, 0, 13},      {toLine, 2, 0},
  };
  auto* tools = MakeBar<TLVToolsBar>(ed);
  auto* transform = MakeBar<TLVTransformBar>(ed);
  for (const Row& r : rows) {
    SCOPED_TRACE("tool " + ToolNames()[r.Tool]);
    ed->setToolIdx(r.Tool);
    EXPECT_EQ(tools->ToolIndex, r.Tool);
    EXPECT_EQ(transform->ToolIndex, r.Tool);
    EXPECT_EQ(DownButton(tools), r.Tools);
    EXPECT_EQ(DownButton(transform), r.Transform);
  }
}

TEST_F(BarsTest, ToolsBarWithoutEditorOnlyShowsItsToolAgain) {
  auto* bar = MakeBar<TLVToolsBar>(nullptr);
  bars_test::Press(bar->Buttons(3));
  EXPECT_EQ(ed->ToolIdx(), toSelect);
  EXPECT_EQ(bar->ToolIndex, toSelect);
  EXPECT_EQ(DownButton(bar), 1);
  bar->Syncronize();
  EXPECT_EQ(DownButton(bar), 0);
  // Out-of-range tags reach no editor.
  bar->SetControl(ed);
  bar->buttonToTool(12);
  bar->buttonToTool(-1);
  EXPECT_EQ(ed->ToolIdx(), toSelect);
}

TEST_F(BarsTest, ToolIndexIsPublishedByName) {
  auto* bar = MakeBar<TLVToolsBar>(nullptr);
  const TPropInfo* p = bar->ClassType()->FindProp("ToolIndex");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->EnumNames.at(toHatch), "toHatch");
  p->SetValue(bar, Variant(static_cast<int>(toArc)));
  EXPECT_EQ(bar->ToolIndex, toArc);
  EXPECT_EQ(ed->ToolIdx(), toSelect);  // a plain field: no side effect
}

}  // namespace
