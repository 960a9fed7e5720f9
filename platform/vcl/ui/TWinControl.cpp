/*
 * Ties a control to a system window and routes that window's messages. Handle() makes the window
 * on demand through CreateHandle, CreateWnd, CreateParams and CreateWindowHandle, parent before
 * children; until then the fields hold bounds, caption and state. VclWindowProc finds the control
 * in WindowMap and calls WndProc, which hands messages to helpers and passes what they leave
 * unanswered to DefaultHandler. Children without a window get their mouse input and painting from
 * the parent, with FMouseCapture and FMouseControl remembering which child is concerned. A drag,
 * kept in the shared gDrag, takes mouse input before them.
 */
#include "platform/vcl/ui/TWinControl.h"

#include "platform/vcl/core/TypInfo.h"
#include "platform/vcl/ui/ControlDrag.h"
#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TGraphicControl.h"
#include "platform/vcl/ui/TScreen.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

VCL_DEFINE_CLASS_PROPS(TWinControl, TControl, &TWinControl::DescribeProps)

using namespace vcl_detail;

namespace {

// Windows of this library and their controls. One UI thread: no lock.
std::unordered_map<HWND, TWinControl*>& WindowMap() {
  // Built on first use, so a control made during static initialization would still find it ready.
  static std::unordered_map<HWND, TWinControl*> map;
  return map;
}

// The control whose window CreateWindowEx is making: its first messages
// arrive before CreateWindowEx returns the handle.
TWinControl* gCreating = nullptr;

// The wheel stays out: its position is in screen coordinates, while MouseWindowMessage reads
// client ones.
bool IsMouseMessage(UINT Msg) {
  return Msg >= WM_MOUSEFIRST && Msg <= WM_MBUTTONDBLCLK &&
         Msg != WM_MOUSEWHEEL;
}

}  // namespace

// Null for a window that is not in the map, such as one made outside this library.
TWinControl* FindControl(HWND Handle) {
  auto it = WindowMap().find(Handle);
  return it == WindowMap().end() ? nullptr : it->second;
}

LRESULT CALLBACK VclWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  TWinControl* control = FindControl(hwnd);
  // The first message for an unknown window claims gCreating and clears it at once. Otherwise a
  // second window, made by a handler while the first is still being created, would be bound to the
  // same control.
  if (!control && gCreating) {
    control = gCreating;
    gCreating = nullptr;
    control->FHandle = hwnd;
    WindowMap()[hwnd] = control;
  }
  if (!control) return DefWindowProcA(hwnd, msg, wp, lp);
  TMessage m{msg, wp, lp, 0};
  // An exception must not unwind through the system's dispatch code, so it stops here and the
  // result set so far is returned.
  try {
    control->WndProc(m);
  } catch (...) {
    if (Application) Application->HandleException(control);
  }
  // The last message a window gets. The system may reuse the handle value, so the entry must not
  // stay behind.
  if (msg == WM_NCDESTROY) {
    WindowMap().erase(hwnd);
    control->FHandle = nullptr;
  }
  return m.Result;
}

