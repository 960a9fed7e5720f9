#pragma once

#include "platform/vcl/ui/TWinControl.h"

// A control that paints on a solid background brush (its own colour or its
// parent's) for the WM_CTLCOLOR* its parent reflects.
class TBrushedControl : public TWinControl {
  VCL_DECLARE_CLASS(TBrushedControl)
 public:
  explicit TBrushedControl(TComponent* AOwner);
  ~TBrushedControl() override;
  void WndProc(TMessage& Message) override;

 protected:
  // The colour the control is painted on now.
  TColor BackColor() const;

 private:
  HBRUSH FBrush = nullptr;
  TColor FBrushColor = clNone;
};
