// POSIX side of OS_Thread.h: pthreads held at a gate until resumed, a futex
// word with its owner and depth as the critical section,
// CLOCK_MONOTONIC_COARSE as ticks.

#include "qbx/foundation/os/OS_Thread.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>

namespace {

// The critical section: a word that is 0 free, 1 held, 2 held with a thread
// perhaps waiting; the thread that holds it and how often it entered.
// Entering and leaving without contention is one atomic operation each, and
// entering again from the holder only counts. A thread that finds it held
// sleeps in the system until the holder leaves; the holder wakes one sleeper
// only when the word said 2, and a woken thread takes it as 2, since others
// may still sleep.
struct CriticalState {
  std::atomic<int> word{0};
  // Only the holder stores itself here and clears it before it leaves, so a
  // thread finds itself here exactly when it holds the section.
  std::atomic<const void*> owner{nullptr};
  uint32_t depth = 0;
};

static_assert(sizeof(CriticalState) <= 64,
              "critical section storage too small");

CriticalState& StateOf(unsigned char* storage) {
  return *reinterpret_cast<CriticalState*>(storage);
}

// Its address names the calling thread while the thread lives.
thread_local const char tSelf = 0;

}  // namespace

OS_CriticalSection::OS_CriticalSection() {
  new (storage_) CriticalState();
}

OS_CriticalSection::~OS_CriticalSection() {
  StateOf(storage_).~CriticalState();
}

void OS_CriticalSection::Enter() {
  CriticalState& s = StateOf(storage_);
  const void* const self = &tSelf;
  if (s.owner.load(std::memory_order_relaxed) == self) {
    ++s.depth;
    return;
  }
  int seen = 0;
  if (!s.word.compare_exchange_strong(seen, 1, std::memory_order_acquire,
                                      std::memory_order_relaxed)) {
    if (seen != 2) seen = s.word.exchange(2, std::memory_order_acquire);
    while (seen != 0) {
      s.word.wait(2, std::memory_order_relaxed);
      seen = s.word.exchange(2, std::memory_order_acquire);
    }
  }
  s.owner.store(self, std::memory_order_relaxed);
  s.depth = 1;
}

void OS_CriticalSection::Leave() {
  CriticalState& s = StateOf(storage_);
  if (--s.depth != 0) return;
  s.owner.store(nullptr, std::memory_order_relaxed);
  if (s.word.exchange(0, std::memory_order_release) == 2) s.word.notify_one();
}

namespace {

// Thread ids come from one counter, so that threads this module did not
// create (the client's) get ids of the same kind on first demand.
std::atomic<uint32_t> gNextThreadId{1};
thread_local uint32_t tThreadId = 0;

}  // namespace

// Shared by the creator's handle and the thread itself; the last of the two
// to let go frees it.
struct OS_ThreadRecord {
  pthread_t thread{};
  std::mutex gateLock;
  std::condition_variable gate;
  bool resumed = false;
  bool cancelled = false;
  OS_ThreadEntry entry = nullptr;
  void* argument = nullptr;
  uint32_t id = 0;
  std::atomic<int> references{2};
};

static void ReleaseRecord(OS_ThreadRecord* record) {
  if (record->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
    delete record;
}

static void* ThreadStart(void* p) {
  OS_ThreadRecord* record = static_cast<OS_ThreadRecord*>(p);
  tThreadId = record->id;
  OS_ThreadEntry entry;
  void* argument;
  bool cancelled;
  {
    std::unique_lock<std::mutex> hold(record->gateLock);
    record->gate.wait(
        hold, [record] { return record->resumed || record->cancelled; });
    cancelled = record->cancelled;
    entry = record->entry;
    argument = record->argument;
  }
  ReleaseRecord(record);
  if (!cancelled) entry(argument);
  return nullptr;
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
    *errorCode = ENOMEM;
    return nullptr;
  }
  record->entry = entry;
  record->argument = argument;
  record->id = gNextThreadId.fetch_add(1, std::memory_order_relaxed);

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  if (stackSize != 0) {
    size_t size = stackSize < PTHREAD_STACK_MIN ? PTHREAD_STACK_MIN : stackSize;
    pthread_attr_setstacksize(&attributes, size);
  }
  int rc = pthread_create(&record->thread, &attributes, ThreadStart, record);
  pthread_attr_destroy(&attributes);
  if (rc != 0) {
    delete record;
    *errorCode = static_cast<uint32_t>(rc);
    return nullptr;
  }
  *threadId = record->id;
  return record;
}

void OS_ResumeThread(OS_ThreadHandle record) {
  std::lock_guard<std::mutex> hold(record->gateLock);
  record->resumed = true;
  record->gate.notify_all();
}

void OS_JoinThread(OS_ThreadHandle record) {
  pthread_join(record->thread, nullptr);
  ReleaseRecord(record);
}

void OS_CloseThread(OS_ThreadHandle record) {
  bool wasSuspended;
  {
    std::lock_guard<std::mutex> hold(record->gateLock);
    wasSuspended = !record->resumed;
    if (wasSuspended) {
      record->cancelled = true;
      record->gate.notify_all();
    }
  }
  // A cancelled thread ends at once without running its entry; joining it
  // keeps the process from carrying a stray thread.
  if (wasSuspended)
    pthread_join(record->thread, nullptr);
  else
    pthread_detach(record->thread);
  ReleaseRecord(record);
}

uint32_t OS_CurrentThreadId() {
  if (tThreadId == 0)
    tThreadId = gNextThreadId.fetch_add(1, std::memory_order_relaxed);
  return tThreadId;
}

void OS_Sleep(uint32_t ms) {
  if (ms == 0) {
    sched_yield();
    return;
  }
  timespec span;
  span.tv_sec = ms / 1000;
  span.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  while (nanosleep(&span, &span) != 0 && errno == EINTR) {
  }
}

uint32_t OS_SystemTickCount() {
  // The coarse clock reads in a few nanoseconds where the precise one may
  // take tens (the yield point asks once per record of a loop); its
  // resolution of a few milliseconds is finer than GetTickCount's.
  timespec now;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u +
                static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}
