#include "qbx/foundation/os/OS_System.h"

#include <unistd.h>

uint64_t OS_PhysicalMemorySize() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

// The kernel never calls setlocale; the C locale writes dates month first
// with '/' and times with ':'.
OS_DateLocale OS_ReadSystemDateLocale() {
  return OS_DateLocale{0, '/', ':'};
}
