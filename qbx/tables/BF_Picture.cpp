/*
 * Turns device-independent bitmaps into JPEG streams with libjpeg and back, and keeps them as BLOB
 * values of a picture field. On the way in, SetPicture goes through WritePictureJpeg to
 * EncodeDIBToJpeg, which fills a DIBView and lets Compress write the rows into a growing buffer.
 * On the way out, GetPicture has ReadPictureJpeg fetch the record, and DecodeJpegToDIB finds the
 * start of the stream for Decompress. Library errors come back as false or null, because both
 * libjpeg routines catch them with setjmp and release what they hold.
 */
#include "qbx/tables/BF_Picture.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" {
#include <jpeglib.h>
#include <jerror.h>
}

#include "qbx/foundation/FBL_BLOBFile.h"
#include "qbx/foundation/FBL_ByteOrder.h"
#include "qbx/tables/FBL_FieldFiles.h"

using namespace fbl_bytes;
using namespace fbl_files;

namespace {

constexpr uint32_t kFormatJpeg = 20;
// The stream starts at offset 18. Before it lie the format at 0, the length at 4, the low 16 bits
// of the stream size at 8, the height at 14 and the width at 16.
constexpr uint32_t kRecordHead = 18;
// Pictures whose 24-bit DIB would be larger than this are not decoded.
constexpr uint64_t kMaxPictureBytes = 256u * 1024u * 1024u;

// Errors leave libjpeg by a jump back into the routine that called it; no
// object with a destructor lives between the setjmp and the library call.
struct ErrorManager {
  // Has to stay the first member: cinfo->err points to pub, and JumpOnError casts that pointer to
  // the whole struct.
  jpeg_error_mgr pub;
  jmp_buf back;
};

// libjpeg requires that error_exit doesn't return. The jump is valid only while the routine that
// called setjmp is still running.
extern "C" void JumpOnError(j_common_ptr cinfo) {
  ErrorManager* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  longjmp(err->back, 1);
}

extern "C" void NoMessage(j_common_ptr) {}

// Memory destination that grows: the stream may be larger than the raw
// pixels (tiny pictures, high quality).
struct GrowingDestination {
  jpeg_destination_mgr pub;
  uint8_t* buffer;
  size_t size;
};

extern "C" void DestInit(j_compress_ptr) {}

// Called when the buffer is full, so output goes on right behind the old bytes: 4096 grow to 8192
// with the next byte at offset 4096. If realloc fails, the old block is still in d->buffer and the
// error jump lets Compress free it.
extern "C" boolean DestGrow(j_compress_ptr cinfo) {
  GrowingDestination* d = reinterpret_cast<GrowingDestination*>(cinfo->dest);
  const size_t bigger = d->size * 2;
  uint8_t* p = static_cast<uint8_t*>(std::realloc(d->buffer, bigger));
  if (!p) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  d->buffer = p;
  d->pub.next_output_byte = p + d->size;
  d->pub.free_in_buffer = bigger - d->size;
  d->size = bigger;
  return TRUE;
}

extern "C" void DestTerm(j_compress_ptr) {}

// Memory source. When the stored data ends before the stream does, the
// library gets an end-of-image marker instead of bytes beyond the data.
const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

extern "C" void SourceInit(j_decompress_ptr) {}

extern "C" boolean SourceFill(j_decompress_ptr cinfo) {
  // This is a warning, not an error, so decoding goes on and a stream that was cut off can still
  // give a picture.
  WARNMS(cinfo, JWRN_JPEG_EOF);
  cinfo->src->next_input_byte = kEndOfImage;
  cinfo->src->bytes_in_buffer = 2;
  return TRUE;
}

extern "C" void SourceSkip(j_decompress_ptr cinfo, long n) {
  if (n <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  // With 4 bytes left and 10 to skip, 6 remain after the first pass; the two-byte marker is then
  // refilled until n fits.
  while (size_t(n) > src->bytes_in_buffer) {
    n -= long(src->bytes_in_buffer);
    SourceFill(cinfo);
  }
  src->next_input_byte += n;
  src->bytes_in_buffer -= size_t(n);
}

extern "C" void SourceTerm(j_decompress_ptr) {}

// Everything the DIB side of a conversion needs, found before libjpeg runs.
struct DIBView {
  // header, table and bits point into the locked DIB and hold only until it is unlocked.
  const FBL_BitmapInfoHeader* header;
  const uint8_t* table;
  uint32_t colours;
  const uint8_t* bits;
  uint32_t width, height, rowBytes;
  uint16_t bpp;
};

void RowToRGB(const DIBView& v, uint32_t dibRow, uint8_t* out) {
  const uint8_t* row = v.bits + size_t(dibRow) * v.rowBytes;
  auto entry = [&](uint32_t i, uint8_t* o) {
    if (i >= v.colours) {
      // An index past the colour table reads as black, not past it.
      o[0] = o[1] = o[2] = 0;
      return;
    }
    // Table entries take four bytes, starting with blue, green and red, while libjpeg is given red
    // first.
    o[0] = v.table[4 * i + 2];
    o[1] = v.table[4 * i + 1];
    o[2] = v.table[4 * i];
  };
  for (uint32_t x = 0; x < v.width; ++x) {
    uint8_t* o = out + 3 * x;
    switch (v.bpp) {
      case 1:
        // The leftmost pixel is the highest bit: x = 10 takes bit 5 of byte 1.
        entry((row[x / 8] >> (7 - x % 8)) & 1, o);
        break;
      case 4:
        entry(x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4, o);
        break;
      case 8:
        entry(row[x], o);
        break;
      case 16: {
        const uint16_t w = uint16_t(row[2 * x] | row[2 * x + 1] << 8);
        // Five bits per colour, blue lowest. The low three bits are filled with ones, so 31
        // becomes 255 and 0 becomes 7.
        o[2] = uint8_t((w & 31) << 3 | 7);
        o[1] = uint8_t(((w >> 5) & 31) << 3 | 7);
        o[0] = uint8_t(((w >> 10) & 31) << 3 | 7);
        break;
      }
      default:
        o[0] = row[3 * x + 2];
        o[1] = row[3 * x + 1];
        o[2] = row[3 * x];
    }
  }
}

// Returns the stream in *buffer (malloc'd) and its length; false on a
// library error. Plain data only between setjmp and the library calls.
bool Compress(const DIBView& v, int quality, uint8_t* rowBuffer,
              uint8_t** buffer, size_t* length) {
  jpeg_compress_struct cinfo;
  ErrorManager err;
  GrowingDestination dest;
  std::memset(&cinfo, 0, sizeof cinfo);
  dest.size = size_t(v.rowBytes) * v.height;
  if (dest.size < 4096) dest.size = 4096;
  dest.buffer = static_cast<uint8_t*>(std::malloc(dest.size));
  if (!dest.buffer) return false;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JumpOnError;
  err.pub.output_message = NoMessage;
  // Set before jpeg_create_compress, since that call can fail too.
  if (setjmp(err.back)) {
    jpeg_destroy_compress(&cinfo);
    std::free(dest.buffer);
    return false;
  }
  jpeg_create_compress(&cinfo);
  dest.pub.init_destination = DestInit;
  dest.pub.empty_output_buffer = DestGrow;
  dest.pub.term_destination = DestTerm;
  dest.pub.next_output_byte = dest.buffer;
  dest.pub.free_in_buffer = dest.size;
  cinfo.dest = &dest.pub;
  cinfo.image_width = v.width;
  cinfo.image_height = v.height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // DIB rows run bottom up and JPEG rows top down: with height 3, scanline 0 comes from DIB row
    // 2.
    RowToRGB(v, v.height - 1 - cinfo.next_scanline, rowBuffer);
    JSAMPROW row = rowBuffer;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  // Flushes the last bytes, so the length can be taken only afterwards.
  jpeg_finish_compress(&cinfo);
  *length = dest.size - dest.pub.free_in_buffer;
  jpeg_destroy_compress(&cinfo);
  *buffer = dest.buffer;
  return true;
}

// Decodes into a new 24-bit DIB; null on any failure.
FBL_HDIB Decompress(const uint8_t* data, size_t length) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  jpeg_source_mgr src;
  // dib and locked change after setjmp; without volatile their values would be indeterminate after
  // the jump.
  FBL_HDIB volatile dib = nullptr;
  volatile bool locked = false;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JumpOnError;
  err.pub.output_message = NoMessage;
  if (setjmp(err.back)) {
    jpeg_destroy_decompress(&cinfo);
    if (dib) {
      // An error inside the row loop leaves the block locked.
      if (locked) DIB_Unlock(dib);
      DIB_Free(dib);
    }
    return nullptr;
  }
  jpeg_create_decompress(&cinfo);
  src.init_source = SourceInit;
  src.fill_input_buffer = SourceFill;
  src.skip_input_data = SourceSkip;
  src.resync_to_restart = jpeg_resync_to_restart;
  src.term_source = SourceTerm;
  src.next_input_byte = data;
  src.bytes_in_buffer = length;
  cinfo.src = &src;
  jpeg_read_header(&cinfo, TRUE);
  // The rows are stored as RGB triplets: the library converts what it can
  // (YCbCr, grey in newer versions) and fails on the rest.
  cinfo.out_color_space = JCS_RGB;
  // Rows are padded to 4 bytes: 5 pixels need 15 bytes and take 16. The 64-bit type keeps the
  // product with the height from wrapping before it is compared with the limit.
  const uint64_t rowBytes = ((24ull * cinfo.image_width + 31) >> 5) << 2;
  if (cinfo.image_width == 0 || cinfo.image_height == 0 ||
      40 + rowBytes * cinfo.image_height > kMaxPictureBytes) {
    jpeg_destroy_decompress(&cinfo);
    return nullptr;
  }
  jpeg_start_decompress(&cinfo);
  // The row loop relies on three bytes per pixel and on rowBytes, which came from image_width, so
  // other shapes are turned away before the DIB is made.
  if (cinfo.output_components != 3 || cinfo.output_width != cinfo.image_width ||
      cinfo.output_height != cinfo.image_height) {
    jpeg_destroy_decompress(&cinfo);
    return nullptr;
  }
  dib =
      NewDIB(int32_t(cinfo.output_width), int32_t(cinfo.output_height), 24, 0);
  if (!dib) {
    jpeg_destroy_decompress(&cinfo);
    return nullptr;
  }
  {
    uint8_t* bits = FindDIBBits(DIB_Lock(dib));
    locked = true;
    JSAMPARRAY row =
        (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo),
                                   JPOOL_IMAGE, cinfo.output_width * 3, 1);
    const uint32_t height = cinfo.output_height;
    while (cinfo.output_scanline < height) {
      jpeg_read_scanlines(&cinfo, row, 1);
      // jpeg_read_scanlines has already advanced output_scanline, so with height 3 the first row
      // goes to DIB row 3 - 1 = 2.
      uint8_t* out =
          bits + size_t(height - cinfo.output_scanline) * size_t(rowBytes);
      const uint8_t* in = row[0];
      for (uint32_t x = 0; x < cinfo.output_width; ++x) {
        out[3 * x] = in[3 * x + 2];
        out[3 * x + 1] = in[3 * x + 1];
        out[3 * x + 2] = in[3 * x];
      }
    }
    DIB_Unlock(dib);
    locked = false;
  }
  // This can still jump on an error; locked is false by now, so the handler frees the DIB without
  // a second unlock.
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return dib;
}

}  // namespace

