#include "qbx/foundation/FBL_Formula.h"

#include <cstring>

#include "qbx/foundation/FBL_Task.h"

namespace {

// The field type codes of the values the visitors read (those of the field
// types; this layer sees only the number).
enum : uint8_t {
  kBoolean = 2,
  kByte = 3,
  kShort = 4,
  kUShort = 5,
  kLong = 6,
  kULong = 7,
  kFloat = 8,
  kDouble = 9,
};

template <class T>
double As(const void* value) {
  T v;
  std::memcpy(&v, value, sizeof(T));
  return static_cast<double>(v);
}

// The f64 of a stored value; false for a type the visitors pass over.
bool ToDouble(uint8_t type, const void* value, double& out) {
  switch (type) {
    case kBoolean:
    case kByte:
      out = As<uint8_t>(value);
      return true;
    case kShort:
      out = As<int16_t>(value);
      return true;
    case kUShort:
      out = As<uint16_t>(value);
      return true;
    case kLong:
      out = As<int32_t>(value);
      return true;
    case kULong:
      out = As<uint32_t>(value);
      return true;
    case kFloat:
      out = As<float>(value);
      return true;
    case kDouble:
      out = As<double>(value);
      return true;
    default:
      return false;
  }
}

template <class T, class F>
void EachAs(const uint8_t* p, uint32_t stride, uint32_t count, F& f) {
  for (uint32_t k = 0; k < count; ++k, p += stride) f(As<T>(p));
}

// Calls f with the f64 of each of count values at stride bytes. False when
// a value of the type is wider than the stride (Visit would read past the
// value); true, calling nothing, for a type the visitors pass over.
template <class F>
bool EachValue(uint8_t type, const void* values, uint32_t stride,
               uint32_t count, F f) {
  const uint8_t* p = static_cast<const uint8_t*>(values);
  switch (type) {
    case kBoolean:
    case kByte:
      if (stride < 1) return false;
      EachAs<uint8_t>(p, stride, count, f);
      return true;
    case kShort:
      if (stride < 2) return false;
      EachAs<int16_t>(p, stride, count, f);
      return true;
    case kUShort:
      if (stride < 2) return false;
      EachAs<uint16_t>(p, stride, count, f);
      return true;
    case kLong:
      if (stride < 4) return false;
      EachAs<int32_t>(p, stride, count, f);
      return true;
    case kULong:
      if (stride < 4) return false;
      EachAs<uint32_t>(p, stride, count, f);
      return true;
    case kFloat:
      if (stride < 4) return false;
      EachAs<float>(p, stride, count, f);
      return true;
    case kDouble:
      if (stride < 8) return false;
      EachAs<double>(p, stride, count, f);
      return true;
    default:
      return true;
  }
}

void RequestStop(FBL_Task* task) {
  if (task) task->SetState(FBL_Task::kStopRequested);
}

}  // namespace

bool FBL_SumFormula::Visit(uint32_t, const void* value, bool isNull) {
  if (isNull) return false;
  double v;
  if (ToDouble(type_, value, v)) sum_ += v;
  return true;
}

bool FBL_SumFormula::VisitRun(uint32_t, const void* values, uint32_t stride,
                              uint32_t count) {
  // One addition per value in record order, as Visit does.
  double sum = sum_;
  if (!EachValue(type_, values, stride, count, [&](double v) { sum += v; }))
    return false;
  sum_ = sum;
  return true;
}

bool FBL_MaxFormula::Visit(uint32_t, const void* value, bool isNull) {
  if (isNull) return false;
  double v;
  if (!ToDouble(type_, value, v)) return true;
  if (first_) {
    max_ = v;
    first_ = false;
  } else if (type_ == kBoolean) {
    if (v == 1.0) {
      max_ = 1.0;
      RequestStop(task_);  // no larger Boolean can follow
    }
  } else if (v > max_) {
    max_ = v;
  }
  return true;
}

bool FBL_MaxFormula::VisitRun(uint32_t, const void* values, uint32_t stride,
                              uint32_t count) {
  if (type_ == kBoolean) return false;
  double max = max_;
  bool first = first_;
  if (!EachValue(type_, values, stride, count, [&](double v) {
        if (first) {
          max = v;
          first = false;
        } else if (v > max) {
          max = v;
        }
      }))
    return false;
  max_ = max;
  first_ = first;
  return true;
}

bool FBL_MinFormula::Visit(uint32_t, const void* value, bool isNull) {
  if (isNull) return false;
  double v;
  if (!ToDouble(type_, value, v)) return true;
  if (first_) {
    min_ = v;
    first_ = false;
  } else if (type_ == kBoolean) {
    if (v == 0.0) {
      min_ = 0.0;
      RequestStop(task_);  // no smaller Boolean can follow
    }
  } else if (v < min_) {
    min_ = v;
  }
  return true;
}

bool FBL_MinFormula::VisitRun(uint32_t, const void* values, uint32_t stride,
                              uint32_t count) {
  if (type_ == kBoolean) return false;
  double min = min_;
  bool first = first_;
  if (!EachValue(type_, values, stride, count, [&](double v) {
        if (first) {
          min = v;
          first = false;
        } else if (v < min) {
          min = v;
        }
      }))
    return false;
  min_ = min;
  first_ = first;
  return true;
}

FBL_ReplaceFormula::FBL_ReplaceFormula(const void* value, uint8_t size)
    : value_(new uint8_t[size ? size : 1]()), size_(size) {
  if (value && size) std::memcpy(value_, value, size);
}

FBL_ReplaceFormula::~FBL_ReplaceFormula() {
  delete[] value_;
}

bool FBL_ReplaceFormula::Visit(uint32_t, void* value, bool* isNull) {
  if (size_) std::memcpy(value, value_, size_);
  if (isNull) *isNull = false;
  return true;
}
