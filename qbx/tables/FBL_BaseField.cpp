#include "qbx/tables/FBL_BaseField.h"
#include "qbx/tables/FBL_QueryParser.h"

#include <cstring>
#include <memory>

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_BitSetFile.h"
#include "qbx/foundation/FBL_BLOBFile.h"
#include "qbx/foundation/FBL_EmbededFile.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_FileStream.h"
#include "qbx/foundation/FBL_Thread.h"
#include "qbx/foundation/FBL_ValueText.h"
#include "qbx/tables/BF_BLOB.h"
#include "qbx/tables/FBL_DataBase.h"
#include "qbx/tables/FBL_FieldFiles.h"
#include "qbx/tables/FBL_FieldIndex.h"
#include "qbx/tables/FBL_MethodEngine.h"
#include "qbx/tables/FBL_SM.h"
#include "qbx/tables/FBL_Table.h"

using namespace fbl_files;

namespace {

FBL_IndexFactory gIndexFactory = nullptr;
FBL_MethodEngine* gMethodEngine = nullptr;
FBL_QueryRunner gQueryRunner = nullptr;

uint64_t WithFieldNumber(uint64_t id, uint16_t fieldNumber) {
  return (id & 0x0000FFFFFFFFFFFFull) |
         (static_cast<uint64_t>(fieldNumber) << 48);
}

void RenumberFile(FBL_EmbededFile* file, uint16_t fieldNumber) {
  if (file) file->ChangeId(WithFieldNumber(file->GetId(), fieldNumber));
}

template <class F>
void CloseQuietly(F* file) {
  if (!file) return;
  try {
    while (file->IsOpen()) file->Close();
  } catch (...) {
  }
}

}  // namespace

void FBL_SetIndexFactory(FBL_IndexFactory factory) {
  gIndexFactory = factory;
}
FBL_IndexFactory FBL_GetIndexFactory() {
  return gIndexFactory;
}
void FBL_SetMethodEngine(FBL_MethodEngine* engine) {
  gMethodEngine = engine;
}
FBL_MethodEngine* FBL_GetMethodEngine() {
  return gMethodEngine;
}
void FBL_SetQueryRunner(FBL_QueryRunner runner) {
  gQueryRunner = runner;
}

// ---------------------------------------------------------------------------
// Construction and the descriptor

FBL_BaseField::FBL_BaseField() = default;

FBL_BaseField::FBL_BaseField(const char* name, FBL_FieldType type,
                             FBL_FieldFlags flags) {
  desc_ = new FieldDescriptor;
  desc_->references = 1;
  desc_->type = type;
  if (name) desc_->name = name;
  BaseSetFlags(flags, false);
}

FBL_BaseField::~FBL_BaseField() {
  ReleaseDescriptor();
  FreeOldValue();
  delete pendingQuery_;
}

void FBL_BaseField::ReleaseDescriptor() {
  if (!desc_) return;
  FieldDescriptor* d = desc_;
  desc_ = nullptr;
  if (d->references > 0) --d->references;
  if (d->references > 0) return;
  // Last user: close, then delete, everything the column owns. Errors on
  // the way out are of no use to anyone and must not escape a destructor.
  CloseQuietly(d->column);
  CloseQuietly(d->blobFile);
  CloseQuietly(d->nulls);
  if (d->index) {
    try {
      d->index->Close();
    } catch (...) {
    }
  }
  CloseQuietly(d->sortMap);
  delete d->index;
  delete d->sortMap;
  delete d->column;
  delete d->blobFile;
  delete d->nulls;
  if (d->method && gMethodEngine) gMethodEngine->Delete(d->method);
  delete d->methodText;
  delete d;
}

FBL_DataBase* FBL_BaseField::GetDataBase() const {
  return table_ ? table_->GetDataBase() : nullptr;
}

uint16_t FBL_BaseField::FieldNumber() const {
  return table_ ? static_cast<uint16_t>(table_->FieldPosition(this)) : 0;
}

uint32_t FBL_BaseField::TableLastRecord() const {
  return table_ ? table_->LastRecordId() : 0;
}

uint64_t FBL_BaseField::FileIdFor(int16_t kind, uint16_t fieldNumber) const {
  uint64_t base = table_ ? table_->TableFileId() : 0;
  int16_t k = kind ? kind : FBL_FileIdKind(base);
  return FBL_MakeFileId(FBL_FileIdNumber(base),
                        FBL_FileIdHighHalf(k, fieldNumber));
}

bool FBL_BaseField::FileSwaps(FBL_EmbededFile* file) {
  return file && Swaps(file);
}

