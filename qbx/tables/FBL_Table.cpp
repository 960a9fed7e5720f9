#include "qbx/tables/FBL_Table.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "qbx/foundation/FBL_BLOBFile.h"
#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_BitSetFile.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_Thread.h"
#include "qbx/tables/BF_BLOB.h"
#include "qbx/tables/FBL_BaseField.h"
#include "qbx/tables/FBL_DataBase.h"
#include "qbx/tables/FBL_FieldFiles.h"
#include "qbx/tables/FBL_TableFile.h"

using namespace fbl_files;

namespace {

// The id that stands for a caller that is not a kernel thread (the
// programming interface calls from the client's thread). Kernel thread ids
// are handed out from 1 upwards, so the top id is practically never one.
constexpr uint16_t kClientThreadId = 0xFFFF;

}  // namespace

FBL_Table::FBL_Table() : fields_(false, 10) {}

FBL_Table::FBL_Table(FBL_DataBase* database, uint64_t tableFileId)
    : database_(database), fields_(false, 10) {
  if (database_) {
    FBL_TableFile* file = database_->GetTableFile(tableFileId);
    bitmap_ = file;
    header_ = &file->Header();
    deleted_ = &file->Deleted();
  }
}

FBL_Table::~FBL_Table() {
  try {
    Close();
  } catch (...) {
  }
  for (uint32_t i = 1; i <= fields_.Count(); ++i) delete fields_[i];
  fields_.SetCapacity(0);
  if (bitmap_) {
    // A database that closed first has left the file to its tables.
    if (FBL_DataBase* db = bitmap_->DataBase())
      db->ReleaseTableFile(bitmap_);
    else if (bitmap_->RemoveUse() == 0)
      delete bitmap_;
  }
}

FBL_DataBase* FBL_Table::GetDataBase() const {
  return bitmap_ ? bitmap_->DataBase() : database_;
}

uint64_t FBL_Table::TableFileId() const {
  return bitmap_ ? bitmap_->GetId() : 0;
}

uint32_t FBL_Table::FieldPosition(const FBL_BaseField* field) const {
  return fields_.Find(const_cast<FBL_BaseField*>(field));
}

uint16_t FBL_Table::CallerThreadId() {
  FBL_Thread* active = ActiveThread();
  return active ? active->Id() : kClientThreadId;
}

// ---------------------------------------------------------------------------
// Life cycle (slots 1 to 8)

void FBL_Table::Init() {
  if (!opened_) {
    PrepareOpen();
    OpenOrCreate();
  }
}

void FBL_Table::PrepareOpen() {}

void FBL_Table::OpenOrCreate() {
  if (!bitmap_->Exists()) Create();
  Open();
  opened_ = 1;
}

void FBL_Table::Create() {
  try {
    for (FBL_BaseField* f : fields_) f->CreateFiles();
    bitmap_->Create();
    bitmap_->Open();
    *header_ = RecordBitmapHeader{};
    deleted_->Clear();
    WriteHeader();
    bitmap_->Flush();
    bitmap_->Close();
  } catch (...) {
    // A table half made could never be opened or made again: what the
    // failed creation made goes.
    try {
      while (bitmap_->IsOpen()) bitmap_->Close();
    } catch (...) {
    }
    for (FBL_BaseField* f : fields_) {
      try {
        f->DropFiles();
      } catch (...) {
      }
    }
    try {
      bitmap_->Delete();
    } catch (...) {
    }
    *header_ = RecordBitmapHeader{};
    deleted_->Clear();
    throw;
  }
  current_ = 0;
}

void FBL_Table::Drop() {
  for (FBL_BaseField* f : fields_) f->DropFiles();
  if (FBL_UShortFile* locks = bitmap_->LocksFile()) {
    while (locks->IsOpen()) locks->Close();
    locks->Delete();
    bitmap_->SetLocksFile(nullptr);
  }
  while (bitmap_->IsOpen()) bitmap_->Close();
  bitmap_->Delete();
  *header_ = RecordBitmapHeader{};
  deleted_->Clear();
  opened_ = 0;
  current_ = 0;
}

