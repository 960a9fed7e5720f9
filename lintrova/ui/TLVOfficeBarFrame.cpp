// The floating bar's frame: caption, close button and sizing edges, the
// sizing and close-button loops, painting and the bar's messages.
#include <windowsx.h>

#include <algorithm>

#include "lintrova/ui/LVMSBar.h"
#include "platform/vcl/ui/TApplication.h"

namespace {

TPoint MsgPoint(const MSG& msg) {
  POINT pt{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
  if (msg.hwnd) ClientToScreen(msg.hwnd, &pt);
  return TPoint(pt);
}

// WM_QUIT is posted again so that the application's own loop still receives it; like an error or a
// lost capture, it ends this loop without accepting.
bool NextLoopMessage(HWND capture, MSG& msg) {
  if (GetCapture() != capture) return false;
  BOOL r = GetMessageA(&msg, nullptr, 0, 0);
  if (r == -1) return false;
  if (r == 0) {
    PostQuitMessage(static_cast<int>(msg.wParam));
    return false;
  }
  return true;
}

// Messages the modal loops swallow, so no key or other button acts while one is running. Left
// button messages are handled before this test.
bool IsKeyOrOtherButton(UINT m) {
  return (m >= WM_KEYFIRST && m <= WM_KEYLAST) ||
         (m >= WM_RBUTTONDOWN && m <= WM_MBUTTONDBLCLK);
}

}  // namespace

// Measures the sizes that the possible wrappings give, then lets the loop snap an outline to one
// of them. HitTest names the dragged edge, and the opposite edge stays put.
void TLVOfficeBar::BeginSizing(int HitTest) {
  if (!Floating()) return;
  HWND hwnd = Handle();
  bool byHeight = HitTest == HTTOP || HitTest == HTBOTTOM;
  int f = GetFloatingFrameWidth();
  auto window = [](TPoint client) {
    TRect r(0, 0, client.X, client.Y);
    AddFloatingNCArea(r);
    return TPoint(r.Width(), r.Height());
  };
  std::vector<TPoint> list;
  TPoint m;
  ArrangeControls(false, false, dtNotDocked, nullptr, 0, &m);
  list.push_back(window(m));
  // The widest control plus the floating bar's margins of 4 at each end; at a narrower wrap that
  // control would not fit.
  int lowest = FSizeInfo.MaxWidth + 4 + 4;
  // A width is listed only if the layout fills it exactly. If w = 99 comes out 70 wide, the next
  // try is 70. As w falls by at least 1 each time, the loop ends.
  for (int w = m.X - 1; w >= lowest;) {
    TPoint n;
    ArrangeControls(false, false, dtNotDocked, nullptr, w, &n);
    if (n.X == w) {
      TPoint e = window(n);
      if (list.back().Y == e.Y)
        list.back() = e;
      else if (std::find(list.begin(), list.end(), e) == list.end())
        list.push_back(e);
    }
    w = std::min(w - 1, n.X);
  }
  // Largest first along the dragged direction; the neighbour distances and the search in the loop
  // rely on this order.
  std::sort(list.begin(), list.end(), [byHeight](TPoint a, TPoint b) {
    return byHeight ? a.Y > b.Y : a.X > b.X;
  });
  auto dim = [byHeight](TPoint p) { return byHeight ? p.Y : p.X; };
  TRect start = GetVirtualBoundsRect();
  TPoint cur(start.Width(), start.Height());
  // Half-width of the zone in which the outline holds still. It is cut to less than the distance
  // to the next size, or it would cover that size: at 100 with a neighbour of 92 it is 7.
  int d = 12;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] != cur) continue;
    if (i > 0) d = std::min(d, dim(list[i - 1]) - dim(cur) - 1);
    if (i + 1 < list.size()) d = std::min(d, dim(cur) - dim(list[i + 1]) - 1);
  }
  d = std::max(d, 0);
  TRect outline = start;
  int wrap = FloatingRightX;
  int lastWanted = dim(cur);
  int direction = 0;
  bool accepted = false;
  HDC dc;
  {
    FlushPaintMessages();
    LockWindowUpdate(GetDesktopWindow());
    dc = GetDCEx(GetDesktopWindow(), nullptr,
                 DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE);
    bool savedHint = Application && Application->ShowHint();
    if (savedHint) Application->SetShowHint(false);
    SetCapture(hwnd);
    DrawDraggingOutline(dc, &outline, nullptr, false, false);
    MSG msg;
    while (NextLoopMessage(hwnd, msg)) {
      UINT mm = msg.message;
      if (mm == WM_MOUSEMOVE) {
        TPoint p = MsgPoint(msg);
        int wanted;
        switch (HitTest) {
          case HTLEFT:
            wanted = start.Right - p.X;
            break;
          case HTTOP:
            wanted = start.Bottom - p.Y;
            break;
          case HTBOTTOM:
            wanted = p.Y - start.Top;
            break;
          default:
            wanted = p.X - start.Left;
            break;
        }
        int dir = wanted > lastWanted ? 1 : (wanted < lastWanted ? -1 : 0);
        bool reversed = dir != 0 && direction != 0 && dir != direction;
        if (dir != 0) direction = dir;
        lastWanted = wanted;
        int c = byHeight ? outline.Height() : outline.Width();
        // The zone applies only at the start and when the pointer turns back. With c = 100 and d =
        // 12, wanted values from 88 to 111 count as 100.
        if ((outline == start || reversed) && wanted >= c - d && wanted < c + d)
          wanted = c;
        // Growing takes the smallest size above the wanted one, shrinking the largest not above
        // it. With sizes 200, 150 and 100, wanting 120 from 100 gives 150, and wanting 130 from
        // 150 gives 100. Beyond either end the extreme size stands.
        TPoint pick(outline.Width(), outline.Height());
        if (wanted > c) {
          pick = list.front();
          for (TPoint e : list)
            if (dim(e) > wanted) pick = e;
        } else if (wanted < c) {
          pick = list.back();
          for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (dim(*it) <= wanted) pick = *it;
        }
        TRect r;
        int left = HitTest == HTLEFT ? start.Right - pick.X : start.Left;
        int top = HitTest == HTTOP ? start.Bottom - pick.Y : start.Top;
        r = Bounds(left, top, pick.X, pick.Y);
        if (r != outline) {
          DrawDraggingOutline(dc, &r, &outline, false, false);
          outline = r;
        }
        // Kept as a client width, the unit ArrangeControls wraps in, hence without the frame on
        // both sides.
        wrap = pick.X - 2 * f;
      } else if (mm == WM_LBUTTONUP) {
        accepted = true;
        break;
      } else if (mm == WM_LBUTTONDOWN || mm == WM_LBUTTONDBLCLK) {
        break;
      } else if (!IsKeyOrOtherButton(mm)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
    DrawDraggingOutline(dc, nullptr, &outline, false, false);
    ReleaseDC(GetDesktopWindow(), dc);
    LockWindowUpdate(nullptr);
    ReleaseCapture();
    if (savedHint) Application->SetShowHint(true);
  }
  if (!accepted) return;
  // Has to be set before AutoArrangeControls, which wraps the controls at this width.
  FloatingRightX = wrap;
  FloatingRect = outline;
  SetVirtualBoundsRect(FloatingRect);
  AutoArrangeControls();
  MoveOnScreen(true);
}

// In window coordinates. The height is one less than the caption's, as the last row takes the line
// DrawNCArea draws below it. A frame of 4, a caption of 16 and a client width of 100 give (4, 4,
// 104, 19).
TRect TLVOfficeBar::CaptionRect() {
  int f = GetFloatingFrameWidth();
  int ch = GetSmallCaptionHeight();
  return TRect(f, f, f + ClientWidth(), f + ch - 1);
}

// A square at the caption's right end: (89, 4, 104, 19) for the same measures.
TRect TLVOfficeBar::CloseRect() {
  TRect c = CaptionRect();
  int side = GetSmallCaptionHeight() - 1;
  return TRect(c.Right - side, c.Top, c.Right, c.Top + side);
}

void TLVOfficeBar::DrawNCArea(HRGN Region, bool Frame, bool Caption,
                              bool Close) {
  if (!Floating() || !HandleAllocated()) return;
  HWND hwnd = Handle();
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  // WM_NCPAINT passes either 1, for the whole frame, or a region in screen coordinates. A copy is
  // shifted to the window's origin so the caller's region stays unchanged; SelectClipRgn copies
  // once more, which is why r can be deleted.
  if (Region && reinterpret_cast<UINT_PTR>(Region) > 1) {
    RECT wr;
    GetWindowRect(hwnd, &wr);
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(r, Region, nullptr, RGN_COPY);
    OffsetRgn(r, -wr.left, -wr.top);
    SelectClipRgn(dc, r);
    DeleteObject(r);
  }
  RECT wr;
  GetWindowRect(hwnd, &wr);
  RECT all{0, 0, wr.right - wr.left, wr.bottom - wr.top};
  int f = GetFloatingFrameWidth();
  if (Frame) {
    RECT e = all;
    DrawEdge(dc, &e, EDGE_RAISED, BF_RECT | BF_ADJUST);
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    // EDGE_RAISED takes the outer 2 pixels; the remaining rings up to f are filled one by one.
    for (int i = 2; i < f; ++i) {
      FrameRect(dc, &e, face);
      InflateRect(&e, -1, -1);
    }
  }
  TRect cap = CaptionRect();
  if (Caption) {
    RECT c = ToRECT(cap);
    if (FCloseButton) c.right -= GetSmallCaptionHeight() - 1;
    HBRUSH active = GetSysColorBrush(COLOR_ACTIVECAPTION);
    FillRect(dc, &c, active);
    HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                             0, 0, 0, 0, "MS Sans Serif");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
    String text = FCaption;
    RECT t = c;
    t.left += 2;
    // Shortens a caption that is too wide one letter at a time: "Standard" becomes "Standar...",
    // then "Standa...". It stops when the text fits or has fewer than 5 characters.
    for (;;) {
      SIZE sz;
      GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()),
                            &sz);
      if (sz.cx <= t.right - t.left || text.size() < 5) break;
      // Drop one character before the ellipsis at a time.
      size_t keep = text.size() > 3 && text.ends_with("...") ? text.size() - 4
                                                             : text.size() - 1;
      text.resize(keep);
      text.append("...");
    }
    DrawTextA(dc, text.c_str(), -1, &t,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(font);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    HGDIOBJ op = SelectObject(dc, pen);
    MoveToEx(dc, cap.Left, cap.Bottom, nullptr);
    LineTo(dc, cap.Right, cap.Bottom);
    SelectObject(dc, op);
    DeleteObject(pen);
  }
  if (Close && FCloseButton) {
    RECT b = ToRECT(CloseRect());
    if (Caption) FrameRect(dc, &b, GetSysColorBrush(COLOR_ACTIVECAPTION));
    InflateRect(&b, -1, -1);
    DrawFrameControl(dc, &b, DFC_CAPTION,
                     DFCS_CAPTIONCLOSE | (FClosePressed ? DFCS_PUSHED : 0));
  }
  ReleaseDC(hwnd, dc);
}

