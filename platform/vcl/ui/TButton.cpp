/*
 * Wraps a system push button and publishes its properties. WndProc turns three inputs into a
 * Click: the window's click notification, Enter pressed on the button, and a dialog key matching
 * Default or Cancel. Click stores the modal result in the form before the inherited click runs.
 */
#include "platform/vcl/ui/TButton.h"

#include "platform/vcl/core/TypInfo.h"
#include "platform/vcl/ui/TForm.h"

VCL_DEFINE_CLASS_PROPS(TButton, TWinControl, &TButton::DescribeProps)

void TButton::DescribeProps(TMetaClass& C) {
  C.AddProp(MakeProp<TButton>("ModalResult", tkInteger, "TModalResult",
                              &TButton::ModalResult, &TButton::SetModalResult));
  C.AddProp(MakeProp<TButton>("Default", tkEnumeration, "Boolean",
                              &TButton::Default, &TButton::SetDefault));
  C.AddProp(MakeProp<TButton>("Cancel", tkEnumeration, "Boolean",
                              &TButton::Cancel, &TButton::SetCancel));
  C.Publish({"DragCursor",     "DragMode",    "Font",        "ParentFont",
             "ParentShowHint", "PopupMenu",   "ShowHint",    "TabOrder",
             "TabStop",        "OnDragDrop",  "OnDragOver",  "OnEndDrag",
             "OnEnter",        "OnExit",      "OnKeyDown",   "OnKeyPress",
             "OnKeyUp",        "OnMouseDown", "OnMouseMove", "OnMouseUp",
             "OnStartDrag"});
}

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
  FWidth = 75;
  FHeight = 25;
  FColor = clBtnFace;
}

void TButton::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, "BUTTON");
  // FDefault is read here, so a Default set before the window exists still shows once it is
  // created.
  Params.Style |= WS_TABSTOP | (FDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
}

void TButton::SetDefault(bool Value) {
  FDefault = Value;
  if (HandleAllocated())
    SendMessageA(Handle(), BM_SETSTYLE,
                 Value ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::Click() {
  if (FModalResult != mrNone) {
    TCustomForm* form = nullptr;
    // The walk does not stop at the first form: each one found replaces the last, so with a form
    // nested in another the outer one gets the result.
    for (TWinControl* p = Parent(); p; p = p->Parent())
      if (auto* f = dynamic_cast<TCustomForm*>(p)) form = f;
    if (form) form->SetModalResult(FModalResult);
  }
  TWinControl::Click();
}

void TButton::WndProc(TMessage& Message) {
  if (Message.Msg == CN_COMMAND) {
    if (HIWORD(Message.WParam) == BN_CLICKED) Click();
    return;
  }
  if (Message.Msg == WM_KEYDOWN && Message.WParam == VK_RETURN) {
    // The inherited key handling finishes before the click starts.
    TWinControl::WndProc(Message);
    Click();
    return;
  }
  if (Message.Msg == CM_DIALOGKEY) {
    // A Result of 1 reports the key as used. For other keys Result is left as it came, so the
    // search for a taker can go on.
    if ((FDefault && Message.WParam == VK_RETURN) ||
        (FCancel && Message.WParam == VK_ESCAPE)) {
      Message.Result = 1;
      Click();
    }
    return;
  }
  TWinControl::WndProc(Message);
}
