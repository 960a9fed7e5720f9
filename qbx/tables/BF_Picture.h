// BF_Picture: the picture field (type code 19), a BLOB field whose value is
// a picture record holding a JPEG stream. Pictures come in and go out as
// 24-bit (or, going in, 1-, 4-, 8-, 16- and 24-bit) DIBs in global memory
// (FBL_DIB.h); the field converts them with libjpeg through memory source
// and destination managers of its own.
//
// Picture record, the bytes of the BLOB value:
//   0   u32  format code 20            container byte order
//   4   u32  JPEG length + 10          container byte order
//   8   u16  JPEG length (low 16 bits) as written, never read back
//   10  u16  0
//   12  u16  0
//   14  u16  height (low 16 bits)
//   16  u16  width (low 16 bits)
//   18  the JPEG stream (starts with 0xFF 0xD8)
//
// The conversions keep no process-wide state; several may run at once.
//
// Errors: GetPicture and SetPicture report bad pictures by their results
// (null, false), never by throwing; BLOB file errors pass on.
#pragma once

#include <cstdint>
#include <vector>

#include "qbx/tables/BF_BLOB.h"
#include "qbx/tables/FBL_DIB.h"

class BF_Picture : public BF_BLOB {
 public:
  BF_Picture(const char* name, FBL_FieldFlags flags = 0);

  void AssignFrom(FBL_BaseField* source) override;

  // A new 24-bit DIB of the current value (the caller frees it), or null for
  // no value or a record that does not decode.
  FBL_HDIB GetPicture();
  // Compresses the DIB (quality above 100 counts as 100) and stores the
  // record as the current value. False, with the value unchanged, for no
  // DIB and for one that cannot be converted: not a 40-byte header, a
  // compression other than none, a depth other than 1, 4, 8, 16 or 24, a
  // width or height that is not positive, or a block too small for its
  // pixels.
  bool SetPicture(FBL_HDIB dib, uint16_t quality);
};

// The record readers and writers of the field.
FBL_HDIB ReadPictureJpeg(BF_Picture* field);
bool WritePictureJpeg(BF_Picture* field, FBL_HDIB dib, uint16_t quality);

// The conversions themselves, on memory. EncodeDIBToJpeg appends the JPEG
// stream to out; DecodeJpegToDIB returns a new 24-bit DIB or null (not a
// JPEG stream, one that cannot be given as RGB, a picture too large, a
// library error).
bool EncodeDIBToJpeg(FBL_HDIB dib, uint16_t quality, std::vector<uint8_t>& out);
FBL_HDIB DecodeJpegToDIB(const uint8_t* data, uint32_t length);
