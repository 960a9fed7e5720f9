// OBL_BaseObject: the object layer's table: a named set of records with
// typed fields that may inherit from a parent base object. Its records live
// in a chain of object tables, the root's first and its own table last; a
// record of a derived object is one record of its own table plus the
// ancestor records its TablePtr fields name.
//
// Inheritance kinds: 0 root; 1 and 2 derived. A new record of a derived
// object adds one record to every table of the chain; deleting it deletes
// the records of the whole chain (kind 1) or of the own table only (kind 2).
// All children of one object share one kind.
//
// Ownership: the object owns the tables of its chain (which own their
// fields) and deletes them in its destructor, which also takes it out of its
// database's registry. It does not own its children or its links: Drop and
// the database's clearing take care of those. A child must not outlive its
// parent (the database clears objects in registry order, and children
// register after their parents). The database must outlive the object.
//
// Read-only database: the record operations, DeleteRecords, Drop and Flush
// do nothing, DeleteRecord answers false.
//
// Errors: xFBL_Exception 300 from ChangeType of a BLOB or object-pointer
// field; 307 from Drop of an object with children, from RecordsOfOwnTable
// with a table outside the chain, for names longer than 255 bytes or made
// of blanks and from RenameField to a taken name; 501 from SetName to a
// taken name; 308
// from Drop meeting a link of no known class; xFBL_FieldIsUnique 344 from
// AddRecord; xOBL_WrongChildType 521 from AddChild; xOBL_CorruptedChain 523
// from DeleteRecord of an abstract object no child record extends;
// xOBL_RelationIsNotEmpty 551 from dropping a relation that holds pairs.
// Nothing is rolled back.
#pragma once

#include <cstdint>
#include <functional>

#include "qbx/foundation/FBL_Array.h"
#include "qbx/foundation/FBL_String.h"
#include "qbx/objects/OBL_Object.h"
#include "qbx/tables/FBL_BaseField.h"

class OBL_DataBase;
class OBL_CursorEntry;
class OBL_ObjectTable;
class OBL_Link;
class OBL_SearchSet;
class OBL_SearchGroup;
class FBL_FileStream;
class FBL_Set;
class FBL_BitSet;
class FBL_ArraySet;
class FBL_SM;
struct FBL_SearchNode;

struct OBL_SortItem {
  FBL_BaseField* field = nullptr;
  uint8_t ascending = 1;
};

// The keys of a sort, first key first; owns its items.
class OBL_SortOrder : public FBL_Array<OBL_SortItem*> {
 public:
  OBL_SortOrder() : FBL_Array<OBL_SortItem*>(true, 10) {}
  void AddKey(FBL_BaseField* field, bool ascending) {
    Add(new OBL_SortItem{field, static_cast<uint8_t>(ascending ? 1 : 0)});
  }
};

class OBL_BaseObject : public OBL_Object {
 public:
  enum : uint32_t { kRoot = 0, kDeleteWholeChain = 1, kDeleteOwnRecord = 2 };

  // A new object with id NextTempObjectId (temporary) or NextObjectId; a
  // null name becomes "Object <id>". The tables are built, not opened.
  static OBL_BaseObject* Create(OBL_DataBase* database, const char* name,
                                OBL_BaseObject* parent, uint32_t kind,
                                bool temporary);
  // Registers with the database and enters itself into the parent's
  // children; when the parent refuses it (521) nothing is left registered.
  OBL_BaseObject(OBL_DataBase* database, const char* name, int32_t id,
                 OBL_BaseObject* parent, uint32_t kind);
  // An empty object the schema reader fills in.
  explicit OBL_BaseObject(OBL_DataBase* database);

  // Virtual operations, in slot order.
  ~OBL_BaseObject() override;                                       // 0
  const char* Name() const override;                                // 1
  uint16_t FieldCount(uint16_t kind) const override;                // 2
  FBL_Array<FBL_BaseField*>* NewFieldList(uint16_t kind) override;  // 3
  FBL_BaseField* FindField(const char* name) override;              // 4
  FBL_BaseField* Field(uint16_t index) override;                    // 5
  virtual void AddRecord();                                         // 6
  virtual void UpdateRecord();                                      // 7
  virtual bool DeleteRecord();                                      // 8
  virtual void WriteDescription(FBL_FileStream* stream);            // 9
  virtual void ReadDescription(FBL_FileStream* stream);             // 10

