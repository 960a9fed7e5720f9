/*
 * Implements the behaviour shared by windowed controls and by controls drawn on their parent's
 * window: geometry, property registration, mouse dispatch, the start of a drag, coordinate mapping
 * and repainting. A mouse message enters through MouseMessage, which records the screen position
 * and turns the message into a virtual call such as MouseDown, and that call fires the matching
 * event. BeginDrag fills the shared gDrag record from that recorded position, so it has to be
 * recorded first. Parent links change through the parent's InsertControl and RemoveControl, and
 * setters that affect layout ask the parent to realign.
 */
#include "platform/vcl/ui/TControl.h"

#include "platform/vcl/core/TypInfo.h"
#include "platform/vcl/ui/ControlDrag.h"
#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TMenus.h"
#include "platform/vcl/ui/TWinControl.h"

VCL_DEFINE_CLASS_PROPS(TControl, TComponent, &TControl::DescribeProps)

using namespace vcl_detail;

namespace {

// Buttons, Shift and Ctrl come from the message's own flags; Alt has no such flag, so it is read
// from the keyboard state. MK_SHIFT | MK_LBUTTON gives ssShift and ssLeft.
TShiftState KeysToShift(WPARAM Keys) {
  TShiftState s;
  if (Keys & MK_SHIFT) s.Include(ssShift);
  if (Keys & MK_CONTROL) s.Include(ssCtrl);
  if (Keys & MK_LBUTTON) s.Include(ssLeft);
  if (Keys & MK_RBUTTON) s.Include(ssRight);
  if (Keys & MK_MBUTTON) s.Include(ssMiddle);
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  return s;
}

}  // namespace

// "Save|Save the file" gives "Save"; a hint that starts with the bar gives an empty string.
String GetShortHint(const String& Hint) {
  size_t bar = Hint.find('|');
  return bar == String::npos ? Hint : Hint.substr(0, bar);
}

TShiftState KeyboardShift() {
  TShiftState s;
  // GetKeyState sets the high bit of its signed result while a key is down, so negative means
  // held; the toggle bit alone leaves it positive.
  if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  return s;
}

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  FFont.OnChanged = [this] { FontChanged(); };
}

TControl::~TControl() {
  // Cleared first so that nothing later in the teardown can call FontChanged on a half-destroyed
  // control.
  FFont.OnChanged = nullptr;
  // gDrag may hold this control as its Source, so the drag code is told before the pointer goes
  // stale.
  ForgetDragControl(this);
  if (Application) Application->ControlDestroyed(this);
  // The descendant parts are gone by now: virtual calls on this control reach TControl's versions,
  // and a dynamic_cast to TWinControl gives null.
  if (FParent) FParent->RemoveControl(this);
}

