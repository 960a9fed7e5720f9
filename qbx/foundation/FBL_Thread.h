// Kernel threads, the kernel lock and the cooperative yield point.
//
// A kernel thread (FBL_Thread) is an operating-system thread that runs one
// FBL_Task while holding the process-wide kernel lock, a recursive lock that
// it gives up only inside YieldThread. Long loops call YieldPoint once per
// step; when more than 8 ticks of 16 ms (128 ms) have passed since the last
// yield decision, the active kernel thread leaves the lock, sleeps for 0 ms
// and enters it again, so that other kernel threads get their turn. Client
// threads never hold the kernel lock while they work in the kernel.
// REQUIRES (asserted in debug builds): a client thread that waits for a
// kernel thread does not hold the kernel lock, and a kernel thread holds it
// exactly once where it yields.
//
// Lifecycle of a kernel thread, all of it on the client's side except the
// run itself:
//   FBL_Thread t(0, 0)    registry entry and id taken (under the lock), the
//                         operating-system thread created suspended
//   t.SetTask(task, ...)  the task to run
//   t.Resume()            the thread enters the lock and runs the task
//   t.Wait()              the caller yields until the thread has run the
//                         task and its operating-system thread has ended
//   delete / scope end    registry entry and id released (under the lock)
// and only then may the caller destroy a task the thread does not own.
// RunTaskOnThread does all of this for one task. The thread object is never
// deleted by the thread itself. Construction, destruction and ThreadCount
// take the kernel lock for a moment, so on a client thread they wait while
// a kernel thread runs without reaching a yield.
//
// A task that throws on a kernel thread does not end the process: an
// xFBL_Exception becomes the task's result (its code), a plain integer (the
// short-read -39) becomes the result as it is, anything else the result
// FBL_Task::kForeignFailure, as does a failure with code 0 (which would read
// as success); the task ends in state 2 in every case.
//
// Errors: 666 when 65535 kernel threads exist or no id is free; 308 when the
// thread machinery is not started (InitThreads); the system's error code
// when the operating-system thread cannot be created. In each case no
// thread is left behind.
#pragma once

#include <atomic>
#include <cstdint>

#include "qbx/foundation/FBL_MaybeOwned.h"
#include "qbx/foundation/os/OS_Thread.h"

class FBL_Task;
class FBL_BitSet;

class FBL_Thread {
 public:
  enum : uint16_t {
    kModeThread = 0,    // with an operating-system thread
    kModeNoThread = 1,  // registry entry and id only; Run is called by hand
  };

  FBL_Thread(uint32_t stackSize, uint16_t mode);
  FBL_Thread(const FBL_Thread&) = delete;
  FBL_Thread& operator=(const FBL_Thread&) = delete;
  // Waits for a resumed thread to end (a thread never resumed is ended
  // without running), releases the id and the registry entry, deletes the
  // skipped-records set and an owned task, and detaches a task not owned.
  // Must not run on the thread itself.
  virtual ~FBL_Thread();

  // Kernel thread id, 1 to 65535, unique among live kernel threads.
  virtual uint16_t Id() const;
  // Number of live kernel threads.
  virtual uint32_t ThreadCount() const;
  // Runs the attached task (see the file comment); returns 0.
  virtual uint32_t Run();
  // Makes this thread the active kernel thread, or none (false). Only the
  // holder of the kernel lock calls it.
  virtual void SetActive(bool active);

  // Attaches a task (null: none) and points the task at this thread. The
  // previous task is detached, and deleted when the thread owned it. Not
  // while the thread runs.
  void SetTask(FBL_Task* task, bool owns);
  FBL_Task* GetTask() const { return task_.get(); }

  // Starts the operating-system thread the first time; later calls do
  // nothing.
  void Resume();
  // Yields (as a waiting client does) until the resumed thread has run its
  // task, then waits for the operating-system thread to end. Resumes a
  // thread that was not resumed yet. Returns at once for a thread without
  // an operating-system thread.
  void Wait();
  // True once the thread's run of its task is over.
  bool IsFinished() const { return finished_.load(std::memory_order_acquire); }

  // The yield: on this kernel thread itself it leaves the kernel lock,
  // sleeps for 0 ms and enters it again; on any other thread it only
  // sleeps for 0 ms. Nothing for a thread not yet fully constructed.
  void YieldThread();

  // Records the task left unchanged because they were locked; owned.
  FBL_BitSet* GetSkippedRecords() const { return skipped_; }
  // Replaces (and deletes) the previous set.
  void SetSkippedRecords(FBL_BitSet* records);

  uint32_t OsThreadId() const { return osThreadId_; }

 private:
  friend class FBL_Task;

  static uint32_t ThreadProc(void* self);
  // For the destructor of the attached task: the thread lets go of it
  // without deleting it.
  void DetachTask(FBL_Task* task);

  uint16_t id_;
  FBL_MaybeOwned<FBL_Task> task_;
  FBL_BitSet* skipped_;
  OS_ThreadHandle handle_;
  uint32_t osThreadId_;
  std::atomic<bool> started_;
  bool resumed_;
  std::atomic<bool> finished_;
};

// At kernel start: creates the thread registry and the id set when they do
// not exist, and the kernel lock on first use (it is never destroyed).
void InitThreads();
// At kernel stop: deletes the registry and the id set (the threads are not
// deleted; a thread deleted later no longer touches them).
void ShutdownThreads();

// Runs task->Execute() in the calling thread, then deletes the task and
// returns its result. Takes no lock and sets no state. An exception from
// Execute passes to the caller after the task has been deleted. A null
// task throws 308.
uint32_t RunTaskInPlace(FBL_Task* task);

// Runs the task on a new kernel thread and waits, yielding, until the
// thread has ended; returns the task's result. The caller keeps the task.
uint32_t RunTaskOnThread(FBL_Task* task);

// The cooperative yield point of long loops: when the tick count (ms / 16)
// is more than 8 past the last yield decision, the decision time becomes
// now, and when there is no task or the task is running (state 1) the
// active kernel thread yields (YieldActiveThread). The decision time is one
// process-wide value shared by every loop and thread.
void YieldPoint(FBL_Task* task);

// YieldThread of the active kernel thread, if there is one; safe from any
// thread (a thread other than the active one only sleeps for 0 ms).
void YieldActiveThread();

// The kernel thread that holds the kernel lock and runs its task; null
// otherwise. Only that thread itself may use the object.
FBL_Thread* ActiveThread();

// The tick (ms / 16) of the last yield decision, and the number of times a
// kernel thread has given up the lock inside YieldThread; for diagnostics.
uint32_t LastYieldTick();
uint32_t YieldCount();