  // Reads one base-object record with its children into the database.
  static OBL_BaseObject* ReadFromSchema(OBL_DataBase* database,
                                        FBL_FileStream* stream,
                                        uint32_t depth = 0);

  // Structure.
  void BuildTables();
  void AddChild(OBL_BaseObject* child);
  void Open();
  // A name another object of the database has (compared without case) is
  // refused with xOBL_BaseObjectError 501, as a new object's is.
  void SetName(const char* name);
  bool HasAbstractChild() const;

  // Fields. CreateField answers null when the name is taken or the type has
  // no class; the caller saves the schema after CreateField and DeleteField.
  FBL_BaseField* CreateField(const char* name, FBL_FieldType type,
                             uintptr_t parameter1, uint32_t parameter2,
                             const char* methodText);
  void DeleteField(FBL_BaseField* field);
  // Renames a field of the object (the schema is saved); a name FindField
  // finds for another field: 307, as is a name FBL_CheckName refuses.
  void RenameField(FBL_BaseField* field, const char* name);
  FBL_BaseField* ChangeType(FBL_BaseField* field, FBL_FieldType type,
                            uint32_t parameter);
  // Enters a field attached to a table of the chain into the field list and
  // copies it into the children (the tables call it).
  void AddField(OBL_ObjectTable* table, FBL_BaseField* field);

  // Records.
  bool DeleteOwnRecord();
  bool FindChildRecord(OBL_BaseObject* child);
  void DeleteAllRecords();
  // The set stays the caller's.
  void DeleteRecords(FBL_Set* records);
  bool FirstRecord();
  bool LastRecord();
  bool NextRecord();
  bool PrevRecord();
  bool GoToRecord(uint32_t recordId);
  uint32_t CurrentRecord() const;
  uint32_t RecordCount() const;
  FBL_BitSet* GetAllRecords();
  void SetBlank();
  void Flush();

  // Links with a branch on this object; a link registers itself here.
  void AddLink(OBL_Link* link);
  void RemoveLink(OBL_Link* link);
  OBL_Link* FindLinkByName(const char* name) const;
  uint16_t CountLinksWith(const OBL_BaseObject* other) const;
  OBL_Link* LinkWith(const OBL_BaseObject* other, uint16_t n) const;
  FBL_Array<OBL_BaseObject*>* LinkedObjects() const;
  uint32_t LinkCount() const { return links_.Count(); }
  OBL_Link* LinkAt(uint32_t i) const { return links_[i]; }

  // Deletes the object (do not use it afterwards) and saves the schema.
  void Drop();
  // The records in the order of the keys (ties of all keys by record id).
  // Takes the set and deletes it, except when the first key is
  // word-indexed: then null and the set stays the caller's. Null also for
  // no or an empty set, no keys, or a first key of another object.
  FBL_ArraySet* Sort(FBL_Set* records, const OBL_SortOrder& order);
  // The field's sort map over the own table's records (the field is made
  // indexed first, with save); null for a field of another object. For a
  // field of an ancestor level the map is a new one that the caller drops
  // and deletes (owned set true), else the field's own.
  FBL_SM* SortMapFor(FBL_BaseField* field, bool* owned = nullptr);
  // A new set of own-table records for a set of records of a chain table.
  FBL_Set* RecordsOfOwnTable(FBL_Set* records, OBL_ObjectTable* table);
  FBL_BitSet* EvaluateSearchTree(const FBL_SearchNode* node);

  // Query by example: a new set of own-table records, or null when the set
  // is null or has no condition to evaluate. Query errors pass on.
  FBL_BitSet* Search(OBL_SearchSet* set);
  FBL_BitSet* SearchGroup(OBL_SearchGroup* group);
  FBL_BitSet* SearchOwnTables();

