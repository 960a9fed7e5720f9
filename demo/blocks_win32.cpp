// The block dialog and the file dialogs with preview. Writes a block folder
// (blocks-demo/: three blocks and two libraries), binds a block dialog to an
// editor, shows the library "Doors" with its 1500 x 500 block previewed,
// and saves a screenshot of the dialog as blocks-dialog.bmp; drags the
// block onto the drawing (blocks-dropped.bmp). Then saves a
// drawing, runs the open and the save dialog on its folder with the preview
// on and the drawing selected, and saves them as open-dialog.bmp and
// save-dialog.bmp.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "demo/DemoSupport.h"
#include "lintrova/drawing/Figures.h"
#include "lintrova/ui/LVBlockDlg.h"
#include "lintrova/ui/LVFileDlgs.h"
#include "platform/vcl/ui/FileDialogTestSupport.h"
#include "platform/vcl/ui/TApplication.h"

namespace {

namespace fs = std::filesystem;

// The window with its frame as the screen shows it.
bool Screenshot(HWND window, const std::string& path) {
  RECT r;
  GetWindowRect(window, &r);
  if (r.right <= r.left || r.bottom <= r.top) return false;
  return demo::SaveScreen(r, path);
}

BOOL CALLBACK TakeListView(HWND w, LPARAM l) {
  char cls[32];
  GetClassNameA(w, cls, sizeof cls);
  if (lstrcmpiA(cls, "SysListView32") != 0) return TRUE;
  *reinterpret_cast<HWND*>(l) = w;
  return FALSE;
}

void SelectInDialog(HWND Dialog, const char* Name) {
  HWND list = nullptr;
  EnumChildWindows(Dialog, &TakeListView, reinterpret_cast<LPARAM>(&list));
  if (!list) return;
  LVFINDINFOA find{};
  find.flags = LVFI_STRING;
  find.psz = Name;
  int i = static_cast<int>(
      SendMessageA(list, LVM_FINDITEMA, -1, reinterpret_cast<LPARAM>(&find)));
  if (i < 0) return;
  LVITEMA item{};
  item.stateMask = item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(list, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&item));
}

// What the timer of a shown dialog does: the dialog is on the screen by
// the time a timer message comes (it is dispatched after the paints).
std::function<void()> gOnScreen;

void CALLBACK OnScreen(HWND, UINT, UINT_PTR Id, DWORD) {
  KillTimer(nullptr, Id);
  if (gOnScreen) gOnScreen();
}

