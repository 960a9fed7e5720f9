// The block dialog over real files: a block folder with libraries and
// block files written by the tests, an editor on a shown host form, and
// the user's actions as the messages Windows delivers for them.
#include "lintrova/ui/LVBlockDlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>
#include <vector>

#include "platform/vcl/core/Exception.h"
#include "platform/vcl/ui/FileDialogTestSupport.h"
#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TDialogs.h"
#include "platform/vcl/ui/TForm.h"
#include "platform/vcl/ui/TPanel.h"
#include "platform/vcl/ui/UiTestSupport.h"

namespace {

namespace fs = std::filesystem;

TEST(BlockPreviewTest, ScaleMakesTheLargerSide1050) {
  const std::tuple<int, int, int> cases[] = {
      {1500, 500, 70},    // the smaller of 70 and 210
      {500, 1500, 70},    //
      {1050, 1050, 100},  //
      {2000, 100, 52},    // 52.5: halves to even
      {1000, 0, 105},     // a horizontal line: by its width
      {0, 700, 150},      // a vertical line: by its height
      {0, 0, 100},        // a point
  };
  for (auto [w, h, s] : cases)
    EXPECT_EQ(BlockFrm::PreviewScale(w, h), s) << w << " x " << h;
}

TEST(BlockPreviewTest, PlainFileNamesOnly) {
  for (const char* ok : {"Doors", "my lib", "a.b", "Ölfass", "x-1_2"})
    EXPECT_TRUE(BlockFrm::ValidFileName(ok)) << ok;
  for (const char* bad : {"", ".", "..", "a..b", "a\\b", "a/b", "c:x", "a<b",
                          "a>b", "a\"b", "a|b", "a?b", "a*b", "a\tb"})
    EXPECT_FALSE(BlockFrm::ValidFileName(bad)) << bad;
}

class BlockDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeVclUi();
    root =
        fs::temp_directory_path() /
        ("lvblockdlg_" +
         std::string(
             ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root);
    fs::create_directories(root / "blocks");
    fs::create_directories(root / "elsewhere");
    blocks = (root / "blocks").string() + "\\";
    // Block files as the editor writes them: one block's source text.
    WriteBlock(blocks + "Door.lvb", [](TLayer& l) {
      l.Rectangle(0, 0, 1500, 500, 1, psSolid, 0, bsClear, 0);
    });
    WriteBlock(blocks + "Arrow.lvb",
               [](TLayer& l) { l.Line(100, 100, 1100, 100, 1, 0, 0, 0); });
    WriteBlock(blocks + "Dot.lvb", [](TLayer& l) { l.Vertex(40, 40); });
    WriteBlock((root / "elsewhere" / "Star.lvb").string(), [](TLayer& l) {
      l.Circle(0, 0, 300, 1, psSolid, 0, bsClear, 0);
    });
    WriteBlock((root / "elsewhere" / "Door.lvb").string(),
               [](TLayer& l) { l.Vertex(0, 0); });
    Write(blocks + "Main.lvl", "Door\r\nArrow\r\n");
    Write(blocks + "Shapes.lvl", "Dot\r\n");
    Write(blocks + "Bad.lvl", "..\\elsewhere\\Star\r\n");
    Write(blocks + "Gone.lvl", "Nothing\r\n");

    host = new TForm(Application);
    host->SetBounds(0, 0, 700, 560);
    ed = new TLintrova(host);
    ed->SetBounds(0, 0, 660, 500);
    ed->SetParent(host);
    ed->SetBlockDir(blocks);
    host->Show();
    dlg = new TLVBlockDlg(host);
    form = dlg->Form();
    dlg->SetControl(ed);
    errors.clear();
    BlockFrm::ShowError = [this](const String& t) { errors.push_back(t); };
    Pump();
  }
  void TearDown() override {
    BlockFrm::ShowError = [](const String&) {};
    FinalizeVclUi();
    // The open dialog makes the folder it ends in the current one.
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(root);
  }
  static void Pump() { Application->ProcessMessages(); }
  template <class F>
  static void WriteBlock(const String& Path, F Make) {
    TLayer layer("make");
    Make(layer);
    TStringList lines;
    layer.Blocks.back()->GetSourceText(lines);
    lines.SaveToFile(Path);
  }
  static void Write(const String& Path, const String& Text) {
    std::ofstream(Path, std::ios::binary) << Text;
  }
  static String Read(const String& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<String> Libraries() {
    std::vector<String> out;
    for (int i = 0; i < form->ComboBox1->ItemCount(); ++i)
      out.push_back(form->ComboBox1->Item(i));
    return out;
  }
  std::vector<String> Blocks() {
    std::vector<String> out;
    TStrings* items = form->BlockLBox->Items();
    for (int i = 0; i < items->Count(); ++i) out.push_back((*items)[i]);
    return out;
  }
  // The user picks a library from the drop-down list.
  void ChooseLibrary(const String& Name) {
    HWND combo = form->ComboBox1->Handle();
    int i = form->ComboBox1->IndexOfItem(Name);
    ASSERT_GE(i, 0) << Name;
    SendMessageA(combo, CB_SETCURSEL, i, 0);
    SendMessageA(GetParent(combo), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
    Pump();
  }
  // The user clicks a block in the list.
  void ClickBlock(int Index) {
    TRect r = form->BlockLBox->ItemRect(Index);
    LPARAM at = MAKELPARAM(r.Left + 4, (r.Top + r.Bottom) / 2);
    HWND list = form->BlockLBox->Handle();
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(list, WM_LBUTTONUP, 0, at);
    Pump();
  }
  // The user presses on the preview, moves to the screen point and lets go.
  void DragPreviewTo(const TPoint& Screen) {
    HWND box = form->PreviewBox->Handle();
    SendMessageA(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 50));
    TPoint q = form->PreviewBox->ScreenToClient(Screen);
    for (int i = 0; i < 2; ++i)
      SendMessageA(box, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(q.X, q.Y));
    EXPECT_TRUE(form->BlockBox->Dragging());
    SendMessageA(box, WM_LBUTTONUP, 0, MAKELPARAM(q.X, q.Y));
    Pump();
    EXPECT_FALSE(form->BlockBox->Dragging());
  }
  TRect PreviewBounds() {
    TBlockObj* b = form->PreviewBlock();
    return b ? b->GetBounds() : TRect(-1, -1, -1, -1);
  }

  fs::path root;
  String blocks;
  TForm* host = nullptr;
  TLintrova* ed = nullptr;
  TLVBlockDlg* dlg = nullptr;
  TBlockForm* form = nullptr;
  std::vector<String> errors;
};

TEST_F(BlockDlgTest, ShowListsLibrariesAndPreviewsTheFirstBlock) {
  dlg->Show();
  Pump();
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(form->Caption(), "Blocks");
  EXPECT_EQ(form->ClientHeight(), 328);
  EXPECT_EQ(Libraries(),
            (std::vector<String>{"Bad", "Gone", "Main", "Shapes"}));
  ChooseLibrary("Main");
  EXPECT_EQ(Blocks(), (std::vector<String>{"Arrow", "Door"}));  // sorted
  EXPECT_EQ(form->BlockLBox->ItemIndex(), 0);
  EXPECT_EQ(form->BlockBox->Hint(), blocks + "Arrow.lvb");
  // The drag source the editor's drop recognises.
  EXPECT_EQ(form->BlockBox->Name(), "BlockBox");
  EXPECT_EQ(form->BlockBox->DragMode(), dmAutomatic);
  EXPECT_EQ(form->BlockBox->Height(), 106);
}

// Pressing on the preview and moving drags it: a drop target (here a
// stand-in for the editor, beside it on the host form) sees BlockBox as
// the source, its hint naming the block file.
TEST_F(BlockDlgTest, ThePreviewIsDraggedOut) {
  dlg->Show();
  ChooseLibrary("Main");
  ClickBlock(1);
  form->SetBounds(720, 0, form->Width(), form->Height());
  auto* target = new TPanel(host);
  target->SetBounds(0, 502, 300, 24);  // below the editor
  target->SetParent(host);
  String sourceName, sourceHint;
  target->OnDragOver = TDragOverEvent::FromFunction(
      [](TObject*, TObject* Source, int, int, TDragState, bool& Accept) {
        auto* c = dynamic_cast<TControl*>(Source);
        Accept = c && c->Name() == "BlockBox";
      });
  target->OnDragDrop =
      TDragDropEvent::FromFunction([&](TObject*, TObject* Source, int, int) {
        auto* c = dynamic_cast<TControl*>(Source);
        sourceName = c->Name();
        sourceHint = c->Hint();
      });
  Pump();
  DragPreviewTo(target->ClientToScreen(TPoint(100, 12)));
  EXPECT_EQ(sourceName, "BlockBox");
  EXPECT_EQ(sourceHint, blocks + "Door.lvb");
}

// Dropped on the editor, the previewed block is inserted where it is let
// go.
TEST_F(BlockDlgTest, DroppedOnTheEditorTheBlockIsInserted) {
  dlg->Show();
  ChooseLibrary("Main");
  ClickBlock(1);  // Door
  form->SetBounds(720, 0, form->Width(), form->Height());
  Pump();
  int x = 400, y = 300;
  ed->ConvertXY(x, y);
  DragPreviewTo(ed->Surface()->ClientToScreen(TPoint(x, y)));
  TLayer* layer = ed->Layers()[ed->ActiveLayer()];
  ASSERT_EQ(layer->Blocks.size(), 1u);
  TBlockObj* b = layer->Blocks[0];
  EXPECT_EQ(TPoint(b->BlockX, b->BlockY), TPoint(400, 300));
  TRect r = b->GetBounds();
  EXPECT_EQ(r.Right - r.Left, 1500);  // the block file's, not the preview's
  EXPECT_EQ(r.Top - r.Bottom, 500);
}

// Scaled so that the larger side is 1050 units, centred in 1060 x 1060.
TEST_F(BlockDlgTest, PreviewGeometry) {
  dlg->Show();
  ChooseLibrary("Main");
  ClickBlock(1);  // Door, 1500 x 500: 70 percent
  EXPECT_EQ(form->BlockBox->Hint(), blocks + "Door.lvb");
  EXPECT_EQ(PreviewBounds(), TRect(5, 705, 1055, 355));
  ClickBlock(0);  // Arrow, a line 1000 long: by its width alone
  EXPECT_EQ(PreviewBounds(), TRect(5, 530, 1055, 530));
  ChooseLibrary("Shapes");  // Dot, a vertex: its mark, centred
  EXPECT_EQ(PreviewBounds(), TRect(527, 533, 533, 527));
}

// The preview's outline is drawn on all four sides, the far ones on the
// box's last column and row: a block spans 5..1055 units of the 1060
// square along its larger side, the pixels 0..105 of the 106-pixel box.
// Door, 1050 x 350 when scaled, spans the rows 35..70 (106 - 70.5 and
// 106 - 35.5, down to the pixel that holds them).
TEST_F(BlockDlgTest, PreviewIsPaintedToTheEdgesOfTheBox) {
  WriteBlock(blocks + "Square.lvb", [](TLayer& l) {  // 150 percent
    l.Rectangle(0, 0, 700, 700, 1, psSolid, 0, bsClear, 0);
  });
  Write(blocks + "Squares.lvl", "Square\r\n");
  struct Case {
    const char* library;
    int top, bottom;
  };
  for (const Case& c : {Case{"Main", 35, 70}, Case{"Squares", 0, 105}}) {
    dlg->Show();
    ChooseLibrary(c.library);
    if (String(c.library) == "Main") ClickBlock(1);  // Door
    HWND box = form->PreviewBox->Handle();
    RedrawWindow(box, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    HDC dc = GetDC(box);
    const int mid = (c.top + c.bottom) / 2;
    EXPECT_EQ(GetPixel(dc, 0, mid), RGB(0, 0, 0)) << c.library << " left";
    EXPECT_EQ(GetPixel(dc, 105, mid), RGB(0, 0, 0)) << c.library << " right";
    EXPECT_EQ(GetPixel(dc, 50, c.top), RGB(0, 0, 0)) << c.library << " top";
    EXPECT_EQ(GetPixel(dc, 50, c.bottom), RGB(0, 0, 0))
        << c.library << " bottom";
    EXPECT_EQ(GetPixel(dc, 50, mid), RGB(255, 255, 255)) << c.library;
    ReleaseDC(box, dc);
  }
}

// Names from a library that would leave the folder are not followed; a
// library whose file is gone raises the file-open error.
TEST_F(BlockDlgTest, UnsafeAndMissingFiles) {
  dlg->Show();
  ChooseLibrary("Bad");
  EXPECT_EQ(Blocks(), (std::vector<String>{"..\\elsewhere\\Star"}));
  EXPECT_EQ(form->PreviewBlock(), nullptr);
  EXPECT_EQ(form->BlockBox->Hint(), "");
  fs::remove(blocks + "Main.lvl");
  int main = form->ComboBox1->IndexOfItem("Main");
  form->ComboBox1->SetItemIndex(main);
  EXPECT_THROW(form->LoadBlockLib(), EFOpenError);
  form->ComboBox1->SetItemIndex(form->ComboBox1->IndexOfItem("Gone"));
  EXPECT_THROW(form->LoadBlockLib(), EFOpenError);  // its block is missing
  EXPECT_EQ(form->PreviewBlock(), nullptr);
  EXPECT_EQ(form->BlockBox->Hint(), "");
}

TEST_F(BlockDlgTest, NewLibrary) {
  dlg->Show();
  ChooseLibrary("Main");
  ASSERT_TRUE(form->CreateLibrary("Extra"));
  EXPECT_TRUE(fs::exists(blocks + "Extra.lvl"));
  EXPECT_EQ(Read(blocks + "Extra.lvl"), "");
  EXPECT_EQ(form->ComboBox1->Text(), "Extra");
  EXPECT_EQ(Libraries().size(), 5u);  // listed again
  EXPECT_TRUE(Blocks().empty());
  EXPECT_EQ(form->PreviewBlock(), nullptr);
  EXPECT_TRUE(errors.empty());
  // A name that exists, in any case, is refused and its file kept.
  const String before = Read(blocks + "Main.lvl");
  for (const char* name : {"Main", "main", "EXTRA"}) {
    errors.clear();
    EXPECT_FALSE(form->CreateLibrary(name)) << name;
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], String(name) + " already exists");
  }
  EXPECT_EQ(Read(blocks + "Main.lvl"), before);
  // Names that are no plain file names make nothing.
  for (const char* name : {"", "..", "..\\up", "sub\\x", "a/b", "c:x", "a?"}) {
    errors.clear();
    EXPECT_FALSE(form->CreateLibrary(name)) << name;
    EXPECT_EQ(errors.size(), 1u) << name;
  }
  EXPECT_FALSE(fs::exists(root / "up.lvl"));
  EXPECT_EQ(Libraries().size(), 5u);
}

