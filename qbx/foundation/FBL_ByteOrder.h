// Byte order of the numbers in the kernel's files.
//
// A container keeps its numbers in the byte order of the machine that made
// it (its header says which); on a machine of the other order every number
// is swapped as it is loaded and again as it is stored. Bitmap files have
// a fixed order of their own, little-endian.
//
// Loads and stores go through memcpy or byte by byte: any address will do,
// aligned or not, and no pointer is read as another type.
#pragma once

#include <cstdint>
#include <cstring>

namespace fbl_bytes {

inline uint16_t Swap16(uint16_t v) {
  return static_cast<uint16_t>((v >> 8) | (v << 8));
}
inline uint32_t Swap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// In this machine's order.
inline uint16_t Get16(const void* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline uint32_t Get32(const void* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void Put16(void* p, uint16_t v) {
  std::memcpy(p, &v, 2);
}
inline void Put32(void* p, uint32_t v) {
  std::memcpy(p, &v, 4);
}

// In this machine's order, swapped when swap is set (a container of the
// other order).
inline uint16_t Get16(const void* p, bool swap) {
  return swap ? Swap16(Get16(p)) : Get16(p);
}
inline uint32_t Get32(const void* p, bool swap) {
  return swap ? Swap32(Get32(p)) : Get32(p);
}
inline void Put16(void* p, uint16_t v, bool swap) {
  Put16(p, swap ? Swap16(v) : v);
}
inline void Put32(void* p, uint32_t v, bool swap) {
  Put32(p, swap ? Swap32(v) : v);
}

// Least significant byte first, whatever the machine.
inline uint16_t GetLE16(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}
inline uint32_t GetLE32(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
         uint32_t(b[3]) << 24;
}
inline void PutLE32(void* p, uint32_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace fbl_bytes
