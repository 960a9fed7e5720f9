#include "qbx/foundation/FBL_Exception.h"

#include <cstring>

namespace {
// The process-wide message buffer: 255 characters and a NUL that is never
// written.
char gMessage[256];
}  // namespace

xFBL_BaseException::xFBL_BaseException(uint32_t code, const char* text)
    : code_(code), message_(gMessage) {
  if (text) std::strncpy(gMessage, text, sizeof gMessage - 1);
}
