// A button drawn on its parent's window, with a glyph.
//
// A left press lowers it; releasing inside clicks it. With a GroupIndex
// other than 0 the button stays down after a click and the other buttons of
// its parent with the same GroupIndex come up; clicking a down button
// raises it again only when AllowAllUp is set. A Flat button shows its
// frame only while down or while the mouse is over it. The glyph is drawn
// centred, its bottom-left pixel's colour being transparent. The button
// owns its glyph.
#pragma once

#include "platform/vcl/ui/TBitmap.h"
#include "platform/vcl/ui/TGraphicControl.h"

#include <memory>

class TSpeedButton : public TGraphicControl {
  VCL_DECLARE_CLASS(TSpeedButton)
 public:
  explicit TSpeedButton(TComponent* AOwner);
  ~TSpeedButton() override;

  TBitmap* Glyph() { return FGlyph.get(); }
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int Value) { FGroupIndex = Value; }
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value) { FAllowAllUp = Value; }
  bool Down() const { return FDown; }
  void SetDown(bool Value);

  void Click() override;
  void Paint() override;
  void WndProc(TMessage& Message) override;

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  std::unique_ptr<TBitmap> FGlyph;
  bool FFlat = false;
  int FGroupIndex = 0;
  bool FAllowAllUp = false;
  bool FDown = false;
  bool FPressed = false;
  bool FMouseInside = false;
};
