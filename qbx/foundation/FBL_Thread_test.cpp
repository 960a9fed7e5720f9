// Kernel threads, the kernel lock and the yield point.
//
// The hand-over between a kernel thread and the client that waits for it
// is checked under ThreadSanitizer in the native build, in a separate run:
//   cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug
//         -DCMAKE_CXX_FLAGS=-fsanitize=thread
//         -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
//   cmake --build build-tsan --target qbx_foundation_test
//   build-tsan/qbx/foundation/qbx_foundation_test --gtest_filter='KernelThread*'
#include "qbx/foundation/FBL_Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_Kernel.h"
#include "qbx/foundation/FBL_Task.h"
#include "qbx/foundation/os/OS_Thread.h"

namespace {

class KernelThread : public ::testing::Test {
 protected:
  void SetUp() override { FBL_InitKernel(); }
  void TearDown() override {
    OS_SetTickSource(nullptr);
    FBL_ShutdownKernel();
  }
};

// A task that runs a function and notes that it was destroyed.
class FunctionTask : public FBL_Task {
 public:
  template <class F>
  FunctionTask(F f, bool* destroyed = nullptr)
      : FBL_Task("Test"), function_(f), destroyed_(destroyed) {}
  ~FunctionTask() override {
    if (destroyed_) *destroyed_ = true;
  }
  void Execute() override { function_(this); }

