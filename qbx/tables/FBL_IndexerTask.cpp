#include "qbx/tables/FBL_IndexerTask.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <typeinfo>

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_BitSetFile.h"
#include "qbx/foundation/FBL_DataFile.h"
#include "qbx/foundation/FBL_EmbededFile.h"
#include "qbx/foundation/FBL_Thread.h"
#include "qbx/foundation/os/OS_System.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/FBL_BaseField.h"
#include "qbx/tables/FBL_SecondaryIndex.h"
#include "qbx/tables/FBL_Table.h"

namespace {
constexpr uint32_t kColumnCacheLimit = 153600;

// A number key as an unsigned word of the key's own width in the order of
// the number field's CompareValues (-0 and +0 equal). False for a NaN,
// which that order holds equal to every number: no total order follows it.
template <class T>
bool OrderedWord(const uint8_t* key, uint64_t* word) {
  T v;
  std::memcpy(&v, key, sizeof v);
  constexpr uint64_t top = uint64_t(1) << (sizeof(T) * 8 - 1);
  if constexpr (std::is_floating_point_v<T>) {
    if (std::isnan(v)) return false;
    if (v == 0) v = 0;
    using Bits = std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>;
    Bits bits;
    std::memcpy(&bits, &v, sizeof bits);
    *word = (bits & top) ? Bits(~bits) : Bits(bits | top);
  } else if constexpr (std::is_signed_v<T>) {
    using U = std::make_unsigned_t<T>;
    *word = uint64_t(U(v)) ^ top;
  } else {
    *word = uint64_t(v);
  }
  return true;
}

// Sorts a chunk of keys of the plain number field of type T by key, then
// id, on words taken once per entry instead of a virtual compare per step.
// The order is the one of the field's compare with ids breaking ties.
// False, with the entries as they were, when a key has no place in a total
// order (a NaN).
template <class T>
bool SortNumberKeys(std::vector<uint8_t*>* entries, uint32_t keyLength) {
  if (keyLength != sizeof(T)) return false;
  struct Item {
    uint64_t word;
    uint32_t id;
    uint8_t* entry;
  };
  const size_t n = entries->size();
  std::vector<Item> items(n);
  bool idsAscending = true;
  for (size_t i = 0; i < n; ++i) {
    Item& it = items[i];
    uint8_t* e = (*entries)[i];
    if (!OrderedWord<T>(e, &it.word)) return false;
    std::memcpy(&it.id, e + keyLength, 4);
    it.entry = e;
    if (i && it.id <= items[i - 1].id) idsAscending = false;
  }
  if (idsAscending) {
    // The scan adds records in ascending id order: a stable sort by the
    // word alone then keeps equal keys by id. One counting and one placing
    // pass a byte of the word, skipping the bytes that all keys share.
    uint64_t any = 0, all = ~uint64_t(0);
    for (const Item& it : items) {
      any |= it.word;
      all &= it.word;
    }
    std::vector<Item> other(n);
    Item* from = items.data();
    Item* to = other.data();
    for (uint32_t shift = 0; shift < sizeof(T) * 8; shift += 8) {
      if ((((any ^ all) >> shift) & 255) == 0) continue;
      size_t count[256] = {};
      for (size_t i = 0; i < n; ++i) ++count[(from[i].word >> shift) & 255];
      size_t at = 0;
      for (size_t& c : count) {
        const size_t k = c;
        c = at;
        at += k;
      }
      for (size_t i = 0; i < n; ++i)
        to[count[(from[i].word >> shift) & 255]++] = from[i];
      std::swap(from, to);
    }
    for (size_t i = 0; i < n; ++i) (*entries)[i] = from[i].entry;
    return true;
  }
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    return a.word != b.word ? a.word < b.word : a.id < b.id;
  });
  for (size_t i = 0; i < n; ++i) (*entries)[i] = items[i].entry;
  return true;
}

