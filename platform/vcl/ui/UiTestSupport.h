// Helpers shared by the tests of windows (this layer's and the units above
// it): the application's hint machinery driven by messages, never by the
// clock, and answering modal windows.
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
//
// Modal windows (a form's ShowModal, a message box, the input query, a
// system common dialog) run their own message loop, so a test cannot act
// after the call that shows them. AnswerNextWindow runs a callback on the
// next top-level window the thread creates and activates (shows), once
// that window's loop is running and its controls exist: a thread hook sees
// the window being created, and when it is activated posts it a message of
// its own; a second hook catches that message when the modal loop takes it
// from the queue and calls the callback with the window there. The callback fills the window's controls
// and posts the click that closes it (PressButton, PressDialogButton).
// Only windows made after the AnswerNextWindow are answered: a form whose
// window exists already is driven by posting to it before ShowModal.
// Answers queue: with several AnswerNextWindow alive, the first made
// answers the first window, and so on (a callback may make another for a
// window its click opens). Windows never activated (helper windows of the
// system), those of the input method and tool tips, and the hint window are
// not answered. A pop-up menu's window ("#32768")
// is answered: PickMenuItem picks an item of it, CloseMenu dismisses it.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TWinControl.h"
#include "platform/vcl/ui/TMenus.h"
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
  POINT p = ToPOINT(screen);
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

// ---- answering modal windows ----

class AnswerNextWindow;

namespace detail {

struct AnswerHooks {
  HHOOK Cbt = nullptr;
  HHOOK GetMsg = nullptr;
  int Users = 0;
  std::vector<AnswerNextWindow*> Queue;
  std::vector<HWND> Made;  // new top-level windows not yet activated
};

inline AnswerHooks& Hooks() {
  static AnswerHooks hooks;
  return hooks;
}

inline UINT AnswerMessage() {
  static const UINT message = RegisterWindowMessageA("ui_test.AnswerWindow");
  return message;
}

inline bool Answerable(HWND Window) {
  char name[64] = {};
  GetClassNameA(Window, name, sizeof name);
  for (const char* skip : {"IME", "MSCTFIME UI", "tooltips_class32"})
    if (lstrcmpiA(name, skip) == 0) return false;
  return true;
}

inline void RunAnswer(HWND Window);

inline LRESULT CALLBACK CbtHook(int Code, WPARAM WParam, LPARAM LParam) {
  HWND window = reinterpret_cast<HWND>(WParam);
  auto& made = Hooks().Made;
  if (Code == HCBT_CREATEWND && !Hooks().Queue.empty()) {
    auto* create = reinterpret_cast<CBT_CREATEWNDA*>(LParam);
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    // Menus show without being activated, at once.
    if (lstrcmpA(name, "#32768") == 0)
      PostMessageA(window, AnswerMessage(), 0, 0);
    else if (!(create->lpcs->style & WS_CHILD) &&
             create->lpcs->hwndParent != HWND_MESSAGE && Answerable(window))
      made.push_back(window);
  } else if (Code == HCBT_ACTIVATE || Code == HCBT_DESTROYWND) {
    auto it = std::find(made.begin(), made.end(), window);
    if (it != made.end()) {
      made.erase(it);
      if (Code == HCBT_ACTIVATE) PostMessageA(window, AnswerMessage(), 0, 0);
    }
  }
  return CallNextHookEx(nullptr, Code, WParam, LParam);
}

inline LRESULT CALLBACK GetMsgHook(int Code, WPARAM WParam, LPARAM LParam) {
  if (Code == HC_ACTION && WParam == PM_REMOVE) {
    auto* msg = reinterpret_cast<MSG*>(LParam);
    if (msg->message == AnswerMessage()) {
      msg->message = WM_NULL;
      // A dialog may still be hidden here: the system shows some once their
      // queue is empty. Its controls exist.
      if (!dynamic_cast<THintWindow*>(FindControl(msg->hwnd)))
        RunAnswer(msg->hwnd);
    }
  }
  return CallNextHookEx(nullptr, Code, WParam, LParam);
}

}  // namespace detail

class AnswerNextWindow {
 public:
  using TAnswer = std::function<void(HWND Window)>;
  explicit AnswerNextWindow(TAnswer Answer) : FAnswer(std::move(Answer)) {
    detail::AnswerHooks& h = detail::Hooks();
    if (h.Users++ == 0) {
      DWORD thread = GetCurrentThreadId();
      h.Cbt = SetWindowsHookExA(WH_CBT, detail::CbtHook, nullptr, thread);
      h.GetMsg =
          SetWindowsHookExA(WH_GETMESSAGE, detail::GetMsgHook, nullptr, thread);
    }
    h.Queue.push_back(this);
  }
  ~AnswerNextWindow() {
    detail::AnswerHooks& h = detail::Hooks();
    for (auto it = h.Queue.begin(); it != h.Queue.end(); ++it)
      if (*it == this) {
        h.Queue.erase(it);
        break;
      }
    if (--h.Users == 0) {
      UnhookWindowsHookEx(h.Cbt);
      UnhookWindowsHookEx(h.GetMsg);
      h.Cbt = h.GetMsg = nullptr;
      h.Made.clear();
    }
  }
  AnswerNextWindow(const AnswerNextWindow&) = delete;
  AnswerNextWindow& operator=(const AnswerNextWindow&) = delete;

