// FBL_FieldIndex: what a field needs of its secondary index.
//
// The field classes make, open, fill, query and drop their index through
// this interface only; the secondary index classes implement it. A field
// gets its index object from the process-wide index factory (installed by
// the index unit at start-up); without a factory no field has an index
// object, and the value and range searches that must run through an index
// find nothing (FindRange and FindValue then give empty sets).
//
// Ownership: the field descriptor owns the index object it receives from the
// factory and deletes it (FieldDescriptor in FBL_BaseField.h).
#pragma once

#include <cstdint>

class FBL_BaseField;
class FBL_BitSet;
class FBL_ArraySet;
class FBL_SM;

class FBL_FieldIndex {
 public:
  virtual ~FBL_FieldIndex() = default;

  // The field object whose value buffer the index reads keys from.
  virtual void AimAt(FBL_BaseField* field) = 0;
  virtual FBL_BaseField* Field() const = 0;

  virtual bool Exists() = 0;
  virtual void Create() = 0;
  virtual void Open() = 0;
  virtual void Close() = 0;
  // Writes what the index holds in memory (header, length, cached pages).
  virtual void Flush() = 0;
  // The open table's own open of its index, so that each key operation's
  // open and close only count: taken at most once, released by
  // ReleaseHold (the table's close) or by any close that ends every open.
  virtual void HoldOpen() = 0;
  virtual void ReleaseHold() = 0;
  // Closes and deletes the index file from its container (the object stays).
  virtual void DropFile() = 0;
  // Renumbers the file to a new field number (high half of the kind word).
  virtual bool ChangeFieldNumber(uint16_t fieldNumber) = 0;

  // Builds the index from the table (the file must not exist or be empty).
  virtual void Build() = 0;

  virtual void InsertKey(uint32_t recordId) = 0;
  virtual void DeleteKey(uint32_t recordId) = 0;
  // A NULL value counts as an entry without a key.
  virtual void AddNullEntry() = 0;
  virtual void RemoveNullEntry() = 0;

  virtual bool FindKey(uint32_t* count) = 0;
  // Null bounds are open; the caller owns the result.
  virtual FBL_ArraySet* FindRangeToArraySet(bool lowInclusive, const void* low,
                                            const void* high,
                                            bool highInclusive) = 0;
  virtual FBL_BitSet* FindRangeToBitSet(bool lowInclusive, const void* low,
                                        const void* high, bool highInclusive,
                                        uint32_t size) = 0;
  // Writes every record's rank into the map in key order; returns the last rank.
  virtual uint32_t BuildSortMap(FBL_SM* map, uint32_t firstRank) = 0;
};

// Where IndexInsert hands keys while an index is built: the key sorter of
// the index builder.
class FBL_KeySink {
 public:
  virtual ~FBL_KeySink() = default;
  virtual void AddKey(const void* key, uint32_t keyLength,
                      uint32_t recordId) = 0;
};

// Makes the index object of a field (unique or not); null when the field's
// type has no index or no index unit is installed.
using FBL_IndexFactory = FBL_FieldIndex* (*)(FBL_BaseField* field,
                                             uint16_t fieldNumber, bool unique);

void FBL_SetIndexFactory(FBL_IndexFactory factory);
FBL_IndexFactory FBL_GetIndexFactory();
