// Shows the drawing surface in a window: a 150 x 100 mm page with its
// grid, two guides of each direction, the cross-hair and the rulers'
// pointer markers, at 100 % and at 200 % (where the scroll bars appear),
// and saves a screenshot of each as surface-<scale>.bmp. Then the editor
// control on the same form is driven by mouse messages as a user would:
// a rectangle, a circle and a polygon are drawn with their tools and a line
// is left half drawn, its rubber band following the pointer; that is saved
// as surface-editor.bmp.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "demo/DemoSupport.h"
#include "lintrova/control/Lintrova.h"
#include "lintrova/control/Lvdrawbox.h"
#include "platform/vcl/ui/TApplication.h"

namespace {

// The client area's pixels as the screen shows them.
bool Screenshot(HWND window, const std::string& path) {
  RECT r;
  GetClientRect(window, &r);
  MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&r), 2);
  return demo::SaveScreen(r, path);
}

}  // namespace

int main() {
  InitializeVclUi();
  TForm* form = nullptr;
  Application->CreateForm(form);
  form->SetBounds(0, 0, 900, 700);
  auto* box = new TLVDrawBox(form);
  box->SetAlign(alClient);
  box->SetParent(form);
  box->setwWidth(1500);
  box->setwHeight(1000);
  box->setGStep(100);
  box->setGTrace(gtNinty);
  box->Guides().push_back(std::make_unique<TGuideLine>(gtVert, 450));
  box->Guides().push_back(std::make_unique<TGuideLine>(gtVert, 1200));
  box->Guides().push_back(std::make_unique<TGuideLine>(gtHorz, 250));
  box->Guides().push_back(std::make_unique<TGuideLine>(gtHorz, 800));
  form->Show();
  int status = 0;
  for (int scale : {100, 200}) {
    box->SetScale(scale);
    Application->ProcessMessages();
    // The pointer over the page at (100 mm, 60 mm): cross-hair and markers.
    int x = 1000, y = 600;
    box->ConvertXY(x, y);
    TPaintBoxExt* s = box->Surface();
    // The first move after a resize only clears the cross-hair's mark.
    for (int i = 0; i < 2; ++i)
      SendMessageA(box->ScrollBox()->Handle(), WM_MOUSEMOVE, 0,
                   MAKELPARAM(x + s->Left(), y + s->Top()));
    Application->ProcessMessages();  // gives the drawing contexts back
    std::string name = "surface-" + std::to_string(scale) + ".bmp";
    bool ok = Screenshot(form->Handle(), name);
    std::printf(
        "scale %d: page %d x %d px at (%d, %d), ruler type %d, "
        "scroll bars %s; %s %s\n",
        scale, box->PageWidthPx(), box->PageHeightPx(), box->PageLeft(),
        box->PageTop(), static_cast<int>(box->RulerType()),
        box->HorzBarVisible() ? "shown" : "hidden",
        ok ? "saved" : "could not save", name.c_str());
    if (!ok) status = 1;
    // The pointer leaves for the zoom buttons: cross-hair and markers go.
    SendMessageA(box->ScrollBox()->Handle(), WM_MOUSELEAVE, 0, 0);
  }

  delete box;
  auto* ed = new TLintrova(form);
  ed->SetAlign(alClient);
  ed->SetParent(form);
  ed->setwWidth(1500);
  ed->setwHeight(1000);
  ed->setGStep(100);
  ed->DefaultPenWidth() = 3;
  ed->DefaultPenColor() = 0x800000;
  ed->DefaultBrushStyle() = 0;  // solid
  ed->DefaultBrushColor() = 0x80E0F0;
  Application->ProcessMessages();
  HWND w = ed->ScrollBox()->Handle();
  auto at = [&](int x, int y) {
    ed->ConvertXY(x, y);
    return MAKELPARAM(x + ed->Surface()->Left(), y + ed->Surface()->Top());
  };
  auto click = [&](int x, int y, bool right = false) {
    SendMessageA(w, WM_MOUSEMOVE, 0, at(x, y));
    SendMessageA(w, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN,
                 right ? MK_RBUTTON : MK_LBUTTON, at(x, y));
    SendMessageA(w, right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, at(x, y));
  };
  ed->setToolIdx(toRect);
  click(100, 900);
  click(600, 500);
  ed->setToolIdx(toCircle);
  click(1000, 700);
  click(1250, 700);
  ed->setToolIdx(toPolygon);
  for (auto [x, y] : {std::pair{200, 100}, {700, 400}, {1200, 150}})
    click(x, y);
  click(1200, 150, true);
  ed->setToolIdx(toLine);
  click(100, 300);
  Application->ProcessMessages();  // the last figure's repaint
  SendMessageA(w, WM_MOUSEMOVE, 0, at(1400, 900));
  Application->ProcessMessages();
  bool ok = Screenshot(form->Handle(), "surface-editor.bmp");
  std::printf("editor: %d figures drawn by mouse, rubber band %s; %s %s\n",
              static_cast<int>(ed->Layers()[0]->Blocks.size()),
              ed->TraceShown() ? "shown" : "hidden",
              ok ? "saved" : "could not save", "surface-editor.bmp");
  if (!ok || ed->Layers()[0]->Blocks.size() != 3) status = 1;
  FinalizeVclUi();
  return status;
}
