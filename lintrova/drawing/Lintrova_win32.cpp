/*
 * Turns mouse events on the drawing surface into document edits, with a rubber band as preview.
 * MSPush arms a drag or starts an area, MSTrace moves the band, and MSPull counts clicks until
 * EndOfAction copies the band's points, closes the action and calls the document operation. A
 * dragged handle takes a second path, from the drag handlers through StartModification,
 * TraceModification and EndModification. The click count and the band belong to the control; drag,
 * polygon and scale state sits in gState. The band must be hidden before its points change and
 * shown afterwards.
 */
#include "lintrova/drawing/Lintrova.h"

#include "lintrova/drawing/Figures.h"
#include "lintrova/drawing/TBlockObj.h"
#include "lintrova/drawing/TLayer.h"
#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/ui/TDialogs.h"
#include "platform/vcl/ui/TOpenDialog.h"
#include "platform/vcl/ui/TPanel.h"
#include "platform/vcl/ui/TSpeedButton.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

VCL_DEFINE_CLASS(TLintrova, TLVDrawing)

namespace {

constexpr long double kPi = 3.14159265358979323846264338327950288L;
// Combined by exclusive or with a white page (0xFFFFFF) this gives 0xFF00FF, so the band stands
// out there, and a second drawing gives white again.
constexpr TColor kTraceColor = 0x00FF00;
// Once this many points are stored, the next left click ends the polygon or polyline instead of
// adding a point.
constexpr int kMaxPolyPoints = 255;

// The grabbed handle, copied at the press: the layer rebuilds its handles
// at every paint, so the handle object itself may be gone by the drop.
struct THitHandle {
  // May be null when the handle belongs to a whole block; HitHandleAlive then looks for the block
  // alone.
  TFigure* Figure = nullptr;
  TBlockObj* Block = nullptr;
  TModPointType Kind = ptUnDefined;
  // Counts from 1. For line, polygon, curve and arc handles it is the number of the figure's
  // point; for rectangle-like figures and groups it runs 1 to 8 round the outline, odd at the
  // corners and even at the sides.
  int Index = 0;
};

// The action state, once for every editor of the process.
struct TEditorState {
  TTraceLineState TraceLineState = lsBoth;
  // The points clicked so far, without the one that follows the pointer. EndOfAction swaps the
  // list out, so the next polygon starts empty.
  std::vector<TPoint> PolyPoints;
  TPoint PressPoint;
  // Set by a double click to make MSPush ignore the press that follows it.
  bool Skip = false;
  // A press on a handle or figure arms the drag; the first move away from DragStart begins it, so
  // a plain click selects without dragging.
  bool DragArmed = false;
  const TLintrova* DragOwner = nullptr;  // the editor the press armed
  // True when a handle was grabbed, false when the selection is moved. The drag handlers choose
  // their path by it.
  bool DragHandle = false;
  TPoint DragStart;
  // The pointer at the last drag event. The band moves by steps from here, while the drop measures
  // the whole way from DragStart.
  TPoint LastDrag;
  THitHandle HitModPoint;
  // The second click of the rotate and array tools, kept here because the band is then started
  // anew from the centre and loses it.
  TPoint Second;
  TPoint ScaleCentre;
  TPoint ScaleLast;
  // Sum of the 10 percent steps taken along x, negative when shrinking; the commit adds it to 100.
  int ScaleStepX = 0;
  int ScaleStepY = 0;
  TRect SelectionRect;
  // Taken when the drag starts, so that the drop can work out percentages against the size the
  // group had then.
  TRect GroupRect;  // Left, Top, Right, Bottom of the grabbed group
};

TEditorState gState;

// Both point lists of a rubber band alike (it has no block).
void SetPoint(TFigure* F, int I, const TPoint& P) {
  F->SetOrig(I, P);
  F->SetActual(I, P);
}

TFigure* RubberLine(const TPoint& A, const TPoint& B) {
  return new TLine(A.X, A.Y, B.X, B.Y, 1, psDash, kTraceColor, rsNone, nullptr,
                   dsTrace);
}

TFigure* RubberRect(int X1, int Y1, int X2, int Y2) {
  return new TRectangle(X1, Y1, X2, Y2, 1, psDash, kTraceColor, bsClear,
                        0xFFFFFF, nullptr, dsTrace);
}

// Direction of P seen from the centre C, in tenths of a degree, by the
// editor's own rule (0 towards -x, 1800 towards +x).
int EditorAngle(const TPoint& C, const TPoint& P) {
  // Widened before subtracting, so coordinates far apart cannot overflow int.
  long double dx = static_cast<long double>(P.X) - C.X;
  long double dy = static_cast<long double>(P.Y) - C.Y;
  // Handled first because the slope below divides by dx. P equal to C also lands here and gives
  // 900.
  if (dx == 0) return dy < 0 ? -900 : 900;
  if (dy == 0) return dx < 0 ? 0 : 1800;
  // g is the acute angle to the x axis, 0 to 900, and the signs of dx and dy then place it in a
  // quadrant. For offsets of 10 by 10, g is 450: up left stays 450, up right gives 1350, down
  // right 2250 and down left -450. Results span -900 to 2700, so two directions can differ by up
  // to 3600.
  int g = Round(std::atan(std::fabs(dy / dx)) * 180 / kPi * 10);
  if (dx < 0) return dy < 0 ? -g : g;
  return dy > 0 ? 1800 - g : 1800 + g;
}

// P moved onto the circle of centre C and radius R along its direction.
TPoint OntoArcCircle(const TPoint& C, int R, const TPoint& P) {
  // The two axis cases come first, so the division below has no zero divisor. P on the centre
  // itself takes this branch and goes to the left end of the circle.
  if (P.Y == C.Y) return TPoint(P.X > C.X ? C.X + R : C.X - R, C.Y);
  if (P.X == C.X) return TPoint(C.X, P.Y > C.Y ? C.Y + R : C.Y - R);
  long double t = std::fabs(static_cast<long double>(P.Y) - C.Y) /
                  std::fabs(static_cast<long double>(P.X) - C.X);
  int m = Round(R / std::sqrt(t * t + 1));
  int o = Round(m * t);
  return TPoint(P.X > C.X ? C.X + m : C.X - m, P.Y > C.Y ? C.Y + o : C.Y - o);
}

int RoundDistance(const TPoint& A, const TPoint& B) {
  return Round(Distance(A, B));
}

// The angle s of a rectangle-like figure from its corners 3 and 4.
int SideAngle(const TPoint& P3, const TPoint& P4) {
  // A vertical side has no finite slope, so it is answered before the division.
  if (P3.X == P4.X) return 900;
  if (P3.Y == P4.Y) return 0;
  long double q = (static_cast<long double>(P3.Y) - P4.Y) /
                  (static_cast<long double>(P3.X) - P4.X);
  // The arctangent gives -900 to 900 tenths of a degree, and the sign is turned round: a side from
  // (0, 0) to (100, 100) gives -450. Swapping the two corners leaves the result the same.
  return -Round(std::atan(q) * 1800 / kPi);
}

// Percentage of New over Old, 100 when the old side has no length (a
// block side of length 0, a text not yet drawn).
int SidePercent(long double New, long double Old) {
  if (Old == 0) return 100;
  // A side that grew from 100 to 150 gives 150, meaning the new size and not the increase.
  return Round(New / Old * 100);
}

// The four corners of a rectangle-like figure after handle K (1..8) went
// to P; corners in layer coordinates, 0-based.
void DragRectHandle(TPoint (&C)[4], int K, const TPoint& P) {
  // The figure is turned by -s about corner 4 so that its sides lie along the axes, edited there
  // by plain X and Y assignments, and turned back by s. Corner 4 is copied as pivot beforehand
  // because C is overwritten at the end.
  const int s = SideAngle(C[2], C[3]);
  const TPoint pivot = C[3];
  TPoint q[4];
  for (int i = 0; i < 4; ++i) q[i] = getRelativePointbyAngle(-s, pivot, C[i]);
  TPoint pp = getRelativePointbyAngle(-s, pivot, P);
  // Turned, edges 1-2 and 3-4 run along x and edges 2-3 and 4-1 along y.
  auto alongX = [](int i) { return i ^ 1; };  // 0<->1, 2<->3
  // Gives the neighbour at the other end of the y edge: 0 and 3 pair up, as do 1 and 2.
  auto alongY = [](int i) { return (i % 2) ? (i + 1) % 4 : (i + 3) % 4; };
  if (K % 2 == 1) {
    // Odd handles are corners: K = 5 gives j = 2, the third corner. It goes to the pointer, its
    // neighbour along x takes the new Y and its neighbour along y the new X. The opposite corner
    // stays, so the shape remains a rectangle.
    int j = (K - 1) / 2;
    int h = alongX(j), v = alongY(j);
    q[j] = pp;
    q[h].Y = pp.Y;
    q[v].X = pp.X;
  } else {
    // Even handles are sides: K = 4 gives a = 1 and b = 2, the side between the second and third
    // corners. K = 8 gives a = 3, and the modulo wraps b round to 0.
    int a = K / 2 - 1, b = (a + 1) % 4;
    if (a % 2 == 0) {  // edges 1-2 and 3-4
      q[a].Y = pp.Y;
      q[b].Y = pp.Y;
    } else {
      q[a].X = pp.X;
      q[b].X = pp.X;
    }
  }
  for (int i = 0; i < 4; ++i) C[i] = getRelativePointbyAngle(s, pivot, q[i]);
}

}  // namespace

