#include "qbx/api/QBX_Lock.h"

#include "qbx/foundation/os/OS_Thread.h"

namespace {

// Made on first use and never destroyed, so that interface objects
// destroyed during process exit still find it.
OS_CriticalSection& EntryLock() {
  static OS_CriticalSection* lock = new OS_CriticalSection;
  return *lock;
}

}  // namespace

QBX_Lock::QBX_Lock() {
  EntryLock().Enter();
}

QBX_Lock::~QBX_Lock() {
  EntryLock().Leave();
}
