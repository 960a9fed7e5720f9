// The transform bar: each button sets its tool; the rectangular array asks
// for rows and columns in the bar's table form first, which the tests
// answer with messages posted to the form's controls before the bar shows
// it modally.
#include "lintrova/ui/LVTransformBar.h"

#include <vector>

#include "lintrova/ui/ArrayForm.h"
#include "lintrova/ui/BarsTestSupport.h"

namespace {

using bars_test::BarsTest;

// Characters typed into an edit, as the keyboard would send them.
void PostTyping(TEdit* Edit, const char* Text) {
  for (const char* c = Text; *c; ++c)
    PostMessageA(Edit->Handle(), WM_CHAR, static_cast<unsigned char>(*c), 1);
}

void PostClick(TButton* B) {
  PostMessageA(B->Handle(), BM_CLICK, 0, 0);
}

class TransformTest : public BarsTest {
 protected:
  void SetUp() override {
    BarsTest::SetUp();
    ArrayForm::rows = 0;
    ArrayForm::cols = 0;
    bar = MakeBar<TLVTransformBar>(ed);
    table = bar->TableForm();
    Application->OnException =
        TExceptionEvent::FromFunction([this](TObject*, const Exception& E) {
          errors.push_back(E.Message());
        });
  }
  TLVTransformBar* bar = nullptr;
  TTableForm* table = nullptr;
  std::vector<String> errors;
};

TEST_F(TransformTest, ButtonsSetTheirTools) {
  const TLVTool want[] = {toScale,   toMove,   toDuplicate, toOffset,
                          toRotate,  toMirror, toArrayRect, toArrayPol,
                          toStretch, toTrim,   toExtend,    toKnife,
                          toHatch};
  for (int n = 1; n <= TLVTransformBar::ButtonCount; ++n) {
    if (n == 7) continue;
    SCOPED_TRACE("button " + std::to_string(n));
    bars_test::Press(bar->Buttons(n));
    EXPECT_EQ(ed->ToolIdx(), want[n - 1]);
    EXPECT_EQ(bar->ToolIndex, want[n - 1]);
    for (int m = 1; m <= TLVTransformBar::ButtonCount; ++m)
      EXPECT_EQ(bar->Buttons(m)->Down(), m == n) << "button " << m;
  }
  EXPECT_EQ(table->Owner(), bar);
}

TEST_F(TransformTest, CancelledArrayKeepsTheTool) {
  ed->setToolIdx(toMove);
  PostTyping(table->Edit1, "4");
  PostClick(table->Button2);
  bar->Buttons(7)->Click();
  EXPECT_EQ(ed->ToolIdx(), toMove);
  EXPECT_EQ(bar->ToolIndex, toMove);
  EXPECT_TRUE(bar->Buttons(2)->Down());
  EXPECT_FALSE(bar->Buttons(7)->Down());
  EXPECT_EQ(ArrayForm::rows, 4);  // what the edit last held stays
  EXPECT_FALSE(table->Visible());
}

TEST_F(TransformTest, ThreeRowsNoColumnsIsAccepted) {
  ed->ArrayColumns = 5;
  ed->ArrayRows = 5;
  bars_test::PostMouseClick(bar->Buttons(7));
  PostTyping(table->Edit1, "3x");  // "x" is not kept
  PostClick(table->Button1);
  Application->ProcessMessages();
  EXPECT_EQ(table->Edit1->Text(), "3");
  EXPECT_EQ(ed->ToolIdx(), toArrayRect);
  EXPECT_EQ(ed->ArrayColumns, 0);
  EXPECT_EQ(ed->ArrayRows, 3);
  EXPECT_TRUE(bar->Buttons(7)->Down());
}

TEST_F(TransformTest, ColumnsGoToArrayColumns) {
  PostTyping(table->Edit1, "2");
  PostTyping(table->Edit2, "6");
  PostClick(table->Button1);
  bar->Buttons(7)->Click();
  EXPECT_EQ(ed->ArrayColumns, 6);
  EXPECT_EQ(ed->ArrayRows, 2);
}

TEST_F(TransformTest, NoRowsNorColumnsCancels) {
  ed->setToolIdx(toRotate);
  PostClick(table->Button1);
  bar->Buttons(7)->Click();
  EXPECT_EQ(ed->ToolIdx(), toRotate);
  EXPECT_TRUE(bar->Buttons(5)->Down());
}

// "3." passes the key filter but is no integer: the change reports it,
// rows keeps 3, and OK leaves the form open until it is cancelled.
TEST_F(TransformTest, ATextThatIsNoIntegerKeepsTheFormOpen) {
  ed->setToolIdx(toMirror);
  PostTyping(table->Edit1, "3.");
  PostClick(table->Button1);
  PostClick(table->Button2);
  bar->Buttons(7)->Click();
  EXPECT_EQ(ArrayForm::rows, 3);
  EXPECT_EQ(errors.size(), 2u);  // the change, then OK
  EXPECT_EQ(ed->ToolIdx(), toMirror);
}

TEST_F(TransformTest, WithoutEditorNoFormIsShown) {
  bar->SetControl(nullptr);
  bar->Buttons(7)->Click();  // would wait for an answer if shown
  bars_test::Press(bar->Buttons(2));
  EXPECT_EQ(ed->ToolIdx(), toSelect);
  EXPECT_FALSE(table->Visible());
}

}  // namespace
