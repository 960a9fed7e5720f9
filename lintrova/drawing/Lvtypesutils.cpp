#include "lintrova/drawing/Lvtypesutils.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "lintrova/drawing/DrawSurface.h"
#include "platform/vcl/core/Exception.h"
#include "platform/vcl/core/SysUtils.h"

namespace {

constexpr long double kPi = 3.14159265358979323846264338327950288L;

// Polar angle of (dx, dy) by the quadrant rule the figures share: exact on
// the axes, arctan of the absolute ratio elsewhere.
long double QuadrantAngle(std::int64_t dx, std::int64_t dy) {
  if (dy == 0) return dx >= 0 ? 0.0L : kPi;
  if (dx == 0) return dy >= 0 ? kPi / 2 : -kPi / 2;
  long double a = std::atan(std::fabs(static_cast<long double>(dy)) /
                            std::fabs(static_cast<long double>(dx)));
  if (dx > 0 && dy > 0) return a;
  if (dx < 0 && dy > 0) return kPi - a;
  if (dx < 0) return kPi + a;
  return 2 * kPi - a;
}

void Store(int& Count, TTokenArray& Tokens, std::string&& token) {
  if (Count < kMaxTokens) Tokens[static_cast<size_t>(Count)] = std::move(token);
  ++Count;
}

}  // namespace

int Round(long double value) {
  long double r = std::nearbyintl(value);
  // Coordinates past the 32-bit range (or no number at all) saturate
  // rather than overflow the conversion.
  if (!(r >= INT_MIN)) return INT_MIN;
  if (r > INT_MAX) return INT_MAX;
  return static_cast<int>(r);
}

