// The editor control on a form: its toggle buttons, the refresh of the
// dialogs and bars bound to it, and every tool as a user meets it: mouse
// messages sent to the surface's window, the figures, rubber bands, handles
// and cursors that result. Positions are given in drawing units and turned
// into pixels by the surface's own converters; the view shows one pixel a
// unit so that every unit position is a pixel.
#include "lintrova/control/Lintrova.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "lintrova/drawing/EditorToolCases.h"
#include "lintrova/drawing/Figures.h"
#include "lintrova/drawing/TBlockObj.h"
#include "lintrova/drawing/TLayer.h"
#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TBitmap.h"
#include "platform/vcl/ui/FileDialogTestSupport.h"
#include "platform/vcl/ui/TForm.h"
#include "platform/vcl/ui/TOpenDialog.h"
#include "platform/vcl/ui/TPanel.h"
#include "platform/vcl/ui/TScreen.h"
#include "platform/vcl/ui/TScrollBox.h"
#include "platform/vcl/ui/TSpeedButton.h"
#include "platform/vcl/ui/UiTestSupport.h"

namespace {

struct Client : TLVEditorClient {
  Client(std::vector<std::string>& log, std::string name)
      : log(log), name(std::move(name)) {}
  void Syncronize() override { log.push_back(name); }
  std::vector<std::string>& log;
  std::string name;
};

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeVclUi();
    Application->CreateForm(form);
    form->SetBounds(0, 0, 600, 500);
    ed = new TLintrova(form);
    ed->SetBounds(0, 0, 580, 460);
    ed->SetParent(form);
    form->Show();
    Application->ProcessMessages();
  }
  void TearDown() override { FinalizeVclUi(); }
  TForm* form = nullptr;
  TLintrova* ed = nullptr;
};

TEST_F(EditorTest, ClientsRefreshInRegistrationOrderAfterEachChange) {
  std::vector<std::string> log;
  Client d1(log, "d1"), d2(log, "d2"), b1(log, "b1");
  ed->RegisterBar(&b1);
  ed->RegisterDlg(&d1);
  ed->RegisterDlg(&d2);
  ed->setGrids(!ed->Grids());
  EXPECT_EQ(log, (std::vector<std::string>{"d1", "d2", "b1"}));
  // The document's own changes reach them through the drawing's listener.
  log.clear();
  ed->Document().NewLayer("Second");
  EXPECT_EQ(log, (std::vector<std::string>{"d1", "d2", "b1"}));
  ed->UnRegisterDlg(&d1);
  ed->UnRegisterDlg(&d1);  // absent: ignored
  ed->UnRegisterBar(&b1);
  log.clear();
  ed->setToolIdx(toLine);
  EXPECT_EQ(log, (std::vector<std::string>{"d2"}));
  ed->UnRegisterDlg(&d2);
}

TEST_F(EditorTest, ToggleButtonsShowAndFlipTheirOptions) {
  for (int i = 1; i <= 6; ++i) {
    auto read = [&] {
      const bool v[6] = {ed->RulerVisible(),  ed->Grids(),
                         ed->GuidesVisible(), ed->SnapToGrids(),
                         ed->SnapToGuides(),  ed->SnapToNearPoint()};
      return v[i - 1];
    };
    const bool before = read();
    EXPECT_EQ(ed->SnapButtons(i)->Down(), before) << i;
    ed->optionsclicked(ed->SnapButtons(i));
    EXPECT_EQ(read(), !before) << i;
    EXPECT_EQ(ed->SnapButtons(i)->Down(), !before) << i;
    ed->optionsclicked(ed->SnapButtons(i));
    EXPECT_EQ(read(), before) << i;
    EXPECT_EQ(ed->SnapButtons(i)->Down(), before) << i;
  }
}

// ---- the editor by mouse messages ----

using Points = std::vector<TPoint>;

class EditorUseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeVclUi();
    Application->CreateForm(form);
    form->SetBounds(0, 0, 900, 760);
    ed = new TLintrova(form);
    ed->SetBounds(0, 0, 880, 720);
    ed->SetParent(form);
    ed->setwWidth(500);
    ed->setwHeight(400);
    ed->SetScale(250);  // 10 pixels a millimetre: a pixel a unit
    form->Show();
    Application->ProcessMessages();
  }
  void TearDown() override { FinalizeVclUi(); }

  HWND W() { return ed->ScrollBox()->Handle(); }
  // The pixel of a drawing point in the scroll box's client coordinates.
  LPARAM At(const TPoint& u) {
    int x = u.X, y = u.Y;
    ed->ConvertXY(x, y);
    int bx = x, by = y;
    ed->DeConvertXY(bx, by);
    EXPECT_EQ(TPoint(bx, by), u) << "not a pixel of its own";
    return MAKELPARAM(x + ed->Surface()->Left(), y + ed->Surface()->Top());
  }
  void Move(const TPoint& u, WPARAM keys = 0) {
    SendMessageA(W(), WM_MOUSEMOVE, keys, At(u));
  }
  void Down(const TPoint& u, WPARAM keys = 0) {
    SendMessageA(W(), WM_LBUTTONDOWN, MK_LBUTTON | keys, At(u));
  }
  void Up(const TPoint& u, WPARAM keys = 0) {
    SendMessageA(W(), WM_LBUTTONUP, keys, At(u));
  }
  void Click(const TPoint& u, WPARAM keys = 0) {
    Move(u, keys);
    Down(u, keys);
    Up(u, keys);
  }
  void RightClick(const TPoint& u) {
    Move(u);
    SendMessageA(W(), WM_RBUTTONDOWN, MK_RBUTTON, At(u));
    SendMessageA(W(), WM_RBUTTONUP, 0, At(u));
  }
  // Press, move in steps while the button is held, release.
  void Drag(const TPoint& from, const TPoint& to) {
    Move(from);
    Down(from);
    TPoint mid((from.X + to.X) / 2, (from.Y + to.Y) / 2);
    Move(mid, MK_LBUTTON);
    Move(to, MK_LBUTTON);
    Move(to, MK_LBUTTON);
    Up(to);
  }
  std::vector<TBlockObj*>& Blocks() { return ed->Layers()[0]->Blocks; }
  // The surface as it paints now, in a fresh white bitmap.
  void Paint(TBitmap& bmp) {
    TPaintBoxExt* s = ed->Surface();
    bmp.SetSize(s->Width(), s->Height());
    s->PaintTo(bmp.Canvas()->Handle());
    GdiFlush();
  }
  // Some pixel of the row between two drawing x values shows the rubber
  // band's colour over white (green in exclusive-or, off the grid lines).
  bool BandOnRow(TBitmap& bmp, int x1, int x2, int y) {
    for (int x = x1; x <= x2; ++x) {
      int px = x, py = y;
      ed->ConvertXY(px, py);
      if ((bmp.Bits()[py * bmp.Width() + px] & 0xFFFFFF) == 0xFF00FF)
        return true;
    }
    return false;
  }

  TForm* form = nullptr;
  TLintrova* ed = nullptr;
};

TEST_F(EditorUseTest, EachDrawingToolMakesItsFigureFromItsClicks) {
  for (const ToolCase& c : DrawingToolCases()) {
    SCOPED_TRACE(c.name);
    ed->Clear(0);
    ed->setToolIdx(c.tool);
    for (const TPoint& p : c.clicks) Click(p);
    if (c.rightEnds) {
      EXPECT_EQ(ed->TraceState(), tsPolyLine);
      EXPECT_EQ(ed->TraceFigure()->PointCount,
                static_cast<int>(c.clicks.size()) + 1);
      RightClick(c.clicks.back());
    }
    EXPECT_EQ(ed->TraceState(), tsNone);
    EXPECT_EQ(ed->ClickCount(), 0);
    EXPECT_FALSE(ed->TraceShown());
    ASSERT_EQ(Blocks().size(), 1u);
    ExpectFigureOf(c, Blocks()[0]->Figures.at(0));
  }
}

TEST_F(EditorUseTest, TheRubberBandFollowsThePointerAndSurvivesARepaint) {
  ed->setToolIdx(toLine);
  Click(TPoint(50, 110));
  EXPECT_EQ(ed->TraceState(), tsLine);
  EXPECT_EQ(ed->ClickCount(), 1);
  Move(TPoint(250, 110));
  ASSERT_NE(ed->TraceFigure(), nullptr);
  EXPECT_STREQ(ed->TraceFigure()->ClassName(), "TLine");
  EXPECT_EQ(ed->TraceFigure()->Width, 1);
  EXPECT_EQ(ed->TraceFigure()->Style, psDash);
  EXPECT_EQ(ed->TraceFigure()->Color, 0x00FF00);
  EXPECT_EQ(PointsOf(ed->TraceFigure()), (Points{{50, 110}, {250, 110}}));
  EXPECT_EQ(ed->XReadout()->Caption(), " x: 250");
  EXPECT_EQ(ed->YReadout()->Caption(), " y: 110");
  // The read-outs are left-justified and repaint with their new text.
  EXPECT_EQ(ed->XReadout()->Alignment(), taLeftJustify);
  EXPECT_TRUE(GetUpdateRect(ed->XReadout()->Handle(), nullptr, FALSE));
  TBitmap bmp;
  Paint(bmp);  // a repaint puts the band back over the page
  EXPECT_TRUE(ed->TraceShown());
  EXPECT_TRUE(BandOnRow(bmp, 60, 240, 110));
  Click(TPoint(250, 110));
  EXPECT_EQ(ed->TraceFigure(), nullptr);
  TBitmap after;
  Paint(after);
  EXPECT_FALSE(BandOnRow(after, 60, 240, 110));

  // The rectangle's band keeps its first corner.
  ed->setToolIdx(toRect);
  Click(TPoint(100, 100));
  Move(TPoint(200, 50));
  EXPECT_EQ(PointsOf(ed->TraceFigure()),
            (Points{{100, 100}, {200, 100}, {200, 50}, {100, 50}}));
}

