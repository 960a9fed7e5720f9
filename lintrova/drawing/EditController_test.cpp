// The editor's mouse work without a window: the controller over a test
// document on the recording surface, a window that records what it is asked
// to do, and the clicks of each tool given in drawing units.
#include "lintrova/drawing/EditController.h"

#include "lintrova/drawing/EditAction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lintrova/drawing/DrawingDocTestSupport.h"
#include "lintrova/drawing/EditorToolCases.h"
#include "lintrova/drawing/Figures.h"
#include "lintrova/drawing/TBlockObj.h"
#include "lintrova/drawing/TLayer.h"

namespace {

using Points = std::vector<TPoint>;

struct FakeWindow final : TEditorWindow {
  TLVTool tool = toSelect;
  int columns = 0;
  int rows = 0;
  TPoint pointer;
  int arms = 0, begins = 0, cancels = 0;
  std::vector<std::string> prompts;
  bool answers = true;
  std::string answer = "typed";
  std::vector<TRect> zooms;
  Points blockDialogs, pictureDialogs;

  TLVTool EditTool() const override { return tool; }
  int& ArrayColumnCount() override { return columns; }
  int& ArrayRowCount() override { return rows; }
  void ShowPointer(int X, int Y) override { pointer = TPoint(X, Y); }
  void ArmSurfaceDrag() override { ++arms; }
  void BeginSurfaceDrag() override { ++begins; }
  void CancelSurfaceDrag() override { ++cancels; }
  bool AskText(const std::string& Prompt, std::string& Text) override {
    prompts.push_back(Prompt);
    if (answers) Text = answer;
    return answers;
  }
  void InsertBlockDialog(int X, int Y) override {
    blockDialogs.emplace_back(X, Y);
  }
  void InsertPictureDialog(int X, int Y) override {
    pictureDialogs.emplace_back(X, Y);
  }
  void ZoomToArea(const TRect& R) override { zooms.push_back(R); }
};

// A repaint, as the window's: a fresh page, the drawing, then the rubber
// band put back on.
struct TPaintedDoc : TTestDoc {
  TEditController* Editor = nullptr;
  void DocRefresh() override {
    Surface->Ops.clear();
    TTestDoc::DocRefresh();
    if (Editor) Editor->Repainted();
  }
};

class EditControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { doc.Editor = ed.get(); }
  void TearDown() override { doc.Editor = nullptr; }
  // As the window's tool setter: the action under way ends.
  void Use(TLVTool t) {
    window.tool = t;
    ed->ResetActions();
  }
  void Click(const TPoint& p, TEditButton b = ebLeft, bool shift = false) {
    ed->Action().Move(p.X, p.Y);
    ed->Action().Press(shift, p.X, p.Y);
    ed->Action().Release(b, shift, p.X, p.Y);
  }
  std::vector<TBlockObj*>& Blocks() { return doc.Layers[0]->Blocks; }
  // Rubber bands are the only shapes drawn in exclusive-or (text takes no
  // pen), and a second drawing of a shape erases the first: the page shows
  // no band when every such shape since the last repaint was drawn an even
  // number of times.
  bool BandOnSurface() const {
    std::map<std::string, int> times;
    for (const TSurfaceOp& o : doc.Surface->Ops) {
      if (o.PenMode != pmXor || o.Name == "TextOut") continue;
      std::string key = o.Name;
      for (const TPoint& p : o.Points) {
        key += ' ';
        key += std::to_string(p.X);
        key += ',';
        key += std::to_string(p.Y);
      }
      ++times[key];
    }
    return std::any_of(times.begin(), times.end(),
                       [](const auto& t) { return t.second % 2 == 1; });
  }
  void ExpectBandParity() const {
    EXPECT_EQ(BandOnSurface(), ed->TraceShown());
  }

  TPaintedDoc doc;
  FakeWindow window;
  TEditorState state;
  std::unique_ptr<TEditController> ed =
      std::make_unique<TEditController>(doc, window, state);
};

TEST_F(EditControllerTest, EachDrawingToolMakesItsFigureFromItsClicks) {
  for (const ToolCase& c : DrawingToolCases()) {
    SCOPED_TRACE(c.name);
    doc.Clear(0);
    Use(c.tool);
    for (const TPoint& p : c.clicks) Click(p);
    if (c.rightEnds) {
      EXPECT_EQ(ed->ClickCount(), static_cast<int>(c.clicks.size()));
      EXPECT_EQ(ed->TraceFigure()->PointCount,
                static_cast<int>(c.clicks.size()) + 1);
      Click(c.clicks.back(), ebRight);
    }
    EXPECT_EQ(ed->TraceFigure(), nullptr);
    EXPECT_EQ(ed->ClickCount(), 0);
    EXPECT_FALSE(ed->TraceShown());
    ExpectBandParity();
    ASSERT_EQ(Blocks().size(), 1u);
    ExpectFigureOf(c, Blocks()[0]->Figures.at(0));
  }
}

