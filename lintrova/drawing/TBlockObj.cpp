/*
 * Keeps figures together at one position in a layer, so that a selection can be moved,
 * transformed, copied, tested and written as one unit. Figure points count from that position: a
 * move changes only the position, while mirror, rotate and scale convert their layer points
 * through ToBlock and hand them to the figures. Those operations end with ResetRegion, which drops
 * the regions cached by the figures. Selecting collects handles registered with the layer, and
 * deselecting gives them back. The text reader rebuilds the block from the markers and keys that
 * the writer produced.
 */
#include "lintrova/drawing/TBlockObj.h"

#include <algorithm>

#include "lintrova/drawing/Figures.h"
#include "lintrova/drawing/TLayer.h"
#include "platform/vcl/core/Exception.h"
#include "platform/vcl/core/SysUtils.h"

namespace {

// The reader's line access: past the end is the list-index error a
// truncated text must raise.
void CheckLine(const TSourceRange& Lines, int i) {
  if (i < 0 || i >= Lines.Count())
    throw EListError("List index out of bounds (" + std::to_string(i) + ")");
}

}  // namespace

TBlockObj::TBlockObj(int X, int Y, TLayer* Layer)
    : Layer(Layer), BlockX(X), BlockY(Y) {}

TPoint TBlockObj::ToBlock(const TPoint& P) const {
  return TPoint(SubCoord(P.X, BlockX), SubCoord(P.Y, BlockY));
}

TBlockObj::~TBlockObj() {
  // Deselect comes first: the handles were registered for this block and would otherwise stay in
  // the layer after its deletion.
  Deselect();
  DestroyFigures();
}

void TBlockObj::DestroyFigures() {
  for (TFigure* f : Figures) delete f;
  Figures.clear();
}

void TBlockObj::Add(TFigure* Figure) {
  // The points are not re-based here, so a figure taken from another block needs TFigure::move as
  // well if it is to stay where it was.
  Figure->Block = this;
  Figures.push_back(Figure);
}

void TBlockObj::ResetRegion() {
  for (TFigure* f : Figures) DeleteRegion(f->Region);
}

void TBlockObj::Draw(TLVDrawEngine& Engine) {
  for (TFigure* f : Figures) f->draw(Engine);
}

bool TBlockObj::checkpoint(int X, int Y) {
  for (TFigure* f : Figures)
    if (f->isPointIn(X, Y)) return true;
  return false;
}

void TBlockObj::Select() {
  if (Selected) return;
  Selected = true;
  if (Figures.size() == 1) {
    Figures[0]->getModPoints(ModPoints);
    return;
  }
  if (!Layer) return;
  TRect b = GetBounds();
  // The extent is taken in 64 bits because it can exceed an int; edges 10 and 21 give 10 + 11 / 2
  // = 15.
  int mx = static_cast<int>(b.Left + (std::int64_t{b.Right} - b.Left) / 2);
  int my = static_cast<int>(b.Bottom + (std::int64_t{b.Top} - b.Bottom) / 2);
  // Runs round the rectangle from the top left, so that odd indices are corners and even ones edge
  // middles, as in TFigure::RectHandles.
  const TPoint at[] = {
      {b.Left, b.Top},     {mx, b.Top},    {b.Right, b.Top},   {b.Right, my},
      {b.Right, b.Bottom}, {mx, b.Bottom}, {b.Left, b.Bottom}, {b.Left, my}};
  for (int i = 0; i < 8; ++i)
    ModPoints.push_back(Layer->RegisterModPoint(nullptr, this, ptGroupPoint,
                                                ptRect, 0xFF0000, at[i].X,
                                                at[i].Y, i + 1));
}

void TBlockObj::Deselect() {
  if (!Selected) return;
  Selected = false;
  Picked = false;
  if (Layer)
    for (TModPoint* m : ModPoints) Layer->UnRegisterModPoint(m);
  ModPoints.clear();
}

