#include "qbx/foundation/os/OS_Thread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

std::atomic<int> gRuns{0};
std::atomic<uint32_t> gSeenId{0};

uint32_t Entry(void* arg) {
  gSeenId = OS_CurrentThreadId();
  gRuns += *static_cast<int*>(arg);
  return 0;
}

TEST(OSThread, RunsOnlyOnceResumed) {
  gRuns = 0;
  int add = 3;
  uint32_t id = 0, error = 0;
  OS_ThreadHandle t = OS_CreateThreadSuspended(0, Entry, &add, &id, &error);
  ASSERT_NE(t, nullptr);
  OS_Sleep(20);
  EXPECT_EQ(gRuns.load(), 0);
  OS_ResumeThread(t);
  OS_ResumeThread(t);  // a second resume does nothing
  OS_JoinThread(t);
  EXPECT_EQ(gRuns.load(), 3);
  EXPECT_EQ(gSeenId.load(), id);
  EXPECT_NE(id, OS_CurrentThreadId());

  // Closed while suspended: never runs.
  t = OS_CreateThreadSuspended(64 * 1024, Entry, &add, &id, &error);
  ASSERT_NE(t, nullptr);
  OS_CloseThread(t);
  OS_Sleep(20);
  EXPECT_EQ(gRuns.load(), 3);
}

TEST(OSThread, CriticalSectionIsRecursive) {
  OS_CriticalSection lock;
  lock.Enter();
  lock.Enter();
  lock.Leave();
  lock.Leave();
}

uint32_t FixedTick() {
  return 1234;
}

TEST(OSThread, TickSourceCanBeReplaced) {
  OS_SetTickSource(FixedTick);
  EXPECT_EQ(OS_TickCount(), 1234u);
  OS_SetTickSource(nullptr);
  uint32_t a = OS_TickCount();
  OS_Sleep(20);
  EXPECT_GE(OS_TickCount() - a, 15u);
}

}  // namespace
