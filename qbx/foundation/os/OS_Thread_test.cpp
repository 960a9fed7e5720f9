#include "qbx/foundation/os/OS_Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

std::atomic<int> gRuns{0};
std::atomic<uint32_t> gSeenId{0};
// Set by the creator just before it resumes the thread; the entry notes
// whether it saw it, which proves that it did not run before the resume.
std::atomic<bool> gResumed{false};
std::atomic<bool> gRanBeforeResume{false};

uint32_t Entry(void* arg) {
  gSeenId = OS_CurrentThreadId();
  if (!gResumed.load()) gRanBeforeResume = true;
  gRuns += *static_cast<int*>(arg);
  return 0;
}

TEST(OSThread, RunsOnlyOnceResumed) {
  gRuns = 0;
  gResumed = false;
  gRanBeforeResume = false;
  int add = 3;
  uint32_t id = 0, error = 0;
  OS_ThreadHandle t = OS_CreateThreadSuspended(0, Entry, &add, &id, &error);
  ASSERT_NE(t, nullptr);
  gResumed = true;
  OS_ResumeThread(t);
  OS_ResumeThread(t);  // a second resume does nothing
  OS_JoinThread(t);
  EXPECT_FALSE(gRanBeforeResume.load());
  EXPECT_EQ(gRuns.load(), 3);
  EXPECT_EQ(gSeenId.load(), id);
  EXPECT_NE(id, OS_CurrentThreadId());

  // Closed while suspended: the close waits for the thread to end, and it
  // ended without running.
  gResumed = false;
  t = OS_CreateThreadSuspended(64 * 1024, Entry, &add, &id, &error);
  ASSERT_NE(t, nullptr);
  OS_CloseThread(t);
  EXPECT_FALSE(gRanBeforeResume.load());
  EXPECT_EQ(gRuns.load(), 3);
}

TEST(OSThread, CriticalSectionIsRecursive) {
  OS_CriticalSection lock;
  lock.Enter();
  lock.Enter();
  lock.Leave();
  lock.Leave();
}

// Threads that find the section held sleep until its holder leaves it the
// last time; an inner leave lets nobody in, no increment is lost and no
// sleeper is left unwoken (the join would hang).
TEST(OSThread, CriticalSectionExcludesAcrossDepthsAndWakesWaiters) {
  OS_CriticalSection lock;
  long count = 0;
  std::atomic<int> started{0};
  lock.Enter();  // held while the threads start, so that they all wait
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      started.fetch_add(1);
      for (int k = 0; k < 20000; ++k) {
        lock.Enter();
        const long before = count;
        lock.Enter();
        ++count;
        lock.Leave();
        // Still held: nobody else has counted since.
        if (count != before + 1) count = -1000000;
        lock.Leave();
      }
    });
  while (started.load() < 4) std::this_thread::yield();
  lock.Enter();
  lock.Leave();
  EXPECT_EQ(0, count);
  lock.Leave();
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(4 * 20000, count);
}

uint32_t FixedTick() {
  return 1234;
}

TEST(OSThread, TickSourceCanBeReplaced) {
  OS_SetTickSource(FixedTick);
  EXPECT_EQ(OS_TickCount(), 1234u);
  OS_SetTickSource(nullptr);
  // The system's clock again: it moves on, forwards. Waited for, not timed
  // (a clock that stood still would hang until the test's time-out).
  const uint32_t a = OS_TickCount();
  uint32_t b = a;
  while (b == a) {
    OS_Sleep(1);
    b = OS_TickCount();
  }
  EXPECT_LT(b - a, 0x80000000u) << "the tick count went backwards";
}

}  // namespace
