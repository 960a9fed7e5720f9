// Typed stream encodings, each at the stream's position:
//   text string             u32 length (no NUL counted), then the bytes
//   length-prefixed string  u8 length n, then n bytes
//   u8 / i8 / flag          1 byte
//   u16 / i16               2 bytes, reversed in a container of the other order
//   u32 / i32               4 bytes, reversed likewise
//   f32 / f64               4 / 8 bytes as they lie in memory, never reversed
#include "qbx/foundation/FBL_FileStream.h"

#include <cstring>

#include "qbx/foundation/FBL_DataFile.h"
#include "qbx/foundation/FBL_Exception.h"

FBL_FileStream::FBL_FileStream(FBL_DataFile* container, uint32_t idNumber,
                               uint32_t highHalf)
    : FBL_EmbededFile(container, idNumber, highHalf) {}

FBL_FileStream::~FBL_FileStream() = default;

bool FBL_FileStream::Swapped() const {
  return container_ && container_->Swapped();
}

void FBL_FileStream::WriteU8(uint8_t v) {
  Write(&v, 1);
}

uint8_t FBL_FileStream::ReadU8() {
  uint8_t v;
  Read(&v, 1);
  return v;
}

void FBL_FileStream::WriteU16(uint16_t v) {
  if (Swapped()) v = static_cast<uint16_t>((v >> 8) | (v << 8));
  Write(&v, 2);
}

uint16_t FBL_FileStream::ReadU16() {
  uint16_t v;
  Read(&v, 2);
  if (Swapped()) v = static_cast<uint16_t>((v >> 8) | (v << 8));
  return v;
}

void FBL_FileStream::WriteU32(uint32_t v) {
  if (Swapped()) FBL_SwapBytes4(&v, &v);
  Write(&v, 4);
}

uint32_t FBL_FileStream::ReadU32() {
  uint32_t v;
  Read(&v, 4);
  if (Swapped()) FBL_SwapBytes4(&v, &v);
  return v;
}

uint32_t FBL_FileStream::WriteString(const char* text) {
  uint32_t n = text ? static_cast<uint32_t>(std::strlen(text)) : 0;
  WriteU32(n);
  if (n) Write(text, n);
  return n + 4;
}

uint32_t FBL_FileStream::ReadString(char* buffer, uint32_t bufferSize) {
  uint32_t n = ReadU32();
  uint32_t left = Length() > position_ ? Length() - position_ : 0;
  // A stored length must fit both the rest of the file and the caller's
  // buffer with its NUL; nothing of the text is read otherwise.
  if (n > left || bufferSize == 0 || n > bufferSize - 1)
    throw xFBL_Exception(kFBL_ErrBadArgument, "string length out of range");
  if (n) Read(buffer, n);
  buffer[n] = 0;
  return n + 4;
}

uint32_t FBL_FileStream::WriteShortString(const unsigned char* text) {
  uint32_t n = text[0];
  Write(text, n + 1);
  return n + 1;
}

uint32_t FBL_FileStream::ReadShortString(unsigned char* buffer) {
  Read(buffer, 1);
  uint32_t n = buffer[0];
  if (n) Read(buffer + 1, n);
  return n + 1;
}

void FBL_FileStream::WriteDouble(double v) {
  Write(&v, 8);
}
void FBL_FileStream::ReadDouble(double* v) {
  Read(v, 8);
}
void FBL_FileStream::WriteFloat(float v) {
  Write(&v, 4);
}
void FBL_FileStream::ReadFloat(float* v) {
  Read(v, 4);
}
