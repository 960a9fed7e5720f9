#include "qbx/foundation/FBL_Thread.h"

#include <cassert>

#include "qbx/foundation/FBL_Array.h"
#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_Deleter.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_Task.h"

namespace {

constexpr uint32_t kMaxThreads = 65535;
constexpr uint32_t kYieldInterval = 8;  // ticks of 16 ms

// Every live kernel thread (not owned) and the ids in use (bit id - 1).
// Both change only under the kernel lock.
FBL_Array<FBL_Thread*>* gRegistry = nullptr;
FBL_BitSet* gIdSet = nullptr;

std::atomic<FBL_Thread*> gActive{nullptr};
std::atomic<uint32_t> gLastYieldTick{0};
std::atomic<uint32_t> gYieldCount{0};

// The kernel thread running on this operating-system thread, if any.
thread_local FBL_Thread* tCurrent = nullptr;
// How often this operating-system thread holds the (recursive) kernel lock.
thread_local uint32_t tLockDepth = 0;

// Made on first use and never destroyed, so that InitThreads may run any
// number of times and a thread ending late still finds it.
OS_CriticalSection& KernelLockObject() {
  static OS_CriticalSection* lock = new OS_CriticalSection;
  return *lock;
}

void EnterKernelLock() {
  KernelLockObject().Enter();
  ++tLockDepth;
}

void LeaveKernelLock() {
  assert(tLockDepth > 0 && "the kernel lock is left by its holder");
  --tLockDepth;
  KernelLockObject().Leave();
}

class KernelLockHold {
 public:
  KernelLockHold() { EnterKernelLock(); }
  ~KernelLockHold() { LeaveKernelLock(); }
  KernelLockHold(const KernelLockHold&) = delete;
  KernelLockHold& operator=(const KernelLockHold&) = delete;
};

// Registry entry and id, taken and given back under the kernel lock.
uint16_t Register(FBL_Thread* thread) {
  KernelLockHold hold;
  if (!gRegistry || !gIdSet)
    throw xFBL_Exception(kFBL_ErrMissingObject, "kernel threads not started");
  if (gRegistry->Count() >= kMaxThreads)
    throw xFBL_Exception(kFBL_ErrNoThreadId, "too many kernel threads");
  FBL_BitSetIterator free(*gIdSet);
  if (!free.FirstClear())
    throw xFBL_Exception(kFBL_ErrNoThreadId, "no free kernel thread id");
  uint32_t id = free.Current();
  gRegistry->Add(thread);
  gIdSet->SetBit(id);
  return static_cast<uint16_t>(id);
}

void Unregister(FBL_Thread* thread, uint16_t id) {
  KernelLockHold hold;
  if (gRegistry) gRegistry->Remove(thread, true);
  if (gIdSet && id != 0) gIdSet->ClearBit(id);
  FBL_Thread* self = thread;
  gActive.compare_exchange_strong(self, nullptr);
}

// Result 0 means success: a failure thrown with code 0 must not read as one.
uint32_t FailureResult(uint32_t code) {
  return code != 0 ? code : FBL_Task::kForeignFailure;
}

}  // namespace

FBL_Thread::FBL_Thread(uint32_t stackSize, uint16_t mode)
    : id_(0),
      skipped_(nullptr),
      handle_(nullptr),
      osThreadId_(0),
      started_(false),
      resumed_(false),
      finished_(false) {
  id_ = Register(this);
  if (mode != kModeNoThread) {
    uint32_t error = 0;
    handle_ = OS_CreateThreadSuspended(stackSize, ThreadProc, this,
                                       &osThreadId_, &error);
    if (!handle_) {
      Unregister(this, id_);
      throw xFBL_Exception(error, "cannot create a kernel thread");
    }
  }
  started_.store(true, std::memory_order_release);
}

FBL_Thread::~FBL_Thread() {
  if (handle_) {
    if (resumed_) {
      Wait();
    } else {
      OS_CloseThread(handle_);
      handle_ = nullptr;
    }
  }
  Unregister(this, id_);
  delete skipped_;
  skipped_ = nullptr;
  if (FBL_Task* task = task_.get()) {
    FBL_Thread* self = this;
    task->thread_.compare_exchange_strong(self, nullptr);
  }
  task_.Reset(nullptr, false);
}

uint16_t FBL_Thread::Id() const {
  return id_;
}

uint32_t FBL_Thread::ThreadCount() const {
  KernelLockHold hold;
  return gRegistry ? gRegistry->Count() : 0;
}

uint32_t FBL_Thread::Run() {
  FBL_Task* task = task_.get();
  if (!task) return 0;
  try {
    task->SetState(FBL_Task::kRunning);
    task->SetResult(0);
    task->Execute();
  } catch (const xFBL_Exception& e) {
    task->SetResult(FailureResult(static_cast<uint32_t>(e.GetCode())));
  } catch (int code) {
    task->SetResult(FailureResult(static_cast<uint32_t>(code)));
  } catch (...) {
    task->SetResult(FBL_Task::kForeignFailure);
  }
  if (task_) task_->SetState(FBL_Task::kFinished);
  return 0;
}