TEST_F(EditorUseTest, ClicksThatDoNotMoveCreateNothingAndTheToolStaysReady) {
  ed->setToolIdx(toLine);
  Click(TPoint(100, 100));
  Click(TPoint(100, 100));
  EXPECT_TRUE(Blocks().empty());
  EXPECT_EQ(ed->TraceState(), tsNone);
  EXPECT_EQ(ed->ClickCount(), 0);
  Click(TPoint(100, 100));
  Click(TPoint(200, 150));
  ASSERT_EQ(Blocks().size(), 1u);
  EXPECT_EQ(PointsOf(Blocks()[0]->Figures[0]),
            (Points{{100, 100}, {200, 150}}));
  // One click and a right click hold one point: no polygon, no polyline.
  for (TLVTool t : {toPolygon, toPolyLine}) {
    ed->Clear(0);
    ed->setToolIdx(t);
    Click(TPoint(100, 100));
    RightClick(TPoint(150, 150));
    EXPECT_TRUE(Blocks().empty()) << t;
    EXPECT_EQ(ed->TraceState(), tsNone) << t;
  }
}

TEST_F(EditorUseTest, APolylineTakesAt255PointsAndTheNextClickEndsIt) {
  ed->setToolIdx(toPolyLine);
  for (int i = 0; i < 256; ++i) Click(TPoint(10 + i, 10 + (i % 2) * 50));
  EXPECT_EQ(ed->TraceState(), tsNone);
  ASSERT_EQ(Blocks().size(), 1u);
  TFigure* f = Blocks()[0]->Figures[0];
  EXPECT_EQ(f->PointCount, 255);
  EXPECT_EQ(f->LayerPoint(255), TPoint(264, 10));
}

