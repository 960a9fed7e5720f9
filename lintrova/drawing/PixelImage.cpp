/*
 * Loads, saves, flips and stretches pictures held in memory as one value a pixel. LoadFromFile
 * reads the whole file and leaves the decoding to LoadFromBytes, which tests the headers before
 * SetSize replaces the current picture. Whatever the depth of the source, pixels end up in one
 * form, so the flips and Stretched need no cases, and SaveToFile writes 24 bits.
 */
#include "lintrova/drawing/PixelImage.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/vcl/core/Exception.h"

namespace {

// Neither reader checks its range: the caller must know that the bytes exist.
std::uint32_t U16(const std::vector<std::uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8);
}
std::uint32_t U32(const std::vector<std::uint8_t>& b, size_t at) {
  // Bytes are promoted to int, so the top one is made unsigned before a shift that could reach the
  // sign bit.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
void Put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
// Low half first: 0x12345678 is stored as 78 56 34 12.
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

[[noreturn]] void Bad() {
  throw EInvalidGraphic("Bitmap image is not valid");
}

}  // namespace

bool TPixelImage::SetSize(int width, int height, std::uint32_t fill) {
  // Emptied first, so each refusal leaves an empty picture. 4096 x 4096 is just accepted, 4097 x
  // 4096 is not; the product is taken in 64 bits.
  pixels_.clear();
  width_ = height_ = 0;
  if (width < 0 || height < 0) return false;
  if (static_cast<std::int64_t>(width) * height > kMaxPixels) return false;
  pixels_.assign(static_cast<size_t>(width) * height, fill);
  width_ = width;
  height_ = height;
  return true;
}

void TPixelImage::LoadFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EFOpenError("Cannot open file \"" + path + "\"");
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  LoadFromBytes(bytes);
}

// File layout (little-endian): 14-byte file header "BM", file size (4),
// reserved (4), offset of the pixel rows (4); then the info header: its size
// (4, at least 40), width (4), height (4, negative for top-down rows),
// planes (2), bits a pixel (2), compression (4, 0 = none), image size (4),
// resolutions (8), colours used (4), important colours (4); a palette of
// 4-byte B, G, R, 0 entries follows the info header for 1, 4 and 8 bits.
// Rows are padded to 4 bytes.
void TPixelImage::LoadFromBytes(const std::vector<std::uint8_t>& b) {
  // 54 is the file header plus the smallest info header, which covers the fixed offsets read
  // below.
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') Bad();
  std::uint32_t offset = U32(b, 10);
  std::uint32_t infoSize = U32(b, 14);
  std::int32_t w = static_cast<std::int32_t>(U32(b, 18));
  std::int32_t h = static_cast<std::int32_t>(U32(b, 22));
  std::uint32_t bits = U16(b, 28);
  std::uint32_t compression = U32(b, 30);
  std::uint32_t used = U32(b, 46);
  if (infoSize < 40 || infoSize > b.size() - 14 || compression != 0) Bad();
  // INT32_MIN is refused because its row count would not fit an int.
  if (w <= 0 || h == 0 || h == INT32_MIN) Bad();
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) Bad();
  bool topDown = h < 0;
  std::int64_t rows = topDown ? -static_cast<std::int64_t>(h) : h;
  std::vector<std::uint32_t> palette;
  if (bits <= 8) {
    // No count means a full palette, 256 entries at 8 bits.
    std::uint32_t colours = used ? used : (1u << bits);
    if (colours > (1u << bits)) Bad();
    size_t at = 14 + infoSize;
    if (at + 4ull * colours > b.size()) Bad();
    for (std::uint32_t i = 0; i < colours; ++i)
      palette.push_back(U32(b, at + 4 * i) & 0xFFFFFF);
  }
  // Bits rounded up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, so 8 words or 32
  // bytes.
  std::int64_t stride = ((static_cast<std::int64_t>(w) * bits + 31) / 32) * 4;
  // The offset is tested first, since the subtraction after it is unsigned and would wrap.
  if (offset > b.size() ||
      stride * rows > static_cast<std::int64_t>(b.size() - offset))
    Bad();
  // From here the old picture is gone. A bad palette index further down throws with the picture
  // partly filled, which is why TBMPObject::FinishRead clears it.
  if (!SetSize(w, static_cast<int>(rows))) Bad();
  for (int y = 0; y < height_; ++y) {
    // Bottom-up files store the last row first: with 3 rows, y = 0 reads stored row 2.
    size_t row =
        offset + static_cast<size_t>(stride) *
                     static_cast<size_t>(topDown ? y : height_ - 1 - y);
    for (int x = 0; x < width_; ++x) {
      std::uint32_t rgb = 0;
      if (bits >= 24) {
        size_t at = row + static_cast<size_t>(x) * (bits / 8);
        rgb = b[at] | (b[at + 1] << 8) | (b[at + 2] << 16);
      } else {
        size_t bit = static_cast<size_t>(x) * bits;
        // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
        // 0.
        std::uint32_t index =
            (b[row + bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        // A palette may hold fewer entries than the bits can address.
        if (index >= palette.size()) Bad();
        rgb = palette[index];
      }
      SetPixel(x, y, rgb);
    }
  }
}

void TPixelImage::SaveToFile(const std::string& path) const {
  // Rounds the row up to a multiple of 4: 5 pixels take 15 bytes, so the stride is 16 and one pad
  // byte follows.
  std::uint32_t stride = (static_cast<std::uint32_t>(width_) * 3 + 3) & ~3u;
  std::vector<std::uint8_t> b;
  b.push_back('B');
  b.push_back('M');
  Put32(b, 54 + stride * height_);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, width_);
  Put32(b, height_);
  Put16(b, 1);
  Put16(b, 24);
  // Compression, image size, both resolutions and both colour counts, all 0.
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  for (int y = height_ - 1; y >= 0; --y) {
    for (int x = 0; x < width_; ++x) {
      std::uint32_t p = Pixel(x, y);
      b.push_back(p & 0xFF);
      b.push_back((p >> 8) & 0xFF);
      b.push_back((p >> 16) & 0xFF);
    }
    for (std::uint32_t pad = width_ * 3; pad < stride; ++pad) b.push_back(0);
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()),
            static_cast<std::streamsize>(b.size()));
  // Also catches a failed open, since writing to an unopened stream leaves it in a failed state.
  if (!out) throw EFCreateError("Cannot create file \"" + path + "\"");
}

void TPixelImage::FlipHorz() {
  for (int y = 0; y < height_; ++y) {
    auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_;
    std::reverse(row, row + width_);
  }
}

void TPixelImage::FlipVert() {
  // Stops at half the height, or the rows would be swapped back; the middle row of an odd height
  // stays.
  for (int y = 0; y < height_ / 2; ++y)
    std::swap_ranges(
        pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_,
        pixels_.begin() + static_cast<std::ptrdiff_t>(y + 1) * width_,
        pixels_.begin() +
            static_cast<std::ptrdiff_t>(height_ - 1 - y) * width_);
}

TPixelImage TPixelImage::Stretched(int width, int height) const {
  TPixelImage out;
  // A refused size returns an empty picture; an empty source returns one of the wanted size filled
  // with 0.
  if (!out.SetSize(width, height) || Empty()) return out;
  // Scaling 4 columns to 8 reads 0, 0, 1, 1, 2, 2, 3, 3; rounding down keeps the index below the
  // source size.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      out.SetPixel(
          x, y,
          Pixel(static_cast<int>(static_cast<std::int64_t>(x) * width_ / width),
                static_cast<int>(static_cast<std::int64_t>(y) * height_ /
                                 height)));
  return out;
}
