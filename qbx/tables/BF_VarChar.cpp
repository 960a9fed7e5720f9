/*
 * Keeps string values at their own lengths in a VarChar file, with a page index in the
 * descriptor's BLOB file slot and the NULL flags in a bit file. WriteRecord takes the text from
 * the value buffer, in Mac OS Roman if the container is swapped, and ReadStored brings it back the
 * other way. File objects must be made first, then created or opened, before records pass through.
 * A new maximum length rewrites the whole column: a temporary field converts the old one record by
 * record, and its finished files are then handed to this field's descriptor.
 */
#include "qbx/tables/BF_VarChar.h"

#include <cstring>
#include <memory>
#include <vector>

#include "qbx/foundation/FBL_BLOBFile.h"
#include "qbx/foundation/FBL_BitSetFile.h"
#include "qbx/foundation/FBL_Cache.h"
#include "qbx/foundation/FBL_CodePage.h"
#include "qbx/foundation/FBL_DataFile.h"
#include "qbx/foundation/FBL_EmbededFile.h"
#include "qbx/foundation/FBL_Thread.h"
#include "qbx/foundation/FBL_VarCharFile.h"
#include "qbx/tables/BF_BLOB.h"
#include "qbx/tables/FBL_DataBase.h"
#include "qbx/tables/FBL_FieldFiles.h"
#include "qbx/tables/FBL_FieldIndex.h"
#include "qbx/tables/FBL_Table.h"

using namespace fbl_files;

BF_VarChar::BF_VarChar(const char* name, uint16_t maxLength,
                       FBL_FieldFlags flags)
    : BF_STRING(name, kTypeVarChar, maxLength, flags) {}

// The cast relies on the column object having been made by CreateFileObjectsOfKinds. Null before
// there is a descriptor or a column.
FBL_VarCharFile* BF_VarChar::VarCharFile() const {
  return desc_ ? static_cast<FBL_VarCharFile*>(desc_->Column()) : nullptr;
}

void BF_VarChar::CreateFileObjects(uint16_t fieldNumber) {
  CreateFileObjectsOfKinds(fieldNumber, 0, 12);
}

void BF_VarChar::CreateFileObjectsOfKinds(uint16_t fieldNumber,
                                          int16_t columnKind,
                                          int16_t pageIndexKind) {
  // Without a table, a descriptor or the stored flag there is nothing to make, so callers have to
  // allow for a null column afterwards.
  if (!table_ || !desc_ || !(desc_->Flags() & kFieldStored)) return;
  FBL_DataBase* db = GetDataBase();
  if (!db) return;
  // Objects already present are kept, which makes a second call harmless to them.
  if (!desc_->Column()) {
    const uint64_t id = FileIdFor(columnKind, fieldNumber);
    auto file = std::make_unique<FBL_VarCharFile>(
        db->MainFile(), FBL_FileIdNumber(id), FBL_FileIdHigh(id));
    // Twice the maximum length, so 40 for a field of 20 characters. LengthFitsCache doubles in the
    // same way, and the two must stay alike.
    file->SetMaxLength(2u * maxLength_);
    desc_->SetColumn(std::move(file));
  }
  if (!desc_->BlobFile()) {
    const uint64_t id = FileIdFor(pageIndexKind, fieldNumber);
    desc_->SetBlobFile(std::make_unique<FBL_EmbededFile>(
        db->MainFile(), FBL_FileIdNumber(id), FBL_FileIdHigh(id)));
  }
  VarCharFile()->SetPageIndex(desc_->BlobFile());
  CreateNullsFile();
}

// The page index goes first: the VarChar file keeps it up to date.
void BF_VarChar::CreateFiles() {
  if (!desc_) return;
  if (desc_->BlobFile()) desc_->BlobFile()->Create();
  if (desc_->Column()) desc_->Column()->Create();
  if (desc_->Nulls()) desc_->Nulls()->Create();
}

void BF_VarChar::OpenFiles() {
  // The page index is opened before the VarChar file that uses it, and the index check comes last,
  // when the column can be read.
  if (desc_ && desc_->BlobFile()) desc_->BlobFile()->Open();
  if (desc_ && desc_->Column()) desc_->Column()->Open();
  if (desc_ && desc_->Nulls()) desc_->Nulls()->Open();
  CheckIndexOnOpen();
}

void BF_VarChar::SetRecordCount(uint32_t count) {
  if (!desc_) return;
  if (FBL_VarCharFile* file = VarCharFile()) {
    // The VarChar file works on its page index while the count changes, so both are held open, the
    // page index being the first opened and the last released.
    OpenGuard index(desc_->BlobFile());
    OpenGuard guard(file);
    file->SetRecordCount(count);
  }
  if (desc_->Nulls()) {
    OpenGuard guard(desc_->Nulls());
    desc_->Nulls()->SetBitCount(count);
  }
}

