// Controls: TControl (position, caption, hint, colour, font) and what its
// descendants share: messages, alignment, mouse, key and drag types.
// Windowed controls are TWinControl (TWinControl.h), controls drawn on
// their parent's window TGraphicControl (TGraphicControl.h), windows with
// a canvas and a Paint method TCustomControl (TCustomControl.h).
//
// Ownership: a control is owned by its Owner (TComponent rules); its Parent
// only lists it for layout and painting. Destroying a control takes it out
// of its parent and destroys its window.
#pragma once

#include "platform/vcl/core/TComponent.h"
#include "platform/vcl/core/TEvent.h"
#include "platform/vcl/core/TSet.h"
#include "platform/vcl/ui/TCanvas.h"
#include "platform/vcl/ui/TPenBrush.h"
#include "platform/vcl/ui/Types.h"

class TWinControl;
class TControl;
class TPopupMenu;

struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

// Notifications a parent reflects back to the child control that sent them.
constexpr UINT CN_BASE = 0xBC00;
constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
constexpr UINT CN_DRAWITEM = CN_BASE + WM_DRAWITEM;
constexpr UINT CN_HSCROLL = CN_BASE + WM_HSCROLL;
constexpr UINT CN_VSCROLL = CN_BASE + WM_VSCROLL;
constexpr UINT CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC;
constexpr UINT CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT;
constexpr UINT CN_CTLCOLORBTN = CN_BASE + WM_CTLCOLORBTN;
constexpr UINT CN_CTLCOLORLISTBOX = CN_BASE + WM_CTLCOLORLISTBOX;
// The library's own messages: a window sends them to the child control the
// mouse entered or left (also when the mouse leaves the window itself).
constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
// Sent by a control that got Enter or Escape it does not use itself to
// every control of its form (WParam: the key); a default or cancel button
// clicks and answers 1, which ends the search.
constexpr UINT CM_DIALOGKEY = CM_BASE + 21;

// Children with an alignment fill the parent's client area in the order
// top, bottom, left, right, client; within one alignment in the order they
// were inserted (the first alTop child is topmost, the first alRight child
// rightmost).
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftStateItem {
  ssShift,
  ssAlt,
  ssCtrl,
  ssLeft,
  ssRight,
  ssMiddle,
  ssDouble
};
using TShiftState = TSet<TShiftStateItem>;
enum TDragMode { dmManual, dmAutomatic };
// The input method's state for a windowed control (kept for the form file;
// this library opens no input method itself).
enum TImeMode {
  imDisable,
  imClose,
  imOpen,
  imDontCare,
  imSAlpha,
  imAlpha,
  imHira,
  imSKata,
  imKata,
  imChinese,
  imSHanguel,
  imHanguel
};
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
// Borders of forms; controls with a border (edits, list boxes) use the
// first two.
enum TFormBorderStyle {
  bsNone,
  bsSingle,
  bsSizeable,
  bsDialog,
  bsToolWindow,
  bsSizeToolWin
};
using TBorderStyle = TFormBorderStyle;

// What a modal form's ShowModal and a message dialog return; a button with a
// ModalResult sets its form's. The first eight are the Win32 IDOK... values.
using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = IDOK;
constexpr TModalResult mrCancel = IDCANCEL;
constexpr TModalResult mrAbort = IDABORT;
constexpr TModalResult mrRetry = IDRETRY;
constexpr TModalResult mrIgnore = IDIGNORE;
constexpr TModalResult mrYes = IDYES;
constexpr TModalResult mrNo = IDNO;
constexpr TModalResult mrAll = mrNo + 1;
constexpr TModalResult mrNoToAll = mrAll + 1;
constexpr TModalResult mrYesToAll = mrNoToAll + 1;

// Key events of windowed controls. Key is the virtual key (OnKeyDown,
// OnKeyUp) or the character (OnKeyPress, TKeyPressEvent of the core layer);
// a handler that sets it to 0 discards the key, one that changes it makes
// the control see the new key.
using TKeyEvent = TEvent<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
// The modifier keys held now (GetKeyState).
TShiftState KeyboardShift();

// Cursors: 0 and the negative numbers are the library's built-in shapes;
// positive numbers are cursors an application registers with Screen.
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crNoDrop = -12;
constexpr TCursor crDrag = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;

