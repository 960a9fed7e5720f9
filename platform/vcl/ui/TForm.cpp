/*
 * Runs the life of a top-level window: its frame, showing, modal loop, painting, closing and
 * release. The border, icon and form style fields are the one source for the window's style bits,
 * read both when the window is created and when a setter changes a live one. WM_CLOSE leads to
 * Close, which asks OnClose and then hides the form, ends the application or arranges its release.
 * Freeing goes through a posted message, so code still running in the form can return first.
 * ShowModal and Close work together through the modal flag, the modal result and the deferred
 * release flag.
 */
#include "platform/vcl/ui/TForm.h"

#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TReader.h"
#include "platform/vcl/core/TypInfo.h"
#include "platform/vcl/ui/TApplication.h"

VCL_DEFINE_CLASS_PROPS(TCustomForm, TWinControl, &TCustomForm::DescribeProps)

void TCustomForm::DescribeProps(TMetaClass& C) {
  C.AddProp(MakeEventProp<TCustomForm>("OnCreate", "TNotifyEvent",
                                       &TCustomForm::OnCreate));
  C.AddProp(MakeEventProp<TCustomForm>("OnClose", "TCloseEvent",
                                       &TCustomForm::OnClose));
}
namespace {

// These properties are registered for TForm alone; TCustomForm registers just OnCreate and
// OnClose. Enumeration names are listed in the order of their enumerators, so a new border icon or
// form style must go in the same place in both.
void DescribeForm(TMetaClass& C) {
  using T = TCustomForm;
  C.AddProp(
      MakeEnumProp<T>("BorderIcons", tkSet, "TBorderIcons",
                      {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"},
                      &T::BorderIcons, &T::SetBorderIcons));
  C.AddProp(MakeEnumProp<T>("BorderStyle", tkEnumeration, "TFormBorderStyle",
                            {"bsNone", "bsSingle", "bsSizeable", "bsDialog",
                             "bsToolWindow", "bsSizeToolWin"},
                            &T::BorderStyle, &T::SetBorderStyle));
  C.AddProp(MakeProp<T>("ClientHeight", tkInteger, "Integer", &T::ClientHeight,
                        &T::SetClientHeight));
  C.AddProp(MakeProp<T>("ClientWidth", tkInteger, "Integer", &T::ClientWidth,
                        &T::SetClientWidth));
  C.AddProp(
      MakeEnumProp<T>("FormStyle", tkEnumeration, "TFormStyle",
                      {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"},
                      &T::FormStyle, &T::SetFormStyle));
  C.AddProp(MakeProp<T>("OldCreateOrder", tkEnumeration, "Boolean",
                        &T::OldCreateOrder, &T::OldCreateOrder));
  C.AddProp(MakeProp<T>("PixelsPerInch", tkInteger, "Integer",
                        &T::PixelsPerInch, &T::PixelsPerInch));
  C.Publish({"Color", "Ctl3D", "Font", "ParentFont", "PopupMenu", "ShowHint",
             "OnDblClick", "OnDragDrop", "OnDragOver", "OnKeyDown",
             "OnKeyPress", "OnKeyUp", "OnMouseDown", "OnMouseMove",
             "OnMouseUp"});
  C.AddProp(MakeEventProp<T>("OnPaint", "TNotifyEvent", &T::OnPaint));
  C.Publish({"OnResize"});
}

}  // namespace

VCL_DEFINE_CLASS_PROPS(TForm, TCustomForm, &DescribeForm)

int TCustomForm::ClientWidth() {
  return TWinControl::ClientWidth();
}

int TCustomForm::ClientHeight() {
  return TWinControl::ClientHeight();
}

// Keeps the current client height; SetClientHeight does the same for the width.
void TCustomForm::SetClientWidth(int Value) {
  SetClientSize(Value, ClientHeight());
}

void TCustomForm::SetClientHeight(int Value) {
  SetClientSize(ClientWidth(), Value);
}

// True means the property was dealt with. The integer has to be read even though it is dropped, so
// that the reader moves on to what follows it.
bool TCustomForm::ReadDefinedProperty(const String& Name, TReader& Reader) {
  // The designer's text height for scaling; forms here are not scaled.
  if (SameText(Name, "TextHeight")) {
    Reader.ReadInteger();
    return true;
  }
  return TWinControl::ReadDefinedProperty(Name, Reader);
}

TCustomForm::TCustomForm(TComponent* AOwner)
    : TWinControl(AOwner), FCanvas(std::make_unique<TControlCanvas>(this)) {
  FVisible = false;
  FColor = clBtnFace;
  FLeft = 100;
  FTop = 100;
  FWidth = 320;
  FHeight = 240;
}

// The window goes first, while the canvas that PaintWindow draws on still exists.
TCustomForm::~TCustomForm() {
  DestroyHandle();
  FCanvas.reset();
}

// The context belongs to the caller and is good for this paint only. The canvas therefore lets go
// of any handle it held, borrows this one for Paint, and is detached again afterwards.
void TCustomForm::PaintWindow(HDC DC) {
  FCanvas->FreeHandle();
  FCanvas->SetHandle(DC);
  Paint();
  FCanvas->SetHandle(nullptr);
}

void TCustomForm::Paint() {
  if (OnPaint.Assigned()) OnPaint(this);
}

namespace {

// CreateParams and ApplyFrame both use this, so a new window and a changed one get the same bits.
// For example, bsDialog with biSystemMenu, biMinimize and biHelp gives a popup with caption and
// system menu, no minimise box, and the help button.
void FrameStyles(TFormBorderStyle Border, TBorderIcons Icons, TFormStyle Form,
                 DWORD& Style, DWORD& ExStyle) {
  Style = WS_CLIPCHILDREN;
  ExStyle = 0;
  switch (Border) {
    case bsNone:
      Style |= WS_POPUP;
      break;
    case bsSingle:
      Style |= WS_CAPTION | WS_BORDER;
      break;
    case bsSizeable:
      Style |= WS_CAPTION | WS_THICKFRAME;
      break;
    case bsDialog:
      Style |= WS_POPUP | WS_CAPTION;
      ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
      break;
    case bsToolWindow:
      Style |= WS_CAPTION;
      ExStyle |= WS_EX_TOOLWINDOW;
      break;
    case bsSizeToolWin:
      Style |= WS_CAPTION | WS_THICKFRAME;
      ExStyle |= WS_EX_TOOLWINDOW;
      break;
  }
  // Caption buttons need WS_SYSMENU, so without biSystemMenu the other icons have no effect.
  // Windows does not combine the help button with a minimise or maximise box, which is why it is
  // tested last, against the bits already set.
  const bool boxes = Border == bsSingle || Border == bsSizeable;
  if (Border != bsNone && Icons.Contains(biSystemMenu)) {
    Style |= WS_SYSMENU;
    if (boxes && Icons.Contains(biMinimize)) Style |= WS_MINIMIZEBOX;
    if (boxes && Icons.Contains(biMaximize)) Style |= WS_MAXIMIZEBOX;
    if (Icons.Contains(biHelp) && !(Style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)))
      ExStyle |= WS_EX_CONTEXTHELP;
  }
  if (Form == fsStayOnTop) ExStyle |= WS_EX_TOPMOST;
}

}  // namespace

// Style and ExStyle replace what the base class put there, and the null parent makes the form a
// top-level window.
void TCustomForm::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  DWORD style = 0, exStyle = 0;
  FrameStyles(FBorderStyle, FBorderIcons, FFormStyle, style, exStyle);
  Params.Style = style;
  Params.ExStyle = exStyle;
  Params.WndParent = nullptr;
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  ApplyFrame();
}

