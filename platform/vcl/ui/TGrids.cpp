/*
 * Draws a scrolling grid of strings and handles its mouse, wheel and arrow keys. The text sits in
 * FCells by row and column; CellRect turns an index into pixels and MouseToCell goes back, both
 * using FTopRow and the same row step. Setters that change the counts or the default sizes end in
 * Resized, which puts FTopRow back in range. Scrolling goes through SetTopRow, and user selection
 * through SelectCell. FColWidths and FCells must keep the sizes FColCount and FRowCount give,
 * since Paint indexes them without a check.
 */
#include "platform/vcl/ui/TGrids.h"

#include <algorithm>

#include "platform/vcl/core/SysConst.h"
#include "platform/vcl/core/TypInfo.h"

namespace {

void DescribeStringGrid(TMetaClass& C) {
  C.Publish({"Align",       "Color",          "Ctl3D",       "DragCursor",
             "DragMode",    "Font",           "ParentColor", "ParentCtl3D",
             "ParentFont",  "ParentShowHint", "PopupMenu",   "ShowHint",
             "TabOrder",    "TabStop",        "OnDblClick",  "OnDragDrop",
             "OnDragOver",  "OnEndDrag",      "OnEnter",     "OnExit",
             "OnKeyDown",   "OnKeyPress",     "OnKeyUp",     "OnMouseDown",
             "OnMouseMove", "OnMouseUp"});
  // This class declares OnSelectCell itself, so it is added with its member pointer; the names
  // passed to Publish belong to properties the ancestors declare.
  C.AddProp(MakeEventProp<TStringGrid>("OnSelectCell", "TSelectCellEvent",
                                       &TStringGrid::OnSelectCell));
  C.Publish({"OnStartDrag"});
}

}  // namespace

VCL_DEFINE_CLASS_PROPS(TStringGrid, TCustomControl, &DescribeStringGrid)

TStringGrid::TStringGrid(TComponent* AOwner) : TCustomControl(AOwner) {
  FWidth = 320;
  FHeight = 120;
  FColor = clWindow;
  // Storage is sized from the header's default counts, so a 5 by 5 grid is usable before a setter
  // runs.
  FColWidths.assign(FColCount, FDefaultColWidth);
  FCells.assign(FRowCount, std::vector<String>(FColCount));
}

void TStringGrid::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style |= WS_TABSTOP;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth)
    Params.Style |= WS_VSCROLL;
  Params.ExStyle |= WS_EX_CLIENTEDGE;
}

// Callers that only have a column pass row 0, which exists because the row count never drops below
// 1.
void TStringGrid::CheckCell(int ACol, int ARow) const {
  if (ACol < 0 || ACol >= FColCount || ARow < 0 || ARow >= FRowCount)
    throw EListError("Grid index out of range");
}

void TStringGrid::SetColCount(int Value) {
  if (Value < 1 || Value == FColCount) return;
  FColCount = Value;
  // Columns that stay keep their own width; added ones start at the default width.
  FColWidths.resize(Value, FDefaultColWidth);
  for (auto& row : FCells) row.resize(Value);
  // The fixed count is lowered first, so one selectable column remains and the clamp below has a
  // valid range. Going from 5 columns, 2 fixed and column 4 current, to 2 columns gives 1 fixed
  // and column 1 current.
  FFixedCols = std::min(FFixedCols, Value - 1);
  FCol = std::clamp(FCol, FFixedCols, Value - 1);
  Resized();
}

void TStringGrid::SetRowCount(int Value) {
  if (Value < 1 || Value == FRowCount) return;
  FRowCount = Value;
  // Added rows need FColCount empty strings each. Text in dropped rows is gone, so growing again
  // brings back blank cells.
  FCells.resize(Value, std::vector<String>(FColCount));
  FFixedRows = std::min(FFixedRows, Value - 1);
  FRow = std::clamp(FRow, FFixedRows, Value - 1);
  Resized();
}

