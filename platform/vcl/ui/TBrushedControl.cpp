/*
 * Keeps one solid brush for the background colour and returns it when the reflected static or
 * button colour messages arrive; other messages go on to TWinControl.
 */
#include "platform/vcl/ui/TBrushedControl.h"

#include <algorithm>

#include "platform/vcl/core/SysConst.h"
#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TypInfo.h"

VCL_DEFINE_CLASS(TBrushedControl, TWinControl)

TBrushedControl::TBrushedControl(TComponent* AOwner) : TWinControl(AOwner) {
  FColor = clBtnFace;
}

TBrushedControl::~TBrushedControl() {
  // The window goes first, so it cannot paint with the brush deleted next.
  DestroyHandle();
  if (FBrush) DeleteObject(FBrush);
}

TColor TBrushedControl::BackColor() const {
  return FParentColor && FParent ? FParent->Color() : FColor;
}

void TBrushedControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CN_CTLCOLORSTATIC:
    case CN_CTLCOLORBTN: {
      TColor back = BackColor();
      // FBrushColor records the colour the brush was made for, so repaints reuse one GDI object
      // until the colour differs.
      if (!FBrush || back != FBrushColor) {
        if (FBrush) DeleteObject(FBrush);
        FBrush = CreateSolidBrush(ColorToRGB(back));
        FBrushColor = back;
      }
      HDC dc = reinterpret_cast<HDC>(Message.WParam);
      SetBkColor(dc, ColorToRGB(back));
      SetTextColor(dc, ColorToRGB(Font()->Color()));
      Message.Result = reinterpret_cast<LRESULT>(FBrush);
      return;
    }
    default:
      break;
  }
  TWinControl::WndProc(Message);
}
