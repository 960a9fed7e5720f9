// FBL_BaseField: the column, BLOB/VarChar and NULL files (slots 45 to 53)
// and the records of fixed-width columns (slots 54 to 56).
#include <cstring>
#include <exception>
#include <memory>

#include "qbx/foundation/FBL_BitSetFile.h"
#include "qbx/foundation/FBL_Cache.h"
#include "qbx/foundation/FBL_EmbededFile.h"
#include "qbx/foundation/FBL_VarCharFile.h"
#include "qbx/tables/FBL_BaseField.h"
#include "qbx/tables/FBL_DataBase.h"
#include "qbx/tables/FBL_FieldFiles.h"
#include "qbx/tables/FBL_FieldIndex.h"
#include "qbx/tables/FBL_SM.h"
#include "qbx/tables/FBL_Table.h"

using namespace fbl_files;

namespace {

// Manages the files behind one field and moves single records in and out of its fixed-width
// column. The descriptor desc_ holds the file objects, and ForEachFile visits those that are set,
// so a field without a BLOB or NULL file needs no special case. CreateFileObjects makes objects,
// CreateFiles then makes the files themselves, and OpenFiles opens them before it checks the
// index. Record r starts at byte (r - 1) * width of the column, while its NULL flag is looked up
// by record id in a separate bit file.
uint64_t WithFieldNumber(uint64_t id, uint16_t fieldNumber) {
  // The field number fills the top 16 bits and the lower 48 stay as they were: 0x0003000000000007
  // with field number 2 becomes 0x0002000000000007.
  return (id & 0x0000FFFFFFFFFFFFull) |
         (static_cast<uint64_t>(fieldNumber) << 48);
}

void RenumberFile(FBL_EmbededFile* file, uint16_t fieldNumber) {
  if (file) file->ChangeId(WithFieldNumber(file->GetId(), fieldNumber));
}

// The column, the BLOB or VarChar file and the NULL file, those of them
// the column has, in that order: every walk over a field's files.
template <class Fn>
void ForEachFile(FieldDescriptor* desc, Fn fn) {
  FBL_EmbededFile* files[3] = {desc->Column(), desc->BlobFile(), desc->Nulls()};
  for (FBL_EmbededFile* f : files)
    if (f) fn(f);
}

}  // namespace

// Kind 0 takes over the kind in the table file's own id, which is how a column is named; other
// kinds, such as 10 for the NULL file, replace it. Without a table the base id is 0.
uint64_t FBL_BaseField::FileIdFor(int16_t kind, uint16_t fieldNumber) const {
  uint64_t base = table_ ? table_->TableFileId() : 0;
  int16_t k = kind ? kind : FBL_FileIdKind(base);
  return FBL_MakeFileId(FBL_FileIdNumber(base),
                        FBL_FileIdHighHalf(k, fieldNumber));
}

bool FBL_BaseField::FileSwaps(FBL_EmbededFile* file) {
  return file && Swaps(file);
}

// ---------------------------------------------------------------------------
// Files (slots 45 to 53)

void FBL_BaseField::CreateFileObjects(uint16_t fieldNumber) {
  if (!table_ || !desc_) return;
  FBL_DataBase* db = GetDataBase();
  // Only the object is made here, not the file. A column object that is already set is kept, and a
  // field without kFieldStored gets none.
  if ((desc_->Flags() & kFieldStored) && !desc_->Column() && db) {
    uint64_t id = FileIdFor(0, fieldNumber);
    desc_->SetColumn(std::make_unique<FBL_EmbededFile>(
        db->MainFile(), FBL_FileIdNumber(id), FBL_FileIdHigh(id)));
  }
  CreateNullsFile();
}

void FBL_BaseField::CreateNullsFile() {
  if (!table_ || !desc_ || desc_->Nulls() || !(desc_->Flags() & kFieldNullable))
    return;
  FBL_DataBase* db = GetDataBase();
  if (!db) return;
  uint64_t id = FileIdFor(10, FieldNumber());
  desc_->SetNulls(std::make_unique<FBL_BitSetFile>(
      db->MainFile(), FBL_FileIdNumber(id), FBL_FileIdHigh(id), 0));
}

