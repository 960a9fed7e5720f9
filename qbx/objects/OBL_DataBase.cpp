#include "qbx/objects/OBL_DataBase.h"

#include <cstring>
#include <memory>
#include <vector>

#include "qbx/foundation/FBL_BLOBFile.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_Set.h"
#include "qbx/foundation/FBL_FileStream.h"
#include "qbx/foundation/FBL_String.h"
#include "qbx/foundation/FBL_oldBLOBFile.h"
#include "qbx/objects/F_ObjectPTR.h"
#include "qbx/objects/OBL_BaseObject.h"
#include "qbx/objects/OBL_FormulaEngine.h"
#include "qbx/objects/OBL_Link.h"
#include "qbx/objects/OBL_Relation.h"
#include "qbx/objects/OBL_ObjectTable.h"
#include "qbx/objects/OBL_Wiring.h"
#include "qbx/tables/BF_BLOB.h"
#include "qbx/tables/FBL_FieldFactory.h"

// Schema stream (embedded file kind 2, number 1, of the description file),
// integers in the description file's byte order, strings as u32 length +
// bytes without NUL; no header, no padding:
//
//   u32 object count     base objects with an id >= 0, children included
//   base-object records  one per root (no parent), each with its children:
//     string name (<= 255 bytes)
//     u32    id
//     string parent name (empty for a root)
//     u16    kind (0 root, 1 or 2 derived)
//     u16    abstract (0 or 1)
//     u32    number of the own table's fields after its system fields
//     field description records (FBL_BaseField::WriteDescription)
//     u32    number of children
//     child records, in the order of the child list
//   u32 link count
//   link records, in registry order:
//     u8     kind (0 object-pointer field, 1 stored-pair relation)
//     string name
//     kind 0: string owner, string target (may be empty), u16 deletion
//             mode, u16 owns target
//     kind 1: u16 branch count (<= 2), per branch: string object name,
//             u16 branch kind (1 one, else many), u16 branch value
//
// Versions before 384 differ only inside the field description records
// (the field classes read them by FBL_GetSchemaVersion()). Kernels before
// this one wrote a derived object of kind 0 a second time at the top level;
// the reader skips such copies.

namespace {

OBL_DataBase* gCurrent = nullptr;
OBL_DataBase::RelationMaker gRelationMaker = nullptr;

constexpr uint32_t kMaxName = kFBL_MaxNameLength;
constexpr uint32_t kOldBlobSegment = 10240;

bool SameName(const char* a, const char* b) {
  return CompareNoCase(a ? a : "", b ? b : "", 65535) == 0;
}

uint32_t Remaining(FBL_FileStream* s) {
  const uint32_t length = s->Length(), pos = s->GetPosition();
  return pos < length ? length - pos : 0;
}

// Reads a name without throwing: false when the stream does not hold one.
bool PeekName(FBL_FileStream* s, char* buffer) {
  if (Remaining(s) < 4) return false;
  const uint32_t n = s->ReadU32();
  if (n > kMaxName || n > Remaining(s)) return false;
  if (n) s->Read(buffer, n);
  buffer[n] = 0;
  return true;
}

// Reads one base-object record with its children and throws it away.
void SkipRecord(FBL_FileStream* s, uint32_t depth) {
  if (depth > 1000) throw xFBL_CantReadDomain(kFBL_ErrCantReadDomain);
  char name[kMaxName + 1];
  OBL_ReadName(s, name);
  s->ReadU32();
  OBL_ReadName(s, name);
  s->ReadU16();
  s->ReadU16();
  const uint32_t fields = s->ReadU32();
  for (uint32_t i = 0; i < fields; ++i) delete FBL_ReadField(s);
  const uint32_t children = s->ReadU32();
  for (uint32_t i = 0; i < children; ++i) SkipRecord(s, depth + 1);
}

}  // namespace

OBL_DataBase* OBL_CurrentDataBase() {
  return gCurrent;
}
void OBL_SetCurrentDataBase(OBL_DataBase* database) {
  gCurrent = database;
}

