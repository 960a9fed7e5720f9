/*
 * Holds the layers of a drawing and carries out the operations on them: layer handling, selection,
 * figure creation, transforms and attributes. A typical change checks the layer number, copies
 * Layers into UndoLayers with SaveState and lets the layers do the work. AfterChange then brings
 * the active layer number and SelectedFigures in line with the new state, before Refresh asks for
 * a repaint and SyncEnv reports the change. Where an operation needs the selected blocks of
 * several layers together, as aligning and arrays do, Collect gathers them first. HasSelection
 * lets removal and attribute changes return before they replace the undo copy when nothing is
 * selected.
 */
#include "lintrova/drawing/Lvdrawingdoc.h"

#include <algorithm>
#include <cmath>

#include "lintrova/drawing/Figures.h"
#include "platform/vcl/core/Exception.h"

namespace {
const char kInvalidLayer[] = "Invalid Layer Number";

// Left, Right and the centre along an axis of a union of bounds.
int Middle(int Low, int High) {
  // The subtraction is done in long double because High - Low can exceed the int range. Middle(10,
  // 30) gives 10 + 20 / 2 = 20.
  return AddCoord(Low, Round((static_cast<long double>(High) - Low) / 2));
}
}  // namespace

TLVDrawingDoc::TLVDrawingDoc(TDocListener& Listener)
    : engine_(std::make_unique<TLVDrawEngine>()),
      macroComp_(std::make_unique<TLVComp>(nullptr)),
      FListener(Listener) {
  // Needs engine_ already built, since the new layer stores a pointer to it.
  NewDocLayer("Base Layer");
  // Gives UnDo a base layer to swap in even before the first change; with an empty UndoLayers it
  // would leave the document without layers.
  AssignLayer(UndoLayers, Layers);
}

void TLVDrawingDoc::RunMacro(TStrings* Lines) {
  macroComp_->SetScript(Lines);
  // The component is passed as the object that "Self" names, so the script must be set and
  // compiled before Run.
  macroComp_->Compile("Self", macroComp_.get());
  macroComp_->Run();
}

TLVDrawingDoc::~TLVDrawingDoc() {
  // The list only borrows figures, so it is emptied before their layers go. The layers are cleared
  // here in the body because engine_ is declared after them and would otherwise be destroyed
  // first, while they still point to it.
  SelectedFigures.clear();
  Layers.Clear();
  UndoLayers.Clear();
}

TLayer* TLVDrawingDoc::NewDocLayer(const std::string& Name) {
  auto l = std::make_unique<TLayer>(Name);
  l->Engine = engine_.get();
  Layers.push_back(std::move(l));
  // l was moved from above, so the pointer has to come from the list, which now owns the layer.
  return Layers.back();
}

void TLVDrawingDoc::setActiveLayer(int N) {
  if (!ValidLayer(N)) {
    ShowDrawingError(kInvalidLayer);
    return;
  }
  activeLayer_ = N;
}

void TLVDrawingDoc::SetMapScale(int S) {
  MapScale = S;
  SyncEnv();
}

// Keeps the active number inside the list after layers were removed or swapped. With activeLayer_
// 3 and two layers left, last is 1 and the result is 1; for an empty list last is -1 and the
// result is 0.
void TLVDrawingDoc::ClampActiveLayer() {
  int last = static_cast<int>(Layers.size()) - 1;
  if (activeLayer_ > last) activeLayer_ = std::max(last, 0);
  if (activeLayer_ < 0) activeLayer_ = 0;
}

// Must run after the layers have changed and before Refresh or SyncEnv, because the listener may
// read the active layer and SelectedFigures from inside those calls.
void TLVDrawingDoc::AfterChange() {
  ClampActiveLayer();
  RebuildSelectedFigures();
}

bool TLVDrawingDoc::CheckLayerForCreation(int N) const {
  if (ValidLayer(N)) return true;
  ShowDrawingError(kInvalidLayer);
  return false;
}

// Appends to Blocks without clearing it, in layer order. Number 0 takes every layer, not just the
// base layer, and a number out of range adds nothing.
void TLVDrawingDoc::Collect(int N, std::vector<TBlockObj*>& Blocks) const {
  if (N == 0) {
    for (TLayer* l : Layers) l->collectSelection(&Blocks);
  } else if (ValidLayer(N)) {
    Layers[N]->collectSelection(&Blocks);
  }
}

// ---- drawing -------------------------------------------------------------------

void TLVDrawingDoc::Draw() {
  // Attaches the view's surface and mapping again before every drawing, so the layers draw with
  // the view's present state.
  SetSurfaceEngine();
  // List order is paint order: a later layer covers an earlier one.
  for (TLayer* l : Layers)
    if (l->State != lost) l->draw(*engine_);
}

