/*
 * Keeps a true/false value per record as one bit in a bit-set file and answers searches from those
 * bits, with no separate index. ReadRecord brings a record's bit into the one-byte buffer bit_,
 * assignments and method results change it there, and WriteRecord puts it back. Range searches
 * come down to one of two values, all records or none, and the single-value search also supplies
 * the ranks of the sort map. The indexed flag stays set although the index operations do nothing.
 */
#include "qbx/tables/BF_BOOL.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_BitSetFile.h"
#include "qbx/foundation/FBL_String.h"
#include "qbx/tables/BF_BLOB.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/FBL_DataBase.h"
#include "qbx/tables/FBL_FieldFiles.h"
#include "qbx/tables/FBL_SM.h"
#include "qbx/tables/FBL_Table.h"

using namespace fbl_files;

namespace {

// The key byte is its own segment number, which is why KeyTraits gives two segments, for 0 and 1.
uint8_t SegBool(const void* key) {
  return *static_cast<const uint8_t*>(key);
}

// Copies the bytes instead of casting the pointer, so the source value needs no particular
// alignment.
template <class T>
T Load(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

// Examples: 0.5 and -0.9 are false, -1.5 is true, and NaN is false.
bool DoubleIsTrue(double d) {
  // Truncated toward zero: only values of magnitude 1 or more are true.
  return !std::isnan(d) && std::trunc(d) != 0.0;
}

}  // namespace

BF_BOOL::BF_BOOL() {
  BindValue(&bit_);
  isNull_ = 0;
}

// Indexed and stored are forced on, unique and nullable forced off, whatever the caller passes;
// SetFlags and ClearFlags keep to the same rule for indexed, unique and nullable.
BF_BOOL::BF_BOOL(const char* name, FBL_FieldFlags flags)
    : FBL_BaseField(
          name, kTypeBool,
          static_cast<FBL_FieldFlags>((flags | kFieldIndexed | kFieldStored) &
                                      ~(kFieldUnique | kFieldNullable))) {
  BindValue(&bit_);
  isNull_ = 0;
}

// Only the exact text "1" or one of three words in any letter case is true; "2" is false here,
// although AssignFrom takes a string holding 2 as true.
bool BF_BOOL::IsTrueText(const char* text) {
  if (!text) return false;
  if (std::strcmp(text, "1") == 0) return true;
  return CompareNoCase(text, "ON", 0xFFFF) == 0 ||
         CompareNoCase(text, "YES", 0xFFFF) == 0 ||
         CompareNoCase(text, "TRUE", 0xFFFF) == 0;
}

// A NULL source sets only the null mark and leaves bit_ as it was, as does a source of a type not
// listed. The changed flag is set in each case, even without a source.
void BF_BOOL::AssignFrom(FBL_BaseField* source) {
  changed_ = 1;
  if (!source) return;
  isNull_ = source->IsNull() ? 1 : 0;
  if (isNull_) return;
  const void* sv = source->Value();
  if (!sv) return;
  // The whole source value is tested, not its lowest byte.
  switch (source->Type()) {
    case kTypeBool:
    case kTypeByte:
      bit_ = Load<uint8_t>(sv) != 0;
      break;
    case kTypeShort:
      bit_ = Load<int16_t>(sv) != 0;
      break;
    case kTypeUShort:
      // Testing the full width matters: 256 has a zero low byte but must give true.
      bit_ = Load<uint16_t>(sv) != 0;
      break;
    case kTypeLong:
    case kTypeDate:
      bit_ = Load<int32_t>(sv) != 0;
      break;
    case kTypeULong:
    case kTypeTime:
      bit_ = Load<uint32_t>(sv) != 0;
      break;
    case kTypeLLong:
    case kTypeULLong:
    case kTypeDateTime:
      bit_ = Load<uint64_t>(sv) != 0;
      break;
    case kTypeFloat:
      bit_ = DoubleIsTrue(Load<float>(sv));
      break;
    case kTypeDouble:
      bit_ = DoubleIsTrue(Load<double>(sv));
      break;
    case kTypeString:
    case kTypeVarChar: {
      const char* p = static_cast<const char*>(sv);
      bit_ = FBL_ReadInt64(&p) != 0;
      break;
    }
    case kTypeText:
      if (BF_BLOB* text = dynamic_cast<BF_BLOB*>(source)) {
        // The number at the start of the text decides, as for a string.
        char head[32] = {0};
        uint32_t n = text->GetDataLength();
        // At most 31 bytes are read, so the last byte of the zero-filled buffer stays 0 and ends
        // the text for the number parser.
        if (n > sizeof head - 1) n = sizeof head - 1;
        if (n) text->ReadData(head, n, 0);
        const char* p = head;
        bit_ = FBL_ReadInt64(&p) != 0;
      }
      break;
    default:
      break;
  }
}

void BF_BOOL::ComputeMethodValue(uint32_t recordId, void* buffer) {
  int64_t v;
  EvaluateMethodInteger(recordId, v);
  *static_cast<uint8_t*>(buffer ? buffer : &bit_) = v != 0 ? 1 : 0;
}

::KeyTraits BF_BOOL::KeyTraits() const {
  ::KeyTraits k;
  k.segment = SegBool;
  k.one = 1;
  k.segmentCount = 2;
  return k;
}

// The indexed flag is taken out of the mask, so a request to clear it has no effect.
void BF_BOOL::ClearFlags(FBL_FieldFlags mask, bool saveSchema) {
  BaseClearFlags(static_cast<FBL_FieldFlags>(mask & ~kFieldIndexed),
                 saveSchema);
}

void BF_BOOL::SetFlags(FBL_FieldFlags mask, bool saveSchema) {
  BaseSetFlags(
      static_cast<FBL_FieldFlags>(mask & ~(kFieldUnique | kFieldNullable)),
      saveSchema);
}

FBL_BitSetFile* BF_BOOL::Bits() const {
  return desc_ ? static_cast<FBL_BitSetFile*>(desc_->Column()) : nullptr;
}

// A missing bound becomes the lowest or highest value and counts as inclusive. Left "yes" with no
// right bound gives 1 to 1, the true records.
FBL_BitSet* BF_BOOL::FindRangeText(const FBL_String* left, bool leftInclusive,
                                   const FBL_String* right,
                                   bool rightInclusive) {
  uint8_t lo = left ? IsTrueText(left->c_str()) : 0;
  uint8_t hi = right ? IsTrueText(right->c_str()) : 1;
  return FindRange(&lo, left ? leftInclusive : true, &hi,
                   right ? rightInclusive : true);
}

FBL_BitSet* BF_BOOL::FindRange(const void* left, bool leftInclusive,
                               const void* right, bool rightInclusive) {
  uint8_t lo = left ? (*static_cast<const uint8_t*>(left) != 0) : 0;
  uint8_t hi = right ? (*static_cast<const uint8_t*>(right) != 0) : 1;
  if (!left) leftInclusive = true;
  if (!right) rightInclusive = true;
  // With both bounds the same, one value is left to look up. Otherwise the inclusive flags pick
  // the side: no left bound and an exclusive right bound of true give lo = 0, hi = 1, and the
  // false records are returned.
  if (lo == hi) return FindValue(&hi);
  if (leftInclusive) {
    if (rightInclusive)
      return table_ ? table_->GetAllRecords() : new FBL_BitSet(0);
    return FindValue(&lo);
  }
  if (rightInclusive) return FindValue(&hi);
  return new FBL_BitSet(TableLastRecord());
}

// A null value searches for the field's current bit_. The caller owns the returned set.
FBL_BitSet* BF_BOOL::FindValue(const void* value) {
  const bool wanted =
      value ? *static_cast<const uint8_t*>(value) != 0 : bit_ != 0;
  std::unique_ptr<FBL_BitSet> result(new FBL_BitSet(TableLastRecord()));
  if (FBL_BitSetFile* bits = Bits()) {
    OpenGuard guard(bits);
    if (bits->BitBytes() > 0) {
      std::unique_ptr<FBL_BitSet> stored(bits->ToBitSet());
      result->Or(*stored);
    }
  }
  // The stored bits mark the true records, so the false ones are their complement; this must come
  // before the mask below, or deleted records would be turned on.
  if (!wanted) result->Invert();
  if (table_) {
    // Deleted records have clear bits too; only existing records count.
    std::unique_ptr<FBL_BitSet> all(table_->GetAllRecords());
    // The record set is copied into a set of the result's own bit count, so that both operands of
    // And have the same size.
    FBL_BitSet* mask = new FBL_BitSet(result->GetBitCount());
    std::unique_ptr<FBL_BitSet> owned(mask);
    mask->Or(*all);
    result->And(*mask);
  }
  return result.release();
}

FBL_ArraySet* BF_BOOL::FindRangeToArraySet(const void* left, bool leftInclusive,
                                           const void* right,
                                           bool rightInclusive) {
  std::unique_ptr<FBL_BitSet> bits(
      FindRange(left, leftInclusive, right, rightInclusive));
  return new FBL_ArraySet(*bits);
}

FBL_ArraySet* BF_BOOL::FindValueToArraySet(const void* value) {
  std::unique_ptr<FBL_BitSet> bits(FindValue(value));
  return new FBL_ArraySet(*bits);
}

// The number read is cut to its low byte, so 300 gives 44. The caller owns the string.
FBL_String* BF_BOOL::ScanValue(const char** cursor) {
  FBL_String* out = new FBL_String("");
  if (!cursor || !*cursor) return out;
  int32_t v = FBL_ReadInt32Wrapping(cursor);
  *out = static_cast<uint32_t>(static_cast<uint8_t>(v));
  return out;
}

FBL_FieldIndex* BF_BOOL::NewIndexObject(bool) {
  return nullptr;
}
void BF_BOOL::CreateIndexFile() {}
bool BF_BOOL::OpenIndex() {
  return true;
}
void BF_BOOL::IndexInsert(uint32_t, void*, const void*, bool) {}
void BF_BOOL::IndexDelete(bool, uint32_t) {}

int16_t BF_BOOL::CompareToValue(const void* value) const {
  uint8_t b = *static_cast<const uint8_t*>(value);
  return bit_ > b ? 1 : (bit_ == b ? 0 : -1);
}

int16_t BF_BOOL::CompareValues(const void* a, const void* b) const {
  // Both operands are bytes, so the difference lies between -255 and 255 and fits the return type.
  return static_cast<int16_t>(*static_cast<const uint8_t*>(a) -
                              *static_cast<const uint8_t*>(b));
}

// Returns a map owned by the descriptor, or null when none can be reused and build is false.
FBL_SM* BF_BOOL::GetSortMap(bool build) {
  if (!desc_ || !table_) return nullptr;
  const uint32_t last = table_->LastRecordId();
  if (!desc_->SortMap()) desc_->SetSortMap(std::make_unique<FBL_SM>(0, this));
  FBL_SM* map = desc_->SortMap();
  if (map->Exists()) {
    // A map holds 4 bytes for each id from 0 to last, so last = 9 needs 40 bytes; another length
    // means the table's last record id has changed since.
    if (map->Length() == (last + 1) * 4) {
      if (!map->IsOpen()) {
        map->Open();
        return map;
      }
    }
    // An open map is rebuilt as well: it may predate changes of values.
    map->DropFile();
  }
  desc_->SetSortMap(nullptr);
  if (!build) return nullptr;

  std::unique_ptr<FBL_SM> fresh(new FBL_SM(last + 1, this));
  fresh->Create();
  fresh->Open();
  uint8_t yes = 1;
  std::unique_ptr<FBL_BitSet> trues(FindValue(&yes));
  fresh->SetRank(0, table_->RecordCount() > 2 ? 1 : 0);
  // Equal values share a rank: 1 for false, 2 for true. Deleted records get 1 as well, since
  // FindValue leaves them out.
  for (uint32_t r = 1; r <= last; ++r)
    fresh->SetRank(r, trues->GetBit(r) ? 2 : 1);
  desc_->SetSortMap(std::move(fresh));
  return desc_->SortMap();
}

void BF_BOOL::CreateFileObjects(uint16_t fieldNumber) {
  if (!table_ || !desc_) return;
  FBL_DataBase* db = GetDataBase();
  // An existing column object is kept, so calling this again does not replace it.
  if (db && !desc_->Column() && (desc_->Flags() & kFieldStored)) {
    uint64_t id = FileIdFor(0, fieldNumber);
    desc_->SetColumn(std::make_unique<FBL_BitSetFile>(
        db->MainFile(), FBL_FileIdNumber(id), FBL_FileIdHigh(id), 0));
  }
  CreateNullsFile();
}

void BF_BOOL::SetRecordCount(uint32_t count) {
  if (FBL_BitSetFile* bits = Bits()) {
    OpenGuard guard(bits);
    bits->SetBitCount(count);
  }
  if (desc_ && desc_->Nulls()) {
    OpenGuard guard(desc_->Nulls());
    desc_->Nulls()->SetBitCount(count);
  }
}

// With a buffer, only current_ changes and the field's own value and changed flag stay as they
// are; without one, the record is loaded into the field.
uint32_t BF_BOOL::ReadRecord(uint32_t recordId, void* buffer) {
  current_ = recordId;
  uint8_t v = GetBit(Bits(), recordId) ? 1 : 0;
  if (buffer) {
    *static_cast<uint8_t*>(buffer) = v;
  } else {
    changed_ = 0;
    bit_ = v;
  }
  return 1;
}

void BF_BOOL::WriteRecord(uint32_t recordId) {
  current_ = recordId;
  if (FBL_BitSetFile* bits = Bits()) bits->SetBit(recordId, bit_ != 0);
  changed_ = 0;
}

// Reads the record that ReadRecord or WriteRecord last made current. Called after WriteRecord it
// would find the new bit, so the old value has to be fetched before. The one-byte buffer is
// allocated once and reused.
void BF_BOOL::LoadStoredOldValue() {
  if (!desc_ || IsMethod()) return;
  oldIsNull_ = (desc_->Nulls() && GetBit(desc_->Nulls(), current_)) ? 1 : 0;
  if (!oldValue_) oldValue_ = new uint8_t[1];
  oldValue_[0] = GetBit(Bits(), current_) ? 1 : 0;
}
