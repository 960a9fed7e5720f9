#include "qbx/tables/FBL_IndexedTable.h"

#include <algorithm>
#include <memory>

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_BitSetFile.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/tables/FBL_BaseField.h"
#include "qbx/tables/FBL_FieldFiles.h"
#include "qbx/tables/FBL_SM.h"
#include "qbx/tables/FBL_SecondaryIndex.h"

FBL_IndexedTable::FBL_IndexedTable(FBL_DataBase* database, uint64_t tableFileId)
    : FBL_Table(database, tableFileId) {}

FBL_IndexedTable::~FBL_IndexedTable() = default;

void FBL_IndexedTable::OpenOrCreate() {
  FBL_Table::OpenOrCreate();
  OpenIndexes();
}

void FBL_IndexedTable::Create() {
  FBL_Table::Create();
  for (uint32_t k = 1; k <= FieldCount(); ++k) {
    FBL_BaseField* f = FieldAt(k);
    if (!(f->GetFlags() & kFieldIndexed)) continue;
    try {
      f->CreateIndexFile();
    } catch (...) {
      // A non-unique index is built at the next open; without a unique
      // one the table could not refuse duplicates, so it is not made.
      try {
        f->DropIndex(true);
      } catch (...) {
      }
      if (f->GetFlags() & kFieldUnique) {
        try {
          DropIndexes();
        } catch (...) {
        }
        try {
          FBL_Table::Drop();
        } catch (...) {
        }
        throw;
      }
    }
  }
}

void FBL_IndexedTable::Drop() {
  DropIndexes();
  FBL_Table::Drop();
}

void FBL_IndexedTable::AddRecord(bool checkUnique) {
  FBL_Table::AddRecord(checkUnique);
  for (uint32_t k = 1; k <= FieldCount(); ++k) {
    FBL_BaseField* f = FieldAt(k);
    if (f->Descriptor() && f->Descriptor()->Index())
      f->IndexInsert(CurrentRecord(), nullptr, nullptr, true);
  }
}

namespace {

// A unique field whose own index insert can stand for its unique check: a
// stored, non-NULL value keyed as it is (no formula, no words) into a unique
// secondary index, which refuses a present key without changing the keys it
// holds.
bool KeyedFirst(FBL_BaseField* f, FBL_IndexedTable::IndexCast* cast) {
  const FieldDescriptor* d = f->Descriptor();
  if (!d || !d->Index() || (d->Flags() & (kFieldMethod | kFieldWordIndex)) ||
      f->IsNull())
    return false;
  switch (d->Type()) {
    case kTypeTablePtr:
    case kTypeObjectPtr:
    case kTypeText:
    case kTypePicture:
    case kTypeBLOB:
    case kTypeRecID:
      return false;
    default:
      break;
  }
  auto* held = d->Index();
  const std::type_info* type = &typeid(*held);
  if (cast->from != held || cast->type != type) {
    cast->from = held;
    cast->type = type;
    cast->to = dynamic_cast<FBL_SecondaryIndex*>(held);
  }
  FBL_SecondaryIndex* index = cast->to;
  return index && index->IsUnique();
}

// A short list of fields without a heap allocation for the usual few
// (most tables have one unique field or none, and few indexed ones).
class FieldList {
 public:
  FieldList() = default;
  FieldList(const FieldList&) = delete;
  FieldList& operator=(const FieldList&) = delete;
  ~FieldList() { delete[] more_; }
  void Add(FBL_BaseField* f) {
    if (n_ == capacity_) {
      FBL_BaseField** grown = new FBL_BaseField*[capacity_ * 2];
      std::copy(data_, data_ + n_, grown);
      delete[] more_;
      more_ = data_ = grown;
      capacity_ *= 2;
    }
    data_[n_++] = f;
  }
  bool Holds(const FBL_BaseField* f) const {
    return std::find(data_, data_ + n_, f) != data_ + n_;
  }
  bool Empty() const { return n_ == 0; }
  FBL_BaseField** begin() const { return data_; }
  FBL_BaseField** end() const { return data_ + n_; }
  // Takes the fields' keys of the record out again (or, with reinsert,
  // puts them back in), last first, and empties the list. Their failures
  // are not reported: the error that made the operation fail is.
  void Undo(uint32_t id, bool reinsert) {
    while (n_ > 0) {
      try {
        FBL_BaseField* f = data_[--n_];
        if (reinsert)
          f->IndexInsert(id, nullptr, nullptr, true);
        else
          f->IndexDelete(false, id);
      } catch (...) {
      }
    }
  }

 private:
  FBL_BaseField* inline_[4];
  FBL_BaseField** data_ = inline_;
  FBL_BaseField** more_ = nullptr;
  uint32_t n_ = 0, capacity_ = 4;
};

}  // namespace