// Declares the properties without publishing them: FindProp does not find them on this class, and
// a derived class publishes by name those it wants, as DescribeTabControl does.
void TWinControl::DescribeProps(TMetaClass& C) {
  using T = TWinControl;
  C.DeclareProp(
      MakeProp<T>("Ctl3D", tkEnumeration, "Boolean", &T::Ctl3D, &T::SetCtl3D));
  C.DeclareProp(MakeEnumProp<T>(
      "ImeMode", tkEnumeration, "TImeMode",
      {"imDisable", "imClose", "imOpen", "imDontCare", "imSAlpha", "imAlpha",
       "imHira", "imSKata", "imKata", "imChinese", "imSHanguel", "imHanguel"},
      &T::ImeMode, &T::SetImeMode));
  C.DeclareProp(MakeProp<T>("ImeName", tkLString, "TImeName", &T::ImeName,
                            &T::SetImeName));
  C.DeclareProp(MakeProp<T>("ParentCtl3D", tkEnumeration, "Boolean",
                            &T::ParentCtl3D, &T::SetParentCtl3D));
  C.DeclareProp(MakeProp<T>("TabOrder", tkInteger, "TTabOrder", &T::TabOrder,
                            &T::SetTabOrder));
  C.DeclareProp(MakeProp<T>("TabStop", tkEnumeration, "Boolean", &T::TabStop,
                            &T::SetTabStop));
  C.DeclareProp(MakeEventProp<T>("OnEnter", "TNotifyEvent", &T::OnEnter));
  C.DeclareProp(MakeEventProp<T>("OnExit", "TNotifyEvent", &T::OnExit));
  C.DeclareProp(MakeEventProp<T>("OnKeyDown", "TKeyEvent", &T::OnKeyDown));
  C.DeclareProp(
      MakeEventProp<T>("OnKeyPress", "TKeyPressEvent", &T::OnKeyPress));
  C.DeclareProp(MakeEventProp<T>("OnKeyUp", "TKeyEvent", &T::OnKeyUp));
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  FAligning = true;  // no layout for a window going away
  FMouseCapture = nullptr;
  FMouseControl = nullptr;
  // Children that outlive us (owned elsewhere) lose their parent.
  while (!FControls.empty()) RemoveControl(FControls.back());
  // Overrides of derived classes no longer run at this point. A class that needs them during
  // destruction calls DestroyHandle in its own destructor, and this call then finds no handle and
  // returns.
  DestroyHandle();
}

// Starts from blank Params, so an override must call this first and add its changes afterwards.
void TWinControl::CreateParams(TCreateParams& Params) {
  Params = TCreateParams{};
  Params.Caption = FCaption;
  Params.Style = WS_CHILD | WS_CLIPSIBLINGS;
  if (FVisible) Params.Style |= WS_VISIBLE;
  if (!FEnabled) Params.Style |= WS_DISABLED;
  Params.X = FLeft;
  Params.Y = FTop;
  Params.Width = FWidth;
  Params.Height = FHeight;
  // Handle() creates the parent's window if it has none yet.
  if (FParent) Params.WndParent = FParent->Handle();
  Params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  Params.WindowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  Params.WindowClass.hInstance = GetModuleHandleA(nullptr);
  Params.WinClassName = ClassName();
}

// Bases our window class on a system one: the class data, with the extra window bytes its
// procedure relies on, is copied, and that procedure is kept for DefaultHandler to call. The
// redraw and double-click bits then come from the system class alone, while other style bits
// already set are added to it. An unknown class name leaves Params as they were.
void TWinControl::CreateSubClass(TCreateParams& Params, const char* ClassName) {
  WNDCLASSA system{};
  if (!GetClassInfoA(nullptr, ClassName, &system)) return;
  Params.DefWndProc = system.lpfnWndProc;
  DWORD keep =
      Params.WindowClass.style & ~(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS);
  Params.WindowClass = system;
  Params.WindowClass.style |= keep;
  Params.WindowClass.hInstance = GetModuleHandleA(nullptr);
}

void TWinControl::CreateWnd() {
  TCreateParams params;
  CreateParams(params);
  // A child whose parent has no window is skipped without an error, so callers check the handle
  // afterwards. A child style with no parent at all goes on, and CreateWindowEx refuses it.
  if (!(params.Style & WS_CHILD) || params.WndParent || !FParent) {
    WNDCLASSA existing{};
    HINSTANCE inst = GetModuleHandleA(nullptr);
    // Registered once for each class name. Later controls of that name share the registration, so
    // a different WindowClass set for one of them has no effect.
    if (!GetClassInfoA(inst, params.WinClassName.c_str(), &existing)) {
      WNDCLASSA wc = params.WindowClass;
      wc.lpfnWndProc = VclWindowProc;
      wc.hInstance = inst;
      wc.lpszClassName = params.WinClassName.c_str();
      if (!RegisterClassA(&wc))
        throw EOutOfResources("Error creating window class");
    }
    // Set before the window is made, because DefaultHandler already needs it for the messages sent
    // during creation.
    FDefWndProc = params.DefWndProc;
    CreateWindowHandle(params);
  }
}

