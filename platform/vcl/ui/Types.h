// The geometry and colour types (platform/vcl/core/Types.h) as the window
// system sees them: conversions to and from its structures, and the
// resolution of the system colours.
//
// A system colour is 0x80000000 + n for system colour n (COLOR_xxx),
// resolved by ColorToRGB.
#pragma once

#include <windows.h>

#include "platform/vcl/core/Types.h"

inline POINT ToPOINT(const TPoint& p) {
  return POINT{p.X, p.Y};
}
inline RECT ToRECT(const TRect& r) {
  return RECT{r.Left, r.Top, r.Right, r.Bottom};
}

// The system colours (platform/vcl/core/Types.h) name the window system's
// own indices.
static_assert(clScrollBar == SysColor(COLOR_SCROLLBAR));
static_assert(clBackground == SysColor(COLOR_BACKGROUND));
static_assert(clActiveCaption == SysColor(COLOR_ACTIVECAPTION));
static_assert(clInactiveCaption == SysColor(COLOR_INACTIVECAPTION));
static_assert(clMenu == SysColor(COLOR_MENU));
static_assert(clWindow == SysColor(COLOR_WINDOW));
static_assert(clWindowFrame == SysColor(COLOR_WINDOWFRAME));
static_assert(clMenuText == SysColor(COLOR_MENUTEXT));
static_assert(clWindowText == SysColor(COLOR_WINDOWTEXT));
static_assert(clCaptionText == SysColor(COLOR_CAPTIONTEXT));
static_assert(clActiveBorder == SysColor(COLOR_ACTIVEBORDER));
static_assert(clInactiveBorder == SysColor(COLOR_INACTIVEBORDER));
static_assert(clAppWorkSpace == SysColor(COLOR_APPWORKSPACE));
static_assert(clHighlight == SysColor(COLOR_HIGHLIGHT));
static_assert(clHighlightText == SysColor(COLOR_HIGHLIGHTTEXT));
static_assert(clBtnFace == SysColor(COLOR_BTNFACE));
static_assert(clBtnShadow == SysColor(COLOR_BTNSHADOW));
static_assert(clGrayText == SysColor(COLOR_GRAYTEXT));
static_assert(clBtnText == SysColor(COLOR_BTNTEXT));
static_assert(clInactiveCaptionText == SysColor(COLOR_INACTIVECAPTIONTEXT));
static_assert(clBtnHighlight == SysColor(COLOR_BTNHIGHLIGHT));
static_assert(cl3DDkShadow == SysColor(COLOR_3DDKSHADOW));
static_assert(cl3DLight == SysColor(COLOR_3DLIGHT));
static_assert(clInfoText == SysColor(COLOR_INFOTEXT));
static_assert(clInfoBk == SysColor(COLOR_INFOBK));

// Plain colours pass through; a system colour becomes the current RGB of
// that system colour.
inline COLORREF ColorToRGB(TColor color) {
  if (color < 0) return GetSysColor(color & 0xFF);
  return static_cast<COLORREF>(color);
}
