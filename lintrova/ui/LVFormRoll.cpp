/*
 * Adds a roll-up button to a form's caption and shrinks the form to that caption by giving its
 * window a clipped region, while the window's real size stays as it was. The roller replaces the
 * form's window procedure; its WndProc paints the button, follows the mouse and passes other
 * messages to the previous procedure. SetRoller flips the state, whether from code or from a
 * click, Rollup applies the region and CalcArea keeps the button's place. When the form's window
 * is destroyed while the roller stays, a hidden helper window brings the hook back.
 */
#include "lintrova/ui/LVFormRoll.h"

#include <windowsx.h>

#include <algorithm>

#include "platform/vcl/core/TypInfo.h"
#include "platform/vcl/ui/TForm.h"

VCL_DEFINE_CLASS_PROPS(TLVRoller, TComponent, &TLVRoller::DescribeProps)

namespace {

const char kRollerProp[] = "TLVRoller";
const char kHelperClass[] = "TLVRollerHelper";

int Metric(int Index) {
  return GetSystemMetrics(Index);
}

// Throws while the constructor is still initialising, before a window or a hook exists, so there
// is nothing to undo.
TCustomForm* OwnerForm(TComponent* Owner) {
  auto* form = dynamic_cast<TCustomForm*>(Owner);
  if (!form) throw Exception("Class of the owner is not a TForm!");
  return form;
}

}  // namespace

void TLVRoller::DescribeProps(TMetaClass& C) {
  C.AddProp(MakeProp<TLVRoller>("Enabled", tkEnumeration, "Boolean",
                                &TLVRoller::Enabled, &TLVRoller::SetEnabled));
  C.AddProp(MakeProp<TLVRoller>("RemainHeight", tkInteger, "Integer",
                                &TLVRoller::RemainHeight,
                                &TLVRoller::SetRemainHeight));
  C.AddProp(MakeProp<TLVRoller>("Roller", tkEnumeration, "Boolean",
                                &TLVRoller::Roller, &TLVRoller::SetRoller));
  C.AddProp(MakeProp<TLVRoller>("Visible", tkEnumeration, "Boolean",
                                &TLVRoller::Visible, &TLVRoller::SetVisible));
  C.AddProp(MakeEventProp<TLVRoller>("OnRoller", "TRollerNotifyEvent",
                                     &TLVRoller::OnRoller));
}

TLVRoller::TLVRoller(TComponent* AOwner)
    : TComponent(AOwner), FForm(OwnerForm(AOwner)) {
  HINSTANCE inst = GetModuleHandleA(nullptr);
  WNDCLASSA existing{};
  if (!GetClassInfoA(inst, kHelperClass, &existing)) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = HelperProc;
    wc.hInstance = inst;
    wc.lpszClassName = kHelperClass;
    RegisterClassA(&wc);
  }
  // A message-only window does not depend on the form's window, so a rehook posted to it outlives
  // that window.
  FHelper = CreateWindowExA(0, kHelperClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                            nullptr, inst, nullptr);
  if (FHelper)
    SetWindowLongPtrA(FHelper, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  HookWndProc();
}

TLVRoller::~TLVRoller() {
  // Sets csDestroying first, so that WndProc no longer arranges a rehook.
  Destroying();
  if (FHelper) {
    // With the pointer cleared, HelperProc cannot reach a dead roller.
    SetWindowLongPtrA(FHelper, GWLP_USERDATA, 0);
    DestroyWindow(FHelper);
  }
  UnHookWndProc();
}

void TLVRoller::HookWndProc() {
  if (!FUnhooked) return;
  FHandle = FForm->Handle();
  // The property goes in before the procedure, since RollerProc needs it from the first message
  // on.
  SetPropA(FHandle, kRollerProp, this);
  FPrevProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
      FHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RollerProc)));
  FUnhooked = false;
  FRolled = false;
  CalcArea();
  // A new window starts without a region, so a roller that was rolled up applies it again.
  if (FRoller) Rollup();
}

void TLVRoller::UnHookWndProc() {
  if (FUnhooked) return;
  FUnhooked = true;
  // The window may already be gone; only a living one gets its old procedure back.
  if (FHandle && IsWindow(FHandle)) {
    SetWindowLongPtrA(FHandle, GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(FPrevProc));
    RemovePropA(FHandle, kRollerProp);
  }
  FPrevProc = nullptr;
  FRolled = false;
}

void TLVRoller::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  PaintRollerButton();
}

void TLVRoller::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  // While hidden, WndProc passes size changes on without recalculating, so the stored area may be
  // stale.
  if (FVisible) CalcArea();
  PaintRollerButton();
}

