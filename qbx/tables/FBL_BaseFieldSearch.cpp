// FBL_BaseField: searches (slots 22 to 30), index hooks (slots 32 to 39)
// and the sort map (slot 42).
#include <cstring>
#include <memory>

#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_BitSetFile.h"
#include "qbx/tables/FBL_BaseField.h"
#include "qbx/tables/FBL_FieldFiles.h"
#include "qbx/tables/FBL_FieldIndex.h"
#include "qbx/tables/FBL_QueryParser.h"
#include "qbx/tables/FBL_SM.h"
#include "qbx/tables/FBL_Table.h"

using namespace fbl_files;

namespace {

// Answers searches on a field through its index and keeps that index and the sort map in step with
// the records. Searches go through IndexFirst, which marks the field as indexed if needed and
// points the index at this object, since the index reads keys from the field's value buffer. Index
// objects come from the factory held here; without one, searches by value or range find nothing.
// The sort map holds one 4-byte rank per record id and is rebuilt from the index when its length
// no longer fits the table.
FBL_IndexFactory gIndexFactory = nullptr;

}  // namespace

// One factory serves the whole process. Setting it affects only index objects made afterwards;
// those already in a descriptor stay.
void FBL_SetIndexFactory(FBL_IndexFactory factory) {
  gIndexFactory = factory;
}
FBL_IndexFactory FBL_GetIndexFactory() {
  return gIndexFactory;
}

// ---------------------------------------------------------------------------
// Searches (slots 22 to 30)

void FBL_BaseField::AimIndex() {
  // The index belongs to the descriptor, not to one field object, so it may still point at another
  // object's buffer. Skipping this before a key operation could use that object's value as the
  // key.
  if (desc_ && desc_->Index() && desc_->Index()->Field() != this)
    desc_->Index()->AimAt(this);
}

// Searching has a side effect: a field that was not indexed becomes so. The result is null without
// a descriptor or when no index object could be made.
FBL_FieldIndex* FBL_BaseField::IndexFirst() {
  if (!desc_) return nullptr;
  if (!(desc_->Flags() & kFieldIndexed)) SetFlags(kFieldIndexed, true);
  if (!desc_->Index()) CreateIndexObject();
  AimIndex();
  return desc_->Index();
}

// The value looked for is the one now in this field's buffer, as FindKey is given no key.
bool FBL_BaseField::ValueExists(uint32_t* count) {
  FBL_FieldIndex* index = IndexFirst();
  if (!index) {
    if (count) *count = 0;
    return false;
  }
  return index->FindKey(count);
}

FBL_BitSet* FBL_BaseField::FindRange(const void* left, bool leftInclusive,
                                     const void* right, bool rightInclusive) {
  FBL_FieldIndex* index = IndexFirst();
  // No index gives an empty set sized to the table, not null. The caller owns the returned set.
  if (!index) return new FBL_BitSet(TableLastRecord());
  return index->FindRangeToBitSet(leftInclusive, left, right, rightInclusive,
                                  0);
}

FBL_BitSet* FBL_BaseField::FindValue(const void* value) {
  FBL_FieldIndex* index = IndexFirst();
  if (!index) return new FBL_BitSet(TableLastRecord());
  // The index reads keys from this object's value buffer; take a copy of a
  // value that is that buffer before the index may change it.
  KeyBuffer copy(ValueWidth());
  std::memcpy(copy.data(), value ? value : value_, ValueWidth());
  return index->FindRangeToBitSet(true, copy.data(), copy.data(), true, 0);
}

FBL_ArraySet* FBL_BaseField::FindRangeToArraySet(const void* left,
                                                 bool leftInclusive,
                                                 const void* right,
                                                 bool rightInclusive) {
  FBL_FieldIndex* index = IndexFirst();
  if (!index) return new FBL_ArraySet(0);
  return index->FindRangeToArraySet(leftInclusive, left, right, rightInclusive);
}

FBL_ArraySet* FBL_BaseField::FindValueToArraySet(const void* value) {
  FBL_FieldIndex* index = IndexFirst();
  if (!index) return new FBL_ArraySet(0);
  KeyBuffer copy(ValueWidth());
  // Copied for the same reason as in FindValue: value_ may be the key and may change during the
  // search.
  std::memcpy(copy.data(), value ? value : value_, ValueWidth());
  return index->FindRangeToArraySet(true, copy.data(), copy.data(), true);
}

