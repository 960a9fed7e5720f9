// The nine fixed-width number fields: BF_BYTE, BF_SHORT, BF_USHORT, BF_LONG,
// BF_ULONG, BF_FLOAT, BF_DOUBLE, BF_LLong and BF_ULLong.
//
// Each keeps its current value inline (machine byte order) and one value per
// record in its column at (record id - 1) * width, in the container's byte
// order; NULL flags, files, index maintenance and searches are the base
// class's. None of the operations raises an error of its own: text without a
// number converts to 0 and out-of-range numbers keep the low bits of the
// target width. File errors pass on.
//
// AssignFrom converts by the source's type code: integer sources are
// sign- or zero-extended by their own signedness and then keep the low bits
// of the target width; Float and Double sources are truncated toward zero to
// 64 bits first (Float/Double targets copy, round or widen instead); String
// and VarChar sources are read as text; every other source (dates, times,
// LLong, ULLong, text, BLOB, pointers, record ids) leaves the value as it
// was, not NULL and changed.
#pragma once

#include <cstdint>

#include "qbx/tables/FBL_BaseField.h"

// Reads an integer the way the numeric fields read text: leading white
// space, an optional sign, decimal digits up to the first other character;
// no digits give 0. The cursor is left after the number (or where it was
// when there is none). Wrapping reads keep the low 32 (64) bits; saturating
// reads stop at the limits of the width.
int32_t FBL_ReadInt32Wrapping(const char** cursor);
int32_t FBL_ReadInt32Saturating(const char** cursor);
uint32_t FBL_ReadUInt32(
    const char** cursor);  // saturates; '-' negates mod 2^32
int64_t FBL_ReadInt64(const char** cursor);
uint64_t FBL_ReadUInt64(const char** cursor);
double FBL_ReadDouble(const char** cursor);

// The common body of the number fields, over the value's C++ type.
template <class T>
class BF_Numeric : public FBL_BaseField {
 public:
  void AssignFrom(FBL_BaseField* source) override;
  void ComputeMethodValue(uint32_t recordId, void* buffer) override;
  uint32_t ValueWidth() const override { return sizeof(T); }
  uint32_t TextLength() const override;
  ::KeyTraits KeyTraits() const override;
  int32_t MinValue() const override;
  uint32_t MaxValue() const override;
  FBL_BitSet* FindRangeText(const FBL_String* left, bool leftInclusive,
                            const FBL_String* right,
                            bool rightInclusive) override;
  FBL_String* ScanValue(const char** cursor) override;
  int16_t CompareToValue(const void* value) const override;
  int16_t CompareValues(const void* a, const void* b) const override;
  uint32_t ReadRecord(uint32_t recordId, void* buffer) override;
  void WriteRecord(uint32_t recordId) override;
  void SwapBytes(void* buffer, uint32_t length) override;

  T GetValue() const { return value; }
  void PutValue(T v) {
    value = v;
    isNull_ = 0;
    changed_ = 1;
  }
  // Reads one number of this type from text (Algorithms of the type).
  static T ParseText(const char* text);

 protected:
  BF_Numeric(const char* name, FBL_FieldType type, FBL_FieldFlags flags)
      : FBL_BaseField(name, type,
                      static_cast<FBL_FieldFlags>(flags | kFieldStored)) {
    BindValue(&value);
  }
  BF_Numeric() { BindValue(&value); }

  T value{};
};

// The protected constructor is for the fields kept in a number field's
// column under a type code of their own (dates, times, BLOB references).
#define QBX_NUMERIC_FIELD(Name, T, Code)                             \
  class Name : public BF_Numeric<T> {                                \
   public:                                                           \
    Name() = default;                                                \
    explicit Name(const char* name, FBL_FieldFlags flags = 0)        \
        : BF_Numeric<T>(name, Code, flags) {}                        \
                                                                     \
   protected:                                                        \
    Name(const char* name, FBL_FieldType type, FBL_FieldFlags flags) \
        : BF_Numeric<T>(name, type, flags) {}                        \
  };

QBX_NUMERIC_FIELD(BF_BYTE, uint8_t, kTypeByte)
QBX_NUMERIC_FIELD(BF_SHORT, int16_t, kTypeShort)
QBX_NUMERIC_FIELD(BF_USHORT, uint16_t, kTypeUShort)
QBX_NUMERIC_FIELD(BF_LONG, int32_t, kTypeLong)
QBX_NUMERIC_FIELD(BF_ULONG, uint32_t, kTypeULong)
QBX_NUMERIC_FIELD(BF_FLOAT, float, kTypeFloat)
QBX_NUMERIC_FIELD(BF_DOUBLE, double, kTypeDouble)
QBX_NUMERIC_FIELD(BF_LLong, int64_t, kTypeLLong)
QBX_NUMERIC_FIELD(BF_ULLong, uint64_t, kTypeULLong)

#undef QBX_NUMERIC_FIELD

extern template class BF_Numeric<uint8_t>;
extern template class BF_Numeric<int16_t>;
extern template class BF_Numeric<uint16_t>;
extern template class BF_Numeric<int32_t>;
extern template class BF_Numeric<uint32_t>;
extern template class BF_Numeric<float>;
extern template class BF_Numeric<double>;
extern template class BF_Numeric<int64_t>;
extern template class BF_Numeric<uint64_t>;
