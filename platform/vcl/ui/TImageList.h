// Image lists: equal-sized images kept in one comctl32 image list, drawn
// with their masks (transparently).
//
// TCustomImageList owns its HIMAGELIST unless ShareImages is set (a list
// handed in by the shell, such as the system icon list, is shared and never
// destroyed here). The list is created on first use with the current Width
// and Height; changing the size clears it. Images added are copied.
#pragma once

#include "platform/vcl/core/TComponent.h"
#include "platform/vcl/ui/Types.h"

#include <commctrl.h>

class TBitmap;
class TCanvas;

class TCustomImageList : public TComponent {
  VCL_DECLARE_CLASS(TCustomImageList)
 public:
  explicit TCustomImageList(TComponent* AOwner);
  ~TCustomImageList() override;

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetWidth(int Value);
  void SetHeight(int Value);
  int Count();

  // Adds an image with an explicit mask (null: no transparent part);
  // returns its index, -1 on failure.
  int Add(TBitmap* Image, TBitmap* Mask);
  // Adds an image whose pixels of MaskColor become transparent.
  int AddMasked(TBitmap* Image, TColor MaskColor);
  void Clear();

  // Draws image Index at (X, Y); a disabled image is drawn blended. An
  // index outside the list draws nothing.
  void Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled = true);

  HIMAGELIST Handle();
  // Takes over a list; with ShareImages the list stays the caller's.
  void SetHandle(HIMAGELIST Value);
  bool ShareImages() const { return FShareImages; }
  void SetShareImages(bool Value) { FShareImages = Value; }

 private:
  void FreeHandle();
  int FWidth = 16;
  int FHeight = 16;
  HIMAGELIST FHandle = nullptr;
  bool FShareImages = false;
};

class TImageList : public TCustomImageList {
  VCL_DECLARE_CLASS(TImageList)
 public:
  explicit TImageList(TComponent* AOwner) : TCustomImageList(AOwner) {}
};