void OBL_ReadName(FBL_FileStream* stream, char* buffer) {
  const uint32_t n = stream->ReadU32();
  if (n > kMaxName) throw xFBL_CantReadDomain(kFBL_ErrCantReadDomain);
  if (n > Remaining(stream)) throw xFBL_Exception(kFBL_ErrBadArgument);
  if (n) stream->Read(buffer, n);
  buffer[n] = 0;
}

void OBL_DataBase::SetRelationMaker(RelationMaker maker) {
  gRelationMaker = maker;
}

OBL_DataBase::OBL_DataBase()
    : objects_(false, 10), links_(false, 10), cursors_(false, 20) {
  OBL_WireObjects();
  gCurrent = this;
}

OBL_DataBase::~OBL_DataBase() {
  // The base destructor's Close no longer reaches this class's clearing.
  try {
    ClearTableFiles();
  } catch (...) {
  }
  if (gCurrent == this) gCurrent = nullptr;
}

// ---------------------------------------------------------------------------
// Registries

void OBL_DataBase::RegisterBaseObject(OBL_BaseObject* object) {
  if (object && !objects_.Find(object)) objects_.Add(object);
}
void OBL_DataBase::UnregisterBaseObject(OBL_BaseObject* object) {
  objects_.Remove(object, true);
}
void OBL_DataBase::RegisterLink(OBL_Link* link) {
  if (link && !links_.Find(link)) links_.Add(link);
}
void OBL_DataBase::UnregisterLink(OBL_Link* link) {
  links_.Remove(link, true);
}
void OBL_DataBase::RegisterCursor(OBL_CursorEntry* cursor) {
  if (cursor && !cursors_.Find(cursor)) cursors_.Add(cursor);
}
void OBL_DataBase::UnregisterCursor(OBL_CursorEntry* cursor) {
  cursors_.Remove(cursor, true);
}

// Cursors, then links, then base objects, each registry from its first
// entry on. A link of kind 0 is an object-pointer field: its table owns it
// and deletes it with the base object, so it only leaves the registry here.
void OBL_DataBase::ClearTableFiles() {
  while (cursors_.Count()) {
    OBL_CursorEntry* c = cursors_[1];
    cursors_.RemoveAt(1, true);
    delete c;
  }
  while (links_.Count()) {
    OBL_Link* l = links_[1];
    links_.RemoveAt(1, true);
    if (l->Kind() != OBL_Link::kPointerLink) delete l;
  }
  while (objects_.Count()) {
    OBL_BaseObject* o = objects_[1];
    objects_.RemoveAt(1, true);
    delete o;
  }
  schemaRead_ = 0;
  FBL_DataBase::ClearTableFiles();
}

OBL_BaseObject* OBL_DataBase::FindBaseObject(const char* name) const {
  for (OBL_BaseObject* o : objects_)
    if (SameName(o->Name(), name)) return o;
  return nullptr;
}

OBL_BaseObject* OBL_DataBase::FindBaseObjectById(int32_t id) const {
  for (OBL_BaseObject* o : objects_)
    if (o->Id() == id) return o;
  return nullptr;
}

OBL_Link* OBL_DataBase::FindLink(const char* name) const {
  for (OBL_Link* l : links_)
    if (SameName(l->Name(), name)) return l;
  return nullptr;
}

int32_t OBL_DataBase::NextObjectId() const {
  int32_t id = static_cast<int32_t>(objects_.Count()) + 1;
  while (FindBaseObjectById(id)) ++id;
  return id;
}

int32_t OBL_DataBase::NextTempObjectId() const {
  int32_t id = -1;
  while (FindBaseObjectById(id)) --id;
  return id;
}

// ---------------------------------------------------------------------------
// Schema stream

