#include <windows.h>

#include "platform/vcl/core/SysOS.h"

std::vector<String> OsCommandLine() {
  std::vector<String> args;
  char path[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  args.emplace_back(path, n);
  // Skip the program name, then split as the library does: blanks (and
  // control characters) separate, double quotes group and are dropped.
  const char* p = GetCommandLineA();
  bool first = true;
  for (;;) {
    while (*p && static_cast<unsigned char>(*p) <= ' ') ++p;
    if (!*p) break;
    String arg;
    while (*p && static_cast<unsigned char>(*p) > ' ') {
      if (*p == '"') {
        ++p;
        while (*p && *p != '"') arg += *p++;
        if (*p) ++p;
      } else {
        arg += *p++;
      }
    }
    if (!first) args.push_back(arg);
    first = false;
  }
  return args;
}

Cardinal OsTickCount() { return GetTickCount(); }
