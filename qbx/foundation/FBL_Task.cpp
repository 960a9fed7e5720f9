#include "qbx/foundation/FBL_Task.h"

#include "qbx/foundation/FBL_Thread.h"

FBL_Task::FBL_Task(const char* name)
    : mProgress(0),
      mThread(nullptr),
      mName(name),
      mState(kNew),
      mResult(0),
      mObserver(nullptr),
      mOwnsObserver(false) {}

FBL_Task::~FBL_Task() {
  if (mOwnsObserver) delete mObserver;
  mObserver = nullptr;
  if (FBL_Thread* thread = mThread.exchange(nullptr)) thread->SetTask(nullptr, false);
}

void FBL_Task::SetState(uint32_t state) { mState.store(state, std::memory_order_release); }

void FBL_Task::SetName(const char* name) {
  mName = name;
  if (mObserver) mObserver->NameChanged(mName.c_str());
}

void FBL_Task::SetObserver(FBL_TaskObserver* observer, bool owns) {
  if (mOwnsObserver && mObserver != observer) delete mObserver;
  mObserver = observer;
  mOwnsObserver = observer != nullptr && owns;
}

void FBL_Task::NotifyProgress(uint16_t percent) {
  if (mObserver) mObserver->Progress(percent);
}
