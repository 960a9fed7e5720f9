#include "qbx/foundation/FBL_FileWin.h"

#include "qbx/foundation/FBL_Exception.h"

FBL_FileWin::FBL_FileWin(const char* path) : mPath(path) {}

FBL_FileWin::~FBL_FileWin() {
  try {
    Flush();
  } catch (...) {
  }
  // A handle still open would keep the path locked for the whole process.
  CloseHandleQuietly();
  DropBlocks();
}

void FBL_FileWin::CloseHandleQuietly() {
  if (mHandle != os::kNoFile) {
    os::FileClose(mHandle);
    mHandle = os::kNoFile;
  }
  mOpenCount = 0;
}

void FBL_FileWin::ThrowSystem(uint32_t err) {
  throw xFBL_Exception(err, mPath.c_str());
}

void FBL_FileWin::Create() {
  ResetFields();
  if (Exists()) Delete();
  os::FileHandle h;
  if (uint32_t err = os::FileCreate(mPath.c_str(), &h)) ThrowSystem(err);
  mHandle = h;
  mReadOnly = 0;
  mOpenCount = 1;
  mLength = 0;
  Close();
}

bool FBL_FileWin::Exists() { return os::FileExists(mPath.c_str()); }

bool FBL_FileWin::IsReadOnly() { return mReadOnly != 0; }

FBL_String FBL_FileWin::Name() { return mPath; }

void FBL_FileWin::Open() {
  if (mOpenCount > 0) {
    ++mOpenCount;
    return;
  }
  mReadOnly = 0;
  os::FileHandle h;
  uint32_t err = os::FileOpen(mPath.c_str(), false, &h);
  if (err == os::kErrAccessDenied) {
    if (uint32_t e2 = os::FileOpen(mPath.c_str(), true, &h)) ThrowSystem(e2);
    mReadOnly = 1;
  } else if (err) {
    ThrowSystem(err);
  }
  mHandle = h;
  uint64_t end = 0;
  try {
    if (!mReadOnly) {
      // Probe: rewrite the first byte unchanged; media that refuse writes
      // make the file read only. An empty file is left empty.
      uint8_t first;
      uint32_t got = 0;
      if ((err = os::FileSeek(h, 0, 0, nullptr)) != 0) ThrowSystem(err);
      if ((err = os::FileRead(h, &first, 1, &got)) != 0) ThrowSystem(err);
      if (got == 1) {
        uint32_t put = 0;
        if ((err = os::FileSeek(h, 0, 0, nullptr)) != 0) ThrowSystem(err);
        err = os::FileWrite(h, &first, 1, &put);
        if (err == os::kErrAccessDenied || err == os::kErrWriteProtect)
          mReadOnly = 1;
        else if (err)
          ThrowSystem(err);
      }
    }
    if ((err = os::FileSeek(h, 0, 2, &end)) != 0) ThrowSystem(err);
    if ((err = os::FileSeek(h, 0, 0, nullptr)) != 0) ThrowSystem(err);
  } catch (...) {
    os::FileClose(h);
    mHandle = os::kNoFile;
    throw;
  }
  mLength = static_cast<uint32_t>(end);
  mPosition = 0;
  mOpenCount = 1;
}

void FBL_FileWin::Close() {
  if (mOpenCount == 0) return;
  if (mOpenCount == 1) {
    if (mWriteThrough) Flush();
    if (mHandle != os::kNoFile) {
      if (uint32_t err = os::FileClose(mHandle)) ThrowSystem(err);
      mHandle = os::kNoFile;
    }
  }
  --mOpenCount;
}

uint32_t FBL_FileWin::Seek(uint32_t offset, int origin) {
  uint64_t pos = 0;
  if (uint32_t err = os::FileSeek(mHandle, origin == 0 ? int64_t(offset) : int64_t(int32_t(offset)),
                                  origin, &pos))
    ThrowSystem(err);
  return static_cast<uint32_t>(pos);
}

// Seek and transfer in one positional call where the system has one.
uint32_t FBL_FileWin::RawRead(void* buffer, uint32_t offset, uint32_t count) {
  uint32_t got = 0;
  if (uint32_t err = os::FileReadAt(mHandle, offset, buffer, count, &got)) ThrowSystem(err);
  return got;
}

uint32_t FBL_FileWin::RawWrite(const void* buffer, uint32_t offset, uint32_t count) {
  if (mLength < offset + count) SetLength(offset + count);
  uint32_t put = 0;
  if (uint32_t err = os::FileWriteAt(mHandle, offset, buffer, count, &put)) ThrowSystem(err);
  return put;
}

void FBL_FileWin::SetLength(uint32_t n) {
  Seek(n, 0);
  if (uint32_t err = os::FileSetEnd(mHandle)) ThrowSystem(err);
  uint32_t old = mLength;
  mLength = n;
  if (n < old && gFBL_Cache) gFBL_Cache->TrimFile(this, n, false);
}

uint32_t FBL_FileWin::Length() {
  if (mOpenCount > 0) return mLength;
  return static_cast<uint32_t>(os::FileSizeOfPath(mPath.c_str()));
}

void FBL_FileWin::Flush() {
  FBL_File::Flush();
  if (mHandle != os::kNoFile) {
    if (uint32_t err = os::FileFlush(mHandle)) ThrowSystem(err);
  }
}

void FBL_FileWin::Delete() {
  if (uint32_t err = os::FileDelete(mPath.c_str())) ThrowSystem(err);
  DropBlocks();
}

void FBL_FileWin::Rename(const char* newPath) {
  if (uint32_t err = os::FileRename(mPath.c_str(), newPath)) ThrowSystem(err);
  mPath = newPath;
}
