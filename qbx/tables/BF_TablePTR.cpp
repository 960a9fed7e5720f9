/*
 * Holds the number of a record in another table and lets the base field store, index and search it
 * as four bytes. The constructors bind the base's value pointer to ptr_, so the base reaches the
 * number through it. Flag changes are filtered on their way to the base, which keeps the field
 * indexed and not nullable. Search texts are turned into numbers first, and keys compare as
 * unsigned numbers.
 */
#include "qbx/tables/BF_TablePTR.h"

#include <cstring>
#include <utility>

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_ByteOrder.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/FBL_Table.h"

namespace {

uint8_t SegLong(const void* key) {
  uint32_t v;
  std::memcpy(&v, key, 4);
  return static_cast<uint8_t>((v >> 24) ^ 0x80);
}

}  // namespace

BF_TablePTR::BF_TablePTR() {
  BindValue(&ptr_);
}

BF_TablePTR::BF_TablePTR(const char* name, FBL_Table* target,
                         FBL_FieldFlags flags)
    : BF_TablePTR(name, kTypeTablePtr, target, flags) {}

BF_TablePTR::BF_TablePTR(const char* name, FBL_FieldType type,
                         FBL_Table* target, FBL_FieldFlags flags)
    : FBL_BaseField(
          name, type,
          static_cast<FBL_FieldFlags>((flags | kFieldIndexed | kFieldStored) &
                                      ~kFieldNullable)),
      target_(target) {
  BindValue(&ptr_);
}

void BF_TablePTR::ShareDescriptor(FBL_BaseField* source, FBL_Table* table) {
  // The target is taken over only from another pointer field; with a source of another kind the
  // present one stays.
  if (BF_TablePTR* other = dynamic_cast<BF_TablePTR*>(source))
    target_ = other->target_;
  FBL_BaseField::ShareDescriptor(source, table);
}

void BF_TablePTR::AssignFrom(FBL_BaseField* source) {
  changed_ = 1;
  // Without a source the number stays, but the field already counts as changed. A NULL source, or
  // one narrower than 4 bytes, also leaves ptr_ as it was.
  if (!source) return;
  isNull_ = source->IsNull() ? 1 : 0;
  if (!isNull_ && source->Value() && source->ValueWidth() >= 4)
    ptr_ = fbl_bytes::Get32(source->Value());
}

::KeyTraits BF_TablePTR::KeyTraits() const {
  ::KeyTraits k;
  k.segment = SegLong;
  k.segmentCount = 256;
  return k;
}

void BF_TablePTR::ClearFlags(FBL_FieldFlags mask, bool saveSchema) {
  // A mask that names the index bit together with others clears just the others.
  BaseClearFlags(static_cast<FBL_FieldFlags>(mask & ~kFieldIndexed),
                 saveSchema);
}

void BF_TablePTR::SetFlags(FBL_FieldFlags mask, bool saveSchema) {
  BaseSetFlags(static_cast<FBL_FieldFlags>(mask & ~kFieldNullable), saveSchema);
}

FBL_BitSet* BF_TablePTR::FindRangeText(const FBL_String* left,
                                       bool leftInclusive,
                                       const FBL_String* right,
                                       bool rightInclusive) {
  // The bounds are passed by address, so these numbers must live until FindRange returns. A
  // missing text stays a null bound, not a bound of 0.
  uint32_t lo = 0, hi = 0;
  if (left) {
    const char* p = left->c_str() ? left->c_str() : "";
    lo = FBL_ReadUInt32(&p);
  }
  if (right) {
    const char* p = right->c_str() ? right->c_str() : "";
    hi = FBL_ReadUInt32(&p);
  }
  return FindRange(left ? &lo : nullptr, leftInclusive, right ? &hi : nullptr,
                   rightInclusive);
}

FBL_String* BF_TablePTR::ScanValue(const char** cursor) {
  FBL_String* out = new FBL_String("");
  if (cursor && *cursor) *out = FBL_ReadUInt32(cursor);
  return out;
}

int16_t BF_TablePTR::CompareValues(const void* a, const void* b) const {
  // Comparing instead of subtracting avoids wrap-around: 1 - 0xFFFFFFFF would give 2 and make 1
  // the larger.
  uint32_t x = fbl_bytes::Get32(a), y = fbl_bytes::Get32(b);
  return x > y ? 1 : (x == y ? 0 : -1);
}

int16_t BF_TablePTR::CompareToValue(const void* value) const {
  return CompareValues(&ptr_, value);
}

uint32_t BF_TablePTR::ReadRecord(uint32_t recordId, void* buffer) {
  return ReadFixedRecord(recordId, buffer);
}

void BF_TablePTR::WriteRecord(uint32_t recordId) {
  WriteFixedRecord(recordId);
}

void BF_TablePTR::SwapBytes(void* buffer, uint32_t) {
  uint8_t* p = static_cast<uint8_t*>(buffer);
  // Reverses the four bytes in place: 01 02 03 04 becomes 04 03 02 01.
  std::swap(p[0], p[3]);
  std::swap(p[1], p[2]);
}

void BF_TablePTR::PointToCurrentRecord(FBL_Table* table) {
  ptr_ = table ? table->CurrentRecord() : 0;
  isNull_ = 0;
  changed_ = 1;
}