void TCustomForm::SetBorderIcons(TBorderIcons Value) {
  if (Value == FBorderIcons) return;
  FBorderIcons = Value;
  ApplyFrame();
}

void TCustomForm::SetFormStyle(TFormStyle Value) {
  if (Value == FFormStyle) return;
  FFormStyle = Value;
  ApplyFrame();
}

void TCustomForm::ApplyFrame() {
  // Without a window the stored fields are enough: CreateParams reads them when one is made.
  if (!HandleAllocated()) return;
  HWND hwnd = Handle();
  DWORD style = 0, exStyle = 0;
  FrameStyles(FBorderStyle, FBorderIcons, FFormStyle, style, exStyle);
  // These bits are the window's current state, not its frame. Writing the new style without them
  // would, for instance, mark a visible window as hidden.
  const DWORD kept = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)) &
                     (WS_VISIBLE | WS_DISABLED | WS_MINIMIZE | WS_MAXIMIZE);
  SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(style | kept));
  SetWindowLongA(hwnd, GWL_EXSTYLE, static_cast<LONG>(exStyle));
  // Windows keeps using the old frame until SWP_FRAMECHANGED makes it recompute it. Topmost order
  // is likewise changed by SetWindowPos, not by writing the style bit.
  SetWindowPos(hwnd, FFormStyle == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST,
               0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TCustomForm::Show() {
  FVisible = true;
  ShowWindow(Handle(), SW_SHOWNORMAL);
  // Paints at once instead of waiting for the message loop to reach WM_PAINT.
  UpdateWindow(Handle());
}

void TCustomForm::Hide() {
  FVisible = false;
  if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
}

// The handler changes the action by reference. caNone returns before anything is touched, so a
// modal loop keeps running and the main form does not end the application.
void TCustomForm::Close() {
  TCloseAction action = caHide;
  if (OnClose.Assigned()) OnClose(this, action);
  if (action == caNone) return;
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
  }
  // A result that is already set is kept: 6 stays 6, while 0 becomes 2. Either way the loop in
  // ShowModal sees a nonzero value and stops.
  if (FModal && FModalResult == 0) FModalResult = 2;  // mrCancel
  Hide();
  if (action == caFree) {
    // Inside ShowModal the loop still uses the form: free it afterwards.
    if (FModal)
      FReleaseAfterModal = true;
    else
      Release();
  }
}

// The result is cleared first, since one left from an earlier run would end the loop at once.
int TCustomForm::ShowModal() {
  FModalResult = 0;
  FModal = true;
  FReleaseAfterModal = false;
  Show();
  while (FModalResult == 0 && Visible() && Application &&
         !Application->Terminated()) {
    Application->ProcessMessages();
    // Tested again before waiting: the messages just handled may have closed the form, and
    // WaitMessage would then block until some unrelated message arrived.
    if (FModalResult != 0 || !Visible()) break;
    WaitMessage();
  }
  FModal = false;
  // Covers a loop that ended without a result, as when the form was hidden directly or the
  // application terminated.
  const int result = FModalResult != 0 ? FModalResult : 2;
  Hide();
  if (FReleaseAfterModal) Release();
  return result;
}

// Posting lets a form be released from its own event handlers, as the object lives until the queue
// reaches the message.
void TCustomForm::Release() {
  PostMessageA(Handle(), CM_RELEASE, 0, 0);
}

void TCustomForm::WndProc(TMessage& Message) {
  // Not passed on, because the default handling of WM_CLOSE destroys the window and caNone could
  // then not keep the form open.
  if (Message.Msg == WM_CLOSE) {
    Close();
    Message.Result = 0;
    return;
  }
  if (Message.Msg == CM_RELEASE) {
    Free(this);  // nothing of the form is touched after this
    return;
  }
  TWinControl::WndProc(Message);
}