void TLVDrawingDoc::RefreshSelection() {
  SelectedFigures.clear();
  for (TLayer* l : Layers) {
    if (l->State == lost) continue;
    // Handles are rebuilt before they are drawn, so that they fit blocks changed since the last
    // paint.
    l->reselect();
    l->drawSelectionPoints(*engine_);
    l->collectSelectedFigures(&SelectedFigures);
  }
}

// Gives the same list as RefreshSelection but leaves handles and canvas alone, so operations can
// call it when no paint is under way. Figures on lost layers are left out.
void TLVDrawingDoc::RebuildSelectedFigures() {
  SelectedFigures.clear();
  for (TLayer* l : Layers)
    if (l->State != lost) l->collectSelectedFigures(&SelectedFigures);
}

// ---- undo ----------------------------------------------------------------------

void TLVDrawingDoc::AssignLayer(TLayerList& Dest, const TLayerList& Source) {
  // The duplicates are gathered in a local list first, so Dest keeps its old layers if a Duplicate
  // raises an error.
  TLayerList copy;
  for (TLayer* l : Source)
    copy.push_back(std::unique_ptr<TLayer>(l->Duplicate()));
  Dest = std::move(copy);
}

// Overwrites the single undo copy, so it has to run before the first change of an operation;
// called later, it would store a half-changed document.
void TLVDrawingDoc::SaveState() {
  AssignLayer(UndoLayers, Layers);
}

void TLVDrawingDoc::UnDo() {
  // Swapping instead of copying makes the replaced state the new undo copy, so a second UnDo
  // brings it back.
  Layers.swap(UndoLayers);
  // Copies of selected blocks come without handles; build them now so that
  // a handle hit test before the next paint finds them.
  for (TLayer* l : Layers) l->reselect();
  AfterChange();
  Refresh();
  SyncEnv();
}

// ---- layers ----------------------------------------------------------------------

int TLVDrawingDoc::NewLayer(const std::string& Name) {
  SaveState();
  NewDocLayer(Name);
  SyncEnv();
  // New layers go to the end of the list, so the last index is the new layer's number.
  return static_cast<int>(Layers.size()) - 1;
}

// Names need not be unique: the first layer with the name wins. Gives -1 when no layer has it.
int TLVDrawingDoc::GetLayerNbr(const std::string& Name) const {
  for (size_t i = 0; i < Layers.size(); ++i)
    if (Layers[i]->Name == Name) return static_cast<int>(i);
  return -1;
}

bool TLVDrawingDoc::DeleteLayer(const std::string& Name) {
  SaveState();
  int n = GetLayerNbr(Name);
  if (n < 0) return false;
  // The base layer has number 0, which this call refuses, so its name gives false.
  bool r = DeleteLayerWithNbr(n);
  SyncEnv();
  return r;
}

bool TLVDrawingDoc::DeleteLayerWithNbr(int N) {
  if (N < 1 || N >= GetLayerCount()) return false;
  SaveState();
  // Goes back to the base layer; otherwise the layer that slides into index N would become active
  // unasked.
  if (N == activeLayer_) activeLayer_ = 0;
  Layers.Erase(N);
  AfterChange();
  Refresh();
  SyncEnv();
  return true;
}

void TLVDrawingDoc::DeleteAllUserLayers() {
  SaveState();
  // Runs from the last layer down to 1, because erasing a layer shifts the numbers of those after
  // it.
  for (int n = GetLayerCount() - 1; n >= 1; --n) DeleteLayerWithNbr(n);
}

void TLVDrawingDoc::ShowLayer(int N) {
  if (!ValidLayer(N)) return;
  SaveState();
  Layers[N]->State = seen;
  AfterChange();
  Refresh();
  SyncEnv();
}

void TLVDrawingDoc::HideLayer(int N) {
  if (!ValidLayer(N)) return;
  SaveState();
  Layers[N]->State = lost;
  AfterChange();
  Refresh();
  SyncEnv();
}

void TLVDrawingDoc::FlueLayer(int N) {
  // A lost layer is left as it is, since setting flue would make it visible again.
  if (!ValidLayer(N) || Layers[N]->State == lost) return;
  SaveState();
  Layers[N]->State = flue;
  AfterChange();
  Refresh();
  SyncEnv();
}

void TLVDrawingDoc::ShowAllLayers() {
  SaveState();
  for (TLayer* l : Layers) l->State = seen;
  AfterChange();
  Refresh();
  SyncEnv();
}

void TLVDrawingDoc::ExFlueLayer(int N) {
  if (!ValidLayer(N)) return;
  SaveState();
  // Only seen layers are changed, so lost ones stay hidden. Layer N is set after the loop, which
  // may just have made it flue.
  for (TLayer* l : Layers)
    if (l->State == seen) l->State = flue;
  Layers[N]->State = seen;
  AfterChange();
  Refresh();
  SyncEnv();
}

