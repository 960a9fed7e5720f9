/*
 * Lays out a panel with two rulers, a bottom row of zoom buttons and a scroll box, and draws the
 * rulers itself. The constructor creates the children and binds their events to methods here; from
 * then on setters store a value and invalidate the rulers, and the paint handler redraws both from
 * the stored origin, type and scale. Ruler drawing picks a row of kScales by ruler type and
 * multiplies its spacing by FDpm to get pixels. The pointer markers are drawn apart from that, in
 * XOR mode directly on the ruler canvases. Two free functions draw the button glyphs and the
 * magnifier cursor with no image resources.
 */
#include "lintrova/control/Lvpanel.h"

#include <cmath>
#include <string>

#include "lintrova/drawing/Lvtypesutils.h"
#include "platform/vcl/core/TypInfo.h"

VCL_DEFINE_CLASS(TRulerPanel, TCanvasPanel)
VCL_DEFINE_CLASS_PROPS(TLVPanel, TCustomPanel, &TLVPanel::DescribeProps)

void TLVPanel::DescribeProps(TMetaClass& C) {
  C.AddProp(MakeProp<TLVPanel>("RulerVisible", tkEnumeration, "Boolean",
                               &TLVPanel::RulerVisible,
                               &TLVPanel::setRulerVisible));
  C.AddProp(MakeProp<TLVPanel>("PanelVisible", tkEnumeration, "Boolean",
                               &TLVPanel::PanelVisible,
                               &TLVPanel::setPanelVisible));
  TPropInfo align = MakeProp<TLVPanel>("Align", tkEnumeration, "TAlign",
                                       &TControl::Align, &TControl::SetAlign);
  align.EnumNames = {"alNone", "alTop",   "alBottom",
                     "alLeft", "alRight", "alClient"};
  C.AddProp(align);
  // True comes first so that BevelInner is added before BevelOuter, the order the header promises.
  for (bool inner : {true, false}) {
    TPropInfo bevel =
        inner ? MakeProp<TLVPanel>("BevelInner", tkEnumeration, "TBevelCut",
                                   &TCustomPanel::BevelInner,
                                   &TCustomPanel::SetBevelInner)
              : MakeProp<TLVPanel>("BevelOuter", tkEnumeration, "TBevelCut",
                                   &TCustomPanel::BevelOuter,
                                   &TCustomPanel::SetBevelOuter);
    bevel.EnumNames = {"bvNone", "bvLowered", "bvRaised"};
    C.AddProp(bevel);
  }
  C.AddProp(MakeProp<TLVPanel>("Visible", tkEnumeration, "Boolean",
                               &TControl::Visible, &TControl::SetVisible));
  C.AddProp(
      MakeEventProp<TLVPanel>("OnZoomIn", "TNotifyEvent", &TLVPanel::OnZoomIn));
  C.AddProp(MakeEventProp<TLVPanel>("OnZoomOut", "TNotifyEvent",
                                    &TLVPanel::OnZoomOut));
  C.AddProp(MakeEventProp<TLVPanel>("OnZoomArea", "TNotifyEvent",
                                    &TLVPanel::OnZoomArea));
  C.AddProp(MakeEventProp<TLVPanel>("OnZoomActualSize", "TNotifyEvent",
                                    &TLVPanel::OnZoomActualSize));
  C.AddProp(MakeEventProp<TLVPanel>("OnZoomFitToWindow", "TNotifyEvent",
                                    &TLVPanel::OnZoomFitToWindow));
}

