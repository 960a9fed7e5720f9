/*
 * Keeps a page of paper placed, scaled and scrolled on a paint surface and turns the surface's
 * mouse and drag input into drawing coordinates. Setters that change the page's size or scale call
 * DoPageLocate, which works out the page rectangle in pixels and which bars to show. Scroll bar
 * changes only ask for a repaint, and DoSurfacePaint then moves the page by the bar positions.
 * FPageLeft, FPageTop, FPageHeightPx and Dpm feed View, so input is converted with the placement
 * last worked out. Guides and the cross-hair move by XOR drawing, which relies on each line being
 * drawn a second time at the same place.
 */
#include "lintrova/control/Lvdrawbox.h"

#include "platform/vcl/core/TypInfo.h"
#include "platform/vcl/ui/TScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

VCL_DEFINE_CLASS_PROPS(TLVDrawBox, TLVPanel, &TLVDrawBox::DescribeProps)

void TLVDrawBox::DescribeProps(TMetaClass& C) {
  using D = TLVDrawBox;
  C.AddProp(
      MakeProp<D>("Scale", tkInteger, "Integer", &D::Scale, &D::SetScale));
  C.AddProp(MakeProp<D>("GuidesVisible", tkEnumeration, "Boolean",
                        &D::GuidesVisible, &D::setGuides));
  C.AddProp(MakeProp<D>("BackGround", tkInteger, "TColor", &D::BackGround,
                        &D::setBg));
  C.AddProp(
      MakeProp<D>("Grids", tkEnumeration, "Boolean", &D::Grids, &D::setGrids));
  C.AddProp(MakeProp<D>("GridColor", tkInteger, "TColor", &D::GridColor,
                        &D::setGColor));
  C.AddProp(MakeProp<D>("GuideColor", tkInteger, "TColor", &D::GuideColor,
                        &D::setGuideColor));
  C.AddProp(MakeProp<D>("GridStep", tkInteger, "Integer", &D::GridStep,
                        &D::setGStep));
  // WorkHeight and WorkWidth stand before PageLayout because their setters turn the layout to
  // plCustom; written after it, they would undo the chosen layout.
  C.AddProp(MakeProp<D>("WorkHeight", tkInteger, "Integer", &D::WorkHeight,
                        &D::setwHeight));
  C.AddProp(MakeProp<D>("WorkWidth", tkInteger, "Integer", &D::WorkWidth,
                        &D::setwWidth));
  TPropInfo layout = MakeProp<D>("PageLayout", tkEnumeration, "TPageLayout",
                                 &D::PageLayout, &D::setlayout);
  // The names stand in the order of the ordinals that also index kPageSizes, so the first eleven
  // match its rows and plCustom, which has no row, comes last.
  layout.EnumNames = {"plA0", "plA1",      "plA2",     "plA3",
                      "plA4", "plA5",      "plA6",     "plB4",
                      "plB5", "plTabloid", "plLetter", "plCustom"};
  C.AddProp(layout);
  TPropInfo orient = MakeProp<D>("PageOrient", tkEnumeration, "TPageOrient",
                                 &D::PageOrient, &D::setorient);
  orient.EnumNames = {"poLandscape", "poPortrait"};
  C.AddProp(orient);
  TPropInfo trace = MakeProp<D>("GuideTrace", tkEnumeration, "TGuideTraces",
                                &D::GuideTrace, &D::setGTrace);
  trace.EnumNames = {"gtNone", "gtNinty", "gtThirty", "gtFortyFive", "gtSixty"};
  C.AddProp(trace);
  C.AddProp(MakeProp<D>("SnapToGuides", tkEnumeration, "Boolean",
                        &D::SnapToGuides, &D::setSnapToGuides));
  C.AddProp(MakeProp<D>("SnapToNearPoint", tkEnumeration, "Boolean",
                        &D::SnapToNearPoint, &D::setSnapToNPoint));
  C.AddProp(MakeProp<D>("SnapToGrids", tkEnumeration, "Boolean",
                        &D::SnapToGrids, &D::setSnapToGrids));
  C.AddProp(MakeProp<D>("ScrollBars", tkEnumeration, "Boolean", &D::ScrollBars,
                        &D::SetScrollBars));
  C.AddProp(MakeEventProp<D>("OnSurfaceTrace", "TMouseTraceEvent",
                             &D::OnSurfaceTrace));
  C.AddProp(
      MakeEventProp<D>("OnSurfacePush", "TMousePushEvent", &D::OnSurfacePush));
  C.AddProp(
      MakeEventProp<D>("OnSurfacePull", "TMousePullEvent", &D::OnSurfacePull));
  C.AddProp(
      MakeEventProp<D>("OnSurfaceLeave", "TNotifyEvent", &D::OnSurfaceLeave));
  C.AddProp(
      MakeEventProp<D>("OnSurfaceClick", "TNotifyEvent", &D::OnSurfaceClick));
  C.AddProp(MakeEventProp<D>("OnSurfaceDblClick", "TNotifyEvent",
                             &D::OnSurfaceDblClick));
  C.AddProp(MakeEventProp<D>("OnSurfaceDragDrop", "TDropDragEvent",
                             &D::OnSurfaceDragDrop));
  C.AddProp(MakeEventProp<D>("OnSurfaceDragOver", "TDragTraceEvent",
                             &D::OnSurfaceDragOver));
  C.AddProp(MakeEventProp<D>("OnSurfaceDragEnd", "TDragEndEvent",
                             &D::OnSurfaceDragEnd));
  C.AddProp(MakeEventProp<D>("OnSurfaceDragStart", "TDragStartEvent",
                             &D::OnSurfaceDragStart));
  C.AddProp(
      MakeEventProp<D>("OnSurfacePaint", "TNotifyEvent", &D::OnSurfacePaint));
  C.AddProp(MakeEventProp<D>("OnScale", "TNotifyEvent", &D::OnScale));
}

