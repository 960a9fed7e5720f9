// The CAD editor as a host program uses the package: the package's units
// started in order, an editor control on a form with the macro dialog bound
// to it, and a macro in the macro folder (macros\Figures.cmf) that draws a
// figure of each kind the script routines make. The macro editor shows the
// macro and its Run button runs it; the program then saves the editor as
// editor-drawing.bmp and the macro editor as editor-macro.bmp, and checks
// that the drawing holds each figure and that the pictures are not blank.
// (The elliptic arc has no script routine: eleven kinds, the ellipse made
// twice, by its axes and by three points.)
//
// Then the editor as a user sets it up: the seven tool bars docked around
// it, a block library written to the folder blocks\ (Furniture.lvl: Chair,
// Lamp, Table) and set as the editor's BlockDirectory, the table inserted
// on a layer of its own, and the block, layer and modify dialogs bound to
// the editor and shown beside it; the whole is saved as editor-bars.bmp.
//
// demo_editor_win32 MACRO FOLDER runs a macro of the user's instead, as a
// user runs it: the file is copied into FOLDER\macros\ as <name>.cmf (name:
// the file's name without its extension), the macro dialog is given that
// folder, the macro is picked in the editor's list and its Run button is
// clicked by mouse messages. Then the drawing, fitted to the window, is
// saved as FOLDER\<name>.lvd and its picture as FOLDER\<name>.bmp, and what
// the run printed is kept in FOLDER\<name>.txt as well. The lines of
// "Print" and the messages the drawing and "ShowMessage" show are printed;
// a dialog of the macro answers as cancelled. A compile or run error is
// printed as the editor reports it, nothing is saved and the exit status
// is 1; a macro file that cannot be read or a folder that cannot be made
// gives exit status 2.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "demo/DemoSupport.h"
#include "lintrova/drawing/Figures.h"
#include "lintrova/control/Lintrova.h"
#include "lintrova/drawing/PixelImage.h"
#include "lintrova/drawing/TBlockObj.h"
#include "lintrova/drawing/TFigure.h"
#include "lintrova/drawing/TLayer.h"
#include "lintrova/ui/LVAlignBar.h"
#include "lintrova/ui/LVArrangeBar.h"
#include "lintrova/ui/LVBlockDlg.h"
#include "lintrova/ui/LVEditBar.h"
#include "lintrova/ui/LVFileBar.h"
#include "lintrova/ui/LayerFrm.h"
#include "lintrova/ui/LVLayerDlg.h"
#include "lintrova/ui/LVMacroDlg.h"
#include "lintrova/ui/LVModifyBar.h"
#include "lintrova/ui/LVModifyDlg.h"
#include "lintrova/ui/LVToolsBar.h"
#include "lintrova/ui/LVTransformBar.h"
#include "lintrova/ui/ModifyForm.h"
#include "lintrova/ui/Lvcompinit.h"
#include "lintrova/macro/Lvcomp.h"
#include "lintrova/macro/LvcompHost.h"
#include "lintrova/ui/PasEdit.h"
#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TypInfo.h"
#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TComCtrls.h"
#include "platform/vcl/ui/TGrids.h"
#include "platform/vcl/ui/TStdCtrls.h"