void TControl::DescribeProps(TMetaClass& C) {
  C.AddProp(MakeProp<TControl>("Left", tkInteger, "Integer", &TControl::Left,
                               &TControl::SetLeft));
  C.AddProp(MakeProp<TControl>("Top", tkInteger, "Integer", &TControl::Top,
                               &TControl::SetTop));
  C.AddProp(MakeProp<TControl>("Width", tkInteger, "Integer", &TControl::Width,
                               &TControl::SetWidth));
  C.AddProp(MakeProp<TControl>("Height", tkInteger, "Integer",
                               &TControl::Height, &TControl::SetHeight));
  C.AddProp(MakeProp<TControl>("Caption", tkLString, "TCaption",
                               &TControl::Caption, &TControl::SetCaption));
  C.AddProp(MakeProp<TControl>("Hint", tkLString, "String", &TControl::Hint,
                               &TControl::SetHint));
  C.AddProp(MakeProp<TControl>("Visible", tkEnumeration, "Boolean",
                               &TControl::Visible, &TControl::SetVisible));
  C.AddProp(MakeProp<TControl>("Enabled", tkEnumeration, "Boolean",
                               &TControl::Enabled, &TControl::SetEnabled));
  C.AddProp(
      MakeEventProp<TControl>("OnClick", "TNotifyEvent", &TControl::OnClick));
  using T = TControl;
  // The names stand in the order of TAlign's values, alNone at 0 to alClient at 5; keep the two in
  // step.
  C.DeclareProp(MakeEnumProp<T>(
      "Align", tkEnumeration, "TAlign",
      {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"},
      &T::Align, &T::SetAlign));
  C.DeclareProp(
      MakeProp<T>("Color", tkInteger, "TColor", &T::Color, &T::SetColor));
  C.AddProp(
      MakeProp<T>("Cursor", tkInteger, "TCursor", &T::Cursor, &T::SetCursor));
  C.DeclareProp(MakeProp<T>("DragCursor", tkInteger, "TCursor", &T::DragCursor,
                            &T::SetDragCursor));
  C.DeclareProp(MakeEnumProp<T>("DragMode", tkEnumeration, "TDragMode",
                                {"dmManual", "dmAutomatic"}, &T::DragMode,
                                &T::SetDragMode));
  // Has no setter: the control keeps its one FFont, and callers change that object through the
  // pointer.
  C.DeclareProp(MakeProp<T>("Font", tkClass, "TFont", &T::Font));
  C.DeclareProp(MakeProp<T>("ParentColor", tkEnumeration, "Boolean",
                            &T::ParentColor, &T::SetParentColor));
  C.DeclareProp(MakeProp<T>("ParentFont", tkEnumeration, "Boolean",
                            &T::ParentFont, &T::SetParentFont));
  C.DeclareProp(MakeProp<T>("ParentShowHint", tkEnumeration, "Boolean",
                            &T::ParentShowHint, &T::SetParentShowHint));
  C.DeclareProp(MakeProp<T>("PopupMenu", tkClass, "TPopupMenu", &T::PopupMenu,
                            &T::SetPopupMenu));
  C.DeclareProp(MakeProp<T>("ShowHint", tkEnumeration, "Boolean", &T::ShowHint,
                            &T::SetShowHint));
  C.DeclareProp(MakeEventProp<T>("OnDblClick", "TNotifyEvent", &T::OnDblClick));
  C.DeclareProp(
      MakeEventProp<T>("OnDragDrop", "TDragDropEvent", &T::OnDragDrop));
  C.DeclareProp(
      MakeEventProp<T>("OnDragOver", "TDragOverEvent", &T::OnDragOver));
  C.DeclareProp(MakeEventProp<T>("OnEndDrag", "TEndDragEvent", &T::OnEndDrag));
  C.DeclareProp(
      MakeEventProp<T>("OnMouseDown", "TMouseEvent", &T::OnMouseDown));
  C.DeclareProp(
      MakeEventProp<T>("OnMouseMove", "TMouseMoveEvent", &T::OnMouseMove));
  C.DeclareProp(MakeEventProp<T>("OnMouseUp", "TMouseEvent", &T::OnMouseUp));
  C.DeclareProp(MakeEventProp<T>("OnResize", "TNotifyEvent", &T::OnResize));
  C.DeclareProp(
      MakeEventProp<T>("OnStartDrag", "TStartDragEvent", &T::OnStartDrag));
}

void TControl::SetParentComponent(TComponent* Value) {
  // Null or a component that is not a windowed control is ignored, so this cannot detach a
  // control; SetParent(nullptr) does that.
  if (auto* parent = dynamic_cast<TWinControl*>(Value)) SetParent(parent);
}

TComponent* TControl::GetParentComponent() const {
  return FParent;
}

// Leaves the old parent before entering the new one, so the control is not listed by both. FParent
// is not assigned here; that is left to the two parent calls.
void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  if (FParent) FParent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // The whole parent is invalidated, not just this control's rectangle, because both the area left
  // and the area entered need repainting. Unchanged bounds cause no repaint.
  if (FParent && (ALeft != FLeft || ATop != FTop || AWidth != FWidth ||
                  AHeight != FHeight)) {
    FParent->Invalidate();
  }
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
}

TRect TControl::ClientRect() {
  return TRect(0, 0, FWidth, FHeight);
}

// Client and outer size are the same here, as ClientRect spans the full width and height; a
// control with a frame has to override both.
void TControl::SetClientSize(int AWidth, int AHeight) {
  SetBounds(FLeft, FTop, AWidth, AHeight);
}

void TControl::SetCaption(const String& Value) {
  if (Value == FCaption) return;
  // Stored before the call so that a TextChanged override reads the new caption.
  FCaption = Value;
  TextChanged();
}

