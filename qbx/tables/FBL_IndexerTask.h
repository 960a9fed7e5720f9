// Index building: FBL_IndexerTask reads every existing record's value,
// collects (key, record id) pairs in an FBL_KeySorter, sorts each full chunk
// and inserts the pairs in key order, so that the index pages fill front to
// back. The task runs in the calling thread (RunTaskInPlace) and holds the
// index's lock from start to end with the index's owner thread set to the
// active kernel thread. Progress goes to the task's observer in whole
// percent (about 50 after the scan, 100 after the inserts, then 200).
//
// Setting the task's state to 3 stops the build at its next yield decision;
// the partial index file is then deleted, so that the next use rebuilds it.
// Any error also deletes the index file before it passes on.
//
// Values come from the column file in 64 KiB blocks (with a whole-file
// read-ahead window and the NULL flags of the field's NULL file) when the
// column holds them in the machine's byte order, else record by record.
//
// The task does not own the index; the sorter lives for one scan.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qbx/foundation/FBL_Task.h"
#include "qbx/tables/FBL_FieldIndex.h"

class FBL_SecondaryIndex;
class FBL_BaseField;
class FBL_Table;
class FBL_BitSet;

class FBL_KeySorter;

class FBL_IndexerTask : public FBL_Task {
 public:
  FBL_IndexerTask(const char* name, FBL_SecondaryIndex* index);
  ~FBL_IndexerTask() override;

  void Execute() override;

  FBL_SecondaryIndex* Index() const { return index_; }

 private:
  void Scan();

  FBL_SecondaryIndex* index_;
  FBL_Table* table_ = nullptr;
  std::unique_ptr<FBL_BitSet> records_;
};

// The chunk sorter of one scan. Entries are the key bytes (the field's key
// length) followed by the u32 record id.
class FBL_KeySorter : public FBL_KeySink {
 public:
  FBL_KeySorter(FBL_BaseField* field, uint32_t recordCount, FBL_Task* task,
                FBL_SecondaryIndex* index);
  FBL_KeySorter(const FBL_KeySorter&) = delete;
  FBL_KeySorter& operator=(const FBL_KeySorter&) = delete;

  void AddKey(const void* key, uint32_t keyLength, uint32_t recordId) override;
  // Sorts the buffered entries and inserts them into the index.
  void Flush();

  // Entries per chunk: min(10000, physical memory / 4 * 0.5 / (entry + 4) + 1).
  static uint32_t CapacityFor(uint32_t entrySize, uint64_t physicalMemory);
  uint32_t Capacity() const { return capacity_; }
  uint32_t Flushes() const { return flushes_; }
  uint32_t Inserted() const { return inserted_; }

 private:
  void SortIndexKeys();
  bool Stopped() const;

  FBL_BaseField* field_;
  FBL_Task* task_;
  FBL_SecondaryIndex* index_;
  uint32_t keyLength_;
  uint32_t entrySize_;
  uint32_t capacity_;
  std::vector<uint8_t> buffer_;
  std::vector<uint8_t*> entries_;
  uint32_t recordCount_;
  uint32_t totalAdded_ = 0;
  uint32_t inserted_ = 0;
  uint32_t flushes_ = 0;
  double step_ = 0;
  double threshold_ = 0;
};