// ---------------------------------------------------------------------------

bool EncodeDIBToJpeg(FBL_HDIB dib, uint16_t quality,
                     std::vector<uint8_t>& out) {
  if (!dib || !DIBFitsBlock(dib)) return false;
  uint8_t* base = static_cast<uint8_t*>(DIB_Lock(dib));
  if (!base) return false;
  struct Unlock {
    FBL_HDIB dib;
    ~Unlock() { DIB_Unlock(dib); }
  } unlock{dib};
  DIBView v;
  v.header = reinterpret_cast<const FBL_BitmapInfoHeader*>(base);
  v.bpp = v.header->biBitCount;
  if (v.header->biCompression != 0 ||
      (v.bpp != 1 && v.bpp != 4 && v.bpp != 8 && v.bpp != 16 && v.bpp != 24))
    return false;
  // A negative height turns into a number above two billion here and fails the size check.
  v.width = uint32_t(v.header->biWidth);
  v.height = uint32_t(v.header->biHeight);
  if (v.width > JPEG_MAX_DIMENSION || v.height > JPEG_MAX_DIMENSION)
    return false;
  v.colours = DIBNumColors(v.header);
  v.table = base + 40;
  v.bits = FindDIBBits(base);
  v.rowBytes = DIBRowBytes(v.width, v.bpp);
  std::unique_ptr<uint8_t[]> row(new uint8_t[size_t(v.width) * 3]);
  uint8_t* stream = nullptr;
  size_t length = 0;
  if (!Compress(v, quality > 100 ? 100 : quality, row.get(), &stream, &length))
    return false;
  // Appended, not assigned: WritePictureJpeg passes a vector that already holds the 18-byte head.
  out.insert(out.end(), stream, stream + length);
  std::free(stream);
  return true;
}

