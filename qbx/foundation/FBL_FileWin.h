// FBL_FileWin: an FBL_File bound to an operating-system file named by a path.
//
// The file is opened exclusively (a second open of the same path fails with
// the system's sharing error, 32) for reading and writing; when that is
// refused with access-denied it is opened read only, and a write probe of
// its first byte marks it read only when the media refuse writes (5, 19).
// Open and Close nest by the open count; only the outermost Open and the last
// Close touch the system.
//
// Errors: every failing system call throws xFBL_Exception whose code is the
// system's error number (see os/OS_File.h), with the path as text. A write,
// resize or sync that failed is also reported once more, by the next Flush
// or the last Close (which still closes the file), whether or not a caller
// above caught the first report: what a failed write left on disk is never
// read as flushed. A write whose end lies past 32 bits throws 87.
// The destructor flushes (swallowing errors), closes a handle still open and
// drops the cache blocks. Not copyable.
#pragma once

#include "qbx/foundation/FBL_File.h"
#include "qbx/foundation/FBL_String.h"
#include "qbx/foundation/os/OS_File.h"

class FBL_FileWin : public FBL_File {
 public:
  explicit FBL_FileWin(const char* path);
  ~FBL_FileWin() override;

  void Delete() override;
  void Open() override;
  void Close() override;
  uint32_t RawRead(void* buffer, uint32_t offset, uint32_t count) override;
  uint32_t RawWrite(const void* buffer, uint32_t offset,
                    uint32_t count) override;
  void SetLength(uint32_t newLength) override;
  uint32_t Length() override;
  void Flush() override;

  // Slots 13 to 18.
  virtual void Create();
  virtual bool Exists();
  virtual bool IsReadOnly();
  virtual FBL_String Name();
  virtual void Rename(const char* newPath);
  virtual uint32_t Seek(uint32_t offset, int origin);

 protected:
  void ThrowSystem(uint32_t err);
  // Throws a failed write-type call's error and keeps it for the next Flush
  // or Close.
  void ThrowWriteFailure(uint32_t err);
  void CloseHandleQuietly();

  FBL_String path_;
  os::FileHandle handle_ = os::kNoFile;
  uint8_t readOnly_ = 0;

 private:
  void ReportPendingFailure();

  uint32_t pendingFailure_ = 0;  // system error of a failed write, or 0
};
