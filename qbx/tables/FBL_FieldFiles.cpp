/*
 * Transfers bytes at given offsets and searches a bit area where record id r is bit r - 1, lowest
 * bit first in each byte. The bit lookups read one byte at a time through ReadAt, past the file's
 * header, and scan outward from the byte of the starting id. ReadAt and WriteAt move the file's
 * position, so a caller must not count on the old one.
 */
#include "qbx/tables/FBL_FieldFiles.h"

#include <algorithm>

#include "qbx/foundation/FBL_BitSetFile.h"
#include "qbx/foundation/FBL_DataFile.h"
#include "qbx/foundation/FBL_EmbededFile.h"

namespace fbl_files {

void ReadAt(FBL_File* file, uint32_t offset, void* buffer, uint32_t count) {
  file->SetPosition(offset);
  file->Read(buffer, count);
}

void WriteAt(FBL_File* file, uint32_t offset, const void* buffer,
             uint32_t count) {
  file->SetPosition(offset);
  file->Write(buffer, count);
}

bool Swaps(FBL_EmbededFile* file) {
  return file && file->Container() && file->Container()->Swapped();
}

void Reverse(void* bytes, uint32_t count) {
  uint8_t* p = static_cast<uint8_t*>(bytes);
  std::reverse(p, p + count);
}

uint32_t BitCount(FBL_BitSetFile* file) {
  return file ? file->BitBytes() * 8 : 0;
}

bool GetBit(FBL_BitSetFile* file, uint32_t recordId) {
  if (!file || recordId == 0 || recordId > BitCount(file)) return false;
  uint8_t byte = 0;
  ReadAt(file, file->HeaderSize() + (recordId - 1) / 8, &byte, 1);
  return (byte >> ((recordId - 1) % 8)) & 1;
}

uint32_t NextSetAfter(FBL_BitSetFile* file, uint32_t r) {
  const uint32_t bytes = file ? file->BitBytes() : 0;
  uint32_t i = r / 8;  // byte of id r + 1
  if (i >= bytes) return 0;
  uint8_t b = 0;
  ReadAt(file, file->HeaderSize() + i, &b, 1);
  // Masks out the ids up to r: for r = 10, byte 1 is masked with 0xFC, which clears ids 9 and 10.
  b = static_cast<uint8_t>(b & (0xFFu << (r % 8)));
  while (b == 0) {
    if (++i >= bytes) return 0;
    ReadAt(file, file->HeaderSize() + i, &b, 1);
  }
  uint32_t bit = 0;
  while (!((b >> bit) & 1)) ++bit;
  return i * 8 + bit + 1;
}

uint32_t PrevSetBefore(FBL_BitSetFile* file, uint32_t r) {
  const uint32_t bytes = file ? file->BitBytes() : 0;
  if (r <= 1 || bytes == 0) return 0;
  uint32_t id = r - 1;  // candidate, 1-based
  // An r past the bit area starts the search at its last id.
  if (id > bytes * 8) id = bytes * 8;
  uint32_t i = (id - 1) / 8;
  uint8_t b = 0;
  ReadAt(file, file->HeaderSize() + i, &b, 1);
  // Keeps the candidate and lower ids: r = 10 gives candidate 9, byte 1, mask 0x01.
  b = static_cast<uint8_t>(b & (0xFFu >> (7 - (id - 1) % 8)));
  while (b == 0) {
    if (i == 0) return 0;
    --i;
    ReadAt(file, file->HeaderSize() + i, &b, 1);
  }
  uint32_t bit = 7;
  while (!((b >> bit) & 1)) --bit;
  return i * 8 + bit + 1;
}

OpenGuard::OpenGuard(FBL_File* file) : file_(file) {
  if (file_) file_->Open();
}

OpenGuard::~OpenGuard() {
  if (!file_) return;
  // An exception leaving a destructor would end the program.
  try {
    file_->Close();
  } catch (...) {
  }
}

}  // namespace fbl_files
