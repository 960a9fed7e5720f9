/*
 * Gives a table a field whose value is not stored but follows the record read: ReadRecord puts the
 * id it is given into id_, while writing and assigning do nothing. Searches turn their bounds into
 * a range of ids and pick the matching bits from the table's record bitmap, through FindRange for
 * binary values and ordered comparisons and through FindRangeText for equality of text. The sets
 * they return are new objects that the caller must delete.
 */
#include "qbx/tables/F_ID.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_ByteOrder.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/FBL_Table.h"

namespace {

// One past the largest record id.
constexpr int64_t kAllIds = int64_t{1} << 32;

// The top byte with its high bit flipped: ids below 16777216 have top byte 0 and so share segment
// 128.
uint8_t SegLong(const void* key) {
  uint32_t v;
  std::memcpy(&v, key, 4);
  return static_cast<uint8_t>((v >> 24) ^ 0x80);
}

}  // namespace

F_ID::F_ID() {
  BindValue(&id_);
}

F_ID::F_ID(const char* name) : FBL_BaseField(name, kTypeRecID, 0) {
  BindValue(&id_);
  StoreFlags(static_cast<FBL_FieldFlags>(GetFlags() & ~kFieldStored));
}

void F_ID::AssignFrom(FBL_BaseField*) {}

::KeyTraits F_ID::KeyTraits() const {
  ::KeyTraits k;
  k.segment = SegLong;
  k.segmentCount = 256;
  return k;
}

void F_ID::SetFlags(FBL_FieldFlags mask, bool saveSchema) {
  BaseSetFlags(static_cast<FBL_FieldFlags>(mask & ~kFieldIndexed), saveSchema);
}

// Looks up the id held in id_, so the count is 0 or 1; count may be null.
bool F_ID::ValueExists(uint32_t* count) {
  std::unique_ptr<FBL_BitSet> hit(FindValue(&id_));
  uint32_t n = hit->Count();
  if (count) *count = n;
  return n != 0;
}

// Selects a record only when both texts read as the same nonzero id; a missing bound stays 0 and
// gives an empty set.
FBL_BitSet* F_ID::FindRangeText(const FBL_String* left, bool,
                                const FBL_String* right, bool) {
  uint32_t lo = 0, hi = 0;
  if (left) {
    const char* p = left->c_str() ? left->c_str() : "";
    lo = FBL_ReadUInt32(&p);
  }
  if (right) {
    const char* p = right->c_str() ? right->c_str() : "";
    hi = FBL_ReadUInt32(&p);
  }
  const uint32_t last = TableLastRecord();
  FBL_BitSet* result = new FBL_BitSet(last);
  if (table_ && table_->RecordCount() > 0 && lo == hi && lo != 0 &&
      lo <= last) {
    std::unique_ptr<FBL_BitSet> all(table_->GetAllRecords());
    if (lo <= all->GetBitCount() && all->GetBit(lo)) result->SetBit(lo);
  }
  return result;
}

// Value and range searches have no index to go through: they select the
// existing ids within the bounds straight from the record bitmap.
FBL_BitSet* F_ID::FindRange(const void* left, bool leftInclusive,
                            const void* right, bool rightInclusive) {
  const uint32_t last = TableLastRecord();
  std::unique_ptr<FBL_BitSet> result(new FBL_BitSet(last));
  if (!table_ || last == 0) return result.release();
  // In 64 bits: past the largest id there is none, not id 0.
  uint64_t lo =
      left ? uint64_t{fbl_bytes::Get32(left)} + (leftInclusive ? 0u : 1u) : 1;
  uint64_t hi = right ? static_cast<uint64_t>(fbl_bytes::Get32(right)) : last;
  // With 0 as an exclusive upper bound nothing can match; decrementing it would wrap to a huge
  // bound.
  if (right && !rightInclusive) {
    if (hi == 0) return result.release();
    --hi;
  }
  // Record ids start at 1, so bit 0 is never selected.
  if (lo < 1) lo = 1;
  if (hi > last) hi = last;
  if (lo > hi) return result.release();
  std::unique_ptr<FBL_BitSet> all(table_->GetAllRecords());
  // The counter is 64 bits wide because a 32-bit one would wrap to 0 after 4294967295 and never
  // pass such a hi.
  for (uint64_t id = lo; id <= hi && id <= all->GetBitCount(); ++id)
    if (all->GetBit(static_cast<uint32_t>(id)))
      result->SetBit(static_cast<uint32_t>(id));
  return result.release();
}