// The window and button rectangles are read once, before the loop. FClosePressed follows the
// pointer, and releasing outside the button cancels.
void TLVOfficeBar::CloseButtonLoop() {
  HWND hwnd = Handle();
  RECT wr;
  GetWindowRect(hwnd, &wr);
  TRect button = CloseRect();
  auto inside = [&](TPoint p) {
    return button.Contains(TPoint(p.X - wr.left, p.Y - wr.top));
  };
  FClosePressed = true;
  DrawNCArea(nullptr, false, false, true);
  SetCapture(hwnd);
  bool accepted = false;
  MSG msg;
  while (NextLoopMessage(hwnd, msg)) {
    UINT m = msg.message;
    if (m == WM_MOUSEMOVE || m == WM_NCMOUSEMOVE) {
      TPoint p = m == WM_MOUSEMOVE ? MsgPoint(msg)
                                   : TPoint(GET_X_LPARAM(msg.lParam),
                                            GET_Y_LPARAM(msg.lParam));
      bool in = inside(p);
      if (in != FClosePressed) {
        FClosePressed = in;
        DrawNCArea(nullptr, false, false, true);
      }
    } else if (m == WM_LBUTTONUP) {
      accepted = FClosePressed;
      break;
    } else if (m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK) {
      break;
    } else if (!IsKeyOrOtherButton(m)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  FClosePressed = false;
  DrawNCArea(nullptr, false, false, true);
  ReleaseCapture();
  if (!accepted) return;
  // OnClose comes last, when the bar is already hidden.
  SetVisible(false);
  if (OnClose.Assigned()) OnClose(this);
}

// A press on a child other than a separator belongs to that child. A double-click switches between
// floating and FDefaultDock, with row and position set before docking; without a default dock a
// floating bar stays floating.
void TLVOfficeBar::MouseDown(bool Left, bool Double, int X, int Y) {
  if (!Left || !Draggable()) return;
  TControl* child = ControlAtPos(TPoint(X, Y), true);
  if (child && !dynamic_cast<TLVSep*>(child)) return;
  if (Double) {
    if (DockedTo()) {
      SetDockedTo(nullptr);
    } else {
      SetDockRow(0);
      SetDockPos(-8);
      if (FDefaultDock) SetDockedTo(FDefaultDock);
    }
    return;
  }
  BeginMoving(X, Y);
}

void TLVOfficeBar::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  TLVDock* dock = DockedTo();
  if (dock) {
    RECT e = ToRECT(r);
    DrawEdge(c->Handle(), &e, BDR_RAISEDINNER, BF_RECT);
    TRect inner(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    TRect draw = inner;
    // Shifted back by the positions of dock and bar, so the background runs on from the dock's
    // own. With the dock at 0 and the bar at Left 40, draw starts at 1 - 40 = -39.
    draw.Left -= dock->Left() + Left();
    draw.Top -= dock->Top() + Top();
    dock->DrawBackground(c, inner, draw);
    if (dock->AllowDrag()) {
      bool vert = GetDockTypeOf(dock) == dtLeftRight;
      for (int g = 4; g <= 7; g += 3) {
        RECT bar = vert ? RECT{2, g, r.Width() - 2, g + 3}
                        : RECT{g, 2, g + 3, r.Height() - 2};
        DrawEdge(c->Handle(), &bar, BDR_RAISEDINNER, BF_RECT | BF_MIDDLE);
        if (vert)
          c->SetPixel(bar.right - 1, bar.top, clBtnHighlight);
        else
          c->SetPixel(bar.left, bar.bottom - 1, clBtnHighlight);
      }
    }
  } else {
    // Offset is the top of the line of controls after the divider. An offset of 30 puts the groove
    // at 26 and 27, in the middle of the 6-pixel gap.
    for (const TDivider& d : FDividers) {
      if (d.Blank) continue;
      c->Pen()->SetColor(clBtnShadow);
      c->MoveTo(1, d.Offset - 4);
      c->LineTo(r.Width() - 1, d.Offset - 4);
      c->Pen()->SetColor(clBtnHighlight);
      c->MoveTo(1, d.Offset - 3);
      c->LineTo(r.Width() - 1, d.Offset - 3);
    }
  }
}

void TLVOfficeBar::WndProc(TMessage& Message) {
  bool floating = Floating() && !Designing();
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The press reaches a button under it first; MouseDown then leaves
      // such a press alone.
      TCustomControl::WndProc(Message);
      MouseDown(true, Message.Msg == WM_LBUTTONDBLCLK,
                GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
      return;
    case WM_NCCALCSIZE:
      if (!floating) break;
      {
        // Cuts the frame and caption off the window rectangle; CaptionRect and DrawNCArea rely on
        // the same measures.
        auto* r = reinterpret_cast<RECT*>(Message.LParam);
        int f = GetFloatingFrameWidth();
        InflateRect(r, -f, -f);
        r->top += GetSmallCaptionHeight();
        Message.Result = 0;
      }
      return;
    case WM_NCHITTEST: {
      DefaultHandler(Message);
      if (!floating || Message.Result == HTCLIENT) return;
      RECT wr;
      GetWindowRect(Handle(), &wr);
      TPoint p(GET_X_LPARAM(Message.LParam) - wr.left,
               GET_Y_LPARAM(Message.LParam) - wr.top);
      int f = GetFloatingFrameWidth();
      int w = wr.right - wr.left, h = wr.bottom - wr.top;
      TRect cap = CaptionRect();
      // The close square is tested first because it lies inside the caption. The caption answers
      // HTCLIENT so that a press there arrives as WM_LBUTTONDOWN and starts BeginMoving, not the
      // system's window dragging. Corners count as top or bottom edges.
      if (FCloseButton && CloseRect().Contains(p))
        Message.Result = HTCLOSE;
      else if (cap.Contains(p))
        Message.Result = HTCLIENT;
      else if (p.Y < f + 1)
        Message.Result = HTTOP;
      else if (p.Y >= h - f - 1)
        Message.Result = HTBOTTOM;
      else if (p.X < f + 1)
        Message.Result = HTLEFT;
      else if (p.X >= w - f - 1)
        Message.Result = HTRIGHT;
      return;
    }
    case WM_NCLBUTTONDOWN:
      if (!floating) break;
      switch (Message.WParam) {
        case HTLEFT:
        case HTRIGHT:
        case HTTOP:
        case HTBOTTOM:
          BeginSizing(static_cast<int>(Message.WParam));
          return;
        case HTCLOSE:
          CloseButtonLoop();
          return;
        default:
          break;
      }
      break;
    case WM_NCPAINT:
      if (!floating) break;
      DrawNCArea(reinterpret_cast<HRGN>(Message.WParam), true, true, true);
      Message.Result = 0;
      return;
    case WM_SETTEXT:
      DefaultHandler(Message);
      DrawNCArea(nullptr, false, true, false);
      return;
    case WM_ACTIVATE:
      // Keeps the form's title bar drawn as active while the bar has the activation.
      if (FTopForm && FTopForm->HandleAllocated())
        SendMessageA(FTopForm->Handle(), WM_NCACTIVATE,
                     LOWORD(Message.WParam) != WA_INACTIVE, 0);
      break;
    case WM_MOUSEACTIVATE:
      if (!floating) break;
      // A click must not activate the bar, so it is only raised and the top form is activated
      // instead.
      Message.Result = MA_NOACTIVATE;
      SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      if (FTopForm && GetActiveForm() != FTopForm)
        SetActiveWindow(FTopForm->Handle());
      return;
    case WM_GETMINMAXINFO:
      DefaultHandler(Message);
      // Lowers the system's minimum window size, which would keep a small bar from taking its
      // computed size.
      reinterpret_cast<MINMAXINFO*>(Message.LParam)->ptMinTrackSize = {1, 1};
      return;
    case WM_MOVE:
      DefaultHandler(Message);
      if (TLVDock* d = DockedTo()) {
        // Paint aligns the background with the dock, so a moved bar has to be drawn again.
        if (d->Background()->Width() > 0) Invalidate();
      }
      return;
    default:
      break;
  }
  TCustomControl::WndProc(Message);
}
