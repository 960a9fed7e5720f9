/*
 * Implements check boxes and radio buttons over non-automatic system buttons. FState is the truth
 * and the window only mirrors it: a click notification changes FState first, then BM_SETCHECK
 * updates the window if there is one. Click runs from the state setters, so changes by code and by
 * mouse raise the same event.
 */
#include "platform/vcl/ui/TButtonControl.h"

#include <algorithm>

#include "platform/vcl/core/SysConst.h"
#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TypInfo.h"

namespace {

// What the control publishes of the properties and events its ancestors
// declare.
void DescribeCheck(TMetaClass& C) {
  C.Publish({"Color",          "Ctl3D",       "DragCursor",  "DragMode",
             "Font",           "ParentColor", "ParentCtl3D", "ParentFont",
             "ParentShowHint", "PopupMenu",   "ShowHint",    "TabOrder",
             "TabStop",        "OnDragDrop",  "OnDragOver",  "OnEndDrag",
             "OnEnter",        "OnExit",      "OnKeyDown",   "OnKeyPress",
             "OnKeyUp",        "OnMouseDown", "OnMouseMove", "OnMouseUp",
             "OnStartDrag"});
}

}  // namespace

VCL_DEFINE_CLASS_PROPS(TButtonControl, TBrushedControl,
                       &TButtonControl::DescribeProps)
VCL_DEFINE_CLASS_PROPS(TCheckBox, TButtonControl, &DescribeCheck)
VCL_DEFINE_CLASS_PROPS(TRadioButton, TButtonControl, &DescribeCheck)

TButtonControl::TButtonControl(TComponent* AOwner) : TBrushedControl(AOwner) {
  FWidth = 97;
  FHeight = 17;
}

void TButtonControl::DescribeProps(TMetaClass& C) {
  C.AddProp(MakeProp<TButtonControl>("Checked", tkEnumeration, "Boolean",
                                     &TButtonControl::Checked,
                                     &TButtonControl::SetChecked));
}

void TButtonControl::CreateParams(TCreateParams& Params) {
  TBrushedControl::CreateParams(Params);
  CreateSubClass(Params, "BUTTON");
  Params.Style |= WS_TABSTOP;
  if (FAlignment == taLeftJustify) Params.Style |= BS_LEFTTEXT;
}

void TButtonControl::CreateWnd() {
  TBrushedControl::CreateWnd();
  // A new window starts unchecked, so the state held in FState is sent to it. This covers both a
  // state set before the window existed and a window rebuilt by SetAlignment.
  if (HandleAllocated()) SendMessageA(Handle(), BM_SETCHECK, FState, 0);
}

void TButtonControl::SetAlignment(TAlignment Value) {
  // There is no centred layout: taCenter is taken as taRightJustify, before the comparison, so
  // setting it on a default control does nothing.
  if (Value == taCenter) Value = taRightJustify;
  if (Value == FAlignment) return;
  FAlignment = Value;
  if (HandleAllocated()) {
    // BS_LEFTTEXT is applied only in CreateParams, so the window is built again; CreateWnd then
    // restores the check mark.
    DestroyHandle();
    HandleNeeded();
  }
}

TCheckBox::TCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {}

void TCheckBox::CreateParams(TCreateParams& Params) {
  TButtonControl::CreateParams(Params);
  // Not the automatic style: the control decides the next state.
  Params.Style |= BS_3STATE;
}

void TCheckBox::SetChecked(bool Value) {
  SetState(Value ? cbChecked : cbUnchecked);
}

void TCheckBox::SetState(TCheckBoxState Value) {
  // Setting the present state again raises no click.
  if (Value == FState) return;
  FState = Value;
  // The enum values 0, 1 and 2 equal BST_UNCHECKED, BST_CHECKED and BST_INDETERMINATE, so Value is
  // sent as it is. Keep the enum's order.
  if (HandleAllocated()) SendMessageA(Handle(), BM_SETCHECK, Value, 0);
  Click();
}

void TCheckBox::WndProc(TMessage& Message) {
  if (Message.Msg == CN_COMMAND) {
    if (HIWORD(Message.WParam) == BN_CLICKED) {
      switch (FState) {
        case cbUnchecked:
          SetState(cbChecked);
          break;
        case cbChecked:
          SetState(FAllowGrayed ? cbGrayed : cbUnchecked);
          break;
        // Grayed always leads to unchecked, even if AllowGrayed was turned off in the meantime.
        case cbGrayed:
          SetState(cbUnchecked);
          break;
      }
    }
    return;
  }
  TButtonControl::WndProc(Message);
}

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
  FWidth = 113;
}

void TRadioButton::CreateParams(TCreateParams& Params) {
  TButtonControl::CreateParams(Params);
  Params.Style |= BS_RADIOBUTTON;
}

void TRadioButton::SetChecked(bool Value) {
  TCheckBoxState state = Value ? cbChecked : cbUnchecked;
  if (state == FState) return;
  FState = state;
  if (HandleAllocated()) SendMessageA(Handle(), BM_SETCHECK, state, 0);
  // Unchecking ends here, without a click and without touching the siblings. That also stops the
  // recursion from the loop below.
  if (!Value) return;
  if (FParent) {
    for (int i = 0; i < FParent->ControlCount(); ++i) {
      auto* other = dynamic_cast<TRadioButton*>(FParent->Controls(i));
      // With a checked and b clicked, b is already checked when a is released, and b's Click runs
      // last, so its handler sees the finished group.
      if (other && other != this) other->SetChecked(false);
    }
  }
  Click();
}

void TRadioButton::WndProc(TMessage& Message) {
  if (Message.Msg == CN_COMMAND) {
    if (HIWORD(Message.WParam) == BN_CLICKED) SetChecked(true);
    return;
  }
  TButtonControl::WndProc(Message);
}