TLintrova::TLintrova(TComponent* AOwner) : TLVDrawing(AOwner) {
  for (int i = 1; i <= 6; ++i) {
    // Owned by the control as a component, so the pointers kept in FSnapButtons are not freed by
    // hand.
    auto* b = new TSpeedButton(this);
    b->SetFlat(true);
    // optionsclicked tells the buttons apart by this number, and SyncEnv expects number i at index
    // i - 1, so both follow this order.
    b->SetTag(i);
    b->SetAlign(alLeft);
    b->SetParent(ButtonPanel());
    b->Glyph()->LoadFromResourceName("SNP" + std::to_string(i));
    // A group of its own lets a speed button stay down, and AllowAllUp lets the only button of a
    // group come up again. Together they make six independent toggles.
    b->SetGroupIndex(i);
    b->SetAllowAllUp(true);
    b->OnClick = TNotifyEvent::Bind<&TLintrova::optionsclicked>(this);
    FSnapButtons.push_back(b);
  }
  FStatusPanel = new TPanel(this);
  FStatusPanel->SetAlign(alClient);
  FStatusPanel->SetBevelOuter(bvNone);
  FStatusPanel->SetParent(ButtonPanel());
  auto readout = [this](TAlign align) {
    auto* p = new TPanel(this);
    p->SetAlign(align);
    // Only the left-aligned panels need a width; the client-aligned one fills what they leave.
    if (align == alLeft) p->SetWidth(100);
    p->SetBevelInner(bvLowered);
    p->SetBevelOuter(bvNone);
    p->SetAlignment(taLeftJustify);
    p->Font()->SetName("Tahoma");
    p->Font()->SetSize(8);
    p->SetCaption("");
    p->SetParent(FStatusPanel);
    return p;
  };
  FXReadout = readout(alLeft);
  FYReadout = readout(alLeft);
  FThirdReadout = readout(alLeft);
  FFillPanel = readout(alClient);
  FBlockOpenDialog = new TOpenDialog(this);
  FPictureOpenDialog = new TOpenPictureDialog(this);
  gState.Skip = false;
  gState.DragArmed = false;
  // Has to come after the buttons are made, as it gives them their first up or down state.
  SyncEnv();
}

TLintrova::~TLintrova() {
  // gState outlives the control. If this editor armed the last drag, the armed flag and the
  // handle's pointers must go with it.
  if (gState.DragOwner == this) {
    gState.DragArmed = false;
    gState.DragOwner = nullptr;
    gState.HitModPoint = THitHandle();
  }
}

void TLintrova::RegisterDlg(TLVEditorClient* Dialog) {
  FDialogList.push_back(Dialog);
}

void TLintrova::UnRegisterDlg(TLVEditorClient* Dialog) {
  // Removes one occurrence, so a client registered twice needs two calls. A client that was not
  // registered leaves the list as it is.
  auto it = std::find(FDialogList.begin(), FDialogList.end(), Dialog);
  if (it != FDialogList.end()) FDialogList.erase(it);
}

void TLintrova::RegisterBar(TLVEditorClient* Bar) {
  FBarList.push_back(Bar);
}

void TLintrova::UnRegisterBar(TLVEditorClient* Bar) {
  auto it = std::find(FBarList.begin(), FBarList.end(), Bar);
  if (it != FBarList.end()) FBarList.erase(it);
}

void TLintrova::SyncEnv() {
  // The buttons are written only when all six exist, since the loop indexes them 0 to 5.
  if (FSnapButtons.size() == 6) {
    const bool state[6] = {RulerVisible(), Grids(),        GuidesVisible(),
                           SnapToGrids(),  SnapToGuides(), SnapToNearPoint()};
    for (int i = 0; i < 6; ++i) FSnapButtons[i]->SetDown(state[i]);
  }
  // A client may unregister (or register another) while it refreshes, so
  // walk copies of the lists.
  for (TLVEditorClient* d : std::vector<TLVEditorClient*>(FDialogList))
    d->Syncronize();
  // This copy is made after the dialogs have refreshed, so a bar that one of them registered or
  // removed is already taken into account.
  for (TLVEditorClient* b : std::vector<TLVEditorClient*>(FBarList))
    b->Syncronize();
}