TEST_F(EditorUseTest, TransformToolsActOnTheSelection) {
  struct {
    const char* name;
    TLVTool tool;
    Points clicks;
    int blocks;
    Points first;  // the first block's line
    Points last;   // the last block's line
    WPARAM keys = 0;
  } cases[] = {
      // Centre (0, 0), then (100, 0), then (0, 100): 900 - 1800 = -900,
      // a quarter turn counter-clockwise.
      {"rotate",
       toRotate,
       {{0, 0}, {100, 0}, {0, 100}},
       1,
       {{0, 100}, {0, 200}},
       {{0, 100}, {0, 200}}},
      {"move",
       toMove,
       {{100, 100}, {150, 120}},
       1,
       {{150, 20}, {250, 20}},
       {{150, 20}, {250, 20}}},
      {"duplicate",
       toDuplicate,
       {{100, 100}, {150, 120}},
       2,
       {{100, 0}, {200, 0}},
       {{150, 20}, {250, 20}}},
      {"mirror",
       toMirror,
       {{0, 50}, {300, 50}},
       1,
       {{100, 100}, {200, 100}},
       {{100, 100}, {200, 100}}},
      // One column, four rows: three copies up the traced y offset.
      {"array",
       toArrayRect,
       {{100, 100}, {100, 160}},
       4,
       {{100, 0}, {200, 0}},
       {{100, 180}, {200, 180}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ed->Clear(0);
    ed->setToolIdx(toSelect);
    ed->Line(0, 100, 0, 200, 0, 1, 0, 0, 0);
    ed->ArrayColumns = 1;
    ed->ArrayRows = 4;
    ed->setToolIdx(c.tool);
    for (const TPoint& p : c.clicks) Click(p, c.keys);
    EXPECT_EQ(ed->TraceState(), tsNone);
    ASSERT_EQ(static_cast<int>(Blocks().size()), c.blocks);
    EXPECT_EQ(PointsOf(Blocks().front()->Figures[0]), c.first);
    EXPECT_EQ(PointsOf(Blocks().back()->Figures[0]), c.last);
  }
}

TEST_F(EditorUseTest, TheRectangularArrayCopiesAtMultiplesOfTheTracedOffset) {
  ed->Line(0, 100, 0, 200, 0, 1, 0, 0, 0);
  ed->ArrayColumns = 1;
  ed->ArrayRows = 4;
  ed->setToolIdx(toArrayRect);
  Click(TPoint(100, 100));
  Move(TPoint(130, 160));
  // One column: the band's end keeps its x and follows y only.
  EXPECT_EQ(ed->TraceFigure()->GetActual(2), TPoint(100, 160));
  Click(TPoint(130, 160));  // the last click with one column
  EXPECT_EQ(ed->TraceState(), tsNone);
  ASSERT_EQ(Blocks().size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Blocks()[i]->BlockX, 100);
    EXPECT_EQ(Blocks()[i]->BlockY, 60 * i);
  }
  // Two by two takes a third click: x from the second, y from the third.
  ed->Clear(0);
  ed->Line(0, 100, 0, 200, 0, 1, 0, 0, 0);
  ed->ArrayColumns = 2;
  ed->ArrayRows = 2;
  Click(TPoint(100, 100));
  Click(TPoint(400, 100));
  EXPECT_EQ(ed->ClickCount(), 2);
  Click(TPoint(100, 150));
  ASSERT_EQ(Blocks().size(), 4u);
  EXPECT_EQ(TPoint(Blocks()[3]->BlockX, Blocks()[3]->BlockY), TPoint(400, 50));
}

TEST_F(EditorUseTest, ACancelledDragLeavesTheSelectionAndTakesTheBandAway) {
  ed->Line(0, 100, 100, 200, 100, 1, 0, 0, 0);
  Move(TPoint(150, 100));
  Down(TPoint(150, 100));
  Move(TPoint(170, 120), MK_LBUTTON);
  Move(TPoint(190, 140), MK_LBUTTON);
  ASSERT_TRUE(ed->Surface()->Dragging());
  SendMessageA(W(), WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON,
               At(TPoint(190, 140)));
  EXPECT_FALSE(ed->Surface()->Dragging());
  EXPECT_EQ(ed->TraceFigure(), nullptr);
  EXPECT_FALSE(ed->TraceShown());
  EXPECT_EQ(PointsOf(Blocks()[0]->Figures[0]),
            (Points{{100, 100}, {200, 100}}));
}

TEST_F(EditorUseTest, TheScaleToolScalesByTenPercentStepsOfTheTrace) {
  ed->Line(0, 100, 100, 200, 100, 1, 0, 0, 0);
  ed->setToolIdx(toScale);
  Click(TPoint(100, 100));
  EXPECT_EQ(ed->TraceState(), tsRect);
  Move(TPoint(115, 100));  // more than 10 to the right: +10 %
  Move(TPoint(130, 100));  // again: +20 %
  Click(TPoint(130, 100));
  EXPECT_EQ(PointsOf(Blocks()[0]->Figures[0]),
            (Points{{100, 100}, {220, 100}}));
}

TEST_F(EditorUseTest, AreaSelectionAndZoomTraceARectangleFromThePress) {
  ed->Line(0, 100, 100, 200, 100, 1, 0, 0, 0);
  ed->Line(0, 300, 300, 400, 300, 1, 0, 0, 0);
  ed->DeselectAll(0);
  Move(TPoint(50, 50));
  Down(TPoint(50, 50));
  EXPECT_EQ(ed->TraceState(), tsRect);
  EXPECT_EQ(ed->ClickCount(), 1);
  Move(TPoint(250, 150), MK_LBUTTON);
  EXPECT_EQ(PointsOf(ed->TraceFigure(), 3),
            (Points{{50, 50}, {250, 50}, {250, 150}}));
  Up(TPoint(250, 150));
  EXPECT_EQ(ed->TraceState(), tsNone);
  EXPECT_TRUE(Blocks()[0]->Selected);
  EXPECT_FALSE(Blocks()[1]->Selected);

  ed->setToolIdx(toZoom);
  EXPECT_EQ(ed->Surface()->Cursor(), crZoom);
  Move(TPoint(100, 100));
  Down(TPoint(100, 100));
  Move(TPoint(200, 200), MK_LBUTTON);
  Up(TPoint(200, 200));
  EXPECT_EQ(ed->TraceState(), tsNone);
  EXPECT_GT(ed->Scale(), 250);  // a 10 mm square fills the view
}

TEST_F(EditorUseTest, APressOnABlockSelectsItAndAMoveDragsTheSelection) {
  ed->Line(0, 100, 100, 200, 100, 1, 0, 0, 0);
  ed->Line(0, 100, 300, 200, 300, 1, 0, 0, 0);
  ed->DeselectAll(0);
  // A press without a move only selects.
  Click(TPoint(150, 100));
  EXPECT_TRUE(Blocks()[0]->Selected);
  EXPECT_FALSE(Blocks()[1]->Selected);
  EXPECT_FALSE(ed->Surface()->Dragging());
  EXPECT_EQ(ed->TraceState(), tsNone);
  EXPECT_EQ(PointsOf(Blocks()[0]->Figures[0]),
            (Points{{100, 100}, {200, 100}}));
  // Shift adds the second block; a press on a selected block and a move
  // drag the whole selection.
  Click(TPoint(150, 300), MK_SHIFT);
  ASSERT_TRUE(Blocks()[1]->Selected);
  Move(TPoint(150, 100));
  Down(TPoint(150, 100));
  Move(TPoint(160, 110), MK_LBUTTON);
  EXPECT_TRUE(ed->Surface()->Dragging());
  ASSERT_NE(ed->TraceFigure(), nullptr);  // over the selection rectangle
  EXPECT_EQ(PointsOf(ed->TraceFigure(), 3),
            (Points{{100, 300}, {200, 300}, {200, 100}}));
  Move(TPoint(180, 140), MK_LBUTTON);
  EXPECT_EQ(GetCursor(), Screen->Cursors(crDrag));
  EXPECT_EQ(PointsOf(ed->TraceFigure(), 3),
            (Points{{130, 340}, {230, 340}, {230, 140}}));
  Up(TPoint(180, 140));
  EXPECT_FALSE(ed->Surface()->Dragging());
  EXPECT_EQ(ed->TraceFigure(), nullptr);
  EXPECT_EQ(PointsOf(Blocks()[0]->Figures[0]),
            (Points{{130, 140}, {230, 140}}));
  EXPECT_EQ(PointsOf(Blocks()[1]->Figures[0]),
            (Points{{130, 340}, {230, 340}}));
  ed->UnDo();  // the move took the undo copy
  EXPECT_EQ(PointsOf(ed->Layers()[0]->Blocks[0]->Figures[0]),
            (Points{{100, 100}, {200, 100}}));
}

TEST_F(EditorUseTest, DraggingAHandleChangesThatPointEvenAfterARepaint) {
  ed->Line(0, 100, 100, 200, 100, 1, 0, 0, 0);
  Move(TPoint(200, 100));
  Down(TPoint(200, 100));
  EXPECT_EQ(ed->Surface()->DragCursor(), crDrag);
  Move(TPoint(220, 130), MK_LBUTTON);
  ASSERT_TRUE(ed->Surface()->Dragging());
  // The layer's handles are made again by every paint.
  ed->Surface()->Invalidate();
  ed->ScrollBox()->Update();
  Move(TPoint(250, 150), MK_LBUTTON);
  EXPECT_EQ(PointsOf(ed->TraceFigure()), (Points{{100, 100}, {250, 150}}));
  Up(TPoint(250, 150));
  EXPECT_EQ(PointsOf(Blocks()[0]->Figures[0]),
            (Points{{100, 100}, {250, 150}}));
}

TEST_F(EditorUseTest, HandlesOfRectanglesCirclesAndGroupsReshapeThem) {
  // A rectangle's corner 3 (bottom-right) dragged: corners 2 and 4 follow.
  ed->Rectangle(0, 100, 300, 200, 200, 1, 0, 0, 1, 0);
  Drag(TPoint(200, 200), TPoint(250, 150));
  EXPECT_EQ(PointsOf(Blocks()[0]->Figures[0]),
            (Points{{100, 300}, {250, 300}, {250, 150}, {100, 150}}));
  // Its edge 4 (corner 4 to 1, the left edge) moves parallel.
  Drag(TPoint(100, 225), TPoint(50, 200));
  EXPECT_EQ(PointsOf(Blocks()[0]->Figures[0]),
            (Points{{50, 300}, {250, 300}, {250, 150}, {50, 150}}));

  // Turned a quarter clockwise about corner 4, corner 3 lies at (100, 100);
  // dragged to (50, 100) it keeps corners 1 and 2 and takes corner 4 along.
  ed->Clear(0);
  ed->Rectangle(0, 100, 300, 200, 200, 1, 0, 0, 1, 0);
  ed->RotateSelection(0, 900, TPoint(100, 200));
  ASSERT_EQ(PointsOf(Blocks()[0]->Figures[0]),
            (Points{{200, 200}, {200, 100}, {100, 100}, {100, 200}}));
  Drag(TPoint(100, 100), TPoint(50, 100));
  EXPECT_EQ(PointsOf(Blocks()[0]->Figures[0]),
            (Points{{200, 200}, {200, 100}, {50, 100}, {50, 200}}));

  ed->Clear(0);
  ed->Circle(0, 200, 200, 50, 1, 0, 0, 1, 0);
  Drag(TPoint(250, 200), TPoint(260, 280));
  auto* c = dynamic_cast<TCircle*>(Blocks()[0]->Figures[0]);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Radius, 100);

  // A group of two vertical lines on one x: its width is 0, so a corner
  // handle scales it along y only (100 % along x, no division by 0).
  ed->Clear(0);
  ed->Line(0, 100, 100, 100, 200, 1, 0, 0, 0);
  ed->Line(0, 100, 250, 100, 300, 1, 0, 0, 0);
  ed->SelectAll(0);
  ed->GroupSelection();
  ASSERT_EQ(Blocks().size(), 1u);
  ASSERT_EQ(Blocks()[0]->Figures.size(), 2u);
  // Handle 5 is the bottom-right corner (100, 100); down to y 0 makes the
  // height 300 of 200: 150 % about the top (y 300).
  Drag(TPoint(100, 100), TPoint(140, 0));
  EXPECT_EQ(PointsOf(Blocks()[0]->Figures[0]), (Points{{100, 0}, {100, 150}}));
  EXPECT_EQ(PointsOf(Blocks()[0]->Figures[1]),
            (Points{{100, 225}, {100, 300}}));
}