  // Whether the callback has run, and on which window.
  bool Answered() const { return FWindow != nullptr; }
  HWND Window() const { return FWindow; }

 private:
  friend void detail::RunAnswer(HWND Window);
  TAnswer FAnswer;
  HWND FWindow = nullptr;
};

inline void detail::RunAnswer(HWND Window) {
  AnswerHooks& h = Hooks();
  if (h.Queue.empty()) return;
  AnswerNextWindow* next = h.Queue.front();
  h.Queue.erase(h.Queue.begin());
  next->FWindow = Window;
  if (next->FAnswer) next->FAnswer(Window);
}

// A window's text.
inline std::string WindowText(HWND Window) {
  char text[1024] = {};
  GetWindowTextA(Window, text, sizeof text);
  return text;
}

// A caption without its accelerator marks ("&OK" -> "OK").
inline std::string PlainCaption(const std::string& Caption) {
  std::string plain;
  for (size_t i = 0; i < Caption.size(); ++i) {
    if (Caption[i] == '&' && i + 1 < Caption.size()) ++i;
    plain += Caption[i];
  }
  return plain;
}

namespace detail {
inline BOOL CALLBACK CollectChild(HWND Child, LPARAM List) {
  reinterpret_cast<std::vector<HWND>*>(List)->push_back(Child);
  return TRUE;
}
}  // namespace detail

// The descendants of Window in creation order.
inline std::vector<HWND> ChildWindows(HWND Window) {
  std::vector<HWND> children;
  EnumChildWindows(Window, detail::CollectChild,
                   reinterpret_cast<LPARAM>(&children));
  return children;
}

// The Index-th descendant whose class is ClassName (without regard to case:
// "Edit", "Button", or a control class of this library, "TEdit"), or null.
inline HWND FindChild(HWND Window, const char* ClassName, int Index = 0) {
  for (HWND child : ChildWindows(Window)) {
    char name[64] = {};
    GetClassNameA(child, name, sizeof name);
    if (lstrcmpiA(name, ClassName) == 0 && Index-- == 0) return child;
  }
  return nullptr;
}

// The first descendant whose text, without accelerator marks, is Caption.
inline HWND FindChildByText(HWND Window, const std::string& Caption) {
  for (HWND child : ChildWindows(Window))
    if (PlainCaption(WindowText(child)) == Caption) return child;
  return nullptr;
}

// The texts of every descendant, each followed by a line break (to find a
// message box's message).
inline std::string AllText(HWND Window) {
  std::string text;
  for (HWND child : ChildWindows(Window)) text += WindowText(child) + "\n";
  return text;
}

// Posts a click to the button of Window captioned Caption; false when there
// is none.
inline bool PressButton(HWND Window, const std::string& Caption) {
  HWND button = FindChildByText(Window, Caption);
  if (!button) return false;
  PostMessageA(button, BM_CLICK, 0, 0);
  return true;
}

// Posts the command of a dialog's button (IDOK, IDCANCEL, IDYES, ...), as a
// click on it does: message boxes and common dialogs close on it.
inline void PressDialogButton(HWND Dialog, int Id) {
  PostMessageA(Dialog, WM_COMMAND, MAKEWPARAM(Id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(Dialog, Id)));
}

// Types Text into the edit window (replacing what it holds), as a user
// would: the control reports the change.
inline void TypeText(HWND Edit, const std::string& Text) {
  SendMessageA(Edit, EM_SETSEL, 0, -1);
  SendMessageA(Edit, EM_REPLACESEL, TRUE,
               reinterpret_cast<LPARAM>(Text.c_str()));
}

// Closes the pop-up menu that is open; no item is picked.
inline void CloseMenu() {
  EndMenu();
}

// Closes the open pop-up menu as a pick of Item does: its click follows
// from the message loop.
inline void PickMenuItem(TMenuItem* Item) {
  EndMenu();
  PostMessageA(TPopupMenu::PopupListWindow(), WM_COMMAND, Item->Command(), 0);
}

// Posts a press and release of the mouse button on the middle of the
// control (to its window, or for a graphic control to its parent's) and
// processes them.
inline void ClickControl(TControl* c, TMouseButton Button = mbLeft) {
  TWinControl* w = dynamic_cast<TWinControl*>(c);
  TPoint at(c->Width() / 2, c->Height() / 2);
  if (!w) {
    w = c->Parent();
    at = TPoint(c->Left() + at.X, c->Top() + at.Y);
  }
  UINT down = Button == mbRight    ? WM_RBUTTONDOWN
              : Button == mbMiddle ? WM_MBUTTONDOWN
                                   : WM_LBUTTONDOWN;
  WPARAM keys = Button == mbRight    ? MK_RBUTTON
                : Button == mbMiddle ? MK_MBUTTON
                                     : MK_LBUTTON;
  LPARAM pos = MAKELPARAM(at.X, at.Y);
  PostMessageA(w->Handle(), WM_MOUSEMOVE, 0, pos);
  PostMessageA(w->Handle(), down, keys, pos);
  PostMessageA(w->Handle(), down + 1, 0, pos);
  Application->ProcessMessages();
}

}  // namespace ui_test
