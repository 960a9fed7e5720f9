/*
 * Wraps the system's screen metrics, stock cursors and mouse state. TScreen copies the status font
 * once, in its constructor, while the screen size is asked for again on each call. Cursors looks
 * in the FCursors map that SetCursors fills and falls back to a system shape. TMouse holds no
 * state: CurrentCursorMask turns the live cursor into rows of 32 bits by way of a 1-bit DIB.
 */
#include "platform/vcl/ui/TScreen.h"

#include <cstring>
#include <vector>

VCL_DEFINE_CLASS(TScreen, TComponent)

TScreen* Screen = nullptr;
TMouse* Mouse = nullptr;

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {
  NONCLIENTMETRICSA ncm;
  std::memset(&ncm, 0, sizeof ncm);
  ncm.cbSize = sizeof ncm;
  // If the query fails, the hint font keeps its default name and height and gets just the colour
  // below.
  if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0)) {
    FHintFont.SetName(ncm.lfStatusFont.lfFaceName);
    FHintFont.SetHeight(ncm.lfStatusFont.lfHeight);
  }
  FHintFont.SetColor(clInfoText);
}

int TScreen::Width() const {
  return GetSystemMetrics(SM_CXSCREEN);
}
int TScreen::Height() const {
  return GetSystemMetrics(SM_CYSCREEN);
}

HCURSOR TScreen::Cursors(int Index) const {
  auto it = FCursors.find(Index);
  // A null cursor registered for a number counts as none, so the lookup goes on to the system
  // shapes.
  if (it != FCursors.end() && it->second) return it->second;
  const char* shape = IDC_ARROW;
  switch (Index) {
    case -3:  // crCross
      shape = IDC_CROSS;
      break;
    case -4:  // crIBeam
      shape = IDC_IBEAM;
      break;
    case -12:  // crNoDrop
      shape = IDC_NO;
      break;
    case -14:  // crHSplit
      shape = IDC_SIZEWE;
      break;
    case -15:  // crVSplit
      shape = IDC_SIZENS;
      break;
    default:
      break;
  }
  return LoadCursor(nullptr, shape);
}

void TScreen::SetCursors(int Index, HCURSOR Cursor) {
  FCursors[Index] = Cursor;
}

TPoint TMouse::CursorPos() const {
  POINT p{0, 0};
  GetCursorPos(&p);
  return TPoint(p);
}

void TMouse::SetCursorPos(const TPoint& P) const {
  ::SetCursorPos(P.X, P.Y);
}

bool TMouse::CurrentCursorMask(TCursorMask& Mask) const {
  Mask = TCursorMask{};
  HCURSOR cursor = GetCursor();
  if (!cursor) return false;
  ICONINFO info;
  if (!GetIconInfo(cursor, &info)) return false;
  bool ok = false;
  BITMAP bm;
  if (info.hbmMask && GetObjectA(info.hbmMask, sizeof bm, &bm)) {
    // A monochrome cursor's mask bitmap is twice the cursor's height, AND mask above XOR mask, so
    // 64 rows cover a 32-pixel cursor.
    int rows = bm.bmHeight < 64 ? bm.bmHeight : 64;
    // Read the mask as a 1-bit DIB, top-down, 32-bit aligned rows.
    struct {
      BITMAPINFOHEADER h;
      RGBQUAD colors[2];
    } bi;
    std::memset(&bi, 0, sizeof bi);
    bi.h.biSize = sizeof bi.h;
    bi.h.biWidth = bm.bmWidth;
    // The negative height asks for the top row first.
    bi.h.biHeight = -bm.bmHeight;
    bi.h.biPlanes = 1;
    bi.h.biBitCount = 1;
    bi.h.biCompression = BI_RGB;
    // Rows are padded to whole 32-bit words: 32 pixels take 4 bytes, 33 take 8.
    int stride = ((bm.bmWidth + 31) / 32) * 4;
    std::vector<unsigned char> bits(static_cast<size_t>(stride) * bm.bmHeight);
    HDC dc = GetDC(nullptr);
    int got = GetDIBits(dc, info.hbmMask, 0, bm.bmHeight, bits.data(),
                        reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    if (got > 0) {
      // Palette entry 0 of a mask is black; a 1 bit is white.
      bool inverted = bi.colors[0].rgbRed != 0;
      for (int y = 0; y < rows; ++y) {
        const unsigned char* row =
            bits.data() + static_cast<size_t>(y) * stride;
        std::uint32_t v = 0;
        // The first byte ends up in bits 31 to 24, which makes the leftmost pixel bit 31.
        for (int b = 0; b < 4; ++b) {
          unsigned char byte = b < stride ? row[b] : 0;
          v = (v << 8) | byte;
        }
        // Columns beyond a narrow cursor are set to 1 in the first 32 rows. A width of 16 sets the
        // low 16 bits.
        if (bm.bmWidth < 32)
          v |= (0xFFFFFFFFu >> bm.bmWidth) * (y < 32 ? 1u : 0u);
        Mask.Rows[static_cast<size_t>(y)] = inverted ? ~v : v;
      }
      Mask.HotSpotY = static_cast<int>(info.yHotspot);
      ok = true;
    }
  }
  // GetIconInfo made these bitmaps for the caller, so they are deleted on failure too.
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  return ok;
}