TEST_F(EditorUseTest, HandlesOfPointFiguresArcsAndTextsFollowTheirRules) {
  struct {
    const char* name;
    std::function<void()> make;
    // From the drawn figure: where the handle is, and where it goes.
    std::function<TPoint(TFigure*)> from;
    TPoint to;
    std::function<void(TFigure*)> check;
  } cases[] = {
      {"polygon point",
       [&] {
         TPoint p[] = {{50, 50}, {150, 50}, {100, 150}};
         ed->Polygon(0, p, 3, 1, 0, 0, 1, 0);
       },
       [](TFigure*) { return TPoint(150, 50); }, TPoint(200, 60),
       [](TFigure* f) {
         EXPECT_EQ(PointsOf(f), (Points{{50, 50}, {200, 60}, {100, 150}}));
       }},
      {"bezier control",
       [&] { ed->Bezier(0, 50, 50, 100, 150, 300, 150, 350, 50, 1, 0, 0); },
       [](TFigure*) { return TPoint(100, 150); }, TPoint(120, 200),
       [](TFigure* f) { EXPECT_EQ(f->LayerPoint(2), TPoint(120, 200)); }},
      // An arc's end is put back onto its circle along its direction.
      {"arc end",
       [&] { ed->Arc(0, 200, 200, 100, 300, 200, 200, 300, 1, 0, 0, 1, 0, 0); },
       [](TFigure*) { return TPoint(300, 200); }, TPoint(230, 240),
       [](TFigure* f) { EXPECT_EQ(f->LayerPoint(2), TPoint(260, 280)); }},
      {"elliptic arc start",
       [&] {
         ed->Layers()[0]->EllipticArc(250, 200, 100, 50, 0, 0, 900, 1, 0, 0, 1,
                                      0, 0);
       },
       [](TFigure* f) { return f->LayerPoint(2); }, TPoint(250, 300),
       [](TFigure* f) {
         auto* e = dynamic_cast<TElpArc*>(f);
         ASSERT_NE(e, nullptr);
         EXPECT_EQ(e->StartAngle, 900);
         EXPECT_EQ(e->DrawAngle, 900);
       }},
      {"elliptic arc end",
       [&] {
         ed->Layers()[0]->EllipticArc(250, 200, 100, 50, 0, 900, 900, 1, 0, 0,
                                      1, 0, 0);
       },
       [](TFigure* f) { return f->LayerPoint(3); }, TPoint(250, 100),
       [](TFigure* f) {
         auto* e = dynamic_cast<TElpArc*>(f);
         ASSERT_NE(e, nullptr);
         EXPECT_EQ(e->StartAngle, 900);
         EXPECT_EQ(e->DrawAngle, 1800);  // 2700 less the start
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ed->Clear(0);
    c.make();
    ed->Refresh();  // drawn: arcs know their end points
    TFigure* f = Blocks().at(0)->Figures.at(0);
    Drag(c.from(f), c.to);
    EXPECT_EQ(ed->TraceFigure(), nullptr);
    c.check(Blocks().at(0)->Figures.at(0));
  }
}

TEST_F(EditorUseTest, ATextCornerScalesTheTextAboutTheOppositeCorner) {
  TFont font;
  font.SetName("Arial");
  font.SetSize(12);
  ed->TextOut(0, 100, 300, 0, "Hello", font);
  ed->Refresh();
  auto* t = dynamic_cast<TText*>(Blocks()[0]->Figures[0]);
  ASSERT_NE(t, nullptr);
  const TPoint c1 = t->LayerPoint(1), c3 = t->LayerPoint(3);
  const int w = c3.X - c1.X, h = c1.Y - c3.Y;
  ASSERT_GT(w, 10);
  ASSERT_GT(h, 10);
  const int height = t->FontHeight;
  Drag(c3, TPoint(c1.X + 2 * w, c1.Y - 2 * h));  // handle 5: 200 %, 200 %
  EXPECT_EQ(t->LayerPoint(1), c1);
  EXPECT_EQ(t->FontHeight, Round(height * 2.0L));
}

TEST_F(EditorUseTest, AHandleOfATextNotYetDrawnKeepsItsSize) {
  TFont font;
  ed->TextOut(0, 100, 100, 0, "Hi", font);
  auto* t = dynamic_cast<TText*>(Blocks()[0]->Figures[0]);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->LayerPoint(1), t->LayerPoint(3));  // no extent yet
  const int h = t->FontHeight, w = t->FontWidth;
  Drag(TPoint(100, 100), TPoint(150, 50));
  EXPECT_EQ(t->FontHeight, h);
  EXPECT_EQ(t->FontWidth, w);
}

TEST_F(EditorUseTest, ChangingTheToolEndsTheActionUnderWay) {
  ed->setToolIdx(toPolygon);
  Click(TPoint(50, 50));
  Click(TPoint(150, 50));
  Click(TPoint(150, 150));
  ASSERT_EQ(ed->ClickCount(), 3);
  ed->setToolIdx(toCircle);
  EXPECT_EQ(ed->ClickCount(), 0);
  EXPECT_EQ(ed->TraceState(), tsNone);
  EXPECT_EQ(ed->TraceFigure(), nullptr);
  EXPECT_EQ(ed->Surface()->Cursor(), crCross);
  // The circle starts afresh at the next click.
  Click(TPoint(200, 200));
  EXPECT_EQ(ed->TraceState(), tsCircle);
  Click(TPoint(200, 230));
  ASSERT_EQ(Blocks().size(), 1u);
  EXPECT_STREQ(Blocks()[0]->Figures[0]->ClassName(), "TCircle");
  ed->setToolIdx(toSelect);
  EXPECT_EQ(ed->Surface()->Cursor(), crDefault);
}

TEST_F(EditorUseTest, ABlockBoxDroppedOnTheSurfaceInsertsItsFile) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  const std::string file = std::string(dir) + "editor_drop_" +
                           std::to_string(GetCurrentProcessId()) + ".lvb";
  ed->Line(0, 0, 0, 50, 0, 1, 0, 0, 0);
  ed->MakeSelectionBlock(0, file);
  ed->Clear(0);

  // The box sits on the form left of the editor.
  ed->SetBounds(50, 0, 830, 720);
  Application->ProcessMessages();
  auto* box = new TPaintBox(form);
  box->SetName("BlockBox");
  box->SetBounds(0, 0, 40, 40);
  box->SetDragMode(dmAutomatic);
  box->SetParent(form);
  auto dropBox = [&](const std::string& hint, const TPoint& at) {
    box->SetHint(hint);
    HWND f = form->Handle();
    SendMessageA(f, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    int x = at.X, y = at.Y;
    ed->ConvertXY(x, y);
    TPoint s = ed->Surface()->ClientToScreen(TPoint(x, y));
    TPoint q = form->ScreenToClient(s);
    SendMessageA(f, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(q.X, q.Y));
    SendMessageA(f, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(q.X, q.Y));
    SendMessageA(f, WM_LBUTTONUP, 0, MAKELPARAM(q.X, q.Y));
  };
  dropBox("", TPoint(200, 200));
  dropBox(file + ".missing", TPoint(200, 200));
  EXPECT_TRUE(Blocks().empty());
  dropBox(file, TPoint(200, 150));
  ASSERT_EQ(Blocks().size(), 1u);
  EXPECT_EQ(TPoint(Blocks()[0]->BlockX, Blocks()[0]->BlockY), TPoint(200, 150));
  std::remove(file.c_str());
}

// A file beside the test's temporary files, removed with the object.
struct TempFile {
  explicit TempFile(const std::string& ext) {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    static int serial = 0;
    Path = std::string(dir) + "editor_" +
           std::to_string(GetCurrentProcessId()) + "_" +
           std::to_string(++serial) + ext;
  }
  ~TempFile() { std::remove(Path.c_str()); }
  std::string Path;
};

// A 2 x 2 24-bit bitmap file.
void WriteBitmap(const std::string& path) {
  const unsigned char bytes[] = {
      'B', 'M', 70,  0, 0,   0,                    // file size 70
      0,   0,   0,   0, 54,  0, 0, 0,              // reserved, pixels at 54
      40,  0,   0,   0, 2,   0, 0, 0, 2, 0, 0, 0,  // header size, width, height
      1,   0,   24,  0, 0,   0, 0, 0,  // planes, 24 bits, no compression
      16,  0,   0,   0, 0,   0, 0, 0, 0, 0, 0, 0,  // pixel bytes, resolution
      0,   0,   0,   0, 0,   0, 0, 0,              // palette sizes
      0,   0,   255, 0, 255, 0, 0, 0,  // bottom row: red, green, padding
      255, 0,   0,   0, 0,   0, 0, 0,  // top row: blue, black, padding
  };
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes, 1, sizeof bytes, f);
  std::fclose(f);
}