namespace {

// Portrait width x height of each page layout but plCustom, 0.1 mm.
constexpr int kPageSizes[plCustom][2] = {
    {8410, 11890}, {5940, 8410}, {4210, 5940}, {2970, 4210},
    {2100, 2970},  {1480, 2100}, {1050, 1480}, {2500, 3530},
    {1760, 2500},  {2790, 4310}, {2150, 2790},
};

void Line(TCanvas* c, int x1, int y1, int x2, int y2) {
  c->MoveTo(x1, y1);
  c->LineTo(x2, y2);
}

// Sets all four pen attributes together, as painting, the cross-hair and guide dragging share one
// canvas and some of them leave the pen in pmXor.
void SetPen(TCanvas* c, TColor color, int width, TPenStyle style,
            TPenMode mode) {
  c->Pen()->SetColor(color);
  c->Pen()->SetWidth(width);
  c->Pen()->SetStyle(style);
  c->Pen()->SetMode(mode);
}

// The zoom cursor, made once for the process and registered as screen
// cursor crZoom by every box (the screen may have been made again).
HCURSOR ZoomCursor() {
  static HCURSOR cursor = MakeZoomCursor();
  return cursor;
}

}  // namespace

TLVDrawBox::TLVDrawBox(TComponent* AOwner) : TLVPanel(AOwner) {
  // The three panels get no parent here. setHorzBarVisible and setVertBarVisible attach them when
  // the page does not fit.
  FHorzBarPanel = new TPanel(this);
  FHorzBarPanel->SetHeight(18);
  FHorzBarPanel->SetAlign(alBottom);
  FVertBarPanel = new TPanel(this);
  FVertBarPanel->SetWidth(18);
  FVertBarPanel->SetAlign(alRight);
  // Takes the right 18 pixels of the horizontal bar's panel, so that the horizontal bar ends where
  // the vertical bar's panel begins.
  FCornerPanel = new TPanel(this);
  FCornerPanel->SetWidth(18);
  FCornerPanel->SetAlign(alRight);
  for (TPanel* p : {FHorzBarPanel, FVertBarPanel, FCornerPanel}) {
    p->SetBevelInner(bvNone);
    p->SetBevelOuter(bvNone);
  }
  FHorzBar = new TLVScrollBar(this);
  FVertBar = new TLVScrollBar(this);
  FVertBar->SetKind(sbVertical);
  for (TLVScrollBar* b : {FHorzBar, FVertBar}) {
    b->SetAlign(alClient);
    b->OnChange = TNotifyEvent::Bind<&TLVDrawBox::BarChange>(this);
    b->OnEnter = TNotifyEvent::Bind<&TLVDrawBox::LostFocus>(this);
  }
  FHorzBar->SetParent(FHorzBarPanel);
  FVertBar->SetParent(FVertBarPanel);

  FSurface = new TPaintBoxExt(this);
  FSurface->SetAlign(alClient);
  FSurface->OnPaint =
      TNotifyEvent::Bind<&TLVDrawBox::SurfacePaintHandler>(this);
  FSurface->OnMouseDown = TMouseEvent::Bind<&TLVDrawBox::SurfacePush>(this);
  FSurface->OnMouseUp = TMouseEvent::Bind<&TLVDrawBox::SurfacePull>(this);
  FSurface->OnMouseMove = TMouseMoveEvent::Bind<&TLVDrawBox::SurfaceMove>(this);
  FSurface->OnClick = TNotifyEvent::Bind<&TLVDrawBox::SurfaceClick>(this);
  FSurface->OnDblClick = TNotifyEvent::Bind<&TLVDrawBox::SurfaceDblClick>(this);
  FSurface->OnMouseLeave = TNotifyEvent::Bind<&TLVDrawBox::SurfaceLeave>(this);
  FSurface->OnDragDrop =
      TDragDropEvent::Bind<&TLVDrawBox::SurfaceDragDrop>(this);
  FSurface->OnDragOver =
      TDragOverEvent::Bind<&TLVDrawBox::SurfaceDragOver>(this);
  FSurface->OnEndDrag = TEndDragEvent::Bind<&TLVDrawBox::SurfaceDragEnd>(this);
  FSurface->OnStartDrag =
      TDragStartEvent::Bind<&TLVDrawBox::SurfaceDragStart>(this);
  FSurface->SetParent(ScrollBox());
  ScrollBox()->OnResize = TNotifyEvent::Bind<&TLVDrawBox::SurfaceResize>(this);
  // Matches the starting FScale of 100 and FBaseDpm of 4. The page's pixel size stays 0 until
  // DoPageLocate first runs, on a resize or from a setter.
  setDpm(4.0L);
  if (Screen) Screen->SetCursors(crZoom, ZoomCursor());
}

