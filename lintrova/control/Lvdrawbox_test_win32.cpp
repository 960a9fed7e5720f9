// The drawing surface and its view shell in a real window: page placement,
// conversions, snapping, rulers, guides dragged from a ruler and the zoom
// buttons, driven by messages sent to the controls and checked by pixels
// painted into memory bitmaps.
#include <gtest/gtest.h>

#include <vector>

#include "lintrova/control/Lvdrawbox.h"
#include "platform/vcl/core/Variant.h"
#include "platform/vcl/ui/TApplication.h"

namespace {

std::uint32_t Rgb(TColor c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

LPARAM At(int x, int y) {
  return MAKELPARAM(x, y);
}

// A form holding a draw box whose surface is 800 x 600 pixels.
class DrawBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeVclUi();
    Application->CreateForm(form);
    form->SetBounds(0, 0, 900, 720);
    box = new TLVDrawBox(form);
    box->SetBounds(0, 0, 850, 670);
    box->SetParent(form);
    form->Show();
    Application->ProcessMessages();
    TPaintBoxExt* s = box->Surface();
    box->SetBounds(0, 0, box->Width() + 800 - s->Width(),
                   box->Height() + 600 - s->Height());
    Application->ProcessMessages();
  }
  void TearDown() override { FinalizeVclUi(); }

  // The surface as it paints, in a fresh white bitmap.
  void Paint(TBitmap& bmp) {
    TPaintBoxExt* s = box->Surface();
    bmp.SetSize(s->Width(), s->Height());
    s->PaintTo(bmp.Canvas()->Handle());
    GdiFlush();
  }
  static std::uint32_t Pixel(TBitmap& bmp, int x, int y) {
    return bmp.Bits()[y * bmp.Width() + x] & 0xFFFFFF;
  }
  HWND BoxWindow() { return box->ScrollBox()->Handle(); }
  // A surface pixel in the scroll box's client coordinates.
  LPARAM OnSurface(int x, int y) {
    return At(x + box->Surface()->Left(), y + box->Surface()->Top());
  }
  // A surface pixel in the client coordinates of another window.
  LPARAM SurfaceIn(TWinControl* w, int x, int y) {
    TPoint p = w->ScreenToClient(box->Surface()->ClientToScreen(TPoint(x, y)));
    return At(p.X, p.Y);
  }

  TForm* form = nullptr;
  TLVDrawBox* box = nullptr;
};

TEST_F(DrawBoxTest, PlacesThePageAndConvertsBetweenPixelsAndUnits) {
  ASSERT_EQ(box->Surface()->Width(), 800);
  EXPECT_EQ(box->Scale(), 100);
  EXPECT_EQ(box->PageWidthPx(), 400);
  EXPECT_EQ(box->PageHeightPx(), 400);
  EXPECT_EQ(box->PageLeft(), 200);
  EXPECT_EQ(box->PageTop(), 100);
  EXPECT_FALSE(box->HorzBarVisible());
  EXPECT_FALSE(box->VertBarVisible());

  int x = box->PageLeft(), y = box->PageTop() + box->PageHeightPx();
  box->DeConvertXY(x, y);
  EXPECT_EQ(TPoint(x, y), TPoint(0, 0));
  x = box->PageLeft() + 1;
  y = box->PageTop() + box->PageHeightPx() - 3;
  box->DeConvertXY(x, y);
  EXPECT_EQ(TPoint(x, y), TPoint(2, 8));  // 2.5 rounds to 2, 7.5 to 8
  x = 1000;
  y = 1000;
  box->ConvertXY(x, y);
  EXPECT_EQ(TPoint(x, y), TPoint(600, 100));  // the top-right corner
  int d = 25;
  box->ConvertDim(d);
  EXPECT_EQ(d, 10);
  box->DeConvertDim(d);
  EXPECT_EQ(d, 25);
}