namespace {

const char* const kZoomHints[5] = {"ZoomIn", "ZoomOut", "ZoomArea",
                                   "ActualSize", "FitToWindow"};

// Tick spacing of a ruler type in millimetres, its mid and major divisors,
// whether mid ticks are labelled (major ones always are; the decimetre
// ruler labels every tick, its mid divisor being 1) and the unit of the
// labels.
struct RulerScale {
  long double mm;
  int mid, major;
  bool midLabels;
  const char* unit;
};
// Indexed by TRulerType, so the rows must stay in the order of that enumeration. The third row
// (rtMilim) ticks at 1 mm, with mid ticks at 5 x 1 mm and labelled major ticks at 10 x 1 mm, which
// is why its labels count centimetres. In the fourth row the labelled mid ticks fall at 2 x 5 mm,
// again one centimetre.
constexpr RulerScale kScales[] = {
    {0.1L, 10, 100, true, "mm"},  {0.5L, 2, 20, false, "cm"},
    {1.0L, 5, 10, false, "cm"},   {5.0L, 2, 20, true, "cm"},
    {10.0L, 10, 100, true, "dm"}, {100.0L, 1, 10, true, "dm"},
};

// Major is tested first because in each row of kScales a major tick is also a multiple of mid. In
// the 1 mm row k = 10 gives 20, k = 5 gives 10 and k = 3 gives 5.
int TickLength(const RulerScale& r, int k) {
  if (k % r.major == 0) return 20;
  if (k % r.mid == 0) return 10;
  return 5;
}

bool Labelled(const RulerScale& r, int k) {
  return k % r.major == 0 || (r.midLabels && k % r.mid == 0);
}

void PrepareRuler(TCanvas* c) {
  c->Font()->SetName("Tahoma");
  c->Font()->SetSize(7);
  c->Font()->SetColor(clBlack);
  // With a clear brush the text is drawn without a filled background, so labels do not wipe out
  // neighbouring ticks.
  c->Brush()->SetStyle(bsClear);
}

// GDI leaves out the end point of LineTo. A tick of length 20 from y = 30 on a ruler 30 high
// therefore shows on rows 29 to 11, since row 30 lies outside the canvas.
void Line(TCanvas* c, int x1, int y1, int x2, int y2) {
  c->MoveTo(x1, y1);
  c->LineTo(x2, y2);
}

}  // namespace

// All children get this panel as owner, which keeps them alive even while a setter has taken their
// parent away.
TLVPanel::TLVPanel(TComponent* AOwner) : TCustomPanel(AOwner) {
  FWidth = 400;
  FHeight = 300;
  FHorzRuler = new TRulerPanel(this);
  FHorzRuler->SetHeight(30);
  FVertRuler = new TRulerPanel(this);
  FVertRuler->SetWidth(30);
  for (TRulerPanel* r : {FHorzRuler, FVertRuler}) {
    r->SetColor(0xC0C0C0);
    r->SetBevelInner(bvNone);
    r->SetBevelOuter(bvNone);
    // Automatic drag mode lets the user pull a ruler with the mouse; WhenDOver then decides which
    // drags a ruler accepts.
    r->SetDragMode(dmAutomatic);
    r->OnPaint = TNotifyEvent::Bind<&TLVPanel::WhenPaint>(this);
    r->OnDragOver = TDragOverEvent::Bind<&TLVPanel::WhenDOver>(this);
  }
  FHorzRuler->SetDragCursor(crVSplit);
  FVertRuler->SetDragCursor(crHSplit);
  FHorzRuler->SetAlign(alTop);
  FVertRuler->SetAlign(alLeft);
  FHorzRuler->SetParent(this);
  FVertRuler->SetParent(this);

  FButtonPanel = new TPanel(this);
  FButtonPanel->SetHeight(22);
  FButtonPanel->SetBevelInner(bvLowered);
  FButtonPanel->SetBevelOuter(bvNone);
  FButtonPanel->SetAlign(alBottom);
  FButtonPanel->SetParent(this);

  FScrollBox = new TScrollBox(this);
  FScrollBox->SetColor(0xFFFFFF);
  FScrollBox->SetAlign(alClient);
  FScrollBox->SetParent(this);

  FCaption.clear();
  // Bound after the rulers exist, because WhenResize uses both of them.
  OnResize = TNotifyEvent::Bind<&TLVPanel::WhenResize>(this);
  for (int i = 0; i < 5; ++i) {
    auto* b = new TSpeedButton(this);
    b->SetFlat(true);
    // The tag is what raiseEvent switches on, so it must match the order of kZoomHints and of the
    // cases there.
    b->SetTag(i + 1);
    MakeZoomGlyph(i + 1, *b->Glyph());
    b->SetShowHint(true);
    b->SetHint(kZoomHints[i]);
    b->OnClick = TNotifyEvent::Bind<&TLVPanel::raiseEvent>(this);
    b->SetAlign(alRight);
    b->SetParent(FButtonPanel);
    FZoomButtons[static_cast<size_t>(i)] = b;
  }
  // Index 2 is the zoom area button (Tag 3). A nonzero group makes it stay down after a click, and
  // AllowAllUp lets a second click release it.
  FZoomButtons[2]->SetGroupIndex(1);
  FZoomButtons[2]->SetAllowAllUp(true);
}