TLVDrawBox::~TLVDrawBox() {
  // The scroll box outlives this part while the components are freed.
  ScrollBox()->OnResize = TNotifyEvent();
  // The bars and the surface are components freed after this destructor's body, so a late change,
  // focus or paint must not call back into the box.
  for (TLVScrollBar* b : {FHorzBar, FVertBar}) {
    b->OnChange = TNotifyEvent();
    b->OnEnter = TNotifyEvent();
  }
  FSurface->OnPaint = TNotifyEvent();
}

// Only marks the surface as needing paint; the drawing happens later through OnPaint and
// DoSurfacePaint. Several setters in a row can thus share one paint.
void TLVDrawBox::RepaintSurface() {
  FSurface->Invalidate();
}

// ---- page format and scale ----

void TLVDrawBox::setlayout(TPageLayout l) {
  if (l < plA0 || l > plCustom) return;  // an ordinal past the table
  FPageLayout = l;
  // plCustom has no row in the table and keeps the current width and height.
  if (l != plCustom) {
    int w = kPageSizes[l][0], h = kPageSizes[l][1];
    // The table holds portrait sizes: plA4 is 2100 x 2970, and in landscape becomes 2970 wide and
    // 2100 high.
    if (FPageOrient == poLandscape) std::swap(w, h);
    FWorkWidth = w;
    FWorkHeight = h;
  }
  DoPageLocate();
  RepaintSurface();
  SyncEnv();
}

// Swaps the sides only when their shape contradicts the new orientation, so setting the same one
// twice changes nothing and a square page keeps its size. The layout stays as it was, since a
// turned plA4 is still plA4.
void TLVDrawBox::setorient(TPageOrient o) {
  FPageOrient = o;
  if ((o == poPortrait && FWorkHeight < FWorkWidth) ||
      (o == poLandscape && FWorkWidth < FWorkHeight))
    std::swap(FWorkWidth, FWorkHeight);
  DoPageLocate();
  RepaintSurface();
  SyncEnv();
}

// A width set by hand makes the layout plCustom even if it equals a standard size. The orientation
// follows from the sides, with a square page counted as landscape.
void TLVDrawBox::setwWidth(int w) {
  if (w <= 0) return;  // fit-to-window and the grid divide by it
  FWorkWidth = w;
  FPageLayout = plCustom;
  FPageOrient = FWorkWidth < FWorkHeight ? poPortrait : poLandscape;
  DoPageLocate();
  RepaintSurface();
  SyncEnv();
}

void TLVDrawBox::setwHeight(int h) {
  if (h <= 0) return;
  FWorkHeight = h;
  FPageLayout = plCustom;
  FPageOrient = FWorkWidth < FWorkHeight ? poPortrait : poLandscape;
  DoPageLocate();
  RepaintSurface();
  SyncEnv();
}

// A scale outside 1 to 3000 percent is ignored, not clamped. OnScale is raised after DoPageLocate,
// so its handlers already see the new page rectangle.
void TLVDrawBox::SetScale(int S) {
  if (S < 1 || S > 3000) return;
  FScale = S;
  // The division must be in floating point: 150 percent gives 1.5 x 4 = 6 pixels a millimetre,
  // where integer division would give 4.
  setDpm(S / 100.0L * FBaseDpm);
  DoPageLocate();
  RepaintSurface();
  if (OnScale.Assigned()) OnScale(this);
  SyncEnv();
}

