// BF_BLOB: the BLOB field (type code 21), a byte string of any length per
// record. The column holds only a u32 reference, the first segment of the
// value in the field's FBL_BLOBFile; reference 0 is no value, which is also
// the field's NULL. The text and picture fields derive from it.
//
// Files: the column (table file kind 3, main container, 4 bytes per record,
// the container's byte order) and the BLOB file (kind 7, the database's BLOB
// container, created with the field's segment size). No NULL file, no index:
// the indexed, unique and nullable flags are removed whenever they are set.
//
// Every operation on the BLOB file opens it around itself (open count raised
// or lowered, so nested uses keep it open), also when an error passes.
//
// Giving space back: a value's segments are given back when nothing refers
// to them any more (when exactly: the ordering rules below). The field lets
// go of a value when it is replaced or set to NULL (WriteData of no bytes,
// DeleteData, SetDataLength(0), AssignFrom, ImportFromFile, the interface's
// SetNull), when WriteRecord stores another reference over a record's, and
// when its record is deleted. The segments are given back then unless a
// record (another one, or the current record whose column still holds the
// old reference until it is written) still refers to the value: a record
// added from a loaded one shares the loaded record's value, which stays
// until the last record that refers to it lets go of it. So a value
// replaced in the field's buffer stays readable for its record until
// UpdateRecord, and a record loaded, cleared and added as a new one keeps
// the old record's value.
//
// Ordering rules, so that a crash at any moment leaves every record with a
// value that reads (the BLOB file keeps the pending list):
// - A value is written in place only by the field object that made it, until
//   a record stores it. The first write into any other value (WriteData,
//   SetDataLength) goes to a copy of the bytes it keeps, and the record's
//   column names the old value until WriteRecord stores the copy: a crash
//   leaves the old value or the new one, never half of each.
// - WriteRecord writes the new value's segments back before the column that
//   names it is changed, so that no column on disk names a value that is
//   not there.
// - A value made by this field object and stored in no record is named by
//   nothing on disk: it is freed at once when the buffer lets go of it, also
//   when the table clears its values (SetBlank) or moves to another record.
// - A value that no record holds any more is freed once the column blocks
//   that no longer name it are on disk: the column is written back first,
//   then the segments are freed. When that write-back fails, the value goes
//   to the BLOB file's pending list and is freed by the next flush that
//   succeeds (the tables' and the database's Flush call ReleasePending once
//   the columns and record bits are written back, and write back what it
//   freed); a crash before then leaks it.
// - A deleted record's column keeps naming its value, which goes to the
//   pending list at once: it is freed by the next flush that succeeds, after
//   the cleared record bit is on disk.
//
// Other buffers: the column's other field objects (cursors' and result
// columns, a second column of one cursor) may hold a reference in their
// buffers. When a value's segments are given back (now or by the pending
// list), every other field object of the column that holds it rereads the
// reference its record now has (none when the record is gone), so that no
// buffer reads or stores segments that may go to another value.
//
// A write into a value goes to a copy, so a record's reference changes
// when its value is rewritten after a load; the table moving to a record,
// ClearFieldValues and a cursor loading or blanking its row call
// DropUnstored.
//
// Who holds a value is not looked up in the column each time: the column's
// descriptor keeps an FBL_BlobHolders, counted by one pass over the column
// the first time it is needed after the field's files are opened, and kept
// by WriteRecord and DeleteRecord. A value whose first holder is unknown
// (it came from another field object of the column and is in no count) has
// the column read for it.
//
// Errors: none of its own; BLOB file errors (38 for a broken chain or a read
// beyond a value's length) and file errors pass on.
#pragma once

#include <cstdint>
#include <memory>

#include "qbx/foundation/FBL_Formula.h"
#include "qbx/tables/BF_Numeric.h"

class FBL_BLOBFile;

class BF_BLOB : public BF_ULONG {
 public:
  BF_BLOB(const char* name, FBL_FieldFlags flags = 0);
  ~BF_BLOB() override;

  void ShareDescriptor(FBL_BaseField* source, FBL_Table* table) override;
  bool IsNull() const override { return value == 0; }
  void AssignFrom(FBL_BaseField* source) override;
  FBL_BitSet* FindNulls() override;
  uint32_t ValueWidth() const override { return 4; }
  uint32_t TextLength() const override { return 2147483647u; }
  void SetFlags(FBL_FieldFlags mask, bool saveSchema) override;
  FBL_SM* GetSortMap(bool build) override { return nullptr; }
  void WriteDescription(FBL_FileStream* stream) override;
  void ReadDescription(FBL_FileStream* stream) override;
  void CreateFileObjects(uint16_t fieldNumber) override;
  void CreateNullsFile() override {}
  void CreateFiles() override;
  void DropFiles() override;
  void OpenFiles() override;
  void CloseFiles() override;
  uint32_t ReadRecord(uint32_t recordId, void* buffer) override;
  void WriteRecord(uint32_t recordId) override;
  // Called by the table once the record's bit is cleared (see the .cpp).
  void DeleteRecord(uint32_t recordId) override;

