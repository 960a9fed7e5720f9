// QBX_DescriptionFile: the programming interface's typed view of one
// FBL_FileStream (a kind-9 embedded file of the description container).
// It owns the stream: its destructor closes and deletes it. Operators use
// the encodings of FBL_FileStream and raise its errors (307 for a text
// length out of range, -39 for a short read).
#pragma once

#include <cstdint>

#include "qbx/foundation/FBL_FileStream.h"

class QBX_DescriptionFile {
 public:
  // Takes over stream (heap-allocated, opened or created by the caller).
  explicit QBX_DescriptionFile(FBL_FileStream* stream);
  virtual ~QBX_DescriptionFile();
  QBX_DescriptionFile(const QBX_DescriptionFile&) = delete;
  QBX_DescriptionFile& operator=(const QBX_DescriptionFile&) = delete;

  FBL_FileStream* Stream() const { return stream_; }

  // A length-prefixed string: text[0] is its length.
  QBX_DescriptionFile& operator<<(const unsigned char* text);
  // A text string (u32 length, bytes).
  QBX_DescriptionFile& operator<<(const char* text);
  QBX_DescriptionFile& operator<<(uint8_t v);
  QBX_DescriptionFile& operator<<(int8_t v);
  QBX_DescriptionFile& operator<<(uint16_t v);
  QBX_DescriptionFile& operator<<(int32_t v);
  QBX_DescriptionFile& operator<<(uint32_t v);
  QBX_DescriptionFile& operator<<(float v);
  QBX_DescriptionFile& operator<<(double v);

  // A text string into a buffer of FBL_FileStream::kNameBuffer bytes.
  QBX_DescriptionFile& operator>>(char* text);
  // A length-prefixed string into a buffer of 256 bytes.
  QBX_DescriptionFile& operator>>(unsigned char* text);
  QBX_DescriptionFile& operator>>(uint8_t& v);
  QBX_DescriptionFile& operator>>(int8_t& v);
  QBX_DescriptionFile& operator>>(bool& v);
  QBX_DescriptionFile& operator>>(uint16_t& v);
  QBX_DescriptionFile& operator>>(int16_t& v);
  QBX_DescriptionFile& operator>>(uint32_t& v);
  QBX_DescriptionFile& operator>>(int32_t& v);
  QBX_DescriptionFile& operator>>(float& v);
  QBX_DescriptionFile& operator>>(double& v);

 private:
  FBL_FileStream* stream_;
};