int Clamp32(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

namespace {

// A value quoted in an error message: a whole line of digits would make a
// message nobody can read (or show).
std::string Quoted(std::string_view Value) {
  constexpr size_t kShown = 32;
  if (Value.size() <= kShown) return std::string(Value);
  return std::string(Value.substr(0, kShown)) + "...";
}

}  // namespace

int SourceInt(std::string_view Value) {
  int v = 0;
  if (!TryStrToInt(std::string(Value), v))
    throw EConvertError(Format(SysConst::SInvalidInteger, {Quoted(Value)}));
  return v;
}

void CheckDrawingRange(std::int64_t V, std::string_view Text) {
  if (V < -kMaxDrawingValue || V > kMaxDrawingValue)
    throw EConvertError("'" + Quoted(Text) +
                        "' is out of the range of a drawing");
}

int SourceCoord(std::string_view Value) {
  int v = SourceInt(Value);
  CheckDrawingRange(v, Value);
  return v;
}

long double Distance(const TPoint& P, const TPoint& Q) {
  // Differences reach 2^32, their squares 2^64: summed in extended
  // precision, which holds them exactly below 2^63.
  long double dx = static_cast<long double>(P.X) - Q.X;
  long double dy = static_cast<long double>(P.Y) - Q.Y;
  return std::sqrt(dx * dx + dy * dy);
}

void GetTokensInLine(const std::string& Line, int& Count, TTokenArray& Tokens) {
  Count = 0;
  std::string current;
  bool leading = true;
  for (size_t i = 0; i < Line.size(); ++i) {
    char c = Line[i];
    if (c == ' ') {
      if (leading) continue;
      Store(Count, Tokens, std::move(current));
      current.clear();
    } else if (c == '\'') {
      Store(Count, Tokens, Line.substr(i + 1));
      return;
    } else {
      leading = false;
      current += c;
    }
  }
  if (!current.empty()) Store(Count, Tokens, std::move(current));
}

namespace {

// The first tokens of a line as GetTokensInLine splits it, as views, in
// one pass that stops once more than Max tokens are seen. Blanks before the
// first token are skipped; after it every blank ends a token (two blanks
// make an empty one); a quote makes the rest of the line one token,
// dropping what the current token had collected. The number of tokens
// (Max + 1 for "more than Max").
int FirstTokens(std::string_view Line, std::string_view* Out, int Max,
                bool SkipEmpty) {
  int count = 0;
  auto store = [&](std::string_view t) {
    if (SkipEmpty && t.empty()) return true;
    if (count == Max) {
      ++count;
      return false;
    }
    Out[count++] = t;
    return true;
  };
  size_t i = Line.find_first_not_of(' ');
  if (i == std::string_view::npos) return 0;
  size_t start = i;
  for (; i < Line.size(); ++i) {
    char c = Line[i];
    if (c == ' ') {
      if (!store(Line.substr(start, i - start))) return count;
      start = i + 1;
    } else if (c == '\'') {
      store(Line.substr(i + 1));
      return count;
    }
  }
  if (start < Line.size()) store(Line.substr(start));
  return count;
}

}  // namespace

bool CheckStatement(std::string_view Line, std::string_view& Key,
                    std::string_view& Value, bool SkipEmpty) {
  std::string_view t[3];
  if (FirstTokens(Line, t, 3, SkipEmpty) != 3 || t[1] != "=") return false;
  Key = t[0];
  Value = t[2];
  return true;
}

bool CheckStatement(const std::string& Line, std::string& Key,
                    std::string& Value) {
  std::string_view k, v;
  if (!CheckStatement(std::string_view(Line), k, v)) return false;
  Key = k;
  Value = v;
  return true;
}

TStatementType CheckHeader(std::string_view Line) {
  // A marker is one token: the line's first non-blank characters followed
  // by nothing or by one blank (a second would make an empty token).
  size_t i = Line.find_first_not_of(' ');
  if (i == std::string_view::npos) return stUndefined;
  // Every marker ends in "Begin" or "End"; most lines are statements.
  // A one-token line ends with its token (also after a quote) or with the
  // one blank after it.
  const char last = Line.back();
  if (last != 'n' && last != 'd' && last != ' ') return stUndefined;
  std::string_view t[1];
  if (FirstTokens(Line.substr(i), t, 1, false) != 1) return stUndefined;
  static const struct {
    std::string_view text;
    TStatementType type;
  } kMarkers[] = {{"DocBegin", stDocBegin},     {"LayerBegin", stLayerBegin},
                  {"BlockBegin", stBlockBegin}, {"FigureBegin", StFigureBegin},
                  {"DocEnd", stDocEnd},         {"LayerEnd", stLayerEnd},
                  {"BlockEnd", stBlockEnd},     {"FigureEnd", stFigureEnd}};
  for (const auto& m : kMarkers)
    if (t[0] == m.text) return m.type;
  return stUndefined;
}

namespace {

// "[x,y]": x before the first comma, y after it with a second comma
// dropped; false when either does not convert.
bool PointOfText(std::string_view inner, TPoint& p) {
  size_t comma = inner.find(',');
  std::string x(inner.substr(0, comma));
  std::string y;
  if (comma != std::string_view::npos) {
    y = inner.substr(comma + 1);
    size_t later = y.find(',');
    if (later != std::string::npos) y.erase(later, 1);
  }
  int px = 0, py = 0;
  if (!TryStrToInt(x, px) || !TryStrToInt(y, py)) return false;
  p = TPoint(px, py);
  return true;
}

// Calls Each(k, inner text) for the points 1..Count of the line; every
// "]" after a "[" closes one, whose text starts after the latest "[".
template <class F>
int EachPoint(std::string_view Line, int Count, F Each) {
  size_t open = std::string_view::npos;
  int closes = 0;
  for (size_t i = 0; i < Line.size() && closes < Count; ++i) {
    if (Line[i] == '[') {
      open = i;
    } else if (Line[i] == ']' && open != std::string_view::npos) {
      Each(closes, Line.substr(open + 1, i - open - 1));
      ++closes;
    }
  }
  return closes;
}

}  // namespace

TPoint GetPointFromSource(int N, std::string_view Line, const TPoint& Default) {
  TPoint result = Default;
  EachPoint(Line, N, [&](int k, std::string_view inner) {
    TPoint p;
    if (k == N - 1 && PointOfText(inner, p)) result = p;
  });
  return result;
}

int GetPointsFromSource(std::string_view Line, TPoint* Out, int Count) {
  return EachPoint(Line, Count, [&](int k, std::string_view inner) {
    PointOfText(inner, Out[k]);
  });
}

TSourceLines::TSourceLines(std::string_view Text) {
  size_t i = 0, n = Text.size();
  while (i < n && Text[i] != 0) {
    size_t start = i;
    while (i < n && Text[i] != 0 && Text[i] != '\r' && Text[i] != '\n') ++i;
    lines_.push_back(Text.substr(start, i - start));
    if (i < n && Text[i] == '\r') ++i;
    if (i < n && Text[i] == '\n') ++i;
  }
  Classify();
}

TSourceLines::TSourceLines(const TStrings& Lines) {
  const int count = Lines.Count();
  std::vector<size_t> ends;
  ends.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    own_ += Lines[i];
    ends.push_back(own_.size());
  }
  size_t start = 0;
  for (size_t end : ends) {
    lines_.push_back(std::string_view(own_).substr(start, end - start));
    start = end;
  }
  Classify();
}

