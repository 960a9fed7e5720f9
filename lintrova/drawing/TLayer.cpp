/*
 * Keeps a layer's blocks in one list that is drawn forwards and searched backwards for picks.
 * Primitives go through Add, which puts a block at the first point or centre, gives it one figure
 * with coordinates relative to that origin, selects it and appends it. Selected blocks have
 * handles in the layer's chain, which hit tests walk in registration order. Duplicate and the
 * grouping methods set Selected as a plain flag and leave the handles to a later reselect().
 * Grouping and ungrouping hand figures from block to block and record the nesting in id strings.
 */
#include "lintrova/drawing/TLayer.h"

#include <algorithm>
#include <cstdlib>

#include "lintrova/drawing/Figures.h"
#include "platform/vcl/core/Exception.h"

TModPoint::TModPoint(TFigure* Figure, TBlockObj* Block,
                     TModPointType ModPointType, TPointType PointType,
                     TColor Color, int X, int Y, int Index)
    : X(X),
      Y(Y),
      Index(Index),
      ModPointType(ModPointType),
      PointType(PointType),
      Figure(Figure),
      Block(Block),
      Color(Color) {}

// The reach is a square with its edges included: with tolerance 3, a handle at (0, 300) is hit
// from (3, 297) but not from (4, 300).
bool TModPoint::IsPointIn(int PX, int PY, int Tolerance) const {
  // The subtraction is done in long long because the difference of two far apart int coordinates
  // can overflow an int.
  return std::llabs(static_cast<long long>(PX) - X) <= Tolerance &&
         std::llabs(static_cast<long long>(PY) - Y) <= Tolerance;
}

// M must not be null or still linked in another chain, since its links are overwritten without
// being undone there.
void TModPointChain::push_back(TModPoint* M) {
  M->chain_ = this;
  M->prev_ = last_;
  M->next_ = nullptr;
  (last_ ? last_->next_ : first_) = M;
  last_ = M;
  ++size_;
}

bool TModPointChain::erase(TModPoint* M) {
  // The owner pointer answers the membership question without a walk through the chain. It is read
  // from M itself, so M must still be alive.
  if (!M || M->chain_ != this) return false;
  (M->prev_ ? M->prev_->next_ : first_) = M->next_;
  (M->next_ ? M->next_->prev_ : last_) = M->prev_;
  --size_;
  delete M;
  return true;
}

void TModPointChain::clear() {
  for (TModPoint* m = first_; m;) {
    // The link is read before the delete, because m cannot be read afterwards.
    TModPoint* next = m->next_;
    delete m;
    m = next;
  }
  first_ = last_ = nullptr;
  size_ = 0;
}

void TModPointChain::splice(TModPointChain& From) {
  // An empty From has no first_ to link below, and splicing a chain onto itself would close it
  // into a ring and then forget it.
  if (&From == this || From.empty()) return;
  // Without the new owner a later erase on this chain would refuse the moved handles. This loop
  // makes the splice linear in the size of From.
  for (TModPoint* m = From.first_; m; m = m->next_) m->chain_ = this;
  From.first_->prev_ = last_;
  (last_ ? last_->next_ : first_) = From.first_;
  last_ = From.last_;
  size_ += From.size_;
  // From gives up its ends, so its destructor does not delete handles that now belong here.
  From.first_ = From.last_ = nullptr;
  From.size_ = 0;
}

TLayer::TLayer(const std::string& Name) {
  SetName(Name);
}

TLayer::~TLayer() {
  // Members are destroyed after this body, so ModPoints still exists while the blocks are being
  // deleted.
  clear();
}

// Expects the new owner to have set Layer on the blocks it took; those are left untouched. The
// layer must have been created with new and must not be used after the call.
void TLayer::destroybody() {
  // The handles of blocks still pointing here die with this layer.
  for (TBlockObj* b : Blocks)
    if (b->Layer == this) b->Deselect();
  // Emptying the list first leaves the destructor's clear() no block to delete.
  Blocks.clear();
  delete this;
}

TLayer* TLayer::Duplicate() {
  auto* copy = new TLayer(Name);
  copy->Engine = Engine;
  copy->State = State;
  for (TBlockObj* b : Blocks) {
    TBlockObj* d = b->duplicate(0, 0);
    d->Layer = copy;
    // Copying the flag instead of calling Select() registers no handles, so a selected copy starts
    // with an empty ModPoints.
    d->Selected = b->Selected;
    copy->Blocks.push_back(d);
  }
  return copy;
}