void TLintrova::optionsclicked(TObject* Sender) {
  // The option holds the state, not the button: the handler negates the option's current value and
  // does not read Down, which SyncEnv sets from the option. A tag outside 1 to 6 does nothing.
  switch (static_cast<TComponent*>(Sender)->Tag()) {
    case 1:
      setRulerVisible(!RulerVisible());
      break;
    case 2:
      setGrids(!Grids());
      break;
    case 3:
      setGuides(!GuidesVisible());
      break;
    case 4:
      setSnapToGrids(!SnapToGrids());
      break;
    case 5:
      setSnapToGuides(!SnapToGuides());
      break;
    case 6:
      setSnapToNPoint(!SnapToNearPoint());
      break;
  }
}

void TLintrova::ResetActions() {
  gState.DragArmed = false;
  gState.PolyPoints.clear();
  // The band goes before the drag is cancelled, so when the cancelled drag arrives in MSEndDrag,
  // DropTrace finds no figure and does nothing.
  DropTrace();
  FTraceState = tsNone;
  FClickCount = 0;
  if (Surface()->Dragging()) Surface()->EndDrag(false);
}

void TLintrova::FontChanged() {
  TLVDrawing::FontChanged();
  SyncEnv();
}

// ---- the rubber band ----

void TLintrova::NewTrace(TFigure* Figure) {
  // Takes ownership of Figure and frees the previous band, so points needed from the old one must
  // be copied before the call.
  FTraceFigure.reset(Figure);
  // The new figure has not been drawn yet; with the flag left true, ShowTrace would return without
  // drawing it.
  FTraceShown = false;
  ShowTrace();
}

void TLintrova::ShowTrace() {
  // The flag keeps calls from doubling: a second drawing in a row would erase the band instead of
  // showing it.
  if (!FTraceFigure || FTraceShown) return;
  FTraceFigure->draw(*DrawEngine);
  FTraceShown = true;
}

void TLintrova::HideTrace() {
  if (!FTraceFigure || !FTraceShown) return;
  // Erases by drawing again, which works only while the figure still has the points it was shown
  // with. Callers therefore hide, change and show, in that order.
  FTraceFigure->draw(*DrawEngine);
  FTraceShown = false;
}

void TLintrova::DropTrace() {
  HideTrace();
  FTraceFigure.reset();
}

void TLintrova::DoSurfacePaint(TObject* Sender) {
  // FTraceShown keeps its value through the repaint: painting the page wipes the band and one more
  // drawing restores it, so the flag is true again afterwards.
  TLVDrawing::DoSurfacePaint(Sender);
  // The page is painted anew under the rubber band: put it back on.
  if (FTraceShown && FTraceFigure) FTraceFigure->draw(*DrawEngine);
}

TPoint TLintrova::TracePointAt(int I) const {
  if (!FTraceFigure || static_cast<int>(FTraceFigure->ActualPoints.size()) < I)
    return TPoint(0, 0);
  return FTraceFigure->GetActual(I);
}

void TLintrova::DeselectFor(TShiftState Shift) {
  // With Shift held the old selection is kept, so the new figure does not cost the user the
  // figures already selected.
  if (!Shift.Contains(ssShift)) DeselectAll(ActiveLayer());
}

void TLintrova::StartArea(int X, int Y) {
  // The press counts as click 1 here, so the release that ends the area is click 2 in MSPull. The
  // other tools count their first click on release.
  FClickCount = 1;
  FFirstPoint = TPoint(X, Y);
  FTraceState = tsRect;
  NewTrace(RubberRect(X, Y, X, Y));
}

// ---- press, move, release ----

void TLintrova::MSPush(TObject*, TMouseButton, TShiftState Shift, int X,
                       int Y) {
  // Stored even when the press is skipped, since MSDblClick uses it to find the text under the
  // pointer.
  gState.PressPoint = TPoint(X, Y);
  if (gState.Skip) {
    gState.Skip = false;
    return;
  }
  SetSurfaceEngine();
  const TLVTool tool = ToolIdx();
  if (tool == toSelect && FClickCount == 0) {
    // Records what the drag handlers need. Start and last position begin equal, so the first step
    // of the band is measured from the press.
    auto arm = [&](bool handle) {
      Surface()->SetDragCursor(crDrag);
      gState.DragStart = gState.LastDrag = TPoint(X, Y);
      gState.DragArmed = true;
      gState.DragOwner = this;
      gState.DragHandle = handle;
    };
    // Handles are tried before figures, because a handle lies on the figure it belongs to and
    // selecting would otherwise take the press.
    TModPoint* m = HitTestModPoint(X, Y);
    if (m && m->ModPointType != ptUnDefined) {
      gState.HitModPoint = {m->Figure, m->Block, m->ModPointType, m->Index};
      arm(true);
      return;
    }
    // A figure under the pointer is selected and armed for moving. If nothing is hit, the press
    // starts a selection area.
    if (SelectByPoint(ActiveLayer(), X, Y, Shift.Contains(ssShift))) {
      arm(false);
      return;
    }
    StartArea(X, Y);
  }
  if (tool == toZoom) StartArea(X, Y);
}