uint32_t BF_VarChar::ReadStored(uint32_t recordId, char* target,
                                uint32_t size) {
  // Set before any check, so that record 0, an id past the end or a missing file reads as an empty
  // text of length 0.
  target[0] = 0;
  FBL_VarCharFile* file = VarCharFile();
  if (!file || recordId == 0 || recordId > file->RecordCount()) return 0;
  const uint32_t got = file->Read(recordId, target, size);
  // Converts in place, and just the bytes that were read.
  if (Swaps(file)) FBL_MacRomanToWindows(target, got);
  return got;
}

// Works in two ways. Without a buffer it loads the field's own value, clears the changed mark,
// sets the NULL state and returns 0 for a NULL without reading the column. With a buffer it
// delivers the stored text and does not look at the NULL flag. Both make recordId the current
// record.
uint32_t BF_VarChar::ReadRecordSized(uint32_t recordId, void* buffer,
                                     uint32_t count) {
  current_ = recordId;
  const uint32_t w = ValueWidth();
  // A count of 0 or one above the value width means the full width.
  if (count == 0 || count > w) count = w;
  char* target = buffer ? static_cast<char*>(buffer) : buffer_;
  if (!buffer) {
    changed_ = 0;
    isNull_ =
        desc_ && desc_->Nulls() && GetBit(desc_->Nulls(), recordId) ? 1 : 0;
    // Clears the whole width, even for a shorter count, so nothing of the previous record's value
    // remains behind the new text.
    std::memset(buffer_, 0, w);
    if (isNull_) return 0;
  }
  return ReadStored(recordId, target, count);
}

uint32_t BF_VarChar::ReadRecord(uint32_t recordId, void* buffer) {
  return ReadRecordSized(recordId, buffer, ValueWidth());
}

void BF_VarChar::WriteRecord(uint32_t recordId) {
  current_ = recordId;
  if (desc_ && desc_->Nulls()) {
    if (desc_->Method()) ComputeMethodValue(recordId, buffer_);
    desc_->Nulls()->SetBit(recordId, isNull_ != 0);
  }
  FBL_VarCharFile* file = VarCharFile();
  if (file && recordId != 0) {
    // Bounded by the maximum length, so a buffer without a NUL in that range is still cut
    // correctly.
    const uint32_t n = static_cast<uint32_t>(strnlen(buffer_, maxLength_));
    // Ids between the file's last one and this one get empty values.
    if (recordId > file->RecordCount() + 1) file->SetRecordCount(recordId - 1);
    if (Swaps(file)) {
      // The conversion runs on a copy because buffer_ remains the field's value in memory and must
      // stay in the Windows code page.
      std::unique_ptr<char[]> copy(new char[n + 1]);
      std::memcpy(copy.get(), buffer_, n);
      FBL_WindowsToMacRoman(copy.get(), n);
      file->Write(recordId, copy.get(), n);
    } else {
      file->Write(recordId, buffer_, n);
    }
  }
  changed_ = 0;
}

// Reads the value as stored, leaving buffer_ alone, so it must run before WriteRecord replaces it.
// For a NULL it returns early and oldValue_ keeps whatever it held: look at oldIsNull_ first.
void BF_VarChar::LoadStoredOldValue() {
  if (!desc_ || IsMethod()) return;
  oldIsNull_ = desc_->Nulls() && GetBit(desc_->Nulls(), current_) ? 1 : 0;
  if (oldIsNull_) return;
  const uint32_t w = ValueWidth();
  if (!oldValue_) oldValue_ = new uint8_t[w];
  std::memset(oldValue_, 0, w);
  ReadStored(current_, reinterpret_cast<char*>(oldValue_), w);
}

// ---------------------------------------------------------------------------
// Column conversion into a VarChar column. this is a new field with its own
// descriptor; the source is the field being converted. The new files are
// built under temporary kinds (-1 and -4) and get their real kinds only when
// every record is in, so a failure leaves the source as it was.

void BF_VarChar::ConvertFrom(FBL_BaseField* source, bool dropSourceIndex) {
  if (!source) return;
  if (source->Type() == kTypeVarChar) {
    Convert(source, dropSourceIndex, true);
    return;
  }
  Convert(source, dropSourceIndex, false);
}

void BF_VarChar::ConvertFromVarChar(FBL_BaseField* source,
                                    bool dropSourceIndex) {
  if (source) Convert(source, dropSourceIndex, true);
}