void TLayer::clear() {
  for (TBlockObj* b : Blocks) delete b;
  Blocks.clear();
}

void TLayer::draw(TLVDrawEngine& E) {
  for (TBlockObj* b : Blocks) b->Draw(E);
}

void TLayer::drawSelectionPoints(TLVDrawEngine& E) {
  for (TBlockObj* b : Blocks)
    if (b->Selected) b->drawselectionpoints(E);
}

void TLayer::selectall() {
  for (TBlockObj* b : Blocks) b->Select();
}

void TLayer::deselectall() {
  for (TBlockObj* b : Blocks) b->Deselect();
}

// Rebuilds the handles of the selected blocks by dropping and registering them again. Handle
// pointers held from before are dead afterwards, and the new handles follow the order of Blocks.
void TLayer::reselect() {
  for (TBlockObj* b : Blocks) {
    if (!b->Selected) continue;
    // Picked is saved around the two calls so that rebuilding the handles leaves it as it was.
    bool picked = b->Picked;
    b->Deselect();
    b->Select();
    b->Picked = picked;
  }
}

TModPoint* TLayer::RegisterModPoint(TFigure* Figure, TBlockObj* Block,
                                    TModPointType ModPointType,
                                    TPointType PointType, TColor Color, int X,
                                    int Y, int Index) {
  auto* m =
      new TModPoint(Figure, Block, ModPointType, PointType, Color, X, Y, Index);
  ModPoints.push_back(m);
  return m;
}

// Null and a handle of another layer are ignored, because the chain's erase checks the owner.
void TLayer::UnRegisterModPoint(TModPoint* Handle) {
  ModPoints.erase(Handle);
}

// Where handles overlap, the one registered earliest wins, whatever the drawing order of their
// blocks.
TModPoint* TLayer::HitTestModPoint(int X, int Y) {
  int tolerance = 3;
  // The tolerance is converted in place from pixels to drawing units; without an engine it stays
  // at 3 units.
  if (Engine) Engine->DeConvertDim(tolerance);
  for (TModPoint* m : ModPoints)
    if (m->IsPointIn(X, Y, tolerance)) return m;
  return nullptr;
}

TBlockObj* TLayer::addblockfromsource(TStringList& Lines) {
  TBlockObj* b = TBlockObj::CreateFromSource(Lines, this);
  if (b) Blocks.push_back(b);
  return b;
}

// Appends to List without clearing it, so a caller can gather from several layers. A null List is
// ignored.
void TLayer::collectSelection(std::vector<TBlockObj*>* List) {
  if (!List) return;
  for (TBlockObj* b : Blocks)
    if (b->Selected) List->push_back(b);
}

void TLayer::collectSelectedFigures(std::vector<TFigure*>* List) {
  if (!List) return;
  for (TBlockObj* b : Blocks)
    if (b->Selected)
      for (TFigure* f : b->Figures) List->push_back(f);
}

// ---- adding primitives -------------------------------------------------------

template <class F>
TBlockObj* TLayer::Add(int X, int Y, F make) {
  // Here make is called with the new block and returns the figure to put in it. The figure's
  // coordinates count from (X, Y), which is why callers pass 0, 0 for the first point or centre.
  auto* b = new TBlockObj(X, Y, this);
  // A figure constructor may throw, for instance when a picture cannot be loaded. The block is not
  // in Blocks yet, so deleting it leaves the list as it was.
  try {
    b->Add(make(b));
  } catch (...) {
    delete b;
    throw;
  }
  b->Select();
  Blocks.push_back(b);
  return b;
}

// Line(500, 500, 510, 500) makes a block at (500, 500) holding a line from (0, 0) to (10, 0).
TBlockObj* TLayer::Line(int X1, int Y1, int X2, int Y2, int Width, int Style,
                        TColor Color, int RowStyle) {
  return Add(X1, Y1, [&](TBlockObj* b) {
    return new TLine(0, 0, SubCoord(X2, X1), SubCoord(Y2, Y1), Width, Style,
                     Color, RowStyle, b, dsNormal);
  });
}

TBlockObj* TLayer::Vertex(int X, int Y) {
  return Add(X, Y,
             [&](TBlockObj* b) { return new TVertex(0, 0, b, dsNormal); });
}