void TStringGrid::SetFixedCols(int Value) {
  if (Value < 0 || Value >= FColCount) return;
  FFixedCols = Value;
  FCol = std::max(FCol, Value);
  Resized();
}

void TStringGrid::SetFixedRows(int Value) {
  if (Value < 0 || Value >= FRowCount) return;
  FFixedRows = Value;
  FRow = std::max(FRow, Value);
  FTopRow = Value;  // scrolled back to the first row that scrolls
  Resized();
}

void TStringGrid::SetDefaultColWidth(int Value) {
  if (Value < 1) return;
  FDefaultColWidth = Value;
  // This also overwrites widths set earlier with SetColWidth.
  FColWidths.assign(FColCount, Value);
  Resized();
}

void TStringGrid::SetDefaultRowHeight(int Value) {
  if (Value < 1) return;
  FDefaultRowHeight = Value;
  Resized();
}

int TStringGrid::ColWidth(int ACol) const {
  CheckCell(ACol, 0);
  return FColWidths[ACol];
}

void TStringGrid::SetColWidth(int ACol, int Value) {
  CheckCell(ACol, 0);
  // A negative width becomes 0. With grid lines on, such a column still takes one pixel, for its
  // line.
  FColWidths[ACol] = std::max(Value, 0);
  Invalidate();
}

void TStringGrid::SetScrollBars(TScrollStyle Value) {
  if (Value == FScrollBars) return;
  FScrollBars = Value;
  // Without a window only the field changes; CreateParams reads it when the window is made.
  if (HandleAllocated()) {
    const bool v = Value == ssVertical || Value == ssBoth;
    ShowScrollBar(Handle(), SB_VERT, v);
    UpdateScrollBar();
  }
}

void TStringGrid::SetGridLines(bool Value) {
  FGridLines = Value;
  Invalidate();
}

const String& TStringGrid::Cell(int ACol, int ARow) const {
  CheckCell(ACol, ARow);
  return FCells[ARow][ACol];
}

void TStringGrid::SetCell(int ACol, int ARow, const String& Value) {
  CheckCell(ACol, ARow);
  if (FCells[ARow][ACol] == Value) return;
  FCells[ARow][ACol] = Value;
  Invalidate();
}

// Counts the scrolling rows that fit whole below the fixed ones, and at least 1. A client height
// of 120 with one fixed row and a step of 24 + 1 leaves 95, so 3 rows.
int TStringGrid::VisibleRows() const {
  const int line = FGridLines ? 1 : 0;
  auto* self = const_cast<TStringGrid*>(this);
  int h = FHeight;
  if (self->HandleAllocated()) {
    RECT r;
    GetClientRect(self->Handle(), &r);
    h = r.bottom;
  }
  h -= FFixedRows * (FDefaultRowHeight + line);
  return std::max(1, h / (FDefaultRowHeight + line));
}

void TStringGrid::SetTopRow(int Value) {
  // The last top row is the one that puts the final row at the bottom: 10 rows with 3 visible stop
  // at 7. The max keeps the range valid when all rows fit. Callers may therefore pass values
  // beyond either end.
  const int last = std::max(FFixedRows, FRowCount - VisibleRows());
  Value = std::clamp(Value, FFixedRows, last);
  if (Value == FTopRow) return;
  FTopRow = Value;
  UpdateScrollBar();
  Invalidate();
}

// Unlike SetTopRow, this refreshes the bar and the drawing even when FTopRow stays the same,
// because the counts or heights may have changed.
void TStringGrid::Resized() {
  const int last = std::max(FFixedRows, FRowCount - VisibleRows());
  FTopRow = std::clamp(FTopRow, FFixedRows, last);
  UpdateScrollBar();
  Invalidate();
}

