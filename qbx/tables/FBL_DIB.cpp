/*
 * Creates, reads, writes and converts device-independent bitmaps, each held in one block: a
 * 40-byte info header, the colour table, then the pixel rows, bottom row first. A conversion locks
 * the source, checks its header, builds the result in a fresh block and hands that to the caller,
 * who then owns it; the source stays unchanged. A failure gives null, false or 0, in many cases
 * after a German message through the replaceable message object. Depth changes are chained from
 * single steps, and reductions use error diffusion or a median cut.
 */
#include "qbx/tables/FBL_DIB.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "qbx/foundation/FBL_ByteOrder.h"

using namespace fbl_bytes;

// Memory-only DIB routines, the same in both builds. Texts are Windows-1252.

namespace {

// Colour table and pixel offsets are computed from this size, so a block with another biSize must
// be refused before ColourTable or FindDIBBits is used on it.
constexpr uint32_t kHeaderSize = 40;
// Goes into both resolution fields of a new DIB; 2953 pixels per metre is about 75 per inch.
constexpr int32_t kPelsPerMeter = 2953;
// No DIB this module makes or reads may be larger than this.
constexpr uint64_t kMaxDIBBytes = 256u * 1024u * 1024u;

// Null means that none was set, and FBL_GetDIBMessages then gives the default. The pointer is
// borrowed and never deleted here, so whoever sets it must keep the object alive until it is
// replaced.
FBL_DIBMessages* gMessages = nullptr;

void Say(const char* text) {
  FBL_GetDIBMessages()->Show(text);
}

// A locked DIB for the length of a routine.
class Locked {
 public:
  // A null handle is accepted and leaves p_ null, as does a failed lock. Test the object before
  // using Header or Bytes, since neither of them checks.
  explicit Locked(FBL_HDIB dib)
      : dib_(dib), p_(dib ? static_cast<uint8_t*>(DIB_Lock(dib)) : nullptr) {}
  ~Locked() {
    // Only a lock that succeeded is given back, which keeps locks and unlocks paired.
    if (p_) DIB_Unlock(dib_);
  }
  // A copy would unlock the same block twice.
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  FBL_BitmapInfoHeader* Header() const {
    return reinterpret_cast<FBL_BitmapInfoHeader*>(p_);
  }
  uint8_t* Bytes() const { return p_; }
  uint32_t Size() const { return DIB_Size(dib_); }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  FBL_HDIB dib_;
  uint8_t* p_;
};

// An owned new DIB, freed unless released.
class Owned {
 public:
  // Declare this before the Locked on the same handle. Locals are destroyed in reverse order, so
  // the block is unlocked first and freed afterwards, on early returns as well.
  explicit Owned(FBL_HDIB dib = nullptr) : dib_(dib) {}
  ~Owned() {
    if (dib_) DIB_Free(dib_);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  FBL_HDIB Get() const { return dib_; }
  // Clears the handle so that the destructor frees nothing; from here on the caller has to free
  // the DIB. A Locked still in scope at the return then unlocks a block that still exists.
  FBL_HDIB Release() {
    FBL_HDIB d = dib_;
    dib_ = nullptr;
    return d;
  }

 private:
  FBL_HDIB dib_;
};

// Needs a positive width and height: the casts turn a negative value into a huge one, so callers
// test the signs first. The product is taken in 64 bits because it can pass 32. At 24 bits, 10 by
// 5 pixels take 32 * 5 = 160 bytes.
uint64_t ImageBytes(const FBL_BitmapInfoHeader* h) {
  return uint64_t(DIBRowBytes(uint32_t(h->biWidth), h->biBitCount)) *
         uint32_t(h->biHeight);
}

struct RGB {
  uint8_t r, g, b;
};

const uint8_t* ColourTable(const FBL_BitmapInfoHeader* h) {
  return reinterpret_cast<const uint8_t*>(h) + kHeaderSize;
}

// The colour of pixel x of a row; palette indices outside the colour table
// read as black instead of reading past it.
RGB PixelAt(const FBL_BitmapInfoHeader* h, const uint8_t* row, uint32_t x,
            uint32_t colours) {
  const uint8_t* table = ColourTable(h);
  // Table entries are four bytes in the order blue, green, red, unused, hence the reversed
  // offsets.
  auto entry = [&](uint32_t i) {
    if (i >= colours) return RGB{0, 0, 0};
    return RGB{table[4 * i + 2], table[4 * i + 1], table[4 * i]};
  };
  switch (h->biBitCount) {
    case 1:
      // The leftmost pixel sits in the highest bits of a byte: x = 10 is in byte 1, shifted right
      // by 7 - 2 = 5.
      return entry((row[x / 8] >> (7 - x % 8)) & 1);
    case 2:
      return entry((row[x / 4] >> (6 - 2 * (x % 4))) & 3);
    case 4:
      return entry(x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4);
    case 8:
      return entry(row[x]);
    case 16: {
      // Two bytes, low one first, hold 5 bits each of red, green and blue. With the three low bits
      // set, 31 widens to 255 and 0 to 7; shifting right by 3 gives the 5-bit value back, as
      // colour15 in ReduceColors does.
      const uint16_t w = uint16_t(row[2 * x] | row[2 * x + 1] << 8);
      return RGB{uint8_t(((w >> 10) & 31) << 3 | 7),
                 uint8_t(((w >> 5) & 31) << 3 | 7), uint8_t((w & 31) << 3 | 7)};
    }
    case 24:
      return RGB{row[3 * x + 2], row[3 * x + 1], row[3 * x]};
    case 32:
      return RGB{row[4 * x + 2], row[4 * x + 1], row[4 * x]};
    default:
      return RGB{0, 0, 0};
  }
}

// Gives the raw palette index, without PixelAt's test against the colour table. The default branch
// reads a whole byte, so this suits depths up to 8 only.
uint32_t IndexAt(uint16_t bits, const uint8_t* row, uint32_t x) {
  switch (bits) {
    case 1:
      return (row[x / 8] >> (7 - x % 8)) & 1;
    case 2:
      return (row[x / 4] >> (6 - 2 * (x % 4))) & 3;
    case 4:
      return x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4;
    default:
      return row[x];
  }
}

// Changes just the bits of pixel x and keeps its neighbours in the same byte, so pixels may be
// written in any order. In the packed depths v is masked, not range-checked. With 2 bits and x = 5
// the byte is row[1] and the shift is 6 - 2 * 1 = 4.
void SetIndex(uint16_t bits, uint8_t* row, uint32_t x, uint32_t v) {
  switch (bits) {
    case 1:
      if (v & 1)
        row[x / 8] |= uint8_t(0x80 >> (x % 8));
      else
        row[x / 8] &= uint8_t(~(0x80 >> (x % 8)));
      break;
    case 2: {
      const unsigned shift = 6 - 2 * (x % 4);
      row[x / 4] = uint8_t((row[x / 4] & ~(3u << shift)) | (v & 3) << shift);
      break;
    }
    case 4:
      if (x % 2)
        row[x / 2] = uint8_t((row[x / 2] & 0xF0) | (v & 15));
      else
        row[x / 2] = uint8_t((row[x / 2] & 0x0F) | (v & 15) << 4);
      break;
    default:
      row[x] = uint8_t(v);
  }
}

// The weights add up to 256, so white gives exactly 255 and the result always fits a byte. Pure
// red gives 77 * 255 / 256 = 76, rounded down.
uint8_t GreyOf(RGB c) {
  return uint8_t((77 * c.r + 151 * c.g + 28 * c.b) / 256);
}

// The checks every pixel routine starts with. Returns false after showing
// the routine's message. The texts are the routine's own.
struct Checks {
  // Also shown when the block is too small for what its header claims.
  const char* none;
  // Shown when biSize is not 40. With null here the DIB is still refused, but silently.
  const char* os2;
  // Null lets compressed DIBs through, and their size is then not tested; the caller has to do
  // that.
  const char* rle;
};

bool Check(FBL_HDIB dib, const Locked& l, const Checks& c) {
  // Handle, lock and block size come first, because the header may be read only once 40 bytes are
  // known to exist. `l` must be a lock on `dib`.
  if (!dib || !l || l.Size() < kHeaderSize) {
    Say(c.none);
    return false;
  }
  const FBL_BitmapInfoHeader* h = l.Header();
  if (h->biSize != kHeaderSize) {
    if (c.os2) Say(c.os2);
    return false;
  }
  if (c.rle && h->biCompression != 0) {
    Say(c.rle);
    return false;
  }
  // DIBFitsBlock locks the same handle a second time, so DIB_Lock has to permit nested locks. Once
  // this has passed, an uncompressed DIB has positive dimensions, a known depth and its rows
  // inside the block, which the pixel loops rely on instead of testing bounds.
  if (h->biCompression == 0 && !DIBFitsBlock(dib)) {
    Say(c.none);
    return false;
  }
  return true;
}

// The 16 colours of the 4-bit conversion: the standard VGA colours.
const RGB kSixteen[16] = {
    {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
    {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
    {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};

// The widening step: every pixel's colour into a DIB of the new depth. For
// 4 and 8 bits the colour table is copied and the indices kept.
FBL_HDIB Widen(FBL_HDIB dib, uint16_t from, uint16_t to, const char* name) {
  std::string n(name);
  const std::string none = n + ": Keine DIB vorhanden!";
  const std::string os2 = n + ": Keine Unterst\xFCtzung f\xFCr OS/2-Bitmaps!";
  const std::string depth =
      n + ": Es liegt keine " + std::to_string(from) + "-Bit-DIB vor!";
  const std::string rle =
      (to == 8 ? std::string("DIB4to8") : n) + ": Es liegt eine RLE-DIB vor!";
  const std::string memory = n + ": Zu wenig Speicher f\xFCr DIB vorhanden!";
  Locked l(dib);
  // No rle text is given, so compressed DIBs get past Check. They are refused below, after the
  // depth test, with a text that depends on the source depth.
  if (!Check(dib, l, {none.c_str(), os2.c_str(), nullptr})) return nullptr;
  const FBL_BitmapInfoHeader* h = l.Header();
  if (h->biBitCount != from) {
    Say(depth.c_str());
    return nullptr;
  }
  if (h->biCompression != 0) {
    Say(from == 1 ? none.c_str() : rle.c_str());
    return nullptr;
  }
  const uint32_t colours = DIBNumColors(h);
  // For 4 and 8 bits a full table is requested even if the source uses fewer colours, so biClrUsed
  // becomes 0. At 24 bits there is no table.
  Owned out(NewDIB(h->biWidth, h->biHeight, to, to == 24 ? 0 : (1u << to)));
  if (!out.Get()) {
    Say(memory.c_str());
    return nullptr;
  }
  Locked o(out.Get());
  FBL_BitmapInfoHeader* oh = o.Header();
  // The smaller count is copied, since biClrUsed of the source may exceed the new table: a 4-bit
  // source claiming 300 entries fills just the 256 of an 8-bit result.
  if (to != 24)
    std::memcpy(o.Bytes() + kHeaderSize, ColourTable(h),
                4 * std::min(colours, 1u << to));
  const uint32_t w = uint32_t(h->biWidth), rows = uint32_t(h->biHeight);
  const uint32_t inRow = DIBRowBytes(w, from), outRow = DIBRowBytes(w, to);
  // Source and result both store the bottom row first, so rows are matched by number without
  // flipping.
  const uint8_t* in = FindDIBBits(l.Header());
  uint8_t* px = FindDIBBits(oh);
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* src = in + y * inRow;
    uint8_t* dst = px + y * outRow;
    for (uint32_t x = 0; x < w; ++x) {
      if (to == 24) {
        RGB c = PixelAt(h, src, x, colours);
        dst[3 * x] = c.b;
        dst[3 * x + 1] = c.g;
        dst[3 * x + 2] = c.r;
      } else {
        SetIndex(to, dst, x, IndexAt(from, src, x));
      }
    }
  }
  return out.Release();
}

// Black and white (to = 1) or the 16 fixed colours (to = 4) from a 24-bit
// DIB, with error diffusion: 3/8 of the error to the right, 3/8 below, 1/4
// below and to the right, rows taken from the top of the picture.
FBL_HDIB Dither(FBL_HDIB dib, uint16_t to) {
  const bool one = to == 1;
  const char* none = one ? "_DIB24To1: Keine DIB vorhanden!"
                         : "_DIB24To4: Keine DIB vorhanden!";
  const char* os2 =
      one ? "_DIB24To1: Keine Unterst\xFCtzung f\xFCr OS/2-Bitmaps!"
          : "_DIB24To4: Keine Unterst\xFCtzung f\xFCr OS/2-Bitmaps!";
  Locked l(dib);
  if (!Check(dib, l, {none, os2, none})) return nullptr;
  const FBL_BitmapInfoHeader* h = l.Header();
  if (h->biBitCount != 24) {
    Say(one ? "_DIB24To1: Es liegt keine 24-Bit-DIB vor!"
            : "_DIB24To4: Es liegt keine 24-Bit-DIB vor!");
    return nullptr;
  }
  Owned out(NewDIB(h->biWidth, h->biHeight, to, 1u << to));
  if (!out.Get()) {
    Say(one ? "_DIB24To1: Zu wenig Speicher f\xFCr DIB vorhanden!"
            : "_DIB24to4: Zu wenig Speicher f\xFCr DIB vorhanden!");
    return nullptr;
  }
  std::unique_ptr<uint8_t[]> cube;
  if (!one) {
    // Nearest of the 16 colours for every 15-bit colour.
    cube.reset(new (std::nothrow) uint8_t[32768]);
    if (!cube) {
      Say("_DIB24To4: Zu wenig Speicher f\xFCr Farbw\xFCrfel vorhanden!");
      return nullptr;
    }
    // Filled once per call, so that a pixel costs one lookup instead of 16 distances. Each cell is
    // measured at its lower corner, the 5-bit values times 8: cell 31, 31, 31 stands at 248, 248,
    // 248, which is 3 * 49 = 147 from white and so picks index 15.
    for (uint32_t c = 0; c < 32768; ++c) {
      const int r = int((c >> 10) & 31) << 3, g = int((c >> 5) & 31) << 3,
                b = int(c & 31) << 3;
      int best = 0;
      long bestD = -1;
      for (int i = 0; i < 16; ++i) {
        const long dr = r - kSixteen[i].r, dg = g - kSixteen[i].g,
                   db = b - kSixteen[i].b;
        const long d = dr * dr + dg * dg + db * db;
        // Strictly smaller, so the lower index wins a tie; -1 marks that nothing has been measured
        // yet.
        if (bestD < 0 || d < bestD) {
          bestD = d;
          best = i;
        }
      }
      cube[c] = uint8_t(best);
    }
  }
  Locked o(out.Get());
  uint8_t* table = o.Bytes() + kHeaderSize;
  if (one) {
    // Entry 1 becomes white. Entry 0 is not written: its black rests on DIB_Alloc handing out
    // zeroed memory.
    table[4] = table[5] = table[6] = 255;
  } else {
    for (int i = 0; i < 16; ++i) {
      table[4 * i] = kSixteen[i].b;
      table[4 * i + 1] = kSixteen[i].g;
      table[4 * i + 2] = kSixteen[i].r;
    }
  }
  const uint32_t w = uint32_t(h->biWidth), rows = uint32_t(h->biHeight);
  const uint32_t inRow = DIBRowBytes(w, 24), outRow = DIBRowBytes(w, to);
  const uint8_t* in = FindDIBBits(l.Header());
  uint8_t* px = FindDIBBits(o.Header());
  // One grey error per pixel, or separate errors for red, green and blue side by side.
  const int channels = one ? 1 : 3;
  // Errors carried into the current row and into the one below. The extra column takes what the
  // last pixel passes to the right, so the loop needs no edge test; no pixel reads it.
  std::vector<int> cur((w + 1) * channels, 0), next((w + 1) * channels, 0);
  for (uint32_t t = 0; t < rows; ++t) {
    // The top of the picture is the last stored row.
    const uint32_t y = rows - 1 - t;
    const uint8_t* src = in + y * inRow;
    uint8_t* dst = px + y * outRow;
    // After the swap this buffer still holds the errors of the row just finished and must be
    // cleared before new ones are added.
    std::fill(next.begin(), next.end(), 0);
    for (uint32_t x = 0; x < w; ++x) {
      RGB c{src[3 * x + 2], src[3 * x + 1], src[3 * x]};
      int want[3];
      if (one)
        want[0] = GreyOf(c) + cur[x];
      else {
        want[0] = c.r + cur[3 * x];
        want[1] = c.g + cur[3 * x + 1];
        want[2] = c.b + cur[3 * x + 2];
      }
      int got[3];
      uint32_t index;
      if (one) {
        index = want[0] > 127 ? 1 : 0;
        got[0] = index ? 255 : 0;
      } else {
        // Carried errors can push a value below 0 or above 255, which would index outside the
        // cube. The clamped value serves the lookup only; the error below is taken from the
        // unclamped one.
        auto clamp = [](int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
        const uint32_t c15 = uint32_t(clamp(want[0]) >> 3) << 10 |
                             uint32_t(clamp(want[1]) >> 3) << 5 |
                             uint32_t(clamp(want[2]) >> 3);
        index = cube[c15];
        got[0] = kSixteen[index].r;
        got[1] = kSixteen[index].g;
        got[2] = kSixteen[index].b;
      }
      SetIndex(to, dst, x, index);
      for (int k = 0; k < channels; ++k) {
        // In black and white a grey 100 gives index 0 and e = 100: 37 go right, 37 below and 25
        // diagonally, the rest being lost to integer division. If the next pixel is also 100 it
        // becomes 137, passes 127, turns white and leaves e = 137 - 255 = -118.
        const int e = want[k] - got[k];
        cur[(x + 1) * channels + k] += e * 3 / 8;
        next[x * channels + k] += e * 3 / 8;
        next[(x + 1) * channels + k] += e / 4;
      }
    }
    cur.swap(next);
  }
  return out.Release();
}

}  // namespace

// ---------------------------------------------------------------------------
// The message service

void FBL_SetDIBMessages(FBL_DIBMessages* messages) {
  gMessages = messages;
}

FBL_DIBMessages* FBL_DIBDefaultMessages();

FBL_DIBMessages* FBL_GetDIBMessages() {
  return gMessages ? gMessages : FBL_DIBDefaultMessages();
}

// ---------------------------------------------------------------------------
// Measuring

uint32_t DIBRowBytes(uint32_t width, uint32_t bitsPerPixel) {
  // Rows are padded to whole 32-bit units: 10 pixels at 24 bits are 240 bits, (240 + 31) >> 5 = 8
  // units, 32 bytes. The 64-bit product keeps a large width from wrapping before the shift.
  return uint32_t(((uint64_t(bitsPerPixel) * width + 31) >> 5) << 2);
}

uint32_t DIBNumColors(const void* header) {
  if (!header) return 0;
  const FBL_BitmapInfoHeader* h =
      static_cast<const FBL_BitmapInfoHeader*>(header);
  // A nonzero count is taken as it stands, with no upper limit, so code that sizes or reads a
  // table by it has to bound it: DIBFitsBlock stops at 65536 and ReadDIBInfo at 256. Otherwise the
  // depth decides, and above 8 bits 0 means no table.
  if (h->biClrUsed != 0) return h->biClrUsed;
  switch (h->biBitCount) {
    case 1:
      return 2;
    case 2:
      return 4;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

// Depends on biClrUsed and biBitCount, so both must be final before the pixels are located. A
// 4-bit DIB with biClrUsed 0 has them at 40 + 4 * 16 = 104.
uint8_t* FindDIBBits(void* header) {
  if (!header) return nullptr;
  return static_cast<uint8_t*>(header) + kHeaderSize + 4 * DIBNumColors(header);
}

namespace {

// The header of a locked DIB; null, after saying `none`, where there is no
// DIB.
const FBL_BitmapInfoHeader* HeaderOrSay(FBL_HDIB dib, const Locked& l,
                                        const char* none) {
  if (!dib || !l) {
    Say(none);
    return nullptr;
  }
  return l.Header();
}

}  // namespace

// This and the next two getters read the header without Check, so compressed DIBs are answered as
// well. A missing DIB gives 0 after the message.
int32_t GetDIBWidth(FBL_HDIB dib) {
  const Locked l(dib);
  const FBL_BitmapInfoHeader* h =
      HeaderOrSay(dib, l, "GetDIBWidth: Keine DIB vorhanden!");
  return h ? h->biWidth : 0;
}

int32_t GetDIBHeight(FBL_HDIB dib) {
  const Locked l(dib);
  const FBL_BitmapInfoHeader* h =
      HeaderOrSay(dib, l, "GetDIBHeight: Keine DIB vorhanden!");
  return h ? h->biHeight : 0;
}

uint16_t GetDIBBitPerPixel(FBL_HDIB dib) {
  const Locked l(dib);
  const FBL_BitmapInfoHeader* h =
      HeaderOrSay(dib, l, "GetDIBBitPerPixel: Keine DIB vorhanden!");
  return h ? h->biBitCount : 0;
}

// Tells whether header, table and pixels, as the header describes them, lie within the allocated
// block. No message is shown; that is left to the caller. Top-down DIBs, which have a negative
// height, fail here.
bool DIBFitsBlock(FBL_HDIB dib) {
  if (!dib) return false;
  Locked l(dib);
  const uint32_t size = l.Size();
  if (!l || size < kHeaderSize) return false;
  const FBL_BitmapInfoHeader* h = l.Header();
  if (h->biSize != kHeaderSize || h->biWidth <= 0 || h->biHeight <= 0)
    return false;
  // Pixel routines index rows by these depths only; any other would have
  // them step past the row.
  switch (h->biBitCount) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return false;
  }
  const uint64_t colours = DIBNumColors(h);
  if (colours > 65536) return false;
  // An uncompressed image is measured from its dimensions, since biSizeImage may be 0 there; a
  // compressed one can only be measured by the size it states.
  const uint64_t need =
      kHeaderSize + 4 * colours +
      (h->biCompression == 0 ? ImageBytes(h) : uint64_t(h->biSizeImage));
  return need <= size;
}

// Returns null without a message, so callers name the failure themselves. The size is summed in 64
// bits and held to the limit before it is narrowed for DIB_Alloc. Only the header is filled in;
// table and pixels are the caller's work.
FBL_HDIB NewDIB(int32_t width, int32_t height, uint16_t bitsPerPixel,
                uint32_t colours) {
  if (width <= 0 || height <= 0) return nullptr;
  const uint64_t image =
      uint64_t(DIBRowBytes(uint32_t(width), bitsPerPixel)) * uint32_t(height);
  const uint64_t total = kHeaderSize + 4ull * colours + image;
  if (total > kMaxDIBBytes) return nullptr;
  FBL_HDIB dib = DIB_Alloc(uint32_t(total));
  if (!dib) return nullptr;
  Locked l(dib);
  FBL_BitmapInfoHeader* h = l.Header();
  h->biSize = kHeaderSize;
  h->biWidth = width;
  h->biHeight = height;
  h->biPlanes = 1;
  h->biBitCount = bitsPerPixel;
  h->biCompression = 0;
  h->biSizeImage = uint32_t(image);
  h->biXPelsPerMeter = kPelsPerMeter;
  h->biYPelsPerMeter = kPelsPerMeter;
  // A full table for the depth needs no count; a shorter one does.
  const uint32_t natural = bitsPerPixel <= 8 ? (1u << bitsPerPixel) : 0;
  // An 8-bit DIB with 256 colours stores 0 and one with 16 stores 16; DIBNumColors turns either
  // back into the right count.
  h->biClrUsed = colours == natural ? 0 : colours;
  h->biClrImportant = 0;
  return dib;
}

// ---------------------------------------------------------------------------
// Files
//
// BMP file: a 14-byte file header {"BM", u32 file size, u32 0, u32 offset of
// the pixels}, then the DIB block (info header, colour table, pixels); all
// little-endian. OS/2 files have a 12-byte core header {u32 12, u16 width,
// u16 height, u16 planes, u16 bits} and 3-byte colour entries.

namespace {

// Closes the file on every return path. The null test covers a failed fopen, so the result of the
// call can be put in directly.
struct FileCloser {
  std::FILE* f;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

// Both calls look up the message object anew, so it should not be replaced while one of these
// lives.
struct WaitCursor {
  WaitCursor() { FBL_GetDIBMessages()->WaitCursor(true); }
  ~WaitCursor() { FBL_GetDIBMessages()->WaitCursor(false); }
};

}  // namespace

// Shows no message on failure, so a file can be probed quietly.
bool IsBMPFile(const char* name) {
  if (!name || !*name) return false;
  FileCloser f{std::fopen(name, "rb")};
  if (!f.f) return false;
  // The 14 bytes of the file header plus the first 4 of the info header, whose size field tells
  // the two accepted kinds apart.
  uint8_t b[18];
  if (std::fread(b, 1, sizeof b, f.f) != sizeof b) return false;
  const uint32_t info = GetLE32(b + 14);
  return b[0] == 'B' && b[1] == 'M' && (info == 40 || info == 12);
}

// Returns a block with header and colour table only and leaves the file positioned at the pixels,
// for the caller to read. The file stays open. A core header is converted, so the result has the
// 40-byte header either way.
FBL_HDIB ReadDIBInfo(std::FILE* file) {
  if (!file) {
    Say("ReadDIBInfo: Keine G\xFCltige Dateihandle vorhanden!");
    return nullptr;
  }
  // The pixel offset counts from the file header, wherever that lies.
  const long start = std::ftell(file);
  uint8_t fh[14];
  if (std::fread(fh, 1, 14, file) != 14) {
    Say("ReadDIBInfo: Fehler beim Lesen des BMP-Dateikopfs!");
    return nullptr;
  }
  if (fh[0] != 'B' || fh[1] != 'M') {
    Say("ReadDIBInfo: Keine g\xFCltige BMP-Datei!");
    return nullptr;
  }
  const uint32_t offBits = GetLE32(fh + 10);
  uint8_t ih[40];
  // Only the size field at first, since it decides how much more there is to read.
  if (std::fread(ih, 1, 4, file) != 4) {
    Say("ReadDIBInfo: Fehler beim Lesen des DIB-Informationsblocks!");
    return nullptr;
  }
  const uint32_t infoSize = GetLE32(ih);
  FBL_BitmapInfoHeader h{};
  bool core = false;
  if (infoSize == 40) {
    if (std::fread(ih + 4, 1, 36, file) != 36) {
      Say("ReadDIBInfo: Fehler beim Lesen des DIB-Informationsblocks!");
      return nullptr;
    }
    std::memcpy(&h, ih, 40);
  } else if (infoSize == 12) {
    if (std::fread(ih + 4, 1, 8, file) != 8) {
      Say("ReadDIBInfo: Fehler beim Lesen des DIB-Informationsblocks!");
      return nullptr;
    }
    core = true;
    // Fields not set here stay 0 from the initialisation, which means uncompressed and a full
    // table for the depth.
    h.biSize = 40;
    h.biWidth = GetLE16(ih + 4);
    h.biHeight = GetLE16(ih + 6);
    h.biPlanes = GetLE16(ih + 8);
    h.biBitCount = GetLE16(ih + 10);
  } else {
    Say("ReadDIBInfo: Unbekanntes DIB-Format!");
    return nullptr;
  }
  // Sizes come from the file: nothing is allocated on their word alone.
  const bool depthOk = h.biBitCount == 1 || h.biBitCount == 4 ||
                       h.biBitCount == 8 || h.biBitCount == 16 ||
                       h.biBitCount == 24 || h.biBitCount == 32;
  const uint32_t colours = DIBNumColors(&h);
  // Refuses negative heights, more than 256 table entries and compression kinds other than 0, 1
  // and 2. 2-bit files are refused too, although the pixel routines handle that depth.
  if (!depthOk || h.biWidth <= 0 || h.biHeight <= 0 || colours > 256 ||
      (h.biCompression != 0 && h.biCompression != 1 && h.biCompression != 2)) {
    Say("ReadDIBInfo: Unbekanntes DIB-Format!");
    return nullptr;
  }
  // For uncompressed files the stated size is ignored and worked out from the dimensions. A
  // compressed file has to state its size, since 0 is rejected next.
  const uint64_t image = h.biCompression == 0 ? ImageBytes(&h) : h.biSizeImage;
  if (image == 0 || kHeaderSize + 4ull * colours + image > kMaxDIBBytes) {
    Say("ReadDIBInfo: Unbekanntes DIB-Format!");
    return nullptr;
  }
  // ReadDIB allocates and reads by this field, so it must hold the size that was checked.
  h.biSizeImage = uint32_t(image);
  Owned dib(DIB_Alloc(uint32_t(kHeaderSize + 4 * colours)));
  if (!dib.Get()) {
    Say("ReadDIBInfo: Zu wenig Speicher f\xFCr DIB vorhanden!");
    return nullptr;
  }
  Locked l(dib.Get());
  std::memcpy(l.Bytes(), &h, kHeaderSize);
  uint8_t* table = l.Bytes() + kHeaderSize;
  for (uint32_t i = 0; i < colours; ++i) {
    // Core headers come with 3-byte entries, the others with 4; the unused fourth byte is set to 0
    // for both.
    uint8_t e[4] = {0, 0, 0, 0};
    if (std::fread(e, 1, core ? 3 : 4, file) != (core ? 3u : 4u)) {
      // Unlocked before the block is freed (the lock is declared last).
      Say("ReadDIBInfo: Fehler beim Lesen des DIB-Informationsblocks!");
      return nullptr;
    }
    table[4 * i] = e[0];
    table[4 * i + 1] = e[1];
    table[4 * i + 2] = e[2];
    table[4 * i + 3] = 0;
  }
  // Skips a gap between table and pixels, if the file has one. An offset of 0 is taken to mean
  // that the pixels follow the table directly.
  if (offBits != 0)
    std::fseek(file, (start > 0 ? start : 0) + long(offBits), SEEK_SET);
  return dib.Release();
}

FBL_HDIB ReadDIB(const char* name) {
  if (!name || !*name) {
    Say("ReadDIB: Keine Dateiname vorhanden!");
    return nullptr;
  }
  WaitCursor wait;
  FileCloser f{std::fopen(name, "rb")};
  if (!f.f) {
    // The literal is split around \xD6 because a hex escape swallows all hex digits that follow
    // it, and the next two letters are both f.
    Say("ReadDIB: Fehler beim "
        "\xD6"
        "ffnen der Datei!");
    return nullptr;
  }
  Owned info(ReadDIBInfo(f.f));
  if (!info.Get()) return nullptr;
  uint32_t head, image;
  {
    Locked l(info.Get());
    head = kHeaderSize + 4 * DIBNumColors(l.Header());
    image = l.Header()->biSizeImage;
  }
  // The sum cannot wrap, because ReadDIBInfo has held header, table and image together to
  // kMaxDIBBytes.
  Owned dib(DIB_Alloc(head + image));
  if (!dib.Get()) {
    Say("ReadDIB: Zu wenig Speicher f\xFCr DIB vorhanden!");
    return nullptr;
  }
  Locked l(dib.Get());
  {
    Locked i(info.Get());
    std::memcpy(l.Bytes(), i.Bytes(), head);
  }
  // A file with fewer pixel bytes than its header calls for is refused as a whole; no partly
  // filled DIB is returned.
  if (std::fread(l.Bytes() + head, 1, image, f.f) != image) {
    Say("ReadDIB: Fehler beim Lesen der BMP-Datei!");
    return nullptr;
  }
  return dib.Release();
}

bool WriteDIB(const char* name, FBL_HDIB dib) {
  Locked l(dib);
  if (!dib || !l || l.Size() < kHeaderSize) {
    Say("WriteDIB: Keine DIB vorhanden!");
    return false;
  }
  if (!name || !*name) {
    Say("WriteDIB: Keine Dateiname vorhanden!");
    return false;
  }
  const FBL_BitmapInfoHeader* h = l.Header();
  const uint32_t colours = DIBNumColors(h);
  // This field counts for compressed data only; an uncompressed DIB may carry 0 here, so its size
  // is computed.
  uint64_t image = h->biSizeImage;
  if (h->biCompression == 0 && h->biWidth > 0 && h->biHeight > 0)
    image = ImageBytes(h);
  uint64_t size = kHeaderSize + 4ull * colours + image;
  // Keeps the write inside the block even when the header promises more.
  if (size > l.Size()) size = l.Size();
  WaitCursor wait;
  FileCloser f{std::fopen(name, "wb")};
  if (!f.f) {
    Say("WriteDIB: Fehler beim Erzeugen der Datei!");
    return false;
  }
  uint8_t fh[14] = {'B', 'M'};
  PutLE32(fh + 2, uint32_t(size + 14));
  // 14 + 40 = 54 bytes come before the table; with 256 colours the pixels start at 54 + 1024 =
  // 1078.
  PutLE32(fh + 10, 54 + 4 * colours);
  // The flush brings buffered write errors to light while the routine can still return false.
  if (std::fwrite(fh, 1, 14, f.f) != 14 ||
      std::fwrite(l.Bytes(), 1, size, f.f) != size || std::fflush(f.f) != 0) {
    Say("WriteDIB: Fehler beim Schreiben in die Datei!");
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Copies

namespace {

// A copy of the whole locked block; null, after saying `memory`, where there
// is no room for it.
FBL_HDIB CopyBlock(const Locked& l, const char* memory) {
  FBL_HDIB out = DIB_Alloc(l.Size());
  if (!out) {
    Say(memory);
    return nullptr;
  }
  Locked o(out);
  std::memcpy(o.Bytes(), l.Bytes(), l.Size());
  return out;
}

// A new width by height DIB of the source's depth, its colour table copied;
// null, after saying `memory`, where there is no room for it.
FBL_HDIB SameDepthDIB(const FBL_BitmapInfoHeader* h, uint32_t colours,
                      uint32_t width, uint32_t height, const char* memory) {
  // `colours` has to be the source's own DIBNumColors value, since it sizes both the new table and
  // the copy out of the old one.
  FBL_HDIB out =
      NewDIB(int32_t(width), int32_t(height), h->biBitCount, colours);
  if (!out) {
    Say(memory);
    return nullptr;
  }
  Locked o(out);
  std::memcpy(o.Bytes() + kHeaderSize, ColourTable(h), 4 * colours);
  return out;
}

}  // namespace

// Copies by block size without looking at the header, so compressed DIBs and core headers are
// copied too.
FBL_HDIB CopyDIB(FBL_HDIB dib) {
  Locked l(dib);
  if (!dib || !l) {
    Say("CopyDIB: Keine DIB vorhanden!");
    return nullptr;
  }
  return CopyBlock(l, "CopyDIB: Zu wenig Speicher f\xFCr DIB vorhanden!");
}

FBL_HDIB CropDIB(FBL_HDIB dib, int32_t x, int32_t y, int32_t width,
                 int32_t height) {
  Locked l(dib);
  if (!Check(dib, l,
             {"CropDIB: Keine DIB vorhanden!",
              "CropDIB: Keine Unterst\xFCtzung f\xFCr OS/2-Bitmaps!",
              "CropDIB: Keine Unterst\xFCtzung f\xFCr RLE-Bitmaps!"}))
    return nullptr;
  const FBL_BitmapInfoHeader* h = l.Header();
  // The rectangle is in picture coordinates (top row 0), cut to the picture.
  const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  // The 64-bit sums keep x + width from overflowing. With x = -5, width = 20 and a picture 10
  // wide, x0 = 0 and x1 = min(15, 10) = 10.
  const int64_t x1 = std::min<int64_t>(int64_t(x) + width, h->biWidth);
  const int64_t y1 = std::min<int64_t>(int64_t(y) + height, h->biHeight);
  // A rectangle wholly outside the picture, or an empty one, gives null without a message.
  if (x1 <= x0 || y1 <= y0) return nullptr;
  const uint32_t colours = DIBNumColors(h);
  const uint32_t w = uint32_t(x1 - x0), ht = uint32_t(y1 - y0);
  Owned out(SameDepthDIB(h, colours, w, ht,
                         "CropDIB: Zu wenig Speicher f\xFCr DIB vorhanden!"));
  if (!out.Get()) return nullptr;
  Locked o(out.Get());
  const uint16_t bits = h->biBitCount;
  const uint32_t inRow = DIBRowBytes(uint32_t(h->biWidth), bits),
                 outRow = DIBRowBytes(w, bits);
  const uint8_t* in = FindDIBBits(l.Header());
  uint8_t* px = FindDIBBits(o.Header());
  for (uint32_t r = 0; r < ht; ++r) {
    // Turns picture rows into stored rows. In a picture 100 high with y0 = 10, the first row taken
    // is stored row 100 - 1 - 10 = 89, and it becomes the last stored row of the result.
    const uint32_t srcRow = uint32_t(h->biHeight) - 1 - uint32_t(y0 + r);
    const uint8_t* src = in + srcRow * inRow;
    uint8_t* dst = px + (ht - 1 - r) * outRow;
    // From 8 bits on a pixel is whole bytes and the row is copied at once. Below that x0 may fall
    // inside a byte, so pixels are moved one by one.
    if (bits >= 8) {
      const uint32_t bpp = bits / 8;
      std::memcpy(dst, src + uint32_t(x0) * bpp, w * bpp);
    } else {
      for (uint32_t c = 0; c < w; ++c)
        SetIndex(bits, dst, c, IndexAt(bits, src, uint32_t(x0) + c));
    }
  }
  return out.Release();
}

FBL_HDIB RLEtoDIB(FBL_HDIB dib) {
  Locked l(dib);
  if (!Check(
          dib, l,
          {"RLEtoDIB: Keine DIB vorhanden!",
           "RLEtoDIB: Keine Unterst\xFCtzung f\xFCr OS/2-Bitmaps!", nullptr}))
    return nullptr;
  const FBL_BitmapInfoHeader* h = l.Header();
  // Compression 1 goes with 8 bits and 2 with 4; any other pairing is refused.
  const bool rle8 = h->biCompression == 1 && h->biBitCount == 8;
  const bool rle4 = h->biCompression == 2 && h->biBitCount == 4;
  if (!rle8 && !rle4) {
    Say("RLEtoDIB: Es liegt keine RLE-Bitmap vor!");
    return nullptr;
  }
  const uint32_t colours = DIBNumColors(h);
  const uint64_t head = kHeaderSize + 4ull * colours;
  // Check leaves compressed DIBs unmeasured, so dimensions and table are tested here before they
  // are used.
  if (h->biWidth <= 0 || h->biHeight <= 0 || head > l.Size()) {
    Say("RLEtoDIB: Keine DIB vorhanden!");
    return nullptr;
  }
  Owned out(SameDepthDIB(h, colours, uint32_t(h->biWidth),
                         uint32_t(h->biHeight),
                         "RLEtoDIB: Zu wenig Speicher f\xFCr DIB vorhanden!"));
  if (!out.Get()) return nullptr;
  Locked o(out.Get());
  const uint16_t bits = h->biBitCount;
  const uint32_t w = uint32_t(h->biWidth), rows = uint32_t(h->biHeight);
  const uint32_t rowBytes = DIBRowBytes(w, bits);
  uint8_t* px = FindDIBBits(o.Header());
  // The compressed stream ends at the block's end at the latest.
  const uint8_t* p = l.Bytes() + head;
  const uint8_t* end =
      l.Bytes() + std::min<uint64_t>(l.Size(), head + h->biSizeImage);
  uint32_t x = 0, y = 0;
  // Drops pixels outside the picture but still advances x, so an overlong run cannot write past
  // its row.
  auto put = [&](uint32_t v) {
    if (x < w && y < rows) SetIndex(bits, px + y * rowBytes, x, v);
    ++x;
  };
  // Codes come in byte pairs: a nonzero first byte is a run length followed by its value, a zero
  // introduces an escape. Pixels the stream skips or never reaches keep what the new block held.
  while (p + 1 < end && y < rows) {
    const uint8_t n = p[0], v = p[1];
    p += 2;
    if (n > 0) {
      // In 4-bit runs the two halves of v alternate, high one first: 5 times 0x1C gives 1, 12, 1,
      // 12, 1.
      for (uint32_t i = 0; i < n; ++i)
        put(rle8 ? v : (i % 2 ? v & 15 : v >> 4));
    } else if (v == 0) {
      // End of a line. y counts stored rows from the bottom, as the output does, so no flip is
      // needed.
      x = 0;
      ++y;
    } else if (v == 1) {
      break;
    } else if (v == 2) {
      if (p + 1 >= end) break;
      // The two bytes after this escape move the position right and up without drawing.
      x += p[0];
      y += p[1];
      p += 2;
    } else {
      // v literal pixels follow, padded to an even number of bytes: at 4 bits v = 5 takes 3 bytes
      // and p moves on by 4. If they would pass the end, decoding stops and what has been drawn so
      // far is returned.
      const uint32_t bytes = rle8 ? v : (v + 1u) / 2;
      if (p + bytes > end) break;
      for (uint32_t i = 0; i < v; ++i)
        put(rle8 ? p[i] : (i % 2 ? p[i / 2] & 15 : p[i / 2] >> 4));
      p += (bytes + 1) & ~1u;
    }
  }
  return out.Release();
}

FBL_HDIB GrayDIB(FBL_HDIB dib) {
  Locked l(dib);
  if (!Check(dib, l,
             {"GrayDIB: Keine DIB vorhanden!",
              "GrayDIB: Keine Unterst\xFCtzung f\xFCr OS/2-Bitmaps!",
              "GrayDIB: Keine Unterst\xFCtzung f\xFCr RLE-Bitmaps!"}))
    return nullptr;
  const FBL_BitmapInfoHeader* h = l.Header();
  const uint32_t colours = DIBNumColors(h);
  // With a palette it is enough to grey the table of a copy; indices and depth stay as they are.
  if (h->biBitCount <= 8) {
    FBL_HDIB out =
        CopyBlock(l, "DIB24to8: Zu wenig Speicher f\xFCr DIB vorhanden!");
    if (!out) return nullptr;
    Locked o(out);
    uint8_t* table = o.Bytes() + kHeaderSize;
    for (uint32_t i = 0; i < colours; ++i) {
      const uint8_t g =
          GreyOf(RGB{table[4 * i + 2], table[4 * i + 1], table[4 * i]});
      table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = g;
    }
    return out;
  }
  Owned out(NewDIB(h->biWidth, h->biHeight, 8, 256));
  if (!out.Get()) {
    Say("DIB24to8: Zu wenig Speicher f\xFCr DIB vorhanden!");
    return nullptr;
  }
  Locked o(out.Get());
  uint8_t* table = o.Bytes() + kHeaderSize;
  // Entry i is grey i, so a grey value can be stored directly as the index.
  for (uint32_t i = 0; i < 256; ++i)
    table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = uint8_t(i);
  const uint32_t w = uint32_t(h->biWidth), rows = uint32_t(h->biHeight);
  const uint32_t inRow = DIBRowBytes(w, h->biBitCount),
                 outRow = DIBRowBytes(w, 8);
  const uint8_t* in = FindDIBBits(l.Header());
  uint8_t* px = FindDIBBits(o.Header());
  for (uint32_t y = 0; y < rows; ++y)
    for (uint32_t x = 0; x < w; ++x)
      px[y * outRow + x] = GreyOf(PixelAt(h, in + y * inRow, x, colours));
  return out.Release();
}

FBL_HDIB SmallSizeDIB(FBL_HDIB dib) {
  Locked l(dib);
  if (!Check(dib, l,
             {"SmallSizeDIB: Keine DIB vorhanden!",
              "SmallSizeDIB: Keine Unterst\xFCtzung f\xFCr OS/2-Bitmaps!",
              "SmallSizeDIB: Es liegt eine RLE-DIB vor!"}))
    return nullptr;
  const FBL_BitmapInfoHeader* h = l.Header();
  const uint32_t colours = DIBNumColors(h);
  // Halving rounds down but never below 1: width 5 gives 2, taken from source columns 0 and 2, and
  // width 1 gives 1, taken from column 0.
  const uint32_t w = std::max<uint32_t>(uint32_t(h->biWidth) / 2, 1);
  const uint32_t rows = std::max<uint32_t>(uint32_t(h->biHeight) / 2, 1);
  Owned out(
      SameDepthDIB(h, colours, w, rows,
                   "SmallSizeDIB: Zu wenig Speicher f\xFCr DIB vorhanden!"));
  if (!out.Get()) return nullptr;
  Locked o(out.Get());
  const uint16_t bits = h->biBitCount;
  const uint32_t inRow = DIBRowBytes(uint32_t(h->biWidth), bits),
                 outRow = DIBRowBytes(w, bits);
  const uint8_t* in = FindDIBBits(l.Header());
  uint8_t* px = FindDIBBits(o.Header());
  for (uint32_t y = 0; y < rows; ++y) {
    // Takes every second stored row, beginning with the bottom one. The pixels in between are
    // dropped, not averaged.
    const uint8_t* src = in + (2 * y) * inRow;
    uint8_t* dst = px + y * outRow;
    for (uint32_t x = 0; x < w; ++x) {
      if (bits >= 8) {
        const uint32_t bpp = bits / 8;
        std::memcpy(dst + x * bpp, src + 2 * x * bpp, bpp);
      } else {
        SetIndex(bits, dst, x, IndexAt(bits, src, 2 * x));
      }
    }
  }
  return out.Release();
}

// ---------------------------------------------------------------------------
// Bit depths

FBL_HDIB DIB1To4(FBL_HDIB dib) {
  return Widen(dib, 1, 4, "DIB1To4");
}
FBL_HDIB DIB4To8(FBL_HDIB dib) {
  return Widen(dib, 4, 8, "DIB4To8");
}
FBL_HDIB DIB8To24(FBL_HDIB dib) {
  return Widen(dib, 8, 24, "DIB8To24");
}

namespace {

// Runs the steps in order on intermediate DIBs, freeing each one.
template <size_t N>
FBL_HDIB Chain(FBL_HDIB dib, const char* none,
               FBL_HDIB (*const (&steps)[N])(FBL_HDIB)) {
  // Tested up front so that the message carries the outer routine's name and not that of the first
  // step.
  if (!dib) {
    Say(none);
    return nullptr;
  }
  FBL_HDIB current = dib;
  for (size_t i = 0; i < N; ++i) {
    FBL_HDIB next = steps[i](current);
    // Intermediates are freed whether or not the step succeeded, while the caller's own DIB is
    // left alone. A failed step has already shown its message.
    if (current != dib) DIB_Free(current);
    if (!next) return nullptr;
    current = next;
  }
  return current;
}

// Gives Dither the one-argument form that the step tables need, as does To4.
FBL_HDIB To1(FBL_HDIB dib) {
  return Dither(dib, 1);
}
FBL_HDIB To4(FBL_HDIB dib) {
  return Dither(dib, 4);
}

}  // namespace

FBL_HDIB DIB1To8(FBL_HDIB dib) {
  static FBL_HDIB (*const steps[])(FBL_HDIB) = {DIB1To4, DIB4To8};
  return Chain(dib, "DIB1To8: Keine DIB vorhanden!", steps);
}

FBL_HDIB DIB1To24(FBL_HDIB dib) {
  // Each step accepts exactly one source depth, so the order is fixed.
  static FBL_HDIB (*const steps[])(FBL_HDIB) = {DIB1To4, DIB4To8, DIB8To24};
  return Chain(dib, "DIB1To24: Keine DIB vorhanden!", steps);
}

FBL_HDIB DIB4To24(FBL_HDIB dib) {
  static FBL_HDIB (*const steps[])(FBL_HDIB) = {DIB4To8, DIB8To24};
  return Chain(dib, "DIB4To24: Keine DIB vorhanden!", steps);
}

FBL_HDIB DIB24To1(FBL_HDIB dib) {
  static FBL_HDIB (*const steps[])(FBL_HDIB) = {To1};
  return Chain(dib, "DIB24To1: Keine DIB vorhanden!", steps);
}

FBL_HDIB DIB8To1(FBL_HDIB dib) {
  // Dither takes 24-bit input only, so lower depths are widened first.
  static FBL_HDIB (*const steps[])(FBL_HDIB) = {DIB8To24, To1};
  return Chain(dib, "DIB8To1: Keine DIB vorhanden!", steps);
}

FBL_HDIB DIB4To1(FBL_HDIB dib) {
  static FBL_HDIB (*const steps[])(FBL_HDIB) = {DIB4To8, DIB8To24, To1};
  return Chain(dib, "DIB4To1: Keine DIB vorhanden!", steps);
}

FBL_HDIB DIB24To4(FBL_HDIB dib) {
  static FBL_HDIB (*const steps[])(FBL_HDIB) = {To4};
  return Chain(dib, "DIB24To4: Keine DIB vorhanden!", steps);
}

FBL_HDIB DIB8To4(FBL_HDIB dib) {
  static FBL_HDIB (*const steps[])(FBL_HDIB) = {DIB8To24, To4};
  return Chain(dib, "DIB8To4: Keine DIB vorhanden!", steps);
}

// With `grey` the result has a fixed ramp of 256 greys; otherwise its table is chosen from the
// picture's own colours, with progress shown.
FBL_HDIB DIB24to8(FBL_HDIB dib, bool grey) {
  if (!dib) {
    Say("DIB24to8: Keine DIB vorhanden!");
    return nullptr;
  }
  if (GetDIBBitPerPixel(dib) != 24) {
    Say("DIB24to8: Keine 24-Bit-DIB!");
    return nullptr;
  }
  return grey ? GrayDIB(dib) : ReduceColors(dib, 8, 3);
}

// ---------------------------------------------------------------------------
// Colour reduction by median cut over the histogram of the 15-bit colours.

namespace {

// A block of cells in the 32 by 32 by 32 colour cube. MedianCut's boxes do not overlap and
// together hold each occupied cell, which the mapping in ReduceColors needs.
struct Box {
  int lo[3], hi[3];  // inclusive cell ranges of r, g, b (0..31)
  uint64_t pixels;
};

// Each argument must be 0 to 31, which gives indices 0 to 32767, the size of the histogram and the
// map.
uint32_t Cell(int r, int g, int b) {
  return uint32_t(r) << 10 | uint32_t(g) << 5 | uint32_t(b);
}

// Recounts the box and pulls its sides in to the outermost occupied cells. An empty box keeps its
// sides and gets a count of 0. Afterwards a box with lo equal to hi on all three axes holds a
// single colour and cannot be split.
void Shrink(Box& box, const std::vector<uint32_t>& hist) {
  // Starts reversed, so that the first occupied cell sets both ends.
  int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
  uint64_t n = 0;
  for (int r = box.lo[0]; r <= box.hi[0]; ++r)
    for (int g = box.lo[1]; g <= box.hi[1]; ++g)
      for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
        const uint32_t c = hist[Cell(r, g, b)];
        if (!c) continue;
        n += c;
        const int v[3] = {r, g, b};
        for (int k = 0; k < 3; ++k) {
          lo[k] = std::min(lo[k], v[k]);
          hi[k] = std::max(hi[k], v[k]);
        }
      }
  box.pixels = n;
  if (n)
    for (int k = 0; k < 3; ++k) {
      box.lo[k] = lo[k];
      box.hi[k] = hi[k];
    }
}

}  // namespace

// Splits the boxes until there are colours of them (or none can be split);
// returns the boxes, whose pixel counts add up to the histogram's.
std::vector<Box> MedianCut(const std::vector<uint32_t>& hist, uint32_t colours,
                           uint64_t total) {
  std::vector<Box> boxes;
  Box all{{0, 0, 0}, {31, 31, 31}, 0};
  Shrink(all, hist);
  if (all.pixels) boxes.push_back(all);
  while (boxes.size() < colours) {
    int pick = -1;
    for (size_t i = 0; i < boxes.size(); ++i) {
      const Box& b = boxes[i];
      const bool splittable =
          b.hi[0] > b.lo[0] || b.hi[1] > b.lo[1] || b.hi[2] > b.lo[2];
      // Of the boxes that span more than one cell the fullest is split; on a tie the earlier one
      // wins.
      if (splittable && (pick < 0 || b.pixels > boxes[size_t(pick)].pixels))
        pick = int(i);
    }
    if (pick < 0) break;
    // A copy, since the slot is overwritten below and push_back may move the vector's storage.
    Box box = boxes[size_t(pick)];
    int axis = 0;
    // The longest side is cut; equal lengths favour red, then green.
    for (int k = 1; k < 3; ++k)
      if (box.hi[k] - box.lo[k] > box.hi[axis] - box.lo[axis]) axis = k;
    // The plane at which half of the box's pixels lie below.
    std::vector<uint64_t> slice(32, 0);
    for (int r = box.lo[0]; r <= box.hi[0]; ++r)
      for (int g = box.lo[1]; g <= box.hi[1]; ++g)
        for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
          const int v[3] = {r, g, b};
          slice[size_t(v[axis])] += hist[Cell(r, g, b)];
        }
    uint64_t below = 0;
    int cut = box.lo[axis];
    // Stops before the last layer, so the upper part keeps at least that one, which is occupied
    // because the box was shrunk. For layers 10 to 12 with 30, 50 and 20 pixels, below reaches 30,
    // then 80; 160 >= 100 stops at cut = 11, giving 10 to 11 and 12 to 12.
    for (int v = box.lo[axis]; v < box.hi[axis]; ++v) {
      below += slice[size_t(v)];
      cut = v;
      if (below * 2 >= box.pixels) break;
    }
    Box a = box, b = box;
    a.hi[axis] = cut;
    b.lo[axis] = cut + 1;
    Shrink(a, hist);
    Shrink(b, hist);
    boxes[size_t(pick)] = a;
    if (b.pixels) boxes.push_back(b);
  }
  uint64_t left = total;
  for (const Box& b : boxes) left -= b.pixels;
  // Reports an internal error when `total` differs from the pixels in the boxes; the boxes are
  // returned all the same.
  if (left != 0) Say("MedianCut: Programmfehler: lPixels != 0");
  return boxes;
}

FBL_HDIB ReduceColors(FBL_HDIB dib, uint16_t bits, uint16_t) {
  if (!dib) {
    Say("ReduceColors: Keine DIB vorhanden!");
    return nullptr;
  }
  if (bits > 8 || bits == 0) {
    Say("ReduceColors: uBPP > 8!");
    return nullptr;
  }
  Locked l(dib);
  if (!Check(dib, l,
             {"ReduceColors: Keine DIB vorhanden!",
              "ReduceColors: Keine Unterst\xFCtzung f\xFCr OS/2-Bitmaps!",
              "ReduceColors: Keine Unterst\xFCtzung f\xFCr RLE-Bitmaps!"}))
    return nullptr;
  const FBL_BitmapInfoHeader* h = l.Header();
  if (h->biBitCount <= bits) {
    Say("ReduceColors: Bitmap ist bereits reduziert!");
    return nullptr;
  }
  // Results are stored at 1, 4 or 8 bits. bits = 3 yields up to 8 colours in a 4-bit DIB, whose
  // table still has 16 entries.
  const uint16_t outBits = bits == 1 ? 1 : (bits <= 4 ? 4 : 8);
  const uint32_t colours = 1u << bits;
  Owned out(NewDIB(h->biWidth, h->biHeight, outBits, 1u << outBits));
  if (!out.Get()) {
    Say("ReduceColors: Zu wenig Speicher f\xFCr DIB vorhanden!");
    return nullptr;
  }
  FBL_DIBMessages* ui = FBL_GetDIBMessages();
  // Ends the progress display however the routine is left. Keeping the pointer makes begin and end
  // reach the same object.
  struct Dialog {
    FBL_DIBMessages* ui;
    ~Dialog() { ui->ProgressEnd(); }
  } dialog{ui};
  ui->ProgressBegin();

  const uint32_t inColours = DIBNumColors(h);
  const uint32_t w = uint32_t(h->biWidth), rows = uint32_t(h->biHeight);
  const uint32_t inRow = DIBRowBytes(w, h->biBitCount),
                 outRow = DIBRowBytes(w, outBits);
  const uint8_t* in = FindDIBBits(l.Header());
  // Used for counting and again for the final lookup. Both passes must give the same cell, or a
  // pixel could meet a cell that no box covers.
  auto colour15 = [&](uint32_t x, uint32_t y) {
    const RGB c = PixelAt(h, in + y * inRow, x, inColours);
    return Cell(c.r >> 3, c.g >> 3, c.b >> 3);
  };

  ui->ProgressStep("Schritt 1 von 4: Farbreduzierung auf 15 Bit");
  std::vector<uint32_t> hist(32768, 0);
  for (uint32_t y = 0; y < rows; ++y) {
    for (uint32_t x = 0; x < w; ++x) ++hist[colour15(x, y)];
    ui->ProgressPercent(uint16_t(100ull * (y + 1) / rows));
  }

  ui->ProgressStep("Schritt 2 von 4: Farbtabelle bestimmen");
  const std::vector<Box> boxes = MedianCut(hist, colours, uint64_t(w) * rows);
  Locked o(out.Get());
  uint8_t* table = o.Bytes() + kHeaderSize;
  for (size_t i = 0; i < boxes.size(); ++i) {
    // The lower corner times 8 stands for the whole box, so red cells 10 to 12 give 80.
    table[4 * i + 2] = uint8_t(boxes[i].lo[0] * 8);
    table[4 * i + 1] = uint8_t(boxes[i].lo[1] * 8);
    table[4 * i] = uint8_t(boxes[i].lo[2] * 8);
  }
  ui->ProgressPercent(100);

  ui->ProgressStep("Schritt 3 von 4: Farbzuordnung");
  // Cells outside the boxes stay 0; they hold no pixel and are never looked up.
  std::vector<uint8_t> map(32768, 0);
  for (size_t i = 0; i < boxes.size(); ++i) {
    const Box& b = boxes[i];
    // The box number fits a byte, because bits is at most 8 and so there are at most 256 boxes.
    for (int r = b.lo[0]; r <= b.hi[0]; ++r)
      for (int g = b.lo[1]; g <= b.hi[1]; ++g)
        for (int bl = b.lo[2]; bl <= b.hi[2]; ++bl)
          map[Cell(r, g, bl)] = uint8_t(i);
    ui->ProgressPercent(uint16_t(100 * (i + 1) / boxes.size()));
  }

  ui->ProgressStep("Schritt 4 von 4: DIB anpassen");
  uint8_t* px = FindDIBBits(o.Header());
  for (uint32_t y = 0; y < rows; ++y) {
    for (uint32_t x = 0; x < w; ++x)
      SetIndex(outBits, px + y * outRow, x, map[colour15(x, y)]);
    ui->ProgressPercent(uint16_t(100ull * (y + 1) / rows));
  }
  return out.Release();
}
