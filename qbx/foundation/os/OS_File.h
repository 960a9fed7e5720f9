// Operating-system files for the kernel's storage layer.
//
// One narrow interface with a Win32 implementation (OS_File_win32.cpp) and a
// POSIX one (OS_File_posix.cpp). Every call returns 0 on success or a Windows
// system error number; the POSIX side maps errno onto the few numbers the
// kernel carries and tells apart:
//   2 file not found, 3 path not found, 5 access denied, 6 invalid handle,
//   19 write protected, 32 sharing violation, 87 invalid parameter,
//   112 disk full, 31 anything else.
// Files are opened exclusively: a second open of the same path, also from the
// same process, fails with 32 (Win32: share mode 0; POSIX: an exclusive
// non-blocking flock on the new descriptor).
#pragma once

#include <cstdint>
#include <string>

namespace os {

using FileHandle = intptr_t;
inline constexpr FileHandle kNoFile = -1;

enum : uint32_t {
  kErrFileNotFound = 2,
  kErrPathNotFound = 3,
  kErrAccessDenied = 5,
  kErrInvalidHandle = 6,
  kErrWriteProtect = 19,
  kErrGeneral = 31,
  kErrSharingViolation = 32,
  kErrInvalidParameter = 87,
  kErrDiskFull = 112,
};

// Creates (or replaces) the file for reading and writing, exclusively.
uint32_t FileCreate(const char* path, FileHandle* out);
// Opens an existing file exclusively, for reading and writing or read only.
uint32_t FileOpen(const char* path, bool readOnly, FileHandle* out);
uint32_t FileClose(FileHandle h);
// origin: 0 begin, 1 current, 2 end.
uint32_t FileSeek(FileHandle h, int64_t offset, int origin, uint64_t* newPos);
uint32_t FileRead(FileHandle h, void* buf, uint32_t count, uint32_t* got);
uint32_t FileWrite(FileHandle h, const void* buf, uint32_t count,
                   uint32_t* put);
// Positional reads and writes (the file pointer is left unspecified).
uint32_t FileReadAt(FileHandle h, uint64_t offset, void* buf, uint32_t count,
                    uint32_t* got);
uint32_t FileWriteAt(FileHandle h, uint64_t offset, const void* buf,
                     uint32_t count, uint32_t* put);
// Ends the file at the current file pointer, which the caller has just put
// at `at` (a system that ends a file at an offset is not asked for its
// pointer again).
uint32_t FileSetEnd(FileHandle h, uint64_t at);
uint32_t FileFlush(FileHandle h);
// A file that is open (here or in another process) is not deleted: 32.
uint32_t FileDelete(const char* path);
uint32_t FileRename(const char* from, const char* to);
// Existence through a directory search (no open).
bool FileExists(const char* path);
// Whether the system's file names have case: false on Windows, where
// "X.QDB" and "x.qdb" name one file; true on POSIX.
bool FileNamesHaveCase();
// Size reported by the file system for a path; 0 when it does not exist.
uint64_t FileSizeOfPath(const char* path);
// A new unique file name in the system's temporary folder, starting with
// prefix; the file is created empty (as the platform's temp-name call does).
uint32_t TempFileName(const char* prefix, std::string* out);

// Test hook: while set, every read-write open and create fails with 5
// (access denied) and every write fails with 5, as on media the process may
// not write. Tests run as root in CI, where permissions never refuse.
void SetWriteRefusedForTest(bool refused);
bool WriteRefusedForTest();

// Test hook: counts the write-type calls (FileWrite, FileWriteAt, FileSetEnd,
// FileFlush: every write, extend, truncate and sync) from 1 and makes call n
// fail without doing anything: once with an I/O error (31), or, fromThenOn,
// that call and every later one with disk full (112). n = 0 switches the
// fault off and restarts the count.
void SetWriteFaultForTest(uint64_t n, bool fromThenOn);
// Test hook: the process ends at once, as a kill ends it, just before its
// n-th write-type call since this was set (counted as above; n = 0: never).
// Whatever it had not written is lost: the files are left as a crash at
// that moment leaves them.
void SetKillAtWriteForTest(uint64_t n);
// Write-type calls since the last SetWriteFaultForTest, and whether the
// fault has struck.
uint64_t WriteCallsForTest();
bool WriteFaultStruckForTest();
// For the platforms' files: counts one write-type call and answers the
// injected failure's error, or 0.
uint32_t InjectedWriteFault();

}  // namespace os