namespace {

// Lengths are tenths of a millimetre; the page's origin is its bottom-left
// corner. Colours are $BBGGRR (a hexadecimal literal starts with a digit).
// A new figure stays selected, and the attribute routines also restyle the
// selection: the macro deselects before it changes them.
const char kMacro[] =
    "begin\r\n"
    "  SetPenWidth(2);\r\n"
    "  SetPenColor($800000);\r\n"
    "  Line(0, 50, 950, 350, 850);\r\n"
    "  Vertex(0, 400, 900);\r\n"
    "  SetPointArray(0, 50, 700);\r\n"
    "  SetPointArray(1, 150, 800);\r\n"
    "  SetPointArray(2, 250, 700);\r\n"
    "  SetPointArray(3, 350, 800);\r\n"
    "  PolyLine(0, 4);\r\n"
    "  DeSelectAll(0);\r\n"
    "  SetBrushStyle(bsSolid);\r\n"
    "  SetBrushColor($80FFFF);\r\n"
    "  SetPenColor($008000);\r\n"
    "  SetPointArray(0, 500, 700);\r\n"
    "  SetPointArray(1, 700, 700);\r\n"
    "  SetPointArray(2, 600, 900);\r\n"
    "  Polygon(0, 3);\r\n"
    "  Rectangle(0, 50, 600, 350, 400);\r\n"
    "  DeSelectAll(0);\r\n"
    "  SetBrushColor($0FFC0C0);\r\n"
    "  SetPenColor($0000C0);\r\n"
    "  Ellipse(0, 600, 500, 150, 75, 0);\r\n"
    "  Ellipse3P(0, 200, 225, 325, 225, 200, 300);\r\n"
    "  Circle(0, 600, 200, 125);\r\n"
    "  DeSelectAll(0);\r\n"
    "  SetBrushStyle(bsClear);\r\n"
    "  Arc(0, 825, 500, 125, 950, 500, 825, 625);\r\n"
    "  Bezier(0, 750, 700, 800, 950, 900, 650, 950, 900);\r\n"
    "  InsertBitmap(0, 775, 250, 'figure.bmp');\r\n"
    "  SetFontSize(14);\r\n"
    "  TextOut(0, 50, 125, 0, 'Drawn by a macro');\r\n"
    "  DeSelectAll(0);\r\n"
    "  Draw;\r\n"
    "end.\r\n";

// A 32 x 32 picture: a blue square with a yellow diagonal.
void WritePicture(const char* file) {
  TPixelImage img;
  img.SetSize(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      img.SetPixel(x, y, (x == y || x + 1 == y) ? 0xFFFF00 : 0x0000C0);
  img.SaveToFile(file);
}

// Pixels of a w x h picture saved as a bitmap file; the number of distinct
// colours in it (a blank window has one or two).
int SavePixels(const std::vector<std::uint32_t>& pixels, int w, int h,
               const char* file) {
  demo::SavePixels(pixels, w, h, file);
  return static_cast<int>(
      std::set<std::uint32_t>(pixels.begin(), pixels.end()).size());
}

int SaveWindow(HWND window, const char* file) {
  RECT r;
  GetWindowRect(window, &r);
  return SavePixels(demo::GrabScreen(r), r.right - r.left, r.bottom - r.top,
                    file);
}

void Settle(TWinControl* c) {
  demo::Pump(20);
  demo::RedrawAll(c->Handle());
  Application->ProcessMessages();
}

// The editor with its bars, a block library and three dialogs beside it,
// saved as editor-bars.bmp; false when something is missing.
bool ShowBarsAndDialogs(TForm* form, TLintrova* cad, const std::string& cwd) {
  form->SetBounds(0, 0, 700, 620);
  const auto [top, left] = demo::AddDocks(form);
  demo::DockBar<TLVFileBar>(form, cad, "File", top, 0);
  demo::DockBar<TLVEditBar>(form, cad, "Edit", top, 0);
  demo::DockBar<TLVToolsBar>(form, cad, "Tools", top, 0);
  demo::DockBar<TLVModifyBar>(form, cad, "Modify", top, 1);
  demo::DockBar<TLVArrangeBar>(form, cad, "Arrange", top, 2);
  demo::DockBar<TLVTransformBar>(form, cad, "Transform", left, 0);
  demo::DockBar<TLVAlignBar>(form, cad, "Align", left, 1);

  // Sizes in tenths of a millimetre; each block's figures sit round (0, 0).
  const std::string blocks = cwd + "\\blocks\\";
  CreateDirectoryA(blocks.c_str(), nullptr);
  demo::WriteBlock(blocks + "Table.lvb", [](TLayer& l) {
    l.Rectangle(0, 0, 200, 140, 2, psSolid, 0x404080, bsSolid, 0x80C0E0);
    l.Blocks.back()->Add(new TEllipse(100, 70, 50, 30, 0, 1, psSolid, 0x404080,
                                      bsSolid, 0xFFFFFF, l.Blocks.back(),
                                      dsNormal));
  });
  demo::WriteBlock(blocks + "Chair.lvb", [](TLayer& l) {
    l.Rectangle(0, 0, 450, 450, 1, psSolid, 0, bsSolid, 0xC0E0C0);
    l.Blocks.back()->Add(
        new TLine(0, 400, 450, 400, 3, 0, 0, 0, l.Blocks.back(), dsNormal));
  });
  demo::WriteBlock(blocks + "Lamp.lvb", [](TLayer& l) {
    l.Circle(0, 0, 200, 1, psSolid, 0, bsSolid, 0x80FFFF);
  });
  TStringList library;
  for (const char* name : {"Chair", "Lamp", "Table"}) library.Add(name);
  library.SaveToFile(blocks + "Furniture.lvl");
  cad->SetBlockDir(blocks);

  // The table from the library on a layer of its own.
  TStringList table;
  table.LoadFromFile(blocks + "Table.lvb");
  const int furniture = cad->NewLayer("Furniture");
  cad->InsertBlock(furniture, table, 760, 40);

  auto* blockDlg = new TLVBlockDlg(form);
  blockDlg->SetControl(cad);
  blockDlg->Show();
  TBlockForm* blockForm = blockDlg->Form();
  blockForm->SetBounds(form->Width() + 2, 0, blockForm->Width(),
                       blockForm->Height());
  // The user picks the table (the list is sorted: Chair, Lamp, Table).
  blockForm->BlockLBox->SetItemIndex(2);
  blockForm->BlockLBoxClick(blockForm->BlockLBox);

  auto* layerDlg = new TLVLayerDlg(form);
  layerDlg->SetControl(cad);
  layerDlg->Show();
  TLayerD* layerForm = layerDlg->Form();
  layerForm->SetBounds(blockForm->Left(),
                       blockForm->Top() + blockForm->Height() + 2,
                       layerForm->Width(), layerForm->Height());

  auto* modifyDlg = new TLVModifyDlg(form);
  modifyDlg->SetControl(cad);
  modifyDlg->Show();
  TModifyForm* modifyForm = modifyDlg->Form();
  modifyForm->SetBounds(blockForm->Left() + blockForm->Width() + 2, 0,
                        modifyForm->Width(), modifyForm->Height());

  cad->FitToWindow();
  // The windows reach the screen in the X server's own time: messages are
  // pumped until no window is mostly black (as one not yet painted is) and
  // two pictures running are the same.
  TForm* const windows[] = {form, blockForm, layerForm, modifyForm};
  RECT r{};
  std::vector<std::uint32_t> shot, last;
  bool steady = false;
  for (int round = 0; round < 200 && !steady; ++round) {
    r = RECT{};
    for (TForm* f : windows) {
      Settle(f);
      RECT w;
      GetWindowRect(f->Handle(), &w);
      UnionRect(&r, &r, &w);
    }
    shot = demo::GrabScreen(r);
    const int width = r.right - r.left;
    bool shown = true;
    for (TForm* f : windows) {
      RECT w;
      GetWindowRect(f->Handle(), &w);
      long black = 0;
      for (int y = w.top; y < w.bottom; ++y)
        for (int x = w.left; x < w.right; ++x)
          black += shot[(y - r.top) * width + (x - r.left)] == 0;
      shown = shown && black * 20 < long{w.right - w.left} * (w.bottom - w.top);
    }
    steady = shown && shot == last;
    last = shot;
  }
  const int colours =
      SavePixels(shot, r.right - r.left, r.bottom - r.top, "editor-bars.bmp");
  TBlockObj* preview = blockForm->PreviewBlock();
  std::printf(
      "bars bound to the editor: %d (docks: top %d, left %d); dialogs bound: "
      "%d\n",
      static_cast<int>(cad->BarList().size()), top->ToolbarCount(),
      left->ToolbarCount(), static_cast<int>(cad->DialogList().size()));
  std::printf(
      "block folder %s: library %s with %d blocks, preview of %s; layers "
      "listed: %d\n",
      blockForm->BlockDirectory.c_str(), blockForm->ComboBox1->Text().c_str(),
      blockForm->BlockLBox->Items()->Count(),
      preview ? blockForm->BlockBox->Hint().c_str() : "nothing",
      layerForm->Grid->RowCount());
  std::printf("saved editor-bars.bmp (%d colours)%s\n", colours,
              steady ? "" : ", the windows not all shown and still");
  return cad->BarList().size() == 7 && top->ToolbarCount() == 5 &&
         left->ToolbarCount() == 2 && cad->DialogList().size() == 4 &&
         blockForm->BlockLBox->Items()->Count() == 3 && preview &&
         layerForm->Grid->RowCount() == 2 && steady && colours >= 8;
}

const char kDone[] = "all shown and checked";

// The editor control on a form, with the macro dialog bound to it and
// given the macro folder; the form and the macro editor beside it shown.
struct ShownEditor {
  TForm* form;
  TLintrova* cad;
  TLVMacroDialog* macros;
  TMacroForm* editor;
};

ShownEditor ShowEditor(const std::string& folder) {
  TForm* form = nullptr;
  Application->CreateForm(form);
  form->SetCaption("Lintrova editor");
  form->SetBounds(0, 0, 600, 560);
  auto* cad = new TLintrova(form);
  cad->SetName("Cad");
  cad->SetAlign(alClient);
  cad->SetParent(form);
  auto* macros = new TLVMacroDialog(form);
  macros->SetControl(cad);
  macros->setdirectory(folder);
  form->Show();
  TMacroForm* editor = macros->Editor();
  editor->SetBounds(610, 0, 400, 330);
  macros->Show();
  Settle(editor);
  return {form, cad, macros, editor};
}

// --- a user's macro ---------------------------------------------------------

// Where "Print" puts its lines: a component with a "Lines" list, as a host
// sets one as the macro components' output.
class TOutputLines : public TComponent {
  VCL_DECLARE_CLASS(TOutputLines)
 public:
  explicit TOutputLines(TComponent* AOwner) : TComponent(AOwner) {}
  TStrings* Lines() const { return lines_.get(); }
  static void DescribeProps(TMetaClass& C) {
    C.AddProp(MakeProp<TOutputLines>("Lines", tkClass, "TStrings",
                                     &TOutputLines::Lines));
  }

 private:
  std::unique_ptr<TStringList> lines_ = std::make_unique<TStringList>();
};

const char kMacroDone[] = "macro run: done";
const char kMacroFailed[] = "macro run: failed";

// The macro's name: the file's name without its extension.
std::string MacroNameOf(const std::string& file) {
  const std::string name = ExtractFileName(file);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool ReadFile(const std::string& file, std::string& text) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in),
              std::istreambuf_iterator<char>());
  return !in.bad();
}

