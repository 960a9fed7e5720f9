#include "qbx/tables/FBL_UseFormula.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "qbx/foundation/FBL_BitSetFile.h"
#include "qbx/foundation/FBL_EmbededFile.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_Formula.h"
#include "qbx/foundation/FBL_Set.h"
#include "qbx/foundation/FBL_Thread.h"
#include "qbx/tables/BF_BLOB.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/FBL_BaseField.h"
#include "qbx/tables/FBL_FieldFiles.h"
#include "qbx/tables/FBL_FieldIndex.h"
#include "qbx/tables/FBL_Table.h"

namespace {

// Resets a file's read-ahead window when the loop is left, by any way.
class ReadAheadGuard {
 public:
  explicit ReadAheadGuard(FBL_File* file) : file_(file) {
    if (file_) file_->SetReadAhead(0, file_->Length());
  }
  ~ReadAheadGuard() {
    if (file_) {
      try {
        file_->SetReadAhead(0, 0);
      } catch (...) {
      }
    }
  }
  ReadAheadGuard(const ReadAheadGuard&) = delete;
  ReadAheadGuard& operator=(const ReadAheadGuard&) = delete;

 private:
  FBL_File* file_;
};

FBL_EmbededFile* OpenFileOrNull(FBL_EmbededFile* file) {
  return file && file->IsOpen() ? file : nullptr;
}

// Progress in whole percent: step grows by m / 100 each time the count
// passes it.
class Progress {
 public:
  Progress(FBL_Task* task, uint32_t m)
      : task_(task), share_(m * 0.01), step_(m * 0.01) {}
  void Count(uint32_t n = 1) {
    count_ += n;
    if (count_ > step_ && share_ > 0) {
      while (count_ > step_) {
        step_ += share_;
        ++percent_;
      }
      task_->NotifyProgress(percent_ > 100 ? 100 : percent_);
    }
  }
  // The number of records to count, at least 1, up to and including the
  // one whose count tells the task a new percentage.
  uint32_t UntilNext() const {
    if (!(share_ > 0)) return UINT32_MAX;
    const double gap = step_ - count_;
    uint32_t k = gap < 0 ? 1 : gap >= 4e9 ? UINT32_MAX : uint32_t(gap) + 1;
    // The same comparison as Count, so rounding cannot misplace it.
    while (k > 1 && double(uint64_t(count_) + k - 1) > step_) --k;
    while (k < UINT32_MAX && !(double(uint64_t(count_) + k) > step_)) ++k;
    return k;
  }

 private:
  FBL_Task* task_;
  double share_;
  double step_;
  uint32_t count_ = 0;
  uint16_t percent_ = 0;
};

// Bytes of a value for duplicate checks: the text up to its NUL for the
// string types (the rest of their buffer is of no meaning), else the width.
std::string ValueKey(FBL_BaseField* field, const void* value) {
  const char* p = static_cast<const char*>(value);
  const FBL_FieldType t = field->Type();
  if (t == kTypeString || t == kTypeVarChar)
    return std::string(p, strnlen(p, field->ValueWidth()));
  return std::string(p, field->ValueWidth());
}

// The number fields read a record as one value of their width at
// (id - 1) x width of the column, behind the NULL bit of the id
// (FBL_BaseField::ReadFixedRecord). Only these exact classes: a derived
// class may read its records otherwise.
bool ReadsFixedColumn(const FBL_BaseField& f) {
  const std::type_info& t = typeid(f);
  return t == typeid(BF_BYTE) || t == typeid(BF_SHORT) ||
         t == typeid(BF_USHORT) || t == typeid(BF_LONG) ||
         t == typeid(BF_ULONG) || t == typeid(BF_FLOAT) ||
         t == typeid(BF_DOUBLE) || t == typeid(BF_LLong) ||
         t == typeid(BF_ULLong);
}

// Bytes of a file read through the cache a large piece at a time, so that
// a loop over records costs one cached read per piece instead of one per
// record. A byte range that the last piece does not hold whole is read on
// its own, so short reads fail as they would for the single read.
class PieceReader {
 public:
  static constexpr uint32_t kPiece = 64 * 1024;

  explicit PieceReader(FBL_File* file) : file_(file), piece_(kPiece) {}

  // The n bytes at offset, or null when they are not in the file's bytes
  // that one piece can hold (the caller reads them on its own then).
  const uint8_t* At(uint32_t offset, uint32_t n) {
    if (offset < begin_ || uint64_t(offset) + n > uint64_t(begin_) + size_) {
      begin_ = offset;
      const uint32_t length = file_->Length();
      size_ = length > offset ? std::min(kPiece, length - offset) : 0;
      if (size_ < n) {
        size_ = 0;
        return nullptr;
      }
      fbl_files::ReadAt(file_, begin_, piece_.data(), size_);
    }
    return piece_.data() + (offset - begin_);
  }