TEST_F(EditControllerTest, TheRubberBandFollowsThePointerAndSurvivesARepaint) {
  Use(toRect);
  Click(TPoint(100, 100));
  ed->Action().Move(200, 50);
  EXPECT_EQ(window.pointer, TPoint(200, 50));
  ASSERT_NE(ed->TraceFigure(), nullptr);
  EXPECT_EQ(ed->TraceFigure()->Color, 0x00FF00);
  EXPECT_EQ(ed->TraceFigure()->Style, psDash);
  EXPECT_EQ(PointsOf(ed->TraceFigure()),
            (Points{{100, 100}, {200, 100}, {200, 50}, {100, 50}}));
  ExpectBandParity();
  // A repaint wipes the band off the page; the controller draws it again.
  doc.Refresh();
  ExpectBandParity();
  // Changing the tool ends the action without a figure and takes the band.
  Use(toLine);
  EXPECT_EQ(ed->TraceFigure(), nullptr);
  EXPECT_EQ(ed->ClickCount(), 0);
  EXPECT_TRUE(Blocks().empty());
  ExpectBandParity();
  EXPECT_EQ(window.cancels, 2);  // one for each Use
}

TEST_F(EditControllerTest, ReleasesThatMakeNothing) {
  // Two clicks at one point draw no line; a point and a right click hold
  // one point, which makes no polygon or polyline.
  Use(toLine);
  Click(TPoint(100, 100));
  Click(TPoint(100, 100));
  EXPECT_TRUE(Blocks().empty());
  EXPECT_EQ(ed->ClickCount(), 0);
  for (TLVTool t : {toPolygon, toPolyLine}) {
    Use(t);
    Click(TPoint(100, 100));
    Click(TPoint(150, 150), ebRight);
    EXPECT_TRUE(Blocks().empty()) << t;
    EXPECT_EQ(ed->ClickCount(), 0) << t;
    EXPECT_EQ(ed->TraceFigure(), nullptr) << t;
  }
  // The middle button adds no point.
  Use(toPolyLine);
  Click(TPoint(10, 10));
  Click(TPoint(50, 10), ebMiddle);
  EXPECT_EQ(ed->ClickCount(), 1);
  EXPECT_EQ(ed->TraceFigure()->PointCount, 2);
  // Tools the editor does not trace ignore the release altogether.
  Use(toKnife);
  Click(TPoint(10, 10));
  EXPECT_EQ(ed->ClickCount(), 0);
  EXPECT_EQ(ed->TraceFigure(), nullptr);
}

TEST_F(EditControllerTest, APolylineTakesAt255PointsAndTheNextClickEndsIt) {
  Use(toPolyLine);
  for (int i = 0; i < 256; ++i) Click(TPoint(10 + i, 10 + (i % 2) * 50));
  EXPECT_EQ(ed->ClickCount(), 0);
  ASSERT_EQ(Blocks().size(), 1u);
  TFigure* f = Blocks()[0]->Figures[0];
  EXPECT_EQ(f->PointCount, 255);
  EXPECT_EQ(f->LayerPoint(255), TPoint(264, 10));
}

TEST_F(EditControllerTest, TheWindowsToolsAskAndZoom) {
  Use(toText);
  window.answers = false;
  Click(TPoint(40, 60));
  EXPECT_TRUE(Blocks().empty());
  window.answers = true;
  Click(TPoint(40, 60));
  ASSERT_EQ(Blocks().size(), 1u);
  auto* t = dynamic_cast<TText*>(Blocks()[0]->Figures.at(0));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Text, "typed");
  EXPECT_EQ(window.prompts,
            (std::vector<std::string>{"Enter Text", "Enter Text"}));

  // Zoom: an area traced from the press; a flat one zooms nothing.
  Use(toZoom);
  ed->Action().Press(false, 10, 10);
  ed->Action().Move(90, 70);
  ed->Action().Release(ebLeft, false, 90, 70);
  ed->Action().Press(false, 10, 10);
  ed->Action().Move(90, 10);
  ed->Action().Release(ebLeft, false, 90, 10);
  EXPECT_EQ(window.zooms, (std::vector<TRect>{TRect(10, 10, 90, 70)}));
  EXPECT_FALSE(ed->TraceShown());
  ExpectBandParity();

  Use(toInsertBlock);
  Click(TPoint(5, 6));
  Use(toInsertBitmap);
  Click(TPoint(7, 8));
  EXPECT_EQ(window.blockDialogs, Points{TPoint(5, 6)});
  EXPECT_EQ(window.pictureDialogs, Points{TPoint(7, 8)});
}