  // Writes n bytes into the current value from offset (the value's length
  // becomes offset + n); no bytes or n = 0 lets go of the value (reference
  // 0).
  virtual void WriteData(const void* bytes, uint32_t n, uint32_t offset);  // 64
  // Reads n bytes of the current value from offset; nothing for no value.
  virtual void ReadData(void* buffer, uint32_t n, uint32_t offset);  // 65
  // Lets go of the current value (reference 0); the changed flag is set.
  virtual void DeleteData();  // 66
  // Sets the current value's length; 0 lets go of it.
  virtual void SetDataLength(uint32_t n);  // 67

  uint32_t GetDataLength();
  // Values below 128 become 128; applies to BLOB files created afterwards.
  // The current value to and from an operating-system file: an export
  // replaces the file (a NULL value gives an empty one), an import of an
  // empty file makes the value NULL. The file's errors pass on.
  void ExportToFile(const char* path);
  void ImportFromFile(const char* path);
  void SetSegmentSize(uint32_t size, bool saveSchema);
  uint32_t SegmentSize() const { return segmentSize_; }
  uint32_t Reference() const { return value; }
  void SetReference(uint32_t reference) { value = reference; }
  FBL_BLOBFile* BlobFile() const;

  // The buffer no longer holds the value this object made (the table
  // cleared its values or read another record): it is freed at once.
  void DropUnstored();
  // The current value went into a column by another way than WriteRecord
  // (a conversion): it is a record's now, never freed at once.
  void TakeAsStored() { made_ = 0; }

  // References read from columns, by every BLOB field since the program
  // started, to tell which records hold a value (for tests).
  static uint64_t HolderReads();

 protected:
  // A BLOB-kept field of another type code (text, picture).
  BF_BLOB(const char* name, FBL_FieldType type, FBL_FieldFlags flags);
  bool RecordExists(uint32_t recordId) const;
  // The reference the column holds for the record (0 past its end).
  uint32_t StoredReference(uint32_t recordId);
  // Frees the value's segments unless a record other than exclude refers to
  // it (see above); reference 0 does nothing.
  void LetGo(uint32_t reference, uint32_t exclude);

  uint32_t segmentSize_ = 1024;

 private:
  bool RecordsKnown() const;
  template <class Visit>
  void ForEachStoredReference(Visit visit);
  // Counts the shared references once; false when there is no telling
  // (no record bitmap).
  // deleted: a record whose bit was just cleared, counted as one still.
  bool CountHolders(uint32_t deleted = 0);
  bool ReferredToByRecord(uint32_t reference, uint32_t exclude);
  // The column write of WriteRecord; a failure forgets the count.
  void StoreReference(uint32_t recordId);
  // A record's column no longer names the reference: its segments are
  // freed when no other record holds it (kept when nothing was counted).
  void Released(uint32_t reference, bool counted);
  // No record holds the value: freed now when this object made it and
  // stored it nowhere, else given to the BLOB file's Release.
  void GiveBack(uint32_t reference);
  // Before a write into the current value that keeps its first keep bytes:
  // a value a flush may cover is replaced by a copy of those bytes (or by
  // none when keep is 0).
  void CopyOnWrite(uint32_t keep);

  // Lists this object with the column's field objects (again, after its
  // descriptor changed).
  void Register();
  // The reference's segments are being given back: every other field
  // object of the column that holds it rereads its record's.
  void Unhold(uint32_t reference);
  void Reread(uint32_t freed);

  // The value this object made and stored in no record since (0: none).
  uint32_t made_ = 0;
  // The descriptor whose list holds this object.
  std::weak_ptr<FieldDescriptor> registered_;
};

// Marks in its result set (not owned) every visited record whose reference
// is 0.
class FBL_FindNullBlobsFormula : public FBL_ConstFormula {
 public:
  explicit FBL_FindNullBlobsFormula(FBL_BitSet* result) : result_(result) {}
  bool Visit(uint32_t recordId, const void* value, bool isNull) override;

 private:
  FBL_BitSet* result_;
};
