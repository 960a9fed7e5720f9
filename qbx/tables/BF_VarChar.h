// BF_VarChar: the VarChar field (type code 26), a string field whose values
// are stored with their own lengths in an FBL_VarCharFile instead of fixed
// slots. In memory it is a BF_STRING: maximum length, NUL-terminated value
// buffer, collation, key form, word index, searches and index maintenance.
//
// Files (ids: the table file number, a kind, the field number in the high
// half of the kind word; in the container the database gives for the
// table's files):
//   VarChar file   column file             FBL_VarCharFile  table file kind (3)
//   page index     BLOB-or-VarChar file    FBL_EmbededFile  12
//   NULL flags     NULL file               FBL_BitSetFile   10
// Stored form of a value: its characters without the NUL, Mac OS Roman in a
// container of foreign byte order; an empty value has length 0.
//
// Errors: none of its own; file, inventory (370) and index errors pass on.
#pragma once

#include "qbx/tables/BF_STRING.h"

class FBL_VarCharFile;

class BF_VarChar : public BF_STRING {
 public:
  BF_VarChar(const char* name, uint16_t maxLength, FBL_FieldFlags flags);

  void CreateFileObjects(uint16_t fieldNumber) override;
  void CreateFiles() override;
  void OpenFiles() override;
  void SetRecordCount(uint32_t count) override;
  uint32_t ReadRecord(uint32_t recordId, void* buffer) override;
  uint32_t ReadRecordSized(uint32_t recordId, void* buffer,
                           uint32_t count) override;
  void WriteRecord(uint32_t recordId) override;
  void LoadStoredOldValue() override;
  void ConvertFrom(FBL_BaseField* source, bool dropSourceIndex) override;
  void ConvertFromVarChar(FBL_BaseField* source, bool dropSourceIndex) override;
  void SetMaxLength(uint16_t maxLength) override;
  // True when a page of a field of this maximum length fits in one block of
  // the cache (about 12,796 characters with a cache of 1 MB or more): the
  // field can hold no value otherwise. True without a cache.
  static bool LengthFitsCache(uint32_t maxLength);

  FBL_VarCharFile* VarCharFile() const;

 private:
  void Convert(FBL_BaseField* source, bool dropSourceIndex, bool fromVarChar);
  // The column and page-index objects under the given kinds (0: the
  // table's), when the descriptor has none yet.
  void CreateFileObjectsOfKinds(uint16_t fieldNumber, int16_t columnKind,
                                int16_t pageIndexKind);
  uint32_t ReadStored(uint32_t recordId, char* target, uint32_t size);
};