// Null means that this field cannot answer the condition, which differs from an empty set for no
// matches. A null bound leaves that side of the range open.
FBL_BitSet* FBL_BaseField::FindByCondition(const FBL_Condition* c) {
  if (!c) return nullptr;
  const FBL_String* v = &c->value;
  switch (c->op) {
    case kCondEqual:
      return FindRangeText(v, true, v, true);
    case kCondLess:
      return FindRangeText(nullptr, false, v, false);
    case kCondGreater:
      return FindRangeText(v, false, nullptr, false);
    case kCondLessOrEqual:
      return FindRangeText(nullptr, false, v, true);
    case kCondGreaterOrEqual:
      return FindRangeText(v, true, nullptr, false);
    // Not equal to 5 is the union of the values below 5 and those above 5, both without 5 itself.
    // If one half is null, the other is returned alone.
    case kCondNotEqual: {
      std::unique_ptr<FBL_BitSet> below(
          FindRangeText(nullptr, false, v, false));
      std::unique_ptr<FBL_BitSet> above(
          FindRangeText(v, false, nullptr, false));
      if (!below) return above.release();
      if (!above) return below.release();
      return BitSetUnion(*below, *above);
    }
    case kCondPattern:
      return FindPattern(c->pattern.c_str(), c->patternFlag);
    case kCondIsNull:
      return FindNulls();
    case kCondIsNotNull:
      return FindNotNull();
    case kCondStartsWith: {
      FBL_FieldType t = Type();
      // Equal bounds with only the left one inclusive would be an empty range, so this combination
      // is free to stand for a prefix search. It is used for text types only.
      if (t == kTypeString || t == kTypeVarChar || t == kTypeText)
        return FindRangeText(v, true, v, false);
      return nullptr;
    }
    default:
      return nullptr;
  }
}

FBL_BitSet* FBL_BaseField::FindByQuery() {
  if (!pendingQuery_) return nullptr;
  // The query is taken out before it runs, so it serves one call: a second call without a new
  // SetQuery returns null.
  std::unique_ptr<FBL_String> query = std::move(pendingQuery_);
  // The query language is this layer's own: named, not hooked.
  return FBL_RunFieldQuery(this, *query);
}

// The base type has no pattern search, and FindByCondition passes this null on.
FBL_BitSet* FBL_BaseField::FindPattern(const char*, bool) {
  return nullptr;
}

void FBL_BaseField::SetQuery(std::unique_ptr<FBL_String> query) {
  pendingQuery_ = std::move(query);
}

FBL_BitSet* FBL_BaseField::FindNotNull() {
  std::unique_ptr<FBL_BitSet> all(table_ ? table_->GetAllRecords()
                                         : new FBL_BitSet(0));
  std::unique_ptr<FBL_BitSet> nulls(FindNulls());
  // The NULL file may be shorter than the bitmap: records past its end are
  // not NULL, so the NULL bits are laid over a set as large as the bitmap
  // before inverting, instead of cutting the result to the shorter set.
  FBL_BitSet* result = new FBL_BitSet(all->GetBitCount());
  result->Or(*nulls);
  result->Invert();
  result->And(*all);
  return result;
}

void FBL_BaseField::FlushIndex() {
  if (desc_ && desc_->Index()) desc_->Index()->Flush();
}

// ---------------------------------------------------------------------------
// Index hooks (slots 32 to 39) and the sort map (slot 42)

void FBL_BaseField::CreateIndexObject() {
  if (!desc_ || !table_ || desc_->Index() || !(desc_->Flags() & kFieldIndexed))
    return;
  desc_->SetIndex(std::unique_ptr<FBL_FieldIndex>(
      NewIndexObject((desc_->Flags() & kFieldUnique) != 0)));
  // Attaches a stored sort map that still fits the table and drops one that does not; false keeps
  // it from building a new one here.
  if (!desc_->SortMap()) GetSortMap(false);
}

FBL_FieldIndex* FBL_BaseField::NewIndexObject(bool unique) {
  return gIndexFactory ? gIndexFactory(this, FieldNumber(), unique) : nullptr;
}

void FBL_BaseField::CreateIndexFile() {
  if (!desc_) return;
  if (!desc_->Index()) CreateIndexObject();
  if (desc_->Index()) {
    AimIndex();
    desc_->Index()->Create();
  }
}

void FBL_BaseField::DropIndex(bool dropSortMap) {
  if (!desc_ || !table_) return;
  // The objects are made first even if unused so far, because the files can only be found and
  // dropped through them.
  if (desc_->Flags() & kFieldIndexed) {
    CreateIndexObject();
    if (!desc_->SortMap()) desc_->SetSortMap(std::make_unique<FBL_SM>(0, this));
  }
  if (desc_->Index() && desc_->Index()->Exists()) desc_->Index()->DropFile();
  if (dropSortMap) desc_->DropSortMap();
}

// DropIndex leaves the index object in the descriptor; this also frees it, so that the next
// CreateIndexObject makes a fresh one with the current unique flag.
void FBL_BaseField::DiscardIndex() {
  DropIndex(true);
  if (desc_) desc_->SetIndex(nullptr);
}

// The sort map is dropped along with an old index and is not rebuilt here; GetSortMap(true) does
// that when a sort needs it. Needs a descriptor.
void FBL_BaseField::RemakeIndex() {
  if (desc_->Index()) DiscardIndex();
  CreateIndexObject();
  if (table_ && desc_->Index()) {
    AimIndex();
    desc_->Index()->Build();
  }
}

