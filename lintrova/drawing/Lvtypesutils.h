// Shared types of the drawing core: the enumerations (their ordinals are
// stored in drawing files and passed to scripts), the tokenizer and
// recognisers of the plain-text drawing format, and the integer geometry of
// figures and editor.
//
// Units: coordinates are tenths of a millimetre, y up; angles are tenths of
// a degree, polar angles counter-clockwise from +x. Every conversion of a
// floating-point value to a coordinate goes through Round (nearest, halves
// to even). Intermediate values are long double: 80-bit extended on both
// builds (i686 mingw and x86-64 g++ both map it to the x87 format).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/core/TStrings.h"
#include "platform/vcl/core/Types.h"
#include "platform/vcl/graphics/TGraphicsObject.h"

enum TLVTool {
  toSelect,
  toLine,
  toTwoLine,
  toRect,
  toPolygon,
  toEllipse,
  toCircle,
  toArc,
  toElpArc,
  toBezier,
  toPolyLine,
  toPoint,
  toText,
  toScale,
  toMove,
  toDuplicate,
  toRotate,
  toMirror,
  toArrayRect,
  toArrayPol,
  toTrim,
  toKnife,
  toOffset,
  toStretch,
  toExtend,
  toZoom,
  toInsertBlock,
  toInsertBitmap,
  toHatch
};
// dsTrace draws rubber bands with an exclusive-or pen; the others copy.
enum TDrawStyle { dsTrace, dsNormal, dsCanvas };
enum TModPointType {
  ptUnDefined,
  ptCirclePoint,
  ptLineEnd,
  ptPolyPoint,
  ptRectPoint,
  ptTextPoint,
  ptGroupPoint,
  ptBezierPoint,
  ptArcEnd,
  ptElpArcEnd,
  ptElpPoint,
  ptPictPoint
};
enum TPointType { ptRect, ptCircle, ptCross, ptStar };
// Line-end arrows: Right = at the end point, Left = at the start point.
enum TRowStyle {
  rsNone,
  rsRightSolid,
  rsLeftSolid,
  rsBothSolid,
  rsRightLight,
  rsLeftLight,
  rsBothLight
};
enum TPageLayout {
  plA0,
  plA1,
  plA2,
  plA3,
  plA4,
  plA5,
  plA6,
  plB4,
  plB5,
  plTabloid,
  plLetter,
  plCustom
};
enum TPageOrient { poLandscape, poPortrait };
enum THorzAligns { haNoChange, haTop, haBottom, haCenter, haDistHorz };
enum TVertAligns { vaNoChange, vaLeft, vaRight, vaCenter, vaDistVert };
// Layer state: drawn; hidden; drawn grey.
enum TShow { seen, lost, flue };
enum TGuideType { gtVert, gtHorz };
enum TModifyMode {
  mmPenColor,
  mmPenWidth,
  mmBrushColor,
  mmPenStyle,
  mmBrushStyle,
  mmRowStyle,
  mmText,
  mmFontName,
  mmFontSize,
  mmFontCs,
  mmFontColor,
  mmFontStyle
};
enum TOrderStyle { osBack, osFront, osBward, osFWard };
enum TFlipMode { fmVert, fmHorz };
enum TStatementType {
  stDocBegin,
  stDocEnd,
  stLayerBegin,
  stLayerEnd,
  stBlockBegin,
  stBlockEnd,
  StFigureBegin,
  stFigureEnd,
  tValue,
  stPoints,
  stDocValue,
  stLayerValue,
  stBlockValue,
  StFigureValue,
  stUndefined
};
enum TGuideTraces { gtNone, gtNinty, gtThirty, gtFortyFive, gtSixty };

constexpr int kMaxTokens = 100;
using TTokenArray = std::array<std::string, kMaxTokens>;

struct TLayerInfo {
  std::string Name;
  bool Visible = false;
  bool Flued = false;
};

// Nearest integer, halves to the even neighbour; saturated to the 32-bit
// range.
int Round(long double value);

// The largest magnitude of a coordinate, length or angle a drawing text may
// carry: a block position plus a point relative to it stays a 32-bit
// number. Wider values are refused on reading (EConvertError).
constexpr int kMaxDrawingValue = (1 << 30) - 1;
// A 64-bit result of coordinate arithmetic saturated to the 32-bit range.
// The geometry computes sums, differences and products of coordinates in
// 64 bits and stores them through this.
int Clamp32(std::int64_t value);
inline int AddCoord(std::int64_t a, std::int64_t b) {
  return Clamp32(a + b);
}
inline int SubCoord(std::int64_t a, std::int64_t b) {
  return Clamp32(a - b);
}
// The middle of two coordinates, halves towards zero.
inline int MidCoord(std::int64_t a, std::int64_t b) {
  return static_cast<int>((a + b) / 2);
}
// The integer of a drawing text's value: EConvertError naming the value
// (cut to a readable length) when it is not one.
int SourceInt(std::string_view Value);
// The same within +-kMaxDrawingValue.
int SourceCoord(std::string_view Value);
// EConvertError naming Text when V lies outside +-kMaxDrawingValue.
void CheckDrawingRange(std::int64_t V, std::string_view Text);