 private:
  FBL_File* file_;
  std::vector<uint8_t> piece_;
  uint32_t begin_ = 0;
  uint32_t size_ = 0;
};

// Loads record r into a number field exactly as its ReadRecord(r, nullptr)
// does (current record, changed and NULL flags, the value in machine
// order), from pieces of the column and of the NULL file.
class FixedColumnLoader {
 public:
  explicit FixedColumnLoader(FBL_BaseField* field)
      : field_(field),
        width_(field->ValueWidth()),
        column_(field->Descriptor()->Column()),
        nulls_(field->Descriptor()->Nulls()),
        swaps_(fbl_files::Swaps(column_)),
        values_(column_),
        nullBytes_(nulls_) {}

  void Load(uint32_t r) {
    field_->SetCurrentRecord(r);
    field_->SetChanged(false);
    void* value = field_->Value();
    if (nulls_) {
      bool isNull = false;
      if (r != 0 && r <= fbl_files::BitCount(nulls_)) {
        const uint32_t at = nulls_->HeaderSize() + (r - 1) / 8;
        const uint8_t* byte = nullBytes_.At(at, 1);
        uint8_t b = 0;
        if (byte)
          b = *byte;
        else
          fbl_files::ReadAt(nulls_, at, &b, 1);
        isNull = (b >> ((r - 1) % 8)) & 1;
      }
      field_->SetNull(isNull);
      if (isNull) {
        std::memset(value, 0, width_);
        return;
      }
    } else {
      field_->SetNull(false);
    }
    if (r == 0) return;
    const uint32_t at = (r - 1) * width_;
    if (const uint8_t* p = values_.At(at, width_))
      std::memcpy(value, p, width_);
    else
      fbl_files::ReadAt(column_, at, value, width_);
    if (swaps_) field_->SwapBytes(value, width_);
    end_ = at + width_;
  }

  // How many of the records r, r + 1, ... (at most max) are not NULL, as
  // far as the NULL bytes of one piece tell; 0 leaves record r to Load.
  uint32_t NonNullRun(uint32_t r, uint32_t max) {
    if (!nulls_) return max;
    const uint32_t bits = fbl_files::BitCount(nulls_);
    uint32_t i = 0;
    while (i < max) {
      const uint32_t rec = r + i;
      if (rec > bits) return max;  // past the NULL file: none is NULL
      const uint8_t* byte =
          nullBytes_.At(nulls_->HeaderSize() + (rec - 1) / 8, 1);
      if (!byte) return i;
      const uint32_t bit = (rec - 1) % 8;
      if (bit == 0 && *byte == 0) {
        i += 8;
        continue;
      }
      if ((*byte >> bit) & 1) return i;
      ++i;
    }
    return max;
  }

  // The values of records r to r + n - 1 in one piece, or null when they
  // are not all in the column (Load then reads them one by one, failing
  // where a single read would) or are stored in the other byte order.
  const uint8_t* Values(uint32_t r, uint32_t n) {
    if (swaps_ || r == 0) return nullptr;
    return values_.At((r - 1) * width_, n * width_);
  }

  uint32_t Width() const { return width_; }

  // The column's position as the last single read would have left it.
  void Finish() {
    if (end_) column_->SetPosition(end_);
  }

