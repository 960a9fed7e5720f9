/*
 * Converts packed calendar values to and from text and assigns them between the three kinds. Each
 * text conversion first builds a scope object that switches the process-wide date settings to
 * those of the field's database and puts the old ones back on exit. Assignment has a shared half,
 * which handles the null flag and text, and a lambda from each field that picks the packed bits it
 * needs from the other calendar types. Searches and scans parse text the same way and then work on
 * plain numbers.
 */
#include "qbx/tables/BF_DateTime.h"

#include <cstring>

#include "qbx/foundation/FBL_DateFormatSettings.h"
#include "qbx/foundation/FBL_ValueText.h"
#include "qbx/tables/FBL_DataBase.h"

namespace {

// Points the current date settings at the field's database for one
// conversion and restores the previous ones afterwards.
class DateSettingsScope {
 public:
  // The old pointer is saved before anything is switched. With no database nothing is switched,
  // and the destructor sets the same pointer again.
  explicit DateSettingsScope(FBL_BaseField* field)
      : previous_(CurrentDateSettings()) {
    if (FBL_DataBase* db = field->GetDataBase())
      SetCurrentDateSettings(&db->DateSettings());
  }
  // Runs on every way out of the block, exceptions included. Nested scopes unwind correctly
  // because each restores what it found.
  ~DateSettingsScope() { SetCurrentDateSettings(previous_); }
  // A copy would restore the old settings a second time, at the end of its own life.
  DateSettingsScope(const DateSettingsScope&) = delete;
  DateSettingsScope& operator=(const DateSettingsScope&) = delete;

