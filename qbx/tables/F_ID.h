// F_ID: the record-id pseudo field (type code 30). Its value is the id of
// the record the table is positioned on; it has no files and no index, and
// answers searches from the table's record bitmap: equality (and not-equal)
// conditions, and value and range searches over the ids that exist.
#pragma once

#include "qbx/tables/FBL_BaseField.h"

class F_ID : public FBL_BaseField {
 public:
  F_ID();
  explicit F_ID(const char* name);

  void AssignFrom(FBL_BaseField* source) override;
  uint32_t ValueWidth() const override { return 4; }
  uint32_t TextLength() const override { return 2147483647u; }
  ::KeyTraits KeyTraits() const override;
  int32_t MinValue() const override { return 0; }
  uint32_t MaxValue() const override { return 0; }
  void SetFlags(FBL_FieldFlags mask, bool saveSchema) override;
  bool ValueExists(uint32_t* count) override;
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
  FBL_BitSet* FindByCondition(const FBL_Condition* condition) override;
  FBL_String* ScanValue(const char** cursor) override;
  void CreateIndexObject() override;
  int16_t CompareToValue(const void* value) const override;
  int16_t CompareValues(const void* a, const void* b) const override;
  FBL_SM* GetSortMap(bool build) override;
  uint32_t ReadRecord(uint32_t recordId, void* buffer) override;
  void WriteRecord(uint32_t recordId) override;

  uint32_t GetValue() const { return id_; }

 private:
  uint32_t id_ = 0;
};