void TWinControl::CreateWindowHandle(const TCreateParams& Params) {
  gCreating = this;
  HWND hwnd = CreateWindowExA(
      Params.ExStyle, Params.WinClassName.c_str(), Params.Caption.c_str(),
      Params.Style, Params.X, Params.Y, Params.Width, Params.Height,
      Params.WndParent, nullptr, GetModuleHandleA(nullptr), nullptr);
  // Cleared also when creation failed before any message came, or the next unknown window would be
  // taken for this control.
  gCreating = nullptr;
  if (!hwnd) throw EOutOfResources("Error creating window");
  if (!FHandle) {
    FHandle = hwnd;
    WindowMap()[hwnd] = this;
  }
}

// The parent comes first because a child window needs its handle, and creating the parent creates
// its windowed children too, perhaps this one. Its own children follow last for the same reason.
void TWinControl::CreateHandle() {
  if (FHandle) return;
  if (FParent) FParent->HandleNeeded();
  if (FHandle) return;  // the parent created ours with its own
  CreateWnd();
  if (!FHandle) return;
  SendMessageA(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(FFont.Handle()),
               0);
  // The window may have got other bounds than it was asked for, so the fields take the real ones.
  UpdateBounds();
  for (TControl* child : FControls) {
    if (auto* w = dynamic_cast<TWinControl*>(child)) w->CreateHandle();
  }
}

HWND TWinControl::Handle() {
  if (!FHandle) CreateHandle();
  return FHandle;
}

void TWinControl::DestroyHandle() {
  if (!FHandle) return;
  for (TControl* child : FControls) {
    if (auto* w = dynamic_cast<TWinControl*>(child)) w->DestroyHandle();
  }
  // Kept in a local: WM_NCDESTROY arrives inside DestroyWindow and clears FHandle, and the entry
  // still has to be erased by its value.
  HWND hwnd = FHandle;
  DestroyWindow(hwnd);
  WindowMap().erase(hwnd);
  FHandle = nullptr;
}

// AControl must already be out of any other parent's list, since nothing here removes it.
// Inserting null or a control that is already a child does nothing.
void TWinControl::InsertControl(TControl* AControl) {
  if (!AControl || AControl->FParent == this) return;
  FControls.push_back(AControl);
  AControl->FParent = this;
  ControlListChange(AControl, true);
  if (HandleAllocated()) {
    if (auto* w = dynamic_cast<TWinControl*>(AControl)) w->CreateHandle();
    AControl->Invalidate();
  }
  if (AControl->FAlign != alNone) Realign();
}

void TWinControl::RemoveControl(TControl* AControl) {
  auto it = std::find(FControls.begin(), FControls.end(), AControl);
  if (it == FControls.end()) return;
  AControl->Invalidate();
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) w->DestroyHandle();
  FControls.erase(it);
  AControl->FParent = nullptr;
  // Both are plain pointers to children and would dangle if the removed control were then deleted.
  if (FMouseCapture == AControl) FMouseCapture = nullptr;
  if (FMouseControl == AControl) FMouseControl = nullptr;
  ControlListChange(AControl, false);
  if (AControl->FAlign != alNone) Realign();
}

void TWinControl::Realign() {
  AlignControls();
}

