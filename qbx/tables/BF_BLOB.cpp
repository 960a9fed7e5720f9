#include "qbx/tables/BF_BLOB.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "qbx/foundation/FBL_BLOBFile.h"
#include "qbx/foundation/FBL_BitSetFile.h"
#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_FileStream.h"
#include "qbx/foundation/FBL_FileWin.h"
#include "qbx/foundation/FBL_Thread.h"
#include "qbx/foundation/FBL_ValueText.h"
#include "qbx/tables/FBL_BlobHolders.h"
#include "qbx/tables/FBL_DataBase.h"
#include "qbx/tables/FBL_FieldFiles.h"
#include "qbx/tables/FBL_Table.h"
#include "qbx/tables/FBL_UseFormula.h"

using namespace fbl_files;

namespace {

constexpr FBL_FieldFlags kNotForBlobs =
    kFieldIndexed | kFieldUnique | kFieldNullable;

FBL_FieldFlags Reduced(FBL_FieldFlags flags) {
  return static_cast<FBL_FieldFlags>(flags & ~(kNotForBlobs | kFieldUniqueAux));
}

// Values are copied a block at a time, so that a large one needs no buffer
// of its size.
constexpr uint32_t kFileBlock = 65536;

bool IsBlobKind(FBL_FieldType t) {
  return t == kTypeText || t == kTypePicture || t == kTypeBLOB;
}

}  // namespace

BF_BLOB::BF_BLOB(const char* name, FBL_FieldFlags flags)
    : BF_BLOB(name, kTypeBLOB, flags) {}

BF_BLOB::BF_BLOB(const char* name, FBL_FieldType type, FBL_FieldFlags flags)
    : BF_ULONG(name, type, Reduced(flags)) {
  Register();
}

BF_BLOB::~BF_BLOB() {
  if (auto d = registered_.lock()) d->BlobHolders().RemoveBuffer(this);
}

// The descriptor may change under the base class (a conversion, a clone):
// every way a reference comes into the buffer checks the listing first.
void BF_BLOB::Register() {
  if (!desc_ || (!registered_.owner_before(desc_) &&
                 !desc_.owner_before(registered_) && !registered_.expired()))
    return;
  if (auto d = registered_.lock()) d->BlobHolders().RemoveBuffer(this);
  desc_->BlobHolders().AddBuffer(this);
  registered_ = desc_;
}

void BF_BLOB::Unhold(uint32_t reference) {
  if (!desc_ || reference == 0) return;
  for (BF_BLOB* other : desc_->BlobHolders().Buffers())
    if (other != this && other->value == reference) other->Reread(reference);
}

// What the record holds now: read only for the buffer's sake, so a failure
// leaves it with no value rather than failing the write that freed it.
void BF_BLOB::Reread(uint32_t freed) {
  uint32_t reference = 0;
  try {
    if (RecordExists(current_)) reference = StoredReference(current_);
  } catch (...) {
    reference = 0;
  }
  value = reference == freed ? 0 : reference;
  isNull_ = value == 0 ? 1 : 0;
}

FBL_BLOBFile* BF_BLOB::BlobFile() const {
  return desc_ ? static_cast<FBL_BLOBFile*>(desc_->BlobFile()) : nullptr;
}

void BF_BLOB::ShareDescriptor(FBL_BaseField* source, FBL_Table* table) {
  BF_ULONG::ShareDescriptor(source, table);
  Register();
  if (BF_BLOB* b = dynamic_cast<BF_BLOB*>(source))
    segmentSize_ = b->segmentSize_;
}