namespace {

// The highest record id whose bit is set, 0 when none is.
uint32_t HighestSetBit(const FBL_BitSet& set) {
  const uint8_t* bytes = set.GetBits();
  for (uint32_t i = set.GetByteSize(); i-- > 0;) {
    if (bytes[i] == 0) continue;
    for (int b = 7; b >= 0; --b)
      if (bytes[i] & (1u << b))
        return std::min(i * 8 + b + 1, set.GetBitCount());
  }
  return 0;
}

}  // namespace

void FBL_Table::Open() {
  bitmap_->Open();
  uint32_t words[2] = {0, 0};
  ReadAt(bitmap_, 0, words, 8);
  if (Swaps(bitmap_)) {
    Reverse(&words[0], 4);
    Reverse(&words[1], 4);
  }
  // Searches size their sets by the header, so it is never trusted past the
  // bits the file holds. A count or last id the bits do not bear out comes
  // from a flush the disk cut short (the header written, the bitmap's growth
  // not) or from damage: the bits on disk say which records exist.
  const uint64_t bits = uint64_t(bitmap_->BitBytes()) * 8;
  header_->count = words[0];
  header_->last = words[1];
  if (header_->count != 0 || header_->last != 0) {
    std::unique_ptr<FBL_BitSet> all(GetAllRecords());
    header_->count = all ? all->Count() : 0;
    if (words[1] > bits || header_->count > words[1])
      header_->last = all ? HighestSetBit(*all) : 0;
  }
  current_ = 0;
  opened_ = 1;
  for (FBL_BaseField* f : fields_) f->OpenFiles();
}

