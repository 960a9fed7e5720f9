// The arrange bar: grouping, stacking order, arc styles and picture flips
// of the selection, each as the document's own operation.
#include "lintrova/ui/LVArrangeBar.h"

#include <functional>

#include "lintrova/ui/BarsTestSupport.h"

namespace {

using bars_test::BarsTest;

// The press acts on ed and the direct call on twin; the two editors are prepared alike, so equal
// sources mean the button did just that operation.
TEST_F(BarsTest, ArrangeButtonsCallTheirOperation) {
  using Op = std::function<void(TLintrova*)>;
  auto all = [](TLintrova* e) { e->SelectAll(0); };
  auto grouped = [](TLintrova* e) {
    e->SelectAll(0);
    e->GroupSelection();
  };
  auto last = [](TLintrova* e) {  // the picture alone
    e->SelectWithInArea(0, TRect(2400, 2000, 4000, 0), false);
  };
  struct Row {
    Op Prepare;
    Op Direct;
  };
  // Row n - 1 belongs to button n. Prepare must leave a selection the operation really changes, as
  // an unchanged drawing fails the test.
  const Row rows[TLVArrangeBar::ButtonCount] = {
      {all, [](TLintrova* e) { e->GroupSelection(); }},
      {grouped, [](TLintrova* e) { e->UngroupSelection(); }},
      {bars_test::SelectFirst,
       [](TLintrova* e) { e->OrderSelection(osFront); }},
      {last, [](TLintrova* e) { e->OrderSelection(osBack); }},
      {bars_test::SelectFirst,
       [](TLintrova* e) { e->OrderSelection(osFWard); }},
      {last, [](TLintrova* e) { e->OrderSelection(osBward); }},
      {all, [](TLintrova* e) { e->InvertArcsOfSelection(); }},
      {[](TLintrova* e) {
         e->SelectAll(0);
         // Style 2 is set first so that button 8, which sets style 0, has something to change.
         e->ArrangeArcStyleOfSelection(2);
       },
       [](TLintrova* e) { e->ArrangeArcStyleOfSelection(0); }},
      {all, [](TLintrova* e) { e->ArrangeArcStyleOfSelection(1); }},
      {all, [](TLintrova* e) { e->ArrangeArcStyleOfSelection(2); }},
      {all, [](TLintrova* e) { e->FlipImagesOfSelection(fmHorz); }},
      {all, [](TLintrova* e) { e->FlipImagesOfSelection(fmVert); }},
  };
  auto* bar = MakeBar<TLVArrangeBar>(ed);
  auto* twin = new TLintrova(form);
  twin->SetParent(form);
  std::string results[TLVArrangeBar::ButtonCount];
  for (int n = 1; n <= TLVArrangeBar::ButtonCount; ++n) {
    SCOPED_TRACE("button " + std::to_string(n));
    for (TLintrova* e : {ed, twin}) {
      // Both editors start each round from a newly built scene, so no result depends on the button
      // before.
      e->Clear(0);
      e->DeleteAllUserLayers();
      bars_test::BuildScene(e);
      rows[n - 1].Prepare(e);
    }
    // Read after Prepare, so that a difference can only come from the press.
    const std::string before = bars_test::Source(ed);
    bars_test::Press(bar->Buttons(n));
    rows[n - 1].Direct(twin);
    results[n - 1] = bars_test::Source(ed);
    EXPECT_NE(results[n - 1], before);
    EXPECT_EQ(bars_test::Diff(results[n - 1], bars_test::Source(twin)), "");
  }
  // The two flips and the stacking moves are told apart by the drawing.
  EXPECT_NE(results[10], results[11]);
  // Indexes are button numbers less one: 2 is Bring To Front, 4 is Bring Forward. They differ only
  // if one step does not already reach the front.
  EXPECT_NE(results[2], results[4]);
  EXPECT_NE(results[3], results[5]);
}

}  // namespace
