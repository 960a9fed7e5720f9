// Pictures: TGraphic is the base of everything a canvas can Draw; TBitmap is
// a 32-bit device-independent bitmap with its own memory canvas.
//
// TBitmap owns its HBITMAP and the memory device context of its canvas.
// LoadFromFile reads a Windows BMP file and raises EInvalidGraphic when the
// file cannot be read as one. LoadFromResourceName reads a BITMAP resource
// of the module that holds this code (the package library or the program),
// else of the program, and raises EResNotFound "Resource NAME not found"
// when neither has it. Not copyable; Assign copies the pixels.
//
// In a form file a bitmap property stores its picture as the defined
// property "Data": a 32-bit length and a BMP file of that length
// (LoadFromBytes; an uncompressed picture of 1 to 32 bits a pixel).
#pragma once

#include "platform/vcl/core/TPersistent.h"
#include "platform/vcl/ui/TCanvas.h"
#include "platform/vcl/ui/Types.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TGraphic : public TPersistent {
  VCL_DECLARE_CLASS(TGraphic)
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
  // Called after the form reader replaced the picture (the holder of a
  // bitmap property redraws with it).
  std::function<void()> OnChange;
};

class TBitmap : public TGraphic {
  VCL_DECLARE_CLASS(TBitmap)
 public:
  using TPersistent::Assign;
  TBitmap();
  ~TBitmap() override;

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  // Discards the picture and makes a new one of that size, filled white.
  void SetSize(int width, int height);
  void LoadFromFile(const std::string& path);
  void LoadFromResourceName(const std::string& name);
  // A BMP file in memory; EInvalidGraphic when its headers do not describe
  // pixels that lie within it.
  void LoadFromBytes(const Byte* data, size_t size);
  void Assign(TBitmap& other);
  void Assign(TPersistent* Source) override;
  bool ReadDefinedProperty(const String& Name, TReader& Reader) override;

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