// Close writes what it can and closes every file whatever fails on the way;
// the first error is reported afterwards.
void FBL_Table::Close() {
  if (!opened_ || !bitmap_) return;
  std::exception_ptr first;
  auto attempt = [&first](auto op) {
    try {
      op();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  };
  if (!bitmap_->IsReadOnly()) attempt([this] { Flush(); });
  opened_ = 0;
  for (FBL_BaseField* f : fields_) attempt([f] { f->CloseFiles(); });
  attempt([this] { bitmap_->Close(); });
  if (FBL_UShortFile* locks = bitmap_->LocksFile()) {
    attempt([locks] {
      while (locks->IsOpen()) locks->Close();
      locks->Delete();
    });
    bitmap_->SetLocksFile(nullptr);
  }
  if (first) std::rethrow_exception(first);
}

// In the order of the database's flush: the columns (a column's write-back
// carries its length with it), then the record bits and the count, so that
// a flush stopped at any write leaves records that are whole, or not there.
// The records deleted before it then let go of their NULL flags and VarChar
// values, which are written back in turn. A BLOB file goes last: every
// value a column names reached the disk when the column took it, and the
// space of the values let go of before this flush, which the columns and
// bits on disk now no longer name, is freed first, so that its write-back
// carries the frees.
void FBL_Table::Flush() {
  if (!opened_ || !bitmap_) throw xFBL_Exception(kFBL_ErrBadArgument);
  std::vector<FBL_BLOBFile*> blobFiles;
  std::vector<FBL_BaseField*> others;
  for (FBL_BaseField* f : fields_) {
    auto* b = dynamic_cast<BF_BLOB*>(f);
    FBL_BLOBFile* file = b ? b->BlobFile() : nullptr;
    if (!file) {
      f->FlushFiles();
      others.push_back(f);
      continue;
    }
    f->FlushFilesButBlobFile();
    blobFiles.push_back(file);
  }
  bitmap_->Flush();
  deleted_->BitsWritten();
  if (SettleDeletedRecords())
    for (FBL_BaseField* f : others) f->FlushFiles();
  for (FBL_BLOBFile* file : blobFiles) {
    file->ReleasePending();
    file->Flush();
  }
  if (FBL_DataBase* db = GetDataBase()) db->FlushDataFiles();
}

bool FBL_Table::SettleDeletedRecords() {
  bool any = false;
  // An id goes off the list once every field let go of its values: a
  // failure leaves the rest for the next flush.
  for (uint32_t id; (id = deleted_->FirstWritten()) != 0; any = true) {
    if (id <= header_->last)
      for (FBL_BaseField* f : fields_) f->ClearDeletedRecord(id);
    deleted_->Settled(id);
  }
  return any;
}

void FBL_Table::WriteHeader() {
  uint32_t words[2] = {header_->count, header_->last};
  if (Swaps(bitmap_)) {
    Reverse(&words[0], 4);
    Reverse(&words[1], 4);
  }
  WriteAt(bitmap_, 0, words, 8);
}

// ---------------------------------------------------------------------------
// Records (slots 9 to 17)

void FBL_Table::LoadCurrentRecord(uint32_t previous) {
  PrefetchColumns(current_, previous);
  ReadCurrentRecord();
}

void FBL_Table::PrefetchColumns(uint32_t id, uint32_t previous) const {
  // The columns lie in separate files: let their misses overlap. A record
  // a few ids from the one read before lies in the bytes just read.
  const uint32_t distance = id > previous ? id - previous : previous - id;
  if (previous == 0 || distance > kNearRecords)
    for (FBL_BaseField* f : fields_)
      if (!f->IsMethod()) f->PrefetchRecord(id);
}

void FBL_Table::ReadCurrentRecord() {
  for (FBL_BaseField* f : fields_) {
    if (f->IsMethod())
      f->SetCurrentRecord(current_);
    else
      f->ReadRecord(current_, nullptr);
    if (auto* b = dynamic_cast<BF_BLOB*>(f)) b->DropUnstored();
  }
}

void FBL_Table::AddRecord(bool checkUnique) {
  if (checkUnique) CheckUniqueFields();
  WriteNewRecord(NewRecordId());
}

uint32_t FBL_Table::NewRecordId() const {
  if (header_->count == header_->last) return header_->last + 1;
  const uint32_t id = bitmap_->FirstClear();
  return id == 0 || id > header_->last || deleted_->Unwritten(id)
             ? header_->last + 1
             : id;
}

void FBL_Table::WriteNewRecord(uint32_t id) {
  try {
    for (FBL_BaseField* f : fields_) f->WriteRecord(id);
    // The record counts only from here on: a failing field above leaves
    // the header and the bitmap as they were.
    header_->count += 1;
    if (id > header_->last) header_->last = id;
    WriteHeader();
    bitmap_->SetBit(id, true);
    deleted_->Reused(id);
  } catch (...) {
    // The fields written before the failure count the record as theirs,
    // which it may never become.
    for (FBL_BaseField* f : fields_)
      if (f->Descriptor()) f->Descriptor()->ForgetBlobHolders();
    throw;
  }
  if (FBL_UShortFile* locks = bitmap_->LocksFile()) {
    uint16_t zero = 0;
    WriteAt(locks, (id - 1) * 2, &zero, 2);
  }
  current_ = id;
}

void FBL_Table::UpdateRecord(bool checkLock) {
  if (!current_) return;
  if (checkLock && !CanModifyRecord(current_)) return;
  for (FBL_BaseField* f : fields_)
    if (f->ChangedFlag()) f->WriteRecord(current_);
}

void FBL_Table::DeleteRecord(bool force) {
  if (!current_) return;
  if (!force && !CanModifyRecord(current_)) return;
  const uint32_t deleted = current_;
  // One whose delete failed after its bit went is not counted off again.
  if (!GetBit(bitmap_, deleted)) return;
  // The bit goes first; the record's other values stay as they are until a
  // flush has written it (SettleDeletedRecords), so that a delete or a
  // flush stopped on the way leaves the record whole or gone, never present
  // with some of its values cleared. Then every field lets go of what it
  // holds at once (a BLOB field hands the value to its pending list) even
  // when one of them fails; the first failure is reported at the end.
  bitmap_->SetBit(deleted, false);
  if (header_->count > 0) header_->count -= 1;
  const bool cut = header_->count == 0 || deleted == header_->last;
  // The last record is cut off with its columns just below, once its bit is
  // on disk: nothing waits for it unless that fails.
  if (!cut) deleted_->Deleted(deleted);
  std::exception_ptr first;
  for (FBL_BaseField* f : fields_) {
    try {
      f->DeleteRecord(deleted);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (cut) {
    // The columns are cut straight on disk: the values of the records that
    // stay and then the record bits go first, so that a crash in between
    // never leaves a record whose columns end before it.
    try {
      WriteHeader();
      for (FBL_BaseField* f : fields_) f->FlushFiles();
      bitmap_->Flush();
    } catch (...) {
      deleted_->Deleted(deleted);
      throw;
    }
    deleted_->BitsWritten();
  }
  if (header_->count == 0) {
    TrimAfterLastRecord();
    current_ = 0;
  } else if (deleted == header_->last) {
    TrimAfterLastRecord();
    current_ = header_->last;
  } else {
    current_ = NextSetAfter(bitmap_, deleted);
  }
  WriteHeader();
  if (current_) LoadCurrentRecord(deleted);
  if (first) std::rethrow_exception(first);
}

void FBL_Table::TrimAfterLastRecord() {
  const uint32_t newLast =
      header_->count == 0 ? 0 : PrevSetBefore(bitmap_, current_);
  for (FBL_BaseField* f : fields_) f->SetRecordCount(newLast);
  bitmap_->SetBitCount(newLast);
  if (FBL_UShortFile* locks = bitmap_->LocksFile())
    locks->Truncate(newLast + 1);
  header_->last = newLast;
  deleted_->CutFrom(newLast + 1);
}

void FBL_Table::Truncate() {
  if (bitmap_->IsReadOnly()) return;
  Close();
  Drop();
  Create();
  Open();
}

bool FBL_Table::FirstRecord() {
  if (header_->count == 0) {
    current_ = 0;
    return false;
  }
  uint32_t id = NextSetAfter(bitmap_, 0);
  if (id != 0 && id != current_) {
    current_ = id;
    LoadCurrentRecord();
  }
  return id != 0;
}

bool FBL_Table::LastRecord() {
  if (header_->count == 0) {
    current_ = 0;
    return false;
  }
  uint32_t id = PrevSetBefore(bitmap_, 0xFFFFFFFFu);
  if (id != 0 && id != current_) {
    current_ = id;
    LoadCurrentRecord();
  }
  return id != 0;
}

bool FBL_Table::NextRecord() {
  if (!current_) return false;
  uint32_t id = NextSetAfter(bitmap_, current_);
  if (id == 0 || id == current_) return false;
  const uint32_t previous = current_;
  current_ = id;
  LoadCurrentRecord(previous);
  return true;
}

bool FBL_Table::PrevRecord() {
  if (!current_) return false;
  uint32_t id = PrevSetBefore(bitmap_, current_);
  if (id == 0 || id == current_) return false;
  const uint32_t previous = current_;
  current_ = id;
  LoadCurrentRecord(previous);
  return true;
}

bool FBL_Table::GoToRecord(uint32_t recordId) {
  if (recordId == 0) {
    current_ = 0;
    return false;
  }
  // The columns' lookups and misses overlap the bitmap's; a prefetch
  // changes nothing in the cache, so a record that is not there costs only
  // the lookups.
  PrefetchColumns(recordId, current_);
  if (!GetBit(bitmap_, recordId)) return false;
  current_ = recordId;
  ReadCurrentRecord();
  return true;
}

// ---------------------------------------------------------------------------
// Fields (slots 18 to 22)

void FBL_Table::AddField(FBL_BaseField* field) {
  if (field && !fields_.Find(field)) fields_.Add(field);
}

void FBL_Table::RemoveField(FBL_BaseField* field) {
  fields_.Remove(field, true);
}

void FBL_Table::CheckUniqueFields() {
  for (uint32_t i = 1; i <= fields_.Count(); ++i) CheckUniqueOnAdd(fields_[i]);
}

void FBL_Table::CheckUniqueOnAdd(FBL_BaseField*) {}
void FBL_Table::CheckUniqueOnUpdate(FBL_BaseField*) {}

// ---------------------------------------------------------------------------
// Other operations

FBL_BitSet* FBL_Table::GetAllRecords() {
  if (!bitmap_) return new FBL_BitSet(0);
  OpenGuard guard(bitmap_);
  if (bitmap_->BitBytes() == 0) return new FBL_BitSet(0);
  return bitmap_->ToBitSet();
}

void FBL_Table::ClearFieldValues() {
  for (FBL_BaseField* f : fields_) {
    if (f->Value()) std::memset(f->Value(), 0, f->ValueWidth());
    f->SetNull(true);
    f->SetChanged(true);
    if (auto* b = dynamic_cast<BF_BLOB*>(f)) b->DropUnstored();
  }
}

FBL_BaseField* FBL_Table::FindSameField(FBL_BaseField* field) {
  if (!field) return nullptr;
  for (FBL_BaseField* f : fields_)
    if (f->Descriptor() == field->Descriptor()) return f;
  return nullptr;
}

void FBL_Table::ForEachField(void (FBL_Table::*op)(FBL_BaseField*),
                             uint32_t firstPosition) {
  for (uint32_t i = firstPosition < 1 ? 1 : firstPosition; i <= fields_.Count();
       ++i)
    (this->*op)(fields_[i]);
}

// ---------------------------------------------------------------------------
// Locks

void FBL_Table::OpenLocksFile() {
  FBL_DataBase* db = GetDataBase();
  if (bitmap_->LocksFile() || !db) return;
  const uint32_t number = FBL_FileIdNumber(bitmap_->GetId());
  FBL_UShortFile* locks = new FBL_UShortFile(db->IndexContainer(false), number,
                                             FBL_FileIdHighHalf(-2, 0));
  bitmap_->SetLocksFile(locks);
  if (!locks->Exists()) {
    locks->Create();
    locks->Open();
    if (header_->last > 0) locks->SetLength(header_->last * 2);
  } else {
    locks->Open();
  }
}

namespace {

uint16_t ReadSlot(FBL_UShortFile* locks, uint32_t recordId) {
  if (recordId == 0 || (recordId - 1) * 2 + 2 > locks->Length()) return 0;
  uint16_t v = 0;
  ReadAt(locks, (recordId - 1) * 2, &v, 2);
  if (Swaps(locks)) Reverse(&v, 2);
  return v;
}

void WriteSlot(FBL_UShortFile* locks, uint32_t recordId, uint16_t v) {
  if (Swaps(locks)) Reverse(&v, 2);
  WriteAt(locks, (recordId - 1) * 2, &v, 2);
}

}  // namespace

bool FBL_Table::LockRecord(uint32_t recordId) {
  if (recordId == 0) return false;
  OpenLocksFile();
  FBL_UShortFile* locks = bitmap_->LocksFile();
  if (!locks) return false;
  const uint16_t me = CallerThreadId();
  const uint16_t holder = ReadSlot(locks, recordId);
  if (holder == 0) {
    WriteSlot(locks, recordId, me);
    return true;
  }
  return holder == me;
}

void FBL_Table::UnlockRecord(uint32_t recordId) {
  FBL_UShortFile* locks = bitmap_->LocksFile();
  if (!locks) return;
  if (recordId == 0 || ReadSlot(locks, recordId) != CallerThreadId())
    throw xFBL_Exception(kFBL_ErrBadArgument);
  WriteSlot(locks, recordId, 0);
}

uint16_t FBL_Table::GetRecordLock(uint32_t recordId) {
  FBL_UShortFile* locks = bitmap_->LocksFile();
  return locks ? ReadSlot(locks, recordId) : 0;
}

bool FBL_Table::CanModifyRecord(uint32_t recordId) {
  if (bitmap_->IsReadOnly()) return false;
  const uint16_t holder = GetRecordLock(recordId);
  return holder == 0 || holder == CallerThreadId();
}
