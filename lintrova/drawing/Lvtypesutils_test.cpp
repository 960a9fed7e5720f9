/*
 * Pins down the rounding, the source-line tokenizer and the integer geometry with fixed inputs and
 * hand-checkable results. Most tests walk a local table of cases and print the failing input. The
 * token split also serves as the reference: the one-pass recognisers must agree with it on
 * generated lines. Points are whole drawing units, so many geometric expectations depend on the
 * half-to-even rounding tested first.
 */
#include "lintrova/drawing/Lvtypesutils.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(RoundTest, HalvesGoToTheEvenNeighbour) {
  EXPECT_EQ(Round(2.5L), 2);
  EXPECT_EQ(Round(3.5L), 4);
  EXPECT_EQ(Round(-2.5L), -2);
  EXPECT_EQ(Round(-3.5L), -4);
  EXPECT_EQ(Round(2.500001L), 3);
  EXPECT_EQ(Round(1e30L), INT_MAX);
  EXPECT_EQ(Round(-1e30L), INT_MIN);
}

TEST(TokenizerTest, SplitsQuotesAndCountsBlanks) {
  struct Case {
    const char* line;
    std::vector<std::string> tokens;
  } cases[] = {
      {"        RotatePoint = [0,0]", {"RotatePoint", "=", "[0,0]"}},
      {"  WorkWidth  = 10", {"WorkWidth", "", "=", "10"}},
      {"    LayerName = 'Base Layer", {"LayerName", "=", "Base Layer"}},
      {"    LayerName = '", {"LayerName", "=", ""}},
      // The quote drops what was collected before it.
      {"Text = ab'c d", {"Text", "=", "c d"}},
      {"x ", {"x"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    // Starts at a wrong value so that the empty line proves the count is reset to 0.
    int count = -1;
    TTokenArray tokens;
    GetTokensInLine(c.line, count, tokens);
    // Has to stop on a mismatch: the loop below compares only the expected tokens and would miss
    // surplus ones. An empty token comes from the second of two blanks or from a quote at the end
    // of the line, but not from a single trailing blank.
    ASSERT_EQ(count, static_cast<int>(c.tokens.size())) << c.line;
    for (size_t i = 0; i < c.tokens.size(); ++i)
      EXPECT_EQ(tokens[i], c.tokens[i]) << c.line;
  }
}

TEST(TokenizerTest, TokensBeyondTheArrayAreCountedNotStored) {
  std::string line;
  // The blank after "149" closes that token and adds no empty one, so the count is 150. Slot 99,
  // the last in the array, must hold the hundredth token and not a later one.
  for (int i = 0; i < 150; ++i) line += std::to_string(i) + " ";
  int count = 0;
  TTokenArray tokens;
  GetTokensInLine(line, count, tokens);
  EXPECT_EQ(count, 150);
  EXPECT_EQ(tokens[99], "99");
}

TEST(TokenizerTest, StatementsAndHeaders) {
  std::string key = "k", value = "v";
  EXPECT_TRUE(CheckStatement("        RotatePoint = [0,0]", key, value));
  EXPECT_EQ(key, "RotatePoint");
  EXPECT_EQ(value, "[0,0]");
  EXPECT_TRUE(CheckStatement("    LayerName = 'My layer", key, value));
  EXPECT_EQ(value, "My layer");
  // A closing quote still yields a third, empty token, so this is a statement with an empty value.
  // "GroupIDs = " below has only two tokens and is refused.
  EXPECT_TRUE(CheckStatement("    LayerName = '", key, value));
  EXPECT_EQ(value, "");
  // Known values show that a refused line leaves both outputs alone. The first line fails on its
  // double blank, which makes four tokens; the last has three, but the second is not "=".
  key = "k", value = "v";
  EXPECT_FALSE(CheckStatement("  WorkWidth  = 10", key, value));
  EXPECT_FALSE(CheckStatement("        GroupIDs = ", key, value));
  EXPECT_FALSE(CheckStatement("a : b", key, value));
  EXPECT_EQ(key, "k");
  EXPECT_EQ(value, "v");

  EXPECT_EQ(CheckHeader("   FigureBegin"), StFigureBegin);
  EXPECT_EQ(CheckHeader("DocBegin"), stDocBegin);
  EXPECT_EQ(CheckHeader("  LayerEnd"), stLayerEnd);
  EXPECT_EQ(CheckHeader("BlockEnd"), stBlockEnd);
  EXPECT_EQ(CheckHeader("FigureBegin now"), stUndefined);
  EXPECT_EQ(CheckHeader("figurebegin"), stUndefined);
  EXPECT_EQ(CheckHeader(""), stUndefined);
}

// The one-pass recognisers classify every line as the token split does:
// a statement is exactly three tokens with "=" second, a marker exactly
// one token. Lines are drawn from the characters that matter (blanks,
// quotes, "=", the markers' letters) so that the odd cases come up often.
TEST(TokenizerTest, RecognisersAgreeWithTheTokenSplit) {
  // The single "n" and "d" let non-markers end like a marker, which gets them past the quick
  // last-character test in CheckHeader and on to the full comparison.
  const std::string pieces[] = {" ",        "  ",          "'",      "=",
                                "Key",      "FigureBegin", "DocEnd", "x",
                                "LayerEnd", "BlockBegin",  "n",      "d"};
  // A fixed seed repeats the same lines on each run, so a failure can be reproduced. Unsigned
  // arithmetic wraps by definition, and the shift skips the low bits, which vary least in such a
  // generator.
  unsigned seed = 7;
  for (int round = 0; round < 20000; ++round) {
    std::string line;
    int n = static_cast<int>((seed = seed * 1103515245u + 12345u) >> 16) % 7;
    for (int k = 0; k < n; ++k)
      line += pieces[((seed = seed * 1103515245u + 12345u) >> 16) % 12];
    int count = 0;
    TTokenArray t;
    GetTokensInLine(line, count, t);
    // Only markers present in the pieces need looking up. A quote can also leave one: "Key'DocEnd"
    // splits to the single token "DocEnd".
    TStatementType header = stUndefined;
    if (count == 1)
      for (auto [text, type] : {std::pair{"FigureBegin", StFigureBegin},
                                {"DocEnd", stDocEnd},
                                {"LayerEnd", stLayerEnd},
                                {"BlockBegin", stBlockBegin}})
        if (t[0] == text) header = type;
    EXPECT_EQ(CheckHeader(line), header) << "[" << line << "]";
    std::string_view key, value;
    bool statement = count == 3 && t[1] == "=";
    ASSERT_EQ(CheckStatement(std::string_view(line), key, value), statement)
        << "[" << line << "]";
    if (statement) {
      EXPECT_EQ(key, t[0]) << "[" << line << "]";
      EXPECT_EQ(value, t[2]) << "[" << line << "]";
    }
  }
}

TEST(TokenizerTest, PointsFromSource) {
  EXPECT_EQ(GetPointFromSource(2, "[1,2][3,4]"), TPoint(3, 4));
  EXPECT_EQ(GetPointFromSource(1, "[ -5, 7]"), TPoint(-5, 7));
  EXPECT_EQ(GetPointFromSource(3, "[1,2][3,4]", TPoint(9, 9)), TPoint(9, 9));
  EXPECT_EQ(GetPointFromSource(1, "[a,2]", TPoint(9, 9)), TPoint(9, 9));
  // Without a comma the y text is empty and does not convert, so the default comes back whole, not
  // with x replaced.
  EXPECT_EQ(GetPointFromSource(1, "[12]", TPoint(9, 9)), TPoint(9, 9));
  // A later comma is dropped.
  EXPECT_EQ(GetPointFromSource(1, "[1,2,3]"), TPoint(1, 23));

  const std::int32_t data[] = {10, 20, 30};
  EXPECT_EQ(*readInt(data, 3), 30);
}

// Positive angles turn clockwise because the angle is subtracted from the polar angle: (0,100)
// lies at 90 degrees, 450 brings it to 45, and 70.7 rounds to 71.
TEST(GeometryTest, RotationAndScale) {
  struct Case {
    int angle;
    TPoint centre, p, want;
  } rotations[] = {
      {900, {0, 0}, {100, 0}, {0, -100}},
      {-900, {0, 0}, {100, 0}, {0, 100}},
      {1800, {10, 10}, {20, 10}, {0, 10}},
      {450, {0, 0}, {0, 100}, {71, 71}},
      {0, {5, 5}, {5, 5}, {5, 5}},
      // 3.3 m apart in x and y: the sum of squares does not fit 32 bits.
      {900, {0, 0}, {33000, 33000}, {33000, -33000}},
  };
  for (const Case& c : rotations)
    EXPECT_EQ(getRelativePointbyAngle(c.angle, c.centre, c.p), c.want)
        << c.angle;

  // The scaled offset is -50.5, which rounds to the even -50, hence 50 and not 51.
  EXPECT_EQ(getRelativePointbyscale(50, 50, {0, 0}, {101, 0}), TPoint(50, 0));
  EXPECT_EQ(getRelativePointbyscale(200, 100, {10, 10}, {20, 30}),
            TPoint(30, 30));
  EXPECT_EQ(getRelativePointbyscale(100, 100, {3, 4}, {-7, 9}), TPoint(-7, 9));
}

TEST(GeometryTest, PointOnSegment) {
  struct Case {
    TPoint a, b, q;
    bool hit;
  } cases[] = {
      {{0, 0}, {100, 0}, {50, 1}, false},
      {{0, 0}, {100, 0}, {50, 0}, true},
      {{0, 0}, {100, 100}, {50, 50}, true},
      {{100, 100}, {0, 0}, {50, 50}, true},
      {{0, 0}, {100, 100}, {150, 150}, false},
      {{0, 0}, {0, 100}, {0, 40}, true},
      {{0, 0}, {0, 100}, {1, 40}, false},
      {{0, 0}, {100, 50}, {50, 27}, true},  // slopes within 0.1
      {{0, 0}, {100, 50}, {50, 31}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IspointInLine(c.a, c.b, c.q), c.hit) << c.q.X << "," << c.q.Y;
}

TEST(GeometryTest, MirrorAndAngles) {
  EXPECT_EQ(GetSymetricPoint({3, 5}, {10, 0}, {10, 100}), TPoint(17, 5));
  EXPECT_EQ(GetSymetricPoint({3, 5}, {0, 10}, {100, 10}), TPoint(3, 15));
  // The sloping case reflects through the foot of the perpendicular: (50,50) here, so 2 * 50 - 100
  // = 0 and 2 * 50 - 0 = 100.
  EXPECT_EQ(GetSymetricPoint({100, 0}, {0, 0}, {10, 10}), TPoint(0, 100));
  EXPECT_EQ(GetSymetricPoint({0, 0}, {0, 10}, {10, 0}), TPoint(10, 10));

  // The last case is 3599.71 before rounding, so the result can be 3600 and is not folded back to
  // 0.
  struct Case {
    TPoint p1, p2;
    int angle;
  } angles[] = {
      {{0, 0}, {0, 0}, 0},       {{0, 0}, {10, 0}, 0},
      {{0, 0}, {-10, 0}, 1800},  {{0, 0}, {0, 5}, 900},
      {{0, 0}, {0, -5}, 2700},   {{0, 0}, {10, 10}, 450},
      {{0, 0}, {-10, 10}, 1350}, {{0, 0}, {-10, -10}, 2250},
      {{0, 0}, {10, -10}, 3150}, {{0, 0}, {2000, -1}, 3600},
  };
  for (const Case& c : angles)
    EXPECT_EQ(GetAngleofLine(c.p1, c.p2), c.angle) << c.p2.X << "," << c.p2.Y;
}

TEST(GeometryTest, SegmentIntersection) {
  int x = -1, y = -1;
  EXPECT_TRUE(LineToLine(0, 0, 100, 100, 0, 100, 100, 0, x, y));
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 50);
  EXPECT_TRUE(LineToLine(0, 50, 100, 50, 30, 0, 30, 100, x, y));
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 50);
  // Off the second segment: the crossing point is written all the same.
  EXPECT_FALSE(LineToLine(0, 0, 100, 0, 200, -10, 200, 10, x, y));
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 0);
  // Parallel lines have a zero determinant and return before writing, so both sevens must survive
  // the two calls.
  x = y = 7;
  EXPECT_FALSE(LineToLine(0, 0, 100, 0, 0, 5, 100, 5, x, y));
  EXPECT_FALSE(LineToLine(0, 0, 10, 10, 0, 5, 10, 15, x, y));
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 7);
  TPoint i;
  EXPECT_TRUE(LineInter({0, 0}, {10, 10}, {10, 0}, {0, 10}, i));
  EXPECT_EQ(i, TPoint(5, 5));
}

// The angle is the direction of the ray, not the ellipse's parameter: at 450 both offsets are 5000
// / sqrt(12500) = 44.7, rounded to 45. At 1350 the negative cosine flips x.
TEST(GeometryTest, PointsOnEllipse) {
  struct Case {
    int rotation, angle;
    TPoint want;
  } cases[] = {
      {0, 0, {110, 20}},    {0, 3600, {110, 20}}, {0, 900, {10, 70}},
      {0, 1800, {-90, 20}}, {0, 2700, {10, -30}}, {0, 450, {55, 65}},
      {0, 1350, {-35, 65}}, {900, 0, {10, -80}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetPointOnEllipse(10, 20, 100, 50, c.rotation, c.angle), c.want)
        << c.angle;
}

TEST(GeometryTest, DistanceUsesWideSquares) {
  EXPECT_EQ(Distance({0, 0}, {3, 4}), 5.0L);
  EXPECT_NEAR(static_cast<double>(Distance({-40000, 0}, {40000, 0})), 80000.0,
              1e-9);
  // The difference is 2^31 - 1, whose square needs 62 bits.
  EXPECT_GT(Distance({INT_MIN / 2, 0}, {INT_MAX / 2, 0}), 2e9L);
}

}  // namespace