 private:
  FBL_BaseField* field_;
  uint32_t width_;
  FBL_EmbededFile* column_;
  FBL_BitSetFile* nulls_;
  bool swaps_;
  PieceReader values_;
  PieceReader nullBytes_;
  uint32_t end_ = 0;
};

// The first set bit of the set's bytes at or after r (ids from 1), count + 1
// when none is left.
uint32_t NextSet(const uint8_t* b, uint32_t count, uint32_t r) {
  while (r <= count) {
    const uint32_t s = (r - 1) & 7;
    const uint32_t byte = uint32_t(b[(r - 1) >> 3]) >> s;
    if (byte) {
      r += uint32_t(__builtin_ctz(byte));
      return r <= count ? r : count + 1;
    }
    r += 8 - s;
  }
  return count + 1;
}

// How many bits from the set bit r on are set one after the other, at
// most max.
uint32_t SetRun(const uint8_t* b, uint32_t count, uint32_t r, uint32_t max) {
  const uint32_t left = count - r + 1;
  if (max > left) max = left;
  uint32_t n = 0;
  while (n < max) {
    const uint32_t q = r + n;
    const uint32_t s = (q - 1) & 7;
    const uint32_t clear = (~uint32_t(b[(q - 1) >> 3]) & 0xFF) >> s;
    const uint32_t ones = clear ? uint32_t(__builtin_ctz(clear)) : 8 - s;
    n += ones;
    if (ones < 8 - s) break;
  }
  return n < max ? n : max;
}

// Records a visitor sees in one run at most. A run costs a few
// microseconds at most, so the yield point and a stop request set from
// outside are seen that much later than per record; the 128 ms of the
// yield rule are unaffected.
constexpr uint32_t kMaxRun = 1024;

// The visiting loop of FBL_UseFormula over a number field: the same visits,
// field states and errors as ReadRecord per record, with the column read in
// pieces; a bit set is walked byte by byte instead of through its iterator.
// Over a bit set, consecutive records that are not NULL go to the visitor
// as one run (FBL_ConstFormula::VisitRun) when it takes runs. Nothing sees
// the field between the records of a run (the visitor gets the values, the
// observer is told progress only at a run's end, and the yield point and
// the stop check run after it), so the field is loaded only with the run's
// last record, leaving the state its ReadRecord leaves.
void VisitFixedColumn(FBL_Task* task, FBL_BaseField* field,
                      FBL_ConstFormula* visitor, const FBL_Set* records,
                      Progress& progress) {
  FixedColumnLoader loader(field);
  struct Finish {
    FixedColumnLoader& l;
    ~Finish() {
      try {
        l.Finish();
      } catch (...) {
      }
    }
  } finish{loader};
  auto visit = [&](uint32_t r) {
    loader.Load(r);
    visitor->Visit(r, field->Value(), field->IsNull());
    progress.Count();
    YieldPoint(task);
    return !task->IsStopped();
  };
  if (const FBL_BitSet* bits = dynamic_cast<const FBL_BitSet*>(records)) {
    const uint8_t* b = bits->GetBits();
    const uint32_t count = bits->GetBitCount();
    bool runs = true;
    for (uint32_t r = NextSet(b, count, 1); r <= count;) {
      uint32_t n = 0;
      if (runs) {
        const uint32_t until = progress.UntilNext();
        n = SetRun(b, count, r, until < kMaxRun ? until : kMaxRun);
        n = loader.NonNullRun(r, n);
        const uint8_t* values = n > 1 ? loader.Values(r, n) : nullptr;
        if (!values) {
          n = 0;
        } else if (!visitor->VisitRun(r, values, loader.Width(), n)) {
          runs = false;
          n = 0;
        } else {
          loader.Load(r + n - 1);
          progress.Count(n);
          YieldPoint(task);
          if (task->IsStopped()) return;
        }
      }
      if (n == 0) {
        if (!visit(r)) return;
        n = 1;
      }
      r = NextSet(b, count, r + n);
    }
    return;
  }
  std::unique_ptr<FBL_SetIterator> it(records->CreateIterator());
  for (bool more = it->First(); more; more = it->Next())
    if (!visit(it->Current())) return;
}

}  // namespace

// ---------------------------------------------------------------------------

FBL_RecordTask::FBL_RecordTask(FBL_BaseField* field, FBL_Set* records,
                               bool ownsRecords, const char* name)
    : FBL_Task(name), field_(field) {
  FBL_ArraySet* array = dynamic_cast<FBL_ArraySet*>(records);
  if (!array) {
    records_.Reset(records, ownsRecords);
  } else if (ownsRecords) {
    array->SortRecords();
    records_.Reset(array, true);
  } else {
    FBL_Table* table = field ? field->GetTable() : nullptr;
    uint32_t size = table ? table->LastRecordId() : 0;
    // Ids beyond the table's last record cannot be visited anyway.
    std::unique_ptr<FBL_ArraySet> inRange(new FBL_ArraySet(array->Count()));
    for (uint32_t i = 0; i < array->Count(); ++i) {
      uint32_t id = (*array)[i];
      if (id != 0 && id <= size) inRange->AppendRecord(id);
    }
    records_.Reset(new FBL_BitSet(size, *inRange), true);
  }
}

FBL_RecordTask::~FBL_RecordTask() = default;

// ---------------------------------------------------------------------------
// FBL_UseFormula

FBL_UseFormula::FBL_UseFormula(FBL_BaseField* field, FBL_ConstFormula* visitor,
                               FBL_Set* records, bool ownsRecords,
                               const char* name, bool readWholeText)
    : FBL_RecordTask(field, records, ownsRecords, name ? name : "UseFormula"),
      visitor_(visitor),
      readWholeText_(readWholeText) {
  if (visitor_) visitor_->SetTask(this);
}