// Docks children against the edges of what is left of the client area. In 200 x 100, an alTop
// child 20 high gets the full width, an alLeft child 50 wide then gets height 80, and alClient
// gets 150 x 80 at (50, 20). FAligning stops a nested call made while children are being moved.
void TWinControl::AlignControls() {
  if (FAligning) return;
  FAligning = true;
  TRect r = ClientRect();
  AdjustClientRect(r);
  // One pass for each alignment, so the kind decides before the child order does. Within a pass,
  // earlier children lie nearer the edge; several alClient children get the same rectangle.
  for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl* c : FControls) {
      if (c->FAlign != pass || !c->FVisible) continue;
      switch (pass) {
        case alTop:
          c->SetBounds(r.Left, r.Top, r.Width(), c->FHeight);
          r.Top += c->FHeight;
          break;
        case alBottom:
          r.Bottom -= c->FHeight;
          c->SetBounds(r.Left, r.Bottom, r.Width(), c->FHeight);
          break;
        case alLeft:
          c->SetBounds(r.Left, r.Top, c->FWidth, r.Height());
          r.Left += c->FWidth;
          break;
        case alRight:
          r.Right -= c->FWidth;
          c->SetBounds(r.Right, r.Top, c->FWidth, r.Height());
          break;
        default:
          // Docked children can need more than the client area has, which leaves a negative size.
          c->SetBounds(r.Left, r.Top, std::max(0, r.Width()),
                       std::max(0, r.Height()));
          break;
      }
    }
  }
  FAligning = false;
}

void TWinControl::SetFocus() {
  if (HWND h = Handle()) ::SetFocus(h);
}

// Tests HandleAllocated rather than calling Handle(), so that asking does not create a window.
bool TWinControl::Focused() {
  return HandleAllocated() && GetFocus() == FHandle;
}