void TSourceLines::Classify() {
  headers_.reserve(lines_.size());
  for (std::string_view l : lines_)
    headers_.push_back(static_cast<std::uint8_t>(CheckHeader(l)));
}

TSourceWriter& TSourceWriter::operator<<(std::string_view S) {
  (text_ ? *text_ : line_).append(S);
  return *this;
}

TSourceWriter& TSourceWriter::operator<<(int V) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, V);
  return *this << std::string_view(buf, static_cast<size_t>(r.ptr - buf));
}

void TSourceWriter::EndLine() {
  if (text_) {
    text_->append("\r\n");
  } else {
    list_->Add(line_);
    line_.clear();
  }
}

const std::int32_t* readInt(const void* P, int Index) {
  return static_cast<const std::int32_t*>(P) + (Index - 1);
}

TPoint getRelativePointbyAngle(int Angle, const TPoint& Centre,
                               const TPoint& P) {
  std::int64_t dx = static_cast<std::int64_t>(P.X) - Centre.X;
  std::int64_t dy = static_cast<std::int64_t>(P.Y) - Centre.Y;
  long double r = Distance(P, Centre);
  long double phi = QuadrantAngle(dx, dy) - Angle * kPi / 1800;
  return TPoint(AddCoord(Centre.X, Round(r * std::cos(phi))),
                AddCoord(Centre.Y, Round(r * std::sin(phi))));
}

TPoint getRelativePointbyscale(int PercentX, int PercentY, const TPoint& Centre,
                               const TPoint& P) {
  long double sx = PercentX / 100.0L;
  long double sy = PercentY / 100.0L;
  return TPoint(
      SubCoord(Centre.X,
               Round((static_cast<long double>(Centre.X) - P.X) * sx)),
      SubCoord(Centre.Y,
               Round((static_cast<long double>(Centre.Y) - P.Y) * sy)));
}

bool IspointInLine(const TPoint& A, const TPoint& B, const TPoint& Q) {
  bool inX = (A.X <= Q.X && Q.X <= B.X) || (B.X <= Q.X && Q.X <= A.X);
  bool inY = (A.Y <= Q.Y && Q.Y <= B.Y) || (B.Y <= Q.Y && Q.Y <= A.Y);
  if (!inX || !inY) return false;
  double s1 = B.X == A.X ? 0.0
                         : (static_cast<double>(B.Y) - A.Y) /
                               (static_cast<double>(B.X) - A.X);
  double s2 = Q.X == A.X ? 0.0
                         : (static_cast<double>(Q.Y) - A.Y) /
                               (static_cast<double>(Q.X) - A.X);
  return std::fabs(s1 - s2) < 0.1;
}

TPoint GetSymetricPoint(const TPoint& P, const TPoint& L1, const TPoint& L2) {
  if (L1.X == L2.X) return TPoint(SubCoord(2 * std::int64_t{L1.X}, P.X), P.Y);
  if (L1.Y == L2.Y) return TPoint(P.X, SubCoord(2 * std::int64_t{L1.Y}, P.Y));
  double m =
      (static_cast<double>(L1.Y) - L2.Y) / (static_cast<double>(L1.X) - L2.X);
  // m x - y = m L1.x - L1.y (the mirror line) and x / m + y = P.x / m + P.y
  // (the perpendicular through P), solved by Cramer's rule.
  double a1 = m, b1 = -1, c1 = m * L1.X - static_cast<double>(L1.Y);
  double a2 = 1 / m, b2 = 1, c2 = P.X / m + P.Y;
  double det = a1 * b2 - b1 * a2;
  double fx = (c1 * b2 - b1 * c2) / det;
  double fy = (a1 * c2 - c1 * a2) / det;
  return TPoint(Round(2 * fx - P.X), Round(2 * fy - P.Y));
}