// Brings a NULL file into step with its table: it is created if the bitmap file exists and opened
// if the bitmap is open, then sized for the records already there. The guard holds the file open
// for the sizing even when the table is closed.
void FBL_BaseField::EnsureNullsFile() {
  CreateNullsFile();
  FBL_BitSetFile* nulls = desc_->Nulls();
  if (!nulls || !table_) return;
  FBL_DataBaseFile* bitmap = table_->BitmapFile();
  if (bitmap && bitmap->Exists()) nulls->Create();
  if (bitmap && bitmap->IsOpen()) nulls->Open();
  if (table_->RecordCount() != 0) {
    OpenGuard guard(nulls);
    nulls->SetBitCount(table_->RecordCount());
  }
}

// The object goes last because the delete works through it. From then on ReadFixedRecord reports
// records as not NULL.
void FBL_BaseField::DropNullsFile() {
  FBL_BitSetFile* nulls = desc_->Nulls();
  if (!nulls) return;
  CloseQuietly(nulls);
  nulls->Delete();
  desc_->SetNulls(nullptr);
}

void FBL_BaseField::CreateFiles() {
  if (!desc_) return;
  ForEachFile(desc_.get(), [](FBL_EmbededFile* f) { f->Create(); });
}

// Opens can be nested, so a file is closed until IsOpen says no and only then deleted. The objects
// stay in the descriptor.
void FBL_BaseField::DropFiles() {
  if (!desc_) return;
  ForEachFile(desc_.get(), [](FBL_EmbededFile* f) {
    while (f->IsOpen()) f->Close();
    f->Delete();
  });
}

void FBL_BaseField::SetRecordCount(uint32_t count) {
  if (!desc_) return;
  if (desc_->Column()) {
    OpenGuard guard(desc_->Column());
    // 100 records of a 4-byte type want 400 bytes.
    uint32_t want = count * ValueWidth();
    // A column of the right size means the record count did not change:
    // the NULL file is left as it is too.
    if (desc_->Column()->Length() == want) return;
    desc_->Column()->SetLength(want);
  }
  if (desc_->Nulls()) {
    OpenGuard guard(desc_->Nulls());
    desc_->Nulls()->SetBitCount(count);
  }
}

void FBL_BaseField::OpenFiles() {
  if (!desc_) return;
  ForEachFile(desc_.get(), [](FBL_EmbededFile* f) { f->Open(); });
  CheckIndexOnOpen();
}

// Nothing is checked for an empty table or a closed bitmap, and a field that is not indexed has no
// index object even after CreateIndexObject.
void FBL_BaseField::CheckIndexOnOpen() {
  CreateIndexObject();
  if (desc_ && desc_->Index() && table_ && table_->BitmapFile() &&
      table_->BitmapFile()->IsOpen() && table_->RecordCount() > 0) {
    // The first open lets the index check itself against the table; the
    // open table keeps it open from then on.
    AimIndex();
    if (table_->IsOpened()) {
      desc_->Index()->HoldOpen();
    } else {
      // With the table not open, this pair gives the index its check and leaves no open behind.
      desc_->Index()->Open();
      desc_->Index()->Close();
    }
  }
}

void FBL_BaseField::CloseFiles() {
  if (!desc_) return;
  // An error from the index is kept until the field's files have been closed and is thrown again
  // after that; thrown at once, it would leave them open.
  std::exception_ptr first;
  if (desc_->Index()) {
    try {
      desc_->Index()->ReleaseHold();
    } catch (...) {
      first = std::current_exception();
    }
  }
  ForEachFile(desc_.get(), [](FBL_EmbededFile* f) { f->Close(); });
  if (first) std::rethrow_exception(first);
}

void FBL_BaseField::FlushFiles() {
  if (!desc_) return;
  ForEachFile(desc_.get(), [](FBL_EmbededFile* f) { f->Flush(); });
  if (desc_->Index()) desc_->Index()->Flush();
}

void FBL_BaseField::FlushFilesButBlobFile() {
  if (!desc_) return;
  ForEachFile(desc_.get(), [this](FBL_EmbededFile* f) {
    if (f != desc_->BlobFile()) f->Flush();
  });
  if (desc_->Index()) desc_->Index()->Flush();
}

