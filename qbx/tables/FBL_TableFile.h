// FBL_TableFile: the record bitmap file of a table as the database's
// registry shares it: every table object of the same file sees the one
// RecordBitmapHeader kept here (layout in FBL_Table.h), and the one list of
// records deleted whose other values wait for the cleared bit to reach the
// disk (FBL_DeletedRecords).
#pragma once

#include <cstdint>
#include <set>

#include "qbx/foundation/FBL_BitSetFile.h"
#include "qbx/tables/FBL_Table.h"

// A deleted record keeps its NULL flags and VarChar values until the bitmap
// that holds its cleared bit is on disk: a crash before then finds it whole.
// Its id is unwritten from the delete until a flush has written the bitmap
// (its slot takes no new record until then: the new values would reach the
// disk before the bit), then written until a table's flush lets go of its
// values or a new record takes the slot.
class FBL_DeletedRecords {
 public:
  void Deleted(uint32_t id) { unwritten_.insert(id); }
  // Every cleared bit is on disk.
  void BitsWritten() {
    written_.insert(unwritten_.begin(), unwritten_.end());
    unwritten_.clear();
  }
  bool Unwritten(uint32_t id) const { return unwritten_.count(id) != 0; }
  // A new record took the slot: its values replace the kept ones.
  void Reused(uint32_t id) { written_.erase(id); }
  // The lowest written id, 0 when none; Settled takes it off the list.
  uint32_t FirstWritten() const {
    return written_.empty() ? 0 : *written_.begin();
  }
  void Settled(uint32_t id) { written_.erase(id); }
  // The ids from first on left the file with the records cut off.
  void CutFrom(uint32_t first) {
    unwritten_.erase(unwritten_.lower_bound(first), unwritten_.end());
    written_.erase(written_.lower_bound(first), written_.end());
  }
  void Clear() {
    unwritten_.clear();
    written_.clear();
  }

 private:
  std::set<uint32_t> unwritten_, written_;
};

class FBL_TableFile : public FBL_DataBaseFile {
 public:
  FBL_TableFile(FBL_DataBase* database, FBL_DataFile* container,
                uint32_t idNumber, uint32_t highHalf)
      : FBL_DataBaseFile(database, container, idNumber, highHalf) {}

  RecordBitmapHeader& Header() { return header_; }
  FBL_DeletedRecords& Deleted() { return deleted_; }

 private:
  RecordBitmapHeader header_;
  FBL_DeletedRecords deleted_;
};
