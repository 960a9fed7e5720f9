// FBL_BaseField: construction and the descriptor's lifetime, values and
// flags (slots 1 to 21), description records, names and methods, old
// values. The searches, index hooks and sort map are in
// FBL_BaseFieldSearch.cpp, the files and fixed-width records in
// FBL_BaseFieldFiles.cpp, column conversion in FBL_BaseFieldConversion.cpp.
#include "qbx/tables/FBL_BaseField.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_BitSetFile.h"
#include "qbx/foundation/FBL_EmbededFile.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_FileStream.h"
#include "qbx/foundation/FBL_ValueText.h"
#include "qbx/tables/FBL_BlobHolders.h"
#include "qbx/tables/FBL_DataBase.h"
#include "qbx/tables/FBL_FieldFactory.h"
#include "qbx/tables/FBL_FieldFiles.h"
#include "qbx/tables/FBL_FieldIndex.h"
#include "qbx/tables/FBL_MethodEngine.h"
#include "qbx/tables/FBL_SM.h"
#include "qbx/tables/FBL_Table.h"

using namespace fbl_files;

namespace {

FBL_MethodEngine* gMethodEngine = nullptr;

}  // namespace

void FBL_SetMethodEngine(FBL_MethodEngine* engine) {
  gMethodEngine = engine;
}
FBL_MethodEngine* FBL_GetMethodEngine() {
  return gMethodEngine;
}

// ---------------------------------------------------------------------------
// The descriptor

FieldDescriptor::FieldDescriptor(const char* name, FBL_FieldType type)
    : name_(name ? name : ""), type_(type) {}

FieldDescriptor::~FieldDescriptor() {
  // Every part is closed before any is deleted: the index and the sort map
  // may still reach the column's files while they close. Errors on the way
  // out are of no use to anyone and must not escape a destructor.
  CloseQuietly(column_.get());
  CloseQuietly(blobFile_.get());
  CloseQuietly(nulls_.get());
  if (index_) {
    try {
      index_->Close();
    } catch (...) {
    }
  }
  CloseQuietly(sortMap_.get());
  index_.reset();
  sortMap_.reset();
  column_.reset();
  blobFile_.reset();
  nulls_.reset();
  method_.reset();
  methodText_.reset();
}

void FieldDescriptor::MethodDeleter::operator()(OBL_Item* item) const {
  // Without an engine nobody knows how the item was made; it is left.
  if (gMethodEngine) gMethodEngine->Delete(item);
}

void FieldDescriptor::SetIndex(std::unique_ptr<FBL_FieldIndex> index) {
  index_ = std::move(index);
}
void FieldDescriptor::SetSortMap(std::unique_ptr<FBL_SM> map) {
  sortMap_ = std::move(map);
}
void FieldDescriptor::SetColumn(std::unique_ptr<FBL_EmbededFile> file) {
  ForgetBlobHolders();
  column_ = std::move(file);
}
void FieldDescriptor::SetBlobFile(std::unique_ptr<FBL_EmbededFile> file) {
  ForgetBlobHolders();
  blobFile_ = std::move(file);
}
void FieldDescriptor::SetNulls(std::unique_ptr<FBL_BitSetFile> file) {
  nulls_ = std::move(file);
}
std::unique_ptr<FBL_EmbededFile> FieldDescriptor::TakeColumn() {
  ForgetBlobHolders();
  return std::move(column_);
}
std::unique_ptr<FBL_EmbededFile> FieldDescriptor::TakeBlobFile() {
  ForgetBlobHolders();
  return std::move(blobFile_);
}
std::unique_ptr<FBL_SM> FieldDescriptor::TakeSortMap() {
  return std::move(sortMap_);
}

namespace {

void DropFileOf(std::unique_ptr<FBL_EmbededFile>& file) {
  if (!file) return;
  while (file->IsOpen()) file->Close();
  file->Delete();
  file.reset();
}

}  // namespace

void FieldDescriptor::DropColumn() {
  ForgetBlobHolders();
  DropFileOf(column_);
}
void FieldDescriptor::DropBlobFile() {
  ForgetBlobHolders();
  DropFileOf(blobFile_);
}