void BF_BLOB::AssignFrom(FBL_BaseField* source) {
  changed_ = 1;
  if (!source || source->IsNull()) {
    // No value: the reference must not keep pointing at the old one.
    BF_BLOB::WriteData(nullptr, 0, 0);
    return;
  }
  if (IsBlobKind(source->Type())) {
    if (source->Descriptor() == Descriptor()) {
      Register();
      const uint32_t old = value;
      BF_BLOB* b = static_cast<BF_BLOB*>(source);
      value = b->value;
      // Two buffers hold it now: neither frees it at once.
      if (b->made_ == value) b->made_ = 0;
      if (old != value && BlobFile()) {
        OpenGuard guard(BlobFile());
        LetGo(old, 0);
      }
      return;
    }
    BF_BLOB* b = static_cast<BF_BLOB*>(source);
    const uint32_t n = b->GetDataLength();
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[n ? n : 1]);
    if (n) b->ReadData(bytes.get(), n, 0);
    WriteData(bytes.get(), n, 0);
    return;
  }
  char text[512];
  text[0] = 0;
  if (source->Value())
    FormatValue(source->Value(), source->Type(), text, sizeof text);
  WriteData(text, static_cast<uint32_t>(strnlen(text, sizeof text)), 0);
}

bool FBL_FindNullBlobsFormula::Visit(uint32_t recordId, const void* value,
                                     bool) {
  uint32_t reference;
  std::memcpy(&reference, value, 4);
  if (reference == 0 && recordId != 0 && recordId <= result_->GetBitCount())
    result_->SetBit(recordId);
  return true;
}

FBL_BitSet* BF_BLOB::FindNulls() {
  FBL_Table* table = GetTable();
  std::unique_ptr<FBL_BitSet> result(
      new FBL_BitSet(table ? table->LastRecordId() : 0));
  if (!table) return result.release();
  const uint32_t saved = value;
  const uint32_t savedRecord = current_;
  RunTaskInPlace(new FBL_UseFormula(this,
                                    new FBL_FindNullBlobsFormula(result.get()),
                                    table->GetAllRecords(), true));
  value = saved;
  current_ = savedRecord;
  return result.release();
}

void BF_BLOB::SetFlags(FBL_FieldFlags mask, bool saveSchema) {
  mask = Reduced(mask);
  if (mask) BaseSetFlags(mask, saveSchema);
}

// Description record tail: u32 segment size (from schema version 292).
void BF_BLOB::WriteDescription(FBL_FileStream* stream) {
  BF_ULONG::WriteDescription(stream);
  stream->WriteU32(segmentSize_);
}

void BF_BLOB::ReadDescription(FBL_FileStream* stream) {
  BF_ULONG::ReadDescription(stream);
  if (FBL_GetSchemaVersion() >= 292) {
    segmentSize_ = stream->ReadU32();
    if (segmentSize_ < 128) segmentSize_ = 128;
  }
}

void BF_BLOB::CreateFileObjects(uint16_t fieldNumber) {
  if (!table_ || !desc_) return;
  BF_ULONG::CreateFileObjects(fieldNumber);
  FBL_DataBase* db = GetDataBase();
  if (!desc_->BlobFile() && db) {
    const uint64_t id = FileIdFor(7, fieldNumber);
    desc_->SetBlobFile(std::make_unique<FBL_BLOBFile>(
        db->BlobContainer(), FBL_FileIdNumber(id), FBL_FileIdHigh(id),
        segmentSize_));
  }
}

// The column may change while its files are closed or made anew.
void BF_BLOB::CreateFiles() {
  if (desc_) desc_->ForgetBlobHolders();
  BF_ULONG::CreateFiles();
}

void BF_BLOB::DropFiles() {
  if (desc_) desc_->ForgetBlobHolders();
  BF_ULONG::DropFiles();
}

void BF_BLOB::OpenFiles() {
  if (desc_) desc_->ForgetBlobHolders();
  BF_ULONG::OpenFiles();
}

void BF_BLOB::CloseFiles() {
  if (desc_) desc_->ForgetBlobHolders();
  BF_ULONG::CloseFiles();
}

bool BF_BLOB::RecordExists(uint32_t recordId) const {
  return table_ && recordId != 0 && table_->BitmapFile() &&
         table_->BitmapFile()->IsOpen() &&
         GetBit(table_->BitmapFile(), recordId);
}

uint32_t BF_BLOB::StoredReference(uint32_t recordId) {
  if (!desc_ || !desc_->Column() || recordId == 0 ||
      recordId * 4ull > desc_->Column()->Length())
    return 0;
  uint32_t reference = 0;
  ReadAt(desc_->Column(), (recordId - 1) * 4, &reference, 4);
  if (Swaps(desc_->Column())) Reverse(&reference, 4);
  return reference;
}