// Needs Dpm and the work size to be set beforehand. An axis on which the page fits is centred
// without a bar; otherwise the page starts at the 5-pixel margin, with a bar if FScrollBars allows
// it.
void TLVDrawBox::DoPageLocate() {
  long double dpm = Dpm();
  FPageLeft = 5;
  FPageTop = 5;
  // Work sizes are tenths of a millimetre: 1000 units at 4 pixels a millimetre make 400 pixels.
  FPageWidthPx = Round(FWorkWidth / 10.0L * dpm);
  FPageHeightPx = Round(FWorkHeight / 10.0L * dpm);
  int sw = FSurface->Width();
  if (FPageWidthPx < sw) {
    FPageLeft = (sw - FPageWidthPx) / 2;
    setHorzBarVisible(false);
  } else if (FScrollBars) {
    setHorzBarVisible(true);
    // The range adds 10 pixels for a 5-pixel margin at both ends. With a page of 840 pixels on a
    // surface of 500, scrolling by 350 puts the right edge at 5 - 350 + 840 = 495.
    FHorzBar->SetParams32(0, 0, FPageWidthPx + 10,
                          static_cast<unsigned>(std::max(0, sw)));
    FHorzBar->SetSmallChange(Round(dpm * 5));
    FHorzBar->SetLargeChange(Round(dpm * 20));
  } else {
    setHorzBarVisible(false);
  }
  // Read after the horizontal bar has been settled, because that bar's panel can take 18 pixels of
  // height from the surface.
  int sh = FSurface->Height();
  if (FPageHeightPx < sh) {
    FPageTop = (sh - FPageHeightPx) / 2;
    setVertBarVisible(false);
  } else if (FScrollBars) {
    setVertBarVisible(true);
    FVertBar->SetParams32(0, 0, FPageHeightPx + 10,
                          static_cast<unsigned>(std::max(0, sh)));
    FVertBar->SetSmallChange(Round(dpm * 5));
    FVertBar->SetLargeChange(Round(dpm * 20));
  } else {
    setVertBarVisible(false);
  }
  // Picks the finest ruler division that is more than 12 pixels wide, testing from fine to coarse.
  // At 4 pixels a millimetre, one millimetre is too narrow but five make 20 pixels, so
  // rtHalfCMeter is chosen; at 0.8 even ten make only 8, and rtDeciMeter remains.
  TRulerType t = rtDeciMeter;
  if (dpm / 10 > 12)
    t = rtDeciMilim;
  else if (dpm / 2 > 12)
    t = rtHalfMilim;
  else if (dpm > 12)
    t = rtMilim;
  else if (dpm * 5 > 12)
    t = rtHalfCMeter;
  else if (dpm * 10 > 12)
    t = rtCentiMeter;
  setRulerType(t);
  ViewChanged();
}

// Hides the bar by detaching its panel from the scroll box, which gives the space back to the
// client-aligned surface. The box still owns the detached panel.
void TLVDrawBox::setHorzBarVisible(bool v) {
  FHorzBarVisible = v;
  FHorzBarPanel->SetParent(v ? ScrollBox() : nullptr);
  SyncEnv();
}

void TLVDrawBox::setVertBarVisible(bool v) {
  FVertBarVisible = v;
  FVertBarPanel->SetParent(v ? ScrollBox() : nullptr);
  // The corner hangs in the horizontal bar's panel, so it shows only when both bars do.
  FCornerPanel->SetParent(v ? FHorzBarPanel : nullptr);
  SyncEnv();
}

void TLVDrawBox::SetScrollBars(bool v) {
  if (v == FScrollBars) return;
  FScrollBars = v;
  DoPageLocate();
  RepaintSurface();
  SyncEnv();
}

// ---- conversions ----

TViewTransform TLVDrawBox::View() const {
  // The vertical origin is the page's bottom edge, as drawing y runs upwards. The sum is widened
  // to 64 bits before the addition so that it cannot overflow an int.
  return TViewTransform::Screen(Dpm(), FPageLeft,
                                std::int64_t{FPageTop} + FPageHeightPx);
}

// Converts a length, not a position: a grid step of 50 units is 20 pixels at 4 pixels a
// millimetre.
void TLVDrawBox::ConvertDim(int& D) {
  D = View().ToPixels(D);
}

void TLVDrawBox::DeConvertDim(int& D) {
  D = View().ToUnits(D);
}

// Overwrites both coordinates, so a caller that needs only one still passes two separate
// variables.
void TLVDrawBox::ConvertXY(int& X, int& Y) {
  const TPoint p = View().ToPixel(X, Y);
  X = p.X;
  Y = p.Y;
}

void TLVDrawBox::DeConvertXY(int& X, int& Y) {
  const TPoint p = View().ToDrawing(X, Y);
  X = p.X;
  Y = p.Y;
}

// ---- painting ----

