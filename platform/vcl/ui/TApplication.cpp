/*
 * Starts and stops the user interface, runs the message loop and shows the hints. Mouse moves lead
 * to TrackMouse(), which chooses FHintControl and starts the hint timer; when it fires,
 * ActivateHintNow() shows the hint and restarts the timer to hide it, with FHintActive telling the
 * two firings apart. A second timer repeats the tracking without mouse messages. InitializeVclUi()
 * and FinalizeVclUi() are counted, and the globals Mouse, Screen and Application live between the
 * outermost pair.
 */
#include "platform/vcl/ui/TApplication.h"

#include "platform/vcl/core/VclCore.h"
#include "platform/vcl/ui/ColorIdents.h"

#include <commctrl.h>

#include <cstdio>

VCL_DEFINE_CLASS(TApplication, TComponent)

TApplication* Application = nullptr;
TClass HintWindowClass = nullptr;

namespace {

constexpr UINT_PTR kHintTimer = TApplication::HintTimer;
constexpr UINT_PTR kTrackTimer = TApplication::TrackTimer;
// Milliseconds between looks at the cursor while a control is tracked. This notices a pointer that
// has left for another program's window, from which no mouse moves arrive here.
constexpr int kTrackInterval = 100;
int gInitCount = 0;

// When the chosen class does not produce a hint window, its object is freed and a plain
// THintWindow takes its place.
THintWindow* NewHintWindow(TComponent* Owner) {
  TClass cls = HintWindowClass ? HintWindowClass : THintWindow::StaticClass();
  TObject* obj = cls->NewInstance(Owner);
  auto* window = dynamic_cast<THintWindow*>(obj);
  if (!window) {
    Free(obj);
    window = new THintWindow(Owner);
  }
  return window;
}

// The nearest control up the parent chain whose ShowHint is on.
TControl* GetHintControl(TControl* Control) {
  while (Control && !Control->ShowHint()) Control = Control->Parent();
  if (Control && Control->ComponentState().Contains(csDesigning))
    return nullptr;
  return Control;
}

// Searches separately from GetHintControl(), so a control that shows hints but has no text of its
// own displays the text of its nearest ancestor that has one.
String GetHint(TControl* Control) {
  while (Control) {
    if (!Control->Hint().empty()) return Control->Hint();
    Control = Control->Parent();
  }
  return String();
}

}  // namespace

void InitializeVclUi() {
  if (gInitCount++ > 0) return;
  VclCoreInitialize();
  RegisterIntegerIdents();
  INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  // Taken down in reverse order by FinalizeVclUi(). The application comes last because its hint
  // code reads both Mouse and Screen.
  Mouse = new TMouse;
  Screen = new TScreen(nullptr);
  Application = new TApplication(nullptr);
}

void FinalizeVclUi() {
  // A call without a matching start is ignored and does not drive the count below zero.
  if (gInitCount == 0 || --gInitCount > 0) return;
  TApplication* app = Application;
  Free(app);
  Application = nullptr;
  Free(Screen);
  Screen = nullptr;
  delete Mouse;
  Mouse = nullptr;
  HintWindowClass = nullptr;
  VclCoreFinalize();
}

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {
  HINSTANCE inst = GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  // The window class outlives the application object, so a second start in the same process finds
  // it already registered.
  if (!GetClassInfoA(inst, "TApplication", &wc)) {
    wc = WNDCLASSA{};
    wc.lpfnWndProc = AppWndProc;
    wc.hInstance = inst;
    wc.lpszClassName = "TApplication";
    RegisterClassA(&wc);
  }
  // Never made visible; the window is there to receive the two timers.
  FHandle = CreateWindowExA(0, "TApplication", "", WS_POPUP, 0, 0, 0, 0,
                            nullptr, nullptr, inst, nullptr);
  SetShowHint(true);
}

