/*
 * Computes a formula for one record by recursion: a parent asks its arguments for an integer,
 * double or text, then reads their NULL flags. A flag describes only the item's latest evaluation,
 * so the value call must come before IsNull. Leaves take their values from literals or from a
 * field's value buffer, while the integer, double and string families derive the other forms from
 * the one their subclass computes. Text goes into the caller's buffer, whose size usually comes
 * from the display length, computed on first use and then kept.
 */
#include "qbx/objects/OBL_Item.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "qbx/foundation/FBL_ValueText.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/BF_Text.h"
#include "qbx/tables/FBL_BaseField.h"

namespace {

// Copies the bytes instead of dereferencing a cast pointer, so p may have any alignment; sizeof(T)
// bytes must be readable there.
template <class T>
T Get(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The leading integer of a text: white space, sign, then 0x.. hex, 0..
// octal or decimal (the reading of LLong values).
int64_t LeadingInteger(const char* text) {
  int64_t v = 0;
  ParseValue(&v, kTypeLLong, 8, text);
  return v;
}

// The leading decimal number of a text.
double LeadingDecimal(const char* text) {
  const char* p = text;
  return FBL_ReadDouble(&p);
}

// The text is built in a local buffer first, then cut by PutText to the caller's room: 12345 with
// room 4 comes out as "123".
char* FormatInto(const void* value, uint8_t type, char* buffer, uint32_t room) {
  char text[64];
  char* end = FormatValue(value, type, text, sizeof text);
  return OBL_Item::PutText(buffer, room, text, static_cast<size_t>(end - text));
}

// Bounds a length to 0..65535, so that adding one for the NUL cannot overflow: 2147483647 becomes
// 65535 and -1 becomes 0.
int32_t Cap(int64_t n) {
  if (n < 0) return 0;
  return n > kOBL_MaxDisplayLength ? kOBL_MaxDisplayLength
                                   : static_cast<int32_t>(n);
}

}  // namespace

// ---------------------------------------------------------------------------
// OBL_Item

int64_t OBL_Item::ValueAsInt(uint32_t) {
  SetNull(true);
  return 0;
}

double OBL_Item::ValueAsDouble(uint32_t) {
  SetNull(true);
  return 0.0;
}

char* OBL_Item::ValueAsText(uint32_t, char* buffer, uint32_t room) {
  return NullText(buffer, room);
}

// A negative displayLength_ means not computed yet. The second test turns a length that is still
// negative into 0, which keeps length plus one usable as a buffer size.
int32_t OBL_Item::DisplayLength() {
  if (displayLength_ < 0) ComputeDisplayLength();
  if (displayLength_ < 0) displayLength_ = 0;
  return displayLength_;
}

char* OBL_Item::PutText(char* buffer, uint32_t room, const char* text,
                        size_t n) {
  // Tested first because room - 1 would wrap to 4294967295 for room 0.
  if (room == 0) return buffer;
  if (n > room - 1) n = room - 1;
  // memmove allows the text to overlap the buffer. Skipping n == 0 lets a caller pass a null text
  // with length 0, as the field item does.
  if (n) std::memmove(buffer, text, n);
  buffer[n] = 0;
  return buffer + n;
}

// Converting an out-of-range double to an integer is undefined in C++, so the limits are tested
// before the cast. 2^63 is the first value too large, hence >=; -2^63 still fits, hence <. An
// ordinary -2.7 gives -2.
int64_t OBL_Item::TruncToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9223372036854775808.0)
    return std::numeric_limits<int64_t>::max();
  if (value < -9223372036854775808.0)
    return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

char* OBL_Item::NullText(char* buffer, uint32_t room) {
  SetNull(true);
  if (room) buffer[0] = 0;
  return buffer;
}

// ---------------------------------------------------------------------------
// Literals

OBL_Item_Double::OBL_Item_Double(double value)
    : OBL_Item(kNumber), value_(value) {
  resultType_ = kResultDouble;
  displayLength_ = 30;
}

