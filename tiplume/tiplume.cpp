// The demo program: one form whose three buttons show markup hints.
//
// For demonstrations and tests without a pointing device, the switch
// "/point N" (N = 1..3) puts the mouse cursor on button N once the form is
// shown, so its hint appears as if the user had moved there, keeps the hint
// up, and closes the program after 8 seconds (the hint is up from about
// 3 seconds on).
#include "platform/vcl/ui/TApplication.h"
#include "tiplume/Utiplume.h"

#include <cstdlib>
#include <cstring>

namespace {

int PointSwitch(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "/point") == 0 ||
        std::strcmp(argv[i], "--point") == 0) {
      int n = std::atoi(argv[i + 1]);
      if (n >= 1 && n <= 3) return n;
    }
  }
  return 0;
}

int gPointAt = 0;

void CALLBACK CloseTimer(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (Form1) Form1->Close();
}

// Once the form is up: the cursor onto the chosen button, near its right
// end. (Under Wine on X a popup lying wholly inside another window of the
// program could stay black on the display; from there the hints reach past
// the form.)
void CALLBACK PointTimer(HWND, UINT, UINT_PTR id, DWORD) {
  TButton* buttons[] = {Form1->Button1, Form1->Button2, Form1->Button3};
  TButton* b = buttons[gPointAt - 1];
  THintWindow* w = Application->HintWindow();
  if (Application->HintControl() == b && w && w->HandleAllocated() &&
      IsWindowVisible(w->Handle())) {
    KillTimer(nullptr, id);
    return;
  }
  // Until the button's hint is up: the first try may come before the form
  // is on the display.
  Mouse->SetCursorPos(
      b->ClientToScreen(TPoint(b->Width() - 3, b->Height() / 2)));
}

}  // namespace

int main(int argc, char** argv) {
  InitializeVclUi();
  Application->Initialize();
  Application->CreateForm(Form1);
  gPointAt = PointSwitch(argc, argv);
  if (gPointAt) {
    Application->HintHidePause = 600000;  // keep the hint up for the screenshot
    SetTimer(nullptr, 0, 1000, PointTimer);
    SetTimer(nullptr, 0, 8000, CloseTimer);
  }
  Application->Run();
  FinalizeVclUi();
  return 0;
}
