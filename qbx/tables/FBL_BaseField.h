// FBL_BaseField: one column of a table, and FieldDescriptor, the state that
// every field object of one column shares.
//
// Ownership:
// - A FieldDescriptor is shared (std::shared_ptr) by the field objects that
//   use it (a table's field, its clones in cursors and result columns); the
//   last one destroyed closes and deletes the column, BLOB/VarChar and NULL
//   files, the index and the sort map, the compiled method and the method
//   text.
// - A field attached to a table is owned by that table (FBL_Table deletes its
//   fields). The table, the owner object and the database must outlive the
//   field.
// - The value buffer belongs to the type's object (held inline by the type
//   classes); the old-value buffer is owned by the base.
//
// Errors: errors of the storage layer pass on unchanged (xFBL_Exception with a
// system code, the plain integer -39 for a short read, 301/307 of the
// containers); the index's 344 and 370 pass on from IndexInsert and the
// searches. SetFlags/ClearFlags restore the old flags when their index or
// NULL-file work fails.
//
// Record files of a field (embedded files; ids derive from the id of the
// table's record bitmap file: same number, the field number in bits 48-63):
//   column    kind of the table file (3, or -5 for a temporary table), main file;
//             the value of record N at (N - 1) * ValueWidth, container byte
//             order, no header; SetRecordCount(n) makes it n * ValueWidth long.
//   NULL file kind 10, main file, an FBL_BitSetFile with header size 0:
//             bit (N - 1) set when record N is NULL; a record past the end of
//             the file is not NULL.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qbx/foundation/FBL_String.h"
#include "qbx/tables/FBL_Condition.h"
#include "qbx/tables/FBL_FieldTypes.h"
#include "qbx/tables/KeyTraits.h"

class FBL_Table;
class FBL_DataBase;
class FBL_FieldIndex;
class FBL_SM;
class FBL_EmbededFile;
class FBL_BitSetFile;
class FBL_BlobHolders;
class FBL_FileStream;
class FBL_BitSet;
class FBL_ArraySet;
class OBL_Item;
class OBL_BaseObject;

// Shared state of one column. Not copyable.
//
// The name and the type code are given at construction. Only the column's
// fields change them and the flags, through FBL_BaseField (SetName,
// Retype, SetFlags and ClearFlags, which keep the index and the NULL file
// in step with the flags).
// The parts the column owns (its index, sort map, column, BLOB or VarChar
// and NULL files, compiled method and method text) are reached through
// accessors that lend them and changed only through the Set/Take/Drop verbs
// below. Destroying the descriptor closes every part, errors swallowed,
// and then deletes them.
class FieldDescriptor {
 public:
  FieldDescriptor(const char* name, FBL_FieldType type);  // name: null = ""
  ~FieldDescriptor();
  FieldDescriptor(const FieldDescriptor&) = delete;
  FieldDescriptor& operator=(const FieldDescriptor&) = delete;

  FBL_FieldType Type() const { return type_; }
  FBL_FieldFlags Flags() const { return flags_; }
  const FBL_String& Name() const { return name_; }

  FBL_FieldIndex* Index() const { return index_.get(); }
  FBL_SM* SortMap() const { return sortMap_.get(); }
  FBL_EmbededFile* Column() const { return column_.get(); }
  FBL_EmbededFile* BlobFile() const { return blobFile_.get(); }  // or VarChar
  FBL_BitSetFile* Nulls() const { return nulls_.get(); }
  OBL_Item* Method() const { return method_.get(); }
  const FBL_String* MethodText() const { return methodText_.get(); }

  // Each Set deletes the part it replaces (null: the part goes); each Take
  // hands the part to the caller and leaves none.
  void SetIndex(std::unique_ptr<FBL_FieldIndex> index);
  void SetSortMap(std::unique_ptr<FBL_SM> map);
  void SetColumn(std::unique_ptr<FBL_EmbededFile> file);
  void SetBlobFile(std::unique_ptr<FBL_EmbededFile> file);
  void SetNulls(std::unique_ptr<FBL_BitSetFile> file);
  std::unique_ptr<FBL_EmbededFile> TakeColumn();
  std::unique_ptr<FBL_EmbededFile> TakeBlobFile();
  std::unique_ptr<FBL_SM> TakeSortMap();
  // Closes the file (whatever its open count) and deletes it from its
  // container, then the object goes. When that throws, the object stays.
  void DropColumn();
  void DropBlobFile();
  // Drops the sort map's file, then the map. When dropping the file
  // throws, the map stays.
  void DropSortMap();
  // The compiled method is given back to the installed method engine.
  void SetMethod(OBL_Item* compiled);
  void SetMethodText(const char* text);  // null: no text