int64_t OBL_Item_Double::ValueAsInt(uint32_t) {
  SetNull(false);
  return TruncToInt(value_);
}

double OBL_Item_Double::ValueAsDouble(uint32_t) {
  SetNull(false);
  return value_;
}

char* OBL_Item_Double::ValueAsText(uint32_t, char* buffer, uint32_t room) {
  SetNull(false);
  return FormatInto(&value_, kTypeDouble, buffer, room);
}

OBL_Item_Str::OBL_Item_Str(const FBL_String& text)
    : OBL_Item(kText), value_(text) {
  resultType_ = kResultText;
}

int64_t OBL_Item_Str::ValueAsInt(uint32_t) {
  SetNull(false);
  return LeadingInteger(value_.c_str());
}

double OBL_Item_Str::ValueAsDouble(uint32_t) {
  SetNull(false);
  return LeadingDecimal(value_.c_str());
}

char* OBL_Item_Str::ValueAsText(uint32_t, char* buffer, uint32_t room) {
  SetNull(false);
  return PutText(buffer, room, value_.c_str(), value_.Length());
}

void OBL_Item_Str::ComputeDisplayLength() {
  displayLength_ = value_.Length();
}

// ---------------------------------------------------------------------------
// OBL_Item_Field

OBL_Item_Field::OBL_Item_Field(FBL_BaseField* field)
    : OBL_Item(kField), field_(field) {
  // A null field is treated as type 0. Dates and times count as integers because IntOf reads them
  // as plain numbers; a type not listed keeps kResultNone.
  switch (field ? field->Type() : 0) {
    case kTypeBool:
    case kTypeByte:
    case kTypeShort:
    case kTypeUShort:
    case kTypeLong:
    case kTypeULong:
    case kTypeDate:
    case kTypeTime:
    case kTypeDateTime:
    case kTypeObjectPtr:
    case kTypeLLong:
    case kTypeULLong:
    case kTypeRecID:
      resultType_ = kResultInt;
      break;
    case kTypeFloat:
    case kTypeDouble:
      resultType_ = kResultDouble;
      break;
    case kTypeString:
    case kTypeText:
    case kTypeVarChar:
      resultType_ = kResultText;
      break;
    default:
      break;
  }
}

namespace {

// Keeps the re-entry mark of a field item for one evaluation.
class BusyMark {
 public:
  // The flag must be tested before a mark is made: a second mark on the same flag would clear it
  // too early. Clearing in the destructor also covers early returns and exceptions from field
  // reads.
  explicit BusyMark(bool& busy) : busy_(busy) { busy_ = true; }
  ~BusyMark() { busy_ = false; }

 private:
  bool& busy_;
};

}  // namespace

// Callers must have checked field_ for null. A calculated field computes into its own value
// buffer, where the callers then pick the result up. A stored field is read only when another
// record is asked for; recordId 0 takes the record the field is already on.
bool OBL_Item_Field::Load(uint32_t recordId) {
  if (field_->IsMethod()) {
    field_->ComputeMethodValue(recordId, field_->Value());
    // Set after the computation, since a formula that reaches this item again sets the same flag
    // to NULL on the way.
    SetNull(field_->NullFlag() || field_->IsNull());
  } else {
    if (recordId != 0 && field_->CurrentRecord() != recordId)
      field_->ReadRecord(recordId, nullptr);
    SetNull(field_->IsNull());
  }
  return !IsNull();
}

