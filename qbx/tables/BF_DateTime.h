// The calendar fields: BF_DATE (type code 12, a BF_LONG holding
// year << 9 | month << 5 | day), BF_TIME (13, a BF_ULONG holding
// hour << 12 | minute << 6 | second) and BF_DateTime (14, a BF_LLong with the
// packed date in the high and the packed time in the low 32 bits, so that
// date-times order as signed 64-bit numbers by date, then time).
//
// Storage, comparison, key segments and byte reversal are the base
// classes'. Every text conversion runs under the date settings of the
// field's own database (order, separators, century rule); the process-wide
// current settings are pointed at them for the conversion and restored
// after it. Outside a database the current settings are used. Nothing here
// raises an error.
#pragma once

#include "qbx/tables/BF_Numeric.h"

// What the three fields share: every text conversion under the date
// settings, over their number field and type code.
template <class Base, FBL_FieldType kCode>
class BF_CalendarField : public Base {
 public:
  void GetText(char* buffer, uint32_t maxLength) override;
  void SetText(const char* text) override;
  FBL_BitSet* FindRangeText(const FBL_String* left, bool leftInclusive,
                            const FBL_String* right,
                            bool rightInclusive) override;
  // The low 32 bits of the packed value (all of a date's or time's) as
  // signed decimal text; the cursor does not move.
  FBL_String* ScanValue(const char** cursor) override;

 protected:
  BF_CalendarField() = default;
  BF_CalendarField(const char* name, FBL_FieldFlags flags);
};

extern template class BF_CalendarField<BF_LONG, kTypeDate>;
extern template class BF_CalendarField<BF_ULONG, kTypeTime>;
extern template class BF_CalendarField<BF_LLong, kTypeDateTime>;

class BF_DATE : public BF_CalendarField<BF_LONG, kTypeDate> {
 public:
  BF_DATE();
  explicit BF_DATE(const char* name, FBL_FieldFlags flags = 0);

  void AssignFrom(FBL_BaseField* source) override;
};

class BF_TIME : public BF_CalendarField<BF_ULONG, kTypeTime> {
 public:
  BF_TIME();
  explicit BF_TIME(const char* name, FBL_FieldFlags flags = 0);

  void AssignFrom(FBL_BaseField* source) override;
};

class BF_DateTime : public BF_CalendarField<BF_LLong, kTypeDateTime> {
 public:
  BF_DateTime();
  explicit BF_DateTime(const char* name, FBL_FieldFlags flags = 0);

  void AssignFrom(FBL_BaseField* source) override;
};
