// The transform form driven as a user does: typed edits and button
// clicks, checked on the bound drawing.
#include "lintrova/ui/TransFormu.h"

#include <gtest/gtest.h>

#include "lintrova/ui/FormDriving.h"
#include "lintrova/ui/LVTransformDlg.h"
#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/ui/TSpeedButton.h"
#include "platform/vcl/ui/TStdCtrls.h"

namespace {

using form_driving::Click;
using form_driving::EditorFixture;
using form_driving::Type;

// Starts each test with one selected rectangle, 100 wide and 50 high, and a shown dialog bound to
// the drawing. Bounds read left, top, right, bottom with y growing upwards, so the untouched
// rectangle is (0, 50, 100, 0).
class TransFormTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    cad->Rectangle(0, 0, 0, 100, 50, 1, psSolid, clBlack, bsClear, clWhite);
    cad->SelectAll(0);
    dlg = new TLVTransformDlg(host);
    dlg->SetControl(cad);
    dlg->Show();
    f = dlg->Form();
    Application->ProcessMessages();
  }
  TLVTransformDlg* dlg = nullptr;
  TTransForm* f = nullptr;
};

TEST_F(TransFormTest, EditsTakeOnlyTheNumericKeys) {
  // Digits, '-', '.', Backspace and the four odd characters pass; letters,
  // blanks and other signs are dropped.
  Type(f->Edit7, "4a5 0+x-.%&'(");
  EXPECT_EQ(f->Edit7->Text(), "450-.%&'(");
  // Nine characters were accepted; seven backspaces leave the first two.
  Type(f->Edit7, "\b\b\b\b\b\b\b");
  EXPECT_EQ(f->Edit7->Text(), "45");
}

TEST_F(TransFormTest, MoveWithEmptyOffsetsFillsZerosAndMovesByNothing) {
  const int refreshes = cad->Refreshes;
  Click(f->MoveButton);
  EXPECT_EQ(f->Edit1->Text(), "0");
  EXPECT_EQ(f->Edit2->Text(), "0");
  EXPECT_EQ(UnionOfBlocks(), TRect(0, 50, 100, 0));
  // The bounds cannot show a move by zero, so the higher refresh count is the sign that the
  // command reached the drawing.
  EXPECT_GT(cad->Refreshes, refreshes);

  // Remove the filled-in zeros so that the typed offsets stand alone.
  f->Edit1->SetText("");
  f->Edit2->SetText("");
  Type(f->Edit1, "30");
  Type(f->Edit2, "-20");
  Click(f->MoveButton);
  EXPECT_EQ(UnionOfBlocks(), TRect(30, 30, 130, -20));
  Click(f->DuplicateButton);
  EXPECT_EQ(Blocks().size(), 2u);
  // The offsets are still 30 and -20, so the copy lies at (60, 10, 160, -40) and the union reaches
  // from the moved original to it.
  EXPECT_EQ(UnionOfBlocks(), TRect(30, 30, 160, -40));
}

TEST_F(TransFormTest, RectangularArrayMakesRowsAlongYAndColumnsAlongX) {
  Type(f->Edit8, "200");
  Type(f->Edit9, "100");
  Type(f->Edit3, "2");  // rows
  Type(f->Edit4, "3");  // columns
  Click(f->RectArrayButton);
  EXPECT_EQ(Blocks().size(), 6u);
  // Three columns 200 apart end at 2 * 200 + 100 = 500; two rows 100 apart end at 100 + 50 = 150.
  EXPECT_EQ(UnionOfBlocks(), TRect(0, 150, 500, 0));
}

TEST_F(TransFormTest, RotateAndScaleActAboutTheTypedPoint) {
  Type(f->Edit5, "100");
  Type(f->Edit6, "200");
  Type(f->Edit7, "450");
  Click(f->RotateButton);
  const TRect rotated = UnionOfBlocks();
  // Undo and reselect, then make the same rotation directly on the drawing: the expected bounds
  // come from RotateSelection and not from fixed numbers.
  cad->UnDo();
  cad->SelectAll(0);
  cad->RotateSelection(0, 450, TPoint(100, 200));
  EXPECT_EQ(rotated, UnionOfBlocks());
  cad->UnDo();
  cad->SelectAll(0);

  Type(f->Edit10, "200");
  Type(f->Edit11, "50");
  Click(f->ScaleButton);  // about (0, 0): the empty point edits become 0
  EXPECT_EQ(f->Edit12->Text(), "0");
  // 200 percent of the width 100 is 200, and 50 percent of the height 50 is 25.
  EXPECT_EQ(UnionOfBlocks(), TRect(0, 25, 200, 0));

  Click(f->PolarArrayButton);  // (100, 200), step 450: eight in all
  EXPECT_EQ(Blocks().size(), 8u);
}

TEST_F(TransFormTest, TextThatIsNoIntegerSendsNothing) {
  f->Edit1->SetText("1.5");
  // Calling the handler directly lets the exception reach EXPECT_THROW without passing through
  // message dispatch.
  EXPECT_THROW(f->MoveClick(f->MoveButton), EConvertError);
  f->Edit1->SetText("-");
  EXPECT_THROW(f->MoveClick(f->MoveButton), EConvertError);
  EXPECT_EQ(UnionOfBlocks(), TRect(0, 50, 100, 0));
  // The empty second edit was filled before the first one failed to convert.
  EXPECT_EQ(f->Edit2->Text(), "0");
}

TEST_F(TransFormTest, WithoutAReceiverButtonsOnlyFillEmptyEdits) {
  Free(dlg);  // the receiver goes with its component
  TTransForm* alone = new TTransForm(host);
  Type(alone->Edit5, "7");
  // With OnCommand unassigned, Send returns after the filling step, so the typed 7 stays and the
  // drawing is unchanged.
  alone->RotateClick(alone->RotateButton);
  EXPECT_EQ(alone->Edit5->Text(), "7");
  EXPECT_EQ(alone->Edit6->Text(), "0");
  EXPECT_EQ(alone->Edit7->Text(), "0");
  EXPECT_EQ(UnionOfBlocks(), TRect(0, 50, 100, 0));
}

}  // namespace

namespace {

TEST_F(TransFormTest, TabMovesBetweenTheEditsOfTheForm) {
  // The form is the application's dialog window: the message loop runs its
  // keyboard navigation.
  ASSERT_EQ(Application->DialogHandle, f->Handle());
  f->Edit12->SetFocus();
  ASSERT_TRUE(f->Edit12->Focused());
  // Posted rather than sent, because keyboard navigation acts on messages the loop takes from the
  // queue; a sent message would go straight to the edit.
  PostMessageA(f->Edit12->Handle(), WM_KEYDOWN, VK_TAB, 1);
  Application->ProcessMessages();
  EXPECT_TRUE(f->Edit13->Focused());
}

}  // namespace
