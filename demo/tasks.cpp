// Runs a task with progress on a kernel thread while the client thread
// watches it, then a task that fails with a short read, and prints what
// each left behind.
#include <cstdio>

#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_Kernel.h"
#include "qbx/foundation/FBL_Task.h"
#include "qbx/foundation/FBL_Thread.h"
#include "qbx/foundation/os/OS_Thread.h"

namespace {

// CountingTask reports each whole percent, 100 calls in all, and this filter lets four of them
// through: 25, 50, 75 and 100.
class PrintingObserver : public FBL_TaskObserver {
 public:
  void Progress(uint16_t percent) override {
    if (percent % 25 == 0)
      std::printf("  observer: %u%%\n", static_cast<unsigned>(percent));
  }
};

// Counts through 400 steps of 2 ms each, one percent every 4 steps.
class CountingTask : public FBL_Task {
 public:
  CountingTask() : FBL_Task("Counting") {}
  void Execute() override {
    SetState(kRunning);
    // The stop flag is tested before each step, so a stop request ends the count early, yet the
    // result is still set to 0 afterwards.
    for (int step = 1; step <= 400 && !IsStopped(); ++step) {
      OS_Sleep(2);
      // Step 4 gives 1% and step 400 gives 100%, the value main checks at the end.
      if (step % 4 == 0) {
        SetProgress(static_cast<uint16_t>(step / 4));
        NotifyProgress(GetProgress());
      }
      YieldPoint(this);
    }
    SetResult(0);
  }
};

class FailingTask : public FBL_Task {
 public:
  FailingTask() : FBL_Task("Failing") {}
  // Throws before any state or result is set, so main can see what the thread makes of an escaping
  // error code.
  void Execute() override { throw kFBL_ShortRead; }
};

}  // namespace

int main() {
  FBL_InitKernel();
  int exitCode = 0;
  try {
    CountingTask counting;
    counting.SetObserver(new PrintingObserver, true);
    {
      FBL_Thread thread(0, FBL_Thread::kModeThread);
      // The false leaves the task with this function: it is a local object and is read again after
      // the thread object is gone.
      thread.SetTask(&counting, false);
      std::printf("task \"%s\" on kernel thread %u\n",
                  counting.GetName().c_str(),
                  static_cast<unsigned>(thread.Id()));
      thread.Resume();
      // No percentage divides by 10 to 6553, so the first pass prints even at 0%.
      uint16_t shown = 0xFFFF;
      while (!thread.IsFinished()) {
        uint16_t now = counting.GetProgress();
        // Prints on a change of tens only: 19 to 20 prints, 20 to 27 does not.
        if (now / 10 != shown / 10)
          std::printf("client sees %u%%\n", static_cast<unsigned>(now));
        shown = now;
        OS_Sleep(20);
      }
      thread.Wait();
    }
    std::printf("counting: state %u, result %u, progress %u%%\n",
                counting.GetState(), counting.GetResult(),
                static_cast<unsigned>(counting.GetProgress()));

    FailingTask failing;
    uint32_t result = RunTaskOnThread(&failing);
    // The result travels as unsigned, so it is cast back to signed to print it and compare it with
    // the error code.
    std::printf("failing: state %u, result %d\n", failing.GetState(),
                static_cast<int32_t>(result));
    if (counting.GetProgress() != 100 ||
        static_cast<int32_t>(result) != kFBL_ShortRead)
      exitCode = 1;
  } catch (const xFBL_Exception& e) {
    std::printf("kernel error %d\n", e.GetCode());
    exitCode = 1;
  }
  FBL_ShutdownKernel();
  return exitCode;
}
