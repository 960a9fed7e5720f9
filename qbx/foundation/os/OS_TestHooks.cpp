// The test hooks of OS_File.h and OS_Thread.h, one copy that both
// platforms' back ends consult: a fault sweep then injects the same faults
// in every build.
#include <atomic>
#include <csignal>
#include <cstdlib>

#include "qbx/foundation/os/OS_File.h"
#include "qbx/foundation/os/OS_Thread.h"

namespace os {
namespace {

bool gWriteRefused = false;

// Calls are counted from 1, also while at is 0 and no fault is armed, so a run without faults
// tells a sweep how many writes there are.
struct WriteFault {
  uint64_t at = 0;
  bool fromThenOn = false;
  bool struck = false;
  uint64_t calls = 0;
} gFault;

uint64_t gKillAt = 0;
uint64_t gKillCalls = 0;

[[noreturn]] void Kill() {
#ifdef SIGKILL
  std::raise(SIGKILL);
#endif
  std::_Exit(128 + 9);
}

}  // namespace

uint32_t InjectedWriteFault() {
  if (gKillAt != 0 && ++gKillCalls == gKillAt) Kill();
  ++gFault.calls;
  if (gFault.at == 0) return 0;
  // With at 3, calls 1 and 2 pass and call 3 fails; call 4 fails too with fromThenOn and passes
  // without it.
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
  gFault = WriteFault();
  gFault.at = n;
  gFault.fromThenOn = fromThenOn;
}
void SetKillAtWriteForTest(uint64_t n) {
  gKillAt = n;
  gKillCalls = 0;
}
uint64_t WriteCallsForTest() {
  return gFault.calls;
}
bool WriteFaultStruckForTest() {
  return gFault.struck;
}

}  // namespace os

namespace {

std::atomic<uint32_t> gFailNextCreation{0};
std::atomic<OS_TickSource> gTickSource{nullptr};

}  // namespace

void OS_FailNextThreadCreation(uint32_t errorCode) {
  gFailNextCreation.store(errorCode);
}

uint32_t OS_InjectedThreadCreationFault() {
  // Reading and clearing are one atomic step, so an armed error reaches one creation only, even
  // when several threads ask at once.
  return gFailNextCreation.exchange(0);
}

void OS_SetTickSource(OS_TickSource source) {
  gTickSource.store(source);
}

uint32_t OS_TickCount() {
  // Loaded once into a local, so that a reset to null between the test and the call cannot lead to
  // a call through null.
  if (OS_TickSource source = gTickSource.load()) return source();
  return OS_SystemTickCount();
}
