/*
 * Implements the base object: a named record type that may extend a parent, with one table for
 * each level of the inheritance chain, the root's first and its own last. Create and
 * ReadFromSchema both register the object, join it to its parent and build the chain; a field then
 * added to a table is copied into the same level of the derived objects. Record deletion asks the
 * links first and tells them second, and may run down into derived objects. Searches and sorts on
 * inherited fields carry their result down the chain through the index of each level's TablePtr
 * field. The object owns its tables, and they own the fields; links, children, parent and database
 * are only referred to.
 */
#include "qbx/objects/OBL_BaseObject.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_FileStream.h"
#include "qbx/foundation/FBL_Thread.h"
#include "qbx/objects/OBL_DataBase.h"
#include "qbx/objects/OBL_DeleteRecords.h"
#include "qbx/objects/OBL_Link.h"
#include "qbx/objects/OBL_ObjectTable.h"
#include "qbx/objects/OBL_SearchSet.h"
#include "qbx/tables/BF_BLOB.h"
#include "qbx/tables/BF_STRING.h"
#include "qbx/tables/BF_TablePTR.h"
#include "qbx/tables/BF_Text.h"
#include "qbx/tables/BF_VarChar.h"
#include "qbx/tables/FBL_FieldFactory.h"
#include "qbx/tables/FBL_FieldIndex.h"
#include "qbx/tables/FBL_MapSet.h"
#include "qbx/tables/FBL_SM.h"
#include "qbx/tables/FBL_SecondaryIndex.h"
#include "qbx/tables/F_ID.h"

namespace {

// These hooks stay empty until the setters below fill them. Without the resolver only true base
// objects resolve, without the pointer set-up CreateField makes no object-pointer field, and a
// link that no dropper takes makes DropLinks throw.
OBL_AliasResolver gAliasResolver = nullptr;
OBL_PointerFieldSetup gPointerSetup = nullptr;
OBL_LinkDropper gLinkDroppers[4] = {};

// Deeper inheritance than this in a stored schema is taken for damage.
constexpr uint32_t kMaxSchemaDepth = 256;

// Compares without case; a null name equals an empty one.
bool SameName(const char* a, const char* b) {
  return CompareNoCase(a ? a : "", b ? b : "", 65535) == 0;
}

}  // namespace

void OBL_SetAliasResolver(OBL_AliasResolver resolver) {
  gAliasResolver = resolver;
}

OBL_BaseObject* OBL_ResolveBaseObject(OBL_Object* object) {
  // The cast of a null object gives null, so null falls through and returns null without reaching
  // the resolver.
  if (OBL_BaseObject* b = dynamic_cast<OBL_BaseObject*>(object)) return b;
  return object && gAliasResolver ? gAliasResolver(object) : nullptr;
}

void OBL_SetPointerFieldSetup(OBL_PointerFieldSetup setup) {
  gPointerSetup = setup;
}

