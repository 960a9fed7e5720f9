#include "platform/vcl/ui/TControl.h"

#include "platform/vcl/ui/TApplication.h"

#include <algorithm>
#include <unordered_map>

VCL_DEFINE_CLASS(TControl, TComponent)
VCL_DEFINE_CLASS(TWinControl, TControl)
VCL_DEFINE_CLASS(TGraphicControl, TControl)
VCL_DEFINE_CLASS(TCustomControl, TWinControl)

namespace {

// Windows of this library and their controls. One UI thread: no lock.
std::unordered_map<HWND, TWinControl*>& WindowMap() {
  static std::unordered_map<HWND, TWinControl*> map;
  return map;
}

// The control whose window CreateWindowEx is making: its first messages
// arrive before CreateWindowEx returns the handle.
TWinControl* gCreating = nullptr;

std::vector<TControlCanvas*>& HeldCanvases() {
  static std::vector<TControlCanvas*> list;
  return list;
}

}  // namespace

String GetShortHint(const String& Hint) {
  size_t bar = Hint.find('|');
  return bar == String::npos ? Hint : Hint.substr(0, bar);
}

TWinControl* FindControl(HWND Handle) {
  auto it = WindowMap().find(Handle);
  return it == WindowMap().end() ? nullptr : it->second;
}

LRESULT CALLBACK VclWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  TWinControl* control = FindControl(hwnd);
  if (!control && gCreating) {
    control = gCreating;
    gCreating = nullptr;
    control->FHandle = hwnd;
    WindowMap()[hwnd] = control;
  }
  if (!control) return DefWindowProcA(hwnd, msg, wp, lp);
  TMessage m{msg, wp, lp, 0};
  try {
    control->WndProc(m);
  } catch (...) {
    if (Application) Application->HandleException(control);
  }
  if (msg == WM_NCDESTROY) {
    WindowMap().erase(hwnd);
    control->FHandle = nullptr;
  }
  return m.Result;
}

// ---- TControlCanvas ----

TControlCanvas::~TControlCanvas() {
  FreeHandle();
}

void TControlCanvas::CreateHandle() {
  TWinControl* window = dynamic_cast<TWinControl*>(FControl);
  if (!window) window = FControl->Parent();
  if (!window) return;
  HWND hwnd = window->Handle();
  if (!hwnd) return;
  HDC dc = GetDC(hwnd);
  if (!dc) return;
  FWindow = hwnd;
  if (window != FControl) {
    SetViewportOrgEx(dc, FControl->Left(), FControl->Top(), nullptr);
    IntersectClipRect(dc, 0, 0, FControl->Width(), FControl->Height());
  }
  SetHandle(dc);
  HeldCanvases().push_back(this);
}

void TControlCanvas::FreeHandle() {
  if (!FWindow) return;
  HDC dc = HandleAllocated() ? TCanvas::Handle() : nullptr;
  SetHandle(nullptr);
  if (dc) ReleaseDC(FWindow, dc);
  FWindow = nullptr;
  auto& held = HeldCanvases();
  held.erase(std::remove(held.begin(), held.end(), this), held.end());
}

void TControlCanvas::FreeDeviceContexts() {
  std::vector<TControlCanvas*> held = HeldCanvases();
  for (TControlCanvas* c : held) c->FreeHandle();
}

// ---- TControl ----

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  FFont.OnChanged = [this] { FontChanged(); };
}

TControl::~TControl() {
  FFont.OnChanged = nullptr;
  if (Application) Application->ControlDestroyed(this);
  if (FParent) FParent->RemoveControl(this);
}

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  if (FParent) FParent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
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

void TControl::SetClientSize(int AWidth, int AHeight) {
  SetBounds(FLeft, FTop, AWidth, AHeight);
}

void TControl::SetCaption(const String& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  TextChanged();
}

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
}

void TControl::SetEnabled(bool Value) {
  FEnabled = Value;
}

void TControl::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Invalidate();
}

TPoint TControl::ClientOrigin() {
  TPoint p = FParent ? FParent->ClientOrigin() : TPoint(0, 0);
  return TPoint(p.X + FLeft, p.Y + FTop);
}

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

TPoint TControl::ScreenToClient(const TPoint& P) {
  TWinControl* window = dynamic_cast<TWinControl*>(this);
  TPoint offset(0, 0);
  if (!window) {
    offset = ClientOrigin();
    window = FParent;
  }
  POINT pt = P.ToPOINT();
  if (window && window->Handle()) ::ScreenToClient(window->Handle(), &pt);
  return TPoint(pt.x - offset.X, pt.y - offset.Y);
}

void TControl::Invalidate() {
  if (FParent && FParent->HandleAllocated()) {
    RECT r = BoundsRect().ToRECT();
    InvalidateRect(FParent->Handle(), &r, TRUE);
  }
}

void TControl::Click() {
  if (OnClick.Assigned()) OnClick(this);
}

void TControl::WndProc(TMessage& Message) {}

LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage m{Msg, WParam, LParam, 0};
  WndProc(m);
  return m.Result;
}

