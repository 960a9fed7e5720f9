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
  if (!(source->GetFlags() & kFieldStored) || !source->desc_->column) return;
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
  FBL_EmbededFile* sourceColumn = source->desc_->column;
  const uint32_t n = table_->LastRecordId();
  const uint32_t w = ValueWidth();
  const uint32_t sw = source->ValueWidth();

  // BLOB-family fields keep their data in a BLOB file beside the column:
  // the source's is read while converting and goes with the old column,
  // a BLOB-family target gets a new one under the temporary BLOB id.
  BF_BLOB* sourceBlob = fromVarChar ? nullptr : dynamic_cast<BF_BLOB*>(source);
  FBL_EmbededFile* sourceBlobFile =
      sourceBlob ? source->desc_->blobFile : nullptr;
  BF_BLOB* targetBlob = dynamic_cast<BF_BLOB*>(this);
  std::unique_ptr<FBL_EmbededFile> blob;
  if (targetBlob) {
    const uint64_t blobId = FileIdFor(-4, sourceNumber);
    blob.reset(new FBL_BLOBFile(db->BlobContainer(), FBL_FileIdNumber(blobId),
                                FBL_FileIdHigh(blobId),
                                targetBlob->SegmentSize()));
  }
  // The target writes its BLOB data through its descriptor while
  // converting; until the conversion is through, a failure puts the
  // descriptor's own BLOB file object back (the new one goes with `blob`).
  FBL_EmbededFile* targetOldBlob = desc_->blobFile;
  struct RestoreBlob {
    FBL_EmbededFile*& slot;
    FBL_EmbededFile* previous;
    bool armed;
    ~RestoreBlob() {
      if (armed) slot = previous;
    }
  } restoreBlob{desc_->blobFile, targetOldBlob, false};

  column->Create();
  column->Open();
  if (blob) {
    blob->Create();
    blob->Open();
    desc_->blobFile = blob.get();
    restoreBlob.armed = true;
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
          if (source->desc_->nulls)
            source->isNull_ = GetBit(source->desc_->nulls, id) ? 1 : 0;
          ReadAt(sourceColumn, (id - 1) * sw, source->value_, sw);
          if (Swaps(sourceColumn)) source->SwapBytes(source->value_, sw);
        }
        if (targetBlob)
          std::memset(value_, 0, w);  // a new reference, not the last record's
        AssignFrom(source);
        std::memcpy(out.get(), value_, w);
        if (Swaps(column.get())) SwapBytes(out.get(), w);
        WriteAt(column.get(), (id - 1) * w, out.get(), w);
        YieldPoint(nullptr);
      }
    } catch (...) {
      if (sourceColumn && !fromVarChar) {
        sourceColumn->SetReadAhead(0, 0);
        sourceColumn->Close();
      }
      if (blob) CloseQuietly(blob.get());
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
  if (blob) {
    blob->Flush();
    blob->Close();
  }
  if (sourceBlobFile) {
    while (sourceBlobFile->IsOpen()) sourceBlobFile->Close();
    sourceBlobFile->Delete();
    delete sourceBlobFile;
    source->desc_->blobFile = nullptr;
  }

  // The source's column (or VarChar file) leaves the container.
  FBL_EmbededFile*& oldFile =
      fromVarChar ? source->desc_->blobFile : source->desc_->column;
  if (oldFile) {
    while (oldFile->IsOpen()) oldFile->Close();
    oldFile->Delete();
    delete oldFile;
    oldFile = nullptr;
  }
  if (dropSourceIndex) {
    source->DropIndex(true);
    delete source->desc_->index;
    source->desc_->index = nullptr;
  }
  delete desc_->column;
  desc_->column = column.release();
  desc_->column->ChangeId(FileIdFor(0, sourceNumber));
  if (blob) {
    blob->ChangeId(FileIdFor(7, sourceNumber));
    restoreBlob.armed = false;
    delete targetOldBlob;
    desc_->blobFile = blob.release();
  }
}