// True means that an index object is there and its file exists or has just been built; the file is
// not opened by this call.
bool FBL_BaseField::OpenIndex() {
  if (!desc_) return false;
  if (!desc_->Index() && (desc_->Flags() & kFieldIndexed)) CreateIndexObject();
  if (!desc_->Index()) return false;
  if (!desc_->Index()->Exists()) {
    AimIndex();
    desc_->Index()->Build();
  }
  return true;
}

void FBL_BaseField::IndexInsert(uint32_t recordId, void* keySorter,
                                const void* value, bool updateSortMap) {
  if (!desc_) return;
  if (recordId == 0) recordId = current_;
  // A sort map cannot take one new rank; the next sort builds a new one.
  if (updateSortMap) desc_->DropSortMap();
  // This overwrites value_ and has to come before the NULL test below.
  if (IsMethod()) ComputeMethodValue(recordId, value_);
  FBL_FieldIndex* index = desc_->Index();
  if (!desc_->Nulls() || !isNull_) {
    // In a bulk build the key goes to the sorter and the index gets no single insert.
    if (keySorter) {
      static_cast<FBL_KeySink*>(keySorter)->AddKey(value ? value : value_,
                                                   KeyLength(), recordId);
    } else if (index) {
      AimIndex();
      if (value && value != value_) {
        // The index reads the key from the value buffer.
        std::unique_ptr<uint8_t[]> saved(new uint8_t[ValueWidth()]);
        // The caller's value stands in for the field's own during the insert, and the old bytes
        // are put back on success and on failure alike.
        std::memcpy(saved.get(), value_, ValueWidth());
        std::memcpy(value_, value, ValueWidth());
        try {
          index->InsertKey(recordId);
        } catch (...) {
          std::memcpy(value_, saved.get(), ValueWidth());
          throw;
        }
        std::memcpy(value_, saved.get(), ValueWidth());
      } else {
        index->InsertKey(recordId);
      }
    }
  } else if (index) {
    // A NULL record has no key. The index is only told that there is one more, without its id.
    index->AddNullEntry();
  }
}

// value_ must still hold the value that was indexed, since DeleteKey gets only the record id.
// Unlike an insert, a delete keeps the sort map: clearing one rank leaves the order of the others
// valid.
void FBL_BaseField::IndexDelete(bool updateSortMap, uint32_t recordId) {
  if (!desc_) return;
  if (recordId == 0) recordId = current_;
  if (updateSortMap && desc_->SortMap()) {
    OpenGuard guard(desc_->SortMap());
    desc_->SortMap()->SetRank(recordId, 0);
  }
  if (IsMethod()) ComputeMethodValue(recordId, value_);
  FBL_FieldIndex* index = desc_->Index();
  if (!index) return;
  if (!desc_->Nulls() || !isNull_) {
    AimIndex();
    index->DeleteKey(recordId);
  } else {
    index->RemoveNullEntry();
  }
}

// Types whose key traits have no segment function share segment 0. A null value means the field's
// own.
uint8_t FBL_BaseField::KeySegment(const void* value) {
  ::KeyTraits traits = KeyTraits();
  if (!traits.segment) return 0;
  return traits.segment(value ? value : value_);
}

FBL_SM* FBL_BaseField::GetSortMap(bool build) {
  if (!desc_ || !table_ || !table_->BitmapFile() ||
      !table_->BitmapFile()->IsOpen())
    return nullptr;
  if (!(desc_->Flags() & kFieldIndexed)) SetFlags(kFieldIndexed, true);
  if (!desc_->SortMap()) desc_->SetSortMap(std::make_unique<FBL_SM>(0, this));
  FBL_SM* map = desc_->SortMap();
  // Slots are indexed by record id, hence one more than the last id: with last id 9 there are 10
  // slots, and the file must be exactly 40 bytes long.
  const uint32_t slots = table_->LastRecordId() + 1;
  if (map->Exists()) {
    // The stored length is known once the file is open: a closed file
    // object reads as empty.
    if (!map->IsOpen()) map->Open();
    if (map->Length() / 4 == slots && map->Length() % 4 == 0) return map;
    map->DropFile();
  }
  desc_->SetSortMap(nullptr);
  if (!build) return nullptr;
  return BuildSortMapFromIndex();
}

FBL_SM* FBL_BaseField::BuildSortMapFromIndex() {
  // Fetched before the map's file is created: making the index object can call GetSortMap(false),
  // which could take up the unfinished file by its length.
  FBL_FieldIndex* index = IndexFirst();
  if (!index) return nullptr;
  std::unique_ptr<FBL_SM> map(new FBL_SM(table_->LastRecordId() + 1, this));
  map->Create();
  map->Open();
  try {
    index->BuildSortMap(map.get(), 1);
  } catch (...) {
    // A map left half built would pass for a valid one by its length.
    try {
      map->DropFile();
    } catch (...) {
    }
    throw;
  }
  // The descriptor gets the map only once it is fully built, so a failed build leaves none
  // attached.
  desc_->SetSortMap(std::move(map));
  return desc_->SortMap();
}