void TStringGrid::UpdateScrollBar() {
  if (!HandleAllocated()) return;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  // The bar counts scrolling rows from 0. With 10 rows, 1 fixed and 3 visible, the range is 0 to 8
  // and the page 3, so Windows stops the thumb at 6, which matches top row 7.
  si.nMax = std::max(0, FRowCount - FFixedRows - 1);
  si.nPage = static_cast<UINT>(VisibleRows());
  si.nPos = FTopRow - FFixedRows;
  SetScrollInfo(Handle(), SB_VERT, &si, TRUE);
}

TRect TStringGrid::CellRect(int ACol, int ARow) const {
  CheckCell(ACol, ARow);
  const int line = FGridLines ? 1 : 0;
  const int rowStep = FDefaultRowHeight + line;
  int y = 0;
  if (ARow < FFixedRows) {
    y = ARow * rowStep;
  } else {
    if (ARow < FTopRow) return TRect(0, 0, 0, 0);
    // Fixed rows stay put, while the others are placed relative to FTopRow. With default sizes and
    // top row 1, cell (1, 2) starts at x 65, y 50 and ends at 129, 74; the grid line lies just
    // outside it.
    y = FFixedRows * rowStep + (ARow - FTopRow) * rowStep;
  }
  int x = 0;
  for (int c = 0; c < ACol; ++c) x += FColWidths[c] + line;
  return TRect(x, y, x + FColWidths[ACol], y + FDefaultRowHeight);
}

bool TStringGrid::MouseToCell(const TPoint& P, int& ACol, int& ARow) const {
  if (P.X < 0 || P.Y < 0) return false;
  const int line = FGridLines ? 1 : 0;
  const int rowStep = FDefaultRowHeight + line;
  int row = P.Y / rowStep;
  // Below the fixed rows the screen row is shifted by the scroll position: y 60 at step 25 is
  // screen row 2, which with 1 fixed row and top row 4 means row 5.
  if (row >= FFixedRows) row = FTopRow + (row - FFixedRows);
  if (row >= FRowCount) return false;
  int x = 0;
  for (int c = 0; c < FColCount; ++c) {
    // The line after a column counts as part of it, so a press on the line still finds a cell.
    const int w = FColWidths[c] + line;
    if (P.X < x + w) {
      ACol = c;
      ARow = row;
      return true;
    }
    x += w;
  }
  return false;
}

bool TStringGrid::SelectCell(int ACol, int ARow) {
  CheckCell(ACol, ARow);
  // Fixed cells are refused before the handler is asked. The current cell moves only after the
  // handler agrees, and the grid is not scrolled here; the key handling does that itself.
  if (ACol < FFixedCols || ARow < FFixedRows) return false;
  bool can = true;
  if (OnSelectCell.Assigned()) OnSelectCell(this, ACol, ARow, can);
  if (!can) return false;
  FCol = ACol;
  FRow = ARow;
  Invalidate();
  return true;
}

void TStringGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X,
                            int Y) {
  if (Button == mbLeft) {
    if (HandleAllocated() && IsWindowVisible(Handle())) SetFocus();
    int c = 0, r = 0;
    // MouseToCell yields only existing cells, so the index check in SelectCell cannot throw from a
    // press.
    if (MouseToCell(TPoint(X, Y), c, r)) SelectCell(c, r);
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TStringGrid::Paint() {
  TCanvas* cv = Canvas();
  cv->Font()->Assign(*Font());
  const TRect client = ClientRect();
  cv->Brush()->SetStyle(bsSolid);
  cv->Brush()->SetColor(FColor);
  cv->FillRect(client);
  const int line = FGridLines ? 1 : 0;
  for (int r = 0; r < FRowCount; ++r) {
    // CellRect returns an empty rectangle at (0, 0) for these rows, and their text would land in
    // the top left corner.
    if (r >= FFixedRows && r < FTopRow) continue;
    for (int c = 0; c < FColCount; ++c) {
      const TRect cell = CellRect(c, r);
      if (cell.Top >= client.Bottom) break;
      const bool fixed = c < FFixedCols || r < FFixedRows;
      const bool current = !fixed && c == FCol && r == FRow;
      // The previous cell left the brush clear for its text, so it must be solid again before the
      // fill.
      cv->Brush()->SetStyle(bsSolid);
      cv->Brush()->SetColor(fixed ? clBtnFace : current ? clHighlight : FColor);
      cv->FillRect(cell);
      cv->Font()->SetColor(current ? clHighlightText : clWindowText);
      cv->Brush()->SetStyle(bsClear);
      const String& text = FCells[r][c];
      if (!text.empty())
        cv->TextOut(cell.Left + 2,
                    cell.Top + (cell.Height() - cv->TextHeight(text)) / 2,
                    text);
      if (line) {
        cv->Pen()->SetStyle(psSolid);
        cv->Pen()->SetWidth(1);
        cv->Pen()->SetMode(pmCopy);
        cv->Pen()->SetColor(clBtnFace);
        cv->MoveTo(cell.Right, cell.Top);
        // LineTo leaves out its end point; the extra pixel closes the corner where the two lines
        // meet.
        cv->LineTo(cell.Right, cell.Bottom + 1);
        cv->MoveTo(cell.Left, cell.Bottom);
        cv->LineTo(cell.Right + 1, cell.Bottom);
      }
    }
  }
}

void TStringGrid::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_VSCROLL:
      // LParam is 0 when the window's own bar sends the message; a separate scroll bar control
      // passes its handle.
      if (Message.LParam == 0) {
        switch (LOWORD(Message.WParam)) {
          case SB_LINEUP:
            SetTopRow(FTopRow - 1);
            break;
          case SB_LINEDOWN:
            SetTopRow(FTopRow + 1);
            break;
          case SB_PAGEUP:
            SetTopRow(FTopRow - VisibleRows());
            break;
          case SB_PAGEDOWN:
            SetTopRow(FTopRow + VisibleRows());
            break;
          case SB_THUMBTRACK:
          case SB_THUMBPOSITION:
            // Thumb positions start at 0 for the first scrolling row, as UpdateScrollBar set them.
            SetTopRow(FFixedRows + static_cast<short>(HIWORD(Message.WParam)));
            break;
          case SB_TOP:
            SetTopRow(FFixedRows);
            break;
          case SB_BOTTOM:
            SetTopRow(FRowCount);
            break;
        }
        Message.Result = 0;
        return;
      }
      break;
    case WM_MOUSEWHEEL:
      // Turning the wheel away from the user gives a positive delta and so a smaller top row; 240
      // moves two rows up.
      SetTopRow(FTopRow - GET_WHEEL_DELTA_WPARAM(Message.WParam) / WHEEL_DELTA);
      Message.Result = 0;
      return;
    case WM_SIZE:
      // The base class goes first; Resized then measures the new client height, which may lower
      // the last allowed top row.
      TCustomControl::WndProc(Message);
      Resized();
      return;
    case WM_GETDLGCODE:
      // Without this answer, dialog key handling would use the arrows to move the focus between
      // controls.
      Message.Result = DLGC_WANTARROWS;
      return;
    case WM_KEYDOWN:
      if (Message.WParam == VK_UP && FRow > FFixedRows) {
        SelectCell(FCol, FRow - 1);
        // FRow is read again after SelectCell, so a refused move does not scroll past the current
        // row.
        if (FRow < FTopRow) SetTopRow(FRow);
        return;
      }
      if (Message.WParam == VK_DOWN && FRow + 1 < FRowCount) {
        SelectCell(FCol, FRow + 1);
        // Scrolls just far enough to make the row the last visible one: with top row 1 and 3
        // visible, moving to row 4 sets top row 2.
        if (FRow >= FTopRow + VisibleRows())
          SetTopRow(FRow - VisibleRows() + 1);
        return;
      }
      break;
  }
  TCustomControl::WndProc(Message);
}
