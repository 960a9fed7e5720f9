// POSIX files: open(2) plus an exclusive flock(2) stands in for Win32's
// share mode 0. flock locks belong to the open file description, so a second
// open of the same path conflicts even inside one process.
#include "qbx/foundation/os/OS_File.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {
namespace {

// Several errno values share one number, so the exact cause is lost here; values not listed become
// 31.
uint32_t MapErrno(int e) {
  switch (e) {
    case 0:
      return 0;
    case ENOENT:
      return kErrFileNotFound;
    case ENOTDIR:
      return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return kErrAccessDenied;
    case EBADF:
      return kErrInvalidHandle;
    case EROFS:
      return kErrWriteProtect;
    // This is how a non-blocking flock reports a lock held through another descriptor.
    case EWOULDBLOCK:
      return kErrSharingViolation;
    case EINVAL:
      return kErrInvalidParameter;
    case ENOSPC:
    case EFBIG:
      return kErrDiskFull;
    default:
      return kErrGeneral;
  }
}

// A missing parent directory is "path not found" on Windows; ENOENT alone
// does not tell which part is missing.
uint32_t MapOpenErrno(int e, const char* path) {
  if (e != ENOENT) return MapErrno(e);
  std::string dir(path);
  // For "data/x.qdb" the folder "data" is checked: if it exists the file is missing (2), otherwise
  // the path is (3). Without a slash, or with only the leading one, the parent is the current or
  // root directory, so the answer is 2.
  size_t slash = dir.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return kErrFileNotFound;
  dir.resize(slash);
  struct stat st;
  return (::stat(dir.c_str(), &st) == 0) ? kErrFileNotFound : kErrPathNotFound;
}

// Takes charge of fd: on success it becomes *out, on failure it is closed and *out keeps the
// kNoFile set by the caller. errno is saved first because close may overwrite it.
uint32_t LockOrClose(int fd, FileHandle* out) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int e = errno;
    ::close(fd);
    return (e == EWOULDBLOCK) ? kErrSharingViolation : MapErrno(e);
  }
  *out = fd;
  return 0;
}

}  // namespace

uint32_t FileCreate(const char* path, FileHandle* out) {
  *out = kNoFile;
  if (WriteRefusedForTest()) return kErrAccessDenied;
  // No O_TRUNC: a file another holder has locked must not be emptied.
  int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return MapOpenErrno(errno, path);
  uint32_t err = LockOrClose(fd, out);
  if (err) return err;
  // Emptying waits until the lock is held. If it fails, closing the descriptor also releases the
  // lock, and *out is reset so that the caller does not keep a closed handle.
  if (::ftruncate(fd, 0) != 0) {
    int e = errno;
    ::close(fd);
    *out = kNoFile;
    return MapErrno(e);
  }
  return 0;
}