void TLVRoller::SetRemainHeight(int Value) {
  if (Value == FRemainHeight) return;
  FRemainHeight = Value;
  if (FRoller) Rollup();
}

void TLVRoller::SetRoller(bool Value) {
  // A disabled roller keeps its state even for calls from code.
  if (!FEnabled || Value == FRoller) return;
  FRoller = Value;
  if (FRoller) {
    Rollup();
    OnRoller(this, mdRollUp);
  } else {
    if (!FUnhooked) {
      // Shrinking first makes the system repaint the whole window when the
      // region goes.
      SetWindowRgn(FHandle,
                   CreateRectRgn(0, 0, WindowWidth(), ShortHeight() - 3), TRUE);
      SetWindowRgn(FHandle, nullptr, TRUE);
    }
    FRolled = false;
    OnRoller(this, mdRollDown);
  }
  PaintRollerButton();
}

int TLVRoller::WindowWidth() const {
  if (!FHandle) return 0;
  RECT r;
  GetWindowRect(FHandle, &r);
  return r.right - r.left;
}

// Works out the button's place left of the system's caption buttons from the border style, the
// icons and the system metrics. It is stored relative to the window's right edge, as negative
// offsets: with w = 400, margin = 56 and width = 16 the button spans 328 to 344, kept as -72 and
// -56. ButtonRect adds the current width back, so in a window 500 wide it lies at 428 to 444.
void TLVRoller::CalcArea() {
  const TFormBorderStyle style = FForm->BorderStyle();
  const TBorderIcons icons = FForm->BorderIcons();
  const bool sysMenu = icons.Contains(biSystemMenu);
  const int w = WindowWidth();
  int margin = 0, top = 0, bottom = 0, width = 0;
  switch (style) {
    case bsNone:
      FArea = TRect(0, 0, 0, 0);
      return;
    case bsToolWindow:
    case bsSizeToolWin: {
      const bool fixed = style == bsToolWindow;
      margin = Metric(fixed ? SM_CXFIXEDFRAME : SM_CXSIZEFRAME) + 2;
      if (sysMenu) margin += Metric(SM_CXSMSIZE) + 2;
      top = Metric(fixed ? SM_CYFIXEDFRAME : SM_CYSIZEFRAME) + 2;
      bottom = top + Metric(SM_CYSMSIZE) - 4;
      width = Metric(SM_CXSMSIZE) - 2;
      break;
    }
    case bsSingle:
    case bsSizeable:
    case bsDialog: {
      margin = Metric(style == bsSingle ? SM_CYFIXEDFRAME : SM_CXSIZEFRAME) + 2;
      const bool boxes =
          icons.Contains(biMinimize) || icons.Contains(biMaximize);
      if (sysMenu) {
        margin += Metric(SM_CXSIZE) + 2;
        // A sizeable form with these boxes, a frame of 4 and a button width of 18 gets 6 + 20 + 30
        // = 56.
        if (style != bsDialog && boxes) margin += 2 * Metric(SM_CXSIZE) - 6;
      }
      // Windows shows no help button beside minimise and maximise boxes, so it takes up room only
      // in the other cases.
      if ((!sysMenu || style == bsDialog || !boxes) && icons.Contains(biHelp))
        margin += Metric(SM_CXSIZE) - 4;
      top = Metric(style == bsSizeable ? SM_CYSIZEFRAME : SM_CYFIXEDFRAME) + 2;
      bottom = top + Metric(SM_CYSIZE) - 4;
      width = Metric(SM_CXSIZE) - 2;
      break;
    }
  }
  const int right = w - margin;
  const int left = right - width;
  FArea = TRect(left - w, top, right - w, bottom);
}

TRect TLVRoller::ButtonRect() const {
  const int w = WindowWidth();
  return TRect(FArea.Left + w, FArea.Top, FArea.Right + w, FArea.Bottom);
}

// Caption, one frame and RemainHeight, plus three rows for the lower edge that PaintBottom draws.
// With caption 19, frame 4 and RemainHeight 0 that is 26.
int TLVRoller::ShortHeight() const {
  const TFormBorderStyle style = FForm->BorderStyle();
  const bool fixed =
      style == bsSingle || style == bsDialog || style == bsToolWindow;
  return Metric(SM_CYCAPTION) +
         Metric(fixed ? SM_CYFIXEDFRAME : SM_CYSIZEFRAME) + FRemainHeight + 3;
}