FBL_UseFormula::~FBL_UseFormula() {
  delete visitor_;
}

void FBL_UseFormula::Execute() {
  SetState(kRunning);
  struct EndState {
    FBL_Task* task;
    ~EndState() { task->SetState(FBL_Task::kFinished); }
  } endState{this};

  if (!field_ || !visitor_ || !records_) return;
  const FieldDescriptor* d = field_->Descriptor();
  BF_BLOB* blob = dynamic_cast<BF_BLOB*>(field_);
  const uint32_t m = records_->Count();
  {
    ReadAheadGuard column(OpenFileOrNull(d ? d->Column() : nullptr));
    ReadAheadGuard blobFile(field_->Type() == kTypeText
                                ? OpenFileOrNull(d ? d->BlobFile() : nullptr)
                                : nullptr);
    Progress progress(this, m);
    const bool fixed = !blob && d && d->Column() && ReadsFixedColumn(*field_);
    if (fixed)
      VisitFixedColumn(this, field_, visitor_, records_.get(), progress);
    std::unique_ptr<FBL_SetIterator> it(fixed ? nullptr
                                              : records_->CreateIterator());
    bool more = it && it->First();
    while (more) {
      const uint32_t r = it->Current();
      field_->ReadRecord(r, nullptr);
      if (field_->IsMethod()) {
        // A calculated field has no column: its value is its formula's.
        field_->ComputeMethodValue(r, field_->Value());
        visitor_->Visit(r, field_->Value(),
                        field_->NullFlag() || field_->IsNull());
      } else if (!blob || !readWholeText_) {
        visitor_->Visit(r, field_->Value(), field_->IsNull());
      } else {
        const uint32_t length = blob->GetDataLength();
        if (length != 0) {
          // The length comes from the BLOB file: room for the
          // closing NUL must not wrap to an empty buffer.
          if (size_t(length) + 1 == 0) throw std::bad_alloc();
          std::unique_ptr<char[]> text(new char[size_t(length) + 1]);
          blob->ReadData(text.get(), length, 0);
          text[length] = 0;
          visitor_->Visit(r, text.get(), false);
        }
      }
      progress.Count();
      YieldPoint(this);
      if (IsStopped()) break;
      more = it->Next();
    }
  }
  if (GetState() == kRunning && GetObserver()) {
    NotifyProgress(100);
    NotifyProgress(200);
  }
}

// ---------------------------------------------------------------------------
// FBL_ApplyFormula

FBL_ApplyFormula::FBL_ApplyFormula(FBL_BaseField* field, FBL_Formula* writer,
                                   FBL_Set* records, bool ownsRecords,
                                   const char* name)
    : FBL_RecordTask((field && (field->GetFlags() & kFieldConstant))
                         ? throw xFBL_FieldIsConstant()
                         : field,
                     records, ownsRecords, name ? name : "ApplyFormula"),
      writer_(writer) {
  if (writer_) writer_->SetTask(this);
}

FBL_ApplyFormula::~FBL_ApplyFormula() {
  delete writer_;
  delete[] precomputed_;
}

void FBL_ApplyFormula::PrecomputeUnique() {
  FBL_Table* table = field_->GetTable();
  const uint32_t w = field_->ValueWidth();
  const uint32_t m = records_->Count();
  std::unique_ptr<uint8_t[]> values(new uint8_t[(m ? m : 1) * (w + 1)]);
  uint32_t n = 0;
  std::set<std::string> seen;
  FBL_BitSet changing(table ? table->LastRecordId() : 0);

  std::unique_ptr<FBL_SetIterator> it(records_->CreateIterator());
  for (bool more = it->First(); more && n < m; more = it->Next()) {
    const uint32_t r = it->Current();
    if (table && table->GetRecordLock(r) != 0) continue;
    field_->ReadRecord(r, nullptr);
    bool isNull = field_->IsNull();
    writer_->Visit(r, field_->Value(), &isNull);
    uint8_t* slot = values.get() + n * (w + 1);
    std::memcpy(slot, field_->Value(), w);
    slot[w] = isNull ? 1 : 0;
    ++n;
    if (r <= changing.GetBitCount()) changing.SetBit(r);
    if (!isNull && !seen.insert(ValueKey(field_, slot)).second)
      throw xFBL_FieldIsUnique();
    if (writer_->GetTask() && IsStopped()) break;
  }
  // The records that keep their values must not hold one of the new ones.
  if (table && !seen.empty()) {
    std::unique_ptr<FBL_BitSet> all(table->GetAllRecords());
    std::unique_ptr<FBL_SetIterator> keep(all->CreateIterator());
    for (bool more = keep->First(); more; more = keep->Next()) {
      const uint32_t r = keep->Current();
      if (r <= changing.GetBitCount() && changing.GetBit(r)) continue;
      field_->ReadRecord(r, nullptr);
      if (!field_->IsNull() && seen.count(ValueKey(field_, field_->Value())))
        throw xFBL_FieldIsUnique();
    }
  }
  precomputed_ = values.release();
  precomputedCount_ = n;
}

