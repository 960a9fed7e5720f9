// TLVRoller: a roll-up button in the caption bar of its owner form. A
// click on it rolls the form up to its caption (plus RemainHeight pixels
// of the client area) by a window region; a second click rolls it down.
//
// The roller subclasses the form's window (one roller a form) and paints
// the button in the non-client area; the form stays the roller's owner and
// frees it. When the form's window is destroyed while the roller lives,
// the roller hooks the re-created window again once its message comes
// round, and a rolled-up form stays rolled up. The button's place follows
// the form's border style and caption buttons, measured from the system
// metrics. Windows only.
#pragma once

#include <windows.h>

#include "platform/vcl/core/TComponent.h"
#include "platform/vcl/core/TEvent.h"
#include "platform/vcl/ui/Types.h"

class TCustomForm;

enum TRollerMode { mdRollDown, mdRollUp };
using TRollerNotifyEvent = TEvent<void(TObject* Sender, TRollerMode mode)>;

// Messages the roller posts and sends to itself through the form's window
// (and, for the re-hook, its own helper window).
constexpr UINT WM_ROLLER_MDIPAINT = WM_USER + 2000;
constexpr UINT WM_ROLLER_BOTTOM = WM_USER + 2001;
constexpr UINT WM_ROLLER_REHOOK = WM_USER + 2002;
constexpr UINT WM_ROLLER_PRESS = WM_USER + 2003;

class TLVRoller : public TComponent {
  VCL_DECLARE_CLASS(TLVRoller)
 public:
  // Raises Exception "Class of the owner is not a TForm!" when AOwner is
  // not a form.
  explicit TLVRoller(TComponent* AOwner);
  ~TLVRoller() override;

  // A disabled roller ignores clicks and shows an embossed glyph.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  int RemainHeight() const { return FRemainHeight; }
  void SetRemainHeight(int Value);
  // True while rolled up. Ignored while not Enabled.
  bool Roller() const { return FRoller; }
  void SetRoller(bool Value);
  // An invisible roller paints nothing and leaves every message alone.
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  TRollerNotifyEvent OnRoller;
  // Published: Enabled, RemainHeight, Roller, Visible, OnRoller.
  static void DescribeProps(TMetaClass& Class);

  // The button in window coordinates for the window's present width (empty
  // for bsNone), and the window height when rolled up.
  TRect ButtonRect() const;
  int ShortHeight() const;
  bool Pressed() const { return FPressed; }

  void HookWndProc();
  void UnHookWndProc();

 private:
  static LRESULT CALLBACK RollerProc(HWND, UINT, WPARAM, LPARAM);
  static LRESULT CALLBACK HelperProc(HWND, UINT, WPARAM, LPARAM);
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam);
  LRESULT Previous(UINT Msg, WPARAM WParam, LPARAM LParam);
  void CalcArea();
  void Rollup();
  void PaintRollerButton();
  void PaintBottom();
  void DrawGlyphs(HDC DC, int Width, int Height, bool Emboss);
  bool OverButton(POINT Screen) const;
  int WindowWidth() const;

  TCustomForm* FForm;
  HWND FHandle = nullptr;
  HWND FHelper = nullptr;  // receives the re-hook message
  WNDPROC FPrevProc = nullptr;
  bool FRolled = false;  // a rolled-up window region is applied
  // Button relative to the window's right edge: Left and Right negative.
  TRect FArea{0, 0, 0, 0};
  bool FPressed = false;
  bool FCaptured = false;
  bool FUnhooked = true;
  bool FEnabled = false;
  int FRemainHeight = 0;
  bool FRoller = false;
  bool FVisible = true;
};