// ---------------------------------------------------------------------------
// Slots 1 to 21

void FBL_BaseField::AttachToTable(FBL_Table* table, bool add) {
  if (!table) return;
  table_ = table;
  if (add) {
    table->AddField(this);
    CreateFileObjects(FieldNumber());
    CreateIndexObject();
  }
}

void FBL_BaseField::ShareDescriptor(FBL_BaseField* source, FBL_Table* table) {
  if (!source || source == this) return;
  if (desc_ != source->desc_) {
    ReleaseDescriptor();
    desc_ = source->desc_;
    if (desc_) ++desc_->references;
  }
  if (table) AttachToTable(table, true);
  owner_ = source->owner_;
}

bool FBL_BaseField::IsNull() const {
  return desc_ && (desc_->flags & kFieldNullable) ? isNull_ != 0 : false;
}

void FBL_BaseField::SetRawValue(const void* bytes) {
  std::memcpy(value_, bytes, ValueWidth());
  isNull_ = 0;
  changed_ = 1;
}

void FBL_BaseField::GetRawValue(void* bytes) const {
  std::memcpy(bytes, value_, ValueWidth());
}

FBL_BitSet* FBL_BaseField::FindNulls() {
  if (desc_ && desc_->nulls) {
    OpenGuard guard(desc_->nulls);
    return desc_->nulls->ToBitSet();
  }
  return new FBL_BitSet(TableLastRecord());
}

void FBL_BaseField::ComputeMethodValue(uint32_t recordId, void* buffer) {
  current_ = recordId;
  isNull_ = 1;
}

uint32_t FBL_BaseField::ValueLength() const {
  return ValueWidth();
}
uint32_t FBL_BaseField::KeyLength() const {
  return ValueWidth();
}

void FBL_BaseField::GetText(char* buffer, uint32_t maxLength) {
  if (!buffer || maxLength == 0) return;
  bool method = IsMethod();
  if (method) ComputeMethodValue(current_, value_);
  if (IsNull() || (method && isNull_)) {
    buffer[0] = 0;
    return;
  }
  uint16_t max = maxLength > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(maxLength);
  FormatValue(value_, Type(), buffer, max);
}

void FBL_BaseField::SetText(const char* text) {
  uint32_t w = ValueWidth();
  ParseValue(value_, Type(), static_cast<uint16_t>(w > 0xFFFF ? 0xFFFF : w),
             text ? text : "");
  isNull_ = 0;
  changed_ = 1;
}

void FBL_BaseField::SetOwnerObject(OBL_BaseObject* object) {
  owner_ = object;
  if (desc_ && desc_->methodText) {
    try {
      CompileMethod();
    } catch (...) {
    }
  }
}

FBL_FieldFlags FBL_BaseField::GetFlags() const {
  return desc_ ? desc_->flags : 0;
}

void FBL_BaseField::SetFlags(FBL_FieldFlags mask, bool saveSchema) {
  BaseSetFlags(mask, saveSchema);
}

void FBL_BaseField::ClearFlags(FBL_FieldFlags mask, bool saveSchema) {
  BaseClearFlags(mask, saveSchema);
}

void FBL_BaseField::BaseSetFlags(FBL_FieldFlags mask, bool saveSchema) {
  if (!desc_ || (desc_->flags & mask) == mask) return;
  if (mask & kFieldUnique) mask |= kFieldIndexed | kFieldUniqueAux;
  const FBL_FieldFlags old = desc_->flags;
  desc_->flags = old | mask;
  FBL_DataBase* db = GetDataBase();
  if (saveSchema && db) db->SaveSchema();
  try {
    if (!desc_->index) {
      CreateIndexObject();
      if (table_ && desc_->index) {
        AimIndex();
        desc_->index->Build();
      }
    } else if ((old ^ desc_->flags) & kFieldUnique) {
      DropIndex(true);
      delete desc_->index;
      desc_->index = nullptr;
      CreateIndexObject();
      if (table_ && desc_->index) {
        AimIndex();
        desc_->index->Build();
      }
    }
    if ((old ^ desc_->flags) & kFieldNullable) {
      CreateNullsFile();
      if (desc_->nulls && table_) {
        FBL_DataBaseFile* bitmap = table_->BitmapFile();
        if (bitmap && bitmap->Exists()) desc_->nulls->Create();
        if (bitmap && bitmap->IsOpen()) desc_->nulls->Open();
        if (table_->RecordCount() != 0) {
          OpenGuard guard(desc_->nulls);
          desc_->nulls->SetBitCount(table_->RecordCount());
        }
      }
    }
  } catch (...) {
    desc_->flags = old;
    throw;
  }
}

