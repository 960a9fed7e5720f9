// The GDI half of the DIB routines, on memory device contexts.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qbx/tables/FBL_DIB.h"

namespace {

// Collects the texts instead of opening a message box, so the tests can compare them and do not
// wait for a click.
class Recorder : public FBL_DIBMessages {
 public:
  void Show(const char* text) override { shown.push_back(text); }
  std::vector<std::string> shown;
};

// Makes a one-colour 24-bit DIB that the caller frees with DIB_Free. Pixels are stored blue,
// green, red, and rows step by their padded length: 2 pixels fill 6 bytes, but the row takes 8.
FBL_HDIB Solid24(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  FBL_HDIB d = NewDIB(w, h, 24, 0);
  uint8_t* bits = FindDIBBits(DIB_Lock(d));
  const uint32_t row = DIBRowBytes(w, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bits[y * row + 3 * x] = b;
      bits[y * row + 3 * x + 1] = g;
      bits[y * row + 3 * x + 2] = r;
    }
  DIB_Unlock(d);
  return d;
}

class GdiDIBTest : public ::testing::Test {
 protected:
  void SetUp() override { FBL_SetDIBMessages(&messages_); }
  // The recorder dies with the fixture, so its address must not stay registered.
  void TearDown() override { FBL_SetDIBMessages(nullptr); }
  Recorder messages_;
};

}  // namespace

TEST_F(GdiDIBTest, PalettesOfTheColourTableOrTheColourCube) {
  FBL_HDIB pal = NewDIB(2, 2, 8, 256);
  // Byte 54 is the red of entry 3: 40 header bytes, three entries of 4 bytes, then blue and green.
  static_cast<uint8_t*>(DIB_Lock(pal))[40 + 4 * 3 + 2] = 200;
  HPALETTE p = static_cast<HPALETTE>(CreateDIBPalette(pal));
  ASSERT_NE(p, nullptr);
  PALETTEENTRY e[4];
  ASSERT_EQ(GetPaletteEntries(p, 0, 4, e), 4u);
  EXPECT_EQ(e[3].peRed, 200);
  DeleteObject(p);
  DIB_Free(pal);

  FBL_HDIB rgb = Solid24(2, 2, 1, 2, 3);
  HPALETTE cube = static_cast<HPALETTE>(CreateDIBPalette(rgb));
  ASSERT_NE(cube, nullptr);
  PALETTEENTRY last;
  // Entry 255 has red 255 >> 5 = 7, green 63 & 7 = 7 and blue 255 & 3 = 3, scaled by 32, 32 and
  // 64.
  ASSERT_EQ(GetPaletteEntries(cube, 255, 1, &last), 1u);
  EXPECT_EQ(last.peRed, 224);
  EXPECT_EQ(last.peGreen, 224);
  EXPECT_EQ(last.peBlue, 192);
  DeleteObject(cube);
  DIB_Free(rgb);
  EXPECT_EQ(CreateDIBPalette(nullptr), nullptr);
  EXPECT_EQ(messages_.shown.back(), "CreateDIBPalette: Keine DIB vorhanden!");
}

TEST_F(GdiDIBTest, DrawingAndDeviceBitmaps) {
  // A 24-bit DIB section as the target of the drawing.
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = 8;
  // A positive height stores the rows bottom-up, so pixels begins with the lower left pixel.
  bi.bmiHeader.biHeight = 8;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* pixels = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP target =
      CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &pixels, nullptr, 0);
  ASSERT_NE(target, nullptr);
  HGDIOBJ old = SelectObject(dc, target);

  FBL_HDIB red = Solid24(4, 4, 255, 0, 0);
  ASSERT_TRUE(DrawDIB(dc, red, nullptr, 0, 0, 8, 8));
  // GDI may batch its drawing, so the section's memory is read only after a flush.
  GdiFlush();
  const uint8_t* px = static_cast<const uint8_t*>(pixels);
  EXPECT_EQ(px[2], 255);
  EXPECT_EQ(px[0], 0);

  HBITMAP ddb = static_cast<HBITMAP>(DIBtoDDB(red, nullptr));
  ASSERT_NE(ddb, nullptr);
  FBL_HDIB back = DDBtoDIB(ddb, nullptr, 24, 0);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(GetDIBWidth(back), 4);
  EXPECT_EQ(FindDIBBits(DIB_Lock(back))[2], 255);
  DIB_Free(back);

  FBL_HDIB blue = Solid24(8, 8, 0, 0, 255);
  HBITMAP blueDDB = static_cast<HBITMAP>(DIBtoDDB(blue, nullptr));
  ASSERT_TRUE(DrawDDB(dc, blueDDB, nullptr, 0, 0));
  GdiFlush();
  EXPECT_EQ(px[0], 255);
  EXPECT_FALSE(DrawDDB(dc, nullptr, nullptr, 0, 0));
  EXPECT_EQ(messages_.shown.back(), "DrawDDB: Keine DDB vorhanden!");

  // A block too small for its pixels is never handed to GDI.
  static_cast<FBL_BitmapInfoHeader*>(DIB_Lock(red))->biWidth = 4000;
  // Four rows of 4000 pixels need 48000 bytes and the block was made for 48, so DrawDIB returns
  // before StretchDIBits.
  EXPECT_FALSE(DrawDIB(dc, red, nullptr, 0, 0, 8, 8));

  DeleteObject(blueDDB);
  DeleteObject(ddb);
  DIB_Free(blue);
  DIB_Free(red);
  // A bitmap cannot be deleted while it is selected into a device context.
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
}