void TBlockObj::move(int DX, int DY) {
  BlockX = AddCoord(BlockX, DX);
  BlockY = AddCoord(BlockY, DY);
  ResetRegion();
}

void TBlockObj::mirror(const TPoint& L1, const TPoint& L2) {
  TPoint a = ToBlock(L1), b = ToBlock(L2);
  for (TFigure* f : Figures) f->mirror(a, b);
  ResetRegion();
}

void TBlockObj::Rotate(int Angle, const TPoint& Centre) {
  TPoint c = ToBlock(Centre);
  for (TFigure* f : Figures) f->rotate(Angle, c);
  ResetRegion();
}

void TBlockObj::scale(int PercentX, int PercentY, const TPoint& Centre) {
  TPoint c = ToBlock(Centre);
  for (TFigure* f : Figures) f->scale(PercentX, PercentY, c);
  ResetRegion();
}

void TBlockObj::ModifySelection(TModifyMode Mode, int Value) {
  for (TFigure* f : Figures) f->ModifySelection(Mode, Value);
  ResetRegion();
}

void TBlockObj::ModifyTextandFont(TModifyMode Mode, int Value,
                                  const std::string& Text, TFontStyles Styles) {
  for (TFigure* f : Figures) f->ModifyTextAndFont(Mode, Value, Text, Styles);
}

void TBlockObj::ArrangeArcStyleOfSelection(int Style) {
  for (TFigure* f : Figures) {
    if (auto* a = dynamic_cast<TArc*>(f)) a->ArrangeStyle(Style);
    if (auto* e = dynamic_cast<TElpArc*>(f)) e->ArrangeStyle(Style);
  }
}

void TBlockObj::InvertArcsOfSelection() {
  for (TFigure* f : Figures) {
    if (auto* a = dynamic_cast<TArc*>(f)) a->Invert();
    if (auto* e = dynamic_cast<TElpArc*>(f)) e->Invert();
  }
}

void TBlockObj::FlipImagesOfSelection(TFlipMode Mode) {
  for (TFigure* f : Figures) {
    if (auto* p = dynamic_cast<TBMPObject*>(f)) {
      if (Mode == fmHorz)
        p->FlipHorz();
      else
        p->FlipVert();
    }
  }
  ResetRegion();
}

TRect TBlockObj::GetBounds() {
  int maxX = 0, maxY = 0, minX = 0, minY = 0;
  for (size_t i = 0; i < Figures.size(); ++i) {
    if (i == 0) {
      Figures[0]->getbounds(maxX, maxY, minX, minY);
      continue;
    }
    // The temporaries start from the running extents, so a figure whose getbounds writes nothing,
    // as in the base class, leaves the union unchanged.
    int ax = maxX, ay = maxY, ix = minX, iy = minY;
    Figures[i]->getbounds(ax, ay, ix, iy);
    maxX = std::max(maxX, ax), maxY = std::max(maxY, ay);
    minX = std::min(minX, ix), minY = std::min(minY, iy);
  }
  // Top takes the larger Y: a block at (100, 50) with extents X 10..30 and Y 5..20 gives Left 110,
  // Top 70, Right 130, Bottom 55.
  return TRect(AddCoord(BlockX, minX), AddCoord(BlockY, maxY),
               AddCoord(BlockX, maxX), AddCoord(BlockY, minY));
}

void TBlockObj::drawselectionpoints(TLVDrawEngine& Engine) {
  bool flued = Layer && Layer->State == flue;
  for (TModPoint* m : ModPoints)
    Engine.drawselectionpoint(m->X, m->Y, m->PointType, 3,
                              flued ? clSilver : m->Color);
}

