// FBL_Table: a table of records, an array of fields over a record bitmap file
// that says which record ids exist, with the current record whose values the
// fields hold and an optional locks file.
//
// Ownership: the table owns its fields and deletes them in its destructor;
// the record bitmap file is shared through the database's registry
// (FBL_DataBase::GetTableFile / ReleaseTableFile). The database may close or
// go before the table: its Close writes back what the table changed and
// leaves the bitmap file to the tables that hold it; the table's files are
// detached then, and the table can still be closed and destroyed. Not
// copyable.
//
// Deletes: DeleteRecord clears the record's bit at once; its NULL flags and
// VarChar values stay until a flush (the table's or the database's) has
// written the bit, and the table's next flush lets go of them, so that a
// crash at any point finds the record whole or gone. Its id takes no new
// record before that first flush (FBL_DeletedRecords, FBL_TableFile.h).
//
// Errors: UnlockRecord of a record the caller does not hold: xFBL_Exception
// 307. File and field errors pass on; an AddRecord that fails after some
// fields were written leaves the record not added (bitmap and header as
// before); a DeleteRecord that fails leaves the record whole or gone, and
// what it could not write is reported by the next flush or Close. Open of a bitmap whose header counts more records than its last
// id, or names a last id past the bitmap's bits: xFBL_SXCorrupted 370.
//
// Record bitmap file (embedded, id = table file id, kind 3; -5 for a temporary
// table), container byte order:
//   0  u32 record count (number of set bits)
//   4  u32 last record id: the highest existing id, 0 when empty; deleting the
//      last record trims it (and every column) back to the new highest id
//   8  bit (N - 1) % 8 of byte 8 + (N - 1) / 8, lowest bit first: record N
// Locks file (FBL_UShortFile, id = table file number with kind -2, in the
// database's index container): u16 at (N - 1) * 2 is the kernel thread id
// that locks record N, 0 = free; exists only while the table is open.
#pragma once

#include <cstdint>

#include "qbx/foundation/FBL_Array.h"

class FBL_BaseField;
class FBL_DataBase;
class FBL_DataBaseFile;
class FBL_DeletedRecords;
class FBL_BitSet;

struct RecordBitmapHeader {
  uint32_t count = 0;
  uint32_t last = 0;
};

class FBL_Table {
 public:
  FBL_Table();
  FBL_Table(FBL_DataBase* database, uint64_t tableFileId);
  FBL_Table(const FBL_Table&) = delete;
  FBL_Table& operator=(const FBL_Table&) = delete;

  // Virtual operations, in slot order.
  virtual ~FBL_Table();                                    // 0
  virtual void Init();                                     // 1
  virtual void PrepareOpen();                              // 2
  virtual void OpenOrCreate();                             // 3
  virtual void Create();                                   // 4
  virtual void Drop();                                     // 5
  virtual void Open();                                     // 6
  virtual void Close();                                    // 7
  virtual void Flush();                                    // 8
  virtual void AddRecord(bool checkUnique);                // 9
  virtual void UpdateRecord(bool checkLock);               // 10
  virtual void DeleteRecord(bool force);                   // 11
  virtual void Truncate();                                 // 12
  virtual bool FirstRecord();                              // 13
  virtual bool LastRecord();                               // 14
  virtual bool NextRecord();                               // 15
  virtual bool PrevRecord();                               // 16
  virtual bool GoToRecord(uint32_t recordId);              // 17
  virtual void AddField(FBL_BaseField* field);             // 18
  virtual void RemoveField(FBL_BaseField* field);          // 19
  virtual void CheckUniqueFields();                        // 20
  virtual void CheckUniqueOnAdd(FBL_BaseField* field);     // 21
  virtual void CheckUniqueOnUpdate(FBL_BaseField* field);  // 22

  FBL_BitSet* GetAllRecords();
  void ClearFieldValues();
  FBL_BaseField* FindSameField(FBL_BaseField* field);
  void ForEachField(void (FBL_Table::*op)(FBL_BaseField*),
                    uint32_t firstPosition);
  bool CanModifyRecord(uint32_t recordId);
  bool LockRecord(uint32_t recordId);
  void UnlockRecord(uint32_t recordId);
  uint16_t GetRecordLock(uint32_t recordId);
  void OpenLocksFile();
  void TrimAfterLastRecord();

  // Null once the database has closed (the table's files are detached
  // then, and every use of them fails with 307).
  FBL_DataBase* GetDataBase() const;
  FBL_DataBaseFile* BitmapFile() const { return bitmap_; }
  uint64_t TableFileId() const;
  bool IsOpened() const { return opened_ != 0; }
  uint32_t CurrentRecord() const { return current_; }
  uint32_t RecordCount() const { return header_ ? header_->count : 0; }
  uint32_t LastRecordId() const { return header_ ? header_->last : 0; }
  uint32_t FieldCount() const { return fields_.Count(); }
  // 1-based position, as the field's number.
  FBL_BaseField* FieldAt(uint32_t position) const {
    return position >= 1 && position <= fields_.Count() ? fields_[position]
                                                        : nullptr;
  }
  uint32_t FieldPosition(const FBL_BaseField* field) const;
  // The caller's kernel thread id as the locks record it (never 0).
  static uint16_t CallerThreadId();

 protected:
  // Reads every field's value of the current record; previous is the
  // record read before it when the caller knows it (0: none).
  void LoadCurrentRecord(uint32_t previous = 0);
  // The two halves of it: asks the cache to bring the columns' bytes of
  // record id unless it lies near previous, then reads the fields.
  void PrefetchColumns(uint32_t id, uint32_t previous) const;
  void ReadCurrentRecord();
  // Records this close to the one read before need no prefetch of their
  // columns' bytes.
  static constexpr uint32_t kNearRecords = 8;
  // The id a new record gets: the first free one below the last id, else
  // the one after it (also when the first free one was deleted since the
  // last flush: its cleared bit may not be on disk yet).
  uint32_t NewRecordId() const;
  // Writes the fields' values as the new record id (from NewRecordId) and
  // counts it; a failing field leaves the header and the bitmap as they
  // were. The record becomes the current one.
  void WriteNewRecord(uint32_t id);
  void WriteHeader();
  void SetCurrent(uint32_t id) { current_ = id; }
  // After a flush that wrote the bitmap: the records deleted before it let
  // go of the NULL flags and VarChar values they kept. True when any did.
  bool SettleDeletedRecords();

  uint8_t opened_ = 0;
  FBL_DataBase* database_ = nullptr;
  FBL_DataBaseFile* bitmap_ = nullptr;
  RecordBitmapHeader* header_ = nullptr;
  FBL_DeletedRecords* deleted_ = nullptr;
  uint32_t current_ = 0;
  FBL_Array<FBL_BaseField*> fields_;
};