namespace {
// Turns layer points into offsets from the first one, so out[0] is the origin. A negative count
// would become a huge size in reserve, so callers reject counts below 1 beforehand.
std::vector<TPoint> RelativeTo(const TPoint* pts, int count) {
  std::vector<TPoint> out;
  out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    out.emplace_back(SubCoord(pts[i].X, pts[0].X),
                     SubCoord(pts[i].Y, pts[0].Y));
  return out;
}
}  // namespace

TBlockObj* TLayer::PolyLine(const TPoint* Points, int Count, int Width,
                            int Style, TColor Color, int RowStyle) {
  // Points[0] gives the block its place, so at least one point is needed.
  if (Count <= 0) return nullptr;
  // The lambda refers to rel, which works because Add runs it before returning; rel is freed when
  // this method ends.
  std::vector<TPoint> rel = RelativeTo(Points, Count);
  return Add(Points[0].X, Points[0].Y, [&](TBlockObj* b) {
    return new TPolyline(rel.data(), Count, Width, Style, Color, RowStyle, b,
                         dsNormal);
  });
}

TBlockObj* TLayer::Polygon(const TPoint* Points, int Count, int Width,
                           int Style, TColor Color, int BrushStyle,
                           TColor BrushColor) {
  if (Count <= 0) return nullptr;
  std::vector<TPoint> rel = RelativeTo(Points, Count);
  return Add(Points[0].X, Points[0].Y, [&](TBlockObj* b) {
    return new TPolygon(rel.data(), Count, Width, Style, Color, BrushStyle,
                        BrushColor, b, dsNormal);
  });
}

TBlockObj* TLayer::Ellipse(int CX, int CY, int ALen, int BLen, int Angle,
                           int Width, int Style, TColor Color, int BrushStyle,
                           TColor BrushColor) {
  return Add(CX, CY, [&](TBlockObj* b) {
    return new TEllipse(0, 0, ALen, BLen, Angle, Width, Style, Color,
                        BrushStyle, BrushColor, b, dsNormal);
  });
}

// The second and third points become offsets from the centre, while Ellipse passes its axis
// lengths and angle on unchanged.
TBlockObj* TLayer::Ellipse3P(int CX, int CY, int X2, int Y2, int X3, int Y3,
                             int Width, int Style, TColor Color, int BrushStyle,
                             TColor BrushColor) {
  return Add(CX, CY, [&](TBlockObj* b) {
    return new TEllipse(0, 0, SubCoord(X2, CX), SubCoord(Y2, CY),
                        SubCoord(X3, CX), SubCoord(Y3, CY), Width, Style, Color,
                        BrushStyle, BrushColor, b, dsNormal);
  });
}

TBlockObj* TLayer::EllipticArc(int CX, int CY, int ALen, int BLen, int Angle,
                               int StartAngle, int DrawAngle, int Width,
                               int Style, TColor Color, int BrushStyle,
                               TColor BrushColor, int ArcStyle) {
  return Add(CX, CY, [&](TBlockObj* b) {
    return new TElpArc(0, 0, ALen, BLen, Angle, StartAngle, DrawAngle, Width,
                       Style, Color, BrushStyle, BrushColor, ArcStyle, b,
                       dsNormal);
  });
}

TBlockObj* TLayer::Bezier(int X1, int Y1, int X2, int Y2, int X3, int Y3,
                          int X4, int Y4, int Width, int Style, TColor Color) {
  return Add(X1, Y1, [&](TBlockObj* b) {
    return new TBezier(0, 0, SubCoord(X2, X1), SubCoord(Y2, Y1),
                       SubCoord(X3, X1), SubCoord(Y3, Y1), SubCoord(X4, X1),
                       SubCoord(Y4, Y1), Width, Style, Color, b, dsNormal);
  });
}

TBlockObj* TLayer::Circle(int CX, int CY, int Radius, int Width, int Style,
                          TColor Color, int BrushStyle, TColor BrushColor) {
  return Add(CX, CY, [&](TBlockObj* b) {
    return new TCircle(0, 0, Radius, Width, Style, Color, BrushStyle,
                       BrushColor, b, dsNormal);
  });
}