void OBL_AddLinkDropper(OBL_LinkDropper dropper) {
  // Slots fill from the front, so the first empty one also proves that the dropper is not listed
  // yet.
  for (OBL_LinkDropper& d : gLinkDroppers) {
    if (d == dropper) return;
    if (!d) {
      d = dropper;
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Creation and destruction

OBL_BaseObject* OBL_BaseObject::Create(OBL_DataBase* database, const char* name,
                                       OBL_BaseObject* parent, uint32_t kind,
                                       bool temporary) {
  if (!database) throw xFBL_Exception(kFBL_ErrMissingObject);
  if (name) FBL_CheckName(name);
  // Temporary objects draw their ids from a counter of their own, and the search for a free one
  // below runs downwards for them.
  int32_t id =
      temporary ? database->NextTempObjectId() : database->NextObjectId();
  // Declared outside the block because name may point into it until the constructor has copied the
  // text.
  std::string made;
  if (!name) {
    // An object may have taken the name of an id for itself ("object 5"):
    // the next free id whose name is free too, compared as names are.
    const int32_t step = temporary ? -1 : 1;
    // With id 5 free but an object already called "Object 5", the loop moves to 6, passes over it
    // if that id is in use, and tries "Object 7". The id moves along with the name, so the two
    // still agree.
    for (made = "Object " + std::to_string(id);
         database->FindBaseObject(made.c_str());
         made = "Object " + std::to_string(id)) {
      id += step;
      while (database->FindBaseObjectById(id)) id += step;
    }
    name = made.c_str();
  }
  // Held here until the tables exist: if BuildTables throws, the destructor takes the object out
  // of its parent and its database again.
  std::unique_ptr<OBL_BaseObject> o(
      new OBL_BaseObject(database, name, id, parent, kind));
  o->BuildTables();
  return o.release();
}

OBL_BaseObject::OBL_BaseObject(OBL_DataBase* database, const char* name,
                               int32_t id, OBL_BaseObject* parent,
                               uint32_t kind)
    : OBL_BaseObject(database) {
  try {
    Setup(name, id, parent, kind);
  } catch (...) {
    // The delegated constructor has completed by now, so a throw from this body still runs the
    // destructor. Clearing database_ keeps that from unregistering the object a second time.
    if (database_) database_->UnregisterBaseObject(this);
    database_ = nullptr;
    throw;
  }
}

OBL_BaseObject::OBL_BaseObject(OBL_DataBase* database)
    : children_(false, 10),
      links_(false, 10),
      fields_(false, 10),
      tables_(false, 10),
      database_(database) {
  // The object is registered before it has a name or an id, so whoever uses this constructor must
  // go on to Setup.
  if (database_) database_->RegisterBaseObject(this);
}

void OBL_BaseObject::Setup(const char* name, int32_t id, OBL_BaseObject* parent,
                           uint32_t kind) {
  name_ = name ? name : "";
  parent_ = parent;
  id_ = id;
  // Must be set before AddChild, which reads the kind to decide whether the parent accepts this
  // object.
  kind_ = kind;
  abstract_ = 0;
  childKind_ = 0;
  methodFields_ = 0;
  if (parent_) {
    try {
      parent_->AddChild(this);
    } catch (...) {
      // The parent refused and does not list this object, so the object must not count it as its
      // parent either.
      parent_ = nullptr;
      throw;
    }
  }
}

// The order matters: links go first, while fields and tables are still whole, because a link may
// itself be a field of this object. The field list is emptied before the tables, which destroy the
// fields it refers to.
OBL_BaseObject::~OBL_BaseObject() {
  // The links outlive the object only without reaching it.
  while (links_.Count()) {
    OBL_Link* l = links_[links_.Count()];
    // Taken off the list before the link is told, so the loop ends whatever the link does in
    // ForgetObject.
    links_.RemoveAt(links_.Count(), true);
    l->ForgetObject(this);
  }
  // The tables delete their fields; the list only refers to them.
  while (fields_.Count()) fields_.RemoveAt(fields_.Count(), true);
  own_ = nullptr;
  while (tables_.Count()) {
    OBL_ObjectTable* t = tables_[tables_.Count()];
    tables_.RemoveAt(tables_.Count(), true);
    // The table loses its reference to this half-destroyed object before its own destructor runs.
    t->object_ = nullptr;
    delete t;
  }
  if (parent_) parent_->children_.Remove(this, true);
  // Derived objects outlive their parent here and go on without one.
  for (OBL_BaseObject* c : children_) c->parent_ = nullptr;
  if (database_) database_->UnregisterBaseObject(this);
}

void OBL_BaseObject::AppendTable(OBL_ObjectTable* table) {
  tables_.Add(table);
}

// Has to run while the table's fields still exist, since they are asked for their table. Without
// an own table the object counts as read-only, which turns the modifying calls into no-ops.
void OBL_BaseObject::DetachTable(OBL_ObjectTable* table) {
  // Runs backwards because a removal shifts the entries behind it.
  for (uint32_t i = fields_.Count(); i >= 1; --i)
    if (fields_[i]->GetTable() == table) fields_.RemoveAt(i, true);
  tables_.Remove(table, true);
  if (own_ == table) own_ = nullptr;
}

// Copies the parent's levels in order and puts the own table behind them, so level i here matches
// level i of the parent. AddField, ForEachCopy and the walks down the chain rely on that match.
void OBL_BaseObject::BuildTables() {
  if (parent_) {
    const uint32_t n = parent_->TableCount();
    for (uint32_t i = 1; i <= n; ++i) parent_->TableAt(i)->CopyForChild(this);
  }
  own_ = new OBL_ObjectTable(this, 0);
  own_->PrepareOpen();
}

void OBL_BaseObject::AddChild(OBL_BaseObject* child) {
  if (!child) return;
  // The first child of one of these two kinds fixes childKind_, and a later child of a different
  // kind is refused before it is listed. DeleteRecord can therefore choose one way of deleting for
  // the whole list of children.
  const bool derived =
      child->kind_ == kDeleteWholeChain || child->kind_ == kDeleteOwnRecord;
  if ((childKind_ == kDeleteWholeChain || childKind_ == kDeleteOwnRecord) &&
      child->kind_ != childKind_)
    throw xOBL_WrongChildType();
  if (derived) childKind_ = child->kind_;
  children_.Add(child);
}

void OBL_BaseObject::Open() {
  for (OBL_ObjectTable* t : tables_) t->Init();
}

void OBL_BaseObject::SetName(const char* name) {
  FBL_CheckName(name);
  if (name_.CompareStrings(name) == 0) return;
  // As a new object under a taken name is refused: the schema would give
  // the name to whichever object it reads first.
  OBL_BaseObject* other = database_ ? database_->FindBaseObject(name) : nullptr;
  // An object that finds itself under the new name is not refused.
  if (other && other != this)
    throw xOBL_BaseObjectError(kOBL_ErrBaseObject, name);
  name_ = name;
  if (database_) database_->SaveSchema();
}

void OBL_BaseObject::RenameField(FBL_BaseField* field, const char* name) {
  if (!field) return;
  FBL_CheckName(name);
  // Names compare as FindField compares them, without case; a field may
  // take its own name in another case.
  FBL_BaseField* other = FindField(name);
  if (other && other != field)
    throw xFBL_Exception(kFBL_ErrBadArgument, "field name in use");
  field->SetName(name, true);
}

bool OBL_BaseObject::HasAbstractChild() const {
  for (OBL_BaseObject* c : children_)
    if (c->IsAbstract()) return true;
  return false;
}

// An object without an own table counts as read-only, so code behind this check may use own_
// without testing it for null.
bool OBL_BaseObject::IsReadOnly() const {
  return !own_ || own_->IsReadOnly();
}

// ---------------------------------------------------------------------------
// OBL_Object

const char* OBL_BaseObject::Name() const {
  return name_.c_str() ? name_.c_str() : "";
}

uint16_t OBL_BaseObject::FieldCount(uint16_t kind) const {
  const uint16_t all = static_cast<uint16_t>(fields_.Count());
  // Right only while methodFields_ matches the method fields in the list; AddField, RemoveField
  // and ChangeType keep it in step.
  if (kind == kStoredFields) return static_cast<uint16_t>(all - methodFields_);
  if (kind == kMethodFields) return methodFields_;
  return all;
}

// The caller owns the new list, not the fields in it. A kind other than stored or method gives the
// full list.
FBL_Array<FBL_BaseField*>* OBL_BaseObject::NewFieldList(uint16_t kind) {
  if (kind != kStoredFields && kind != kMethodFields) {
    auto* list = new FBL_Array<FBL_BaseField*>(false, fields_.Capacity());
    for (FBL_BaseField* f : fields_) list->Add(f);
    return list;
  }
  auto* list = new FBL_Array<FBL_BaseField*>(false, FieldCount(kind));
  for (FBL_BaseField* f : fields_)
    if (f->IsMethod() == (kind == kMethodFields)) list->Add(f);
  return list;
}

FBL_BaseField* OBL_BaseObject::FindField(const char* name) {
  if (!name) return nullptr;
  // The record id field is tried before the list, so its name cannot be taken by a new field.
  if (own_ && own_->RecIDField() && SameName(own_->RecIDField()->Name(), name))
    return own_->RecIDField();
  for (FBL_BaseField* f : fields_)
    if (SameName(f->Name(), name)) return f;
  return nullptr;
}

FBL_BaseField* OBL_BaseObject::Field(uint16_t index) {
  // Positions count from 1; 0 and anything past the end give null.
  return index >= 1 && index <= fields_.Count() ? fields_[index] : nullptr;
}

// ---------------------------------------------------------------------------
// Fields

void OBL_BaseObject::AddField(OBL_ObjectTable* table, FBL_BaseField* field) {
  // The list stays grouped by table in chain order: a field of an ancestor
  // level goes behind the last field of its level or of a level above.
  const uint32_t level = tables_.Find(table);
  // Own fields go at the end. Suppose the list is a1, a2 (level 1), b1 (level 2), c1 (own, level
  // 3) and a level 1 field a3 arrives: the scan leaves at = 2, b1 and c1 move up one place, and a3
  // lands third.
  uint32_t at = fields_.Count();
  if (own_ && table != own_ && level != 0) {
    at = 0;
    for (uint32_t i = 1; i <= fields_.Count(); ++i) {
      const uint32_t l =
          tables_.Find(static_cast<OBL_ObjectTable*>(fields_[i]->GetTable()));
      if (l != 0 && l <= level) at = i;
    }
  }
  // Appended only to make the array one longer; the loop then shifts the tail up and the field is
  // written into its real place.
  fields_.Add(field);
  for (uint32_t i = fields_.Count(); i > at + 1; --i)
    fields_[i] = fields_[i - 1];
  fields_[at + 1] = field;
  if (field->GetFlags() & kFieldMethod) ++methodFields_;
  field->SetOwnerObject(this);
  // The derived objects hold this table at the same level, so the level number finds the table
  // that needs a copy. A table not in the list has level 0 and leads to no copies.
  for (OBL_BaseObject* child : children_) {
    OBL_ObjectTable* t = level ? child->TableAt(level) : nullptr;
    if (!t) continue;
    FBL_BaseField* copy = FBL_CloneField(field, t, 0);
    if (!copy) throw xFBL_Exception(kFBL_ErrMissingObject, "field class");
    copy->SetOwnerObject(child);
  }
}

namespace {

// A VarChar field whose page no block of the cache holds could store no
// value: it is refused before anything changes.
void CheckVarCharLength(FBL_FieldType type, uint16_t length) {
  if (type == kTypeVarChar && !BF_VarChar::LengthFitsCache(length))
    throw xFBL_Exception(kFBL_ErrBadArgument,
                         "VarChar longer than a page of the cache holds");
}

}  // namespace

// Parameter1 is the maximum length of String and VarChar, the segment size of Text, BLOB and
// Picture, and the target object of an object pointer. Parameter2 is a collation, or the deletion
// mode of a pointer. Null comes back for a name in use, a type without a class or a missing
// pointer set-up; a bad name or length throws.
FBL_BaseField* OBL_BaseObject::CreateField(const char* name, FBL_FieldType type,
                                           uintptr_t parameter1,
                                           uint32_t parameter2,
                                           const char* methodText) {
  FBL_CheckName(name);
  CheckVarCharLength(type, static_cast<uint16_t>(parameter1));
  // The list also holds the copies of inherited fields, so a name used by an ancestor is refused
  // too.
  if (!own_ || FindField(name)) return nullptr;
  std::unique_ptr<FBL_BaseField> field(CreateFieldOfType(name, type));
  if (!field) return nullptr;
  const uint32_t p1 = static_cast<uint32_t>(parameter1);
  switch (type) {
    case kTypeString:
    case kTypeVarChar: {
      BF_STRING* s = static_cast<BF_STRING*>(field.get());
      s->SetMaxLength(static_cast<uint16_t>(p1));
      if (parameter2) s->SetCollation(static_cast<uint16_t>(parameter2), true);
      break;
    }
    case kTypeObjectPtr:
      if (!gPointerSetup) return nullptr;
      // Takes the full parameter1, since the 32 bits of p1 would cut off part of a 64-bit pointer.
      gPointerSetup(field.get(), reinterpret_cast<OBL_BaseObject*>(parameter1),
                    parameter2);
      break;
    case kTypeText: {
      BF_TEXT* t = static_cast<BF_TEXT*>(field.get());
      if (parameter2) t->SetCollation(static_cast<uint16_t>(parameter2), true);
      t->SetSegmentSize(p1, true);
      break;
    }
    case kTypePicture:
    case kTypeBLOB:
      static_cast<BF_BLOB*>(field.get())->SetSegmentSize(p1, true);
      break;
    default:
      break;
  }
  if (methodText) field->SetMethodText(methodText, true);
  FBL_BaseField* f = field.get();
  try {
    f->AttachToTable(own_, true);
  } catch (...) {
    // If the table had already listed the field before the throw, the table will delete it;
    // keeping it here too would delete it twice.
    if (own_->HasField(f)) field.release();
    throw;
  }
  field.release();
  f->CreateFiles();
  f->OpenFiles();
  // The table may already hold records. The last id counts, not the number of records: with ids 1
  // to 5 and two of them deleted, the field must still reach record 5.
  f->SetRecordCount(own_->LastRecordId());
  if ((f->GetFlags() & kFieldIndexed) && !f->Descriptor()->Index())
    f->CreateIndexObject();
  if (f->Descriptor()->Index() && f->OpenIndex()) {
    f->Descriptor()->Index()->Open();
    f->Descriptor()->Index()->Close();
  }
  // The copies in open tables of derived objects hold the files open too,
  // as their tables close them.
  ForEachCopy(f, [](OBL_BaseObject*, OBL_ObjectTable* t, FBL_BaseField* copy) {
    if (t->IsOpened()) copy->OpenFiles();
  });
  Flush();
  return f;
}

void OBL_BaseObject::ForEachCopy(
    FBL_BaseField* field,
    const std::function<void(OBL_BaseObject*, OBL_ObjectTable*,
                             FBL_BaseField*)>& visit) {
  // The level of the field's table locates its counterpart in the derived objects.
  const uint32_t level =
      tables_.Find(static_cast<OBL_ObjectTable*>(field->GetTable()));
  if (!level) return;
  for (OBL_BaseObject* child : children_) {
    OBL_ObjectTable* t = child->TableAt(level);
    if (!t) continue;
    FBL_BaseField* copy = t->FindSameField(field);
    if (!copy) continue;
    // Goes deeper before visiting this copy, so the copies of grandchildren come before those of
    // children, and a visitor may destroy the copy it is given.
    child->ForEachCopy(copy, visit);
    visit(child, t, copy);
  }
}

void OBL_BaseObject::RemoveField(FBL_BaseField* field) {
  // The copies are gathered before the first is deleted, so the walk sees the fields still in
  // place.
  std::vector<std::pair<OBL_BaseObject*, FBL_BaseField*>> copies;
  ForEachCopy(field,
              [&](OBL_BaseObject* o, OBL_ObjectTable*, FBL_BaseField* copy) {
                copies.push_back({o, copy});
              });
  for (auto& [o, copy] : copies) {
    // Asked while the copy is alive; the test for a non-zero count keeps the unsigned counter from
    // wrapping.
    if (copy->IsMethod() && o->methodFields_) --o->methodFields_;
    o->fields_.Remove(copy, true);
    copy->GetTable()->RemoveField(copy);
    delete copy;
  }
  if (field->IsMethod() && methodFields_) --methodFields_;
  fields_.Remove(field, true);
  field->GetTable()->RemoveField(field);
  // The field goes after its copies, which share its descriptor.
  delete field;
}

// Works only on a field of the own table; an inherited one is left alone without an error. Cursors
// are told while the field is whole, then its index and files go, then the copies and the field
// itself.
void OBL_BaseObject::DeleteField(FBL_BaseField* field) {
  if (!field || !own_ || !fields_.Find(field) || field->GetTable() != own_)
    return;
  // Read before the removal, since afterwards the field has no position.
  const uint32_t position = own_->FieldPosition(field);
  TellCursors([&](OBL_CursorEntry* c) { c->FieldDropping(field); });
  field->DropIndex(true);
  field->DropFiles();
  RemoveField(field);
  // The fields behind the gap moved down one place and take the number of their new place: after
  // dropping field 3 of 5, the former 4 and 5 become 3 and 4.
  for (uint32_t k = position; k <= own_->FieldCount(); ++k) {
    try {
      own_->FieldAt(k)->Renumber(static_cast<uint16_t>(k));
    } catch (...) {
      // One file that cannot be renamed must not keep the others back.
    }
  }
  Flush();
  // Formulas hold the field objects they read, calculated ones included.
  CompileMethods();
}

FBL_BaseField* OBL_BaseObject::ChangeType(FBL_BaseField* field,
                                          FBL_FieldType type,
                                          uint32_t parameter) {
  if (field && (field->Type() == kTypeBLOB || field->Type() == kTypeObjectPtr))
    throw xFBL_Exception(kFBL_ErrWrongFieldType);
  const uint32_t at = fields_.Find(field);
  if (!field || at == 0 || !own_ || field->GetTable() != own_) return nullptr;
  if (field->Type() == type) return field;
  CheckVarCharLength(type, static_cast<uint16_t>(parameter));
  // Noted now, because the field object is replaced below and the counter needs the state before
  // the change.
  const bool wasMethod = field->IsMethod();
  // What a cursor read of the field (its columns, conditions, sort keys)
  // would not be what the field holds after the change.
  TellCursors([&](OBL_CursorEntry* c) { c->FieldDropping(field); });

  // Collected before the change, while the copies can still be matched against the old field.
  std::vector<std::pair<OBL_BaseObject*, FBL_BaseField*>> copies;
  ForEachCopy(field,
              [&](OBL_BaseObject* o, OBL_ObjectTable*, FBL_BaseField* copy) {
                copies.push_back({o, copy});
              });

  FBL_BaseField* fresh = own_->ChangeType(field, type, parameter);
  // The new field object takes the old one's slot, so the field order stays as it was.
  fields_[at] = fresh;
  if (wasMethod != fresh->IsMethod()) {
    if (wasMethod && methodFields_) --methodFields_;
    if (!wasMethod) ++methodFields_;
  }
  // The derived objects' copies share the changed descriptor: each gets a
  // field object of the new type over it.
  for (auto& [o, copy] : copies) {
    OBL_ObjectTable* t = static_cast<OBL_ObjectTable*>(copy->GetTable());
    std::unique_ptr<FBL_BaseField> again(CreateFieldOfType(nullptr, type));
    if (!again) continue;
    // The copy is made without a name and takes over the descriptor of the changed field.
    again->ShareDescriptor(fresh, nullptr);
    FBL_BaseField* f = again.release();
    t->ReplaceField(copy, f);
    f->SetOwnerObject(o);
    const uint32_t listed = o->fields_.Find(copy);
    if (listed) o->fields_[listed] = f;
    if (t->IsOpened()) f->OpenFiles();
    // Deleted last, once the table and the object's list both refer to the replacement.
    delete copy;
  }
  if (database_) database_->SaveSchema();
  CompileMethods();
  return fresh;
}

void OBL_BaseObject::CompileMethods() {
  for (FBL_BaseField* f : fields_) {
    if (!f->IsMethod()) continue;
    try {
      // A formula that does not compile must not keep the remaining ones from being compiled.
      f->CompileMethod();
    } catch (...) {
      // The field keeps the placeholder and reads as NULL.
    }
  }
  // The children's formulas may read the copies of this object's fields.
  for (OBL_BaseObject* child : children_) child->CompileMethods();
}

// ---------------------------------------------------------------------------
// Records

void OBL_BaseObject::AddRecord() {
  if (IsReadOnly()) return;
  if (tables_.Count() == 1 && own_ == tables_[1]) {
    // No ancestor records to add: the unique check goes with the insert.
    own_->AddRecordChecked(own_->SystemFieldCount() + 1u);
    return;
  }
  // The unique fields of the whole chain are checked before anything is added, so a duplicate at a
  // lower level cannot leave an ancestor record behind.
  for (OBL_ObjectTable* t : tables_) t->CheckUniqueFields();
  own_->AddRecord(false);
}

void OBL_BaseObject::UpdateRecord() {
  if (IsReadOnly()) return;
  for (OBL_ObjectTable* t : tables_) t->UpdateRecord(true);
}

bool OBL_BaseObject::DeleteRecord() {
  if (IsReadOnly() || !own_->CurrentRecord()) return false;
  // The record may be extended by a child's record. The delete is then handed to that child, and
  // the deepest object reached removes the record at its own level and at the levels above, this
  // one included. That is why the call returns here without deleting anything itself.
  if (childKind_ == kDeleteWholeChain) {
    for (OBL_BaseObject* c : children_) {
      if (!FindChildRecord(c)) continue;
      const bool done = c->DeleteRecord();
      // The record went away through the child's copy of this table, so the own table has to find
      // its position again.
      own_->Reposition();
      return done;
    }
    // A record of an abstract object has to be extended by some child; finding none means that the
    // chain is broken.
    if (abstract_) throw xOBL_CorruptedChain();
  } else if (childKind_ == kDeleteOwnRecord) {
    // Here several children may extend the same record, so the loop does not stop at the first.
    // They remove their own level, and this object's record follows below.
    for (OBL_BaseObject* c : children_)
      if (FindChildRecord(c)) c->DeleteRecord();
  }
  return DeleteOwnRecord();
}

bool OBL_BaseObject::DeleteOwnRecord() {
  // Remembered because a link's cascade can move the table to another record.
  const uint32_t r = own_->CurrentRecord();
  if (!r || !own_->CanModifyRecord(r)) return false;
  // The links are all asked before the first one acts, so a refusal leaves pointers and linked
  // records untouched.
  for (OBL_Link* l : links_)
    if (!l->CanDeleteRecord(this)) return false;
  for (uint32_t i = 1; i <= links_.Count(); ++i)
    links_[i]->OnDeleteRecord(this, r);
  // A link's cascade may have moved the table.
  if (own_->CurrentRecord() != r && !own_->GoToRecord(r)) return true;
  if (kind_ == kDeleteWholeChain) {
    // The loop deletes the current record of each table, so the ancestor tables must first stand
    // on the records that this one extends.
    own_->SyncParents();
    for (OBL_ObjectTable* t : tables_) t->DeleteRecord(true);
  } else {
    // Only this level goes; the ancestor records live on.
    own_->DeleteRecord(true);
  }
  // The own table has left the deleted record, so the ancestor tables are brought into line with
  // it once more.
  own_->SyncParents();
  return true;
}

// Looks for the child's record whose TablePtr holds this object's current id and makes it current
// in the child's table. The child's pointer field serves as the search key, so its previous value
// is lost even when nothing is found.
bool OBL_BaseObject::FindChildRecord(OBL_BaseObject* child) {
  OBL_ObjectTable* t = child ? child->OwnTable() : nullptr;
  BF_TablePTR* ptr = t ? t->TablePtrField() : nullptr;
  if (!ptr || !own_->CurrentRecord()) return false;
  ptr->PutValue(own_->CurrentRecord());
  if (!ptr->ValueExists(nullptr)) return false;
  std::unique_ptr<FBL_BitSet> found(ptr->FindValue(ptr->Value()));
  if (!found) return false;
  std::unique_ptr<FBL_SetIterator> it(found->CreateIterator());
  return it->First() && t->GoToRecord(it->Current());
}

void OBL_BaseObject::DeleteAllRecords() {
  if (IsReadOnly()) return;
  // A pointer field in refusing mode throws from this call, before any link has acted and before
  // the table is truncated. Hence two loops rather than one.
  for (uint32_t i = 1; i <= links_.Count(); ++i)
    links_[i]->CanDeleteAllRecords(this);
  for (uint32_t i = 1; i <= links_.Count(); ++i)
    links_[i]->OnDeleteAllRecords(this);
  own_->Truncate();
  Flush();
}

void OBL_BaseObject::DeleteRecords(FBL_Set* records) {
  if (IsReadOnly() || !records) return;
  FBL_BitSet* bits = dynamic_cast<FBL_BitSet*>(records);
  bool owns = false;
  // The task works on a bit set, so a list of ids is converted first. The flag makes the task the
  // owner of that converted set only; a bit set passed in stays with the caller. Other kinds of
  // set are ignored.
  if (!bits) {
    FBL_ArraySet* ids = dynamic_cast<FBL_ArraySet*>(records);
    if (!ids) return;
    bits = new FBL_BitSet(own_->LastRecordId(), *ids);
    owns = true;
  }
  RunTaskInPlace(new OBL_DeleteRecords(this, bits, owns,
                                       "Deletion of BaseObject records"));
}

bool OBL_BaseObject::FirstRecord() {
  return own_ && own_->FirstRecord();
}
bool OBL_BaseObject::LastRecord() {
  return own_ && own_->LastRecord();
}
bool OBL_BaseObject::NextRecord() {
  return own_ && own_->NextRecord();
}
bool OBL_BaseObject::PrevRecord() {
  return own_ && own_->PrevRecord();
}
bool OBL_BaseObject::GoToRecord(uint32_t recordId) {
  return own_ && own_->GoToRecord(recordId);
}
uint32_t OBL_BaseObject::CurrentRecord() const {
  return own_ ? own_->CurrentRecord() : 0;
}
uint32_t OBL_BaseObject::RecordCount() const {
  return own_ ? own_->RecordCount() : 0;
}

FBL_BitSet* OBL_BaseObject::GetAllRecords() {
  // The caller gets a set of its own even without a table, just an empty one.
  return own_ ? own_->GetAllRecords() : new FBL_BitSet(0);
}

void OBL_BaseObject::SetBlank() {
  // Clears the inherited levels too, so a new record starts blank along the whole chain.
  for (OBL_ObjectTable* t : tables_) t->ClearFieldValues();
}

void OBL_BaseObject::Flush() {
  if (IsReadOnly()) return;
  for (OBL_ObjectTable* t : tables_) t->Flush();
}

// ---------------------------------------------------------------------------
// Links

void OBL_BaseObject::AddLink(OBL_Link* link) {
  // A link whose branches are both this object arrives twice and must be listed once, or it would
  // be asked and told twice on a delete.
  if (link && !links_.Find(link)) links_.Add(link);
}

void OBL_BaseObject::RemoveLink(OBL_Link* link) {
  links_.Remove(link, true);
}

OBL_Link* OBL_BaseObject::FindLinkByName(const char* name) const {
  if (!name) return nullptr;
  for (OBL_Link* l : links_) {
    const char* n = l->Name();
    // Link names are compared with case, and links without a name are passed over.
    if (n && std::strcmp(n, name) == 0) return l;
  }
  return nullptr;
}

uint16_t OBL_BaseObject::CountLinksWith(const OBL_BaseObject* other) const {
  uint16_t n = 0;
  for (OBL_Link* l : links_)
    if (l->Connects(this, other)) ++n;
  return n;
}

// The number n counts from 1 among the links that connect the two objects. LinkedTo raises it
// until null comes back.
OBL_Link* OBL_BaseObject::LinkWith(const OBL_BaseObject* other,
                                   uint16_t n) const {
  uint16_t seen = 0;
  for (OBL_Link* l : links_)
    if (l->Connects(this, other) && ++seen == n) return l;
  return nullptr;
}

FBL_Array<OBL_BaseObject*>* OBL_BaseObject::LinkedObjects() const {
  auto* list = new FBL_Array<OBL_BaseObject*>(false, 10);
  for (OBL_Link* l : links_) {
    const uint16_t n = l->BranchCount();
    for (uint16_t b = 1; b <= n; ++b) {
      OBL_BaseObject* o = l->BranchObject(b);
      // An object reached through two links is listed twice; this object itself is left out.
      if (o && o != this) list->Add(o);
    }
  }
  return list;
}

// ---------------------------------------------------------------------------
// Drop

void OBL_BaseObject::DropLinks() {
  // Works on a copy, because dropping a link takes it out of links_.
  std::vector<OBL_Link*> links(links_.begin(), links_.end());
  for (OBL_Link* l : links) {
    bool taken = false;
    for (OBL_LinkDropper d : gLinkDroppers)
      if (d && !taken) taken = d(l, this);
    if (!taken) throw xFBL_Exception(kFBL_ErrMissingObject, "link class");
  }
}

void OBL_BaseObject::TellCursors(
    const std::function<void(OBL_CursorEntry*)>& tell) {
  if (!database_) return;
  // The list is copied first, so a cursor that leaves the database's list while being told does
  // not disturb the loop.
  std::vector<OBL_CursorEntry*> cursors;
  for (uint32_t i = 1; i <= database_->CursorCount(); ++i)
    cursors.push_back(database_->CursorAt(i));
  for (OBL_CursorEntry* c : cursors) tell(c);
}

void OBL_BaseObject::Drop() {
  if (IsReadOnly()) return;
  // Derived objects hold copies of this object's tables, so they have to be dropped first.
  if (children_.Count()) throw xFBL_Exception(kFBL_ErrBadArgument, "children");
  // Cursors over this object forget their statements while the object
  // they point into is still whole.
  TellCursors([&](OBL_CursorEntry* c) { c->ObjectDropped(this); });
  // Goes through the normal delete so that the links apply their rules; one that refuses throws
  // here, while files and links are still in place.
  if (RecordCount()) DeleteAllRecords();
  own_->Close();
  own_->Drop();
  DropLinks();
  if (parent_) {
    parent_->children_.Remove(this, true);
    // With its last child gone, the parent may again take children of either derived kind.
    if (parent_->children_.Count() == 0) parent_->childKind_ = 0;
    // Keeps the destructor from going back to a parent that has already let this object go.
    parent_ = nullptr;
  }
  // Saved once the object is gone, so that the schema no longer holds it.
  OBL_DataBase* db = database_;
  // Copied out because no member can be read after the delete.
  delete this;
  if (db) db->SaveSchema();
}

// ---------------------------------------------------------------------------
// Sorting

FBL_ArraySet* OBL_BaseObject::Sort(FBL_Set* records,
                                   const OBL_SortOrder& order) {
  if (!records) return nullptr;
  // The input set is taken over and freed on the way out, with the one exception below.
  std::unique_ptr<FBL_Set> input(records);
  if (records->IsEmpty() || order.Count() == 0 || !own_) return nullptr;
  FBL_BaseField* first = order[1] ? order[1]->field : nullptr;
  if (!first) return nullptr;
  // A word-indexed first key cannot be sorted here. The set goes back to the caller unharmed,
  // along with a null result.
  if (first->GetFlags() & kFieldWordIndex) {
    input.release();
    return nullptr;
  }
  std::unique_ptr<FBL_BitSet> bits;
  const FBL_Set* source = records;
  if (!dynamic_cast<FBL_BitSet*>(records)) {
    FBL_ArraySet* ids = dynamic_cast<FBL_ArraySet*>(records);
    if (!ids) return nullptr;
    bits.reset(new FBL_BitSet(own_->LastRecordId(), *ids));
    source = bits.get();
  }
  FBL_MapSet map(source->Count());
  map.SetRecords(*source);
  // The map holds the record ids by now, so the sets are freed before the sort. Neither source nor
  // records may be used after this.
  bits.reset();
  input.reset();

  bool owned = false;
  FBL_SM* ranks = SortMapFor(first, &owned);
  if (!ranks) return nullptr;
  try {
    map.LoadRanks(ranks);
  } catch (...) {
    DiscardMap(ranks, owned);
    throw;
  }
  DiscardMap(ranks, owned);
  map.SortByRank(order[1]->ascending != 0);
  map.CheckTies();
  // Later keys only reorder records that are still equal, and the loop stops when no ties are
  // left. Say records 4, 7, 9 have first-key ranks 2, 1, 2: the order is 7, 4, 9 with a tie of 4
  // and 9. Second-key ranks 5 for 4 and 3 for 9 then give 7, 9, 4.
  for (uint32_t i = 2; i <= order.Count() && map.HasTies(); ++i) {
    FBL_BaseField* f = order[i] ? order[i]->field : nullptr;
    if (!f || (f->GetFlags() & kFieldWordIndex)) break;
    FBL_SM* next = SortMapFor(f, &owned);
    // A key without a usable map ends the refinement; the order reached so far stands.
    if (!next) break;
    try {
      map.SortTies(next, order[i]->ascending != 0);
    } catch (...) {
      DiscardMap(next, owned);
      throw;
    }
    DiscardMap(next, owned);
  }
  // Records equal in the keys used come out by id, which makes the result repeatable.
  map.OrderTiesById();
  return map.ToArraySet();
}

// Removes only maps made by TranslateSortMap; a field's own map is not owned and stays. Errors
// from the file are swallowed because this also runs while another exception is being handled.
void OBL_BaseObject::DiscardMap(FBL_SM* map, bool owned) {
  if (!owned || !map) return;
  try {
    map->DropFile();
  } catch (...) {
  }
  delete map;
}

FBL_SM* OBL_BaseObject::SortMapFor(FBL_BaseField* field, bool* owned) {
  if (owned) *owned = false;
  if (!field) return nullptr;
  // Sorting needs an index, so a field without one becomes an indexed field and remains so after
  // the sort.
  if (!(field->GetFlags() & kFieldIndexed))
    field->SetFlags(kFieldIndexed, true);
  FBL_SM* map = field->GetSortMap(true);
  if (!map || field->GetOwnerObject() != this) return nullptr;
  OBL_ObjectTable* table = static_cast<OBL_ObjectTable*>(field->GetTable());
  // The ranks of an own field already go by this object's record ids. Those of an inherited field
  // go by the ancestor's ids and have to be translated first.
  if (table == own_) return map;
  const uint32_t level = tables_.Find(table);
  if (level == 0) return nullptr;
  FBL_SM* translated = TranslateSortMap(map, level);
  if (owned) *owned = translated != nullptr;
  return translated;
}

// Carries the ranks of an ancestor level's map down the chain: each level
// below gets a map over its own records in which a record has the rank of
// the parent record its TablePtr names. The maps are temporary files of the
// TablePtr field under field numbers no real field reaches.
FBL_SM* OBL_BaseObject::TranslateSortMap(FBL_SM* map, uint32_t fromLevel) {
  // The map passed in belongs to the field and is not discarded; only the maps made in the loop
  // are.
  FBL_SM* current = map;
  bool currentOwned = false;
  try {
    for (uint32_t i = fromLevel + 1; i <= tables_.Count(); ++i) {
      OBL_ObjectTable* t = tables_[i];
      BF_TablePTR* ptr = t->TablePtrField();
      if (ptr && !ptr->Descriptor()->Index()) ptr->CreateIndexObject();
      auto* index =
          ptr ? dynamic_cast<FBL_SecondaryIndex*>(ptr->Descriptor()->Index())
              : nullptr;
      if (!index) {
        DiscardMap(current, currentOwned);
        return nullptr;
      }
      // Copies of the field in other objects share the index through the descriptor, so it has to
      // be pointed at this object's field before use.
      index->AimAt(ptr);
      // One slot more than the last id, so that the last id itself is a valid slot. The file
      // number alternates between neighbouring levels: 0xFFFF for an even level, 0xFFFE for an odd
      // one.
      std::unique_ptr<FBL_SM> next(new FBL_SM(
          t->LastRecordId() + 1, ptr, static_cast<uint16_t>(0xFFFF - i % 2)));
      // A file left under this number would get in the way of Create.
      if (next->Exists()) next->DropFile();
      next->Create();
      next->Open();
      index->TransferRanks(current, next.get());
      // The level above has been read completely; on the first round this leaves the field's own
      // map alone.
      DiscardMap(current, currentOwned);
      current = next.release();
      currentOwned = true;
    }
  } catch (...) {
    DiscardMap(current, currentOwned);
    throw;
  }
  return current;
}

// ---------------------------------------------------------------------------
// Record sets of the chain

FBL_Set* OBL_BaseObject::RecordsOfOwnTable(FBL_Set* records,
                                           OBL_ObjectTable* table) {
  const uint32_t level = tables_.Find(table);
  if (level == 0) throw xFBL_Exception(kFBL_ErrBadArgument, "table");
  // For the own table the very set passed in comes back, not a copy. A caller has to compare the
  // pointers to know whether there is a second set to free.
  if (table == own_ || !records) return records;
  // The walk works on a copy, so the caller's set stays as it is.
  std::unique_ptr<FBL_ArraySet> current;
  if (FBL_BitSet* b = dynamic_cast<FBL_BitSet*>(records))
    current.reset(new FBL_ArraySet(*b));
  else if (FBL_ArraySet* a = dynamic_cast<FBL_ArraySet*>(records))
    current.reset(new FBL_ArraySet(*a));
  else
    return nullptr;
  // The ids found one level up serve as keys into this level's TablePtr index. With {3, 8} from
  // above and records 5, 6, 7 pointing at 3, 8, 4, the next set is {5, 6}.
  for (uint32_t i = level + 1; i <= tables_.Count(); ++i) {
    BF_TablePTR* ptr = tables_[i]->TablePtrField();
    if (!ptr) return nullptr;
    if (!ptr->Descriptor()->Index()) ptr->CreateIndexObject();
    auto* index = dynamic_cast<FBL_SecondaryIndex*>(ptr->Descriptor()->Index());
    if (!index) return nullptr;
    index->AimAt(ptr);
    // The old set is read as the argument before reset frees it.
    current.reset(index->SelectByKeySet(current.get()));
    if (!current) return nullptr;
  }
  return current.release();
}

FBL_BitSet* OBL_BaseObject::EvaluateSearchTree(const FBL_SearchNode* node) {
  return own_ ? own_->EvaluateSearchTree(node) : nullptr;
}

// ---------------------------------------------------------------------------
// Query by example

FBL_BitSet* OBL_BaseObject::Search(OBL_SearchSet* set) {
  // Groups are alternatives, so their results are united. Null means that no group had a condition
  // to apply, while an empty set means that nothing matched.
  if (!set) return nullptr;
  std::unique_ptr<FBL_BitSet> result;
  for (uint16_t i = 1; i <= set->GroupCount(); ++i) {
    OBL_SearchGroup* group = set->Group(i);
    // Marks left by an earlier search would make this one skip those conditions.
    group->ClearUsed();
    std::unique_ptr<FBL_BitSet> r(SearchGroup(group));
    if (!r) continue;
    if (!result)
      result = std::move(r);
    else
      result.reset(BitSetUnion(*result, *r));
  }
  return result.release();
}

// The conditions on this object's fields are marked first, so that a
// search that comes back here through a link does not take them again.
FBL_BitSet* OBL_BaseObject::SearchGroup(OBL_SearchGroup* group) {
  if (!group) return nullptr;
  group->MarkConditions(this);
  std::unique_ptr<FBL_BitSet> linked;
  std::unique_ptr<FBL_Array<OBL_BaseObject*>> others(LinkedObjects());
  for (OBL_BaseObject* other : *others) {
    // Objects without a condition still to be taken are skipped, which also ends the recursion
    // when links lead round in a circle.
    if (!group->MarkConditions(other)) continue;
    std::unique_ptr<FBL_BitSet> theirs(other->SearchGroup(group));
    if (!theirs) continue;
    // The matches in the other object are turned into the records of this one linked to them;
    // results from several objects must all hold, so they are intersected.
    std::unique_ptr<FBL_BitSet> mine(LinkedTo(other, *theirs));
    if (!linked)
      linked = std::move(mine);
    else
      linked.reset(BitSetIntersection(*linked, *mine));
  }
  // The queries are put on the fields only after the linked searches. One that came back to this
  // object would otherwise run these queries early and clear them.
  group->ApplyConditions(this);
  std::unique_ptr<FBL_BitSet> own;
  try {
    own.reset(SearchOwnTables());
  } catch (...) {
    ClearPendingQueries();
    throw;
  }
  ClearPendingQueries();
  // If only one side had conditions, its result stands alone; with neither, null tells the caller
  // that the group said nothing.
  if (own && linked) return BitSetIntersection(*own, *linked);
  return own ? own.release() : linked.release();
}

FBL_BitSet* OBL_BaseObject::LinkedTo(OBL_BaseObject* other,
                                     const FBL_BitSet& records) {
  std::unique_ptr<FBL_BitSet> out(
      new FBL_BitSet(own_ ? own_->LastRecordId() : 0));
  // Several links may join the two objects, and a record reached through any of them counts. If
  // person 1 matched and cars 1 and 2 point there, bits 1 and 2 are set.
  for (uint16_t n = 1; OBL_Link* link = LinkWith(other, n); ++n) {
    std::unique_ptr<FBL_SetIterator> it(records.CreateIterator());
    for (bool ok = it->First(); ok; ok = it->Next()) {
      std::unique_ptr<FBL_ArraySet> mine(
          link->LinkedRecords(other, it->Current(), this));
      if (!mine) continue;
      for (const uint32_t* r = mine->Begin(); r != mine->End(); ++r)
        out->SetBit(*r);
    }
  }
  return out.release();
}

// A table's search stops at its first empty result; queries it did not
// reach must not be left for the next search.
void OBL_BaseObject::ClearPendingQueries() {
  for (FBL_BaseField* f : fields_) f->SetQuery(nullptr);
}

FBL_BitSet* OBL_BaseObject::SearchOwnTables() {
  // Stays null until a level with conditions is met, so levels above that one add no restriction.
  std::unique_ptr<FBL_BitSet> s;
  for (uint32_t i = 1; i <= tables_.Count(); ++i) {
    OBL_ObjectTable* t = tables_[i];
    if (s) {
      // The previous level's records, carried to this level's records
      // that extend them.
      BF_TablePTR* ptr = t->TablePtrField();
      if (ptr && !ptr->Descriptor()->Index()) ptr->CreateIndexObject();
      auto* index =
          ptr ? dynamic_cast<FBL_SecondaryIndex*>(ptr->Descriptor()->Index())
              : nullptr;
      // Stays empty if the level has no usable index, and the search then ends with no match.
      std::unique_ptr<FBL_BitSet> carried(new FBL_BitSet(t->LastRecordId()));
      if (index) {
        index->AimAt(ptr);
        // The keys are the ids found one level up; the records whose TablePtr holds one of them
        // are the candidates at this level.
        FBL_ArraySet keys(*s);
        std::unique_ptr<FBL_ArraySet> found(index->FindByKeySet(&keys));
        if (found)
          for (const uint32_t* r = found->Begin(); r != found->End(); ++r)
            carried->SetBit(*r);
      }
      s = std::move(carried);
      // No lower level can add records to an empty set, so the rest of the chain need not be
      // searched.
      if (s->IsEmpty()) return s.release();
    }
    std::unique_ptr<FBL_BitSet> r(t->FindByFieldQueries());
    // Null means that this level had no query; the carried records go on unchanged.
    if (!r) continue;
    if (r->IsEmpty()) return new FBL_BitSet(t->LastRecordId());
    if (s)
      s.reset(BitSetIntersection(*s, *r));
    else
      s = std::move(r);
    if (s->IsEmpty()) return s.release();
  }
  return s.release();
}

// ---------------------------------------------------------------------------
// Schema record (layout in OBL_DataBase.cpp)

void OBL_BaseObject::WriteDescription(FBL_FileStream* stream) {
  // ReadFromSchema and ReadDescription read these values back in the same order, so a change here
  // needs the same change there.
  stream->WriteString(Name());
  stream->WriteU32(static_cast<uint32_t>(id_));
  stream->WriteString(parent_ ? parent_->Name() : "");
  stream->WriteU16(static_cast<uint16_t>(kind_));
  stream->WriteU16(abstract_ ? 1 : 0);
  // System fields are left out, as BuildTables makes them again on reading. With 2 system fields
  // out of 5, first is 3 and three are written; with none beyond them the test below keeps the
  // unsigned difference from wrapping.
  const uint32_t first = own_ ? own_->SystemFieldCount() + 1u : 1u;
  const uint32_t count = own_ ? own_->FieldCount() : 0;
  stream->WriteU32(count >= first ? count - first + 1 : 0);
  for (uint32_t k = first; k <= count; ++k)
    own_->FieldAt(k)->WriteDescription(stream);
  // Temporary children, which have negative ids, are not stored. The count and the loop below must
  // use the same test, or the reader would lose its place.
  uint32_t children = 0;
  for (OBL_BaseObject* c : children_)
    if (c->id_ >= 0) ++children;
  stream->WriteU32(children);
  for (OBL_BaseObject* c : children_)
    if (c->id_ >= 0) c->WriteDescription(stream);
}

OBL_BaseObject* OBL_BaseObject::ReadFromSchema(OBL_DataBase* database,
                                               FBL_FileStream* stream,
                                               uint32_t depth) {
  // Checked before anything is read, so nested damage cannot exhaust the stack.
  if (depth > kMaxSchemaDepth) throw xFBL_CantReadDomain();
  char name[FBL_FileStream::kNameBuffer], parent[FBL_FileStream::kNameBuffer];
  OBL_ReadName(stream, name);
  const int32_t id = static_cast<int32_t>(stream->ReadU32());
  OBL_ReadName(stream, parent);
  // Only the low 16 bits were stored; reading them as signed restores a negative kind, so 0xFFFF
  // becomes -1 and then 0xFFFFFFFF.
  const int16_t kind = static_cast<int16_t>(stream->ReadU16());
  const uint16_t abstract = stream->ReadU16();
  // Two objects of one id would share one table file.
  if (id < 0 || database->FindBaseObjectById(id)) throw xFBL_CantReadDomain();
  OBL_BaseObject* o = new OBL_BaseObject(database);
  // The parent is written before its children, so it is already registered under its name when a
  // child looks for it.
  OBL_BaseObject* p = parent[0] ? database->FindBaseObject(parent) : nullptr;
  o->Setup(name, id, p, static_cast<uint32_t>(static_cast<int32_t>(kind)));
  // Copies the parent's levels, which works because the parent's fields come before its children
  // in the record.
  o->BuildTables();
  o->abstract_ = abstract != 0 ? 1 : 0;
  o->ReadDescription(stream, depth);
  return o;
}

void OBL_BaseObject::ReadDescription(FBL_FileStream* stream) {
  ReadDescription(stream, 0);
}

void OBL_BaseObject::ReadDescription(FBL_FileStream* stream, uint32_t depth) {
  const uint32_t fields = stream->ReadU32();
  for (uint32_t i = 0; i < fields; ++i) {
    std::unique_ptr<FBL_BaseField> f(FBL_ReadField(stream));
    FBL_BaseField* field = f.get();
    try {
      field->AttachToTable(own_, true);
    } catch (...) {
      // As in CreateField, a field that the table has already listed is the table's to delete.
      if (own_->HasField(field)) f.release();
      throw;
    }
    f.release();
  }
  // The tables are opened with their fields attached and before the children are read.
  Open();
  const uint32_t children = stream->ReadU32();
  // The objects read here need no handling: they join the database and their parent by themselves.
  for (uint32_t i = 0; i < children; ++i)
    ReadFromSchema(database_, stream, depth + 1);
}