// Key is passed by reference: a handler may change it, or set it to 0 to swallow the key.
void TWinControl::KeyDown(WORD& Key, TShiftState Shift) {
  if (OnKeyDown.Assigned()) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(WORD& Key, TShiftState Shift) {
  if (OnKeyUp.Assigned()) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char& Key) {
  if (OnKeyPress.Assigned()) OnKeyPress(this, Key);
}

namespace {

// Asks children depth first and stops at the first non-zero answer. A hidden or disabled child is
// skipped with everything inside it. After a success the list is not touched again, since the
// click may have changed it.
bool BroadcastDialogKey(TWinControl* Parent, WORD Key) {
  for (int i = 0; i < Parent->ControlCount(); ++i) {
    TControl* c = Parent->Controls(i);
    if (!c->Visible() || !c->Enabled()) continue;
    if (c->Perform(CM_DIALOGKEY, Key, 0)) return true;
    if (auto* w = dynamic_cast<TWinControl*>(c))
      if (BroadcastDialogKey(w, Key)) return true;
  }
  return false;
}

}  // namespace

// Starts from the topmost parent, so a button anywhere on the form can answer, not just one beside
// this control.
bool TWinControl::DialogKey(WORD Key) {
  TWinControl* root = this;
  while (root->Parent()) root = root->Parent();
  return BroadcastDialogKey(root, Key);
}

void TWinControl::SetMouseControl(TControl* Control) {
  if (Control == FMouseControl) return;
  TControl* old = FMouseControl;
  // Stored before the two notifications, so a handler that causes another mouse message finds the
  // new state.
  FMouseControl = Control;
  if (old) old->Perform(CM_MOUSELEAVE, 0, 0);
  if (Control) Control->Perform(CM_MOUSEENTER, 0, 0);
}

void TWinControl::MouseWindowMessage(TMessage& Message) {
  UINT msg = Message.Msg;
  TPoint p(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
  // While this window holds the capture for a drag, no mouse message reaches a control. Positions
  // are turned into screen coordinates because the drag may leave this window.
  if (gDrag.Source && gDrag.Capture == FHandle) {
    POINT s = ToPOINT(p);
    ::ClientToScreen(FHandle, &s);
    TPoint sp(s);
    gLastMousePos = sp;
    if (msg == WM_MOUSEMOVE) {
      // Small movements still count as a click: with a threshold of 5, moving 5 pixels starts
      // nothing and 6 starts the drag.
      if (!gDrag.Started &&
          (std::abs(sp.X - gDrag.StartPos.X) > gDrag.Threshold ||
           std::abs(sp.Y - gDrag.StartPos.Y) > gDrag.Threshold))
        StartDrag();
      if (gDrag.Started) DragTo(sp);
    } else if (msg == WM_LBUTTONUP) {
      // Releasing the left button ends the drag with true; pressing the right one ends it with
      // false, as losing the capture does.
      gDrag.Pos = sp;
      DragDone(true);
    } else if (msg == WM_RBUTTONDOWN) {
      DragDone(false);
    }
    Message.Result = 0;
    return;
  }
  // A child that took the press keeps the mouse until release, wherever the pointer goes.
  // Otherwise only a child without a window is a target, since windowed children receive their own
  // messages.
  TControl* target = FMouseCapture;
  if (!target) {
    TControl* c = ControlAtPos(p);
    if (c && !dynamic_cast<TWinControl*>(c)) target = c;
  }
  if (msg == WM_MOUSEMOVE) {
    // A tracking request ends with the WM_MOUSELEAVE it yields, so MouseLeft clears the flag and
    // the next move asks again.
    if (!FTrackingLeave) {
      TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, FHandle, 0};
      FTrackingLeave = TrackMouseEvent(&t) != FALSE;
    }
    TControl* over = FMouseCapture;
    if (!over) over = target;
    // A child holding the capture still gets leave and enter notices as the pointer crosses its
    // edge.
    if (over && !over->ClientRect().Contains(
                    TPoint(p.X - over->Left(), p.Y - over->Top())))
      over = nullptr;
    SetMouseControl(over);
  }
  bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN ||
              msg == WM_MBUTTONDOWN || msg == WM_LBUTTONDBLCLK;
  bool up = msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_MBUTTONUP;
  if (target) {
    if (down && !FMouseCapture) {
      // Capturing the window makes the release arrive here even if the pointer is outside by then.
      FMouseCapture = target;
      SetCapture(FHandle);
    }
    target->MouseMessage(msg, Message.WParam, p.X - target->Left(),
                         p.Y - target->Top());
    // On a release, WParam names the buttons still down. If left and right are pressed and left is
    // released, MK_RBUTTON keeps the capture until the right one is up too.
    if (up && FMouseCapture == target &&
        !(Message.WParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) {
      FMouseCapture = nullptr;
      if (GetCapture() == FHandle) ReleaseCapture();
    }
    Message.Result = 0;
    return;
  }
  // The control's own handling comes first, then the window procedure, where a system control acts
  // on the click.
  MouseMessage(msg, Message.WParam, p.X, p.Y);
  DefaultHandler(Message);
}

TControl* TWinControl::ControlAtPos(const TPoint& P, bool AllowDisabled) {
  // Backwards, because PaintControls draws forwards: where children overlap, the last one is on
  // top and gets the mouse.
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = *it;
    if (c->Visible() && (AllowDisabled || c->Enabled()) &&
        c->BoundsRect().Contains(P))
      return c;
  }
  return nullptr;
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  // The resulting position message makes UpdateBounds replace these fields with what the window
  // really got.
  if (FHandle) MoveWindow(FHandle, ALeft, ATop, AWidth, AHeight, TRUE);
}

TRect TWinControl::ClientRect() {
  if (!HandleAllocated()) return TControl::ClientRect();
  RECT r;
  GetClientRect(FHandle, &r);
  return TRect(r);
}

// Keeps the frame as it is: a control 300 wide with a client width of 284, asked for 200, becomes
// 300 - 284 + 200 = 216 wide.
void TWinControl::SetClientSize(int AWidth, int AHeight) {
  TRect client = ClientRect();
  SetBounds(FLeft, FTop, FWidth - client.Width() + AWidth,
            FHeight - client.Height() + AHeight);
}

void TWinControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  if (FHandle) ShowWindow(FHandle, Value ? SW_SHOW : SW_HIDE);
}