TEST_F(DrawBoxTest, ScaleSetsDpmRulerTypeAndIgnoresValuesOutOfRange) {
  int scaled = 0;
  box->OnScale = TNotifyEvent::FromFunction([&](TObject*) { ++scaled; });
  struct {
    int scale;
    TRulerType type;
  } cases[] = {{1, rtDeciMeter},    {30, rtDeciMeter},   {31, rtCentiMeter},
               {100, rtHalfCMeter}, {300, rtHalfCMeter}, {301, rtMilim},
               {3000, rtHalfMilim}};  // 12 pixels is not more than 12
  for (const auto& c : cases) {
    box->SetScale(c.scale);
    EXPECT_EQ(box->Scale(), c.scale);
    EXPECT_DOUBLE_EQ(static_cast<double>(box->Dpm()), c.scale * 0.04);
    EXPECT_EQ(box->RulerType(), c.type) << c.scale;
  }
  EXPECT_EQ(scaled, 7);
  for (int bad : {0, -5, 3001}) box->SetScale(bad);
  EXPECT_EQ(box->Scale(), 3000);
  EXPECT_EQ(scaled, 7);
  box->SetScale(10);
  box->DoZoomOut();
  EXPECT_EQ(box->Scale(), 10);
}

TEST_F(DrawBoxTest, PublishedPropertiesReachTheSetters) {
  SetPropValue(box, "Scale", Variant(200));
  EXPECT_EQ(box->Scale(), 200);
  SetPropValue(box, "GridStep", Variant(0));  // ignored like the setter
  EXPECT_EQ(GetPropValue(box, "GridStep").AsInteger(), 50);
  SetPropValue(box, "PageLayout", Variant(static_cast<int>(plA5)));
  EXPECT_EQ(box->WorkWidth(), 1480);
  EXPECT_EQ(GetPropValue(box, "PageOrient").AsInteger(), poPortrait);
  SetPropValue(box, "RulerVisible", Variant(false));
  EXPECT_FALSE(box->RulerVisible());
  for (const char* name : {"OnSurfaceTrace", "OnScale", "OnZoomFitToWindow",
                           "SnapToNearPoint", "BevelOuter"})
    EXPECT_TRUE(IsPublishedProp(box, name)) << name;
}

TEST_F(DrawBoxTest, PageLayoutsOrientationAndCustomSizes) {
  box->setorient(poLandscape);  // square page: nothing to exchange
  box->setlayout(plA4);
  EXPECT_EQ(box->WorkWidth(), 2970);
  EXPECT_EQ(box->WorkHeight(), 2100);
  box->setwWidth(2970);
  EXPECT_EQ(box->PageLayout(), plCustom);
  EXPECT_EQ(box->PageOrient(), poLandscape);
  box->setorient(poPortrait);
  EXPECT_EQ(box->WorkWidth(), 2100);
  EXPECT_EQ(box->WorkHeight(), 2970);
  box->setlayout(plLetter);
  EXPECT_EQ(box->WorkWidth(), 2150);
  EXPECT_EQ(box->WorkHeight(), 2790);
  box->setwHeight(2150);  // square: landscape
  EXPECT_EQ(box->PageOrient(), poLandscape);
  box->setwHeight(3000);
  EXPECT_EQ(box->PageOrient(), poPortrait);
}

// Values that would divide by zero (grid, fit to window) or index past the
// page table are ignored.
TEST_F(DrawBoxTest, SettersIgnoreValuesThatWouldDivideByZeroOrIndexPast) {
  for (int bad : {0, -1}) box->setGStep(bad);
  EXPECT_EQ(box->GridStep(), 50);
  for (int bad : {0, -10}) {
    box->setwWidth(bad);
    box->setwHeight(bad);
  }
  EXPECT_EQ(box->WorkWidth(), 1000);
  EXPECT_EQ(box->WorkHeight(), 1000);
  box->setlayout(plA3);
  for (int bad : {12, 200, -1}) box->setlayout(static_cast<TPageLayout>(bad));
  EXPECT_EQ(box->PageLayout(), plA3);
  EXPECT_EQ(box->WorkWidth(), 2970);
  EXPECT_EQ(box->WorkHeight(), 4210);
  // Everything that divides by them still works.
  box->setSnapToGrids(true);
  int x = 1010, y = 990;
  box->CheckToSnap(x, y);
  EXPECT_EQ(TPoint(x, y), TPoint(1000, 1000));
  box->FitToWindow();
  EXPECT_GT(box->Scale(), 0);
  TBitmap bmp;
  Paint(bmp);
}