// Both arc points are made relative to the centre, not to each other. Radius is a length and needs
// no shift.
TBlockObj* TLayer::Arc(int CX, int CY, int Radius, int X1, int Y1, int X2,
                       int Y2, int Width, int Style, TColor Color,
                       int BrushStyle, TColor BrushColor, int ArcStyle) {
  return Add(CX, CY, [&](TBlockObj* b) {
    return new TArc(0, 0, Radius, SubCoord(X1, CX), SubCoord(Y1, CY),
                    SubCoord(X2, CX), SubCoord(Y2, CY), Width, Style, Color,
                    BrushStyle, BrushColor, ArcStyle, b, dsNormal);
  });
}

TBlockObj* TLayer::Rectangle(int X1, int Y1, int X2, int Y2, int Width,
                             int Style, TColor Color, int BrushStyle,
                             TColor BrushColor) {
  return Add(X1, Y1, [&](TBlockObj* b) {
    return new TRectangle(0, 0, SubCoord(X2, X1), SubCoord(Y2, Y1), Width,
                          Style, Color, BrushStyle, BrushColor, b, dsNormal);
  });
}

TBlockObj* TLayer::InsertPicture(int X, int Y, const std::string& FileName) {
  return Add(X, Y, [&](TBlockObj* b) {
    return new TBMPObject(0, 0, FileName, b, dsNormal);
  });
}

TBlockObj* TLayer::TextOut(int X, int Y, int /*N*/, const std::string& Text,
                           const TFont& Font) {
  return Add(X, Y, [&](TBlockObj* b) {
    return new TText(0, 0, Text, Font, b, dsNormal);
  });
}

// ---- the selection -------------------------------------------------------------

void TLayer::moveSelection(int DX, int DY) {
  for (TBlockObj* b : Blocks)
    if (b->Selected) b->move(DX, DY);
}

void TLayer::ModifySelection(TModifyMode Mode, int Value) {
  for (TBlockObj* b : Blocks)
    if (b->Selected) b->ModifySelection(Mode, Value);
}

void TLayer::ModifyTextandFont(TModifyMode Mode, int Value,
                               const std::string& Text, TFontStyles Styles) {
  for (TBlockObj* b : Blocks)
    if (b->Selected) b->ModifyTextandFont(Mode, Value, Text, Styles);
}

// The same two points go to each selected block, so the selection is mirrored as one picture.
void TLayer::mirrorSelection(const TPoint& L1, const TPoint& L2) {
  for (TBlockObj* b : Blocks)
    if (b->Selected) b->mirror(L1, L2);
}

void TLayer::InvertArcsOfSelection() {
  for (TBlockObj* b : Blocks)
    if (b->Selected) b->InvertArcsOfSelection();
}

void TLayer::ArrangeArcStyleOfSelection(int Style) {
  for (TBlockObj* b : Blocks)
    if (b->Selected) b->ArrangeArcStyleOfSelection(Style);
}

void TLayer::FlipImagesOfSelection(TFlipMode Mode) {
  for (TBlockObj* b : Blocks)
    if (b->Selected) b->FlipImagesOfSelection(Mode);
}

// One shared Centre keeps the selected blocks in place relative to each other; turning each about
// its own origin would pull them apart.
void TLayer::rotateSelection(int Angle, const TPoint& Centre) {
  for (TBlockObj* b : Blocks)
    if (b->Selected) b->Rotate(Angle, Centre);
}

void TLayer::scaleSelection(int PercentX, int PercentY, const TPoint& Centre) {
  for (TBlockObj* b : Blocks)
    if (b->Selected) b->scale(PercentX, PercentY, Centre);
}

// Until the swap at the end Blocks still holds pointers to deleted blocks, so code that runs
// during a block's deletion must not walk the list.
void TLayer::remSelection() {
  std::vector<TBlockObj*> keep;
  for (TBlockObj* b : Blocks) {
    if (b->Selected)
      delete b;
    else
      keep.push_back(b);
  }
  Blocks.swap(keep);
}

// Saves one selected block. A group counts as one block and can be saved; several separate blocks
// bring up a message, and an empty selection does nothing and says nothing.
void TLayer::BlockSelection(const std::string& FileName) {
  std::vector<TBlockObj*> selected;
  collectSelection(&selected);
  if (selected.size() > 1) {
    ShowDrawingError("UnGrouped figures can not form a block");
    return;
  }
  if (selected.empty()) return;
  TStringList lines;
  // The block's text is written without BlockBegin and BlockEnd, the form that addblockfromsource
  // reads.
  selected[0]->GetSourceText(lines);
  lines.SaveToFile(FileName);
}