void TLintrova::MSTrace(TObject*, TShiftState, int X, int Y) {
  if (FXReadout) FXReadout->SetCaption(" x: " + IntToStr(X));
  if (FYReadout) FYReadout->SetCaption(" y: " + IntToStr(Y));
  // The owner test keeps an editor from beginning a drag that was armed by a press in another one,
  // as gState is shared by both.
  if (gState.DragArmed && gState.DragOwner == this &&
      (X != gState.DragStart.X || Y != gState.DragStart.Y)) {
    gState.DragArmed = false;
    // Passing true begins the drag at once, without waiting for a further distance; the band for
    // it is made in MSStartDrag.
    Surface()->BeginDrag(true);
    return;
  }
  TFigure* f = FTraceFigure.get();
  if (!f || FTraceState == tsNone) return;
  const TPoint p(X, Y);
  if (FTraceState == tsRect && ToolIdx() == toScale) {
    // A step is taken when the pointer is more than 10 units from the last step's position. From
    // 100, X = 110 does nothing, X = 111 gives one step of +10 and makes 111 the new reference. A
    // jump of 35 units is still one step.
    int cx = 0, cy = 0;
    if (X > gState.ScaleLast.X + 10) cx = 10;
    if (X < gState.ScaleLast.X - 10) cx = -10;
    if (Y > gState.ScaleLast.Y + 10) cy = 10;
    if (Y < gState.ScaleLast.Y - 10) cy = -10;
    if (cx) gState.ScaleLast.X = X, gState.ScaleStepX += cx;
    if (cy) gState.ScaleLast.Y = Y, gState.ScaleStepY += cy;
    // Without a step the band is left alone, so small movements cause no redrawing.
    if (cx || cy) {
      HideTrace();
      f->scale(100 + cx, 100 + cy, gState.ScaleCentre);
      ShowTrace();
    }
    return;
  }
  HideTrace();
  switch (FTraceState) {
    case tsLine: {
      TPoint e = f->GetActual(2);
      if (gState.TraceLineState == lsBoth) e = p;
      if (gState.TraceLineState == lsVert) e.Y = Y;
      if (gState.TraceLineState == lsHorz) e.X = X;
      SetPoint(f, 2, e);
      break;
    }
    case tsRect: {
      // Corner 1 stays at the first click and corner 3 follows the pointer; the other two are
      // derived. From (10, 20) with the pointer at (50, 80), corner 2 is (50, 20) and corner 4 is
      // (10, 80).
      TPoint a = f->GetActual(1);
      SetPoint(f, 2, TPoint(X, a.Y));
      SetPoint(f, 3, p);
      SetPoint(f, 4, TPoint(a.X, Y));
      break;
    }
    case tsEllipse:
      // After one click the band is still the line from the centre to the end of the first axis;
      // after two it is an ellipse whose third point follows the pointer.
      if (FClickCount == 1) SetPoint(f, 2, p);
      if (FClickCount == 2) SetPoint(f, 3, p);
      break;
    case tsCircle:
      if (auto* c = dynamic_cast<TCircle*>(f))
        c->Radius = RoundDistance(c->GetActual(1), p);
      break;
    case tsArc1:
      if (auto* a = dynamic_cast<TArc*>(f)) {
        // Until the second click the radius and both end points follow the pointer. After it the
        // radius and the start point stand still and only the end point moves.
        if (FClickCount == 1) {
          a->Radius = RoundDistance(a->GetActual(1), p);
          SetPoint(f, 2, p);
          SetPoint(f, 3, p);
        } else if (FClickCount == 2) {
          SetPoint(f, 3, p);
        }
      }
      break;
    case tsBezier:
      // The curve's end, point 4, is placed by the second click, control point 2 by the third and
      // control point 3 by the fourth. Point 3 goes along with the pointer in all three phases.
      if (FClickCount == 1) SetPoint(f, 4, p);
      if (FClickCount == 2) SetPoint(f, 2, p);
      if (FClickCount >= 1 && FClickCount <= 3) SetPoint(f, 3, p);
      break;
    case tsPolyLine:
      // FClickCount points are fixed and the next one follows the pointer; the test keeps that
      // index within the figure.
      if (FClickCount + 1 <= f->PointCount) SetPoint(f, FClickCount + 1, p);
      break;
    default:
      break;
  }
  ShowTrace();
}

