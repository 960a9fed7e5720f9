// FBL_SM: the sort map of a field, an embedded file that gives every record
// id of the table its rank in the order of the field's index.
//
// Layout (container byte order), in the database's index container:
//   0        u32 written by the index's sort-map builder (1 when ranks tie or
//            records are missing, else 0)
//   id * 4   u32 rank of record id (ids from 1); 0 = deleted since the build
// A map is valid for its table when it is exactly (last record id + 1) * 4
// bytes long. Id: number = the table file's number, kind 6, field half =
// the field number.
//
// The field is borrowed and must outlive the map. File errors pass on.
#pragma once

#include <cstdint>
#include <vector>

#include "qbx/foundation/FBL_EmbededFile.h"

class FBL_BaseField;

class FBL_SM : public FBL_EmbededFile {
 public:
  // The field's number is taken from the field (FieldNumber()).
  FBL_SM(uint32_t recordCount, FBL_BaseField* field);
  // With an explicit field number (renumbering a file that still carries
  // the number before a field moved).
  FBL_SM(uint32_t recordCount, FBL_BaseField* field, uint16_t fieldNumber);
  ~FBL_SM() override;

  // Slot 14: moves to the temporary container when the index container is
  // read-only, then creates the file with recordCount * 4 zero bytes.
  void Create() override;

  uint32_t GetRank(uint32_t recordId);
  // An id past the map's slots (a damaged index): xFBL_SXCorrupted 370; the
  // map never grows.
  void SetRank(uint32_t recordId, uint32_t rank);
  // A map cannot take a new record in place: always false.
  bool InsertRank(uint32_t recordId, uint32_t rank);
  void DropFile();

  // A build sets the rank of every record in the index's order, which is
  // not the file's: from BeginRanks the ranks are kept in memory (loaded
  // from the file) and EndRanks writes them in one piece. DropRanks
  // forgets them unwritten (a failed build). A map longer than
  // kMaxKeptBytes is written rank by rank as before, so that a build never
  // needs that much memory beside the cache.
  static constexpr uint32_t kMaxKeptBytes = 32u << 20;
  void BeginRanks();
  void EndRanks();
  void DropRanks();

  FBL_BaseField* Field() const { return field_; }
  uint32_t RecordCount() const { return recordCount_; }

 private:
  FBL_BaseField* field_;
  uint32_t recordCount_;
  bool staged_ = false;
  std::vector<uint32_t> ranks_;  // while staged: every slot, in file order
};
