// The document control in a real window: painting, the surface's page
// settings and guides, the system clipboard, metafile export and import
// through GDI, and printing into a device context.
#include "lintrova/control/Lvdrawing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "lintrova/drawing/Figures.h"
#include "lintrova/control/Lvscript.h"
#include "lintrova/macro/Intlists.h"
#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TBitmap.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a shown form with one drawing on it, an empty folder of its own and a record of
// the drawing errors raised. The form owns the drawing, so tests leave it, and most further
// drawings made on the form, to be freed with their owner.
class DrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handler keeps a pointer to this fixture, so TearDown has to replace it before the
    // fixture is gone.
    ShowDrawingError = [this](const std::string& t) { messages.push_back(t); };
    InitializeVclUi();
    Application->CreateForm(form);
    form->SetBounds(0, 0, 900, 720);
    a = new TLVDrawing(form);
    a->SetBounds(0, 0, 850, 670);
    a->SetParent(form);
    form->Show();
    // Handles the messages queued by showing the form, so the test body starts with a window that
    // is already up.
    Application->ProcessMessages();
    // The running test's name is part of the folder name, so two tests of this program do not
    // share files. Whatever an aborted run left there is removed first.
    dir =
        fs::temp_directory_path() /
        ("lvdrawing_" +
         std::string(
             ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    // The user interface goes down while the handler and the message list still exist; only then
    // is the handler replaced by one that captures nothing.
    FinalizeVclUi();
    ShowDrawingError = [](const std::string&) {};
    fs::remove_all(dir);
  }
  // The canvas the engine draws on (through its canvas surface).
  TCanvas* EngineCanvas() const {
    // The cast holds only while the engine draws through a TCanvasSurface. Tests compare the
    // result with the surface's canvas to see that painting or exporting gave the engine its own
    // surface back.
    return static_cast<TCanvasSurface*>(a->DrawEngine().Canvas)->Canvas();
  }
  // Every point of the line and polyline records of an enhanced metafile.
  static std::vector<TPoint> LinePoints(HENHMETAFILE h) {
    std::vector<TPoint> pts;
    // No device context is needed because the callback only reads the records and plays none of
    // them.
    EnumEnhMetaFile(nullptr, h, CollectLines, &pts, nullptr);
    return pts;
  }
  // Gathers the coordinates as they stand in the records; no transform set elsewhere in the
  // metafile is applied to them. The last argument carries the vector to fill.
  static int CALLBACK CollectLines(HDC, HANDLETABLE*, const ENHMETARECORD* r,
                                   int, LPARAM p) {
    auto& out = *reinterpret_cast<std::vector<TPoint>*>(p);
    if (r->iType == EMR_MOVETOEX || r->iType == EMR_LINETO) {
      // Move and line records have the same layout, a header followed by one point, so one cast
      // serves both.
      auto* m = reinterpret_cast<const EMRLINETO*>(r);
      out.emplace_back(m->ptl.x, m->ptl.y);
    } else if (r->iType == EMR_POLYLINE16) {
      // This record holds 16-bit points, the one below 32-bit points, so each needs its own
      // structure and count field.
      auto* m = reinterpret_cast<const EMRPOLYLINE16*>(r);
      for (DWORD i = 0; i < m->cpts; ++i)
        out.emplace_back(m->apts[i].x, m->apts[i].y);
    } else if (r->iType == EMR_POLYLINE) {
      auto* m = reinterpret_cast<const EMRPOLYLINE*>(r);
      for (DWORD i = 0; i < m->cptl; ++i)
        out.emplace_back(m->aptl[i].x, m->aptl[i].y);
    }
    // Zero would end the enumeration at this record.
    return 1;
  }
  static bool Has(const std::vector<TPoint>& v, TPoint p) {
    for (auto& q : v)
      if (q == p) return true;
    return false;
  }

  TForm* form = nullptr;
  TLVDrawing* a = nullptr;
  fs::path dir;
  std::vector<std::string> messages;
};