int GetAngleofLine(const TPoint& P1, const TPoint& P2) {
  if (P1 == P2) return 0;
  if (P1.X == P2.X) return P2.Y > P1.Y ? 900 : 2700;
  if (P1.Y == P2.Y) return P2.X > P1.X ? 0 : 1800;
  std::int64_t dx = static_cast<std::int64_t>(P2.X) - P1.X;
  std::int64_t dy = static_cast<std::int64_t>(P2.Y) - P1.Y;
  double a = std::atan(std::fabs(static_cast<double>(dy)) /
                       std::fabs(static_cast<double>(dx)));
  const double pi = static_cast<double>(kPi);
  if (dx < 0 && dy > 0)
    a = pi - a;
  else if (dx < 0 && dy < 0)
    a = pi + a;
  else if (dx > 0 && dy < 0)
    a = 2 * pi - a;
  return Round(a / pi * 1800);
}

bool LineToLine(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4,
                int& X, int& Y) {
  auto lineOf = [](int xa, int ya, int xb, int yb, long double& a,
                   long double& b, long double& c) {
    if (xa == xb) {
      a = 1, b = 0, c = -static_cast<long double>(xa);
    } else if (ya == yb) {
      a = 0, b = 1, c = -static_cast<long double>(ya);
    } else {
      double m =
          (static_cast<double>(yb) - ya) / (static_cast<double>(xb) - xa);
      a = -m, b = 1, c = static_cast<long double>(m) * xa - ya;
    }
  };
  long double a1, b1, c1, a2, b2, c2;
  lineOf(X1, Y1, X2, Y2, a1, b1, c1);
  lineOf(X3, Y3, X4, Y4, a2, b2, c2);
  long double det = a1 * b2 - b1 * a2;
  if (det == 0) return false;
  X = Round((b1 * c2 - b2 * c1) / det);
  Y = Round((c1 * a2 - a1 * c2) / det);
  TPoint i(X, Y);
  return IspointInLine(TPoint(X1, Y1), TPoint(X2, Y2), i) &&
         IspointInLine(TPoint(X3, Y3), TPoint(X4, Y4), i);
}

bool LineInter(const TPoint& P1, const TPoint& P2, const TPoint& P3,
               const TPoint& P4, TPoint& I) {
  return LineToLine(P1.X, P1.Y, P2.X, P2.Y, P3.X, P3.Y, P4.X, P4.Y, I.X, I.Y);
}

TPoint GetPointOnEllipse(int CX, int CY, int A, int B, int Rotation,
                         int Angle) {
  TPoint p;
  if (Angle == 0 || Angle == 3600) {
    p = TPoint(AddCoord(CX, A), CY);
  } else if (Angle == 900) {
    p = TPoint(CX, AddCoord(CY, B));
  } else if (Angle == 1800) {
    p = TPoint(SubCoord(CX, A), CY);
  } else if (Angle == 2700) {
    p = TPoint(CX, SubCoord(CY, B));
  } else {
    long double phi = Angle * kPi / 1800;
    long double t = std::tan(phi);
    long double a = A, b = B;
    long double x = a * b / std::sqrt(b * b + a * a * t * t);
    if (std::cos(phi) < 0) x = -x;
    p = TPoint(AddCoord(CX, Round(x)), AddCoord(CY, Round(x * t)));
  }
  if (Rotation != 0) p = getRelativePointbyAngle(Rotation, TPoint(CX, CY), p);
  return p;
}

void PutSign(TDrawSurface* Canvas, const TPoint& P) {
  Canvas->Rectangle(SubCoord(P.X, 4), SubCoord(P.Y, 4), AddCoord(P.X, 4),
                    AddCoord(P.Y, 4));
}