// Merges the selected blocks into a new block at the origin of the first one and puts it on top.
// With nothing selected no group is made and the list keeps its content.
void TLayer::groupSelection() {
  TBlockObj* group = nullptr;
  int k = 0;
  std::vector<TBlockObj*> keep;
  for (TBlockObj* s : Blocks) {
    if (!s->Selected) {
      keep.push_back(s);
      continue;
    }
    // Figures from one block share one number, which lets ungroupSelection put them back together.
    // Grouping a group with ids 0001, 0002, 0003 and a plain line gives 00010001, 00020001,
    // 00030001 and 0002.
    ++k;
    if (!group) group = new TBlockObj(s->BlockX, s->BlockY, this);
    for (TFigure* f : s->Figures) {
      f->addgroupId(k);
      // The arguments are the new origin minus the old, and the figure's relative points change
      // the opposite way so that it stays put on the layer. A centre 0 in a block at 100, taken
      // into a group at 0, gets -100 and becomes 100.
      f->move(SubCoord(group->BlockX, s->BlockX),
              SubCoord(group->BlockY, s->BlockY));
      group->Add(f);
    }
    // The figures belong to the group now, so the old block must forget them before it is deleted.
    s->Figures.clear();
    delete s;
  }
  Blocks.swap(keep);
  if (group) {
    // Only the flag is set here; the handles of the group appear after reselect().
    group->Selected = true;
    Blocks.push_back(group);
  }
}

// Undoes one grouping level: neighbouring figures with the same last id become one block, and the
// new blocks go on top, selected.
void TLayer::ungroupSelection() {
  TBlockObj* u = nullptr;
  int selected = 0;
  for (TBlockObj* b : Blocks)
    if (b->Selected) ++selected, u = b;
  // With nothing selected u is null, but the count test comes first and returns before u is read.
  if (selected != 1 || u->Figures.size() <= 1) return;
  TBlockObj* run = nullptr;
  std::string previous;
  for (size_t i = 0; i < u->Figures.size(); ++i) {
    TFigure* f = u->Figures[i];
    std::string id = f->curGroupId();
    // The i == 0 test is needed because figures without an id give an empty string, equal to the
    // initial previous, and run would still be null below.
    if (i == 0 || id != previous) {
      if (run) Blocks.push_back(run);
      // A chain read without points has no first point: its block goes
      // where the group's is.
      TPoint p = f->ActualPoints.empty() ? TPoint() : f->getP1();
      // A point (3, 4) in a group at (5, 6) puts the new block at (8, 10); the move below then
      // turns that point into (0, 0).
      run = new TBlockObj(AddCoord(p.X, u->BlockX), AddCoord(p.Y, u->BlockY),
                          this);
      run->Selected = true;
    }
    previous = id;
    f->move(SubCoord(run->BlockX, u->BlockX), SubCoord(run->BlockY, u->BlockY));
    f->delgroupId();
    run->Add(f);
  }
  if (run) Blocks.push_back(run);
  // The figures have new owners, so the list is emptied before u is deleted.
  u->Figures.clear();
  Blocks.erase(std::find(Blocks.begin(), Blocks.end(), u));
  delete u;
}

void TLayer::orderSelection(TOrderStyle Style) {
  // A signed count lets the osFWard loop start at -2 for an empty layer and do nothing; an
  // unsigned one would wrap.
  const int n = static_cast<int>(Blocks.size());
  switch (Style) {
    // Splits the list into two and joins them, keeping the order within each part: 0 1 2 3 with 0
    // and 2 selected becomes 1 3 0 2.
    case osFront: {
      std::vector<TBlockObj*> rest, moved;
      for (TBlockObj* b : Blocks) (b->Selected ? moved : rest).push_back(b);
      rest.insert(rest.end(), moved.begin(), moved.end());
      Blocks.swap(rest);
      break;
    }
    case osBack: {
      std::vector<TBlockObj*> rest, moved;
      for (TBlockObj* b : Blocks) (b->Selected ? moved : rest).push_back(b);
      moved.insert(moved.end(), rest.begin(), rest.end());
      Blocks.swap(moved);
      break;
    }
    case osBward:
      // Going upwards, a block that has moved down is already behind i and is not met again, so it
      // moves one place. A selected block at index 0 has no place to go.
      for (int i = 1; i < n; ++i)
        if (Blocks[i]->Selected) std::swap(Blocks[i], Blocks[i - 1]);
      break;
    case osFWard:
      // Runs downwards for the same reason: 0 1 2 3 with 1 and 2 selected becomes 0 3 1 2. An
      // upward loop would carry a block along to the end.
      for (int i = n - 2; i >= 0; --i)
        if (Blocks[i]->Selected) std::swap(Blocks[i], Blocks[i + 1]);
      break;
  }
}

