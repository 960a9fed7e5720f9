// A picture as plain pixels, the same in both builds: what a picture figure
// loads from its file, flips, stretches, rotates and masks before the
// platform blits it.
//
// Pixels are 0x00RRGGBB, rows top-down, Width() a row. LoadFromFile reads
// uncompressed Windows bitmap files of 1, 4, 8, 24 or 32 bits a pixel and
// raises EFOpenError when the file cannot be opened and EInvalidGraphic when
// it is not such a bitmap (every size in the header is checked against the
// file before anything is allocated). A value type.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TPixelImage {
 public:
  // More pixels than this are refused by SetSize (false): a picture drawn at
  // high zoom would otherwise ask for hundreds of megabytes.
  static constexpr std::int64_t kMaxPixels = 4096LL * 4096LL;

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }
  // Discards the picture; false (and empty) when the size is negative or
  // above kMaxPixels.
  bool SetSize(int width, int height, std::uint32_t fill = 0);
  void Clear() { SetSize(0, 0); }

  std::uint32_t Pixel(int x, int y) const {
    return pixels_[static_cast<size_t>(y) * width_ + x];
  }
  void SetPixel(int x, int y, std::uint32_t rgb) {
    pixels_[static_cast<size_t>(y) * width_ + x] = rgb;
  }
  const std::uint32_t* Bits() const { return pixels_.data(); }

  void LoadFromFile(const std::string& path);
  void LoadFromBytes(const std::vector<std::uint8_t>& file);
  // Writes a 24-bit bottom-up bitmap file.
  void SaveToFile(const std::string& path) const;
  // Mirrored left-right / top-bottom in place.
  void FlipHorz();
  void FlipVert();
  // This picture stretched (nearest pixel) to width x height.
  TPixelImage Stretched(int width, int height) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;
};