TEST_F(DrawingTest, PaintDrawsLayersAndRebuildsTheSelection) {
  a->Line(0, 0, 500, 1000, 500, 3, 0, 0, 0);
  // Emptied by hand so that the one entry expected below can only come from painting, which
  // rebuilds the list.
  a->SelectedFigures().clear();
  TBitmap bmp;
  TPaintBoxExt* s = a->Surface();
  bmp.SetSize(s->Width(), s->Height());
  s->PaintTo(bmp.Canvas()->Handle());
  // GDI may batch its calls; the flush makes sure they have reached the bitmap before its memory
  // is read directly.
  GdiFlush();
  // Half-way up the page, 3 units wide.
  int x = 250, y = 500;
  // Converts both values in place from drawing units to surface pixels, which then index the
  // bitmap as row times width plus column.
  a->ConvertXY(x, y);
  // The mask drops the top byte, which is no part of the colour.
  EXPECT_EQ(bmp.Bits()[y * bmp.Width() + x] & 0xFFFFFF, 0u);
  EXPECT_EQ(a->SelectedFigures().size(), 1u);
  // A line has two handles, one for each end.
  EXPECT_EQ(a->Layers()[0]->ModPoints.size(), 2u);
  EXPECT_EQ(EngineCanvas(), s->Canvas());
}

TEST_F(DrawingTest, DocumentTextReachesTheSurface) {
  a->Guides().push_back(std::make_unique<TGuideLine>(gtHorz, 250));
  a->setGStep(25);
  TStringList src;
  a->GetSourceText(src);
  EXPECT_EQ(src[3], "  GridStep = 25");
  // In the text a horizontal guide is written as -1 followed by its position.
  EXPECT_EQ(src[11], "  Guide = [-1,250]");

  // This drawing never gets a parent: reading a document and answering for its page settings work
  // without a window.
  TLVDrawing* b = new TLVDrawing(form);
  b->LoadFromSource(src);
  EXPECT_EQ(b->GridStep(), 25);
  ASSERT_EQ(b->Guides().size(), 1u);
  EXPECT_EQ(b->Guides()[0]->GuideType, gtHorz);
  EXPECT_EQ(b->Guides()[0]->GuidePos, 250);

  TStringList a4;
  a4.SetText(
      "DocBegin\r\n  PageOrient = 0\r\n  PageLayout = 4\r\n"
      "  WorkWidth  = 1000\r\nDocEnd\r\n");
  b->LoadFromSource(a4);
  // The named layout wins over the WorkWidth line: A4 is 297 by 210 mm, at ten units a millimetre
  // 2970 by 2100, and orientation 0 puts the long side across.
  EXPECT_EQ(b->WorkWidth(), 2970);
  EXPECT_EQ(b->WorkHeight(), 2100);
}

// A square page is landscape by its size alone; the file's orientation
// must win on reading, or the default page comes back turned.
TEST_F(DrawingTest, APageSurvivesItsOwnFile) {
  const std::string file = (dir / "page.lvd").string();
  // Both orientations are tried on the same 1000 by 1000 page, so the size cannot tell them apart
  // and only the stored orientation can.
  for (TPageOrient o : {poPortrait, poLandscape}) {
    a->setorient(o);
    ASSERT_EQ(a->PageOrient(), o);
    ASSERT_TRUE(a->SaveToFile(0, file));
    TLVDrawing* b = new TLVDrawing(form);
    b->LoadFromFile(file);
    EXPECT_EQ(b->PageOrient(), o);
    EXPECT_EQ(b->WorkWidth(), 1000);
    EXPECT_EQ(b->WorkHeight(), 1000);
    EXPECT_EQ(b->PageLayout(), plCustom);
    // Deleted in each round instead of being left to the form; a component takes itself off its
    // owner's list when it is destroyed.
    delete b;
  }
}

TEST_F(DrawingTest, ClipboardRoundTripBetweenTwoDrawings) {
  TLVDrawing* b = new TLVDrawing(form);
  a->Circle(0, 300, 300, 40, 1, 0, 0xFF, 0, 0);
  // Nothing is selected explicitly: the circle just made is still the selection, and that is what
  // gets copied. This overwrites the real system clipboard.
  a->CopyToClipBoard();
  b->PasteFromClipBoard(0);
  ASSERT_EQ(b->Layers()[0]->Blocks.size(), 1u);
  auto* c = dynamic_cast<TCircle*>(b->Layers()[0]->Blocks[0]->Figures[0]);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Radius, 40);
  EXPECT_EQ(c->Color, 0xFF);
  // The paste keeps the original place, the circle's centre at 300.
  EXPECT_EQ(b->Layers()[0]->Blocks[0]->BlockX, 300);
}