void TWinControl::SetEnabled(bool Value) {
  FEnabled = Value;
  if (FHandle) EnableWindow(FHandle, Value);
}

void TWinControl::Invalidate() {
  if (FHandle) InvalidateRect(FHandle, nullptr, TRUE);
}

void TWinControl::Update() {
  if (FHandle) UpdateWindow(FHandle);
}

void TWinControl::TextChanged() {
  if (FHandle) SetWindowTextA(FHandle, FCaption.c_str());
}

void TWinControl::FontChanged() {
  if (FHandle)
    SendMessageA(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(FFont.Handle()),
                 TRUE);
}

void TWinControl::UpdateBounds() {
  if (!FHandle) return;
  RECT r;
  GetWindowRect(FHandle, &r);
  HWND parent = GetParent(FHandle);
  // For a top-level window GetParent returns the owner, and its position must stay in screen
  // coordinates, hence the style test.
  if (parent && (GetWindowLongA(FHandle, GWL_STYLE) & WS_CHILD)) {
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  }
  FLeft = r.left;
  FTop = r.top;
  FWidth = r.right - r.left;
  FHeight = r.bottom - r.top;
}

void TWinControl::PaintControls(HDC DC) {
  for (TControl* c : FControls) {
    auto* g = dynamic_cast<TGraphicControl*>(c);
    if (!g || !g->Visible()) continue;
    // The origin is moved so that each child draws from (0, 0), and the clip keeps it inside its
    // bounds. Restoring the saved state undoes both before the next child.
    int saved = SaveDC(DC);
    SetViewportOrgEx(DC, g->Left(), g->Top(), nullptr);
    IntersectClipRect(DC, 0, 0, g->Width(), g->Height());
    g->PaintTo(DC);
    RestoreDC(DC, saved);
  }
}

void TWinControl::PaintHandler(TMessage& Message) {
  PAINTSTRUCT ps;
  // BeginPaint also marks the area as painted; without it the system would go on sending WM_PAINT.
  HDC dc = BeginPaint(FHandle, &ps);
  PaintWindow(dc);
  PaintControls(dc);
  EndPaint(FHandle, &ps);
  Message.Result = 0;
}

void TWinControl::DefaultHandler(TMessage& Message) {
  if (!FHandle) return;
  Message.Result = FDefWndProc
                       ? CallWindowProcA(FDefWndProc, FHandle, Message.Msg,
                                         Message.WParam, Message.LParam)
                       : DefWindowProcA(FHandle, Message.Msg, Message.WParam,
                                        Message.LParam);
}

// A helper returns true when it has set the result itself; false sends the message on to
// DefaultHandler, possibly with a changed WParam.
void TWinControl::WndProc(TMessage& Message) {
  if (IsMouseMessage(Message.Msg)) {
    MouseWindowMessage(Message);
    return;
  }
  bool answered = false;
  switch (Message.Msg) {
    case WM_PAINT:
    case WM_ERASEBKGND:
    case WM_PRINTCLIENT:
      answered = PaintMessage(Message);
      break;
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
      // LParam is 0 for menu commands and the window's own scroll bars, so no child is found and
      // default handling follows.
      answered =
          ReflectToChild(Message, reinterpret_cast<HWND>(Message.LParam), true);
      break;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam);
      answered = ReflectToChild(Message, item ? item->hwndItem : nullptr, true);
      break;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      // Here a zero answer means the child offers no brush, so the default colours are used.
      answered = ReflectToChild(Message, reinterpret_cast<HWND>(Message.LParam),
                                false);
      break;
    case WM_WINDOWPOSCHANGED:
    case WM_SIZE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The window moves or takes the focus first; the control then reads
      // its new bounds back and tells its handlers.
      DefaultHandler(Message);
      WindowChanged(Message.Msg);
      return;
    case WM_MOUSELEAVE:
      MouseLeft();
      break;
    case WM_CAPTURECHANGED:
      CaptureChanged(reinterpret_cast<HWND>(Message.LParam));
      break;
    case WM_SETCURSOR:
      answered = CursorMessage(Message);
      break;
    case WM_CONTEXTMENU:
      answered = ContextMenuMessage(Message);
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      answered = KeyDownMessage(Message);
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      answered = KeyUpMessage(Message);
      break;
    case WM_CHAR:
      answered = CharMessage(Message);
      break;
    // The library's own message numbers mean nothing to the window procedure. Result stays 0,
    // which ReflectToChild reads as no brush and BroadcastDialogKey as a key not taken.
    case CN_COMMAND:
    case CN_HSCROLL:
    case CN_VSCROLL:
    case CN_CTLCOLORSTATIC:
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORBTN:
    case CN_CTLCOLORLISTBOX:
    case CM_DIALOGKEY:
      return;
    default:
      break;
  }
  if (!answered) DefaultHandler(Message);
}

