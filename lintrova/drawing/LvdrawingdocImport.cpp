// Metafile import of TLVDrawingDoc: the records of an enhanced-metafile
// image become figures. Every record starts with its type and its size in
// bytes (two 32-bit little-endian words); the fields used, by byte offset
// from the record's start:
//   1  header        8 rclBounds (device units), 24 rclFrame (0.01 mm)
//   3, 4             polygon, polyline: 24 count, 28 points (x, y: 32 bits)
//   86, 87           the same with 16-bit signed points
//   27, 54           move-to, line-to: 8 x, 12 y
//   42, 43, 45       ellipse, rectangle, arc: 8 box (left, top, right,
//                    bottom); the arc's start at 24 and end at 32
//   38  create pen   12 style, 16 width x, 24 colour
//   39  brush        12 style, 16 colour
//   93  mono brush   (a pattern brush: no colour of its own)
//   14  end of file
// A count is never trusted beyond what the record's size can hold, and a
// record whose size runs past the image ends the import.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "lintrova/drawing/Lvdrawingdoc.h"
#include "platform/vcl/core/Exception.h"

namespace {
std::int32_t Int32At(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return static_cast<std::int32_t>(v);
}
std::int16_t Int16At(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return static_cast<std::int16_t>(v);
}

// Half the distance of two coordinates, towards zero.
int HalfSpan(std::int64_t a, std::int64_t b) {
  return static_cast<int>((a > b ? a - b : b - a) / 2);
}

struct TImport {
  TLayer* Layer = nullptr;
  int X = 0, Y = 0;
  long double R = 1;
  TPoint Current;
  int PenWidth = 1;
  int PenStyle = psSolid;
  TColor PenColor = 0;
  int BrushStyle = bsClear;
  TColor BrushColor = clWhite;
  std::vector<TPoint> Points;

  // Mapped points are kept within half the drawing's range: a figure
  // stores its points relative to its first, and those distances must stay
  // within the range for the drawing to be saved and read back.
  static int Within(std::int64_t v) {
    constexpr std::int64_t kHalf = kMaxDrawingValue / 2;
    return static_cast<int>(std::clamp<std::int64_t>(v, -kHalf, kHalf));
  }
  int MapX(long double c) const {
    return Within(std::int64_t{X} + Round(c * R / 63));
  }
  int MapY(long double c) const {
    return Within(std::int64_t{Y} - Round(c * R / 63));
  }
  TPoint Map(int x, int y) const { return TPoint(MapX(x), MapY(y)); }

  void Box(const std::uint8_t* r, int& L, int& T, int& Rt, int& B) const {
    L = MapX(Int32At(r + 8));
    T = MapY(Int32At(r + 12));
    Rt = MapX(Int32At(r + 16));
    B = MapY(Int32At(r + 20));
  }

  void Poly(const std::uint8_t* r, std::uint32_t size, bool Short,
            bool Closed) {
    if (size < 28) return;
    const std::uint32_t each = Short ? 4 : 8;
    std::uint32_t count = static_cast<std::uint32_t>(Int32At(r + 24));
    count = std::min(count, (size - 28) / each);
    if (count == 0) return;
    Points.clear();
    Points.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t* p = r + 28 + i * each;
      if (Short)
        Points.push_back(Map(Int16At(p), Int16At(p + 2)));
      else
        Points.push_back(Map(Int32At(p), Int32At(p + 4)));
    }
    if (Closed)
      Layer->Polygon(Points.data(), static_cast<int>(count), PenWidth, PenStyle,
                     PenColor, BrushStyle, BrushColor);
    else
      Layer->PolyLine(Points.data(), static_cast<int>(count), PenWidth,
                      PenStyle, PenColor, rsNone);
  }