namespace {

// References read from columns to tell which records hold a value.
std::atomic<uint64_t> gHolderReads{0};

}  // namespace

uint64_t BF_BLOB::HolderReads() {
  return gHolderReads;
}

bool BF_BLOB::RecordsKnown() const {
  return table_ && table_->BitmapFile() && table_->BitmapFile()->IsOpen();
}

// The column is read a block at a time, the live records' ids no further
// than the table's last.
template <class Visit>
void BF_BLOB::ForEachStoredReference(Visit visit) {
  FBL_EmbededFile* column = desc_->Column();
  const uint64_t ids =
      std::min<uint64_t>(column->Length() / 4, table_->LastRecordId());
  const bool swaps = Swaps(column);
  constexpr uint32_t kBlock = 4096;
  std::unique_ptr<uint32_t[]> block(new uint32_t[kBlock]);
  for (uint64_t first = 0; first < ids; first += kBlock) {
    const uint32_t n = uint32_t(std::min<uint64_t>(kBlock, ids - first));
    ReadAt(column, uint32_t(first * 4), block.get(), n * 4);
    gHolderReads.fetch_add(n, std::memory_order_relaxed);
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t r = block[i];
      if (swaps) Reverse(&r, 4);
      if (r != 0 && !visit(uint32_t(first) + i + 1, r)) return;
    }
  }
}

// One pass: the references sorted with their ids; only a reference found
// more than once has its records' bits looked up (a deleted record's slot
// may still name a value).
bool BF_BLOB::CountHolders(uint32_t deleted) {
  if (!desc_) return false;
  FBL_BlobHolders& holders = desc_->BlobHolders();
  if (holders.Counted()) return true;
  if (!RecordsKnown()) return false;
  std::map<uint32_t, uint32_t> shared;
  if (desc_->Column()) {
    std::vector<uint64_t> stored;
    ForEachStoredReference([&](uint32_t id, uint32_t r) {
      stored.push_back(uint64_t(r) << 32 | id);
      return true;
    });
    std::sort(stored.begin(), stored.end());
    for (size_t i = 0; i < stored.size();) {
      size_t end = i + 1;
      while (end < stored.size() && stored[end] >> 32 == stored[i] >> 32) ++end;
      if (end - i > 1) {
        uint32_t live = 0;
        for (size_t k = i; k < end; ++k) {
          const uint32_t id = uint32_t(stored[k]);
          if (id == deleted || RecordExists(id)) ++live;
        }
        if (live > 1) shared.emplace(uint32_t(stored[i] >> 32), live);
      }
      i = end;
    }
  }
  holders.SetShared(std::move(shared));
  return true;
}

bool BF_BLOB::ReferredToByRecord(uint32_t reference, uint32_t exclude) {
  if (!desc_ || !desc_->Column()) return false;
  // Without the record bitmap there is no telling which ids are records:
  // the value is kept.
  if (!RecordsKnown()) return true;
  FBL_BlobHolders& holders = desc_->BlobHolders();
  if (holders.TakeUnstored(reference)) return false;
  if (!CountHolders() || holders.Shared(reference)) return true;
  // One record at most refers to it: most often the current one, whose
  // column still names the value it loaded.
  if (current_ != exclude && RecordExists(current_) &&
      StoredReference(current_) == reference)
    return true;
  // A value that came from elsewhere (another field object of the column):
  // the column tells.
  bool found = false;
  ForEachStoredReference([&](uint32_t id, uint32_t r) {
    found = r == reference && id != exclude && RecordExists(id);
    return !found;
  });
  return found;
}

void BF_BLOB::LetGo(uint32_t reference, uint32_t exclude) {
  FBL_BLOBFile* file = BlobFile();
  if (reference == 0 || !file) return;
  OpenGuard guard(file);
  if (!ReferredToByRecord(reference, exclude)) GiveBack(reference);
}

