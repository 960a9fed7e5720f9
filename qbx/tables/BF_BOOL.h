// BF_BOOL: the Boolean field (type code 2), one bit per record.
//
// Its column is an FBL_BitSetFile with a header of 0 bytes (same id as a
// column: the table file's id with the field number in bits 48-63): bit
// r - 1, lowest bit first, is the value of record r; a record past the end
// of the file reads as false. Because the bits already say which records
// are true, the field has no secondary index: it always counts as indexed,
// the index hooks do nothing and the searches read the bit file. It is
// never unique nor nullable (SetFlags drops those bits).
//
// Conversions test the whole source value (256 is true), of every numeric,
// date and time type; a text (String, VarChar, Text) by the integer it
// starts with. Errors of the bit file and the sort map pass on; nothing
// else is raised.
#pragma once

#include "qbx/tables/FBL_BaseField.h"

class BF_BOOL : public FBL_BaseField {
 public:
  BF_BOOL();
  explicit BF_BOOL(const char* name, FBL_FieldFlags flags = 0);

  void AssignFrom(FBL_BaseField* source) override;
  void ComputeMethodValue(uint32_t recordId, void* buffer) override;
  uint32_t ValueWidth() const override { return 1; }
  uint32_t TextLength() const override { return 5; }
  ::KeyTraits KeyTraits() const override;
  int32_t MinValue() const override { return 0; }
  uint32_t MaxValue() const override { return 1; }
  void ClearFlags(FBL_FieldFlags mask, bool saveSchema) override;
  void SetFlags(FBL_FieldFlags mask, bool saveSchema) override;
  // An absent low bound counts as false, an absent high bound as true
  // (both inclusive): an open end of the two-value range.
  FBL_BitSet* FindRangeText(const FBL_String* left, bool leftInclusive,
                            const FBL_String* right,
                            bool rightInclusive) override;
  FBL_BitSet* FindRange(const void* left, bool leftInclusive, const void* right,
                        bool rightInclusive) override;
  FBL_BitSet* FindValue(const void* value) override;
  FBL_ArraySet* FindRangeToArraySet(const void* left, bool leftInclusive,
                                    const void* right,
                                    bool rightInclusive) override;
  FBL_ArraySet* FindValueToArraySet(const void* value) override;
  FBL_String* ScanValue(const char** cursor) override;
  FBL_FieldIndex* NewIndexObject(bool unique) override;
  void CreateIndexFile() override;
  bool OpenIndex() override;
  void IndexInsert(uint32_t recordId, void* keySorter, const void* value,
                   bool updateSortMap) override;
  void IndexDelete(bool updateSortMap, uint32_t recordId) override;
  int16_t CompareToValue(const void* value) const override;
  int16_t CompareValues(const void* a, const void* b) const override;
  FBL_SM* GetSortMap(bool build) override;
  void CreateFileObjects(uint16_t fieldNumber) override;
  void SetRecordCount(uint32_t count) override;
  uint32_t ReadRecord(uint32_t recordId, void* buffer) override;
  void WriteRecord(uint32_t recordId) override;
  void LoadStoredOldValue() override;

  bool GetValue() const { return bit_ != 0; }
  void PutValue(bool v) {
    bit_ = v ? 1 : 0;
    isNull_ = 0;
    changed_ = 1;
  }
  // True for "1" and, in any case, "ON", "YES" and "TRUE".
  static bool IsTrueText(const char* text);

 private:
  FBL_BitSetFile* Bits() const;
  uint8_t bit_ = 0;
};
