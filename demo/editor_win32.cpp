// The CAD editor as a host program uses the package: the package's units
// started in order, an editor control on a form with the macro dialog bound
// to it, and a macro in the macro folder (macros\Figures.cmf) that draws a
// figure of each kind the script routines make. The macro editor shows the
// macro and its Run button runs it; the program then saves the editor as
// editor-drawing.bmp and the macro editor as editor-macro.bmp, and checks
// that the drawing holds each figure and that the pictures are not blank.
// (The elliptic arc has no script routine: eleven kinds, the ellipse made
// twice, by its axes and by three points.)
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "lintrova/drawing/Lintrova.h"
#include "lintrova/drawing/PixelImage.h"
#include "lintrova/drawing/TBlockObj.h"
#include "lintrova/drawing/TFigure.h"
#include "lintrova/drawing/TLayer.h"
#include "lintrova/ui/LVMacroDlg.h"
#include "lintrova/ui/Lvcompinit.h"
#include "lintrova/ui/PasEdit.h"
#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TBitmap.h"
#include "platform/vcl/ui/TComCtrls.h"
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

// The window's picture from the screen, saved as a bitmap file; the number
// of distinct colours in it (a blank window has one or two).
int SaveWindow(HWND window, const char* file) {
  RECT r;
  GetWindowRect(window, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  TBitmap shot;
  shot.SetSize(w, h);
  HDC screen = GetDC(nullptr);
  BitBlt(shot.Canvas()->Handle(), 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  ReleaseDC(nullptr, screen);
  GdiFlush();
  TPixelImage out;
  out.SetSize(w, h);
  std::map<std::uint32_t, int> colours;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t c = shot.Bits()[y * w + x] & 0xFFFFFF;
      out.SetPixel(x, y, c);
      ++colours[c];
    }
  out.SaveToFile(file);
  return static_cast<int>(colours.size());
}

void Settle(TWinControl* c) {
  for (int i = 0; i < 20; ++i) Application->ProcessMessages();
  RedrawWindow(c->Handle(), nullptr, nullptr,
               RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Application->ProcessMessages();
}

}  // namespace

int main() {
  InitializePackageUnits();
  int rc = 0;
  try {
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    const std::string folder = std::string(cwd) + "\\macros";
    CreateDirectoryA(folder.c_str(), nullptr);
    std::ofstream(folder + "\\Figures.cmf", std::ios::binary) << kMacro;
    WritePicture("figure.bmp");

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
    std::printf("macro folder %s lists \"%s\"; %d lines in the editor\n",
                macros->MacroDirectory().c_str(), editor->MacroName().c_str(),
                editor->Memo->Lines()->Count());
    editor->RunBtn->Click();
    cad->FitToWindow();
    Settle(form);
    Settle(editor);

    std::map<std::string, int> kinds;
    int figures = 0;
    for (TLayer* layer : cad->Layers)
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
  } catch (const std::exception& e) {
    std::printf("failed: %s\n", e.what());
    rc = 1;
  }
  FinalizePackageUnits();
  return rc;
}