// The question climbs the parents until one has ParentShowHint off or has no parent; that
// control's own flag decides. A button following a panel set to True reports True even if its own
// FShowHint is False.
bool TControl::ShowHint() const {
  if (FParentShowHint && FParent) return FParent->ShowHint();
  return FShowHint;
}

void TControl::SetShowHint(bool Value) {
  FShowHint = Value;
  FParentShowHint = false;
}

void TControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  Invalidate();
  // Only an aligned control takes room that its siblings could fill, so alNone needs no new
  // layout.
  if (FParent && FAlign != alNone) FParent->Realign();
}

void TControl::SetAlign(TAlign Value) {
  if (Value == FAlign) return;
  FAlign = Value;
  // Needed for a change to alNone too, since the remaining aligned children can then take the
  // freed room.
  if (FParent) FParent->Realign();
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown.Assigned()) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove.Assigned()) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp.Assigned()) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::DblClick() {
  if (OnDblClick.Assigned()) OnDblClick(this);
}

void TControl::Resize() {
  if (OnResize.Assigned()) OnResize(this);
}

void TControl::MouseMessage(UINT Msg, WPARAM Keys, int X, int Y) {
  TShiftState shift = KeysToShift(Keys);
  // Recorded before the dispatch, since BeginDrag takes its start point from here, whether called
  // below or from a mouse handler.
  gLastMousePos = ClientToScreen(TPoint(X, Y));
  switch (Msg) {
    case WM_MOUSEMOVE:
      MouseMove(shift, X, Y);
      return;
    case WM_LBUTTONDOWN:
      // The press goes to the drag instead of MouseDown and leaves FClicking unset. False makes
      // the drag wait for the mouse to move.
      if (FDragMode == dmAutomatic) {
        BeginDrag(false);
        return;
      }
      FClicking = true;
      MouseDown(mbLeft, shift, X, Y);
      return;
    case WM_LBUTTONDBLCLK:
      // Lets a MouseDown handler tell the second press from the first. FClicking stays unset, so
      // the release after a double click raises no further Click here.
      shift.Include(ssDouble);
      DblClick();
      MouseDown(mbLeft, shift, X, Y);
      return;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      MouseDown(mbRight, shift, X, Y);
      return;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      MouseDown(mbMiddle, shift, X, Y);
      return;
    case WM_LBUTTONUP: {
      // Decided and cleared before MouseUp, whose handler may run a message loop and bring in new
      // mouse messages. On a control 80 wide, a press inside released at X = 85 is no click.
      bool click = FClicking && ClientRect().Contains(TPoint(X, Y));
      FClicking = false;
      MouseUp(mbLeft, shift, X, Y);
      // Windows of the system classes report their own clicks.
      if (click && !dynamic_cast<TWinControl*>(this)) Click();
      return;
    }
    case WM_RBUTTONUP:
      MouseUp(mbRight, shift, X, Y);
      // A window gets WM_CONTEXTMENU for this.
      if (!dynamic_cast<TWinControl*>(this))
        DoPopup(ClientToScreen(TPoint(X, Y)));
      return;
    case WM_MBUTTONUP:
      MouseUp(mbMiddle, shift, X, Y);
      return;
    default:
      return;
  }
}

void TControl::BeginDrag(bool Immediate, int Threshold) {
  // gDrag is shared by all controls, so a second drag cannot start while Source is set.
  if (gDrag.Source) return;
  TWinControl* window = dynamic_cast<TWinControl*>(this);
  // A control without a window of its own captures the mouse through its parent's. With no window
  // at all, gDrag is left untouched.
  if (!window) window = FParent;
  if (!window || !window->Handle()) return;
  gDrag.Source = this;
  gDrag.Capture = window->Handle();
  gDrag.StartPos = gLastMousePos;
  gDrag.Pos = gLastMousePos;
  // A negative threshold means the default of 5; 0 is kept as 0.
  gDrag.Threshold = Threshold < 0 ? 5 : Threshold;
  SetCapture(gDrag.Capture);
  if (Immediate) StartDrag();
}

void TControl::EndDrag(bool Drop) {
  if (gDrag.Source == this) DragDone(Drop);
}

