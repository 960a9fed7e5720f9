// A push button over the system "BUTTON" class; a click runs OnClick.
//
// A click first sets the ModalResult of the button's form (the top-most
// form among its parents) when the button's own ModalResult is not mrNone,
// then runs OnClick, which may change the form's result again. A Default
// button is clicked by Enter, a Cancel button by Escape, pressed in any
// control of its form that does not use the key itself; Enter on a focused
// button clicks that button.
#pragma once

#include "platform/vcl/ui/TWinControl.h"

class TButton : public TWinControl {
  VCL_DECLARE_CLASS(TButton)
 public:
  explicit TButton(TComponent* AOwner);
  void WndProc(TMessage& Message) override;
  void Click() override;

  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }
  bool Default() const { return FDefault; }
  void SetDefault(bool Value);
  bool Cancel() const { return FCancel; }
  void SetCancel(bool Value) { FCancel = Value; }
  // Published: ModalResult, Default, Cancel, and of the inherited ones
  // DragCursor, DragMode, Font, ParentFont, ParentShowHint, PopupMenu,
  // ShowHint, TabOrder, TabStop and the drag, focus, key and mouse events
  // (no OnDblClick).
  static void DescribeProps(TMetaClass& Class);

 protected:
  void CreateParams(TCreateParams& Params) override;
  bool WantKey(WORD Key) override { return Key == VK_RETURN; }

 private:
  TModalResult FModalResult = mrNone;
  bool FDefault = false;
  bool FCancel = false;
};