// Runs the dialog on Dir with the preview on and plan.lvd selected, saves
// its screenshot once it is on the screen, and cancels it.
bool ShowWithPreview(TLVOpenDialog& d, const std::string& Dir,
                     const std::string& Shot) {
  d.SetInitialDir(Dir);
  bool ok = false;
  size_t blocks = 0;
  d.OnShow = TNotifyEvent::FromFunction([&](TObject*) {
    d.PreviewButton()->SetDown(true);
    SelectInDialog(d.DialogHandle(), "plan.lvd");
    for (TLayer* l : d.PaintBox()->Layers()) blocks += l->Blocks.size();
    gOnScreen = [&] {
      HWND dlg = d.DialogHandle();
      static int round = 0;
      if (round++ == 0) {
        // First on the screen as a whole, then the picture.
        SetWindowPos(dlg, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
        SetTimer(nullptr, 0, 300, &OnScreen);
        return;
      }
      round = 0;
      RedrawWindow(
          dlg, nullptr, nullptr,
          RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      ok = Screenshot(dlg, Shot);
      ui_test::CancelFileDialog(dlg);
    };
    SetTimer(nullptr, 0, 10, &OnScreen);
  });
  d.Execute();
  gOnScreen = nullptr;
  std::printf("%s: preview shows %u blocks of plan.lvd; %s %s\n",
              d.Title().c_str(), static_cast<unsigned>(blocks),
              ok ? "saved" : "could not save", Shot.c_str());
  return ok && blocks > 0;
}

}  // namespace

int main() {
  InitializeVclUi();
  // The file dialogs change the current folder: what is written goes by
  // full paths.
  const fs::path out = fs::absolute(".");
  fs::path dir = out / "blocks-demo";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string blocks = dir.string() + "\\";
  demo::WriteBlock(blocks + "Door.lvb", [](TLayer& l) {
    l.Rectangle(0, 0, 1500, 500, 1, psSolid, 0, bsSolid, 0x00C0E0FF);
    l.Blocks.back()->Add(
        new TLine(100, 50, 100, 450, 1, 0, 0, 0, l.Blocks.back(), dsNormal));
  });
  demo::WriteBlock(blocks + "Window.lvb", [](TLayer& l) {
    l.Rectangle(0, 0, 800, 800, 1, psSolid, 0, bsClear, 0);
  });
  demo::WriteBlock(blocks + "Lamp.lvb", [](TLayer& l) {
    l.Circle(0, 0, 300, 1, psSolid, 0, bsClear, 0);
  });
  TStringList lib;
  lib.Add("Window");
  lib.Add("Door");
  lib.SaveToFile(blocks + "Doors.lvl");
  lib.Clear();
  lib.Add("Lamp");
  lib.SaveToFile(blocks + "Lights.lvl");

  TForm* host = nullptr;
  Application->CreateForm(host);
  host->SetBounds(0, 0, 640, 480);
  auto* ed = new TLintrova(host);
  ed->SetAlign(alClient);
  ed->SetParent(host);
  ed->SetBlockDir(blocks);
  host->Show();
  auto* dlg = new TLVBlockDlg(host);
  dlg->SetControl(ed);
  dlg->Show();
  TBlockForm* form = dlg->Form();
  form->SetBounds(660, 20, form->Width(), form->Height());
  // The user picks the door (the list is sorted: Door, Window).
  form->BlockLBox->SetItemIndex(0);
  form->BlockLBoxClick(form->BlockLBox);
  Application->ProcessMessages();
  RedrawWindow(form->Handle(), nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Application->ProcessMessages();
  int status = 0;
  TBlockObj* b = form->PreviewBlock();
  TRect r = b ? b->GetBounds() : TRect();
  bool shot = Screenshot(form->Handle(), "blocks-dialog.bmp");
  std::printf(
      "block dialog: libraries %d, library %s with %d blocks, preview of %s "
      "at (%d, %d)-(%d, %d) units; %s blocks-dialog.bmp\n",
      form->ComboBox1->ItemCount(), form->ComboBox1->Text().c_str(),
      form->BlockLBox->Items()->Count(), form->BlockBox->Hint().c_str(), r.Left,
      r.Bottom, r.Right, r.Top, shot ? "saved" : "could not save");
  if (!shot || !b) status = 1;

  // The door dragged from the preview onto the drawing, let go at
  // (10 mm, 20 mm): the editor inserts the block file there, its corner at
  // that point. The door is 150 mm wide, wider than the window shows at
  // 100 %: the view is zoomed out to 60 % first (four steps of the zoom-out
  // button) so that the picture holds it all.
  {
    ed->SetScale(60);
    Application->ProcessMessages();
    int x = 100, y = 200;
    ed->ConvertXY(x, y);
    TPoint at = ed->Surface()->ClientToScreen(TPoint(x, y));
    HWND box = form->PreviewBox->Handle();
    SendMessageA(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 50));
    TPoint q = form->PreviewBox->ScreenToClient(at);
    for (int i = 0; i < 2; ++i)
      SendMessageA(box, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(q.X, q.Y));
    SendMessageA(box, WM_LBUTTONUP, 0, MAKELPARAM(q.X, q.Y));
    Application->ProcessMessages();
    RedrawWindow(host->Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Application->ProcessMessages();
    const auto& dropped = ed->Layers()[ed->ActiveLayer()]->Blocks;
    size_t n = dropped.size();
    // Where the block lies on the surface, in its pixels: all of it must
    // be inside the surface's client area for the picture to show it.
    TRect bounds = n ? dropped.back()->GetBounds() : TRect();
    int left = bounds.Left, bottom = bounds.Bottom, right = bounds.Right,
        top = bounds.Top;
    ed->ConvertXY(left, bottom);
    ed->ConvertXY(right, top);
    const int width = ed->Surface()->Width(), height = ed->Surface()->Height();
    bool whole = n && std::min(left, right) >= 0 &&
                 std::min(top, bottom) >= 0 && std::max(left, right) < width &&
                 std::max(top, bottom) < height;
    bool ok = Screenshot(host->Handle(), "blocks-dropped.bmp");
    std::printf(
        "dragged onto the drawing: %u block(s) inserted at (%d, %d)-(%d, %d) "
        "units, %s the %d x %d pixels of the view at %d %%; %s "
        "blocks-dropped.bmp\n",
        static_cast<unsigned>(n), bounds.Left, bounds.Bottom, bounds.Right,
        bounds.Top, whole ? "inside" : "not all inside", width, height,
        ed->Scale(), ok ? "saved" : "could not save");
    if (!ok || n != 1 || !whole) status = 1;
    ed->Clear(0);
  }

  // A drawing to preview.
  ed->Layers()[0]->Rectangle(100, 100, 900, 700, 2, psSolid, 0, bsClear, 0);
  ed->Layers()[0]->Circle(500, 400, 250, 1, psSolid, 0xFF0000, bsClear, 0);
  ed->SaveToFile(0, blocks + "plan.lvd");
  {
    TLVOpenDialog open(nullptr);
    if (!ShowWithPreview(open, dir.string(),
                         (out / "open-dialog.bmp").string()))
      status = 1;
  }
  {
    TLVSaveDialog save(nullptr);
    save.SetTitle("Save Lintrova Drawing");
    if (!ShowWithPreview(save, dir.string(),
                         (out / "save-dialog.bmp").string()))
      status = 1;
  }
  FinalizeVclUi();
  return status;
}
