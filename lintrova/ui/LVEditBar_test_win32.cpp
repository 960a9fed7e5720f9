// The edit bar: undo, cut, copy, paste, delete and clear all, each as the
// document's own operation on the active layer.
#include "lintrova/ui/LVEditBar.h"

#include <functional>

#include "lintrova/ui/BarsTestSupport.h"

namespace {

using bars_test::BarsTest;

// Runs each operation twice on equal scenes, once through the bar's button on ed and once as a
// direct call on twin, then compares the drawing text and the clipboard. A button wired to another
// operation or layer shows up as a difference between the two.
TEST_F(BarsTest, EditButtonsCallTheirOperation) {
  struct Row {
    int Button;
    int ActiveLayer;
    std::function<void(TLintrova*)> Prepare;
    std::function<void(TLintrova*)> Direct;
    bool Changes;  // the drawing differs afterwards
  };
  auto all = [](TLintrova* e) { e->SelectAll(0); };
  // Undo needs a change to take back, so this moves the selection first.
  auto moved = [](TLintrova* e) {
    e->SelectAll(0);
    e->MoveSelection(50, 70);
  };
  const Row rows[] = {
      {1, 0, moved, [](TLintrova* e) { e->UnDo(); }, true},
      {3, 0, all, [](TLintrova* e) { e->CutToClipBoard(); }, true},
      {4, 0, bars_test::SelectFirst, [](TLintrova* e) { e->CopyToClipBoard(); },
       false},
      {5, 1, bars_test::SelectFirst,
       [](TLintrova* e) { e->PasteFromClipBoard(1); }, true},
      {6, 0, all, [](TLintrova* e) { e->RemoveSelection(); }, true},
      {7, 1, all, [](TLintrova* e) { e->Clear(1); }, true},
      {7, 0, all, [](TLintrova* e) { e->Clear(0); }, true},
  };
  auto* bar = MakeBar<TLVEditBar>(ed);
  auto* twin = new TLintrova(form);
  twin->SetParent(form);
  for (const Row& r : rows) {
    SCOPED_TRACE("button " + std::to_string(r.Button) + " on layer " +
                 std::to_string(r.ActiveLayer));
    std::string clip[2];
    for (TLintrova* e : {ed, twin}) {
      e->Clear(0);
      e->DeleteAllUserLayers();
      bars_test::BuildScene(e);
      r.Prepare(e);
      e->setActiveLayer(r.ActiveLayer);
    }
    // Both editors share one clipboard, so it is reset to a marker before each half; otherwise
    // text left by ed could pass as twin's result.
    SetClipboardText("empty");
    if (r.Button == 5) ed->CopyToClipBoard();  // what is pasted
    // Taken after the preparation and the copy, so only the click itself counts as a change.
    const std::string before = bars_test::Source(ed);
    bars_test::Press(bar->Buttons(r.Button));
    GetClipboardText(clip[0]);
    SetClipboardText("empty");
    if (r.Button == 5) twin->CopyToClipBoard();
    r.Direct(twin);
    GetClipboardText(clip[1]);
    // The comparison with twin would also hold if neither side did anything; this checks that the
    // click had an effect, or none for copy.
    EXPECT_EQ(bars_test::Source(ed) != before, r.Changes);
    EXPECT_EQ(bars_test::Diff(bars_test::Source(ed), bars_test::Source(twin)),
              "");
    EXPECT_EQ(clip[0], clip[1]);
  }
  // Copy fills the clipboard with the selected blocks.
  bars_test::BuildScene(ed);
  ed->SelectAll(0);
  SetClipboardText("empty");
  bars_test::Press(bar->Buttons(4));
  std::string text;
  ASSERT_TRUE(GetClipboardText(text));
  EXPECT_EQ(text.rfind("LintrovaClipBoard", 0), 0u);
}

TEST_F(BarsTest, EditBarFlatSkipsTheMissingButton) {
  auto* bar = MakeBar<TLVEditBar>(ed);
  EXPECT_EQ(bar->Buttons(2), nullptr);
  // Both calls walk a button array with an empty slot, so getting past them is part of the test.
  bar->setFlat(true);
  bar->setFlat(false);
  EXPECT_FALSE(bar->Buttons(1)->Flat());
}

}  // namespace
