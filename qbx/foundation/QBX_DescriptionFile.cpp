/*
 * Turns chained << and >> expressions into typed writes and reads on one owned FBL_FileStream. An
 * operator hands its value to the matching stream call and returns *this, so calls chain. No type
 * mark is added here, so values must be read back in the order and with the widths in which they
 * were written. The operators let stream errors pass to the caller; the destructor swallows them.
 */
#include "qbx/foundation/QBX_DescriptionFile.h"

QBX_DescriptionFile::QBX_DescriptionFile(FBL_FileStream* stream)
    : stream_(stream) {}

QBX_DescriptionFile::~QBX_DescriptionFile() {
  // An exception leaving a destructor would end the program, and it would also skip the delete
  // below. A failed close therefore goes unreported here.
  try {
    stream_->Close();
  } catch (...) {
  }
  delete stream_;
}

QBX_DescriptionFile& QBX_DescriptionFile::operator<<(
    const unsigned char* text) {
  stream_->WriteShortString(text);
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator<<(const char* text) {
  stream_->WriteString(text);
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator<<(uint8_t v) {
  stream_->WriteU8(v);
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator<<(int8_t v) {
  // The cast keeps the bit pattern: -1 is written as 0xFF, and the int8_t reader casts it back to
  // -1.
  stream_->WriteU8(static_cast<uint8_t>(v));
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator<<(uint16_t v) {
  stream_->WriteU16(v);
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator<<(int32_t v) {
  stream_->WriteU32(static_cast<uint32_t>(v));
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator<<(uint32_t v) {
  stream_->WriteU32(v);
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator<<(float v) {
  stream_->WriteFloat(v);
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator<<(double v) {
  stream_->WriteDouble(v);
  return *this;
}

QBX_DescriptionFile& QBX_DescriptionFile::operator>>(char* text) {
  stream_->ReadString(text, FBL_FileStream::kNameBuffer);
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator>>(unsigned char* text) {
  stream_->ReadShortString(text);
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator>>(uint8_t& v) {
  v = stream_->ReadU8();
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator>>(int8_t& v) {
  v = static_cast<int8_t>(stream_->ReadU8());
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator>>(bool& v) {
  // Takes one byte, and any nonzero value counts as true, so 2 reads as true. The flag must have
  // been written as a single byte.
  v = stream_->ReadU8() != 0;
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator>>(uint16_t& v) {
  v = stream_->ReadU16();
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator>>(int16_t& v) {
  v = static_cast<int16_t>(stream_->ReadU16());
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator>>(uint32_t& v) {
  v = stream_->ReadU32();
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator>>(int32_t& v) {
  v = static_cast<int32_t>(stream_->ReadU32());
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator>>(float& v) {
  stream_->ReadFloat(&v);
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator>>(double& v) {
  stream_->ReadDouble(&v);
  return *this;
}
