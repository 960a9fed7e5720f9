/*
 * Makes interface fields from type codes and runs one-call tasks over a field's records: replacing
 * a value, or taking a sum, minimum, maximum or average. Such a call checks the field, builds a
 * formula, hands it with the set to a task made by the field, and executes the task under the
 * interface lock. The task owns the formula, so an aggregate's result has to be read before the
 * task is deleted.
 */
#include "qbx/api/QBX_Helpers.h"

#include <memory>

#include "qbx/api/QBX_Field.h"
#include "qbx/api/QBX_Lock.h"
#include "qbx/api/QBX_ObjectPtr.h"
#include "qbx/api/QBX_TypedFields.h"
#include "qbx/foundation/FBL_Deleter.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_Formula.h"
#include "qbx/foundation/FBL_Set.h"
#include "qbx/tables/FBL_FieldTypes.h"
#include "qbx/tables/FBL_UseFormula.h"

// The QBX_Field constructor adds the new field to QBX_CurrentBaseObject, so that pointer must be
// right before the call. An unknown type code gives null and adds nothing.
QBX_Field* CreateApiFieldOfType(const char* name, uint8_t type) {
  // The field constructor takes this lock again on the same thread, so the lock must allow
  // nesting.
  QBX_Lock lock;
  switch (type) {
    case kTypeBool:
      return new QBX_Boolean(name, 0);
    case kTypeByte:
      return new QBX_Byte(name, 0);
    case kTypeShort:
      return new QBX_Short(name, 0);
    case kTypeUShort:
      return new QBX_UShort(name, 0);
    case kTypeLong:
      return new QBX_Long(name, 0);
    case kTypeULong:
    case kTypeRecID:
      return new QBX_ULong(name, 0);
    case kTypeFloat:
      return new QBX_Float(name, 0);
    case kTypeDouble:
      return new QBX_Double(name, 0);
    case kTypeString:
      // The 20 is only a starting length, as are the sizes given to the other variable-length
      // types.
      return new QBX_String(name, 20, 0xFFFF, 0);
    case kTypeDate:
      return new QBX_Date(name, 0);
    case kTypeTime:
      return new QBX_Time(name, 0);
    case kTypeDateTime:
      return new QBX_DateTime(name, 0);
    case kTypeObjectPtr:
      return new QBX_ObjectPtr(name, nullptr, 0);
    case kTypeText:
      return new QBX_Text(name, 10240, 0);
    case kTypePicture:
      return new QBX_Picture(name, 10240, 0);
    case kTypeBLOB:
      return new QBX_BLOB(name, 10240);
    case kTypeVarChar:
      return new QBX_VarChar(name, 20, 0xFFFF, 0);
    case kTypeLLong:
      return new QBX_LLong(name, 0);
    case kTypeULLong:
      return new QBX_ULLong(name, 0);
    default:
      return nullptr;
  }
}

namespace {

// Run it before anything is allocated. When it raises, a set handed over with ownsSet is deleted
// here, so the caller has given it up whether the call succeeds or fails.
void CheckField(QBX_Field* field, FBL_Set* records, uint8_t ownsSet) {
  if (field && field->GetKernelField()) return;
  if (ownsSet) delete records;
  throw xFBL_Exception(kFBL_ErrMissingObject, "field not bound");
}

// The sum, counting the values it takes (NULLs are neither summed nor
// counted).
class CountingSum : public FBL_ConstFormula {
 public:
  explicit CountingSum(uint8_t type) : sum_(type) {}
  bool Visit(uint32_t record, const void* value, bool isNull) override {
    const bool taken = sum_.Visit(record, value, isNull);
    // Both conditions are needed: a value the sum did not take must not count, and neither must a
    // NULL, whatever the sum answers for it. The values 10, NULL and 20 give sum 30 and count 2,
    // so the average is 15, not 10.
    if (taken && !isNull) ++count_;
    return taken;
  }
  double Sum() const { return sum_.GetSum(); }
  uint32_t Count() const { return count_; }

 private:
  FBL_SumFormula sum_;
  uint32_t count_ = 0;
};

}  // namespace

void QBX_ReplaceValue(QBX_Field* field, const void* value, FBL_Set* records,
                      uint8_t ownsSet) {
  QBX_Lock lock;
  CheckField(field, records, ownsSet);
  auto* formula = new FBL_ReplaceFormula(
      value, static_cast<uint8_t>(field->GetValueSize()));
  FBL_ApplyFormula* task =
      field->ApplyFormula(formula, records, ownsSet, nullptr);
  // Deletes the task on leaving the function, also when Execute raises, and with it the formula
  // and an owned set.
  FBL_Deleter<FBL_ApplyFormula> guard(&task);
  task->Execute();
}

namespace {

// Runs one aggregate over the field's records and reads its result before
// the task, which owns the formula, is deleted.
template <class Formula, class Result>
double Aggregate(QBX_Field* field, FBL_Set* records, uint8_t ownsSet,
                 Result result) {
  QBX_Lock lock;
  CheckField(field, records, ownsSet);
  auto* formula = new Formula(field->GetType());
  FBL_UseFormula* task = field->UseFormula(formula, records, ownsSet, nullptr);
  FBL_Deleter<FBL_UseFormula> guard(&task);
  task->Execute();
  // The result is computed before the local guard is destroyed, so the formula is still alive when
  // it is read.
  return result(*formula);
}

}  // namespace

double QBX_Sum(QBX_Field* field, FBL_Set* records, uint8_t ownsSet) {
  return Aggregate<FBL_SumFormula>(
      field, records, ownsSet,
      [](const FBL_SumFormula& f) { return f.GetSum(); });
}

// The result is a double, so a 64-bit integer beyond 2^53 may come back rounded: 9007199254740993
// has no exact double.
double QBX_Min(QBX_Field* field, FBL_Set* records, uint8_t ownsSet) {
  return Aggregate<FBL_MinFormula>(
      field, records, ownsSet,
      [](const FBL_MinFormula& f) { return f.GetMin(); });
}

double QBX_Max(QBX_Field* field, FBL_Set* records, uint8_t ownsSet) {
  return Aggregate<FBL_MaxFormula>(
      field, records, ownsSet,
      [](const FBL_MaxFormula& f) { return f.GetMax(); });
}

// Divides by the values summed, not by the set's size: NULLs, which the
// sum skips, would otherwise pull the average towards 0.
double QBX_Average(QBX_Field* field, FBL_Set* records, uint8_t ownsSet) {
  return Aggregate<CountingSum>(
      field, records, ownsSet, [](const CountingSum& f) {
        // Converting the count keeps the division floating: 7 over 2 gives 3.5. When no value was
        // counted the divisor is 0 and the result is not a finite number, so callers must expect
        // that for an empty or all-NULL set.
        return f.Sum() / static_cast<double>(f.Count());
      });
}