// The width tests allow a four- or eight-byte copy only when the field's value has that size;
// otherwise the result is 0. Signedness follows the type: the bytes FF FF give -1 as Short and
// 65535 as UShort.
int64_t OBL_Item_Field::IntOf(const void* v) const {
  const uint32_t w = field_->ValueWidth();
  switch (field_->Type()) {
    case kTypeBool:
    case kTypeByte:
      return Get<uint8_t>(v);
    case kTypeShort:
      return Get<int16_t>(v);
    case kTypeUShort:
      return Get<uint16_t>(v);
    case kTypeLong:
    case kTypeDate:
      return w == 4 ? Get<int32_t>(v) : 0;
    case kTypeULong:
    case kTypeTime:
    case kTypeObjectPtr:
    case kTypeRecID:
      return w == 4 ? Get<uint32_t>(v) : 0;
    case kTypeFloat:
      return TruncToInt(Get<float>(v));
    case kTypeDouble:
      return TruncToInt(Get<double>(v));
    case kTypeDateTime:
    case kTypeLLong:
    case kTypeULLong:
      // An unsigned value of 2^63 or more turns negative here, which is why ValueAsDouble reads
      // ULLong itself.
      return w == 8 ? Get<int64_t>(v) : 0;
    case kTypeString:
    case kTypeVarChar:
      return LeadingInteger(static_cast<const char*>(v));
    default:
      return 0;
  }
}

int64_t OBL_Item_Field::ValueAsInt(uint32_t recordId) {
  // busy_ is set when the field's own formula has led back to this item; that inner read ends as
  // NULL and the outer one carries on.
  if (busy_ || !field_) return OBL_Item::ValueAsInt(recordId);
  BusyMark mark(busy_);
  if (!Load(recordId)) return 0;
  const void* v = field_->Value();
  return v ? IntOf(v) : 0;
}

double OBL_Item_Field::ValueAsDouble(uint32_t recordId) {
  if (busy_ || !field_) return OBL_Item::ValueAsDouble(recordId);
  BusyMark mark(busy_);
  if (!Load(recordId)) return 0.0;
  const void* v = field_->Value();
  if (!v) return 0.0;
  // Types that would lose something through IntOf are read directly: the fraction of Float, Double
  // and text values, and the upper half of the ULLong range, where 2^64 - 1 would become -1.
  switch (field_->Type()) {
    case kTypeFloat:
      return Get<float>(v);
    case kTypeDouble:
      return Get<double>(v);
    case kTypeULLong:
      return field_->ValueWidth() == 8 ? double(Get<uint64_t>(v)) : 0.0;
    case kTypeString:
    case kTypeVarChar:
      return LeadingDecimal(static_cast<const char*>(v));
    default:
      return static_cast<double>(IntOf(v));
  }
}

char* OBL_Item_Field::ValueAsText(uint32_t recordId, char* buffer,
                                  uint32_t room) {
  if (busy_ || !field_) return NullText(buffer, room);
  BusyMark mark(busy_);
  if (!Load(recordId)) return PutText(buffer, room, "", 0);
  const void* v = field_->Value();
  const uint8_t type = field_->Type();
  switch (type) {
    case kTypeString:
    case kTypeVarChar: {
      const char* s = static_cast<const char*>(v);
      return PutText(buffer, room, s, s ? std::strlen(s) : 0);
    }
    case kTypeText: {
      BF_TEXT* text = dynamic_cast<BF_TEXT*>(field_);
      // Room 0 has to leave here, before room - 1 is formed and the terminator is written.
      if (!text || room == 0) return PutText(buffer, room, "", 0);
      uint32_t n = text->GetDataLength();
      if (n > room - 1) n = room - 1;
      if (n) text->ReadData(buffer, n, 0);
      buffer[n] = 0;
      // A text holding a NUL ends there.
      return buffer + std::strlen(buffer);
    }
    case kTypeDate:
    case kTypeTime:
    case kTypeDateTime: {
      // The date fields make their database's settings current first.
      char text[64];
      field_->GetText(text, sizeof text);
      return PutText(buffer, room, text, std::strlen(text));
    }
    case kTypeBool:
    case kTypeByte:
    case kTypeShort:
    case kTypeUShort:
    case kTypeLong:
    case kTypeULong:
    case kTypeFloat:
    case kTypeDouble:
    case kTypeObjectPtr:
    case kTypeLLong:
    case kTypeULLong:
    case kTypeRecID:
      if (v) return FormatInto(v, type, buffer, room);
      [[fallthrough]];
    default:
      return PutText(buffer, room, "", 0);
  }
}

