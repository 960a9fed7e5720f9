/*
 * Keeps DIBs in movable global memory and moves them between that memory, device contexts and
 * device bitmaps. A DIB is passed around as a handle; the routines lock it for as long as they
 * need its address, select a palette if one is given, and call GDI. Missing or unfit input is
 * reported through the current message service and answered with null or false. Palettes, bitmaps
 * and DIBs returned here belong to the caller, who deletes or frees them.
 */
#include <windows.h>

#include <cstring>
#include <memory>

#include "qbx/tables/FBL_DIB.h"

// Global memory, the message service and the GDI routines of the DIB
// module. Texts are Windows-1252.

namespace {

const char kCaption[] = "DIB";

// The default message service. The progress calls share two window handles and the last percent
// shown, and run in the order begin, steps and percents, end. If the window could not be made, the
// handles stay null and the later calls do nothing.
class BoxMessages : public FBL_DIBMessages {
 public:
  void Show(const char* text) override {
    MessageBoxA(nullptr, text, kCaption,
                MB_ICONEXCLAMATION | MB_TASKMODAL | MB_OK);
  }

  // A small modeless window stands in for the progress dialog: its caption
  // is the step, its static item 102 the percent.
  void ProgressBegin() override {
    window_ = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", kCaption,
                              WS_POPUP | WS_CAPTION | WS_VISIBLE, CW_USEDEFAULT,
                              CW_USEDEFAULT, 320, 80, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    if (window_)
      percent_ = CreateWindowExA(
          0, "STATIC", "0 %", WS_CHILD | WS_VISIBLE, 10, 10, 280, 20, window_,
          reinterpret_cast<HMENU>(102), GetModuleHandleA(nullptr), nullptr);
  }
  void ProgressStep(const char* text) override {
    if (window_) SetWindowTextA(window_, text);
  }
  void ProgressPercent(uint16_t percent) override {
    // A repeated percent is skipped, so the text is not redrawn for nothing. last_ starts at
    // 0xFFFF, which is no percentage, so that a first 0 still gets through.
    if (!percent_ || percent == last_) return;
    last_ = percent;
    char text[16];
    wsprintfA(text, "%u %%", unsigned(percent));
    SetWindowTextA(percent_, text);
  }
  void ProgressEnd() override {
    // Destroying the window destroys its child too, so both handles are cleared together.
    if (window_) DestroyWindow(window_);
    window_ = percent_ = nullptr;
    last_ = 0xFFFF;
  }
  // Calls come in pairs, on before off: there is room for one previous cursor, so pairs do not
  // nest.
  void WaitCursor(bool on) override {
    if (on)
      previous_ = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    else
      SetCursor(previous_);
  }

