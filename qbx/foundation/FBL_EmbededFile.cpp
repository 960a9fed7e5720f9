#include "qbx/foundation/FBL_EmbededFile.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "qbx/foundation/FBL_DataFile.h"
#include "qbx/foundation/FBL_Exception.h"

void FBL_EncodeBytes(void*, uint32_t, uint32_t, uint32_t) {}
void FBL_DecodeBytes(void*, uint32_t, uint32_t, uint32_t) {}

namespace {
bool Transforming(FBL_DataFile* c) { return c->Host() && c->Host()->DataTransform(); }
}  // namespace

FBL_EmbededFile::FBL_EmbededFile(FBL_DataFile* container, uint32_t idNumber,
                                 uint32_t highHalf)
    : mId(FBL_MakeFileId(idNumber, highHalf)), mContainer(container) {
  mContainer->EmbeddedFiles().Add(this);
}

FBL_EmbededFile::~FBL_EmbededFile() {
  try {
    Flush();
  } catch (...) {
  }
  mContainer->EmbeddedFiles().Remove(this, true);
  DropBlocks();
}

FBL_FileId FBL_EmbededFile::GetId() { return mId; }

bool FBL_EmbededFile::IsReadOnly() { return mContainer->IsReadOnly(); }

bool FBL_EmbededFile::Exists() {
  if (mEntryIndex >= 0) return true;
  int32_t index = 0;
  FilesTableEntry e = mContainer->FilesTable().FindEntry(mId, &index);
  return e.id != 0 && index > 0;
}

void FBL_EmbededFile::Create() {
  if (Exists()) return;
  ResetFields();
  ForgetChainPosition();
  mContainer->CreateEmbedded(this);
}

void FBL_EmbededFile::Open() {
  if (mOpenCount == 0) {
    if (mEntry.id == 0) {
      int32_t index = 0;
      FilesTableEntry e = mContainer->FilesTable().FindEntry(mId, &index);
      if (e.id != 0) {
        mEntry = e;
        mEntryIndex = index;
      }
    }
    mPosition = 0;
    mLength = mEntry.length;
  }
  if (mEntry.id != 0) ++mOpenCount;
}

void FBL_EmbededFile::Close() {
  if (mOpenCount == 0) return;
  if (mOpenCount == 1) {
    if (mWriteThrough) Flush();
    mPosition = 0;
  }
  --mOpenCount;
}

void FBL_EmbededFile::Delete() {
  if (!Exists() || mContainer->IsReadOnly()) return;
  Open();
  mContainer->DeleteEmbedded(mEntry, mEntryIndex);
  DropBlocks();
  ForgetChainPosition();
  Close();
  // The entry's segments are free now: a later Open must not find them.
  mEntryIndex = -1;
  mEntry = FilesTableEntry();
  ResetFields();
}

uint32_t FBL_EmbededFile::Length() {
  if (mOpenCount > 0) return mLength;
  if (mEntryIndex >= 0) return mEntry.length;
  return 0;
}

uint32_t FBL_EmbededFile::RawRead(void* buffer, uint32_t offset, uint32_t count) {
  // Bytes past the stored length but inside the logical one lie in a gap
  // that no write-back has reached yet; they read as zeros.
  if (!IsOpen()) throw xFBL_Exception(kFBL_ErrBadArgument);
  uint32_t stored = mEntry.length;
  uint32_t fromFile = offset < stored ? std::min(count, stored - offset) : 0;
  uint32_t bytes = fromFile ? mContainer->ReadEmbedded(this, buffer, offset, fromFile) : 0;
  if (bytes == fromFile && count > fromFile && offset + count <= mLength) {
    std::memset(static_cast<uint8_t*>(buffer) + fromFile, 0, count - fromFile);
    bytes = count;
  }
  if (Transforming(mContainer))
    FBL_DecodeBytes(buffer, bytes, offset, FBL_FileIdHigh(mId));
  return bytes;
}

uint32_t FBL_EmbededFile::RawWrite(const void* buffer, uint32_t offset, uint32_t count) {
  const void* data = buffer;
  std::unique_ptr<uint8_t[]> copy;
  if (Transforming(mContainer)) {
    copy.reset(new uint8_t[count]);
    std::memcpy(copy.get(), buffer, count);
    FBL_EncodeBytes(copy.get(), count, offset, FBL_FileIdHigh(mId));
    data = copy.get();
  }
  if (offset > mLength) SetLength(offset + count);
  uint32_t bytes = mContainer->WriteEmbedded(this, data, offset, count);
  mContainer->FilesTable().Flush();
  return bytes;
}

void FBL_EmbededFile::SetLength(uint32_t n) {
  uint32_t old = mLength;
  mContainer->SetEmbeddedLength(this, n, true);
  mLength = n;
  if (n < old) TrimBlocks(n);
}

void FBL_EmbededFile::TrimBlocks(uint32_t n) {
  if (gFBL_Cache) gFBL_Cache->TrimFile(this, n, true);
}

bool FBL_EmbededFile::ChangeId(FBL_FileId newId) {
  if (newId == 0 || !Exists()) return false;
  FBL_FileId oldId = mId;
  try {
    int32_t index = 0;
    if (mContainer->FilesTable().FindEntry(newId, &index).id != 0) return false;
    Open();
    mId = newId;
    mEntry.id = newId;
    mContainer->WriteEntry(mEntry, mEntryIndex);
    mContainer->FilesTable().Flush();
    Close();
    return true;
  } catch (...) {
    mId = oldId;
    mEntry.id = oldId;
    try {
      Close();
    } catch (...) {
    }
    return false;
  }
}

void FBL_EmbededFile::MoveToTempFile() {
  if (!mContainer->IsReadOnly() || !mContainer->Host()) return;
  FBL_DataFile* temp = mContainer->Host()->TemporaryContainer();
  if (!temp || temp == mContainer) return;
  mContainer->EmbeddedFiles().Remove(this, true);
  mContainer = temp;
  mContainer->EmbeddedFiles().Add(this);
}
