// FBL_UseFormula and FBL_ApplyFormula: the record tasks that run a
// per-record visitor over a record set of one field.
//
// FBL_UseFormula lets a reading visitor (FBL_ConstFormula) see every record's
// value; FBL_ApplyFormula lets a writing visitor (FBL_Formula) produce a new
// value for every record and stores it, keeping the field's index in step
// and leaving locked records alone.
//
// Ownership: a task owns its visitor and deletes it; it owns the record set
// when asked to (and always owns the bit set it builds from an array set the
// caller keeps). The field, its table and a record set the caller keeps must
// outlive the task.
//
// Records are always visited in ascending id order: a bit set is used as it
// is; an owned array set is sorted in place; an array set the caller keeps is
// copied into a bit set sized to the table's last record id.
//
// Errors: the FBL_ApplyFormula constructor throws xFBL_FieldIsConstant (341)
// for a field with the constant flag; Execute throws xFBL_FieldIsUnique (344)
// before writing anything when the formula would give a unique field the
// same value in two records (or a value another record keeps). Field, index
// and file errors pass on after the clean-up steps; the state is 2 after
// Execute in every case.
#pragma once

#include <cstdint>

#include "qbx/foundation/FBL_MaybeOwned.h"
#include "qbx/foundation/FBL_Task.h"

class FBL_BaseField;
class FBL_Formula;
class FBL_ConstFormula;
class FBL_FieldIndex;
class FBL_Set;

class FBL_RecordTask : public FBL_Task {
 public:
  ~FBL_RecordTask() override;

  FBL_BaseField* Field() const { return field_; }
  const FBL_Set* Records() const { return records_.get(); }

 protected:
  FBL_RecordTask(FBL_BaseField* field, FBL_Set* records, bool ownsRecords,
                 const char* name);

  FBL_BaseField* field_;
  FBL_MaybeOwned<FBL_Set> records_;
};

class FBL_UseFormula : public FBL_RecordTask {
 public:
  FBL_UseFormula(FBL_BaseField* field, FBL_ConstFormula* visitor,
                 FBL_Set* records, bool ownsRecords,
                 const char* name = "UseFormula", bool readWholeText = false);
  ~FBL_UseFormula() override;

  void Execute() override;

  FBL_ConstFormula* Visitor() const { return visitor_; }

 private:
  FBL_ConstFormula* visitor_;
  bool readWholeText_;
};

class FBL_ApplyFormula : public FBL_RecordTask {
 public:
  FBL_ApplyFormula(FBL_BaseField* field, FBL_Formula* writer, FBL_Set* records,
                   bool ownsRecords, const char* name = "ApplyFormula");
  ~FBL_ApplyFormula() override;

  void Execute() override;

 private:
  // Writes the new values of the records; with an index, each record's old
  // key leaves it and the new one enters.
  void RecordLoop(uint32_t m, FBL_FieldIndex* index);
  // For a unique field: runs the writer over every record that will change
  // and refuses duplicates (344) before anything is written. The values are
  // kept and written by the loops instead of visiting a second time.
  void PrecomputeUnique();

  FBL_Formula* writer_;
  // Precomputed values of a unique field: ValueWidth bytes + 1 NULL byte
  // per record of the set, in visiting order.
  uint8_t* precomputed_ = nullptr;
  uint32_t precomputedCount_ = 0;
};