// Source lines. A line yields at most kMaxTokens stored tokens; Count
// counts every token, also those beyond the array, which are dropped.
void GetTokensInLine(const std::string& Line, int& Count, TTokenArray& Tokens);
// True for a line of exactly three tokens whose second is "=". The view
// form gives Key and Value as views into Line; with SkipEmpty, empty
// tokens (two blanks in a row) are left out before counting.
bool CheckStatement(const std::string& Line, std::string& Key,
                    std::string& Value);
bool CheckStatement(std::string_view Line, std::string_view& Key,
                    std::string_view& Value, bool SkipEmpty = false);
// One of the eight markers, else stUndefined; recognised without
// splitting the line.
TStatementType CheckHeader(std::string_view Line);
// The N-th (1-based) "[x,y]" of the line; Default when the line has fewer
// points or the numbers do not convert.
TPoint GetPointFromSource(int N, std::string_view Line,
                          const TPoint& Default = TPoint());
// Points 1..Count of the line in one pass: Out[k] is set for each point
// that converts and left alone for one that does not. The number of
// points the line holds (at most Count are looked at).
int GetPointsFromSource(std::string_view Line, TPoint* Out, int Count);

// A drawing text split into lines once, each line's marker recognised
// once; the readers of document, layer, block and figure work on ranges of
// it. Made from a text, the lines view it (it must outlive this and stay
// unchanged), split as the string lists split: at CR LF, CR or LF, a NUL
// ending the text, a final line break adding no empty line. Made from a
// string list, the lines are copied.
class TSourceLines {
 public:
  explicit TSourceLines(std::string_view Text);
  explicit TSourceLines(const TStrings& Lines);
  TSourceLines(const TSourceLines&) = delete;
  TSourceLines& operator=(const TSourceLines&) = delete;

  int Count() const { return static_cast<int>(lines_.size()); }
  std::string_view operator[](int I) const {
    return lines_[static_cast<size_t>(I)];
  }
  TStatementType Header(int I) const {
    return static_cast<TStatementType>(headers_[static_cast<size_t>(I)]);
  }

 private:
  void Classify();
  std::string own_;
  std::vector<std::string_view> lines_;
  std::vector<std::uint8_t> headers_;
};

// Where a drawing text is written: a string list, a line each, or one
// text, each line followed by CR LF (what the list's text would be), which
// spares a string a line on the way to a file.
class TSourceWriter {
 public:
  explicit TSourceWriter(TStrings& Lines) : list_(&Lines) {}
  explicit TSourceWriter(std::string& Text) : text_(&Text) {}
  TSourceWriter(const TSourceWriter&) = delete;
  TSourceWriter& operator=(const TSourceWriter&) = delete;

  // Pieces of the current line.
  TSourceWriter& operator<<(std::string_view S);
  TSourceWriter& operator<<(const char* S) {
    return *this << std::string_view(S);
  }
  TSourceWriter& operator<<(int V);
  // Ends the current line.
  void EndLine();
  void Line(std::string_view S) {
    *this << S;
    EndLine();
  }

 private:
  TStrings* list_ = nullptr;
  std::string* text_ = nullptr;
  std::string line_;
};

// Lines [First, Last) of a scanned text: what one reader is given.
struct TSourceRange {
  const TSourceLines* Lines;
  int First;
  int Last;
  int Count() const { return Last - First; }
  // Line I of the range (0-based).
  std::string_view operator[](int I) const { return (*Lines)[First + I]; }
  TStatementType Header(int I) const { return Lines->Header(First + I); }
  TSourceRange Sub(int From, int To) const {
    return TSourceRange{Lines, First + From, First + To};
  }
};

// The address of the Index-th (1-based) 32-bit integer starting at P.
const std::int32_t* readInt(const void* P, int Index);

// Geometry.
// P turned clockwise (as seen on the page) by Angle about Centre.
TPoint getRelativePointbyAngle(int Angle, const TPoint& Centre,
                               const TPoint& P);
// P scaled about Centre by percentages.
TPoint getRelativePointbyscale(int PercentX, int PercentY, const TPoint& Centre,
                               const TPoint& P);
// The hit test of straight edges (no distance tolerance).
bool IspointInLine(const TPoint& A, const TPoint& B, const TPoint& Q);
// The mirror image of P across the line through L1 and L2.
TPoint GetSymetricPoint(const TPoint& P, const TPoint& L1, const TPoint& L2);
// Polar angle of P2 seen from P1, 0..3600.
int GetAngleofLine(const TPoint& P1, const TPoint& P2);
// Segment intersection. False for parallel segments (X, Y untouched) and
// for an intersection off either segment (X, Y written all the same).
bool LineToLine(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4,
                int& X, int& Y);
bool LineInter(const TPoint& P1, const TPoint& P2, const TPoint& P3,
               const TPoint& P4, TPoint& I);
// Where the ray at the polar angle Angle meets the ellipse of semi-axes A
// (x) and B (y) about (CX, CY), then turned clockwise by Rotation.
TPoint GetPointOnEllipse(int CX, int CY, int A, int B, int Rotation, int Angle);
// An 8 x 8 pixel mark with the canvas's current pen and brush.
class TDrawSurface;
void PutSign(TDrawSurface* Canvas, const TPoint& P);

// |P - Q| with the squares summed in 64 bits.
long double Distance(const TPoint& P, const TPoint& Q);