void TLintrova::MSPull(TObject*, TMouseButton Button, TShiftState Shift, int X,
                       int Y) {
  // Set before any tool is handled, because the array tool compares both counts with 1 to decide
  // how many clicks it takes.
  if (ArrayColumns == 0) ArrayColumns = 1;
  if (ArrayRows == 0) ArrayRows = 1;
  const TLVTool tool = ToolIdx();
  switch (tool) {
    case toTwoLine:
    case toElpArc:
    case toKnife:
    case toOffset:
    case toStretch:
    case toExtend:
    case toHatch:
      return;
    default:
      break;
  }
  ++FClickCount;
  const TPoint p(X, Y);
  // Keeps the order of hiding, changing and showing for edits made by a click, and does nothing to
  // a band that does not exist.
  auto change = [&](auto&& what) {
    HideTrace();
    if (FTraceFigure) what(FTraceFigure.get());
    ShowTrace();
  };
  switch (tool) {
    case toSelect:
      // A release without a move ends the arming, so a later move with no button down starts no
      // drag.
      gState.DragArmed = false;
      if (FTraceState == tsRect && FClickCount == 2) {
        FTraceState = tsNone;
        // Copied before DropTrace frees the band.
        TPoint corner = TracePointAt(3);
        DropTrace();
        // An area without width or height selects nothing, so a plain click on the empty page
        // stays just a click.
        if (X != FFirstPoint.X && Y != FFirstPoint.Y)
          SelectWithInArea(
              ActiveLayer(),
              TRect(FFirstPoint.X, FFirstPoint.Y, corner.X, corner.Y),
              Shift.Contains(ssShift));
      }
      FClickCount = 0;
      break;
    case toLine:
    case toMirror:
    case toMove:
    case toDuplicate:
      if (FClickCount == 1) {
        if (tool == toLine) DeselectFor(Shift);
        FTraceState = tsLine;
        // The move and duplicate lines follow the pointer too, whatever
        // an array tool left the constraint at.
        gState.TraceLineState = lsBoth;
        NewTrace(RubberLine(p, p));
      } else {
        EndOfAction(X, Y, Shift);
      }
      break;
    case toRect:
      if (FClickCount == 1) {
        DeselectFor(Shift);
        FTraceState = tsRect;
        NewTrace(RubberRect(X, Y, X, Y));
      } else {
        EndOfAction(X, Y, Shift);
      }
      break;
    case toPolygon:
    case toPolyLine:
      if (FClickCount == 1) {
        DeselectFor(Shift);
        FTraceState = tsPolyLine;
        // From here on FClickCount equals the number of stored points.
        gState.PolyPoints.assign(1, p);
        // The band needs a second point at once, to follow the pointer while the first stays
        // fixed.
        TPoint two[2] = {p, p};
        if (tool == toPolygon)
          NewTrace(new TPolygon(two, 2, 1, psDash, kTraceColor, bsClear,
                                0xFFFFFF, nullptr, dsTrace));
        else
          NewTrace(new TPolyline(two, 2, 1, psDash, kTraceColor, rsNone,
                                 nullptr, dsTrace));
      } else if (Button == mbRight ||
                 (Button == mbLeft &&
                  static_cast<int>(gState.PolyPoints.size()) >=
                      kMaxPolyPoints)) {
        // The click that ends the figure adds no point of its own: the polygon consists of the
        // earlier left clicks.
        EndOfAction(X, Y, Shift);
      } else if (Button == mbLeft) {
        gState.PolyPoints.push_back(p);
        int n = static_cast<int>(gState.PolyPoints.size());
        change([&](TFigure* f) {
          // One more than the stored points, for the one that follows the pointer. After the third
          // click the figure has four points, 3 and 4 both at p until the mouse moves.
          f->PointCount = n + 1;
          SetPoint(f, FClickCount, p);
          SetPoint(f, FClickCount + 1, p);
        });
      } else {
        // Takes back the count made above, so that it still matches the stored points.
        --FClickCount;  // the middle button adds no point
      }
      break;
    case toEllipse:
      if (FClickCount == 1) {
        DeselectFor(Shift);
        FTraceState = tsEllipse;
        NewTrace(RubberLine(p, p));
      } else if (FClickCount == 2) {
        // Both are read before NewTrace frees the line, which becomes an ellipse with the same
        // centre and first axis.
        TPoint c = TracePointAt(1), a = TracePointAt(2);
        NewTrace(new TEllipse(c.X, c.Y, a.X, a.Y, X, Y, 1, psDash, kTraceColor,
                              bsClear, 0xFFFFFF, nullptr, dsTrace));
      } else {
        EndOfAction(X, Y, Shift);
      }
      break;
    case toCircle:
      if (FClickCount == 1) {
        DeselectFor(Shift);
        FTraceState = tsCircle;
        NewTrace(new TCircle(X, Y, 0, 1, psDash, kTraceColor, bsClear, 0xFFFFFF,
                             nullptr, dsTrace));
      } else {
        EndOfAction(X, Y, Shift);
      }
      break;
    // The second click needs no branch: the raised count alone makes MSTrace hold the radius and
    // start point. The third ends the action.
    case toArc:
      if (FClickCount == 1) {
        DeselectFor(Shift);
        FTraceState = tsArc1;
        NewTrace(new TArc(X, Y, 0, X, Y, X, Y, 1, psDash, kTraceColor, bsClear,
                          0xFFFFFF, 0, nullptr, dsTrace));
      } else if (FClickCount >= 3) {
        EndOfAction(X, Y, Shift);
      }
      break;
    case toBezier:
      if (FClickCount == 1) {
        DeselectFor(Shift);
        FTraceState = tsBezier;
        NewTrace(new TBezier(X, Y, X, Y, X, Y, X, Y, 1, psDash, kTraceColor,
                             nullptr, dsTrace));
      } else if (FClickCount == 2) {
        change([&](TFigure* f) { SetPoint(f, 4, p); });
      } else if (FClickCount == 3) {
        change([&](TFigure* f) { SetPoint(f, 2, p); });
      } else {
        // The last click places point 3 itself, so the curve is right even if no move event came
        // before it; EndOfAction then reads it from the band.
        change([&](TFigure* f) { SetPoint(f, 3, p); });
        EndOfAction(X, Y, Shift);
      }
      break;
    case toPoint:
      DeselectFor(Shift);
      EndOfAction(X, Y, Shift);
      break;
    case toText:
      FTraceState = tsNone;
      EndOfAction(X, Y, Shift);
      break;
    case toScale:
      if (FClickCount == 1) {
        FTraceState = tsRect;
        // The first click is both the fixed centre of the scaling and the reference for the first
        // step.
        gState.ScaleCentre = gState.ScaleLast = p;
        gState.ScaleStepX = gState.ScaleStepY = 0;
        TRect r = GetSelectionRect(ActiveLayer());
        NewTrace(RubberRect(r.Left, r.Top, r.Right, r.Bottom));
      } else {
        EndOfAction(X, Y, Shift);
      }
      break;
    case toRotate:
    case toArrayPol:
    case toArrayRect:
      if (FClickCount == 1) {
        FTraceState = tsLine;
        // With one column only the row offset matters, so the line is kept vertical; with several
        // it starts horizontal. Rotation and the polar array use a free line.
        gState.TraceLineState = tool != toArrayRect ? lsBoth
                                : ArrayColumns == 1 ? lsVert
                                                    : lsHorz;
        NewTrace(RubberLine(p, p));
      } else if (FClickCount == 2 && !(tool == toArrayRect &&
                                       (ArrayColumns == 1 || ArrayRows == 1))) {
        if (tool == toArrayRect) gState.TraceLineState = lsVert;
        gState.Second = p;
        // Copied before NewTrace frees the first line; the new one starts from the same centre.
        TPoint c = TracePointAt(1);
        NewTrace(RubberLine(c, c));
      } else {
        EndOfAction(X, Y, Shift);
      }
      break;
    case toTrim:
      EndOfAction(X, Y, Shift);
      break;
    case toZoom:
      if (FTraceFigure && FTraceState == tsRect && FClickCount == 2) {
        FTraceState = tsNone;
        HideTrace();
        // EndOfAction reads the area from the band, so the band is freed only after it. When the
        // area has no width or height, DropTrace alone cleans up.
        if (X != FFirstPoint.X && Y != FFirstPoint.Y) EndOfAction(X, Y, Shift);
        DropTrace();
      }
      FClickCount = 0;
      break;
    case toInsertBlock:
      // Cleared before the modal dialog opens, so an error while loading the file leaves no click
      // pending.
      FClickCount = 0;
      InsertBlockDialog(X, Y);
      break;
    case toInsertBitmap:
      FClickCount = 0;
      InsertPictureDialog(X, Y);
      break;
    default:
      break;
  }
}

// ---- commit ----