void TLVDrawingDoc::ExHideLayer(int N) {
  if (!ValidLayer(N)) return;
  SaveState();
  // Layers that are flue keep that state. With the states seen, flue, seen and N = 2, the result
  // is lost, flue, seen.
  for (TLayer* l : Layers)
    if (l->State == seen) l->State = lost;
  Layers[N]->State = seen;
  AfterChange();
  Refresh();
  SyncEnv();
}

namespace {
// Moves the blocks and handles of From to the end of Into's lists.
void MoveContents(TLayer* From, TLayer* Into) {
  for (TBlockObj* b : From->Blocks) {
    // The back pointer has to follow the block, because duplicating and the arrays add their
    // copies to b->Layer.
    b->Layer = Into;
    Into->Blocks.push_back(b);
  }
  // Into lists the blocks now, so From has to let go of them before its layer is erased.
  From->Blocks.clear();
  // The handles move along with their blocks, so that none stays behind in a layer about to be
  // erased.
  Into->ModPoints.splice(From->ModPoints);
}
}  // namespace

void TLVDrawingDoc::MergeAllLayers() {
  SaveState();
  // Goes through the layers in order, so blocks keep their paint order. Lost layers are merged as
  // well, and layer 0 keeps its own state.
  for (size_t i = 1; i < Layers.size(); ++i) MoveContents(Layers[i], Layers[0]);
  // Emptied, the merged layers go.
  while (Layers.size() > 1) Layers.PopBack();
  AfterChange();
  Refresh();
  SyncEnv();
}

// Merges the layers that are not lost into the first of them. With the states lost, seen, lost,
// flue the target is 1, layer 3 is moved into it and erased, and three layers remain. When every
// layer is lost nothing is merged.
void TLVDrawingDoc::MergeVisibleLayers() {
  SaveState();
  size_t target = 0;
  while (target < Layers.size() && Layers[target]->State == lost) ++target;
  if (target < Layers.size()) {
    std::vector<bool> merged(Layers.size());
    for (size_t i = 0; i < Layers.size(); ++i) {
      TLayer* l = Layers[i];
      // Layer 0 is never erased: when visible it is the target itself, and when lost it is passed
      // over.
      if (i != target && i != 0 && l->State != lost) {
        MoveContents(l, Layers[target]);
        // Only noted here, because erasing inside this loop would shift target and the indexes
        // still to come; the loop below erases from the back.
        merged[i] = true;
      }
    }
    // Emptied, the merged layers go.
    for (size_t i = Layers.size(); i-- > 0;)
      if (merged[i]) Layers.Erase(i);
  }
  AfterChange();
  Refresh();
  SyncEnv();
}

void TLVDrawingDoc::Clear(int N) {
  if (!ValidLayer(N)) return;
  SaveState();
  // Number 0 empties every layer; the layers themselves stay in the list.
  if (N > 0) {
    Layers[N]->clear();
  } else {
    for (TLayer* l : Layers) l->clear();
  }
  AfterChange();
  Refresh();
}

TLayerInfo TLVDrawingDoc::GetLayerInfo(int N) const {
  TLayerInfo info;
  // An invalid number gives a default TLayerInfo, without a message.
  if (!ValidLayer(N)) return info;
  info.Name = Layers[N]->Name;
  info.Visible = Layers[N]->State != lost;
  info.Flued = Layers[N]->State == flue;
  return info;
}

// ---- selection -------------------------------------------------------------------

bool TLVDrawingDoc::SelectByPoint(int Layer, int X, int Y, bool Add) {
  if (!ValidLayer(Layer)) return false;
  // Turns the number into a half-open range: layer 3 gives 3 to 4, layer 0 gives the whole list.
  size_t from = Layer == 0 ? 0 : Layer;
  size_t to = Layer == 0 ? Layers.size() : Layer + 1;
  for (size_t i = from; i < to; ++i) {
    int answer = Layers[i]->checkbypoint(X, Y);
    if (answer == 0) continue;
    // Only answer 1 drops the old selection; another nonzero answer keeps it. DeselectAll also
    // resets HasSelection, so selectbypoint below is told that nothing was selected before.
    if (answer == 1 && !Add && HasSelection) {
      DeselectAll(Layer);
      Refresh();
    }
    Layers[i]->selectbypoint(X, Y, 0, HasSelection);
    HasSelection = true;
    AfterChange();
    SyncEnv();
    return true;
  }
  if (!Add && HasSelection) {
    DeselectAll(Layer);
    Refresh();
  }
  return false;
}

