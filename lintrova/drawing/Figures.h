// The twelve figure classes. Constructors take block-relative coordinates
// and set original and actual points alike; the last two arguments are the
// owning block (nil for rubber bands) and the draw style.
//
// Straight-edged: TLine (2 points), TVertex (1), TPolyline and TPolygon
// (any number), TRectangle (4 corners), TBezier (start, two controls, end).
// Curved: TEllipse (centre, first- and second-axis ends), TElpArc (centre,
// arc start, arc end, first-axis end), TCircle (centre), TArc (centre, arc
// start, arc end). TBMPObject (four corners of a bitmap) and TText (four
// corners of the text box).
//
// Ellipse and elliptic-arc hit regions are in canvas pixels of their last
// draw; they are dropped when the view (scale or page origin) has changed
// since, and the figure is then hit only by its ring and edges until it is
// drawn again.
#pragma once

#include <memory>
#include <string>

#include "lintrova/drawing/PixelImage.h"
#include "lintrova/drawing/TFigure.h"

#define LV_FIGURE_CLASS(Name)                                             \
 public:                                                                  \
  const char* ClassName() const override {                                \
    return #Name;                                                         \
  }                                                                       \
  static TFigure* VirtualCreateFromSource(                                \
      const TSourceRange& Lines, TBlockObj* Block, TDrawStyle DrawStyle); \
  void GetSpecialProperties(TSourceWriter& Out) override;                 \
  void draw(TLVDrawEngine& Engine) override;                              \
  void getModPoints(TModPointList& List) override;                        \
  void getbounds(int& MaxX, int& MaxY, int& MinX, int& MinY) override;    \
  bool isPointIn(int X, int Y) override;                                  \
  TFigure* duplicate() override;

class TLine : public TFigure {
  LV_FIGURE_CLASS(TLine)
 protected:
  bool ReadSpecialKey(std::string_view Key, std::string_view Value) override;

 public:
  TLine(int X1, int Y1, int X2, int Y2, int Width, int Style, TColor Color,
        int RowStyle, TBlockObj* Block, TDrawStyle DrawStyle);
};

class TVertex : public TFigure {
  LV_FIGURE_CLASS(TVertex)
  TVertex(int X, int Y, TBlockObj* Block, TDrawStyle DrawStyle);
};

class TPolyline : public TFigure {
  LV_FIGURE_CLASS(TPolyline)
 protected:
  bool ReadSpecialKey(std::string_view Key, std::string_view Value) override;

 public:
  TPolyline(const TPoint* Points, int Count, int Width, int Style, TColor Color,
            int RowStyle, TBlockObj* Block, TDrawStyle DrawStyle);
};

class TPolygon : public TFigure {
  LV_FIGURE_CLASS(TPolygon)
 protected:
  bool ReadSpecialKey(std::string_view Key, std::string_view Value) override;

 public:
  TPolygon(const TPoint* Points, int Count, int Width, int Style, TColor Color,
           int BrushStyle, TColor BrushColor, TBlockObj* Block,
           TDrawStyle DrawStyle);
};

class TRectangle : public TFigure {
  LV_FIGURE_CLASS(TRectangle)
 protected:
  bool ReadSpecialKey(std::string_view Key, std::string_view Value) override;

 public:
  TRectangle(int X1, int Y1, int X2, int Y2, int Width, int Style, TColor Color,
             int BrushStyle, TColor BrushColor, TBlockObj* Block,
             TDrawStyle DrawStyle);
};

class TBezier : public TFigure {
  LV_FIGURE_CLASS(TBezier)
  TBezier(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4,
          int Width, int Style, TColor Color, TBlockObj* Block,
          TDrawStyle DrawStyle);
};

// The view a pixel region was built in: two reference points through the
// engine's ConvertXY.
struct TViewStamp {
  TPoint A, B;
  bool operator==(const TViewStamp&) const = default;
  static TViewStamp Of(const TLVDrawEngine& Engine);
};

class TEllipse : public TFigure {
  LV_FIGURE_CLASS(TEllipse)
 protected:
  bool ReadSpecialKey(std::string_view Key, std::string_view Value) override;

 public:
  TEllipse(int CX, int CY, int ALen, int BLen, int Angle, int Width, int Style,
           TColor Color, int BrushStyle, TColor BrushColor, TBlockObj* Block,
           TDrawStyle DrawStyle);
  // From the centre and the ends of both axes; the axes and angle follow
  // from the points at the first draw.
  TEllipse(int X1, int Y1, int X2, int Y2, int X3, int Y3, int Width, int Style,
           TColor Color, int BrushStyle, TColor BrushColor, TBlockObj* Block,
           TDrawStyle DrawStyle);
  int ALen = 0;
  int BLen = 0;
  TRect Bounds;
  TViewStamp RegionView;
};