 private:
  const DateFormatSettings* previous_;
};

template <class T>
T Load(const void* p) {
  // The copy makes no assumption about the alignment of the untyped pointer.
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

bool IsTextType(FBL_FieldType t) {
  return t == kTypeString || t == kTypeVarChar;
}

// The body of the calendar fields' AssignFrom: text is parsed under the
// field's date settings, any other source type is left to takeOther (which
// ignores the types it cannot convert, keeping the value as it was).
template <class T, class TakeOther>
void AssignCalendar(FBL_BaseField* f, T& value, FBL_FieldType type,
                    FBL_BaseField* source, TakeOther takeOther) {
  // Set before the checks, so even a null source marks the field as changed.
  f->SetChanged(true);
  if (!source) return;
  // From here the field's own flag decides. When it is set the old value stays in place.
  f->SetNull(source->IsNull());
  if (f->NullFlag() || !source->Value()) return;
  const FBL_FieldType t = source->Type();
  if (IsTextType(t)) {
    // The text is read by the rules of the receiving field's database, not of the source's.
    DateSettingsScope scope(f);
    ParseValue(&value, type, sizeof(T),
               static_cast<const char*>(source->Value()));
  } else {
    takeOther(t, source->Value());
  }
}

template <class T>
FBL_BitSet* RangeFromText(FBL_BaseField* f, FBL_FieldType type,
                          const FBL_String* left, bool leftInclusive,
                          const FBL_String* right, bool rightInclusive) {
  T lo{}, hi{};
  {
    // The settings are needed for parsing only, so the scope closes before the search, which
    // compares packed numbers.
    DateSettingsScope scope(f);
    if (left) ParseValue(&lo, type, sizeof(T), left->c_str());
    if (right) ParseValue(&hi, type, sizeof(T), right->c_str());
  }
  // An absent bound goes on as a null pointer, so its zero in lo or hi is not taken for a limit.
  // Both locals live only until this call returns.
  return f->FindRange(left ? &lo : nullptr, leftInclusive,
                      right ? &hi : nullptr, rightInclusive);
}

template <class T>
FBL_String* ScanPacked(FBL_BaseField* f, FBL_FieldType type,
                       const char** cursor) {
  // The caller owns the string, which stays empty when there is no text to read.
  FBL_String* out = new FBL_String("");
  if (!cursor || !*cursor) return out;
  T v{};
  {
    DateSettingsScope scope(f);
    // Parses from a copy of the pointer. The narrowing that follows drops the date half of a
    // date-time: any day at 10:20:30 gives 10 << 12 | 20 << 6 | 30 = 42270.
    ParseValue(&v, type, sizeof(T), *cursor);
  }
  *out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// BF_CalendarField

template <class Base, FBL_FieldType kCode>
BF_CalendarField<Base, kCode>::BF_CalendarField(const char* name,
                                                FBL_FieldFlags flags)
    : Base(name, kCode, flags) {}

template <class Base, FBL_FieldType kCode>
void BF_CalendarField<Base, kCode>::GetText(char* buffer, uint32_t maxLength) {
  DateSettingsScope scope(this);
  // The qualified name makes this a direct call; a virtual one would come back here without end.
  this->FBL_BaseField::GetText(buffer, maxLength);
}

template <class Base, FBL_FieldType kCode>
void BF_CalendarField<Base, kCode>::SetText(const char* text) {
  DateSettingsScope scope(this);
  this->FBL_BaseField::SetText(text);
}

template <class Base, FBL_FieldType kCode>
FBL_BitSet* BF_CalendarField<Base, kCode>::FindRangeText(
    const FBL_String* left, bool leftInclusive, const FBL_String* right,
    bool rightInclusive) {
  using Value = decltype(this->GetValue());
  return RangeFromText<Value>(this, kCode, left, leftInclusive, right,
                              rightInclusive);
}

template <class Base, FBL_FieldType kCode>
FBL_String* BF_CalendarField<Base, kCode>::ScanValue(const char** cursor) {
  using Value = decltype(this->GetValue());
  return ScanPacked<Value>(this, kCode, cursor);
}

// These match the extern declarations in the header, so a further calendar type needs a line in
// both places.
template class BF_CalendarField<BF_LONG, kTypeDate>;
template class BF_CalendarField<BF_ULONG, kTypeTime>;
template class BF_CalendarField<BF_LLong, kTypeDateTime>;

// ---------------------------------------------------------------------------
// BF_DATE

BF_DATE::BF_DATE() = default;

BF_DATE::BF_DATE(const char* name, FBL_FieldFlags flags)
    : BF_CalendarField(name, flags) {}

void BF_DATE::AssignFrom(FBL_BaseField* source) {
  // A date-time gives up its high half. A time matches neither branch and leaves the date as it
  // was.
  AssignCalendar(this, value, kTypeDate, source,
                 [this](FBL_FieldType t, const void* v) {
                   if (t == kTypeDate)
                     value = Load<int32_t>(v);
                   else if (t == kTypeDateTime)
                     value = static_cast<int32_t>(Load<int64_t>(v) >> 32);
                 });
}

// ---------------------------------------------------------------------------
// BF_TIME

BF_TIME::BF_TIME() = default;

BF_TIME::BF_TIME(const char* name, FBL_FieldFlags flags)
    : BF_CalendarField(name, flags) {}

void BF_TIME::AssignFrom(FBL_BaseField* source) {
  // The cast to 32 bits keeps the low half of a date-time, which is the time.
  AssignCalendar(this, value, kTypeTime, source,
                 [this](FBL_FieldType t, const void* v) {
                   if (t == kTypeTime)
                     value = Load<uint32_t>(v);
                   else if (t == kTypeDateTime)
                     value = static_cast<uint32_t>(Load<int64_t>(v));
                 });
}

// ---------------------------------------------------------------------------
// BF_DateTime

BF_DateTime::BF_DateTime() = default;

BF_DateTime::BF_DateTime(const char* name, FBL_FieldFlags flags)
    : BF_CalendarField(name, flags) {}

void BF_DateTime::AssignFrom(FBL_BaseField* source) {
  // A date becomes midnight of that day, and a time gets a date half of 0. Loading the date as
  // unsigned keeps the shift into the high half well defined.
  AssignCalendar(this, value, kTypeDateTime, source,
                 [this](FBL_FieldType t, const void* v) {
                   if (t == kTypeDate)
                     value = static_cast<int64_t>(
                         static_cast<uint64_t>(Load<uint32_t>(v)) << 32);
                   else if (t == kTypeTime)
                     value = static_cast<int64_t>(Load<uint32_t>(v));
                   else if (t == kTypeDateTime)
                     value = Load<int64_t>(v);
                 });
}
