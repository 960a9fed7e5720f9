// The application: message loop, main form and the hint machinery.
//
// Application, Screen and Mouse are created by InitializeVclUi() (which
// also starts the core) and destroyed by FinalizeVclUi(); calls nest.
// The application owns the forms made by CreateForm and its hint window.
//
// Hints: while ShowHint is on, the application keeps one hint window of
// class HintWindowClass (THintWindow when null). When the mouse rests
// HintPause ms on a control whose ShowHint is on and whose hint (or the
// nearest parent's) has a short part (before "|"), it fills a THintInfo,
// calls OnShowHint, and unless that refuses shows the (possibly changed)
// text with CalcHintRect and ActivateHint at HintInfo.HintPos. The hint goes
// after HideTimeout ms, when the mouse leaves the control, or on a key or
// click. Turning ShowHint off destroys the hint window; turning it on makes
// a new one of the current HintWindowClass.
#pragma once

#include "platform/vcl/core/TComponent.h"
#include "platform/vcl/core/TEvent.h"
#include "platform/vcl/ui/TForm.h"
#include "platform/vcl/ui/THintWindow.h"
#include "platform/vcl/ui/TScreen.h"

struct THintInfo {
  TControl* HintControl = nullptr;
  TClass HintWindowClass = nullptr;
  TPoint HintPos;  // screen position of the hint window's top-left
  int HintMaxWidth = 0;
  TColor HintColor = clInfoBk;
  TRect CursorRect;  // in HintControl's client coordinates
  TPoint CursorPos;  // likewise
  int ReshowTimeout = 0;
  int HideTimeout = 0;
  String HintStr;
  void* HintData = nullptr;
};

using TShowHintEvent =
    TEvent<void(String& HintStr, bool& CanShow, THintInfo& HintInfo)>;
using TExceptionEvent = TEvent<void(TObject* Sender, const Exception& E)>;

// The class the application makes hint windows of; null means THintWindow.
extern TClass HintWindowClass;

class TApplication : public TComponent {
  VCL_DECLARE_CLASS(TApplication)
 public:
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  void Initialize() {}
  // Creates a form owned by the application; the first becomes MainForm.
  template <class T>
  void CreateForm(T*& Reference) {
    T* form = new T(this);
    Reference = form;
    if (!FMainForm) {
      form->HandleNeeded();
      FMainForm = form;
    }
  }
  TCustomForm* MainForm() const { return FMainForm; }
  void SetMainForm(TCustomForm* Form) { FMainForm = Form; }

  // Shows the main form and processes messages until Terminate.
  void Run();
  // Processes the waiting messages and returns.
  void ProcessMessages();
  void Terminate();
  bool Terminated() const { return FTerminated; }

  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  THintWindow* HintWindow() const { return FHintWindow; }
  TControl* HintControl() const { return FHintControl; }
  int HintPause = 500;
  int HintShortPause = 50;
  int HintHidePause = 2500;
  TShowHintEvent OnShowHint;
  void CancelHint();
  void HideHint();

  TExceptionEvent OnException;
  // Reports the exception being handled (call from a catch block).
  void HandleException(TObject* Sender);
  // A control is going away: forget it as hint or mouse control.
  void ControlDestroyed(TControl* Control);

  HWND Handle() const { return FHandle; }
  // A modeless dialog window whose keyboard navigation (Tab, arrows, Enter)
  // the message loop runs through IsDialogMessage; null for none. Whoever
  // sets it clears it before that window goes.
  HWND DialogHandle = nullptr;
  // The timers of Handle(): the hint's pause before showing and then its
  // hide timeout; the watch on the mouse while a hint control is known.
  static constexpr UINT_PTR HintTimer = 1;
  static constexpr UINT_PTR TrackTimer = 2;

 private:
  static LRESULT CALLBACK AppWndProc(HWND, UINT, WPARAM, LPARAM);
  bool ProcessMessage(MSG& Msg);
  void Idle();
  void TrackMouse();
  void ActivateHintNow();
  void StartHintTimer(int Ms);
  TControl* ControlAtCursor(const TPoint& P);
  void Notification(TComponent* AComponent, TOperation Operation) override;

  HWND FHandle = nullptr;
  TCustomForm* FMainForm = nullptr;
  bool FTerminated = false;
  bool FShowHint = false;
  bool FHintActive = false;
  THintWindow* FHintWindow = nullptr;
  TControl* FHintControl = nullptr;
};

extern TApplication* Application;

void InitializeVclUi();
void FinalizeVclUi();
