// The tooltip window: a borderless-looking topmost popup that shows a hint
// text without taking the focus.
//
// The application creates one from HintWindowClass while its ShowHint is
// on, owns it, and calls CalcHintRect and ActivateHint for each hint.
// Derived classes override CreateParams, Paint, CalcHintRect and
// ActivateHint. The window is transparent to mouse hit testing, so it never
// becomes the control under the mouse.
#pragma once

#include "platform/vcl/ui/TCustomControl.h"

class THintWindow : public TCustomControl {
  VCL_DECLARE_CLASS(THintWindow)
 public:
  explicit THintWindow(TComponent* AOwner);
  ~THintWindow() override;

  // Shows AHint in Rect (screen coordinates), topmost and not activated.
  virtual void ActivateHint(const TRect& Rect, const String& AHint);
  // The rectangle, from (0, 0), that AHint needs at most MaxWidth wide.
  virtual TRect CalcHintRect(int MaxWidth, const String& AHint, void* AData);
  // Hides the window by destroying its handle.
  void ReleaseHandle() { DestroyHandle(); }
  // Messages during which a shown hint should go (keys, clicks, focus).
  static bool IsHintMsg(const MSG& Msg);

  void WndProc(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
};
