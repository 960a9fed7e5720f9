// Win32 side of OS_Thread.h: threads begun suspended through the C
// runtime (so that its per-thread data is set up), critical sections,
// SleepEx and GetTickCount.

#include "qbx/foundation/os/OS_Thread.h"

#include <windows.h>
#include <process.h>

#include <atomic>
#include <new>

static_assert(sizeof(CRITICAL_SECTION) <= 64,
              "critical section storage too small");

OS_CriticalSection::OS_CriticalSection() {
  InitializeCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_));
}

OS_CriticalSection::~OS_CriticalSection() {
  DeleteCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_));
}

void OS_CriticalSection::Enter() {
  EnterCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_));
}

void OS_CriticalSection::Leave() {
  LeaveCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_));
}

// Shared by the creator's handle and the thread itself; the last of the two
// to let go frees it.
struct OS_ThreadRecord {
  HANDLE handle = nullptr;
  OS_ThreadEntry entry = nullptr;
  void* argument = nullptr;
  // Set before the thread is first resumed, so ThreadStart sees its final value.
  std::atomic<bool> cancelled{false};
  std::atomic<bool> resumed{false};
  std::atomic<int> references{2};
};

static void ReleaseRecord(OS_ThreadRecord* record) {
  // fetch_sub returns the count before the subtraction: 2 for the first to let go, 1 for the last.
  if (record->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
    delete record;
}

static unsigned __stdcall ThreadStart(void* p) {
  OS_ThreadRecord* record = static_cast<OS_ThreadRecord*>(p);
  // Everything needed is copied out before the release: if the creator has already closed its
  // handle, that release deletes the record.
  OS_ThreadEntry entry = record->entry;
  void* argument = record->argument;
  bool cancelled = record->cancelled.load();
  ReleaseRecord(record);
  if (cancelled) return 0;
  return entry(argument);
}

OS_ThreadHandle OS_CreateThreadSuspended(uint32_t stackSize,
                                         OS_ThreadEntry entry, void* argument,
                                         uint32_t* threadId,
                                         uint32_t* errorCode) {
  if (uint32_t injected = OS_InjectedThreadCreationFault()) {
    *errorCode = injected;
    return nullptr;
  }
  OS_ThreadRecord* record = new (std::nothrow) OS_ThreadRecord;
  if (!record) {
    *errorCode = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  record->entry = entry;
  record->argument = argument;
  unsigned id = 0;
  // _beginthreadex reports failure as 0 and, unlike _beginthread, leaves closing the handle to the
  // caller.
  uintptr_t h = _beginthreadex(nullptr, stackSize, ThreadStart, record,
                               CREATE_SUSPENDED, &id);
  if (h == 0) {
    DWORD code = GetLastError();
    // No thread was started to drop the second reference, so the record is deleted directly. The
    // fallback code below keeps the promise that a failure never reports 0.
    delete record;
    *errorCode = code != 0 ? code : ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  record->handle = reinterpret_cast<HANDLE>(h);
  *threadId = id;
  return record;
}

void OS_ResumeThread(OS_ThreadHandle record) {
  // The exchange lets only the first call through, which keeps a second resume without effect.
  if (!record->resumed.exchange(true)) ResumeThread(record->handle);
}

void OS_JoinThread(OS_ThreadHandle record) {
  // A thread that was never resumed would keep this wait from ending. ThreadStart drops its
  // reference before it runs the entry, so after the wait the release below frees the record.
  WaitForSingleObject(record->handle, INFINITE);
  CloseHandle(record->handle);
  ReleaseRecord(record);
}

void OS_CloseThread(OS_ThreadHandle record) {
  // Taking the resumed flag here decides between the two cases in one step. A suspended thread has
  // to run briefly, since ThreadStart must drop its own reference or the record would never be
  // freed.
  if (!record->resumed.exchange(true)) {
    // A cancelled thread ends at once without running its entry.
    record->cancelled.store(true);
    ResumeThread(record->handle);
    WaitForSingleObject(record->handle, INFINITE);
  }
  CloseHandle(record->handle);
  ReleaseRecord(record);
}

uint32_t OS_CurrentThreadId() {
  return GetCurrentThreadId();
}

void OS_Sleep(uint32_t ms) {
  // The sleep is alertable: an asynchronous procedure call queued to this thread runs during it
  // and ends it before ms have passed.
  SleepEx(ms, TRUE);
}

uint32_t OS_SystemTickCount() {
  return GetTickCount();
}