TApplication::~TApplication() {
  if (FHandle) {
    KillTimer(FHandle, kHintTimer);
    KillTimer(FHandle, kTrackTimer);
  }
  // The hint state is cleared before anything is freed, so notifications that arrive during the
  // clean-up find no hint to hide and no control to compare with.
  FShowHint = false;
  FHintControl = nullptr;
  FHintActive = false;
  THintWindow* window = FHintWindow;
  FHintWindow = nullptr;
  Free(window);
  FMainForm = nullptr;
  // Called here instead of being left to the base destructor, while the fields and the window that
  // the components' notifications may use still exist.
  DestroyComponents();
  TControlCanvas::FreeDeviceContexts();
  if (FHandle) DestroyWindow(FHandle);
  FHandle = nullptr;
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove) {
    if (AComponent == FMainForm) FMainForm = nullptr;
    if (AComponent == FHintWindow) FHintWindow = nullptr;
  }
}

LRESULT CALLBACK TApplication::AppWndProc(HWND hwnd, UINT msg, WPARAM wp,
                                          LPARAM lp) {
  if (msg == WM_TIMER && Application && Application->FHandle == hwnd) {
    // An exception must not cross the window system's callback, so whatever a hint handler throws
    // is stopped here and reported.
    try {
      if (wp == kHintTimer) {
        // Window timers repeat; stopping it at once makes each delay fire a single time.
        KillTimer(hwnd, kHintTimer);
        if (Application->FHintActive) {
          Application->HideHint();  // hide timeout
        } else {
          Application->ActivateHintNow();
        }
      } else if (wp == kTrackTimer) {
        Application->TrackMouse();
      }
    } catch (...) {
      Application->HandleException(Application);
    }
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

void TApplication::SetShowHint(bool Value) {
  if (Value == FShowHint) return;
  FShowHint = Value;
  if (Value) {
    FHintWindow = NewHintWindow(this);
  } else {
    CancelHint();
    THintWindow* window = FHintWindow;
    FHintWindow = nullptr;
    Free(window);
  }
}

TControl* TApplication::ControlAtCursor(const TPoint& P) {
  HWND hwnd = WindowFromPoint(ToPOINT(P));
  TWinControl* window = FindControl(hwnd);
  // The hint's own window counts as no control, so it is never given a hint itself.
  if (!window || window == FHintWindow) return nullptr;
  TControl* inner = window->ControlAtPos(window->ScreenToClient(P), true);
  return (inner && !dynamic_cast<TWinControl*>(inner)) ? inner : window;
}

void TApplication::StartHintTimer(int Ms) {
  // Setting a timer under an id in use replaces it, so the delays for showing and hiding cannot
  // run side by side. A pause of zero or less becomes 1 millisecond.
  SetTimer(FHandle, kHintTimer, static_cast<UINT>(Ms > 0 ? Ms : 1), nullptr);
}

void TApplication::TrackMouse() {
  TControl* target = GetHintControl(ControlAtCursor(Mouse->CursorPos()));
  if (!FShowHint || !target) {
    CancelHint();
    return;
  }
  // Moves within the same control restart nothing, so a restless pointer does not postpone the
  // hint.
  if (target != FHintControl) {
    // Read before HideHint() clears it: coming from a control whose hint was showing, the next
    // hint needs only the short pause.
    bool wasActive = FHintActive;
    HideHint();
    FHintControl = target;
    StartHintTimer(wasActive ? HintShortPause : HintPause);
    SetTimer(FHandle, kTrackTimer, kTrackInterval, nullptr);
  }
}

void TApplication::ActivateHintNow() {
  if (!FShowHint || !FHintControl || !FHintWindow) return;
  TPoint pos = Mouse->CursorPos();
  // The pointer may have moved on since the timer was started.
  if (GetHintControl(ControlAtCursor(pos)) != FHintControl) {
    CancelHint();
    return;
  }
  THintInfo info;
  info.HintControl = FHintControl;
  info.HintWindowClass =
      HintWindowClass ? HintWindowClass : THintWindow::StaticClass();
  info.HintPos = pos;
  // Below the cursor: the platform's default keeps the full cursor height.
  info.HintPos.Y += GetSystemMetrics(SM_CYCURSOR);
  info.HintMaxWidth = Screen->Width();
  info.HintColor = clInfoBk;
  info.CursorRect = FHintControl->ClientRect();
  info.CursorPos = FHintControl->ScreenToClient(pos);
  info.HideTimeout = HintHidePause;
  info.HintStr = GetShortHint(GetHint(FHintControl));
  bool canShow = true;
  if (OnShowHint.Assigned()) OnShowHint(info.HintStr, canShow, info);
  // The window is tested again because the handler may have switched hints off, which frees it.
  // HideHint() keeps FHintControl, so a refused hint is not tried again until the pointer reaches
  // another control.
  if (!canShow || info.HintStr.empty() || !FHintWindow) {
    HideHint();
    return;
  }
  if (info.HintWindowClass &&
      FHintWindow->ClassType() != info.HintWindowClass) {
    // The replacement is made before the old window is freed, so an unsuitable class leaves the
    // old one in use.
    TObject* obj = info.HintWindowClass->NewInstance(this);
    if (auto* w = dynamic_cast<THintWindow*>(obj)) {
      Free(FHintWindow);
      FHintWindow = w;
    } else {
      Free(obj);
    }
  }
  FHintWindow->SetColor(info.HintColor);
  TRect r =
      FHintWindow->CalcHintRect(info.HintMaxWidth, info.HintStr, info.HintData);
  // Moves the measured rectangle to the hint position: 80 by 16 at (0, 0) with HintPos (100, 232)
  // covers (100, 232) to (180, 248).
  r = Bounds(r.Left + info.HintPos.X, r.Top + info.HintPos.Y, r.Width(),
             r.Height());
  FHintWindow->ActivateHint(r, info.HintStr);
  FHintActive = true;
  // A timeout of zero or less leaves the hint up until something else hides it.
  if (info.HideTimeout > 0) StartHintTimer(info.HideTimeout);
}

void TApplication::HideHint() {
  if (FHandle) KillTimer(FHandle, kHintTimer);
  if (FHintWindow && FHintWindow->HandleAllocated())
    FHintWindow->ReleaseHandle();
  FHintActive = false;
}

// Goes further than HideHint(): the control is forgotten and polling stops, so the next hint
// starts with the full pause.
void TApplication::CancelHint() {
  HideHint();
  FHintControl = nullptr;
  if (FHandle) KillTimer(FHandle, kTrackTimer);
}

// Compares pointers only and calls nothing on the control, which is already being destroyed.
void TApplication::ControlDestroyed(TControl* Control) {
  if (Control == FHintControl) CancelHint();
  if (Control == FMainForm) FMainForm = nullptr;
}

void TApplication::HandleException(TObject* Sender) {
  String text = "Unknown exception";
  Exception* current = nullptr;
  try {
    // Rethrows the current exception to learn its type, so this must be called from within a catch
    // block; with no exception in progress, throw ends the program. OnException receives only the
    // library's own Exception types, and the others go straight to the message box.
    throw;
  } catch (Exception& e) {
    current = &e;
    if (OnException.Assigned()) {
      OnException(Sender, e);
      return;
    }
    text = e.Message();
  } catch (std::exception& e) {
    text = e.what();
  } catch (...) {
  }
  (void)current;
  std::fprintf(stderr, "%s\n", text.c_str());
  MessageBoxA(nullptr, text.c_str(), "Error",
              MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

// The result tells whether a message was taken from the queue, not whether it was dispatched:
// WM_QUIT and keys used by the dialog also return true.
bool TApplication::ProcessMessage(MSG& Msg) {
  if (!PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (Msg.message == WM_QUIT) {
    FTerminated = true;
    return true;
  }
  if (FHintActive && THintWindow::IsHintMsg(Msg)) CancelHint();
  if (Msg.message == WM_MOUSEMOVE && FShowHint) TrackMouse();
  if (DialogHandle && IsDialogMessageA(DialogHandle, &Msg)) return true;
  TranslateMessage(&Msg);
  DispatchMessageA(&Msg);
  return true;
}

void TApplication::Idle() {
  TControlCanvas::FreeDeviceContexts();
}

void TApplication::ProcessMessages() {
  MSG msg;
  while (ProcessMessage(msg)) {
  }
  Idle();
}

void TApplication::Run() {
  if (FMainForm) FMainForm->Show();
  MSG msg;
  while (!FTerminated) {
    if (!ProcessMessage(msg)) {
      Idle();
      // Checked again because WaitMessage() would block until a new message arrives.
      if (FTerminated) break;
      WaitMessage();
    }
  }
}

void TApplication::Terminate() {
  FTerminated = true;
  // The flag ends Run(), and the quit message wakes it if it is waiting.
  PostQuitMessage(0);
}