bool TLVDrawingDoc::SelectWithInArea(int Layer, const TRect& R, bool Add) {
  if (!Add && HasSelection) {
    DeselectAll(Layer);
    Refresh();
    SyncEnv();
  }
  if (!ValidLayer(Layer)) return false;
  bool any = false;
  for (size_t i = 0; i < Layers.size(); ++i) {
    // Layer 0 lets every layer through.
    if (Layer != 0 && static_cast<int>(i) != Layer) continue;
    // selectwithinArea gives Picked when its Add is false.
    if (Layers[i]->selectwithinArea(R, HasSelection)) any = true;
  }
  if (!any) return false;
  // Set only after the loop, so that every layer in it was given the same HasSelection value.
  HasSelection = true;
  AfterChange();
  SyncEnv();
  return true;
}

// Layers are searched in list order and the first handle found wins. The pointer is borrowed from
// the layer and must not be kept across an operation that rebuilds handles.
TModPoint* TLVDrawingDoc::HitTestModPoint(int X, int Y) {
  for (TLayer* l : Layers)
    if (TModPoint* m = l->HitTestModPoint(X, Y)) return m;
  return nullptr;
}

void TLVDrawingDoc::SelectAll(int N) {
  if (!ValidLayer(N)) return;
  SaveState();
  for (size_t i = 0; i < Layers.size(); ++i)
    if (N == 0 || static_cast<int>(i) == N) Layers[i]->selectall();
  HasSelection = true;
  AfterChange();
  Refresh();
  SyncEnv();
}

void TLVDrawingDoc::DeselectAll(int N) {
  // Returns early when nothing is selected, which saves a repaint and a change notice.
  if (!HasSelection || !ValidLayer(N)) return;
  for (size_t i = 0; i < Layers.size(); ++i)
    if (N == 0 || static_cast<int>(i) == N) Layers[i]->deselectall();
  HasSelection = false;
  AfterChange();
  Refresh();
  SyncEnv();
}

// Ends without Refresh, so the caller has to ask for the repaint that shows the move.
void TLVDrawingDoc::MoveSelection(int DX, int DY) {
  SaveState();
  for (TLayer* l : Layers) l->moveSelection(DX, DY);
}

void TLVDrawingDoc::RemoveSelection() {
  if (!HasSelection) return;
  SaveState();
  for (TLayer* l : Layers) l->remSelection();
  HasSelection = false;
  // The removed blocks may own figures that SelectedFigures still names, so the list is rebuilt
  // before the repaint.
  AfterChange();
  Refresh();
}

void TLVDrawingDoc::GroupSelection() {
  SaveState();
  for (TLayer* l : Layers) l->groupSelection();
  // Grouping replaces the selected blocks, so the handles are built anew for the resulting ones.
  for (TLayer* l : Layers) l->reselect();
  AfterChange();
  Refresh();
}

void TLVDrawingDoc::UngroupSelection() {
  SaveState();
  for (TLayer* l : Layers) l->ungroupSelection();
  for (TLayer* l : Layers) l->reselect();
  AfterChange();
  Refresh();
}

void TLVDrawingDoc::OrderSelection(TOrderStyle Style) {
  if (!HasSelection) return;
  SaveState();
  for (TLayer* l : Layers) l->orderSelection(Style);
  AfterChange();
  Refresh();
}

// The attribute setters also call this without a selection; it then returns before SaveState and
// leaves the undo copy alone.
void TLVDrawingDoc::ModifySelection(TModifyMode Mode, int Value) {
  if (!HasSelection) return;
  SaveState();
  for (TLayer* l : Layers) l->ModifySelection(Mode, Value);
  AfterChange();
  Refresh();
}

void TLVDrawingDoc::ModifyTextandFont(TModifyMode Mode, int Value,
                                      const std::string& Text,
                                      TFontStyles Styles) {
  if (!HasSelection) return;
  SaveState();
  for (TLayer* l : Layers) l->ModifyTextandFont(Mode, Value, Text, Styles);
  AfterChange();
  Refresh();
}

void TLVDrawingDoc::InvertArcsOfSelection() {
  if (!HasSelection) return;
  SaveState();
  for (TLayer* l : Layers) l->InvertArcsOfSelection();
  AfterChange();
  Refresh();
}

void TLVDrawingDoc::ArrangeArcStyleOfSelection(int Style) {
  if (!HasSelection) return;
  SaveState();
  for (TLayer* l : Layers) l->ArrangeArcStyleOfSelection(Style);
  AfterChange();
  Refresh();
}

void TLVDrawingDoc::FlipImagesOfSelection(TFlipMode Mode) {
  if (!HasSelection) return;
  SaveState();
  for (TLayer* l : Layers) l->FlipImagesOfSelection(Mode);
  AfterChange();
  Refresh();
}