void FBL_IndexedTable::AddRecordChecked(uint32_t firstChecked) {
  const uint32_t id = NewRecordId();
  // The fields whose keys went in first.
  FieldList keyed;
  try {
    for (uint32_t k = firstChecked < 1 ? 1 : firstChecked; k <= FieldCount();
         ++k) {
      FBL_BaseField* f = FieldAt(k);
      if (!(f->GetFlags() & kFieldUnique)) continue;
      if (KeyedFirst(f, &indexCast_)) {
        f->IndexInsert(id, nullptr, nullptr, false);
        keyed.Add(f);
      } else {
        CheckUniqueOnAdd(f);
      }
    }
    WriteNewRecord(id);
  } catch (...) {
    keyed.Undo(id, false);
    throw;
  }
  for (FBL_BaseField* f : keyed) {
    // As an insert with the sort map's update: new values invalidate the
    // ranks, the next sort builds a new map.
    f->DropSortMap();
  }
  for (uint32_t k = 1; k <= FieldCount(); ++k) {
    FBL_BaseField* f = FieldAt(k);
    if (f->Descriptor() && f->Descriptor()->Index() && !keyed.Holds(f))
      f->IndexInsert(id, nullptr, nullptr, true);
  }
}

void FBL_IndexedTable::UpdateRecord(bool checkLock) {
  const uint32_t id = CurrentRecord();
  if (id == 0) return;
  if (checkLock && !CanModifyRecord(id)) return;
  FieldList listed;
  for (uint32_t k = 1; k <= FieldCount(); ++k) {
    FBL_BaseField* f = FieldAt(k);
    if (!(f->GetFlags() & kFieldIndexed)) continue;
    if (f->IsMethod()) {
      f->RecomputeChanged();
      if (f->ChangedFlag()) listed.Add(f);
      continue;
    }
    const uint8_t type = f->Type();
    if (!f->ChangedFlag() || type == kTypeBLOB || type == kTypePicture ||
        type == kTypeText)
      continue;
    f->LoadStoredOldValue();
    if (!f->IsChanged()) {
      f->FreeOldValue();
      f->SetChanged(false);
      continue;
    }
    CheckUniqueOnUpdate(f);
    listed.Add(f);
  }
  for (uint32_t k = 1; k <= FieldCount(); ++k) {
    FBL_BaseField* f = FieldAt(k);
    if (f->ChangedFlag()) f->WriteRecord(id);
  }
  if (listed.Empty()) return;
  for (uint32_t k = 1; k <= FieldCount(); ++k)
    if (!FieldAt(k)->IsMethod()) FieldAt(k)->UseOldValue();
  try {
    for (FBL_BaseField* f : listed)
      if (f->Descriptor()->Index()) f->IndexDelete(true, id);
  } catch (...) {
    for (uint32_t k = 1; k <= FieldCount(); ++k)
      if (!FieldAt(k)->IsMethod()) {
        FieldAt(k)->UseNewValue();
        FieldAt(k)->FreeOldValue();
      }
    throw;
  }
  for (uint32_t k = 1; k <= FieldCount(); ++k)
    if (!FieldAt(k)->IsMethod()) {
      FieldAt(k)->UseNewValue();
      FieldAt(k)->FreeOldValue();
    }
  for (FBL_BaseField* f : listed)
    if (f->Descriptor()->Index()) f->IndexInsert(id, nullptr, nullptr, true);
}

// The keys go before the record's bit. A failure that leaves the record
// there puts back the keys taken out, so that it is whole; one after its
// bit went leaves it gone, keys and all.
void FBL_IndexedTable::DeleteRecord(bool force) {
  const uint32_t id = CurrentRecord();
  if (id == 0) return;
  if (!force && !CanModifyRecord(id)) return;
  // Gone already: a delete that failed after the bit took the keys with it.
  if (!fbl_files::GetBit(BitmapFile(), id)) return;
  FieldList unkeyed;
  try {
    for (uint32_t k = 1; k <= FieldCount(); ++k) {
      FBL_BaseField* f = FieldAt(k);
      if (!f->Descriptor() || !f->Descriptor()->Index()) continue;
      f->IndexDelete(true, id);
      unkeyed.Add(f);
    }
    FBL_Table::DeleteRecord(force);
  } catch (...) {
    bool stays = true;
    try {
      stays = fbl_files::GetBit(BitmapFile(), id);
    } catch (...) {
    }
    if (stays) unkeyed.Undo(id, true);
    throw;
  }
}

void FBL_IndexedTable::CheckUniqueOnAdd(FBL_BaseField* field) {
  if ((field->GetFlags() & kFieldUnique) && !field->IsNull() &&
      field->ValueExists(nullptr))
    throw xFBL_FieldIsUnique();
}

void FBL_IndexedTable::CheckUniqueOnUpdate(FBL_BaseField* field) {
  CheckUniqueOnAdd(field);
}

void FBL_IndexedTable::OpenIndexes() {
  for (uint32_t k = 1; k <= FieldCount(); ++k) {
    FBL_BaseField* f = FieldAt(k);
    const FieldDescriptor* d = f->Descriptor();
    if (!d) continue;
    if ((d->Flags() & kFieldIndexed) && !d->Index()) f->CreateIndexObject();
    auto* index = dynamic_cast<FBL_SecondaryIndex*>(d->Index());
    if (!index) continue;
    index->AimAt(f);
    if (!index->Exists()) {
      index->BuildIndex();
    } else {
      index->Open();
      index->Close();
    }
    f->GetSortMap(false);
  }
}