void TLVRoller::Rollup() {
  if (FUnhooked) return;
  // The system owns a region once it is set, and frees the one it replaces.
  SetWindowRgn(FHandle, CreateRectRgn(0, 0, WindowWidth(), ShortHeight()),
               TRUE);
  FRolled = true;
}

// The point is in screen coordinates and is compared relative to the window's corner; the right
// and bottom edges count as outside.
bool TLVRoller::OverButton(POINT Screen) const {
  if (!FHandle || FForm->BorderStyle() == bsNone) return false;
  RECT wr;
  GetWindowRect(FHandle, &wr);
  const TRect b = ButtonRect();
  const int x = Screen.x - wr.left, y = Screen.y - wr.top;
  return x >= b.Left && x < b.Right && y >= b.Top && y < b.Bottom;
}

void TLVRoller::DrawGlyphs(HDC DC, int Width, int Height, bool Emboss) {
  // The two triangles are laid out on whole pixels for the button's size:
  // each is as high as half its base, the bases one blank row apart and the
  // pair centred inside the push-button frame (2 pixels). At the usual
  // caption size that puts the upper apex 2 pixels below the top. A
  // triangle too small to hold a double outline gets a single one, so that
  // it stays hollow.
  const int frame = 2;
  const int room = Height - 2 * frame;
  int x1 = 4, x2 = Width - 1 - 4;
  // For a 16 by 14 button, room is 10 and the glyphs span x 4 to 11, so h = min(3, 3) = 3: the
  // upper triangle takes rows 2 to 5, row 6 stays blank and the lower one takes rows 7 to 10.
  const int h = std::min((x2 - x1) / 2, (room - 3) / 2);
  if (h < 1) return;
  // Spare width is split between both sides, so the apex narrows to one or two pixels.
  const int excess = (x2 - x1 - 2 * h) / 2;
  x1 += excess;
  x2 -= excess;
  const int upApex = frame + (room - (2 * h + 3)) / 2;
  const int upBase = upApex + h, downBase = upBase + 2;
  const bool doubled = h >= 5;
  // A pressed button's glyphs move one pixel right and down.
  const int shift = FPressed ? 1 : 0;
  auto pass = [&](int d, COLORREF pen, COLORREF brush) {
    HBRUSH penBrush = CreateSolidBrush(pen);
    HBRUSH fillBrush = CreateSolidBrush(brush);
    const int o = shift + d;
    auto span = [&](int l, int r, int y, HBRUSH b) {
      if (l > r) return;
      RECT px{l + o, y + o, r + 1 + o, y + 1 + o};
      FillRect(DC, &px, b);
    };
    // Row k counts from the base (0) to the apex (h); the row spans
    // x1 + k .. x2 - k and lies at base - k (up) or base + k (down).
    auto triangle = [&](int base, int dir, bool solid) {
      for (int k = 0; k <= h; ++k) {
        const int y = base + dir * k, l = x1 + k, r = x2 - k;
        // Base and apex rows are full lines; a doubled outline needs the row next to the base too.
        if (k == 0 || k == h || (!solid && doubled && k == 1)) {
          span(l, r, y, penBrush);
        } else if (solid) {
          span(l + 1, r - 1, y, fillBrush);
          span(l, l, y, penBrush);
          span(r, r, y, penBrush);
        } else {
          const int edge = doubled ? 1 : 0;
          span(l, std::min(l + edge, r), y, penBrush);
          span(std::max(r - edge, l), r, y, penBrush);
        }
      }
    };
    // Rolled down the upper glyph is solid, rolled up the lower one.
    triangle(upBase, -1, !FRoller);
    triangle(downBase, 1, FRoller);
    DeleteObject(penBrush);
    DeleteObject(fillBrush);
  };
  if (Emboss) {
    // The white copy lies one pixel down and right and is drawn first, so the grey one covers it
    // except for a light rim.
    pass(1, RGB(255, 255, 255), RGB(255, 255, 255));
    pass(0, GetSysColor(COLOR_BTNSHADOW), RGB(128, 128, 128));
  } else {
    pass(0, RGB(0, 0, 0), RGB(0, 0, 0));
  }
}

