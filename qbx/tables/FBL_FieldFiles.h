// Small helpers that the field and table classes share for their embedded
// files: positioned reads and writes, the byte order of a file's container,
// NULL-bit lookups and the "opened around" rule.
//
// Opened around an operation: a closed file is opened for the operation and
// closed after it (also when an error passes through); an open file has its
// open count raised and lowered around it.
#pragma once

#include <cstdint>
#include <memory>

class FBL_File;
class FBL_EmbededFile;
class FBL_BitSetFile;

namespace fbl_files {

// Reads exactly count bytes at offset (a short read throws -39).
void ReadAt(FBL_File* file, uint32_t offset, void* buffer, uint32_t count);
void WriteAt(FBL_File* file, uint32_t offset, const void* buffer,
             uint32_t count);

// True when the file's container has the other byte order.
bool Swaps(FBL_EmbededFile* file);

void Reverse(void* bytes, uint32_t count);

// Bit r - 1 of a bit-set file's bit area; false for r = 0 and past the end.
bool GetBit(FBL_BitSetFile* file, uint32_t recordId);
// Number of ids the bit area covers (8 per byte).
uint32_t BitCount(FBL_BitSetFile* file);

// The first set bit after record id r (0 when none), and the last set bit
// before r (0 when none); r may lie past the bit area.
uint32_t NextSetAfter(FBL_BitSetFile* file, uint32_t r);
uint32_t PrevSetBefore(FBL_BitSetFile* file, uint32_t r);

// Closes a file (of any open count) and swallows what closing throws: for
// the way out of a destructor or of an operation that already failed.
template <class F>
void CloseQuietly(F* file) {
  if (!file) return;
  try {
    while (file->IsOpen()) file->Close();
  } catch (...) {
  }
}

// A zeroed buffer for a key or a copy of a value: on the stack for the
// usual widths, on the heap for wider ones.
class KeyBuffer {
 public:
  explicit KeyBuffer(uint32_t bytes) {
    if (bytes > sizeof local_) {
      heap_.reset(new unsigned char[bytes]());
      data_ = heap_.get();
    }
  }
  KeyBuffer(const KeyBuffer&) = delete;
  KeyBuffer& operator=(const KeyBuffer&) = delete;
  unsigned char* data() const { return data_; }

 private:
  unsigned char local_[256] = {};
  std::unique_ptr<unsigned char[]> heap_;
  unsigned char* data_ = local_;
};

class OpenGuard {
 public:
  explicit OpenGuard(FBL_File* file);
  ~OpenGuard();
  OpenGuard(const OpenGuard&) = delete;
  OpenGuard& operator=(const OpenGuard&) = delete;

 private:
  FBL_File* file_;
};

}  // namespace fbl_files
