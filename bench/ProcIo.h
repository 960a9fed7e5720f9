// What the benchmarks print beside their times: the process's read and
// write calls and the bytes they moved, from /proc/self/io (Linux only;
// elsewhere, and where it cannot be read, nothing is counted and nothing
// printed), and the size of a database on disk.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#if defined(__linux__)
#include <fcntl.h>
#include <unistd.h>
#endif

struct Io {
  uint64_t calls[2] = {};  // read, write
  uint64_t bytes[2] = {};
};
inline bool gIoSeen = false;
inline Io gIoBias;  // what one reading of the file itself adds

inline Io ReadIo() {
  Io io;
#if defined(__linux__)
  const int fd = ::open("/proc/self/io", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return io;
  char text[512];
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) return io;
  text[got] = 0;
  static const char* const kKeys[4] = {"syscr:", "syscw:", "rchar:", "wchar:"};
  uint64_t* const out[4] = {&io.calls[0], &io.calls[1], &io.bytes[0],
                            &io.bytes[1]};
  for (int k = 0; k < 4; ++k)
    if (const char* at = std::strstr(text, kKeys[k]))
      *out[k] = std::strtoull(at + std::strlen(kKeys[k]), nullptr, 10);
  gIoSeen = true;
#endif
  return io;
}

// later - earlier, less what the reading of the file added.
inline Io IoSince(const Io& earlier) {
  const Io later = ReadIo();
  Io d;
  for (int k = 0; k < 2; ++k) {
    const uint64_t c = later.calls[k] - earlier.calls[k];
    const uint64_t b = later.bytes[k] - earlier.bytes[k];
    d.calls[k] = c > gIoBias.calls[k] ? c - gIoBias.calls[k] : 0;
    d.bytes[k] = b > gIoBias.bytes[k] ? b - gIoBias.bytes[k] : 0;
  }
  return d;
}

inline void MeasureIoBias() {
  const Io a = ReadIo();
  const Io b = ReadIo();
  for (int k = 0; k < 2; ++k) {
    gIoBias.calls[k] = b.calls[k] - a.calls[k];
    gIoBias.bytes[k] = b.bytes[k] - a.bytes[k];
  }
}

// Bytes of the files whose names start with path's name (a database may
// keep more than one file).
inline uintmax_t BytesOf(const std::string& path) {
  const std::filesystem::path p(path);
  const std::string stem = p.filename().string();
  uintmax_t bytes = 0;
  for (const auto& e : std::filesystem::directory_iterator(p.parent_path()))
    if (e.is_regular_file() && e.path().filename().string().rfind(stem, 0) == 0)
      bytes += e.file_size();
  return bytes;
}