void FBL_BaseField::BaseClearFlags(FBL_FieldFlags mask, bool saveSchema) {
  if (!desc_ || (desc_->flags & mask) == 0) return;
  const FBL_FieldFlags old = desc_->flags;
  desc_->flags = old & static_cast<FBL_FieldFlags>(~mask);
  FBL_DataBase* db = GetDataBase();
  if (saveSchema && db) db->SaveSchema();
  try {
    const FBL_FieldFlags changed = old ^ desc_->flags;
    if (desc_->index) {
      if (changed & kFieldUnique) {
        DropIndex(true);
        delete desc_->index;
        desc_->index = nullptr;
        CreateIndexObject();
        if (table_ && desc_->index) {
          AimIndex();
          desc_->index->Build();
        }
      } else if (changed & kFieldIndexed) {
        DropIndex(true);
        delete desc_->index;
        desc_->index = nullptr;
      }
    }
    if ((changed & kFieldNullable) && desc_->nulls) {
      CloseQuietly(desc_->nulls);
      desc_->nulls->Delete();
      delete desc_->nulls;
      desc_->nulls = nullptr;
      DropIndex(true);
      delete desc_->index;
      desc_->index = nullptr;
    }
  } catch (...) {
    desc_->flags = old;
    CreateIndexObject();
    throw;
  }
}

// ---------------------------------------------------------------------------
// Searches (slots 22 to 30)

void FBL_BaseField::AimIndex() {
  if (desc_ && desc_->index && desc_->index->Field() != this)
    desc_->index->AimAt(this);
}

FBL_FieldIndex* FBL_BaseField::IndexFirst() {
  if (!desc_) return nullptr;
  if (!(desc_->flags & kFieldIndexed)) SetFlags(kFieldIndexed, true);
  if (!desc_->index) CreateIndexObject();
  AimIndex();
  return desc_->index;
}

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
  if (!index) return new FBL_BitSet(TableLastRecord());
  return index->FindRangeToBitSet(leftInclusive, left, right, rightInclusive,
                                  0);
}

FBL_BitSet* FBL_BaseField::FindValue(const void* value) {
  FBL_FieldIndex* index = IndexFirst();
  if (!index) return new FBL_BitSet(TableLastRecord());
  // The index reads keys from this object's value buffer; take a copy of a
  // value that is that buffer before the index may change it.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[ValueWidth()]);
  std::memcpy(copy.get(), value ? value : value_, ValueWidth());
  return index->FindRangeToBitSet(true, copy.get(), copy.get(), true, 0);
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
  std::unique_ptr<uint8_t[]> copy(new uint8_t[ValueWidth()]);
  std::memcpy(copy.get(), value ? value : value_, ValueWidth());
  return index->FindRangeToArraySet(true, copy.get(), copy.get(), true);
}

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
  std::unique_ptr<FBL_String> query(pendingQuery_);
  pendingQuery_ = nullptr;
  // A static library keeps no self-registering object file, so the
  // parser is named here rather than installed by an initialiser.
  return (gQueryRunner ? gQueryRunner : FBL_RunFieldQuery)(this, *query);
}

FBL_BitSet* FBL_BaseField::FindPattern(const char*, bool) {
  return nullptr;
}

void FBL_BaseField::SetQuery(FBL_String* query) {
  if (query == pendingQuery_) return;
  delete pendingQuery_;
  pendingQuery_ = query;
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
  if (desc_ && desc_->index) desc_->index->Flush();
}

// ---------------------------------------------------------------------------
// Index hooks (slots 32 to 39) and the sort map (slot 42)

void FBL_BaseField::CreateIndexObject() {
  if (!desc_ || !table_ || desc_->index || !(desc_->flags & kFieldIndexed))
    return;
  desc_->index = NewIndexObject((desc_->flags & kFieldUnique) != 0);
  if (!desc_->sortMap) GetSortMap(false);
}

FBL_FieldIndex* FBL_BaseField::NewIndexObject(bool unique) {
  return gIndexFactory ? gIndexFactory(this, FieldNumber(), unique) : nullptr;
}

void FBL_BaseField::CreateIndexFile() {
  if (!desc_) return;
  if (!desc_->index) CreateIndexObject();
  if (desc_->index) {
    AimIndex();
    desc_->index->Create();
  }
}

void FBL_BaseField::DropIndex(bool dropSortMap) {
  if (!desc_ || !table_) return;
  if (desc_->flags & kFieldIndexed) {
    CreateIndexObject();
    if (!desc_->sortMap) desc_->sortMap = new FBL_SM(0, this);
  }
  if (desc_->index && desc_->index->Exists()) desc_->index->DropFile();
  if (dropSortMap && desc_->sortMap) {
    desc_->sortMap->DropFile();
    delete desc_->sortMap;
    desc_->sortMap = nullptr;
  }
}

