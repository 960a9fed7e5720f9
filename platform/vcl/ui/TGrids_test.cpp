// The string grid on a form: cells found under the mouse with and without
// fixed rows and after scrolling, selection asked of OnSelectCell, counts
// that shrink, and index errors.
#include "platform/vcl/ui/TGrids.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TForm.h"

namespace {

class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeVclUi();
    form = new TForm(Application);
    form->SetBounds(0, 0, 300, 200);
    grid = new TStringGrid(form);
    grid->SetParent(form);
    grid->SetBounds(0, 0, 200, 100);
    grid->SetColCount(3);
    grid->SetFixedCols(0);
    grid->SetFixedRows(0);
    grid->SetDefaultRowHeight(20);
    grid->SetColWidth(0, 81);
    grid->SetColWidth(1, 15);
    grid->SetColWidth(2, 14);
    grid->SetScrollBars(ssVertical);
    grid->SetRowCount(10);
    form->Show();
    Application->ProcessMessages();
  }
  void TearDown() override { FinalizeVclUi(); }
  void Press(int X, int Y) {
    SendMessageA(grid->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(X, Y));
    SendMessageA(grid->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(X, Y));
  }
  TForm* form = nullptr;
  TStringGrid* grid = nullptr;
};

TEST_F(GridTest, CellsUnderTheMouse) {
  // Columns 81, 15 and 14 wide with a line after each; rows 20 + 1.
  struct Case {
    int x, y, col, row;
  };
  const Case cases[] = {{0, 0, 0, 0},   {80, 20, 0, 0}, {82, 0, 1, 0},
                        {97, 21, 1, 1}, {98, 42, 2, 2}, {111, 62, 2, 2}};
  for (const Case& c : cases) {
    int col = -1, row = -1;
    ASSERT_TRUE(grid->MouseToCell(TPoint(c.x, c.y), col, row)) << c.x;
    EXPECT_EQ(col, c.col) << c.x << "," << c.y;
    EXPECT_EQ(row, c.row) << c.x << "," << c.y;
  }
  int col, row;
  EXPECT_FALSE(grid->MouseToCell(TPoint(113, 5), col, row));  // right of all
  EXPECT_EQ(grid->CellRect(1, 2), TRect(82, 42, 97, 62));
  // Scrolled by two rows the top row shown is row 2.
  SendMessageA(grid->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
  SendMessageA(grid->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(grid->TopRow(), 2);
  ASSERT_TRUE(grid->MouseToCell(TPoint(5, 5), col, row));
  EXPECT_EQ(row, 2);
  EXPECT_EQ(grid->CellRect(0, 1), TRect(0, 0, 0, 0));
  // It never scrolls past the last row.
  for (int i = 0; i < 20; ++i)
    SendMessageA(grid->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_LT(grid->TopRow(), 10);
  EXPECT_GT(grid->CellRect(0, 9).Bottom, 0);
}

TEST_F(GridTest, PressSelectsWhatOnSelectCellAllows) {
  std::vector<std::pair<int, int>> asked;
  bool allow = true;
  grid->OnSelectCell =
      TSelectCellEvent::FromFunction([&](TObject*, int c, int r, bool& can) {
        asked.emplace_back(c, r);
        can = allow;
      });
  Press(90, 30);
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_EQ(grid->Row(), 1);
  allow = false;
  Press(5, 50);
  EXPECT_EQ(grid->Row(), 1);  // refused
  Press(150, 5);              // no cell there: not asked
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{1, 1}, {0, 2}}));
}

TEST_F(GridTest, FixedRowsAreNotSelectable) {
  grid->SetFixedRows(1);
  bool asked = false;
  grid->OnSelectCell = TSelectCellEvent::FromFunction(
      [&](TObject*, int, int, bool&) { asked = true; });
  EXPECT_FALSE(grid->SelectCell(0, 0));
  EXPECT_FALSE(asked);
  EXPECT_TRUE(grid->SelectCell(0, 1));
}

TEST_F(GridTest, ShrinkingDropsCellsAndIndexesAreChecked) {
  grid->SetCell(2, 9, "last");
  grid->SetCell(0, 1, " Walls");
  grid->SetRowCount(2);
  EXPECT_EQ(grid->Cell(0, 1), " Walls");
  EXPECT_THROW(grid->Cell(2, 9), EListError);
  grid->SetRowCount(10);
  EXPECT_EQ(grid->Cell(2, 9), "");
  EXPECT_THROW(grid->SetCell(3, 0, "x"), EListError);
  EXPECT_THROW(grid->SetColWidth(-1, 5), EListError);
  grid->SetRowCount(0);  // ignored: a grid keeps a row
  EXPECT_EQ(grid->RowCount(), 10);
}

}  // namespace