FBL_HDIB DecodeJpegToDIB(const uint8_t* data, uint32_t length) {
  if (!data || length < 2) return nullptr;
  // The stream starts at the first start-of-image marker.
  for (uint32_t i = 0; i + 1 < length; ++i)
    if (data[i] == 0xFF && data[i + 1] == 0xD8)
      return Decompress(data + i, length - i);
  return nullptr;
}

FBL_HDIB ReadPictureJpeg(BF_Picture* field) {
  FBL_BLOBFile* file = field->BlobFile();
  if (field->Reference() == 0 || !file) return nullptr;
  const uint32_t total = field->GetDataLength();
  if (total < 8) return nullptr;
  uint8_t head[8];
  field->ReadData(head, 8, 0);
  const bool swap = Swaps(file);
  const uint32_t format = Get32(head, swap);
  uint32_t length = Get32(head + 4, swap);
  if (format != kFormatJpeg || length == 0) return nullptr;
  // The stored length is not trusted beyond the value's own length.
  if (length > total - 8) length = total - 8;
  // Reading starts at offset 8, so the last ten bytes of the head come before the stream;
  // DecodeJpegToDIB therefore searches for the start marker.
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[length]);
  field->ReadData(bytes.get(), length, 8);
  return DecodeJpegToDIB(bytes.get(), length);
}