HWND EditOf(HWND Window) {
  HWND e = ui_test::FindChild(Window, "TEdit");
  return e ? e : ui_test::FindChild(Window, "Edit");
}

// "New Library" asks for the name; a refusal is an error message box.
TEST_F(BlockDlgTest, NewLibraryAsksForTheName) {
  BlockFrm::ShowError = [](const String& Text) {
    MessageDlg(Text, mtError, TMsgDlgButtons{mbOK});
  };
  dlg->Show();
  String caption, prompt;
  {
    ui_test::AnswerNextWindow typed([&](HWND w) {
      caption = ui_test::WindowText(w);
      prompt = ui_test::AllText(w);
      ui_test::TypeText(EditOf(w), "Fresh");
      ui_test::PressButton(w, "OK");
    });
    form->NewLibraryClick(form);
    EXPECT_TRUE(typed.Answered());
  }
  EXPECT_EQ(caption, "Create New Library");
  EXPECT_NE(prompt.find("Enter a name for the new library"), String::npos);
  EXPECT_TRUE(fs::exists(blocks + "Fresh.lvl"));
  EXPECT_EQ(form->ComboBox1->Text(), "Fresh");
  // Cancelled: nothing made.
  {
    ui_test::AnswerNextWindow cancelled([](HWND w) {
      ui_test::TypeText(EditOf(w), "Never");
      ui_test::PressButton(w, "Cancel");
    });
    form->NewLibraryClick(form);
  }
  EXPECT_FALSE(fs::exists(blocks + "Never.lvl"));
  // An existing name: the message box says so.
  String message;
  {
    ui_test::AnswerNextWindow typed([](HWND w) {
      ui_test::TypeText(EditOf(w), "MAIN");
      ui_test::PressButton(w, "OK");
    });
    ui_test::AnswerNextWindow box([&](HWND w) {
      message = ui_test::AllText(w);
      ui_test::PressDialogButton(w, IDOK);
    });
    form->NewLibraryClick(form);
    EXPECT_TRUE(box.Answered());
  }
  EXPECT_NE(message.find("MAIN already exists"), String::npos) << message;
}