 private:
  std::function<void(FBL_Task*)> function_;
  bool* destroyed_;
};

std::atomic<uint32_t> gFakeMs{0};
uint32_t FakeTick() {
  return gFakeMs.load();
}

TEST_F(KernelThread, IdsAreTheLowestFree) {
  auto first = std::make_unique<FBL_Thread>(0, FBL_Thread::kModeThread);
  EXPECT_EQ(first->Id(), 1);
  EXPECT_EQ(first->ThreadCount(), 1u);
  first.reset();  // never resumed: ends without running

  auto one = std::make_unique<FBL_Thread>(0, FBL_Thread::kModeNoThread);
  EXPECT_EQ(one->Id(), 1);
  FBL_Thread two(0, FBL_Thread::kModeNoThread);
  EXPECT_EQ(two.Id(), 2);
  one.reset();
  FBL_Thread again(0, FBL_Thread::kModeNoThread);
  EXPECT_EQ(again.Id(), 1);
  EXPECT_EQ(two.ThreadCount(), 2u);
}

TEST_F(KernelThread, NeedsTheKernelStarted) {
  FBL_ShutdownKernel();
  try {
    FBL_Thread thread(0, FBL_Thread::kModeThread);
    FAIL() << "thread made without a registry";
  } catch (const xFBL_Exception& e) {
    EXPECT_EQ(e.GetCode(), 308);
  }
  FBL_InitKernel();
  FBL_InitKernel();  // again: nothing is lost or doubled
  FBL_Thread thread(0, FBL_Thread::kModeNoThread);
  EXPECT_EQ(thread.Id(), 1);
}

TEST_F(KernelThread, RunsTheTaskHoldingTheLock) {
  bool destroyed = false;
  FBL_Thread* seen = nullptr;
  FunctionTask task(
      [&](FBL_Task* self) {
        seen = ActiveThread();
        EXPECT_EQ(self->GetState(), FBL_Task::kRunning);
        EXPECT_EQ(self->GetThread(), seen);
        self->SetResult(12);
      },
      &destroyed);
  EXPECT_EQ(RunTaskOnThread(&task), 12u);
  EXPECT_NE(seen, nullptr);
  EXPECT_EQ(task.GetState(), FBL_Task::kFinished);
  EXPECT_EQ(task.GetThread(), nullptr);  // detached when the thread went
  EXPECT_EQ(ActiveThread(), nullptr);
  EXPECT_FALSE(destroyed);
}

// Whatever a task throws on a kernel thread ends it in state 2 with the
// failure as its result.
TEST_F(KernelThread, FailuresBecomeTheResult) {
  struct Case {
    std::function<void()> raise;
    uint32_t result;
  } cases[] = {
      {[] { throw xFBL_Exception(307); }, 307u},
      {[] { throw xFBL_DataFileError(); }, 301u},
      {[] { throw kFBL_ShortRead; }, static_cast<uint32_t>(-39)},
      {[] { throw std::runtime_error("x"); }, FBL_Task::kForeignFailure},
      // Code 0 is success: a failure with it must not read as one.
      {[] { throw xFBL_Exception(0); }, FBL_Task::kForeignFailure},
      {[] { throw 0; }, FBL_Task::kForeignFailure},
  };
  for (const Case& c : cases) {
    FunctionTask task([&](FBL_Task*) { c.raise(); });
    EXPECT_EQ(RunTaskOnThread(&task), c.result);
    EXPECT_EQ(task.GetState(), FBL_Task::kFinished);
  }
}

// A stop request (state 3) does not end the wait: the client gets the
// task back only after the thread has left it. The task stays in Execute in
// state 3 until a watcher has seen that state, so the waiter meets it; the
// order is made by the hand-over, not by a pause.
TEST_F(KernelThread, WaitOutlastsAStopRequest) {
  std::atomic<bool> gate{false}, left{false};
  FunctionTask task([&](FBL_Task* self) {
    self->SetState(FBL_Task::kStopRequested);
    while (!gate.load()) std::this_thread::yield();
    left = true;
  });
  std::thread watcher([&] {
    while (task.GetState() != FBL_Task::kStopRequested)
      std::this_thread::yield();
    gate = true;
  });
  FBL_Thread thread(0, FBL_Thread::kModeThread);
  thread.SetTask(&task, false);
  thread.Resume();
  thread.Wait();
  EXPECT_TRUE(thread.IsFinished());
  EXPECT_TRUE(left.load());  // before the thread object goes, not after
  watcher.join();
  EXPECT_EQ(task.GetState(), FBL_Task::kFinished);
}

// An operating-system thread that cannot be made is an error with the
// system's code, and leaves no id or registry entry behind.
TEST_F(KernelThread, FailedCreationIsAnError) {
  OS_FailNextThreadCreation(8);
  FunctionTask task([](FBL_Task*) {});
  try {
    RunTaskOnThread(&task);
    FAIL() << "no error";
  } catch (const xFBL_Exception& e) {
    EXPECT_EQ(e.GetCode(), 8);
  }
  EXPECT_EQ(task.GetState(), FBL_Task::kNew);
  FBL_Thread next(0, FBL_Thread::kModeNoThread);
  EXPECT_EQ(next.Id(), 1);
  EXPECT_EQ(next.ThreadCount(), 1u);
}

TEST_F(KernelThread, OwnedTaskAndSkippedSetGoWithTheThread) {
  bool destroyed = false;
  {
    FBL_Thread thread(0, FBL_Thread::kModeThread);
    thread.SetTask(new FunctionTask(
                       [](FBL_Task*) {
                         ActiveThread()->SetSkippedRecords(new FBL_BitSet(10));
                         ActiveThread()->SetSkippedRecords(new FBL_BitSet(20));
                       },
                       &destroyed),
                   true);
    thread.Resume();
    thread.Wait();
    ASSERT_NE(thread.GetSkippedRecords(), nullptr);
    EXPECT_EQ(thread.GetSkippedRecords()->GetBitCount(), 20u);
    EXPECT_FALSE(destroyed);
  }
  EXPECT_TRUE(destroyed);

  // A task destroyed first detaches itself from its thread.
  FBL_Thread thread(0, FBL_Thread::kModeNoThread);
  {
    FunctionTask task([](FBL_Task*) {});
    thread.SetTask(&task, false);
  }
  EXPECT_EQ(thread.GetTask(), nullptr);
}

// A task set in place of another lets go of the one before: deleted when the
// thread owned it, only detached when it was lent.
TEST_F(KernelThread, ReplacingATaskDeletesOnlyAnOwnedOne) {
  bool first = false, second = false, lentGone = false;
  FBL_Thread thread(0, FBL_Thread::kModeNoThread);
  thread.SetTask(new FunctionTask([](FBL_Task*) {}, &first), true);
  thread.SetTask(new FunctionTask([](FBL_Task*) {}, &second), true);
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  {
    FunctionTask lent([](FBL_Task*) {}, &lentGone);
    thread.SetTask(&lent, false);
    EXPECT_TRUE(second);
    EXPECT_EQ(lent.GetThread(), &thread);
    thread.SetTask(nullptr, false);
    EXPECT_EQ(lent.GetThread(), nullptr);
    EXPECT_FALSE(lentGone);
  }
  EXPECT_TRUE(lentGone);
  EXPECT_EQ(thread.GetTask(), nullptr);
}

TEST_F(KernelThread, RunTaskInPlaceDeletesTheTask) {
  bool destroyed = false;
  EXPECT_EQ(RunTaskInPlace(new FunctionTask(
                [](FBL_Task* t) { t->SetResult(5); }, &destroyed)),
            5u);
  EXPECT_TRUE(destroyed);

  destroyed = false;
  EXPECT_THROW(RunTaskInPlace(new FunctionTask(
                   [](FBL_Task*) { throw xFBL_Exception(370); }, &destroyed)),
               xFBL_Exception);
  EXPECT_TRUE(destroyed);
}

// The yield rule: a decision when more than 8 ticks of 16 ms passed; the
// yield itself only for a running task (or none) on the active thread.
TEST_F(KernelThread, YieldsAfterMoreThanEightTicks) {
  OS_SetTickSource(FakeTick);
  FunctionTask task([](FBL_Task* self) {
    uint32_t base = LastYieldTick() + 100;
    auto at = [&](uint32_t tick) {
      gFakeMs = tick << 4;
      uint32_t before = YieldCount();
      YieldPoint(self);
      return YieldCount() - before;
    };
    EXPECT_EQ(at(base), 1u);
    EXPECT_EQ(LastYieldTick(), base);
    EXPECT_EQ(ActiveThread(),
              self->GetThread());  // active again after the yield
    EXPECT_EQ(at(base + 8), 0u);
    EXPECT_EQ(at(base + 9), 1u);
    EXPECT_EQ(at(base + 10), 0u);  // within 128 ms of the last one

    gFakeMs = (base + 30) << 4;
    uint32_t before = YieldCount();
    YieldPoint(nullptr);  // no task: yields as well
    EXPECT_EQ(YieldCount() - before, 1u);

    self->SetState(FBL_Task::kStopRequested);
    before = YieldCount();
    gFakeMs = (base + 100) << 4;
    YieldPoint(self);
    EXPECT_EQ(YieldCount(), before);         // a stopped task never yields
    EXPECT_EQ(LastYieldTick(), base + 100);  // but the decision was taken
  });
  RunTaskOnThread(&task);

  // Without an active kernel thread nothing yields; ticks wrap unsigned.
  uint32_t before = YieldCount();
  gFakeMs = 0;
  YieldPoint(nullptr);
  EXPECT_EQ(YieldCount(), before);
}

// Several clients run tasks on kernel threads at once. The tasks share a
// plain counter that only the kernel lock protects, and each task is
// destroyed by its client the moment its wait ends.
TEST_F(KernelThread, ClientsRunTasksConcurrently) {
  constexpr int kClients = 4;
  constexpr int kTasksEach = 15;
  constexpr int kSteps = 200;
  long counter = 0;
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&counter] {
      for (int i = 0; i < kTasksEach; ++i) {
        auto task = std::make_unique<FunctionTask>([&counter](FBL_Task* self) {
          for (int s = 0; s < kSteps && !self->IsStopped(); ++s) {
            ++counter;
            YieldPoint(self);
            if (s % 50 == 0) YieldActiveThread();
          }
          self->SetResult(1);
        });
        EXPECT_EQ(RunTaskOnThread(task.get()), 1u);
      }
    });
  }
  for (std::thread& t : clients) t.join();
  EXPECT_EQ(counter, long{kClients} * kTasksEach * kSteps);
  FBL_Thread probe(0, FBL_Thread::kModeNoThread);
  EXPECT_EQ(probe.ThreadCount(), 1u);
  EXPECT_EQ(probe.Id(), 1);
}

// A task on a kernel thread may itself start a kernel thread and wait for
// it: the waiter gives up the lock while it waits.
TEST_F(KernelThread, KernelThreadWaitsForAnother) {
  FunctionTask outer([](FBL_Task* self) {
    FunctionTask inner([](FBL_Task* t) { t->SetResult(7); });
    self->SetResult(RunTaskOnThread(&inner) + 1);
  });
  EXPECT_EQ(RunTaskOnThread(&outer), 8u);
}

}  // namespace