void TWinControl::FillBackground(HDC DC) {
  RECT r;
  GetClientRect(FHandle, &r);
  HBRUSH brush = CreateSolidBrush(ColorToRGB(FColor));
  ::FillRect(DC, &r, brush);
  // The brush is made anew on each call and would leak a system object each time if kept.
  DeleteObject(brush);
}

bool TWinControl::PaintMessage(TMessage& Message) {
  if (FDefWndProc) return false;  // system controls paint themselves
  switch (Message.Msg) {
    case WM_PAINT:
      PaintHandler(Message);
      return true;
    case WM_ERASEBKGND:
      FillBackground(reinterpret_cast<HDC>(Message.WParam));
      // Non-zero tells the system that the background needs no further erasing.
      Message.Result = 1;
      return true;
    default: {
      // For WM_PRINTCLIENT the sender supplies the device context, so BeginPaint has no place
      // here.
      HDC dc = reinterpret_cast<HDC>(Message.WParam);
      FillBackground(dc);
      PaintWindow(dc);
      PaintControls(dc);
      return true;
    }
  }
}

bool TWinControl::ReflectToChild(TMessage& Message, HWND Child,
                                 bool AnswerZero) {
  // Notifications reach the parent's window, but the control they concern should handle them. The
  // message goes back to it under a shifted number, so it cannot be mistaken for one from a child
  // of its own.
  TWinControl* child = Child ? FindControl(Child) : nullptr;
  if (!child) return false;
  TMessage reflected{CN_BASE + Message.Msg, Message.WParam, Message.LParam, 0};
  child->WndProc(reflected);
  if (!reflected.Result && !AnswerZero) return false;
  Message.Result = reflected.Result;
  return true;
}

void TWinControl::WindowChanged(UINT Msg) {
  switch (Msg) {
    case WM_WINDOWPOSCHANGED:
      UpdateBounds();
      return;
    case WM_SIZE:
      // In this order a Resize handler sees the new bounds and children that are already laid out.
      UpdateBounds();
      AlignControls();
      Resize();
      return;
    case WM_SETFOCUS:
      if (OnEnter.Assigned()) OnEnter(this);
      return;
    default:
      if (OnExit.Assigned()) OnExit(this);
      return;
  }
}

void TWinControl::MouseLeft() {
  FTrackingLeave = false;
  // The child under the pointer is told first, then the control itself.
  SetMouseControl(nullptr);
  Perform(CM_MOUSELEAVE, 0, 0);
}

// However the capture was lost, the child that held it must let go. A drag captured by this window
// also ends with false, unless gEndingDrag is set.
void TWinControl::CaptureChanged(HWND NewCapture) {
  FMouseCapture = nullptr;
  if (!gEndingDrag && gDrag.Source && gDrag.Capture == FHandle &&
      NewCapture != FHandle)
    DragDone(false);
}