TEST_F(EditorUseTest, TheInsertToolsAskForAFileAndInsertItAtTheClick) {
  TempFile block(".lvb"), bmp(".bmp"), emf(".emf");
  ed->Line(0, 0, 0, 50, 0, 1, 0, 0, 0);
  ed->MakeSelectionBlock(0, block.Path);
  ed->Clear(0);
  WriteBitmap(bmp.Path);
  HDC dc = CreateEnhMetaFileA(nullptr, emf.Path.c_str(), nullptr, nullptr);
  ::Rectangle(dc, 0, 0, 40, 20);
  DeleteEnhMetaFile(CloseEnhMetaFile(dc));
  ed->SetBlockDir("C:\\blocks\\");

  struct {
    TLVTool tool;
    TOpenDialog* dialog;
    const std::string* file;  // null: the dialog is cancelled
    const char* figure;       // of the inserted block, null for none
  } cases[] = {
      {toInsertBlock, ed->BlockOpenDialog(), &block.Path, "TLine"},
      {toInsertBlock, ed->BlockOpenDialog(), nullptr, nullptr},
      {toInsertBitmap, ed->PictureOpenDialog(), &bmp.Path, "TBMPObject"},
      {toInsertBitmap, ed->PictureOpenDialog(), &emf.Path, nullptr},
      {toInsertBitmap, ed->PictureOpenDialog(), nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file ? *c.file : "cancelled");
    ed->Clear(0);
    ed->setToolIdx(c.tool);
    int shown = 0;
    c.dialog->OnShow = TNotifyEvent::FromFunction([&](TObject*) {
      ++shown;
      if (c.file)
        ui_test::ConfirmFileDialog(c.dialog->DialogHandle(), *c.file);
      else
        ui_test::CancelFileDialog(c.dialog->DialogHandle());
    });
    Click(TPoint(200, 150));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(ed->ClickCount(), 0);
    if (!c.file) {
      EXPECT_TRUE(Blocks().empty());
      continue;
    }
    ASSERT_EQ(Blocks().size(), 1u);
    TBlockObj* b = Blocks()[0];
    if (c.figure) {
      EXPECT_STREQ(b->Figures.at(0)->ClassName(), c.figure);
      EXPECT_EQ(TPoint(b->BlockX, b->BlockY), TPoint(200, 150));
    } else {
      EXPECT_FALSE(b->Figures.empty());  // the metafile's records
    }
  }
  EXPECT_EQ(ed->BlockOpenDialog()->InitialDir(), "C:\\blocks\\");
  EXPECT_EQ(ed->BlockOpenDialog()->Filter(), "Lintrova Blocks (*.lvb)|*.LVB");
  EXPECT_EQ(ed->PictureOpenDialog()->Filter(),
            "Picture Files (*.bmp;*.emf;*.wmf)|*.bmp;*.emf;*.wmf");
}