  // What the BLOB field of the column knows of the records that hold its
  // values (made on first use); forgotten whenever the column or the BLOB
  // file is set, taken or dropped.
  FBL_BlobHolders& BlobHolders();
  void ForgetBlobHolders() const;

 private:
  struct MethodDeleter {
    void operator()(OBL_Item* item) const;
  };

  std::unique_ptr<FBL_FieldIndex> index_;
  std::unique_ptr<FBL_SM> sortMap_;
  std::unique_ptr<FBL_EmbededFile> column_;
  std::unique_ptr<FBL_EmbededFile> blobFile_;
  std::unique_ptr<FBL_BitSetFile> nulls_;
  std::unique_ptr<OBL_Item, MethodDeleter> method_;
  std::unique_ptr<FBL_String> methodText_;
  std::unique_ptr<FBL_BlobHolders> blobHolders_;

  friend class FBL_BaseField;
  void StoreFlags(FBL_FieldFlags flags) { flags_ = flags; }
  void Rename(const char* name) { name_ = name; }
  void Retype(FBL_FieldType type) { type_ = type; }

  FBL_String name_;
  FBL_FieldType type_;
  FBL_FieldFlags flags_ = 0;
};

class FBL_BaseField {
 public:
  FBL_BaseField(const FBL_BaseField&) = delete;
  FBL_BaseField& operator=(const FBL_BaseField&) = delete;

  // Virtual operations, in slot order.
  virtual ~FBL_BaseField();                                               // 0
  virtual void AttachToTable(FBL_Table* table, bool add);                 // 1
  virtual void ShareDescriptor(FBL_BaseField* source, FBL_Table* table);  // 2
  virtual bool IsNull() const;                                            // 3
  virtual void AssignFrom(FBL_BaseField* other) = 0;                      // 4
  virtual void SetRawValue(const void* bytes);                            // 5
  virtual void GetRawValue(void* bytes) const;                            // 6
  virtual FBL_BitSet* FindNulls();                                        // 7
  virtual void ComputeMethodValue(uint32_t recordId, void* buffer);       // 8
  virtual uint32_t ValueWidth() const = 0;                                // 9
  virtual uint32_t TextLength() const = 0;                                // 10
  virtual uint32_t ValueLength() const;                                   // 11
  virtual uint32_t KeyLength() const;                                     // 12
  virtual ::KeyTraits KeyTraits() const = 0;                              // 13
  virtual int32_t MinValue() const = 0;                                   // 14
  virtual uint32_t MaxValue() const = 0;                                  // 15
  virtual void GetText(char* buffer, uint32_t maxLength);                 // 16
  virtual void SetText(const char* text);                                 // 17
  virtual void SetOwnerObject(OBL_BaseObject* object);                    // 18
  virtual FBL_FieldFlags GetFlags() const;                                // 19
  virtual void ClearFlags(FBL_FieldFlags mask, bool saveSchema);          // 20
  virtual void SetFlags(FBL_FieldFlags mask, bool saveSchema);            // 21
  virtual bool ValueExists(uint32_t* count);                              // 22
  virtual FBL_BitSet* FindRangeText(const FBL_String* left, bool leftInclusive,
                                    const FBL_String* right,
                                    bool rightInclusive) = 0;  // 23
  virtual FBL_BitSet* FindRange(const void* left, bool leftInclusive,
                                const void* right, bool rightInclusive);  // 24
  virtual FBL_BitSet* FindValue(const void* value);                       // 25
  virtual FBL_ArraySet* FindRangeToArraySet(const void* left,
                                            bool leftInclusive,
                                            const void* right,
                                            bool rightInclusive);       // 26
  virtual FBL_ArraySet* FindValueToArraySet(const void* value);         // 27
  virtual FBL_BitSet* FindByCondition(const FBL_Condition* condition);  // 28
  virtual FBL_BitSet* FindByQuery();                                    // 29
  virtual FBL_BitSet* FindPattern(const char* pattern, bool flag);      // 30
  virtual FBL_String* ScanValue(const char** cursor) = 0;               // 31
  virtual void CreateIndexObject();                                     // 32
  virtual FBL_FieldIndex* NewIndexObject(bool unique);                  // 33
  virtual void CreateIndexFile();                                       // 34
  virtual void DropIndex(bool dropSortMap);                             // 35
  virtual bool OpenIndex();                                             // 36
  virtual void IndexInsert(uint32_t recordId, void* keySorter,
                           const void* value,
                           bool updateSortMap);                           // 37
  virtual void IndexDelete(bool updateSortMap, uint32_t recordId);        // 38
  virtual uint8_t KeySegment(const void* value);                          // 39
  virtual int16_t CompareToValue(const void* value) const = 0;            // 40
  virtual int16_t CompareValues(const void* a, const void* b) const = 0;  // 41
  virtual FBL_SM* GetSortMap(bool build);                                 // 42
  virtual void WriteDescription(FBL_FileStream* stream);                  // 43
  virtual void ReadDescription(FBL_FileStream* stream);                   // 44
  virtual void CreateFileObjects(uint16_t fieldNumber);                   // 45
  virtual void CreateNullsFile();                                         // 46
  virtual void CreateFiles();                                             // 47
  virtual void DropFiles();                                               // 48
  virtual void SetRecordCount(uint32_t count);                            // 49
  virtual void OpenFiles();                                               // 50
  virtual void CloseFiles();                                              // 51
  virtual void FlushFiles();                                              // 52
  virtual void Renumber(uint16_t newFieldNumber);                         // 53
  virtual uint32_t ReadRecord(uint32_t recordId, void* buffer) = 0;       // 54
  virtual void WriteRecord(uint32_t recordId) = 0;                        // 55
  // The table has cleared the record's bit: the field lets go of what may
  // go at once (a BLOB value to its pending list). The NULL flag and a
  // VarChar value stay until ClearDeletedRecord.
  virtual void DeleteRecord(uint32_t recordId);                           // 56
  virtual void ConvertFrom(FBL_BaseField* source, bool dropSourceIndex);  // 57
  virtual void ConvertFromVarChar(FBL_BaseField* source,
                                  bool dropSourceIndex);  // 58
  virtual void SwapBytes(void* buffer, uint32_t length);  // 59
  virtual void Spare60();                                 // 60
  virtual void SaveOldValue();                            // 61
  virtual void LoadStoredOldValue();                      // 62
  virtual bool IsChanged() const;                         // 63