TEST_F(DrawingTest, ExportReadsBackAtFourPixelsAMillimetre) {
  a->SetScale(250);  // the export ignores the view's zoom
  a->Line(0, 0, 0, 100, 0, 1, 0, 0, 0);
  a->NewLayer("hidden");
  a->Line(1, 0, 900, 100, 900, 1, 0, 0, 0);
  a->HideLayer(1);
  const std::string file = (dir / "out.emf").string();
  a->ExportAsWmf(file);
  HENHMETAFILE h = GetEnhMetaFileA(file.c_str());
  ASSERT_NE(h, nullptr);
  std::vector<TPoint> pts = LinePoints(h);
  DeleteEnhMetaFile(h);
  // The page is 1000 units, or 100 mm, high, which gives 400 pixels. Y is flipped, so the foot of
  // the page lands on 400, and x = 100 is 10 mm or 40 pixels. The hidden line at y = 900 would
  // land on 400 - 360 = 40.
  EXPECT_TRUE(Has(pts, TPoint(0, 400)));
  EXPECT_TRUE(Has(pts, TPoint(40, 400)));
  EXPECT_FALSE(Has(pts, TPoint(0, 40)));  // the hidden layer
  EXPECT_EQ(EngineCanvas(), a->Surface()->Canvas());
}

TEST_F(DrawingTest, ImportsMetafilesWrittenByGdi) {
  const std::string emf = (dir / "in.emf").string();
  HDC dc = CreateEnhMetaFileA(nullptr, emf.c_str(), nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  HPEN pen = CreatePen(PS_DASH, 1, RGB(255, 0, 0));
  SelectObject(dc, pen);
  MoveToEx(dc, 10, 10, nullptr);
  LineTo(dc, 60, 10);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, 10, 20, 50, 40);
  // Closing the context completes the file and returns a handle; deleting that handle frees the
  // memory and leaves the file on disk for the import.
  DeleteEnhMetaFile(CloseEnhMetaFile(dc));
  // The pen was selected into the context, so it is deleted only after the context is closed.
  DeleteObject(pen);
  EXPECT_TRUE(a->InsertWMF(0, 100, 500, emf));
  ASSERT_EQ(a->Layers()[0]->Blocks.size(), 1u);
  TBlockObj* g = a->Layers()[0]->Blocks[0];
  // The whole metafile becomes one block, with its figures in record order.
  ASSERT_EQ(g->Figures.size(), 2u);
  auto* line = dynamic_cast<TLine*>(g->Figures[0]);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Style, psDash);
  EXPECT_EQ(line->Color, 0xFF);
  // Left to right, y flipped: the second point lies right of the first.
  EXPECT_GT(line->LayerPoint(2).X, line->LayerPoint(1).X);
  EXPECT_EQ(line->LayerPoint(2).Y, line->LayerPoint(1).Y);
  EXPECT_NE(dynamic_cast<TRectangle*>(g->Figures[1]), nullptr);

  // A Windows metafile goes through the platform's conversion.
  const std::string wmf = (dir / "in.wmf").string();
  HDC mdc = CreateMetaFileA(wmf.c_str());
  ASSERT_NE(mdc, nullptr);
  MoveToEx(mdc, 0, 0, nullptr);
  LineTo(mdc, 100, 50);
  DeleteMetaFile(CloseMetaFile(mdc));
  EXPECT_TRUE(a->InsertWMF(0, 0, 0, wmf));
  EXPECT_EQ(a->Layers()[0]->Blocks.size(), 2u);

  EXPECT_FALSE(a->InsertWMF(5, 0, 0, wmf));
  // The list holds exactly one message, so the two successful imports before it reported nothing.
  EXPECT_EQ(messages, std::vector<std::string>{"Invalid Layer Number"});
}

