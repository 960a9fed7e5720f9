/*
 * Passes a task's new name and progress straight to its observer, and cuts the observer and kernel
 * thread links on destruction.
 */
#include "qbx/foundation/FBL_Task.h"

#include "qbx/foundation/FBL_Thread.h"

FBL_Task::FBL_Task(const char* name)
    : progress_(0), thread_(nullptr), name_(name), state_(kNew), result_(0) {}

FBL_Task::~FBL_Task() {
  observer_.Reset(nullptr, false);
  // Null when the thread unlinked first; otherwise the thread forgets this task and so never
  // deletes it again.
  if (FBL_Thread* thread = thread_.exchange(nullptr)) thread->DetachTask(this);
}

void FBL_Task::SetState(uint32_t state) {
  state_.store(state, std::memory_order_release);
}

void FBL_Task::SetName(const char* name) {
  name_ = name;
  if (observer_) observer_->NameChanged(name_.c_str());
}

void FBL_Task::SetObserver(FBL_TaskObserver* observer, bool owns) {
  observer_.Reset(observer, owns);
}

void FBL_Task::NotifyProgress(uint16_t percent) {
  if (observer_) observer_->Progress(percent);
}