bool FBL_BaseField::OpenIndex() {
  if (!desc_) return false;
  if (!desc_->index && (desc_->flags & kFieldIndexed)) CreateIndexObject();
  if (!desc_->index) return false;
  if (!desc_->index->Exists()) {
    AimIndex();
    desc_->index->Build();
  }
  return true;
}

void FBL_BaseField::IndexInsert(uint32_t recordId, void* keySorter,
                                const void* value, bool updateSortMap) {
  if (!desc_) return;
  if (recordId == 0) recordId = current_;
  if (updateSortMap && desc_->sortMap) {
    // A sort map cannot take one new rank; the next sort builds a new one.
    desc_->sortMap->DropFile();
    delete desc_->sortMap;
    desc_->sortMap = nullptr;
  }
  if (IsMethod()) ComputeMethodValue(recordId, value_);
  FBL_FieldIndex* index = desc_->index;
  if (!desc_->nulls || !isNull_) {
    if (keySorter) {
      static_cast<FBL_KeySink*>(keySorter)->AddKey(value ? value : value_,
                                                   KeyLength(), recordId);
    } else if (index) {
      AimIndex();
      if (value && value != value_) {
        // The index reads the key from the value buffer.
        std::unique_ptr<uint8_t[]> saved(new uint8_t[ValueWidth()]);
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
    index->AddNullEntry();
  }
}

void FBL_BaseField::IndexDelete(bool updateSortMap, uint32_t recordId) {
  if (!desc_) return;
  if (recordId == 0) recordId = current_;
  if (updateSortMap && desc_->sortMap) {
    OpenGuard guard(desc_->sortMap);
    desc_->sortMap->SetRank(recordId, 0);
  }
  if (IsMethod()) ComputeMethodValue(recordId, value_);
  FBL_FieldIndex* index = desc_->index;
  if (!index) return;
  if (!desc_->nulls || !isNull_) {
    AimIndex();
    index->DeleteKey(recordId);
  } else {
    index->RemoveNullEntry();
  }
}

uint8_t FBL_BaseField::KeySegment(const void* value) {
  ::KeyTraits traits = KeyTraits();
  if (!traits.segment) return 0;
  return traits.segment(value ? value : value_);
}

FBL_SM* FBL_BaseField::GetSortMap(bool build) {
  if (!desc_ || !table_ || !table_->BitmapFile() ||
      !table_->BitmapFile()->IsOpen())
    return nullptr;
  if (!(desc_->flags & kFieldIndexed)) SetFlags(kFieldIndexed, true);
  if (!desc_->sortMap) desc_->sortMap = new FBL_SM(0, this);
  FBL_SM* map = desc_->sortMap;
  const uint32_t slots = table_->LastRecordId() + 1;
  if (map->Exists()) {
    if (map->Length() / 4 == slots && map->Length() % 4 == 0) {
      if (!map->IsOpen()) map->Open();
      return map;
    }
    map->DropFile();
  }
  delete map;
  desc_->sortMap = nullptr;
  if (!build) return nullptr;
  return BuildSortMapFromIndex();
}

FBL_SM* FBL_BaseField::BuildSortMapFromIndex() {
  FBL_FieldIndex* index = IndexFirst();
  if (!index) return nullptr;
  std::unique_ptr<FBL_SM> map(new FBL_SM(table_->LastRecordId() + 1, this));
  map->Create();
  map->Open();
  index->BuildSortMap(map.get(), 1);
  desc_->sortMap = map.release();
  return desc_->sortMap;
}

// ---------------------------------------------------------------------------
// Description records (slots 43, 44)

void FBL_BaseField::WriteDescription(FBL_FileStream* stream) {
  stream->WriteString(desc_->name.c_str() ? desc_->name.c_str() : "");
  stream->WriteU8(desc_->type);
  stream->WriteU16(desc_->flags);
  if (desc_->flags & kFieldMethod) {
    const char* text = desc_->methodText ? desc_->methodText->c_str() : nullptr;
    stream->WriteString(text ? text : "");
  }
}

void FBL_BaseField::ReadDescription(FBL_FileStream* stream) {
  const uint16_t flags = stream->ReadU16();
  desc_->flags = flags;
  if (FBL_GetSchemaVersion() >= 384 && (flags & kFieldMethod)) {
    const uint32_t length = stream->ReadU32();
    // A stored length is never trusted beyond what the stream holds.
    if (length > stream->Length() - stream->GetPosition() || length > 0xFFFF)
      throw xFBL_Exception(kFBL_ErrBadArgument);
    std::unique_ptr<char[]> text(new char[length + 1]);
    if (length) stream->Read(text.get(), length);
    text[length] = 0;
    SetMethodText(text.get(), true);
  }
}

// ---------------------------------------------------------------------------
// Names and methods

void FBL_BaseField::SetName(const char* name, bool saveSchema) {
  if (!name || !desc_) return;
  desc_->name = name;
  FBL_DataBase* db = GetDataBase();
  if (saveSchema && db) db->SaveSchema();
}

void FBL_BaseField::SetMethodText(const char* text, bool saveSchema) {
  if (!desc_ || !text || desc_->column) return;
  if (desc_->methodText) {
    if (CompareNoCase(desc_->methodText->c_str(), text, 0xFFFF) == 0) return;
    if (desc_->flags & kFieldIndexed) DropIndex(true);
    if (desc_->method && gMethodEngine) gMethodEngine->Delete(desc_->method);
    desc_->method = nullptr;
    delete desc_->methodText;
    desc_->methodText = nullptr;
  }
  desc_->methodText = new FBL_String(text);
  SetFlags(kFieldMethod, true);
  ClearFlags(kFieldStored, true);
  try {
    CompileMethod();
  } catch (...) {
  }
  FBL_DataBase* db = GetDataBase();
  if (saveSchema && db) db->SaveSchema();
}

void FBL_BaseField::CompileMethod() {
  if (!desc_) return;
  if (desc_->method && gMethodEngine) gMethodEngine->Delete(desc_->method);
  desc_->method = nullptr;
  if (!owner_ || !desc_->methodText || !gMethodEngine) return;
  try {
    desc_->method = gMethodEngine->Compile(desc_->methodText->c_str(), owner_);
  } catch (...) {
    desc_->method = gMethodEngine->Fallback();
    throw;
  }
}

void FBL_BaseField::RecomputeChanged() {
  if (IsMethod() && desc_->method && gMethodEngine)
    changed_ = gMethodEngine->UsesChangedField(desc_->method) ? 1 : 0;
}

bool FBL_BaseField::EvaluateMethodInteger(uint32_t recordId, int64_t& out) {
  current_ = recordId;
  bool null = true;
  out = 0;
  if (desc_ && desc_->method && gMethodEngine)
    out = gMethodEngine->EvaluateInteger(desc_->method, recordId, null);
  isNull_ = null ? 1 : 0;
  return !null;
}

bool FBL_BaseField::EvaluateMethodDouble(uint32_t recordId, double& out) {
  current_ = recordId;
  bool null = true;
  out = 0;
  if (desc_ && desc_->method && gMethodEngine)
    out = gMethodEngine->EvaluateDouble(desc_->method, recordId, null);
  isNull_ = null ? 1 : 0;
  return !null;
}

bool FBL_BaseField::EvaluateMethodText(uint32_t recordId, char* buffer,
                                       uint32_t room) {
  current_ = recordId;
  bool null = true;
  if (room) buffer[0] = 0;
  if (desc_ && desc_->method && gMethodEngine)
    gMethodEngine->EvaluateText(desc_->method, recordId, buffer, room, null);
  if (null && room) buffer[0] = 0;
  isNull_ = null ? 1 : 0;
  return !null;
}

// ---------------------------------------------------------------------------
// Files (slots 45 to 53)

void FBL_BaseField::CreateFileObjects(uint16_t fieldNumber) {
  if (!table_ || !desc_) return;
  FBL_DataBase* db = GetDataBase();
  if ((desc_->flags & kFieldStored) && !desc_->column && db) {
    uint64_t id = FileIdFor(0, fieldNumber);
    desc_->column = new FBL_EmbededFile(db->MainFile(), FBL_FileIdNumber(id),
                                        FBL_FileIdHigh(id));
  }
  CreateNullsFile();
}

void FBL_BaseField::CreateNullsFile() {
  if (!table_ || !desc_ || desc_->nulls || !(desc_->flags & kFieldNullable))
    return;
  FBL_DataBase* db = GetDataBase();
  if (!db) return;
  uint64_t id = FileIdFor(10, FieldNumber());
  desc_->nulls = new FBL_BitSetFile(db->MainFile(), FBL_FileIdNumber(id),
                                    FBL_FileIdHigh(id), 0);
}

void FBL_BaseField::CreateFiles() {
  if (!desc_) return;
  if (desc_->column) desc_->column->Create();
  if (desc_->blobFile) desc_->blobFile->Create();
  if (desc_->nulls) desc_->nulls->Create();
}

void FBL_BaseField::DropFiles() {
  if (!desc_) return;
  FBL_EmbededFile* files[3] = {desc_->column, desc_->blobFile, desc_->nulls};
  for (FBL_EmbededFile* f : files) {
    if (!f) continue;
    while (f->IsOpen()) f->Close();
    f->Delete();
  }
}

void FBL_BaseField::SetRecordCount(uint32_t count) {
  if (!desc_) return;
  if (desc_->column) {
    OpenGuard guard(desc_->column);
    uint32_t want = count * ValueWidth();
    // A column of the right size means the record count did not change:
    // the NULL file is left as it is too.
    if (desc_->column->Length() == want) return;
    desc_->column->SetLength(want);
  }
  if (desc_->nulls) {
    OpenGuard guard(desc_->nulls);
    desc_->nulls->SetBitCount(count);
  }
}

void FBL_BaseField::OpenFiles() {
  if (!desc_) return;
  if (desc_->column) desc_->column->Open();
  if (desc_->blobFile) desc_->blobFile->Open();
  if (desc_->nulls) desc_->nulls->Open();
  CheckIndexOnOpen();
}

void FBL_BaseField::CheckIndexOnOpen() {
  CreateIndexObject();
  if (desc_ && desc_->index && table_ && table_->BitmapFile() &&
      table_->BitmapFile()->IsOpen() && table_->RecordCount() > 0) {
    // The first open lets the index check itself against the table.
    AimIndex();
    desc_->index->Open();
    desc_->index->Close();
  }
}

void FBL_BaseField::CloseFiles() {
  if (!desc_) return;
  if (desc_->column) desc_->column->Close();
  if (desc_->blobFile) desc_->blobFile->Close();
  if (desc_->nulls) desc_->nulls->Close();
}

void FBL_BaseField::FlushFiles() {
  if (!desc_) return;
  if (desc_->column) desc_->column->Flush();
  if (desc_->blobFile) desc_->blobFile->Flush();
  if (desc_->nulls) desc_->nulls->Flush();
}

void FBL_BaseField::Renumber(uint16_t newFieldNumber) {
  if (!desc_) return;
  RenumberFile(desc_->column, newFieldNumber);
  RenumberFile(desc_->blobFile, newFieldNumber);
  RenumberFile(desc_->nulls, newFieldNumber);
  CreateIndexObject();
  if (desc_->index) desc_->index->ChangeFieldNumber(newFieldNumber);
  if (desc_->flags & kFieldIndexed) {
    if (desc_->sortMap) {
      RenumberFile(desc_->sortMap, newFieldNumber);
    } else if (table_) {
      // The map's file still carries the number the field had before
      // it moved down by one.
      std::unique_ptr<FBL_SM> map(
          new FBL_SM(0, this, static_cast<uint16_t>(FieldNumber() + 1)));
      RenumberFile(map.get(), newFieldNumber);
    }
  }
}

// ---------------------------------------------------------------------------
// Records (slots 54 to 63)

uint32_t FBL_BaseField::ReadFixedRecord(uint32_t recordId, void* buffer) {
  current_ = recordId;
  const uint32_t w = ValueWidth();
  FBL_EmbededFile* column = desc_ ? desc_->column : nullptr;
  if (buffer) {
    if (column) {
      ReadAt(column, (recordId - 1) * w, buffer, w);
      if (Swaps(column)) SwapBytes(buffer, w);
    }
    return w;
  }
  changed_ = 0;
  if (desc_ && desc_->nulls) {
    isNull_ = GetBit(desc_->nulls, recordId) ? 1 : 0;
    if (isNull_) {
      std::memset(value_, 0, w);
      return w;
    }
  } else {
    isNull_ = 0;
  }
  if (column && recordId != 0) {
    ReadAt(column, (recordId - 1) * w, value_, w);
    if (Swaps(column)) SwapBytes(value_, w);
  }
  return w;
}

void FBL_BaseField::WriteFixedRecord(uint32_t recordId) {
  current_ = recordId;
  if (desc_ && desc_->nulls) {
    if (desc_->method) ComputeMethodValue(recordId, value_);
    desc_->nulls->SetBit(recordId, isNull_ != 0);
  }
  FBL_EmbededFile* column = desc_ ? desc_->column : nullptr;
  if (column && recordId != 0) {
    const uint32_t w = ValueWidth();
    if (Swaps(column)) {
      std::unique_ptr<uint8_t[]> copy(new uint8_t[w]);
      std::memcpy(copy.get(), value_, w);
      SwapBytes(copy.get(), w);
      WriteAt(column, (recordId - 1) * w, copy.get(), w);
    } else {
      WriteAt(column, (recordId - 1) * w, value_, w);
    }
  }
  changed_ = 0;
}

void FBL_BaseField::DeleteRecord(uint32_t recordId) {
  if (desc_ && desc_->nulls && recordId != 0 &&
      recordId <= BitCount(desc_->nulls))
    desc_->nulls->SetBit(recordId, false);
}

void FBL_BaseField::ConvertFrom(FBL_BaseField* source, bool dropSourceIndex) {
  if (!source || !source->desc_ || !table_) return;
  if (source->Type() == kTypeVarChar) {
    ConvertFromVarChar(source, dropSourceIndex);
    return;
  }
  if (!(source->GetFlags() & kFieldStored) || !source->desc_->column) return;
  ConvertColumn(source, dropSourceIndex, false);
}

void FBL_BaseField::ConvertFromVarChar(FBL_BaseField* source,
                                       bool dropSourceIndex) {
  if (!source || !source->desc_ || !table_) return;
  ConvertColumn(source, dropSourceIndex, true);
}

void FBL_BaseField::ConvertColumn(FBL_BaseField* source, bool dropSourceIndex,
                                  bool fromVarChar) {
  FBL_DataBase* db = GetDataBase();
  if (!db) return;
  const uint16_t sourceNumber = source->FieldNumber();
  uint64_t tmpId = FileIdFor(-1, sourceNumber);
  std::unique_ptr<FBL_EmbededFile> column(new FBL_EmbededFile(
      db->MainFile(), FBL_FileIdNumber(tmpId), FBL_FileIdHigh(tmpId)));
  FBL_EmbededFile* sourceColumn = source->desc_->column;
  const uint32_t n = table_->LastRecordId();
  const uint32_t w = ValueWidth();
  const uint32_t sw = source->ValueWidth();

  // BLOB-family fields keep their data in a BLOB file beside the column:
  // the source's is read while converting and goes with the old column,
  // a BLOB-family target gets a new one under the temporary BLOB id.
  BF_BLOB* sourceBlob = fromVarChar ? nullptr : dynamic_cast<BF_BLOB*>(source);
  FBL_EmbededFile* sourceBlobFile =
      sourceBlob ? source->desc_->blobFile : nullptr;
  BF_BLOB* targetBlob = dynamic_cast<BF_BLOB*>(this);
  std::unique_ptr<FBL_EmbededFile> blob;
  if (targetBlob) {
    const uint64_t blobId = FileIdFor(-4, sourceNumber);
    blob.reset(new FBL_BLOBFile(db->BlobContainer(), FBL_FileIdNumber(blobId),
                                FBL_FileIdHigh(blobId),
                                targetBlob->SegmentSize()));
  }
  // The target writes its BLOB data through its descriptor while
  // converting; until the conversion is through, a failure puts the
  // descriptor's own BLOB file object back (the new one goes with `blob`).
  FBL_EmbededFile* targetOldBlob = desc_->blobFile;
  struct RestoreBlob {
    FBL_EmbededFile*& slot;
    FBL_EmbededFile* previous;
    bool armed;
    ~RestoreBlob() {
      if (armed) slot = previous;
    }
  } restoreBlob{desc_->blobFile, targetOldBlob, false};

  column->Create();
  column->Open();
  if (blob) {
    blob->Create();
    blob->Open();
    desc_->blobFile = blob.get();
    restoreBlob.armed = true;
  }
  if (sourceBlobFile) sourceBlobFile->Open();
  if (Type() == kTypeObjectPtr) {
    column->SetLength(n * w);
  } else {
    if (sourceColumn && !fromVarChar) {
      sourceColumn->Open();
      sourceColumn->SetReadAhead(0, sourceColumn->Length());
    }
    std::unique_ptr<uint8_t[]> out(new uint8_t[w]);
    try {
      for (uint32_t id = 1; id <= n; ++id) {
        if (fromVarChar) {
          source->ReadRecord(id, nullptr);
        } else {
          source->current_ = id;
          source->isNull_ = 0;
          if (source->desc_->nulls)
            source->isNull_ = GetBit(source->desc_->nulls, id) ? 1 : 0;
          ReadAt(sourceColumn, (id - 1) * sw, source->value_, sw);
          if (Swaps(sourceColumn)) source->SwapBytes(source->value_, sw);
        }
        if (targetBlob)
          std::memset(value_, 0, w);  // a new reference, not the last record's
        AssignFrom(source);
        std::memcpy(out.get(), value_, w);
        if (Swaps(column.get())) SwapBytes(out.get(), w);
        WriteAt(column.get(), (id - 1) * w, out.get(), w);
        YieldPoint(nullptr);
      }
    } catch (...) {
      if (sourceColumn && !fromVarChar) {
        sourceColumn->SetReadAhead(0, 0);
        sourceColumn->Close();
      }
      if (blob) CloseQuietly(blob.get());
      if (sourceBlobFile) {
        try {
          sourceBlobFile->Close();  // only the open taken above
        } catch (...) {
        }
      }
      throw;
    }
    if (sourceColumn && !fromVarChar) {
      sourceColumn->SetReadAhead(0, 0);
      sourceColumn->Close();
    }
  }
  column->Flush();
  column->Close();
  if (blob) {
    blob->Flush();
    blob->Close();
  }
  if (sourceBlobFile) {
    while (sourceBlobFile->IsOpen()) sourceBlobFile->Close();
    sourceBlobFile->Delete();
    delete sourceBlobFile;
    source->desc_->blobFile = nullptr;
  }

  // The source's column (or VarChar file) leaves the container.
  FBL_EmbededFile*& oldFile =
      fromVarChar ? source->desc_->blobFile : source->desc_->column;
  if (oldFile) {
    while (oldFile->IsOpen()) oldFile->Close();
    oldFile->Delete();
    delete oldFile;
    oldFile = nullptr;
  }
  if (dropSourceIndex) {
    source->DropIndex(true);
    delete source->desc_->index;
    source->desc_->index = nullptr;
  }
  delete desc_->column;
  desc_->column = column.release();
  desc_->column->ChangeId(FileIdFor(0, sourceNumber));
  if (blob) {
    blob->ChangeId(FileIdFor(7, sourceNumber));
    restoreBlob.armed = false;
    delete targetOldBlob;
    desc_->blobFile = blob.release();
  }
}

void FBL_BaseField::SwapBytes(void*, uint32_t) {}

void FBL_BaseField::Spare60() {}

void FBL_BaseField::SaveOldValue() {
  if (!desc_ || desc_->method || !oldValue_) return;
  oldIsNull_ = isNull_;
  if (!isNull_) std::memcpy(oldValue_, value_, ValueWidth());
}

void FBL_BaseField::LoadStoredOldValue() {
  if (!desc_ || IsMethod()) return;
  if (desc_->nulls && current_ != 0 && current_ <= BitCount(desc_->nulls))
    oldIsNull_ = GetBit(desc_->nulls, current_) ? 1 : 0;
  else
    oldIsNull_ = 0;
  if (oldIsNull_) return;
  const uint32_t w = ValueWidth();
  if (!oldValue_) oldValue_ = new uint8_t[w];
  std::memset(oldValue_, 0, w);
  if (desc_->column && current_ != 0) {
    ReadAt(desc_->column, (current_ - 1) * w, oldValue_, w);
    if (Swaps(desc_->column)) SwapBytes(oldValue_, w);
  }
}

bool FBL_BaseField::IsChanged() const {
  const bool nowNull = IsNull();
  if (nowNull != (oldIsNull_ != 0)) return true;
  if (nowNull) return false;
  if (!oldValue_) return changed_ != 0;
  return std::memcmp(value_, oldValue_, ValueWidth()) != 0;
}

void FBL_BaseField::AllocOldValue() {
  if (!oldValue_) {
    oldValue_ = new uint8_t[ValueWidth()];
    std::memset(oldValue_, 0, ValueWidth());
  }
}

void FBL_BaseField::FreeOldValue() {
  delete[] oldValue_;
  oldValue_ = nullptr;
}

// The old and the new value trade places by content: the value buffer is
// the type's own member, so the pointers must stay where they are.
void FBL_BaseField::UseOldValue() {
  savedIsNull_ = isNull_;
  isNull_ = oldIsNull_;
  if (oldValue_) {
    const uint32_t w = ValueWidth();
    std::unique_ptr<uint8_t[]> tmp(new uint8_t[w]);
    std::memcpy(tmp.get(), value_, w);
    std::memcpy(value_, oldValue_, w);
    std::memcpy(oldValue_, tmp.get(), w);
  }
}

void FBL_BaseField::UseNewValue() {
  isNull_ = savedIsNull_;
  if (oldValue_) {
    const uint32_t w = ValueWidth();
    std::unique_ptr<uint8_t[]> tmp(new uint8_t[w]);
    std::memcpy(tmp.get(), value_, w);
    std::memcpy(value_, oldValue_, w);
    std::memcpy(oldValue_, tmp.get(), w);
  }
}