TEST_F(EditControllerTest, TransformToolsCommitOnTheSelection) {
  doc.Line(0, 0, 0, 100, 0, 1, 0, 0, 0);
  doc.SelectAll(0);
  Use(toMove);
  Click(TPoint(10, 10));
  Click(TPoint(30, 50));
  ASSERT_EQ(Blocks().size(), 1u);
  EXPECT_EQ(PointsOf(Blocks()[0]->Figures[0]), (Points{{20, 40}, {120, 40}}));
  Use(toDuplicate);
  Click(TPoint(0, 0));
  Click(TPoint(0, 100));
  ASSERT_EQ(Blocks().size(), 2u);
  EXPECT_EQ(PointsOf(Blocks()[1]->Figures[0]), (Points{{20, 140}, {120, 140}}));
  // Rows of copies: one column traces the vertical offset only, and a 0
  // count is taken as 1 and kept.
  doc.Clear(0);
  doc.Line(0, 0, 0, 100, 0, 1, 0, 0, 0);
  doc.SelectAll(0);
  window.columns = 0;
  window.rows = 3;
  Use(toArrayRect);
  Click(TPoint(0, 0));
  EXPECT_EQ(window.columns, 1);
  Click(TPoint(70, 30));
  ASSERT_EQ(Blocks().size(), 3u);
  EXPECT_EQ(PointsOf(Blocks()[2]->Figures[0]), (Points{{0, 60}, {100, 60}}));
}

