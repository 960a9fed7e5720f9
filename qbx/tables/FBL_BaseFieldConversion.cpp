// FBL_BaseField: conversion of a column to this field's type (slots 57
// and 58).
#include <cstring>
#include <memory>
#include <vector>

#include "qbx/foundation/FBL_BLOBFile.h"
#include "qbx/foundation/FBL_BitSetFile.h"
#include "qbx/foundation/FBL_EmbededFile.h"
#include "qbx/foundation/FBL_Thread.h"
#include "qbx/tables/BF_BLOB.h"
#include "qbx/tables/FBL_BaseField.h"
#include "qbx/tables/FBL_DataBase.h"
#include "qbx/tables/FBL_FieldFiles.h"
#include "qbx/tables/FBL_FieldIndex.h"
#include "qbx/tables/FBL_Table.h"

using namespace fbl_files;

void FBL_BaseField::ConvertFrom(FBL_BaseField* source, bool dropSourceIndex) {
  if (!source || !source->desc_ || !table_) return;
  if (source->Type() == kTypeVarChar) {
    ConvertFromVarChar(source, dropSourceIndex);
    return;
  }
  if (!(source->GetFlags() & kFieldStored) || !source->desc_->Column()) return;
  ConvertColumn(source, dropSourceIndex, false);
}

void FBL_BaseField::ConvertFromVarChar(FBL_BaseField* source,
                                       bool dropSourceIndex) {
  if (!source || !source->desc_ || !table_) return;
  ConvertColumn(source, dropSourceIndex, true);
}

void FBL_BaseField::LoadConversionSource(FBL_BaseField* source,
                                         FBL_EmbededFile* column, uint32_t id) {
  // A Boolean column is a bit file and a VarChar's values lie in pages:
  // only the field itself reads them.
  const FBL_FieldType t = source->Type();
  if (t == kTypeBool || t == kTypeVarChar || !column) {
    source->ReadRecord(id, nullptr);
    return;
  }
  FieldDescriptor* sd = source->desc_.get();
  const uint32_t sw = source->ValueWidth();
  source->current_ = id;
  source->isNull_ = sd->Nulls() && GetBit(sd->Nulls(), id) ? 1 : 0;
  // A column shorter than the records gives the short read (-39), as a
  // record read does.
  ReadAt(column, (id - 1) * sw, source->value_, sw);
  if (Swaps(column)) source->SwapBytes(source->value_, sw);
}

void FBL_BaseField::ConvertRecordValue(FBL_BaseField* source,
                                       std::vector<bool>& nulls) {
  // Every record starts from the type's zero value: a conversion that
  // leaves the value as it was (a NULL or an unconvertible source) must
  // not leave the record before's.
  std::memset(value_, 0, ValueWidth());
  isNull_ = 0;
  AssignFrom(source);
  nulls.push_back(isNull_ != 0);
}

bool FBL_BaseField::TypeKeepsNulls(FBL_FieldType type) {
  // A Boolean column has no NULL; the BLOB family's NULL is reference 0; a
  // converted object pointer points nowhere.
  switch (type) {
    case kTypeBool:
    case kTypeText:
    case kTypePicture:
    case kTypeBLOB:
    case kTypeObjectPtr:
      return false;
    default:
      return true;
  }
}

void FBL_BaseField::SettleConvertedNulls(FBL_BaseField* source,
                                         const std::vector<bool>& nulls) {
  FieldDescriptor* sd = source->desc_.get();
  if (!TypeKeepsNulls(Type()) || !(sd->Flags() & kFieldNullable)) {
    source->DropNullsFile();
    return;
  }
  // The source's bits hold for the converted values; a source without
  // them (the BLOB family) gets a NULL file for its new type.
  if (sd->Nulls()) return;
  FBL_DataBase* db = GetDataBase();
  if (!db || !table_) return;
  const uint64_t id = FileIdFor(10, source->FieldNumber());
  std::unique_ptr<FBL_BitSetFile> file(new FBL_BitSetFile(
      db->MainFile(), FBL_FileIdNumber(id), FBL_FileIdHigh(id), 0));
  if (file->Exists()) file->Delete();
  file->Create();
  file->Open();
  file->SetBitCount(table_->LastRecordId());
  for (uint32_t r = 1; r <= nulls.size(); ++r)
    if (nulls[r - 1]) file->SetBit(r, true);
  file->Flush();
  if (!table_->IsOpened()) file->Close();
  sd->SetNulls(std::move(file));
}