int TLVDrawBox::GridCount(int Extent) const {
  // Counts the grid lines strictly inside the page, leaving out one that would fall on the far
  // edge. An extent of 1000 with step 50 gives 19 lines, 1010 gives 20, and 30 gives none.
  int n = Extent / FGridStep;
  if (Extent % FGridStep == 0) --n;
  return n;
}

void TLVDrawBox::DoSurfacePaint(TObject*) {
  long double dpm = Dpm();
  // The scroll position enters the page offset here and must do so before anything is drawn or
  // converted. While a bar is hidden, the offset from DoPageLocate stands.
  if (FHorzBarVisible) FPageLeft = 5 - FHorzBar->Position();
  if (FVertBarVisible) FPageTop = 5 - FVertBar->Position();
  ViewChanged();
  // The ruler is given the page's bottom-left corner, the drawing origin, in screen coordinates.
  setRuler(
      FSurface->ClientToScreen(TPoint(FPageLeft, FPageTop + FPageHeightPx)));
  TCanvas* c = FSurface->Canvas();
  int right = FPageLeft + FPageWidthPx, bottom = FPageTop + FPageHeightPx;
  SetPen(c, clBlack, 1, psSolid, pmCopy);
  // The page in its own colour, whatever brush the drawing left in the
  // canvas (a selection's handles leave theirs).
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(FBackGround);
  c->Rectangle(FPageLeft, FPageTop, right, bottom);
  // The shadow: two thick lines just outside the right and bottom edges, each starting 2 mm in
  // from the corner.
  c->Pen()->SetWidth(2);
  Line(c, right + 1, FPageTop + Round(dpm * 2), right + 1, bottom);
  Line(c, FPageLeft + Round(dpm * 2), bottom + 1, right, bottom + 1);
  if (FGrids) {
    SetPen(c, FGridColor, 1, psSolid, pmCopy);
    c->Brush()->SetStyle(bsClear);
    int nx = GridCount(FWorkWidth);
    for (int i = 1; i <= nx; ++i) {
      // Each position is computed from the line's number, so rounding does not add up: with 2.4
      // pixels between lines, the tenth lies at 24, not at 20.
      int x = FPageLeft + Round(i * FGridStep / 10.0L * dpm);
      Line(c, x, FPageTop + 1, x, bottom - 1);
    }
    int ny = GridCount(FWorkHeight);
    for (int j = 1; j <= ny; ++j) {
      // Counted from the bottom edge, so the lines fall on multiples of the step in drawing y,
      // where CheckToSnap looks for them.
      int y = bottom - Round(j * FGridStep / 10.0L * dpm);
      Line(c, FPageLeft + 1, y, right - 1, y);
    }
  }
  if (FGuidesVisible) {
    // XOR with guide colour ^ page colour turns a page-coloured pixel into the guide colour:
    // 0x008000 ^ 0xFFFFFF is 0xFF7FFF, which on white gives 0x008000. SurfaceDragOver uses the
    // same pen, so it can erase a line painted here.
    SetPen(c, FGuideColor ^ FBackGround, 1, psSolid, pmXor);
    c->Brush()->SetStyle(bsClear);
    int w = FSurface->Width(), h = FSurface->Height();
    for (const auto& g : FGuides) {
      // The position fills both coordinates because ConvertXY needs a pair; only the one that
      // suits the guide's type is used.
      int x = g->GuidePos, y = g->GuidePos;
      ConvertXY(x, y);
      if (g->GuideType == gtHorz)
        Line(c, 0, y, w, y);
      else
        Line(c, x, 0, x, h);
    }
  }
  // Raised last, so handlers draw over the page, grid and guides. The pen may still be in pmXor
  // and the brush clear, so they should set their own.
  if (OnSurfacePaint.Assigned()) OnSurfacePaint(this);
}

// ---- snapping and the cross-hair ----

void TLVDrawBox::CheckToSnap(int& X, int& Y) {
  // The reach of a snap is 12 pixels expressed in drawing units, so it feels the same at each
  // zoom: 30 units at 4 pixels a millimetre, 10 units at 12.
  int t = Round(12 / Dpm() * 10);
  // Distances start at the reach and candidates at the point itself, so a coordinate with nothing
  // nearer than the reach comes out unchanged.
  int dGX = t, dGY = t, dVX = t, dHY = t;
  int gx = X, gy = Y, vx = X, hy = Y;
  if (FSnapToGrids) {
    int nx = GridCount(FWorkWidth), ny = GridCount(FWorkHeight);
    for (int i = 1; i <= nx; ++i) {
      int d = std::abs(X - i * FGridStep);
      if (d < dGX) {
        dGX = d;
        gx = i * FGridStep;
      }
    }
    for (int j = 1; j <= ny; ++j) {
      int d = std::abs(Y - j * FGridStep);
      if (d < dGY) {
        dGY = d;
        gy = j * FGridStep;
      }
    }
  }
  if (FSnapToGuides) {
    for (const auto& g : FGuides) {
      if (g->GuideType == gtVert) {
        int d = std::abs(X - g->GuidePos);
        if (d < dVX) {
          dVX = d;
          vx = g->GuidePos;
        }
      } else {
        int d = std::abs(Y - g->GuidePos);
        if (d < dHY) {
          dHY = d;
          hy = g->GuidePos;
        }
      }
    }
  }
  // Each axis is settled on its own, and a guide wins a tie with the grid. With step 50 and a
  // vertical guide at 115, an X of 110 is 10 from the grid and 5 from the guide, and becomes 115.
  X = dGX < dVX ? gx : vx;
  Y = dGY < dHY ? gy : hy;
}

