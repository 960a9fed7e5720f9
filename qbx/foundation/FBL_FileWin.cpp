/*
 * Backs the kernel file with an operating-system file found by its path. Page transfers come from
 * the cache through RawRead and RawWrite, which name their offset and so do not rely on the
 * handle's position. Opens are counted, and only the last Close releases the handle. A failed
 * write is thrown at once and also remembered in pendingFailure_, because the call that hit it may
 * have been making room for another file; the next Flush or last Close of this file reports it
 * again.
 */
#include "qbx/foundation/FBL_FileWin.h"

#include "qbx/foundation/FBL_Exception.h"

FBL_FileWin::FBL_FileWin(const char* path) : path_(path) {}

FBL_FileWin::~FBL_FileWin() {
  // An exception must not leave a destructor, so a failed flush is swallowed and its unwritten
  // pages are dropped below.
  try {
    Flush();
  } catch (...) {
  }
  // A handle still open would keep the path locked for the whole process.
  CloseHandleQuietly();
  DropBlocks();
}

void FBL_FileWin::CloseHandleQuietly() {
  if (handle_ != os::kNoFile) {
    os::FileClose(handle_);
    handle_ = os::kNoFile;
  }
  openCount_ = 0;
  pendingFailure_ = 0;
}

void FBL_FileWin::ThrowSystem(uint32_t err) {
  throw xFBL_Exception(err, path_.c_str());
}

void FBL_FileWin::ThrowWriteFailure(uint32_t err) {
  // The first failure is kept, as later ones may only follow from it.
  if (pendingFailure_ == 0) pendingFailure_ = err;
  ThrowSystem(err);
}

void FBL_FileWin::ReportPendingFailure() {
  if (const uint32_t err = pendingFailure_) {
    // Cleared before the throw, so that one failure is reported once.
    pendingFailure_ = 0;
    ThrowSystem(err);
  }
}

void FBL_FileWin::Create() {
  // This also turns write-through off, so the Close below has nothing to flush.
  ResetFields();
  if (Exists()) Delete();
  os::FileHandle h;
  if (uint32_t err = os::FileCreate(path_.c_str(), &h)) ThrowSystem(err);
  handle_ = h;
  readOnly_ = 0;
  // A count of 1 makes Close take its last-close path and release the handle; the new file is left
  // closed.
  openCount_ = 1;
  length_ = 0;
  Close();
}

bool FBL_FileWin::Exists() {
  return os::FileExists(path_.c_str());
}

bool FBL_FileWin::IsReadOnly() {
  return readOnly_ != 0;
}

FBL_String FBL_FileWin::Name() {
  return path_;
}

void FBL_FileWin::Open() {
  if (openCount_ > 0) {
    ++openCount_;
    return;
  }
  readOnly_ = 0;
  os::FileHandle h;
  uint32_t err = os::FileOpen(path_.c_str(), false, &h);
  // Only a refusal of access leads to a second try for reading alone; other errors are thrown.
  if (err == os::kErrAccessDenied) {
    if (uint32_t e2 = os::FileOpen(path_.c_str(), true, &h)) ThrowSystem(e2);
    readOnly_ = 1;
  } else if (err) {
    ThrowSystem(err);
  }
  handle_ = h;
  pendingFailure_ = 0;
  uint64_t end = 0;
  try {
    if (!readOnly_) {
      // Probe: rewrite the first byte unchanged; media that refuse writes
      // make the file read only. An empty file is left empty. A handle just
      // opened stands at offset 0.
      uint8_t first;
      uint32_t got = 0;
      if ((err = os::FileRead(h, &first, 1, &got)) != 0) ThrowSystem(err);
      if (got == 1) {
        uint32_t put = 0;
        // The one-byte read moved the handle to offset 1, so it goes back to rewrite the same
        // byte.
        if ((err = os::FileSeek(h, 0, 0, nullptr)) != 0) ThrowSystem(err);
        err = os::FileWrite(h, &first, 1, &put);
        if (err == os::kErrAccessDenied || err == os::kErrWriteProtect)
          readOnly_ = 1;
        else if (err)
          ThrowSystem(err);
      }
    }
    if ((err = os::FileSeek(h, 0, 2, &end)) != 0) ThrowSystem(err);
    if ((err = os::FileSeek(h, 0, 0, nullptr)) != 0) ThrowSystem(err);
  } catch (...) {
    // The open count is still 0 here, so a failed open leaves the object closed and ready for
    // another try.
    os::FileClose(h);
    handle_ = os::kNoFile;
    throw;
  }
  length_ = static_cast<uint32_t>(end);
  position_ = 0;
  openCount_ = 1;
}

