#include "qbx/foundation/FBL_Exception.h"

#include <cstring>

namespace {
// The calling thread's message buffer: 255 characters and a NUL that is
// never written.
thread_local char tMessage[256];
}  // namespace

xFBL_BaseException::xFBL_BaseException(uint32_t code, const char* text)
    : code_(code), message_(tMessage) {
  if (text) std::strncpy(tMessage, text, sizeof tMessage - 1);
}
