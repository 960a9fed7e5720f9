/*
 * Keeps each picture as a 32-bit top-down DIB section selected into a memory context, whatever
 * depth it was loaded from. Every loader ends in SetSize, which drops the old picture and builds a
 * new one, and then lets GDI convert the source pixels into it. The canvas borrows that context,
 * so Release detaches it before the context is deleted. GDI may batch its drawing, so the code
 * flushes after copying pixels in, before they are read through memory.
 */
#include "platform/vcl/ui/TBitmap.h"

#include <cstring>

#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TReader.h"

VCL_DEFINE_CLASS(TGraphic, TPersistent)
VCL_DEFINE_CLASS(TBitmap, TGraphic)

// The bitmap's canvas works on the bitmap's memory context, which the
// bitmap creates with the picture and keeps until the picture goes.
class TBitmap::BitmapCanvas : public TCanvas {
 public:
  explicit BitmapCanvas(TBitmap* owner) : owner_(owner) {}
  void Detach() { SetHandle(nullptr); }

 protected:
  // A bitmap that was never sized has no context yet, so the first use of its canvas makes one
  // through SetSize, even at 0 x 0.
  void CreateHandle() override {
    if (!owner_->dc_) owner_->SetSize(owner_->width_, owner_->height_);
    SetHandle(owner_->dc_);
  }

 private:
  TBitmap* owner_;
};

TBitmap::TBitmap() : canvas_(std::make_unique<BitmapCanvas>(this)) {}

// The canvas goes first, while its context still exists; Release then finds canvas_ null and skips
// the detaching.
TBitmap::~TBitmap() {
  canvas_.reset();
  Release();
}

void TBitmap::Release() {
  if (canvas_) static_cast<BitmapCanvas*>(canvas_.get())->Detach();
  if (dc_) {
    // GDI does not delete a bitmap that is selected into a context, so the original one goes back
    // in before either is deleted.
    SelectObject(dc_, oldBitmap_);
    DeleteDC(dc_);
  }
  if (bitmap_) DeleteObject(bitmap_);
  dc_ = nullptr;
  bitmap_ = nullptr;
  bits_ = nullptr;
  oldBitmap_ = nullptr;
}

// Negative sizes count as 0. Pointers from Bits() and the handle from Handle() are stale after
// this call.
void TBitmap::SetSize(int width, int height) {
  Release();
  width_ = width > 0 ? width : 0;
  height_ = height > 0 ? height : 0;
  BITMAPINFO bi;
  std::memset(&bi, 0, sizeof bi);
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  // A zero-sized bitmap still gets a context (with a 1x1 picture) so that
  // its canvas can measure text.
  bi.bmiHeader.biWidth = width_ ? width_ : 1;
  bi.bmiHeader.biHeight = -(height_ ? height_ : 1);  // top-down rows
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap_) throw EOutOfResources("Out of system resources");
  bits_ = static_cast<std::uint32_t*>(bits);
  // biHeight is negative here, hence the minus. Rows of 32-bit pixels need no padding: 3 x 2 takes
  // 3 * 2 * 4 = 24 bytes.
  std::memset(bits_, 0xFF,
              static_cast<size_t>(bi.bmiHeader.biWidth) *
                  static_cast<size_t>(-bi.bmiHeader.biHeight) * 4);
  dc_ = CreateCompatibleDC(nullptr);
  oldBitmap_ = SelectObject(dc_, bitmap_);
  if (!width_ || !height_) bits_ = nullptr;
}

// Takes ownership of the loaded bitmap and copies it into a fresh 32-bit section, so callers must
// not use or delete the handle afterwards.
void TBitmap::Adopt(HBITMAP loaded) {
  BITMAP info;
  if (!GetObjectA(loaded, sizeof info, &info)) {
    DeleteObject(loaded);
    throw EInvalidGraphic("Bitmap image is not valid");
  }
  SetSize(info.bmWidth, info.bmHeight < 0 ? -info.bmHeight : info.bmHeight);
  HDC src = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(src, loaded);
  BitBlt(dc_, 0, 0, width_, height_, src, 0, 0, SRCCOPY);
  SelectObject(src, old);
  DeleteDC(src);
  DeleteObject(loaded);
  GdiFlush();
}

void TBitmap::LoadFromFile(const std::string& path) {
  HANDLE h = LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                        LR_LOADFROMFILE | LR_CREATEDIBSECTION);
  if (!h) throw EInvalidGraphic("Bitmap image is not valid");
  Adopt(static_cast<HBITMAP>(h));
}

namespace {

// Finds the module by the address of this very function; the reference count is left alone, so the
// handle needs no FreeLibrary.
HMODULE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&ThisModule), &module);
  return module;
}

}  // namespace

void TBitmap::LoadFromResourceName(const std::string& name) {
  for (HMODULE module : {ThisModule(), GetModuleHandleA(nullptr)}) {
    // Looking the name up first separates a missing resource, which moves on to the next module,
    // from one that exists but does not load, which throws.
    if (!module || !FindResourceA(module, name.c_str(), RT_BITMAP)) continue;
    HANDLE h = LoadImageA(module, name.c_str(), IMAGE_BITMAP, 0, 0,
                          LR_CREATEDIBSECTION);
    if (!h) throw EInvalidGraphic("Bitmap image is not valid");
    Adopt(static_cast<HBITMAP>(h));
    return;
  }
  throw EResNotFound("Resource " + name + " not found");
}

