// TLVDrawEngine draws primitives given in drawing coordinates on a drawing
// surface. It knows nothing of scale or scroll: its owner hands it the
// surface (Canvas) and the view's mapping between drawing units and surface
// pixels (View), and may exchange them at will. Every primitive works on its
// own copies of the arguments.
//
// Ownership: the engine owns only the placeholder surface it creates; a
// surface given to SetCanvas stays the caller's and must outlive its use.
// Regions returned through TDrawRegion*& are the caller's; the engine
// creates one only when the pointer passed in is null.
//
// Pen modes are the caller's (figures set copy or exclusive-or before a
// primitive); only drawselectionpoint and DrawPicture set copy mode. Pen
// style numbers outside 0..6 draw solid and brush style numbers outside
// 0..7 draw clear.
#pragma once

#include <memory>
#include <string>

#include "lintrova/drawing/DrawRegion.h"
#include "lintrova/drawing/DrawSurface.h"
#include "lintrova/drawing/Lvtypesutils.h"
#include "lintrova/drawing/PixelImage.h"
#include "lintrova/drawing/ViewTransform.h"

TPenStyle PenStyleOf(int style);
TBrushStyle BrushStyleOf(int style);

// Length and half-width of arrow heads, in drawing units at every zoom.
constexpr int kArrowLength = 50;
constexpr int kArrowHalfWidth = 10;

class TLVDrawEngine {
 public:
  TLVDrawEngine();
  ~TLVDrawEngine();
  TLVDrawEngine(const TLVDrawEngine&) = delete;
  TLVDrawEngine& operator=(const TLVDrawEngine&) = delete;

  TDrawSurface* Canvas = nullptr;
  // The identity until the owner hands the engine its view.
  TViewTransform View;

  // The view's conversions, in place: drawing point to canvas pixel and
  // back, drawing length to pixels and back.
  void ConvertXY(int& X, int& Y) const;
  void ConvertDim(int& D) const { D = View.ToPixels(D); }
  void DeConvertXY(int& X, int& Y) const;
  void DeConvertDim(int& D) const { D = View.ToUnits(D); }

  void SetCanvas(TDrawSurface* canvas) { Canvas = canvas; }

  void drawline(int X1, int Y1, int X2, int Y2, TColor Color, int Width,
                int Style, int RowStyle);
  void drawrow(int FromX, int FromY, int TipX, int TipY, bool Solid);
  void drawpolyline(const TPoint* Points, int Count, TColor Color, int Width,
                    int Style, int RowStyle);
  void drawrect(int X1, int Y1, int X2, int Y2, TColor PenColor, int Width,
                int PenStyle, TColor BrushColor, int BrushStyle);
  void drawpolygon(const TPoint* Points, int Count, TColor PenColor, int Width,
                   int PenStyle, TColor BrushColor, int BrushStyle);
  void DrawCircle(int CX, int CY, int Radius, TColor PenColor, int Width,
                  int PenStyle, TColor BrushColor, int BrushStyle);
  void drawarc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4,
               TColor PenColor, int Width, int PenStyle, TColor BrushColor,
               int BrushStyle, int ArcStyle);
  // Angle turns the ellipse counter-clockwise on the page; 0 uses the
  // platform ellipse, any other value a polygon of Segments + 1 points.
  // Bounds comes back in drawing coordinates (Top the larger y), Region in
  // pixels.
  void drawellipse(int CX, int CY, int A, int B, int Angle, int Segments,
                   TColor PenColor, int Width, int PenStyle, TColor BrushColor,
                   int BrushStyle, TDrawRegion*& Region, TRect& Bounds);
  // ArcStyle 0 open, 1 pie, 2 chord, other values draw nothing. StartPoint,
  // EndPoint and Bounds come back in drawing coordinates.
  void DrawEllipticArc(int CX, int CY, int A, int B, int Angle, int StartAngle,
                       int DrawAngle, int Points, TColor PenColor, int Width,
                       int PenStyle, TColor BrushColor, int BrushStyle,
                       int ArcStyle, TPoint& StartPoint, TPoint& EndPoint,
                       TDrawRegion*& Region, TRect& Bounds);
  void drawbezier(const TPoint* Points, int Count, TColor Color, int Width,
                  int Style);
  // The picture in the quadrilateral P1..P4 (P1 top-left, P2 along the top
  // edge, P4 along the left edge) with a frame. Image and Mask cache the
  // stretched (and rotated) picture until NeedRebuild is set again. An
  // image too large to hold leaves only the frame.
  void DrawPicture(TPoint P1, TPoint P2, TPoint P3, TPoint P4, TColor PenColor,
                   int Width, int PenStyle, int Reserved, bool& NeedRebuild,
                   const TPixelImage* Picture, TPixelImage& Mask,
                   TPixelImage& Image, bool& Rotated);
  // The text with its reference point (X, Y) at the top of the cell below
  // the internal leading; Angle counter-clockwise on the page; Height and
  // Width (0: natural) in drawing units. Extent, when given, receives the
  // text's width and its cell height less the internal leading, in pixels
  // of the font used.
  void drawtext(int X, int Y, int Angle, const std::string& Text,
                const TFont& Font, int Height, int Width,
                TPoint* Extent = nullptr);
  void drawselectionpoint(int X, int Y, TPointType Shape, int Size,
                          TColor Color);

  // Average character width and cell height in pixels of the font on this
  // engine's surface.
  void MeasureFont(const TFont& Font, int& AveCharWidth, int& CellHeight);

  // Pixel helpers of DrawPicture (all in pixels).
  static bool MakeBitmap(TPoint P1, TPoint P2, TPoint P3, TPoint P4,
                         const TPixelImage& Source, TPixelImage& Image);
  static void MakeMask(TPoint P1, TPoint P2, TPoint P3, TPoint P4,
                       TPixelImage& Mask);
  // Dest := Source turned counter-clockwise on the screen by Angle radians.
  static void RotateBitmap(const TPixelImage& Source, TPixelImage& Dest,
                           double Angle);

  // The two base points of the arrow head at Tip for a line from From;
  // false for a line of zero length (no head).
  static bool ArrowBase(int FromX, int FromY, int TipX, int TipY, TPoint& B1,
                        TPoint& B2);

 private:
  TPoint ToPixel(int x, int y) const;
  int ToPixels(int d) const;
  TPoint ToDrawing(int x, int y) const;
  void Heads(int RowStyle, const TPoint& StartFrom, const TPoint& Start,
             const TPoint& EndFrom, const TPoint& End);

  std::unique_ptr<TDrawSurface> own_;
};

// A surface that draws nothing anyone sees (the build's own kind over no
// device), the engine's until its owner gives it one.
std::unique_ptr<TDrawSurface> MakeBlankSurface();