// 1 when the field is one of the plain number classes and its keys were
// sorted, 0 when it is one but its keys cannot be sorted on words (a NaN,
// or keys of another width than its values), -1 for any other class (a
// class of its own may order its values its own way).
int SortPlainNumberKeys(const FBL_BaseField* field,
                        std::vector<uint8_t*>* entries, uint32_t keyLength) {
  const std::type_info& t = typeid(*field);
  bool sorted;
  if (t == typeid(BF_DOUBLE))
    sorted = SortNumberKeys<double>(entries, keyLength);
  else if (t == typeid(BF_LONG))
    sorted = SortNumberKeys<int32_t>(entries, keyLength);
  else if (t == typeid(BF_ULONG))
    sorted = SortNumberKeys<uint32_t>(entries, keyLength);
  else if (t == typeid(BF_FLOAT))
    sorted = SortNumberKeys<float>(entries, keyLength);
  else if (t == typeid(BF_LLong))
    sorted = SortNumberKeys<int64_t>(entries, keyLength);
  else if (t == typeid(BF_ULLong))
    sorted = SortNumberKeys<uint64_t>(entries, keyLength);
  else if (t == typeid(BF_SHORT))
    sorted = SortNumberKeys<int16_t>(entries, keyLength);
  else if (t == typeid(BF_USHORT))
    sorted = SortNumberKeys<uint16_t>(entries, keyLength);
  else
    return -1;
  return sorted ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// FBL_KeySorter

uint32_t FBL_KeySorter::CapacityFor(uint32_t entrySize,
                                    uint64_t physicalMemory) {
  const double n =
      (double(physicalMemory) / 4.0) * 0.5 / double(entrySize + 4) + 1.0;
  return n >= 10000.0 ? 10000u : std::max<uint32_t>(1u, uint32_t(n));
}

FBL_KeySorter::FBL_KeySorter(FBL_BaseField* field, uint32_t recordCount,
                             FBL_Task* task, FBL_SecondaryIndex* index)
    : field_(field),
      task_(task),
      index_(index),
      keyLength_(field->KeyLength()),
      entrySize_(keyLength_ + 4),
      capacity_(CapacityFor(entrySize_, OS_PhysicalMemorySize())),
      recordCount_(recordCount) {
  buffer_.resize(size_t(entrySize_) * capacity_);
  entries_.reserve(capacity_);
}

bool FBL_KeySorter::Stopped() const {
  const uint32_t s = task_ ? task_->GetState() : 1;
  return s == 2 || s == 3;
}

void FBL_KeySorter::AddKey(const void* key, uint32_t keyLength,
                           uint32_t recordId) {
  uint8_t* at = buffer_.data() + size_t(entries_.size()) * entrySize_;
  std::memset(at, 0, keyLength_);
  std::memcpy(at, key, std::min(keyLength, keyLength_));
  std::memcpy(at + keyLength_, &recordId, 4);
  entries_.push_back(at);
  ++totalAdded_;
  if (entries_.size() >= capacity_) Flush();
}

void FBL_KeySorter::SortIndexKeys() {
  const size_t n = entries_.size();
  if (n < 2) return;
  const uint32_t kl = keyLength_;
  auto less = [&](const uint8_t* a, const uint8_t* b) {
    const int16_t c = field_->CompareValues(a, b);
    if (c != 0) return c < 0;
    uint32_t ra, rb;
    std::memcpy(&ra, a + kl, 4);
    std::memcpy(&rb, b + kl, 4);
    return ra < rb;
  };
  // Without a kernel thread nothing can run between two heap steps, so no
  // yield and no stop can come during the sort: one introsort gives the
  // same order (keys, then ids, are all distinct) in far fewer compares.
  // A chunk with a NaN takes the heap sort below: the compare holds a NaN
  // equal to every number, which is no order an introsort may be given.
  if (!ActiveThread()) {
    const int numbers = SortPlainNumberKeys(field_, &entries_, kl);
    if (numbers == 1) return;
    if (numbers == -1) {
      std::sort(entries_.begin(), entries_.end(), less);
      return;
    }
  }
  auto sift = [&](size_t root, size_t end) {
    for (;;) {
      size_t child = 2 * root + 1;
      if (child >= end) return;
      if (child + 1 < end && less(entries_[child], entries_[child + 1]))
        ++child;
      if (!less(entries_[root], entries_[child])) return;
      std::swap(entries_[root], entries_[child]);
      root = child;
    }
  };
  for (size_t k = n / 2; k-- > 0;) {
    sift(k, n);
    if (task_ && task_->GetState() == 1) YieldPoint(task_);
    if (Stopped()) return;
  }
  for (size_t end = n - 1; end > 0; --end) {
    std::swap(entries_[0], entries_[end]);
    sift(0, end);
    if (task_ && task_->GetState() == 1) YieldPoint(task_);
    if (Stopped()) return;
  }
}

void FBL_KeySorter::Flush() {
  ++flushes_;
  SortIndexKeys();
  if (Stopped()) return;
  const FieldDescriptor* d = field_->Descriptor();
  if (d && !d->Index() && (d->Flags() & kFieldIndexed))
    field_->CreateIndexObject();
  if (index_->Field() != field_) index_->AimAt(field_);
  const uint32_t w = field_->ValueWidth();
  std::vector<uint8_t> saved(static_cast<uint8_t*>(field_->Value()),
                             static_cast<uint8_t*>(field_->Value()) + w);
  const bool wasNull = field_->NullFlag(), wasChanged = field_->ChangedFlag();
  auto restore = [&] {
    std::memcpy(field_->Value(), saved.data(), w);
    field_->SetNull(wasNull);
    field_->SetChanged(wasChanged);
  };
  step_ = recordCount_ * 0.01 * 2;
  threshold_ = inserted_ + step_;
  try {
    for (uint8_t* e : entries_) {
      if (task_ && task_->GetState() == 1) YieldPoint(task_);
      // The entry holds the field's key form, which only the field can
      // turn back into its value (a string's key is length-prefixed).
      field_->SetRawValue(e);
      uint32_t id;
      std::memcpy(&id, e + keyLength_, 4);
      index_->InsertKey(id);
      ++inserted_;
      if (task_ && inserted_ > threshold_) {
        threshold_ += step_;
        if (task_->GetProgress() < 100) {
          task_->SetProgress(uint16_t(task_->GetProgress() + 1));
          task_->NotifyProgress(task_->GetProgress());
        }
      }
      if (Stopped()) break;
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
  entries_.clear();
}

// ---------------------------------------------------------------------------
// FBL_IndexerTask

FBL_IndexerTask::FBL_IndexerTask(const char* name, FBL_SecondaryIndex* index)
    : FBL_Task(name), index_(index) {}

FBL_IndexerTask::~FBL_IndexerTask() = default;

void FBL_IndexerTask::Scan() {
  FBL_BaseField* field = index_->Field();
  const uint32_t n = table_->RecordCount();
  FBL_KeySorter sorter(field, n, this, index_);
  const double step = n * 0.02;
  double threshold = step;
  SetProgress(0);
  uint32_t processed = 0;
  const uint32_t last = records_->GetBitCount();
  // The fast scan reads the values straight from the column in large
  // blocks instead of loading each record; it needs values in the
  // machine's byte order at (r - 1) * width.
  const FieldDescriptor* d = field->Descriptor();
  FBL_EmbededFile* column = d ? d->Column() : nullptr;
  const bool fast = column && column->IsOpen() &&
                    field->Type() != kTypeVarChar && !field->IsMethod() &&
                    !column->Container()->Swapped();
  const uint32_t w = field->ValueWidth();
  std::unique_ptr<FBL_BitSet> nulls;
  if (fast && d->Nulls()) nulls.reset(d->Nulls()->ToBitSet());
  std::vector<uint8_t> block;
  uint64_t blockStart = 0, blockEnd = 0;  // column bytes held in block
  const uint32_t blockBytes =
      std::max<uint32_t>(w, (65536 / std::max<uint32_t>(w, 1)) * w);
  const uint32_t columnLength = fast ? column->Length() : 0;
  for (uint32_t r = 1; r <= last && GetState() == 1; ++r) {
    if (!records_->GetBit(r)) continue;
    if (fast) {
      const uint64_t at = uint64_t(r - 1) * w;
      if (at < blockStart || at + w > blockEnd) {
        blockStart = at;
        blockEnd = std::min<uint64_t>(at + blockBytes,
                                      std::max<uint64_t>(columnLength, at));
        block.assign(blockBytes, 0);
        if (blockEnd > blockStart) {
          column->SetPosition(uint32_t(blockStart));
          column->Read(block.data(), uint32_t(blockEnd - blockStart));
        }
        // A value past the column's end reads as zeros.
        blockEnd = blockStart + blockBytes;
      }
      field->SetNull(nulls && nulls->GetBit(r));
      field->SetChanged(true);
      field->IndexInsert(r, &sorter, block.data() + (at - blockStart), false);
    } else {
      if (!field->IsMethod()) field->ReadRecord(r, nullptr);
      field->IndexInsert(r, &sorter, nullptr, false);
    }
    ++processed;
    if (processed > threshold) {
      threshold += step;
      if (GetProgress() < 100) {
        SetProgress(uint16_t(GetProgress() + 1));
        NotifyProgress(GetProgress());
      }
    }
    YieldPoint(this);
  }
  if (GetState() == 1) sorter.Flush();
  index_->SetEntryCount(n);
}

void FBL_IndexerTask::Execute() {
  FBL_Thread* previousOwner = index_->OwnerThread();
  index_->SetOwnerThread(ActiveThread());
  index_->EnterLock();
  SetState(1);
  auto finish = [&] {
    SetState(2);
    index_->LeaveLock();
    index_->SetOwnerThread(previousOwner);
  };
  FBL_BaseField* field = index_->Field();
  FBL_EmbededFile* column = nullptr;
  try {
    if (index_->Exists()) {
      finish();
      return;
    }
    index_->Create();
    table_ = field->GetTable();
    if (!table_ || table_->RecordCount() == 0) {
      finish();
      return;
    }
    const FieldDescriptor* d = field->Descriptor();
    column = d ? d->Column() : nullptr;
    if (column && column->IsOpen()) {
      column->Flush();
      column->SetCacheLimit(kColumnCacheLimit);
      column->SetReadAhead(0, column->Length());
    } else {
      column = nullptr;
    }
    if (ActiveThread()) YieldActiveThread();
    index_->OpenForBuild();
    const uint32_t w = field->ValueWidth();
    std::vector<uint8_t> saved(static_cast<uint8_t*>(field->Value()),
                               static_cast<uint8_t*>(field->Value()) + w);
    const bool wasNull = field->NullFlag();
    try {
      records_.reset(table_->GetAllRecords());
      Scan();
    } catch (...) {
      std::memcpy(field->Value(), saved.data(), w);
      field->SetNull(wasNull);
      throw;
    }
    std::memcpy(field->Value(), saved.data(), w);
    field->SetNull(wasNull);
    if (column) {
      column->SetReadAhead(0, 0);
      column->SetCacheLimit(0);
      column = nullptr;
    }
    if (GetState() != 1) {
      index_->Delete();
    } else {
      SetProgress(100);
      NotifyProgress(100);
      index_->WriteHeader();
      index_->Close();
      index_->FBL_PageFile::Flush();
      index_->Container()->Flush();
      NotifyProgress(200);
    }
  } catch (...) {
    if (column) {
      column->SetReadAhead(0, 0);
      column->SetCacheLimit(0);
    }
    try {
      index_->Delete();
    } catch (...) {
    }
    finish();
    throw;
  }
  finish();
}
