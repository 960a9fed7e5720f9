#include "qbx/foundation/QBX_DescriptionFile.h"

QBX_DescriptionFile::QBX_DescriptionFile(FBL_FileStream* stream) : mStream(stream) {}

QBX_DescriptionFile::~QBX_DescriptionFile() {
  try {
    mStream->Close();
  } catch (...) {
  }
  delete mStream;
}

QBX_DescriptionFile& QBX_DescriptionFile::operator<<(const unsigned char* text) {
  mStream->WriteShortString(text);
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator<<(const char* text) {
  mStream->WriteString(text);
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator<<(uint8_t v) {
  mStream->WriteU8(v);
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator<<(int8_t v) {
  mStream->WriteU8(static_cast<uint8_t>(v));
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator<<(uint16_t v) {
  mStream->WriteU16(v);
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator<<(int32_t v) {
  mStream->WriteU32(static_cast<uint32_t>(v));
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator<<(uint32_t v) {
  mStream->WriteU32(v);
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator<<(float v) {
  mStream->WriteFloat(v);
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator<<(double v) {
  mStream->WriteDouble(v);
  return *this;
}

QBX_DescriptionFile& QBX_DescriptionFile::operator>>(char* text) {
  mStream->ReadString(text, FBL_FileStream::kNameBuffer);
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator>>(unsigned char* text) {
  mStream->ReadShortString(text);
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator>>(uint8_t& v) {
  v = mStream->ReadU8();
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator>>(int8_t& v) {
  v = static_cast<int8_t>(mStream->ReadU8());
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator>>(bool& v) {
  v = mStream->ReadU8() != 0;
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator>>(uint16_t& v) {
  v = mStream->ReadU16();
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator>>(int16_t& v) {
  v = static_cast<int16_t>(mStream->ReadU16());
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator>>(uint32_t& v) {
  v = mStream->ReadU32();
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator>>(int32_t& v) {
  v = static_cast<int32_t>(mStream->ReadU32());
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator>>(float& v) {
  mStream->ReadFloat(&v);
  return *this;
}
QBX_DescriptionFile& QBX_DescriptionFile::operator>>(double& v) {
  mStream->ReadDouble(&v);
  return *this;
}
