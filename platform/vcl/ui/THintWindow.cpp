/*
 * Shows a hint in a popup of its own. CalcHintRect measures the text, ActivateHint fits the box
 * onto the screen and shows it, and Paint draws the text with the same wrapping flags and canvas
 * font used for measuring.
 */
#include "platform/vcl/ui/THintWindow.h"

#include "platform/vcl/ui/TScreen.h"

VCL_DEFINE_CLASS(THintWindow, TCustomControl)

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  FColor = clInfoBk;
  FVisible = false;
  if (Screen) {
    // The canvas needs the hint font itself, because CalcHintRect and Paint use it without
    // assigning the control's font first.
    Canvas()->Font()->Assign(*Screen->HintFont());
    FFont.Assign(*Screen->HintFont());
  }
}

THintWindow::~THintWindow() {
  // Destroying the window here lets its last messages still reach this class's WndProc, which is
  // no longer possible in the base destructor.
  DestroyHandle();
}

void THintWindow::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style = WS_POPUP | WS_BORDER;
  // Topmost comes from ActivateHint's SetWindowPos. Neither WS_EX_TOPMOST
  // at creation nor CS_SAVEBITS: with them the popup stayed black on the
  // X display under Wine.
  Params.ExStyle = WS_EX_TOOLWINDOW;
  Params.WndParent = nullptr;
}

TRect THintWindow::CalcHintRect(int MaxWidth, const String& AHint,
                                void* AData) {
  RECT r{0, 0, MaxWidth, 0};
  HDC dc = Canvas()->Handle();
  if (dc) {
    DrawTextA(dc, AHint.c_str(), -1, &r,
              DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  }
  // Leaves room for the border and Paint's 2 pixel inset: text of 80 by 13 gives 86 by 15.
  // ActivateHint adds 4 more to the height.
  r.right += 6;
  r.bottom += 2;
  return TRect(r);
}

void THintWindow::ActivateHint(const TRect& Rect, const String& AHint) {
  SetCaption(AHint);
  TRect r = Rect;
  // The extra height is added before the screen check. On a 600 pixel high screen, a 15 pixel box
  // at 590 becomes 19 high and moves up to 581.
  r.Bottom += 4;
  if (Screen && r.Top + r.Height() > Screen->Height())
    r.Top = Screen->Height() - r.Height();
  if (Screen && r.Left + r.Width() > Screen->Width())
    r.Left = Screen->Width() - r.Width();
  // Checked last, so a hint larger than the screen keeps its beginning visible.
  if (r.Left < 0) r.Left = 0;
  if (r.Top < 0) r.Top = 0;
  // The size comes from Rect, since moving r.Top or r.Left alone has changed the height or width
  // of r.
  SetBounds(r.Left, r.Top, Rect.Width(), Rect.Height() + 4);
  SetWindowPos(Handle(), HWND_TOPMOST, FLeft, FTop, FWidth, FHeight,
               SWP_SHOWWINDOW | SWP_NOACTIVATE);
  FVisible = true;
  Invalidate();
}

void THintWindow::Paint() {
  TRect r = ClientRect();
  r.Left += 2;
  r.Top += 2;
  Canvas()->Font()->SetColor(clInfoText);
  HDC dc = Canvas()->Handle();
  SetBkMode(dc, TRANSPARENT);
  RECT rc = ToRECT(r);
  DrawTextA(dc, FCaption.c_str(), -1, &rc,
            DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
}

void THintWindow::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_NCHITTEST:
      Message.Result = HTTRANSPARENT;
      return;
    case WM_MOUSEACTIVATE:
      Message.Result = MA_NOACTIVATE;
      return;
    default:
      TCustomControl::WndProc(Message);
  }
}

bool THintWindow::IsHintMsg(const MSG& Msg) {
  switch (Msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
      return true;
    default:
      return false;
  }
}