// Moves the cross-hair to a surface pixel: drawing the old cross again in XOR removes it, then the
// new one is drawn and its point kept for the next call. An X of -50000 means no cross. With
// gtNone nothing is drawn, but the point is still recorded.
void TLVDrawBox::drawguideTrace(int X, int Y) {
  TCanvas* c = FSurface->Canvas();
  SetPen(c, 0x00FFFF, 1, psDot, pmXor);
  c->Brush()->SetStyle(bsClear);
  int w = FSurface->Width(), h = FSurface->Height();
  long double tanc = 0;
  switch (FGuideTrace) {
    case gtThirty:
      tanc = std::tan(30 * 3.14159265358979323846264338327950288L / 180);
      break;
    case gtFortyFive:
      tanc = 1;
      break;
    case gtSixty:
      tanc = std::tan(60 * 3.14159265358979323846264338327950288L / 180);
      break;
    default:
      break;
  }
  auto cross = [&](int x, int y) {
    if (FGuideTrace == gtNinty) {
      Line(c, 0, y, w, y);
      Line(c, x, 0, x, h);
    } else {
      // Two mirrored lines through the point, worked out at the surface's left and right edges.
      // For gtFortyFive at (100, 80) on a width of 400, they run from (0, -20) to (400, 380) and
      // from (0, 180) to (400, -220).
      Line(c, 0, y - Round(tanc * x), w, y + Round(tanc * (w - x)));
      Line(c, 0, y + Round(x * tanc), w, y - Round(tanc * (w - x)));
    }
  };
  if (FGuideTrace != gtNone) {
    if (FTracePoint.X != -50000) cross(FTracePoint.X, FTracePoint.Y);
    if (X != -50000) cross(X, Y);
  }
  FTracePoint = TPoint(X, Y);
}

// ---- surface events ----

void TLVDrawBox::SurfaceMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  // SurfaceResize leaves -25000 as a mark. The first move after it draws nothing and only records
  // that there is no cross, so the next move does not try to erase one.
  if (FTracePoint.X == -25000) {
    FTracePoint = TPoint(-50000, -50000);
  } else {
    drawguideTrace(X, Y);
    setPosition(FSurface->ClientToScreen(TPoint(X, Y)));
  }
  // The cross-hair and rulers above work in pixels; from here on the coordinates are snapped
  // drawing units for the event and the handler.
  DeConvertXY(X, Y);
  CheckToSnap(X, Y);
  if (OnSurfaceTrace.Assigned()) OnSurfaceTrace(Sender, Shift, X, Y);
  MSTrace(Sender, Shift, X, Y);
}

void TLVDrawBox::SurfacePush(TObject* Sender, TMouseButton Button,
                             TShiftState Shift, int X, int Y) {
  DeConvertXY(X, Y);
  // Guides are tested before snapping, as a snapped point would pick up a guide from anywhere
  // within reach. A press that takes a guide raises no push event.
  for (auto it = FGuides.begin(); it != FGuides.end(); ++it) {
    TGuideLine* g = it->get();
    bool horz = g->GuideType == gtHorz;
    if ((horz ? Y : X) != g->GuidePos) continue;
    // The pixel position is taken before the erase, which destroys the guide and leaves g
    // dangling.
    int px = g->GuidePos, py = g->GuidePos;
    ConvertXY(px, py);
    // Only SurfaceDragDrop puts a guide back in the list, so one released away from the surface is
    // gone. The erase also invalidates the iterator, hence the return without going on with the
    // loop.
    FGuides.erase(it);
    if (horz) {
      // Gives SurfaceDragOver the place of the painted line, so that its first XOR stroke erases
      // it. The ruler becomes the drag source, just as for a new guide.
      FGuideDragY = py;
      HorzRuler()->BeginDrag(true);
    } else {
      FGuideDragX = px;
      VertRuler()->BeginDrag(true);
    }
    return;
  }
  CheckToSnap(X, Y);
  if (OnSurfacePush.Assigned()) OnSurfacePush(Sender, Button, Shift, X, Y);
  MSPush(Sender, Button, Shift, X, Y);
}