// A null value means the id in id_.
FBL_BitSet* F_ID::FindValue(const void* value) {
  uint32_t v = value ? fbl_bytes::Get32(value) : id_;
  return FindRange(&v, true, &v, true);
}

FBL_ArraySet* F_ID::FindRangeToArraySet(const void* left, bool leftInclusive,
                                        const void* right,
                                        bool rightInclusive) {
  std::unique_ptr<FBL_BitSet> bits(
      FindRange(left, leftInclusive, right, rightInclusive));
  return new FBL_ArraySet(*bits);
}

FBL_ArraySet* F_ID::FindValueToArraySet(const void* value) {
  std::unique_ptr<FBL_BitSet> bits(FindValue(value));
  return new FBL_ArraySet(*bits);
}

// Returns null, not an empty set, when there is no condition or its operator is not handled here.
FBL_BitSet* F_ID::FindByCondition(const FBL_Condition* c) {
  if (!c) return nullptr;
  if (c->op == kCondEqual)
    return FindRangeText(&c->value, true, &c->value, true);
  if (c->op == kCondNotEqual) {
    std::unique_ptr<FBL_BitSet> eq(
        FindRangeText(&c->value, true, &c->value, true));
    // The inverted set also holds ids of deleted records, so it is cut down to the bitmap of
    // existing ones.
    eq->Invert();
    std::unique_ptr<FBL_BitSet> all(table_ ? table_->GetAllRecords()
                                           : new FBL_BitSet(0));
    FBL_BitSet* result = new FBL_BitSet(all->GetBitCount());
    result->Or(*all);
    result->And(*eq);
    return result;
  }
  // The ranges answer from the bitmap as FindRange does. The value is read
  // as a signed whole number, so that a bound below 1 or past the largest
  // id cuts off nothing or everything rather than wrapping round.
  if (c->op < kCondLess || c->op > kCondGreaterOrEqual) return nullptr;
  const char* text = c->value.c_str() ? c->value.c_str() : "";
  // For "99999999999" v becomes 4294967296, and "<=" then gets hi lowered to 4294967295 below.
  const int64_t v = std::clamp<int64_t>(FBL_ReadInt64(&text), -1, kAllIds);
  int64_t lo = 1, hi = kAllIds;
  if (c->op == kCondGreater) lo = v + 1;
  if (c->op == kCondGreaterOrEqual) lo = v;
  if (c->op == kCondLess) hi = v - 1;
  if (c->op == kCondLessOrEqual) hi = v;
  lo = std::max<int64_t>(lo, 1);
  hi = std::min<int64_t>(hi, kAllIds - 1);
  // "< 1" gives hi 0 under lo 1, and "> 4294967295" gives lo 4294967296 above hi: both are empty.
  if (lo > hi) return new FBL_BitSet(TableLastRecord());
  const uint32_t from = static_cast<uint32_t>(lo);
  const uint32_t to = static_cast<uint32_t>(hi);
  return FindRange(&from, true, &to, true);
}

FBL_String* F_ID::ScanValue(const char**) {
  return nullptr;
}

void F_ID::CreateIndexObject() {}

int16_t F_ID::CompareValues(const void* a, const void* b) const {
  uint32_t x = fbl_bytes::Get32(a), y = fbl_bytes::Get32(b);
  return x > y ? 1 : (x == y ? 0 : -1);
}

int16_t F_ID::CompareToValue(const void* value) const {
  return CompareValues(&id_, value);
}

FBL_SM* F_ID::GetSortMap(bool) {
  return nullptr;
}

// Given a buffer, only current_ moves and id_ keeps its value; without one the field itself takes
// the id. Whether the record exists is not checked.
uint32_t F_ID::ReadRecord(uint32_t recordId, void* buffer) {
  current_ = recordId;
  if (buffer) {
    std::memcpy(buffer, &recordId, 4);
  } else {
    id_ = recordId;
    isNull_ = 0;
  }
  return 4;
}

void F_ID::WriteRecord(uint32_t) {}