// Blocks chosen in the open dialog join the library (sorted, once each);
// one from another folder is copied in, never over a block file there.
TEST_F(BlockDlgTest, AddBlocksThroughTheOpenDialog) {
  dlg->Show();
  ChooseLibrary("Shapes");
  String initial;
  String star = (root / "elsewhere" / "Star.lvb").string();
  form->OpenDialog1->OnShow = TNotifyEvent::FromFunction([&](TObject*) {
    initial = form->OpenDialog1->InitialDir();
    ui_test::ConfirmFileDialog(form->OpenDialog1->DialogHandle(), star);
  });
  form->AddBlocksClick(form);
  EXPECT_EQ(initial, blocks);
  EXPECT_EQ(Blocks(), (std::vector<String>{"Dot", "Star"}));
  EXPECT_EQ(Read(blocks + "Star.lvb"), Read(star));
  EXPECT_EQ(Read(blocks + "Shapes.lvl"), "Dot\r\nStar\r\n");

  // Door from elsewhere: the block file here stays as it was; Door from
  // here and Star again: listed once.
  const String door = Read(blocks + "Door.lvb");
  TStringList files;
  files.Add((root / "elsewhere" / "Door.lvb").string());
  files.Add(blocks + "Door.lvb");
  files.Add(blocks + "Star.lvb");
  form->AddBlocks(files);
  EXPECT_EQ(Blocks(), (std::vector<String>{"Door", "Dot", "Star"}));
  EXPECT_EQ(Read(blocks + "Door.lvb"), door);
  EXPECT_EQ(Read(blocks + "Shapes.lvl"), "Door\r\nDot\r\nStar\r\n");
}