void TLVRoller::PaintRollerButton() {
  if (FUnhooked || !FHandle || FForm->BorderStyle() == bsNone) return;
  const TRect b = ButtonRect();
  if (FVisible) {
    const int bw = b.Width(), bh = b.Height();
    if (bw <= 0 || bh <= 0) return;
    // The window DC covers the caption and has its origin at the window's corner, as ButtonRect
    // does. Drawing into a bitmap and copying it in one step avoids flicker.
    HDC wdc = GetWindowDC(FHandle);
    if (!wdc) return;
    HDC mem = CreateCompatibleDC(wdc);
    HBITMAP bmp = CreateCompatibleBitmap(wdc, bw, bh);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT r{0, 0, bw, bh};
    DrawFrameControl(mem, &r, DFC_BUTTON,
                     DFCS_BUTTONPUSH | (FPressed ? DFCS_PUSHED : 0));
    DrawGlyphs(mem, bw, bh, !FEnabled);
    BitBlt(wdc, b.Left, b.Top, bw, bh, mem, 0, 0, SRCCOPY);
    // The bitmap has to leave the DC before it can be deleted.
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(FHandle, wdc);
  } else {
    RECT wr;
    GetWindowRect(FHandle, &wr);
    const TFormBorderStyle style = FForm->BorderStyle();
    const int frame =
        Metric(style == bsSizeable || style == bsSizeToolWin ? SM_CXSIZEFRAME
                                                             : SM_CXFIXEDFRAME);
    // WM_NCPAINT takes its region in screen coordinates. With FVisible off, WndProc passes the
    // message straight on, so the normal frame painting covers the button's old place.
    HRGN rgn = CreateRectRgn(wr.left + b.Left - frame, wr.top + b.Top,
                             wr.left + b.Right, wr.top + b.Bottom);
    SendMessageA(FHandle, WM_NCPAINT, reinterpret_cast<WPARAM>(rgn), 0);
    DeleteObject(rgn);
  }
}

// The region cuts off the form's real lower frame, so a substitute is drawn: a face-coloured line
// in row h - 3 and the two-pixel raised edge below it.
void TLVRoller::PaintBottom() {
  if (FUnhooked) return;
  HDC dc = GetWindowDC(FHandle);
  if (!dc) return;
  const int w = WindowWidth(), h = ShortHeight();
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, 1, h - 3, nullptr);
  LineTo(dc, w - 1, h - 3);
  SelectObject(dc, old);
  DeleteObject(pen);
  RECT r{0, 0, w, h};
  DrawEdge(dc, &r, EDGE_RAISED, BF_LEFT | BF_RIGHT | BF_BOTTOM);
  ReleaseDC(FHandle, dc);
}

LRESULT TLVRoller::Previous(UINT Msg, WPARAM WParam, LPARAM LParam) {
  WNDPROC prev = FPrevProc;
  HWND h = FHandle;
  if (!prev) return DefWindowProcA(h, Msg, WParam, LParam);
  return CallWindowProcA(prev, h, Msg, WParam, LParam);
}

LRESULT CALLBACK TLVRoller::RollerProc(HWND hwnd, UINT msg, WPARAM wp,
                                       LPARAM lp) {
  auto* roller = static_cast<TLVRoller*>(GetPropA(hwnd, kRollerProp));
  if (!roller || roller->FHandle != hwnd)
    return DefWindowProcA(hwnd, msg, wp, lp);
  return roller->WndProc(msg, wp, lp);
}