namespace {
// Distributes the blocks along one axis. Low/High give a block's extent on
// the axis, Key the value that picks the extreme blocks, Shift moves one.
template <class Centre, class KeyOf, class Shift>
void Distribute(std::vector<TBlockObj*>& B, Centre centre, KeyOf key,
                Shift shift) {
  const size_t n = B.size();
  size_t hi = 0, lo = 0;
  for (size_t i = 1; i < n; ++i) {
    if (key(B[i]) > key(B[hi])) hi = i;
    if (key(B[i]) < key(B[lo])) lo = i;
  }
  const int cHigh = centre(B[hi]), cLow = centre(B[lo]);
  const long double step = (static_cast<long double>(cHigh) - cLow) /
                           static_cast<long double>(n - 1);
  // At most 1000 slots are kept; blocks beyond them are left in place.
  const size_t slots = std::min<size_t>(n, 1000);
  std::vector<bool> taken(slots, false);
  for (size_t i = 0; i < n; ++i) {
    // The extreme blocks stand for the first and last slot, so the search below covers only the
    // slots between them.
    if (i == hi || i == lo) continue;
    const int c = centre(B[i]);
    long double best = 0;
    size_t bestSlot = 0;
    // Each block takes the nearest slot still free, so blocks earlier in the list choose first and
    // two blocks never share one.
    for (size_t k = 1; k + 1 < slots; ++k) {
      if (taken[k]) continue;
      // Every position is worked out from cLow rather than from the slot before, so rounding
      // errors do not add up.
      long double s = static_cast<long double>(cLow) + Round(k * step);
      long double d = std::fabs(s - c);
      if (bestSlot == 0 || d < best) {
        best = d;
        bestSlot = k;
      }
    }
    // Real slots start at 1, so 0 means that none was free and the block stays where it is.
    if (bestSlot == 0) continue;
    taken[bestSlot] = true;
    shift(B[i], SubCoord(AddCoord(cLow, Round(bestSlot * step)), c));
  }
}
}  // namespace

// Aligns the selected blocks to one reference block, or spreads them evenly. The HA cases of the
// switch below shift along y and the VA cases along x, so one call can do both.
void TLVDrawingDoc::AlignSelection(int Layer, THorzAligns HA, TVertAligns VA) {
  if (!ValidLayer(Layer)) return;
  SaveState();
  std::vector<TBlockObj*> blocks;
  Collect(Layer, blocks);
  if (blocks.size() < 2) return;
  // The first picked block is the reference; without one it is the first block collected.
  TBlockObj* ref = blocks[0];
  for (TBlockObj* b : blocks)
    if (b->Picked) {
      ref = b;
      break;
    }
  const TRect R = ref->GetBounds();

  // Two blocks are both extremes and leave nothing to spread, so at least three are required.
  if (VA == vaDistVert && blocks.size() > 2)
    Distribute(
        blocks,
        [](TBlockObj* b) {
          TRect r = b->GetBounds();
          return Middle(r.Bottom, r.Top);
        },
        [](TBlockObj* b) { return b->GetBounds().Top; },
        [](TBlockObj* b, int d) { b->move(0, d); });
  if (HA == haDistHorz && blocks.size() > 2)
    Distribute(
        blocks,
        [](TBlockObj* b) {
          TRect r = b->GetBounds();
          return Middle(r.Left, r.Right);
        },
        [](TBlockObj* b) { return b->GetBounds().Right; },
        [](TBlockObj* b, int d) { b->move(d, 0); });

  for (TBlockObj* b : blocks) {
    if (b == ref) continue;
    // Read after any distribution, so the shift starts from the block's present place.
    const TRect B = b->GetBounds();
    int dx = 0, dy = 0;
    switch (HA) {
      case haTop:
        dy = SubCoord(R.Top, B.Top);
        break;
      case haBottom:
        dy = SubCoord(R.Bottom, B.Bottom);
        break;
      case haCenter:
        dy = SubCoord(Middle(R.Bottom, R.Top), Middle(B.Bottom, B.Top));
        break;
      default:
        break;
    }
    switch (VA) {
      case vaLeft:
        dx = SubCoord(R.Left, B.Left);
        break;
      case vaRight:
        dx = SubCoord(R.Right, B.Right);
        break;
      case vaCenter:
        dx = SubCoord(Middle(R.Left, R.Right), Middle(B.Left, B.Right));
        break;
      default:
        break;
    }
    if (dx || dy) b->move(dx, dy);
  }
  AfterChange();
  Refresh();
}

// ---- blocks ----------------------------------------------------------------------

void TLVDrawingDoc::MakeSelectionBlock(int N, const std::string& FileName) {
  if (!ValidLayer(N)) return;
  Layers[N]->BlockSelection(FileName);
}

void TLVDrawingDoc::InsertBlock(int N, TStringList& Lines, int X, int Y) {
  if (!ValidLayer(N)) return;
  SaveState();
  TBlockObj* b = Layers[N]->addblockfromsource(Lines);
  // The reader may give no block; position and region are then left out. The position is set
  // before ResetRegion so that the region is worked out for the new place.
  if (b) {
    b->BlockX = X;
    b->BlockY = Y;
    b->ResetRegion();
  }
  HasSelection = true;
  AfterChange();
  Refresh();
}