TEST_F(DrawingTest, PrintsIntoAnInjectedContext) {
  a->Line(0, 0, 0, 100, 0, 1, 0, 0, 0);
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  TCanvas canvas;
  canvas.SetHandle(dc);
  TCanvasSurface surface(&canvas);
  // 300 dots an inch is about 11.81 a millimetre, so 10 mm gives 118 and the 100 mm page 1181.
  a->DrawForOutput(&surface, 300 / 25.4L);
  // The canvas lets go of the context before it is closed, or it would be left holding a dead
  // handle.
  canvas.SetHandle(nullptr);
  HENHMETAFILE h = CloseEnhMetaFile(dc);
  std::vector<TPoint> pts = LinePoints(h);
  DeleteEnhMetaFile(h);
  // 10 mm at 300 dpi, from the foot of the 100 mm page.
  EXPECT_TRUE(Has(pts, TPoint(0, 1181)));
  EXPECT_TRUE(Has(pts, TPoint(118, 1181)));
}

TEST_F(DrawingTest, PrintsOnTheDefaultPrinterWhereThereIsOne) {
  char name[512];
  DWORD size = sizeof name;
  // Fails when no default printer is set, and Print must then throw. Where there is one, this test
  // sends it a real job.
  if (!GetDefaultPrinterA(name, &size)) {
    EXPECT_THROW(a->Print("Drawing"), EInvalidOperation);
    GTEST_SKIP() << "Wine has no default printer here";
  }
  a->Line(0, 0, 0, 100, 0, 1, 0, 0, 0);
  EXPECT_NO_THROW(a->Print("Drawing"));
}

}  // namespace

TEST(GlyphResourceTest, SheetsBecomeBitmapResourcesOfTheProgram) {
  for (int i = 1; i <= 6; ++i) {
    TBitmap glyph;
    glyph.LoadFromResourceName("SNP" + std::to_string(i));
    EXPECT_EQ(glyph.Width(), 16);
    EXPECT_EQ(glyph.Height(), 16);
  }
  TBitmap ruler;
  ruler.LoadFromResourceName("SNP1");
  // Row 3 is the ruler's black top edge; row 0 the silver face.
  EXPECT_EQ(ruler.Bits()[3 * 16 + 5], 0x000000u);
  EXPECT_EQ(ruler.Bits()[0], 0xC0C0C0u);
  TBitmap none;
  EXPECT_THROW(none.LoadFromResourceName("NO_SUCH_GLYPH"), EResNotFound);
}

// ---- plug-ins ----
// The sample plug-in of the demo folder, Tools.lve: verb 0 ("Frame and
// circle") answers a macro drawing a rectangle and a circle, verb 1
// ("Nothing") answers no lines.

class PluginTest : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    IntlistsInitialize();
    LvscriptInitialize();
    UseUnits();
  }
  // The plug-ins go first: the drawing's destructor would leave them loaded, and Windows does not
  // delete a library file in use, so removing the folder would fail. The script units are shut
  // down in the reverse order of their start.
  void TearDown() override {
    a->UnLoadPlugins();
    LvscriptFinalize();
    IntlistsFinalize();
    DrawingTest::TearDown();
  }
  // Joining an empty name adds the trailing separator that PluginDirectory must end with.
  std::string Folder() const { return (dir / "").string(); }
  void CopySample(const std::string& as = "Tools.lve") {
    fs::copy_file(LV_SAMPLE_PLUGIN, dir / as);
  }
};

TEST_F(PluginTest, WithoutAFolderNothingLoads) {
  CopySample();
  // The sample is on disk, but the drawing was never told the folder, so the list is not even
  // created and every call below must cope with that.
  a->LoadPlugins();
  EXPECT_EQ(a->PluginFiles, nullptr);
  EXPECT_EQ(a->GetPlugins(), nullptr);
  EXPECT_EQ(a->GetPluginVerbs(0), nullptr);
  a->DoPluginVerb(0, 0);
  a->UnLoadPlugins();
  EXPECT_TRUE(a->Layers()[0]->Blocks.empty());
}

