// Bitmaps read from BMP files in memory, as a form file's "Data" holds them:
// the pixels of a sound file, and every header that claims more than the
// bytes hold refused before anything is read or the picture is touched.
#include "platform/vcl/ui/TBitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/vcl/ui/TApplication.h"

namespace {

// A BMP file: file header (14 bytes), info header (40), colour table, rows.
struct Bmp {
  std::int32_t Width = 2, Height = 1;
  std::uint16_t Bits = 24;
  std::uint32_t Compression = 0;  // BI_RGB
  std::uint32_t Colours = 0;
  std::uint32_t InfoSize = 40;
  std::vector<std::uint8_t> Table;  // 4 bytes a colour
  std::vector<std::uint8_t> Rows;

  std::vector<std::uint8_t> Bytes() const {
    std::vector<std::uint8_t> b;
    auto put = [&b](std::uint32_t v, int n) {
      for (int i = 0; i < n; ++i) b.push_back((v >> (8 * i)) & 0xFF);
    };
    const std::uint32_t offset =
        14 + 40 + static_cast<std::uint32_t>(Table.size());
    b.push_back('B');
    b.push_back('M');
    put(offset + static_cast<std::uint32_t>(Rows.size()), 4);
    put(0, 4);
    put(offset, 4);
    put(InfoSize, 4);
    put(static_cast<std::uint32_t>(Width), 4);
    put(static_cast<std::uint32_t>(Height), 4);
    put(1, 2);  // planes
    put(Bits, 2);
    put(Compression, 4);
    put(static_cast<std::uint32_t>(Rows.size()), 4);
    put(0, 4);
    put(0, 4);
    put(Colours, 4);
    put(0, 4);
    b.insert(b.end(), Table.begin(), Table.end());
    while (b.size() < offset) b.push_back(0);
    b.insert(b.end(), Rows.begin(), Rows.end());
    return b;
  }
};

// 2 x 1 at 24 bits: a red and a white pixel (BGR), the row padded to 8.
Bmp RedWhite() {
  Bmp b;
  b.Rows = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
  return b;
}

class BitmapTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeVclUi(); }
  void TearDown() override { FinalizeVclUi(); }
  static void Load(TBitmap& Bitmap, const std::vector<std::uint8_t>& Bytes) {
    Bitmap.LoadFromBytes(Bytes.data(), Bytes.size());
  }
};

TEST_F(BitmapTest, ReadsTrueColourAndPalettePictures) {
  TBitmap bmp;
  Load(bmp, RedWhite().Bytes());
  ASSERT_EQ(bmp.Width(), 2);
  ASSERT_EQ(bmp.Height(), 1);
  EXPECT_EQ(bmp.Bits()[0] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(bmp.Bits()[1] & 0xFFFFFF, 0xFFFFFFu);

  // 1 x 2 at 8 bits with two colours; rows bottom-up, so the top pixel is
  // the second row's.
  Bmp p;
  p.Width = 1;
  p.Height = 2;
  p.Bits = 8;
  p.Colours = 2;
  p.Table = {0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00};  // blue, green
  p.Rows = {0, 0, 0, 0, 1, 0, 0, 0};
  Load(bmp, p.Bytes());
  ASSERT_EQ(bmp.Height(), 2);
  EXPECT_EQ(bmp.Bits()[0] & 0xFFFFFF, 0x00FF00u);  // top: green
  EXPECT_EQ(bmp.Bits()[1] & 0xFFFFFF, 0x0000FFu);  // bottom: blue
}

TEST_F(BitmapTest, HeadersThatClaimMoreThanTheBytesHoldAreRefused) {
  struct Case {
    const char* What;
    std::function<std::vector<std::uint8_t>()> Make;
  };
  const std::vector<Case> cases = {
      {"empty", [] { return std::vector<std::uint8_t>(); }},
      {"shorter than the headers",
       [] {
         auto b = RedWhite().Bytes();
         b.resize(50);
         return b;
       }},
      {"no BM",
       [] {
         auto b = RedWhite().Bytes();
         b[0] = 'X';
         return b;
       }},
      {"rows cut off",
       [] {
         auto b = RedWhite().Bytes();
         b.pop_back();
         return b;
       }},
      {"taller than the rows",
       [] {
         Bmp b = RedWhite();
         b.Height = 1000;
         return b.Bytes();
       }},
      {"pixels behind the end",
       [] {
         auto b = RedWhite().Bytes();
         b[13] = 0x7F;  // offset 0x7F000036
         return b;
       }},
      {"info header larger than the file",
       [] {
         Bmp b = RedWhite();
         b.InfoSize = 0x10000;
         return b.Bytes();
       }},
      {"more colours than 8 bits name",
       [] {
         Bmp b = RedWhite();
         b.Bits = 8;
         b.Colours = 100000;
         return b.Bytes();
       }},
      {"no width",
       [] {
         Bmp b = RedWhite();
         b.Width = -2;
         return b.Bytes();
       }},
      {"run-length coded",
       [] {
         Bmp b = RedWhite();
         b.Bits = 8;
         b.Compression = 1;  // BI_RLE8
         return b.Bytes();
       }},
  };
  for (const Case& c : cases) {
    TBitmap bmp;
    bmp.SetSize(3, 3);
    EXPECT_THROW(Load(bmp, c.Make()), EInvalidGraphic) << c.What;
    EXPECT_EQ(bmp.Width(), 3) << c.What << ": the picture is kept";
  }
}

}  // namespace