void OBL_DataBase::WriteSchema(FBL_FileStream* stream) {
  uint32_t stored = 0;
  for (OBL_BaseObject* o : objects_)
    if (o->Id() >= 0) ++stored;
  stream->WriteU32(stored);
  // A derived object is written once, inside its parent's record, whatever
  // its kind.
  for (OBL_BaseObject* o : objects_)
    if (o->Id() >= 0 && !o->Parent()) o->WriteDescription(stream);
  uint32_t links = 0;
  for (OBL_Link* l : links_)
    if (!l->IsTemporary()) ++links;
  stream->WriteU32(links);
  for (OBL_Link* l : links_) l->WriteSchema(stream);
}

void OBL_DataBase::ReadSchema(FBL_FileStream* stream) {
  gCurrent = this;
  schemaRead_ = 1;
  const uint32_t count = stream->ReadU32();
  const uint32_t before = objects_.Count();
  while (objects_.Count() - before < count) {
    if (SkipDuplicateRecord(stream)) continue;
    OBL_BaseObject::ReadFromSchema(this, stream);
  }
  while (SkipDuplicateRecord(stream)) {
  }
  const uint32_t links = stream->ReadU32();
  for (uint32_t i = 0; i < links; ++i) ReadLink(stream);
}

// A top-level record is a stray copy when it names an object that was read
// already, as a child of the parent it names. Anything else (a new object,
// the link count) is left for the normal reader.
bool OBL_DataBase::SkipDuplicateRecord(FBL_FileStream* stream) {
  const uint32_t start = stream->GetPosition();
  bool duplicate = false;
  try {
    char name[kMaxName + 1], parent[kMaxName + 1];
    if (PeekName(stream, name) && Remaining(stream) >= 4) {
      const int32_t id = static_cast<int32_t>(stream->ReadU32());
      if (PeekName(stream, parent) && parent[0]) {
        OBL_BaseObject* o = FindBaseObjectById(id);
        duplicate = o && o->Parent() && SameName(o->Name(), name) &&
                    SameName(o->Parent()->Name(), parent);
      }
    }
    stream->SetPosition(start);
    if (duplicate) SkipRecord(stream, 0);
  } catch (...) {
    stream->SetPosition(start);
    return false;
  }
  return duplicate;
}

void OBL_DataBase::ReadLink(FBL_FileStream* stream) {
  const uint8_t kind = stream->ReadU8();
  char name[kMaxName + 1];
  OBL_ReadName(stream, name);
  OBL_Link* link = nullptr;
  if (kind == OBL_Link::kPointerLink) {
    char owner[kMaxName + 1];
    OBL_ReadName(stream, owner);
    OBL_BaseObject* o = FindBaseObject(owner);
    link = o ? o->FindLinkByName(name) : nullptr;
    if (!link) throw xFBL_Exception(kFBL_ErrMissingObject);
  } else if (kind == OBL_Link::kStoredRelation && gRelationMaker) {
    link = gRelationMaker(this, name);
    if (!link) throw xFBL_CantReadDomain(kFBL_ErrCantReadDomain);
  } else {
    throw xFBL_CantReadDomain(kFBL_ErrCantReadDomain);
  }
  link->ReadSchema(stream);
  link->AfterRead();
}

// ---------------------------------------------------------------------------
// Older versions. The schema is read once, in the version of the file; the
// later steps then work on the objects read.

void OBL_DataBase::LoadFirst(uint16_t version) {
  if (schemaRead_) return;
  FBL_SetSchemaVersion(version);
  LoadSchema();
}

bool OBL_DataBase::ConvertFrom1(bool readOnly) {
  // Version 1 needs writing (indexes dropped, headers stamped), and a
  // read-only database of it cannot be opened: refuse before anything is
  // read or touched.
  if (readOnly) return false;
  LoadFirst(1);
  SaveSchema();
  for (OBL_BaseObject* o : objects_) {
    for (uint32_t i = 1; i <= o->TableCount(); ++i) {
      OBL_ObjectTable* t = o->TableAt(i);
      for (uint32_t k = 1; k <= t->FieldCount(); ++k) {
        FBL_BaseField* f = t->FieldAt(k);
        // Rebuilt with the current comparison when next opened.
        if (f->Type() == kTypeString) f->DropIndex(true);
      }
    }
  }
  StampHeaders();
  return true;
}

