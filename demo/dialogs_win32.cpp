// The align, layer, options and page dialogs bound to an editor control:
// the align dialog aligns two rectangles bottom-right, the layer dialog
// adds and hides a layer, the options dialog changes the grid step and the
// page dialog the page layout, each through its form's command; then each
// is saved as a screenshot of its window (dialog-<name>.bmp), showing the
// state the commands left; the options dialog is rolled up and saved once
// more (dialog-options-rolled.bmp).
#include <cstdio>
#include <string>

#include "demo/DemoSupport.h"
#include "lintrova/drawing/TBlockObj.h"
#include "lintrova/drawing/TLayer.h"
#include "lintrova/ui/LVAlignDlg.h"
#include "lintrova/ui/LVLayerDlg.h"
#include "lintrova/ui/LVOptionsDlg.h"
#include "lintrova/ui/LVPageDlg.h"
#include "platform/vcl/ui/TApplication.h"

namespace {

void Pump() {
  demo::Pump(10);
}

// The window as the screen shows it, frame and caption included.
bool Screenshot(TForm* F, const std::string& Path) {
  const bool ok = demo::RepaintAndSaveWindow(F->Handle(), Path);
  RECT r;
  GetWindowRect(F->Handle(), &r);
  std::printf("%s: %ld x %ld window, %s\n", Path.c_str(), r.right - r.left,
              r.bottom - r.top, ok ? "saved" : "not saved");
  return ok;
}

}  // namespace

int main() {
  InitializeVclUi();
  TForm* host = nullptr;
  Application->CreateForm(host);
  host->SetCaption("Dialogs");
  host->SetBounds(700, 0, 500, 400);
  auto* ed = new TLintrova(host);
  ed->SetAlign(alClient);
  ed->SetParent(host);
  host->Show();
  ed->Rectangle(0, 100, 100, 200, 200, 1, psSolid, 0, bsClear, clWhite);
  ed->Rectangle(0, 300, 400, 350, 450, 1, psSolid, 0, bsClear, clWhite);
  ed->SelectAll(0);

  auto* align = new TLVAlignDlg(host);
  auto* layer = new TLVLayerDlg(host);
  auto* options = new TLVOptionsDlg(host);
  auto* page = new TLVPageDlg(host);
  TDlgBase* dialogs[] = {align, layer, options, page};
  TForm* forms[] = {align->Form(), layer->Form(), options->Form(),
                    page->Form()};
  const char* names[] = {"align", "layer", "options", "page"};
  int x = 0;
  for (int i = 0; i < 4; ++i) {
    dialogs[i]->SetControl(ed);
    forms[i]->SetLeft(x);
    forms[i]->SetTop(0);
    x += forms[i]->Width() + 8;
  }
  layer->GetCommand(0, "Walls", 0);  // a second layer to list
  bool ok = true;
  for (TDlgBase* d : dialogs) d->Show();
  Pump();

  align->Form()->ComboBox1->SetItemIndex(2);  // "Align Bottoms"
  align->Form()->ComboBox2->SetItemIndex(2);  // "Align Rights"
  align->Form()->ApplyClick(nullptr);
  const TRect a = ed->Layers()[0]->Blocks[0]->GetBounds();
  const TRect b = ed->Layers()[0]->Blocks[1]->GetBounds();
  std::printf("align: reference bottom-right (%d, %d), other (%d, %d)\n",
              a.Right, a.Bottom, b.Right, b.Bottom);
  ok = ok && a.Right == b.Right && a.Bottom == b.Bottom;

  bool can = true;
  layer->Form()->GridSelectCell(nullptr, 1, 1, can);  // hide "Walls"
  std::printf("layer: %d layers, \"%s\" %s\n", ed->GetLayerCount(),
              ed->GetLayerInfo(1).Name.c_str(),
              ed->GetLayerInfo(1).Visible ? "visible" : "hidden");
  ok = ok && ed->GetLayerCount() == 2 && !ed->GetLayerInfo(1).Visible;

  options->GetCommand(1, "25", 0);
  page->GetCommand(0, "", plA4);
  std::printf("options: grid step %d; page: layout %d, %d x %d\n",
              ed->GridStep(), static_cast<int>(ed->PageLayout()),
              ed->WorkWidth(), ed->WorkHeight());
  ok = ok && ed->GridStep() == 25 && ed->PageLayout() == plA4;

  Pump();
  for (int i = 0; i < 4; ++i)
    ok = Screenshot(forms[i], std::string("dialog-") + names[i] + ".bmp") && ok;

  options->Form()->Roller()->SetRoller(true);
  Pump();
  // Only what the window region leaves on screen: the caption.
  {
    HWND h = options->Form()->Handle();
    demo::RedrawAll(h);
    Pump();
    RECT r, box{};
    GetWindowRect(h, &r);
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    if (GetWindowRgn(h, rgn) != ERROR) GetRgnBox(rgn, &box);
    DeleteObject(rgn);
    if (box.bottom > 0) r.bottom = r.top + box.bottom;
    const bool saved = demo::SaveScreen(r, "dialog-options-rolled.bmp");
    std::printf("dialog-options-rolled.bmp: %ld x %ld rolled up, %s\n",
                r.right - r.left, r.bottom - r.top,
                saved ? "saved" : "not saved");
    ok = saved && box.bottom > 0 && ok;
  }
  FinalizeVclUi();
  return ok ? 0 : 1;
}
