// Per-record visitors: small objects that a record task (FBL_UseFormula,
// FBL_ApplyFormula) calls once for every record of a record set with that
// record's value of one field.
//
// Reading visitors (FBL_ConstFormula) look at the value: sums, extremes,
// searches. Writing visitors (FBL_Formula) produce the value that the task
// then stores. Each visitor knows the task that runs it (set by the task
// when it takes the visitor; null before), so that it can ask that task to
// stop early. The visitors throw nothing.
//
// Values arrive in their stored binary form (for text fields read whole:
// a NUL-terminated copy of the text).
#pragma once

#include <cstdint>

class FBL_Task;
class FBL_BitSet;

class FBL_ConstFormula {
 public:
  FBL_ConstFormula() : task_(nullptr) {}
  FBL_ConstFormula(const FBL_ConstFormula&) = delete;
  FBL_ConstFormula& operator=(const FBL_ConstFormula&) = delete;
  virtual ~FBL_ConstFormula() = default;

  // Returns whether the value was taken into account (false for NULL).
  virtual bool Visit(uint32_t record, const void* value, bool isNull) = 0;

  // A run of count non-NULL values of consecutive records first,
  // first + 1, ...: value k at values + k x stride, in the stored binary
  // form in machine order. A visitor that takes runs returns true after
  // doing exactly what count calls of Visit would; one that returns false
  // (the default) has done nothing, and the task calls Visit per record for
  // the rest of its loop. A visitor that may ask its task to stop must not
  // take runs, since the task looks at its state only after a run.
  virtual bool VisitRun(uint32_t first, const void* values, uint32_t stride,
                        uint32_t count) {
    (void)first;
    (void)values;
    (void)stride;
    (void)count;
    return false;
  }

  void SetTask(FBL_Task* task) { task_ = task; }
  FBL_Task* GetTask() const { return task_; }

 protected:
  FBL_Task* task_;  // not owned
};

class FBL_Formula {
 public:
  FBL_Formula() : task_(nullptr) {}
  FBL_Formula(const FBL_Formula&) = delete;
  FBL_Formula& operator=(const FBL_Formula&) = delete;
  virtual ~FBL_Formula() = default;

  // Writes the record's new value into value (the field's value buffer)
  // and its NULL flag into *isNull.
  virtual bool Visit(uint32_t record, void* value, bool* isNull) = 0;

  void SetTask(FBL_Task* task) { task_ = task; }
  FBL_Task* GetTask() const { return task_; }

 protected:
  FBL_Task* task_;  // not owned
};

// Sum, maximum and minimum see the values of one field type as f64:
// 2 Boolean and 3 Byte unsigned 8 bits, 4 Short signed 16, 5 UShort
// unsigned 16, 6 Long signed 32, 7 ULong unsigned 32, 8 Float, 9 Double.
// Values of other types are passed over (the visit still returns true).
// The three take runs of values as wide as their type or wider (the sum's
// additions in record order, so the result is the same to the bit); the
// maximum and minimum not over Booleans, where they may stop their task.
class FBL_SumFormula : public FBL_ConstFormula {
 public:
  explicit FBL_SumFormula(uint8_t type) : type_(type), sum_(0.0) {}
  bool Visit(uint32_t record, const void* value, bool isNull) override;
  bool VisitRun(uint32_t first, const void* values, uint32_t stride,
                uint32_t count) override;
  double GetSum() const { return sum_; }

 private:
  uint8_t type_;
  double sum_;
};

// The largest value seen (0.0 while none). Over Booleans a true value after
// the first one is final: the visitor asks its task to stop (state 3).
class FBL_MaxFormula : public FBL_ConstFormula {
 public:
  explicit FBL_MaxFormula(uint8_t type)
      : type_(type), max_(0.0), first_(true) {}
  bool Visit(uint32_t record, const void* value, bool isNull) override;
  bool VisitRun(uint32_t first, const void* values, uint32_t stride,
                uint32_t count) override;
  double GetMax() const { return max_; }
  bool IsFirst() const { return first_; }

 private:
  uint8_t type_;
  double max_;
  bool first_;
};

// The mirror of FBL_MaxFormula: a false Boolean after the first value is
// final.
class FBL_MinFormula : public FBL_ConstFormula {
 public:
  explicit FBL_MinFormula(uint8_t type)
      : type_(type), min_(0.0), first_(true) {}
  bool Visit(uint32_t record, const void* value, bool isNull) override;
  bool VisitRun(uint32_t first, const void* values, uint32_t stride,
                uint32_t count) override;
  double GetMin() const { return min_; }
  bool IsFirst() const { return first_; }

 private:
  uint8_t type_;
  double min_;
  bool first_;
};

// A reading visitor that marks records in a result set it does not own;
// the set must be sized for the table's highest record id and outlive the
// visitor's use.
class FBL_SearchByFormula : public FBL_ConstFormula {
 public:
  explicit FBL_SearchByFormula(FBL_BitSet* result) : result_(result) {}
  FBL_BitSet* GetResultSet() const { return result_; }

 protected:
  FBL_BitSet* result_;
};

// Writes one value, a copy of size bytes kept from construction, into
// every visited record and clears its NULL flag.
class FBL_ReplaceFormula : public FBL_Formula {
 public:
  FBL_ReplaceFormula(const void* value, uint8_t size);
  ~FBL_ReplaceFormula() override;
  bool Visit(uint32_t record, void* value, bool* isNull) override;

 private:
  uint8_t* value_;
  uint8_t size_;
};
