/*
 * Moves typed values between callers and the buffer of the bound kernel field, with a QBX_Lock
 * held for the length of each value or setting method. Setters for scalars, dates and times pack
 * the value and pass it to PutValue; their getters go through TakeValue, which runs a calculated
 * field's method first. String, BLOB and picture calls are mostly forwarded to the kernel field
 * after a cast. Lengths, collations and segment sizes given before binding stay in the object
 * until ApplySettings passes them on, so methods that test field_ fall back on that copy or do
 * nothing.
 */
#include "qbx/api/QBX_TypedFields.h"

#include <cstring>

#include "qbx/api/QBX_Lock.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/tables/BF_BLOB.h"
#include "qbx/tables/BF_Picture.h"
#include "qbx/tables/BF_STRING.h"
#include "qbx/tables/BF_Text.h"
#include "qbx/tables/FBL_BaseField.h"

namespace {

template <class T>
void PutValue(FBL_BaseField* f, T value) {
  // Copying bytes puts no demand on the buffer's alignment. The size written is that of T, so T
  // must match the width of the kernel field's value.
  std::memcpy(f->Value(), &value, sizeof value);
  f->SetNull(false);
  f->SetChanged(true);
}

// A calculated field's value is computed into the buffer first.
void Evaluate(FBL_BaseField* f) {
  const FieldDescriptor* d = f->Descriptor();
  // The result lands in the same buffer the getters read; a field without a descriptor or method
  // keeps its stored value.
  if (d && d->Method()) f->ComputeMethodValue(f->CurrentRecord(), f->Value());
}

template <class T>
T TakeValue(FBL_BaseField* f) {
  Evaluate(f);
  T value;
  std::memcpy(&value, f->Value(), sizeof value);
  return value;
}

uint32_t PackDate(uint32_t year, uint16_t month, uint16_t day) {
  // Masking keeps an oversized month or day out of its neighbour: month 16 is stored as 0 and day
  // 33 as 1.
  return (year << 9) | ((month & 15u) << 5) | (day & 31u);
}

void UnpackDate(uint32_t v, uint32_t& year, uint16_t& month, uint16_t& day) {
  // The signed shift carries the top bit down, so a year passed as the unsigned form of -1 packs
  // to 0xFFFFFE00 plus month and day and comes back as 0xFFFFFFFF.
  year = static_cast<uint32_t>(static_cast<int32_t>(v) >> 9);
  month = static_cast<uint16_t>((v >> 5) & 15u);
  day = static_cast<uint16_t>(v & 31u);
}

uint32_t PackTime(uint16_t hour, uint16_t minute, uint16_t second) {
  // The hour is not masked, but 16 bits shifted by 12 stay below 2^28, so a time cannot spill out
  // of the low half of a date-time.
  return (uint32_t(hour) << 12) | ((minute & 63u) << 6) | (second & 63u);
}

void UnpackTime(uint32_t v, uint16_t& hour, uint16_t& minute,
                uint16_t& second) {
  hour = static_cast<uint16_t>(v >> 12);
  minute = static_cast<uint16_t>((v >> 6) & 63u);
  second = static_cast<uint16_t>(v & 63u);
}

}  // namespace

// Defines the setter and getter of one class. Type must be the one the header's macro declares for
// that class, or the definition matches no declaration.
#define QBX_SCALAR_ACCESS(Class, Type) \
  void Class::SetValue(Type value) {   \
    QBX_Lock lock;                     \
    PutValue<Type>(Bound(), value);    \
  }                                    \
  Type Class::GetValue() {             \
    QBX_Lock lock;                     \
    return TakeValue<Type>(Bound());   \
  }