  // False at the end-of-file record.
  bool Record(const std::uint8_t* r, std::uint32_t type, std::uint32_t size) {
    int L, T, Rt, B;
    switch (type) {
      case 14:
        return false;
      case 3:
      case 4:
        Poly(r, size, false, type == 3);
        break;
      case 86:
      case 87:
        Poly(r, size, true, type == 86);
        break;
      case 27:
        if (size >= 16) Current = Map(Int32At(r + 8), Int32At(r + 12));
        break;
      case 54:
        if (size >= 16) {
          TPoint p = Map(Int32At(r + 8), Int32At(r + 12));
          Layer->Line(Current.X, Current.Y, p.X, p.Y, PenWidth, PenStyle,
                      PenColor, rsNone);
          Current = p;
        }
        break;
      case 42:
        if (size >= 24) {
          Box(r, L, T, Rt, B);
          Layer->Ellipse(MidCoord(L, Rt), MidCoord(T, B), HalfSpan(L, Rt),
                         HalfSpan(T, B), 0, PenWidth, PenStyle, PenColor,
                         BrushStyle, BrushColor);
        }
        break;
      case 43:
        if (size >= 24) {
          Box(r, L, T, Rt, B);
          Layer->Rectangle(L, T, Rt, B, PenWidth, PenStyle, PenColor,
                           BrushStyle, BrushColor);
        }
        break;
      case 45:
        // A circular arc in the box's centre with half its width as the
        // radius; GDI runs counter-clockwise from start to end on the
        // screen, which the y flip keeps on the page.
        if (size >= 40) {
          Box(r, L, T, Rt, B);
          TPoint s = Map(Int32At(r + 24), Int32At(r + 28));
          TPoint e = Map(Int32At(r + 32), Int32At(r + 36));
          Layer->Arc(MidCoord(L, Rt), MidCoord(T, B), HalfSpan(Rt, L), s.X, s.Y,
                     e.X, e.Y, PenWidth, PenStyle, PenColor, 0, 0, 0);
        }
        break;
      case 38:
        if (size >= 28) {
          int style = Int32At(r + 12);
          PenStyle = style >= 1 && style <= 5 ? style : psSolid;
          int w = Int32At(r + 16);
          PenWidth = w == 0 ? 1 : (w > 2 ? 3 : (w < 0 ? 1 : w));
          PenColor = Int32At(r + 24);
        }
        break;
      case 39:
        if (size >= 20) {
          BrushColor = Int32At(r + 16);
          BrushStyle = Int32At(r + 12) == 1 ? bsClear : bsSolid;
        }
        break;
      case 93:
        // The record names a bitmap pattern, not a colour: a solid brush
        // in the colour in force.
        BrushStyle = bsSolid;
        break;
      default:
        break;
    }
    return true;
  }
};
}  // namespace

bool TLVDrawingDoc::InsertEMFBits(int N, int X, int Y, const std::uint8_t* Bits,
                                  std::size_t Size) {
  if (!CheckLayerForCreation(N)) return false;
  SaveState();
  if (!Bits || Size < 40 || Int32At(Bits) != 1) return false;
  const long double boundsW = std::fabs(
      static_cast<long double>(Int32At(Bits + 16)) - Int32At(Bits + 8));
  const long double boundsH = std::fabs(
      static_cast<long double>(Int32At(Bits + 20)) - Int32At(Bits + 12));
  const long double frameW = std::fabs(
      static_cast<long double>(Int32At(Bits + 32)) - Int32At(Bits + 24));
  const long double frameH = std::fabs(
      static_cast<long double>(Int32At(Bits + 36)) - Int32At(Bits + 28));
  // A vertical or horizontal line has bounds of no width (or height): the
  // other direction gives the ratio.
  long double r;
  if (boundsW != 0)
    r = frameW / boundsW;
  else if (boundsH != 0)
    r = frameH / boundsH;
  else
    return false;

  DeselectAll(0);
  TImport im;
  im.Layer = Layers[N];
  im.X = X;
  im.Y = Y;
  im.R = r;
  std::size_t at = 0;
  while (Size - at >= 8) {
    const std::uint8_t* rec = Bits + at;
    const std::uint32_t type = static_cast<std::uint32_t>(Int32At(rec));
    const std::uint32_t size = static_cast<std::uint32_t>(Int32At(rec + 4));
    if (size < 8 || size % 4 != 0 || size > Size - at) break;
    if (!im.Record(rec, type, size)) break;
    at += size;
  }
  // The figures were made selected, each in its own block: one block now.
  Layers[N]->groupSelection();
  Layers[N]->reselect();
  HasSelection = true;
  AfterChange();
  Refresh();
  return true;
}

bool TLVDrawingDoc::InsertWMF(int N, int X, int Y,
                              const std::string& FileName) {
  if (!CheckLayerForCreation(N)) return false;
  std::ifstream f(FileName, std::ios::binary);
  if (!f) throw EFOpenError("Cannot open file \"" + FileName + "\"");
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)),
                                  std::istreambuf_iterator<char>());
  // An enhanced metafile starts with its header record (type 1) and has
  // the signature " EMF" at byte 40.
  const bool enhanced = bytes.size() >= 44 && Int32At(bytes.data()) == 1 &&
                        Int32At(bytes.data() + 40) == 0x464D4520;
  if (enhanced) return InsertEMFBits(N, X, Y, bytes.data(), bytes.size());
  std::vector<std::uint8_t> emf;
  if (!WinMetafileToEnhanced(bytes, emf)) return false;
  return InsertEMFBits(N, X, Y, emf.data(), emf.size());
}
