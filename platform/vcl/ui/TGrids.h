// TStringGrid: a grid of text cells drawn by the control itself.
//
// Columns have their own widths, rows DefaultRowHeight; the first
// FixedCols columns and FixedRows rows are drawn in the button face and
// cannot be selected. A left press on a cell asks OnSelectCell (CanSelect
// starts True); when allowed the cell becomes the current one (Col, Row).
// A vertical scroll bar (ScrollBars ssVertical or ssBoth) scrolls whole
// rows from TopRow. Shrinking a count drops the cells beyond it. Index
// arguments out of range raise EListError.
#pragma once

#include <vector>

#include "platform/vcl/ui/TCustomControl.h"
#include "platform/vcl/ui/TStdCtrls.h"

using TSelectCellEvent =
    TEvent<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;

class TStringGrid : public TCustomControl {
  VCL_DECLARE_CLASS(TStringGrid)
 public:
  explicit TStringGrid(TComponent* AOwner);

  int ColCount() const { return FColCount; }
  void SetColCount(int Value);
  int RowCount() const { return FRowCount; }
  void SetRowCount(int Value);
  int FixedCols() const { return FFixedCols; }
  void SetFixedCols(int Value);
  int FixedRows() const { return FFixedRows; }
  void SetFixedRows(int Value);
  int DefaultColWidth() const { return FDefaultColWidth; }
  void SetDefaultColWidth(int Value);
  int DefaultRowHeight() const { return FDefaultRowHeight; }
  void SetDefaultRowHeight(int Value);
  int ColWidth(int ACol) const;
  void SetColWidth(int ACol, int Value);
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  bool GridLines() const { return FGridLines; }
  void SetGridLines(bool Value);

  const String& Cell(int ACol, int ARow) const;
  void SetCell(int ACol, int ARow, const String& Value);

  int Col() const { return FCol; }
  int Row() const { return FRow; }
  int TopRow() const { return FTopRow; }
  void SetTopRow(int Value);
  // The cell under P (client coordinates), false when there is none.
  bool MouseToCell(const TPoint& P, int& ACol, int& ARow) const;
  // The cell's rectangle in client coordinates (empty when scrolled away).
  TRect CellRect(int ACol, int ARow) const;
  // Asks OnSelectCell and, when allowed, makes the cell the current one.
  bool SelectCell(int ACol, int ARow);

  TSelectCellEvent OnSelectCell;

  void WndProc(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  void CheckCell(int ACol, int ARow) const;
  void Resized();
  void UpdateScrollBar();
  int VisibleRows() const;
  int FColCount = 5;
  int FRowCount = 5;
  int FFixedCols = 1;
  int FFixedRows = 1;
  int FDefaultColWidth = 64;
  int FDefaultRowHeight = 24;
  std::vector<int> FColWidths;
  std::vector<std::vector<String>> FCells;  // [row][col]
  TScrollStyle FScrollBars = ssBoth;
  bool FGridLines = true;
  int FCol = 1;
  int FRow = 1;
  int FTopRow = 1;
};
