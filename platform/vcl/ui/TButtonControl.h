// Check boxes and radio buttons over the system class "BUTTON".
#pragma once

#include "platform/vcl/ui/TBrushedControl.h"

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// The common part of check boxes and radio buttons: the caption on the
// right of the box (Alignment taRightJustify, the default) or on its left
// (taLeftJustify).
class TButtonControl : public TBrushedControl {
  VCL_DECLARE_CLASS(TButtonControl)
 public:
  explicit TButtonControl(TComponent* AOwner);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool Checked() const { return FState == cbChecked; }
  virtual void SetChecked(bool Value) = 0;
  // Published: Checked.
  static void DescribeProps(TMetaClass& Class);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  TCheckBoxState FState = cbUnchecked;

 private:
  TAlignment FAlignment = taRightJustify;
};

// A click toggles the box: unchecked -> checked -> (grayed, when
// AllowGrayed) -> unchecked.
class TCheckBox : public TButtonControl {
  VCL_DECLARE_CLASS(TCheckBox)
 public:
  explicit TCheckBox(TComponent* AOwner);
  void SetChecked(bool Value) override;
  TCheckBoxState State() const { return FState; }
  void SetState(TCheckBoxState Value);
  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
  void WndProc(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;

 private:
  bool FAllowGrayed = false;
};

// Checking a radio button unchecks the other radio buttons of its parent.
class TRadioButton : public TButtonControl {
  VCL_DECLARE_CLASS(TRadioButton)
 public:
  explicit TRadioButton(TComponent* AOwner);
  void SetChecked(bool Value) override;
  void WndProc(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
};