// Answers the next input box: the text typed and OK, or Escape (null).
struct TextAnswer {
  explicit TextAnswer(const char* Typed)
      : Answer([this, Typed](HWND w) {
          Caption = ui_test::WindowText(w);
          All = ui_test::AllText(w);
          HWND edit = ui_test::FindChild(w, "TEdit");
          ASSERT_NE(edit, nullptr);
          Shown = ui_test::WindowText(edit);
          if (Typed) {
            ui_test::TypeText(edit, Typed);
            ui_test::PressButton(w, "OK");
          } else {
            PostMessageA(edit, WM_KEYDOWN, VK_ESCAPE, 1);
          }
        }) {}
  std::string Caption, All, Shown;
  ui_test::AnswerNextWindow Answer;
};

TEST_F(EditorUseTest, TheTextToolAsksForTheTextAtTheClick) {
  ed->setToolIdx(toText);
  {
    TextAnswer a(nullptr);  // Escape: nothing is written, the action ends
    Click(TPoint(100, 200));
    ASSERT_TRUE(a.Answer.Answered());
    EXPECT_EQ(a.Caption, "Text Tool");
    EXPECT_NE(a.All.find("Enter Text"), std::string::npos);
    EXPECT_EQ(a.Shown, "");
  }
  EXPECT_TRUE(Blocks().empty());
  EXPECT_EQ(ed->ClickCount(), 0);
  EXPECT_EQ(ed->TraceState(), tsNone);
  {
    TextAnswer a("Hello");
    Click(TPoint(100, 200));
    ASSERT_TRUE(a.Answer.Answered());
  }
  ASSERT_EQ(Blocks().size(), 1u);
  auto* t = dynamic_cast<TText*>(Blocks()[0]->Figures[0]);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Text, "Hello");
  EXPECT_EQ(t->LayerPoint(1), TPoint(100, 200));
  EXPECT_EQ(t->Font->Name(), ed->Font()->Name());
}