bool TBlockObj::CheckifInArea(const TRect& R) {
  // Sorting the edges lets R have its corners in any order. The block must lie wholly inside;
  // touching an edge counts.
  int rx1 = std::min(R.Left, R.Right), rx2 = std::max(R.Left, R.Right);
  int ry1 = std::min(R.Top, R.Bottom), ry2 = std::max(R.Top, R.Bottom);
  TRect b = GetBounds();
  int bx1 = std::min(b.Left, b.Right), bx2 = std::max(b.Left, b.Right);
  int by1 = std::min(b.Top, b.Bottom), by2 = std::max(b.Top, b.Bottom);
  return bx1 >= rx1 && bx2 <= rx2 && by1 >= ry1 && by2 <= ry2;
}

TBlockObj* TBlockObj::duplicate(int DX, int DY) {
  auto* copy = new TBlockObj(AddCoord(BlockX, DX), AddCoord(BlockY, DY), Layer);
  for (TFigure* f : Figures) {
    TFigure* d = f->duplicate();
    d->RotatePoint =
        TPoint(AddCoord(d->RotatePoint.X, DX), AddCoord(d->RotatePoint.Y, DY));
    // TFigure::duplicate leaves the new figure in this block; Add makes it belong to the copy.
    copy->Add(d);
  }
  return copy;
}

bool TBlockObj::trim(int X, int Y) {
  for (TFigure* f : Figures) {
    (void)f;  // no figure class yields replacement figures
  }
  return false;
}

void TBlockObj::GetSourceText(TStringList& Lines) {
  TSourceWriter out(Lines);
  GetSourceText(out);
}

void TBlockObj::GetSourceText(TSourceWriter& Out) {
  Out << "      BlockX = " << BlockX;
  Out.EndLine();
  Out << "      BlockY = " << BlockY;
  Out.EndLine();
  Out << "      FigCount = " << static_cast<int>(Figures.size());
  Out.EndLine();
  for (TFigure* f : Figures) {
    Out.Line("      FigureBegin");
    f->GetSourceText(Out);
    Out.Line("      FigureEnd");
  }
}

TBlockObj* TBlockObj::CreateFromSource(TStringList& Lines, TLayer* Layer) {
  TSourceLines scanned(Lines);
  return CreateFromSource(TSourceRange{&scanned, 0, scanned.Count()}, Layer);
}

TBlockObj* TBlockObj::CreateFromSource(const TSourceRange& Lines,
                                       TLayer* Layer) {
  int x = 0, y = 0;
  std::string_view key, value;
  int i = 0;
  // Reads the block's own keys and leaves i on the first FigureBegin for the loop below; running
  // out of lines before that raises through CheckLine.
  for (;; ++i) {
    CheckLine(Lines, i);
    if (Lines.Header(i) == StFigureBegin) break;
    if (!CheckStatement(Lines[i], key, value)) continue;
    // FigCount is converted only so that a bad number raises; the FigureBegin markers decide how
    // many figures are read.
    if (key == "BlockX")
      x = SourceCoord(value);
    else if (key == "BlockY")
      y = SourceCoord(value);
    else if (key == "FigCount")
      SourceInt(value);
  }
  // Held by a unique_ptr so that an error raised by a later figure deletes the block with the
  // figures already added.
  auto block = std::make_unique<TBlockObj>(x, y, Layer);
  for (; i < Lines.Count(); ++i) {
    if (Lines.Header(i) != StFigureBegin) continue;
    const int first = i + 1;
    // With FigureBegin at index 3 and FigureEnd at 9, first is 4 and i stops at 9, so the figure
    // gets the lines between the markers and the outer loop goes on at 10.
    for (++i;; ++i) {
      CheckLine(Lines, i);
      if (Lines.Header(i) == stFigureEnd) break;
    }
    TFigure* f =
        TFigure::CreateFromSource(Lines.Sub(first, i), block.get(), dsNormal);
    if (f) block->Add(f);
  }
  // A block of no figure would be written as a text that cannot be read.
  if (block->Figures.empty()) return nullptr;
  return block.release();
}