TLVPanel::~TLVPanel() {
  // Unbinds the handler so that a resize during the base classes' destruction cannot enter
  // WhenResize.
  OnResize = TNotifyEvent();
}

// The virtual hook runs before the event, so an event handler sees the state the hook left. The
// event's sender is the panel, not the button. A sender that is no speed button, or a tag outside
// 1 to 5, is ignored.
void TLVPanel::raiseEvent(TObject* Sender) {
  auto* b = dynamic_cast<TSpeedButton*>(Sender);
  if (!b) return;
  switch (b->Tag()) {
    case 1:
      DoZoomIn();
      if (OnZoomIn.Assigned()) OnZoomIn(this);
      break;
    case 2:
      DoZoomOut();
      if (OnZoomOut.Assigned()) OnZoomOut(this);
      break;
    case 3:
      DoZoomArea();
      if (OnZoomArea.Assigned()) OnZoomArea(this);
      break;
    case 4:
      DoZoomActualSize();
      if (OnZoomActualSize.Assigned()) OnZoomActualSize(this);
      break;
    case 5:
      DoZoomFitToWindow();
      if (OnZoomFitToWindow.Assigned()) OnZoomFitToWindow(this);
      break;
    default:
      break;
  }
}

void TLVPanel::setRulerVisible(bool v) {
  // Stored first because the drawing code tests this flag. Hidden rulers have no parent, so
  // nothing may draw on them or map coordinates through them.
  FRulerVisible = v;
  if (v) {
    FHorzRuler->SetParent(this);
    FVertRuler->SetParent(this);
    FHorzRuler->SetVisible(true);
    FVertRuler->SetVisible(true);
  } else {
    FHorzRuler->SetVisible(false);
    FVertRuler->SetVisible(false);
    // Without a parent the rulers no longer take part in the alignment, and the scroll box can
    // take their space.
    FHorzRuler->SetParent(nullptr);
    FVertRuler->SetParent(nullptr);
  }
  SyncEnv();
}

void TLVPanel::setPanelVisible(bool v) {
  FPanelVisible = v;
  FButtonPanel->SetParent(v ? this : nullptr);
  SyncEnv();
}

void TLVPanel::setDpm(long double d) {
  FDpm = d;
  FHorzRuler->Invalidate();
  FVertRuler->Invalidate();
  // Called once FDpm holds the new value, so an override reads the new scale.
  ViewChanged();
}

void TLVPanel::setRulerType(TRulerType t) {
  FRulerType = t;
  FHorzRuler->Invalidate();
  FVertRuler->Invalidate();
}

void TLVPanel::setRuler(const TPoint& P) {
  if (P.X != FRulerOrigin.X) {
    FRulerOrigin.X = P.X;
    FHorzRuler->Invalidate();
  }
  if (P.Y != FRulerOrigin.Y) {
    FRulerOrigin.Y = P.Y;
    FVertRuler->Invalidate();
  }
}

void TLVPanel::WhenResize(TObject*) {
  // -5000 is the initial value and means that no origin has been set. The first resize then puts
  // the origin at the panel's top left corner in screen coordinates; later ones just repaint.
  if (FRulerOrigin.X == -5000) {
    setRuler(ClientToScreen(TPoint(0, 0)));
  } else {
    FHorzRuler->Invalidate();
    FVertRuler->Invalidate();
  }
}

// Uses whatever pen the canvases hold, so setPosition must set up the XOR pen first.
void TLVPanel::DrawMarkers() {
  TPoint h = FHorzRuler->ScreenToClient(FMarkerPoint);
  TPoint v = FVertRuler->ScreenToClient(FMarkerPoint);
  Line(FHorzRuler->Canvas(), h.X, 0, h.X, FHorzRuler->Height());
  Line(FVertRuler->Canvas(), 0, v.Y, FVertRuler->Width(), v.Y);
}

