#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qbx/tables/FBL_DIB.h"

// Heap blocks standing in for movable global memory: a 16-byte prefix
// holding the block's size, then the zero-filled bytes.

namespace {

constexpr size_t kPrefix = 16;

class StderrMessages : public FBL_DIBMessages {
 public:
  void Show(const char* text) override {
    std::fprintf(stderr, "DIB: %s\n", text);
  }
};

}  // namespace

FBL_DIBMessages* FBL_DIBDefaultMessages() {
  static StderrMessages messages;
  return &messages;
}

FBL_HDIB DIB_Alloc(uint32_t size) {
  unsigned char* p =
      static_cast<unsigned char*>(std::calloc(1, kPrefix + size));
  if (!p) return nullptr;
  std::memcpy(p, &size, sizeof size);
  return p;
}

void* DIB_Lock(FBL_HDIB dib) {
  return dib ? static_cast<unsigned char*>(dib) + kPrefix : nullptr;
}

void DIB_Unlock(FBL_HDIB) {}

void DIB_Free(FBL_HDIB dib) {
  std::free(dib);
}

uint32_t DIB_Size(FBL_HDIB dib) {
  if (!dib) return 0;
  uint32_t size;
  std::memcpy(&size, dib, sizeof size);
  return size;
}
