/*
 * Draws a button straight onto its parent's canvas and tracks its state in a few flags. Mouse
 * messages set FPressed and FMouseInside, Click and SetDown change FDown, and each change of look
 * calls Invalidate so that Paint draws from the flags. Buttons of a group find each other through
 * the parent's control list.
 */
#include "platform/vcl/ui/TSpeedButton.h"

#include "platform/vcl/core/TypInfo.h"
#include "platform/vcl/ui/TWinControl.h"

namespace {

void DescribeSpeedButton(TMetaClass& C) {
  C.Publish({"Font", "ParentFont", "ParentShowHint", "ShowHint", "OnDblClick",
             "OnMouseDown", "OnMouseMove", "OnMouseUp"});
}

}  // namespace

VCL_DEFINE_CLASS_PROPS(TSpeedButton, TGraphicControl, &DescribeSpeedButton)

TSpeedButton::TSpeedButton(TComponent* AOwner)
    : TGraphicControl(AOwner), FGlyph(std::make_unique<TBitmap>()) {
  FWidth = 23;
  FHeight = 22;
  FColor = clBtnFace;
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::SetFlat(bool Value) {
  FFlat = Value;
  Invalidate();
}

void TSpeedButton::SetDown(bool Value) {
  // A button outside a group cannot stay down, so a request to lower it becomes a request to raise
  // it.
  if (FGroupIndex == 0) Value = false;
  if (Value == FDown) return;
  FDown = Value;
  if (Value && FParent) {
    for (int i = 0; i < FParent->ControlCount(); ++i) {
      auto* other = dynamic_cast<TSpeedButton*>(FParent->Controls(i));
      if (other && other != this && other->FGroupIndex == FGroupIndex) {
        // The sibling's flag is written directly: going through SetDown would do no more here, as
        // raising a button never touches the group.
        other->FDown = false;
        other->Invalidate();
      }
    }
  }
  Invalidate();
}

void TSpeedButton::Click() {
  // The new state is settled before the inherited Click runs. A down button gives false with
  // FAllowAllUp set and so rises; without it the result is true, and SetDown returns with no
  // change.
  if (FGroupIndex != 0) SetDown(!FDown || !FAllowAllUp);
  TGraphicControl::Click();
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X,
                             int Y) {
  if (Button == mbLeft && FEnabled) {
    FPressed = true;
    Invalidate();
  }
  TGraphicControl::MouseDown(Button, Shift, X, Y);
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X,
                           int Y) {
  // FPressed is tested instead of FEnabled, so a button disabled during the press still comes up.
  if (Button == mbLeft && FPressed) {
    FPressed = false;
    Invalidate();
  }
  TGraphicControl::MouseUp(Button, Shift, X, Y);
}

void TSpeedButton::WndProc(TMessage& Message) {
  if (Message.Msg == CM_MOUSEENTER || Message.Msg == CM_MOUSELEAVE) {
    FMouseInside = Message.Msg == CM_MOUSEENTER;
    if (FFlat) Invalidate();
  }
  TGraphicControl::WndProc(Message);
}

void TSpeedButton::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(FColor);
  c->FillRect(r);
  bool lowered = FDown || FPressed;
  // A flat button at rest gets no frame. Swapping the two edge colours makes the frame look
  // sunken.
  if (lowered || !FFlat || FMouseInside) {
    TColor tl = lowered ? clBtnShadow : clBtnHighlight;
    TColor br = lowered ? clBtnHighlight : clBtnShadow;
    c->Pen()->SetWidth(1);
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetMode(pmCopy);
    c->Pen()->SetColor(tl);
    // LineTo leaves out its end point, so the last line runs to x = -1 to include the pixel at x =
    // 0.
    c->MoveTo(0, r.Bottom - 1);
    c->LineTo(0, 0);
    c->LineTo(r.Right - 1, 0);
    c->Pen()->SetColor(br);
    c->LineTo(r.Right - 1, r.Bottom - 1);
    c->LineTo(-1, r.Bottom - 1);
  }
  if (FGlyph->Empty()) return;
  // GDI may batch drawing calls, so they are flushed before the bitmap's memory is read directly.
  GdiFlush();
  int w = FGlyph->Width(), h = FGlyph->Height();
  // A lowered button shifts its glyph one pixel right and down. A 16-pixel glyph on a 23-pixel
  // button starts at x = 3, or 4 when lowered.
  int x0 = (r.Width() - w) / 2 + (lowered ? 1 : 0);
  int y0 = (r.Height() - h) / 2 + (lowered ? 1 : 0);
  const std::uint32_t* bits = FGlyph->Bits();
  // The rows are stored top first, so the bottom-left pixel is the first one of row h - 1.
  std::uint32_t transparent = bits[(h - 1) * w] & 0xFFFFFF;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint32_t rgb = bits[y * w + x] & 0xFFFFFF;
      if (rgb == transparent) continue;
      // Bits are 0x00RRGGBB; a TColor is 0x00BBGGRR.
      TColor color = static_cast<TColor>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) |
                                         (rgb >> 16));
      c->SetPixel(x0 + x, y0 + y, color);
    }
  }
}