// The list's menu, by the name the form gives it; picking an item runs
// its action (the pick arrives as the item's command).
TEST_F(BlockDlgTest, PopupMenuOfTheList) {
  dlg->Show();
  ChooseLibrary("Main");
  EXPECT_EQ(form->BlockLBox->PopupMenu(), form->PopupMenu1);
  TMenuItem* root = form->PopupMenu1->Items();
  std::vector<String> captions;
  for (int i = 0; i < root->Count(); ++i)
    captions.push_back(root->Items(i)->Caption());
  EXPECT_EQ(captions,
            (std::vector<String>{"New Library", "Add Blocks To Library",
                                 "Remove From Library", "-", "Cancel"}));
  auto pick = [](TMenuItem* item) {
    PostMessageA(TPopupMenu::PopupListWindow(), WM_COMMAND, item->Command(), 0);
    Pump();
  };
  pick(form->Cancel1);
  EXPECT_EQ(Blocks(), (std::vector<String>{"Arrow", "Door"}));
  pick(form->Remove1);
  EXPECT_EQ(Blocks(), (std::vector<String>{"Door"}));
}

TEST_F(BlockDlgTest, RemoveFromLibrary) {
  dlg->Show();
  ChooseLibrary("Main");
  ClickBlock(1);
  form->RemoveClick(form);
  EXPECT_EQ(Blocks(), (std::vector<String>{"Arrow"}));
  EXPECT_EQ(Read(blocks + "Main.lvl"), "Arrow\r\n");
  EXPECT_TRUE(fs::exists(blocks + "Door.lvb"));  // the block file stays
  EXPECT_EQ(form->BlockBox->Hint(), blocks + "Arrow.lvb");
  form->RemoveClick(form);
  EXPECT_TRUE(Blocks().empty());
  EXPECT_EQ(form->PreviewBlock(), nullptr);
  EXPECT_EQ(Read(blocks + "Main.lvl"), "");
}

