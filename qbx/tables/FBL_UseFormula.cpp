#include "qbx/tables/FBL_UseFormula.h"

#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>

#include "qbx/foundation/FBL_EmbededFile.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_Formula.h"
#include "qbx/foundation/FBL_Set.h"
#include "qbx/foundation/FBL_Thread.h"
#include "qbx/tables/BF_BLOB.h"
#include "qbx/tables/FBL_BaseField.h"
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
  void Count() {
    ++count_;
    if (count_ > step_ && share_ > 0) {
      while (count_ > step_) {
        step_ += share_;
        ++percent_;
      }
      task_->NotifyProgress(percent_ > 100 ? 100 : percent_);
    }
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

}  // namespace

// ---------------------------------------------------------------------------

FBL_RecordTask::FBL_RecordTask(FBL_BaseField* field, FBL_Set* records,
                               bool ownsRecords, const char* name)
    : FBL_Task(name), field_(field) {
  FBL_ArraySet* array = dynamic_cast<FBL_ArraySet*>(records);
  if (!array) {
    records_ = records;
    ownsRecords_ = ownsRecords;
  } else if (ownsRecords) {
    array->SortRecords();
    records_ = array;
    ownsRecords_ = true;
  } else {
    FBL_Table* table = field ? field->GetTable() : nullptr;
    uint32_t size = table ? table->LastRecordId() : 0;
    // Ids beyond the table's last record cannot be visited anyway.
    std::unique_ptr<FBL_ArraySet> inRange(new FBL_ArraySet(array->Count()));
    for (uint32_t i = 0; i < array->Count(); ++i) {
      uint32_t id = (*array)[i];
      if (id != 0 && id <= size) inRange->AppendRecord(id);
    }
    records_ = new FBL_BitSet(size, *inRange);
    ownsRecords_ = true;
  }
}

FBL_RecordTask::~FBL_RecordTask() {
  if (ownsRecords_) delete records_;
}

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
  FieldDescriptor* d = field_->Descriptor();
  BF_BLOB* blob = dynamic_cast<BF_BLOB*>(field_);
  const uint32_t m = records_->Count();
  {
    ReadAheadGuard column(OpenFileOrNull(d ? d->column : nullptr));
    ReadAheadGuard blobFile(field_->Type() == kTypeText
                                ? OpenFileOrNull(d ? d->blobFile : nullptr)
                                : nullptr);
    std::unique_ptr<FBL_SetIterator> it(records_->CreateIterator());
    Progress progress(this, m);
    bool more = it->First();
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
      PlainLoop(m);
    } else {
      FieldDescriptor* d = field_->Descriptor();
      if ((field_->GetFlags() & kFieldIndexed) && !d->index)
        field_->CreateIndexObject();
      if (d->index)
        IndexedLoop(m);
      else
        PlainLoop(m);
    }
  } catch (...) {
    if (rebuild) field_->SetFlags(kFieldIndexed, true);
    throw;
  }
  NotifyProgress(100);
  if (rebuild) field_->SetFlags(kFieldIndexed, true);
  if (GetState() == kRunning) NotifyProgress(200);
}

void FBL_ApplyFormula::PlainLoop(uint32_t m) {
  FBL_Table* table = field_->GetTable();
  FieldDescriptor* d = field_->Descriptor();
  FBL_EmbededFile* column = OpenFileOrNull(d->column);
  const uint32_t w = field_->ValueWidth();
  struct Finish {
    FBL_EmbededFile* column;
    ~Finish() {
      if (!column) return;
      try {
        column->SetReadAhead(0, 0);
        column->Flush();
      } catch (...) {
      }
    }
  } finish{column};
  if (column) column->SetReadAhead(0, column->Length());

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
    } else if (precomputed_) {
      if (next < precomputedCount_) {
        const uint8_t* slot = precomputed_ + next * (w + 1);
        field_->ReadRecord(r, nullptr);
        std::memcpy(field_->Value(), slot, w);
        field_->SetNull(slot[w] != 0);
        field_->SetChanged(true);
        field_->WriteRecord(r);
      }
      ++next;
    } else {
      field_->ReadRecord(r, nullptr);
      bool isNull = field_->IsNull();
      writer_->Visit(r, field_->Value(), &isNull);
      field_->SetNull(isNull);
      field_->SetChanged(true);
      field_->WriteRecord(r);
    }
    progress.Count();
    YieldPoint(this);
  } while (!IsStopped() && it->Next());
}

void FBL_ApplyFormula::IndexedLoop(uint32_t m) {
  FBL_Table* table = field_->GetTable();
  FieldDescriptor* d = field_->Descriptor();
  FBL_FieldIndex* index = d->index;
  FBL_EmbededFile* column = OpenFileOrNull(d->column);
  const uint32_t w = field_->ValueWidth();

  index->Open();
  field_->AllocOldValue();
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
        field->FlushIndex();
      } catch (...) {
      }
      field->FreeOldValue();
      try {
        index->Close();
      } catch (...) {
      }
    }
  } finish{field_, index, column};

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
    } else {
      // The record's stored value must be loaded first: it is the old
      // key that leaves the index.
      field_->ReadRecord(r, nullptr);
      field_->SaveOldValue();
      bool isNull = field_->IsNull();
      if (precomputed_) {
        if (next < precomputedCount_) {
          const uint8_t* slot = precomputed_ + next * (w + 1);
          std::memcpy(field_->Value(), slot, w);
          isNull = slot[w] != 0;
        }
        ++next;
      } else {
        writer_->Visit(r, field_->Value(), &isNull);
      }
      field_->SetNull(isNull);
      field_->SetChanged(true);
      field_->WriteRecord(r);
      field_->UseOldValue();
      field_->IndexDelete(true, r);
      field_->UseNewValue();
      field_->IndexInsert(r, nullptr, nullptr, true);
    }
    progress.Count();
    YieldPoint(this);
  } while (!IsStopped() && it->Next());
}