void FBL_IndexedTable::DropIndexes() {
  for (uint32_t k = 1; k <= FieldCount(); ++k) FieldAt(k)->DropIndex(true);
}

bool FBL_IndexedTable::DropNonUniqueIndexes() {
  bool keptUnique = false;
  for (uint32_t k = 1; k <= FieldCount(); ++k) {
    FBL_BaseField* f = FieldAt(k);
    const FieldDescriptor* d = f->Descriptor();
    if (!d) continue;
    if ((d->Flags() & kFieldIndexed) && !d->Index()) f->CreateIndexObject();
    auto* index = dynamic_cast<FBL_SecondaryIndex*>(d->Index());
    if (!index) continue;
    if (!index->IsUnique()) {
      f->DiscardIndex();
    } else {
      keptUnique = true;
    }
  }
  return keptUnique;
}

void FBL_IndexedTable::CreateIndexObjects() {
  for (uint32_t k = 1; k <= FieldCount(); ++k) FieldAt(k)->CreateIndexObject();
}

FBL_SM* FBL_IndexedTable::BuildFieldSortMap(FBL_BaseField* field) {
  if (LastRecordId() == 0) return nullptr;
  const FieldDescriptor* d = field->Descriptor();
  if ((d->Flags() & kFieldIndexed) && !d->Index()) field->CreateIndexObject();
  auto* index = dynamic_cast<FBL_SecondaryIndex*>(d->Index());
  if (!index) return nullptr;
  std::unique_ptr<FBL_SM> map;
  try {
    index->WaitForBuild();
    index->Open();
    if (index->Inventory().CheckOrder(80.0))
      index->SetReadAhead(0, index->Length());
    if (index->Field() != field) index->AimAt(field);
    map.reset(new FBL_SM(LastRecordId() + 1, field));
    map->Create();
    map->Open();
    uint32_t rank = 1;
    if (field->GetFlags() & kFieldNullable) {
      std::unique_ptr<FBL_BitSet> nulls(field->FindNulls());
      if (nulls) {
        for (uint32_t r = 1; r <= nulls->GetBitCount(); ++r)
          if (nulls->GetBit(r)) map->SetRank(r, 1);
      }
      rank = 2;
    }
    index->BuildSortMap(map.get(), rank);
    index->SetReadAhead(0, 0);
    index->Close();
  } catch (...) {
    if (map) {
      try {
        map->DropFile();
      } catch (...) {
      }
    }
    index->SetReadAhead(0, 0);
    while (index->IsOpen()) index->Close();
    try {
      field->DropIndex(true);
    } catch (...) {
    }
    throw;
  }
  return map.release();
}

FBL_BitSet* FBL_IndexedTable::FindByFieldQueries() {
  std::unique_ptr<FBL_BitSet> result;
  for (uint32_t k = 1; k <= FieldCount(); ++k) {
    std::unique_ptr<FBL_BitSet> r(FieldAt(k)->FindByQuery());
    if (!r) continue;
    if (r->IsEmpty()) {
      if (result) {
        result->Fill(0);
        return result.release();
      }
      return r.release();
    }
    if (!result)
      result = std::move(r);
    else
      result.reset(BitSetIntersection(*result, *r));
  }
  return result.release();
}

FBL_BitSet* FBL_IndexedTable::EvaluateSearchTree(const FBL_SearchNode* node) {
  if (!node) return nullptr;
  if (node->kind == FBL_SearchNode::kSearchAnd ||
      node->kind == FBL_SearchNode::kSearchOr) {
    if (!node->left || !node->right) throw xFBL_Exception(308);
    std::unique_ptr<FBL_BitSet> a(EvaluateSearchTree(node->left));
    std::unique_ptr<FBL_BitSet> b(EvaluateSearchTree(node->right));
    if (!a) return b.release();
    if (!b) return a.release();
    if (node->kind == FBL_SearchNode::kSearchAnd)
      a->And(*b);
    else
      a->Or(*b);
    return a.release();
  }
  if (!node->field) throw xFBL_Exception(307);
  std::unique_ptr<FBL_BitSet> r(node->field->FindByCondition(&node->condition));
  // A negated leaf without a set of its own restricts nothing, like the
  // plain leaf.
  if (r && node->negated) {
    r->Invert();
    std::unique_ptr<FBL_BitSet> all(GetAllRecords());
    if (all->GetBitCount() != r->GetBitCount()) {
      std::unique_ptr<FBL_BitSet> sized(new FBL_BitSet(r->GetBitCount()));
      for (uint32_t id = 1; id <= r->GetBitCount(); ++id)
        if (all->GetBit(id)) sized->SetBit(id);
      all = std::move(sized);
    }
    r->And(*all);
  }
  return r.release();
}
