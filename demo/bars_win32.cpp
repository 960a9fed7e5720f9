// The editor control with its seven ready-made tool bars: file, edit,
// tools and modify docked along the top, transform and align along the
// left, arrange floating; the editor, aligned to the client area, fills
// the room the docks leave. A few figures are drawn and selected; buttons
// are pressed by mouse messages (a tool, "Align Lefts"); then a
// screenshot of the window is saved as bars.bmp.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "demo/DemoSupport.h"
#include "lintrova/control/Lintrova.h"
#include "lintrova/ui/LVAlignBar.h"
#include "lintrova/ui/LVArrangeBar.h"
#include "lintrova/ui/LVEditBar.h"
#include "lintrova/ui/LVFileBar.h"
#include "lintrova/ui/LVModifyBar.h"
#include "lintrova/ui/LVToolsBar.h"
#include "lintrova/ui/LVTransformBar.h"
#include "platform/vcl/ui/TApplication.h"

namespace {

// A left click in the middle of a button, posted to its bar's window.
void ClickButton(TSpeedButton* b) {
  HWND h = b->Parent()->Handle();
  LPARAM at =
      MAKELPARAM(b->Left() + b->Width() / 2, b->Top() + b->Height() / 2);
  PostMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(h, WM_LBUTTONUP, 0, at);
  Application->ProcessMessages();
}

}  // namespace

int main() {
  InitializeVclUi();
  TForm* form = nullptr;
  Application->CreateForm(form);
  form->SetCaption("Tool bars of the editor");
  form->SetBounds(10, 10, 900, 640);
  form->Show();
  const auto [top, left] = demo::AddDocks(form);
  auto* ed = new TLintrova(form);
  ed->SetName("Editor");
  ed->SetAlign(alClient);
  ed->SetParent(form);
  ed->setBg(clWhite);

  auto* file = demo::DockBar<TLVFileBar>(form, ed, "File", top, 0);
  auto* edit = demo::DockBar<TLVEditBar>(form, ed, "Edit", top, 0);
  auto* tools = demo::DockBar<TLVToolsBar>(form, ed, "Tools", top, 0);
  auto* modify = demo::DockBar<TLVModifyBar>(form, ed, "Modify", top, 1);
  auto* transform =
      demo::DockBar<TLVTransformBar>(form, ed, "Transform", left, 0);
  auto* align = demo::DockBar<TLVAlignBar>(form, ed, "Align", left, 1);
  auto* arrange = new TLVArrangeBar(form);
  arrange->SetName("Arrange");
  arrange->SetCaption("Arrange");
  arrange->FloatingRect = Bounds(480, 430, 1, 1);
  arrange->SetNotOnScreen(false);
  arrange->SetDockedTo(nullptr);
  arrange->MoveOnScreen(false);
  arrange->SetControl(ed);
  for (TBarBase* b : std::initializer_list<TBarBase*>{
           file, edit, tools, modify, transform, align, arrange})
    b->SetShowHint(true);
  demo::Pump(20);

  ed->Rectangle(0, 200, 300, 700, 600, 2, psSolid, clNavy, bsClear, clWhite);
  ed->Circle(0, 1100, 700, 250, 2, psSolid, clMaroon, bsClear, clWhite);
  ed->Line(0, 400, 900, 1300, 1100, 3, psDash, clGreen, rsRightSolid);
  ed->SelectAll(0);
  ClickButton(align->Buttons(5));  // Align Lefts
  ClickButton(tools->Buttons(3));  // the rectangle tool
  ed->DeselectAll(0);
  demo::Pump(20);
  demo::RedrawAll(arrange->Handle());
  RedrawWindow(form->Handle(), nullptr, nullptr,
               RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Application->ProcessMessages();

  RECT r;
  GetWindowRect(form->Handle(), &r);
  TRect fr = arrange->GetVirtualBoundsRect();
  r.right = std::max<LONG>(r.right, fr.Right);
  r.bottom = std::max<LONG>(r.bottom, fr.Bottom);
  bool shot = demo::SaveScreen(r, "bars.bmp");

  int lefts[3];
  for (int i = 0; i < 3; ++i)
    lefts[i] = ed->Layers()[0]->Blocks[i]->GetBounds().Left;
  std::printf("bars bound to the editor: %d\n",
              static_cast<int>(ed->BarList().size()));
  std::printf("docks: top %d bars, left %d bars; arrange bar floating\n",
              top->ToolbarCount(), left->ToolbarCount());
  const bool beside = ed->Left() == left->Width() &&
                      ed->Top() == top->Height() &&
                      ed->Width() == form->ClientWidth() - left->Width() &&
                      ed->Height() == form->ClientHeight() - top->Height();
  std::printf("editor at (%d, %d) %d x %d, beside the docks: %s\n", ed->Left(),
              ed->Top(), ed->Width(), ed->Height(), beside ? "yes" : "no");
  std::printf("after \"Align Lefts\": left edges %d, %d, %d\n", lefts[0],
              lefts[1], lefts[2]);
  std::printf("after the rectangle button: tool %d, button 3 down: %s\n",
              static_cast<int>(ed->ToolIdx()),
              tools->Buttons(3)->Down() ? "yes" : "no");
  std::printf("saved bars.bmp\n");
  bool ok = shot && beside && ed->BarList().size() == 7 &&
            top->ToolbarCount() == 4 && left->ToolbarCount() == 2 &&
            lefts[0] == lefts[1] && lefts[1] == lefts[2] &&
            ed->ToolIdx() == toRect && tools->Buttons(3)->Down();
  FinalizeVclUi();
  return ok ? 0 : 1;
}