void TLintrova::EndOfAction(int X, int Y, TShiftState Shift) {
  FClickCount = 0;
  const TLVTool tool = ToolIdx();
  // These three tools commit without a band, so there is nothing to erase.
  if (tool != toPoint && tool != toText && tool != toTrim) HideTrace();
  // Everything the commit needs is copied out of the band before it is freed. Without a band p1 is
  // the release point itself, which makes moved false.
  const TPoint p1 = FTraceFigure ? TracePointAt(1) : TPoint(X, Y);
  const TPoint p2 = TracePointAt(2), p3 = TracePointAt(3), p4 = TracePointAt(4);
  const bool moved = X != p1.X || Y != p1.Y;
  const int n = ActiveLayer();
  std::vector<TPoint> poly;
  // Leaves the shared list empty even if the commit below fails.
  poly.swap(gState.PolyPoints);
  int radius = 0;
  if (auto* a = dynamic_cast<TArc*>(FTraceFigure.get())) radius = a->Radius;
  // Whatever the commit raises, the action is over.
  FTraceState = tsNone;
  FTraceFigure.reset();
  FTraceShown = false;
  struct Repaint {
    TLintrova* Self;
    // Runs on each way out of the function, including an exception from the commit, so the page is
    // repainted in any case.
    ~Repaint() { Self->Refresh(); }
  } repaint{this};
  const int pw = DefaultPenWidth, ps = DefaultPenStyle, bs = DefaultBrushStyle;
  const TColor pc = DefaultPenColor, bc = DefaultBrushColor;
  switch (tool) {
    case toLine:
      if (moved) Line(n, p1.X, p1.Y, p2.X, p2.Y, pw, ps, pc, DefaultRowStyle);
      break;
    case toRect:
      if (moved) Rectangle(n, p1.X, p1.Y, p3.X, p3.Y, pw, ps, pc, bs, bc);
      break;
    // One point makes no polygon or polyline (a click, then a right click).
    case toPolygon:
      // The test is on the stored points and not on moved, since the final right click may fall
      // anywhere, even on the first point.
      if (poly.size() >= 2)
        Polygon(n, poly.data(), static_cast<int>(poly.size()), pw, ps, pc, bs,
                bc);
      break;
    case toPolyLine:
      if (poly.size() >= 2)
        PolyLine(n, poly.data(), static_cast<int>(poly.size()), pw, ps, pc,
                 DefaultRowStyle);
      break;
    case toEllipse:
      if (moved)
        Ellipse3P(n, p1.X, p1.Y, p2.X, p2.Y, p3.X, p3.Y, pw, ps, pc, bs, bc);
      break;
    case toCircle:
      // Measured to the release point and not taken from the band, so a last movement without a
      // move event still counts.
      if (moved)
        Circle(n, p1.X, p1.Y, RoundDistance(p1, TPoint(X, Y)), pw, ps, pc, bs,
               bc);
      break;
    case toArc:
      if (moved)
        Arc(n, p1.X, p1.Y, radius, p2.X, p2.Y, p3.X, p3.Y, pw, ps, pc, bs, bc,
            0);
      break;
    case toBezier:
      Bezier(n, p1.X, p1.Y, p2.X, p2.Y, p3.X, p3.Y, p4.X, p4.Y, pw, ps, pc);
      break;
    case toPoint:
      Vertex(n, X, Y);
      break;
    case toText: {
      String text;
      // Cancelling the input box leaves the document as it is.
      if (AskText("Enter Text", text)) TextOut(n, X, Y, 0, text, *Font());
      break;
    }
    case toScale:
      // Without a step on either axis the scale would be 100 by 100, so nothing is called.
      if (gState.ScaleStepX != 0 || gState.ScaleStepY != 0)
        ScaleSelection(n, 100 + gState.ScaleStepX, 100 + gState.ScaleStepY,
                       gState.ScaleCentre);
      break;
    case toMove:
      if (moved) MoveSelection(X - p1.X, Y - p1.Y);
      break;
    case toDuplicate:
      if (moved) DuplicateSelection(X - p1.X, Y - p1.Y);
      break;
    case toMirror:
      // The line's two points give the mirror axis; Shift is passed on as a flag and has no part
      // in the geometry.
      if (moved) MirrorSelection(n, p1, p2, Shift.Contains(ssShift));
      break;
    case toTrim:
      TrimSelection(n, X, Y);
      break;
    case toZoom:
      // ZoomArea divides by the rectangle's sides.
      if (p3.X != p1.X && p3.Y != p1.Y) ZoomArea(TRect(p1.X, p1.Y, p3.X, p3.Y));
      break;
    case toRotate:
      if (moved)
        RotateSelection(
            n, EditorAngle(p1, TPoint(X, Y)) - EditorAngle(p1, gState.Second),
            p1);
      break;
    case toArrayRect:
      if (!moved) break;
      if (ArrayColumns == 1)
        ArrayRectSelection(n, 0, Y - p1.Y, 1, ArrayRows);
      else if (ArrayRows == 1)
        ArrayRectSelection(n, X - p1.X, 0, ArrayColumns, 1);
      else
        ArrayRectSelection(n, gState.Second.X - p1.X, Y - p1.Y, ArrayColumns,
                           ArrayRows);
      break;
    case toArrayPol:
      if (moved) {
        int d = std::abs(EditorAngle(p1, TPoint(X, Y)) -
                         EditorAngle(p1, gState.Second));
        // The array uses the smaller of the two angles between the directions. Directions of 2600
        // and -800 differ by 3400, which becomes 200; a difference of 1800 stays.
        ArrayPolarSelection(n, p1, d <= 1800 ? d : 3600 - d);
      }
      break;
    default:
      break;
  }
}

// ---- drag and drop ----

void TLintrova::MSStartDrag(TObject*, TObject*&) {
  SetSurfaceEngine();
  // Read before the drag changes anything, as the outline shown for a move is this rectangle.
  gState.SelectionRect = GetSelectionRect(ActiveLayer());
  DropTrace();
  if (!gState.DragHandle) {
    const TRect& r = gState.SelectionRect;
    NewTrace(RubberRect(r.Left, r.Top, r.Right, r.Bottom));
  } else {
    StartModification();
    FTraceShown = false;
    ShowTrace();
  }
}

void TLintrova::MSDragOver(TObject*, TObject* Source, int X, int Y, TDragState,
                           bool& Accept) {
  if (Source == Surface()) {
    Accept = true;
    HideTrace();
    // A grabbed handle reshapes the band by the pointer's position, whereas a moved selection
    // shifts its outline by the step since LastDrag. LastDrag is updated below for both.
    if (gState.DragHandle) {
      TraceModification(X, Y);
    } else if (FTraceFigure) {
      // A rubber band has no block: its points move by the offset itself.
      FTraceFigure->move(gState.LastDrag.X - X, gState.LastDrag.Y - Y);
    }
    ShowTrace();
    gState.LastDrag = TPoint(X, Y);
    return;
  }
  // The block preview is recognised by its component name alone, here and in MSDropDrag, so both
  // must change if it is renamed.
  auto* box = dynamic_cast<TPaintBox*>(Source);
  if (box && box->Name() == "BlockBox") Accept = true;
}

void TLintrova::MSDropDrag(TObject*, TObject* Source, int X, int Y) {
  if (Source == Surface()) {
    // Hidden before the document changes, so a repaint on the way does not put the band back on
    // the page.
    HideTrace();
    if (!gState.DragHandle)
      MoveSelection(X - gState.DragStart.X, Y - gState.DragStart.Y);
    else
      EndModification(X, Y);
    FTraceFigure.reset();
    Refresh();
    return;
  }
  auto* box = dynamic_cast<TPaintBox*>(Source);
  if (!box || box->Name() != "BlockBox") return;
  // The preview carries the path of its block file in its hint. An empty hint or a missing file
  // ends the drop quietly.
  const String& file = box->Hint();
  if (file.empty() || !FileExists(file)) return;
  TStringList lines;
  lines.LoadFromFile(file);
  InsertBlock(ActiveLayer(), lines, X, Y);
}

void TLintrova::MSEndDrag(TObject*, TObject* Target, int, int) {
  // A drop on the surface has been dealt with by MSDropDrag, which frees the band itself.
  if (Target != Surface()) DropTrace();
}

// ---- handles ----

bool TLintrova::HitHandleAlive() const {
  const THitHandle& h = gState.HitModPoint;
  // The stored pointers may belong to objects already freed, so they are only compared with those
  // in the layers. The block is read through the entry found there, after the match.
  if (!h.Block) return false;
  for (TLayer* l : Layers)
    for (TBlockObj* b : l->Blocks)
      if (b == h.Block)
        return !h.Figure || std::find(b->Figures.begin(), b->Figures.end(),
                                      h.Figure) != b->Figures.end();
  return false;
}