bool TWinControl::CursorMessage(TMessage& Message) {
  if (gDrag.Source && gDrag.Started) {
    ShowDragCursor();
    Message.Result = 1;
    return true;
  }
  // The low word is the hit-test code; outside the client area the system keeps its own cursors,
  // such as the sizing arrows on a border.
  if (LOWORD(Message.LParam) != HTCLIENT || !Screen) return false;
  POINT s;
  GetCursorPos(&s);
  TPoint p = ScreenToClient(TPoint(s));
  TControl* c = ControlAtPos(p);
  // A child without a window lends its cursor; over anything else this control's own applies, and
  // crDefault leaves the choice to default handling.
  if (!c || dynamic_cast<TWinControl*>(c)) c = this;
  if (c->Cursor() == crDefault) return false;
  ::SetCursor(Screen->Cursors(c->Cursor()));
  Message.Result = 1;
  return true;
}

bool TWinControl::ContextMenuMessage(TMessage& Message) {
  // From the keyboard (-1, -1): at the control's top-left corner.
  TPoint at(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
  if (at.X == -1 && at.Y == -1) at = ClientToScreen(TPoint(0, 0));
  // Left unanswered, the message goes to default handling, which passes it to the parent window,
  // so the parent's menu can open instead.
  if (!DoPopup(at)) return false;
  Message.Result = 0;
  return true;
}

// The handlers see the key first and may replace it or cancel it with 0. Tab, Enter and Escape
// then act as dialog keys unless WantKey claims them; combinations with Alt arrive as
// WM_SYSKEYDOWN and stop before that.
bool TWinControl::KeyDownMessage(TMessage& Message) {
  WORD key = LOWORD(Message.WParam);
  FDropDialogChar = false;
  KeyDown(key, KeyboardShift());
  if (key == 0) {
    Message.Result = 0;
    return true;
  }
  Message.WParam = key;
  if (Message.Msg != WM_KEYDOWN) return false;
  if (key == VK_TAB && !WantKey(key) &&
      (GetWindowLongA(FHandle, GWL_STYLE) & WS_TABSTOP)) {
    TShiftState shift = KeyboardShift();
    if (!shift.Contains(ssCtrl) && !shift.Contains(ssAlt)) {
      TWinControl* root = this;
      while (root->Parent()) root = root->Parent();
      HWND next =
          GetNextDlgTabItem(root->Handle(), FHandle, shift.Contains(ssShift));
      // The key's WM_CHAR is still on its way to this window and must not reach OnKeyPress. Tab is
      // used up even if there is no other control to go to.
      FDropDialogChar = true;
      if (next && next != FHandle) ::SetFocus(next);
      Message.Result = 0;
      return true;
    }
  }
  if ((key == VK_RETURN || key == VK_ESCAPE) && !WantKey(key)) {
    // Set before the call, because a button's handler may run a message loop in which the WM_CHAR
    // arrives. After a true answer no member may be touched, here or in WndProc.
    FDropDialogChar = true;
    // A button that took the key may have freed this control.
    if (DialogKey(key)) {
      Message.Result = 0;
      return true;
    }
    // No button wanted the key, so its character goes to KeyPress as usual.
    FDropDialogChar = false;
  }
  return false;
}

bool TWinControl::KeyUpMessage(TMessage& Message) {
  WORD key = LOWORD(Message.WParam);
  KeyUp(key, KeyboardShift());
  if (key == 0) {
    Message.Result = 0;
    return true;
  }
  Message.WParam = key;
  return false;
}

bool TWinControl::CharMessage(TMessage& Message) {
  char key = static_cast<char>(Message.WParam);
  // Checking the character as well keeps a leftover flag from swallowing an ordinary letter. The
  // flag serves for one character only.
  bool drop = FDropDialogChar && (key == '\r' || key == '\x1b' || key == '\t');
  FDropDialogChar = false;
  if (!drop) KeyPress(key);
  if (drop || key == 0) {
    Message.Result = 0;
    return true;
  }
  // Through unsigned char, since a signed 0xE9 would be extended to a huge WParam instead of
  // staying 233.
  Message.WParam = static_cast<unsigned char>(key);
  return false;
}
