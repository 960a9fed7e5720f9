#include "qbx/foundation/FBL_EmbededFile.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "qbx/foundation/FBL_DataFile.h"
#include "qbx/foundation/FBL_Exception.h"

void FBL_EncodeBytes(void*, uint32_t, uint32_t, uint32_t) {}
void FBL_DecodeBytes(void*, uint32_t, uint32_t, uint32_t) {}

namespace {
bool Transforming(FBL_DataFile* c) {
  return c->Host() && c->Host()->DataTransform();
}
[[noreturn]] void ThrowDetached() {
  throw xFBL_Exception(kFBL_ErrBadArgument, "container closed");
}
}  // namespace

FBL_EmbededFile::FBL_EmbededFile(FBL_DataFile* container, uint32_t idNumber,
                                 uint32_t highHalf)
    : id_(FBL_MakeFileId(idNumber, highHalf)), container_(container) {
  if (container_)
    container_->EmbeddedFiles().Add(this);
  else
    detached_ = 1;
}

FBL_EmbededFile::~FBL_EmbededFile() {
  try {
    Flush();
  } catch (...) {
  }
  if (container_) container_->EmbeddedFiles().Remove(this, true);
  DropBlocks();
}

void FBL_EmbededFile::Detach() {
  // Whatever is still dirty could never reach the file: the container
  // wrote back what it could before it closed, and reported a failure.
  DiscardChanges();
  detached_ = 1;
  container_ = nullptr;
  openCount_ = 0;
  position_ = 0;
  length_ = 0;
  entry_ = FilesTableEntry();
  entryIndex_ = -1;
  ForgetChainPosition();
}

FBL_FileId FBL_EmbededFile::GetId() {
  return id_;
}

bool FBL_EmbededFile::IsReadOnly() {
  return !container_ || container_->IsReadOnly();
}

bool FBL_EmbededFile::Exists() {
  if (entryIndex_ >= 0) return true;
  if (!container_) return false;
  int32_t index = 0;
  FilesTableEntry e = container_->FilesTable().FindEntry(id_, &index);
  return e.id != 0 && index > 0;
}

void FBL_EmbededFile::Create() {
  if (Exists()) return;
  if (!container_) ThrowDetached();
  ResetFields();
  ForgetChainPosition();
  container_->CreateEmbedded(this);
}

void FBL_EmbededFile::Open() {
  if (!container_) ThrowDetached();
  if (openCount_ == 0) {
    const uint32_t logical = Length();
    if (entry_.id == 0) {
      int32_t index = 0;
      FilesTableEntry e = container_->FilesTable().FindEntry(id_, &index);
      if (e.id != 0) {
        entry_ = e;
        entryIndex_ = index;
      }
    }
    position_ = 0;
    length_ = std::max(entry_.length, logical);
  }
  if (entry_.id != 0) ++openCount_;
}

void FBL_EmbededFile::Close() {
  if (openCount_ == 0) return;
  if (openCount_ == 1) {
    if (writeThrough_) Flush();
    position_ = 0;
  }
  --openCount_;
}

void FBL_EmbededFile::Delete() {
  if (!Exists() || IsReadOnly()) return;
  Open();
  container_->DeleteEmbedded(entry_, entryIndex_);
  DropBlocks();
  ForgetChainPosition();
  Close();
  // The entry's segments are free now: a later Open must not find them.
  entryIndex_ = -1;
  entry_ = FilesTableEntry();
  ResetFields();
}

uint32_t FBL_EmbededFile::Length() {
  if (openCount_ > 0) return length_;
  if (entryIndex_ < 0) return 0;
  // Bytes written past the stored length are still the file's while its
  // cache blocks hold them (the entry follows when they are written back).
  return firstBlock_ ? std::max(entry_.length, length_) : entry_.length;
}

uint32_t FBL_EmbededFile::RawRead(void* buffer, uint32_t offset,
                                  uint32_t count) {
  // Bytes past the stored length but inside the logical one lie in a gap
  // that no write-back has reached yet; they read as zeros.
  if (!IsOpen()) throw xFBL_Exception(kFBL_ErrBadArgument);
  uint32_t stored = entry_.length;
  uint32_t fromFile = offset < stored ? std::min(count, stored - offset) : 0;
  uint32_t bytes =
      fromFile ? container_->ReadEmbedded(this, buffer, offset, fromFile) : 0;
  if (bytes == fromFile && count > fromFile && offset + count <= length_) {
    std::memset(static_cast<uint8_t*>(buffer) + fromFile, 0, count - fromFile);
    bytes = count;
  }
  if (Transforming(container_))
    FBL_DecodeBytes(buffer, bytes, offset, FBL_FileIdHigh(id_));
  return bytes;
}

uint32_t FBL_EmbededFile::RawWrite(const void* buffer, uint32_t offset,
                                   uint32_t count) {
  if (!container_) ThrowDetached();
  const void* data = buffer;
  std::unique_ptr<uint8_t[]> copy;
  if (Transforming(container_)) {
    copy.reset(new uint8_t[count]);
    std::memcpy(copy.get(), buffer, count);
    FBL_EncodeBytes(copy.get(), count, offset, FBL_FileIdHigh(id_));
    data = copy.get();
  }
  if (offset > length_) SetLength(offset + count);
  uint32_t bytes = container_->WriteEmbedded(this, data, offset, count);
  container_->FilesTable().Flush();
  return bytes;
}

void FBL_EmbededFile::SetLength(uint32_t n) {
  SetLengthZeroing(n, true);
}

void FBL_EmbededFile::ShortenKeepingBytes(uint32_t n) {
  SetLengthZeroing(n, false);
}

void FBL_EmbededFile::SetLengthZeroing(uint32_t n, bool zero) {
  if (!container_) ThrowDetached();
  // The cached bytes past the new end go first: cutting the chain reads the
  // segment map through the cache, and an eviction on the way would write
  // such a block back to segments the file no longer has.
  if (n < length_) TrimBlocks(n);
  container_->SetEmbeddedLength(this, n, zero);
  length_ = n;
}

void FBL_EmbededFile::TrimBlocks(uint32_t n) {
  if (gFBL_Cache) gFBL_Cache->TrimFile(this, n, true);
}

bool FBL_EmbededFile::ChangeId(FBL_FileId newId) {
  if (newId == 0 || !Exists()) return false;
  FBL_FileId oldId = id_;
  try {
    int32_t index = 0;
    if (container_->FilesTable().FindEntry(newId, &index).id != 0) return false;
    Open();
    id_ = newId;
    entry_.id = newId;
    container_->WriteEntry(entry_, entryIndex_);
    container_->FilesTable().Flush();
    Close();
    return true;
  } catch (...) {
    id_ = oldId;
    entry_.id = oldId;
    try {
      Close();
    } catch (...) {
    }
    return false;
  }
}

void FBL_EmbededFile::MoveToTempFile() {
  if (!container_ || !container_->IsReadOnly() || !container_->Host()) return;
  FBL_DataFile* temp = container_->Host()->TemporaryContainer();
  if (!temp || temp == container_) return;
  container_->EmbeddedFiles().Remove(this, true);
  container_ = temp;
  container_->EmbeddedFiles().Add(this);
}