void TLintrova::StartModification() {
  FTraceFigure.reset();
  FTraceShown = false;
  if (!HitHandleAlive()) return;
  const THitHandle& h = gState.HitModPoint;
  TFigure* f = h.Figure;
  // The band has no block, so it needs layer coordinates, while a figure's own points are relative
  // to its block. For a block handle f may be null; that case does not call lp.
  auto lp = [f](int i) { return f->LayerPoint(i); };
  TFigure* r = nullptr;
  switch (h.Kind) {
    case ptCirclePoint:
      if (auto* c = dynamic_cast<TCircle*>(f)) {
        TPoint m = lp(1);
        r = new TCircle(m.X, m.Y, c->Radius, 1, psDash, kTraceColor, bsClear,
                        0xFFFFFF, nullptr, dsTrace);
      }
      break;
    case ptLineEnd:
    case ptPolyPoint:
    case ptBezierPoint:
    case ptElpPoint: {
      std::vector<TPoint> pts;
      for (int i = 1; i <= f->PointCount; ++i) pts.push_back(lp(i));
      const int n = static_cast<int>(pts.size());
      if (dynamic_cast<TLine*>(f) && n >= 2)
        r = RubberLine(pts[0], pts[1]);
      else if (dynamic_cast<TPolygon*>(f))
        r = new TPolygon(pts.data(), n, 1, psDash, kTraceColor, bsClear,
                         0xFFFFFF, nullptr, dsTrace);
      else if (dynamic_cast<TPolyline*>(f))
        r = new TPolyline(pts.data(), n, 1, psDash, kTraceColor, rsNone,
                          nullptr, dsTrace);
      else if (dynamic_cast<TBezier*>(f) && n >= 4)
        r = new TBezier(pts[0].X, pts[0].Y, pts[1].X, pts[1].Y, pts[2].X,
                        pts[2].Y, pts[3].X, pts[3].Y, 1, psDash, kTraceColor,
                        nullptr, dsTrace);
      else if (dynamic_cast<TEllipse*>(f) && n >= 3)
        r = new TEllipse(pts[0].X, pts[0].Y, pts[1].X, pts[1].Y, pts[2].X,
                         pts[2].Y, 1, psDash, kTraceColor, bsClear, 0xFFFFFF,
                         nullptr, dsTrace);
      break;
    }
    case ptArcEnd:
      if (auto* a = dynamic_cast<TArc*>(f)) {
        TPoint c = lp(1), s = lp(2), e = lp(3);
        r = new TArc(c.X, c.Y, a->Radius, s.X, s.Y, e.X, e.Y, 1, psDash,
                     kTraceColor, bsClear, 0xFFFFFF, 0, nullptr, dsTrace);
        SetPoint(r, 2, s);
        SetPoint(r, 3, e);
      }
      break;
    case ptElpArcEnd:
      if (auto* e = dynamic_cast<TElpArc*>(f)) {
        // Built at the origin with angle 0, then given the real figure's four points, which fix
        // its position and tilt. Lengths and angles are copied directly.
        auto* ra = new TElpArc(0, 0, e->ALen, e->BLen, 0, e->StartAngle,
                               e->DrawAngle, 1, psDash, kTraceColor, bsClear,
                               0xFFFFFF, 0, nullptr, dsTrace);
        for (int i = 1; i <= 4; ++i) SetPoint(ra, i, lp(i));
        r = ra;
      }
      break;
    case ptRectPoint:
    case ptTextPoint:
    case ptPictPoint: {
      // A text or picture is previewed by its outline only: an empty rectangle whose corners are
      // replaced by the figure's four, so it can be turned.
      auto* rr = RubberRect(0, 0, 0, 0);
      for (int i = 1; i <= 4; ++i) SetPoint(rr, i, lp(i));
      r = rr;
      break;
    }
    case ptGroupPoint: {
      TRect b = h.Block->GetBounds();
      gState.GroupRect = b;
      r = RubberRect(b.Left, b.Top, b.Right, b.Bottom);
      break;
    }
    default:
      break;
  }
  FTraceFigure.reset(r);
}

void TLintrova::TraceModification(int X, int Y) {
  TFigure* r = FTraceFigure.get();
  if (!r || !HitHandleAlive()) return;
  const THitHandle& h = gState.HitModPoint;
  const TPoint p(X, Y);
  switch (h.Kind) {
    case ptCirclePoint:
      if (auto* c = dynamic_cast<TCircle*>(r))
        c->Radius = RoundDistance(c->GetActual(1), p);
      break;
    case ptLineEnd:
    case ptPolyPoint:
    case ptBezierPoint:
    case ptElpPoint:
    case ptArcEnd:
      // An arc's end follows the pointer freely here; EndModification brings it back to the arc's
      // radius.
      if (h.Index >= 1 && h.Index <= r->PointCount) SetPoint(r, h.Index, p);
      break;
    case ptElpArcEnd:
      if (auto* e = dynamic_cast<TElpArc*>(r)) {
        int a = GetAngleofLine(e->GetActual(1), p);
        // The sweep is kept when the start is dragged, so the whole arc turns. Dragging the other
        // end changes only the sweep, counted from the start angle.
        if (h.Index == 1) e->StartAngle = a;
        if (h.Index == 2) e->DrawAngle = a - e->StartAngle;
      }
      break;
    case ptRectPoint:
    case ptTextPoint:
    case ptPictPoint: {
      if (h.Index < 1 || h.Index > 8) break;
      TPoint c[4];
      // The corners are read from the unchanged figure at each event and not from the band, so
      // rounding does not pile up during a long drag.
      for (int i = 0; i < 4; ++i) c[i] = h.Figure->LayerPoint(i + 1);
      DragRectHandle(c, h.Index, p);
      for (int i = 0; i < 4; ++i) SetPoint(r, i + 1, c[i]);
      break;
    }
    case ptGroupPoint: {
      TPoint a = r->GetActual(1),
             b = r->GetActual(3);  // top-left, bottom-right
      const int k = h.Index;
      // Handle 1 is the top left corner and the numbers go round by the top and right: 3 is top
      // right, 5 bottom right, 7 bottom left. Handle 4 moves the right side alone, handle 5 the
      // right and the bottom.
      if (k >= 3 && k <= 5) b.X = X;
      if (k == 1 || k == 7 || k == 8) a.X = X;
      if (k >= 1 && k <= 3) a.Y = Y;
      if (k >= 5 && k <= 7) b.Y = Y;
      SetPoint(r, 1, a);
      SetPoint(r, 2, TPoint(b.X, a.Y));
      SetPoint(r, 3, b);
      SetPoint(r, 4, TPoint(a.X, b.Y));
      break;
    }
    default:
      break;
  }
}

