#include "qbx/foundation/os/OS_Collate.h"

#include <windows.h>

namespace os {

int CollateCompare(uint16_t lcid, const char* a, int lenA, const char* b,
                   int lenB) {
  // A null text with a zero length is an empty text; CompareStringA refuses
  // null pointers outright.
  if (!a) {
    a = "";
    lenA = 0;
  }
  if (!b) {
    b = "";
    lenB = 0;
  }
  return CompareStringA(static_cast<LCID>(lcid), 0, a, lenA, b, lenB);
}

}  // namespace os
