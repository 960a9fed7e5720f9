// TBarBase: the base of the ready-made tool bars of the editor control. A
// bar is a TLVOfficeBar (it docks, floats and keeps its place like any
// other) bound to at most one TLintrova through CadControl; while bound it
// is in the editor's bar list and refreshes its buttons in Syncronize,
// which the editor calls after every change of its state.
//
// The bar does not own its editor. It asks the editor for a free
// notification, so an editor that goes away first (on this form or on
// another) leaves CadControl nil; a bar destroyed first unregisters from
// its editor. The owner must be a form (EInvalidOperation otherwise, as
// for every TLVOfficeBar).
#pragma once

#include "lintrova/control/Lintrova.h"
#include "lintrova/ui/LVMSBar.h"
#include "platform/vcl/ui/TSpeedButton.h"

class TBarBase : public TLVOfficeBar, public TLVEditorClient {
  VCL_DECLARE_CLASS(TBarBase)
 public:
  explicit TBarBase(TComponent* AOwner) : TLVOfficeBar(AOwner) {}
  ~TBarBase() override;

  TLintrova* CadControl() const { return FCadControl; }
  // Non-nil: leaves a previous, other editor, binds Value, registers with
  // it once, then Syncronize. Nil: unregisters and unbinds.
  virtual void SetControl(TLintrova* Value);
  // Reads the editor's state into the bar; empty here.
  void Syncronize() override {}

  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Published: CadControl.
  static void DescribeProps(TMetaClass& Class);

 protected:
  // A speed button owned by the bar with its hint shown, Tag and OnClick
  // set and the glyph of resource Prefix + Number, made a child of the bar
  // when Placed. A missing glyph raises EResNotFound unless GlyphOptional,
  // which leaves the button without one.
  TSpeedButton* MakeButton(const char* Prefix, int Number, const String& Hint,
                           int Tag, bool Placed, const TNotifyEvent& OnClick,
                           bool GlyphOptional = false);

 private:
  void Unbind();
  TLintrova* FCadControl = nullptr;
};

// Flat of every button of a bar's button array; nil entries (buttons a
// bar does not make) are skipped.
template <class Buttons>
void SetButtonsFlat(Buttons& B, bool Value) {
  for (TSpeedButton* b : B)
    if (b) b->SetFlat(Value);
}
