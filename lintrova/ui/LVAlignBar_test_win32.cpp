// The align bar: each button aligns the selection as the document's
// AlignSelection does with the button's pair of alignments, on the active
// layer.
#include "lintrova/ui/LVAlignBar.h"

#include "lintrova/ui/BarsTestSupport.h"

namespace {

using bars_test::BarsTest;

// The expected result comes from a second editor with the same scene, aligned by a direct call, so
// this checks which pair a button carries and not the geometry. The pairs are written out again
// here, so a swapped row in the bar's table shows up.
TEST_F(BarsTest, AlignButtonsAlignTheSelectionByTheirPair) {
  struct Row {
    THorzAligns H;
    TVertAligns V;
  };
  const Row want[] = {{haTop, vaNoChange},    {haBottom, vaNoChange},
                      {haCenter, vaNoChange}, {haDistHorz, vaNoChange},
                      {haNoChange, vaLeft},   {haNoChange, vaRight},
                      {haNoChange, vaCenter}, {haNoChange, vaDistVert}};
  auto* bar = MakeBar<TLVAlignBar>(ed);
  auto* twin = new TLintrova(form);
  twin->SetParent(form);
  for (int n = 1; n <= TLVAlignBar::ButtonCount; ++n) {
    SCOPED_TRACE("button " + std::to_string(n));
    // Both scenes are rebuilt for each button, because the previous alignment has already moved
    // the blocks.
    for (TLintrova* e : {ed, twin}) {
      e->Clear(0);
      e->DeleteAllUserLayers();
      bars_test::BuildScene(e);
      e->SelectAll(0);
    }
    const std::string before = bars_test::Source(ed);
    bars_test::Press(bar->Buttons(n));
    twin->AlignSelection(0, want[n - 1].H, want[n - 1].V);
    // Without this, the comparison below would also pass if neither editor had changed.
    EXPECT_NE(bars_test::Source(ed), before);
    EXPECT_EQ(bars_test::Diff(bars_test::Source(ed), bars_test::Source(twin)),
              "");
  }
}

TEST_F(BarsTest, AlignActsOnTheActiveLayerOnly) {
  auto* bar = MakeBar<TLVAlignBar>(ed);
  bars_test::BuildScene(ed);
  ed->Rectangle(1, 900, 900, 1000, 1000, 1, psSolid, clBlack, bsClear, clWhite);
  ed->SelectAll(0);
  ed->setActiveLayer(1);
  // Taken after the selection and the change of active layer, so the later comparison sees the
  // effect of the press alone.
  const std::string base = [&] {
    TStringList l;
    ed->Layers()[0]->GetSourceText(l);
    return l.Text();
  }();
  bars_test::Press(bar->Buttons(5));  // lefts
  TStringList l;
  ed->Layers()[0]->GetSourceText(l);
  EXPECT_EQ(l.Text(), base);
  // An untouched layer 0 would also result from a press that did nothing; equal left edges on
  // layer 1 show that it acted.
  TRect a = ed->Layers()[1]->Blocks[0]->GetBounds();
  TRect b = ed->Layers()[1]->Blocks[1]->GetBounds();
  EXPECT_EQ(a.Left, b.Left);
}

TEST_F(BarsTest, AlignWithoutEditorDoesNothing) {
  auto* bar = MakeBar<TLVAlignBar>(nullptr);
  bars_test::BuildScene(ed);
  ed->SelectAll(0);
  const std::string before = bars_test::Source(ed);
  for (int n = 1; n <= TLVAlignBar::ButtonCount; ++n)
    bars_test::Press(bar->Buttons(n));
  EXPECT_EQ(bars_test::Source(ed), before);
}

}  // namespace
