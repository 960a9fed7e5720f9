#include "qbx/tables/FBL_DIB.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Collects the messages instead of showing them.
class Recorder : public FBL_DIBMessages {
 public:
  void Show(const char* text) override { shown.push_back(text); }
  void ProgressStep(const char* text) override { steps.push_back(text); }
  std::vector<std::string> shown, steps;
};

class DIBTest : public ::testing::Test {
 protected:
  void SetUp() override { FBL_SetDIBMessages(&messages_); }
  void TearDown() override {
    FBL_SetDIBMessages(nullptr);
    for (FBL_HDIB d : owned_) DIB_Free(d);
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  FBL_HDIB Keep(FBL_HDIB d) {
    if (d) owned_.push_back(d);
    return d;
  }
  // An 8-bit DIB whose left half uses palette entry 1 (red), the right
  // half entry 2 (blue).
  FBL_HDIB Palette8(int w, int h) {
    FBL_HDIB d = Keep(NewDIB(w, h, 8, 256));
    auto* p = static_cast<uint8_t*>(DIB_Lock(d));
    uint8_t* table = p + 40;
    table[4 * 1 + 2] = 255;  // red
    table[4 * 2] = 255;      // blue
    uint8_t* bits = FindDIBBits(p);
    const uint32_t row = DIBRowBytes(w, 8);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) bits[y * row + x] = x < w / 2 ? 1 : 2;
    DIB_Unlock(d);
    return d;
  }
  uint8_t* Bits(FBL_HDIB d) { return FindDIBBits(DIB_Lock(d)); }
  const FBL_BitmapInfoHeader* Head(FBL_HDIB d) {
    return static_cast<const FBL_BitmapInfoHeader*>(DIB_Lock(d));
  }

  Recorder messages_;
  std::vector<FBL_HDIB> owned_;
  std::string path_ =
      (std::filesystem::temp_directory_path() / "qbx_dib_test.bmp").string();
};

}  // namespace

TEST_F(DIBTest, Measuring) {
  struct Case {
    uint16_t bits;
    uint32_t used, colours;
  } cases[] = {{1, 0, 2},  {4, 0, 16}, {8, 0, 256}, {16, 0, 0},
               {24, 0, 0}, {32, 0, 0}, {8, 10, 10}};
  for (const Case& c : cases) {
    FBL_BitmapInfoHeader h{};
    h.biSize = 40;
    h.biBitCount = c.bits;
    h.biClrUsed = c.used;
    EXPECT_EQ(DIBNumColors(&h), c.colours) << c.bits;
  }
  EXPECT_EQ(DIBNumColors(nullptr), 0u);
  FBL_HDIB d = Palette8(3, 2);
  auto* p = static_cast<uint8_t*>(DIB_Lock(d));
  EXPECT_EQ(FindDIBBits(p) - p, 40 + 1024);
  EXPECT_EQ(GetDIBWidth(d), 3);
  EXPECT_EQ(GetDIBHeight(d), 2);
  EXPECT_EQ(GetDIBBitPerPixel(d), 8);
  EXPECT_EQ(GetDIBWidth(nullptr), 0);
  EXPECT_EQ(messages_.shown,
            std::vector<std::string>{"GetDIBWidth: Keine DIB vorhanden!"});
}