void TBitmap::LoadFromBytes(const Byte* data, size_t size) {
  // BITMAPFILEHEADER (14 bytes: "BM", file size, reserved, offset of the
  // pixels), then a BITMAPINFOHEADER (at least 40 bytes), the colour table
  // and, at the offset, the rows.
  auto invalid = [] { throw EInvalidGraphic("Bitmap image is not valid"); };
  // The size test comes first, so data is not touched when there are fewer than 54 bytes, even if
  // it is null.
  if (size < 14 + sizeof(BITMAPINFOHEADER) || data[0] != 'B' || data[1] != 'M')
    invalid();
  DWORD offset;
  // Copied bytewise because the field at offset 10 need not be aligned for a DWORD.
  std::memcpy(&offset, data + 10, 4);
  BITMAPINFOHEADER h;
  std::memcpy(&h, data + 14, sizeof h);
  // INT32_MIN is refused because it has no positive counterpart to negate to. The biSize limit
  // keeps the whole info header within the data.
  if (h.biSize < sizeof h || h.biSize > size - 14 || h.biPlanes != 1 ||
      h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN ||
      h.biWidth > 32768 || h.biHeight > 32768 || h.biHeight < -32768)
    invalid();
  const int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    invalid();
  if (h.biCompression != BI_RGB &&
      !(h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32)))
    invalid();
  // A count of 0 means the full palette for the depth, such as 256 colours at 8 bits, and no table
  // above 8 bits.
  const size_t colours =
      h.biClrUsed ? h.biClrUsed : (bpp <= 8 ? size_t{1} << bpp : 0);
  // The three masks follow a 40-byte header; larger headers hold them.
  const size_t masks =
      h.biCompression == BI_BITFIELDS && h.biSize == sizeof h ? 12 : 0;
  if (colours > 256) invalid();
  const size_t table = 14 + h.biSize + masks + colours * 4;
  // 64 bits: a 32768-square picture of 32 bits a pixel is 2^32 bytes.
  const std::uint64_t rows =
      static_cast<std::uint64_t>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
  // Rows are padded to 4 bytes: 2 pixels at 24 bits are 48 bits, and (48 + 31) / 32 * 4 gives 8.
  const std::uint64_t stride =
      (static_cast<std::uint64_t>(h.biWidth) * bpp + 31) / 32 * 4;
  // The order matters: once offset <= size is known, size - offset cannot wrap, and table <=
  // offset also keeps the colour table copied below inside the data.
  if (table > offset || offset > size || rows * stride > size - offset)
    invalid();
  // The info header and colour table as one aligned block.
  std::vector<Byte> info(data + 14, data + table);
  const auto* bmi = reinterpret_cast<const BITMAPINFO*>(info.data());
  // Called only after every check has passed, so a refused file leaves the old picture in place.
  // The sign of biHeight stays in the header block, where it tells GDI whether the rows run
  // bottom-up.
  SetSize(h.biWidth, static_cast<int>(rows));
  SetDIBitsToDevice(dc_, 0, 0, width_, height_, 0, 0, 0,
                    static_cast<UINT>(rows), data + offset, bmi,
                    DIB_RGB_COLORS);
  GdiFlush();
}

void TBitmap::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TBitmap*>(Source))
    Assign(*other);
  else
    TPersistent::Assign(Source);
}

// Returns false for any name but "Data". Bytes beyond the stated length are ignored, and OnChange
// runs only once the new picture is in place, not when loading throws.
bool TBitmap::ReadDefinedProperty(const String& Name, TReader& Reader) {
  if (!SameText(Name, "Data")) return false;
  std::vector<Byte> data = Reader.ReadBinary();
  // The BMP file follows its own 32-bit length.
  if (data.size() < 4) throw EInvalidGraphic("Bitmap image is not valid");
  std::uint32_t length;
  std::memcpy(&length, data.data(), 4);
  if (length > data.size() - 4)
    throw EInvalidGraphic("Bitmap image is not valid");
  if (length == 0)
    SetSize(0, 0);
  else
    LoadFromBytes(data.data() + 4, length);
  if (OnChange) OnChange();
  return true;
}

void TBitmap::Assign(TBitmap& other) {
  // Without this, SetSize would destroy the source before it is copied.
  if (&other == this) return;
  SetSize(other.width_, other.height_);
  if (other.dc_ && dc_)
    BitBlt(dc_, 0, 0, width_, height_, other.dc_, 0, 0, SRCCOPY);
  GdiFlush();
}

TCanvas* TBitmap::Canvas() {
  return canvas_.get();
}

void TBitmap::Draw(TCanvas* canvas, const TRect& r) {
  if (Empty()) return;
  HDC dst = canvas->Handle();
  if (!dst) return;
  GdiFlush();
  if (r.Width() == width_ && r.Height() == height_) {
    BitBlt(dst, r.Left, r.Top, width_, height_, dc_, 0, 0, SRCCOPY);
  } else {
    // COLORONCOLOR drops surplus rows and columns when shrinking, where the default mode would
    // combine their bits and spoil the colours.
    SetStretchBltMode(dst, COLORONCOLOR);
    StretchBlt(dst, r.Left, r.Top, r.Width(), r.Height(), dc_, 0, 0, width_,
               height_, SRCCOPY);
  }
}