void FBL_FileWin::Close() {
  if (openCount_ == 0) return;
  if (openCount_ == 1) {
    // Without write-through, Close does not write cached changes.
    if (writeThrough_) Flush();
    if (handle_ != os::kNoFile) {
      if (uint32_t err = os::FileClose(handle_)) ThrowSystem(err);
      handle_ = os::kNoFile;
    }
    openCount_ = 0;
    // Reported last, when the file already counts as closed, so the caller need not close it
    // again.
    ReportPendingFailure();
    return;
  }
  --openCount_;
}

uint32_t FBL_FileWin::Seek(uint32_t offset, int origin) {
  uint64_t pos = 0;
  if (uint32_t err = os::FileSeek(
          handle_, origin == 0 ? int64_t(offset) : int64_t(int32_t(offset)),
          origin, &pos))
    ThrowSystem(err);
  return static_cast<uint32_t>(pos);
}

// Seek and transfer in one positional call where the system has one.
uint32_t FBL_FileWin::RawRead(void* buffer, uint32_t offset, uint32_t count) {
  uint32_t got = 0;
  if (uint32_t err = os::FileReadAt(handle_, offset, buffer, count, &got))
    ThrowSystem(err);
  return got;
}

uint32_t FBL_FileWin::RawWrite(const void* buffer, uint32_t offset,
                               uint32_t count) {
  // The sum is taken in 64 bits, as 0xFFFFFFF0 + 0x10 would wrap to 0 in 32 and pass as a short
  // file.
  if (uint64_t(offset) + count > 0xFFFFFFFFull)
    ThrowSystem(os::kErrInvalidParameter);
  if (length_ < offset + count) SetLength(offset + count);
  uint32_t put = 0;
  if (uint32_t err = os::FileWriteAt(handle_, offset, buffer, count, &put))
    ThrowWriteFailure(err);
  return put;
}

void FBL_FileWin::SetLength(uint32_t n) {
  Seek(n, 0);
  if (uint32_t err = os::FileSetEnd(handle_, n)) ThrowWriteFailure(err);
  uint32_t old = length_;
  // Changed only once the system has accepted the new end; the cache is then trimmed if the file
  // shrank.
  length_ = n;
  if (n < old && gFBL_Cache) gFBL_Cache->TrimFile(this, n, false);
}

uint32_t FBL_FileWin::Length() {
  if (openCount_ > 0) return length_;
  return static_cast<uint32_t>(os::FileSizeOfPath(path_.c_str()));
}

void FBL_FileWin::Flush() {
  try {
    // Cached pages go to the system first, so that the system's own flush covers them.
    FBL_File::Flush();
    if (handle_ != os::kNoFile)
      if (uint32_t err = os::FileFlush(handle_)) ThrowSystem(err);
  } catch (...) {
    // This report covers whatever failed before.
    pendingFailure_ = 0;
    throw;
  }
  ReportPendingFailure();
}

void FBL_FileWin::Delete() {
  if (uint32_t err = os::FileDelete(path_.c_str())) ThrowSystem(err);
  // Reached only after the deletion worked; a failed one keeps the cached blocks.
  DropBlocks();
}

void FBL_FileWin::Rename(const char* newPath) {
  if (uint32_t err = os::FileRename(path_.c_str(), newPath)) ThrowSystem(err);
  path_ = newPath;
}
