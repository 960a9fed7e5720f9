// Helpers shared by the tests of windows (this layer's and the units above
// it): the application's hint machinery driven by messages, never by the
// clock.
//
// The machinery learns of the mouse from WM_MOUSEMOVE in the message loop
// and asks the cursor's position, and it shows and hides the hint on its
// hint timer's WM_TIMER. The helpers put the cursor where a move is
// delivered (a warp of the cursor is seen at once by the next position
// query), post the move to the window under it and process it, and deliver
// the hint timer's message themselves. HintsOnMessagesOnly sets the pauses
// so long that the real timers never fire during a test, so what happens
// follows from the messages alone, on a busy machine as on an idle one, and
// a check that no hint shows is made after the pause has ended.
#pragma once

#include <windows.h>

#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TControl.h"
#include "platform/vcl/ui/TScreen.h"

namespace ui_test {

// Pauses of an hour: no hint timer of the application fires by itself.
inline void HintsOnMessagesOnly() {
  constexpr int kNever = 60 * 60 * 1000;
  Application->HintPause = kNever;
  Application->HintShortPause = kNever;
  Application->HintHidePause = kNever;
}

// The application's hint window when it is on the screen, else null.
inline THintWindow* ShownHint() {
  THintWindow* w = Application->HintWindow();
  return w && w->HandleAllocated() && IsWindowVisible(w->Handle()) ? w
                                                                   : nullptr;
}

// The mouse moves to the screen point: the cursor is put there and the move
// is posted to the given window (in its client coordinates) and processed.
inline void MoveMouseTo(HWND window, const TPoint& screen) {
  Mouse->SetCursorPos(screen);
  POINT p = screen.ToPOINT();
  ScreenToClient(window, &p);
  PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
  Application->ProcessMessages();
}

// The mouse moves onto the middle of the control (a windowed control gets
// the move itself, any other its parent).
inline void MoveMouseOnto(TControl* c) {
  TPoint at = c->ClientToScreen(TPoint(c->Width() / 2, c->Height() / 2));
  TWinControl* w = dynamic_cast<TWinControl*>(c);
  MoveMouseTo(w ? w->Handle() : c->Parent()->Handle(), at);
}

// The hint timer's time is up (the pause before showing, or the hide
// timeout of a shown hint).
inline void HintTimerFires() {
  SendMessageA(Application->Handle(), WM_TIMER, TApplication::HintTimer, 0);
  Application->ProcessMessages();
}

// The mouse watch's time is up.
inline void TrackTimerFires() {
  SendMessageA(Application->Handle(), WM_TIMER, TApplication::TrackTimer, 0);
  Application->ProcessMessages();
}

// The mouse comes to rest on the control until the pause is over: the hint
// window then on the screen, or null.
inline THintWindow* RestOn(TControl* c) {
  MoveMouseOnto(c);
  HintTimerFires();
  return ShownHint();
}

}  // namespace ui_test
