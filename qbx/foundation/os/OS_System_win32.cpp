#include "qbx/foundation/os/OS_System.h"

#include <windows.h>

uint64_t OS_PhysicalMemorySize() {
  MEMORYSTATUSEX status;
  status.dwLength = sizeof(status);
  if (!GlobalMemoryStatusEx(&status)) return 0;
  return status.ullTotalPhys;
}

// Only the first character of each value counts (a separator of several
// characters is cut to one). The buffer is big enough for the whole value,
// since a call into a too small buffer fails and leaves it undefined.
static char FirstLocaleChar(LCTYPE type, char fallback) {
  char buffer[16] = {0};
  if (GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, type, buffer, sizeof(buffer)) == 0)
    return fallback;
  return buffer[0] != 0 ? buffer[0] : fallback;
}

OS_DateLocale OS_ReadSystemDateLocale() {
  OS_DateLocale locale{0, '/', ':'};
  locale.dateSeparator = FirstLocaleChar(LOCALE_SDATE, '/');
  locale.timeSeparator = FirstLocaleChar(LOCALE_STIME, ':');
  char order = FirstLocaleChar(LOCALE_IDATE, '0');
  if (order >= '0' && order <= '2')
    locale.order = static_cast<uint8_t>(order - '0');
  return locale;
}
