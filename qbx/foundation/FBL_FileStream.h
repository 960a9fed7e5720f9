// FBL_FileStream: an embedded file used as a sequential stream of typed
// values at its current position. Integers of 2 and 4 bytes are kept in the
// container's byte order (reversed when the container has the other order);
// floating-point values are written as they lie in memory, never reversed.
//
// Errors: a text-string length beyond the rest of the file, or beyond the
// caller's buffer, throws xFBL_Exception 307 before any text byte is read;
// a short read throws the plain integer -39; write errors pass through.
#pragma once

#include "qbx/foundation/FBL_EmbededFile.h"

class FBL_FileStream : public FBL_EmbededFile {
 public:
  // The buffer size the kernel's callers pass to ReadString/ReadShortString.
  static constexpr uint32_t kNameBuffer = 256;

  FBL_FileStream(FBL_DataFile* container, uint32_t idNumber, uint32_t highHalf);
  ~FBL_FileStream() override;

  // u32 length, then the bytes without NUL. Returns length + 4.
  uint32_t WriteString(const char* text);
  // Reads a text string into buffer (bufferSize bytes, NUL included).
  // Returns length + 4.
  uint32_t ReadString(char* buffer, uint32_t bufferSize = kNameBuffer);
  // text[0] is the length n; writes n + 1 bytes.
  uint32_t WriteShortString(const unsigned char* text);
  // buffer receives the length byte and n bytes (at most 256 bytes).
  uint32_t ReadShortString(unsigned char* buffer);
  void WriteDouble(double v);
  void ReadDouble(double* v);
  void WriteFloat(float v);
  void ReadFloat(float* v);

  // 1-, 2- and 4-byte integers in the container's byte order.
  void WriteU8(uint8_t v);
  uint8_t ReadU8();
  void WriteU16(uint16_t v);
  uint16_t ReadU16();
  void WriteU32(uint32_t v);
  uint32_t ReadU32();

 private:
  bool Swapped() const;
};
