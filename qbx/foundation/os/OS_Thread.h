#ifndef QBX_FOUNDATION_OS_OS_THREAD_H
#define QBX_FOUNDATION_OS_OS_THREAD_H

// Threads, locks, sleeping and the tick count of the kernel, one
// implementation per platform (OS_Thread_win32.cpp, OS_Thread_posix.cpp);
// the test hooks are shared by both (OS_TestHooks.cpp). Nothing above this
// module knows which one it was built with.

#include <cstdint>

// A recursive lock with the semantics of a Win32 critical section: the
// thread that holds it may enter it again and must leave it as often.
// Not copyable; it must not be destroyed while a thread holds it.
class OS_CriticalSection {
 public:
  OS_CriticalSection();
  ~OS_CriticalSection();
  OS_CriticalSection(const OS_CriticalSection&) = delete;
  OS_CriticalSection& operator=(const OS_CriticalSection&) = delete;

  void Enter();
  void Leave();

 private:
  // Storage for the platform's lock object (a CRITICAL_SECTION is 24 bytes
  // on 32-bit Windows; the POSIX side keeps a word, its owner and a depth).
  alignas(8) unsigned char storage_[64];
};

// Entry of an operating-system thread; its result becomes the thread's exit
// code.
typedef uint32_t (*OS_ThreadEntry)(void* argument);

// An operating-system thread, created suspended. The handle is owned by
// whoever created it: OS_JoinThread waits for the end and frees it,
// OS_CloseThread frees it without waiting (the thread runs on).
struct OS_ThreadRecord;
typedef OS_ThreadRecord* OS_ThreadHandle;

// Creates a suspended thread with the given stack size (0: the platform's
// default) that will run entry(argument) once resumed. On success returns
// the handle and stores the thread's id in *threadId; on failure returns
// null and stores the system's error code (never 0) in *errorCode.
OS_ThreadHandle OS_CreateThreadSuspended(uint32_t stackSize,
                                         OS_ThreadEntry entry, void* argument,
                                         uint32_t* threadId,
                                         uint32_t* errorCode);

// Makes the next OS_CreateThreadSuspended fail with errorCode, as the
// system would; for tests of the callers' error paths.
void OS_FailNextThreadCreation(uint32_t errorCode);
// For the platforms' threads: the error armed by OS_FailNextThreadCreation
// (disarming it), or 0.
uint32_t OS_InjectedThreadCreationFault();

// Lets a suspended thread run. Resuming a running thread does nothing.
void OS_ResumeThread(OS_ThreadHandle thread);

// Waits until the thread has ended, then frees the handle. The thread must
// have been resumed, and the caller must not be the thread itself.
void OS_JoinThread(OS_ThreadHandle thread);

// Frees the handle without waiting; a thread still suspended never runs.
void OS_CloseThread(OS_ThreadHandle thread);

// The id of the calling thread, as OS_CreateThreadSuspended reports ids.
uint32_t OS_CurrentThreadId();

// Sleeps for ms milliseconds (0: gives up the rest of the time slice).
void OS_Sleep(uint32_t ms);

// Milliseconds since some fixed point, wrapping at 2^32 (GetTickCount).
uint32_t OS_TickCount();

// Replaces the tick source, so that tests can drive time; null restores the
// system's clock. Not meant to be changed while kernel threads run.
typedef uint32_t (*OS_TickSource)();
void OS_SetTickSource(OS_TickSource source);
// For the platforms' threads: the system's clock, which OS_TickCount reads
// unless a tick source replaces it.
uint32_t OS_SystemTickCount();

#endif