  // Accessors.
  int32_t Id() const { return id_; }
  bool IsTemporary() const { return id_ < 0; }
  OBL_BaseObject* Parent() const { return parent_; }
  uint32_t Kind() const { return kind_; }
  uint32_t ChildKind() const { return childKind_; }
  bool IsAbstract() const { return abstract_ != 0; }
  void SetAbstract(bool on) { abstract_ = on ? 1 : 0; }
  uint32_t ChildCount() const { return children_.Count(); }
  OBL_BaseObject* ChildAt(uint32_t i) const { return children_[i]; }
  uint32_t TableCount() const { return tables_.Count(); }
  OBL_ObjectTable* TableAt(uint32_t i) const { return tables_[i]; }
  OBL_ObjectTable* OwnTable() const { return own_; }
  OBL_DataBase* GetDataBase() const { return database_; }
  uint16_t FieldListCount() const {
    return static_cast<uint16_t>(fields_.Count());
  }
  bool IsReadOnly() const;

 private:
  friend class OBL_ObjectTable;
  void AppendTable(OBL_ObjectTable* table);
  void DetachTable(OBL_ObjectTable* table);
  void ReadDescription(FBL_FileStream* stream, uint32_t depth);
  // Visits the copies of a field of this object's chain in every derived
  // object, deepest first.
  void ForEachCopy(FBL_BaseField* field,
                   const std::function<void(OBL_BaseObject*, OBL_ObjectTable*,
                                            FBL_BaseField*)>& visit);
  void Setup(const char* name, int32_t id, OBL_BaseObject* parent,
             uint32_t kind);
  void RemoveField(FBL_BaseField* field);
  // Tells every cursor of the database, on a list of its own: a cursor may
  // go while it is told.
  void TellCursors(const std::function<void(OBL_CursorEntry*)>& tell);
  // Compiles the calculated fields of this object and of its descendants
  // again: after a field was removed or replaced, no formula may keep it.
  void CompileMethods();
  void DropLinks();
  // Records of this object linked to any of the other object's records.
  FBL_BitSet* LinkedTo(OBL_BaseObject* other, const FBL_BitSet& records);
  void ClearPendingQueries();
  FBL_SM* TranslateSortMap(FBL_SM* map, uint32_t fromLevel);
  static void DiscardMap(FBL_SM* map, bool owned);

  FBL_String name_;
  int32_t id_ = 0;
  uint8_t abstract_ = 0;
  OBL_BaseObject* parent_ = nullptr;
  uint32_t kind_ = 0;
  FBL_Array<OBL_BaseObject*> children_;
  uint32_t childKind_ = 0;
  FBL_Array<OBL_Link*> links_;
  FBL_Array<FBL_BaseField*> fields_;
  FBL_Array<OBL_ObjectTable*> tables_;
  OBL_ObjectTable* own_ = nullptr;
  OBL_DataBase* database_ = nullptr;
  uint16_t methodFields_ = 0;
};

// How a new object-pointer field takes its target and deletion mode;
// installed by the object-pointer field's unit (without it CreateField
// makes no such field).
using OBL_PointerFieldSetup = void (*)(FBL_BaseField* field,
                                       OBL_BaseObject* target, uint32_t mode);
void OBL_SetPointerFieldSetup(OBL_PointerFieldSetup setup);
// How Drop takes a link off a dropped object: true when the link's class
// did it. Each link unit adds one; when none takes a link, Drop throws 308.
using OBL_LinkDropper = bool (*)(OBL_Link* link, OBL_BaseObject* object);
void OBL_AddLinkDropper(OBL_LinkDropper dropper);

// The base object behind an entry of a FROM list: the object itself, or the
// base object an alias stands for (aliases install their resolver).
using OBL_AliasResolver = OBL_BaseObject* (*)(OBL_Object* object);
void OBL_SetAliasResolver(OBL_AliasResolver resolver);
OBL_BaseObject* OBL_ResolveBaseObject(OBL_Object* object);
