// DIB routines: device-independent bitmaps (DIBs) kept in one movable block
// of global memory each, and the few drawing routines that hand them to GDI.
//
// A DIB block: a BITMAPINFOHEADER (40 bytes, little-endian: biSize 40,
// biWidth, biHeight, biPlanes, biBitCount, biCompression, biSizeImage,
// biXPelsPerMeter, biYPelsPerMeter, biClrUsed, biClrImportant), then the
// colour table (DIBNumColors entries {blue, green, red, 0}), then the pixel
// rows bottom-up, each padded to a multiple of 4 bytes:
//   row bytes = ((bits per pixel * width + 31) >> 5) << 2
// A biSize other than 40 (the 12-byte OS/2 header) is refused by every
// routine that looks at the pixels; a biCompression other than 0 marks an
// RLE DIB. New DIBs are zero-filled and carry 2953 pixels per metre.
//
// Handles: FBL_HDIB is a movable global memory handle (HGLOBAL) in the
// Windows build and a heap block of this module elsewhere; the memory-only
// routines run in both builds, the GDI ones (palettes, drawing, DDBs) only
// in the Windows build. A returned handle belongs to the caller
// (DIB_Free); handles passed in stay the caller's.
//
// Failures: every routine checks its input first (missing handle, OS/2
// header, RLE DIB where pixels are read, wrong depth, a block too small for
// what its header says), then its allocations and files; at the first
// failure it shows the routine's message through the message service and
// returns null or 0, freeing what it had allocated. Nothing is thrown.
#pragma once

#include <cstdint>
#include <cstdio>

using FBL_HDIB = void*;

#pragma pack(push, 1)
struct FBL_BitmapInfoHeader {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
#pragma pack(pop)
static_assert(sizeof(FBL_BitmapInfoHeader) == 40,
              "BITMAPINFOHEADER is 40 bytes");

// Where the routines' messages and the colour reduction's progress go. The
// default shows message boxes (Windows build) or writes to standard error.
class FBL_DIBMessages {
 public:
  virtual ~FBL_DIBMessages() = default;
  virtual void Show(const char* text) = 0;
  // The modeless progress dialog of ReduceColors.
  virtual void ProgressBegin() {}
  virtual void ProgressStep(const char* text) {}
  virtual void ProgressPercent(uint16_t percent) {}
  virtual void ProgressEnd() {}
  // The wait cursor while a file is read or written.
  virtual void WaitCursor(bool on) {}
};
// Replaces the service (null: back to the default); the caller keeps it.
void FBL_SetDIBMessages(FBL_DIBMessages* messages);
FBL_DIBMessages* FBL_GetDIBMessages();

// Global memory, per build. Alloc gives a zero-filled movable block or null.
FBL_HDIB DIB_Alloc(uint32_t size);
void* DIB_Lock(FBL_HDIB dib);
void DIB_Unlock(FBL_HDIB dib);
void DIB_Free(FBL_HDIB dib);
uint32_t DIB_Size(FBL_HDIB dib);

// Measuring. header points at a locked DIB (null allowed).
uint32_t DIBNumColors(const void* header);
uint8_t* FindDIBBits(void* header);
uint32_t DIBRowBytes(uint32_t width, uint32_t bitsPerPixel);
int32_t GetDIBWidth(FBL_HDIB dib);
int32_t GetDIBHeight(FBL_HDIB dib);
uint16_t GetDIBBitPerPixel(FBL_HDIB dib);
// True when the block's header, colour table and pixels fit inside it, the
// header is a 40-byte one, width and height are positive and the depth is
// one a DIB can have (1, 2, 4, 8, 16, 24 or 32 bits per pixel).
bool DIBFitsBlock(FBL_HDIB dib);
// A new zero-filled DIB with header (and room for the colour table).
FBL_HDIB NewDIB(int32_t width, int32_t height, uint16_t bitsPerPixel,
                uint32_t colours);

// Files.
bool IsBMPFile(const char* name);
FBL_HDIB ReadDIB(const char* name);
// Reads and checks the file header and the info block at the file's
// position; a DIB holding the header (always a 40-byte one; an OS/2 header
// is converted) and the colour table, biSizeImage set; the file is left at
// the first pixel byte. file stays open.
FBL_HDIB ReadDIBInfo(std::FILE* file);
bool WriteDIB(const char* name, FBL_HDIB dib);

// Copies and conversions.
FBL_HDIB CopyDIB(FBL_HDIB dib);
FBL_HDIB CropDIB(FBL_HDIB dib, int32_t x, int32_t y, int32_t width,
                 int32_t height);
FBL_HDIB RLEtoDIB(FBL_HDIB dib);
FBL_HDIB GrayDIB(FBL_HDIB dib);
FBL_HDIB SmallSizeDIB(FBL_HDIB dib);
FBL_HDIB DIB1To4(FBL_HDIB dib);
FBL_HDIB DIB4To8(FBL_HDIB dib);
FBL_HDIB DIB8To24(FBL_HDIB dib);
FBL_HDIB DIB1To8(FBL_HDIB dib);
FBL_HDIB DIB1To24(FBL_HDIB dib);
FBL_HDIB DIB4To24(FBL_HDIB dib);
FBL_HDIB DIB24To1(FBL_HDIB dib);
FBL_HDIB DIB8To1(FBL_HDIB dib);
FBL_HDIB DIB4To1(FBL_HDIB dib);
FBL_HDIB DIB24To4(FBL_HDIB dib);
FBL_HDIB DIB8To4(FBL_HDIB dib);
FBL_HDIB DIB24to8(FBL_HDIB dib, bool grey);
FBL_HDIB ReduceColors(FBL_HDIB dib, uint16_t bits, uint16_t mode);

// GDI (Windows build only; the handles are HDC, HPALETTE and HBITMAP).
void* CreateDIBPalette(FBL_HDIB dib);
bool DrawDIB(void* dc, FBL_HDIB dib, void* palette, int32_t x, int32_t y,
             int32_t width, int32_t height);
bool DrawDIBUnscaled(void* dc, FBL_HDIB dib, void* palette, int32_t x,
                     int32_t y);
bool DrawDDB(void* dc, void* ddb, void* palette, int32_t x, int32_t y);
bool StretchDDB(void* dc, void* ddb, void* palette, int32_t x, int32_t y,
                int32_t width, int32_t height);
void* DIBtoDDB(FBL_HDIB dib, void* palette);
FBL_HDIB DDBtoDIB(void* ddb, void* palette, uint16_t bits,
                  uint32_t compression);