LRESULT CALLBACK TLVRoller::HelperProc(HWND hwnd, UINT msg, WPARAM wp,
                                       LPARAM lp) {
  if (msg == WM_ROLLER_REHOOK) {
    auto* roller =
        reinterpret_cast<TLVRoller*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // The pointer sent with the message must match the one stored in the window, and neither
    // roller nor form may be on its way out, since hooking asks the form for its handle and could
    // create a window for it.
    if (roller && lp == reinterpret_cast<LPARAM>(roller) &&
        !roller->ComponentState().Contains(csDestroying) &&
        !roller->FForm->ComponentState().Contains(csDestroying))
      roller->HookWndProc();
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT TLVRoller::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_DESTROY && !ComponentState().Contains(csDestroying)) {
    // The form's window goes while the roller stays: hook the next one.
    WNDPROC prev = FPrevProc;
    // UnHookWndProc clears FPrevProc, so procedure and handle are kept for the last call below.
    HWND h = FHandle;
    UnHookWndProc();
    // Posted rather than called, because the old window is still being destroyed at this point.
    if (FHelper)
      PostMessageA(FHelper, WM_ROLLER_REHOOK, 0,
                   reinterpret_cast<LPARAM>(this));
    return CallWindowProcA(prev, h, Msg, WParam, LParam);
  }
  if (!FVisible) return Previous(Msg, WParam, LParam);
  switch (Msg) {
    case WM_SIZE:
    case WM_WININICHANGE:
    case WM_DISPLAYCHANGE: {
      // The form handles the change first; the button's place and the region, which spans the full
      // width, then follow the new size.
      LRESULT r = Previous(Msg, WParam, LParam);
      CalcArea();
      if (FRoller) Rollup();
      return r;
    }
    case WM_SETCURSOR: {
      LPCSTR cursor = nullptr;
      switch (LOWORD(LParam)) {
        case HTLEFT:
        case HTRIGHT:
          cursor = IDC_SIZEWE;
          break;
        case HTTOP:
        case HTBOTTOM:
          cursor = IDC_SIZENS;
          break;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT:
          cursor = IDC_SIZENWSE;
          break;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT:
          cursor = IDC_SIZENESW;
          break;
      }
      if (!cursor) return Previous(Msg, WParam, LParam);
      SetCursor(LoadCursorA(nullptr, cursor));
      return 1;
    }
    case WM_NCPAINT: {
      PaintRollerButton();
      RECT wr;
      GetWindowRect(FHandle, &wr);
      const TRect b = ButtonRect();
      // The button is already painted and is now cut out of the region handed on, so the caption
      // is drawn around it. The work is done on a copy, which leaves the sender's region
      // unchanged.
      HRGN clip = CreateRectRgn(0, 0, 0, 0);
      // A WParam of 1 stands for the whole window instead of a region handle.
      if (WParam == 1) {
        HRGN whole = CreateRectRgn(wr.left, wr.top, wr.right, wr.bottom);
        CombineRgn(clip, whole, nullptr, RGN_COPY);
        DeleteObject(whole);
      } else {
        CombineRgn(clip, reinterpret_cast<HRGN>(WParam), nullptr, RGN_COPY);
      }
      HRGN button = CreateRectRgn(wr.left + b.Left, wr.top + b.Top,
                                  wr.left + b.Right, wr.top + b.Bottom);
      CombineRgn(clip, clip, button, RGN_DIFF);
      DeleteObject(button);
      LRESULT r = Previous(Msg, reinterpret_cast<WPARAM>(clip), LParam);
      DeleteObject(clip);
      if (FForm->FormStyle() == fsMDIChild)
        PostMessageA(FHandle, WM_ROLLER_MDIPAINT, 0, 0);
      // Posted so that the edge is drawn after this frame painting has finished.
      if (FRoller) PostMessageA(FHandle, WM_ROLLER_BOTTOM, 0, 0);
      return r;
    }
    case WM_NCACTIVATE: {
      LRESULT r = Previous(Msg, WParam, LParam);
      // The default handling repaints the caption over the button.
      PaintRollerButton();
      return r;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: {
      POINT p{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)};
      if (OverButton(p)) {
        SendMessageA(FHandle, WM_ROLLER_PRESS, 0, 0);
        // Not passed on: on the caption the default handling would start
        // moving the window, which takes the mouse capture from the button;
        // a double click would maximise or restore the form.
        return Msg == WM_NCLBUTTONDBLCLK ? 1 : 0;
      }
      LRESULT r = Previous(Msg, WParam, LParam);
      PaintRollerButton();
      return r;
    }
    case WM_MOUSEMOVE: {
      if (!FCaptured) return Previous(Msg, WParam, LParam);
      // Under capture the position comes in client coordinates, which are negative above the
      // client area, where the button lies; the macros keep the sign.
      POINT p{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)};
      ClientToScreen(FHandle, &p);
      const bool over = OverButton(p);
      if (over != FPressed) {
        FPressed = over;
        if (FEnabled) PaintRollerButton();
      }
      return 1;
    }
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: {
      // Both flags are cleared before SetRoller or the repaint, so the button is drawn released.
      FPressed = false;
      LRESULT r = 1;
      const bool captured = FCaptured;
      FCaptured = false;
      if (captured) {
        POINT p{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)};
        ClientToScreen(FHandle, &p);
        if (GetCapture() == FHandle) ReleaseCapture();
        // Letting go of the mouse elsewhere cancels the click.
        if (OverButton(p))
          SetRoller(!FRoller);
        else if (FEnabled)
          PaintRollerButton();
      } else {
        r = Previous(Msg, WParam, LParam);
      }
      return r;
    }
    case WM_ROLLER_MDIPAINT:
      PaintRollerButton();
      return 1;
    case WM_ROLLER_BOTTOM:
      // The form may have been rolled down since the message was posted.
      if (FRoller) PaintBottom();
      return 1;
    case WM_ROLLER_PRESS:
      // Capture brings the later moves and the release here as client messages even outside the
      // window; WM_MOUSEMOVE and WM_LBUTTONUP then finish the press.
      SetCapture(FHandle);
      FPressed = true;
      FCaptured = true;
      if (FEnabled) PaintRollerButton();
      return 1;
    default:
      return Previous(Msg, WParam, LParam);
  }
}
