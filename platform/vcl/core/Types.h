// Geometry, colour and drawing-attribute types of the component library,
// the same in every build: the drawing code computes with them everywhere,
// and the windowing layer (platform/vcl/ui/Types.h) adds what converts
// them to the window system's own.
//
// TRect and TPoint have the field names the component library uses
// (Left/Top/Right/Bottom, X/Y). TColor is the library's colour: 0x00BBGGRR
// for plain colours; values from 0x80000000 name system colours, which
// only the windowing layer resolves.
#pragma once

#include <cstdint>

#include "platform/vcl/core/TSet.h"

struct TPoint {
  int X = 0;
  int Y = 0;
  TPoint() = default;
  TPoint(int x, int y) : X(x), Y(y) {}
  // From a platform's point (members x and y).
  template <class P>
  requires requires(const P& p) {
    p.x;
    p.y;
  }
  explicit TPoint(const P& p) : X(p.x), Y(p.y) {}
  bool operator==(const TPoint&) const = default;
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  TRect() = default;
  TRect(int l, int t, int r, int b) : Left(l), Top(t), Right(r), Bottom(b) {}
  // From a platform's rectangle (members left, top, right and bottom).
  template <class R>
  requires requires(const R& r) {
    r.left;
    r.top;
    r.right;
    r.bottom;
  }
  explicit TRect(const R& r)
      : Left(r.left), Top(r.top), Right(r.right), Bottom(r.bottom) {}
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool Contains(const TPoint& p) const {
    return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom;
  }
  bool operator==(const TRect&) const = default;
};

inline TRect Bounds(int left, int top, int width, int height) {
  return TRect(left, top, left + width, top + height);
}

using TColor = std::int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;

// System colour n of the window system (its COLOR_xxx index). The indices
// are the window system's own; platform/vcl/ui/Types.h checks them against
// its headers.
constexpr TColor SysColor(int index) {
  return static_cast<TColor>(0x80000000u | static_cast<unsigned>(index));
}

constexpr TColor clScrollBar = SysColor(0);
constexpr TColor clBackground = SysColor(1);
constexpr TColor clActiveCaption = SysColor(2);
constexpr TColor clInactiveCaption = SysColor(3);
constexpr TColor clMenu = SysColor(4);
constexpr TColor clWindow = SysColor(5);
constexpr TColor clWindowFrame = SysColor(6);
constexpr TColor clMenuText = SysColor(7);
constexpr TColor clWindowText = SysColor(8);
constexpr TColor clCaptionText = SysColor(9);
constexpr TColor clActiveBorder = SysColor(10);
constexpr TColor clInactiveBorder = SysColor(11);
constexpr TColor clAppWorkSpace = SysColor(12);
constexpr TColor clHighlight = SysColor(13);
constexpr TColor clHighlightText = SysColor(14);
constexpr TColor clBtnFace = SysColor(15);
constexpr TColor clBtnShadow = SysColor(16);
constexpr TColor clGrayText = SysColor(17);
constexpr TColor clBtnText = SysColor(18);
constexpr TColor clInactiveCaptionText = SysColor(19);
constexpr TColor clBtnHighlight = SysColor(20);
constexpr TColor cl3DDkShadow = SysColor(21);
constexpr TColor cl3DLight = SysColor(22);
constexpr TColor clInfoText = SysColor(23);
constexpr TColor clInfoBk = SysColor(24);

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;

// Hatched styles draw their lines in the brush colour over the background.
enum TBrushStyle {
  bsSolid,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross
};

enum TPenStyle {
  psSolid,
  psDash,
  psDot,
  psDashDot,
  psDashDotDot,
  psClear,
  psInsideFrame
};
// The raster operation the pen (and filled shapes) combine with the page.
enum TPenMode { pmCopy, pmNot, pmXor, pmNotXor };