bool WritePictureJpeg(BF_Picture* field, FBL_HDIB dib, uint16_t quality) {
  std::vector<uint8_t> record(kRecordHead, 0);
  // On failure nothing has been written, so the field keeps the picture it had.
  if (!EncodeDIBToJpeg(dib, quality, record)) return false;
  const uint32_t jpeg = uint32_t(record.size() - kRecordHead);
  const FBL_BitmapInfoHeader* h =
      static_cast<const FBL_BitmapInfoHeader*>(DIB_Lock(dib));
  const uint16_t width = uint16_t(h->biWidth), height = uint16_t(h->biHeight);
  DIB_Unlock(dib);
  const bool swap = Swaps(field->BlobFile());
  Put32(record.data(), kFormatJpeg, swap);
  // The length counts from offset 8: a 1000-byte stream is stored as 1010 in a record of 1018
  // bytes.
  Put32(record.data() + 4, jpeg + 10, swap);
  Put16(record.data() + 8, uint16_t(jpeg));
  Put16(record.data() + 14, height);
  Put16(record.data() + 16, width);
  field->WriteData(record.data(), uint32_t(record.size()), 0);
  return true;
}

// ---------------------------------------------------------------------------

BF_Picture::BF_Picture(const char* name, FBL_FieldFlags flags)
    : BF_BLOB(name, kTypePicture, flags) {}

void BF_Picture::AssignFrom(FBL_BaseField* source) {
  if (!source) return;
  if (source->IsNull()) {
    // A picture field given no picture holds none, not the old one.
    if (source->Type() == kTypePicture) {
      changed_ = 1;
      value = 0;
    }
    return;
  }
  // Sources of other types leave the field as it was, whether they are NULL or not.
  if (source->Type() != kTypePicture) return;
  changed_ = 1;
  BF_Picture* p = static_cast<BF_Picture*>(source);
  // Within one column the BLOB reference is enough. Otherwise the data is read whole and written
  // as this field's own value.
  if (source->Descriptor() == Descriptor()) {
    value = p->value;
    return;
  }
  const uint32_t n = p->GetDataLength();
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[n ? n : 1]);
  if (n) p->ReadData(bytes.get(), n, 0);
  WriteData(bytes.get(), n, 0);
}

FBL_HDIB BF_Picture::GetPicture() {
  if (value == 0 || !BlobFile()) return nullptr;
  // The guard lives until the return, so the reads in ReadPictureJpeg happen within its scope.
  OpenGuard guard(BlobFile());
  return ReadPictureJpeg(this);
}

bool BF_Picture::SetPicture(FBL_HDIB dib, uint16_t quality) {
  if (!dib || !BlobFile()) return false;
  OpenGuard guard(BlobFile());
  return WritePictureJpeg(this, dib, quality > 100 ? 100 : quality);
}