void BF_BLOB::GiveBack(uint32_t reference) {
  FBL_BLOBFile* file = BlobFile();
  if (reference == 0 || !file) return;
  OpenGuard guard(file);
  if (reference == made_) {
    made_ = 0;
    file->Delete(reference);
    return;
  }
  Unhold(reference);
  // The column on disk may name it (a flush or a write-back of its block):
  // the column, which names what replaced it, reaches the disk before the
  // segments are freed. Should that fail, the next flush that succeeds
  // frees them.
  try {
    if (desc_ && desc_->Column()) desc_->Column()->Flush();
  } catch (...) {
    file->Release(reference);
    throw;
  }
  file->Delete(reference);
}

void BF_BLOB::DropUnstored() {
  if (made_ == 0 || made_ == value) return;
  const uint32_t abandoned = made_;
  made_ = 0;
  FBL_BLOBFile* file = BlobFile();
  if (!file) return;
  OpenGuard guard(file);
  if (desc_) desc_->BlobHolders().TakeUnstored(abandoned);
  file->Delete(abandoned);
}

void BF_BLOB::CopyOnWrite(uint32_t keep) {
  FBL_BLOBFile* file = BlobFile();
  if (value == 0 || value == made_ || !file) return;
  OpenGuard guard(file);
  keep = std::min(keep, file->GetLength(value));
  uint32_t copy = 0;
  try {
    std::unique_ptr<uint8_t[]> block(new uint8_t[kFileBlock]);
    for (uint32_t done = 0; done < keep;) {
      const uint32_t n = std::min(kFileBlock, keep - done);
      file->Read(block.get(), n, value, done);
      copy = file->Write(block.get(), n, copy, done);
      done += n;
    }
  } catch (...) {
    try {
      file->Delete(copy);
    } catch (...) {
      // The copy's own error is the one to report.
    }
    throw;
  }
  // The old value stays its record's until WriteRecord stores another.
  value = copy;
  made_ = copy;
  if (copy && desc_) desc_->BlobHolders().Made(copy);
}

void BF_BLOB::StoreReference(uint32_t recordId) {
  try {
    BF_ULONG::WriteRecord(recordId);
  } catch (...) {
    // The column may or may not hold the new reference.
    if (desc_) desc_->ForgetBlobHolders();
    throw;
  }
}

void BF_BLOB::Released(uint32_t reference, bool counted) {
  FBL_BLOBFile* file = BlobFile();
  if (reference == 0 || !file || !counted) return;
  OpenGuard guard(file);
  if (!desc_->BlobHolders().Lost(reference)) GiveBack(reference);
}

void BF_BLOB::WriteRecord(uint32_t recordId) {
  Register();
  const uint32_t old = RecordExists(recordId) ? StoredReference(recordId) : 0;
  // Stored (or maybe stored, should the write fail): no longer freed at
  // once; a value let go before it is pending again while a record holds it.
  if (value == made_) made_ = 0;
  if (value != 0 && BlobFile()) {
    BlobFile()->Keep(value);
    // The value reaches the disk before the column that names it can.
    if (value != old) BlobFile()->Flush();
  }
  // The count describes the column before it changes.
  const bool counted = old != 0 && old != value
                           ? CountHolders()
                           : desc_ && desc_->BlobHolders().Counted();
  StoreReference(recordId);
  if (old == value || !desc_) return;
  // A value made for this record has no other holder; any other came from
  // a record that holds it too.
  FBL_BlobHolders& holders = desc_->BlobHolders();
  if (value != 0 && !holders.TakeUnstored(value) && counted)
    holders.Gained(value);
  Released(old, counted);
}

// The table has cleared the record's bit. Its column keeps naming the value,
// which goes to the BLOB file's pending list: freed by the end of the next
// flush that succeeds, which writes the cleared bit first. So a delete that
// fails on the way or a crash before that flush leaves the record whole or
// gone, never present with its value freed or wiped.
void BF_BLOB::DeleteRecord(uint32_t recordId) {
  const uint32_t stored = StoredReference(recordId);
  // One put into the buffer but never stored goes too.
  const uint32_t buffered = value;
  value = 0;
  BF_ULONG::DeleteRecord(recordId);
  FBL_BLOBFile* file = BlobFile();
  if (!file) return;
  OpenGuard guard(file);
  if (stored != 0 && CountHolders(recordId) &&
      !desc_->BlobHolders().Lost(stored)) {
    Unhold(stored);
    file->Release(stored);
  }
  if (buffered != stored) LetGo(buffered, recordId);
}