void TLVDrawBox::SurfacePull(TObject* Sender, TMouseButton Button,
                             TShiftState Shift, int X, int Y) {
  DeConvertXY(X, Y);
  CheckToSnap(X, Y);
  if (OnSurfacePull.Assigned()) OnSurfacePull(Sender, Button, Shift, X, Y);
  MSPull(Sender, Button, Shift, X, Y);
}

void TLVDrawBox::SurfaceClick(TObject* Sender) {
  if (OnSurfaceClick.Assigned()) OnSurfaceClick(Sender);
  MSClick(Sender);
}

void TLVDrawBox::SurfaceDblClick(TObject* Sender) {
  if (OnSurfaceDblClick.Assigned()) OnSurfaceDblClick(Sender);
  MSDblClick(Sender);
}

void TLVDrawBox::SurfaceLeave(TObject* Sender) {
  // Parks the ruler marks and the cross at -5000. That point is recorded like any other, so the
  // next move draws the parked cross again and cancels it.
  setPosition(TPoint(-5000, -5000));
  drawguideTrace(-5000, -5000);
  if (OnSurfaceLeave.Assigned()) OnSurfaceLeave(Sender);
  MSLeave(Sender);
}

void TLVDrawBox::SurfaceDragOver(TObject* Sender, TObject* Source, int X, int Y,
                                 TDragState State, bool& Accept) {
  // A ruler as the source means a guide is being dragged: the horizontal ruler carries horizontal
  // guides, the vertical ruler vertical ones.
  if (Source == HorzRuler() || Source == VertRuler()) {
    Accept = true;
    TCanvas* c = FSurface->Canvas();
    SetPen(c, FBackGround ^ FGuideColor, 1, psSolid, pmXor);
    int w = FSurface->Width(), h = FSurface->Height();
    if (Source == HorzRuler()) {
      // The first line erases the guide at its last place, the second draws it at the new one.
      // Before a new guide's first move the last place is -5000, off the surface.
      Line(c, 0, FGuideDragY, w, FGuideDragY);
      Line(c, 0, Y, w, Y);
      FGuideDragY = Y;
    } else {
      Line(c, FGuideDragX, 0, FGuideDragX, h);
      Line(c, X, 0, X, h);
      FGuideDragX = X;
    }
  }
  // Keeps the cross-hair, rulers and trace event going during a drag. It takes pixels by value, so
  // it must come before the conversion below.
  SurfaceMove(Sender, TShiftState(), X, Y);
  DeConvertXY(X, Y);
  CheckToSnap(X, Y);
  // Accept may already be true for a guide. The event can change it, and MSDragOver has the last
  // word.
  if (OnSurfaceDragOver.Assigned())
    OnSurfaceDragOver(Sender, Source, X, Y, State, Accept);
  MSDragOver(Sender, Source, X, Y, State, Accept);
}

void TLVDrawBox::SurfaceDragDrop(TObject* Sender, TObject* Source, int X,
                                 int Y) {
  if (Source == HorzRuler() || Source == VertRuler()) {
    // Copies are converted so that X and Y stay in pixels for the steps below. The guide is stored
    // where it was dropped, without snapping.
    int x = X, y = Y;
    DeConvertXY(x, y);
    if (Source == HorzRuler()) {
      FGuides.push_back(std::make_unique<TGuideLine>(gtHorz, y));
      // Back to the off-surface value, so the next new guide does not begin by drawing over this
      // one.
      FGuideDragY = -5000;
    } else {
      FGuides.push_back(std::make_unique<TGuideLine>(gtVert, x));
      FGuideDragX = -5000;
    }
  }
  DeConvertXY(X, Y);
  CheckToSnap(X, Y);
  if (OnSurfaceDragDrop.Assigned()) OnSurfaceDragDrop(Sender, Source, X, Y);
  MSDropDrag(Sender, Source, X, Y);
}

void TLVDrawBox::SurfaceDragEnd(TObject* Sender, TObject* Target, int X,
                                int Y) {
  DeConvertXY(X, Y);
  CheckToSnap(X, Y);
  if (OnSurfaceDragEnd.Assigned()) OnSurfaceDragEnd(Sender, Target, X, Y);
  MSEndDrag(Sender, Target, X, Y);
}

// DragObject is passed by reference: the event may set it first, and MSStartDrag can still replace
// it.
void TLVDrawBox::SurfaceDragStart(TObject* Sender, TObject*& DragObject) {
  if (OnSurfaceDragStart.Assigned()) OnSurfaceDragStart(Sender, DragObject);
  MSStartDrag(Sender, DragObject);
}