TEST_F(DrawBoxTest, SnapsToTheStrictlyNearerOfGridAndGuideWithinTwelvePixels) {
  box->Guides().push_back(std::make_unique<TGuideLine>(gtVert, 108));
  box->Guides().push_back(std::make_unique<TGuideLine>(gtHorz, 230));
  struct {
    bool grids, guides;
    int x, y;
    TPoint expected;
  } cases[] = {
      {true, true, 104, 500, {108, 500}},   // tie 4/4: the guide
      {true, true, 102, 500, {100, 500}},   // grid nearer
      {true, true, 107, 236, {108, 230}},   // guide nearer on both axes
      {true, false, 104, 226, {100, 250}},  // grid only
      {false, true, 104, 226, {108, 230}},  // guides only
      {false, false, 104, 226, {104, 226}},
      {true, true, 1000, 0, {1000, 0}},  // borders are no grid lines
  };
  for (const auto& c : cases) {
    box->setSnapToGrids(c.grids);
    box->setSnapToGuides(c.guides);
    int x = c.x, y = c.y;
    box->CheckToSnap(x, y);
    EXPECT_EQ(TPoint(x, y), c.expected) << c.x << "," << c.y;
  }
  // 12 pixels are 30 units at scale 100: nothing that far snaps.
  box->setGStep(100);
  int x = 140, y = 270;
  box->CheckToSnap(x, y);
  EXPECT_EQ(TPoint(x, y), TPoint(140, 270));
  x = 129;
  y = 229;
  box->CheckToSnap(x, y);
  EXPECT_EQ(TPoint(x, y), TPoint(108, 230));
}

TEST_F(DrawBoxTest, PaintsPageShadowGridAndGuides) {
  box->Guides().push_back(std::make_unique<TGuideLine>(gtVert, 125));
  box->Guides().push_back(std::make_unique<TGuideLine>(gtHorz, 625));
  TBitmap bmp;
  Paint(bmp);
  const int left = 200, bottom = 500;
  EXPECT_EQ(Pixel(bmp, left, 300), 0u);        // page border
  EXPECT_EQ(Pixel(bmp, left + 401, 300), 0u);  // shadow
  EXPECT_EQ(Pixel(bmp, left + 300, bottom + 1), 0u);
  // 19 vertical grid lines on a row inside the page, none on a border.
  int lines = 0;
  std::vector<int> at;
  for (int x = left + 1; x < left + 400; ++x) {
    if (Pixel(bmp, x, 130) == Rgb(clSilver)) at.push_back(x);
  }
  lines = static_cast<int>(at.size());
  EXPECT_EQ(lines, 19);
  ASSERT_FALSE(at.empty());
  EXPECT_EQ(at.front(), left + 20);
  EXPECT_EQ(at.back(), left + 380);
  // Guides XOR green over the white page across the whole surface.
  EXPECT_EQ(Pixel(bmp, left + 50, 130), Rgb(clGreen));
  EXPECT_EQ(Pixel(bmp, 10, bottom - 250), Rgb(clGreen));  // off the page
  EXPECT_EQ(Pixel(bmp, 250, 10), Rgb(clGreen));
  EXPECT_EQ(Pixel(bmp, 130, bottom - 250), Rgb(clGreen));
  // Without grid and guides only white inside the page.
  box->setGrids(false);
  box->setGuides(false);
  Paint(bmp);
  EXPECT_EQ(Pixel(bmp, left + 20, 130), 0xFFFFFFu);
  EXPECT_EQ(Pixel(bmp, left + 50, 130), 0xFFFFFFu);
  // The page takes its colour, not the brush the canvas was left with.
  box->Surface()->Canvas()->Brush()->SetColor(clBlue);
  Paint(bmp);
  EXPECT_EQ(Pixel(bmp, left + 50, 130), 0xFFFFFFu);
  box->setBg(0xC0FFFF);  // TColor: blue in the high byte
  Paint(bmp);
  EXPECT_EQ(Pixel(bmp, left + 50, 130), Rgb(0xC0FFFF));
}