// Searches from the top down and stops at the first block hit, so covered blocks stay as they are.
// Other selected blocks are not deselected here; that is left to the caller.
bool TLayer::selectbypoint(int X, int Y, int /*Ignored*/, bool Add) {
  for (auto it = Blocks.rbegin(); it != Blocks.rend(); ++it) {
    TBlockObj* b = *it;
    if (!b->checkpoint(X, Y)) continue;
    b->Select();
    if (Engine) b->drawselectionpoints(*Engine);
    if (!Add) b->Picked = true;
    return true;
  }
  return false;
}

// Returns 0 for no hit, 1 when the topmost block hit is not selected and 2 when it is. Blocks
// below that one do not count.
int TLayer::checkbypoint(int X, int Y) {
  for (auto it = Blocks.rbegin(); it != Blocks.rend(); ++it)
    if ((*it)->checkpoint(X, Y)) return (*it)->Selected ? 2 : 1;
  return 0;
}

// Unlike selectbypoint it does not stop at the first match. The result tells whether something
// matched, even if it was selected before.
bool TLayer::selectwithinArea(const TRect& R, bool Add) {
  bool any = false;
  for (TBlockObj* b : Blocks) {
    if (!b->CheckifInArea(R)) continue;
    b->Select();
    if (Engine) b->drawselectionpoints(*Engine);
    if (!Add) b->Picked = true;
    any = true;
  }
  return any;
}

// ---- text ------------------------------------------------------------------------

void TLayer::GetSourceText(TStringList& Lines) {
  TSourceWriter out(Lines);
  GetSourceText(out);
}

void TLayer::GetSourceText(TSourceWriter& Out) {
  Out << "    LayerName = '" << Name;
  Out.EndLine();
  Out << "    LayerVisible = "
      << (State == seen   ? "LayerVisible"
          : State == lost ? "LayerNonVisible"
                          : "LayerFlue");
  Out.EndLine();
  for (TBlockObj* b : Blocks) {
    Out.Line("    BlockBegin");
    b->GetSourceText(Out);
    Out.Line("    BlockEnd");
  }
}

TLayer* TLayer::CreateFromSource(TStringList& Lines, TLVDrawEngine* Engine) {
  TSourceLines scanned(Lines);
  return CreateFromSource(TSourceRange{&scanned, 0, scanned.Count()}, Engine);
}

TLayer* TLayer::CreateFromSource(const TSourceRange& Lines,
                                 TLVDrawEngine* Engine) {
  // The unique_ptr frees the layer and the blocks read so far when a later line throws.
  auto layer = std::make_unique<TLayer>("");
  layer->Engine = Engine;
  std::string_view key, value;
  int i = 0;
  // Name and state are read only up to the first BlockBegin. Without a LayerVisible line the state
  // stays seen, and an unknown value becomes flue.
  for (; i < Lines.Count(); ++i) {
    if (Lines.Header(i) == stBlockBegin) break;
    if (!CheckStatement(Lines[i], key, value)) continue;
    if (key == "LayerName")
      layer->SetName(std::string(value));
    else if (key == "LayerVisible")
      layer->State = value == "LayerVisible"      ? seen
                     : value == "LayerNonVisible" ? lost
                                                  : flue;
  }
  for (; i < Lines.Count(); ++i) {
    if (Lines.Header(i) != stBlockBegin) continue;
    const int first = i + 1;
    for (++i;; ++i) {
      if (i >= Lines.Count())
        throw EListError("List index out of bounds (" + std::to_string(i) +
                         ")");
      if (Lines.Header(i) == stBlockEnd) break;
    }
    TBlockObj* b =
        TBlockObj::CreateFromSource(Lines.Sub(first, i), layer.get());
    if (b) layer->Blocks.push_back(b);
  }
  return layer.release();
}
