/*
 * Wraps a Windows image list that is created on first need, filled from bitmaps and drawn by
 * index. The size must be settled before images are added, because changing it drops the list.
 * FShareImages decides whether dropping a handle also destroys it.
 */
#include "platform/vcl/ui/TImageList.h"

#include "platform/vcl/ui/TBitmap.h"

VCL_DEFINE_CLASS(TCustomImageList, TComponent)
VCL_DEFINE_CLASS(TImageList, TCustomImageList)

namespace {

void EnsureCommonControls() {
  // The static initialiser runs once, at the first image list; later calls do nothing.
  static bool done = [] {
    INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    return true;
  }();
  (void)done;
}

}  // namespace

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {
  EnsureCommonControls();
}

TCustomImageList::~TCustomImageList() {
  FreeHandle();
}

void TCustomImageList::FreeHandle() {
  // A shared list belongs to someone else and is only forgotten.
  if (FHandle && !FShareImages) ImageList_Destroy(FHandle);
  FHandle = nullptr;
}

void TCustomImageList::SetWidth(int Value) {
  if (Value == FWidth || Value <= 0) return;
  // An image list has one fixed image size, so the old list goes with its images; Handle later
  // creates an empty one.
  FreeHandle();
  FWidth = Value;
}

void TCustomImageList::SetHeight(int Value) {
  if (Value == FHeight || Value <= 0) return;
  FreeHandle();
  FHeight = Value;
}

HIMAGELIST TCustomImageList::Handle() {
  if (!FHandle) {
    FHandle = ImageList_Create(FWidth, FHeight, ILC_COLOR24 | ILC_MASK, 4, 4);
    // A list created here is owned, whatever the previous handle was.
    FShareImages = false;
  }
  return FHandle;
}

void TCustomImageList::SetHandle(HIMAGELIST Value) {
  FreeHandle();
  FHandle = Value;
  // The size fields follow the adopted list; a null handle leaves them as they were.
  if (FHandle) ImageList_GetIconSize(FHandle, &FWidth, &FHeight);
}

int TCustomImageList::Count() {
  return FHandle ? ImageList_GetImageCount(FHandle) : 0;
}

int TCustomImageList::Add(TBitmap* Image, TBitmap* Mask) {
  if (!Image || Image->Empty()) return -1;
  // Finishes batched GDI drawing so that the copy has the final pixels.
  GdiFlush();
  // ImageList_Add copies the bitmaps; they must not be selected into a
  // device context meanwhile, so go through temporary copies.
  HBITMAP img =
      static_cast<HBITMAP>(CopyImage(Image->Handle(), IMAGE_BITMAP, 0, 0, 0));
  HBITMAP msk = nullptr;
  if (Mask && !Mask->Empty()) {
    msk = static_cast<HBITMAP>(
        CopyImage(Mask->Handle(), IMAGE_BITMAP, 0, 0, LR_MONOCHROME));
  }
  // A bitmap wider than FWidth is cut into several images: 64 pixels in a 16 pixel list adds 4,
  // and the index of the first is returned.
  int index = ImageList_Add(Handle(), img, msk);
  if (img) DeleteObject(img);
  if (msk) DeleteObject(msk);
  return index;
}

int TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
  if (!Image || Image->Empty()) return -1;
  GdiFlush();
  HBITMAP img =
      static_cast<HBITMAP>(CopyImage(Image->Handle(), IMAGE_BITMAP, 0, 0, 0));
  // Pixels of MaskColor become transparent. The call may alter the bitmap it is given, which the
  // copy keeps away from Image.
  int index = ImageList_AddMasked(Handle(), img, ColorToRGB(MaskColor));
  if (img) DeleteObject(img);
  return index;
}

void TCustomImageList::Clear() {
  // Index -1 removes every image but keeps the list and its size.
  if (FHandle) ImageList_Remove(FHandle, -1);
}

void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index,
                            bool Enabled) {
  if (!FHandle || Index < 0 || Index >= Count() || !Canvas) return;
  HDC dc = Canvas->Handle();
  if (!dc) return;
  UINT style = ILD_TRANSPARENT;
  // A disabled image is blended half with the system highlight colour, which CLR_DEFAULT selects.
  if (!Enabled) style |= ILD_BLEND50;
  ImageList_DrawEx(FHandle, Index, dc, X, Y, 0, 0, CLR_NONE, CLR_DEFAULT,
                   style);
}
