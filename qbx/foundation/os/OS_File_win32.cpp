// Win32 files: CreateFileA with share mode 0, so every open is exclusive.
#include "qbx/foundation/os/OS_File.h"

#include <windows.h>

namespace os {
namespace {

// FileHandle is an integer as wide as a pointer, so the value survives the cast both ways.
// INVALID_HANDLE_VALUE corresponds to kNoFile, -1.
HANDLE H(FileHandle h) {
  return reinterpret_cast<HANDLE>(h);
}

// The third CreateFileA argument is the share mode; 0 makes a second open fail with 32 until this
// handle is closed. *out stays kNoFile on failure.
uint32_t Open(const char* path, DWORD access, DWORD disposition,
              FileHandle* out) {
  *out = kNoFile;
  HANDLE h = ::CreateFileA(path, access, 0, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return ::GetLastError();
  *out = reinterpret_cast<FileHandle>(h);
  return 0;
}

}  // namespace

uint32_t FileCreate(const char* path, FileHandle* out) {
  if (WriteRefusedForTest()) {
    *out = kNoFile;
    return kErrAccessDenied;
  }
  // CREATE_ALWAYS empties an existing file, but one that is held open fails with the sharing
  // violation and keeps its contents.
  return Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, out);
}

uint32_t FileOpen(const char* path, bool readOnly, FileHandle* out) {
  if (!readOnly && WriteRefusedForTest()) {
    *out = kNoFile;
    // A missing file keeps its own error number even while writes are refused.
    if (::GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
      return ::GetLastError();
    return kErrAccessDenied;
  }
  return Open(path, readOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE,
              OPEN_EXISTING, out);
}

uint32_t FileClose(FileHandle h) {
  if (h == kNoFile) return kErrInvalidHandle;
  return ::CloseHandle(H(h)) ? 0 : ::GetLastError();
}

uint32_t FileSeek(FileHandle h, int64_t offset, int origin, uint64_t* newPos) {
  LARGE_INTEGER d, r;
  d.QuadPart = offset;
  DWORD how = origin == 0 ? FILE_BEGIN : origin == 1 ? FILE_CURRENT : FILE_END;
  if (!::SetFilePointerEx(H(h), d, &r, how)) return ::GetLastError();
  if (newPos) *newPos = static_cast<uint64_t>(r.QuadPart);
  return 0;
}

uint32_t FileRead(FileHandle h, void* buf, uint32_t count, uint32_t* got) {
  DWORD n = 0;
  // At the end of the file ReadFile succeeds with fewer bytes, or none, so callers must compare
  // *got with count.
  BOOL ok = ::ReadFile(H(h), buf, count, &n, nullptr);
  *got = n;
  return ok ? 0 : ::GetLastError();
}

uint32_t FileWrite(FileHandle h, const void* buf, uint32_t count,
                   uint32_t* put) {
  *put = 0;
  if (WriteRefusedForTest()) return kErrAccessDenied;
  if (uint32_t err = InjectedWriteFault()) return err;
  DWORD n = 0;
  BOOL ok = ::WriteFile(H(h), buf, count, &n, nullptr);
  *put = n;
  return ok ? 0 : ::GetLastError();
}

uint32_t FileReadAt(FileHandle h, uint64_t offset, void* buf, uint32_t count,
                    uint32_t* got) {
  *got = 0;
  // Seek and read are two steps on the handle's one file pointer, so another thread must not use
  // the same handle in between. A failed seek leaves *got at 0.
  if (uint32_t err = FileSeek(h, static_cast<int64_t>(offset), 0, nullptr))
    return err;
  return FileRead(h, buf, count, got);
}

uint32_t FileWriteAt(FileHandle h, uint64_t offset, const void* buf,
                     uint32_t count, uint32_t* put) {
  *put = 0;
  if (WriteRefusedForTest()) return kErrAccessDenied;
  if (uint32_t err = InjectedWriteFault()) return err;
  if (uint32_t err = FileSeek(h, static_cast<int64_t>(offset), 0, nullptr))
    return err;
  return FileWrite(h, buf, count, put);
}

uint32_t FileSetEnd(FileHandle h, uint64_t /*at: the pointer is there*/) {
  if (WriteRefusedForTest()) return kErrAccessDenied;
  if (uint32_t err = InjectedWriteFault()) return err;
  // Cuts or extends at the current file pointer and ignores the second argument, so the caller
  // must have moved the pointer there first.
  return ::SetEndOfFile(H(h)) ? 0 : ::GetLastError();
}

uint32_t FileFlush(FileHandle h) {
  if (uint32_t err = InjectedWriteFault()) return err;
  // FlushFileBuffers needs write access, so a handle opened read only gets access denied.
  return ::FlushFileBuffers(H(h)) ? 0 : ::GetLastError();
}

uint32_t FileDelete(const char* path) {
  // No lock test is needed: the system itself refuses with 32 while a handle with share mode 0 is
  // open.
  return ::DeleteFileA(path) ? 0 : ::GetLastError();
}

uint32_t FileRename(const char* from, const char* to) {
  // MoveFileA fails with 183 if the target exists.
  return ::MoveFileA(from, to) ? 0 : ::GetLastError();
}

bool FileExists(const char* path) {
  WIN32_FIND_DATAA fd;
  // The search reads the directory entry without opening the file, so it also finds a file that is
  // held exclusively.
  HANDLE h = ::FindFirstFileA(path, &fd);
  if (h == INVALID_HANDLE_VALUE) return false;
  ::FindClose(h);
  return true;
}

bool FileNamesHaveCase() {
  return false;
}

uint64_t FileSizeOfPath(const char* path) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!::GetFileAttributesExA(path, GetFileExInfoStandard, &a)) return 0;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // High 1 and low 5 give 4294967301.
  return (static_cast<uint64_t>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
}

uint32_t TempFileName(const char* prefix, std::string* out) {
  char dir[MAX_PATH + 1];
  char name[MAX_PATH + 1];
  if (!::GetTempPathA(sizeof dir, dir)) return ::GetLastError();
  // The 0 asks the system to pick a unique number and create the empty file. Only the first three
  // characters of prefix are used.
  if (!::GetTempFileNameA(dir, prefix, 0, name)) return ::GetLastError();
  *out = name;
  return 0;
}

}  // namespace os