void TLintrova::EndModification(int X, int Y) {
  // Takes the band over from the control, so it is freed on each return below.
  std::unique_ptr<TFigure> rubber(FTraceFigure.release());
  FTraceShown = false;
  if (!rubber || !HitHandleAlive()) return;
  const THitHandle h = gState.HitModPoint;
  TFigure* f = h.Figure;
  TBlockObj* blk = h.Block;
  const TPoint p(X, Y);
  // Turns layer coordinates into coordinates relative to the block, which is how a figure stores
  // its points. With the block at (100, 50), the point (130, 70) becomes (30, 20).
  auto rel = [blk](const TPoint& q) {
    return TPoint(q.X - blk->BlockX, q.Y - blk->BlockY);
  };
  // Comes after the checks and before the first write to the figure, so the state passed on is the
  // one from before the edit.
  SaveState();
  switch (h.Kind) {
    case ptCirclePoint:
      if (auto* c = dynamic_cast<TCircle*>(f))
        if (auto* rc = dynamic_cast<TCircle*>(rubber.get()))
          c->Radius = rc->Radius;
      break;
    case ptLineEnd:
    case ptPolyPoint:
    case ptBezierPoint:
    case ptElpPoint:
      if (h.Index >= 1 && h.Index <= f->PointCount)
        f->SetActual(h.Index, rel(p));
      break;
    case ptArcEnd:
      if (auto* a = dynamic_cast<TArc*>(f))
        if (h.Index >= 1 && h.Index <= f->PointCount)
          f->SetActual(h.Index,
                       rel(OntoArcCircle(a->LayerPoint(1), a->Radius, p)));
      break;
    case ptElpArcEnd:
      if (auto* e = dynamic_cast<TElpArc*>(f))
        if (auto* re = dynamic_cast<TElpArc*>(rubber.get())) {
          e->StartAngle = re->StartAngle;
          e->DrawAngle = re->DrawAngle;
        }
      break;
    case ptRectPoint:
    case ptTextPoint:
    case ptPictPoint: {
      const int k = h.Index;
      if (k < 1 || k > 8) break;
      if (auto* t = dynamic_cast<TText*>(f)) {
        auto side = [](const TPoint& a, const TPoint& b) {
          return Distance(a, b);
        };
        int px = 100, py = 100;
        // A text is scaled and not given new corners. Handles 2 and 6 are the top and bottom sides
        // and leave the width at 100 percent; handles 4 and 8 do the same for the height.
        if (k != 2 && k != 6)
          px = SidePercent(side(rubber->GetActual(3), rubber->GetActual(4)),
                           side(t->LayerPoint(3), t->LayerPoint(4)));
        if (k != 4 && k != 8)
          py = SidePercent(side(rubber->GetActual(2), rubber->GetActual(3)),
                           side(t->LayerPoint(2), t->LayerPoint(3)));
        // Picks a corner that must stay in place: the opposite one for a corner handle (1 to 3, 3
        // to 4, 5 to 1, 7 to 2), and one on the opposite side for a side handle (2 to 3, 4 to 1, 6
        // to 1, 8 to 2).
        const int about = k <= 2 ? 3 : k == 3 ? 4 : k <= 6 ? 1 : 2;
        t->scale(px, py, t->GetActual(about));
      } else {
        for (int i = 1; i <= 4; ++i) f->SetActual(i, rel(rubber->GetActual(i)));
        f->NeedRebuild = true;
      }
      break;
    }
    case ptGroupPoint: {
      const TRect& g = gState.GroupRect;
      const int k = h.Index;
      // dx and dy are how far the grabbed sides moved outwards, negative when inwards. fx and fy
      // lie on the opposite sides, which stay in place.
      int dx = 0, dy = 0, fx = g.Left, fy = g.Top;
      if (k >= 3 && k <= 5) dx = X - g.Right, fx = g.Left;
      if (k == 1 || k == 7 || k == 8) dx = g.Left - X, fx = g.Right;
      if (k >= 1 && k <= 3) dy = Y - g.Top, fy = g.Bottom;
      if (k >= 5 && k <= 7) dy = g.Bottom - Y, fy = g.Top;
      // A side of length 0 cannot be scaled: 100 % in that direction.
      const int w = g.Right - g.Left, hgt = g.Top - g.Bottom;
      // A group 200 wide whose right side is pulled out by 50 gets 25 + 100 = 125 percent; pushed
      // in by 50 it gets 75. The long double factor keeps the product from overflowing and the
      // quotient from being cut to an integer.
      const int sx = dx == 0 || w == 0 ? 100 : Round(dx * 100.0L / w) + 100;
      const int sy = dy == 0 || hgt == 0 ? 100 : Round(dy * 100.0L / hgt) + 100;
      blk->scale(sx, sy, TPoint(fx, fy));
      blk->ResetRegion();
      // Leaves before the clean-up of a single figure's region below; ResetRegion has been called
      // on the block instead.
      return;
    }
    default:
      break;
  }
  if (f) DeleteRegion(f->Region);
}

// ---- double click ----

void TLintrova::MSDblClick(TObject*) {
  gState.Skip = true;
  // Copied because presses made while an input box is open could overwrite PressPoint.
  const TPoint at = gState.PressPoint;
  // Refresh rebuilds SelectedFigures: walk a copy, and ask again whether a
  // figure is still selected after each modal input box.
  const std::vector<TFigure*> figures = SelectedFigures;
  for (TFigure* f : figures) {
    // Looks the pointer up before using it, as the figure may have gone since the copy was made.
    if (std::find(SelectedFigures.begin(), SelectedFigures.end(), f) ==
        SelectedFigures.end())
      continue;
    auto* t = dynamic_cast<TText*>(f);
    if (!t || !t->isPointIn(at.X, at.Y)) continue;
    String text = t->Text;
    // Cancel skips this text and goes on to the next selected one under the pointer.
    if (!AskText("Enter New Text", text)) continue;
    if (std::find(SelectedFigures.begin(), SelectedFigures.end(), f) ==
        SelectedFigures.end())
      continue;
    t->ModifyTextAndFont(mmText, 0, text, TFontStyles());
    Refresh();
  }
}

// ---- dialogs ----

bool TLintrova::AskText(const String& Prompt, String& Text) {
  return InputQuery("Text Tool", Prompt, Text);
}

void TLintrova::InsertBlockDialog(int X, int Y) {
  FBlockOpenDialog->SetInitialDir(BlockDirectory);
  FBlockOpenDialog->SetFilter("Lintrova Blocks (*.lvb)|*.LVB");
  if (!FBlockOpenDialog->Execute()) return;
  TStringList lines;
  lines.LoadFromFile(FBlockOpenDialog->FileName());
  InsertBlock(ActiveLayer(), lines, X, Y);
}

void TLintrova::InsertPictureDialog(int X, int Y) {
  FPictureOpenDialog->SetFilter(
      "Picture Files (*.bmp;*.emf;*.wmf)|*.bmp;*.emf;*.wmf");
  if (!FPictureOpenDialog->Execute()) return;
  const String name = FPictureOpenDialog->FileName();
  // Compared in upper case, so .bmp and .Bmp count alike. Any other extension goes to the metafile
  // import, which covers both .emf and .wmf.
  if (UpperCase(ExtractFileExt(name)) == ".BMP") {
    InsertBitmap(ActiveLayer(), X, Y, name);
  } else {
    InsertWMF(ActiveLayer(), X, Y, name);
    Refresh();  // the import itself does not repaint
  }
}