// Drawing the same line twice in XOR mode restores the pixels. The first DrawMarkers thus erases
// the markers at the old point and the second draws them at the new one, so FMarkerPoint must
// change between the two calls. The initial point (-5000, -5000) normally lies off the rulers.
// With the rulers hidden just the point is stored.
void TLVPanel::setPosition(const TPoint& P) {
  if (!FRulerVisible) {
    FMarkerPoint = P;
    return;
  }
  for (TRulerPanel* r : {FHorzRuler, FVertRuler}) {
    r->Canvas()->Pen()->SetMode(pmXor);
    r->Canvas()->Pen()->SetColor(0xC0C03F);
    r->Canvas()->Pen()->SetStyle(psDot);
    r->Canvas()->Pen()->SetWidth(1);
  }
  DrawMarkers();
  FMarkerPoint = P;
  DrawMarkers();
  for (TRulerPanel* r : {FHorzRuler, FVertRuler}) {
    r->Canvas()->Pen()->SetMode(pmCopy);
    r->Canvas()->Pen()->SetColor(clBlack);
    r->Canvas()->Pen()->SetStyle(psSolid);
  }
}

void TLVPanel::WhenPaint(TObject*) {
  RefreshHorzRuler();
  RefreshVertRuler();
}

void TLVPanel::RefreshHorzRuler() {
  if (!FRulerVisible) return;
  // Worked out anew at each paint, because the origin is a screen point and the panel may have
  // moved since.
  FOriginX = FHorzRuler->ScreenToClient(FRulerOrigin).X;
  const RulerScale& r = kScales[FRulerType];
  long double s = FDpm * r.mm;
  TCanvas* c = FHorzRuler->Canvas();
  PrepareRuler(c);
  c->Pen()->SetColor(clBlack);
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetMode(pmCopy);
  c->Pen()->SetWidth(1);
  c->TextOut(10, 2, r.unit);
  // Ticks closer than 4 pixels would run together, so just the unit is shown. At 4 pixels a
  // millimetre the 1 mm ruler passes with s = 4, while the half millimetre one stops with s = 2. A
  // zero Dpm also ends here, before the divisions below.
  if (s < 4) return;
  int h = FHorzRuler->Height(), w = FHorzRuler->Width();
  int x0 = FOriginX;
  Line(c, x0, h, x0, h - 20);
  c->TextOut(x0 + 2, h - 20, "0");
  auto tick = [&](int x, int k, int& label) {
    int len = TickLength(r, k);
    bool labelled = Labelled(r, k);
    // Counted before the test on x, so ticks skipped at the left still advance the numbering. With
    // x0 = -100 and s = 4, k = 10, 20 and 30 fall at -60, -20 and 20 and are skipped, and k = 40
    // at x = 60 correctly reads "4".
    if (labelled) ++label;
    if (x <= 30) return;
    Line(c, x, h, x, h - len);
    if (labelled) c->TextOut(x + 2, h - len, std::to_string(label));
  };
  int label = 0;
  // The extra one covers the rounding, so ticks reach the right edge: w = 410, x0 = 30 and s = 4
  // give 96 ticks, the last at 414. Positions come from k * s rather than a running sum, so
  // rounding errors do not add up.
  int n = Round((w - x0) / s) + 1;
  for (int k = 1; k <= n; ++k) tick(Round(x0 + k * s), k, label);
  // The numbers rise again to the left of the origin. When x0 is 30 or less, tick would skip all
  // of them anyway.
  if (x0 > 30) {
    label = 0;
    n = Round(x0 / s) + 1;
    for (int k = 1; k <= n; ++k) tick(Round(x0 - k * s), k, label);
  }
}