void FieldDescriptor::DropSortMap() {
  if (!sortMap_) return;
  sortMap_->DropFile();
  sortMap_.reset();
}

void FieldDescriptor::SetMethod(OBL_Item* compiled) {
  method_.reset(compiled);
}

void FieldDescriptor::SetMethodText(const char* text) {
  methodText_.reset(text ? new FBL_String(text) : nullptr);
}

FBL_BlobHolders& FieldDescriptor::BlobHolders() {
  if (!blobHolders_) blobHolders_ = std::make_unique<FBL_BlobHolders>();
  return *blobHolders_;
}

void FieldDescriptor::ForgetBlobHolders() const {
  if (blobHolders_) blobHolders_->Forget();
}

// ---------------------------------------------------------------------------
// Construction

FBL_BaseField::FBL_BaseField() = default;

FBL_BaseField::FBL_BaseField(const char* name, FBL_FieldType type,
                             FBL_FieldFlags flags)
    : desc_(std::make_shared<FieldDescriptor>(name, type)) {
  BaseSetFlags(flags, false);
}

FBL_BaseField::~FBL_BaseField() {
  // The last user takes the column's parts with it; desc_ already reads as
  // null while they close.
  desc_.reset();
  FreeOldValue();
}

void FBL_BaseField::DropSortMap() {
  if (desc_) desc_->DropSortMap();
}

std::unique_ptr<FBL_SM> FBL_BaseField::TakeSortMap() {
  return desc_ ? desc_->TakeSortMap() : nullptr;
}

void FBL_BaseField::Retype(FBL_FieldType type) {
  if (desc_) desc_->Retype(type);
}

void FBL_BaseField::AdoptConvertedFiles(FBL_BaseField* converted,
                                        FBL_FieldType type) {
  if (!desc_ || !converted || !converted->desc_) return;
  FieldDescriptor& own = *converted->desc_;
  desc_->SetColumn(own.TakeColumn());
  desc_->SetBlobFile(own.TakeBlobFile());
  desc_->Retype(type);
  // The flags the new type refuses at construction go too: a Boolean is
  // always indexed and never unique, a pointer always indexed, the BLOB family is neither indexed nor
  // unique, and a column without NULL bits is not nullable.
  FBL_FieldFlags flags = desc_->Flags();
  if (type == kTypeBool)
    flags = static_cast<FBL_FieldFlags>((flags | kFieldIndexed) &
                                        ~(kFieldUnique | kFieldUniqueAux));
  if (type == kTypeObjectPtr) flags |= kFieldIndexed;
  if (type == kTypeBLOB || type == kTypePicture)
    flags &= static_cast<FBL_FieldFlags>(
        ~(kFieldIndexed | kFieldUnique | kFieldUniqueAux));
  if (!TypeKeepsNulls(type) && type != kTypeText)
    flags &= static_cast<FBL_FieldFlags>(~kFieldNullable);
  desc_->StoreFlags(flags);
}

void FBL_BaseField::ReplaceBlobFile(std::unique_ptr<FBL_EmbededFile> file) {
  if (desc_) desc_->SetBlobFile(std::move(file));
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
  if (desc_ != source->desc_) desc_ = source->desc_;
  if (table) AttachToTable(table, true);
  owner_ = source->owner_;
}

bool FBL_BaseField::IsNull() const {
  return desc_ && (desc_->Flags() & kFieldNullable) ? isNull_ != 0 : false;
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
  if (!desc_ || !desc_->Nulls()) return new FBL_BitSet(TableLastRecord());
  std::unique_ptr<FBL_BitSet> nulls;
  {
    OpenGuard guard(desc_->Nulls());
    nulls.reset(desc_->Nulls()->ToBitSet());
  }
  if (!table_) return nulls.release();
  // A deleted record keeps its NULL flag until the flush after its delete
  // (for good when a crash came first): only existing records count.
  std::unique_ptr<FBL_BitSet> all(table_->GetAllRecords());
  std::unique_ptr<FBL_BitSet> live(new FBL_BitSet(nulls->GetBitCount()));
  live->Or(*all);
  live->And(*nulls);
  return live.release();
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
  FormatValue(value_, Type(), buffer, maxLength);
}

