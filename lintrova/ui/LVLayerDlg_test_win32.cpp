// The layer dialog on an editor: clicks on the grid's cells, the menu's
// items and the new-layer query (answered by messages), and the grid and
// label the component fills from the layers.
#include "lintrova/ui/LVLayerDlg.h"

#include "lintrova/ui/DialogTestSupport.h"
#include "platform/vcl/ui/TGrids.h"
#include "platform/vcl/ui/TMenus.h"
#include "platform/vcl/ui/TStdCtrls.h"
#include "platform/vcl/ui/UiTestSupport.h"

namespace {

using dlg_test::ClickControl;
using dlg_test::CommandSpy;

// Every test starts with three visible layers, "Base Layer" at index 0, "Walls" at 1 and "Doors"
// at 2, and with the dialog's form shown.
class LayerTest : public dlg_test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    dlg = new TLVLayerDlg(host);
    dlg->SetControl(ed);
    ed->NewLayer("Walls");
    ed->NewLayer("Doors");
    // Called after both layers are added, so the fill done by Show already includes them.
    dlg->Show();
    f = dlg->Form();
    Pump();
  }
  // Aims at the middle of the cell, in the grid's own coordinates, to stay clear of the cell
  // borders.
  void ClickCell(int Col, int Row) {
    const TRect r = f->Grid->CellRect(Col, Row);
    ClickControl(f->Grid, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  // The texts of one column from top to bottom, so the position in the result is the layer index.
  std::vector<std::string> Column(int Col) {
    std::vector<std::string> out;
    for (int r = 0; r < f->Grid->RowCount(); ++r)
      out.push_back(f->Grid->Cell(Col, r));
    return out;
  }
  // Returns the first item with that caption, or null when there is none; the tests call Click on
  // the result directly, so the caption must match exactly.
  TMenuItem* Item(const char* Caption) {
    for (int i = 0; i < f->pMenu->Items()->Count(); ++i)
      if (f->pMenu->Items()->Items(i)->Caption() == Caption)
        return f->pMenu->Items()->Items(i);
    return nullptr;
  }
  TLVLayerDlg* dlg = nullptr;
  TLayerD* f = nullptr;
};

TEST_F(LayerTest, FormLayoutAndFill) {
  EXPECT_EQ(f->Caption(), "Layer Dialog");
  EXPECT_EQ(f->ClientHeight(), 209);
  EXPECT_EQ(f->Grid->ColCount(), 3);
  EXPECT_EQ(f->Grid->ColWidth(0), 81);
  EXPECT_EQ(f->Grid->ColWidth(1), 15);
  EXPECT_EQ(f->Grid->ColWidth(2), 14);
  EXPECT_EQ(f->Grid->FixedRows(), 0);
  EXPECT_EQ(f->Grid->DefaultRowHeight(), 20);
  EXPECT_EQ(f->But->Caption(), "4");
  EXPECT_EQ(f->But->Font()->Name(), "Marlett");
  // The component puts a space before each name in the grid, but not in the active-layer label.
  EXPECT_EQ(Column(0),
            (std::vector<std::string>{" Base Layer", " Walls", " Doors"}));
  EXPECT_EQ(Column(1), (std::vector<std::string>{" V", " V", " V"}));
  EXPECT_EQ(Column(2), (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(f->ActiveLabel->Caption(),
            ed->GetLayerInfo(ed->ActiveLayer()).Name);
  // An item's Tag is the command number GetCommand switches on. Numbers 6, 7 and 8 are absent
  // because they need a row and come from clicks on the grid. The separators also carry 0, the
  // number of "New Layer".
  std::vector<std::pair<std::string, int>> items;
  for (int i = 0; i < f->pMenu->Items()->Count(); ++i) {
    TMenuItem* m = f->pMenu->Items()->Items(i);
    items.emplace_back(m->Caption(), m->Tag());
  }
  EXPECT_EQ(items,
            (std::vector<std::pair<std::string, int>>{{"New Layer", 0},
                                                      {"Delete Layer", 1},
                                                      {"-", 0},
                                                      {"Merge Visible", 2},
                                                      {"Merge All", 3},
                                                      {"-", 0},
                                                      {"Flue All Inactives", 4},
                                                      {"Hide All Inactives", 5},
                                                      {"Show All", 9}}));
}

TEST_F(LayerTest, VisibleAndFlueColumns) {
  CommandSpy spy(LayerFrm::OnCommand);
  ClickCell(1, 1);  // hide "Walls"
  EXPECT_FALSE(ed->GetLayerInfo(1).Visible);
  EXPECT_EQ(f->Grid->Cell(1, 1), "");
  // The click still sends command 8; it is the component that drops it, as the second entry of the
  // spy's list shows.
  ClickCell(2, 1);  // flue column of a hidden layer: nothing
  EXPECT_FALSE(ed->GetLayerInfo(1).Visible);
  EXPECT_FALSE(ed->GetLayerInfo(1).Flued);
  ClickCell(1, 1);  // shown again
  EXPECT_TRUE(ed->GetLayerInfo(1).Visible);
  ClickCell(2, 2);  // flue "Doors", then show it again
  EXPECT_TRUE(ed->GetLayerInfo(2).Flued);
  EXPECT_EQ(f->Grid->Cell(2, 2), " F");
  ClickCell(2, 2);
  EXPECT_FALSE(ed->GetLayerInfo(2).Flued);
  EXPECT_TRUE(ed->GetLayerInfo(2).Visible);
  // Five clicks give five commands, each with the clicked row as its last value. The layers change
  // as well, so the spy does not keep the commands from the component.
  EXPECT_EQ(spy.sent,
            (std::vector<CommandSpy::Sent>{
                {7, "", 1}, {8, "", 1}, {7, "", 1}, {8, "", 2}, {8, "", 2}}));
}

TEST_F(LayerTest, NameColumnPicksTheActiveLayer) {
  ClickCell(0, 2);
  EXPECT_EQ(ed->ActiveLayer(), 2);
  // The label follows only because the command ends in a refill.
  EXPECT_EQ(f->ActiveLabel->Caption(), "Doors");
}

TEST_F(LayerTest, MenuItems) {
  // Set on the editor directly, with no refill; the commands below still act around "Walls"
  // because GetCommand asks the document for the active layer each time.
  ed->setActiveLayer(1);
  Item("Flue All Inactives")->Click();
  EXPECT_TRUE(ed->GetLayerInfo(2).Flued);
  EXPECT_FALSE(ed->GetLayerInfo(1).Flued);
  // "Show All" has to undo both states, so it is tried after fluing and again after hiding.
  Item("Show All")->Click();
  EXPECT_FALSE(ed->GetLayerInfo(2).Flued);
  Item("Hide All Inactives")->Click();
  EXPECT_FALSE(ed->GetLayerInfo(2).Visible);
  EXPECT_TRUE(ed->GetLayerInfo(1).Visible);
  Item("Show All")->Click();
  // Deletes the active layer, "Walls" at index 1, so "Doors" moves up from row 2 to row 1 and two
  // rows remain.
  Item("Delete Layer")->Click();
  EXPECT_EQ(ed->GetLayerCount(), 2);
  EXPECT_EQ(f->Grid->RowCount(), 2);
  EXPECT_EQ(f->Grid->Cell(0, 1), " Doors");
  Item("Merge All")->Click();
  EXPECT_EQ(ed->GetLayerCount(), 1);
  EXPECT_EQ(f->Grid->RowCount(), 1);
}

TEST_F(LayerTest, ButtonShowsTheMenuAtItsTopRightCorner) {
  // The point (Width, 0) is the button's top right corner, turned into screen coordinates to
  // compare with the menu's window rectangle.
  const TPoint corner = f->But->ClientToScreen(TPoint(f->But->Width(), 0));
  RECT menu{};
  TMenuItem* merge = Item("Merge All");
  // Set up before the click, since the open menu holds up the click until an item is picked. The
  // rectangle is taken inside the handler, while the menu window still exists.
  ui_test::AnswerNextWindow pick([&](HWND w) {
    GetWindowRect(w, &menu);
    ui_test::PickMenuItem(merge);
  });
  ClickControl(f->But);
  Pump();
  EXPECT_TRUE(pick.Answered());
  EXPECT_EQ(menu.left, corner.X);
  EXPECT_EQ(menu.top, corner.Y);
  // The pick went through as a real command: three layers became one, and the grid was refilled to
  // match.
  EXPECT_EQ(ed->GetLayerCount(), 1);
  EXPECT_EQ(f->Grid->RowCount(), 1);
}

TEST_F(LayerTest, NewLayerAsksForItsName) {
  {
    // The answer must be waiting before the item is clicked, because the name query appears during
    // Click. The block ends its life before the second answer is set up.
    ui_test::AnswerNextWindow answer([](HWND w) {
      ui_test::TypeText(ui_test::FindChild(w, "TEdit"), "Roof");
      ui_test::PressButton(w, "OK");
    });
    Item("New Layer")->Click();
    EXPECT_TRUE(answer.Answered());
  }
  EXPECT_EQ(ed->GetLayerCount(), 4);
  // The new layer goes to the end: after indexes 0 to 2 it gets 3, and its row is the last.
  EXPECT_EQ(ed->GetLayerInfo(3).Name, "Roof");
  EXPECT_EQ(f->Grid->Cell(0, 3), " Roof");
  {
    ui_test::AnswerNextWindow answer(
        [](HWND w) { ui_test::PressButton(w, "Cancel"); });
    Item("New Layer")->Click();
  }
  // The count is still 4 from the first query, so a cancelled one adds no layer.
  EXPECT_EQ(ed->GetLayerCount(), 4);
}

TEST_F(LayerTest, NothingWithoutAControl) {
  dlg->SetControl(nullptr);
  // A marker text: a refill would overwrite row 0 with the base layer's name, so finding it again
  // proves that neither call below reached the grid.
  f->Grid->SetCell(0, 0, "kept");
  dlg->GetCommand(9, "", 0);
  dlg->Syncronize();
  EXPECT_EQ(f->Grid->Cell(0, 0), "kept");
  // With a control bound, this click would send command 7 and hide "Walls".
  ClickCell(1, 1);
  EXPECT_TRUE(ed->GetLayerInfo(1).Visible);
}

}  // namespace
