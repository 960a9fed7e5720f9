// The script unit "Lintrova" run as scripts use it: every routine called
// from a macro compiled and run by the drawing's macro component, against
// a real drawing on a form, with its effect checked on the drawing.
#include "lintrova/control/Lvscript.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "lintrova/drawing/Figures.h"
#include "lintrova/macro/ECompilerError.h"
#include "lintrova/macro/Intlists.h"
#include "lintrova/macro/Lvcomp.h"
#include "lintrova/macro/Lvsystemsc.h"
#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TBitmap.h"

namespace {

namespace fs = std::filesystem;

// Records the style set the selection's figures receive.
TFontStyles gSpyStyles;
// Counts calls of the spy's ModifyTextAndFont. The Refresh row borrows the same counter for paint
// events, so a test that reads it has to zero it first; SpyBlock and that row's preparation both
// do.
int gSpyCalls = 0;
// Stands in a selected block where a real figure would be. It does nothing with the values it is
// given, so a test can see exactly which style set a macro call delivered without depending on how
// a text figure applies it.
class TSpyFigure : public TFigure {
 public:
  explicit TSpyFigure(TBlockObj* B) : TFigure(B, dsNormal) {}
  const char* ClassName() const override { return "TSpy"; }
  void GetSpecialProperties(TSourceWriter&) override {}
  // The copy belongs to the same Block as its source; code that needs it in another block has to
  // set that afterwards.
  TFigure* duplicate() override { return new TSpyFigure(Block); }
  // The mode, number and text are dropped on purpose of the tests: only the style set and the
  // number of calls can be checked through this figure. The last call wins, so two calls need two
  // separate checks.
  void ModifyTextAndFont(TModifyMode, int, const std::string&,
                         TFontStyles Styles) override {
    gSpyStyles = Styles;
    ++gSpyCalls;
  }
};

// The start-up of the package's script units, in its order.
class ScriptUnits {
 public:
  // Declares every unit first and binds them second. A fixture builds one of these for each test
  // in the same process, so this start-up has to work again after an earlier one was used and
  // finalised.
  ScriptUnits() {
    InitializeScriptUnits();
    UseUnits();
  }
  // Ends the nesting counts begun in the constructor. Without it the next test would declare
  // nothing, because a nested start only counts, or would be refused because the units were
  // already used.
  ~ScriptUnits() { FinalizeScriptUnits(); }
};

// The rows of the table below reach the fixture's helpers.
class ScriptTest : public ::testing::Test {
 public:
  // The order matters: the message handler comes first so that nothing reported during set-up is
  // lost, the UI has to exist before Application is used, and the units are bound before the first
  // drawing can run a macro.
  void SetUp() override {
    // The handler holds a pointer to this fixture object, which Google Test destroys after the
    // test. TearDown therefore replaces it, or a later message would be written into a vector that
    // is gone.
    ShowDrawingError = [this](const std::string& t) { messages.push_back(t); };
    InitializeVclUi();
    units = std::make_unique<ScriptUnits>();
    // CreateForm fills in the pointer and Application looks after the form, so the fixture uses it
    // without deleting it.
    Application->CreateForm(form);
    form->SetBounds(0, 0, 900, 720);
    form->Show();
    NewDrawing();
    // The points are shared by the whole process and outlive every drawing, so values left by an
    // earlier test would otherwise show up in this one.
    ScriptPoints().fill(TPoint());
    // The folder carries the test's name, so two tests of the fixture do not touch each other's
    // files.
    dir =
        fs::temp_directory_path() /
        ("lvscript_" +
         std::string(
             ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that was broken off may have left its files here. An old file would let an existence
    // check pass although the macro wrote nothing.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  // The UI is shut down while the script units are still up, and the units go after it. Neither
  // the form nor the drawing is deleted here by hand.
  void TearDown() override {
    bmp.reset();
    FinalizeVclUi();
    units.reset();
    // An empty handler takes the place of the one bound to this fixture, so later messages are
    // swallowed and no longer reach it.
    ShowDrawingError = [](const std::string&) {};
    fs::remove_all(dir);
  }
  // A fresh drawing, which becomes the target; the previous one is freed.
  void NewDrawing() {
    // On the first call d is null and the delete does nothing. Afterwards any pointer a test still
    // holds to the old drawing, its layers or its figures is dangling, so rows must reach them
    // through d each time.
    delete d;
    d = new TLVDrawing(form);
    d->SetBounds(0, 0, 850, 670);
    d->SetParent(form);
    // Lets the messages caused by the new window and its size be handled now, so that they do not
    // arrive in the middle of a row.
    Application->ProcessMessages();
  }
  // Runs the statements as a macro of the target drawing; the result.
  static Variant Run(const std::string& body) {
    // The macro goes to whatever drawing is the target at that moment, not to d. Each body is
    // wrapped with a spare variable v, so "Result := Grids;" becomes "var v: variant; begin Result
    // := Grids; end." Rows use v to fold the answer of a call that should be refused into the one
    // Result.
    TStringList lines;
    lines.SetText("var v: variant;\nbegin " + body + " end.");
    // With no target CadControl gives null, so this helper needs one; a test of the state without
    // a target has to call RunMacro on a drawing it holds.
    CadControl()->RunMacro(&lines);
    // Result is one shared variable of the macro language, read right after the run. Rows whose
    // body does not assign it ignore the returned value.
    return InternalVariables->Result;
  }
  // Turns the outcome into text: the exception's message, or the words "no error" when the macro
  // ran through. Only Exception and its descendants are caught; anything else goes on to the test
  // runner.
  static std::string RunError(const std::string& body) {
    try {
      Run(body);
    } catch (const Exception& e) {
      return e.Message();
    }
    return "no error";
  }
  std::string File(const std::string& name) const {
    return (dir / name).string();
  }
  // A 2 x 2 bitmap file, 24 bits a pixel.
  std::string BitmapFile() const {
    const unsigned char bytes[] = {
        'B', 'M', 70,  0,   0, 0,   0, 0, 0,  0, 54, 0, 0, 0,  // file header
        40,  0,   0,   0,   2, 0,   0, 0, 2,  0, 0,  0,        // size, w, h
        1,   0,   24,  0,   0, 0,   0, 0, 16, 0, 0,  0,  // planes, bpp, BI_RGB
        0,   0,   0,   0,   0, 0,   0, 0, 0,  0, 0,  0, 0, 0,
        0,   0,                             // no palette
        0,   0,   255, 0,   0, 255, 0, 0,   // bottom row, padded
        255, 0,   0,   255, 0, 0,   0, 0};  // top row
    const std::string f = File("pic.bmp");
    // Binary mode keeps Windows from changing bytes that look like line ends. The stream is a
    // temporary, so the file is closed and complete at the end of this statement, before its name
    // is returned.
    std::ofstream(f, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    return f;
  }
  int Blocks(int layer = 0) const {
    return static_cast<int>(d->Layers()[layer]->Blocks.size());
  }
  // The block and the figure are fetched with at(), so a missing one raises std::out_of_range.
  // Checks run outside the row's try block, so that would end the whole table; this is why several
  // rows first assert the number of blocks.
  TFigure* Fig(int layer = 0, int block = 0) const {
    return d->Layers()[layer]->Blocks.at(block)->Figures.at(0);
  }
  std::string Kind(int layer = 0, int block = 0) const {
    return Fig(layer, block)->ClassName();
  }
  // The drawing's own text form is used as a fingerprint: equal texts before and after a macro
  // mean that nothing the drawing writes out has changed.
  std::string Source() const {
    TStringList lines;
    d->GetSourceText(lines);
    return lines.Text();
  }
  void Select() { d->SelectAll(0); }
  // Builds a selected block by hand, without going through the drawing's own selection methods.
  // The block flag and HasSelection are set first and the list of selected figures is rebuilt from
  // them afterwards; in the other order the spy would not be in the list. The new block is handed
  // to layer 0 and the figure to the block.
  void SpyBlock() {
    auto* b = new TBlockObj(0, 0, d->Layers()[0]);
    b->Figures.push_back(new TSpyFigure(b));
    d->Layers()[0]->Blocks.push_back(b);
    b->Selected = true;
    d->HasSelection() = true;
    d->RebuildSelectedFigures();
    // Cleared last, so that calls made while the block was being set up are not counted.
    gSpyStyles = TFontStyles{};
    gSpyCalls = 0;
  }

  std::unique_ptr<ScriptUnits> units;
  std::unique_ptr<TBitmap> bmp;
  std::string saved;  // what a row's check compares with
  // Holds the pixel colour that the Draw row reads between its preparation and its macro.
  int savedValue = 0;
  // A copy of the figure's points from before the macro, since the figure itself is changed in
  // place.
  std::vector<TPoint> savedPoints;
  TForm* form = nullptr;
  // The drawing of the current row. NewDrawing deletes and replaces it; it is the script target
  // unless a test creates another drawing or chooses one.
  TLVDrawing* d = nullptr;
  fs::path dir;
  // What the drawing reported through ShowDrawingError since the list was last cleared. The table
  // test clears it for every row, so a row can compare the complete list.
  std::vector<std::string> messages;
};

// One row of the table: prepare sets up the drawing directly through its methods, body does the
// work as a macro, and check looks at the drawing again. Keeping the macro to the middle step
// means a failure points at the script routine.
struct Case {
  // Also serves as the coverage list: its upper-case form is compared with the names the unit
  // binds, so it has to be spelled like the bound routine, apart from case.
  const char* routine;  // the routine the row is about
  std::function<void(ScriptTest&)> prepare;
  // Macro statements without begin and end. An "@" stands for the test's folder, so a body cannot
  // contain that sign for any other use.
  std::string body;
  // Receives the macro's Result. A null check marks a routine whose outcome depends on the
  // machine, and the table test then compares it with a direct call of Print.
  std::function<void(ScriptTest&, const Variant&)> check;
};

// Every row runs on a fresh drawing; prepare may be empty.
std::vector<Case> Cases();

using S = ScriptTest;

// The functions capture nothing and get the fixture as an argument, so the table can also be built
// where no drawing exists, as the registration test does to read the names. An ASSERT inside one
// of them leaves only that function: after a failed one in prepare, the macro still runs.
std::vector<Case> Cases() {
  return {
      // ---- view ----
      {"HideGrids", nullptr, "HideGrids;",
       [](S& t, const Variant& r) { EXPECT_FALSE(t.d->Grids()); }}  // namespace
      ,
      {"ShowGrids", [](S& t) { t.d->setGrids(false); }, "ShowGrids;",
       [](S& t, const Variant& r) { EXPECT_TRUE(t.d->Grids()); }},
      {"Grids", [](S& t) { t.d->setGrids(false); }, "Result := Grids;",
       [](S& t, const Variant& r) { EXPECT_FALSE(r.AsBoolean()); }},
      {"HidePanel", nullptr, "HidePanel;",
       [](S& t, const Variant& r) { EXPECT_FALSE(t.d->PanelVisible()); }},
      {"ShowPanel", [](S& t) { t.d->setPanelVisible(false); }, "ShowPanel;",
       [](S& t, const Variant& r) { EXPECT_TRUE(t.d->PanelVisible()); }},
      {"Panel", [](S& t) { t.d->setPanelVisible(false); }, "Result := Panel;",
       [](S& t, const Variant& r) { EXPECT_FALSE(r.AsBoolean()); }},
      {"HideRulers", nullptr, "HideRulers;",
       [](S& t, const Variant& r) { EXPECT_FALSE(t.d->RulerVisible()); }},
      {"ShowRulers", [](S& t) { t.d->setRulerVisible(false); }, "ShowRulers;",
       [](S& t, const Variant& r) { EXPECT_TRUE(t.d->RulerVisible()); }},
      {"Rulers", [](S& t) { t.d->setRulerVisible(false); }, "Result := Rulers;",
       [](S& t, const Variant& r) { EXPECT_FALSE(r.AsBoolean()); }},
      {"HideGuides", nullptr, "HideGuides;",
       [](S& t, const Variant& r) { EXPECT_FALSE(t.d->GuidesVisible()); }},
      {"ShowGuides", [](S& t) { t.d->setGuides(false); }, "ShowGuides;",
       [](S& t, const Variant& r) { EXPECT_TRUE(t.d->GuidesVisible()); }},
      {"Guides", [](S& t) { t.d->setGuides(false); }, "Result := Guides;",
       [](S& t, const Variant& r) { EXPECT_FALSE(r.AsBoolean()); }},
      {"GetScale", [](S& t) { t.d->SetScale(150); }, "Result := GetScale;",
       [](S& t, const Variant& r) { EXPECT_EQ(r.AsInteger(), 150); }},
      {"GetBackground", [](S& t) { t.d->setBg(0x123456); },
       "Result := GetBackground;",
       [](S& t, const Variant& r) { EXPECT_EQ(r.AsInteger(), 0x123456); }},
      {"GetGridColor", [](S& t) { t.d->setGColor(0x654321); },
       "Result := GetGridColor;",
       [](S& t, const Variant& r) { EXPECT_EQ(r.AsInteger(), 0x654321); }},
      {"GetGridStep", [](S& t) { t.d->setGStep(25); }, "Result := GetGridStep;",
       [](S& t, const Variant& r) { EXPECT_EQ(r.AsInteger(), 25); }},
      {"GetWorkWidth", [](S& t) { t.d->setwWidth(1500); },
       "Result := GetWorkWidth;",
       [](S& t, const Variant& r) { EXPECT_EQ(r.AsInteger(), 1500); }},
      {"GetWorkHeight", [](S& t) { t.d->setwHeight(1200); },
       "Result := GetWorkHeight;",
       [](S& t, const Variant& r) { EXPECT_EQ(r.AsInteger(), 1200); }},
      {"GetPageLayout", [](S& t) { t.d->setlayout(plA4); },
       "Result := GetPageLayout;",
       [](S& t, const Variant& r) { EXPECT_EQ(r.AsInteger(), 4); }},
      {"GetPageOrient", [](S& t) { t.d->setorient(poLandscape); },
       "Result := GetPageOrient;",
       [](S& t, const Variant& r) { EXPECT_EQ(r.AsInteger(), 0); }},
      {"GetGuideTrace", [](S& t) { t.d->setGTrace(gtSixty); },
       "Result := GetGuideTrace;",
       [](S& t, const Variant& r) { EXPECT_EQ(r.AsInteger(), 4); }},
      {"GetToolIdx", nullptr, "SetToolIdx(toZoom); Result := GetToolIdx;",
       [](S& t, const Variant& r) { EXPECT_EQ(r.AsInteger(), 25); }},
      {"SetScale", nullptr, "SetScale(200);",
       [](S& t, const Variant& r) { EXPECT_EQ(t.d->Scale(), 200); }},
      {"SetBackground", nullptr, "SetBackground(255);",
       [](S& t, const Variant& r) { EXPECT_EQ(t.d->BackGround(), 255); }},
      {"SetGridColor", nullptr, "SetGridColor(65280);",
       [](S& t, const Variant& r) { EXPECT_EQ(t.d->GridColor(), 65280); }},
      {"SetGridStep", nullptr, "SetGridStep(20); SetGridStep(0);",
       [](S& t, const Variant& r) {
         // Both calls are in one macro, so the second is judged against a value the macro itself
         // has set. Were 0 taken over, the step would no longer be 20.
         EXPECT_EQ(t.d->GridStep(), 20);
       }},  // 0 is ignored
      {"SetWorkWidth", nullptr, "SetWorkWidth(2000);",
       [](S& t, const Variant& r) { EXPECT_EQ(t.d->WorkWidth(), 2000); }},
      {"SetWorkHeight", nullptr, "SetWorkHeight(1200);",
       [](S& t, const Variant& r) { EXPECT_EQ(t.d->WorkHeight(), 1200); }},
      {"SetPageLayout", nullptr, "SetPageLayout(plA3);",
       [](S& t, const Variant& r) { EXPECT_EQ(t.d->PageLayout(), plA3); }},
      {"SetPageOrient", nullptr, "SetPageOrient(poLandscape);",
       [](S& t, const Variant& r) {
         EXPECT_EQ(t.d->PageOrient(), poLandscape);
       }},
      {"SetGuideTrace", nullptr, "SetGuideTrace(gtThirty); SetGuideTrace(9);",
       [](S& t, const Variant& r) { EXPECT_EQ(t.d->GuideTrace(), gtThirty); }},
      {"SetToolIdx", nullptr, "SetToolIdx(toLine); SetToolIdx(29);",
       [](S& t, const Variant& r) { EXPECT_EQ(t.d->ToolIdx(), toLine); }},
      {"Refresh",
       [](S& t) {
         // The handler counts paints of the surface. Paint messages already waiting are handled
         // before the counter is zeroed, so an old one cannot be mistaken for the effect of
         // Refresh.
         t.d->OnSurfacePaint =
             TNotifyEvent::FromFunction([](TObject*) { ++gSpyCalls; });
         Application->ProcessMessages();
         gSpyCalls = 0;
       },
       "Refresh;",
       [](S& t, const Variant& r) {
         // A lower bound is enough: a refresh may paint more than once, and only the absence of a
         // paint is an error here.
         EXPECT_GE(gSpyCalls, 1);  // painted at once
         t.d->OnSurfacePaint = nullptr;
       }},
      {"FitToWindow", [](S& t) { t.d->SetScale(900); }, "FitToWindow;",
       [](S& t, const Variant& r) { EXPECT_LT(t.d->Scale(), 900); }},
      {"Draw",
       [](S& t) {  // The line is painted over in white on the surface; Draw puts it
         // back.
         t.d->Line(0, 0, 500, 1000, 500, 3, 0, 0, 0);
         // Whitens the surface behind the drawing's back. The line still exists as a figure, so
         // only painting the figures again can bring it back.
         TCanvas* c = t.d->Surface()->Canvas();
         c->Brush()->SetColor(0xFFFFFF);
         c->FillRect(
             TRect(0, 0, t.d->Surface()->Width(), t.d->Surface()->Height()));
         // The line runs from (0, 500) to (1000, 500), so (250, 500) lies on it. ConvertXY changes
         // both variables in place from drawing units to surface pixels, which keeps the test
         // independent of the scale.
         int x = 250, y = 500;
         t.d->ConvertXY(x, y);
         // GDI may hold drawing calls back in a batch. Flushing finishes them, so that the pixel
         // read next shows the white fill.
         GdiFlush();
         t.savedValue = GetPixel(c->Handle(), x, y) & 0xFFFFFF;
       },
       "Draw;",
       [](S& t, const Variant& r) {
         int x = 250, y = 500;
         t.d->ConvertXY(x, y);
         GdiFlush();
         // Proves that the line really had been covered. Without this, a black pixel at the end
         // could simply be the line as first painted.
         EXPECT_EQ(t.savedValue, 0xFFFFFF);
         EXPECT_EQ(
             GetPixel(t.d->Surface()->Canvas()->Handle(), x, y) & 0xFFFFFF, 0u);
       }},
      {"RefreshSelection",
       [](S& t) {
         // The block flag is set directly and the derived list is emptied, which leaves the two
         // out of step. An entry in the list after the macro can then only come from
         // RefreshSelection.
         t.d->Line(0, 0, 0, 100, 0, 1, 0, 0, 0);
         t.d->Layers()[0]->Blocks[0]->Selected = true;
         t.d->SelectedFigures().clear();
       },
       "RefreshSelection;",
       [](S& t, const Variant& r) {
         EXPECT_EQ(t.d->SelectedFigures().size(), 1u);
       }},
      {"UnDo", [](S& t) { t.d->Line(0, 0, 0, 100, 0, 1, 0, 0, 0); }, "UnDo;",
       [](S& t, const Variant& r) { EXPECT_EQ(t.Blocks(), 0); }},

      // ---- layers ----
      {"ShowAllLayers",
       [](S& t) {
         t.d->NewLayer("a");
         t.d->HideLayer(1);
       },
       "ShowAllLayers;",
       [](S& t, const Variant& r) {
         EXPECT_TRUE(t.d->GetLayerInfo(1).Visible);
       }},
      {"DeleteAllUserLayers",
       [](S& t) {
         // With the layer every drawing starts with, these make three. The check expects one to
         // remain.
         t.d->NewLayer("a");
         t.d->NewLayer("b");
       },
       "DeleteAllUserLayers;",
       [](S& t, const Variant& r) { EXPECT_EQ(t.d->GetLayerCount(), 1); }},
      {"MergeAllLayers",
       [](S& t) {
         // The line is put on layer 1, so finding it on layer 0 afterwards shows that merging
         // moves the content and does not merely drop the upper layer.
         t.d->NewLayer("a");
         t.d->Line(1, 0, 0, 100, 0, 1, 0, 0, 0);
       },
       "MergeAllLayers;",
       [](S& t, const Variant& r) {
         EXPECT_EQ(t.d->GetLayerCount(), 1);
         EXPECT_EQ(t.Blocks(0), 1);
       }},
      {"MergeVisibleLayers",
       [](S& t) {
         // Layers 1 and 2 get one line each and layer 2 is hidden. Merging takes the count from 3
         // to 2, and only the line of the visible layer arrives on layer 0.
         t.d->NewLayer("a");
         t.d->NewLayer("b");
         t.d->Line(1, 0, 0, 100, 0, 1, 0, 0, 0);
         t.d->Line(2, 0, 0, 100, 0, 1, 0, 0, 0);
         t.d->HideLayer(2);
       },
       "MergeVisibleLayers;",
       [](S& t, const Variant& r) {
         ASSERT_EQ(t.d->GetLayerCount(), 2);  // the hidden layer stays
         EXPECT_EQ(t.Blocks(0), 1);
       }},
      {"ActiveLayer",
       [](S& t) {
         t.d->NewLayer("a");
         t.d->setActiveLayer(1);
       },
       "Result := ActiveLayer;",
       [](S& t, const Variant& r) { EXPECT_EQ(r.AsInteger(), 1); }},
      {"LayerCount", [](S& t) { t.d->NewLayer("a"); }, "Result := LayerCount;",
       [](S& t, const Variant& r) { EXPECT_EQ(r.AsInteger(), 2); }},
      {"NewLayer", nullptr, "Result := NewLayer('Top');",
       [](S& t, const Variant& r) {
         // A new drawing already has layer 0, so the first added layer gets number 1, and the
         // routine answers with that number.
         EXPECT_EQ(r.AsInteger(), 1);
         EXPECT_EQ(t.d->GetLayerInfo(1).Name, "Top");
       }},
      {"DeleteLayer", [](S& t) { t.d->NewLayer("Top"); },
       "Result := DeleteLayer('Top');",
       [](S& t, const Variant& r) {
         EXPECT_TRUE(r.AsBoolean());
         EXPECT_EQ(t.d->GetLayerCount(), 1);
       }},
      {"DeleteLayerWithNbr", [](S& t) { t.d->NewLayer("Top"); },
       "v := DeleteLayerWithNbr(0); Result := DeleteLayerWithNbr(1) and not v;",
       [](S& t, const Variant& r) {
         // True only when both halves hold: layer 0 refused to go and layer 1 was deleted. The
         // refused call comes first, while both layers still exist.
         EXPECT_TRUE(r.AsBoolean());
         EXPECT_EQ(t.d->GetLayerCount(), 1);
       }},
      {"GetLayerNbr", [](S& t) { t.d->NewLayer("Top"); },
       "Result := GetLayerNbr('Top');",
       [](S& t, const Variant& r) { EXPECT_EQ(r.AsInteger(), 1); }},
      {"ShowLayer",
       [](S& t) {
         t.d->NewLayer("a");
         t.d->HideLayer(1);
       },
       "ShowLayer(1);",
       [](S& t, const Variant& r) {
         EXPECT_TRUE(t.d->GetLayerInfo(1).Visible);
       }},
      {"HideLayer", [](S& t) { t.d->NewLayer("a"); }, "HideLayer(1);",
       [](S& t, const Variant& r) {
         EXPECT_FALSE(t.d->GetLayerInfo(1).Visible);
       }},
      {"FlueLayer", [](S& t) { t.d->NewLayer("a"); }, "FlueLayer(1);",
       [](S& t, const Variant& r) { EXPECT_TRUE(t.d->GetLayerInfo(1).Flued); }},
      {"ExHideLayer",
       [](S& t) {
         t.d->NewLayer("a");
         t.d->NewLayer("b");
       },
       "ExHideLayer(1);",
       [](S& t, const Variant& r) {
         // The named layer keeps its state and the other added one is hidden. The row does not
         // look at layer 0.
         EXPECT_TRUE(t.d->GetLayerInfo(1).Visible);
         EXPECT_FALSE(t.d->GetLayerInfo(2).Visible);
       }},
      {"ExFlueLayer",
       [](S& t) {
         t.d->NewLayer("a");
         t.d->NewLayer("b");
       },
       "ExFlueLayer(1);",
       [](S& t, const Variant& r) {
         // The same exclusion as for hiding, the other way round in its flags: layer 1 is left as
         // it was and layer 2 is flued.
         EXPECT_FALSE(t.d->GetLayerInfo(1).Flued);
         EXPECT_TRUE(t.d->GetLayerInfo(2).Flued);
       }},
      {"Clear", [](S& t) { t.d->Line(0, 0, 0, 100, 0, 1, 0, 0, 0); },
       "Clear(0);", [](S& t, const Variant& r) { EXPECT_EQ(t.Blocks(), 0); }},

      // ---- selection ----
      {"SelectAll", [](S& t) { t.d->Line(0, 0, 0, 100, 0, 1, 0, 0, 0); },
       "SelectAll(0);",
       [](S& t, const Variant& r) {
         EXPECT_TRUE(t.d->Layers()[0]->Blocks[0]->Selected);
       }},
      {"DeSelectAll",
       [](S& t) {
         t.d->Line(0, 0, 0, 100, 0, 1, 0, 0, 0);
         t.Select();
       },
       "DeSelectAll(0);",
       [](S& t, const Variant& r) {
         EXPECT_FALSE(t.d->Layers()[0]->Blocks[0]->Selected);
       }},
      {"GroupSelection",
       [](S& t) {
         t.d->Line(0, 0, 0, 100, 0, 1, 0, 0, 0);
         t.d->Line(0, 0, 50, 100, 50, 1, 0, 0, 0);
         t.Select();
       },
       "GroupSelection;",
       [](S& t, const Variant& r) {
         ASSERT_EQ(t.Blocks(), 1);
         EXPECT_EQ(t.d->Layers()[0]->Blocks[0]->Figures.size(), 2u);
       }},
      {"UnGroupSelection",
       [](S& t) {
         t.d->Line(0, 0, 0, 100, 0, 1, 0, 0, 0);
         t.d->Line(0, 0, 50, 100, 50, 1, 0, 0, 0);
         t.Select();
         t.d->GroupSelection();
         // Selects again after grouping, so the row does not rest on whether GroupSelection keeps
         // its result selected.
         t.Select();
       },
       "UnGroupSelection;",
       [](S& t, const Variant& r) { EXPECT_EQ(t.Blocks(), 2); }},
      {"RemoveSelection",
       [](S& t) {
         t.d->Line(0, 0, 0, 100, 0, 1, 0, 0, 0);
         t.Select();
       },
       "RemoveSelection;",
       [](S& t, const Variant& r) { EXPECT_EQ(t.Blocks(), 0); }},
      {"InvertArcsOfSelection",
       [](S& t) {
         t.d->Arc(0, 100, 100, 50, 150, 100, 100, 150, 1, 0, 0, 1, 0, 0);
         t.Select();
         // Copies the points by value; the macro changes the figure's own vector, and a reference
         // would compare it with itself.
         t.savedPoints = t.Fig()->ActualPoints;
       },
       "InvertArcsOfSelection;",
       [](S& t, const Variant& r) {
         // The start and end swap.
         const auto& now = t.Fig()->ActualPoints;
         // Guards the two index accesses below. Element 0 is not compared; elements 1 and 2 are
         // the ones that must change places.
         ASSERT_EQ(now.size(), t.savedPoints.size());
         EXPECT_EQ(now[1], t.savedPoints[2]);
         EXPECT_EQ(now[2], t.savedPoints[1]);
       }},
      {"OrderSelection",
       [](S& t) {
         t.d->Line(0, 0, 0, 100, 0, 1, 0, 0, 0);
         // The pen colour 255 marks the second line. It starts as block 1 and, sent to the back,
         // has to be found as block 0.
         t.d->Line(0, 0, 50, 100, 50, 1, 0, 255, 0);
         // Clears any selection left from drawing the lines and then marks the second block alone.
         // With both selected, reordering could leave their relative order unchanged.
         t.d->DeselectAll(0);
         t.d->Layers()[0]->Blocks[1]->Selected = true;
         t.d->HasSelection() = true;
       },
       "OrderSelection(osBack);",
       [](S& t, const Variant& r) { EXPECT_EQ(t.Fig(0, 0)->Color, 255); }},
      {"RotateSelection",
       [](S& t) {
         t.d->Line(0, 0, 0, 100, 0, 1, 0, 0, 0);
         t.Select();
       },
       "RotateSelection(0, 900, 0, 0);",
       [](S& t, const Variant& r) {
         const TRect b = t.d->GetSelectionRect(0);
         EXPECT_LE(b.Right - b.Left, 2);
         // The absolute value keeps the check independent of which way the vertical axis runs.
         EXPECT_GE(std::abs(b.Top - b.Bottom), 98);
       }},
      {"MirrorSelection",
       [](S& t) {
         // The line lies beside the vertical mirror axis through x = 0. The True at the end of the
         // macro's call keeps the original, so one block becomes two.
         t.d->Line(0, 10, 0, 100, 0, 1, 0, 0, 0);
         t.Select();
       },
       "MirrorSelection(0, 0, 0, 0, 100, True);",
       [](S& t, const Variant& r) { EXPECT_EQ(t.Blocks(), 2); }},
      {"FlipImagesOfSelection",
       [](S& t) {
         ASSERT_TRUE(t.d->InsertBitmap(0, 10, 10, t.BitmapFile()));
         t.Select();
       },
       "FlipImagesOfSelection(fmHorz);",
       [](S& t, const Variant& r) {
         // The cast is not checked at run time. It holds because the bitmap is the only thing this
         // row puts on the fresh drawing.
         EXPECT_TRUE(static_cast<TBMPObject*>(t.Fig())->HorzFlipped);
       }},
      {"ScaleSelection",
       [](S& t) {
         t.d->Line(0, 0, 0, 100, 0, 1, 0, 0, 0);
         t.Select();
       },
       "ScaleSelection(0, 200, 200, 0, 0);",
       [](S& t, const Variant& r) {
         const TRect b = t.d->GetSelectionRect(0);
         // The factors are percentages: 200 turns the width of 100 into 200. The margin of 2 takes
         // up rounding.
         EXPECT_NEAR(b.Right - b.Left, 200, 2);
       }},
      {"ModifySelection",
       [](S& t) {
         t.d->Line(0, 0, 0, 100, 0, 1, 0, 0, 0);
         t.Select();
       },
       "ModifySelection(mmPenWidth, 5);",
       [](S& t, const Variant& r) { EXPECT_EQ(t.Fig()->Width, 5); }},
      {"ModifyTextAndFont", [](S& t) { t.SpyBlock(); },
       "ModifyTextAndFont(mmFontStyle, 0, '', True, False, True, False);",
       [](S& t, const Variant& r) {
         // The four flags of the macro call stand for bold, italic, underline and strike-out in
         // that order. True, False, True, False therefore has to arrive as bold and underline.
         EXPECT_EQ(gSpyCalls, 1);
         EXPECT_EQ(gSpyStyles, (TFontStyles{fsBold, fsUnderline}));
       }},
      {"GetSelectionRectTop",
       [](S& t) {
         t.d->Rectangle(0, 10, 20, 110, 220, 1, 0, 0, 1, 0);
         t.Select();
       },
       "Result := GetSelectionRectTop(0);",
       [](S& t, const Variant& r) {
         // Compared with the drawing's own method instead of a fixed number, so the row tests that
         // the routine passes on the right side of the box and not how the box is measured.
         EXPECT_EQ(r.AsInteger(), t.d->GetSelectionRect(0).Top);
       }},
      {"GetSelectionRectBottom",
       [](S& t) {
         t.d->Rectangle(0, 10, 20, 110, 220, 1, 0, 0, 1, 0);
         t.Select();
       },
       "Result := GetSelectionRectBottom(0);",
       [](S& t, const Variant& r) {
         EXPECT_EQ(r.AsInteger(), t.d->GetSelectionRect(0).Bottom);
       }},
      {"GetSelectionRectLeft",
       [](S& t) {
         t.d->Rectangle(0, 10, 20, 110, 220, 1, 0, 0, 1, 0);
         t.Select();
       },
       "Result := GetSelectionRectLeft(0);",
       [](S& t, const Variant& r) {
         EXPECT_EQ(r.AsInteger(), t.d->GetSelectionRect(0).Left);
         // An empty box would give 0 on both sides of the comparison above. The rectangle starts
         // at x = 10, so a real answer differs from 0.
         EXPECT_NE(r.AsInteger(), 0);
       }},
      {"GetSelectionRectRight",
       [](S& t) {
         t.d->Rectangle(0, 10, 20, 110, 220, 1, 0, 0, 1, 0);
         t.Select();
       },
       "Result := GetSelectionRectRight(0);",
       [](S& t, const Variant& r) {
         EXPECT_EQ(r.AsInteger(), t.d->GetSelectionRect(0).Right);
         EXPECT_NE(r.AsInteger(), 0);
       }},
      {"AlignSelection",
       [](S& t) {
         // The two lines have different centres, (50, 0) and (350, 50), so centring them in both
         // directions has to move at least one and change the source text.
         t.d->Line(0, 0, 0, 100, 0, 1, 0, 0, 0);
         t.d->Line(0, 300, 50, 400, 50, 1, 0, 0, 0);
         t.Select();
         t.saved = t.Source();
       },
       "AlignSelection(0, haCenter, vaCenter);",
       [](S& t, const Variant& r) { EXPECT_NE(t.Source(), t.saved); }},
      {"SelectByPoint", [](S& t) { t.d->Line(0, 0, 0, 100, 0, 1, 0, 0, 0); },
       "Result := SelectByPoint(0, 50, 0, False);",
       [](S& t, const Variant& r) {
         EXPECT_TRUE(r.AsBoolean());
         EXPECT_TRUE(t.d->Layers()[0]->Blocks[0]->Selected);
       }},
      {"SelectWithInArea",
       [](S& t) {
         t.d->NewLayer("a");
         t.d->Line(0, 10, 10, 100, 10, 1, 0, 0, 0);
         t.d->Line(1, 10, 50, 100, 50, 1, 0, 0, 0);
         t.d->Line(0, 800, 800, 900, 800, 1, 0, 0, 0);
         // Selects the far line beforehand. The macro's last argument False replaces the old
         // selection, so this line must have lost its mark afterwards.
         t.d->SelectByPoint(0, 850, 800, false);
       },
       "Result := SelectWithInArea(0, 0, 100, 200, 0, False);",
       [](S& t, const Variant& r) {
         EXPECT_TRUE(r.AsBoolean());
         EXPECT_TRUE(t.d->Layers()[0]->Blocks[0]->Selected);
         // This line is on layer 1 while the one above is on layer 0, which shows that the area
         // search is not held to a single layer.
         EXPECT_TRUE(t.d->Layers()[1]->Blocks[0]->Selected);
         EXPECT_FALSE(t.d->Layers()[0]->Blocks[1]->Selected);
       }},
      {"MoveSelection",
       [](S& t) {
         t.d->Line(0, 0, 0, 100, 0, 1, 0, 0, 0);
         t.Select();
       },
       "MoveSelection(10, 20);",
       [](S& t, const Variant& r) {
         const TRect b = t.d->GetSelectionRect(0);
         // The line started at 0 to 100, so moving it by 10 gives 10 to 110. Only the horizontal
         // part of the move is checked.
         EXPECT_EQ(b.Left, 10);
         EXPECT_EQ(b.Right, 110);
       }},
      {"DuplicateSelection",
       [](S& t) {
         t.d->Line(0, 0, 0, 100, 0, 1, 0, 0, 0);
         t.Select();
       },
       "DuplicateSelection(10, 20);",
       [](S& t, const Variant& r) { EXPECT_EQ(t.Blocks(), 2); }},
      {"ArrayRectSelection",
       [](S& t) {
         // The macro asks for an array of 2 by 3. The original counts as one of the cells, so 6
         // blocks are expected and not 7.
         t.d->Line(0, 0, 0, 100, 0, 1, 0, 0, 0);
         t.Select();
       },
       "ArrayRectSelection(0, 200, 200, 2, 3);",
       [](S& t, const Variant& r) { EXPECT_EQ(t.Blocks(), 6); }},
      {"ArrayPolarSelection",
       [](S& t) {
         // The step of 900 is a quarter turn, so a full circle has four places: the original and
         // three copies.
         t.d->Line(0, 100, 0, 200, 0, 1, 0, 0, 0);
         t.Select();
       },
       "ArrayPolarSelection(0, 0, 0, 900);",
       [](S& t, const Variant& r) { EXPECT_EQ(t.Blocks(), 4); }},

      // ---- files and clipboard ----
      {"MakeSelectionBlock",
       [](S& t) {
         t.d->Line(0, 0, 0, 100, 0, 1, 0, 0, 0);
         t.Select();
       },
       "MakeSelectionBlock(0, '@b.lvb');",
       [](S& t, const Variant& r) {
         EXPECT_TRUE(fs::exists(t.File("b.lvb")));
       }},
      {"SaveToFile", [](S& t) { t.d->Line(0, 0, 0, 100, 0, 1, 0, 0, 0); },
       "SaveToFile(0, '@s.lv');",
       [](S& t, const Variant& r) {
         TStringList l;
         l.LoadFromFile(t.File("s.lv"));
         EXPECT_NE(l.Text().find("DocBegin"), std::string::npos);
       }},
      {"LoadFromFile",
       [](S& t) {
         t.d->Line(0, 0, 0, 100, 0, 1, 0, 0, 0);
         // Written by the drawing itself and then cleared away, so the one block found afterwards
         // can only have come from the file.
         t.d->SaveToFile(0, t.File("l.lv"));
         t.d->Clear(0);
       },
       "LoadFromFile('@l.lv');",
       [](S& t, const Variant& r) { EXPECT_EQ(t.Blocks(), 1); }},
      {"ExportAsWmf", [](S& t) { t.d->Line(0, 0, 0, 100, 0, 1, 0, 0, 0); },
       "ExportAsWmf('@e.emf');",
       [](S& t, const Variant& r) {
         // Looks at the size alone, not at the picture. For a missing file file_size raises, which
         // also fails the test.
         EXPECT_GT(fs::file_size(t.File("e.emf")), 0u);
       }},
      {"InsertBlock",
       [](S& t) {
         t.d->Line(0, 0, 0, 100, 0, 1, 0, 0, 0);
         t.Select();
         t.d->MakeSelectionBlock(0, t.File("blk.lvb"));
         t.d->Clear(0);
         // Joining the folder with an empty name gives a path that ends in a separator, so a bare
         // block name can be appended to it. Of the three insertions in the macro two add a block;
         // the missing file adds none and does not stop the macro.
         t.d->SetBlockDir(t.File(""));
       },
       // By name in BlockDirectory, by full path, and a missing file.
       "InsertBlock(0, 'blk.lvb', 100, 100); InsertBlock(0, '@blk.lvb', 0, 0);"
       " InsertBlock(0, 'none.lvb', 0, 0);",
       [](S& t, const Variant& r) { EXPECT_EQ(t.Blocks(), 2); }},
      {"CopyToClipBoard",
       [](S& t) {
         t.d->Line(0, 0, 0, 100, 0, 1, 0, 0, 0);
         t.Select();
         // Puts a known text on the clipboard first. It is shared by the whole desktop, and a
         // block left there by an earlier row would otherwise satisfy the check.
         SetClipboardText("x");
       },
       "CopyToClipBoard;",
       [](S& t, const Variant& r) {
         std::string text;
         ASSERT_TRUE(GetClipboardText(text));
         // rfind with position 0 tests only the start of the text, which has to be the clipboard
         // marker; what follows it is left open.
         EXPECT_EQ(text.rfind("LintrovaClipBoard", 0), 0u);
         EXPECT_EQ(t.Blocks(), 1);
       }},
      {"CutToClipBoard",
       [](S& t) {
         t.d->Line(0, 0, 0, 100, 0, 1, 0, 0, 0);
         t.Select();
         SetClipboardText("x");
       },
       "CutToClipBoard;",
       [](S& t, const Variant& r) {
         std::string text;
         ASSERT_TRUE(GetClipboardText(text));
         EXPECT_EQ(text.rfind("LintrovaClipBoard", 0), 0u);
         // The difference from copying: the block has left the drawing.
         EXPECT_EQ(t.Blocks(), 0);
       }},
      {"PasteFromClipBoard",
       [](S& t) {
         t.d->Line(0, 0, 0, 100, 0, 1, 0, 0, 0);
         t.Select();
         t.d->CopyToClipBoard();
       },
       "PasteFromClipBoard(0);",
       [](S& t, const Variant& r) { EXPECT_EQ(t.Blocks(), 2); }},
      {"PrintDrawing", nullptr, "PrintDrawing('Sheet');",
       nullptr},  // checked against the drawing's own Print below

      // ---- figures ----
      {"SetPointArray", nullptr, "SetPointArray(3, 7, 8);",
       [](S& t, const Variant& r) {
         EXPECT_EQ(ScriptPoints()[3], TPoint(7, 8));
       }},
      {"Line",
       [](S& t) {
         // The macro's Line takes only a layer and coordinates, so these defaults are the way its
         // pen and row style are chosen. Unusual values are set to show that the routine hands
         // them on.
         t.d->DefaultPenWidth() = 4;
         t.d->DefaultPenColor() = 255;
         t.d->DefaultRowStyle() = rsBothSolid;
       },
       "v := Line(9, 0, 0, 5, 5); Result := Line(0, 0, 0, 500, 300) and not v;",
       [](S& t, const Variant& r) {
         // Layer 9 does not exist, so v becomes False, and the second call has to answer True for
         // the whole to hold.
         EXPECT_TRUE(r.AsBoolean());
         ASSERT_EQ(t.Blocks(), 1);
         EXPECT_EQ(t.Kind(), "TLine");
         EXPECT_EQ(t.Fig()->Width, 4);
         EXPECT_EQ(t.Fig()->Color, 255);
         EXPECT_EQ(t.Fig()->RowStyle, rsBothSolid);
         // The comparison is with the whole list: the refused line reports once, and the good one
         // reports nothing.
         EXPECT_EQ(t.messages,
                   std::vector<std::string>{"Invalid Layer Number"});
       }},
      {"Vertex", nullptr, "Result := Vertex(0, 10, 10);",
       [](S& t, const Variant& r) {
         EXPECT_TRUE(r.AsBoolean());
         EXPECT_EQ(t.Kind(), "TVertex");
       }},
      {"PolyLine", nullptr,
       "SetPointArray(0, 0, 0); SetPointArray(1, 100, 0);"
       " SetPointArray(2, 100, 100);"
       " v := PolyLine(0, 257) or PolyLine(0, 1) or PolyLine(0, -5);"
       " Result := PolyLine(0, 3) and not v;",
       [](S& t, const Variant& r) {
         EXPECT_TRUE(r.AsBoolean());
         ASSERT_EQ(t.Blocks(), 1);
         EXPECT_EQ(t.Kind(), "TPolyline");
         // The counts 257, 1 and -5 in the macro are refused and draw nothing; 3 uses the three
         // points set just before.
         EXPECT_EQ(t.Fig()->PointCount, 3);
       }},
      {"Polygon", [](S& t) { t.d->DefaultBrushStyle() = bsCross; },
       "SetPointArray(0, 0, 0); SetPointArray(1, 100, 0);"
       " SetPointArray(2, 100, 100);"
       " v := Polygon(0, 1000) or Polygon(0, 0);"
       " Result := Polygon(0, 3) and not v;",
       [](S& t, const Variant& r) {
         EXPECT_TRUE(r.AsBoolean());
         ASSERT_EQ(t.Blocks(), 1);
         EXPECT_EQ(t.Kind(), "TPolygon");
         EXPECT_EQ(t.Fig()->BrushStyle, bsCross);
       }},
      {"Rectangle", [](S& t) { t.d->DefaultBrushColor() = 0xFF00; },
       "Result := Rectangle(0, 0, 0, 100, 100);",
       [](S& t, const Variant& r) {
         EXPECT_TRUE(r.AsBoolean());
         EXPECT_EQ(t.Kind(), "TRectangle");
         EXPECT_EQ(t.Fig()->BrushColor, 0xFF00);
       }},
      {"Ellipse", nullptr, "Result := Ellipse(0, 100, 100, 50, 30, 0);",
       [](S& t, const Variant& r) {
         EXPECT_TRUE(r.AsBoolean());
         EXPECT_EQ(t.Kind(), "TEllipse");
       }},
      {"Ellipse3P", nullptr,
       "Result := Ellipse3P(0, 100, 100, 150, 100, 100, 130);",
       [](S& t, const Variant& r) {
         EXPECT_TRUE(r.AsBoolean());
         // Only success and the number of blocks are checked, not the class of the figure that was
         // made.
         EXPECT_EQ(t.Blocks(), 1);
       }},
      {"Bezier", [](S& t) { t.d->DefaultPenStyle() = psDot; },
       "Result := Bezier(0, 0, 0, 50, 100, 100, 100, 150, 0);",
       [](S& t, const Variant& r) {
         EXPECT_TRUE(r.AsBoolean());
         EXPECT_EQ(t.Kind(), "TBezier");
         EXPECT_EQ(t.Fig()->Style, psDot);
       }},
      {"Circle", nullptr, "Result := Circle(0, 100, 100, 50);",
       [](S& t, const Variant& r) {
         EXPECT_TRUE(r.AsBoolean());
         EXPECT_EQ(t.Kind(), "TCircle");
       }},
      {"Arc", nullptr, "Result := Arc(0, 100, 100, 50, 150, 100, 100, 150);",
       [](S& t, const Variant& r) {
         EXPECT_TRUE(r.AsBoolean());
         ASSERT_EQ(t.Kind(), "TArc");
         EXPECT_EQ(static_cast<TArc*>(t.Fig())->ArcStyle, 0);
       }},
      {"InsertBitmap", [](S& t) { t.BitmapFile(); },
       "Result := InsertBitmap(0, 10, 10, '@pic.bmp');",
       [](S& t, const Variant& r) {
         EXPECT_TRUE(r.AsBoolean());
         EXPECT_EQ(t.Kind(), "TBMPObject");
       }},
      {"TextOut", [](S& t) { t.d->DocFont()->SetName("Courier New"); },
       "Result := TextOut(0, 10, 10, 0, 'Hello');",
       [](S& t, const Variant& r) {
         EXPECT_TRUE(r.AsBoolean());
         ASSERT_EQ(t.Kind(), "TText");
         // The class name has been asserted above, which is what makes this unchecked cast hold.
         auto* text = static_cast<TText*>(t.Fig());
         EXPECT_EQ(text->Text, "Hello");
         EXPECT_EQ(text->Font->Name(), "Courier New");
       }},

      // ---- default attributes ----
      {"PenColor", [](S& t) { t.d->DefaultPenColor() = 77; },
       "Result := PenColor;",
       [](S& t, const Variant& r) { EXPECT_EQ(r.AsInteger(), 77); }},
      {"PenWidth", [](S& t) { t.d->DefaultPenWidth() = 6; },
       "Result := PenWidth;",
       [](S& t, const Variant& r) { EXPECT_EQ(r.AsInteger(), 6); }},
      {"PenStyle", [](S& t) { t.d->DefaultPenStyle() = psDash; },
       "Result := PenStyle;",
       [](S& t, const Variant& r) { EXPECT_EQ(r.AsInteger(), 1); }},
      {"RowStyle", [](S& t) { t.d->DefaultRowStyle() = rsLeftLight; },
       "Result := RowStyle;",
       [](S& t, const Variant& r) { EXPECT_EQ(r.AsInteger(), 5); }},
      {"BrushColor", [](S& t) { t.d->DefaultBrushColor() = 88; },
       "Result := BrushColor;",
       [](S& t, const Variant& r) { EXPECT_EQ(r.AsInteger(), 88); }},
      {"BrushStyle", [](S& t) { t.d->DefaultBrushStyle() = bsVertical; },
       "Result := BrushStyle;",
       [](S& t, const Variant& r) { EXPECT_EQ(r.AsInteger(), 3); }},
      {"SetPenColor",
       [](S& t) {
         t.d->Line(0, 0, 0, 100, 0, 1, 0, 0, 0);
         t.Select();
       },
       "SetPenColor(255);",
       [](S& t, const Variant& r) {
         // The setter works in two places: on the default for figures still to come and on the
         // figures selected now.
         EXPECT_EQ(t.d->DefaultPenColor(), 255);
         EXPECT_EQ(t.Fig()->Color, 255);
       }},
      {"SetPenWidth",
       [](S& t) {
         // A colour other than the start value is set as the default and given to the line, so a
         // width setter that also touched the colour default would be noticed.
         t.d->DefaultPenColor() = 44;
         t.d->Line(0, 0, 0, 100, 0, 1, 0, 44, 0);
         t.Select();
       },
       "SetPenWidth(3); Result := PenWidth;",
       [](S& t, const Variant& r) {
         EXPECT_EQ(r.AsInteger(), 3);
         EXPECT_EQ(t.Fig()->Width, 3);
         EXPECT_EQ(t.d->DefaultPenColor(), 44);
       }},
      {"SetPenStyle", nullptr, "SetPenStyle(psDashDot);",
       [](S& t, const Variant& r) { EXPECT_EQ(t.d->DefaultPenStyle(), 3); }},
      {"SetRowStyle", nullptr, "SetRowStyle(rsBothSolid);",
       [](S& t, const Variant& r) { EXPECT_EQ(t.d->DefaultRowStyle(), 3); }},
      {"SetBrushColor", nullptr, "SetBrushColor(4096);",
       [](S& t, const Variant& r) {
         EXPECT_EQ(t.d->DefaultBrushColor(), 4096);
       }},
      {"SetBrushStyle", nullptr, "SetBrushStyle(bsDiagCross);",
       [](S& t, const Variant& r) { EXPECT_EQ(t.d->DefaultBrushStyle(), 7); }},

      // ---- the drawing's font ----
      {"FontName", [](S& t) { t.d->DocFont()->SetName("Arial"); },
       "Result := FontName;",
       [](S& t, const Variant& r) { EXPECT_EQ(r.AsString(), "Arial"); }},
      {"FontSize", [](S& t) { t.d->DocFont()->SetSize(14); },
       "Result := FontSize;",
       [](S& t, const Variant& r) { EXPECT_EQ(r.AsInteger(), 14); }},
      {"FontCharset", [](S& t) { t.d->DocFont()->SetCharset(204); },
       "Result := FontCharset;",
       [](S& t, const Variant& r) { EXPECT_EQ(r.AsInteger(), 204); }},
      {"FontBold", [](S& t) { t.d->DocFont()->SetStyle({fsBold}); },
       "Result := FontBold and not FontItalic;",
       [](S& t, const Variant& r) { EXPECT_TRUE(r.AsBoolean()); }},
      {"FontItalic", [](S& t) { t.d->DocFont()->SetStyle({fsItalic}); },
       "Result := FontItalic and not FontBold;",
       [](S& t, const Variant& r) { EXPECT_TRUE(r.AsBoolean()); }},
      {"FontUnderline", [](S& t) { t.d->DocFont()->SetStyle({fsUnderline}); },
       "Result := FontUnderline and not FontStrike;",
       [](S& t, const Variant& r) { EXPECT_TRUE(r.AsBoolean()); }},
      {"FontStrike", [](S& t) { t.d->DocFont()->SetStyle({fsStrikeOut}); },
       "Result := FontStrike and not FontUnderline;",
       [](S& t, const Variant& r) { EXPECT_TRUE(r.AsBoolean()); }},
      {"SetFontName", nullptr, "SetFontName('Courier New');",
       [](S& t, const Variant& r) {
         EXPECT_EQ(t.d->DocFont()->Name(), "Courier New");
       }},
      {"SetFontSize", nullptr, "SetFontSize(20);",
       [](S& t, const Variant& r) { EXPECT_EQ(t.d->DocFont()->Size(), 20); }},
      {"SetFontCharset", nullptr, "SetFontCharset(RUSSIAN_CHARSET);",
       [](S& t, const Variant& r) {
         EXPECT_EQ(t.d->DocFont()->Charset(), 204);
       }},
      {"SetFontBold",
       [](S& t) {
         // Starts with two styles set, so a setter that replaced the whole style set instead of
         // taking out one member would be caught.
         t.d->DocFont()->SetStyle({fsBold, fsItalic});
       },
       "SetFontBold(False);",  // italic stays
       [](S& t, const Variant& r) {
         EXPECT_EQ(t.d->DocFont()->Style(), (TFontStyles{fsItalic}));
       }},
      {"SetFontItalic", [](S& t) { t.d->DocFont()->SetStyle({fsBold}); },
       "SetFontItalic(True);",
       [](S& t, const Variant& r) {
         // The style already present has to survive when another is added.
         EXPECT_EQ(t.d->DocFont()->Style(), (TFontStyles{fsBold, fsItalic}));
       }},
      {"SetFontUnderline",
       [](S& t) { t.d->DocFont()->SetStyle({fsUnderline}); },
       "SetFontUnderline(False);",
       [](S& t, const Variant& r) {
         EXPECT_TRUE(t.d->DocFont()->Style().Empty());
       }},
      {"SetFontStrike", nullptr, "SetFontStrike(True);",
       [](S& t, const Variant& r) {
         EXPECT_EQ(t.d->DocFont()->Style(), (TFontStyles{fsStrikeOut}));
       }},
  };
}

// "@name" in a row's macro stands for the file name in the test's folder.
std::string WithFiles(const std::string& body, const std::string& folder) {
  // The folder has to end in a separator, because the name follows directly: "@s.lv" becomes the
  // folder text with "s.lv" behind it. All other characters are copied as they are.
  std::string out;
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '@')
      out += folder;
    else
      out += body[i];
  }
  return out;
}

// Runs every row within one fixture. Each gets a new drawing, but the script points and the files
// in the folder stay from row to row; rows that need them therefore set their own points and write
// their own files.
TEST_F(ScriptTest, EveryRoutineActsOnTheTargetDrawing) {
  // The empty last part makes the path end in a separator, as WithFiles needs.
  const std::string folder = (dir / "").string();
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.routine);
    NewDrawing();
    // Done after the new drawing is made, so that only what the row itself causes is in the list.
    messages.clear();
    // Not inside a try block: an exception from a preparation ends the test and the remaining rows
    // are not run.
    if (c.prepare) c.prepare(*this);
    const std::string body = WithFiles(c.body, folder);
    if (!c.check) {
      // A routine whose outcome depends on the machine (a printer): the
      // script gives what the drawing's own method gives.
      std::string direct = "no error";
      try {
        // The direct call sets the expectation. With a printer it may succeed and without one it
        // may fail, and either is accepted as long as the macro does the same.
        d->Print("Sheet");
      } catch (const Exception& e) {
        direct = e.Message();
      }
      // Success has to match exactly. An error is only searched for within the macro's message,
      // because the macro runner may add text of its own around it.
      if (direct == "no error")
        EXPECT_EQ(RunError(body), direct);
      else
        EXPECT_NE(RunError(body).find(direct), std::string::npos);
      continue;
    }
    Variant result;
    try {
      result = Run(body);
    } catch (const Exception& e) {
      // Records the failure and goes on with the next row, so one broken routine does not hide the
      // state of the others.
      ADD_FAILURE() << e.Message();
      continue;
    }
    c.check(*this, result);
  }
}

// Calls the registration procedure directly, without UseUnits and without a drawing. A routine
// added to the unit needs a new count here and a row in the table; a constant needs its count here
// and an entry in the constants test.
TEST(ScriptUnitRegistration, BindsEveryRoutineAndConstantOnce) {
  IntlistsInitialize();
  // The lists may already hold entries of the macro language itself, so only the growth is
  // compared.
  const int funs = FunList->Count(), consts = ResConsts->Count();
  // The routine table is sorted, so the new entries do not simply follow the old ones. Remembering
  // the earlier names is what tells them apart.
  std::set<std::string> before;
  for (int i = 0; i < funs; ++i) before.insert(FunList->Names(i));
  RegisterLintrovaUnit();
  EXPECT_EQ(FunList->Count() - funs, 125);
  EXPECT_EQ(ResConsts->Count() - consts, 114);
  std::set<std::string> bound, rows;
  for (int i = 0; i < FunList->Count(); ++i) {
    const TFunListItem* f = FunList->Items(i);
    if (before.count(FunList->Names(i))) continue;
    bound.insert(f->Name);
    // Value parameters, or the single "none" of a routine without any.
    for (int k = 0; k < std::max(f->ParamCount, 1); ++k)
      EXPECT_TRUE(f->Kinds[k] == pkValue || f->Kinds[k] == pkNone) << f->Name;
  }
  // Names are compared in upper case, the form in which they are bound. Since this is a set,
  // several rows about one routine count as one.
  for (const Case& c : Cases()) rows.insert(UpperName(c.routine));
  EXPECT_EQ(rows, bound);  // the table above calls every one of them
  IntlistsFinalize();
}

TEST_F(ScriptTest, ConstantsByNameAndValue) {
  // The numbers are what saved macros may contain in place of the names, so they are written out
  // here and not taken from the C++ enumerations. They are not always consecutive: toArc is 7 and
  // toBezier 9, mmPenStyle 3 and mmRowStyle 5.
  const std::pair<const char*, int> constants[] = {
      {"gtNone", 0},
      {"gtNinty", 1},
      {"gtThirty", 2},
      {"gtFortyFive", 3},
      {"gtSixty", 4},
      {"plA0", 0},
      {"plA1", 1},
      {"plA2", 2},
      {"plA3", 3},
      {"plA4", 4},
      {"plA5", 5},
      {"plA6", 6},
      {"plB4", 7},
      {"plB5", 8},
      {"plTabloid", 9},
      {"plLetter", 10},
      {"plCustom", 11},
      {"poLandscape", 0},
      {"poPortrait", 1},
      {"toSelect", 0},
      {"toLine", 1},
      {"toTwoLine", 2},
      {"toRect", 3},
      {"toPolygon", 4},
      {"toEllipse", 5},
      {"toCircle", 6},
      {"toArc", 7},
      {"toBezier", 9},
      {"toPolyLine", 10},
      {"toPoint", 11},
      {"toText", 12},
      {"toScale", 13},
      {"toMove", 14},
      {"toDuplicate", 15},
      {"toRotate", 16},
      {"toMirror", 17},
      {"toArrayRect", 18},
      {"toArrayPol", 19},
      {"toTrim", 20},
      {"toKnife", 21},
      {"toOffset", 22},
      {"toStretch", 23},
      {"toExtend", 24},
      {"toZoom", 25},
      {"toInsertBlock", 26},
      {"toInsertBitmap", 27},
      {"toHatch", 28},
      {"osBack", 0},
      {"osFront", 1},
      {"osBward", 2},
      {"osFWard", 3},
      {"fmVert", 0},
      {"fmHorz", 1},
      {"mmPenColor", 0},
      {"mmPenWidth", 1},
      {"mmBrushColor", 2},
      {"mmPenStyle", 3},
      {"mmRowStyle", 5},
      {"mmText", 6},
      {"mmFontName", 7},
      {"mmFontSize", 8},
      {"mmFontCs", 9},
      {"mmFontColor", 10},
      {"mmFontStyle", 11},
      {"haNoChange", 0},
      {"haTop", 1},
      {"haBottom", 2},
      {"haCenter", 3},
      {"haDistHorz", 4},
      {"vaNoChange", 0},
      {"vaLeft", 1},
      {"vaRight", 2},
      {"vaCenter", 3},
      {"vaDistVert", 4},
      {"psSolid", 0},
      {"psDash", 1},
      {"psDot", 2},
      {"psDashDot", 3},
      {"psDashDotDot", 4},
      {"psClear", 5},
      {"bsSolid", 0},
      {"bsCross", 6},
      {"bsClear", 1},
      {"bsDiagCross", 7},
      {"bsBDiagonal", 5},
      {"bsHorizontal", 2},
      {"bsFDiagonal", 4},
      {"bsVertical", 3},
      {"rsNone", 0},
      {"rsRightSolid", 1},
      {"rsLeftSolid", 2},
      {"rsBothSolid", 3},
      {"rsRightLight", 4},
      {"rsLeftLight", 5},
      {"rsBothLight", 6},
      {"ANSI_CHARSET", 0},
      {"DEFAULT_CHARSET", 1},
      {"SYMBOL_CHARSET", 2},
      {"MAC_CHARSET", 77},
      {"SHIFTJIS_CHARSET", 128},
      {"HANGEUL_CHARSET", 129},
      {"JOHAB_CHARSET", 130},
      {"GB2312_CHARSET", 134},
      {"CHINESEBIG5_CHARSET", 136},
      {"GREEK_CHARSET", 161},
      {"TURKISH_CHARSET", 162},
      {"VIETNAMESE_CHARSET", 163},
      {"HEBREW_CHARSET", 177},
      {"ARABIC_CHARSET", 178},
      {"BALTIC_CHARSET", 186},
      {"RUSSIAN_CHARSET", 204},
      {"THAI_CHARSET", 222},
      {"EASTEUROPE_CHARSET", 238},
      {"OEM_CHARSET", 255},
  };
  // Ties the list to the count in the registration test, so a constant cannot be added to the unit
  // and that count without being listed here.
  ASSERT_EQ(std::size(constants), 114u);
  std::string body;
  for (const auto& [name, value] : constants) {
    SCOPED_TRACE(name);
    // Each constant gets a macro of its own, so an unknown name or a wrong value is reported for
    // that constant alone.
    EXPECT_EQ(Run(std::string("Result := ") + name + ";").AsInteger(), value);
  }
}

TEST_F(ScriptTest, TheNewestDrawingIsTheTargetUntilChosenAgain) {
  TLVDrawing* first = d;
  auto* second = new TLVDrawing(form);
  EXPECT_EQ(CadControl(), second);
  // Run asks CadControl for the drawing, so both the macro runner and the target are the second
  // drawing here.
  Run("Line(0, 0, 0, 100, 100);");
  EXPECT_EQ(second->Layers()[0]->Blocks.size(), 1u);
  EXPECT_EQ(first->Layers()[0]->Blocks.size(), 0u);
  SetControlForScripting(first);
  Run("Circle(0, 50, 50, 10);");
  EXPECT_EQ(first->Layers()[0]->Blocks.size(), 1u);
  // Still the one line from before: the circle went to the first drawing only.
  EXPECT_EQ(second->Layers()[0]->Blocks.size(), 1u);

  // Freeing the target leaves no target, and routines say so.
  SetControlForScripting(second);
  delete second;
  EXPECT_EQ(CadControl(), nullptr);
  // Run cannot be used here, as it would call through the null target. The first drawing can still
  // run a macro, since running one and being the target are separate things.
  TStringList lines;
  lines.SetText("begin Result := LayerCount; end.");
  try {
    first->RunMacro(&lines);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    // Searched for within the text, because the runner may wrap the message.
    EXPECT_NE(e.Message().find("No drawing is the script target"),
              std::string::npos)
        << e.Message();
  }
  // Freeing another drawing leaves the target alone.
  SetControlForScripting(first);
  delete new TLVDrawing(form);
  // Creating the unnamed drawing took the target over, and freeing it left none. The target does
  // not fall back to the drawing that had it before.
  EXPECT_EQ(CadControl(), nullptr);
  SetControlForScripting(first);
  auto* other = new TLVDrawing(form);
  // Takes the target back before the other drawing is freed, so that its destructor finds a
  // different target and leaves it in place.
  SetControlForScripting(first);
  delete other;
  EXPECT_EQ(CadControl(), first);
}

TEST_F(ScriptTest, PointsAreKeptBetweenRunsAndBoundsAreChecked) {
  // Index 255 is the last one. The points are set in one run and used in later ones.
  Run("SetPointArray(0, 10, 20); SetPointArray(1, 300, 20);"
      " SetPointArray(255, 5, 6);");
  // This makes a copy of the array. A reference would compare the points with themselves below.
  const auto saved = ScriptPoints();
  // The first index past each end. Both are ignored without an error, since an exception would
  // leave Run and fail the test.
  Run("SetPointArray(256, 1, 1); SetPointArray(-1, 1, 1);");
  EXPECT_EQ(ScriptPoints(), saved);
  EXPECT_EQ(ScriptPoints()[255], TPoint(5, 6));

  EXPECT_TRUE(Run("Result := PolyLine(0, 2);").AsBoolean());
  ASSERT_EQ(Blocks(), 1);
  TStringList src;
  d->GetSourceText(src);
  // The figure runs from the first point to the second: the block sits at
  // the first, the points are relative to it.
  EXPECT_NE(src.Text().find("BlockX = 10"), std::string::npos);
  EXPECT_NE(src.Text().find("BlockY = 20"), std::string::npos);
  // The second point is stored as its distance from the first: 300 - 10 = 290 and 20 - 20 = 0.
  EXPECT_NE(src.Text().find("OriginalPoints = [0,0][290,0]"),
            std::string::npos);
  // A count of exactly 256 reads the whole array and no further.
  EXPECT_TRUE(Run("Result := Polygon(0, 256);").AsBoolean());
  EXPECT_FALSE(Run("Result := Polygon(0, 257);").AsBoolean());
  // One polyline and the polygon of 256 points; the refused count of 257 added no block.
  EXPECT_EQ(Blocks(), 2);
}

TEST_F(ScriptTest, ModifyTextAndFontPassesStylesOnlyForTheStyleMode) {
  SpyBlock();
  Run("ModifyTextAndFont(mmFontName, 0, 'Arial', True, True, True, True);");
  // Shows that the call did reach the figure. Without it the empty style set checked next might
  // just be the value SpyBlock left.
  EXPECT_EQ(gSpyCalls, 1);
  EXPECT_TRUE(gSpyStyles.Empty());
  // 11 is the number behind mmFontStyle, so a plain number works like the name, and now all four
  // flags have to arrive.
  Run("ModifyTextAndFont(11, 0, '', True, True, True, True);");
  EXPECT_EQ(gSpyStyles,
            (TFontStyles{fsBold, fsItalic, fsUnderline, fsStrikeOut}));
}

TEST_F(ScriptTest, ArgumentsConvertByTheVariantRules) {
  // The text '30' is converted to the number 30, while 'many' in the next line has no numeric
  // value and raises an error.
  EXPECT_EQ(Run("SetGridStep('30'); Result := GetGridStep;").AsInteger(), 30);
  EXPECT_NE(RunError("SetGridStep('many');"), "no error");
  // Values that name no member of the enumeration change nothing.
  d->Line(0, 0, 0, 100, 0, 1, 0, 0, 0);
  // Differs from the first line in length and height, so an alignment or reordering that was
  // wrongly carried out would show in the source text.
  d->Line(0, 0, 50, 300, 50, 1, 0, 0, 0);
  Select();
  const std::string before = Source();
  // The values lie outside their enumerations, several of them just by one: orders end at 3, flips
  // at 1 and horizontal alignments at 4. Each call must leave the drawing alone without an error,
  // so that the following ones still run.
  Run("ModifySelection(40, 5); ModifyTextAndFont(-1, 0, 'x', True, True, "
      "True, True); OrderSelection(4); FlipImagesOfSelection(2); "
      "AlignSelection(0, 5, 0); AlignSelection(0, 0, -1);");
  EXPECT_EQ(Source(), before);
}

// Works without the fixture, because it needs full control over when units are declared and used.
// The two halves are separate start-ups, each closed by IntlistsFinalize.
TEST(ScriptUnitStartUp, DeclaredOnceAndOnlyBeforeTheUnitsAreUsed) {
  IntlistsInitialize();
  LvscriptInitialize();
  LvscriptInitialize();  // nested: declares nothing again
  // The unit is looked up under its upper-case name.
  EXPECT_NE(UnitList->ByName("LINTROVA"), nullptr);
  LvscriptFinalize();
  LvscriptFinalize();
  IntlistsFinalize();

  IntlistsInitialize();
  // Gives UseUnits a declared unit to use, so that the start-up counts as finished before the late
  // declaration is tried.
  LvsystemscInitialize();
  UseUnits();
  EXPECT_THROW(LvscriptInitialize(), Exception);
  // The refused declaration must not leave a half-entered unit in the list.
  EXPECT_EQ(UnitList->ByName("LINTROVA"), nullptr);
  LvscriptFinalize();  // after a failed start-up: harmless
  LvsystemscFinalize();
  IntlistsFinalize();
}

}  // namespace
