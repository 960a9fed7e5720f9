// Locale collation of 8-bit texts for the kernel's string comparisons.
//
// Win32 (OS_Collate_win32.cpp): the system's CompareStringA with the given
// locale id and no flags. POSIX (OS_Collate_posix.cpp): a Windows-1252
// collation of the kernel's own that follows the same rules for the common
// cases - letters alphabetically without regard to case or accents first,
// then accents, then case (lower before upper); punctuation and digits
// before letters; hyphen and apostrophe ignored unless everything else is
// equal. The locale id is ignored there. The two builds may order accented
// letters, ligatures and symbols differently; texts of plain ASCII letters
// and digits order the same in both.
#pragma once

#include <cstdint>

namespace os {

// CompareStringA's answer: 1 less, 2 equal, 3 greater; 0 when the call
// fails (an unknown locale id on Win32).
int CollateCompare(uint16_t lcid, const char* a, int lenA, const char* b,
                   int lenB);

}  // namespace os
