// The part of OS_System.h that is the same on every platform.

#include "qbx/foundation/os/OS_System.h"

// Platform part: the system locale's values.
OS_DateLocale OS_ReadSystemDateLocale();

namespace {
bool gHasOverride = false;
OS_DateLocale gOverride{0, '/', ':'};
}  // namespace

void OS_SetDateLocaleOverride(const OS_DateLocale* locale) {
  gHasOverride = locale != nullptr;
  if (locale) gOverride = *locale;
}

OS_DateLocale OS_GetDateLocale() {
  if (gHasOverride) return gOverride;
  return OS_ReadSystemDateLocale();
}