 private:
  HWND window_ = nullptr;
  HWND percent_ = nullptr;
  uint16_t last_ = 0xFFFF;
  HCURSOR previous_ = nullptr;
};

void Say(const char* text) {
  FBL_GetDIBMessages()->Show(text);
}

// Holds a DIB locked for a scope. A null handle or a failed lock leaves p null, and then nothing
// is unlocked. Copying is barred because each copy would unlock once more.
struct Locked {
  explicit Locked(FBL_HDIB dib)
      : dib(dib), p(dib ? static_cast<uint8_t*>(DIB_Lock(dib)) : nullptr) {}
  ~Locked() {
    if (p) DIB_Unlock(dib);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  BITMAPINFOHEADER* Header() const {
    return reinterpret_cast<BITMAPINFOHEADER*>(p);
  }
  BITMAPINFO* Info() const { return reinterpret_cast<BITMAPINFO*>(p); }
  FBL_HDIB dib;
  uint8_t* p;
};

// The palette selected and realised for the length of a drawing.
struct PaletteIn {
  PaletteIn(HDC dc, HPALETTE palette) : dc(dc) {
    if (palette) {
      old = SelectPalette(dc, palette, FALSE);
      RealizePalette(dc);
    }
  }
  ~PaletteIn() {
    // The caller's palette leaves the device context here, so its owner can delete it afterwards.
    if (old) SelectPalette(dc, old, FALSE);
  }
  HDC dc;
  HPALETTE old = nullptr;
};

}  // namespace

FBL_DIBMessages* FBL_DIBDefaultMessages() {
  static BoxMessages messages;
  return &messages;
}

FBL_HDIB DIB_Alloc(uint32_t size) {
  // A movable block is known by its handle; its address comes from DIB_Lock and holds until
  // DIB_Unlock. The memory starts out zeroed.
  return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
}
void* DIB_Lock(FBL_HDIB dib) {
  return dib ? GlobalLock(dib) : nullptr;
}
void DIB_Unlock(FBL_HDIB dib) {
  if (dib) GlobalUnlock(dib);
}
void DIB_Free(FBL_HDIB dib) {
  if (dib) GlobalFree(dib);
}
uint32_t DIB_Size(FBL_HDIB dib) {
  // GlobalSize may give more than was asked for, so this is an upper bound and not the exact
  // length of the DIB.
  return dib ? uint32_t(GlobalSize(dib)) : 0;
}

void* CreateDIBPalette(FBL_HDIB dib) {
  Locked l(dib);
  if (!dib || !l.p) {
    Say("CreateDIBPalette: Keine DIB vorhanden!");
    return nullptr;
  }
  const BITMAPINFOHEADER* h = l.Header();
  // The colour table is read below at offset 40 in 4-byte entries, so a header of any other size
  // is refused.
  if (h->biSize != sizeof(BITMAPINFOHEADER)) {
    Say("CreateDIBPalette: Keine Unterst\xFCtzung von OS/2 DIBs!");
    return nullptr;
  }
  uint32_t colours = DIBNumColors(h);
  // A 24-bit DIB without a table gets the fixed colour cube. Other depths without a table keep 0
  // colours and are refused below.
  const bool cube = colours == 0 && h->biBitCount == 24;
  if (cube) colours = 256;
  // The table must lie inside the block: 256 colours need 40 + 1024 = 1064 bytes. For the cube
  // only the 40 header bytes count.
  if (colours == 0 || colours > 256 ||
      40 + 4 * DIBNumColors(h) > DIB_Size(dib)) {
    Say("CreateDIBPalette: Keine DIB vorhanden!");
    return nullptr;
  }
  std::unique_ptr<uint8_t[]> block(
      new (std::nothrow)
          uint8_t[sizeof(LOGPALETTE) + colours * sizeof(PALETTEENTRY)]);
  if (!block) {
    Say("CreateDIBPalette: Zu wenig Speicher vorhanden!");
    return nullptr;
  }
  LOGPALETTE* lp = reinterpret_cast<LOGPALETTE*>(block.get());
  lp->palVersion = 0x300;
  lp->palNumEntries = WORD(colours);
  const uint8_t* table = l.p + 40;
  for (uint32_t i = 0; i < colours; ++i) {
    PALETTEENTRY& e = lp->palPalEntry[i];
    // The index is split into bits as rrrgggbb: 109 gives red 3 * 32 = 96, green 3 * 32 = 96 and
    // blue 1 * 64 = 64.
    if (cube) {
      // 8 red x 8 green x 4 blue levels.
      e.peRed = BYTE((i >> 5) * 32);
      e.peGreen = BYTE(((i >> 2) & 7) * 32);
      e.peBlue = BYTE((i & 3) * 64);
    } else {
      // The DIB's table stores blue first, a palette entry red first.
      e.peRed = table[4 * i + 2];
      e.peGreen = table[4 * i + 1];
      e.peBlue = table[4 * i];
    }
    e.peFlags = 0;
  }
  HPALETTE palette = CreatePalette(lp);
  if (!palette) Say("CreateDIBPalette: Zu wenig Speicher vorhanden!");
  return palette;
}

bool DrawDIB(void* dc, FBL_HDIB dib, void* palette, int32_t x, int32_t y,
             int32_t width, int32_t height) {
  if (!dib || !DIBFitsBlock(dib)) {
    Say("DrawDIB: Keine DIB vorhanden!");
    return false;
  }
  Locked l(dib);
  HDC hdc = static_cast<HDC>(dc);
  PaletteIn pal(hdc, static_cast<HPALETTE>(palette));
  // Shrinking drops surplus lines instead of merging their colours. The mode stays set on the
  // caller's device context.
  SetStretchBltMode(hdc, COLORONCOLOR);
  const BITMAPINFOHEADER* h = l.Header();
  const int lines =
      StretchDIBits(hdc, x, y, width, height, 0, 0, h->biWidth, h->biHeight,
                    FindDIBBits(l.p), l.Info(), DIB_RGB_COLORS, SRCCOPY);
  // StretchDIBits gives the number of lines copied; both 0 and GDI_ERROR mean failure.
  return lines != 0 && lines != int(GDI_ERROR);
}

bool DrawDIBUnscaled(void* dc, FBL_HDIB dib, void* palette, int32_t x,
                     int32_t y) {
  if (!dib || !DIBFitsBlock(dib)) {
    Say("DrawDIB: Keine DIB vorhanden!");
    return false;
  }
  Locked l(dib);
  HDC hdc = static_cast<HDC>(dc);
  PaletteIn pal(hdc, static_cast<HPALETTE>(palette));
  const BITMAPINFOHEADER* h = l.Header();
  return SetDIBitsToDevice(hdc, x, y, DWORD(h->biWidth), DWORD(h->biHeight), 0,
                           0, 0, UINT(h->biHeight), FindDIBBits(l.p), l.Info(),
                           DIB_RGB_COLORS) != 0;
}

namespace {

// Shared by DrawDDB and StretchDDB; width and height count only when stretch is set. The bitmap
// must not be selected into another device context, since GDI allows it in one at a time.
bool BlitDDB(void* dc, void* ddb, void* palette, int32_t x, int32_t y,
             int32_t width, int32_t height, bool stretch) {
  const char* none = stretch ? "StretchDDB: Keine DDB vorhanden!"
                             : "DrawDDB: Keine DDB vorhanden!";
  const char* noDC =
      stretch ? "StretchDDB: Kein Speicherausgabekontext verf\xFCgbar!"
              : "DrawDDB: Kein Speicherausgabekontext verf\xFCgbar!";
  BITMAP bm;
  // This also fails for a handle that is not a bitmap; otherwise it gives the source size for the
  // copy.
  if (!ddb || !GetObjectA(static_cast<HBITMAP>(ddb), sizeof bm, &bm)) {
    Say(none);
    return false;
  }
  HDC hdc = static_cast<HDC>(dc);
  HDC memory = CreateCompatibleDC(hdc);
  if (!memory) {
    Say(noDC);
    return false;
  }
  PaletteIn pal(hdc, static_cast<HPALETTE>(palette));
  HGDIOBJ old = SelectObject(memory, static_cast<HBITMAP>(ddb));
  BOOL ok = stretch ? StretchBlt(hdc, x, y, width, height, memory, 0, 0,
                                 bm.bmWidth, bm.bmHeight, SRCCOPY)
                    : BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, memory, 0, 0,
                             SRCCOPY);
  // The bitmap must be out of the memory context before the caller can delete it.
  SelectObject(memory, old);
  DeleteDC(memory);
  return ok != 0;
}

}  // namespace