bool OBL_DataBase::ConvertFrom18(bool readOnly) {
  if (readOnly) return false;
  LoadFirst(18);
  StampHeaders();
  if (BlobContainerExists()) ConvertBLOBFields();
  return true;
}

bool OBL_DataBase::ConvertFrom289(bool readOnly) {
  LoadFirst(289);
  if (readOnly) return true;
  SaveSchema();
  StampHeaders();
  return true;
}

bool OBL_DataBase::ConvertFrom292(bool readOnly) {
  LoadFirst(292);
  if (readOnly) return true;
  SaveSchema();
  StampHeaders();
  return true;
}

// Each BLOB column is converted once, through the object whose own table
// holds the field: inherited copies share the column and its BLOB file.
void OBL_DataBase::ConvertBLOBFields() {
  for (uint32_t oi = 1; oi <= objects_.Count(); ++oi) {
    OBL_BaseObject* o = objects_[oi];
    OBL_ObjectTable* own = o->OwnTable();
    if (!own) continue;
    for (uint32_t k = own->SystemFieldCount() + 1; k <= own->FieldCount();
         ++k) {
      BF_BLOB* field = dynamic_cast<BF_BLOB*>(own->FieldAt(k));
      if (!field || field->Type() != kTypeBLOB) continue;
      FBL_BLOBFile* current = field->BlobFile();
      if (!current) continue;
      FBL_DataFile* container = current->Container();
      const FBL_FileId id = current->GetId();
      const uint32_t number = FBL_FileIdNumber(id);
      const uint16_t fieldNumber = static_cast<uint16_t>(id >> 48);
      FBL_oldBLOBFile old(container, number, FBL_FileIdHighHalf(3, fieldNumber),
                          kOldBlobSegment);
      std::unique_ptr<FBL_BLOBFile> fresh(new FBL_BLOBFile(
          container, number, FBL_FileIdHighHalf(-1, fieldNumber),
          kOldBlobSegment));
      old.Open();
      if (!old.IsOpen()) continue;  // nothing stored in the older format
      try {
        fresh->Create();
        fresh->Open();
        std::unique_ptr<FBL_BitSet> records(own->GetAllRecords());
        std::unique_ptr<FBL_SetIterator> it(records->CreateIterator());
        std::vector<uint8_t> buffer;
        for (bool more = it->First(); more; more = it->Next()) {
          const uint32_t r = it->Current();
          if (!own->GoToRecord(r)) continue;
          const uint32_t reference = field->Reference();
          if (reference == 0) continue;
          const uint32_t length = old.GetLength(reference);
          buffer.assign(length, 0);
          if (length) old.Read(reference, buffer.data(), length);
          field->SetReference(fresh->Write(buffer.data(), length, 0, 0));
          field->SetChanged(true);
          // Only the reference is stored: the one it replaces names a value
          // of the older file, not a chain the field could give back.
          field->BF_ULONG::WriteRecord(own->CurrentRecord());
        }
      } catch (...) {
        // The column was written around the field's count of its holders.
        field->Descriptor()->ForgetBlobHolders();
        try {
          while (fresh->IsOpen()) fresh->Close();
          fresh->Delete();
          old.Close();
        } catch (...) {
        }
        throw;
      }
      fresh->Flush();
      while (fresh->IsOpen()) fresh->Close();
      old.Close();
      // The field's BLOB file gives its id to the converted one.
      while (current->IsOpen()) current->Close();
      if (current->Exists()) current->Delete();
      const FBL_FileId target =
          FBL_MakeFileId(number, FBL_FileIdHighHalf(7, fieldNumber));
      if (!fresh->ChangeId(target))
        throw xFBL_Exception(kFBL_ErrDataFile, "BLOB conversion");
      field->ReplaceBlobFile(std::move(fresh));  // current goes
      if (own->IsOpened()) field->Descriptor()->BlobFile()->Open();
    }
  }
}
