// TFigure: the abstract base of the twelve figure classes (Figures.h). A
// figure lives in a block (TBlockObj) and keeps its points relative to the
// block's position (BlockX, BlockY); points are addressed 1-based.
//
// Ownership: a figure owns its point lists and its cached Region; it does
// not own its Block (nil for the editor's rubber bands). Block and layer
// must outlive the figure's use of them (drawing, handles, hit tests).
//
// Text format: GetSourceText appends the figure's lines (eight blanks, key,
// " = ", value) for the block writer to put between "FigureBegin" and
// "FigureEnd"; CreateFromSource reads them back. A value that is not a
// decimal integer, or a coordinate, length or angle beyond
// kMaxDrawingValue, raises EConvertError out of the reader. A PointCount
// larger than the points read pads both lists with (0, 0) points (never
// more than the lines could have carried, ten points a line).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lintrova/drawing/DrawRegion.h"
#include "lintrova/drawing/Drawengine.h"
#include "lintrova/drawing/Lvtypesutils.h"
#include "platform/vcl/core/TStrings.h"

class TBlockObj;
class TLayer;
class TModPoint;

using TModPointList = std::vector<TModPoint*>;

class TFigure {
 public:
  TFigure(TBlockObj* Block, TDrawStyle DrawStyle);
  virtual ~TFigure();
  TFigure(const TFigure&) = delete;
  TFigure& operator=(const TFigure&) = delete;

  TBlockObj* Block;
  std::string GroupIDs;
  int Width = -1;
  TColor Color = 0;
  int Style = -1;
  int RowStyle = -1;
  int AngleToPoint = 0;
  int Angle = 0;
  TColor BrushColor = -1;
  int BrushStyle = -1;
  std::vector<TPoint> OriginalPoints;
  std::vector<TPoint> ActualPoints;
  TPoint RotatePoint;
  int PointCount = 0;
  TDrawStyle DrawStyle;
  TDrawRegion* Region = nullptr;
  bool NeedRebuild = true;

  // The class name written as FigType.
  virtual const char* ClassName() const = 0;

  void GetSourceText(TStringList& Lines);
  virtual void GetSourceText(TSourceWriter& Out);
  virtual void GetSpecialProperties(TSourceWriter& Out) = 0;
  virtual void draw(TLVDrawEngine& Engine) {}
  virtual void getModPoints(TModPointList& List) {}
  virtual void getbounds(int& MaxX, int& MaxY, int& MinX, int& MinY) {}
  virtual void rotate(int Angle, const TPoint& Centre);
  virtual void mirror(const TPoint& L1, const TPoint& L2);
  virtual void ModifySelection(TModifyMode Mode, int Value);
  virtual void ModifyTextAndFont(TModifyMode Mode, int Value,
                                 const std::string& Text, TFontStyles Styles) {}
  virtual void scale(int PercentX, int PercentY, const TPoint& Centre);
  // Hit test at a point in layer coordinates.
  virtual bool isPointIn(int X, int Y) { return false; }
  // A deep copy in the same block; the caller owns it.
  virtual TFigure* duplicate() = 0;

  // The figure its lines describe (FigType first), or nil for an unknown
  // type; the caller owns it. Each line is scanned once: the common keys
  // and the class's own are read in the same pass.
  static TFigure* CreateFromSource(TStringList& Lines, TBlockObj* Block,
                                   TDrawStyle DrawStyle);
  static TFigure* CreateFromSource(const TSourceRange& Lines, TBlockObj* Block,
                                   TDrawStyle DrawStyle);
  // The common keys of the lines alone.
  void SetPropertiesFromSource(TStringList& Lines);

  // Point I (1-based); EListError when the list is shorter.
  TPoint GetOrig(int I) const;
  TPoint GetActual(int I) const;
  // Extends the list with (0, 0) points up to I first.
  void SetOrig(int I, const TPoint& P);
  void SetActual(int I, const TPoint& P);
  // P in layer coordinates.
  void setactualpoints(TPoint& Out, const TPoint& P) const;
  TPoint LayerPoint(int I) const;
  TPoint getP1() const { return GetActual(1); }
  // Re-bases the points onto another block (DX, DY = new minus old
  // position); RotatePoint stays.
  void move(int DX, int DY);

  void addgroupId(int N);
  void delgroupId();
  std::string curGroupId() const;

 protected:
  TLayer* Layer() const;
  TLVDrawEngine* LayerEngine() const;
  bool Flued() const;
  TColor PenColorToDraw() const;
  TColor FillColorToDraw() const;
  void SetPenMode(TLVDrawEngine& Engine) const;
  void AddHandle(TModPointList& List, TModPointType Type, TPointType Shape,
                 const TPoint& At, int Index, TColor HandleColor = 0xFF0000);
  // Both lists hold at least Count points (padded with (0, 0)).
  void EnsurePoints(int Count);
  // Copies every attribute of the base class (all but Block, DrawStyle
  // and the cached Region): a duplicate is the figure again, rotation
  // state included.
  void CopyCommon(const TFigure& From);
  void MinMaxOfActual(int& MaxX, int& MaxY, int& MinX, int& MinY) const;
  // Handles at the four corners and edge middles (indices 1..8).
  void RectHandles(TModPointList& List, TModPointType Type);

  // A line of eight blanks, Key, " = " and the value.
  static void WriteKey(TSourceWriter& Out, const char* Key, int Value);
  static void WriteKey(TSourceWriter& Out, const char* Key,
                       std::string_view Value);

  // Reading: lines 1.. of the figure's text, every statement once, the
  // common keys first and any other through ReadSpecialKey; then
  // FinishRead. A key read twice takes its last value.
  void ReadSource(const TSourceRange& Lines, bool Special);
  // A key of the class's own; false for one it does not know.
  virtual bool ReadSpecialKey(std::string_view Key, std::string_view Value) {
    return false;
  }
  // After the last line; false when the text makes no figure.
  virtual bool FinishRead() { return true; }
  // BrushStyle and BrushColor, the keys of the filled figures.
  bool ReadBrushKey(std::string_view Key, std::string_view Value);
  void WriteBrushKeys(TSourceWriter& Out) const;
  // The figure F read from Lines, with at least Points points, or nil
  // when its text makes none.
  template <class T>
  static TFigure* ReadInto(std::unique_ptr<T> F, const TSourceRange& Lines,
                           int Points) {
    TFigure* f = F.get();
    f->ReadSource(Lines, true);
    f->EnsurePoints(Points);
    return f->FinishRead() ? F.release() : nullptr;
  }

 private:
  bool ReadCommonKey(std::string_view Key, std::string_view Value,
                     int& OrigRead, int& ActRead);
};

// Direction of the axis point Q seen from P, as a clockwise angle (the rule
// of ellipses, elliptic arcs and texts).
int DirectionAngle(const TPoint& P, const TPoint& Q);
