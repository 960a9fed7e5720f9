/*
 * Answers the core's system queries on POSIX: arguments and program path come from /proc, ticks
 * from the monotonic clock, and the locale query declines, so callers keep their settings.
 */
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "platform/vcl/core/SysOS.h"
#include "platform/vcl/core/SysUtils.h"

std::vector<String> OsCommandLine() {
  std::vector<String> args;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  String all((std::istreambuf_iterator<char>(in)),
             std::istreambuf_iterator<char>());
  size_t start = 0;
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] == '\0') {
      args.push_back(all.substr(start, i - start));
      start = i + 1;
    }
  char path[4096];
  // readlink writes no terminating NUL, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n > 0) {
    if (args.empty()) args.emplace_back();
    args[0] = String(path, static_cast<size_t>(n));
  }
  // Element 0 must exist even if /proc cannot be read; otherwise ParamCount would return -1.
  if (args.empty()) args.emplace_back();
  return args;
}

Cardinal OsTickCount() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<Cardinal>(
      static_cast<unsigned long long>(ts.tv_sec) * 1000u +
      static_cast<unsigned long long>(ts.tv_nsec) / 1000000u);
}

bool OsLocaleFormatSettings(TFormatSettings& /*Settings*/) {
  return false;
}
