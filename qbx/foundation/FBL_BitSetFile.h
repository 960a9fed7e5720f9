// Embedded files that keep one value per record id.
//
// FBL_BitSetFile: a user header of header-size bytes, then one bit per
// record id r >= 1: bit (r - 1) mod 8 (lowest first) of byte
// header-size + (r - 1) / 8 -- the layout of an FBL_BitSet, so the bit area
// loads into one with a single read. One cached byte and a cursor bit walk
// the set bits in either direction.
// FBL_DataBaseFile: a table's record bitmap (header size 8), shared through
// the database's registry by a use count; owns the table's locks file.
// FBL_UShortFile: one u16 per record id at (r - 1) * 2 (a table's locks).
//
// Errors: reading a byte past the bit area throws the plain integer -39;
// write errors of the container pass through.
#pragma once

#include "qbx/foundation/FBL_EmbededFile.h"

class FBL_BitSet;
class FBL_DataBase;

class FBL_BitSetFile : public FBL_EmbededFile {
 public:
  FBL_BitSetFile(FBL_DataFile* container, uint32_t idNumber, uint32_t highHalf,
                 uint16_t headerSize);
  ~FBL_BitSetFile() override;

  // Slot 12: the FBL_File fields (as every file's) and the cursor: cached
  // byte 0, cached index 0, cursor bit 0. Create and Delete call it, so a
  // file made anew never keeps the length or a byte of the one before.
  void ResetFields() override;
  void ResetCursor();

  void LoadByte(uint32_t i);
  void SetBit(uint32_t r, bool value);
  uint32_t FirstSet();
  uint32_t LastSet();
  uint32_t NextSet();
  uint32_t PrevSet();
  uint32_t FirstClear();
  void SetBitCount(uint32_t n);
  // A new set (owned by the caller) holding the whole bit area.
  FBL_BitSet* ToBitSet();

  uint16_t HeaderSize() const { return headerSize_; }
  uint32_t BitBytes();

 protected:
  uint16_t headerSize_;
  uint8_t cachedByte_ = 0;
  uint32_t cachedIndex_ = 0;
  uint8_t cursorBit_ = 0;
  bool cacheValid_ = false;  // the cached byte mirrors the file
};

class FBL_UShortFile : public FBL_EmbededFile {
 public:
  FBL_UShortFile(FBL_DataFile* container, uint32_t idNumber, uint32_t highHalf);
  ~FBL_UShortFile() override;
  // Cuts the file to the slots of ids below r.
  void Truncate(uint32_t r);
};

class FBL_DataBaseFile : public FBL_BitSetFile {
 public:
  // database is borrowed and must outlive the file.
  FBL_DataBaseFile(FBL_DataBase* database, FBL_DataFile* container,
                   uint32_t idNumber, uint32_t highHalf);
  ~FBL_DataBaseFile() override;

  // Null once the database closed while a table still used the file; the
  // tables that hold it then share it alone (the last one deletes it).
  FBL_DataBase* DataBase() const { return dataBase_; }
  void ForgetDataBase() { dataBase_ = nullptr; }
  uint32_t UseCount() const { return useCount_; }
  void AddUse() { ++useCount_; }
  uint32_t RemoveUse() { return --useCount_; }
  FBL_UShortFile* LocksFile() const { return locks_; }
  // Takes ownership of the table's locks file.
  void SetLocksFile(FBL_UShortFile* locks);

 private:
  FBL_DataBase* dataBase_;
  uint32_t useCount_ = 1;
  FBL_UShortFile* locks_ = nullptr;
};
