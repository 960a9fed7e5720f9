/*
 * Walks a record set with an iterator and deletes each record that is not locked and can be
 * reached. The task's state steers the loop: a stop request made while progress is reported or at
 * the yield point is seen before the next record. A null object, a null set or a missing own table
 * leads straight to the finished state.
 */
#include "qbx/objects/OBL_DeleteRecords.h"

#include <memory>

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_Set.h"
#include "qbx/foundation/FBL_Thread.h"
#include "qbx/objects/OBL_BaseObject.h"
#include "qbx/objects/OBL_ObjectTable.h"

OBL_DeleteRecords::OBL_DeleteRecords(OBL_BaseObject* object, FBL_Set* records,
                                     bool ownsSet, const char* name)
    : FBL_Task(name ? name : "DeleteRecords"),
      object_(object),
      records_(records),
      ownsSet_(ownsSet ? 1 : 0) {}

OBL_DeleteRecords::~OBL_DeleteRecords() {
  if (ownsSet_) delete records_;
}

void OBL_DeleteRecords::Execute() {
  SetState(kRunning);
  OBL_ObjectTable* own = object_ ? object_->OwnTable() : nullptr;
  if (records_ && own) {
    const uint32_t n = records_->Count();
    // Below 100 records the step is below 1, so every record is a percent.
    const double step = n * 0.01;
    double threshold = step;
    uint32_t done = 0;
    uint16_t percent = 0;
    std::unique_ptr<FBL_SetIterator> it(records_->CreateIterator());
    bool more = it->First();
    if (more) {
      FBL_Thread* thread = ActiveThread();
      // Sized by the last record id because record ids serve as bit numbers.
      if (thread)
        thread->SetSkippedRecords(new FBL_BitSet(own->LastRecordId()));
      while (more) {
        const uint32_t r = it->Current();
        if (own->GetRecordLock(r) != 0) {
          if (FBL_Thread* t = ActiveThread())
            if (FBL_BitSet* skipped = t->GetSkippedRecords())
              skipped->SetBit(r);
        } else if (own->GoToRecord(r)) {
          object_->DeleteRecord();
        }
        ++done;
        // With 250 records the step is 2.5: record 3 reports 1, record 6 reports 2, record 248
        // reports 99.
        if (done > threshold) {
          threshold += step;
          ++percent;
          NotifyProgress(percent);
        }
        YieldPoint(this);
        if (IsStopped()) break;
        more = it->Next();
      }
      // A stop request has changed the state by now, which holds back both closing values.
      if (GetState() == kRunning) {
        NotifyProgress(100);
        NotifyProgress(200);
      }
    }
  }
  SetState(kFinished);
}