TEST_F(DIBTest, BmpFilesRoundTripAndBadFilesAreRefused) {
  FBL_HDIB d = Palette8(5, 3);
  ASSERT_TRUE(WriteDIB(path_.c_str(), d));
  std::FILE* f = std::fopen(path_.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  uint8_t head[14];
  ASSERT_EQ(std::fread(head, 1, 14, f), 14u);
  std::fclose(f);
  EXPECT_EQ(head[10] | head[11] << 8, 1078);
  EXPECT_TRUE(IsBMPFile(path_.c_str()));
  FBL_HDIB back = Keep(ReadDIB(path_.c_str()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(0, std::memcmp(DIB_Lock(back), DIB_Lock(d), 40 + 1024 + 8 * 3));

  // A BMP behind other bytes: the pixel offset counts from its header.
  {
    std::vector<uint8_t> whole(std::filesystem::file_size(path_));
    std::FILE* in = std::fopen(path_.c_str(), "rb");
    ASSERT_EQ(std::fread(whole.data(), 1, whole.size(), in), whole.size());
    std::fclose(in);
    std::FILE* o = std::fopen(path_.c_str(), "w+b");
    std::fwrite("prefix", 1, 6, o);
    std::fwrite(whole.data(), 1, whole.size(), o);
    std::fseek(o, 6, SEEK_SET);
    FBL_HDIB info = Keep(ReadDIBInfo(o));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(std::ftell(o), 6 + 1078);
    std::fclose(o);
    ASSERT_TRUE(WriteDIB(path_.c_str(), d));
  }

  // A header that claims a huge picture, and a file cut short.
  std::vector<uint8_t> bytes(std::filesystem::file_size(path_));
  f = std::fopen(path_.c_str(), "rb");
  ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
  auto rewrite = [&](const std::vector<uint8_t>& b) {
    std::FILE* o = std::fopen(path_.c_str(), "wb");
    std::fwrite(b.data(), 1, b.size(), o);
    std::fclose(o);
  };
  std::vector<uint8_t> huge = bytes;
  huge[18] = huge[19] = huge[20] = 0xFF;
  huge[21] = 0x7F;
  rewrite(huge);
  EXPECT_EQ(ReadDIB(path_.c_str()), nullptr);
  bytes.resize(bytes.size() - 4);
  rewrite(bytes);
  EXPECT_EQ(ReadDIB(path_.c_str()), nullptr);
  EXPECT_EQ(messages_.shown.back(),
            "ReadDIB: Fehler beim Lesen der BMP-Datei!");
  EXPECT_EQ(ReadDIB(""), nullptr);
  EXPECT_EQ(messages_.shown.back(), "ReadDIB: Keine Dateiname vorhanden!");
}

TEST_F(DIBTest, DepthConversions) {
  FBL_HDIB d = Palette8(4, 2);
  FBL_HDIB rgb = Keep(DIB8To24(d));
  ASSERT_NE(rgb, nullptr);
  const uint8_t* px = Bits(rgb);
  EXPECT_EQ(px[2], 255);  // red at the left
  EXPECT_EQ(px[9], 255);  // blue at the right
  EXPECT_EQ(DIB8To24(rgb), nullptr);
  EXPECT_EQ(messages_.shown.back(), "DIB8To24: Es liegt keine 8-Bit-DIB vor!");

  FBL_HDIB grey = Keep(GrayDIB(rgb));
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ(Head(grey)->biBitCount, 8);
  EXPECT_EQ(Bits(grey)[0], (77 * 255) / 256);

  FBL_HDIB mono = Keep(DIB8To1(d));
  ASSERT_NE(mono, nullptr);
  EXPECT_EQ(Head(mono)->biBitCount, 1);
  FBL_HDIB four = Keep(DIB24To4(rgb));
  ASSERT_NE(four, nullptr);
  EXPECT_EQ(Bits(four)[0] >> 4, 9);  // pure red is colour 9 of the sixteen

  FBL_HDIB reduced = Keep(ReduceColors(rgb, 8, 3));
  ASSERT_NE(reduced, nullptr);
  EXPECT_EQ(Head(reduced)->biBitCount, 8);
  EXPECT_EQ(messages_.steps.size(), 4u);
  EXPECT_EQ(ReduceColors(d, 8, 3), nullptr);
  EXPECT_EQ(messages_.shown.back(),
            "ReduceColors: Bitmap ist bereits reduziert!");

  FBL_HDIB small = Keep(SmallSizeDIB(rgb));
  EXPECT_EQ(Head(small)->biWidth, 2);
  FBL_HDIB crop = Keep(CropDIB(rgb, 2, 0, 2, 1));
  ASSERT_NE(crop, nullptr);
  EXPECT_EQ(Bits(crop)[0], 255);  // blue
}

TEST_F(DIBTest, RleDecodingStaysInsideThePicture) {
  // 4 x 2 RLE8: a run of 3 x index 1 and a run that would overflow the row,
  // an end of line, then an absolute run of 3 (padded) and the end.
  const uint8_t stream[] = {3, 1, 9, 2, 0, 0, 0, 3, 5, 6, 7, 0, 0, 1};
  FBL_HDIB d = Keep(DIB_Alloc(40 + 1024 + sizeof stream));
  auto* h = static_cast<FBL_BitmapInfoHeader*>(DIB_Lock(d));
  h->biSize = 40;
  h->biWidth = 4;
  h->biHeight = 2;
  h->biPlanes = 1;
  h->biBitCount = 8;
  h->biCompression = 1;
  h->biSizeImage = sizeof stream;
  std::memcpy(reinterpret_cast<uint8_t*>(h) + 40 + 1024, stream, sizeof stream);
  FBL_HDIB out = Keep(RLEtoDIB(d));
  ASSERT_NE(out, nullptr);
  const uint8_t* px = Bits(out);
  EXPECT_EQ(std::vector<uint8_t>(px, px + 8),
            (std::vector<uint8_t>{1, 1, 1, 2, 5, 6, 7, 0}));
}

TEST_F(DIBTest, TwoBitPixelsAndOddDepths) {
  // 8 x 2, 2 bits per pixel: four pixels per byte, the first in the top
  // bits. Cropping and halving must address them in place, not a byte each.
  FBL_HDIB d = Keep(NewDIB(8, 2, 2, 4));
  ASSERT_NE(d, nullptr);
  uint8_t* px = Bits(d);
  const uint32_t row = DIBRowBytes(8, 2);
  ASSERT_EQ(row, 4u);
  px[0] = 0x1B;  // 0 1 2 3
  px[1] = 0xE4;  // 3 2 1 0
  px[row] = 0x1B;
  px[row + 1] = 0xE4;
  FBL_HDIB crop = Keep(CropDIB(d, 1, 0, 5, 1));
  ASSERT_NE(crop, nullptr);
  EXPECT_EQ(Head(crop)->biWidth, 5);
  EXPECT_EQ(Bits(crop)[0], 0x6F);  // 1 2 3 3
  EXPECT_EQ(Bits(crop)[1] >> 6, 2);
  FBL_HDIB small = Keep(SmallSizeDIB(d));
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(Bits(small)[0], 0x2D);  // pixels 0 2 4 6: 0 2 3 1
  // Colours are looked up per 2-bit index too: entry 3 white, the rest
  // black, reduced to two colours.
  uint8_t* table = static_cast<uint8_t*>(DIB_Lock(d)) + 40;
  table[12] = table[13] = table[14] = 255;
  FBL_HDIB two = Keep(ReduceColors(d, 1, 3));
  ASSERT_NE(two, nullptr);
  const uint8_t* t2 = static_cast<uint8_t*>(DIB_Lock(two)) + 40;
  const uint8_t first = Bits(two)[0];
  // Pixels 0 1 2 3 3 2 1 0: only pixels 3 and 4 are white.
  const bool whiteIsOne = t2[4] > t2[0];
  EXPECT_EQ(first, whiteIsOne ? 0x18 : 0xE7);

  // A depth no DIB has is refused before any row is read.
  auto* h = static_cast<FBL_BitmapInfoHeader*>(DIB_Lock(d));
  h->biBitCount = 3;
  EXPECT_FALSE(DIBFitsBlock(d));
  EXPECT_EQ(CropDIB(d, 0, 0, 8, 2), nullptr);
  EXPECT_EQ(messages_.shown.back(), "CropDIB: Keine DIB vorhanden!");
}
