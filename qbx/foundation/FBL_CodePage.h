// The 8-bit code pages of stored texts: Mac OS Roman, the text of a
// container made on a machine of the other byte order, and Windows-1252,
// the kernel's own. Text fields convert when they read or write such a
// container; text import and export convert files in either code page.
//
// Bytes below 0x80 are the same in both and stay. Above, the two
// conversions are inverse permutations: a text converted one way and back
// is the text it was.
#pragma once

#include <cstdint>

// In-place conversions of length bytes.
void FBL_MacRomanToWindows(void* bytes, uint32_t length);
void FBL_WindowsToMacRoman(void* bytes, uint32_t length);
uint8_t FBL_MacRomanToWindowsByte(uint8_t b);
uint8_t FBL_WindowsToMacRomanByte(uint8_t b);