// ---- figure creation ---------------------------------------------------------------

#define LV_CREATE(call)                        \
  if (!CheckLayerForCreation(N)) return false; \
  SaveState();                                 \
  Layers[N]->call;                             \
  HasSelection = true;                         \
  AfterChange();                               \
  return true

bool TLVDrawingDoc::Line(int N, int X1, int Y1, int X2, int Y2, int Width,
                         int Style, TColor Color, int RowStyle) {
  LV_CREATE(Line(X1, Y1, X2, Y2, Width, Style, Color, RowStyle));
}

bool TLVDrawingDoc::Vertex(int N, int X, int Y) {
  LV_CREATE(Vertex(X, Y));
}

bool TLVDrawingDoc::PolyLine(int N, const TPoint* Points, int Count, int Width,
                             int Style, TColor Color, int RowStyle) {
  LV_CREATE(PolyLine(Points, Count, Width, Style, Color, RowStyle));
}

bool TLVDrawingDoc::Polygon(int N, const TPoint* Points, int Count, int Width,
                            int Style, TColor Color, int BrushStyle,
                            TColor BrushColor) {
  LV_CREATE(
      Polygon(Points, Count, Width, Style, Color, BrushStyle, BrushColor));
}

bool TLVDrawingDoc::Ellipse3P(int N, int CX, int CY, int X2, int Y2, int X3,
                              int Y3, int Width, int Style, TColor Color,
                              int BrushStyle, TColor BrushColor) {
  LV_CREATE(Ellipse3P(CX, CY, X2, Y2, X3, Y3, Width, Style, Color, BrushStyle,
                      BrushColor));
}

bool TLVDrawingDoc::Ellipse(int N, int CX, int CY, int A, int B, int Angle,
                            int Width, int Style, TColor Color, int BrushStyle,
                            TColor BrushColor) {
  LV_CREATE(Ellipse(CX, CY, A, B, Angle, Width, Style, Color, BrushStyle,
                    BrushColor));
}

bool TLVDrawingDoc::Circle(int N, int CX, int CY, int Radius, int Width,
                           int Style, TColor Color, int BrushStyle,
                           TColor BrushColor) {
  LV_CREATE(
      Circle(CX, CY, Radius, Width, Style, Color, BrushStyle, BrushColor));
}

bool TLVDrawingDoc::Arc(int N, int CX, int CY, int Radius, int X2, int Y2,
                        int X3, int Y3, int Width, int Style, TColor Color,
                        int BrushStyle, TColor BrushColor, int ArcStyle) {
  LV_CREATE(Arc(CX, CY, Radius, X2, Y2, X3, Y3, Width, Style, Color, BrushStyle,
                BrushColor, ArcStyle));
}

bool TLVDrawingDoc::Bezier(int N, int X1, int Y1, int X2, int Y2, int X3,
                           int Y3, int X4, int Y4, int Width, int Style,
                           TColor Color) {
  LV_CREATE(Bezier(X1, Y1, X2, Y2, X3, Y3, X4, Y4, Width, Style, Color));
}

bool TLVDrawingDoc::Rectangle(int N, int X1, int Y1, int X2, int Y2, int Width,
                              int Style, TColor Color, int BrushStyle,
                              TColor BrushColor) {
  LV_CREATE(
      Rectangle(X1, Y1, X2, Y2, Width, Style, Color, BrushStyle, BrushColor));
}

bool TLVDrawingDoc::TextOut(int N, int X, int Y, int Unused,
                            const std::string& Text, const TFont& Font) {
  LV_CREATE(TextOut(X, Y, Unused, Text, Font));
}

#undef LV_CREATE

bool TLVDrawingDoc::InsertBitmap(int N, int X, int Y,
                                 const std::string& FileName) {
  if (!CheckLayerForCreation(N)) return false;
  SaveState();
  Layers[N]->InsertPicture(X, Y, FileName);
  // Not reached when reading the picture raises an error, so the selection flag then keeps its
  // value.
  HasSelection = true;
  AfterChange();
  Refresh();
  return true;
}

// ---- transforms ---------------------------------------------------------------------

void TLVDrawingDoc::MirrorSelection(int N, const TPoint& P1, const TPoint& P2,
                                    bool Copy) {
  if (!ValidLayer(N)) return;
  SaveState();
  // The copies come out selected and the originals deselected, so the mirroring below works on the
  // copies. The nested SaveState stores the same unchanged document again, so one UnDo takes back
  // both steps.
  if (Copy) DuplicateSelection(0, 0);
  Layers[N]->mirrorSelection(P1, P2);
  AfterChange();
  Refresh();
}