// ---- TWinControl ----

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  // Children that outlive us (owned elsewhere) lose their parent.
  while (!FControls.empty()) RemoveControl(FControls.back());
  DestroyHandle();
}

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
  if (FParent) Params.WndParent = FParent->Handle();
  Params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  Params.WindowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  Params.WindowClass.hInstance = GetModuleHandleA(nullptr);
  Params.WinClassName = ClassName();
}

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
  if (!(params.Style & WS_CHILD) || params.WndParent || !FParent) {
    WNDCLASSA existing{};
    HINSTANCE inst = GetModuleHandleA(nullptr);
    if (!GetClassInfoA(inst, params.WinClassName.c_str(), &existing)) {
      WNDCLASSA wc = params.WindowClass;
      wc.lpfnWndProc = VclWindowProc;
      wc.hInstance = inst;
      wc.lpszClassName = params.WinClassName.c_str();
      if (!RegisterClassA(&wc))
        throw EOutOfResources("Error creating window class");
    }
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
  gCreating = nullptr;
  if (!hwnd) throw EOutOfResources("Error creating window");
  if (!FHandle) {
    FHandle = hwnd;
    WindowMap()[hwnd] = this;
  }
}

void TWinControl::CreateHandle() {
  if (FHandle) return;
  if (FParent) FParent->HandleNeeded();
  if (FHandle) return;  // the parent created ours with its own
  CreateWnd();
  if (!FHandle) return;
  SendMessageA(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(FFont.Handle()),
               0);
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
  HWND hwnd = FHandle;
  DestroyWindow(hwnd);
  WindowMap().erase(hwnd);
  FHandle = nullptr;
}

void TWinControl::InsertControl(TControl* AControl) {
  if (!AControl || AControl->FParent == this) return;
  FControls.push_back(AControl);
  AControl->FParent = this;
  ControlListChange(AControl, true);
  if (HandleAllocated()) {
    if (auto* w = dynamic_cast<TWinControl*>(AControl)) w->CreateHandle();
    AControl->Invalidate();
  }
}

void TWinControl::RemoveControl(TControl* AControl) {
  auto it = std::find(FControls.begin(), FControls.end(), AControl);
  if (it == FControls.end()) return;
  AControl->Invalidate();
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) w->DestroyHandle();
  FControls.erase(it);
  AControl->FParent = nullptr;
  ControlListChange(AControl, false);
}

TControl* TWinControl::ControlAtPos(const TPoint& P, bool AllowDisabled) {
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
  if (FHandle) MoveWindow(FHandle, ALeft, ATop, AWidth, AHeight, TRUE);
}

TRect TWinControl::ClientRect() {
  if (!HandleAllocated()) return TControl::ClientRect();
  RECT r;
  GetClientRect(FHandle, &r);
  return TRect(r);
}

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
    int saved = SaveDC(DC);
    SetViewportOrgEx(DC, g->Left(), g->Top(), nullptr);
    IntersectClipRect(DC, 0, 0, g->Width(), g->Height());
    g->PaintTo(DC);
    RestoreDC(DC, saved);
  }
}

void TWinControl::PaintHandler(TMessage& Message) {
  PAINTSTRUCT ps;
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

void TWinControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_PAINT:
      if (FDefWndProc) break;  // system controls paint themselves
      PaintHandler(Message);
      return;
    case WM_ERASEBKGND:
      if (FDefWndProc) break;
      {
        RECT r;
        GetClientRect(FHandle, &r);
        HBRUSH brush = CreateSolidBrush(ColorToRGB(FColor));
        ::FillRect(reinterpret_cast<HDC>(Message.WParam), &r, brush);
        DeleteObject(brush);
        Message.Result = 1;
      }
      return;
    case WM_COMMAND:
      if (Message.LParam) {
        if (TWinControl* child =
                FindControl(reinterpret_cast<HWND>(Message.LParam))) {
          TMessage reflected{CN_COMMAND, Message.WParam, Message.LParam, 0};
          child->WndProc(reflected);
          Message.Result = reflected.Result;
          return;
        }
      }
      break;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam);
      if (TWinControl* child = item ? FindControl(item->hwndItem) : nullptr) {
        TMessage reflected{CN_DRAWITEM, Message.WParam, Message.LParam, 0};
        child->WndProc(reflected);
        Message.Result = reflected.Result;
        return;
      }
      break;
    }
    case WM_WINDOWPOSCHANGED:
      DefaultHandler(Message);
      UpdateBounds();
      return;
    case CN_COMMAND:
      return;
    default:
      break;
  }
  DefaultHandler(Message);
}

// ---- TGraphicControl ----

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner), FCanvas(std::make_unique<TControlCanvas>(this)) {}

TGraphicControl::~TGraphicControl() {
  FCanvas.reset();
}

TPoint TGraphicControl::ClientOrigin() {
  return TPoint(FLeft, FTop);
}

void TGraphicControl::PaintTo(HDC DC) {
  FCanvas->FreeHandle();
  FCanvas->SetHandle(DC);
  Paint();
  FCanvas->SetHandle(nullptr);
}

// ---- TCustomControl ----

TCustomControl::TCustomControl(TComponent* AOwner)
    : TWinControl(AOwner), FCanvas(std::make_unique<TControlCanvas>(this)) {}

TCustomControl::~TCustomControl() {
  DestroyHandle();
  FCanvas.reset();
}

void TCustomControl::PaintWindow(HDC DC) {
  FCanvas->FreeHandle();
  FCanvas->SetHandle(DC);
  Paint();
  FCanvas->SetHandle(nullptr);
}