void FBL_BaseField::Renumber(uint16_t newFieldNumber) {
  if (!desc_) return;
  ForEachFile(desc_.get(),
              [&](FBL_EmbededFile* f) { RenumberFile(f, newFieldNumber); });
  // The index object is made even if nobody has used it yet, since its file carries the field
  // number too and has to move along with the column.
  CreateIndexObject();
  if (desc_->Index()) desc_->Index()->ChangeFieldNumber(newFieldNumber);
  if (desc_->Flags() & kFieldIndexed) {
    if (desc_->SortMap()) {
      RenumberFile(desc_->SortMap(), newFieldNumber);
    } else if (table_) {
      // The map's file still carries the number the field had before
      // it moved down by one.
      std::unique_ptr<FBL_SM> map(
          new FBL_SM(0, this, static_cast<uint16_t>(FieldNumber() + 1)));
      RenumberFile(map.get(), newFieldNumber);
    }
  }
}

// ---------------------------------------------------------------------------
// Records of fixed-width columns (slots 54 to 56)

void FBL_BaseField::PrefetchRecord(uint32_t recordId) const {
  FBL_EmbededFile* column = desc_ ? desc_->Column() : nullptr;
  if (!column || recordId == 0 || !gFBL_Cache) return;
  // A Boolean's column is a bit-set file: the record's bit lies in the
  // byte (id - 1) / 8 past the file's header.
  const uint32_t at =
      Type() == kTypeBool
          ? static_cast<const FBL_BitSetFile*>(column)->HeaderSize() +
                (recordId - 1) / 8
          : (recordId - 1) * ValueWidth();
  // Record 10 of a 4-byte column gives offset 36; for a Boolean it gives the header size plus 1,
  // as (10 - 1) / 8 is 1.
  gFBL_Cache->Prefetch(column, at);
}

// With a buffer, the stored bytes go there in native order and value_, isNull_ and changed_ stay
// untouched, though current_ still moves. Without one, the record becomes this object's value.
// Both ways return the value width.
uint32_t FBL_BaseField::ReadFixedRecord(uint32_t recordId, void* buffer) {
  current_ = recordId;
  const uint32_t w = ValueWidth();
  FBL_EmbededFile* column = desc_ ? desc_->Column() : nullptr;
  if (buffer) {
    if (column) {
      ReadAt(column, (recordId - 1) * w, buffer, w);
      if (Swaps(column)) SwapBytes(buffer, w);
    }
    return w;
  }
  changed_ = 0;
  if (desc_ && desc_->Nulls()) {
    isNull_ = GetBit(desc_->Nulls(), recordId) ? 1 : 0;
    // A NULL record reads as zero whatever bytes its column slot holds.
    if (isNull_) {
      std::memset(value_, 0, w);
      return w;
    }
  } else {
    isNull_ = 0;
  }
  if (column && recordId != 0) {
    ReadAt(column, (recordId - 1) * w, value_, w);
    if (Swaps(column)) SwapBytes(value_, w);
  }
  return w;
}

void FBL_BaseField::WriteFixedRecord(uint32_t recordId) {
  current_ = recordId;
  if (desc_ && desc_->Nulls()) {
    // A method field is computed before its NULL bit is written, so the bit and the value below
    // come from the same record.
    if (desc_->Method()) ComputeMethodValue(recordId, value_);
    desc_->Nulls()->SetBit(recordId, isNull_ != 0);
  }
  FBL_EmbededFile* column = desc_ ? desc_->Column() : nullptr;
  if (column && recordId != 0) {
    const uint32_t w = ValueWidth();
    if (Swaps(column)) {
      // The bytes are swapped in a copy, because value_ must stay in native order for whoever uses
      // the field after the write.
      std::unique_ptr<uint8_t[]> copy(new uint8_t[w]);
      std::memcpy(copy.get(), value_, w);
      SwapBytes(copy.get(), w);
      WriteAt(column, (recordId - 1) * w, copy.get(), w);
    } else {
      WriteAt(column, (recordId - 1) * w, value_, w);
    }
  }
  changed_ = 0;
}

void FBL_BaseField::DeleteRecord(uint32_t) {}

void FBL_BaseField::ClearDeletedRecord(uint32_t recordId) {
  if (!desc_ || recordId == 0) return;
  // A record past the end of the NULL file has no bit to clear.
  if (desc_->Nulls() && recordId <= BitCount(desc_->Nulls()))
    desc_->Nulls()->SetBit(recordId, false);
  if (Type() != kTypeVarChar) return;
  auto* file = static_cast<FBL_VarCharFile*>(desc_->Column());
  // Only a VarChar gives up its old text here, replaced by an empty value; other types keep the
  // column bytes of the deleted record.
  if (file && recordId <= file->RecordCount()) file->Write(recordId, "", 0);
}