using TMouseEvent = TEvent<void(TObject* Sender, TMouseButton Button,
                                TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent =
    TEvent<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
// TDragState and the drag events (TDragOverEvent, TDragDropEvent,
// TEndDragEvent, TStartDragEvent) are the core layer's, shared with the
// script adapters: what a drag carries is any object a start-drag handler
// hands out (it stays the handler's to free), else the source control itself
// is the drag's source.

struct TCreateParams {
  String Caption;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = nullptr;
  WNDCLASSA WindowClass{};
  String WinClassName;
  WNDPROC DefWndProc = nullptr;  // the superclassed window procedure, if any
};

// The text of a hint before "|" (the whole hint when it has none).
String GetShortHint(const String& Hint);

class TControl : public TComponent {
  VCL_DECLARE_CLASS(TControl)
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
  void SetBoundsRect(const TRect& R) {
    SetBounds(R.Left, R.Top, R.Width(), R.Height());
  }
  virtual TRect ClientRect();
  int ClientWidth() { return ClientRect().Width(); }
  int ClientHeight() { return ClientRect().Height(); }
  virtual void SetClientSize(int AWidth, int AHeight);

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& Value);
  const String& Hint() const { return FHint; }
  void SetHint(const String& Value) { FHint = Value; }
  // ShowHint follows the parent's while ParentShowHint is set; setting it
  // clears ParentShowHint.
  bool ShowHint() const;
  void SetShowHint(bool Value);
  bool ParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool Value) { FParentShowHint = Value; }
  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool Value);
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TFont* Font() { return &FFont; }
  // Whether the control takes its parent's colour and font. Kept for the
  // form file; controls that paint on their parent's colour (labels, check
  // boxes) act on ParentColor.
  bool ParentColor() const { return FParentColor; }
  virtual void SetParentColor(bool Value);
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value) { FParentFont = Value; }

  TPoint ClientToScreen(const TPoint& P);
  TPoint ScreenToClient(const TPoint& P);
  virtual void Invalidate();

  virtual void Click();
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnResize;

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Value);
  // Shown (when its AutoPopup is set) on a right click on the control, or
  // on a windowed control's context menu key, with the control as its
  // PopupComponent. The menu is not owned; the control forgets it when it
  // is freed (Notification: descendants that override it call TControl's).
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* Value);
  void Notification(TComponent* AComponent, TOperation Operation) override;
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value) { FCursor = Value; }

  // Dragging. With DragMode dmAutomatic a left press starts a drag once the
  // mouse has moved 5 pixels. During a drag the mouse is captured; every
  // move asks the control under the mouse (DragOver: Accept starts True
  // when it has an OnDragOver handler, else False); releasing the left
  // button drops on the last control that accepted (DragDrop) and ends the
  // drag (DoEndDrag with that control, or null); the right button or a lost
  // capture cancels. Coordinates are the client coordinates of the control
  // called. A control destroyed during a drag leaves it (the drag ends when
  // it is the source).
  TDragMode DragMode() const { return FDragMode; }
  void SetDragMode(TDragMode Value) { FDragMode = Value; }
  TCursor DragCursor() const { return FDragCursor; }
  void SetDragCursor(TCursor Value) { FDragCursor = Value; }
  void BeginDrag(bool Immediate, int Threshold = 5);
  void EndDrag(bool Drop);
  bool Dragging() const;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TEndDragEvent OnEndDrag;
  TStartDragEvent OnStartDrag;
  virtual void DragOver(TObject* Source, int X, int Y, TDragState State,
                        bool& Accept);
  virtual void DragDrop(TObject* Source, int X, int Y);
  virtual void DoStartDrag(TObject*& DragObject);
  virtual void DoEndDrag(TObject* Target, int X, int Y);

  // A mouse message for this control, X and Y in its client coordinates
  // (a window passes its graphic children theirs).
  void MouseMessage(UINT Msg, WPARAM Keys, int X, int Y);

  // A control read from a form file is placed in the control it is nested
  // in.
  void SetParentComponent(TComponent* Value) override;
  TComponent* GetParentComponent() const override;

  // Published: Left, Top, Width, Height, Caption, Hint, Visible, Enabled,
  // OnClick, Cursor. Declared for descendants to publish
  // (TMetaClass::Publish): Align, Color, DragCursor, DragMode, Font,
  // ParentColor, ParentFont, ParentShowHint, PopupMenu, ShowHint and the
  // events OnDblClick, OnDragDrop, OnDragOver, OnEndDrag, OnMouseDown,
  // OnMouseMove, OnMouseUp, OnResize, OnStartDrag.
  static void DescribeProps(TMetaClass& Class);

  // Messages for this control; a TWinControl receives its window's,
  // others get what their parent passes on.
  virtual void WndProc(TMessage& Message);
  LRESULT Perform(UINT Msg, WPARAM WParam, LPARAM LParam);
  // The offset of this control's client area in the window it draws on.
  virtual TPoint ClientOrigin();

 protected:
  friend class TWinControl;
  virtual void TextChanged() {}
  virtual void FontChanged() {}
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void DblClick();
  virtual void Resize();

  TWinControl* FParent = nullptr;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  String FCaption;
  String FHint;
  bool FShowHint = false;
  bool FParentShowHint = true;
  bool FVisible = true;
  bool FEnabled = true;
  TColor FColor = clWindow;
  bool FParentColor = true;
  bool FParentFont = true;
  TFont FFont;
  TAlign FAlign = alNone;
  TCursor FCursor = crDefault;
  TDragMode FDragMode = dmManual;
  TCursor FDragCursor = crDrag;
  bool FClicking = false;  // a left press inside, waiting for its release
  TPopupMenu* FPopupMenu = nullptr;

  // Shows PopupMenu at the screen point; true when there was one to show.
  bool DoPopup(const TPoint& Screen);
};
