// The demo program: one form whose three buttons show markup hints.
//
// For demonstrations and tests without a pointing device, the switch
// "/point N" (N = 1..3) puts the mouse cursor on button N once the form is
// shown, so its hint appears as if the user had moved there, keeps the hint
// up, and closes the program after 8 seconds.
#include "platform/vcl/ui/TApplication.h"
#include "tiplume/Utiplume.h"

#include <cstdlib>
#include <cstring>

namespace {

int PointSwitch(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "/point") == 0 || std::strcmp(argv[i], "--point") == 0) {
      int n = std::atoi(argv[i + 1]);
      if (n >= 1 && n <= 3) return n;
    }
  }
  return 0;
}

void CALLBACK CloseTimer(HWND, UINT, UINT_PTR, DWORD) {
  if (Form1) Form1->Close();
}

}  // namespace

int main(int argc, char** argv) {
  InitializeVclUi();
  Application->Initialize();
  Application->CreateForm(Form1);
  if (int n = PointSwitch(argc, argv)) {
    Form1->Show();
    TButton* buttons[] = {Form1->Button1, Form1->Button2, Form1->Button3};
    TButton* b = buttons[n - 1];
    Mouse->SetCursorPos(b->ClientToScreen(TPoint(b->Width() / 2, b->Height() / 2)));
    Application->HintHidePause = 600000;  // keep the hint up for the screenshot
    SetTimer(nullptr, 0, 8000, CloseTimer);
  }
  Application->Run();
  FinalizeVclUi();
  return 0;
}
