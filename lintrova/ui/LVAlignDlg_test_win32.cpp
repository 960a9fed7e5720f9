// The align dialog on an editor: its lists and "Apply" driven by messages,
// the command they send and what it does to the selection; which
// component receives the commands of several forms, and that none calls a
// freed one.
#include "lintrova/ui/LVAlignDlg.h"

#include "lintrova/drawing/TBlockObj.h"
#include "lintrova/drawing/TLayer.h"
#include "lintrova/ui/DialogTestSupport.h"

namespace {

using dlg_test::ClickControl;
using dlg_test::CommandSpy;
using dlg_test::PickItem;

class AlignTest : public dlg_test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    dlg = new TLVAlignDlg(host);
    dlg->SetControl(ed);
    // Two selected rectangles, the first the reference of the alignment.
    ASSERT_TRUE(
        ed->Rectangle(0, 100, 100, 200, 200, 1, psSolid, 0, bsClear, clWhite));
    ASSERT_TRUE(
        ed->Rectangle(0, 300, 400, 350, 450, 1, psSolid, 0, bsClear, clWhite));
    ed->SelectAll(0);
  }
  TRect Bounds(int I) { return ed->Layers()[0]->Blocks.at(I)->GetBounds(); }

  TLVAlignDlg* dlg = nullptr;
};

TEST_F(AlignTest, FormLayout) {
  TAlignDlgForm* f = dlg->Form();
  EXPECT_EQ(f->Caption(), "Align");
  EXPECT_EQ(f->ClientHeight(), 269);
  EXPECT_EQ(f->ClientWidth(), 152);
  EXPECT_EQ(f->ComboBox1->ItemIndex(), 0);
  EXPECT_EQ(f->ComboBox2->ItemIndex(), 0);
  EXPECT_EQ(f->ComboBox1->Item(4), "Distrubute Centers");
  EXPECT_EQ(f->ComboBox2->Item(2), "Align Rights");
  EXPECT_EQ(f->ComboBox2->Tag(), 1);
  EXPECT_EQ(f->PreviewBox->Width(), 115);
  EXPECT_EQ(f->PreviewBox->Height(), 115);
  EXPECT_EQ(f->ApplyButton->Caption(), "Apply");
  EXPECT_EQ(AlignFrm::Roller, f->Roller());
  EXPECT_FALSE(f->Visible());
  dlg->Show();
  EXPECT_TRUE(IsWindowVisible(f->Handle()));
}

TEST_F(AlignTest, BottomsAndRightsSend22AndAlignToTheReference) {
  dlg->Show();
  CommandSpy spy(AlignFrm::OnCommand);
  PickItem(dlg->Form()->ComboBox1, 2);  // "Align Bottoms"
  PickItem(dlg->Form()->ComboBox2, 2);  // "Align Rights"
  ClickControl(dlg->Form()->ApplyButton);
  ASSERT_EQ(spy.sent, (std::vector<CommandSpy::Sent>{{0, "", 22}}));
  const TRect ref = Bounds(0), moved = Bounds(1);
  EXPECT_EQ(ref, TRect(100, 200, 200, 100));
  EXPECT_EQ(moved.Bottom, ref.Bottom);
  EXPECT_EQ(moved.Right, ref.Right);
  EXPECT_EQ(moved.Width(), 50);
}

TEST_F(AlignTest, NoChangeSendsZeroAndMovesNothing) {
  CommandSpy spy(AlignFrm::OnCommand);
  ClickControl(dlg->Form()->ApplyButton);
  ASSERT_EQ(spy.sent, (std::vector<CommandSpy::Sent>{{0, "", 0}}));
  EXPECT_EQ(Bounds(1), TRect(300, 450, 350, 400));
}

TEST_F(AlignTest, CommandsNeedAControlAndAKnownId) {
  dlg->GetCommand(1, "", 22);  // unknown id
  dlg->GetCommand(0, "", 57);  // alignment out of range
  EXPECT_EQ(Bounds(1), TRect(300, 450, 350, 400));
  dlg->SetControl(nullptr);
  dlg->GetCommand(0, "", 22);
  EXPECT_EQ(Bounds(1), TRect(300, 450, 350, 400));
}

TEST_F(AlignTest, EveryFormReportsToTheComponentMadeLast) {
  auto* second = new TLVAlignDlg(host);  // not bound: commands do nothing
  PickItem(dlg->Form()->ComboBox1, 2);
  ClickControl(dlg->Form()->ApplyButton);
  EXPECT_EQ(Bounds(1), TRect(300, 450, 350, 400));
  EXPECT_EQ(AlignFrm::Roller, second->Form()->Roller());

  // Once the last one is freed no form calls it; the forms of the others
  // send to nobody until another component is made.
  delete second;
  EXPECT_FALSE(AlignFrm::OnCommand.Assigned());
  EXPECT_EQ(AlignFrm::Roller, nullptr);
  ClickControl(dlg->Form()->ApplyButton);
  EXPECT_EQ(Bounds(1), TRect(300, 450, 350, 400));

  // Freeing a component that no longer receives leaves the receiver.
  auto* third = new TLVAlignDlg(host);
  third->SetControl(ed);
  delete dlg;
  ASSERT_TRUE(AlignFrm::OnCommand.Assigned());
  third->GetCommand(0, "", 22);
  EXPECT_EQ(Bounds(1).Bottom, 100);
}

}  // namespace
