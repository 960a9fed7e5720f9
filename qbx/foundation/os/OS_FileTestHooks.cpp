// The test hooks of OS_File.h, shared by both platforms' files.
#include "qbx/foundation/os/OS_File.h"

namespace os {
namespace {

bool gWriteRefused = false;

struct WriteFault {
  uint64_t at = 0;
  bool fromThenOn = false;
  bool struck = false;
  uint64_t calls = 0;
} gFault;

}  // namespace

uint32_t InjectedWriteFault() {
  // Counts even while no fault is set, so a test can measure a run first and then choose the call
  // to fail.
  ++gFault.calls;
  if (gFault.at == 0) return 0;
  // With at = 3, call 3 fails with 31 and call 4 succeeds; with fromThenOn, calls 3, 4 and later
  // fail with 112.
  if (gFault.calls == gFault.at ||
      (gFault.fromThenOn && gFault.calls > gFault.at)) {
    gFault.struck = true;
    return gFault.fromThenOn ? kErrDiskFull : kErrGeneral;
  }
  return 0;
}

void SetWriteRefusedForTest(bool refused) {
  gWriteRefused = refused;
}
bool WriteRefusedForTest() {
  return gWriteRefused;
}

void SetWriteFaultForTest(uint64_t n, bool fromThenOn) {
  // Clears the count and the struck flag too.
  gFault = WriteFault();
  gFault.at = n;
  gFault.fromThenOn = fromThenOn;
}
uint64_t WriteCallsForTest() {
  return gFault.calls;
}
bool WriteFaultStruckForTest() {
  return gFault.struck;
}

}  // namespace os
