// The typed field classes of the programming interface, one per field type
// code. Each derives virtually from QBX_Field (one QBX_Field part per
// object) and adds typed access to the current record's value.
//
// Value setters write the kernel field's buffer, clear its NULL flag and
// mark it changed, with no conversion or range check; getters evaluate a
// calculated field first and do not signal NULL (ask IsNull). They need a
// bound field (xFBL_Exception 308 otherwise).
//
// Packings: Date year<<9 | month<<5 | day (year not masked, month 4 bits,
// day 5); Time hour<<12 | minute<<6 | second (minute and second 6 bits);
// DateTime the date in the high 32 bits and the time in the low 32, so that
// signed 64-bit order is date first. No range is checked.
//
// Type parameters (string length and collation, BLOB segment size) set
// while declared are kept in the object and handed to a new kernel field
// by ApplySettings; a field bound to a stored kernel field takes none.
#pragma once

#include <cstdint>

#include "qbx/api/QBX_Field.h"
#include "qbx/tables/FBL_Condition.h"
#include "qbx/tables/FBL_FieldTypes.h"

using QBX_HDIB = void*;

#define QBX_SCALAR_FIELD(Class, Type, Code)              \
  class Class : public virtual QBX_Field {               \
   public:                                               \
    explicit Class(const char* name, uint16_t flags = 0) \
        : QBX_Field(name, Code, flags) {}                \
    void SetValue(Type value);                           \
    Type GetValue();                                     \
  };

QBX_SCALAR_FIELD(QBX_Boolean, uint8_t, kTypeBool)
QBX_SCALAR_FIELD(QBX_Byte, uint8_t, kTypeByte)
QBX_SCALAR_FIELD(QBX_Short, int16_t, kTypeShort)
QBX_SCALAR_FIELD(QBX_UShort, uint16_t, kTypeUShort)
QBX_SCALAR_FIELD(QBX_Long, int32_t, kTypeLong)
QBX_SCALAR_FIELD(QBX_ULong, uint32_t, kTypeULong)
QBX_SCALAR_FIELD(QBX_Float, float, kTypeFloat)
QBX_SCALAR_FIELD(QBX_Double, double, kTypeDouble)
QBX_SCALAR_FIELD(QBX_LLong, int64_t, kTypeLLong)
QBX_SCALAR_FIELD(QBX_ULLong, uint64_t, kTypeULLong)

#undef QBX_SCALAR_FIELD

class QBX_Date : public virtual QBX_Field {
 public:
  explicit QBX_Date(const char* name, uint16_t flags = 0)
      : QBX_Field(name, kTypeDate, flags) {}
  void SetValue(uint32_t year, uint16_t month, uint16_t day);
  void GetValue(uint32_t& year, uint16_t& month, uint16_t& day);
};

class QBX_Time : public virtual QBX_Field {
 public:
  explicit QBX_Time(const char* name, uint16_t flags = 0)
      : QBX_Field(name, kTypeTime, flags) {}
  void SetValue(uint16_t hour, uint16_t minute, uint16_t second);
  void GetValue(uint16_t& hour, uint16_t& minute, uint16_t& second);
};

class QBX_DateTime : public virtual QBX_Field {
 public:
  explicit QBX_DateTime(const char* name, uint16_t flags = 0)
      : QBX_Field(name, kTypeDateTime, flags) {}
  // Each replaces its half of the value only.
  void SetDate(uint32_t year, uint16_t month, uint16_t day);
  void SetTime(uint16_t hour, uint16_t minute, uint16_t second);
  void GetDate(uint32_t& year, uint16_t& month, uint16_t& day);
  void GetTime(uint16_t& hour, uint16_t& minute, uint16_t& second);
};

// The fixed string (and, through QBX_VarChar, the VarChar): NUL-terminated
// text in a slot of maximum length + 1 bytes. A maximum length above 255
// makes the field word-indexed (flag 0x0020).
class QBX_String : public virtual QBX_Field {
 public:
  QBX_String(const char* name, uint16_t maxLength, uint16_t collation,
             uint16_t flags = 0);
  // Copies at most width - 1 characters and zero-fills the rest of the
  // slot.
  void SetValue(const char* text);
  const char* GetValue();
  virtual void SetMaxLength(uint16_t maxLength);
  uint16_t GetMaxLength() const;
  void SetCollation(uint16_t collation, uint8_t save);
  uint16_t GetCollation() const;
  void SetCompareFunction(FBL_CompareFunc compare);
  uint16_t GetBytes(void* buffer, uint32_t size);
  void SetBytes(const void* bytes, uint32_t count);
  // New sets the caller owns.
  FBL_BitSet* FindRange(const void* left, bool leftInclusive, const void* right,
                        bool rightInclusive);
  FBL_BitSet* FindValue(const void* value);
  FBL_BitSet* FindPattern(const char* pattern, uint8_t caseSensitive);
  void ApplySettings() override;

 protected:
  uint16_t maxLength_ = 0;
  uint16_t collation_ = 0xFFFF;
};

class QBX_VarChar : public virtual QBX_String {
 public:
  QBX_VarChar(const char* name, uint16_t maxLength, uint16_t collation,
              uint16_t flags = 0);
};

// BLOB, text and picture values: the 32-bit reference of the value in the
// field's BLOB file (0 for NULL), reached through the kernel field's BLOB
// operations. Declared, each operation does nothing and gives 0 or false.
class QBX_BLOB : public virtual QBX_Field {
 public:
  QBX_BLOB(const char* name, uint32_t segmentSize);
  uint32_t GetSize();
  void Read(void* buffer, uint32_t count, uint32_t offset);
  // A null buffer or a count of 0 makes the value NULL.
  void Write(const void* bytes, uint32_t count, uint32_t offset);
  void DeleteData();
  void SetDataLength(uint32_t length);
  // The current value to and from an operating-system file; the kernel's
  // file errors pass on.
  void ExportToFile(const char* path);
  void ImportFromFile(const char* path);
  // Bound: the kernel raises sizes below 128 and the own copy follows it.
  void SetSegmentSize(uint32_t size, uint8_t save);
  uint32_t GetSegmentSize() const { return segmentSize_; }
  void ApplySettings() override;

 protected:
  uint32_t segmentSize_ = 0;
};

class QBX_Text : public virtual QBX_BLOB {
 public:
  // Only the word-index flag (0x0020) of the flags is kept.
  QBX_Text(const char* name, uint32_t segmentSize, uint16_t flags = 0);
  // 0xFFFF while declared.
  uint16_t GetCollation() const;
  void SetCollation(uint16_t collation, uint8_t save);
  void SetCompareFunction(FBL_CompareFunc compare);
  FBL_BitSet* FindPattern(const char* pattern, uint8_t caseSensitive);
};

class QBX_Picture : public virtual QBX_BLOB {
 public:
  QBX_Picture(const char* name, uint32_t segmentSize, uint16_t flags = 0);
  // A device-independent bitmap decoded from the stored JPEG (the caller
  // frees it), 0 for NULL.
  QBX_HDIB GetPicture();
  // Stores the bitmap as JPEG (quality above 100 taken as 100); false
  // without a bitmap.
  bool SetPicture(QBX_HDIB dib, uint32_t quality);
};