uint32_t FileOpen(const char* path, bool readOnly, FileHandle* out) {
  *out = kNoFile;
  if (!readOnly && WriteRefusedForTest()) {
    // Even while writes are refused, a missing file must report 2 or 3, so access denied is
    // answered only for a path that exists.
    struct stat st;
    if (::stat(path, &st) != 0) return MapOpenErrno(errno, path);
    return kErrAccessDenied;
  }
  int fd = ::open(path, (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) return MapOpenErrno(errno, path);
  return LockOrClose(fd, out);
}

uint32_t FileClose(FileHandle h) {
  if (h == kNoFile) return kErrInvalidHandle;
  return ::close(static_cast<int>(h)) == 0 ? 0 : MapErrno(errno);
}

uint32_t FileSeek(FileHandle h, int64_t offset, int origin, uint64_t* newPos) {
  // Any origin other than 0 or 1 counts from the end.
  int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(static_cast<int>(h), static_cast<off_t>(offset), whence);
  if (r < 0) return MapErrno(errno);
  if (newPos) *newPos = static_cast<uint64_t>(r);
  return 0;
}

uint32_t FileRead(FileHandle h, void* buf, uint32_t count, uint32_t* got) {
  uint32_t total = 0;
  char* p = static_cast<char*>(buf);
  // read may deliver less than asked, so the loop goes on until count is reached or the file ends.
  // Reaching the end is no error: asking for 100 bytes with 60 left returns 0 with *got = 60. A
  // call interrupted by a signal is repeated.
  while (total < count) {
    ssize_t r = ::read(static_cast<int>(h), p + total, count - total);
    if (r < 0) {
      if (errno == EINTR) continue;
      *got = total;
      return MapErrno(errno);
    }
    if (r == 0) break;
    total += static_cast<uint32_t>(r);
  }
  *got = total;
  return 0;
}

uint32_t FileWrite(FileHandle h, const void* buf, uint32_t count,
                   uint32_t* put) {
  *put = 0;
  // The refusal is tested before the fault counter, so a refused write does not count as a call.
  if (WriteRefusedForTest()) return kErrAccessDenied;
  if (uint32_t err = InjectedWriteFault()) return err;
  uint32_t total = 0;
  const char* p = static_cast<const char*>(buf);
  // A partial write continues at p + total. On an error *put tells how many bytes had already been
  // written, so a failed call may still have changed the file.
  while (total < count) {
    ssize_t r = ::write(static_cast<int>(h), p + total, count - total);
    if (r < 0) {
      if (errno == EINTR) continue;
      *put = total;
      return MapErrno(errno);
    }
    total += static_cast<uint32_t>(r);
  }
  *put = total;
  return 0;
}

uint32_t FileReadAt(FileHandle h, uint64_t offset, void* buf, uint32_t count,
                    uint32_t* got) {
  uint32_t total = 0;
  char* p = static_cast<char*>(buf);
  while (total < count) {
    // The offset advances with total: after 40 of 100 bytes at offset 1000, the next pread asks
    // for 60 at 1040. pread leaves the file pointer alone.
    ssize_t r = ::pread(static_cast<int>(h), p + total, count - total,
                        static_cast<off_t>(offset + total));
    if (r < 0) {
      if (errno == EINTR) continue;
      *got = total;
      return MapErrno(errno);
    }
    if (r == 0) break;
    total += static_cast<uint32_t>(r);
  }
  *got = total;
  return 0;
}

uint32_t FileWriteAt(FileHandle h, uint64_t offset, const void* buf,
                     uint32_t count, uint32_t* put) {
  *put = 0;
  if (WriteRefusedForTest()) return kErrAccessDenied;
  if (uint32_t err = InjectedWriteFault()) return err;
  uint32_t total = 0;
  const char* p = static_cast<const char*>(buf);
  while (total < count) {
    // Same stepping as in FileReadAt; a write past the end extends the file.
    ssize_t r = ::pwrite(static_cast<int>(h), p + total, count - total,
                         static_cast<off_t>(offset + total));
    if (r < 0) {
      if (errno == EINTR) continue;
      *put = total;
      return MapErrno(errno);
    }
    total += static_cast<uint32_t>(r);
  }
  *put = total;
  return 0;
}

uint32_t FileSetEnd(FileHandle h, uint64_t at) {
  if (WriteRefusedForTest()) return kErrAccessDenied;
  if (uint32_t err = InjectedWriteFault()) return err;
  // Uses at, not the file pointer. A value beyond the present end lengthens the file with zero
  // bytes.
  return ::ftruncate(static_cast<int>(h), static_cast<off_t>(at)) == 0
             ? 0
             : MapErrno(errno);
}

uint32_t FileFlush(FileHandle h) {
  // A flush counts as a write-type call for the injected fault, but the write-refused hook does
  // not stop it.
  if (uint32_t err = InjectedWriteFault()) return err;
  return ::fsync(static_cast<int>(h)) == 0 ? 0 : MapErrno(errno);
}

uint32_t FileDelete(const char* path) {
  // Win32 refuses to delete a file someone holds open without sharing; an
  // unlink would take it from under its holder, whose later writes would
  // reach no name. The lock is held across the unlink.
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  // If the open failed, there is nothing to lock and unlink below decides the result and its error
  // number.
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) return kErrSharingViolation;
    // Locking failed for a reason other than another holder, so the delete goes ahead without a
    // lock; -1 keeps the closed descriptor from being closed again below.
    fd = -1;
  }
  uint32_t err = ::unlink(path) == 0 ? 0 : MapOpenErrno(errno, path);
  if (fd >= 0) ::close(fd);
  return err;
}

uint32_t FileRename(const char* from, const char* to) {
  // MoveFile refuses to replace an existing target.
  struct stat st;
  // rename would silently replace an existing target, so its presence is checked first.
  if (::stat(to, &st) == 0) return 183;  // already exists
  return ::rename(from, to) == 0 ? 0 : MapOpenErrno(errno, from);
}

bool FileExists(const char* path) {
  struct stat st;
  // stat follows symbolic links, so a link to nothing counts as absent, while a directory counts
  // as existing.
  return ::stat(path, &st) == 0;
}

bool FileNamesHaveCase() {
  return true;
}

uint64_t FileSizeOfPath(const char* path) {
  struct stat st;
  // Any stat failure gives 0, so 0 alone does not tell an empty file from one that cannot be
  // examined.
  if (::stat(path, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

uint32_t TempFileName(const char* prefix, std::string* out) {
  const char* dir = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp, so tmpl is never empty when back() is called.
  std::string tmpl = (dir && *dir) ? dir : "/tmp";
  if (tmpl.back() != '/') tmpl += '/';
  tmpl += prefix;
  tmpl += "XXXXXX";
  // mkstemp overwrites the six X's in place with a unique ending and creates the file, so tmpl
  // holds the final name afterwards. Closing the descriptor leaves the empty file there to keep
  // the name taken.
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return MapErrno(errno);
  ::close(fd);
  *out = tmpl;
  return 0;
}

}  // namespace os