void FBL_BaseField::SetText(const char* text) {
  // The whole value width: the longest String's is 65536 bytes.
  ParseValue(value_, Type(), ValueWidth(), text ? text : "");
  isNull_ = 0;
  changed_ = 1;
}

void FBL_BaseField::SetOwnerObject(OBL_BaseObject* object) {
  owner_ = object;
  if (desc_ && desc_->MethodText()) {
    try {
      CompileMethod();
    } catch (...) {
    }
  }
}

FBL_FieldFlags FBL_BaseField::GetFlags() const {
  return desc_ ? desc_->Flags() : 0;
}

void FBL_BaseField::SetFlags(FBL_FieldFlags mask, bool saveSchema) {
  BaseSetFlags(mask, saveSchema);
}

void FBL_BaseField::ClearFlags(FBL_FieldFlags mask, bool saveSchema) {
  BaseClearFlags(mask, saveSchema);
}

void FBL_BaseField::BaseSetFlags(FBL_FieldFlags mask, bool saveSchema) {
  if (!desc_ || (desc_->Flags() & mask) == mask) return;
  if (mask & kFieldUnique) mask |= kFieldIndexed | kFieldUniqueAux;
  const FBL_FieldFlags old = desc_->Flags();
  desc_->StoreFlags(old | mask);
  FBL_DataBase* db = GetDataBase();
  if (saveSchema && db) db->SaveSchema();
  try {
    if (!desc_->Index() || ((old ^ desc_->Flags()) & kFieldUnique))
      RemakeIndex();
    if ((old ^ desc_->Flags()) & kFieldNullable) EnsureNullsFile();
  } catch (...) {
    const bool indexChanged =
        ((old ^ desc_->Flags()) & (kFieldIndexed | kFieldUnique)) != 0;
    desc_->StoreFlags(old);
    // An index made for the refused flags (a unique one over duplicates)
    // must not stay behind the old flags; the old kind is made again and
    // built when next used.
    if (indexChanged && desc_->Index()) {
      try {
        if (desc_->Index()->Exists()) desc_->Index()->DropFile();
      } catch (...) {
      }
      desc_->SetIndex(nullptr);
      CreateIndexObject();
    }
    throw;
  }
}

void FBL_BaseField::BaseClearFlags(FBL_FieldFlags mask, bool saveSchema) {
  if (!desc_ || (desc_->Flags() & mask) == 0) return;
  const FBL_FieldFlags old = desc_->Flags();
  desc_->StoreFlags(old & static_cast<FBL_FieldFlags>(~mask));
  FBL_DataBase* db = GetDataBase();
  if (saveSchema && db) db->SaveSchema();
  try {
    const FBL_FieldFlags changed = old ^ desc_->Flags();
    if (desc_->Index()) {
      if (changed & kFieldUnique)
        RemakeIndex();
      else if (changed & kFieldIndexed)
        DiscardIndex();
    }
    if ((changed & kFieldNullable) && desc_->Nulls()) {
      DropNullsFile();
      DiscardIndex();
    }
  } catch (...) {
    desc_->StoreFlags(old);
    CreateIndexObject();
    throw;
  }
}

// ---------------------------------------------------------------------------
// Description records (slots 43, 44)

void FBL_BaseField::WriteDescription(FBL_FileStream* stream) {
  stream->WriteString(desc_->Name().c_str() ? desc_->Name().c_str() : "");
  stream->WriteU8(desc_->Type());
  stream->WriteU16(desc_->Flags());
  if (desc_->Flags() & kFieldMethod) {
    const char* text =
        desc_->MethodText() ? desc_->MethodText()->c_str() : nullptr;
    stream->WriteString(text ? text : "");
  }
}

void FBL_BaseField::ReadDescription(FBL_FileStream* stream) {
  const uint16_t flags = stream->ReadU16();
  desc_->StoreFlags(flags);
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
  // The schema reader takes no name the creation of a field refuses.
  FBL_CheckName(name);
  desc_->Rename(name);
  FBL_DataBase* db = GetDataBase();
  if (saveSchema && db) db->SaveSchema();
}

