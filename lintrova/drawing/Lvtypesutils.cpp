#include "lintrova/drawing/Lvtypesutils.h"

#include <climits>
#include <cmath>
#include <cstdlib>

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

long double Distance(const TPoint& P, const TPoint& Q) {
  std::int64_t dx = static_cast<std::int64_t>(P.X) - Q.X;
  std::int64_t dy = static_cast<std::int64_t>(P.Y) - Q.Y;
  return std::sqrt(static_cast<long double>(dx * dx + dy * dy));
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

bool CheckStatement(const std::string& Line, std::string& Key,
                    std::string& Value) {
  int count = 0;
  TTokenArray tokens;
  GetTokensInLine(Line, count, tokens);
  if (count != 3 || tokens[1] != "=") return false;
  Key = tokens[0];
  Value = tokens[2];
  return true;
}

TStatementType CheckHeader(const std::string& Line) {
  int count = 0;
  TTokenArray tokens;
  GetTokensInLine(Line, count, tokens);
  if (count != 1) return stUndefined;
  static const struct {
    const char* text;
    TStatementType type;
  } kMarkers[] = {{"DocBegin", stDocBegin},     {"LayerBegin", stLayerBegin},
                  {"BlockBegin", stBlockBegin}, {"FigureBegin", StFigureBegin},
                  {"DocEnd", stDocEnd},         {"LayerEnd", stLayerEnd},
                  {"BlockEnd", stBlockEnd},     {"FigureEnd", stFigureEnd}};
  for (const auto& m : kMarkers)
    if (tokens[0] == m.text) return m.type;
  return stUndefined;
}

TPoint GetPointFromSource(int N, const std::string& Line,
                          const TPoint& Default) {
  size_t open = std::string::npos;
  int closes = 0;
  for (size_t i = 0; i < Line.size(); ++i) {
    if (Line[i] == '[') {
      open = i;
    } else if (Line[i] == ']' && open != std::string::npos) {
      if (++closes != N) continue;
      std::string inner = Line.substr(open + 1, i - open - 1);
      size_t comma = inner.find(',');
      std::string x = inner.substr(0, comma);
      std::string y;
      if (comma != std::string::npos) {
        y = inner.substr(comma + 1);
        size_t later = y.find(',');
        if (later != std::string::npos) y.erase(later, 1);
      }
      int px = 0;
      int py = 0;
      if (!TryStrToInt(x, px) || !TryStrToInt(y, py)) return Default;
      return TPoint(px, py);
    }
  }
  return Default;
}

const std::int32_t* readInt(const void* P, int Index) {
  return static_cast<const std::int32_t*>(P) + (Index - 1);
}

TPoint getRelativePointbyAngle(int Angle, const TPoint& Centre,
                               const TPoint& P) {
  std::int64_t dx = static_cast<std::int64_t>(P.X) - Centre.X;
  std::int64_t dy = static_cast<std::int64_t>(P.Y) - Centre.Y;
  long double r = std::sqrt(static_cast<long double>(dx * dx + dy * dy));
  long double phi = QuadrantAngle(dx, dy) - Angle * kPi / 1800;
  return TPoint(Centre.X + Round(r * std::cos(phi)),
                Centre.Y + Round(r * std::sin(phi)));
}

TPoint getRelativePointbyscale(int PercentX, int PercentY, const TPoint& Centre,
                               const TPoint& P) {
  long double sx = PercentX / 100.0L;
  long double sy = PercentY / 100.0L;
  return TPoint(
      Centre.X - Round((static_cast<long double>(Centre.X) - P.X) * sx),
      Centre.Y - Round((static_cast<long double>(Centre.Y) - P.Y) * sy));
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
  if (L1.X == L2.X) return TPoint(2 * L1.X - P.X, P.Y);
  if (L1.Y == L2.Y) return TPoint(P.X, 2 * L1.Y - P.Y);
  double m =
      (static_cast<double>(L1.Y) - L2.Y) / (static_cast<double>(L1.X) - L2.X);
  // m x - y = m L1.x - L1.y (the mirror line) and x / m + y = P.x / m + P.y
  // (the perpendicular through P), solved by Cramer's rule.
  double a1 = m, b1 = -1, c1 = m * L1.X - L1.Y;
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
    p = TPoint(CX + A, CY);
  } else if (Angle == 900) {
    p = TPoint(CX, CY + B);
  } else if (Angle == 1800) {
    p = TPoint(CX - A, CY);
  } else if (Angle == 2700) {
    p = TPoint(CX, CY - B);
  } else {
    long double phi = Angle * kPi / 1800;
    long double t = std::tan(phi);
    long double a = A, b = B;
    long double x = a * b / std::sqrt(b * b + a * a * t * t);
    if (std::cos(phi) < 0) x = -x;
    p = TPoint(CX + Round(x), CY + Round(x * t));
  }
  if (Rotation != 0) p = getRelativePointbyAngle(Rotation, TPoint(CX, CY), p);
  return p;
}

void PutSign(TCanvas* Canvas, const TPoint& P) {
  Canvas->Rectangle(P.X - 4, P.Y - 4, P.X + 4, P.Y + 4);
}
