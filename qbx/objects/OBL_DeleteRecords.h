// OBL_DeleteRecords: deletes a set of records of one base object one by one
// through OBL_BaseObject::DeleteRecord, so that every inheritance and link
// cascade applies, and reports progress in percent: one step per percent of
// the set (one per record below 100 records), then 100 and 200 when the run
// was not stopped. Locked records are skipped (and, inside a kernel thread,
// marked in its skipped-records set); a refused deletion is passed over.
//
// Runs in the calling thread (RunTaskInPlace). The base object must outlive
// the task; the record set (ids of the own table) is deleted with the task
// only when the task owns it.
//
// Errors: an error of a record's deletion ends the run and passes on; the
// records deleted before stay deleted and the state stays 1.
#pragma once

#include <cstdint>

#include "qbx/foundation/FBL_Task.h"

class OBL_BaseObject;
class FBL_Set;

class OBL_DeleteRecords : public FBL_Task {
 public:
  // A null name is "DeleteRecords".
  OBL_DeleteRecords(OBL_BaseObject* object, FBL_Set* records, bool ownsSet,
                    const char* name);
  ~OBL_DeleteRecords() override;

  void Execute() override;

 private:
  OBL_BaseObject* object_;
  FBL_Set* records_;
  uint8_t ownsSet_;
};