bool OBL_Item_Field::UsesChangedField() {
  return field_ && field_->ChangedFlag();
}

void OBL_Item_Field::ComputeDisplayLength() {
  // Text and BLOB fields report 2^31 - 1: buffers sized by it could never
  // be allocated.
  displayLength_ = field_ ? Cap(field_->TextLength()) : 0;
}

// ---------------------------------------------------------------------------
// OBL_Item_Func

OBL_Item_Func::OBL_Item_Func(OBL_Item* a) : OBL_Item(kFunction) {
  args_.reserve(1);
  Add(a);
}

OBL_Item_Func::OBL_Item_Func(OBL_Item* a, OBL_Item* b) : OBL_Item(kFunction) {
  args_.reserve(2);
  Add(a);
  Add(b);
}

OBL_Item_Func::OBL_Item_Func(OBL_Item* a, OBL_Item* b, OBL_Item* c)
    : OBL_Item(kFunction) {
  args_.reserve(3);
  Add(a);
  Add(b);
  Add(c);
}

OBL_Item_Func::OBL_Item_Func(OBL_Item* a, OBL_Item* b, OBL_Item* c, OBL_Item* d)
    : OBL_Item(kFunction) {
  args_.reserve(4);
  Add(a);
  Add(b);
  Add(c);
  Add(d);
}

OBL_Item_Func::OBL_Item_Func(std::vector<OBL_Item*>&& args)
    : OBL_Item(kFunction), args_(std::move(args)) {
  // Iterates by reference so that the placeholder replaces the null inside the vector; later calls
  // dereference the entries unchecked.
  for (OBL_Item*& a : args_)
    if (!a) a = new OBL_Item;
}

// The constructors above are only reached with room already reserved, so
// that push_back cannot throw and lose an argument.
void OBL_Item_Func::Add(OBL_Item* item) {
  args_.push_back(item ? item : new OBL_Item);
}

// An item passed as two arguments would be deleted twice, so each argument needs its own object.
OBL_Item_Func::~OBL_Item_Func() {
  for (OBL_Item* a : args_) delete a;
}

int64_t OBL_Item_Func::ValueAsInt(uint32_t recordId) {
  return OBL_Item::ValueAsInt(recordId);
}

double OBL_Item_Func::ValueAsDouble(uint32_t recordId) {
  return OBL_Item::ValueAsDouble(recordId);
}

char* OBL_Item_Func::ValueAsText(uint32_t recordId, char* buffer,
                                 uint32_t room) {
  return OBL_Item::ValueAsText(recordId, buffer, room);
}

bool OBL_Item_Func::UsesChangedField() {
  for (OBL_Item* a : args_)
    if (a->UsesChangedField()) return true;
  return false;
}

int32_t OBL_Item_Func::ArgLength(uint32_t i) const {
  return Cap(args_[i]->DisplayLength());
}

// ---------------------------------------------------------------------------
// Families

double OBL_Item_Func_Int::ValueAsDouble(uint32_t recordId) {
  // The NULL flag needs no handling here, as ValueAsInt sets it on this same item. Integers beyond
  // 2^53 may be rounded.
  return static_cast<double>(ValueAsInt(recordId));
}

char* OBL_Item_Func_Int::ValueAsText(uint32_t recordId, char* buffer,
                                     uint32_t room) {
  const int64_t v = ValueAsInt(recordId);
  if (IsNull()) return NullText(buffer, room);
  return FormatInto(&v, kTypeLLong, buffer, room);
}

int64_t OBL_Item_Func_Double::ValueAsInt(uint32_t recordId) {
  return TruncToInt(ValueAsDouble(recordId));
}