// True from BeginDrag on, so also while the drag still waits for the mouse to pass the threshold.
bool TControl::Dragging() const {
  return gDrag.Source == this;
}

void TControl::DragOver(TObject* Source, int X, int Y, TDragState State,
                        bool& Accept) {
  // Set before the handler runs, so a handler that leaves Accept alone accepts the drag.
  Accept = OnDragOver.Assigned();
  if (Accept) OnDragOver(this, Source, X, Y, State, Accept);
}

void TControl::DragDrop(TObject* Source, int X, int Y) {
  if (OnDragDrop.Assigned()) OnDragDrop(this, Source, X, Y);
}

void TControl::DoStartDrag(TObject*& DragObject) {
  if (OnStartDrag.Assigned()) OnStartDrag(this, DragObject);
}

void TControl::DoEndDrag(TObject* Target, int X, int Y) {
  if (OnEndDrag.Assigned()) OnEndDrag(this, Target, X, Y);
}

void TControl::SetEnabled(bool Value) {
  FEnabled = Value;
}

void TControl::SetParentColor(bool Value) {
  if (Value == FParentColor) return;
  FParentColor = Value;
  Invalidate();
}

void TControl::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Invalidate();
}

// Sums the positions up the chain of parents until an override ends it. With a parent origin of
// (0, 0), a control at Left 10, Top 20 gives (10, 20).
TPoint TControl::ClientOrigin() {
  TPoint p = FParent ? FParent->ClientOrigin() : TPoint(0, 0);
  return TPoint(p.X + FLeft, p.Y + FTop);
}

// A control without a window first shifts the point into its parent's window: (3, 4) in a label
// whose origin is (10, 20) becomes (13, 24), which Windows then maps to the screen. Without a
// window handle that last step is skipped.
TPoint TControl::ClientToScreen(const TPoint& P) {
  TWinControl* window = dynamic_cast<TWinControl*>(this);
  TPoint offset(0, 0);
  if (!window) {
    offset = ClientOrigin();
    window = FParent;
  }
  POINT pt{P.X + offset.X, P.Y + offset.Y};
  if (window && window->Handle()) ::ClientToScreen(window->Handle(), &pt);
  return TPoint(pt);
}

// Undoes ClientToScreen in reverse order: the window's mapping first, then the offset, so (13, 24)
// in the window becomes (3, 4) in the label.
TPoint TControl::ScreenToClient(const TPoint& P) {
  TWinControl* window = dynamic_cast<TWinControl*>(this);
  TPoint offset(0, 0);
  if (!window) {
    offset = ClientOrigin();
    window = FParent;
  }
  POINT pt = ToPOINT(P);
  if (window && window->Handle()) ::ScreenToClient(window->Handle(), &pt);
  return TPoint(pt.x - offset.X, pt.y - offset.Y);
}

void TControl::Invalidate() {
  // Without a parent window nothing is on screen to repaint. BoundsRect is already in the parent's
  // client coordinates, as InvalidateRect expects.
  if (FParent && FParent->HandleAllocated()) {
    RECT r = ToRECT(BoundsRect());
    InvalidateRect(FParent->Handle(), &r, TRUE);
  }
}

// Moves the free notification from the old menu to the new one; without it FPopupMenu would dangle
// once the menu is freed.
void TControl::SetPopupMenu(TPopupMenu* Value) {
  if (Value == FPopupMenu) return;
  if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
  FPopupMenu = Value;
  if (Value) Value->FreeNotification(this);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

bool TControl::DoPopup(const TPoint& Screen) {
  if (!FPopupMenu || !FPopupMenu->AutoPopup()) return false;
  // Set before Popup, so that menu handlers can already ask which control the menu was opened for.
  FPopupMenu->SetPopupComponent(this);
  FPopupMenu->Popup(Screen.X, Screen.Y);
  return true;
}

void TControl::Click() {
  if (OnClick.Assigned()) OnClick(this);
}

void TControl::WndProc(TMessage& Message) {}

// Calls WndProc directly, without the message queue. Result starts at 0, so a message that nobody
// handles answers 0.
LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage m{Msg, WParam, LParam, 0};
  WndProc(m);
  return m.Result;
}
