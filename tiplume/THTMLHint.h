// The HTML hint component and its hint window (unit htmlhint).
//
// THTMLHint, placed once on a form, makes THTMLHintWindow the application's
// hint window class and hooks Application->OnShowHint, so every tooltip of
// the application is rendered as markup (DrawMarkup.h). It owns the font
// the hint windows copy; Images is borrowed and is cleared when that
// component is destroyed.
//
// Construction raises EHTMLHintError "Control parent must be a form!" when
// the owner is not a form, and "Only one instance of THTMLHint allowed on
// form" when the owner already holds one; the component is then not
// created. Destroying it unhooks OnShowHint if it is still its handler; the
// hint window class stays THTMLHintWindow.
//
// THTMLHintWindow looks up the THTMLHint of the main form each time it is
// shown and painted; without one it uses its own font and no images. It is
// as wide as the measured markup and 3 pixels on either side (the border
// and a gap of 2), widened where the drawn markup reaches past its measured
// width (an italic last letter, a right-aligned line), so the text keeps
// the same margin on the right as on the left.
#pragma once

#include "platform/vcl/core/Exception.h"
#include "platform/vcl/core/TComponent.h"
#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/THintWindow.h"
#include "platform/vcl/ui/TImageList.h"
#include "platform/vcl/ui/TScreen.h"

#include <memory>

VCL_EXCEPTION(EHTMLHintError, Exception);

class THTMLHint : public TComponent {
  VCL_DECLARE_CLASS(THTMLHint)
 public:
  explicit THTMLHint(TComponent* AOwner);
  ~THTMLHint() override;

  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  TFont* Font() { return FFont.get(); }
  TShowHintEvent OnShowHint;

  void AppShowHint(String& HintStr, bool& CanShow, THintInfo& HintInfo);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TCustomImageList* FImages = nullptr;
  std::unique_ptr<TFont> FFont;
};

// The hint control and maximum hint width of the hint being shown, as
// THTMLHint::AppShowHint last saw them.
extern TControl* ShownHintControl;
extern int ShownHintMaxWidth;

class THTMLHintWindow : public THintWindow {
  VCL_DECLARE_CLASS(THTMLHintWindow)
 public:
  explicit THTMLHintWindow(TComponent* AOwner);

  void ActivateHint(const TRect& Rect, const String& AHint) override;
  int TextWidth() const { return FTextWidth; }
  int TextHeight() const { return FTextHeight; }

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;

 private:
  THTMLHint* FindHTMLHint();
  void DrawHintBorder(const TRect& R);

  THTMLHint* FHTMLHint = nullptr;
  int FTextHeight = 0;
  int FTextWidth = 0;
  int FInkWidth = 0;  // how far the drawn markup reaches, >= FTextWidth
};

// How far below the hot spot the visible cursor shape ends: the lowest AND
// mask row with a black pixel (rows 31 to 0) minus the hot spot's y; else
// the lowest XOR mask row with a white pixel (rows 63 to 32) minus the hot
// spot's y and 32; else 32.
int CursorShapeBottom(const TCursorMask& Mask);
