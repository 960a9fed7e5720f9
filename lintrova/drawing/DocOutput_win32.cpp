// Metafile conversion, export and printing through GDI.
#include <windows.h>

#include "lintrova/drawing/CanvasSurface_win32.h"
#include "lintrova/drawing/Lvdrawingdoc.h"
#include "platform/vcl/core/Exception.h"

namespace {
// A placeable Windows metafile starts with this key and a 22-byte header
// before the metafile proper.
constexpr DWORD kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableSize = 22;
}  // namespace

// Returns the converted bytes in Emf. On failure Emf may already have been resized, so its
// contents count only when the result is true.
bool WinMetafileToEnhanced(const std::vector<std::uint8_t>& Wmf,
                           std::vector<std::uint8_t>& Emf) {
  size_t skip = 0;
  if (Wmf.size() >= 4) {
    DWORD key;
    memcpy(&key, Wmf.data(), 4);
    if (key == kPlaceableKey) skip = kPlaceableSize;
  }
  // More than 18 bytes must follow the optional placeable header: with that header, 40 bytes are
  // refused and 41 go on. The test also keeps the size subtraction below from wrapping.
  if (Wmf.size() <= skip + 18) return false;  // shorter than its header
  HENHMETAFILE h = SetWinMetaFileBits(static_cast<UINT>(Wmf.size() - skip),
                                      Wmf.data() + skip, nullptr, nullptr);
  if (!h) return false;
  // The first call, with no buffer, only asks for the size; the second must copy exactly that many
  // bytes.
  UINT size = GetEnhMetaFileBits(h, 0, nullptr);
  Emf.resize(size);
  bool ok = size > 0 && GetEnhMetaFileBits(h, size, Emf.data()) == size;
  DeleteEnhMetaFile(h);
  return ok;
}

void TLVDrawingDoc::ExportAsWmf(const std::string& FileName) {
  HDC screen = GetDC(nullptr);
  // The file written is an enhanced metafile, whatever the method's name. The screen context
  // serves as reference during creation and can be released straight after.
  HDC dc = CreateEnhMetaFileA(screen, FileName.c_str(), nullptr, nullptr);
  ReleaseDC(nullptr, screen);
  if (!dc) throw EFCreateError("Cannot create file \"" + FileName + "\"");
  TCanvas canvas;
  canvas.SetHandle(dc);
  TCanvasSurface surface(&canvas);
  try {
    DrawForOutput(&surface, 4.0L);
  } catch (...) {
    // The canvas must let go of the context before it is closed. Closing yields a metafile handle
    // that has to be deleted as well.
    canvas.SetHandle(nullptr);
    DeleteEnhMetaFile(CloseEnhMetaFile(dc));
    throw;
  }
  canvas.SetHandle(nullptr);
  HENHMETAFILE h = CloseEnhMetaFile(dc);
  if (!h) throw EWriteError("Cannot write file \"" + FileName + "\"");
  // Frees the handle only; the file on disk stays.
  DeleteEnhMetaFile(h);
}

// Prints the whole drawing as one page on the default printer. Each failure after CreateDCA
// releases the context before throwing.
void TLVDrawingDoc::Print(const std::string& Title) {
  char name[512];
  DWORD size = sizeof name;
  if (!GetDefaultPrinterA(name, &size))
    throw EInvalidOperation("There is no default printer currently selected");
  HDC dc = CreateDCA(nullptr, name, nullptr, nullptr);
  if (!dc) throw EInvalidOperation("Printer selected is not valid");
  DOCINFOA info = {};
  info.cbSize = sizeof info;
  info.lpszDocName = Title.c_str();
  if (StartDocA(dc, &info) <= 0) {
    DeleteDC(dc);
    throw EInvalidOperation("Printing could not start");
  }
  StartPage(dc);
  TCanvas canvas;
  canvas.SetHandle(dc);
  TCanvasSurface surface(&canvas);
  try {
    // Dots per inch over 25.4 gives dots per millimetre, about 23.6 on a 600 dpi printer.
    DrawForOutput(&surface, GetDeviceCaps(dc, LOGPIXELSX) / 25.4L);
  } catch (...) {
    canvas.SetHandle(nullptr);
    // Abandons the job, so that a half-drawn page is not submitted through EndDoc.
    AbortDoc(dc);
    DeleteDC(dc);
    throw;
  }
  canvas.SetHandle(nullptr);
  EndPage(dc);
  EndDoc(dc);
  DeleteDC(dc);
}
