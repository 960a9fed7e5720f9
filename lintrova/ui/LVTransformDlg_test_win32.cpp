// The transform dialog component: its commands on the editor's selection,
// the receiver of the forms' commands, and its binding.
#include "lintrova/ui/LVTransformDlg.h"

#include <gtest/gtest.h>

#include "lintrova/ui/FormDriving.h"
#include "lintrova/ui/TransFormu.h"

namespace {

using form_driving::EditorFixture;

class TransformDlgTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    // One rectangle 100 wide and 50 high at the origin, selected.
    cad->Rectangle(0, 0, 0, 100, 50, 1, psSolid, clBlack, bsClear, clWhite);
    cad->SelectAll(0);
    dlg = new TLVTransformDlg(host);
    dlg->SetControl(cad);
  }
  TLVTransformDlg* dlg = nullptr;
};

TEST_F(TransformDlgTest, CommandsTransformTheSelection) {
  struct Case {
    int comId, v1, v2, v3, v4;
    size_t blocks;
    TRect bounds;  // Left, Top (largest y), Right, Bottom
  } cases[] = {
      {0, 10, 20, 0, 0, 1, TRect(10, 70, 110, 20)},  // move
      {1, 200, 0, 0, 0, 2, TRect(0, 50, 300, 0)},    // duplicate
      // 2 rows, 3 columns: copies at x 0, 200, 400 and y 0, 100.
      {2, 200, 100, 2, 3, 6, TRect(0, 150, 500, 0)},      // rectangular array
      {4, 0, 0, 900, 0, 4, TRect(-100, 100, 100, -100)},  // polar array
      {5, 0, 0, 200, 50, 1, TRect(0, 25, 200, 0)},        // scale
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comId);
    cad->Clear(0);
    cad->Rectangle(0, 0, 0, 100, 50, 1, psSolid, clBlack, bsClear, clWhite);
    cad->SelectAll(0);
    const int before = cad->Refreshes;
    dlg->GetCommand(c.comId, c.v1, c.v2, c.v3, c.v4);
    EXPECT_EQ(Blocks().size(), c.blocks);
    EXPECT_EQ(UnionOfBlocks(), c.bounds);
    EXPECT_GT(cad->Refreshes, before);
  }
}

TEST_F(TransformDlgTest, RotateTurnsAboutThePointByTenthsOfADegree) {
  // A quarter turn about the rectangle's corner (100, 0) swaps its sides.
  dlg->GetCommand(3, 100, 0, 900, 0);
  TRect r = UnionOfBlocks();
  EXPECT_EQ(r.Right - r.Left, 50);
  EXPECT_EQ(r.Top - r.Bottom, 100);
  EXPECT_TRUE(r.Left == 100 || r.Right == 100) << r.Left << " " << r.Right;
}

TEST_F(TransformDlgTest, UnknownCommandOnlyRepaintsAndUnboundDoesNothing) {
  const TRect before = UnionOfBlocks();
  const int refreshes = cad->Refreshes;
  dlg->GetCommand(6, 10, 10, 10, 10);
  EXPECT_EQ(UnionOfBlocks(), before);
  EXPECT_GT(cad->Refreshes, refreshes);

  dlg->SetControl(nullptr);
  EXPECT_TRUE(cad->DialogList().empty());
  const int unbound = cad->Refreshes;
  dlg->GetCommand(0, 10, 10, 0, 0);
  EXPECT_EQ(UnionOfBlocks(), before);
  EXPECT_EQ(cad->Refreshes, unbound);
}

TEST_F(TransformDlgTest, FormsCommandTheLastComponentUntilItIsFreed) {
  auto* second = new TLVTransformDlg(host);
  TLintrova* other = new TLintrova(host);
  second->SetControl(other);
  // Both forms report to the component made last.
  TransFormu::OnCommand(0, 10, 0, 0, 0);
  EXPECT_EQ(UnionOfBlocks().Left, 0);
  Free(second);
  // Its destructor let go of the receiver: a form's command is dropped.
  EXPECT_FALSE(TransFormu::OnCommand.Assigned());
  EXPECT_FALSE(Application->DialogHandle);

  // Freeing an earlier component leaves a later one's receiver alone.
  auto* third = new TLVTransformDlg(host);
  Free(dlg);
  dlg = nullptr;
  EXPECT_TRUE(TransFormu::OnCommand.Assigned());
  EXPECT_EQ(Application->DialogHandle, third->Form()->Handle());
  third->SetControl(cad);
  TransFormu::OnCommand(0, 10, 0, 0, 0);
  EXPECT_EQ(UnionOfBlocks().Left, 10);
  Free(other);
}

TEST_F(TransformDlgTest, ShowsItsFormAndFreesWithItsOwner) {
  EXPECT_FALSE(dlg->Form()->Visible());
  dlg->Show();
  EXPECT_TRUE(IsWindowVisible(dlg->Form()->Handle()));
  EXPECT_EQ(dlg->Form()->Caption(), "Transform");
  EXPECT_EQ(dlg->Form()->ClientHeight(), 504);
  EXPECT_EQ(dlg->Form()->ClientWidth(), 152);
  ASSERT_TRUE(TransFormu::Roller);
  EXPECT_EQ(TransFormu::Roller, dlg->Form()->Roller());
  EXPECT_TRUE(TransFormu::Roller->Enabled());
  // The editor's broadcasts reach the bound dialog without harm.
  cad->setToolIdx(toLine);
  EXPECT_EQ(cad->DialogList().size(), 1u);
}

TEST_F(TransformDlgTest, AFormFreedFirstLeavesTheComponentWorking) {
  Free(dlg->Form());
  EXPECT_FALSE(dlg->Form());
  EXPECT_FALSE(Application->DialogHandle);
  dlg->Show();
  cad->setToolIdx(toLine);  // a broadcast reaches the component
  dlg->GetCommand(0, 10, 0, 0, 0);
  EXPECT_EQ(UnionOfBlocks().Left, 10);
  Free(dlg);
  EXPECT_TRUE(cad->DialogList().empty());
}

}  // namespace
