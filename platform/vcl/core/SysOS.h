// The component library core's one operating-system module: everything
// here has a Win32 implementation (SysOS_win32.cpp) and a POSIX one
// (SysOS_posix.cpp); nothing else in the core asks the system directly.
#pragma once

#include <vector>

#include "platform/vcl/core/SysTypes.h"

struct TFormatSettings;

// The process's command line split into parameters as the library's
// ParamStr splits it: element 0 is the program's full path, then the
// parameters (blanks separate them, double quotes group and are removed).
std::vector<String> OsCommandLine();
// Milliseconds since an arbitrary start, wrapping at 2^32.
Cardinal OsTickCount();
// Fills Settings from the user's locale where the system has one (Win32:
// the user default locale); returns false and leaves Settings alone where
// it has none (the POSIX build keeps the fixed defaults).
bool OsLocaleFormatSettings(TFormatSettings& Settings);
