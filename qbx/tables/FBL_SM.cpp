/*
 * Stores one 4-byte rank per record id, either directly in the embedded file or, between
 * BeginRanks and EndRanks, in a vector. Both hold the container's byte order, so GetRank and
 * SetRank convert the same way and the vector moves to and from the file as one block.
 */
#include "qbx/tables/FBL_SM.h"

#include "qbx/foundation/FBL_Exception.h"
#include "qbx/tables/FBL_BaseField.h"
#include "qbx/tables/FBL_DataBase.h"
#include "qbx/tables/FBL_FieldFiles.h"
#include "qbx/tables/FBL_Table.h"

using namespace fbl_files;

namespace {

FBL_DataFile* ContainerOf(FBL_BaseField* field) {
  FBL_DataBase* db = field ? field->GetDataBase() : nullptr;
  return db ? db->IndexContainer(false) : nullptr;
}

uint32_t NumberOf(FBL_BaseField* field) {
  FBL_Table* table = field ? field->GetTable() : nullptr;
  return table ? FBL_FileIdNumber(table->TableFileId()) : 0;
}

}  // namespace

FBL_SM::FBL_SM(uint32_t recordCount, FBL_BaseField* field)
    : FBL_SM(recordCount, field, field ? field->FieldNumber() : 0) {}

FBL_SM::FBL_SM(uint32_t recordCount, FBL_BaseField* field, uint16_t fieldNumber)
    : FBL_EmbededFile(ContainerOf(field), NumberOf(field),
                      FBL_FileIdHighHalf(6, fieldNumber)),
      field_(field),
      recordCount_(recordCount) {}

FBL_SM::~FBL_SM() {
  if (!field_) {
    try {
      Delete();
    } catch (...) {
    }
  }
}

void FBL_SM::Create() {
  if (IsReadOnly()) MoveToTempFile();
  FBL_EmbededFile::Create();
  Open();
  try {
    // The count includes slot 0: a count of 5 gives 20 bytes, for ids 0 to 4.
    SetLength(recordCount_ * 4);
  } catch (...) {
    Close();
    throw;
  }
  Close();
}

uint32_t FBL_SM::GetRank(uint32_t recordId) {
  uint32_t rank = 0;
  if (staged_) {
    // An id past the staged slots reads as rank 0, where SetRank throws.
    if (recordId < ranks_.size()) rank = ranks_[recordId];
  } else {
    ReadAt(this, recordId * 4, &rank, 4);
  }
  if (Swaps(this)) Reverse(&rank, 4);
  return rank;
}

void FBL_SM::SetRank(uint32_t recordId, uint32_t rank) {
  // The ids come from index pages: one from a damaged page must not grow the
  // map, and its container, past the slots the map was made with.
  if (Swaps(this)) Reverse(&rank, 4);
  if (staged_) {
    if (recordId >= ranks_.size()) throw xFBL_SXCorrupted();
    ranks_[recordId] = rank;
    return;
  }
  // Computed in 64 bits: id 0x40000000 times 4 would wrap to 0 and pass the check.
  if (uint64_t(recordId) * 4 + 4 > Length()) throw xFBL_SXCorrupted();
  WriteAt(this, recordId * 4, &rank, 4);
}

void FBL_SM::BeginRanks() {
  if (staged_ || Length() > kMaxKeptBytes) return;
  ranks_.assign(Length() / 4, 0);
  if (!ranks_.empty())
    ReadAt(this, 0, ranks_.data(), uint32_t(ranks_.size() * 4));
  staged_ = true;
}

void FBL_SM::EndRanks() {
  if (!staged_) return;
  // Staging ends before the write, so a write that fails still leaves the map working on the file.
  staged_ = false;
  std::vector<uint32_t> ranks;
  ranks.swap(ranks_);
  if (!ranks.empty())
    WriteAt(this, 0, ranks.data(), uint32_t(ranks.size() * 4));
}

void FBL_SM::DropRanks() {
  staged_ = false;
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  std::vector<uint32_t>().swap(ranks_);
}

bool FBL_SM::InsertRank(uint32_t, uint32_t) {
  return false;
}

void FBL_SM::DropFile() {
  while (IsOpen()) Close();
  Delete();
}