TEST_F(DrawBoxTest, ScrollBarsShowWhenThePageDoesNotFitAndMoveIt) {
  box->SetScale(300);  // 1200 x 1200 pixels
  ASSERT_TRUE(box->HorzBarVisible());
  ASSERT_TRUE(box->VertBarVisible());
  EXPECT_EQ(box->CornerPanel()->Parent(), box->HorzBarPanel());
  TLVScrollBar* bar = box->HorzBar();
  EXPECT_EQ(bar->Max(), 1210);
  EXPECT_EQ(bar->SmallChange(), 60);
  EXPECT_EQ(bar->LargeChange(), 240);
  SendMessageA(box->HorzBarPanel()->Handle(), WM_HSCROLL, SB_LINEDOWN,
               reinterpret_cast<LPARAM>(bar->Handle()));
  EXPECT_EQ(bar->Position(), 60);
  TBitmap bmp;
  Paint(bmp);
  EXPECT_EQ(box->PageLeft(), -55);
  EXPECT_EQ(Pixel(bmp, 100, 5), 0u);             // top border
  EXPECT_EQ(Pixel(bmp, 5, 300), Rgb(clSilver));  // first grid line, 60 px
  EXPECT_EQ(Pixel(bmp, 65, 300), Rgb(clSilver));
  EXPECT_EQ(Pixel(bmp, 35, 300), 0xFFFFFFu);
  box->SetScrollBars(false);
  EXPECT_FALSE(box->HorzBarVisible());
  EXPECT_EQ(box->HorzBarPanel()->Parent(), nullptr);
  box->SetScale(100);
  box->SetScrollBars(true);
  EXPECT_FALSE(box->VertBarVisible());
}

TEST_F(DrawBoxTest, MouseMessagesArriveInDrawingUnitsSnapped) {
  std::vector<TPoint> traced, pushed, pulled;
  int clicks = 0, leaves = 0;
  box->OnSurfaceTrace =
      TMouseTraceEvent::FromFunction([&](TObject*, TShiftState, int x, int y) {
        traced.push_back({x, y});
      });
  box->OnSurfacePush = TMousePushEvent::FromFunction(
      [&](TObject*, TMouseButton b, TShiftState s, int x, int y) {
        EXPECT_EQ(b, mbLeft);
        EXPECT_TRUE(s.Contains(ssShift));
        pushed.push_back({x, y});
      });
  box->OnSurfacePull = TMousePullEvent::FromFunction(
      [&](TObject*, TMouseButton, TShiftState, int x, int y) {
        pulled.push_back({x, y});
      });
  box->OnSurfaceClick = TNotifyEvent::FromFunction([&](TObject*) { ++clicks; });
  box->OnSurfaceLeave = TNotifyEvent::FromFunction([&](TObject*) { ++leaves; });
  box->setSnapToGrids(true);
  box->setGTrace(gtNinty);
  HWND w = BoxWindow();
  // Pixel (240, 300): 100 units right, 500 up.
  SendMessageA(w, WM_MOUSEMOVE, 0, OnSurface(240, 301));
  SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, OnSurface(241, 300));
  SendMessageA(w, WM_LBUTTONUP, MK_SHIFT, OnSurface(242, 300));
  SendMessageA(w, WM_MOUSELEAVE, 0, 0);
  ASSERT_EQ(traced.size(), 1u);
  EXPECT_EQ(traced[0], TPoint(100, 500));  // 498 snapped
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(pushed[0], TPoint(100, 500));  // 102 snapped
  ASSERT_EQ(pulled.size(), 1u);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(leaves, 1);
  EXPECT_EQ(box->TracePoint(), TPoint(-5000, -5000));
  EXPECT_EQ(box->MarkerPoint(), TPoint(-5000, -5000));
  // A resize marks the cross-hair; the next move only clears the mark.
  box->SurfaceResize(box->ScrollBox());
  SendMessageA(w, WM_MOUSEMOVE, 0, OnSurface(300, 300));
  EXPECT_EQ(box->TracePoint(), TPoint(-50000, -50000));
  SendMessageA(w, WM_MOUSEMOVE, 0, OnSurface(310, 320));
  EXPECT_EQ(box->TracePoint(), TPoint(310, 320));
}