void BF_VarChar::Convert(FBL_BaseField* source, bool dropSourceIndex,
                         bool fromVarChar) {
  FieldDescriptor* sd = DescriptorOf(source);
  // A source without a stored column is left alone, and this field gets no files.
  if (!sd || !(sd->Flags() & kFieldStored) || !sd->Column()) return;
  FBL_Table* table = source->GetTable();
  if (!table) return;
  // File objects are made only for a field with a table, so this has to come before
  // CreateFileObjectsOfKinds.
  table_ = table;
  const uint16_t number = source->FieldNumber();
  // The new files are made under temporary ids: under the source's own ids
  // they would be the source's files, which are dropped below.
  CreateFileObjectsOfKinds(number, -1, -4);
  CreateFiles();
  OpenFiles();

  // Runs to the last id and not to a count of live records, so each value keeps its record id.
  const uint32_t n = table->LastRecordId();
  FBL_EmbededFile* sourceColumn = sd->Column();
  FBL_EmbededFile* sourceBlob = nullptr;
  std::vector<bool> nulls;
  nulls.reserve(n);
  try {
    // The values of a BLOB-based source lie in a second file, which has to be open during the loop
    // as well.
    if (!fromVarChar && dynamic_cast<BF_BLOB*>(source) && sd->BlobFile()) {
      sourceBlob = sd->BlobFile();
      sourceBlob->Open();
      sourceBlob->SetReadAhead(0, sourceBlob->Length());
    }
    OpenGuard guard(fromVarChar ? nullptr : sourceColumn);
    if (!fromVarChar) sourceColumn->SetReadAhead(0, sourceColumn->Length());
    for (uint32_t id = 1; id <= n; ++id) {
      // One record's path: the source loads its value, ConvertRecordValue turns it into this
      // field's value and notes its NULL state, and WriteRecord stores it. Ids ascend, so each
      // write adds one record at the end.
      LoadConversionSource(source, fromVarChar ? nullptr : sourceColumn, id);
      ConvertRecordValue(source, nulls);
      WriteRecord(id);
      YieldPoint(nullptr);
    }
    if (!fromVarChar) sourceColumn->SetReadAhead(0, 0);
    if (sourceBlob) {
      sourceBlob->SetReadAhead(0, 0);
      sourceBlob->Close();
    }
  } catch (...) {
    if (sourceBlob) {
      // Failures during the clean-up are swallowed here, so that the final throw passes on the
      // error that stopped the conversion.
      try {
        sourceBlob->SetReadAhead(0, 0);
        sourceBlob->Close();
      } catch (...) {
      }
    }
    try {
      DropFiles();
    } catch (...) {
    }
    throw;
  }
  // The new files are written out before the source's, until now the other copy of the values, are
  // dropped.
  desc_->Column()->Flush();
  desc_->BlobFile()->Flush();

  // The source's files leave the container.
  sd->DropColumn();
  sd->DropBlobFile();
  if (dropSourceIndex) source->DiscardIndex();
  // Left under a temporary id, a file would not be found at the next open.
  if (!desc_->Column()->ChangeId(FileIdFor(0, number)) ||
      !desc_->BlobFile()->ChangeId(FileIdFor(12, number)))
    throw xFBL_Exception(kFBL_ErrDataFile, "converted VarChar files");
  // Done last, once the new files have their final ids, with the flags collected in the loop.
  SettleConvertedNulls(source, nulls);
}

bool BF_VarChar::LengthFitsCache(uint32_t maxLength) {
  return gFBL_Cache == nullptr || FBL_VarCharFile::PageSizeFor(2 * maxLength) <=
                                      gFBL_Cache->LargestPageSize();
}

void BF_VarChar::SetMaxLength(uint16_t maxLength) {
  if (maxLength == maxLength_) return;
  if (table_ && desc_ && desc_->Column()) {
    // The temporary field has a descriptor of its own, so old and new files exist side by side
    // during the conversion.
    std::unique_ptr<BF_VarChar> fresh(new BF_VarChar(Name(), maxLength, 0));
    // Shortening discards the index, because cut values no longer match their keys: from 30 to 10,
    // a 26-letter value keeps its first 10. Lengthening changes no value and keeps the index.
    fresh->ConvertFromVarChar(this, maxLength < maxLength_);
    // Ownership of both files moves here; the temporary field would otherwise take them along when
    // it is destroyed.
    desc_->SetColumn(fresh->desc_->TakeColumn());
    desc_->SetBlobFile(fresh->desc_->TakeBlobFile());
    // The new field's NULL file object is not this column's.
    fresh->table_ = nullptr;
  }
  // Not earlier: the conversion reads the old values through this field, which needs its old width
  // until then.
  Reallocate(maxLength);
  if (FBL_VarCharFile* file = VarCharFile())
    file->SetPageIndex(desc_->BlobFile());
  FBL_DataBase* db = GetDataBase();
  if (db) db->SaveSchema();
}
