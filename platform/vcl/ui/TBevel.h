// A bevel: a box, a frame or one etched line drawn on its parent's window.
//
// bsLowered draws the shadow colour first (outer line or top-left), then
// the highlight; bsRaised the other way round. A line shape draws two
// one-pixel lines along its side of the bounds; bsSpacer draws nothing.
#pragma once

#include "platform/vcl/ui/TGraphicControl.h"

enum TBevelShape {
  bsBox,
  bsFrame,
  bsTopLine,
  bsBottomLine,
  bsLeftLine,
  bsRightLine,
  bsSpacer
};
enum TBevelStyle { bsLowered, bsRaised };

class TBevel : public TGraphicControl {
  VCL_DECLARE_CLASS(TBevel)
 public:
  explicit TBevel(TComponent* AOwner);

  TBevelShape Shape() const { return FShape; }
  void SetShape(TBevelShape Value);
  TBevelStyle Style() const { return FStyle; }
  void SetStyle(TBevelStyle Value);

  void Paint() override;

 private:
  TBevelShape FShape = bsBox;
  TBevelStyle FStyle = bsLowered;
};