void FBL_ApplyFormula::Execute() {
  SetState(kRunning);
  struct EndState {
    FBL_Task* task;
    ~EndState() { task->SetState(FBL_Task::kFinished); }
  } endState{this};

  if (!field_ || !writer_ || !records_) return;
  FBL_Table* table = field_->GetTable();
  const uint32_t n = table ? table->RecordCount() : 0;
  const uint32_t m = records_->Count();

  if (field_->GetFlags() & kFieldUnique) PrecomputeUnique();

  bool rebuild = false;
  try {
    if (m >= 0.3 * n && (field_->GetFlags() & kFieldIndexed)) {
      field_->ClearFlags(kFieldIndexed, true);
      rebuild = true;
      RecordLoop(m, nullptr);
    } else {
      const FieldDescriptor* d = field_->Descriptor();
      if ((field_->GetFlags() & kFieldIndexed) && !d->Index())
        field_->CreateIndexObject();
      RecordLoop(m, d->Index());
    }
  } catch (...) {
    if (rebuild) field_->SetFlags(kFieldIndexed, true);
    throw;
  }
  NotifyProgress(100);
  if (rebuild) field_->SetFlags(kFieldIndexed, true);
  if (GetState() == kRunning) NotifyProgress(200);
}

void FBL_ApplyFormula::RecordLoop(uint32_t m, FBL_FieldIndex* index) {
  FBL_Table* table = field_->GetTable();
  const FieldDescriptor* d = field_->Descriptor();
  FBL_EmbededFile* column = OpenFileOrNull(d->Column());
  const uint32_t w = field_->ValueWidth();

  if (index) {
    index->Open();
    field_->AllocOldValue();
  }
  struct Finish {
    FBL_BaseField* field;
    FBL_FieldIndex* index;
    FBL_EmbededFile* column;
    ~Finish() {
      try {
        if (column) {
          column->SetReadAhead(0, 0);
          column->Flush();
        }
        if (index) field->FlushIndex();
      } catch (...) {
      }
      if (!index) return;
      field->FreeOldValue();
      try {
        index->Close();
      } catch (...) {
      }
    }
  } finish{field_, index, column};
  // Without an index the column is read straight through.
  if (column && !index) column->SetReadAhead(0, column->Length());

  SetProgress(0);
  Progress progress(this, m);
  std::unique_ptr<FBL_SetIterator> it(records_->CreateIterator());
  if (!it->First()) return;
  FBL_Thread* thread = ActiveThread();
  if (thread)
    thread->SetSkippedRecords(
        new FBL_BitSet(table ? table->LastRecordId() : 0));
  uint32_t next = 0;
  do {
    const uint32_t r = it->Current();
    if (table && table->GetRecordLock(r) != 0) {
      if (thread && thread->GetSkippedRecords() &&
          r <= thread->GetSkippedRecords()->GetBitCount())
        thread->GetSkippedRecords()->SetBit(r);
    } else if (!precomputed_ || next < precomputedCount_) {
      // The record's stored value is loaded first: it is the old key that
      // leaves the index.
      field_->ReadRecord(r, nullptr);
      if (index) field_->SaveOldValue();
      bool isNull = field_->IsNull();
      if (precomputed_) {
        // The values belong to the unlocked records in their order.
        const uint8_t* slot = precomputed_ + next++ * (w + 1);
        std::memcpy(field_->Value(), slot, w);
        isNull = slot[w] != 0;
      } else {
        writer_->Visit(r, field_->Value(), &isNull);
      }
      field_->SetNull(isNull);
      field_->SetChanged(true);
      field_->WriteRecord(r);
      if (index) {
        field_->UseOldValue();
        field_->IndexDelete(true, r);
        field_->UseNewValue();
        field_->IndexInsert(r, nullptr, nullptr, true);
      }
    }
    progress.Count();
    YieldPoint(this);
  } while (!IsStopped() && it->Next());
}