QBX_SCALAR_ACCESS(QBX_Boolean, uint8_t)
QBX_SCALAR_ACCESS(QBX_Byte, uint8_t)
QBX_SCALAR_ACCESS(QBX_Short, int16_t)
QBX_SCALAR_ACCESS(QBX_UShort, uint16_t)
QBX_SCALAR_ACCESS(QBX_Long, int32_t)
QBX_SCALAR_ACCESS(QBX_ULong, uint32_t)
QBX_SCALAR_ACCESS(QBX_Float, float)
QBX_SCALAR_ACCESS(QBX_Double, double)
QBX_SCALAR_ACCESS(QBX_LLong, int64_t)
QBX_SCALAR_ACCESS(QBX_ULLong, uint64_t)

#undef QBX_SCALAR_ACCESS

// ---------------------------------------------------------------------------
// Dates and times

void QBX_Date::SetValue(uint32_t year, uint16_t month, uint16_t day) {
  QBX_Lock lock;
  PutValue<uint32_t>(Bound(), PackDate(year, month, day));
}

void QBX_Date::GetValue(uint32_t& year, uint16_t& month, uint16_t& day) {
  QBX_Lock lock;
  UnpackDate(TakeValue<uint32_t>(Bound()), year, month, day);
}

void QBX_Time::SetValue(uint16_t hour, uint16_t minute, uint16_t second) {
  QBX_Lock lock;
  PutValue<uint32_t>(Bound(), PackTime(hour, minute, second));
}

void QBX_Time::GetValue(uint16_t& hour, uint16_t& minute, uint16_t& second) {
  QBX_Lock lock;
  UnpackTime(TakeValue<uint32_t>(Bound()), hour, minute, second);
}

void QBX_DateTime::SetDate(uint32_t year, uint16_t month, uint16_t day) {
  QBX_Lock lock;
  FBL_BaseField* f = Bound();
  uint64_t v;
  std::memcpy(&v, f->Value(), sizeof v);
  // The old value is read straight from the buffer so that its low 32 bits, the time, survive.
  // PutValue then clears NULL for the whole value, so a date set on a NULL field also brings in
  // whatever time the buffer holds.
  v = (uint64_t(PackDate(year, month, day)) << 32) | (v & 0xFFFFFFFFu);
  PutValue<uint64_t>(f, v);
}

void QBX_DateTime::SetTime(uint16_t hour, uint16_t minute, uint16_t second) {
  QBX_Lock lock;
  FBL_BaseField* f = Bound();
  uint64_t v;
  std::memcpy(&v, f->Value(), sizeof v);
  v = (v & ~uint64_t(0xFFFFFFFFu)) | PackTime(hour, minute, second);
  PutValue<uint64_t>(f, v);
}

void QBX_DateTime::GetDate(uint32_t& year, uint16_t& month, uint16_t& day) {
  QBX_Lock lock;
  UnpackDate(static_cast<uint32_t>(TakeValue<uint64_t>(Bound()) >> 32), year,
             month, day);
}

void QBX_DateTime::GetTime(uint16_t& hour, uint16_t& minute, uint16_t& second) {
  QBX_Lock lock;
  // The narrowing cast keeps the low 32 bits, which drops the date.
  UnpackTime(static_cast<uint32_t>(TakeValue<uint64_t>(Bound())), hour, minute,
             second);
}

// ---------------------------------------------------------------------------
// Strings

QBX_String::QBX_String(const char* name, uint16_t maxLength, uint16_t collation,
                       uint16_t flags)
    : QBX_Field(name, kTypeString, flags), maxLength_(maxLength) {
  SetCollation(collation, 1);
  if (maxLength_ > 255) SetFlag(kFieldWordIndex);
}

// QBX_Field is a virtual base, so the most derived class builds it: the type code given here
// counts, and the kTypeString in QBX_String's own initialiser is skipped.
QBX_VarChar::QBX_VarChar(const char* name, uint16_t maxLength,
                         uint16_t collation, uint16_t flags)
    : QBX_Field(name, kTypeVarChar, flags),
      QBX_String(name, maxLength, collation, flags) {}