char* OBL_Item_Func_Double::ValueAsText(uint32_t recordId, char* buffer,
                                        uint32_t room) {
  const double v = ValueAsDouble(recordId);
  if (IsNull()) return NullText(buffer, room);
  return FormatInto(&v, kTypeDouble, buffer, room);
}

char* OBL_Item_Func_Oper::ValueAsText(uint32_t recordId, char* buffer,
                                      uint32_t room) {
  const double v = ValueAsDouble(recordId);
  if (IsNull()) return NullText(buffer, room);
  return FormatInto(&v, kTypeDouble, buffer, room);
}

int64_t OBL_Item_Func_String::ValueAsInt(uint32_t recordId) {
  // The number is read from the text after any cut, and the flag is tested only once ValueAsText
  // has set it.
  char text[50];
  ValueAsText(recordId, text, sizeof text);
  return IsNull() ? 0 : LeadingInteger(text);
}

double OBL_Item_Func_String::ValueAsDouble(uint32_t recordId) {
  char text[50];
  ValueAsText(recordId, text, sizeof text);
  if (IsNull()) return 0.0;
  double v = 0;
  ParseValue(&v, kTypeDouble, 8, text);
  return v;
}

char* OBL_Item_Func_String::ValueAsText(uint32_t recordId, char* buffer,
                                        uint32_t room) {
  // Cleared before Text runs, so a subclass only has to set the flag when its result is NULL.
  SetNull(false);
  if (room == 0) {
    // Evaluated all the same, for the NULL flag.
    char scratch[1];
    Text(recordId, scratch, 1);
    return buffer;
  }
  char* end = Text(recordId, buffer, room);
  if (IsNull()) {
    // Text may have written part of a result before finding it NULL.
    buffer[0] = 0;
    return buffer;
  }
  return end;
}

// Fits functions whose text is no longer than their first argument's. A subclass that can produce
// more must override this, since callers size buffers from it.
void OBL_Item_Func_String::ComputeDisplayLength() {
  displayLength_ = args_.empty() ? 0 : ArgLength(0);
}

// ---------------------------------------------------------------------------
// OBL_Item_Func_If

OBL_Item_Func_If::OBL_Item_Func_If(OBL_Item* condition, OBL_Item* then,
                                   OBL_Item* otherwise)
    : OBL_Item_Func(condition, then, otherwise) {
  const uint32_t a = args_[1]->ResultType();
  resultType_ = a == args_[2]->ResultType() ? a : kResultNone;
}

// The condition is read as an integer, so a literal 0.5 truncates to 0 and selects the else
// branch.
OBL_Item* OBL_Item_Func_If::Choose(uint32_t recordId) {
  const int64_t c = args_[0]->ValueAsInt(recordId);
  if (args_[0]->IsNull()) {
    SetNull(true);
    return nullptr;
  }
  return c != 0 ? args_[1] : args_[2];
}

int64_t OBL_Item_Func_If::ValueAsInt(uint32_t recordId) {
  OBL_Item* branch = Choose(recordId);
  if (!branch) return 0;
  const int64_t v = branch->ValueAsInt(recordId);
  SetNull(branch->IsNull());
  return v;
}

double OBL_Item_Func_If::ValueAsDouble(uint32_t recordId) {
  OBL_Item* branch = Choose(recordId);
  if (!branch) return 0.0;
  const double v = branch->ValueAsDouble(recordId);
  SetNull(branch->IsNull());
  return v;
}

char* OBL_Item_Func_If::ValueAsText(uint32_t recordId, char* buffer,
                                    uint32_t room) {
  OBL_Item* branch = Choose(recordId);
  if (!branch) return NullText(buffer, room);
  char* end = branch->ValueAsText(recordId, buffer, room);
  SetNull(branch->IsNull());
  return end;
}

void OBL_Item_Func_If::ComputeDisplayLength() {
  // The condition is left out because its text never becomes the result.
  const int32_t a = ArgLength(1), b = ArgLength(2);
  displayLength_ = a > b ? a : b;
}
