// Pictures: TGraphic is the base of everything a canvas can Draw; TBitmap is
// a 32-bit device-independent bitmap with its own memory canvas.
//
// TBitmap owns its HBITMAP and the memory device context of its canvas.
// LoadFromFile reads a Windows BMP file and raises EInvalidGraphic when the
// file cannot be read as one. LoadFromResourceName reads a BITMAP resource
// of the module that holds this code (the package library or the program),
// else of the program, and raises EResNotFound "Resource NAME not found"
// when neither has it. Not copyable; Assign copies the pixels.
#pragma once

#include "platform/vcl/ui/TCanvas.h"
#include "platform/vcl/ui/Types.h"

#include <memory>
#include <string>

class TGraphic {
 public:
  TGraphic() = default;
  virtual ~TGraphic() = default;
  TGraphic(const TGraphic&) = delete;
  TGraphic& operator=(const TGraphic&) = delete;

  virtual int Width() const = 0;
  virtual int Height() const = 0;
  bool Empty() const { return Width() <= 0 || Height() <= 0; }
  // Draws the whole picture stretched into r.
  virtual void Draw(TCanvas* canvas, const TRect& r) = 0;
};

class TBitmap : public TGraphic {
 public:
  TBitmap();
  ~TBitmap() override;

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  // Discards the picture and makes a new one of that size, filled white.
  void SetSize(int width, int height);
  void LoadFromFile(const std::string& path);
  void LoadFromResourceName(const std::string& name);
  void Assign(TBitmap& other);

  // The canvas draws into the bitmap; valid for the bitmap's lifetime.
  TCanvas* Canvas();
  HBITMAP Handle() const { return bitmap_; }
  // Pixels as 0x00RRGGBB, rows top-down, Width() pixels a row (null when
  // empty). Callers that wrote through the canvas call GdiFlush first.
  const std::uint32_t* Bits() const { return bits_; }

  void Draw(TCanvas* canvas, const TRect& r) override;

 private:
  class BitmapCanvas;
  void Release();
  void Adopt(HBITMAP bitmap);

  int width_ = 0;
  int height_ = 0;
  HBITMAP bitmap_ = nullptr;
  std::uint32_t* bits_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  std::unique_ptr<TCanvas> canvas_;
};