TEST_F(DrawBoxTest, CrossHairIsDrawnAndErasedInXor) {
  box->setGTrace(gtNinty);
  TBitmap bmp;
  Paint(bmp);
  TCanvas* saved = box->Surface()->Canvas();
  saved->SetHandle(bmp.Canvas()->Handle());
  // Row 210 and column 310 hold no grid line; the pen is dotted.
  auto marked = [&] {
    GdiFlush();
    int n = 0;
    for (int x = 0; x < 190; ++x) n += Pixel(bmp, x, 210) != 0xFFFFFFu;
    for (int y = 0; y < 90; ++y) n += Pixel(bmp, 310, y) != 0xFFFFFFu;
    return n;
  };
  box->drawguideTrace(310, 210);
  EXPECT_GT(marked(), 100);
  box->drawguideTrace(330, 230);  // erases the first cross
  EXPECT_EQ(marked(), 0);
  box->setGTrace(gtFortyFive);
  box->drawguideTrace(-50000, 0);  // "erases" slanted lines through (330, 230)
  box->drawguideTrace(400, 200);
  GdiFlush();
  // Yellow XOR white is blue: both diagonals through (400, 200).
  int down = 0, up = 0;
  for (int d = -50; d <= 50; ++d) {
    down += Pixel(bmp, 400 + d, 200 + d) == 0x0000FFu;
    up += Pixel(bmp, 400 + d, 200 - d) == 0x0000FFu;
  }
  saved->SetHandle(nullptr);
  EXPECT_GT(down, 30);
  EXPECT_GT(up, 30);
}

TEST_F(DrawBoxTest, GuidesAreDraggedFromARulerAndPickedUpAgain) {
  std::vector<TPoint> dropped;
  box->OnSurfaceDragDrop =
      TDropDragEvent::FromFunction([&](TObject*, TObject*, int x, int y) {
        dropped.push_back({x, y});
      });
  TRulerPanel* ruler = box->HorzRuler();
  HWND r = ruler->Handle();
  SendMessageA(r, WM_LBUTTONDOWN, MK_LBUTTON, At(300, 15));
  EXPECT_TRUE(ruler->Dragging());
  SendMessageA(r, WM_MOUSEMOVE, MK_LBUTTON, SurfaceIn(ruler, 300, 200));
  SendMessageA(r, WM_MOUSEMOVE, MK_LBUTTON, SurfaceIn(ruler, 300, 260));
  SendMessageA(r, WM_LBUTTONUP, 0, SurfaceIn(ruler, 300, 260));
  EXPECT_FALSE(ruler->Dragging());
  ASSERT_EQ(box->Guides().size(), 1u);
  EXPECT_EQ(box->Guides()[0]->GuideType, gtHorz);
  EXPECT_EQ(box->Guides()[0]->GuidePos, 600);  // 240 px above the bottom
  ASSERT_EQ(dropped.size(), 1u);

  // A vertical guide from the left ruler.
  TRulerPanel* left = box->VertRuler();
  SendMessageA(left->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(15, 300));
  SendMessageA(left->Handle(), WM_MOUSEMOVE, MK_LBUTTON,
               SurfaceIn(left, 260, 300));
  SendMessageA(left->Handle(), WM_LBUTTONUP, 0, SurfaceIn(left, 260, 300));
  ASSERT_EQ(box->Guides().size(), 2u);
  EXPECT_EQ(box->Guides()[1]->GuideType, gtVert);
  EXPECT_EQ(box->Guides()[1]->GuidePos, 150);

  // Pressing exactly on the horizontal guide picks it up; dropping it on
  // the ruler deletes it.
  SendMessageA(BoxWindow(), WM_LBUTTONDOWN, MK_LBUTTON, OnSurface(400, 260));
  EXPECT_EQ(box->Guides().size(), 1u);
  EXPECT_TRUE(ruler->Dragging());
  SendMessageA(r, WM_MOUSEMOVE, MK_LBUTTON, At(400, 10));
  SendMessageA(r, WM_LBUTTONUP, 0, At(400, 10));
  EXPECT_FALSE(ruler->Dragging());
  ASSERT_EQ(box->Guides().size(), 1u);
  EXPECT_EQ(box->Guides()[0]->GuideType, gtVert);
  // A press beside a guide is an ordinary press.
  SendMessageA(BoxWindow(), WM_LBUTTONDOWN, MK_LBUTTON, OnSurface(261, 300));
  SendMessageA(BoxWindow(), WM_LBUTTONUP, 0, OnSurface(261, 300));
  EXPECT_EQ(box->Guides().size(), 1u);
  EXPECT_FALSE(left->Dragging());
}