bool DrawDDB(void* dc, void* ddb, void* palette, int32_t x, int32_t y) {
  return BlitDDB(dc, ddb, palette, x, y, 0, 0, false);
}

bool StretchDDB(void* dc, void* ddb, void* palette, int32_t x, int32_t y,
                int32_t width, int32_t height) {
  return BlitDDB(dc, ddb, palette, x, y, width, height, true);
}

void* DIBtoDDB(FBL_HDIB dib, void* palette) {
  if (!dib || !DIBFitsBlock(dib)) {
    Say("DIBtoDDB: Keine DIB vorhanden!");
    return nullptr;
  }
  Locked l(dib);
  HDC screen = GetDC(nullptr);
  HBITMAP ddb;
  {
    // The inner block ends first, so the palette is put back while the screen context is still
    // held.
    PaletteIn pal(screen, static_cast<HPALETTE>(palette));
    ddb = CreateDIBitmap(screen, l.Header(), CBM_INIT, FindDIBBits(l.p),
                         l.Info(), DIB_RGB_COLORS);
  }
  ReleaseDC(nullptr, screen);
  return ddb;
}

// Asks GetDIBits twice, first for the size and then for the pixels. With bits 0 the DIB takes the
// bitmap's own depth, so 1 plane of 32 bits gives 32.
FBL_HDIB DDBtoDIB(void* ddb, void* palette, uint16_t bits,
                  uint32_t compression) {
  BITMAP bm;
  if (!ddb || !GetObjectA(static_cast<HBITMAP>(ddb), sizeof bm, &bm)) {
    Say("DDBtoDIB: Keine DDB vorhanden!");
    return nullptr;
  }
  if (bits == 0) bits = uint16_t(bm.bmPlanes * bm.bmBitsPixel);
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = bm.bmWidth;
  h.biHeight = bm.bmHeight;
  h.biPlanes = 1;
  h.biBitCount = bits;
  h.biCompression = compression;
  h.biXPelsPerMeter = h.biYPelsPerMeter = 2953;
  const uint32_t colours = DIBNumColors(&h);
  const uint32_t head = 40 + 4 * colours;
  HDC screen = GetDC(nullptr);
  HPALETTE old =
      palette ? SelectPalette(screen, static_cast<HPALETTE>(palette), FALSE)
              : nullptr;
  if (palette) RealizePalette(screen);
  FBL_HDIB dib = nullptr;
  // The first call only sizes the pixels (RLE sizes are known only then).
  FBL_HDIB info = DIB_Alloc(head);
  if (!info) {
    Say("DDBtoDIB: Zu wenig Speicher f\xFCr DIB vorhanden!");
  } else {
    {
      Locked li(info);
      std::memcpy(li.p, &h, sizeof h);
      if (!GetDIBits(screen, static_cast<HBITMAP>(ddb), 0, UINT(bm.bmHeight),
                     nullptr, li.Info(), DIB_RGB_COLORS)) {
        Say("DDBtoDIB: Fehler in GetDIBits bei RLE-DIBs!");
      } else {
        uint32_t image = li.Header()->biSizeImage;
        // If GetDIBits left the size at 0, it is worked out from the rows: 4 by 4 pixels at 24
        // bits are 12 * 4 = 48 bytes.
        if (image == 0)
          image =
              DIBRowBytes(uint32_t(bm.bmWidth), bits) * uint32_t(bm.bmHeight);
        li.Header()->biSizeImage = image;
        dib = DIB_Alloc(head + image);
        if (!dib) {
          Say("DDBtoDIB: Zu wenig Speicher f\xFCr DIB vorhanden!");
        } else {
          Locked ld(dib);
          // The header goes along with the size just stored in it, so the second call works with
          // the same format as the first.
          std::memcpy(ld.p, li.p, head);
          if (!GetDIBits(screen, static_cast<HBITMAP>(ddb), 0,
                         UINT(bm.bmHeight), FindDIBBits(ld.p), ld.Info(),
                         DIB_RGB_COLORS)) {
            Say("DDBtoDIB: Fehler in GetDIBits bei Daten\xFC"
                "bertragung!");
            // The block is unlocked and freed by hand here; with p null, the destructor of ld does
            // not touch the freed handle.
            ld.p = nullptr;
            DIB_Unlock(dib);
            DIB_Free(dib);
            dib = nullptr;
          }
        }
      }
    }
    // By now li has gone out of scope and unlocked the block.
    DIB_Free(info);
  }
  if (old) SelectPalette(screen, old, FALSE);
  ReleaseDC(nullptr, screen);
  return dib;
}