uint32_t BF_BLOB::ReadRecord(uint32_t recordId, void* buffer) {
  if (!buffer) Register();
  return BF_ULONG::ReadRecord(recordId, buffer);
}

void BF_BLOB::WriteData(const void* bytes, uint32_t n, uint32_t offset) {
  changed_ = 1;
  FBL_BLOBFile* file = BlobFile();
  if (bytes && n > 0) {
    if (!file) return;
    Register();
    OpenGuard guard(file);
    CopyOnWrite(offset);
    const bool made = value == 0;
    value = file->Write(bytes, n, value, offset);
    if (made) {
      made_ = value;
      if (desc_) desc_->BlobHolders().Made(value);
    }
    isNull_ = 0;
    return;
  }
  // An empty value is no value.
  const uint32_t old = value;
  value = 0;
  LetGo(old, 0);
}

void BF_BLOB::ReadData(void* buffer, uint32_t n, uint32_t offset) {
  FBL_BLOBFile* file = BlobFile();
  if (value == 0 || !file || n == 0) return;
  OpenGuard guard(file);
  file->Read(buffer, n, value, offset);
}

void BF_BLOB::DeleteData() {
  changed_ = 1;
  if (value != 0 && BlobFile()) {
    const uint32_t old = value;
    value = 0;
    LetGo(old, 0);
  }
}

void BF_BLOB::SetDataLength(uint32_t n) {
  FBL_BLOBFile* file = BlobFile();
  if (value == 0 || !file) return;
  changed_ = 1;
  if (n == 0) {
    const uint32_t old = value;
    value = 0;
    LetGo(old, 0);
    return;
  }
  OpenGuard guard(file);
  CopyOnWrite(n);
  file->SetLength(value, n);
}

uint32_t BF_BLOB::GetDataLength() {
  FBL_BLOBFile* file = BlobFile();
  if (value == 0 || !file) return 0;
  OpenGuard guard(file);
  return file->GetLength(value);
}

void BF_BLOB::SetSegmentSize(uint32_t size, bool saveSchema) {
  segmentSize_ = size < 128 ? 128 : size;
  FBL_DataBase* db = GetDataBase();
  if (saveSchema && db) db->SaveSchema();
}

void BF_BLOB::ExportToFile(const char* path) {
  FBL_FileWin file(path);
  file.Create();
  file.Open();
  const uint32_t length = GetDataLength();
  std::unique_ptr<uint8_t[]> block(new uint8_t[kFileBlock]);
  for (uint32_t done = 0; done < length;) {
    const uint32_t n = std::min(kFileBlock, length - done);
    ReadData(block.get(), n, done);
    file.RawWrite(block.get(), done, n);
    done += n;
  }
  file.Close();
}

void BF_BLOB::ImportFromFile(const char* path) {
  FBL_FileWin file(path);
  file.Open();
  const uint32_t length = file.Length();
  // The file goes into a new value; the old one is freed only when the
  // whole file has been read.
  const uint32_t old = value, oldMade = made_;
  value = 0;
  made_ = 0;
  try {
    std::unique_ptr<uint8_t[]> block(new uint8_t[kFileBlock]);
    for (uint32_t done = 0; done < length;) {
      const uint32_t n = std::min(kFileBlock, length - done);
      if (file.RawRead(block.get(), done, n) != n)
        throw xFBL_Exception(kFBL_ErrBadArgument, path);
      WriteData(block.get(), n, done);
      done += n;
    }
  } catch (...) {
    if (value != 0) DeleteData();
    value = old;
    made_ = oldMade;
    throw;
  }
  file.Close();
  const uint32_t fresh = value, freshMade = made_;
  value = old;
  made_ = oldMade;
  if (old != 0) DeleteData();
  value = fresh;
  made_ = freshMade;
  SetNull(fresh == 0);
  SetChanged(true);
}
