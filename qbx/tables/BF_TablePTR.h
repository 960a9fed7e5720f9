// BF_TablePTR: a stored 32-bit reference to a record of another table (its
// target table; 0 = no record). Always indexed and never nullable; its
// descriptor carries type code 0. The base of the object-pointer field.
//
// The target table is borrowed and must outlive the field.
#pragma once

#include "qbx/tables/FBL_BaseField.h"

class BF_TablePTR : public FBL_BaseField {
 public:
  BF_TablePTR();
  BF_TablePTR(const char* name, FBL_Table* target, FBL_FieldFlags flags = 0);

  void ShareDescriptor(FBL_BaseField* source, FBL_Table* table) override;
  void AssignFrom(FBL_BaseField* source) override;
  uint32_t ValueWidth() const override { return 4; }
  uint32_t TextLength() const override { return 10; }
  ::KeyTraits KeyTraits() const override;
  int32_t MinValue() const override { return 0; }
  uint32_t MaxValue() const override { return 0; }
  void ClearFlags(FBL_FieldFlags mask, bool saveSchema) override;
  void SetFlags(FBL_FieldFlags mask, bool saveSchema) override;
  FBL_BitSet* FindRangeText(const FBL_String* left, bool leftInclusive,
                            const FBL_String* right,
                            bool rightInclusive) override;
  FBL_String* ScanValue(const char** cursor) override;
  int16_t CompareToValue(const void* value) const override;
  int16_t CompareValues(const void* a, const void* b) const override;
  uint32_t ReadRecord(uint32_t recordId, void* buffer) override;
  void WriteRecord(uint32_t recordId) override;
  void SwapBytes(void* buffer, uint32_t length) override;

  void SetTargetTable(FBL_Table* table) { target_ = table; }
  FBL_Table* TargetTable() const { return target_; }
  void PointToCurrentRecord(FBL_Table* table);
  uint32_t GetValue() const { return ptr_; }
  void PutValue(uint32_t id) {
    ptr_ = id;
    isNull_ = 0;
    changed_ = 1;
  }

 protected:
  // A pointer field of another type code (the object pointer).
  BF_TablePTR(const char* name, FBL_FieldType type, FBL_Table* target,
              FBL_FieldFlags flags);
  FBL_Table* target_ = nullptr;
  uint32_t ptr_ = 0;
};