void FBL_Thread::SetActive(bool active) {
  gActive.store(active ? this : nullptr, std::memory_order_release);
}

void FBL_Thread::SetTask(FBL_Task* task, bool owns) {
  if (task_ && task_.get() != task) {
    // Unlinked first, so that an owned task deleted by the Reset below does
    // not come back here from its destructor.
    FBL_Thread* self = this;
    task_->thread_.compare_exchange_strong(self, nullptr);
  }
  task_.Reset(task, owns);
  if (task) task->thread_.store(this, std::memory_order_release);
}

void FBL_Thread::DetachTask(FBL_Task* task) {
  if (task_.get() == task) task_.Forget();
}

void FBL_Thread::Resume() {
  if (!handle_ || resumed_) return;
  resumed_ = true;
  OS_ResumeThread(handle_);
}

void FBL_Thread::Wait() {
  if (!handle_) return;
  // A client thread holding the kernel lock would wait for ever: the
  // thread it waits for could never enter.
  assert((tCurrent || tLockDepth == 0) &&
         "a client thread waits without the kernel lock");
  Resume();
  while (!finished_.load(std::memory_order_acquire)) {
    // A waiter that is itself the active kernel thread must give up the
    // lock, or this thread could never take it.
    if (ActiveThread() && ActiveThread() == tCurrent)
      YieldActiveThread();
    else
      OS_Sleep(0);
  }
  OS_JoinThread(handle_);
  handle_ = nullptr;
}

void FBL_Thread::YieldThread() {
  if (!started_.load(std::memory_order_acquire)) return;
  if (tCurrent == this) {
    // Leaving a recursive lock held twice would give nobody a turn.
    assert(tLockDepth == 1 && "a kernel thread yields holding the lock once");
    SetActive(false);
    LeaveKernelLock();
    gYieldCount.fetch_add(1, std::memory_order_relaxed);
    OS_Sleep(0);
    EnterKernelLock();
    SetActive(true);
  } else {
    OS_Sleep(0);
  }
}

void FBL_Thread::SetSkippedRecords(FBL_BitSet* records) {
  if (records == skipped_) return;
  delete skipped_;
  skipped_ = records;
}

uint32_t FBL_Thread::ThreadProc(void* p) {
  FBL_Thread* thread = static_cast<FBL_Thread*>(p);
  tCurrent = thread;
  EnterKernelLock();
  thread->SetActive(true);
  uint32_t code = thread->Run();
  thread->SetActive(false);
  // The last touch of the object: once the flag is seen the waiter may
  // join and delete it.
  thread->finished_.store(true, std::memory_order_release);
  LeaveKernelLock();
  tCurrent = nullptr;
  return code;
}

void InitThreads() {
  KernelLockHold hold;
  if (!gRegistry) gRegistry = new FBL_Array<FBL_Thread*>(false, 10);
  if (!gIdSet) gIdSet = new FBL_BitSet(kMaxThreads);
}

void ShutdownThreads() {
  KernelLockHold hold;
  delete gRegistry;
  gRegistry = nullptr;
  delete gIdSet;
  gIdSet = nullptr;
}

uint32_t RunTaskInPlace(FBL_Task* task) {
  if (!task) throw xFBL_Exception(kFBL_ErrMissingObject, "no task");
  FBL_Deleter<FBL_Task> guard(&task);
  task->Execute();
  return task->GetResult();
}

uint32_t RunTaskOnThread(FBL_Task* task) {
  if (!task) throw xFBL_Exception(kFBL_ErrMissingObject, "no task");
  FBL_Thread thread(0, FBL_Thread::kModeThread);
  thread.SetTask(task, false);
  thread.Resume();
  thread.Wait();
  return task->GetResult();
}

void YieldPoint(FBL_Task* task) {
  uint32_t now = OS_TickCount() >> 4;
  uint32_t last = gLastYieldTick.load(std::memory_order_relaxed);
  if (now - last <= kYieldInterval) return;
  gLastYieldTick.store(now, std::memory_order_relaxed);
  if (task && task->GetState() != FBL_Task::kRunning) return;
  YieldActiveThread();
}

void YieldActiveThread() {
  FBL_Thread* active = gActive.load(std::memory_order_acquire);
  if (!active) return;
  // Only the active thread itself may touch the object; everyone else just
  // gives up its time slice.
  if (active == tCurrent)
    active->YieldThread();
  else
    OS_Sleep(0);
}

FBL_Thread* ActiveThread() {
  return gActive.load(std::memory_order_acquire);
}

uint32_t LastYieldTick() {
  return gLastYieldTick.load(std::memory_order_relaxed);
}

uint32_t YieldCount() {
  return gYieldCount.load(std::memory_order_relaxed);
}