// The editor's broadcasts do not re-read the folder; command 0 does.
TEST_F(BlockDlgTest, OnlyShowAndCommandZeroReadTheFolder) {
  dlg->Show();
  Write(blocks + "Later.lvl", "Dot\r\n");
  ed->SyncEnv();
  Pump();
  EXPECT_EQ(Libraries().size(), 4u);
  BlockFrm::OnCommand(1, "", 0);  // no such command
  EXPECT_EQ(Libraries().size(), 4u);
  BlockFrm::OnCommand(0, "", 0);
  EXPECT_EQ(Libraries().size(), 5u);
  // A folder that is not there is an error, and nothing stays listed.
  ChooseLibrary("Later");
  ed->SetBlockDir((root / "missing").string() + "\\");
  EXPECT_THROW(BlockFrm::OnCommand(0, "", 0), EInOutError);
  EXPECT_TRUE(Libraries().empty());
  EXPECT_TRUE(Blocks().empty());
  // A folder without libraries leaves nothing of the one before.
  ed->SetBlockDir(blocks);
  BlockFrm::OnCommand(0, "", 0);
  ChooseLibrary("Later");
  ed->SetBlockDir((root / "elsewhere").string() + "\\");
  BlockFrm::OnCommand(0, "", 0);
  EXPECT_TRUE(Libraries().empty());
  EXPECT_TRUE(Blocks().empty());
  EXPECT_EQ(form->PreviewBlock(), nullptr);
  // Unbound, nothing is read.
  dlg->SetControl(nullptr);
  Write((root / "elsewhere" / "New.lvl").string(), "Star\r\n");
  BlockFrm::OnCommand(0, "", 0);
  EXPECT_TRUE(Libraries().empty());
}

}  // namespace