TEST_F(DrawBoxTest, ZoomButtonsRunTheirHooksThenTheirEvents) {
  std::vector<int> events;
  auto record = [&](int n) {
    return TNotifyEvent::FromFunction([&events, n, this](TObject* s) {
      EXPECT_EQ(s, box);
      events.push_back(n * 10000 + box->Scale());
    });
  };
  box->OnZoomIn = record(1);
  box->OnZoomOut = record(2);
  box->OnZoomArea = record(3);
  box->OnZoomActualSize = record(4);
  box->OnZoomFitToWindow = record(5);
  HWND panel = box->ButtonPanel()->Handle();
  auto click = [&](int n) {
    TSpeedButton* b = box->ZoomButtons(n - 1);
    EXPECT_EQ(b->Tag(), n);
    LPARAM p = At(b->Left() + 5, b->Top() + 5);
    SendMessageA(panel, WM_LBUTTONDOWN, MK_LBUTTON, p);
    SendMessageA(panel, WM_LBUTTONUP, 0, p);
  };
  click(1);
  click(1);
  click(2);
  click(4);
  click(5);  // 800 / 400 and 600 / 400: min(200, 150) - 5
  click(3);
  EXPECT_EQ(events,
            (std::vector<int>{10110, 10120, 20110, 40100, 50145, 30145}));
  EXPECT_EQ(box->ToolIdx(), toZoom);
  EXPECT_EQ(box->Surface()->Cursor(), crZoom);
  EXPECT_TRUE(box->ZoomButtons(2)->Down());
  click(3);  // allows all up
  EXPECT_FALSE(box->ZoomButtons(2)->Down());
  box->setToolIdx(toSelect);
  EXPECT_EQ(box->Surface()->Cursor(), crDefault);
  box->setToolIdx(toLine);
  EXPECT_EQ(box->Surface()->Cursor(), crCross);
  EXPECT_STREQ(box->ZoomButtons(4)->Hint().c_str(), "FitToWindow");
}

TEST_F(DrawBoxTest, ZoomAreaFitsTheRectangleAndScrollsToIt) {
  // The whole box is the reference: 100 x 50 mm at 4 px/mm.
  TRect r(200, 900, 450, 800);  // 25 x 10 mm
  box->ZoomArea(r);
  int a = static_cast<int>(box->Width() / (25 * 4.0) * 100 + 0.5);
  int b = static_cast<int>(box->Height() / (10 * 4.0) * 100 + 0.5);
  EXPECT_EQ(box->Scale(), std::min(a, b) - 5);
  ASSERT_TRUE(box->HorzBarVisible());
  EXPECT_EQ(box->HorzBar()->Position(),
            static_cast<int>(200 / 10.0 * box->Scale() * 0.04 + 0.5));
}

// Rulers printed into a bitmap: tick k from the origin is 20 pixels long
// every M ticks, 10 every m, else 5.
class RulerTest : public DrawBoxTest {
 protected:
  void Print(TWinControl* ruler, TBitmap& bmp) {
    bmp.SetSize(ruler->Width(), ruler->Height());
    SendMessageA(ruler->Handle(), WM_PRINTCLIENT,
                 reinterpret_cast<WPARAM>(bmp.Canvas()->Handle()), PRF_CLIENT);
    GdiFlush();
  }
  // Visible length of the black tick at column x: a tick of length n runs
  // from the row below the ruler up to row h - n, so n - 1 rows show.
  static int TickAt(TBitmap& bmp, int x) {
    int n = 0;
    while (n < bmp.Height() && Pixel(bmp, x, bmp.Height() - 1 - n) == 0) ++n;
    return n;
  }
};