// Mirrors RefreshHorzRuler with ticks growing from the right edge, first upwards from the origin
// and then downwards. It writes no unit and skips no strip at the start, so the label can be
// counted while it is drawn.
void TLVPanel::RefreshVertRuler() {
  if (!FRulerVisible) return;
  FOriginY = FVertRuler->ScreenToClient(FRulerOrigin).Y;
  const RulerScale& r = kScales[FRulerType];
  long double s = FDpm * r.mm;
  if (s < 4) return;
  TCanvas* c = FVertRuler->Canvas();
  PrepareRuler(c);
  c->Pen()->SetColor(clBlack);
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetMode(pmCopy);
  c->Pen()->SetWidth(1);
  int w = FVertRuler->Width(), h = FVertRuler->Height();
  int y0 = FOriginY;
  Line(c, w, y0, w - 20, y0);
  c->TextOut(w - 20, y0 + 2, "0");
  auto tick = [&](int y, int k, int& label) {
    int len = TickLength(r, k);
    Line(c, w, y, w - len, y);
    if (Labelled(r, k)) c->TextOut(w - len, y + 2, std::to_string(++label));
  };
  int label = 0;
  int n = Round(y0 / s) + 1;
  for (int k = 1; k <= n; ++k) tick(Round(y0 - k * s), k, label);
  if (y0 < h) {
    label = 0;
    n = Round((h - y0) / s) + 1;
    for (int k = 1; k <= n; ++k) tick(Round(y0 + k * s), k, label);
  }
}

void TLVPanel::WhenDOver(TObject*, TObject* Source, int, int, TDragState,
                         bool& Accept) {
  // Accepts a drag over a ruler when it began at one of this panel's own two rulers, and refuses
  // other sources, rulers of another panel included.
  Accept = Source == FHorzRuler || Source == FVertRuler;
}

void MakeZoomGlyph(int N, TBitmap& Glyph) {
  // Silver background (transparent: the bottom-left pixel), a navy
  // magnifier and a mark by button: plus, minus, frame, "1:1", corners.
  Glyph.SetSize(16, 16);
  TCanvas* c = Glyph.Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clSilver);
  c->FillRect(TRect(0, 0, 16, 16));
  c->Pen()->SetColor(clNavy);
  c->Pen()->SetWidth(1);
  c->Brush()->SetStyle(bsClear);
  if (N <= 3) {
    c->Ellipse(1, 1, 11, 11);
    c->Pen()->SetWidth(2);
    Line(c, 10, 10, 14, 14);
    // Back to a thin pen after the thick handle, so that the mark inside the lens stays one pixel
    // wide.
    c->Pen()->SetWidth(1);
    c->Pen()->SetColor(clBlack);
    if (N == 1 || N == 2) Line(c, 3, 6, 9, 6);
    if (N == 1) Line(c, 6, 3, 6, 9);
    if (N == 3) c->Rectangle(3, 4, 9, 9);
  } else if (N == 4) {
    Line(c, 3, 3, 3, 13);
    Line(c, 12, 3, 12, 13);
    c->SetPixel(7, 5, clNavy);
    c->SetPixel(7, 10, clNavy);
  } else {
    c->Rectangle(2, 2, 14, 14);
    Line(c, 4, 4, 12, 12);
    Line(c, 12, 4, 4, 12);
  }
  // GDI may hold drawing calls in a batch; flushing completes them before anyone reads the
  // bitmap's pixels directly.
  GdiFlush();
}

HCURSOR MakeZoomCursor() {
  // 32 x 32 monochrome: AND mask 1 = keep the screen, XOR mask 1 = invert.
  // A magnifier ring of radius 7 about (10, 10) with a handle to (20, 20),
  // drawn black (AND 0, XOR 0); the hot spot is the ring's centre.
  BYTE andMask[128], xorMask[128];
  for (int i = 0; i < 128; ++i) {
    andMask[i] = 0xFF;
    xorMask[i] = 0;
  }
  auto black = [&](int x, int y) {
    if (x < 0 || y < 0 || x > 31 || y > 31) return;
    // A row is 4 bytes and the highest bit is the leftmost pixel. Point (10, 10) is byte 10 * 4 +
    // 1 = 41 with bit 0x20, so 0xFF becomes 0xDF.
    andMask[y * 4 + x / 8] &= static_cast<BYTE>(~(0x80 >> (x % 8)));
  };
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      long double d = std::hypot(static_cast<long double>(x - 10),
                                 static_cast<long double>(y - 10));
      if (d >= 6 && d <= 8) black(x, y);
    }
  }
  // Starts at (15, 15), about 7.07 from the centre and so inside the ring, which joins the handle
  // to it. The second pixel in each row makes the handle two pixels wide.
  for (int i = 15; i <= 21; ++i) {
    black(i, i);
    black(i + 1, i);
  }
  return CreateCursor(GetModuleHandleA(nullptr), 10, 10, 32, 32, andMask,
                      xorMask);
}