void QBX_String::SetValue(const char* text) {
  QBX_Lock lock;
  FBL_BaseField* f = Bound();
  const uint32_t width = f->ValueWidth();
  char* slot = static_cast<char*>(f->Value());
  // One byte of the slot is kept for the terminator: with width 6, ten characters give n = 5. Null
  // text gives n = 0, which stores an empty string rather than NULL, and the test on width stops
  // width - 1 from wrapping at 0.
  const uint32_t n =
      text && width > 0 ? static_cast<uint32_t>(strnlen(text, width - 1)) : 0;
  if (n) std::memcpy(slot, text, n);
  std::memset(slot + n, 0, width - n);
  f->SetNull(false);
  f->SetChanged(true);
}

const char* QBX_String::GetValue() {
  QBX_Lock lock;
  FBL_BaseField* f = Bound();
  Evaluate(f);
  // The pointer leads into the field's buffer, not to a copy, and the lock ends with this call, so
  // a caller must copy the text before the field or the current record changes.
  return static_cast<const char*>(f->Value());
}

void QBX_String::SetMaxLength(uint16_t maxLength) {
  QBX_Lock lock;
  // The kernel goes first, so if it throws, the object's copy keeps its former value.
  if (field_) static_cast<BF_STRING*>(field_)->SetMaxLength(maxLength);
  maxLength_ = maxLength;
}

uint16_t QBX_String::GetMaxLength() const {
  QBX_Lock lock;
  return field_ ? static_cast<BF_STRING*>(field_)->MaxLength() : maxLength_;
}

void QBX_String::SetCollation(uint16_t collation, uint8_t save) {
  QBX_Lock lock;
  if (field_) static_cast<BF_STRING*>(field_)->SetCollation(collation, save);
  collation_ = collation;
}

uint16_t QBX_String::GetCollation() const {
  QBX_Lock lock;
  return field_ ? static_cast<BF_STRING*>(field_)->Collation() : collation_;
}

void QBX_String::SetCompareFunction(FBL_CompareFunc compare) {
  QBX_Lock lock;
  // Unlike length and collation, the function is not kept in the object, so a call before binding
  // has no effect.
  if (field_) static_cast<BF_STRING*>(field_)->SetCompareFunction(compare);
}

uint16_t QBX_String::GetBytes(void* buffer, uint32_t size) {
  QBX_Lock lock;
  if (!field_) return 0;
  // Limiting comes before the narrowing to 16 bits: a size of 70000 becomes 65535, where a bare
  // cast would give 4464.
  return static_cast<BF_STRING*>(field_)->GetBytes(
      buffer, static_cast<uint16_t>(size > 0xFFFF ? 0xFFFF : size));
}

void QBX_String::SetBytes(const void* bytes, uint32_t count) {
  QBX_Lock lock;
  if (!field_) return;
  static_cast<BF_STRING*>(field_)->SetBytes(
      bytes, static_cast<uint16_t>(count > 0xFFFF ? 0xFFFF : count));
}

FBL_BitSet* QBX_String::FindRange(const void* left, bool leftInclusive,
                                  const void* right, bool rightInclusive) {
  QBX_Lock lock;
  return Bound()->FindRange(left, leftInclusive, right, rightInclusive);
}

FBL_BitSet* QBX_String::FindValue(const void* value) {
  QBX_Lock lock;
  return Bound()->FindValue(value);
}

FBL_BitSet* QBX_String::FindPattern(const char* pattern,
                                    uint8_t caseSensitive) {
  QBX_Lock lock;
  return Bound()->FindPattern(pattern, caseSensitive != 0);
}

void QBX_String::ApplySettings() {
  QBX_Lock lock;
  BF_STRING* s = static_cast<BF_STRING*>(Bound());
  s->SetMaxLength(maxLength_);
  s->SetCollation(collation_, true);
}

// ---------------------------------------------------------------------------
// BLOB, text and picture

QBX_BLOB::QBX_BLOB(const char* name, uint32_t segmentSize)
    : QBX_Field(name, kTypeBLOB, 0), segmentSize_(segmentSize) {}