  // Non-virtual operations.
  FBL_DataBase* GetDataBase() const;
  uint16_t FieldNumber() const;
  FBL_Table* GetTable() const { return table_; }
  OBL_BaseObject* GetOwnerObject() const { return owner_; }
  // The column's shared state, to read: the parts it lends may be used, not
  // replaced. Null for a field without a column yet.
  const FieldDescriptor* Descriptor() const { return desc_.get(); }
  // Field objects that share this one's descriptor, this one included (0
  // without a descriptor).
  long DescriptorUsers() const { return desc_.use_count(); }
  FBL_FieldType Type() const { return desc_ ? desc_->Type() : 0; }
  const char* Name() const { return desc_ ? desc_->Name().c_str() : nullptr; }
  void SetName(const char* name, bool saveSchema);
  void SetMethodText(const char* text, bool saveSchema);
  void CompileMethod();
  void RecomputeChanged();

  void AllocOldValue();
  void FreeOldValue();
  void UseOldValue();
  void UseNewValue();

  // The query FindByQuery runs next; one pending goes.
  void SetQuery(std::unique_ptr<FBL_String> query);

  // Upkeep of the column by the tables, the index and the object layer;
  // each does nothing without a descriptor.
  // The sort map goes with its file; when dropping the file throws, the
  // map stays.
  void DropSortMap();
  // The sort map leaves the column and is handed to the caller.
  std::unique_ptr<FBL_SM> TakeSortMap();
  // Every field of the column reads it as another type from now on.
  void Retype(FBL_FieldType type);
  // The column takes the column file and the BLOB file of converted, a field
  // that converted this one's values to type, and is of that type from now
  // on; converted is left without them.
  void AdoptConvertedFiles(FBL_BaseField* converted, FBL_FieldType type);
  // The BLOB file is replaced (the one it replaces goes).
  void ReplaceBlobFile(std::unique_ptr<FBL_EmbededFile> file);
  FBL_BitSet* FindNotNull();
  void FlushIndex();
  // DropIndex(true), then the index object goes too; the next use makes
  // the kind the flags ask for then.
  void DiscardIndex();

  // FlushFiles without the BLOB file, which the table's flush writes after
  // the record bits.
  void FlushFilesButBlobFile();
  // The deleted record's cleared bit is on disk: its NULL flag is cleared
  // and a VarChar value emptied (its bytes given back on its page).
  void ClearDeletedRecord(uint32_t recordId);

  uint32_t CurrentRecord() const { return current_; }
  void SetCurrentRecord(uint32_t id) { current_ = id; }
  // The record's bytes in the field's column are about to be read: asks
  // for them ahead when the cache holds them.
  void PrefetchRecord(uint32_t recordId) const;
  void* Value() const { return value_; }
  void SetNull(bool isNull) { isNull_ = isNull ? 1 : 0; }
  bool NullFlag() const { return isNull_ != 0; }
  bool ChangedFlag() const { return changed_ != 0; }
  void SetChanged(bool changed) { changed_ = changed ? 1 : 0; }
  const void* OldValue() const { return oldValue_; }
  bool OldIsNull() const { return oldIsNull_ != 0; }
  uint32_t ResultTableSlot() const { return resultSlot_; }
  void SetResultTableSlot(uint32_t slot) { resultSlot_ = slot; }
  bool IsMethod() const { return desc_ && (desc_->Flags() & kFieldMethod); }