void TLVDrawBox::SurfaceResize(TObject*) {
  DoPageLocate();
  // Sets the mark that makes SurfaceMove start the cross-hair afresh.
  drawguideTrace(-25000, -25000);
}

// The new position is not stored here; DoSurfacePaint reads it from the bar.
void TLVDrawBox::BarChange(TObject*) {
  RepaintSurface();
}

// A bar that gains the focus hands it straight to the scroll box.
void TLVDrawBox::LostFocus(TObject*) {
  ScrollBox()->SetFocus();
}

// ---- tool, zoom and simple setters ----

void TLVDrawBox::setToolIdx(TLVTool t) {
  // The action under way belongs to the old tool: its rubber band and
  // points mean nothing to the new one.
  if (t != FToolIdx) ResetActions();
  // Assigned after ResetActions, so an override of it still sees the old tool in FToolIdx.
  FToolIdx = t;
  FSurface->SetCursor(t == toSelect ? crDefault
                      : t == toZoom ? crZoom
                                    : crCross);
  SyncEnv();
}

// Steps by 10 percentage points. A step that would leave SetScale's range is ignored, so the scale
// stays where it was.
void TLVDrawBox::DoZoomIn() {
  SetScale(FScale + 10);
}

void TLVDrawBox::DoZoomOut() {
  SetScale(FScale - 10);
}

void TLVDrawBox::DoZoomActualSize() {
  SetScale(100);
}

void TLVDrawBox::DoZoomArea() {
  setToolIdx(toZoom);
}

void TLVDrawBox::DoZoomFitToWindow() {
  // Finds the scale at which each side would fill the surface, takes the smaller and leaves 5
  // points of slack. A page of 1000 x 1000 is 400 pixels at 100 percent; on a surface of 600 x 500
  // that gives 150 and 125, so the scale becomes 120.
  int a = Round(FSurface->Width() / (FWorkWidth / 10.0L * FBaseDpm) * 100);
  int b = Round(FSurface->Height() / (FWorkHeight / 10.0L * FBaseDpm) * 100);
  SetScale(std::min(a, b) - 5);
}

void TLVDrawBox::ZoomArea(const TRect& R) {
  // R is in drawing units and its corners may come in either order for the scale. On a box of 800
  // x 600, an area of 500 x 400 units is 200 x 160 pixels at 100 percent, giving 400 and 375, so
  // the scale becomes 370.
  int a =
      Round(Width() / (std::abs(R.Right - R.Left) / 10.0L * FBaseDpm) * 100);
  int b =
      Round(Height() / (std::abs(R.Top - R.Bottom) / 10.0L * FBaseDpm) * 100);
  SetScale(std::min(a, b) - 5);
  // The bars are set after SetScale, which changes Dpm and lays the bars out anew. The vertical
  // bar counts down from the page's top while y runs up: with a height of 2970 and R.Top at 2470,
  // it moves 50 mm, or 740 pixels at 370 percent.
  if (FHorzBarVisible) FHorzBar->SetPosition(Round(R.Left / 10.0L * Dpm()));
  if (FVertBarVisible)
    FVertBar->SetPosition(Round((FWorkHeight - R.Top) / 10.0L * Dpm()));
}

// The page colour is also part of the guides' XOR pen, so the guides have to be repainted along
// with the page.
void TLVDrawBox::setBg(TColor c) {
  FBackGround = c;
  RepaintSurface();
  SyncEnv();
}

void TLVDrawBox::setGuides(bool v) {
  FGuidesVisible = v;
  RepaintSurface();
  SyncEnv();
}

void TLVDrawBox::setGrids(bool v) {
  FGrids = v;
  RepaintSurface();
  SyncEnv();
}

void TLVDrawBox::setGColor(TColor c) {
  FGridColor = c;
  RepaintSurface();
  SyncEnv();
}

void TLVDrawBox::setGStep(int s) {
  if (s < 1) return;  // painting and snapping divide by it
  FGridStep = s;
  RepaintSurface();
  SyncEnv();
}

void TLVDrawBox::setGTrace(TGuideTraces t) {
  FGuideTrace = t;
  RepaintSurface();
  SyncEnv();
}

void TLVDrawBox::setGuideColor(TColor c) {
  FGuideColor = c;
  RepaintSurface();
  SyncEnv();
}

// Needs no repaint, as snapping only affects the coordinates of later input.
void TLVDrawBox::setSnapToGrids(bool v) {
  FSnapToGrids = v;
  SyncEnv();
}

void TLVDrawBox::setSnapToGuides(bool v) {
  FSnapToGuides = v;
  SyncEnv();
}

void TLVDrawBox::setSnapToNPoint(bool v) {
  FSnapToNearPoint = v;
  SyncEnv();
}