void TLVDrawingDoc::RotateSelection(int N, int Angle, const TPoint& Centre) {
  if (!ValidLayer(N)) return;
  SaveState();
  Layers[N]->rotateSelection(Angle, Centre);
  AfterChange();
  Refresh();
}

void TLVDrawingDoc::ScaleSelection(int N, int PercentX, int PercentY,
                                   const TPoint& Centre) {
  if (!ValidLayer(N)) return;
  SaveState();
  Layers[N]->scaleSelection(PercentX, PercentY, Centre);
  AfterChange();
  Refresh();
}

void TLVDrawingDoc::TrimSelection(int N, int X, int Y) {
  if (!ValidLayer(N)) return;
  SaveState();
  Layers[N]->trimSelection(X, Y);
  Refresh();
}

void TLVDrawingDoc::DuplicateSelection(int DX, int DY) {
  SaveState();
  std::vector<TBlockObj*> blocks;
  // Collected before DeselectAll, which would leave no selected blocks to find.
  Collect(0, blocks);
  if (blocks.empty()) return;
  DeselectAll(0);
  for (TBlockObj* b : blocks) {
    TBlockObj* d = b->duplicate(DX, DY);
    d->Selected = true;
    // Each copy goes to the layer of its original. The loop runs over the separate blocks list, so
    // growing the layer does not disturb it.
    b->Layer->Blocks.push_back(d);
  }
  for (TLayer* l : Layers) l->reselect();
  // DeselectAll has reset the flag, but the copies are selected now.
  HasSelection = true;
  AfterChange();
  Refresh();
}

void TLVDrawingDoc::ArrayRectSelection(int N, int DX, int DY, int Columns,
                                       int Rows) {
  if (!ValidLayer(N)) return;
  SaveState();
  std::vector<TBlockObj*> blocks;
  // Collected once before the loops, so copies are not copied in turn. Three columns and two rows
  // give five copies of each block.
  Collect(N, blocks);
  for (int i = 0; i < Rows; ++i)
    for (int j = 0; j < Columns; ++j) {
      // The cell at row 0, column 0 is the original itself.
      if (i == 0 && j == 0) continue;
      for (TBlockObj* b : blocks)
        b->Layer->Blocks.push_back(b->duplicate(Clamp32(std::int64_t{j} * DX),
                                                Clamp32(std::int64_t{i} * DY)));
    }
  AfterChange();
  Refresh();
}

void TLVDrawingDoc::ArrayPolarSelection(int N, const TPoint& Centre, int Step) {
  // A step of 0 would divide by zero and one above 3600 makes no copy.
  if (!ValidLayer(N) || Step < 1 || Step > 3600) return;
  SaveState();
  std::vector<TBlockObj*> blocks;
  Collect(N, blocks);
  if (blocks.empty()) return;
  // The whole turn is 3600. The angle is worked out again from the number of copies so that they
  // spread evenly: step 900 gives 3 copies at 900, and step 1000 gives 2 copies at 1200 instead of
  // leaving a gap. Steps above 1800 give no copy.
  const int copies = 3600 / Step - 1;
  const int a = 3600 / (copies + 1);
  TRect u = blocks[0]->GetBounds();
  for (TBlockObj* b : blocks) {
    TRect r = b->GetBounds();
    u.Left = std::min(u.Left, r.Left);
    u.Right = std::max(u.Right, r.Right);
    // Top is the larger y value here, so the union takes the maximum for Top and the minimum for
    // Bottom.
    u.Top = std::max(u.Top, r.Top);
    u.Bottom = std::min(u.Bottom, r.Bottom);
  }
  const TPoint P(Middle(u.Left, u.Right), Middle(u.Bottom, u.Top));
  for (int k = 1; k <= copies; ++k) {
    // Q is where the middle of the whole selection lands after turning by k * a around Centre. All
    // blocks are shifted by the same Q - P and then turned about Q, so their arrangement to each
    // other is kept.
    TPoint Q = getRelativePointbyAngle(k * a, Centre, P);
    for (TBlockObj* b : blocks) {
      TBlockObj* d = b->duplicate(SubCoord(Q.X, P.X), SubCoord(Q.Y, P.Y));
      b->Layer->Blocks.push_back(d);
      d->Rotate(k * a, Q);
    }
  }
  AfterChange();
  Refresh();
}

TRect TLVDrawingDoc::GetSelectionRect(int N) {
  std::vector<TBlockObj*> blocks;
  if (!ValidLayer(N)) return TRect();
  Collect(N, blocks);
  if (blocks.empty()) return TRect();
  // Starts from the first block, not from a zero rectangle, which would pull the origin into the
  // result. Bounds of 10 to 30 and 25 to 60 in x give 10 to 60.
  TRect u = blocks[0]->GetBounds();
  for (TBlockObj* b : blocks) {
    TRect r = b->GetBounds();
    u.Left = std::min(u.Left, r.Left);
    u.Right = std::max(u.Right, r.Right);
    u.Top = std::max(u.Top, r.Top);
    u.Bottom = std::min(u.Bottom, r.Bottom);
  }
  return u;
}