QBX_Text::QBX_Text(const char* name, uint32_t segmentSize, uint16_t flags)
    : QBX_Field(name, kTypeText, flags & kFieldWordIndex),
      QBX_BLOB(name, segmentSize) {}

QBX_Picture::QBX_Picture(const char* name, uint32_t segmentSize, uint16_t flags)
    : QBX_Field(name, kTypePicture, flags), QBX_BLOB(name, segmentSize) {}

namespace {
// The cast makes no run-time check, so the bound kernel field must really be a BF_BLOB or derived
// from it.
BF_BLOB* Blob(FBL_BaseField* f) {
  return static_cast<BF_BLOB*>(f);
}
}  // namespace

uint32_t QBX_BLOB::GetSize() {
  QBX_Lock lock;
  return field_ ? Blob(field_)->GetDataLength() : 0;
}

void QBX_BLOB::Read(void* buffer, uint32_t count, uint32_t offset) {
  QBX_Lock lock;
  if (field_) Blob(field_)->ReadData(buffer, count, offset);
}

void QBX_BLOB::Write(const void* bytes, uint32_t count, uint32_t offset) {
  QBX_Lock lock;
  if (field_) Blob(field_)->WriteData(bytes, count, offset);
}

void QBX_BLOB::DeleteData() {
  QBX_Lock lock;
  if (field_) Blob(field_)->DeleteData();
}

void QBX_BLOB::SetDataLength(uint32_t length) {
  QBX_Lock lock;
  // A NULL field is left alone, so this call does not turn NULL into a value.
  if (field_ && !field_->IsNull()) Blob(field_)->SetDataLength(length);
}

void QBX_BLOB::ExportToFile(const char* path) {
  QBX_Lock lock;
  if (field_) Blob(field_)->ExportToFile(path);
}

void QBX_BLOB::ImportFromFile(const char* path) {
  QBX_Lock lock;
  if (field_) Blob(field_)->ImportFromFile(path);
}

void QBX_BLOB::SetSegmentSize(uint32_t size, uint8_t save) {
  QBX_Lock lock;
  if (field_) {
    Blob(field_)->SetSegmentSize(size, save != 0);
    // GetSegmentSize returns just this copy, so it is read back in case the kernel adjusted the
    // size.
    segmentSize_ = Blob(field_)->SegmentSize();
  } else {
    segmentSize_ = size;
  }
}

void QBX_BLOB::ApplySettings() {
  QBX_Lock lock;
  Blob(Bound())->SetSegmentSize(segmentSize_, true);
}

uint16_t QBX_Text::GetCollation() const {
  QBX_Lock lock;
  return field_ ? static_cast<BF_TEXT*>(field_)->Collation() : 0xFFFF;
}

void QBX_Text::SetCollation(uint16_t collation, uint8_t save) {
  QBX_Lock lock;
  // A collation given before binding is not kept; this class has no copy of its own for
  // ApplySettings to hand over.
  if (field_) static_cast<BF_TEXT*>(field_)->SetCollation(collation, save);
}

void QBX_Text::SetCompareFunction(FBL_CompareFunc compare) {
  QBX_Lock lock;
  if (field_) static_cast<BF_TEXT*>(field_)->SetCompareFunction(compare);
}

FBL_BitSet* QBX_Text::FindPattern(const char* pattern, uint8_t caseSensitive) {
  QBX_Lock lock;
  return Bound()->FindPattern(pattern, caseSensitive != 0);
}

QBX_HDIB QBX_Picture::GetPicture() {
  QBX_Lock lock;
  return field_ ? static_cast<BF_Picture*>(field_)->GetPicture() : nullptr;
}

bool QBX_Picture::SetPicture(QBX_HDIB dib, uint32_t quality) {
  QBX_Lock lock;
  if (!field_) return false;
  // The limit must come before the cast: 65586 would otherwise narrow to 50 instead of counting as
  // 100.
  return static_cast<BF_Picture*>(field_)->SetPicture(
      dib, static_cast<uint16_t>(quality > 100 ? 100 : quality));
}