TEST_F(EditorUseTest, ADoubleClickOnASelectedTextAsksForItsNewText) {
  TFont font;
  font.SetName("Arial");
  font.SetSize(12);
  ed->TextOut(0, 100, 300, 0, "Old", font);
  ed->Refresh();  // drawn: the text has its box
  auto* t = dynamic_cast<TText*>(Blocks()[0]->Figures[0]);
  ASSERT_NE(t, nullptr);
  const TPoint in((t->LayerPoint(1).X + t->LayerPoint(3).X) / 2,
                  (t->LayerPoint(1).Y + t->LayerPoint(3).Y) / 2);
  ASSERT_TRUE(t->isPointIn(in.X, in.Y));
  auto doubleClick = [&] {
    Move(in);
    Down(in);
    Up(in);
    SendMessageA(W(), WM_LBUTTONDBLCLK, MK_LBUTTON, At(in));
    // The press of the double click starts no area selection.
    EXPECT_EQ(ed->TraceState(), tsNone);
    EXPECT_EQ(ed->ClickCount(), 0);
    Up(in);
  };
  {
    TextAnswer a("New");
    doubleClick();
    ASSERT_TRUE(a.Answer.Answered());
    EXPECT_EQ(a.Caption, "Text Tool");
    EXPECT_NE(a.All.find("Enter New Text"), std::string::npos);
    EXPECT_EQ(a.Shown, "Old");
  }
  EXPECT_EQ(t->Text, "New");
  {
    TextAnswer a(nullptr);
    doubleClick();
    ASSERT_TRUE(a.Answer.Answered());
  }
  EXPECT_EQ(t->Text, "New");
  EXPECT_EQ(Blocks().size(), 1u);
  // Off the text a double click asks nothing: the next input box is not
  // shown, so its answer stays unused.
  TextAnswer unused("never");
  Move(TPoint(400, 50));
  Down(TPoint(400, 50));
  Up(TPoint(400, 50));
  SendMessageA(W(), WM_LBUTTONDBLCLK, MK_LBUTTON, At(TPoint(400, 50)));
  Up(TPoint(400, 50));
  EXPECT_FALSE(unused.Answer.Answered());
}

}  // namespace