void FBL_BaseField::SetMethodText(const char* text, bool saveSchema) {
  if (!desc_ || !text || desc_->Column()) return;
  if (desc_->MethodText()) {
    if (CompareNoCase(desc_->MethodText()->c_str(), text, 0xFFFF) == 0) return;
    if (desc_->Flags() & kFieldIndexed) DropIndex(true);
    desc_->SetMethod(nullptr);
  }
  desc_->SetMethodText(text);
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
  desc_->SetMethod(nullptr);
  if (!owner_ || !desc_->MethodText() || !gMethodEngine) return;
  try {
    desc_->SetMethod(
        gMethodEngine->Compile(desc_->MethodText()->c_str(), owner_));
  } catch (...) {
    desc_->SetMethod(gMethodEngine->Fallback());
    throw;
  }
}

void FBL_BaseField::RecomputeChanged() {
  if (IsMethod() && desc_->Method() && gMethodEngine)
    changed_ = gMethodEngine->UsesChangedField(desc_->Method()) ? 1 : 0;
}

bool FBL_BaseField::EvaluateMethodInteger(uint32_t recordId, int64_t& out) {
  current_ = recordId;
  bool null = true;
  out = 0;
  if (desc_ && desc_->Method() && gMethodEngine)
    out = gMethodEngine->EvaluateInteger(desc_->Method(), recordId, null);
  isNull_ = null ? 1 : 0;
  return !null;
}

bool FBL_BaseField::EvaluateMethodDouble(uint32_t recordId, double& out) {
  current_ = recordId;
  bool null = true;
  out = 0;
  if (desc_ && desc_->Method() && gMethodEngine)
    out = gMethodEngine->EvaluateDouble(desc_->Method(), recordId, null);
  isNull_ = null ? 1 : 0;
  return !null;
}

bool FBL_BaseField::EvaluateMethodText(uint32_t recordId, char* buffer,
                                       uint32_t room) {
  current_ = recordId;
  bool null = true;
  if (room) buffer[0] = 0;
  if (desc_ && desc_->Method() && gMethodEngine)
    gMethodEngine->EvaluateText(desc_->Method(), recordId, buffer, room, null);
  if (null && room) buffer[0] = 0;
  isNull_ = null ? 1 : 0;
  return !null;
}

// ---------------------------------------------------------------------------
// Old values and the byte swap of a value (slots 59 to 63)

void FBL_BaseField::SwapBytes(void*, uint32_t) {}

void FBL_BaseField::Spare60() {}

void FBL_BaseField::SaveOldValue() {
  if (!desc_ || desc_->Method() || !oldValue_) return;
  oldIsNull_ = isNull_;
  if (!isNull_) std::memcpy(oldValue_, value_, ValueWidth());
}

void FBL_BaseField::LoadStoredOldValue() {
  if (!desc_ || IsMethod()) return;
  if (desc_->Nulls() && current_ != 0 && current_ <= BitCount(desc_->Nulls()))
    oldIsNull_ = GetBit(desc_->Nulls(), current_) ? 1 : 0;
  else
    oldIsNull_ = 0;
  if (oldIsNull_) return;
  const uint32_t w = ValueWidth();
  if (!oldValue_) oldValue_ = new uint8_t[w];
  std::memset(oldValue_, 0, w);
  if (desc_->Column() && current_ != 0) {
    ReadAt(desc_->Column(), (current_ - 1) * w, oldValue_, w);
    if (Swaps(desc_->Column())) SwapBytes(oldValue_, w);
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
    uint8_t* v = static_cast<uint8_t*>(value_);
    std::swap_ranges(v, v + ValueWidth(), oldValue_);
  }
}

void FBL_BaseField::UseNewValue() {
  isNull_ = savedIsNull_;
  if (oldValue_) {
    uint8_t* v = static_cast<uint8_t*>(value_);
    std::swap_ranges(v, v + ValueWidth(), oldValue_);
  }
}