TEST_F(PluginTest, ListsVerbsAndRunsThem) {
  CopySample();
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // folder is searched. Its extension keeps it off the list.
  std::ofstream(dir / "readme.txt") << "not a plug-in\n";
  a->SetPlugDir(Folder());
  a->LoadPlugins();
  ASSERT_NE(a->PluginFiles, nullptr);
  EXPECT_EQ(a->PluginFiles->Text(), "Tools.lve\r\n");
  ASSERT_EQ(a->PluginHandles.size(), 1u);
  EXPECT_NE(a->PluginHandles[0], nullptr);
  auto names = a->GetPlugins();
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(names->Count(), 1);
  EXPECT_EQ(names->Strings(0), "Tools");

  auto verbs = a->GetPluginVerbs(0);
  ASSERT_NE(verbs, nullptr);
  ASSERT_EQ(verbs->Count(), 2);
  EXPECT_EQ(verbs->Strings(0), "Frame and circle");
  EXPECT_EQ(verbs->Strings(1), "Nothing");
  EXPECT_EQ(a->GetPluginVerbs(1), nullptr);  // one plug-in only
  EXPECT_EQ(a->GetPluginVerbs(-1), nullptr);

  a->DoPluginVerb(0, 0);
  ASSERT_EQ(a->Layers()[0]->Blocks.size(), 2u);
  EXPECT_STREQ(a->Layers()[0]->Blocks[0]->Figures[0]->ClassName(),
               "TRectangle");
  EXPECT_STREQ(a->Layers()[0]->Blocks[1]->Figures[0]->ClassName(), "TCircle");

  // A verb without lines runs no macro: the component keeps its script.
  a->MacroComp().Script()->SetText("begin end.");
  a->DoPluginVerb(0, 1);
  a->DoPluginVerb(0, 7);
  a->DoPluginVerb(1, 0);
  EXPECT_EQ(a->MacroComp().Script()->Text(), "begin end.\r\n");
  EXPECT_EQ(a->Layers()[0]->Blocks.size(), 2u);
}

TEST_F(PluginTest, AFileThatIsNoLibraryHasNoVerbs) {
  // The file matches the pattern but cannot be loaded, so it keeps its line with a null handle.
  // Its verbs are an empty list, not nil, because index 0 still names a listed file.
  std::ofstream(dir / "Broken.lve") << "MZ but nothing else";
  a->SetPlugDir(Folder());
  a->LoadPlugins();
  ASSERT_EQ(a->PluginHandles.size(), 1u);
  EXPECT_EQ(a->PluginHandles[0], nullptr);
  auto verbs = a->GetPluginVerbs(0);
  ASSERT_NE(verbs, nullptr);
  EXPECT_EQ(verbs->Count(), 0);
  a->DoPluginVerb(0, 0);
  EXPECT_TRUE(a->Layers()[0]->Blocks.empty());
}

TEST_F(PluginTest, MoreThan256FilesGrowTheTable) {
  // 300 empty files, none of them a library.
  for (int i = 0; i < 300; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "p%03d.lve", i);
    std::ofstream(dir / name).put('x');
  }
  CopySample("zTools.lve");
  a->SetPlugDir(Folder());
  a->LoadPlugins();
  ASSERT_EQ(a->PluginFiles->Count(), 301);
  ASSERT_EQ(a->PluginHandles.size(), 301u);
  // The index is looked up because the order in which the folder search finds files is not fixed.
  const int tools = a->PluginFiles->IndexOf("zTools.lve");
  ASSERT_GE(tools, 0);
  // Only the sample's entry may hold a handle, which shows that handles and names stay in step
  // across the whole table.
  for (int i = 0; i < 301; ++i)
    EXPECT_EQ(a->PluginHandles[i] != nullptr, i == tools) << i;
  EXPECT_EQ(a->GetPlugins()->Count(), 301);
  EXPECT_EQ(a->GetPluginVerbs(tools)->Count(), 2);
}

TEST_F(PluginTest, ASecondLoadReleasesTheFirstSet) {
  CopySample();
  a->SetPlugDir(Folder());
  a->LoadPlugins();
  // Windows counts the loads of a library. Had this call not released the first set, the count
  // would be two and the single unload below would leave the module in memory.
  a->LoadPlugins();
  ASSERT_EQ(a->PluginFiles->Count(), 1);  // listed once
  EXPECT_NE(GetModuleHandleA("Tools.lve"), nullptr);
  a->UnLoadPlugins();
  // One load was left to free: the library is gone now.
  EXPECT_EQ(GetModuleHandleA("Tools.lve"), nullptr);
  // Unloading empties the list but keeps the object, while GetPlugins answers nil for an empty
  // list.
  EXPECT_EQ(a->PluginFiles->Count(), 0);
  EXPECT_TRUE(a->PluginHandles.empty());
  EXPECT_EQ(a->GetPlugins(), nullptr);
}