TEST_F(EditControllerTest, TheOtherSelectionToolsTraceAndCommit) {
  struct {
    const char* name;
    TLVTool tool;
    Points clicks;
    Points moves;  // before the last click
    int blocks;
    Points first;  // the first block's line
  } cases[] = {
      // Centre (0, 0), then (100, 0), then (0, 100): a quarter turn.
      {"rotate",
       toRotate,
       {{0, 0}, {100, 0}, {0, 100}},
       {},
       1,
       {{0, 100}, {0, 200}}},
      {"mirror",
       toMirror,
       {{0, 50}, {300, 50}},
       {},
       1,
       {{100, 100}, {200, 100}}},
      // Two steps of more than 10 to the right: 120 % along x.
      {"scale",
       toScale,
       {{100, 100}, {130, 100}},
       {{115, 100}, {130, 100}},
       1,
       {{100, 0}, {220, 0}}},
      // A quarter turn between the second and third points: four copies.
      {"array polar",
       toArrayPol,
       {{0, 0}, {100, 0}, {0, 100}},
       {},
       4,
       {{100, 0}, {200, 0}}},
      {"trim", toTrim, {{150, 0}}, {}, 1, {{100, 0}, {200, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    doc.Clear(0);
    doc.Line(0, 100, 0, 200, 0, 1, 0, 0, 0);
    doc.SelectAll(0);
    Use(c.tool);
    for (size_t i = 0; i < c.clicks.size(); ++i) {
      if (i + 1 == c.clicks.size())
        for (const TPoint& m : c.moves) ed->Action().Move(m.X, m.Y);
      Click(c.clicks[i]);
    }
    EXPECT_EQ(ed->ClickCount(), 0);
    EXPECT_EQ(ed->TraceFigure(), nullptr);
    ExpectBandParity();
    ASSERT_EQ(static_cast<int>(Blocks().size()), c.blocks);
    EXPECT_EQ(PointsOf(Blocks()[0]->Figures[0]), c.first);
  }
}

// The select tool: a press on a block selects it and arms a drag, which the
// first move away begins; the drop moves the selection by the drag.
TEST_F(EditControllerTest, ASelectionIsDraggedAndDroppedByItsOffset) {
  doc.Line(0, 20, 20, 120, 20, 1, 0, 0, 0);
  Use(toSelect);
  ed->Action().Press(false, 60, 20);
  EXPECT_EQ(window.arms, 1);
  EXPECT_EQ(doc.SelectedFigures.size(), 1u);
  ed->Action().Move(60, 20);  // not away from the press yet
  EXPECT_EQ(window.begins, 0);
  ed->Action().Move(70, 30);
  EXPECT_EQ(window.begins, 1);
  ed->Action().Move(75, 35);  // the drag is under way: no second begin
  EXPECT_EQ(window.begins, 1);
  ed->StartDrag();
  EXPECT_TRUE(ed->TraceShown());
  ed->DragOver(70, 30);
  ed->DragOver(90, 50);
  ExpectBandParity();
  ed->Drop(90, 50);
  EXPECT_EQ(ed->TraceFigure(), nullptr);
  ExpectBandParity();
  EXPECT_EQ(PointsOf(Blocks()[0]->Figures[0]), (Points{{50, 50}, {150, 50}}));

  // A drag that ends elsewhere only takes its band away.
  ed->Action().Press(false, 60, 50);
  ed->Action().Move(80, 80);
  ed->StartDrag();
  ed->DragOver(80, 80);
  ed->DragEndedElsewhere();
  EXPECT_FALSE(ed->TraceShown());
  ExpectBandParity();
  EXPECT_EQ(PointsOf(Blocks()[0]->Figures[0]), (Points{{50, 50}, {150, 50}}));

  // A press on nothing traces an area that selects what it holds.
  doc.DeselectAll(0);
  ed->Action().Press(false, 0, 0);
  EXPECT_EQ(ed->ClickCount(), 1);
  ASSERT_NE(ed->TraceFigure(), nullptr);
  EXPECT_STREQ(ed->TraceFigure()->ClassName(), "TRectangle");
  ed->Action().Move(200, 100);
  ed->Action().Release(ebLeft, false, 200, 100);
  EXPECT_EQ(doc.SelectedFigures.size(), 1u);
  EXPECT_EQ(ed->ClickCount(), 0);
  EXPECT_EQ(ed->TraceFigure(), nullptr);
}

TEST_F(EditControllerTest, AHandleDragMovesItsPointUnlessItsBlockIsGone) {
  doc.Line(0, 20, 20, 120, 20, 1, 0, 0, 0);
  doc.SelectAll(0);
  Use(toSelect);
  ed->Action().Press(false, 120, 20);  // the line's end handle
  ASSERT_EQ(window.arms, 1);
  EXPECT_TRUE(state.DragHandle);
  ed->Action().Move(130, 60);
  ed->StartDrag();
  ed->DragOver(130, 60);
  EXPECT_EQ(PointsOf(ed->TraceFigure()), (Points{{20, 20}, {130, 60}}));
  ed->Drop(130, 60);
  EXPECT_EQ(PointsOf(Blocks()[0]->Figures[0]), (Points{{20, 20}, {130, 60}}));
  ExpectBandParity();

  // The drawing is cleared between the grab and the drop: the copied
  // handle names a freed block, and the drop changes nothing.
  doc.SelectAll(0);
  ed->Action().Press(false, 130, 60);
  ASSERT_TRUE(state.DragHandle);
  ed->Action().Move(150, 90);
  ed->StartDrag();
  doc.Clear(0);
  ed->DragOver(150, 90);
  ed->Drop(150, 90);
  EXPECT_TRUE(Blocks().empty());
}

TEST_F(EditControllerTest, TheActionStateIsSharedAndReleasedWithItsEditor) {
  // Two editors of one process: a drag armed by one is not begun by the
  // other's moves, and the armed editor's end forgets its handle.
  FakeWindow otherWindow;
  TTestDoc otherDoc;
  auto other = std::make_unique<TEditController>(otherDoc, otherWindow, state);
  doc.Line(0, 20, 20, 120, 20, 1, 0, 0, 0);
  doc.SelectAll(0);
  ed->Action().Press(false, 120, 20);
  ASSERT_EQ(state.DragOwner, ed.get());
  other->Action().Move(150, 90);
  EXPECT_EQ(otherWindow.begins, 0);
  EXPECT_TRUE(state.DragArmed);
  other.reset();  // not the owner: the state stays
  EXPECT_EQ(state.DragOwner, ed.get());
  doc.Editor = nullptr;
  ed.reset();
  EXPECT_EQ(state.DragOwner, nullptr);
  EXPECT_FALSE(state.DragArmed);
  EXPECT_EQ(state.HitModPoint.Block, nullptr);
}

// Each editor has its own action: the points one gathers are not the
// other's, and one's commit leaves the other's action under way.
TEST_F(EditControllerTest, EachEditorKeepsTheActionItIsIn) {
  FakeWindow otherWindow;
  TTestDoc otherDoc;
  TEditController other(otherDoc, otherWindow, state);
  otherWindow.tool = toPolyLine;
  Use(toPolyLine);
  Click(TPoint(10, 10));
  Click(TPoint(50, 10));
  for (const TPoint& p : {TPoint(100, 100), TPoint(150, 100)}) {
    other.Action().Press(false, p.X, p.Y);
    other.Action().Release(ebLeft, false, p.X, p.Y);
  }
  other.Action().Release(ebRight, false, 150, 100);
  Click(TPoint(90, 10));
  Click(TPoint(90, 10), ebRight);
  ASSERT_EQ(Blocks().size(), 1u);
  EXPECT_EQ(PointsOf(Blocks()[0]->Figures[0]),
            (Points{{10, 10}, {50, 10}, {90, 10}}));
  ASSERT_EQ(otherDoc.Layers[0]->Blocks.size(), 1u);
  EXPECT_EQ(PointsOf(otherDoc.Layers[0]->Blocks[0]->Figures[0]),
            (Points{{100, 100}, {150, 100}}));
}

}  // namespace
