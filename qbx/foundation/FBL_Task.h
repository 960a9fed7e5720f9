// FBL_Task: a named unit of long-running kernel work (applying a formula to
// a record set, a pattern search, an index build, an import...), with a
// state, a result, a progress percentage and an optional observer.
//
// A task runs in the calling thread (RunTaskInPlace) or on a kernel thread
// (FBL_Thread.h). State, result and progress are atomic words, since a
// client thread may read them while a kernel thread runs the task.
//
// States: 0 new; 1 running (set by the kernel thread, or by the task itself
// when run in place); 3 stop requested (anyone may ask, a visitor of its
// own loop included); 2 finished. Task loops end when they see 2 or 3.
//
// The task does not own the kernel thread that runs it. It must outlive
// that thread's use of it: whoever starts a thread on a task waits for the
// thread (FBL_Thread::Wait) before destroying the task.
#pragma once

#include <atomic>
#include <cstdint>

#include "qbx/foundation/FBL_MaybeOwned.h"
#include "qbx/foundation/FBL_String.h"

class FBL_Thread;

// Told what a task is doing; the task calls it on the thread that runs it.
class FBL_TaskObserver {
 public:
  virtual ~FBL_TaskObserver() = default;
  // Progress in whole percent; the record tasks also send 100 when their
  // loop is over and 200 when they ran to their end without a stop.
  virtual void Progress(uint16_t percent) {}
  // The task's new name.
  virtual void NameChanged(const char* name) {}
};

class FBL_Task {
 public:
  enum : uint32_t { kNew = 0, kRunning = 1, kFinished = 2, kStopRequested = 3 };
  // Result of a task that a kernel thread ended because it threw something
  // other than an xFBL_Exception or a plain integer, or threw code 0.
  static constexpr uint32_t kForeignFailure = 0xFFFFFFFFu;

  explicit FBL_Task(const char* name);
  FBL_Task(const FBL_Task&) = delete;
  FBL_Task& operator=(const FBL_Task&) = delete;
  // Deletes an owned observer and detaches the task from its kernel
  // thread, if it is still attached.
  virtual ~FBL_Task();

  // The work. Sets its own state (1 while it runs) and result, and returns
  // normally or by throwing.
  virtual void Execute() = 0;
  virtual void SetState(uint32_t state);

  uint32_t GetState() const { return state_.load(std::memory_order_acquire); }
  // True in states 2 and 3: a loop of the task ends here.
  bool IsStopped() const {
    uint32_t s = GetState();
    return s == kFinished || s == kStopRequested;
  }

  void SetResult(uint32_t result) {
    result_.store(result, std::memory_order_release);
  }
  uint32_t GetResult() const { return result_.load(std::memory_order_acquire); }

  void SetProgress(uint16_t percent) {
    progress_.store(percent, std::memory_order_relaxed);
  }
  uint16_t GetProgress() const {
    return progress_.load(std::memory_order_relaxed);
  }

  const FBL_String& GetName() const { return name_; }
  // Replaces the name and tells the observer.
  void SetName(const char* name);

  // Attaches observer (null: none); an owned previous one is deleted.
  void SetObserver(FBL_TaskObserver* observer, bool owns);
  FBL_TaskObserver* GetObserver() const { return observer_.get(); }
  // Tells the observer, if there is one, the progress percent.
  void NotifyProgress(uint16_t percent);

  // The kernel thread the task is attached to, null when none.
  FBL_Thread* GetThread() const {
    return thread_.load(std::memory_order_acquire);
  }

 private:
  friend class FBL_Thread;

  std::atomic<uint16_t> progress_;
  std::atomic<FBL_Thread*> thread_;
  FBL_String name_;
  std::atomic<uint32_t> state_;
  std::atomic<uint32_t> result_;
  FBL_MaybeOwned<FBL_TaskObserver> observer_;
};
