#pragma once

#include "platform/vcl/ui/TBrushedControl.h"

// Static text. AutoSize (on by default) makes the control as large as its
// caption in its font (on one line unless WordWrap). "&" marks the next
// character as an accelerator ("&&" is a plain "&"). OnClick runs on a
// click.
class TLabel : public TBrushedControl {
  VCL_DECLARE_CLASS(TLabel)
 public:
  explicit TLabel(TComponent* AOwner);
  ~TLabel() override;

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  void WndProc(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void TextChanged() override;
  void FontChanged() override;

 private:
  void AdjustSize();
  void Recreate();
  TAlignment FAlignment = taLeftJustify;
  bool FAutoSize = true;
  bool FWordWrap = false;
};