int RunUserMacro(const std::string& file, const std::string& folder) {
  InitializePackageUnits();
  int rc = 0;
  try {
    const std::string name = MacroNameOf(file);
    std::string text;
    if (!ReadFile(file, text)) throw Exception("cannot read " + file);
    const std::string macros = folder + "\\macros";
    CreateDirectoryA(macros.c_str(), nullptr);
    std::ofstream(macros + "\\" + name + ".cmf", std::ios::binary) << text;

    const ShownEditor shown = ShowEditor(macros);
    TForm* form = shown.form;
    TLintrova* cad = shown.cad;
    TMacroForm* editor = shown.editor;
    auto* output = new TOutputLines(form);
    auto* errors = new TOutputLines(form);
    OutMemo = output;
    ErrorMemo = errors;
    ShowDrawingError = [](const std::string& t) {
      std::printf("the drawing showed: %s\n", t.c_str());
    };
    MacroMessageHook = [](const std::string& t) {
      std::printf("message shown: %s\n", t.c_str());
    };
    MessageDlgHook = [](const std::string& t, int, const std::vector<int>&) {
      std::printf("dialog shown, answered Cancel: %s\n", t.c_str());
      return 2;  // mrCancel
    };
    InputQueryHook = [](const std::string&, const std::string& prompt,
                        std::string&) {
      std::printf("input asked, cancelled: %s\n", prompt.c_str());
      return false;
    };
    // Errors of a button's handler reach the application's handler, which
    // would show them in a message box: here they are kept and printed.
    std::string error;
    Application->OnException = TExceptionEvent::FromFunction(
        [&error](TObject*, const Exception& e) { error = e.Message(); });

    // The user picks the macro in the list...
    TComboBox* list = editor->ComboBox1;
    int index = -1;
    for (int i = 0; i < list->ItemCount(); ++i)
      if (SameText(list->Item(i), name)) index = i;
    if (index < 0) throw Exception("the editor does not list " + name);
    HWND combo = list->Handle();
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(GetParent(combo), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
    Settle(editor);
    std::printf("macro %s picked in the editor (%d lines)\n",
                editor->MacroName().c_str(), editor->Memo->Lines()->Count());
    // ... and clicks Run.
    TToolButton* run = editor->RunBtn;
    const LPARAM at = MAKELPARAM(run->Left() + run->Width() / 2,
                                 run->Top() + run->Height() / 2);
    PostMessageA(run->Parent()->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(run->Parent()->Handle(), WM_LBUTTONUP, 0, at);
    Settle(editor);

    TStrings* printed = output->Lines();
    for (int i = 0; i < printed->Count(); ++i)
      std::printf("print: %s\n", printed->Strings(i).c_str());
    for (int i = 0; i < errors->Lines()->Count(); ++i)
      std::printf("print error: %s\n", errors->Lines()->Strings(i).c_str());
    if (!error.empty()) {
      std::printf("the macro stopped with this error:\n%s\nnothing saved\n",
                  error.c_str());
      rc = 1;
    } else {
      cad->FitToWindow();
      Settle(form);
      int figures = 0;
      for (TLayer* layer : cad->Layers())
        for (TBlockObj* block : layer->Blocks)
          figures += static_cast<int>(block->Figures.size());
      const std::string drawing = folder + "\\" + name + ".lvd";
      const std::string picture = folder + "\\" + name + ".bmp";
      if (!cad->SaveToFile(0, drawing))
        throw Exception("cannot save the drawing as " + drawing);
      SaveWindow(cad->Handle(), picture.c_str());
      std::printf("the drawing holds %d figures on %d layers\n", figures,
                  cad->GetLayerCount());
      std::printf("saved %s.lvd and %s.bmp\n", name.c_str(), name.c_str());
    }
    Application->OnException = nullptr;
    OutMemo = ErrorMemo = nullptr;
    MacroMessageHook = nullptr;
    MessageDlgHook = nullptr;
    InputQueryHook = nullptr;
  } catch (const std::exception& e) {
    std::printf("failed: %s\n", e.what());
    rc = 1;
  }
  FinalizePackageUnits();
  std::printf("%s\n", rc == 0 ? kMacroDone : kMacroFailed);
  return rc;
}

int Inside() {
  InitializePackageUnits();
  int rc = 0;
  try {
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    const std::string folder = std::string(cwd) + "\\macros";
    CreateDirectoryA(folder.c_str(), nullptr);
    std::ofstream(folder + "\\Figures.cmf", std::ios::binary) << kMacro;
    WritePicture("figure.bmp");

    const ShownEditor shown = ShowEditor(folder);
    TForm* form = shown.form;
    TLintrova* cad = shown.cad;
    TLVMacroDialog* macros = shown.macros;
    TMacroForm* editor = shown.editor;
    std::printf("macro folder %s lists \"%s\"; %d lines in the editor\n",
                macros->MacroDirectory().c_str(), editor->MacroName().c_str(),
                editor->Memo->Lines()->Count());
    editor->RunBtn->Click();
    cad->FitToWindow();
    Settle(form);
    Settle(editor);

    std::map<std::string, int> kinds;
    int figures = 0;
    for (TLayer* layer : cad->Layers())
      for (TBlockObj* block : layer->Blocks)
        for (TFigure* f : block->Figures) {
          ++kinds[f->ClassName()];
          ++figures;
        }
    std::printf("the drawing holds %d figures:", figures);
    for (const auto& [kind, n] : kinds) std::printf(" %s %d", kind.c_str(), n);
    std::printf("\n");

    const int drawingColours = SaveWindow(form->Handle(), "editor-drawing.bmp");
    const int editorColours = SaveWindow(editor->Handle(), "editor-macro.bmp");
    std::printf(
        "saved editor-drawing.bmp (%d colours), editor-macro.bmp "
        "(%d colours)\n",
        drawingColours, editorColours);
    if (figures != 12 || kinds.size() != 11 || drawingColours < 8 ||
        editorColours < 3) {
      std::printf("expected 12 figures of 11 kinds on a picture of them\n");
      rc = 1;
    }
    editor->Hide();
    if (!ShowBarsAndDialogs(form, cad, cwd)) {
      std::printf("expected the bars, the dialogs and the block library\n");
      rc = 1;
    }
  } catch (const std::exception& e) {
    std::printf("failed: %s\n", e.what());
    rc = 1;
  }
  FinalizePackageUnits();
  std::printf("%s\n", rc == 0 ? kDone : "FAILED");
  return rc;
}

}  // namespace

VCL_DEFINE_CLASS_PROPS(TOutputLines, TComponent, &TOutputLines::DescribeProps)

// Top-level windows have frames, and the screen its full size (a program
// run before may have left the display at another size), only inside a
// Wine desktop window: the program starts itself again in one and reports
// what that run printed to editor.txt.
int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--inside") {
    const std::string log =
        std::string(argv[3]) + "\\" + MacroNameOf(argv[2]) + ".txt";
    if (!std::freopen(log.c_str(), "w", stdout)) return 1;
    return RunUserMacro(argv[2], argv[3]);
  }
  if (argc > 1 && std::string(argv[1]) == "--inside") {
    if (!std::freopen("editor.txt", "w", stdout)) return 1;
    return Inside();
  }
  if (argc == 3) {
    char file[MAX_PATH], folder[MAX_PATH];
    std::string text;
    if (!GetFullPathNameA(argv[1], MAX_PATH, file, nullptr) ||
        !ReadFile(file, text)) {
      std::printf("cannot read the macro file %s\n", argv[1]);
      return 2;
    }
    const std::string name = MacroNameOf(file);
    if (!FileNameError(name).empty()) {
      std::printf("%s cannot name a macro: %s\n", name.c_str(),
                  FileNameError(name).c_str());
      return 2;
    }
    if (!GetFullPathNameA(argv[2], MAX_PATH, folder, nullptr) ||
        (!CreateDirectoryA(folder, nullptr) &&
         GetLastError() != ERROR_ALREADY_EXISTS)) {
      std::printf("cannot make the folder %s\n", argv[2]);
      return 2;
    }
    const std::string log = std::string(folder) + "\\" + name + ".txt";
    if (!demo::RunInDesktop(
            "lveditor", log.c_str(), text,
            std::string(" \"") + file + "\" \"" + folder + "\"")) {
      return 1;
    }
    std::fputs(text.empty() ? "the editor did not run\n" : text.c_str(),
               stdout);
    return text.find(kMacroDone) != std::string::npos ? 0 : 1;
  }
  if (argc > 1) {
    std::printf("usage: %s [MACRO FOLDER]\n", argv[0]);
    return 2;
  }
  std::string text;
  if (!demo::RunInDesktop("lveditor", "editor.txt", text)) return 1;
  std::fputs(text.empty() ? "the editor did not run\n" : text.c_str(), stdout);
  return text.find(kDone) != std::string::npos ? 0 : 1;
}