TEST_F(RulerTest, HalfCentimetreTicksAtScale100) {
  TBitmap bmp;
  Paint(bmp);  // sets the rulers' origin to the page's bottom-left
  TRulerPanel* ruler = box->HorzRuler();
  Print(ruler, bmp);
  int x0 = ruler->ScreenToClient(box->RulerOrigin()).X;
  ASSERT_GT(x0, 30);
  EXPECT_EQ(TickAt(bmp, x0), 19);
  EXPECT_EQ(TickAt(bmp, x0 + 20), 4);
  EXPECT_EQ(TickAt(bmp, x0 + 40), 9);
  EXPECT_EQ(TickAt(bmp, x0 + 400), 19);  // 10 cm
  EXPECT_EQ(TickAt(bmp, x0 + 10), 0);
  EXPECT_EQ(TickAt(bmp, x0 - 40), 9);  // left of the origin too
  EXPECT_EQ(TickAt(bmp, 20), 0);       // the strip above the left ruler
}

TEST_F(RulerTest, NothingButTheUnitBelowFourPixelsATick) {
  box->setRulerType(rtCentiMeter);
  box->setDpm(0.39L);  // 3.9 px a tick
  TBitmap bmp;
  Print(box->VertRuler(), bmp);
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x)
      ASSERT_EQ(Pixel(bmp, x, y), Rgb(0xC0C0C0)) << x << "," << y;
  Print(box->HorzRuler(), bmp);
  int dark = 0;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x)
      if (Pixel(bmp, x, y) != Rgb(0xC0C0C0)) {
        ++dark;
        EXPECT_LT(x, 40);  // the unit text at (10, 2)
        EXPECT_LT(y, 16);
      }
  EXPECT_GT(dark, 0);
}

TEST_F(RulerTest, SetRulerRepaintsOnlyTheRulerWhoseCoordinateChanged) {
  HWND h = box->HorzRuler()->Handle(), v = box->VertRuler()->Handle();
  TPoint o = box->RulerOrigin();
  ValidateRect(h, nullptr);
  ValidateRect(v, nullptr);
  box->setRuler(TPoint(o.X, o.Y + 7));
  EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));
  EXPECT_TRUE(GetUpdateRect(v, nullptr, FALSE));
  ValidateRect(v, nullptr);
  box->setRuler(TPoint(o.X + 3, o.Y + 7));
  EXPECT_TRUE(GetUpdateRect(h, nullptr, FALSE));
  EXPECT_FALSE(GetUpdateRect(v, nullptr, FALSE));
}

TEST_F(DrawBoxTest, HidingRulersAndButtonPanelGivesTheRoomToTheScrollBox) {
  TScrollBox* sb = box->ScrollBox();
  int w = sb->Width(), h = sb->Height();
  EXPECT_EQ(box->HorzRuler()->Height(), 30);
  EXPECT_EQ(box->VertRuler()->Width(), 30);
  EXPECT_EQ(box->ButtonPanel()->Height(), 22);
  EXPECT_EQ(sb->Left(), box->VertRuler()->Left() + 30);
  box->setRulerVisible(false);
  EXPECT_EQ(box->HorzRuler()->Parent(), nullptr);
  EXPECT_EQ(sb->Width(), w + 30);
  box->setPanelVisible(false);
  EXPECT_EQ(sb->Height(), h + 52);
  // Markers are only stored while the rulers are hidden.
  box->setPosition(TPoint(10, 10));
  EXPECT_EQ(box->MarkerPoint(), TPoint(10, 10));
  box->setRulerVisible(true);
  box->setPanelVisible(true);
  EXPECT_EQ(sb->Width(), w);
  EXPECT_EQ(sb->Height(), h);
}

}  // namespace