// ---- attributes ---------------------------------------------------------------------

void TLVDrawingDoc::setPenColor(TColor C) {
  DefaultPenColor = C;
  ModifySelection(mmPenColor, C);
  SyncEnv();
}

void TLVDrawingDoc::setBrushColor(TColor C) {
  DefaultBrushColor = C;
  ModifySelection(mmBrushColor, C);
  SyncEnv();
}

void TLVDrawingDoc::setPenWidth(int W) {
  DefaultPenWidth = W;
  ModifySelection(mmPenWidth, W);
  SyncEnv();
}

void TLVDrawingDoc::setPenStyle(int S) {
  DefaultPenStyle = S;
  ModifySelection(mmPenStyle, S);
  SyncEnv();
}

void TLVDrawingDoc::setBrushStyle(int S) {
  DefaultBrushStyle = S;
  ModifySelection(mmBrushStyle, S);
  SyncEnv();
}

void TLVDrawingDoc::setRowStyle(int S) {
  DefaultRowStyle = S;
  ModifySelection(mmRowStyle, S);
  SyncEnv();
}

namespace {
// Finds the one value that all selected figures share. A figure answering -1 is passed over, and
// -1 as a result means that the values differ. Widths 2, -1, 2 give 2; widths 2, 3 give -1; with
// no figures, or only -1, the default is returned.
template <class Get>
int Shared(const std::vector<TFigure*>& Figures, int Default, Get get) {
  bool found = false;
  int value = 0;
  for (TFigure* f : Figures) {
    int v = get(f);
    if (v == -1) continue;
    // A separate flag is needed because 0 is a valid value and cannot stand for "none yet".
    if (!found) {
      found = true;
      value = v;
    } else if (v != value) {
      return -1;
    }
  }
  return found ? value : Default;
}
}  // namespace

int TLVDrawingDoc::GetSlcPenStyle() const {
  return Shared(SelectedFigures, DefaultPenStyle,
                [](TFigure* f) { return f->Style; });
}

int TLVDrawingDoc::GetSlcPenWidth() const {
  return Shared(SelectedFigures, DefaultPenWidth,
                [](TFigure* f) { return f->Width; });
}

TColor TLVDrawingDoc::GetSlcPenColor() const {
  return Shared(SelectedFigures, DefaultPenColor,
                [](TFigure* f) { return f->Color; });
}

int TLVDrawingDoc::GetSlcRowStyle() const {
  return Shared(SelectedFigures, DefaultRowStyle,
                [](TFigure* f) { return f->RowStyle; });
}

int TLVDrawingDoc::GetSlcBrushStyle() const {
  return Shared(SelectedFigures, DefaultBrushStyle,
                [](TFigure* f) { return f->BrushStyle; });
}

TColor TLVDrawingDoc::GetSlcBrushColor() const {
  return Shared(SelectedFigures, DefaultBrushColor,
                [](TFigure* f) { return f->BrushColor; });
}

TFont* TLVDrawingDoc::GetSlcFont() {
  TFont* font = nullptr;
  int texts = 0;
  for (TFigure* f : SelectedFigures)
    if (auto* t = dynamic_cast<TText*>(f)) {
      ++texts;
      // The font stays with its text figure, so the pointer must not be used after an operation
      // that frees that figure.
      font = t->Font.get();
    }
  if (texts == 0) return DocFont();
  return texts == 1 ? font : nullptr;
}

// ---- the print's view ----

TViewTransform TLVDrawingDoc::PrintView() const {
  // Built on each call from PrintDpm and the listener's page height, so a change of either counts
  // at once.
  return TViewTransform::Print(PrintDpm, GetDocProperty(dpWorkHeight));
}

void TLVDrawingDoc::prConvertDim(int& D) const {
  // A length is only scaled; the page height and the flipped y matter for points alone.
  D = PrintView().ToPixels(D);
}

void TLVDrawingDoc::prConvertXY(int& X, int& Y) const {
  const TPoint p = PrintView().ToPixel(X, Y);
  X = p.X;
  Y = p.Y;
}

void TLVDrawingDoc::DrawForOutput(TDrawSurface* Canvas, long double Dpm) {
  // Has to be set before PrintView, which reads it. The value stays afterwards, so later
  // prConvertXY and prConvertDim calls use this resolution too.
  PrintDpm = Dpm;
  TLVDrawEngine output;
  output.SetCanvas(Canvas);
  output.View = PrintView();
  for (TLayer* l : Layers)
    if (l->State != lost) l->draw(output);
}
