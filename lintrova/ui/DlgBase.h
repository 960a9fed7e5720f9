// TDlgBase: the base of the dialog components. A dialog component sits on
// the host form beside a TLintrova editor, owns a small tool-window form
// and keeps it in step with the editor: bound through SetControl, it is in
// the editor's dialog list and refreshes in Syncronize; the form reports
// the user's actions back as commands that the component performs on the
// editor.
//
// The component does not own its editor. It asks the editor for a free
// notification, so an editor that goes away first leaves CadControl nil;
// a component destroyed first unregisters from its editor.
#pragma once

#include "lintrova/control/Lintrova.h"
#include "platform/vcl/core/TComponent.h"

class TDlgBase : public TComponent, public TLVEditorClient {
  VCL_DECLARE_CLASS(TDlgBase)
 public:
  explicit TDlgBase(TComponent* AOwner) : TComponent(AOwner) {}
  ~TDlgBase() override;

  // Declared for the concrete dialogs to publish as CadControl.
  TLintrova* CadControl() const { return FCadControl; }
  // Unregisters from the editor bound before (when another), registers
  // with Control once, binds it, then Syncronize. Nil unbinds.
  virtual void SetControl(TLintrova* Control);

  void Syncronize() override {}
  virtual void Show() {}

  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  // Every form of a kind reports to the component of that kind constructed
  // last, through its unit's OnCommand; a component going away clears it
  // when it still names that component, so no form calls a freed one.
  template <class E>
  static void ReleaseCommand(E& OnCommand, const void* Receiver) {
    if (OnCommand.Assigned() && OnCommand.Method().Data == Receiver)
      OnCommand = nullptr;
  }

 private:
  TLintrova* FCadControl = nullptr;
};

// The property table of a dialog component that publishes CadControl and
// nothing of its own.
void PublishCadControl(TMetaClass& Class);
