// The hint markup renderer of the htmlhint unit.
//
// DrawMarkup measures or draws a markup text (a small HTML-like language:
// <B> <I> <U> <S> <A href> <FONT face color bgcolor size> <P align> <BR>
// <HR> <IND x> <IMG src> <BODY bgcolor>) into a rectangle of a canvas, line
// by line. Each line is first measured (where it wraps, how high it is) and
// then drawn, so alignment and line height are known before painting.
//
// The canvas must have a device context (or be able to make one). Its font
// is the starting font; on return the canvas font holds the "remembered"
// font (the start font into which FONT tags stored the values they
// replaced), and its brush may have been changed by bgcolor attributes.
// Images is borrowed and may be null. Nothing is raised for bad markup:
// unknown tags and attributes are skipped, unusable attribute values leave
// the attribute as it was, and unusable images take no space.
#pragma once

#include "platform/vcl/core/SysTypes.h"
#include "platform/vcl/ui/TBitmap.h"
#include "platform/vcl/ui/TCanvas.h"
#include "platform/vcl/ui/TImageList.h"
#include "platform/vcl/ui/Types.h"

// Returns True when (HitX, HitY) lies in a link span of a drawn line (and
// sets HitAnchor to its href; HitAnchor is left alone otherwise).
// MarkupWidth is the widest line, MarkupHeight the sum of the line heights
// (TextHeight("gh") for a text that gave no line). MeasureOnly runs only
// the measuring pass, which the rectangle's bottom does not stop; drawing
// ends with the last line that fits above the bottom (the first line is
// always drawn), so an area as high as the measured markup shows all of it.
// HitTestOnly replaces drawing by hit testing.
bool DrawMarkup(TCanvas* Canvas, const String& Text, const TRect& Rect,
                TCustomImageList* Images, int HitX, int HitY, bool HitTestOnly,
                bool MeasureOnly, bool StretchImages, double ImageScale,
                TColor LinkColor, String& HitAnchor, int& MarkupWidth,
                int& MarkupHeight);

// One of the 40 colour names ("clred" ... "clinfobk", compared exactly, so
// callers lower-case first); any other name gives 0 (black).
TColor ColorFromName(const String& Name);
// "#RRGGBB" -> TColor. The first character is dropped unseen; digits that
// are missing count as "0"; other characters are not validated.
TColor ColorFromHex(const String& Value);
// 16 * d(first) + d(second), d(c) = c - '0' below ';', c - 55 otherwise.
int HexByteValue(char First, char Second);
// 1-based position of Sub in S, ignoring case; 0 when absent.
int PosIgnoreCase(const String& Sub, const String& S);
// The text between the first two double quotes after the first occurrence
// (ignoring case) of Name in Tag; empty when there are not two quotes.
String MarkupAttributeValue(const String& Tag, const String& Name);

// Stretches the whole of Bitmap into Rect through its device-independent
// bits.
void DrawBitmapStretched(TCanvas* Canvas, const TRect& Rect, TBitmap* Bitmap);
// A shell icon: Source is an index into the system image list when it is a
// decimal integer, else the file or folder whose icon is wanted (when it
// does not exist, a file of that name's type). Size := the icon size of the
// small (or Large) list, 0 when the shell has no list. With Draw the icon is
// drawn transparently at (X, Y), or with Stretch scaled by Scale.
void DrawShellIcon(TCanvas* Canvas, int X, int Y, const String& Source,
                   bool Large, bool Draw, bool Stretch, double Scale,
                   int& Size);