void FBL_BaseField::ConvertColumn(FBL_BaseField* source, bool dropSourceIndex,
                                  bool fromVarChar) {
  FBL_DataBase* db = GetDataBase();
  if (!db) return;
  const uint16_t sourceNumber = source->FieldNumber();
  uint64_t tmpId = FileIdFor(-1, sourceNumber);
  // A Boolean column is a bit file: bit r - 1 is record r's value.
  std::unique_ptr<FBL_EmbededFile> column;
  FBL_BitSetFile* bits = nullptr;
  if (Type() == kTypeBool) {
    bits = new FBL_BitSetFile(db->MainFile(), FBL_FileIdNumber(tmpId),
                              FBL_FileIdHigh(tmpId), 0);
    column.reset(bits);
  } else {
    column.reset(new FBL_EmbededFile(db->MainFile(), FBL_FileIdNumber(tmpId),
                                     FBL_FileIdHigh(tmpId)));
  }
  FBL_EmbededFile* sourceColumn = source->desc_->Column();
  const uint32_t n = table_->LastRecordId();
  const uint32_t w = ValueWidth();
  // The new files stay open when the table's are: the table closes them
  // with its fields.
  const bool leaveOpen = table_->IsOpened();

  // BLOB-family fields keep their data in a BLOB file beside the column:
  // the source's is read while converting and goes with the old column,
  // a BLOB-family target gets a new one under the temporary BLOB id.
  BF_BLOB* sourceBlob = fromVarChar ? nullptr : dynamic_cast<BF_BLOB*>(source);
  FBL_EmbededFile* sourceBlobFile =
      sourceBlob ? source->desc_->BlobFile() : nullptr;
  BF_BLOB* targetBlob = dynamic_cast<BF_BLOB*>(this);
  std::unique_ptr<FBL_EmbededFile> blob;
  if (targetBlob) {
    const uint64_t blobId = FileIdFor(-4, sourceNumber);
    blob.reset(new FBL_BLOBFile(db->BlobContainer(), FBL_FileIdNumber(blobId),
                                FBL_FileIdHigh(blobId),
                                targetBlob->SegmentSize()));
  }
  // The target writes its BLOB data through its descriptor while
  // converting: the descriptor holds the new BLOB file and `blob` the
  // descriptor's own. Until the conversion is through, a failure trades
  // them back (the new one then goes with `blob`).
  FBL_EmbededFile* newBlob = blob.get();
  struct TradeBlob {
    FieldDescriptor* desc;
    std::unique_ptr<FBL_EmbededFile>& other;
    bool armed;
    void Trade() {
      std::unique_ptr<FBL_EmbededFile> held = desc->TakeBlobFile();
      desc->SetBlobFile(std::move(other));
      other = std::move(held);
    }
    ~TradeBlob() {
      if (armed) Trade();
    }
  } tradeBlob{desc_.get(), blob, false};

  column->Create();
  column->Open();
  if (newBlob) {
    newBlob->Create();
    newBlob->Open();
    tradeBlob.Trade();
    tradeBlob.armed = true;
  }
  if (sourceBlobFile) sourceBlobFile->Open();
  std::vector<bool> nulls;
  if (Type() == kTypeObjectPtr) {
    column->SetLength(n * w);
  } else {
    if (sourceColumn && !fromVarChar) {
      sourceColumn->Open();
      sourceColumn->SetReadAhead(0, sourceColumn->Length());
    }
    if (bits) bits->SetBitCount(n);
    nulls.reserve(n);
    std::unique_ptr<uint8_t[]> out(new uint8_t[w]);
    try {
      for (uint32_t id = 1; id <= n; ++id) {
        LoadConversionSource(source, fromVarChar ? nullptr : sourceColumn, id);
        ConvertRecordValue(source, nulls);
        if (bits) {
          if (*static_cast<uint8_t*>(value_) != 0) bits->SetBit(id, true);
        } else {
          std::memcpy(out.get(), value_, w);
          if (Swaps(column.get())) SwapBytes(out.get(), w);
          WriteAt(column.get(), (id - 1) * w, out.get(), w);
        }
        if (targetBlob) targetBlob->TakeAsStored();
        YieldPoint(nullptr);
      }
    } catch (...) {
      if (sourceColumn && !fromVarChar) {
        sourceColumn->SetReadAhead(0, 0);
        sourceColumn->Close();
      }
      if (newBlob) CloseQuietly(newBlob);
      if (sourceBlobFile) {
        try {
          sourceBlobFile->Close();  // only the open taken above
        } catch (...) {
        }
      }
      throw;
    }
    if (sourceColumn && !fromVarChar) {
      sourceColumn->SetReadAhead(0, 0);
      sourceColumn->Close();
    }
  }
  column->Flush();
  if (!leaveOpen) column->Close();
  if (newBlob) {
    newBlob->Flush();
    if (!leaveOpen) newBlob->Close();
  }
  if (sourceBlobFile) source->desc_->DropBlobFile();

  // The source's column (a VarChar's file, then the page index it uses)
  // leaves the container: the new column takes its id below.
  source->desc_->DropColumn();
  if (fromVarChar) source->desc_->DropBlobFile();
  if (dropSourceIndex) source->DiscardIndex();
  desc_->SetColumn(std::move(column));
  // Left under a temporary id, a file would not be found at the next open.
  bool renamed = desc_->Column()->ChangeId(FileIdFor(0, sourceNumber));
  if (newBlob) {
    renamed = newBlob->ChangeId(FileIdFor(7, sourceNumber)) && renamed;
    tradeBlob.armed = false;
    blob.reset();  // the descriptor's BLOB file object from before
  }
  if (!renamed) throw xFBL_Exception(kFBL_ErrDataFile, "converted column");
  SettleConvertedNulls(source, nulls);
}