 protected:
  FBL_BaseField();
  // A field of its own new column of the given type.
  FBL_BaseField(const char* name, FBL_FieldType type, FBL_FieldFlags flags);

  // The base operations of SetFlags/ClearFlags without any type filtering.
  void BaseSetFlags(FBL_FieldFlags mask, bool saveSchema);
  void BaseClearFlags(FBL_FieldFlags mask, bool saveSchema);
  void BindValue(void* value) { value_ = value; }
  // The descriptor of another field, to change (a conversion takes the
  // source column's files away).
  static FieldDescriptor* DescriptorOf(FBL_BaseField* field) {
    return field ? field->desc_.get() : nullptr;
  }
  // Aims the index at this object (clones share the descriptor's index).
  void AimIndex();
  // The index of the kind the flags now ask for: an index there is goes
  // (DiscardIndex), a new one is made and, on a table, built.
  void RemakeIndex();
  // The NULL file of a field just made nullable: the object is made, and
  // on a table the file is created and opened as the table's bitmap file
  // is and given a bit for every record.
  void EnsureNullsFile();
  // The NULL file of a field no longer nullable leaves its container.
  void DropNullsFile();
  // The index part of OpenFiles: makes the index object and lets it check
  // itself against the table once.
  void CheckIndexOnOpen();
  // The embedded-file id of the table's record bitmap file with the given
  // kind (0 keeps the table file's kind) and field number.
  uint64_t FileIdFor(int16_t kind, uint16_t fieldNumber) const;
  // True when the container of the given file is of the other byte order.
  static bool FileSwaps(FBL_EmbededFile* file);
  // The record-reading and record-writing contract for fixed-width columns.
  uint32_t ReadFixedRecord(uint32_t recordId, void* buffer);
  void WriteFixedRecord(uint32_t recordId);
  // Sets the descriptor's flags directly (no side effects).
  void StoreFlags(FBL_FieldFlags flags) { desc_->StoreFlags(flags); }
  // "Index first": an unindexed field gets its index built, then the index
  // is aimed at this object. Returns the index or null.
  FBL_FieldIndex* IndexFirst();
  uint32_t TableLastRecord() const;
  // Builds a sort map of last record id + 1 slots from the index.
  FBL_SM* BuildSortMapFromIndex();
  // Evaluate the compiled method for a record: current record = id, the
  // NULL flag from the formula (NULL without a compiled method); false
  // when the result is NULL.
  bool EvaluateMethodInteger(uint32_t recordId, int64_t& out);
  bool EvaluateMethodDouble(uint32_t recordId, double& out);
  // The text form into buffer (room bytes, the NUL included).
  bool EvaluateMethodText(uint32_t recordId, char* buffer, uint32_t room);
  // Rewrites the source's column in this field's type (ConvertFrom and
  // ConvertFromVarChar). A BLOB-family source's BLOB file goes with its
  // column; a BLOB-family target gets a new BLOB file (kind 7 at the end).
  // On failure the temporary files stay in their containers.
  void ConvertColumn(FBL_BaseField* source, bool dropSourceIndex,
                     bool fromVarChar);
  // Record id's stored value of source into the source's value buffer and
  // NULL flag, for a conversion; column: the source's fixed-width column
  // open for reading, or null to let the source read the record itself.
  static void LoadConversionSource(FBL_BaseField* source,
                                   FBL_EmbededFile* column, uint32_t id);
  // This field's value for one record of source, converted from the type's
  // zero value; its NULL flag is appended to nulls.
  void ConvertRecordValue(FBL_BaseField* source, std::vector<bool>& nulls);
  // False for the types whose column keeps no NULL bits.
  static bool TypeKeepsNulls(FBL_FieldType type);
  // After this field converted every record of source: the column's NULL
  // file as this type keeps it (dropped, kept, or made from nulls).
  void SettleConvertedNulls(FBL_BaseField* source,
                            const std::vector<bool>& nulls);

  std::shared_ptr<FieldDescriptor> desc_;
  FBL_Table* table_ = nullptr;
  OBL_BaseObject* owner_ = nullptr;
  uint32_t current_ = 0;
  void* value_ = nullptr;
  uint8_t isNull_ = 1;
  uint8_t changed_ = 0;
  uint8_t* oldValue_ = nullptr;
  uint8_t oldIsNull_ = 1;
  uint8_t savedIsNull_ = 1;
  std::unique_ptr<FBL_String> pendingQuery_;
  uint32_t resultSlot_ = 0;
};
