// FBL_BaseField: conversion of a column to this field's type (slots 57
// and 58).
#include <cstring>
#include <memory>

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

void FBL_BaseField::ConvertColumn(FBL_BaseField* source, bool dropSourceIndex,
                                  bool fromVarChar) {
  FBL_DataBase* db = GetDataBase();
  if (!db) return;
  const uint16_t sourceNumber = source->FieldNumber();
  uint64_t tmpId = FileIdFor(-1, sourceNumber);
  std::unique_ptr<FBL_EmbededFile> column(new FBL_EmbededFile(
      db->MainFile(), FBL_FileIdNumber(tmpId), FBL_FileIdHigh(tmpId)));
  FBL_EmbededFile* sourceColumn = source->desc_->Column();
  const uint32_t n = table_->LastRecordId();
  const uint32_t w = ValueWidth();
  const uint32_t sw = source->ValueWidth();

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
  if (Type() == kTypeObjectPtr) {
    column->SetLength(n * w);
  } else {
    if (sourceColumn && !fromVarChar) {
      sourceColumn->Open();
      sourceColumn->SetReadAhead(0, sourceColumn->Length());
    }
    std::unique_ptr<uint8_t[]> out(new uint8_t[w]);
    try {
      for (uint32_t id = 1; id <= n; ++id) {
        if (fromVarChar) {
          source->ReadRecord(id, nullptr);
        } else {
          source->current_ = id;
          source->isNull_ = 0;
          if (source->desc_->Nulls())
            source->isNull_ = GetBit(source->desc_->Nulls(), id) ? 1 : 0;
          ReadAt(sourceColumn, (id - 1) * sw, source->value_, sw);
          if (Swaps(sourceColumn)) source->SwapBytes(source->value_, sw);
        }
        if (targetBlob)
          std::memset(value_, 0, w);  // a new reference, not the last record's
        AssignFrom(source);
        std::memcpy(out.get(), value_, w);
        if (Swaps(column.get())) SwapBytes(out.get(), w);
        WriteAt(column.get(), (id - 1) * w, out.get(), w);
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
  column->Close();
  if (newBlob) {
    newBlob->Flush();
    newBlob->Close();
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
}
