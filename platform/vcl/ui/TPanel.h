// Panels: a window with an outer and an inner bevel and a caption, centred
// by default (Alignment); a new caption repaints the panel.
//
// Aligned children share the client area inside the bevels. A bevel is
// BevelWidth pixels wide; bvLowered draws shadow at the top left and
// highlight at the bottom right, bvRaised the other way round.
#pragma once

#include "platform/vcl/ui/TCustomControl.h"

enum TBevelCut { bvNone, bvLowered, bvRaised };

// TCustomPanel declares Alignment, BevelInner, BevelOuter and BevelWidth
// for descendants to publish; TPanel publishes them with the common
// control properties and events (no key events).
class TCustomPanel : public TCustomControl {
  VCL_DECLARE_CLASS(TCustomPanel)
 public:
  explicit TCustomPanel(TComponent* AOwner);

  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut Value);
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value);
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int Value);
  // Where the caption sits across the panel; it is always centred down it.
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void AdjustClientRect(TRect& Rect) override;
  void TextChanged() override;

 private:
  void BevelChanged();
  TBevelCut FBevelInner = bvNone;
  TBevelCut FBevelOuter = bvRaised;
  int FBevelWidth = 1;
  TAlignment FAlignment = taCenter;
};

class TPanel : public TCustomPanel {
  VCL_DECLARE_CLASS(TPanel)
 public:
  explicit TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}
};