class TElpArc : public TFigure {
  LV_FIGURE_CLASS(TElpArc)
 protected:
  bool ReadSpecialKey(std::string_view Key, std::string_view Value) override;

 public:
  TElpArc(int CX, int CY, int ALen, int BLen, int Angle, int StartAngle,
          int DrawAngle, int Width, int Style, TColor Color, int BrushStyle,
          TColor BrushColor, int ArcStyle, TBlockObj* Block,
          TDrawStyle DrawStyle);
  int ALen = 0;
  int BLen = 0;
  int StartAngle = 0;
  int DrawAngle = 0;
  int ArcStyle = 0;
  TRect Bounds;
  TViewStamp RegionView;
  void Invert();
  void ArrangeStyle(int S);
};

class TCircle : public TFigure {
  LV_FIGURE_CLASS(TCircle)
 protected:
  bool ReadSpecialKey(std::string_view Key, std::string_view Value) override;

 public:
  TCircle(int CX, int CY, int Radius, int Width, int Style, TColor Color,
          int BrushStyle, TColor BrushColor, TBlockObj* Block,
          TDrawStyle DrawStyle);
  int Radius = 0;
  void scale(int PercentX, int PercentY, const TPoint& Centre) override;
};

class TArc : public TFigure {
  LV_FIGURE_CLASS(TArc)
 protected:
  bool ReadSpecialKey(std::string_view Key, std::string_view Value) override;

 public:
  // (X1, Y1) and (X2, Y2) are moved onto the circle along their direction
  // from the centre.
  TArc(int CX, int CY, int Radius, int X1, int Y1, int X2, int Y2, int Width,
       int Style, TColor Color, int BrushStyle, TColor BrushColor, int ArcStyle,
       TBlockObj* Block, TDrawStyle DrawStyle);
  ~TArc() override;
  int Radius = 0;
  int ArcStyle = 0;
  TDrawRegion* ChordRegion = nullptr;
  void Invert();
  void ArrangeStyle(int S);
  // The quadrant (1..4) of P about C.
  static int Quadrant(const TPoint& C, const TPoint& P);
  void scale(int PercentX, int PercentY, const TPoint& Centre) override;
  void mirror(const TPoint& L1, const TPoint& L2) override;
};

// A bitmap file in a quadrilateral. Create loads the file and raises its
// error; the reader keeps a figure whose file cannot be loaded, with an
// empty picture and its name, flips and points.
class TBMPObject : public TFigure {
  LV_FIGURE_CLASS(TBMPObject)
 protected:
  bool ReadSpecialKey(std::string_view Key, std::string_view Value) override;
  bool FinishRead() override;

 public:
  TBMPObject(int X, int Y, const std::string& FileName, TBlockObj* Block,
             TDrawStyle DrawStyle);
  TPixelImage Picture;
  std::string PictureName;
  bool VertFlipped = false;
  bool HorzFlipped = false;
  TPixelImage Mask;
  TPixelImage Image;
  bool Rotated = false;
  void FlipHorz();
  void FlipVert();
  void rotate(int Angle, const TPoint& Centre) override;
  void scale(int PercentX, int PercentY, const TPoint& Centre) override;
  void mirror(const TPoint& L1, const TPoint& L2) override;

 private:
  struct NoLoad {};
  TBMPObject(NoLoad, TBlockObj* Block, TDrawStyle DrawStyle);
};

class TText : public TFigure {
  LV_FIGURE_CLASS(TText)
 protected:
  bool ReadSpecialKey(std::string_view Key, std::string_view Value) override;

 public:
  TText(int X, int Y, const std::string& Text, const TFont& Font,
        TBlockObj* Block, TDrawStyle DrawStyle);
  TColor FontColor = 0;
  std::string Text;
  std::unique_ptr<TFont> Font;
  int FontHeight = 0;
  int FontWidth = 0;
  int TextWidth = 0;
  int TextHeight = 0;
  void setRegionPoints();
  void CAlculateAngle();
  void rotate(int Angle, const TPoint& Centre) override;
  void scale(int PercentX, int PercentY, const TPoint& Centre) override;
  void mirror(const TPoint& L1, const TPoint& L2) override;
  void ModifyTextAndFont(TModifyMode Mode, int Value, const std::string& Text,
                         TFontStyles Styles) override;

 private:
  void MeasureFont();
};

#undef LV_FIGURE_CLASS
